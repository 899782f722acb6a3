#include "Runtime/RenderLoops/RenderObjectSorting.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
int32_t ShaderID(const Shader* s)
{
    return s != nullptr ? s->GetInstanceID() : 0;
}

const RenderNode& NodeOf(const RenderSortContext& c, const RenderObjectRecord& r)
{
    return c.nodes[r.nodeIndex];
}

uint32_t LightmapIndices(const RenderNode& n)
{
    return uint32_t(n.lightmapIndex) << 16 | n.lightmapIndexDynamic;
}

bool IsStaticBatched(const RenderNode& n)
{
    return n.staticBatchInfo.subMeshCount != 0;
}

// Step 3 of the record orders: -1 a first, 1 b first, 0 undecided (neither
// batched).
int CompareStaticBatching(const RenderObjectRecord& a, const RenderNode& na, const RenderObjectRecord& b,
                          const RenderNode& nb, bool& decided)
{
    const bool ba = IsStaticBatched(na), bb = IsStaticBatched(nb);
    decided = ba || bb;
    if (ba && bb)
    {
        if (a.materialSortKey != b.materialSortKey)
            return a.materialSortKey < b.materialSortKey ? -1 : 1;
        const int32_t ka = GetNodeStaticBatchKey(na), kb = GetNodeStaticBatchKey(nb);
        if (ka != kb)
            return ka < kb ? -1 : 1;
        if (na.staticBatchInfo.firstSubMesh != nb.staticBatchInfo.firstSubMesh)
            return na.staticBatchInfo.firstSubMesh < nb.staticBatchInfo.firstSubMesh ? -1 : 1;
        return 0;
    }
    if (ba != bb)
        return ba ? -1 : 1;
    return 0;
}

// The deferred order; `secondaryLast` adds the pre-pass tie-break.
bool RecordLess(const RenderSortContext& c, const RenderObjectRecord& a, const RenderObjectRecord& b,
                bool secondaryLast)
{
    const RenderNode& na = NodeOf(c, a);
    const RenderNode& nb = NodeOf(c, b);
    if (na.layeringKey != nb.layeringKey)
        return na.layeringKey < nb.layeringKey;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    bool decided;
    int s = CompareStaticBatching(a, na, b, nb, decided);
    if (decided)
        return s < 0;
    if (c.frontToBack && DistanceClass(a.sortDistance) != DistanceClass(b.sortDistance))
        return DistanceClass(a.sortDistance) < DistanceClass(b.sortDistance);
    if (LightmapIndices(na) != LightmapIndices(nb))
        return LightmapIndices(na) < LightmapIndices(nb);
    if (int32_t(a.materialSortKey) != int32_t(b.materialSortKey))
        return int32_t(a.materialSortKey) < int32_t(b.materialSortKey);
    if (a.batchKey != b.batchKey)
        return a.batchKey > b.batchKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (secondaryLast)
        return GetNodeSecondaryOrder(na) > GetNodeSecondaryOrder(nb);
    return false;
}
} // namespace

bool DeferredRecordOrder::operator()(const RenderObjectRecord& a, const RenderObjectRecord& b) const
{
    return RecordLess(*c, a, b, false);
}

bool PrePassRecordOrder::operator()(const RenderObjectRecord& a, const RenderObjectRecord& b) const
{
    return RecordLess(*c, a, b, true);
}

bool ForwardOpaqueOrder::operator()(const ForwardPassEntry& ea, const ForwardPassEntry& eb) const
{
    const RenderObjectRecord& a = c->records[ea.objectIndex];
    const RenderObjectRecord& b = c->records[eb.objectIndex];
    const RenderNode& na = NodeOf(*c, a);
    const RenderNode& nb = NodeOf(*c, b);
    if (na.layeringKey != nb.layeringKey)
        return na.layeringKey < nb.layeringKey;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    const bool fa = (ea.flags & kPassEntryFirstPass) != 0, fb = (eb.flags & kPassEntryFirstPass) != 0;
    if (fa != fb)
        return fa;
    bool decided;
    int s = CompareStaticBatching(a, na, b, nb, decided);
    if (decided)
        return s < 0;
    if (c->frontToBack && DistanceClass(a.sortDistance) != DistanceClass(b.sortDistance))
        return DistanceClass(a.sortDistance) < DistanceClass(b.sortDistance);
    if (LightmapIndices(na) != LightmapIndices(nb))
        return LightmapIndices(na) < LightmapIndices(nb);
    if (a.shader != b.shader && ShaderID(a.shader) != ShaderID(b.shader))
        return ShaderID(a.shader) < ShaderID(b.shader);
    if (int32_t(a.materialSortKey) != int32_t(b.materialSortKey))
        return int32_t(a.materialSortKey) < int32_t(b.materialSortKey);
    const uint32_t pa = ea.flags & kPassEntryIndexMask, pb = eb.flags & kPassEntryIndexMask;
    if (pa != pb)
        return pa < pb;
    if (a.batchKey != b.batchKey)
        return a.batchKey > b.batchKey;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    if (GetNodeSecondaryOrder(na) != GetNodeSecondaryOrder(nb))
        return GetNodeSecondaryOrder(na) > GetNodeSecondaryOrder(nb);
    return int32_t(ea.objectIndex) < int32_t(eb.objectIndex);
}

