/*
 * Collects render nodes into runs under one applied shader pass and draws each run with as few
 * calls as its nodes allow. ApplyPass binds a pass and decides on instancing; AddNode then draws a
 * node at once or holds it in the pending list, and Flush hands that list to DrawItems, which
 * picks instanced, merged or node-by-node drawing. The functions after the batcher write
 * per-object inputs (LOD fade, probes, lightmaps) to the device's built-in values and, on request,
 * to the batcher's sheet, which AddNode applies before the next node. Held nodes are drawn later
 * than they are added, so a value they depend on may change only after a Flush.
 */
#include "Runtime/RenderLoops/DrawBatcher.h"

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Layout of m_PassFlags: bit 0 and bit 1 are masks, while the last constant is a shift count for
// the two-bit batching mode stored above them, so it must never be tested as a mask.
enum : uint8_t
{
    kPassAllowsBatching = 1,
    kPassMultiPass = 2,
    kPassBatchingModeShift = 2,
};

// Indices into the device's built-in vector table, -1 for a name the table does not know.
// SetBuiltinVector ignores negative indices, so such an entry needs no check at its uses.
struct BuiltinVectorIDs
{
    int lodFade, shAr, shAg, shAb, shBr, shBg, shBb, shC, lightmapST, dynamicLightmapST;
    int probeVolumeMin, probeVolumeSizeInv, probeVolumeParams;
    int specCube0HDR, specCube0BoxMin, specCube0BoxMax, specCube0ProbePosition;
    int specCube1HDR, specCube1BoxMin, specCube1BoxMax, specCube1ProbePosition;
};

const BuiltinVectorIDs& BatcherIDs()
{
    // The names are looked up once, on the first call; initialisation of a function-local static
    // is thread-safe in C++.
    static const BuiltinVectorIDs ids = []
    {
        BuiltinVectorIDs v;
        v.lodFade = GetBuiltinVectorID("zazav_LODFade");
        v.shAr = GetBuiltinVectorID("zazav_SHAr");
        v.shAg = GetBuiltinVectorID("zazav_SHAg");
        v.shAb = GetBuiltinVectorID("zazav_SHAb");
        v.shBr = GetBuiltinVectorID("zazav_SHBr");
        v.shBg = GetBuiltinVectorID("zazav_SHBg");
        v.shBb = GetBuiltinVectorID("zazav_SHBb");
        v.shC = GetBuiltinVectorID("zazav_SHC");
        v.lightmapST = GetBuiltinVectorID("zazav_LightmapST");
        v.dynamicLightmapST = GetBuiltinVectorID("zazav_DynamicLightmapST");
        v.probeVolumeMin = GetBuiltinVectorID("zazav_ProbeVolumeMin");
        v.probeVolumeSizeInv = GetBuiltinVectorID("zazav_ProbeVolumeSizeInv");
        v.probeVolumeParams = GetBuiltinVectorID("zazav_ProbeVolumeParams");
        v.specCube0HDR = GetBuiltinVectorID("zazav_SpecCube0_HDR");
        v.specCube0BoxMin = GetBuiltinVectorID("zazav_SpecCube0_BoxMin");
        v.specCube0BoxMax = GetBuiltinVectorID("zazav_SpecCube0_BoxMax");
        v.specCube0ProbePosition = GetBuiltinVectorID("zazav_SpecCube0_ProbePosition");
        v.specCube1HDR = GetBuiltinVectorID("zazav_SpecCube1_HDR");
        v.specCube1BoxMin = GetBuiltinVectorID("zazav_SpecCube1_BoxMin");
        v.specCube1BoxMax = GetBuiltinVectorID("zazav_SpecCube1_BoxMax");
        v.specCube1ProbePosition = GetBuiltinVectorID("zazav_SpecCube1_ProbePosition");
        return v;
    }();
    return ids;
}

ShaderKeyword InstancingKeyword()
{
    static const ShaderKeyword k = ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON");
    return k;
}

// Gives 0 to 3, with 0 also for a null shader or one without a runtime shader. AddNode reads 1 as
// never joining a run and 2 as joining only while the node's lodFade is zero.
int ShaderBatchingMode(Shader* shader)
{
    ShaderLab::RuntimeShader* r = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return r != nullptr ? (r->disableBatching & 3) : 0;
}

} // namespace

int GetBuiltinVectorID(const char* name)
{
    int index;
    return FindBuiltinVectorParam(name, index) ? index : -1;
}

// The device value is replaced at once, but programs already bound get it through the sheet, and
// only when ApplySheet next runs. It does not flush, so a caller with held nodes has to do that
// first.
void SetBuiltinVector(DrawBatcher& batcher, int index, const Vector4f& value, bool toSheet)
{
    if (index < 0)
        return;
    batcher.GetDevice().GetBuiltinValues().vectors[index] = value;
    if (toSheet)
    {
        const float v[4] = {value.x, value.y, value.z, value.w};
        // The tag is combined with the index into one integer, which marks the sheet's property
        // name as a built-in vector index.
        batcher.GetSheet().AddPending(kShaderPropVector, int(kBuiltinVectorNameTag | uint32_t(index)), v, 1);
    }
}

