/*
 * Neither conversion touches its arguments, null included; control leaves through the exception
 * raised for the hit field.
 */
#include "ui-toolkit/DepthEntry.h"

#include "engine-api/Marshalling.h"

namespace zz::ui
{
void DepthEntryToNative(const DepthEntry&, DepthEntryNative*)
{
    engine_api::RaiseUnmarshallableField("hit", "DepthEntry");
}

void DepthEntryFromNative(const DepthEntryNative*, DepthEntry&)
{
    engine_api::RaiseUnmarshallableField("hit", "DepthEntry");
}
} // namespace zz::ui