bool ForwardTransparentOrder::operator()(const ForwardPassEntry& ea, const ForwardPassEntry& eb) const
{
    const RenderObjectRecord& a = c->records[ea.objectIndex];
    const RenderObjectRecord& b = c->records[eb.objectIndex];
    const RenderNode& na = NodeOf(*c, a);
    const RenderNode& nb = NodeOf(*c, b);
    if (na.layeringKey != nb.layeringKey)
        return na.layeringKey < nb.layeringKey;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (GetNodeSecondaryOrder(na) != GetNodeSecondaryOrder(nb))
        return GetNodeSecondaryOrder(na) < GetNodeSecondaryOrder(nb);
    if (a.materialSortKey != b.materialSortKey && a.materialSlot != b.materialSlot)
        return a.materialSlot < b.materialSlot;
    const bool fa = (ea.flags & kPassEntryFirstPass) != 0, fb = (eb.flags & kPassEntryFirstPass) != 0;
    if (fa != fb)
        return fa;
    bool decided;
    int s = CompareStaticBatching(a, na, b, nb, decided);
    if (decided)
        return s < 0;
    if (c->frontToBack && DistanceClass(a.sortDistance) != DistanceClass(b.sortDistance))
        return DistanceClass(a.sortDistance) < DistanceClass(b.sortDistance);
    if (LightmapIndices(na) != LightmapIndices(nb))
        return LightmapIndices(na) < LightmapIndices(nb);
    if (a.shader != b.shader && ShaderID(a.shader) != ShaderID(b.shader))
        return ShaderID(a.shader) < ShaderID(b.shader);
    if (int32_t(a.materialSortKey) != int32_t(b.materialSortKey))
        return int32_t(a.materialSortKey) < int32_t(b.materialSortKey);
    const uint32_t pa = ea.flags & kPassEntryIndexMask, pb = eb.flags & kPassEntryIndexMask;
    if (pa != pb)
        return pa < pb;
    return int32_t(ea.objectIndex) < int32_t(eb.objectIndex);
}

uint64_t PackDepthSortKey(const RenderNode& node, const RenderObjectRecord& record)
{
    uint32_t distanceBits;
    std::memcpy(&distanceBits, &record.sortDistance, 4);
    const uint64_t staticKey = uint64_t(uint32_t(GetNodeStaticBatchKey(node)));
    uint64_t key = staticKey & 0xffff;
    key |= uint64_t(node.staticBatchInfo.firstSubMesh & 0xff) << 16;
    key |= uint64_t((record.materialSortKey >> 1) & 0xff) << 24;
    key |= uint64_t(distanceBits >> 22) << 32;
    key |= (IsStaticBatched(node) ? (staticKey & 0x3fff) : 0x3fffull) << 42;
    key |= uint64_t(uint8_t(record.subShaderIndex)) << 56;
    return key;
}