DrawBatcher::DrawBatcher(void* userData, RenderNodeQueue& queue, bool allowDynamicBatching, bool allowInstancing)
    : m_Device(&GetGfxDevice()), m_AllowDynamicBatching(allowDynamicBatching),
      m_AllowInstancing(allowInstancing && IsInstancingSupported()), m_UserData(userData), m_Queue(&queue),
      m_MeshNodeDraw(GetMeshRendererNodeDrawFunction()), m_Drawer(*m_Device, 0)
{
    m_Pending.reserve(128);
}

// Draws nothing: nodes still held in m_Pending are lost unless Flush was called after the last
// AddNode.
DrawBatcher::~DrawBatcher() = default;

// Does not flush. Nodes held from the previous pass would be drawn with this one's programs, so
// Flush has to come first.
void DrawBatcher::ApplyPass(ShaderPassContext& context, SharedMaterialData& material, Shader* shader,
                            ShaderLab::Pass* pass, int passIndex, uint32_t batchFlags, bool multiPass)
{
    m_Appendable = false;
    m_Direct = false;
    const bool usable = m_AllowInstancing && pass != nullptr && pass->hasInstancingVariant;
    // Instancing needs three things together: the batcher allows it, the pass has an instancing
    // variant, and bit 1 of the batch flags is set. The keyword is switched before the pass is
    // applied because the apply call receives it through the context.
    const bool instanced = usable && (batchFlags & 2) != 0;
    if (instanced)
        context.keywords.Enable(InstancingKeyword());
    else
        context.keywords.Disable(InstancingKeyword());
    ShaderLab::SubProgram* programs[kShaderTypeCount] = {};
    m_Channels = Material::ApplyPassWithSharedData(material, context, shader, pass, passIndex, nullptr, programs);
    // Runs after the keyword switch so that the kept copy holds the keywords the pass was really
    // applied with; RestorePassValues depends on that.
    KeepPass(context, material, shader, pass, passIndex);
    m_Drawer.Restart(m_Channels != nullptr ? m_Channels->sourceMap : 0);
    // For example, a usable multi-pass shader with batching mode 2 gives 1 | 2 | (2 << 2) = 11,
    // and AddNode recovers the mode as (11 >> 2) & 3 = 2.
    m_PassFlags = uint8_t((m_Channels != nullptr ? kPassAllowsBatching : 0) | (multiPass ? kPassMultiPass : 0) |
                          (ShaderBatchingMode(shader) << kPassBatchingModeShift));
    if (m_Channels == nullptr || !instanced)
        ResetInstancing();
    else
    {
        // The layout depends on the parameter sets of the bound programs. Comparing the set
        // pointers per shader stage lets consecutive passes with the same programs keep the layout
        // already built.
        const GpuProgramParamSet* sets[kShaderTypeCount] = {};
        bool changed = false;
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            sets[i] = programs[i] != nullptr ? &programs[i]->GetParams() : nullptr;
            changed = changed || sets[i] != m_LayoutSets[i];
        }
        if (changed)
        {
            BuildInstancingLayout(m_Layout, sets);
            for (int i = 0; i < kShaderTypeCount; ++i)
                m_LayoutSets[i] = sets[i];
        }
        // Set on every instanced apply, outside the rebuild, since another material can use the
        // same programs and would otherwise leave the old material's sheet here.
        m_Layout.materialSheet = &material.properties;
        // A variant without per-instance arrays draws node by node.
        m_InstancingActive = m_Layout.maxInstances > 0;
    }
    if (m_Device != nullptr)
        m_Device->RecordSetPassCall();
}

namespace
{
// Sheets compare by their full hash, which is 0 until someone computes it:
// such a block equals no other (only the same sheet holds the same values).
bool KeyKnown(const RenderNode& node)
{
    // A node without a sheet counts as known: having no values of its own is a state that can be
    // compared, unlike a sheet whose hash is still 0.
    return node.customProperties == nullptr || node.customPropertiesWordA != 0;
}
} // namespace

// Asks the join state whether the node may extend the current run. A node with an unknown hash
// takes the unkeyed query, so that a 0 hash is not compared as if it were a real key. AddNode
// passes a null callback outside instancing, where fitting the arrays does not matter.
bool DrawBatcher::JoinsRun(const RenderNode& node, bool (*compatible)(const void*, const void*))
{
    if (!KeyKnown(node))
        return m_Join.CanJoinUnkeyed(node.batchFlag, compatible, node.customProperties);
    return m_Join.CanJoin(int32_t(node.customPropertiesWordA), int32_t(node.customPropertiesWordA), node.batchFlag,
                          compatible, node.customProperties);
}

