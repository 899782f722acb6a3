/*
 * Draws many copies of a mesh with one device call by packing per-instance values into shader
 * property arrays. A layout is first built from the shader stages' constant buffers; it says which
 * properties vary per instance and how many instances fit one batch. Render-node runs arrive
 * through the hook installed at initialisation, are cut into batches, and each batch gets a
 * freshly filled property sheet before its draws. A second entry point takes arrays supplied by
 * the caller and slices them to the same limit. Both rely on the interned names in g_Names, so
 * initialisation must come before any layout is built or drawn.
 */
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
// Every id is -1 until InitializeInstancing interns the names.
InstancingNames g_Names = {-1, -1, -1, -1, -1};
bool g_InstancingSupported = false;

// Sixteen floats are 64 bytes, the size of the largest kind, so a copy of KindBytes bytes from
// here stays in range for a float, a vector or a matrix.
const float kZero[16] = {};

bool IsPerInstanceBuffer(const GpuConstantBuffer& cb)
{
    return cb.kind == kConstantBufferPerInstance;
}

// Leaves the list ordered by nameId, which the binary search in IsInstancingCompatible depends on.
// The sort has to be stable: of equal names the one pushed first survives, and
// BuildInstancingLayout pushes per-instance entries before the others.
void SortUnique(std::vector<InstancingLayout::Property>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const InstancingLayout::Property& a, const InstancingLayout::Property& b)
                     { return a.nameId < b.nameId; });
    // Later duplicates go: a name listed per instance keeps its kind.
    list.erase(std::unique(list.begin(), list.end(),
                           [](const InstancingLayout::Property& a, const InstancingLayout::Property& b)
                           { return a.nameId == b.nameId; }),
               list.end());
}

// Any kind other than float and vector comes out as a matrix, kInstancingNotPerInstance included,
// so callers filter that kind out first.
int PropertyType(int kind)
{
    return kind == kInstancingFloat    ? kShaderPropFloat
           : kind == kInstancingVector ? kShaderPropVector
                                       : kShaderPropMatrix;
}

// Bytes of one array element: 4, 16 or 64. As with PropertyType, a kind that is not per instance
// must not get here, since it would count as 64.
size_t KindBytes(int kind)
{
    return kind == kInstancingFloat ? 4 : kind == kInstancingVector ? 16 : 64;
}

// Writable storage of an array property the sheet just got; valid until
// the sheet gets another property.
uint8_t* AddArrayStorage(ShaderPropertySheet& sheet, int nameId, int type, int count)
{
    sheet.AddArray(nameId, type, count);
    // The index is looked up after the add because the new property's position in the sheet is not
    // assumed.
    const int index = sheet.FindProperty(nameId, type);
    return index < 0 ? nullptr : sheet.GetValueData() + sheet.GetValueOffset(index);
}

// The value a property has when no node supplies it: the material's, else
// zeros (a zero matrix, not the identity).
const void* MaterialValue(const InstancingLayout& layout, int nameId, int kind)
{
    // The returned pointer refers either to the material sheet's own storage or to kZero, so it is
    // only for copying from at once, at most KindBytes of the kind.
    if (layout.materialSheet != nullptr)
    {
        const int index = layout.materialSheet->FindProperty(nameId, PropertyType(kind));
        if (index >= 0)
            return layout.materialSheet->GetValuePtr(layout.materialSheet->GetValueOffset(index));
    }
    return kZero;
}

// A matrix that cannot be inverted, such as one with a zero scale, gives all zeros instead of
// leaving the output undefined.
Matrix4x4f Inverse(const Matrix4x4f& m)
{
    Matrix4x4f out;
    if (!InvertMatrix4x4Full(m, out))
        std::memset(out.m_Data, 0, sizeof(out.m_Data));
    return out;
}

// The caller owns the reference and gives it up with Release under the same memory label once the
// sheet has been passed to the device.
ShaderPropertySheet* NewBatchSheet()
{
    return NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
}

void ApplyBaseInstance(GfxDevice& device, int base)
{
    ShaderPropertySheet local(kMemTempAlloc);
    // The half keeps the value away from an integer boundary: base 3 is sent as 3.5, which still
    // truncates to 3 after a small rounding error.
    local.SetFloat(g_Names.baseInstanceID, float(base) + 0.5f);
    device.SetShaderPropertiesCopied(local);
}

