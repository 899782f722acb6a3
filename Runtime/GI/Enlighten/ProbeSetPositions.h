#pragma once

// The probe positions of a probe set ("pos"): a count, then one 16-byte
// entry per probe (a position and a fourth value the kit keeps).

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

namespace Geo
{
class IGeoStream;
}

struct alignas(16) ProbePosition
{
    float x, y, z, w;
};
static_assert(sizeof(ProbePosition) == 16);

struct ProbeSetPositions
{
    dynamic_array<ProbePosition> positions;

    // Through the kit's allocator (tag "ProbeSetPositions"); null when it
    // refuses. Destroy frees the entries and the record.
    static ProbeSetPositions* Create();
    static void Destroy(ProbeSetPositions* positions);

    // Fails when the count goes past the data or a read comes up short.
    bool Read(Geo::IGeoStream& stream);
    bool Write(Geo::IGeoStream& stream) const;
};
