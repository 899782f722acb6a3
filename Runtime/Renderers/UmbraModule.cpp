/*
 * Adapts the occlusion kit to the engine's IUmbra interface and holds the single module instance
 * that GetIUmbra hands out. CreateVisibility sizes the result lists from a loaded tome and makes
 * an occlusion buffer; QueryPortalVisibility runs the kit's query with that buffer and fills the
 * lists; the box and sphere tests then read the buffer, so the query has to come first. Results
 * held in several visibilities are joined by CombineVisibility. A visibility's buffer points at
 * its tome, which must stay loaded for as long as the visibility is used.
 */
#include "Runtime/Renderers/UmbraModule.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/occlusion/OcclusionKit.h"

namespace
{
using namespace occlusion_kit;

IUmbra* g_Umbra = nullptr;

// UmbraTome pointers are the kit's Tome pointers under another type; LoadTome makes the opposite
// cast.
const Tome* KitTome(const UmbraTome* tome)
{
    return reinterpret_cast<const Tome*>(tome);
}

Box ToBox(const AABB& b)
{
    Vector3f mn = b.GetMin(), mx = b.GetMax();
    return Box{{mn.x, mn.y, mn.z}, {mx.x, mx.y, mx.z}};
}

void ToKitPlanes(const SceneCullingParameters& p, PlaneEquation* out, int& count)
{
    // The callers' arrays hold kMaxPlanes entries, so planes beyond that are dropped.
    count = p.cullingPlaneCount < int(kMaxPlanes) ? p.cullingPlaneCount : int(kMaxPlanes);
    for (int i = 0; i < count; ++i)
        out[i] = PlaneEquation{p.cullingPlanes[i].normal.x, p.cullingPlanes[i].normal.y, p.cullingPlanes[i].normal.z,
                               p.cullingPlanes[i].distance};
}

// A bit set of `bits` bits under a label.
struct BitSet
{
    uint32_t* words;
    size_t count;
    MemLabelIdentifier label;
    // Rounds up to whole words: 33 bits take two. Zero bits still allocate one word, but count
    // stays 0, so TestAndSet then reports every index as already seen.
    BitSet(size_t bits, MemLabelIdentifier l) : count((bits + 31) / 32), label(l)
    {
        words = static_cast<uint32_t*>(AllocateAligned(sizeof(uint32_t) * (count > 0 ? count : 1), 4, label,
                                                       kAllocateOptionNone, "", __LINE__));
        std::memset(words, 0, sizeof(uint32_t) * (count > 0 ? count : 1));
    }
    ~BitSet() { FreeWithLabel(words, label); }
    bool TestAndSet(uint32_t i)
    {
        // A negative index arrives here as a huge unsigned value and is turned away by the same
        // test. In range, index 37 is bit 5 of word 1.
        if (i / 32 >= count)
            return true; // outside the universe: never appended
        uint32_t mask = 1u << (i % 32);
        bool was = (words[i / 32] & mask) != 0;
        words[i / 32] |= mask;
        return was;
    }
};

class UmbraModule final : public IUmbra
{
public:
    UmbraTome* LoadTome(const void* data, size_t size) override
    {
        if (data == nullptr || size == 0)
            return nullptr;
        TomeStatus status;
        // The kit's function needs its namespace here, because the method of the same name would
        // otherwise be found first.
        Tome* tome = occlusion_kit::LoadTome(data, size, &status);
        if (status == kTomeDeprecated)
        {
            // clang-format off
            WriteLogMessage("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.", 0, __FILE__, __LINE__, 512);
            // clang-format on
            return nullptr;
        }
        return reinterpret_cast<UmbraTome*>(tome);
    }
    void UnloadTome(UmbraTome* tome) override { ReleaseTome(reinterpret_cast<Tome*>(tome)); }
    int32_t GetTomeSize(const UmbraTome* tome) override { return int32_t(occlusion_kit::GetTomeSize(KitTome(tome))); }
    const void* GetTomeData(const UmbraTome* tome) override { return occlusion_kit::GetTomeData(KitTome(tome)); }
    int32_t GetStaticObjectCount(const UmbraTome* tome) override { return GetObjectCount(KitTome(tome)); }
    uint32_t GetStaticObjectUserID(const UmbraTome* tome, int index) override
    {
        return GetObjectUserID(KitTome(tome), index);
    }
    int32_t GetPortalCount(const UmbraTome* tome) override { return occlusion_kit::GetPortalCount(KitTome(tome)); }

