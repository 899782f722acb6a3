/*
 * Stands in for the services GameMain calls, so a test can run it without a real engine. Setters
 * and actions leave their arguments or a count in public fields, while queries answer from fields
 * the test sets beforehand. Nothing resets between uses, so a fresh instance gives clean counts.
 */
#pragma once
// Recording engine, screen and match-road services for the game main
// behaviour: settings kept in fields, runners made as rooted objects.
#include <utility>
#include <vector>

#include "game/flow/main/GameMain.h"

namespace game_test
{
class RecordingGameMainServices : public zz::game::IGameMainServices
{
public:
    void SetTargetFrameRate(int32_t fps) override { frameRate = fps; }
    void SetTimeScale(float scale) override { timeScale = scale; }
    void KeepAcrossLoads(zz::game::GameMain&) override { ++kept; }
    // Records the request only; the object is not destroyed.
    void DestroyOwnObject(zz::game::GameMain& main) override { destroyed.push_back(&main); }
    zz::game::CoroutineScheduler* AddRunner(zz::game::GameMain&) override
    {
        auto* runner = script::New<zz::game::CoroutineScheduler>();
        // The rooted entry keeps the runner alive, since the caller receives a plain pointer.
        runners.emplace_back(runner);
        return runner;
    }
    bool GetKeyDown(int32_t key) override { return key == kEscape && escapeDown; }
    bool GetKeyUp(int32_t key) override { return key == kEscape && escapeUp; }
    // Packs the pair into one number: layers 8 and 9 give 809, and 9 and 8 give 908.
    void IgnoreLayerCollision(int32_t a, int32_t b, bool ignore) override { ignored.push_back({a * 100 + b, ignore}); }
    int32_t CountAudioListeners() override { return listeners; }
    // Raises the count that CountAudioListeners reports, so a second check finds the listener.
    void CreateAudioListener() override { ++listeners; }
    bool HasSceneCameraManager() override { return cameraManager; }
    bool IsAtMaxRank() override { return maxRank; }
    void Back() override { ++backs; }
    void PauseGame() override { ++pauses; }
    void SetQualityLevel(int32_t level) override { quality = level; }
    // Stays at -1 until a level is set.
    int32_t quality = -1;
    void SetAppActive(bool active) override { activeStates.push_back(active); }
    std::vector<bool> activeStates;

    int32_t frameRate = 0;
    float timeScale = 0.0f;
    int kept = 0;
    std::vector<zz::game::GameMain*> destroyed;
    std::vector<script::Rooted<zz::game::CoroutineScheduler>> runners;
    bool escapeDown = false;
    bool escapeUp = false;
    std::vector<std::pair<int32_t, bool>> ignored;
    int32_t listeners = 0;
    bool cameraManager = false;
    bool maxRank = false;
    int backs = 0;
    int pauses = 0;
};
} // namespace game_test
