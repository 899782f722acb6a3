#pragma once
// One ray-cast hit of the event camera with the raycast depth of the object
// hit; the hits of a cast are sorted by it. Marshalling one to native code
// is refused ("Cannot marshal field 'hit' of type 'DepthEntry'.").
#include <cstdint>

#include "engine-api/RaycastHit.h"

namespace zz::ui
{
struct DepthEntry
{
    int32_t depth = 0;
    ZazavEngine::RaycastHit hit{};
};

// The native form has no copy of the hit's collider reference: both
// directions raise the runtime's MarshalDirectiveException and copy nothing.
struct DepthEntryNative;
[[noreturn]] void DepthEntryToNative(const DepthEntry& managed, DepthEntryNative* native);
[[noreturn]] void DepthEntryFromNative(const DepthEntryNative* native, DepthEntry& managed);
inline void DepthEntryCleanup(DepthEntryNative*) {}
} // namespace zz::ui
