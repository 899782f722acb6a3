#pragma once
// A pacer's link that records its calls; StepTick answers `allow` (or the
// per-tick override) and counts the steps it ran.
#include <functional>
#include <string>
#include <vector>

#include "game/flow/match/NetTickPacer.h"

namespace game_test
{
class RecordingSimulationLink : public zz::game::INetSimulationLink
{
public:
    void SaveState(int32_t tick) override { saves.push_back(tick); }
    void LoadState(int32_t tick) override { loads.push_back(tick); }
    bool StepTick(int32_t tick) override
    {
        bool ran = gate ? gate(tick) : allow;
        if (ran)
            steps.push_back(tick);
        return ran;
    }
    void ApplyFrame(const zz::game::TickInputFrame& frame) override { frames.push_back(frame.tick); }
    void OnRollback(int32_t current, int32_t from, int32_t resume) override
    {
        rollbacks.push_back(std::to_string(current) + " " + std::to_string(from) + " " + std::to_string(resume));
    }

    bool allow = true;
    std::function<bool(int32_t)> gate;
    std::vector<int32_t> saves;
    std::vector<int32_t> loads;
    std::vector<int32_t> steps;
    std::vector<int32_t> frames;
    std::vector<std::string> rollbacks;
};
} // namespace game_test
