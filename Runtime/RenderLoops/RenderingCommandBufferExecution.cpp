// The three replays of a command buffer's stream: preparation (object
// references resolved, render nodes reserved and filled, temporary textures
// taken, results written back into the payloads), execution (device work
// for the current camera) and the property replay of the shadow pass.

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticObject.h"

namespace
{
// All three pointers stay null until SetCommandBufferCameraHooks is called. The replays test a
// pointer before using it: without getBuiltinTexture every built-in slot is null, and without a
// blit hook the command draws nothing.
CommandBufferCameraHooks g_Hooks;
// Size of the page ReserveRecord asks for when the current one has no room. A record has to fit
// into a single page, since the reservation is tried only once more after that.
constexpr uint32_t kRecordPageBytes = 32768;
// The color format a render texture must report for SetShadowSamplingMode to act on it; Execute
// leaves textures of other formats as they are.
constexpr int kShadowMapFormat = 3;

// Instance id 0 stands for "no object" and is not looked up. An id that now belongs to an object
// of another type gives null too, so callers need only a null test before using the result as a T.
template <class T> T* Find(int32_t instanceID)
{
    Object* o = instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

void LogOnce(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats first and hands the finished text on, so the once-per-text rule applies to the result:
// the same format with pass 3 and then pass 4 gives two messages. Text beyond 511 characters is
// cut, as vsnprintf keeps the last byte for the terminator.
void LogOnce(int mode, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LogCommandBufferMessageOnce(text, mode);
}

// Gives a slot a defined state that draws nothing: null type record, draw function and cleanup
// function. The matrices are set afterwards because zero bytes would leave them all zero instead
// of identity.
void EmptyNode(RenderNode& node)
{
    std::memset(static_cast<void*>(&node), 0, sizeof node);
    node.worldMatrix = Matrix4x4f::identity;
    node.prevWorldMatrix = Matrix4x4f::identity;
}

// The mesh record a DrawMesh node keeps in its type data.
void ReleaseMeshRecord(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    // The record was built by placement new in page memory, so its destructor is called by hand
    // and nothing is freed here. Both pointers are cleared afterwards, so a second call finds no
    // record and does nothing.
    RenderNode& node = queue.GetNode(int(nodeIndex));
    if (auto* record = static_cast<MeshNodeRenderData*>(node.typeRecord))
    {
        record->Release();
        record->~MeshNodeRenderData();
    }
    node.typeRecord = nullptr;
    node.cleanupFunction = nullptr;
}

void* ReserveRecord(PagedBuffer& pages, size_t bytes)
{
    // A failed reservation opens one new page and tries again. Null comes back if no page could be
    // had or the record is larger than a page, and callers must then leave the draw out.
    void* p = pages.Reserve(bytes);
    if (p == nullptr && pages.AllocatePage(kRecordPageBytes))
        p = pages.Reserve(bytes);
    return p;
}

ShaderLab::SubShader* ActiveSubShader(Shader* shader)
{
    // Null for a missing shader, for one without a runtime shader and for an active index outside
    // the sub-shader list. PassRange and applyPass depend on this, because they pass in whatever
    // shader Prepare stored, null included.
    ShaderLab::RuntimeShader* r = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (r == nullptr || r->activeSubShader < 0 || r->activeSubShader >= int(r->subShaders.size()))
        return nullptr;
    return r->subShaders[size_t(r->activeSubShader)];
}

// The passes a draw command applies: all for -1, else the checked one.
// `message` is the command's "invalid pass index" text (taking the index).
bool PassRange(Shader* shader, int pass, const char* message, int& first, int& end)
{
    // The result is the half-open range [first, end). With 3 passes, pass -1 gives [0, 3), pass 1
    // gives [1, 2), and pass 3 is logged and refused. A shader without an active sub-shader counts
    // as 0 passes: -1 then succeeds with an empty range and no message, while any other index is
    // refused.
    ShaderLab::SubShader* sub = ActiveSubShader(shader);
    const int count = sub != nullptr ? int(sub->passes.size()) : 0;
    if (pass == -1)
    {
        first = 0;
        end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        LogOnce(kLogError, message, pass);
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// Draws one sub-mesh range with buffers already chosen for the current pass. An empty index range
// is dropped before it reaches the device.
void DrawRange(GfxDevice& device, const MeshBuffers& buffers, const MeshSubMeshDrawRange& range, int instances)
{
    if (range.indexCount == 0)
        return;
    DrawBuffersRange draw;
    draw.topology = range.topology;
    draw.firstIndexByte = range.firstIndexByte;
    draw.indexCount = range.indexCount;
    draw.baseVertex = range.baseVertex;
    draw.firstVertex = range.firstVertex;
    draw.vertexCount = range.vertexCount;
    // The lower bound is applied while the value is still signed: 0 or -1 becomes one instance,
    // whereas casting -1 directly would ask for 4294967295.
    draw.instanceCount = uint32_t(std::max(instances, 1));
    // At most 6 vertex streams are handed over, however many the mesh buffers report.
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(std::min<uint32_t>(buffers.streamCount, 6)), &draw, 1,
                       buffers.declaration);
}

const char* PropertyName(int32_t id)
{
    // -1 is the default nameID of an identifier and belongs to no property, so it gets a fixed
    // text instead of a lookup.
    if (id == -1)
        return "<noninit>";
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// Set while a buffer executes (read by draws that behave differently then).
std::atomic<bool> g_Executing{false};
} // namespace

bool IsExecutingCommandBuffer()
{
    return g_Executing.load();
}

void SetCommandBufferCameraHooks(const CommandBufferCameraHooks& hooks)
{
    // Replaces all three hooks together; a pointer left null in the argument switches that hook
    // off even if it was set before.
    g_Hooks = hooks;
}

const CommandBufferCameraHooks& GetCommandBufferCameraHooks()
{
    return g_Hooks;
}

// The reference acquired here is held by m_RetainedMaterials, while payloads keep only the raw
// pointer. That pointer is therefore good until CleanupAfterExecution. A material used by two
// draws is entered twice and released twice, which keeps the counts balanced.
SharedMaterialData* RenderingCommandBuffer::RetainMaterialData(Material* material)
{
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data != nullptr)
        m_RetainedMaterials.push_back(data);
    return data;
}

// Ends what Prepare started: temporary textures go back to the buffer manager and the material
// references are dropped. The payloads keep their old pointers, so Prepare has to run again before
// the next Execute or property replay.
void RenderingCommandBuffer::CleanupAfterExecution()
{
    // Entries whose texture could not be taken are in the list with a null pointer and have
    // nothing to give back.
    for (const TemporaryTexture& t : m_TemporaryTextures)
        if (t.texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(t.texture);
    m_TemporaryTextures.clear();
    for (SharedMaterialData* data : m_RetainedMaterials)
        data->ReleaseReference();
    m_RetainedMaterials.clear();
}

// `texture` goes both ways: the caller puts in what the instance id gave, and it is replaced only
// when a built-in type or a name decides otherwise. True means the identifier was settled, not
// that there is a texture, so callers still test for null. On false the caller's value is
// unchanged and a warning has been logged.
bool RenderingCommandBuffer::ResolveRenderTarget(int builtinType, const int32_t* nameID, const char* operation,
                                                 Texture*& texture)
{
    if (builtinType == 1)
    {
        // Asked for at the moment of the call, so the answer follows the target commands replayed
        // so far. This is why Prepare does not resolve a blit source of this type.
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (builtinType == 2)
    {
        // The camera's target may be null and still counts as found, unlike types 3 to 15, where a
        // null slot is warned about and refused.
        texture = m_BuiltinTextures[2];
        return true;
    }
    if (builtinType >= 3 && builtinType <= 15)
    {
        if (m_BuiltinTextures[builtinType] == nullptr)
        {
            LogOnce(kLogWarning, "CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                    builtinType, m_Name.c_str(), operation);
            return false;
        }
        texture = m_BuiltinTextures[builtinType];
        return true;
    }
    // Reached for types outside 1 to 15. With type 0 and name -1, an identifier made from an
    // instance id passes through with the texture the caller already had.
    const int32_t name = nameID != nullptr ? *nameID : -1;
    if (name == -1)
        return true; // the texture found by instance id, possibly none
    // The search runs in the order the textures were taken and the first match wins. Entries
    // without a texture are passed over, so a failed allocation ends in the same warning as a name
    // that was never taken.
    for (const TemporaryTexture& t : m_TemporaryTextures)
        if (t.nameID == name && t.texture != nullptr)
        {
            texture = t.texture;
            return true;
        }
    LogOnce(kLogWarning, "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
            PropertyName(name), m_Name.c_str(), operation);
    return false;
}

// First step of a replay. It stores node indices and raw pointers in the payloads, so Execute must
// get the same queue, with these nodes still at their places. Temporary textures and material
// references are added to the buffer's lists on each call, so every Prepare needs a
// CleanupAfterExecution before the next one.
void RenderingCommandBuffer::Prepare(RenderNodeQueue& queue)
{
    if (m_Stream.used == 0)
        return;
    // The slots are filled anew on each call, because the built-in textures belong to the current
    // camera. If the hook returns false, whatever it wrote to `t` is discarded.
    for (int i = 0; i < kCommandBufferBuiltinSlots; ++i)
    {
        RenderTexture* t = nullptr;
        if (g_Hooks.getBuiltinTexture == nullptr || !g_Hooks.getBuiltinTexture(i, t))
            t = nullptr;
        m_BuiltinTextures[i] = t;
    }
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    // This buffer's nodes go behind those already in the queue. With 10 nodes present and 3
    // recorded draws, slots 10 to 12 are added and nextNode starts at 10.
    uint32_t nextNode = uint32_t(nodes.size());
    // The array grows once for the whole buffer, before any slot is filled, so the addresses and
    // references taken during the walk are not moved by later draws. The new slots hold garbage
    // until the loop below empties them.
    nodes.resize_uninitialized(nodes.size() + m_RenderNodeCount);
    for (uint32_t i = nextNode; i < nodes.size(); ++i)
        EmptyNode(nodes[i]);
    // Mesh records are placed in the queue's page storage and not in this call's own memory, since
    // the nodes point to them until their cleanup function runs.
    PagedBuffer pages(queue.GetPageStorage());
    static const int s_MainTex = PropertyNameToID("_MainTex");

    // The visitor returns true for each command, so one that cannot be resolved does not stop the
    // rest. Ids without a case here, such as floats, vectors and clears, carry their values in the
    // payload and need no preparation.
    Walk(
        [&](uint32_t id, uint8_t* payload, uint64_t)
        {
            switch (id)
            {
            case kRenderCommandDrawRenderer:
            {
                auto* c = reinterpret_cast<DrawRendererCommand*>(payload);
                Renderer* renderer = Find<Renderer>(c->rendererID);
                Material* material = Find<Material>(c->materialID);
                // The payload still holds the results of the previous Prepare. They are cleared
                // before the lookup, so a renderer or material that has since gone leaves -1
                // behind and Execute skips the draw.
                c->nodeIndex = -1;
                c->shader = nullptr;
                c->material = nullptr;
                // The slot check matters when the stream holds more draws than m_RenderNodeCount
                // announced, which SetStreamForTesting makes possible. Such draws keep index -1.
                if (nextNode < nodes.size() && renderer != nullptr && material != nullptr)
                {
                    c->shader = material->GetShader();
                    c->material = RetainMaterialData(material);
                    BaseRenderer* base = renderer;
                    base->InvokeTypeCallbacks();
                    // The request names the slot to fill and the pages for extra data. The
                    // renderer answers with the node's index, or a negative value when it gives
                    // nothing to draw.
                    RenderNodeFlattenRequest request{base, 0.0f, nextNode, &pages};
                    c->nodeIndex = base->FlattenToRenderNode(nodes.data(), request);
                }
                // A flatten that gave up may have written part of the node, so the slot is emptied
                // again for whoever walks the queue later.
                if (c->nodeIndex < 0 && nextNode < nodes.size())
                    EmptyNode(nodes[nextNode]);
                // Moves on even when the draw was dropped: each recorded draw owns one slot, and
                // the slots of later draws do not depend on earlier failures.
                ++nextNode;
                break;
            }
            case kRenderCommandDrawMesh:
            case kRenderCommandDrawMeshInstanced:
            {
                const bool instanced = id == kRenderCommandDrawMeshInstanced;
                // Two views of the same bytes, of which only the one matching the id may be read.
                // DrawMesh starts with a 64-byte matrix, so its mesh id lies at offset 64, while
                // the instanced form has it at offset 0.
                auto* mesh = reinterpret_cast<DrawMeshCommand*>(payload);
                auto* inst = reinterpret_cast<DrawMeshInstancedCommand*>(payload);
                const int32_t meshID = instanced ? inst->meshID : mesh->meshID;
                const int32_t materialID = instanced ? inst->materialID : mesh->materialID;
                int32_t& nodeIndex = instanced ? inst->nodeIndex : mesh->nodeIndex;
                Mesh* m = Find<Mesh>(meshID);
                Material* material = Find<Material>(materialID);
                // Set to -1 first and to the real slot only as the last step below, so a draw that
                // fails anywhere between is skipped by Execute.
                nodeIndex = -1;
                if (nextNode < nodes.size() && m != nullptr && material != nullptr)
                {
                    // Memory is reserved before the material is retained. Without a block the node
                    // stays empty and no reference is taken for a draw that will not happen.
                    void* block = ReserveRecord(pages, sizeof(MeshNodeRenderData));
                    if (block != nullptr)
                    {
                        (instanced ? inst->shader : mesh->shader) = material->GetShader();
                        (instanced ? inst->material : mesh->material) = RetainMaterialData(material);
                        MeshBuffers upload;
                        m->GetMeshBuffers(upload, 0, nullptr, false);
                        auto* record = new (block) MeshNodeRenderData();
                        record->Fill(*m, nullptr, 0);
                        RenderNode& node = nodes[nextNode];
                        node.customProperties = nullptr;
                        node.rendererData = 0;
                        node.typeRecord = record;
                        // Pairs with the placement new above: the record's own references are let
                        // go only through this function, so a node that has a record must carry
                        // it.
                        node.cleanupFunction = &ReleaseMeshRecord;
                        nodeIndex = int32_t(nextNode);
                    }
                }
                ++nextNode;
                break;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                auto* c = reinterpret_cast<DrawProceduralCommand*>(payload);
                Material* material = Find<Material>(c->materialID);
                // Procedural draws have no mesh and take no render node; only shader and material
                // are resolved. Without a material both are null and Execute leaves the command
                // out.
                c->shader = material != nullptr ? material->GetShader() : nullptr;
                c->material = RetainMaterialData(material);
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                auto* c = reinterpret_cast<SetRenderTargetCommand*>(payload);
                // Only the instance id is looked up now. Built-in types and names wait for
                // Execute, where the active target reflects the commands that ran before.
                c->texture = Find<RenderTexture>(c->target.instanceID);
                break;
            }
            case kRenderCommandSetShadowSamplingMode:
            {
                auto* c = reinterpret_cast<SetShadowSamplingModeCommand*>(payload);
                // Accepts any texture here; whether it is a render texture of the right format is
                // tested in Execute, after names and built-in types are resolved too.
                c->texture = Find<Texture>(c->target.instanceID);
                break;
            }
            case kRenderCommandSetRenderTargetMulti:
            {
                auto* c = reinterpret_cast<SetRenderTargetMultiCommand*>(payload);
                for (int i = 0; i < c->count; ++i)
                    c->colorTextures[i] = Find<RenderTexture>(c->colorInstanceIDs[i]);
                c->depthTexture = Find<RenderTexture>(c->depth.instanceID);
                break;
            }
            case kRenderCommandSetGlobalTexture:
            {
                auto* c = reinterpret_cast<SetGlobalTextureCommand*>(payload);
                c->texture = Find<Texture>(c->target.instanceID);
                break;
            }
            case kRenderCommandBlit:
            {
                auto* c = reinterpret_cast<BlitCommand*>(payload);
                Texture* source = Find<Texture>(c->source.instanceID);
                // The active target (type 1) is left for Execute, as it depends on the target
                // changes before the blit. Other sources are settled now, so a temporary texture
                // is found only if its GetTemporaryRT comes earlier in the stream.
                if (source == nullptr && c->source.builtinType != 1)
                    if (!ResolveRenderTarget(c->source.builtinType, &c->source.nameID, "Blit source", source))
                        source = nullptr;
                Material* material = Find<Material>(c->materialID);
                // Bit 1 is set for every blit. Bit 2 is added when the source is known here and
                // the material has a _MainTex property, which gives 1 | 2 = 3. Execute passes the
                // value on to the blitWithMaterial hook.
                c->blitFlags = 1;
                if (source != nullptr && material != nullptr && material->HasProperty(s_MainTex))
                    c->blitFlags |= 2;
                c->sourceTexture = source;
                c->destinationTexture = Find<RenderTexture>(c->destination.instanceID);
                c->material = RetainMaterialData(material);
                c->shader = material != nullptr ? material->GetShader() : nullptr;
                break;
            }
            case kRenderCommandGetTemporaryRT:
            {
                auto* c = reinterpret_cast<GetTemporaryRTCommand*>(payload);
                const int stereo = 0; // no stereo device here
                RenderTexture* t = GetRenderBufferManager().GetTempBuffer(c->width, c->height, c->depthBits, c->format,
                                                                          0, c->readWrite, stereo, c->antiAliasing);
                if (t != nullptr)
                    t->SetFilterMode(c->filterMode);
                // Entered even when no texture could be had; lookup and clean-up both skip null
                // entries. The name recorded here is what later commands find the texture by.
                m_TemporaryTextures.push_back(TemporaryTexture{c->nameID, t});
                break;
            }
            default:
                break;
            }
            return true;
        });
}

// Replays the stream on the device using what Prepare left in the payloads. Matrices, render
// targets and the executing flag are saved first and put back at the end, so the camera's
// rendering continues as before. Nothing happens without a device or with an empty stream.
void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue& queue)
{
    if (m_Stream.used == 0 || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // Restores through its destructor, which runs when Execute returns. The matrices therefore
    // come back last, after the shadow map and the render targets have been restored.
    struct SavedMatrices
    {
        GfxDevice& device;
        Matrix4x4f world, view, projection;
        ~SavedMatrices()
        {
            device.SetWorldMatrix(world);
            device.SetViewMatrix(view);
            device.SetProjectionMatrix(projection);
        }
    } savedMatrices{device, device.GetWorldMatrix(), device.GetViewMatrix(), device.GetProjectionMatrix()};

    // At least one target is saved even if the device reports 0, and no more than the 8 the arrays
    // below can hold.
    const int savedCount = std::clamp(device.GetActiveRenderTargetCount(), 1, int(kCommandBufferMaxColorTargets));
    RenderSurfaceBase* savedColors[kCommandBufferMaxColorTargets] = {};
    RenderTexture* savedTextures[kCommandBufferMaxColorTargets] = {};
    for (int i = 0; i < savedCount; ++i)
    {
        savedColors[i] = device.GetActiveRenderColorSurface(i);
        savedTextures[i] = RenderTexture::GetActive(i);
    }
    RenderSurfaceBase* savedDepth = device.GetActiveRenderDepthSurface();
    // The device keeps no face query: targets come back on face -1.
    const int savedFace = -1;
    // Set by target commands and blits. Without one of them the targets are still the saved ones
    // and the restore at the end is left out.
    bool targetsChanged = false;
    Texture* shadowMap = nullptr;
    int shadowMapFilter = 0;
    // The previous value is kept, not assumed false: a buffer executed from within another one
    // puts back true and leaves the outer one marked as executing.
    const bool savedExecuting = g_Executing.exchange(true);

    static const ShaderKeyword s_Instancing = ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON");
    // Runs `body` with the material's keywords added to the context's, plus the instancing keyword
    // on request. The mask is restored afterwards; otherwise one draw's keywords would select
    // shader variants for the next. `body` runs at once, so it may capture locals by reference.
    auto withKeywords = [&](SharedMaterialData* material, bool instancing, auto&& body)
    {
        const ShaderKeywordMask saved = context.keywords;
        if (material != nullptr)
            context.keywords |= material->shaderKeywords;
        if (instancing)
            context.keywords.Enable(s_Instancing);
        body();
        context.keywords = saved;
    };
    // Gives the channel assignments of the applied pass, or null when the pass does not exist or
    // was not applied. Callers must not draw on null, because the device would still have the
    // state of an earlier pass.
    auto applyPass = [&](SharedMaterialData& material, Shader* shader, int p) -> const ShaderLab::ChannelAssigns*
    {
        ShaderLab::SubShader* sub = ActiveSubShader(shader);
        if (sub == nullptr || p < 0 || p >= int(sub->passes.size()))
            return nullptr;
        return Material::ApplyPassWithSharedData(material, context, shader, sub->passes[size_t(p)], p, nullptr,
                                                 nullptr);
    };

    Walk(
        [&](uint32_t id, uint8_t* payload, uint64_t)
        {
            switch (id)
            {
            case kRenderCommandDrawRenderer:
            {
                auto* c = reinterpret_cast<DrawRendererCommand*>(payload);
                // Index -1 is how Prepare marks a draw it could not resolve. The `break` leaves
                // only the switch, and the visitor then returns true, so a dropped command does
                // not end the replay.
                if (c->nodeIndex < 0 || c->nodeIndex >= queue.GetNodeCount() || c->material == nullptr)
                    break;
                const RenderNode& node = queue.GetNode(c->nodeIndex);
                device.SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
                // A statically batched renderer owns a run of sub-meshes in a shared mesh, and the
                // recorded index counts from the start of that run. With firstSubMesh 4 and
                // subMeshCount 2, index 1 gives 5, and index 7 is held at 4 + 2 - 1 = 5. With a
                // count of 0 there is no upper limit here.
                int submesh = node.staticBatchInfo.firstSubMesh + c->submesh;
                if (node.staticBatchInfo.subMeshCount != 0 && c->submesh >= node.staticBatchInfo.subMeshCount)
                    submesh = node.staticBatchInfo.firstSubMesh + node.staticBatchInfo.subMeshCount - 1;
                int first, end;
                if (!PassRange(c->shader, c->pass, "RenderingCommandBuffer: invalid pass index %i in DrawRenderer",
                               first, end))
                    break;
                withKeywords(c->material, false,
                             [&]
                             {
                                 // One draw per pass that could be applied. The channel mask is
                                 // taken anew each time, since passes of one shader may read
                                 // different vertex channels.
                                 for (int p = first; p < end; ++p)
                                     if (const ShaderLab::ChannelAssigns* ch = applyPass(*c->material, c->shader, p))
                                         if (node.drawFunction != nullptr)
                                         {
                                             ChannelAssigns channels;
                                             channels.channelMask = ch->sourceMap;
                                             node.drawFunction(node, channels, submesh);
                                         }
                             });
                break;
            }
            case kRenderCommandDrawMesh:
            case kRenderCommandDrawMeshInstanced:
            {
                const bool instanced = id == kRenderCommandDrawMeshInstanced;
                auto* mesh = reinterpret_cast<DrawMeshCommand*>(payload);
                auto* inst = reinterpret_cast<DrawMeshInstancedCommand*>(payload);
                const int32_t nodeIndex = instanced ? inst->nodeIndex : mesh->nodeIndex;
                SharedMaterialData* material = instanced ? inst->material : mesh->material;
                Shader* shader = instanced ? inst->shader : mesh->shader;
                if (nodeIndex < 0 || nodeIndex >= queue.GetNodeCount() || material == nullptr)
                    break;
                // The cast holds because the index was written by Prepare, which put a
                // MeshNodeRenderData into exactly this node. After ReleaseMeshRecord the pointer
                // is null and the draw is skipped.
                const auto* record = static_cast<const MeshNodeRenderData*>(queue.GetNode(nodeIndex).typeRecord);
                if (record == nullptr)
                    break;
                ShaderPropertySheet* sheet = GetPropertySheet(instanced ? inst->propertySheet : mesh->propertySheet);
                // The instanced payload has no matrix, as the per-instance data comes with the
                // property sheet. For a plain mesh the recorded matrix is set together with its
                // scale class, computed from that same matrix.
                if (!instanced)
                {
                    Matrix4x4f m;
                    std::memcpy(m.m_Data, mesh->matrix, sizeof mesh->matrix);
                    device.SetWorldMatrixAndType(m, ComputeScaleClass(m, 0.00001f));
                }
                int first, end;
                if (!PassRange(shader, instanced ? inst->pass : mesh->pass,
                               "RenderingCommandBuffer: invalid pass index %i in DrawMesh", first, end))
                    break;
                const int submesh = instanced ? inst->submesh : mesh->submesh;
                withKeywords(material, instanced,
                             [&]
                             {
                                 for (int p = first; p < end; ++p)
                                 {
                                     const ShaderLab::ChannelAssigns* ch = applyPass(*material, shader, p);
                                     if (ch == nullptr)
                                         continue;
                                     // Handed over after the pass has been applied, and once more
                                     // for each further pass, so the draw's own values are in
                                     // place whichever pass was applied last.
                                     if (sheet != nullptr)
                                         device.SetShaderPropertiesCopied(*sheet);
                                     MeshBuffers buffers;
                                     MeshSubMeshDrawRange range;
                                     // Asked for per pass, because the buffers depend on the
                                     // channels the pass reads. False means there is nothing to
                                     // draw for this sub-mesh, and the next pass is tried.
                                     if (record->GetSubMeshDrawRange(ch->sourceMap, submesh, buffers, range))
                                         DrawRange(device, buffers, range, 1);
                                 }
                             });
                break;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                auto* c = reinterpret_cast<DrawProceduralCommand*>(payload);
                // Covers a material id that was not found as well as one without shared data; the
                // lambda below dereferences the pointer.
                if (c->material == nullptr)
                    break;
                ShaderPropertySheet* sheet = GetPropertySheet(c->propertySheet);
                Matrix4x4f m;
                std::memcpy(m.m_Data, c->matrix, sizeof c->matrix);
                device.SetWorldMatrixAndType(m, 1);
                int first, end;
                const bool indirect = id == kRenderCommandDrawProceduralIndirect;
                if (!PassRange(c->shader, c->pass,
                               indirect ? "RenderingCommandBuffer: invalid pass index %i in DrawProceduralIndirect"
                                        : "RenderingCommandBuffer: invalid pass index %i in DrawProcedural",
                               first, end))
                    break;
                withKeywords(
                    c->material, false,
                    [&]
                    {
                        for (int p = first; p < end; ++p)
                        {
                            if (applyPass(*c->material, c->shader, p) == nullptr)
                                continue;
                            if (sheet != nullptr)
                                device.SetShaderPropertiesCopied(*sheet);
                            // Both forms share one payload and read the same two fields
                            // differently: argument buffer id and offset for the indirect draw,
                            // vertex count and instance count otherwise.
                            if (indirect)
                                device.DrawNullGeometryIndirect(c->topology, ComputeBufferID(c->vertexCountOrBuffer),
                                                                uint32_t(c->instanceCountOrOffset));
                            else
                                device.DrawNullGeometry(c->topology, c->vertexCountOrBuffer, c->instanceCountOrOffset);
                        }
                    });
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                auto* c = reinterpret_cast<SetRenderTargetCommand*>(payload);
                Texture* t = c->texture;
                // An identifier that cannot be resolved leaves the current target in place, and
                // the commands after it draw there. A resolved texture that is not a render
                // texture is passed on as null.
                if (ResolveRenderTarget(c->target.builtinType, &c->target.nameID, "SetRenderTarget", t))
                {
                    RenderTexture* rt =
                        t != nullptr && t->Is<RenderTexture>() ? static_cast<RenderTexture*>(t) : nullptr;
                    RenderTexture::SetActive(rt, c->mipLevel, c->cubeFace, c->depthSlice);
                    targetsChanged = true;
                }
                break;
            }
            case kRenderCommandSetRenderTargetMulti:
            {
                auto* c = reinterpret_cast<SetRenderTargetMultiCommand*>(payload);
                bool ok = true;
                RenderSurfaceBase* colors[kCommandBufferMaxColorTargets] = {};
                for (int i = 0; i < c->count; ++i)
                {
                    Texture* t = c->colorTextures[i];
                    if (!ResolveRenderTarget(c->colorBuiltinTypes[i], &c->colorNameIDs[i],
                                             "SetRenderTarget color buffer", t))
                    {
                        ok = false;
                        // Goes on with the remaining colors instead of stopping, so each missing
                        // target gets its warning in the same replay. The targets are not set in
                        // the end.
                        continue;
                    }
                    RenderTexture* rt =
                        t != nullptr && t->Is<RenderTexture>() ? static_cast<RenderTexture*>(t) : nullptr;
                    // A render texture without surfaces yet is created on first use. If that fails
                    // it is treated like a null texture, and the back buffer's surface takes its
                    // place.
                    if (rt != nullptr && !rt->IsCreated() && !rt->Create())
                        rt = nullptr;
                    c->colorTextures[i] = rt;
                    colors[i] = rt != nullptr ? rt->GetColorSurface() : device.GetBackBufferColorSurface();
                    c->colorSurfaces[i] = colors[i];
                }
                Texture* d = c->depthTexture;
                RenderSurfaceBase* depth = nullptr;
                if (!ResolveRenderTarget(c->depth.builtinType, &c->depth.nameID, "SetRenderTarget depth buffer", d))
                    ok = false;
                else
                {
                    RenderTexture* rt =
                        d != nullptr && d->Is<RenderTexture>() ? static_cast<RenderTexture*>(d) : nullptr;
                    if (rt != nullptr && !rt->IsCreated() && !rt->Create())
                        rt = nullptr;
                    c->depthTexture = rt;
                    depth = rt != nullptr ? rt->GetDepthSurface() : device.GetBackBufferDepthSurface();
                    c->depthSurface = depth;
                }
                // All or nothing: a single unresolved color or depth buffer leaves the previous
                // targets active, so later commands never see a half-changed set.
                if (ok)
                {
                    RenderTexture::SetActiveTargets(c->count, colors, depth, c->colorTextures[0], c->mipLevel,
                                                    c->cubeFace, c->depthSlice, 0);
                    targetsChanged = true;
                }
                break;
            }
            case kRenderCommandBlit:
            {
                auto* c = reinterpret_cast<BlitCommand*>(payload);
                Texture* source = c->sourceTexture;
                bool ok = true;
                // The one source Prepare leaves open. It has to be read before the hooks below
                // run, since the blit may make another target active.
                if (source == nullptr && c->source.builtinType == 1)
                    ok = ResolveRenderTarget(1, &c->source.nameID, "Blit source", source);
                Texture* destination = c->destinationTexture;
                // Evaluated only if the source was settled, so a failed source does not bring a
                // second warning about the destination.
                ok = ok && ResolveRenderTarget(c->destination.builtinType, &c->destination.nameID, "Blit destination",
                                               destination);
                if (!ok)
                    break;
                RenderTexture* target = destination != nullptr && destination->Is<RenderTexture>()
                                            ? static_cast<RenderTexture*>(destination)
                                            : nullptr;
                if (c->material != nullptr)
                {
                    if (g_Hooks.blitWithMaterial != nullptr)
                        g_Hooks.blitWithMaterial(context, source, target, *c->material, c->shader, c->pass,
                                                 c->blitFlags);
                }
                else if (g_Hooks.blit != nullptr)
                    g_Hooks.blit(context, source, target);
                // The hooks receive the destination to render into, so a blit counts as a target
                // change and the saved targets are set again at the end.
                targetsChanged = true;
                break;
            }
            case kRenderCommandClearRenderTarget:
            {
                auto* c = reinterpret_cast<ClearRenderTargetCommand*>(payload);
                device.Clear(c->flags, c->color, c->depth, int(c->stencil));
                break;
            }
            case kRenderCommandGetTemporaryRT:
            {
                auto* c = reinterpret_cast<GetTemporaryRTCommand*>(payload);
                Texture* t = nullptr;
                // The texture itself was taken in Prepare; here it is only published under its
                // name for the shaders that follow. The null test is needed because name -1
                // resolves successfully without a texture.
                if (ResolveRenderTarget(0, &c->nameID, "Temporary Render Target", t) && t != nullptr &&
                    t->Is<RenderTexture>())
                    static_cast<RenderTexture*>(t)->SetTextureProperty(context.properties, c->nameID);
                break;
            }
            case kRenderCommandSetGlobalVector:
            {
                int32_t name;
                float v[4];
                std::memcpy(&name, payload, 4);
                std::memcpy(v, payload + 4, 16);
                // Names from 0x40000000 to 0x7FFFFFFF denote built-in vectors with the index in
                // the low 30 bits: 0x40000005 is vector 5. They go to the device's built-in
                // values, and an index past the table is ignored. Other names go to the context's
                // sheet.
                if (uint32_t(name) >= 0x40000000u && uint32_t(name) <= 0x7FFFFFFFu)
                {
                    const int index = int(uint32_t(name) & 0x3FFFFFFFu);
                    if (index < kBuiltinVectorCount)
                        device.GetBuiltinValues().vectors[index] = Vector4f(v[0], v[1], v[2], v[3]);
                }
                else
                    context.properties.SetVector(name, v);
                break;
            }
            case kRenderCommandSetGlobalMatrix:
            {
                int32_t name;
                std::memcpy(&name, payload, 4);
                Matrix4x4f m;
                std::memcpy(m.m_Data, payload + 4, 64);
                // Same scheme for matrices, in the range 0x80000000 to 0xBFFFFFFF: 0x80000002 is
                // matrix 2. These names are negative as int32_t, hence the comparison on the
                // unsigned value.
                if (uint32_t(name) >= 0x80000000u && uint32_t(name) <= 0xBFFFFFFFu)
                {
                    const int index = int(uint32_t(name) & 0x3FFFFFFFu);
                    if (index < kBuiltinMatrixCount)
                        device.GetBuiltinValues().matrices[index] = m;
                }
                else
                    context.properties.SetMatrix(name, m.m_Data);
                break;
            }
            case kRenderCommandSetShadowSamplingMode:
            {
                auto* c = reinterpret_cast<SetShadowSamplingModeCommand*>(payload);
                Texture* t = c->texture;
                // Resolution can succeed with no texture at all, so null and type are tested as
                // well before the cast.
                if (!ResolveRenderTarget(c->target.builtinType, &c->target.nameID, "Shadowmap", t) || t == nullptr ||
                    !t->Is<RenderTexture>())
                    break;
                auto* rt = static_cast<RenderTexture*>(t);
                if (rt->GetColorFormat() != kShadowMapFormat)
                    break;
                rt->SetSamplerCompareMode(c->mode);
                shadowMap = rt;
                shadowMapFilter = rt->GetSettings().m_FilterMode;
                if (c->mode == 1)
                    rt->SetFilterMode(0);
                break;
            }
            case kRenderCommandIssuePluginEvent:
            {
                auto* c = reinterpret_cast<IssuePluginEventCommand*>(payload);
                device.IssuePluginEvent(c->callback, c->eventID);
                break;
            }
            case kRenderCommandReleaseTemporaryRT:
                // Temporaries live until the camera's clean-up.
                break;
            default:
                // Floats, buffers, textures and arrays arrive here and end up in the context's
                // sheet. Vectors and matrices have their own cases above because of the built-in
                // names.
                ApplyPropertyCommand(id, payload, context.properties, false);
                break;
            }
            return true;
        });

    // Done after the walk, so that the draws recorded after the command still sample with the
    // changed mode.
    if (shadowMap != nullptr)
    {
        static_cast<RenderTexture*>(shadowMap)->SetSamplerCompareMode(0);
        shadowMap->SetFilterMode(shadowMapFilter);
    }
    // Restores the saved surfaces themselves and not just textures, which also covers a camera
    // that was drawing to the back buffer, where there is no render texture to name.
    if (targetsChanged)
        RenderTexture::SetActiveTargets(savedCount, savedColors, savedDepth, savedTextures[0], 0, savedFace, 0, 0);
    g_Executing.store(savedExecuting);
}

// Shared by Execute, which writes to the context's sheet, and by the shadow replay, which writes
// to the sheet it is given. True means the id was one of the global-value commands, even if
// nothing was set; both callers ignore the result.
bool RenderingCommandBuffer::ApplyPropertyCommand(uint32_t id, uint8_t* payload, ShaderPropertySheet& sheet,
                                                  bool shadowReplay)
{
    // The global-value payloads all begin with the 32-bit name, and simple values follow at offset
    // 4. They are copied out with memcpy because the bytes are raw stream data and not objects of
    // the value's type.
    int32_t name;
    std::memcpy(&name, payload, 4);
    switch (id)
    {
    case kRenderCommandSetGlobalFloat:
    {
        float v;
        std::memcpy(&v, payload + 4, 4);
        sheet.SetFloat(name, v);
        return true;
    }
    case kRenderCommandSetGlobalVector:
    {
        float v[4];
        std::memcpy(v, payload + 4, 16);
        sheet.SetVector(name, v);
        return true;
    }
    case kRenderCommandSetGlobalMatrix:
    {
        float m[16];
        std::memcpy(m, payload + 4, 64);
        sheet.SetMatrix(name, m);
        return true;
    }
    case kRenderCommandSetGlobalBuffer:
    {
        int32_t buffer;
        std::memcpy(&buffer, payload + 4, 4);
        sheet.SetBuffer(name, uint32_t(buffer));
        return true;
    }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        // Counted payloads have an 8-byte head, name then element count, and the elements follow
        // without gaps. Three vectors thus take 3 * 16 = 48 bytes from offset 8.
        int32_t count;
        std::memcpy(&count, payload + 4, 4);
        const int type = id == kRenderCommandSetGlobalFloatArray    ? kShaderPropFloat
                         : id == kRenderCommandSetGlobalVectorArray ? kShaderPropVector
                                                                    : kShaderPropMatrix;
        const size_t element = id == kRenderCommandSetGlobalFloatArray    ? 4
                               : id == kRenderCommandSetGlobalVectorArray ? 16
                                                                          : 64;
        sheet.SetArray(name, type, payload + 8, element, size_t(count));
        return true;
    }
    case kRenderCommandSetGlobalTexture:
    {
        auto* c = reinterpret_cast<SetGlobalTextureCommand*>(payload);
        Texture* t = c->texture;
        // Type -1 skips the resolution and uses just the texture Prepare found by instance id.
        // When resolution fails, the warning is already out and the sheet keeps its earlier value.
        if (c->target.builtinType != -1 &&
            !ResolveRenderTarget(c->target.builtinType, &c->target.nameID, "SetGlobalTexture", t))
            return true;
        // A null texture sets nothing, so the property stays as it was. Otherwise the sheet gets
        // the texture's id together with its size and texel size.
        if (t != nullptr)
        {
            const Vector2f texel = t->GetTexelSize();
            sheet.SetTextureFromTextureID(c->nameID, int(t->GetTextureID()), t->GetDataWidth(), t->GetDataHeight(),
                                          texel.x, texel.y);
        }
        return true;
    }
    default:
        (void)shadowReplay;
        return false;
    }
}

// Replays only the commands that influence shader properties, without drawing or changing targets.
// It reads textures found by Prepare and the list of temporaries, so it belongs between Prepare
// and CleanupAfterExecution.
void RenderingCommandBuffer::ApplyPropertyCommands(ShaderPropertySheet& properties)
{
    // Buffers take part only after SetShadowReplay(true); for others the sheet is not touched.
    if (m_Stream.used == 0 || m_ShadowReplay == 0)
        return;
    Walk(
        [&](uint32_t id, uint8_t* payload, uint64_t)
        {
            switch (id)
            {
            case kRenderCommandSetRenderTarget:
            {
                auto* c = reinterpret_cast<SetRenderTargetCommand*>(payload);
                Texture* t = c->texture;
                // No target is bound here and the resolved texture is dropped; what remains of the
                // call is the warning for a target that cannot be found.
                ResolveRenderTarget(c->target.builtinType, &c->target.nameID, "SetRenderTarget", t);
                break;
            }
            case kRenderCommandSetRenderTargetMulti:
            {
                auto* c = reinterpret_cast<SetRenderTargetMultiCommand*>(payload);
                // Only the first color is looked up in this replay; the other colors and the depth
                // buffer are not examined.
                Texture* t = c->colorTextures[0];
                ResolveRenderTarget(c->colorBuiltinTypes[0], &c->colorNameIDs[0], "SetRenderTarget color buffer", t);
                break;
            }
            case kRenderCommandGetTemporaryRT:
            {
                auto* c = reinterpret_cast<GetTemporaryRTCommand*>(payload);
                Texture* t = nullptr;
                // Mirrors the case in Execute, but binds the temporary texture into the caller's
                // sheet instead of the context's.
                if (ResolveRenderTarget(0, &c->nameID, "Temporary Render Target", t) && t != nullptr &&
                    t->Is<RenderTexture>())
                    static_cast<RenderTexture*>(t)->SetTextureProperty(properties, c->nameID);
                break;
            }
            default:
                // Draws, blits and clears also come this way. ApplyPropertyCommand returns false
                // for them without touching the sheet, which is how this replay leaves them out.
                ApplyPropertyCommand(id, payload, properties, true);
                break;
            }
            return true;
        });
}