// Makes this node the reference later nodes are compared with. The join state keeps a pointer to
// m_Layout, not a copy, so the layout must not be rebuilt while an instanced run is still open.
void DrawBatcher::StartRun(const RenderNode& node, bool instancing)
{
    m_Join.Start(int32_t(node.customPropertiesWordA), KeyKnown(node), instancing,
                 instancing && (node.batchFlag & 2) != 0);
    m_Join.instancingProperties = instancing ? &m_Layout : nullptr;
    // The fixed per-instance arrays belong to the set too: never empty.
    m_Join.instancingPropertyCount = instancing ? int(m_Layout.properties.size()) + 1 : 0;
}

// Has untyped parameters to match the callback type JoinsRun takes. The first must point to an
// InstancingLayout, which holds because StartRun stores &m_Layout as the instancing properties.
bool DrawBatcher::FitsInstanceArrays(const void* layout, const void* block)
{
    return IsInstancingCompatible(*static_cast<const InstancingLayout*>(layout),
                                  static_cast<const ShaderPropertySheet*>(block));
}

void DrawBatcher::ResetInstancing()
{
    m_InstancingActive = false;
    ResetInstancingLayout(m_Layout);
    m_Layout.materialSheet = nullptr;
    // Clearing the remembered sets makes the next instanced ApplyPass see a difference and
    // rebuild; with the old pointers left in place it would go on with the layout emptied above.
    for (const void*& set : m_LayoutSets)
        set = nullptr;
}

// Remembers what is needed to apply the same pass again. Material, context, shader and pass are
// held as plain pointers and must stay alive until another pass replaces them; the keywords are
// copied because the caller may change the context's afterwards.
void DrawBatcher::KeepPass(ShaderPassContext& context, SharedMaterialData& material, Shader* shader,
                           ShaderLab::Pass* pass, int passIndex)
{
    // A freshly applied pass carries no node's values yet.
    m_AppliedProperties = nullptr;
    m_PassMaterial = &material;
    m_PassContext = &context;
    m_PassShader = shader;
    m_Pass = pass;
    m_PassIndex = passIndex;
    m_PassKeywords = context.keywords;
}

void DrawBatcher::RestorePassValues()
{
    // A node's values only add to the bound programs' values: the pass
    // applied again (with the keywords it had) resolves the material's,
    // the globals and the current built-ins as it did.
    m_AppliedProperties = nullptr;
    if (m_Pass == nullptr || m_PassMaterial == nullptr || m_PassContext == nullptr)
        return;
    // The context belongs to the caller, so its keywords are swapped for the kept ones only during
    // the apply and put back afterwards.
    const ShaderKeywordMask now = m_PassContext->keywords;
    m_PassContext->keywords = m_PassKeywords;
    Material::ApplyPassWithSharedData(*m_PassMaterial, *m_PassContext, m_PassShader, m_Pass, m_PassIndex, nullptr,
                                      nullptr);
    m_PassContext->keywords = now;
}

void DrawBatcher::ApplySheet()
{
    if (m_Sheet.GetPendingCount() == 0)
        return;
    // The order matters: pending values are committed before the device is given the sheet, and
    // the sheet is cleared only after that call.
    m_Sheet.CommitPendingProperties();
    m_Device->SetShaderPropertiesCopied(m_Sheet);
    m_Sheet.Clear(true);
}