// Adapter with the signature of the run hook. It dereferences pass.instancing, so the hook may
// only be called for a pass that has a layout.
void InstancedRun(const RenderNode* nodes, const RenderNodeBatchItem* items, int count, const RenderNodeBatchPass& pass)
{
    DrawRenderNodesInstanced(*pass.instancing, nodes, items, count, pass);
}

void InitializeInstancingRecord(void*)
{
    InitializeInstancing();
}
void CleanupInstancingRecord(void*)
{
    // Undoes the two registrations InitializeInstancing makes, so neither the batching code nor
    // the graphics callback keeps a pointer into this code.
    SetInstancedRunFunction(nullptr);
    GetGlobalCallbacks().initializedGraphics.Unregister(&RefreshInstancingSupport);
}
// Order 1: the names are interned, so the property-name registry (an order 0
// record) must exist first; records of one order run in no fixed sequence.
RegisterInitializeCleanup s_RegisterInstancing(&InitializeInstancingRecord, &CleanupInstancingRecord, 1);
} // namespace

const InstancingNames& GetInstancingNames()
{
    return g_Names;
}

void InitializeInstancing()
{
    // Start-up records of equal order run in no fixed order: before the
    // registry exists a name would be queued with a temporary's address.
    if (!FastPropertyName::IsRegistryCreated())
        FastPropertyName::InitializeRegistry();
    g_Names.drawCallInfo = PropertyNameToID("ZazavDrawCallInfo");
    g_Names.objectToWorld = PropertyNameToID("zazav_ObjectToWorldArray");
    g_Names.worldToObject = PropertyNameToID("zazav_WorldToObjectArray");
    g_Names.baseInstanceID = PropertyNameToID("zazav_BaseInstanceID");
    g_Names.lodFade = PropertyNameToID("zazav_LODFadeArray");
    SetInstancedRunFunction(&InstancedRun);
    RefreshInstancingSupport();
    // Start-up makes the device after this runs: copy its capability again
    // once graphics are up.
    CallbackArray& graphicsReady = GetGlobalCallbacks().initializedGraphics;
    // The check keeps a repeated initialisation from registering the callback twice.
    if (!graphicsReady.IsRegistered(&RefreshInstancingSupport))
        graphicsReady.Register(&RefreshInstancingSupport);
}

bool IsInstancingSupported()
{
    return g_InstancingSupported;
}

void RefreshInstancingSupport()
{
    g_InstancingSupported = GetGraphicsCaps().hasInstancing;
}

// ---- the layout ----

void ResetInstancingLayout(InstancingLayout& layout)
{
    // The material sheet is set by the layout's user, not derived from the shader, so it is
    // carried across the reset; everything else returns to its defaults.
    const ShaderPropertySheet* material = layout.materialSheet;
    layout = InstancingLayout();
    layout.materialSheet = material;
}

