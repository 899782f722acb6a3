/*
 * Lists the masks of the buttons whose phase is Pressed, rebuilt from the tracker on every Step
 * and GetEvents call; a null tracker gives an empty list and word 0.
 */
#include "game/simulation/teams/TeamInputSource.h"

#include "game/scene/ButtonTracker.h"

namespace zz::game
{

TrackerInputSource::TrackerInputSource(std::shared_ptr<ButtonTracker> value) : tracker(std::move(value))
{
    pressed.reserve(ButtonTracker::kTrackedButtons);
}

void TrackerInputSource::Refresh() const
{
    pressed.clear();
    if (!tracker)
        return;
    for (const ButtonEntry& entry : tracker->GetEntries())
        if (entry.state.phase == ButtonPhase::Pressed)
            pressed.push_back(entry.mask);
}

const std::vector<int32_t>& TrackerInputSource::GetEvents() const
{
    // Callers get the shared buffer itself, so a later refresh rewrites the list they hold.
    Refresh();
    return pressed;
}

int32_t TrackerInputSource::GetWord() const
{
    return tracker ? tracker->GetWord() : 0;
}

} // namespace zz::game
