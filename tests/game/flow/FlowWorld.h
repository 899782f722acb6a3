#pragma once

// GameTestWorld plus the engine's time manager on a virtual clock (the real
// Time bindings read it, so times are exact) and the real preference store
// in a scratch sandbox. Frame(dt) moves the clock and updates the manager,
// as one player frame does.

#include <optional>
#include <string>

#include "Runtime/Input/TimeManager.h"
#include "platform/clock/Clock.h"
#include "tests/game/shared/GameTestWorld.h"

namespace flow_test
{
class FlowWorld : public game_test::GameTestWorld
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Frame(double dt);
    void Frames(int count, double dt)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    VirtualClock clock{100.0};
    std::optional<TimeManager> time;
    std::string sandbox;
    std::string previousSandbox;
};
} // namespace flow_test