// Works in two passes over the six stages. The first collects the members of per-instance buffers
// and from them the limit, count and size; the second adds the names of all other parameters,
// marked as not per instance, so that IsInstancingCompatible can recognise a node that overrides
// one of them.
void BuildInstancingLayout(InstancingLayout& layout, const GpuProgramParamSet* const stages[6])
{
    ResetInstancingLayout(layout);
    for (int s = 0; s < 6; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuConstantBuffer& cb : stages[s]->GetConstantBuffers())
        {
            if (!IsPerInstanceBuffer(cb))
                continue;
            for (const GpuValueParam& p : cb.values)
            {
                // A member that is not an array has no element per instance; it must neither
                // become a property nor pull the limit down to 0.
                if (p.arraySize == 0)
                    continue;
                // The smallest array decides, because one instance index addresses them all:
                // arrays of 50 and 32 elements give a limit of 32. Zero means no array has been
                // seen yet.
                layout.maxInstances =
                    layout.maxInstances == 0 ? p.arraySize : std::min(layout.maxInstances, p.arraySize);
                // The two transform matrices and the LOD fade are filled from the node itself, so
                // they become flags instead of entries in the property list. A transform name
                // counts only when the parameter really is a matrix.
                const bool matrix = (p.flags & kGpuParamFlagMatrix) != 0;
                if (matrix && p.nameId == g_Names.objectToWorld)
                    layout.usesObjectToWorld = 1;
                else if (matrix && p.nameId == g_Names.worldToObject)
                    layout.usesWorldToObject = 1;
                else if (matrix)
                    layout.properties.push_back({p.nameId, kInstancingMatrix});
                else if (p.nameId == g_Names.lodFade)
                    layout.usesLODFade = 1;
                else
                    layout.properties.push_back({p.nameId, p.columns == 1 ? kInstancingFloat : kInstancingVector});
            }
        }
    }
    // Without a per-instance array the limit stays 0, and both draw functions return at once for
    // such a layout.
    if (layout.maxInstances == 0)
    {
        layout.properties.clear();
        return;
    }
    // Duplicates must go before counting, or a property declared by both the vertex and the
    // fragment stage would be counted and sized twice.
    SortUnique(layout.properties);
    layout.perInstanceCount =
        uint32_t(layout.properties.size()) + layout.usesObjectToWorld + layout.usesWorldToObject + layout.usesLODFade;
    uint32_t size = 0;
    for (const InstancingLayout::Property& p : layout.properties)
        size += uint32_t(KindBytes(p.kind));
    // Bytes one instance takes: a float and a vector property with the object-to-world matrix and
    // the LOD fade make 4 + 16 + 64 + 4 = 88.
    layout.perInstanceSize =
        size + 64u * (layout.usesObjectToWorld + layout.usesWorldToObject) + 4u * layout.usesLODFade;
    // Runs only after count and size are final, since these entries take no space per instance.
    for (int s = 0; s < 6; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuValueParam& p : stages[s]->GetValueParams())
            layout.properties.push_back({p.nameId, kInstancingNotPerInstance});
        for (const GpuConstantBuffer& cb : stages[s]->GetConstantBuffers())
            if (!IsPerInstanceBuffer(cb))
                for (const GpuValueParam& p : cb.values)
                    layout.properties.push_back({p.nameId, kInstancingNotPerInstance});
    }
    // The per-instance entries are still in front of the newly added ones, so the stable sort lets
    // them win where a name occurs in both groups.
    SortUnique(layout.properties);
}

// Tells whether a node's own properties can be expressed as instance data. No sheet at all is
// compatible, because the node then uses the material's values.
bool IsInstancingCompatible(const InstancingLayout& layout, const ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return true;
    if (sheet->GetBound(kShaderPropMatrix + 1) != sheet->GetPropertyCount())
        return false; // textures or buffers
    for (int i = 0; i < sheet->GetPropertyCount(); ++i)
    {
        // Each instance supplies one element per property, so a property that is itself an array
        // has no place to go.
        if (sheet->GetArraySize(i) != 0)
            return false;
        // The sheet groups its properties by type, and the bounds mark where each group ends. With
        // a float bound of 2 and a vector bound of 5, indices 0 and 1 are floats, 2 to 4 vectors
        // and the rest matrices.
        const int type = i < sheet->GetBound(kShaderPropFloat + 1)    ? kShaderPropFloat
                         : i < sheet->GetBound(kShaderPropVector + 1) ? kShaderPropVector
                                                                      : kShaderPropMatrix;
        const int id = sheet->GetID(i);
        auto it = std::lower_bound(layout.properties.begin(), layout.properties.end(), id,
                                   [](const InstancingLayout::Property& p, int v) { return p.nameId < v; });
        // The shader does not read this name, so its value cannot make instances differ and is
        // ignored.
        if (it == layout.properties.end() || it->nameId != id)
            continue;
        const int wanted = type == kShaderPropFloat    ? kInstancingFloat
                           : type == kShaderPropVector ? kInstancingVector
                                                       : kInstancingMatrix;
        // Rejects a property whose type differs from the shader's array and also one marked as not
        // per instance: a single draw could not give each node its own value for it.
        if (it->kind != wanted)
            return false;
    }
    return true;
}

float QuantizeLODFade(float v)
{
    if (v > 0.0f)
        return std::min(std::floor(v * 16.0f), 15.0f) / 16.0f;
    return -v;
}

