/*
 * Loads baked visibility bytes into a tome, answers which boxes a camera may see, and writes such
 * bytes back out. LoadTome checks the whole input and unpacks it into arrays that the queries then
 * only read. QueryPortalVisibility fills the caller's buffer with the planes and one bit per
 * reachable cell, and IsBoxVisible judges objects and items from that buffer. The buffer points at
 * its tome without owning it, so the tome must outlive it. Gate bytes belong to the caller and are
 * read only while the flood fill runs.
 */
#include "platform/occlusion/OcclusionKit.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace occlusion_kit
{
namespace
{
// The magic and five u32 fields make 24 bytes. These sizes describe the packed bytes, not the
// structs in memory.
const size_t kHeaderSize = 4 + 4 * 5;
const size_t kBoxSize = 24;
const size_t kObjectSize = 4 + kBoxSize;
const size_t kPortalSize = 12 + kBoxSize;

struct PortalRecord
{
    uint32_t userID;
    uint32_t cellA, cellB;
    Box box;
};

struct ObjectRecord
{
    uint32_t userID;
    Box box;
};

uint32_t ReadU32(const uint8_t* p)
{
    // Built from single bytes, so neither the host's byte order nor the pointer's alignment
    // matters: 02 00 00 00 gives 2.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float ReadF32(const uint8_t* p)
{
    uint32_t u = ReadU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void ReadBox(const uint8_t* p, Box& b)
{
    for (int i = 0; i < 3; ++i)
    {
        b.min[i] = ReadF32(p + 4 * i);
        b.max[i] = ReadF32(p + 12 + 4 * i);
    }
}

void WriteU32(uint8_t*& p, uint32_t v)
{
    // The pointer is taken by reference, so each write leaves it at the next field.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
    p += 4;
}

void WriteBox(uint8_t*& p, const Box& b)
{
    for (int i = 0; i < 3; ++i)
    {
        uint32_t u;
        std::memcpy(&u, &b.min[i], 4);
        WriteU32(p, u);
    }
    for (int i = 0; i < 3; ++i)
    {
        uint32_t u;
        std::memcpy(&u, &b.max[i], 4);
        WriteU32(p, u);
    }
}

bool Overlaps(const Box& a, const Box& b)
{
    // Boxes that merely touch do overlap. The negated test makes a NaN coordinate count as no
    // overlap.
    for (int i = 0; i < 3; ++i)
        if (!(a.min[i] <= b.max[i] && b.min[i] <= a.max[i]))
            return false;
    return true;
}

bool Contains(const Box& b, const float p[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(p[i] >= b.min[i] && p[i] <= b.max[i]))
            return false;
    return true;
}
} // namespace

// Owns its five blocks, which ReleaseTome frees. The arrays are unpacked from the input, while
// bytes keeps an exact copy for GetTomeData.
struct Tome
{
    uint8_t* bytes = nullptr;
    size_t size = 0;
    int cellCount = 0, objectCount = 0, portalCount = 0, itemCount = 0;
    Box* cells = nullptr;
    ObjectRecord* objects = nullptr;
    PortalRecord* portals = nullptr;
    Box* items = nullptr;
};

Tome* LoadTome(const void* data, size_t size, TomeStatus* status)
{
    TomeStatus dummy;
    TomeStatus& s = status != nullptr ? *status : dummy;
    // Set first, so the early returns below report an invalid tome without saying so themselves.
    s = kTomeInvalid;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || size < kHeaderSize || std::memcmp(p, "ZZTM", 4) != 0)
        return nullptr;
    uint32_t version = ReadU32(p + 4);
    if (version == kDeprecatedTomeVersion)
    {
        s = kTomeDeprecated;
        return nullptr;
    }
    if (version != kTomeVersion)
        return nullptr;
    uint64_t cells = ReadU32(p + 8), objects = ReadU32(p + 12), portals = ReadU32(p + 16), items = ReadU32(p + 20);
    if (cells > kMaxCells)
        return nullptr;
    // Summed in 64 bits, so counts near the u32 limit cannot wrap round to a matching size. The
    // match is exact: one cell and one object need 24 + 24 + 28 = 76 bytes, and 77 are refused
    // just as 75 are.
    uint64_t need = kHeaderSize + cells * kBoxSize + objects * kObjectSize + portals * kPortalSize + items * kBoxSize;
    if (objects > 0x1000000 || portals > 0x1000000 || items > 0x1000000 || need != size)
        return nullptr;
    Tome* t = new (std::nothrow) Tome;
    if (t == nullptr)
        return nullptr;
    t->bytes = static_cast<uint8_t*>(std::malloc(size));
    // The spare element keeps a zero count from asking for zero bytes, where calloc may answer
    // null without having failed.
    t->cells = static_cast<Box*>(std::calloc(size_t(cells) + 1, sizeof(Box)));
    t->objects = static_cast<ObjectRecord*>(std::calloc(size_t(objects) + 1, sizeof(ObjectRecord)));
    t->portals = static_cast<PortalRecord*>(std::calloc(size_t(portals) + 1, sizeof(PortalRecord)));
    t->items = static_cast<Box*>(std::calloc(size_t(items) + 1, sizeof(Box)));
    if (t->bytes == nullptr || t->cells == nullptr || t->objects == nullptr || t->portals == nullptr ||
        t->items == nullptr)
    {
        // The members start null and free ignores null, so a partly allocated tome can go through
        // the normal release.
        ReleaseTome(t);
        return nullptr;
    }
    std::memcpy(t->bytes, p, size);
    t->size = size;
    t->cellCount = int(cells);
    t->objectCount = int(objects);
    t->portalCount = int(portals);
    t->itemCount = int(items);
    const uint8_t* q = p + kHeaderSize;
    for (uint64_t i = 0; i < cells; ++i, q += kBoxSize)
        ReadBox(q, t->cells[i]);
    for (uint64_t i = 0; i < objects; ++i, q += kObjectSize)
    {
        t->objects[i].userID = ReadU32(q);
        ReadBox(q + 4, t->objects[i].box);
    }
    for (uint64_t i = 0; i < portals; ++i, q += kPortalSize)
    {
        PortalRecord& r = t->portals[i];
        r.userID = ReadU32(q);
        r.cellA = ReadU32(q + 4);
        r.cellB = ReadU32(q + 8);
        ReadBox(q + 12, r.box);
        // The flood fill uses these as indices without checking again, so one bad cell refuses the
        // whole tome here.
        if (r.cellA >= cells || r.cellB >= cells)
        {
            ReleaseTome(t);
            return nullptr;
        }
    }
    for (uint64_t i = 0; i < items; ++i, q += kBoxSize)
        ReadBox(q, t->items[i]);
    s = kTomeLoaded;
    return t;
}

void ReleaseTome(Tome* tome)
{
    if (tome == nullptr)
        return;
    std::free(tome->bytes);
    std::free(tome->cells);
    std::free(tome->objects);
    std::free(tome->portals);
    std::free(tome->items);
    delete tome;
}

size_t GetTomeSize(const Tome* tome)
{
    return tome != nullptr ? tome->size : 0;
}

const void* GetTomeData(const Tome* tome)
{
    return tome != nullptr ? tome->bytes : nullptr;
}

int GetCellCount(const Tome* tome)
{
    return tome->cellCount;
}

int GetObjectCount(const Tome* tome)
{
    return tome != nullptr ? tome->objectCount : 0;
}

uint32_t GetObjectUserID(const Tome* tome, int index)
{
    return index >= 0 && index < tome->objectCount ? tome->objects[index].userID : 0xffffffffu;
}

const Box& GetObjectBounds(const Tome* tome, int index)
{
    // The index is not checked, unlike in GetObjectUserID; the caller keeps it under the object
    // count.
    return tome->objects[index].box;
}

int GetPortalCount(const Tome* tome)
{
    return tome != nullptr ? tome->portalCount : 0;
}

uint32_t GetPortalUserID(const Tome* tome, int index)
{
    return index >= 0 && index < tome->portalCount ? tome->portals[index].userID : 0xffffffffu;
}

int GetItemCount(const Tome* tome)
{
    return tome != nullptr ? tome->itemCount : 0;
}

const Box& GetItemBounds(const Tome* tome, int index)
{
    return tome->items[index];
}

size_t GetGateStateSize(const Tome* tome)
{
    // No portals, or no tome, still gives one byte, so callers have a real array to allocate and
    // InitGateStates may write to it.
    return tome != nullptr && tome->portalCount > 0 ? size_t(tome->portalCount) : 1;
}

void InitGateStates(const Tome* tome, uint8_t* gates)
{
    std::memset(gates, 1, GetGateStateSize(tome));
}

void SetGate(uint8_t* gates, int index, bool open)
{
    gates[index] = open ? 1 : 0;
}

void ClearBuffer(OcclusionBuffer& buffer)
{
    buffer = OcclusionBuffer();
}

QueryResult QueryPortalVisibility(const Tome* tome, const uint8_t* gates, const float position[3],
                                  const PlaneEquation* planes, int planeCount, OcclusionBuffer& out)
{
    ClearBuffer(out);
    out.tome = tome;
    if (planeCount > int(kMaxPlanes))
        planeCount = int(kMaxPlanes);
    for (int i = 0; i < planeCount; ++i)
        out.planes[i] = planes[i];
    out.planeCount = planeCount;
    int start = -1;
    for (int c = 0; tome != nullptr && c < tome->cellCount && start < 0; ++c)
        if (Contains(tome->cells[c], position))
            start = c;
    // ClearBuffer left everything true, so after this return only the planes can hide a box. A
    // null tome ends here too.
    if (start < 0)
        return kQueryCameraOutsideData;
    out.everything = false;
    // Flood fill over open portals.
    int stack[kMaxCells];
    // A cell's bit is set before the cell is pushed, so it enters the stack at most once and
    // kMaxCells entries suffice. Cell 70 is bit 6 of word 1.
    int top = 0;
    stack[top++] = start;
    out.reachable[start / 64] |= 1ull << (start % 64);
    while (top > 0)
    {
        int cell = stack[--top];
        for (int i = 0; i < tome->portalCount; ++i)
        {
            const PortalRecord& p = tome->portals[i];
            if (gates != nullptr && gates[i] == 0)
                continue;
            // A portal leads both ways, and -1 means it does not touch this cell. One joining a
            // cell to itself leads to a marked cell and is skipped.
            int other = -1;
            if (int(p.cellA) == cell)
                other = int(p.cellB);
            else if (int(p.cellB) == cell)
                other = int(p.cellA);
            if (other < 0 || (out.reachable[other / 64] >> (other % 64)) & 1ull)
                continue;
            out.reachable[other / 64] |= 1ull << (other % 64);
            stack[top++] = other;
        }
    }
    return kQueryOk;
}

bool IsBoxVisible(const OcclusionBuffer& buffer, const Box& box)
{
    for (int i = 0; i < buffer.planeCount; ++i)
    {
        const PlaneEquation& p = buffer.planes[i];
        float cx = (box.min[0] + box.max[0]) * 0.5f, cy = (box.min[1] + box.max[1]) * 0.5f,
              cz = (box.min[2] + box.max[2]) * 0.5f;
        float ex = (box.max[0] - box.min[0]) * 0.5f, ey = (box.max[1] - box.min[1]) * 0.5f,
              ez = (box.max[2] - box.min[2]) * 0.5f;
        // The box is outside when even its corner furthest along the normal lies behind the plane.
        // For the plane x >= 0, a box from x = -3 to -1 has d = -2 and r = 1, so -1 hides it; one
        // from -3 to 1 has d = -1 and r = 2, so 1 keeps it.
        float d = p.d + p.nx * cx + p.ny * cy + p.nz * cz;
        float r = (p.nx < 0 ? -p.nx : p.nx) * ex + (p.ny < 0 ? -p.ny : p.ny) * ey + (p.nz < 0 ? -p.nz : p.nz) * ez;
        if (d + r < 0)
            return false;
    }
    if (buffer.everything || buffer.tome == nullptr)
        return true;
    // Tells a box that touches only unreachable cells, which is hidden, from one that touches no
    // cell, about which the tome says nothing.
    bool inAnyCell = false;
    for (int c = 0; c < buffer.tome->cellCount; ++c)
    {
        if (!Overlaps(buffer.tome->cells[c], box))
            continue;
        inAnyCell = true;
        if ((buffer.reachable[c / 64] >> (c % 64)) & 1ull)
            return true;
    }
    return !inAnyCell;
}

int QueryStaticObjects(const OcclusionBuffer& buffer, int first, int count, int32_t* out, int capacity)
{
    const Tome* t = buffer.tome;
    if (t == nullptr)
        return 0;
    int n = 0;
    if (first < 0)
        first = 0;
    // Indices come out in ascending order. A full output ends the scan, so an answer equal to
    // capacity may leave visible objects unlisted.
    for (int i = first; i < first + count && i < t->objectCount && n < capacity; ++i)
        if (IsBoxVisible(buffer, t->objects[i].box))
            out[n++] = i;
    return n;
}

int QueryItems(const OcclusionBuffer& buffer, int32_t* out, int capacity)
{
    const Tome* t = buffer.tome;
    int n = 0;
    for (int i = 0; t != nullptr && i < t->itemCount && n < capacity; ++i)
        if (IsBoxVisible(buffer, t->items[i]))
            out[n++] = i;
    return n;
}

void MergeBuffers(OcclusionBuffer& into, const OcclusionBuffer& from)
{
    // The union of two frusta has no plane form: keep no planes.
    into.planeCount = 0;
    into.everything = into.everything || from.everything;
    // Bits are joined by cell index, so they keep their meaning only when both buffers come from
    // the same tome.
    for (int i = 0; i < int(kMaxCells / 64); ++i)
        into.reachable[i] |= from.reachable[i];
    if (into.tome == nullptr)
        into.tome = from.tome;
}

size_t TomeBuilder::Size() const
{
    return kHeaderSize + size_t(cellCount) * kBoxSize + size_t(objectCount) * kObjectSize +
           size_t(portalCount) * kPortalSize + size_t(itemCount) * kBoxSize;
}

size_t TomeBuilder::Write(uint8_t* out, size_t capacity) const
{
    size_t size = Size();
    // Checked before the first byte is written, so an output that is too small is left untouched.
    if (size > capacity)
        return 0;
    uint8_t* p = out;
    std::memcpy(p, "ZZTM", 4);
    p += 4;
    // From here the order of fields must stay the same as the order in which LoadTome reads them.
    WriteU32(p, version);
    WriteU32(p, uint32_t(cellCount));
    WriteU32(p, uint32_t(objectCount));
    WriteU32(p, uint32_t(portalCount));
    WriteU32(p, uint32_t(itemCount));
    for (int i = 0; i < cellCount; ++i)
        WriteBox(p, cells[i]);
    for (int i = 0; i < objectCount; ++i)
    {
        WriteU32(p, objects[i].userID);
        WriteBox(p, objects[i].box);
    }
    for (int i = 0; i < portalCount; ++i)
    {
        WriteU32(p, portals[i].userID);
        WriteU32(p, portals[i].cellA);
        WriteU32(p, portals[i].cellB);
        WriteBox(p, portals[i].box);
    }
    for (int i = 0; i < itemCount; ++i)
        WriteBox(p, items[i]);
    return size;
}
} // namespace occlusion_kit
