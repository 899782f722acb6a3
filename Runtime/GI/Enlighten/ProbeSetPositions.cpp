/*
 * Creates, frees and streams the position list of a probe set. The stored form is a 4-byte count
 * followed by that many 16-byte entries, so Read and Write have to keep the same layout. The
 * record's memory comes from the kit's allocator, which is why construction and destruction are
 * done by hand around it.
 */
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <new>

#include "Runtime/Memory/MemoryLabels.h"
#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoStream.h"

ProbeSetPositions* ProbeSetPositions::Create()
{
    void* memory = Geo::GeoAlloc(sizeof(ProbeSetPositions), alignof(ProbeSetPositions), "ProbeSetPositions");
    if (memory == nullptr)
        return nullptr;
    ProbeSetPositions* record = new (memory) ProbeSetPositions();
    record->positions = dynamic_array<ProbePosition>(kMemGI);
    return record;
}

void ProbeSetPositions::Destroy(ProbeSetPositions* record)
{
    if (record == nullptr)
        return;
    record->~ProbeSetPositions();
    Geo::GeoFree(record, "ProbeSetPositions ptr");
}

bool ProbeSetPositions::Read(Geo::IGeoStream& stream)
{
    uint32_t count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // Widened first: 268435456 entries × 16 bytes is 4294967296, which would wrap to 0 in 32 bits
    // and pass.
    if (static_cast<uint64_t>(count) * sizeof(ProbePosition) > stream.BytesLeft())
        return false;
    positions.resize_uninitialized(count);
    return stream.Read(positions.data(), sizeof(ProbePosition), count) == count;
}

bool ProbeSetPositions::Write(Geo::IGeoStream& stream) const
{
    uint32_t count = static_cast<uint32_t>(positions.size());
    bool ok = stream.Write(&count, 4, 1) == 1;
    if (ok && count > 0)
        ok = stream.Write(positions.data(), sizeof(ProbePosition), count) == count;
    return ok && stream.IsOk();
}