// ---- render nodes ----

namespace
{
// Consecutive items that share one property sheet. `start` indexes the item list, while
// `firstInstance` is the slot in the batch's arrays; a run never crosses a batch boundary.
struct PropertyRun
{
    int start, count, firstInstance;
};
// Consecutive items drawn by one call. A `baseInstance` of 0 also marks the first draw of a batch,
// and `stateChanged` is false when only the instance limit caused the split.
struct DrawRun
{
    int start, count, baseInstance;
    bool stateChanged;
};

// The sheet of one batch: every per-instance array with room for `instances`.
struct BatchSheet
{
    ShaderPropertySheet* sheet = nullptr;
    // Runs parallel to layout.properties, so the same index serves both.
    std::vector<uint8_t*> storage; // per layout property (null for kind 0)
    uint8_t* lodFade = nullptr;
    uint8_t* objectToWorld = nullptr;
    uint8_t* worldToObject = nullptr;
};

BatchSheet MakeBatchSheet(const InstancingLayout& layout, int instances)
{
    BatchSheet b;
    b.sheet = NewBatchSheet();
    // Adding a property can move the sheet's values: add every array first,
    // then take the addresses.
    for (const InstancingLayout::Property& p : layout.properties)
        if (p.kind != kInstancingNotPerInstance)
            b.sheet->AddArray(p.nameId, PropertyType(p.kind), instances);
    if (layout.usesLODFade)
        b.sheet->AddArray(g_Names.lodFade, kShaderPropFloat, instances);
    if (layout.usesObjectToWorld)
        b.sheet->AddArray(g_Names.objectToWorld, kShaderPropMatrix, instances);
    if (layout.usesWorldToObject)
        b.sheet->AddArray(g_Names.worldToObject, kShaderPropMatrix, instances);
    // These addresses point into the sheet's value block, so nothing may be added to the sheet
    // once they are taken.
    auto storage = [&](int nameId, int type) -> uint8_t*
    {
        const int index = b.sheet->FindProperty(nameId, type);
        return index < 0 ? nullptr : b.sheet->GetValueData() + b.sheet->GetValueOffset(index);
    };
    for (const InstancingLayout::Property& p : layout.properties)
        b.storage.push_back(p.kind == kInstancingNotPerInstance ? nullptr : storage(p.nameId, PropertyType(p.kind)));
    if (layout.usesLODFade)
        b.lodFade = storage(g_Names.lodFade, kShaderPropFloat);
    if (layout.usesObjectToWorld)
        b.objectToWorld = storage(g_Names.objectToWorld, kShaderPropMatrix);
    if (layout.usesWorldToObject)
        b.worldToObject = storage(g_Names.worldToObject, kShaderPropMatrix);
    return b;
}

// Writes the run's items into slots firstInstance onwards of every array in the batch.
// MakeBatchSheet must have made room for at least firstInstance + count instances.
void FillPropertyRun(const InstancingLayout& layout, BatchSheet& b, const RenderNode* nodes,
                     const RenderNodeBatchItem* items, const PropertyRun& run)
{
    const int f = run.firstInstance, n = run.count;
    for (size_t p = 0; p < layout.properties.size(); ++p)
    {
        const InstancingLayout::Property& prop = layout.properties[p];
        if (prop.kind == kInstancingNotPerInstance || b.storage[p] == nullptr)
            continue;
        const size_t bytes = KindBytes(prop.kind);
        const int type = PropertyType(prop.kind);
        // All nodes of a run have the same customProperties pointer, so one lookup in the first
        // node's sheet serves the whole run. An index of -1 sends every instance to the material's
        // value.
        const ShaderPropertySheet* first = nodes[items[run.start].nodeIndex].customProperties;
        const int index = first != nullptr ? first->FindProperty(prop.nameId, type) : -1;
        for (int i = 0; i < n; ++i)
        {
            const void* value;
            const ShaderPropertySheet* own = nodes[items[run.start + i].nodeIndex].customProperties;
            if (index >= 0 && own != nullptr && index < own->GetPropertyCount() && own->GetID(index) == prop.nameId)
                value = own->GetValuePtr(own->GetValueOffset(index));
            else if (index >= 0 && own != nullptr && own->FindProperty(prop.nameId, type) >= 0)
                value = own->GetValuePtr(own->GetValueOffset(own->FindProperty(prop.nameId, type)));
            else
                value = MaterialValue(layout, prop.nameId, prop.kind);
            std::memcpy(b.storage[p] + size_t(f + i) * bytes, value, bytes);
        }
    }
    // Fade and transforms belong to the node, not to its property sheet, so they are read per item
    // even when the run shares one sheet.
    for (int i = 0; i < n; ++i)
    {
        const RenderNode& node = nodes[items[run.start + i].nodeIndex];
        if (b.lodFade != nullptr)
        {
            const float fade = QuantizeLODFade(node.lodFade);
            std::memcpy(b.lodFade + size_t(f + i) * 4, &fade, 4);
        }
        if (b.objectToWorld != nullptr)
            std::memcpy(b.objectToWorld + size_t(f + i) * 64, node.worldMatrix.m_Data, 64);
        if (b.worldToObject != nullptr)
        {
            const Matrix4x4f inverse = Inverse(node.worldMatrix);
            std::memcpy(b.worldToObject + size_t(f + i) * 64, inverse.m_Data, 64);
        }
    }
}

// Compares by address: two sheets with equal contents still start a new property run. That costs
// another lookup but does not split the draw.
const void* PropertyKey(const RenderNode& node)
{
    return node.customProperties;
}
uint32_t InstancingKey(const RenderNode& node)
{
    return node.customPropertiesWordA;
}
// What must match for instances to share one draw: the mesh, by its render
// id and by its device buffers (meshes made by code carry no render id).
bool SameDrawState(const RenderNode& a, const RenderNode& b)
{
    if (a.rendererData != b.rendererData)
        return false;
    const MeshNodeRenderData* da = GetNodeMeshData(a);
    const MeshNodeRenderData* db = GetNodeMeshData(b);
    // Two nodes without mesh data count as equal; their draw run is skipped later because no range
    // can be prepared for it.
    if (da == nullptr || db == nullptr)
        return da == db;
    return da->renderingData == db->renderingData && da->additionalRenderingData == db->additionalRenderingData;
}
} // namespace

