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
} // namespace zz::ui