// Adds one node under the applied pass, in one of four ways: held for an instanced batch, drawn
// alone, drawn directly as part of a direct run, or held for a merged draw. Order is kept because
// whatever is held gets flushed before a node that cannot join it is drawn.
void DrawBatcher::AddNode(const DrawBatchEntry& entry)
{
    m_Appendable = false;
    if (m_Channels == nullptr)
    {
        // With no usable pass nothing is drawn, and the sheet is emptied so that values meant for
        // this node do not reach the next pass.
        m_Sheet.CommitPendingProperties();
        m_Sheet.Clear(true);
        return;
    }
    // These values take effect immediately, also for nodes that are still held. This is why
    // SetProbeVolume and similar setters flush before they write.
    if (m_Sheet.GetPendingCount() != 0)
        ApplySheet();
    const RenderNode& node = m_Queue->GetNodes()[entry.nodeIndex];
    const RenderNodeBatchItem item{int32_t(entry.nodeIndex), int32_t(entry.subsetIndex)};
    // DrawItems takes the batch callback from the first node of a run, so a run must not mix nodes
    // with different draw functions or batch flags.
    if (node.drawFunction != m_CachedDraw || node.batchDrawFunction != m_CachedBatchDraw ||
        node.batchFlag != m_CachedBatchFlags)
    {
        Flush();
        m_CachedDraw = node.drawFunction;
        m_CachedBatchDraw = node.batchDrawFunction;
        m_CachedBatchFlags = node.batchFlag;
    }
    if (m_InstancingActive)
    {
        // Nodes whose own values fit the instance arrays share batches
        // whatever those values are; one whose values do not (a texture, an
        // array, a name also used outside the arrays) draws as a batch of
        // its own with its sheet applied directly. The fit of a block is
        // asked once per layout.
        if (!m_Pending.empty() &&
            (!m_PendingFits || !JoinsRun(node, &FitsInstanceArrays)))
            Flush();
        if (m_Pending.empty())
        {
            // Only the first node of a run is asked here. A run whose first node does not fit is
            // closed by the next AddNode through m_PendingFits, so it stays a batch of one.
            const bool fits = IsInstancingCompatible(m_Layout, node.customProperties);
            StartRun(node, true);
            m_RunSubset = entry.subsetIndex;
            m_RunProperties = node.customProperties;
            m_PendingFits = fits;
            if (!fits && node.customProperties != nullptr)
            {
                UseOwnValues(node.customProperties);
                m_Device->ApplyBuiltinsToBoundProgramsShared(*node.customProperties);
                m_AppliedProperties = node.customProperties;
            }
        }
        m_Pending.push_back(item);
        return;
    }
    const int mode = (m_PassFlags >> kPassBatchingModeShift) & 3;
    // Joining needs a pass that allows batching, a node with batch flag bit 0, and a mode that
    // permits it. In mode 2, a node with lodFade 0.5 is therefore drawn alone while one with 0 can
    // join.
    const bool joins = (m_PassFlags & kPassAllowsBatching) && (node.batchFlag & 1) && mode != 1 &&
                       (mode != 2 || node.lodFade == 0.0f);
    if (!joins)
    {
        // Earlier nodes go out first to keep the submission order. StartRun then only resets the
        // join state: nothing is held and no direct run is open, so the next node begins its own
        // run.
        Flush();
        DrawItems(&item, 1);
        StartRun(node, false);
        return;
    }
    // A run draws one subset through its batch callback, with the first
    // node's own values: other values start another run.
    if ((m_Direct || !m_Pending.empty()) &&
        (m_RunSubset != entry.subsetIndex || (node.customProperties != m_RunProperties && !JoinsRun(node, nullptr))))
        Flush();
    // A plain node uses the mesh renderer's draw function and is not part of a static batch.
    // Unless dynamic batching applies, nothing could merge it with others, so it can be drawn
    // without waiting.
    const bool plain = node.drawFunction == m_MeshNodeDraw && node.staticBatchInfo.subMeshCount == 0;
    // The nodes of the direct run are already drawn, so ending it takes only the flag; this node
    // falls through to the last branch and opens a held run.
    if (m_Direct && !plain)
        m_Direct = false;
    if (m_Direct)
    {
        // Values equal to the run's, another sheet: the draw applies its own.
        UseOwnValues(node.customProperties);
        DrawDirect(node, entry.subsetIndex);
        m_AppliedProperties = node.customProperties;
    }
    else if (m_Pending.empty() && plain && !m_InstancingActive &&
             !(m_AllowDynamicBatching && (m_PassFlags & kPassMultiPass) == 0))
    {
        // Opens a direct run. m_Draws goes up only here, so a direct run counts as one draw
        // however many nodes follow in it.
        StartRun(node, false);
        m_RunSubset = entry.subsetIndex;
        m_RunProperties = node.customProperties;
        m_Direct = true;
        UseOwnValues(node.customProperties);
        DrawDirect(node, entry.subsetIndex);
        m_AppliedProperties = node.customProperties;
        ++m_Draws;
    }
    else
    {
        if (m_Pending.empty())
        {
            StartRun(node, false);
            m_RunSubset = entry.subsetIndex;
            m_RunProperties = node.customProperties;
        }
        m_Pending.push_back(item);
    }
    // Reached only by direct and held non-instanced nodes. Instanced nodes and nodes drawn alone
    // return earlier and leave the flag false, as set at the top.
    m_Appendable = true;
    m_AppendNeedsNoFade = mode == 2;
}

void DrawBatcher::Flush()
{
    // A direct run has drawn already: it only ends.
    m_Direct = false;
    m_Appendable = false;
    if (m_Pending.empty())
        return;
    DrawItems(m_Pending.data(), int(m_Pending.size()));
    // Cleared only after drawing, because DrawItems reads the items in place from this array.
    m_Pending.clear();
}

// Draws entries as one run, without touching the held nodes or the join state. No compatibility is
// checked: the first node's values and callbacks stand for all, so the caller must pass entries
// that belong together and flush earlier nodes itself.
void DrawBatcher::DrawRange(const DrawBatchEntry* entries, int count)
{
    if (m_Channels == nullptr || count < 1)
        return;
    dynamic_array<RenderNodeBatchItem> items(kMemTempAlloc);
    items.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
        items[size_t(i)] = RenderNodeBatchItem{int32_t(entries[i].nodeIndex), int32_t(entries[i].subsetIndex)};
    DrawItems(items.data(), count);
}