// First splits the items into property runs and draw runs, then walks the draw runs, filling a
// sheet at each batch start and issuing one instanced draw per run. Items keep their order, so
// only neighbours with the same mesh and sub-mesh are merged.
void DrawRenderNodesInstanced(const InstancingLayout& layout, const RenderNode* nodes, const RenderNodeBatchItem* items,
                              int count, const RenderNodeBatchPass& pass)
{
    if (count <= 0 || layout.maxInstances <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Set once from the first node, so all items of a call must agree on whether their transform
    // is mirrored.
    device.SetMirroredTransform((nodes[items[0].nodeIndex].transformType & kScaleTypeOddNegative) != 0);

    std::vector<PropertyRun> propertyRuns;
    std::vector<DrawRun> drawRuns;
    int placed = 0; // instances in the current batch
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        // With a limit of 3 and meshes A A A A B, the fourth item finds the batch full and
        // restarts at slot 0, and B then gets slot 1. That makes two batches and three draws, of
        // 3, 1 and 1 instances.
        const bool full = placed == layout.maxInstances;
        if (full)
            placed = 0;
        const RenderNode* previous = i > 0 ? &nodes[items[i - 1].nodeIndex] : nullptr;
        const bool newProperties = previous == nullptr || full || PropertyKey(node) != PropertyKey(*previous) ||
                                   InstancingKey(node) != InstancingKey(*previous);
        const bool newState = previous == nullptr || !SameDrawState(node, *previous) ||
                              items[i].subMeshIndex != items[i - 1].subMeshIndex;
        // A full batch also forces a new property run, because the following slots lie in another
        // sheet.
        if (newProperties)
            propertyRuns.push_back({i, 0, placed});
        // A mesh change alone starts a new draw within the same batch, at the current slot, so
        // several meshes can share one set of arrays.
        if (newState || full)
            drawRuns.push_back({i, 0, placed, newState || previous == nullptr});
        propertyRuns.back().count++;
        drawRuns.back().count++;
        placed++;
    }

    // Moves forward only: both run lists are in item order, so each property run is filled exactly
    // once.
    size_t nextProperty = 0;
    bool prepared = false;
    // Kept outside the loop together with `prepared`, so a run split off only by the instance
    // limit reuses the previous run's buffers and range.
    MeshBuffers buffers;
    MeshSubMeshDrawRange range;
    for (const DrawRun& run : drawRuns)
    {
        if (run.baseInstance == 0)
        {
            // The batch covers all items up to the limit, not just this draw run. In the example
            // of five items with a limit of 3, the second batch starts at item 3 and holds min(3,
            // 5 - 3) = 2 instances.
            const int instances = std::min(layout.maxInstances, count - run.start);
            BatchSheet batch = MakeBatchSheet(layout, instances);
            const int batchEnd = run.start + instances;
            while (nextProperty < propertyRuns.size() && propertyRuns[nextProperty].start < batchEnd)
                FillPropertyRun(layout, batch, nodes, items, propertyRuns[nextProperty++]);
            device.SetShaderPropertiesShared(*batch.sheet);
            batch.sheet->Release(kMemShader);
        }
        if (run.stateChanged)
        {
            const RenderNode& node = nodes[items[run.start].nodeIndex];
            const MeshNodeRenderData* data = GetNodeMeshData(node);
            prepared = data != nullptr &&
                       data->GetSubMeshDrawRange(pass.channelMask, items[run.start].subMeshIndex, buffers, range);
        }
        // Only this draw is dropped. Its instances keep their slots, so the base indices of later
        // runs in the batch remain right.
        if (!prepared)
            continue;
        // The arrays are shared by the whole batch, so each draw has to say at which slot its own
        // instances begin.
        ApplyBaseInstance(device, run.baseInstance);
        DrawBuffersRange draw;
        draw.topology = range.topology;
        draw.firstIndexByte = range.firstIndexByte;
        draw.indexCount = range.indexCount;
        draw.baseVertex = range.baseVertex;
        draw.firstVertex = range.firstVertex;
        draw.vertexCount = range.vertexCount;
        draw.instanceCount = uint32_t(run.count);
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(std::min<uint32_t>(buffers.streamCount, 6)), &draw,
                           1, buffers.declaration);
    }
}

