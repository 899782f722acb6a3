#pragma once
// TrackerInputSource: a team's input source over its player's button
// tracker, which the tick's input updates before the teams tick. Its word
// and its events always show the tracker as it stands: the events are one
// per tracked button pressed this tick (its bit), in bit order, so the team
// (before its units tick) and the active unit's actor (after the source's
// step) see the same events. The battle session hands the team its tracker
// (Team.SetButtonTracker). Main thread only; nothing allocates per tick.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{
class ButtonTracker;

class TrackerInputSource final : public UnitInputSource
{
public:
    explicit TrackerInputSource(std::shared_ptr<ButtonTracker> tracker);

    void Step() override { Refresh(); }
    const std::vector<int32_t>& GetEvents() const override;
    int32_t GetWord() const override;
    const ButtonTracker* GetTracker() const { return tracker.get(); }

private:
    void Refresh() const;

    std::shared_ptr<ButtonTracker> tracker;
    mutable std::vector<int32_t> pressed;
};

} // namespace zz::game
