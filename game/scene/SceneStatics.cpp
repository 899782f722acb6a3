/*
 * Passes the button trackers and the gauge pool through the snapshot in one fixed order, and hooks
 * their reset and teardown into the object table.
 */
#include "game/scene/SceneStatics.h"

#include "game/scene/ButtonTracker.h"
#include "game/scene/Gauge.h"
#include "game/simulation/SimObjectTable.h"

namespace zz::game
{
namespace
{
void ResetGauges(void*)
{
    Gauge::ResetHandles();
}

void TearDownTrackers(void*)
{
    // Broadcast comes first, while the trackers are still registered to hear it.
    ButtonTracker::BroadcastTeardown();
    ButtonTracker::ClearAll();
}
} // namespace

void SceneStatics::Write(GameBinaryWriter& writer)
{
    ButtonTracker::WriteAll(writer);
    Gauge::WritePool(writer);
}

void SceneStatics::Read(GameBinaryReader& reader)
{
    ButtonTracker::ReadAll(reader);
    Gauge::ReadPool(reader);
}

void SceneStatics::InstallHooks()
{
    // Removing before adding keeps a single entry however often this runs.
    SimObjectTable::RemoveHook(SimHookStage::ResetServices, &ResetGauges);
    SimObjectTable::AddHook(SimHookStage::ResetServices, &ResetGauges);
    SimObjectTable::RemoveHook(SimHookStage::StopServices, &TearDownTrackers);
    SimObjectTable::AddHook(SimHookStage::StopServices, &TearDownTrackers);
}
} // namespace zz::game
