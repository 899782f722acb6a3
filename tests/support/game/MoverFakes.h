#pragma once
// The mover pool's engine as a recording fake: templates are tokens with
// names, instances are plain movers that record their steps and can be
// marked destroyed.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/Mover.h"
#include "game/scene/MoverEngine.h"

namespace game_test
{
using namespace zz::game;

class TestMover : public Mover
{
public:
    void Step(int32_t ticks) override
    {
        ++steps;
        if (onStep)
            onStep(*this);
        Mover::Step(ticks);
    }
    void Present(float alpha) override { presented.push_back(alpha); }
    bool IsLive() const override { return alive; }

    bool alive = true;
    int32_t steps = 0;
    std::vector<float> presented;
    std::function<void(TestMover&)> onStep;
};

class FakeMoverEngine final : public IMoverEngine
{
public:
    Mover* Instantiate(ZazavEngine::GameObject* templateObject) override
    {
        instances.emplace_back(); // script objects are not made with new
        instances.back().keyText = NameOf(templateObject);
        return &instances.back();
    }
    ZazavEngine::GameObject* MakeTemplate(const std::string& name) override
    {
        ZazavEngine::GameObject* t = Token(name);
        ++templatesMade;
        return t;
    }
    bool IsLive(const Mover* mover) override { return mover != nullptr && static_cast<const TestMover*>(mover)->alive; }
    bool IsLive(ZazavEngine::GameObject* object) override { return object != nullptr; }
    std::string NameOf(ZazavEngine::GameObject* object) override
    {
        auto it = names.find(object);
        return it == names.end() ? std::string() : it->second;
    }
    void SetActive(Mover* mover, bool value) override { activeFlags[mover] = value; }

    // A template token of that name (stable for the fake's life).
    ZazavEngine::GameObject* Token(const std::string& name)
    {
        tokens.push_back(std::make_unique<char>());
        auto* t = reinterpret_cast<ZazavEngine::GameObject*>(tokens.back().get());
        names[t] = name;
        return t;
    }
    TestMover* Instance(size_t i) { return &instances[i]; }

    std::deque<TestMover> instances;
    std::vector<std::unique_ptr<char>> tokens;
    std::map<ZazavEngine::GameObject*, std::string> names;
    std::map<Mover*, bool> activeFlags;
    int32_t templatesMade = 0;
};

} // namespace game_test