// Shared end of every held or explicit run. Mesh nodes go to RenderMultipleMeshes when instanced
// or when there are several, other nodes go to their batch callback when batching is possible, and
// the rest are drawn one by one. A merged run adds one to m_Draws, single nodes add one each.
void DrawBatcher::DrawItems(const RenderNodeBatchItem* items, int count)
{
    if (m_Channels == nullptr || count < 1)
        return;
    ChannelAssigns channels;
    channels.channelMask = m_Channels->sourceMap;
    const RenderNode* nodes = m_Queue->GetNodes();
    const RenderNode& first = nodes[items[0].nodeIndex];
    m_Drawer.Forget();
    // The nodes of one run carry the same values; each draw below applies
    // its node's, the instanced one puts them in the arrays.
    UseOwnValues(first.customProperties);
    // A multi-pass shader excludes dynamic batching even when the batcher allows it.
    const bool dynamic = m_AllowDynamicBatching && (m_PassFlags & kPassMultiPass) == 0;
    // Instanced runs of mesh nodes, even of one node: the applied variant
    // reads its transforms from the instance arrays. Other mesh runs go to
    // the run batching: static batches merge, small meshes batch
    // dynamically when allowed, the rest draw node by node there.
    const bool instanced = m_InstancingActive && GetNodeMeshData(first) != nullptr;
    if (instanced || (count > 1 && GetNodeMeshData(first) != nullptr))
    {
        RenderNodeBatchPass pass;
        pass.channelMask = channels.channelMask;
        if (instanced)
            pass.instancing = &m_Layout;
        else
            pass.dynamicBatching = dynamic;
        RenderMultipleMeshes(nodes, items, count, pass);
        // Afterwards the last node's sheet is the one recorded as applied. Instanced runs skip
        // this, since their values travel in the instance arrays.
        if (!instanced)
            m_AppliedProperties = nodes[items[count - 1].nodeIndex].customProperties;
        ++m_Draws;
        return;
    }
    if (count > 1 && (dynamic || m_InstancingActive) && first.batchDrawFunction != nullptr)
    {
        dynamic_array<int> indices(kMemTempAlloc);
        indices.resize_uninitialized(size_t(count));
        for (int i = 0; i < count; ++i)
            indices[size_t(i)] = int(items[i].nodeIndex);
        // The callback gets a single submesh index, taken from the first item, for the whole run.
        // AddNode ends a non-instanced run when the subset changes for this reason.
        first.batchDrawFunction(nodes, indices.data(), count, channels, int(items[0].subMeshIndex));
        m_AppliedProperties = nodes[items[count - 1].nodeIndex].customProperties;
        ++m_Draws;
        return;
    }
    // Without dynamic batching each node of a run draws alone, with its own
    // transform.
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        // Skipped nodes are not counted and leave the applied sheet unchanged.
        if (node.drawFunction == nullptr)
            continue;
        ApplyNodeTransform(*m_Device, node, int(node.transformType));
        node.drawFunction(node, channels, int(items[i].subMeshIndex));
        m_AppliedProperties = node.customProperties;
        ++m_Draws;
    }
}

// Applies a pass for one node and draws it immediately, with instancing off. m_PassFlags is not
// updated here, so ApplyPass has to be called before nodes are added again.
void DrawBatcher::DrawSingle(ShaderPassContext& context, SharedMaterialData& material, Shader* shader,
                             ShaderLab::Pass* pass, int passIndex, uint32_t nodeIndex, uint32_t subsetIndex,
                             bool customDraw)
{
    // Held nodes belong to the previous pass and must be drawn before the new one is bound.
    Flush();
    context.keywords.Disable(InstancingKeyword());
    ResetInstancing();
    m_Channels = Material::ApplyPassWithSharedData(material, context, shader, pass, passIndex, nullptr, nullptr);
    KeepPass(context, material, shader, pass, passIndex);
    m_Drawer.Restart(m_Channels != nullptr ? m_Channels->sourceMap : 0);
    // Comes after the pass is applied, since the sheet's values are laid over those of the bound
    // programs.
    ApplySheet();
    if (m_Channels == nullptr)
        return;
    const RenderNode& node = m_Queue->GetNodes()[nodeIndex];
    // A node without a motion vector function falls back to its ordinary draw, even when the
    // custom one was asked for.
    if (customDraw && node.drawMotionVectorsFunction != nullptr)
    {
        ChannelAssigns channels;
        channels.channelMask = m_Channels->sourceMap;
        ApplyNodeTransform(*m_Device, node, int(node.transformType));
        node.drawMotionVectorsFunction(node, channels, int(subsetIndex));
        m_AppliedProperties = node.customProperties;
        ++m_Draws;
        return;
    }
    const RenderNodeBatchItem item{int32_t(nodeIndex), int32_t(subsetIndex)};
    DrawItems(&item, 1);
}

void SetFrontFaceSign(GfxDevice& device, bool oddNegativeScale)
{
    int index = kBuiltinVectorWorldTransformParams;
    // Only w is written; the other components keep their values. Nothing goes to the sheet, so
    // programs already bound are not updated by this call.
    device.GetBuiltinValues().vectors[index].w = oddNegativeScale ? -1.0f : 1.0f;
}

// ---- LOD fade ----

