#pragma once
// The toolkit world for the event suites: the fake unit scene behind the
// engine's object calls, behaviours' and colliders' enabled flags kept per component, the
// messages sent by name recorded, the scaled clock and the toolkit's real
// clock moved by the test; and the probe components of the test image.
#include <map>
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UITweener.h"

namespace ui_test
{
struct SentMessage
{
    ZazavEngine::GameObject* target;
    std::string name;
    script::Object* value;
};

struct EventFakes
{
    static inline std::vector<std::string> calls; // what the probes did, in order
    static inline zz::ui::DelegateList* appendList = nullptr;
    static inline std::vector<SentMessage> sent;
    static inline std::map<script::Object*, bool> enabled;
    static inline std::map<script::Object*, bool> colliders; // enabled unless told otherwise
    static inline float scaledTime = 0.0f, scaledDelta = 0.0f;
    static inline bool deliver = true; // messages reach the components' methods
    static std::string Calls();
};

// A component whose methods the delegate lists name.
class DelegateProbe : public ZazavEngine::MonoBehaviour
{
public:
    void Ping() { EventFakes::calls.push_back("ping"); }
    void Pong() { EventFakes::calls.push_back("pong"); }
    void AppendPong();
    void Fail();
    int32_t WithResult() { return 1; }
};

// A tween recording what the base hands it.
class ProbeTween final : public zz::ui::UITweener
{
public:
    std::vector<std::pair<float, bool>>* updates = nullptr; // owned by the test
    void OnUpdate(float factor, bool isFinished) override
    {
        if (updates != nullptr)
            updates->emplace_back(factor, isFinished);
    }
};

class EventWorld : public ToolkitWorld
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Moves both clocks by dt (the real one through the toolkit's RealTime).
    void Advance(float dt);
    bool Enabled(script::Object* behaviour) const;
    using FakeUnitScene = game_test::FakeUnitScene;
    template <class T> static T* Add(ZazavEngine::GameObject* go) { return FakeUnitScene::Add<T>(go); }
    static ZazavEngine::GameObject* NewObject(const std::string& name) { return FakeUnitScene::NewObject(name); }
};
} // namespace ui_test