// ---- one mesh with caller arrays ----

void DrawMeshInstanced(const InstancingLayout& layout, const ShaderPropertySheet& caller, const MeshBuffers& buffers,
                       const DrawBuffersRange& range, uint32_t passFlags)
{
    // The caller's object-to-world array is required: its length is the number of instances to
    // draw. A sheet without it, or holding it as something other than an array, draws nothing.
    const int o2wIndex = caller.FindProperty(g_Names.objectToWorld, kShaderPropMatrix);
    if (o2wIndex < 0 || layout.maxInstances <= 0)
        return;
    int total = 0;
    const Matrix4x4f* matrices = static_cast<const Matrix4x4f*>(caller.GetArray(o2wIndex, total));
    if (total <= 0 || matrices == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    {
        // One base of 0 serves every batch, since each batch's arrays are arranged to start with
        // its own first instance.
        ShaderPropertySheet base(kMemTempAlloc);
        base.SetFloat(g_Names.baseInstanceID, 0.0f);
        device.SetShaderPropertiesCopied(base);
    }

    struct Present
    {
        const InstancingLayout::Property* property;
        const uint8_t* data;
        // Elements the caller supplied, which may be fewer than the instances to draw.
        int length;
    };
    std::vector<Present> present;
    std::vector<const InstancingLayout::Property*> absent;
    for (const InstancingLayout::Property& p : layout.properties)
    {
        if (p.kind == kInstancingNotPerInstance)
            continue;
        const int index = caller.FindProperty(p.nameId, PropertyType(p.kind));
        if (index >= 0)
        {
            int length = 0;
            const void* data = caller.GetArray(index, length);
            if (data == nullptr) // a single value: one element
                data = caller.GetValuePtr(caller.GetValueOffset(index)), length = 1;
            present.push_back({&p, static_cast<const uint8_t*>(data), std::max(length, 1)});
        }
        else
            absent.push_back(&p);
    }
    // Properties the caller left out have the same value for every instance, so one sheet sized
    // for the largest batch is set once before the loop; a shorter last batch simply uses fewer of
    // its elements.
    if (!absent.empty())
    {
        const int instances = std::min(total, layout.maxInstances);
        ShaderPropertySheet* defaults = NewBatchSheet();
        for (const InstancingLayout::Property* p : absent)
        {
            uint8_t* out = AddArrayStorage(*defaults, p->nameId, PropertyType(p->kind), instances);
            const size_t bytes = KindBytes(p->kind);
            const void* value = MaterialValue(layout, p->nameId, p->kind);
            for (int i = 0; out != nullptr && i < instances; ++i)
                std::memcpy(out + size_t(i) * bytes, value, bytes);
        }
        device.SetShaderPropertiesShared(*defaults);
        defaults->Release(kMemShader);
    }

    // A total of 250 with a limit of 100 gives batches starting at 0, 100 and 200, with 100, 100
    // and 50 instances.
    for (int s = 0; s < total; s += layout.maxInstances)
    {
        const int n = std::min(layout.maxInstances, total - s);
        // The caller's sheet can be used directly only for the first batch, because the shader
        // reads from element 0, and only when every array covers the batch. A single value with n
        // = 10 therefore takes the copying path.
        bool callerFits = s == 0;
        for (const Present& p : present)
            callerFits = callerFits && p.length >= n;
        if (callerFits)
        {
            device.SetShaderPropertiesShared(caller);
            if (layout.usesWorldToObject)
            {
                // The caller's sheet is const, so the inverses go into a sheet of their own, set
                // in addition to it.
                ShaderPropertySheet* inverses = NewBatchSheet();
                uint8_t* out = AddArrayStorage(*inverses, g_Names.worldToObject, kShaderPropMatrix, n);
                for (int i = 0; out != nullptr && i < n; ++i)
                {
                    const Matrix4x4f inverse = Inverse(matrices[i]);
                    std::memcpy(out + size_t(i) * 64, inverse.m_Data, 64);
                }
                device.SetShaderPropertiesShared(*inverses);
                inverses->Release(kMemShader);
            }
        }
        else
        {
            ShaderPropertySheet* batch = NewBatchSheet();
            for (const Present& p : present)
            {
                const size_t bytes = KindBytes(p.property->kind);
                // The pointer is used up before the next array is added, as adding one may move
                // the storage.
                uint8_t* out = AddArrayStorage(*batch, p.property->nameId, PropertyType(p.property->kind), n);
                const void* fill = MaterialValue(layout, p.property->nameId, p.property->kind);
                // Instances past the end of a short array get the material's value. For an array
                // of 120 and a batch starting at 100, the first 20 instances come from the caller
                // and the remaining ones from `fill`.
                for (int i = 0; out != nullptr && i < n; ++i)
                    std::memcpy(out + size_t(i) * bytes,
                                s + i < p.length ? static_cast<const void*>(p.data + size_t(s + i) * bytes) : fill,
                                bytes);
            }
            // No length check is needed here: `total` is this array's own length and s + n never
            // exceeds it.
            if (layout.usesObjectToWorld)
                if (uint8_t* out = AddArrayStorage(*batch, g_Names.objectToWorld, kShaderPropMatrix, n))
                    std::memcpy(out, matrices + s, size_t(n) * 64);
            if (layout.usesWorldToObject)
                if (uint8_t* out = AddArrayStorage(*batch, g_Names.worldToObject, kShaderPropMatrix, n))
                    for (int i = 0; i < n; ++i)
                    {
                        const Matrix4x4f inverse = Inverse(matrices[s + i]);
                        std::memcpy(out + size_t(i) * 64, inverse.m_Data, 64);
                    }
            device.SetShaderPropertiesShared(*batch);
            batch->Release(kMemShader);
        }
        // Works on a copy, as the caller's range is const and only the instance count changes from
        // batch to batch.
        DrawBuffersRange draw = range;
        draw.instanceCount = uint32_t(n);
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(std::min<uint32_t>(buffers.streamCount, 6)), &draw,
                           1, buffers.declaration);
    }
}