namespace
{
int SignClass(float f)
{
    return f < 0 ? -1 : (f > 0 ? 1 : 0);
}

// Packs the magnitude in x and the magnitude cut down to sixteenths in y. A fade of -0.3 gives
// floor(4.8) = 4, so (0.3, 0.25); a fade of 1 gives 16, limited to 15, so y is 0.9375. The sign is
// lost here and has to be conveyed separately, as LODFadeKeywordMode does.
Vector4f FadeVector(float fade)
{
    const float a = std::fabs(fade);
    float q = std::floor(16.0f * a);
    if (q > 15.0f)
        q = 15.0f;
    return Vector4f(a, q / 16.0f, 0, 0);
}
} // namespace

// Keeps a pointer to the batcher, which must outlive this state. Until this has run, Change does
// nothing.
void LODFadeState::Init(DrawBatcher& batcher)
{
    m_Batcher = &batcher;
    m_Fade = 0;
    SetBuiltinVector(batcher, BatcherIDs().lodFade, Vector4f(0, 0, 0, 0), false);
}

// Called per object with its fade; it breaks the current run only when the fade differs enough to
// matter.
void LODFadeState::Change(float fade)
{
    if (m_Batcher == nullptr)
        return;
    // With instancing active the value changes without a flush or a sheet entry, so held instances
    // stay in one batch.
    if (m_Batcher->IsInstancingActive())
    {
        SetBuiltinVector(*m_Batcher, BatcherIDs().lodFade, FadeVector(fade), false);
        m_Fade = fade;
        return;
    }
    // The usual object: no fade, none before.
    if (fade == 0 && m_Fade == 0)
        return;
    // Fades of different sign never match. Negative ones must agree within 1e-6, while positive
    // ones need only the same sixteenth: 0.26 and 0.30 both give 4 and keep the run, whereas 0.32
    // gives 5 and ends it.
    bool equal = SignClass(fade) == SignClass(m_Fade);
    if (equal && fade < 0)
        equal = std::fabs(fade - m_Fade) <= 1e-6f;
    if (equal && fade > 0)
        equal = std::floor(16.0f * fade) == std::floor(16.0f * m_Fade);
    if (!equal)
    {
        // The held nodes were added under the old fade, so they are drawn before it is replaced.
        m_Batcher->Flush();
        SetBuiltinVector(*m_Batcher, BatcherIDs().lodFade, FadeVector(fade), true);
    }
    m_Fade = fade;
}

// Expects nine coefficients per colour channel, channel after channel, and repacks them into seven
// vectors: two per channel and one shared by the last coefficients of all three.
void SetLightProbeSH(DrawBatcher& batcher, const float c[27], bool toSheet)
{
    batcher.Flush();
    const BuiltinVectorIDs& ids = BatcherIDs();
    const int a[3] = {ids.shAr, ids.shAg, ids.shAb};
    const int b[3] = {ids.shBr, ids.shBg, ids.shBb};
    for (int k = 0; k < 3; ++k)
    {
        const float* ch = c + 9 * k;
        // Coefficient 6 belongs to a term of the form 3z² - 1. Its constant part is folded into w
        // here and the factor 3 goes into the next vector: with ch[0] = 1 and ch[6] = 0.2, w is
        // 0.8 and the z² factor is 0.6.
        SetBuiltinVector(batcher, a[k], Vector4f(ch[3], ch[1], ch[2], ch[0] - ch[6]), toSheet);
        SetBuiltinVector(batcher, b[k], Vector4f(ch[4], ch[5], 3.0f * ch[6], ch[7]), toSheet);
    }
    SetBuiltinVector(batcher, ids.shC, Vector4f(c[8], c[9 + 8], c[18 + 8], 1.0f), toSheet);
}

// ---- per-object lighting inputs ----

void ResetProbeVolumeRecord(ProbeVolumeRecord& r)
{
    // Infinite extents describe a volume without bounds; its lower corner, centre minus extents,
    // becomes minus infinity.
    const float inf = INFINITY;
    r.textureID = GetDefaultTextureId(3);
    r.w = 1.0f;
    r.center = Vector3f(0, 0, 0);
    r.extents = Vector3f(inf, inf, inf);
    r.worldToObject = Matrix4x4f::identity;
    r.flag = 1;
}

void InitObjectLightingState(ObjectLightingState& state, DrawBatcher& batcher)
{
    state = ObjectLightingState();
    SetBuiltinVector(batcher, BatcherIDs().lightmapST, Vector4f(1, 1, 0, 0), false);
    SetBuiltinVector(batcher, BatcherIDs().dynamicLightmapST, Vector4f(1, 1, 0, 0), false);
    // Records that the two identity scale-offsets above are current, so the first nodes without
    // lightmaps cause no flush in SetLightmapScaleOffset.
    state.defaultsSent = true;
    SetBuiltinVector(batcher, BatcherIDs().lodFade, Vector4f(0, 0, 0, 0), false);
    state.probeVolumeIndex = 0xFFFF;
    ResetProbeVolumeRecord(state.probeVolume);
    const ProbeVolumeRecord& r = state.probeVolume;
    const Vector3f lo = r.center - r.extents;
    SetBuiltinVector(batcher, BatcherIDs().probeVolumeMin, Vector4f(lo.x, lo.y, lo.z, 0), false);
    SetBuiltinVector(batcher, BatcherIDs().probeVolumeSizeInv, Vector4f(1, 1, 1, 0), false);
    SetBuiltinVector(batcher, BatcherIDs().probeVolumeParams, Vector4f(0, float(r.flag), r.w, 0), false);
}