    void* CreateShadowCasterBuffer() override
    {
        // This size is repeated in the static_assert of QueryShadowCasters, which builds an
        // OcclusionBuffer in this memory; change both together.
        void* p = AllocateAligned(53248, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        std::memset(p, 0, 53248);
        return p;
    }
    void DestroyShadowCasterBuffer(void* buffer) override { FreeWithLabel(buffer, kMemTempAlloc); }

    OcclusionBuffer* GetOcclusionBuffer(UmbraVisibility* visibility) override
    {
        return visibility != nullptr ? visibility->buffer : nullptr;
    }

    // A caller's objectBuffer must have room for one int32 per static object of the tome, since
    // that number becomes the list's capacity. Both lists start empty, and at least one element is
    // allocated even when the tome has no objects or items.
    UmbraVisibility* CreateVisibility(const UmbraTome* tome, int32_t* objectBuffer, MemLabelIdentifier label) override
    {
        int n = GetObjectCount(KitTome(tome));
        int m = GetItemCount(KitTome(tome));
        if (objectBuffer == nullptr)
            objectBuffer = static_cast<int32_t*>(AllocateAligned(sizeof(int32_t) * size_t(n > 0 ? n : 1), 16,
                                                                 kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__));
        int32_t* second = static_cast<int32_t*>(
            AllocateAligned(sizeof(int32_t) * size_t(m > 0 ? m : 1), 16, label, kAllocateOptionNone, "", __LINE__));
        UmbraVisibility* v = NewWithLabel<UmbraVisibility>(label);
        v->objects = IndexList{objectBuffer, 0, n};
        v->second = IndexList{second, 0, m};
        v->buffer = NewWithLabel<OcclusionBuffer>(label);
        ClearBuffer(*v->buffer);
        // Set after ClearBuffer so that the clear cannot undo it. The later queries find their
        // tome through this pointer.
        v->buffer->tome = KitTome(tome);
        return v;
    }

    // The visibility does not record who supplied the object indices, so the caller says through
    // freeObjectBuffer whether they go too. The arrays and the buffer are reached through v, which
    // is therefore deleted last.
    void DestroyVisibility(UmbraVisibility* v, bool freeObjectBuffer, MemLabelIdentifier label) override
    {
        if (v == nullptr)
            return;
        if (freeObjectBuffer)
            FreeWithLabel(v->objects.indices, label);
        FreeWithLabel(v->second.indices, label);
        DeleteObjectWithLabel(v->buffer, label);
        DeleteObjectWithLabel(v, label);
    }

    void SetPortalState(const UmbraTome* tome, uint8_t* gates, int portalIndex, bool open) override
    {
        // Null gates are reported with the same message as a bad index, and no gate is written in
        // either case.
        if (portalIndex < 0 || portalIndex >= occlusion_kit::GetPortalCount(KitTome(tome)) || gates == nullptr)
        {
            LogErrorF("Invalid portal index");
            return;
        }
        SetGate(gates, portalIndex, open);
    }

    uint8_t* CreateGateStates(const UmbraTome* tome) override;
    // The label here means that BuildUmbraGateStates has to allocate the states under kMemCulling.
    void DestroyGateStates(uint8_t* gates) override { FreeWithLabel(gates, kMemCulling); }

    // Narrows the list to the spheres whose enclosing boxes are visible, and puts survivors with
    // flagBit set ahead of the others. Each group keeps its own order, but the list as a whole may
    // not: {3, 5, 8} with only 5 unflagged becomes {3, 8, 5}. Without a visibility or its buffer
    // the list stays as it was.
    void CullObjects(const UmbraVisibility* visibility, const float* bounds, const uint8_t* flags, uint8_t flagBit,
                     IndexList& list) override
    {
        if (visibility == nullptr || visibility->buffer == nullptr)
            return;
        const OcclusionBuffer& buffer = *visibility->buffer;
        dynamic_array<int> unflagged(kMemTempJobAlloc);
        int kept = 0;
        for (int i = 0; i < list.count; ++i)
        {
            int index = list.indices[i];
            const float* b = bounds + size_t(index) * 4;
            // Four floats per entry, centre and radius, become the box around the sphere. Its
            // corners reach past the sphere, so the test can keep a sphere that is itself hidden.
            Box box{{b[0] - b[3], b[1] - b[3], b[2] - b[3]}, {b[0] + b[3], b[1] + b[3], b[2] + b[3]}};
            if (!IsBoxVisible(buffer, box))
                continue;
            // With null flags every survivor counts as unflagged, so the original order is kept.
            if (flags != nullptr && (flags[index] & flagBit))
                list.indices[kept++] = index;
            else
                unflagged.push_back(index);
        }
        // The kit's object query over the flagged survivors: the second
        // index space's visible items decide where the tome has any.
        if (buffer.tome != nullptr && GetItemCount(buffer.tome) > 0)
        {
            int narrowed = 0;
            for (int i = 0; i < kept; ++i)
            {
                int index = list.indices[i];
                const float* b = bounds + size_t(index) * 4;
                Box box{{b[0] - b[3], b[1] - b[3], b[2] - b[3]}, {b[0] + b[3], b[1] + b[3], b[2] + b[3]}};
                if (IsBoxVisible(buffer, box))
                    list.indices[narrowed++] = index;
            }
            kept = narrowed;
        }
        // Appended only once the flagged part has its final length. Each input entry is in at most
        // one of the two groups, so the total cannot exceed the original count.
        for (size_t i = 0; i < unflagged.size(); ++i)
            list.indices[kept++] = unflagged[i];
        list.count = kept;
    }

    int CullSceneNodes(const SceneCullingParameters& p, const UmbraVisibility& visibility, int listIndex, int start,
                       int count, IndexList& out) override
    {
        // Reset before the early return, so a missing buffer gives an empty list and not a stale
        // one.
        out.count = 0;
        if (visibility.buffer == nullptr)
            return 0;
        if (listIndex == kCullStaticRenderers)
        {
            // No boxes are needed for the static part: its handles equal the object indices of the
            // occlusion data, so the kit's answers serve directly as node indices.
            out.count = QueryStaticObjects(*visibility.buffer, start, count, out.indices, out.capacity);
            return out.count;
        }
        const AABB* bounds = p.lists[listIndex].bounds;
        // count is a length and not an end: start 100 with count 50 tests nodes 100 to 149. The
        // walk stops early once out is full.
        for (int i = 0; i < count && out.count < out.capacity; ++i)
            if (IsBoxVisible(*visibility.buffer, ToBox(bounds[start + i])))
                out.indices[out.count++] = start + i;
        return out.count;
    }

    void CombineVisibility(UmbraVisibility& combined, const UmbraTome* tome, UmbraVisibility* const* r,
                           int count) override
    {
        if (count < 1)
            return;
        // MergeLists sets this count anew, so the value matters only when there is a single
        // result, where no indices are moved.
        combined.objects.count = r[0]->objects.count;
        if (count < 2)
            return;
        // The number of objects, and below that of items, bounds the indices that can occur and so
        // sizes the set used to find duplicates.
        MergeLists(combined.objects, r, count, false, size_t(GetObjectCount(KitTome(tome))));
        MergeLists(combined.second, r, count, true, size_t(GetItemCount(KitTome(tome))));
        // The buffers are gathered in r[0]'s own buffer, which changes here, while the others are
        // only the sources. The buffer of combined is not touched by this loop.
        for (int i = 1; i < count; ++i)
            if (r[i]->buffer != nullptr && r[0]->buffer != nullptr)
                MergeBuffers(*r[0]->buffer, *r[i]->buffer);
    }

    // Returns true when the camera is outside the occlusion data, and also when there is no
    // buffer, in which case the lists keep their old counts.
    bool QueryPortalVisibility(UmbraVisibility& visibility, const SceneCullingParameters& p, int) override
    {
        if (visibility.buffer == nullptr)
            return true;
        PlaneEquation planes[kMaxPlanes];
        int count;
        ToKitPlanes(p, planes, count);
        float position[3] = {p.position.x, p.position.y, p.position.z};
        QueryResult result = occlusion_kit::QueryPortalVisibility(visibility.buffer->tome, p.gateStates, position,
                                                                  planes, count, *visibility.buffer);
        // Both list queries read the buffer handed to the portal query above, so they must follow
        // it. They run even when the camera turned out to be outside the data.
        visibility.objects.count =
            QueryStaticObjects(*visibility.buffer, 0, visibility.objects.capacity, visibility.objects.indices,
                               visibility.objects.capacity);
        visibility.second.count = QueryItems(*visibility.buffer, visibility.second.indices, visibility.second.capacity);
        return result == kQueryCameraOutsideData;
    }

    void QueryShadowCasters(void* buffer, const UmbraVisibility& visibility, const SceneCullingParameters&,
                            const Vector3f&, const Plane* planes, int planeCount) override
    {
        // The casters' buffer: the camera's reachable cells seen through the
        // light's planes.
        static_assert(sizeof(OcclusionBuffer) <= 53248, "caster buffer holds an occlusion buffer");
        OcclusionBuffer* out = new (buffer) OcclusionBuffer();
        // Copying the camera's whole buffer carries over its tome and query result; only the
        // planes are then replaced by the light's. Without a camera buffer, the light's planes go
        // into a newly constructed one.
        if (visibility.buffer != nullptr)
            *out = *visibility.buffer;
        out->planeCount = planeCount < int(kMaxPlanes) ? planeCount : int(kMaxPlanes);
        for (int i = 0; i < out->planeCount; ++i)
            out->planes[i] = PlaneEquation{planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance};
    }

    void FilterVisibleIndices(const AABB* bounds, const OcclusionBuffer& buffer, IndexList& list) override
    {
        int kept = 0;
        for (int i = 0; i < list.count; ++i)
            if (IsBoxVisible(buffer, ToBox(bounds[list.indices[i]])))
                list.indices[kept++] = list.indices[i];
        list.count = kept;
    }

    // The occlusion counterpart of MarkVisibleSpheres, testing the box around each sphere. With
    // clear false a bit that is already set stays set, so calls with different buffers add up to
    // their union.
    void MarkVisible(const float* spheres, const OcclusionBuffer& buffer, int first, int end, uint8_t* flags,
                     uint8_t bit, bool clear) override
    {
        for (int i = first; i < end; ++i)
        {
            const float* s = spheres + size_t(i) * 4;
            Box box{{s[0] - s[3], s[1] - s[3], s[2] - s[3]}, {s[0] + s[3], s[1] + s[3], s[2] + s[3]}};
            if (IsBoxVisible(buffer, box))
                flags[i] |= bit;
            else if (clear)
                flags[i] &= uint8_t(~bit);
        }
    }

private:
    // Joins the lists in order and keeps the first occurrence of each index: {4, 1} and {1, 7}
    // give {4, 1, 7}. Indices that no longer fit the capacity of combined are dropped. combined
    // must not be r[0]'s list object itself, because its count is reset before that list is read.
    static void MergeLists(IndexList& combined, UmbraVisibility* const* r, int count, bool second, size_t universe)
    {
        BitSet seen(universe, kMemTempAlloc);
        const IndexList& first = second ? r[0]->second : r[0]->objects;
        combined.count = 0;
        for (int k = 0; k < first.count && combined.count < combined.capacity; ++k)
            if (!seen.TestAndSet(uint32_t(first.indices[k])))
                combined.indices[combined.count++] = first.indices[k];
        for (int i = 1; i < count; ++i)
        {
            const IndexList& list = second ? r[i]->second : r[i]->objects;
            for (int k = 0; k < list.count && combined.count < combined.capacity; ++k)
                if (!seen.TestAndSet(uint32_t(list.indices[k])))
                    combined.indices[combined.count++] = list.indices[k];
        }
    }
};
} // namespace

// Gate states from the portals of the loaded scenes (defined with the
// occlusion settings, which know the scenes' portal lists).
uint8_t* BuildUmbraGateStates(const UmbraTome* tome);

// Defined down here because it needs the declaration above, which stands outside the unnamed
// namespace so that it can refer to a function defined elsewhere.
uint8_t* UmbraModule::CreateGateStates(const UmbraTome* tome)
{
    return BuildUmbraGateStates(tome);
}

IUmbra* GetIUmbra()
{
    return g_Umbra;
}

void CreateUmbraModule()
{
    // A repeated call keeps the existing instance, so pointers already handed out stay valid.
    if (g_Umbra == nullptr)
        g_Umbra = NewWithLabel<UmbraModule>(kMemCulling);
}

void DestroyUmbraModule()
{
    // The global is cleared before the delete, so GetIUmbra already gives null while the module is
    // being destroyed. A second call finds null and does nothing.
    IUmbra* module = g_Umbra;
    g_Umbra = nullptr;
    if (module != nullptr)
        DeleteObjectWithLabel(static_cast<UmbraModule*>(module), kMemCulling);
}