namespace
{
// ForwardOpaqueOrder's inputs copied out of each record and its node once per
// sort, so the comparisons read one small contiguous entry instead of a
// record and a large node each. The comparison below is the same, step for
// step, so the sort (same algorithm, same answers) gives the same order.
struct OpaqueSortKey
{
    uint32_t layeringKey;
    uint32_t materialSortKey;
    uint32_t lightmaps;
    int32_t shaderId;
    int32_t staticKey;
    uint32_t batchKey;
    float sortDistance;
    int16_t renderQueue;
    uint16_t firstSubMesh;
    uint16_t secondary;
    bool batched;
};

struct CachedOpaqueOrder
{
    const OpaqueSortKey* keys;
    bool frontToBack;
    bool operator()(const ForwardPassEntry& ea, const ForwardPassEntry& eb) const
    {
        const OpaqueSortKey& a = keys[ea.objectIndex];
        const OpaqueSortKey& b = keys[eb.objectIndex];
        if (a.layeringKey != b.layeringKey)
            return a.layeringKey < b.layeringKey;
        if (a.renderQueue != b.renderQueue)
            return a.renderQueue < b.renderQueue;
        const bool fa = (ea.flags & kPassEntryFirstPass) != 0, fb = (eb.flags & kPassEntryFirstPass) != 0;
        if (fa != fb)
            return fa;
        if (a.batched || b.batched)
        {
            if (a.batched && b.batched)
            {
                if (a.materialSortKey != b.materialSortKey)
                    return a.materialSortKey < b.materialSortKey;
                if (a.staticKey != b.staticKey)
                    return a.staticKey < b.staticKey;
                return a.firstSubMesh < b.firstSubMesh;
            }
            return a.batched;
        }
        if (frontToBack && DistanceClass(a.sortDistance) != DistanceClass(b.sortDistance))
            return DistanceClass(a.sortDistance) < DistanceClass(b.sortDistance);
        if (a.lightmaps != b.lightmaps)
            return a.lightmaps < b.lightmaps;
        if (a.shaderId != b.shaderId)
            return a.shaderId < b.shaderId;
        if (int32_t(a.materialSortKey) != int32_t(b.materialSortKey))
            return int32_t(a.materialSortKey) < int32_t(b.materialSortKey);
        const uint32_t pa = ea.flags & kPassEntryIndexMask, pb = eb.flags & kPassEntryIndexMask;
        if (pa != pb)
            return pa < pb;
        if (a.batchKey != b.batchKey)
            return a.batchKey > b.batchKey;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance > b.sortDistance;
        if (a.secondary != b.secondary)
            return a.secondary > b.secondary;
        return int32_t(ea.objectIndex) < int32_t(eb.objectIndex);
    }
};

// Without static batches or NaN distances CachedOpaqueOrder is a total
// order (it ends on the object and pass), so every correct sort gives the
// same sequence. Each comparison step becomes an unsigned field ordered as
// the step orders it; a field the same on every entry adds nothing, and the
// others, offset by their least value, pack into one 64-bit key, most
// significant step first. Answers false (nothing sorted) when the order is
// not total or the key does not fit.
constexpr int kOpaqueKeyFields = 12;

uint32_t OrderedDistanceDescending(float d)
{
    uint32_t bits;
    std::memcpy(&bits, &d, 4);
    if ((bits & 0x7fffffffu) == 0)
        bits = 0; // -0 and +0 compare equal
    const uint32_t ascending = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

// ForwardOpaqueOrder's steps for an entry outside static batches with a
// distance that is a number, up to the distance: each step an unsigned
// field ordered as the step orders it, concatenated most significant first
// into words compared in turn, then the distance as its step compares it.
struct OpaqueStepKey
{
    uint64_t queue;    // layering, queue, first pass, distance class
    uint64_t shading;  // lightmaps, shader
    uint64_t material; // material, pass
    uint32_t batch;    // batch key, descending
    float distance;    // descending
};
static_assert(sizeof(OpaqueStepKey) == 32, "step keys are 32 bytes");

// False for an entry the key cannot order.
bool MakeStepKey(const ForwardPassEntry& e, const RenderObjectRecord* records, const RenderNode* nodes,
                 uint32_t classMask, OpaqueStepKey& k)
{
    const RenderObjectRecord& record = records[e.objectIndex];
    const RenderNode& node = nodes[record.nodeIndex];
    const float distance = record.sortDistance;
    k.queue = uint64_t(node.layeringKey) << 32 | (uint32_t(uint16_t(record.renderQueue)) ^ 0x8000u) << 16 |
              (~e.flags & kPassEntryFirstPass) >> 16 | (DistanceClass(distance) & classMask);
    k.shading = uint64_t(LightmapIndices(node)) << 32 | (uint32_t(ShaderID(record.shader)) ^ 0x80000000u);
    k.material = uint64_t(record.materialSortKey ^ 0x80000000u) << 32 | (e.flags & kPassEntryIndexMask);
    k.batch = ~record.batchKey;
    k.distance = distance;
    return !IsStaticBatched(node) && distance == distance;
}

// -1, 0 or 1 as `a` goes before, level with or after `b`.
int CompareSteps(const OpaqueStepKey& a, const OpaqueStepKey& b)
{
    if (a.queue != b.queue)
        return a.queue < b.queue ? -1 : 1;
    if (a.shading != b.shading)
        return a.shading < b.shading ? -1 : 1;
    if (a.material != b.material)
        return a.material < b.material ? -1 : 1;
    if (a.batch != b.batch)
        return a.batch < b.batch ? -1 : 1;
    if (a.distance != b.distance)
        return a.distance > b.distance ? -1 : 1;
    return 0;
}

// The last steps, which few neighbours reach.
uint64_t LastSteps(const RenderSortContext& c, const ForwardPassEntry& e)
{
    const RenderNode& node = NodeOf(c, c.records[e.objectIndex]);
    return uint64_t(uint16_t(~GetNodeSecondaryOrder(node))) << 32 | (e.objectIndex ^ 0x80000000u);
}

// -1 or 1 as the first entry goes before or after the second; 0 for two
// that no step tells apart.
int CompareEntries(const RenderSortContext& c, const OpaqueStepKey& ka, const ForwardPassEntry& a,
                   const OpaqueStepKey& kb, const ForwardPassEntry& b)
{
    const int step = CompareSteps(ka, kb);
    if (step != 0)
        return step;
    const uint64_t la = LastSteps(c, a), lb = LastSteps(c, b);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Moves the entry at `i` back past the ones that go after it (key, entry
// and input position together); answers the places moved, or -1 when it
// meets one no step tells it apart from.
[[gnu::noinline]] long MendBack(const RenderSortContext& c, OpaqueStepKey* key, ForwardPassEntry* out, uint32_t* source,
                                size_t i)
{
    const OpaqueStepKey k = key[i];
    const ForwardPassEntry e = out[i];
    const uint32_t from = source[i];
    size_t j = i;
    int before;
    do
    {
        key[j] = key[j - 1];
        out[j] = out[j - 1];
        source[j] = source[j - 1];
        --j;
        before = j > 0 ? CompareEntries(c, k, e, key[j - 1], out[j - 1]) : 1;
    } while (before < 0);
    key[j] = k;
    out[j] = e;
    source[j] = from;
    return before == 0 ? -1 : long(i - j);
}

// Last frame's order applied to this frame's entries, then mended by
// insertion where neighbours came out of order (a camera or objects that
// moved a little). The keys admit only entries on which ForwardOpaqueOrder
// is total (it ends on the object and pass), so the sequence in order is
// the one sorted sequence: exactly what sorting gives, whatever changed
// since. Entries no step tells apart, or more mending than the order saves,
// leave the entries as they came and answer false.
bool SortOpaqueByHistory(ForwardPassEntry* entries, int count, const RenderSortContext& c)
{
    ForwardSortHistory* history = c.history;
    if (history == nullptr || count < 2 || history->rank.size() != size_t(count))
        return false;
    const size_t n = size_t(count);
    // One block for the entries, keys and input positions in last frame's
    // order (whole words each: 2, 4 and 1 an entry).
    dynamic_array<uint64_t>& scratch = history->scratch;
    const size_t words = 7 * n;
    if (scratch.capacity() < words)
        scratch.reserve(std::max(words, 2 * scratch.capacity()));
    scratch.resize_uninitialized(words);
    if (scratch.size() != words)
        return false;
    static_assert(sizeof(ForwardPassEntry) == 16 && sizeof(OpaqueStepKey) == 32, "scratch words");
    ForwardPassEntry* out = new (scratch.data()) ForwardPassEntry[n];
    OpaqueStepKey* key = new (scratch.data() + 2 * n) OpaqueStepKey[n];
    uint32_t* source = new (scratch.data() + 6 * n) uint32_t[n];
    // Read in input order (records and nodes in their own order), each
    // entry, key and input position written at its place in last frame's
    // order.
    uint32_t* rank = history->rank.data();
    const RenderObjectRecord* records = c.records;
    const RenderNode* nodes = c.nodes;
    const uint32_t classMask = c.frontToBack ? 0xffu : 0u;
    bool orderable = true;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t r = rank[i];
        out[r] = entries[i];
        source[r] = uint32_t(i);
        orderable &= MakeStepKey(entries[i], records, nodes, classMask, key[r]);
    }
    if (!orderable)
        return false;
    // Each shift is cheap next to a sort, but a frame unlike the last one
    // stops early. The entries go back as they check out; stopping puts the
    // input back (the entry at out[p] came from source[p]).
    const size_t budget = 2 * n + 64;
    size_t moves = 0;
    entries[0] = out[0];
    size_t i = 1;
    for (; i < n; ++i)
    {
        const int order = CompareEntries(c, key[i - 1], out[i - 1], key[i], out[i]);
        if (order == 0)
            break;
        if (order > 0)
        {
            const long shifted = MendBack(c, key, out, source, i);
            if (shifted < 0 || (moves += size_t(shifted)) > budget)
                break;
            for (size_t p = i - size_t(shifted); p < i; ++p)
                entries[p] = out[p];
        }
        entries[i] = out[i];
    }
    if (i < n)
    {
        for (size_t p = 0; p < n; ++p)
            entries[source[p]] = out[p];
        return false;
    }
    if (moves != 0)
        for (size_t p = 0; p < n; ++p)
            rank[source[p]] = uint32_t(p);
    return true;
}

// The columns come straight from the records and their nodes (the steps
// are those of CachedOpaqueOrder): the key copies are made only when the
// comparison sort must run.
bool SortOpaqueByPackedKeys(ForwardPassEntry* entries, int count, const RenderSortContext& c)
{
    const bool frontToBack = c.frontToBack;
    if (count < 2)
        return count >= 0;
    // One column per step, so the ranges and the packing run down plain
    // arrays.
    const size_t n = size_t(count);
    dynamic_array<uint32_t> columns(kMemTempJobAlloc);
    columns.resize_uninitialized(n * kOpaqueKeyFields);
    uint32_t* column[kOpaqueKeyFields];
    for (int f = 0; f < kOpaqueKeyFields; ++f)
        column[f] = columns.data() + size_t(f) * n;
    bool inObjectOrder = true;
    int32_t previousObject = INT32_MIN;
    for (size_t i = 0; i < n; ++i)
    {
        const ForwardPassEntry& e = entries[i];
        const RenderObjectRecord& record = c.records[e.objectIndex];
        const RenderNode& node = NodeOf(c, record);
        const float distance = record.sortDistance;
        if (IsStaticBatched(node) || distance != distance)
            return false;
        inObjectOrder = inObjectOrder && int32_t(e.objectIndex) >= previousObject;
        previousObject = int32_t(e.objectIndex);
        column[0][i] = node.layeringKey;
        column[1][i] = uint32_t(uint16_t(record.renderQueue)) ^ 0x8000u;
        column[2][i] = (e.flags & kPassEntryFirstPass) != 0 ? 0u : 1u;
        column[3][i] = frontToBack ? DistanceClass(distance) : 0u;
        column[4][i] = LightmapIndices(node);
        column[5][i] = uint32_t(ShaderID(record.shader)) ^ 0x80000000u;
        column[6][i] = record.materialSortKey ^ 0x80000000u;
        column[7][i] = e.flags & kPassEntryIndexMask;
        column[8][i] = ~record.batchKey;
        column[9][i] = OrderedDistanceDescending(distance);
        column[10][i] = uint32_t(uint16_t(~GetNodeSecondaryOrder(node)));
        column[11][i] = e.objectIndex ^ 0x80000000u;
    }
    uint32_t lo[kOpaqueKeyFields];
    int width[kOpaqueKeyFields];
    int total = 0;
    for (int f = 0; f < kOpaqueKeyFields; ++f)
    {
        const uint32_t* c = column[f];
        // Most steps hold one value on every entry: a cheap test of that
        // first, the least and most only for the others.
        uint32_t differs = 0;
        for (size_t i = 1; i < n; ++i)
            differs |= c[i] ^ c[0];
        uint32_t least = c[0], most = c[0];
        if (differs != 0)
            for (size_t i = 1; i < n; ++i)
            {
                least = std::min(least, c[i]);
                most = std::max(most, c[i]);
            }
        lo[f] = least;
        const uint32_t range = most - least;
        width[f] = range == 0 ? 0 : 32 - __builtin_clz(range);
        total += width[f];
    }
    // Every radix pass keeps equal keys in their input order: entries that
    // come in object order need no object step (two entries of one object
    // differ in their pass already).
    if (inObjectOrder)
    {
        total -= width[kOpaqueKeyFields - 1];
        width[kOpaqueKeyFields - 1] = 0;
    }
    if (total > 64)
        return false;

    dynamic_array<uint64_t> packed(kMemTempJobAlloc);
    packed.resize_initialized(n, 0u);
    uint64_t* key = packed.data();
    for (int f = 0; f < kOpaqueKeyFields; ++f)
    {
        if (width[f] == 0)
            continue;
        const uint32_t* c = column[f];
        const uint32_t least = lo[f];
        const int w = width[f];
        for (size_t i = 0; i < n; ++i)
            key[i] = key[i] << w | uint64_t(c[i] - least);
    }
    struct Keyed
    {
        uint64_t key;
        uint32_t index;
    };
    dynamic_array<Keyed> a(kMemTempJobAlloc), b(kMemTempJobAlloc);
    a.resize_uninitialized(n);
    b.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = Keyed{key[i], uint32_t(i)};
    // Least significant digit first, eight bits a pass, over the bits used;
    // every pass's counts come from one read of the keys, and a pass whose
    // digit is the same on every key moves nothing.
    const int passes = (total + 7) / 8;
    dynamic_array<uint32_t> counts(kMemTempJobAlloc);
    counts.resize_initialized(size_t(passes) * 256, 0u);
    uint32_t* histograms = counts.data();
    for (size_t i = 0; i < n; ++i)
        for (int p = 0; p < passes; ++p)
            ++histograms[size_t(p) * 256 + ((key[i] >> (8 * p)) & 0xff)];
    Keyed* from = a.data();
    Keyed* to = b.data();
    for (int p = 0; p < passes; ++p)
    {
        uint32_t* start = histograms + size_t(p) * 256;
        const int shift = 8 * p;
        if (start[(from[0].key >> shift) & 0xff] == uint32_t(count))
            continue;
        uint32_t sum = 0;
        for (int d = 0; d < 256; ++d)
        {
            const uint32_t c = start[d];
            start[d] = sum;
            sum += c;
        }
        for (int i = 0; i < count; ++i)
            to[start[(from[i].key >> shift) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    dynamic_array<ForwardPassEntry> original(kMemTempJobAlloc);
    original.assign(entries, entries + count);
    for (int i = 0; i < count; ++i)
        entries[i] = original[from[i].index];
    if (ForwardSortHistory* history = c.history)
    {
        // Doubling: a camera whose count creeps up allocates rarely.
        if (history->rank.capacity() < n)
            history->rank.reserve(std::max(n, 2 * history->rank.capacity()));
        history->rank.resize_uninitialized(n);
        if (history->rank.size() == n)
            for (size_t i = 0; i < n; ++i)
                history->rank[from[i].index] = uint32_t(i);
        else
            history->rank.clear();
    }
    return true;
}

// The last sort's output again, when its nodes are these (kept unchanged
// from the fill it sorted) and its input and records are these: every
// order is a function of those alone.
bool SortOpaqueAsLastTime(ForwardPassEntry* entries, int count, const RenderSortContext& c)
{
    const ForwardSortHistory& h = *c.history;
    const size_t n = size_t(count), words = 2 * n;
    if (h.fill == 0 || c.keptFromFill != h.fill || h.frontToBack != c.frontToBack || h.input.size() != words ||
        h.output.size() != words || h.records.size() != size_t(c.recordCount) ||
        std::memcmp(h.input.data(), entries, sizeof(ForwardPassEntry) * n) != 0 ||
        std::memcmp(h.records.data(), c.records, sizeof(RenderObjectRecord) * size_t(c.recordCount)) != 0)
        return false;
    std::memcpy(static_cast<void*>(entries), h.output.data(), sizeof(ForwardPassEntry) * n);
    return true;
}

void SortOpaqueFresh(ForwardPassEntry* entries, int count, const RenderSortContext& c);

void SortOpaqueWithKeys(ForwardPassEntry* entries, int count, const RenderSortContext& c)
{
    static_assert(sizeof(ForwardPassEntry) == 2 * sizeof(uint64_t), "entries are kept as two words");
    ForwardSortHistory* h = c.history;
    if (h == nullptr || count < 2)
    {
        if (h != nullptr)
            h->fill = h->reusedFill = 0;
        SortOpaqueFresh(entries, count, c);
        return;
    }
    if (SortOpaqueAsLastTime(entries, count, c))
    {
        h->fill = h->reusedFill = c.fill;
        return;
    }
    // Kept only where the next frame may find its nodes kept again: nodes
    // kept unchanged now.
    h->fill = h->reusedFill = 0;
    const bool keep = c.fill != 0 && c.keptFromFill != 0;
    const size_t words = 2 * size_t(count);
    if (keep)
    {
        h->input.resize_uninitialized(words);
        h->records.resize_uninitialized(size_t(c.recordCount));
        if (h->input.size() == words && h->records.size() == size_t(c.recordCount))
        {
            std::memcpy(h->input.data(), entries, sizeof(ForwardPassEntry) * size_t(count));
            std::memcpy(static_cast<void*>(h->records.data()), c.records,
                        sizeof(RenderObjectRecord) * size_t(c.recordCount));
        }
    }
    SortOpaqueFresh(entries, count, c);
    if (keep && h->input.size() == words && h->records.size() == size_t(c.recordCount))
    {
        h->output.resize_uninitialized(words);
        if (h->output.size() == words)
        {
            std::memcpy(h->output.data(), entries, sizeof(ForwardPassEntry) * size_t(count));
            h->frontToBack = c.frontToBack;
            h->fill = c.fill;
        }
    }
}

void SortOpaqueFresh(ForwardPassEntry* entries, int count, const RenderSortContext& c)
{
    if (SortOpaqueByHistory(entries, count, c) || SortOpaqueByPackedKeys(entries, count, c))
        return;
    // Ties the comparison sort leaves as it finds them: no order to keep.
    if (c.history != nullptr)
        c.history->rank.clear();
    uint32_t records = 0;
    for (int i = 0; i < count; ++i)
        records = std::max(records, entries[i].objectIndex + 1);
    dynamic_array<OpaqueSortKey> keys(kMemTempJobAlloc);
    keys.resize_uninitialized(records);
    for (uint32_t r = 0; r < records; ++r)
    {
        const RenderObjectRecord& record = c.records[r];
        const RenderNode& node = NodeOf(c, record);
        OpaqueSortKey& k = keys[r];
        k.layeringKey = node.layeringKey;
        k.materialSortKey = record.materialSortKey;
        k.lightmaps = LightmapIndices(node);
        k.shaderId = ShaderID(record.shader);
        k.staticKey = GetNodeStaticBatchKey(node);
        k.batchKey = record.batchKey;
        k.sortDistance = record.sortDistance;
        k.renderQueue = record.renderQueue;
        k.firstSubMesh = node.staticBatchInfo.firstSubMesh;
        k.secondary = GetNodeSecondaryOrder(node);
        k.batched = IsStaticBatched(node);
    }
    SortRenderObjects(entries, entries + count, CachedOpaqueOrder{keys.data(), c.frontToBack});
}

struct SortJob
{
    ForwardPassEntry* entries;
    int count;
    RenderSortContext context;
    bool opaque;
};

void RunSort(const SortJob& job)
{
    if (job.opaque)
        SortOpaqueWithKeys(job.entries, job.count, job.context);
    else
        SortRenderObjects(job.entries, job.entries + job.count, ForwardTransparentOrder{&job.context});
}

void RunSortJob(void* userData)
{
    SortJob* job = static_cast<SortJob*>(userData);
    RunSort(*job);
    DeleteObjectWithLabel(job, kMemTempJobAlloc);
}
} // namespace

void ScheduleForwardSort(JobFence& fence, const JobFence& dependsOn, ForwardPassEntry* entries, int count,
                         const RenderSortContext& context, bool opaque)
{
    // Without a queue the sort runs here: its record stays on the stack.
    if (GetJobQueue() == nullptr)
    {
        JobFence wait = dependsOn;
        SyncJobFence(wait);
        RunSort(SortJob{entries, count, context, opaque});
        return;
    }
    SortJob* job = NewWithLabel<SortJob>(kMemTempJobAlloc);
    job->entries = entries;
    job->count = count;
    job->context = context;
    job->opaque = opaque;
    ScheduleJobDepends(fence, &RunSortJob, job, dependsOn);
}