void SetLightmapScaleOffset(ObjectLightingState& state, DrawBatcher& batcher, const RenderNode& node)
{
    // Indices from 0xFFFE up mean no lightmap. Both the baked and the dynamic index must say so;
    // with just one lightmap present, both vectors are taken from the node.
    const bool none = node.lightmapIndex > 0xFFFD && node.lightmapIndexDynamic > 0xFFFD;
    if (none)
    {
        // A row of nodes without lightmaps sends the defaults once and then leaves the run intact.
        if (!state.defaultsSent)
        {
            batcher.Flush();
            SetBuiltinVector(batcher, BatcherIDs().lightmapST, Vector4f(1, 1, 0, 0));
            SetBuiltinVector(batcher, BatcherIDs().dynamicLightmapST, Vector4f(1, 1, 0, 0));
            state.defaultsSent = true;
        }
        return;
    }
    // Lightmapped nodes flush on every call, with no comparison to the previous values, so a
    // caller that wants such nodes in one run must call this only when they change.
    batcher.Flush();
    state.defaultsSent = false;
    SetBuiltinVector(batcher, BatcherIDs().lightmapST, node.lightmapST);
    SetBuiltinVector(batcher, BatcherIDs().dynamicLightmapST, node.lightmapSTDynamic);
}

int LODFadeKeywordMode(float fade)
{
    if (fade < 0)
        return 1;
    return fade > 0 ? 2 : 0;
}

// Neither flushes nor compares, unlike LODFadeState::Change; held nodes must be flushed by the
// caller.
void SetLODFade(DrawBatcher& batcher, float fade)
{
    SetBuiltinVector(batcher, BatcherIDs().lodFade, FadeVector(fade));
}

// Adds the second coefficient set, scaled by its intensity, to the first. Each set is checked
// against its own count, so a probe missing from one still gets the other, and one missing from
// both gives zeros. Probe 2 reads values 54 to 80.
void GetLightProbeCoefficients(const LightingSnapshot& s, int probe, float out[27])
{
    for (int i = 0; i < 27; ++i)
        out[i] = 0;
    if (probe >= 0 && probe < s.probeCount && s.probeCoefficients != nullptr)
        for (int i = 0; i < 27; ++i)
            out[i] = s.probeCoefficients[27 * probe + i];
    if (s.secondSetCoefficients != nullptr && probe >= 0 && probe < s.secondSetCount)
        for (int i = 0; i < 27; ++i)
            out[i] += s.secondSetCoefficients[27 * probe + i] * s.secondSetIntensity;
}

void InterpolateLightProbes(const LightingSnapshot& s, const LightProbeSample& sample, float out[27])
{
    for (int i = 0; i < 27; ++i)
        out[i] = 0;
    const int t = sample.tetrahedronIndex;
    if (t < 0 || t >= s.tetrahedronCount || s.tetrahedra == nullptr)
        return;
    const int32_t* cell = s.tetrahedra + 4 * t;
    // Each cell has four probe indices. A negative fourth marks a cell with three corners; its
    // fourth weight is ignored and the others are not rescaled, so they must already sum to 1.
    const int corners = cell[3] < 0 ? 3 : 4;
    for (int k = 0; k < corners; ++k)
    {
        float c[27];
        GetLightProbeCoefficients(s, cell[k], c);
        for (int i = 0; i < 27; ++i)
            out[i] += sample.weights[k] * c[i];
    }
}

// A probe stores occlusion for one light only. For any other light, or without data, the result is
// 1, meaning not occluded.
float GetProbeOcclusion(const LightingSnapshot& s, int probe, int32_t lightID)
{
    if (s.probeOcclusion == nullptr || probe < 0 || probe >= s.probeCount)
        return 1.0f;
    if (s.probeLightIDs != nullptr && s.probeLightIDs[probe] == lightID)
        return s.probeOcclusion[probe];
    return 1.0f;
}

// Weights the corners as InterpolateLightProbes does, but an invalid cell gives 1 instead of zero.
// With weights 0.5 and 0.5 on two corners, one storing 0.2 for this light and one storing another
// light, the result is 0.1 + 0.5 = 0.6.
float ComputeLightProbeOcclusion(const LightingSnapshot& s, const LightProbeSample& sample, int32_t lightID)
{
    const int t = sample.tetrahedronIndex;
    if (s.probeOcclusion == nullptr || t < 0 || t >= s.tetrahedronCount || s.tetrahedra == nullptr)
        return 1.0f;
    const int32_t* cell = s.tetrahedra + 4 * t;
    const int corners = cell[3] < 0 ? 3 : 4;
    float sum = 0;
    for (int k = 0; k < corners; ++k)
        sum += sample.weights[k] * GetProbeOcclusion(s, cell[k], lightID);
    return sum;
}

