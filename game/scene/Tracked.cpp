/*
 * Keeps an object's id in step with the SimObjectTable: Register stores the id the table returns,
 * and Unregister puts it back to -1.
 */
#include "game/scene/Tracked.h"

namespace zz::game
{

TrackedObject::~TrackedObject()
{
    // After Unregister or a world teardown the id is -1, and the table is left alone.
    if (trackId != -1)
        SimObjectTable::Unregister(this);
}

int32_t TrackedObject::Register()
{
    trackId = SimObjectTable::Register(this);
    return trackId;
}

void TrackedObject::Unregister()
{
    SimObjectTable::Unregister(this);
    trackId = -1;
}

void TrackedObject::InstallRoot()
{
    SimObjectTable::SetRootFactory([]() -> std::unique_ptr<ISimObject> { return std::make_unique<TrackedObject>(); });
}

int32_t TrackedBehaviour::Register()
{
    trackId = SimObjectTable::Register(this);
    return trackId;
}

void TrackedBehaviour::Unregister()
{
    SimObjectTable::Unregister(this);
    trackId = -1;
}

} // namespace zz::game
