#pragma once
// The effects' suites: a started runtime with the game's image, the
// recording engine, a camera object and a 1024 x 768 source and destination.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "game/effects/image/PostEffectDrawHelper.h"
#include "tests/game/effects/image/RecordingImageEngine.h"
#include "tests/game/shared/GameTestWorld.h"

namespace game_test
{
class ImageEffectTestWorld : public GameTestWorld
{
protected:
    using E = RecordingImageEngine;
    void SetUp() override
    {
        GameTestWorld::SetUp();
        E::Install(&roots);
        camera = FakeUnitScene::NewObject("Main Camera");
        cameraComponent = FakeUnitScene::Add<ZazavEngine::Camera>(camera);
        source = E::NewRenderTexture("src", 1024, 768);
        destination = E::NewRenderTexture("dst", 1024, 768);
    }
    void TearDown() override
    {
        // The grids' caches are the process's: none may outlive this runtime.
        zz::game::QuadMeshGrid::Release();
        zz::game::TriangleMeshGrid::Release();
        roots.clear();
        GameTestWorld::TearDown();
    }
    template <class T> T* AddEffect() { return FakeUnitScene::Add<T>(camera); }
    bool Enabled(script::Object* b) { return FakeEffectsEngine::GetEnabled(static_cast<ZazavEngine::Behaviour*>(b)) != 0; }
    // Log lines of one type that contain the text.
    int Logged(int32_t type, const std::string& text)
    {
        int n = 0;
        for (const LogEntry& e : Log())
            n += e.type == type && e.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // The calls from the first that starts with the prefix, or all.
    std::vector<std::string> CallsFrom(const std::string& prefix)
    {
        for (size_t i = 0; i < E::calls.size(); ++i)
            if (E::calls[i].rfind(prefix, 0) == 0)
                return {E::calls.begin() + long(i), E::calls.end()};
        return {};
    }
    // The calls that are not material making.
    std::vector<std::string> FrameCalls()
    {
        std::vector<std::string> out;
        for (const std::string& c : E::calls)
            if (c.rfind("material of", 0) != 0)
                out.push_back(c);
        return out;
    }

    std::vector<script::Rooted<script::Object>> roots;
    ZazavEngine::GameObject* camera = nullptr;
    ZazavEngine::Camera* cameraComponent = nullptr;
    ZazavEngine::RenderTexture* source = nullptr;
    ZazavEngine::RenderTexture* destination = nullptr;
};
} // namespace game_test