// Picks the coefficients from the ambient probe, one fixed probe or an interpolated cell. With the
// fixed-cell bit set, cellIndex is used directly as a probe index, not as a tetrahedron index.
void SetObjectLightProbes(ObjectLightingState& state, DrawBatcher& batcher, const LightingSnapshot& snapshot,
                          const RenderNode& node, bool usesProbes)
{
    float c[27];
    if (!usesProbes)
        std::memcpy(c, snapshot.ambientProbe, sizeof c);
    else if ((node.flags & kFixedLightProbeCellBit) != 0)
        GetLightProbeCoefficients(snapshot, node.lightProbeCoordinates.cellIndex, c);
    else
    {
        LightProbeSample sample;
        sample.tetrahedronIndex = node.lightProbeCoordinates.cellIndex;
        for (int k = 0; k < 4; ++k)
            sample.weights[k] = node.lightProbeCoordinates.weights[k];
        InterpolateLightProbes(snapshot, sample, c);
    }
    // Identical coefficients return before SetLightProbeSH, whose flush would end the run. The
    // comparison is bytewise, so 0 and -0 count as different, which costs only an extra send.
    if (state.coefficientsSent && std::memcmp(c, state.coefficients, sizeof c) == 0)
        return;
    std::memcpy(state.coefficients, c, sizeof c);
    state.coefficientsSent = true;
    SetLightProbeSH(batcher, c);
}

void SetProbeVolume(DrawBatcher& batcher, const ProbeVolumeRecord& r, bool enabled)
{
    batcher.Flush();
    const Vector3f lo = r.center - r.extents;
    SetBuiltinVector(batcher, BatcherIDs().probeVolumeMin, Vector4f(lo.x, lo.y, lo.z, 0));
    const float sq = Dot(r.extents, r.extents);
    // The full size is twice the extents, hence 0.5 divided by each: an extent of 2 spans 4 units
    // and gives 0.25. A disabled volume or one of nearly zero size uses 1 instead, avoiding the
    // division.
    if (enabled && sq > 1e-10f)
        SetBuiltinVector(batcher, BatcherIDs().probeVolumeSizeInv,
                         Vector4f(0.5f / r.extents.x, 0.5f / r.extents.y, 0.5f / r.extents.z, 0));
    else
        SetBuiltinVector(batcher, BatcherIDs().probeVolumeSizeInv, Vector4f(1, 1, 1, 0));
    SetBuiltinVector(batcher, BatcherIDs().probeVolumeParams, Vector4f(enabled ? 1.0f : 0.0f, r.flag ? 1.0f : 0.0f, r.w, 0));
}

void SetObjectReflectionProbes(DrawBatcher& batcher, const ReflectionProbePair& pair)
{
    batcher.Flush();
    const BuiltinVectorIDs& ids = BatcherIDs();
    const int hdr[2] = {ids.specCube0HDR, ids.specCube1HDR};
    const int boxMin[2] = {ids.specCube0BoxMin, ids.specCube1BoxMin};
    const int boxMax[2] = {ids.specCube0BoxMax, ids.specCube1BoxMax};
    const int position[2] = {ids.specCube0ProbePosition, ids.specCube1ProbePosition};
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbePair::Probe& p = pair.probes[i];
        const Vector3f lo = p.boxCenter - p.boxExtents, hi = p.boxCenter + p.boxExtents;
        SetBuiltinVector(batcher, hdr[i], p.decode);
        // Only the first probe carries the blend factor, in w; the second has a constant 1 there.
        SetBuiltinVector(batcher, boxMin[i], Vector4f(lo.x, lo.y, lo.z, i == 0 ? p.blend : 1.0f));
        SetBuiltinVector(batcher, boxMax[i], Vector4f(hi.x, hi.y, hi.z, 1.0f));
        SetBuiltinVector(batcher, position[i], p.position);
    }
    // The two cubemaps, as the device's built-in textures of cube dimension.
    static int cubes[2] = {-2, -2};
    // -2 means not looked up yet and -1 not found, so each name is searched at most once and a
    // missing one is skipped below.
    if (cubes[0] == -2 && !FindBuiltinTextureParam("zazav_SpecCube0", cubes[0]))
        cubes[0] = -1;
    if (cubes[1] == -2 && !FindBuiltinTextureParam("zazav_SpecCube1", cubes[1]))
        cubes[1] = -1;
    for (int i = 0; i < 2; ++i)
        if (cubes[i] >= 0)
        {
            BuiltinTextureSlot& slot = batcher.GetDevice().GetBuiltinValues().textures[cubes[i]];
            slot.values[0] = uint32_t(pair.probes[i].cubemapID);
            slot.values[1] = 4;
        }
}

bool SameReflectionProbePair(const ReflectionProbePair& a, const ReflectionProbePair& b)
{
    // Compares raw bytes, so 0 and -0 differ, and so would any padding bytes; pairs should be
    // built from fully initialised memory to compare equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
