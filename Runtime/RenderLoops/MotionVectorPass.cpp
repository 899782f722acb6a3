/*
 * Draws a camera's screen motion into a temporary texture and hands that texture to later shaders.
 * RenderMotionVectors checks its preconditions, writes the camera motion with one full-screen
 * quad, then has BuildMotionVectorEntries pick the opaque records that need a draw of their own.
 * The entries are sorted on a job, cut into ranges and drawn by MotionVectorJob, one scratch
 * record per range. The jobs share one MotionVectorLoop through raw pointers, but each has its own
 * pass context for the per-object properties. The context's node queue and opaque list must be
 * filled before the pass runs.
 */
#include "Runtime/RenderLoops/MotionVectorPass.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
constexpr int kMotionVectorFormat = 13; // two-channel half float
// Floor on the range size: 128 entries or fewer make a single job, whatever the worker count.
constexpr int kMinEntriesPerJob = 128;
// Sizes the stack arrays in RenderMotionVectors and is also the limit passed to
// ComputeMotionVectorJobRanges; the two must stay equal or the ranges could overrun the arrays.
constexpr int kMaxJobs = 64;

struct MotionIDs
{
    int hasLastPositionData, forceNoMotion, motionVectorDepthBias, previousVP, nonJitteredVP, previousM, texture;
};

const MotionIDs& MotionPropertyIDs()
{
    // Filled by position, so the names must keep the order of the MotionIDs fields; swapping two
    // would send values to the wrong shader property without a compile error. A function-local
    // static is built once even if several jobs arrive here together.
    static const MotionIDs ids{PropertyNameToID("_HasLastPositionData"), PropertyNameToID("_ForceNoMotion"),
                               PropertyNameToID("_MotionVectorDepthBias"), PropertyNameToID("_PreviousVP"),
                               PropertyNameToID("_NonJitteredVP"), PropertyNameToID("_PreviousM"),
                               PropertyNameToID("_CameraMotionVectorsTexture")};
    return ids;
}

int MotionMode(const RenderNode& node)
{
    return int((node.flags & kMotionVectorsMask) >> kMotionVectorsShift);
}

// A node with this bit passes the movement test in BuildMotionVectorEntries even when its
// transform stands still, since skinned vertices can move without it.
bool HasLastPositionData(const RenderNode& node)
{
    return (node.flags & kSkinnedMotionVectorsBit) != 0;
}

bool SameTransform(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares element by element with an absolute tolerance: a translation that changed by
    // 0.000005 counts as standing still, one that changed by 0.00002 as a move.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > 1e-5f)
            return false;
    return true;
}

// The hidden material of the motion-vector shader, made once per shader.
Material* HiddenMaterial(Shader* shader)
{
    // The cache holds instance IDs, not pointers, so each call looks the material up again and
    // makes a new one if the lookup or the type check fails. A different shader also misses the
    // cache.
    static int32_t s_Shader = 0;
    static int32_t s_Material = 0;
    Object* existing = s_Shader == shader->GetInstanceID() ? DereferenceInstanceID(s_Material) : nullptr;
    if (existing != nullptr && existing->Is<Material>())
        return static_cast<Material*>(existing);
    Material* material = Material::CreateMaterial(shader, 61);
    s_Shader = shader->GetInstanceID();
    // A failed creation stores 0 and returns null, which makes RenderMotionVectors give up before
    // it has allocated a texture.
    s_Material = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// State shared by the sort job and the draw jobs of one pass. Entries refer to records by index,
// so the records must keep their order once the entries exist; the sort moves entries only.
struct MotionVectorLoop
{
    RenderLoopContext* context = nullptr;
    dynamic_array<RenderObjectRecord> records{kMemTempJobAlloc};
    dynamic_array<MotionVectorEntry> entries{kMemTempJobAlloc};
};

// One draw job's input: a slice of the entries and a pass context of its own. It is built with
// placement new in an aligned block, so Release has to run the destructor by hand and free the
// block under the label it was allocated with.
struct MotionVectorScratch : GfxAsyncJobRecord
{
    MotionVectorLoop* loop = nullptr;
    RenderLoopContext* context = nullptr;
    ShaderPassContext passContext;
    int first = 0, end = 0;
    void Release() override
    {
        // Gives back the reference taken when the scratch was set up. This must happen before the
        // destructor call, and no member may be touched after the free.
        if (context != nullptr)
            context->ReleaseReference();
        context = nullptr;
        this->~MotionVectorScratch();
        FreeWithLabel(this, kMemTempJobAlloc);
    }
};

void MotionVectorJob(GfxAsyncJobRecord* record, void* userData)
{
    MotionVectorScratch& s = *static_cast<MotionVectorScratch*>(record);
    MotionVectorLoop& loop = *s.loop;
    RenderNodeQueue& queue = *s.context->nodeQueue;
    DrawBatcher batcher(nullptr, queue, false, false);
    ShaderPropertySheet& sheet = s.passContext.properties;
    for (int e = s.first; e < s.end; ++e)
    {
        const MotionVectorEntry& entry = loop.entries[size_t(e)];
        const RenderObjectRecord& object = loop.records[size_t(entry.recordIndex)];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        // Whatever the batcher still holds belongs to the previous entry, so it has to go out
        // before the LOD fade, the front-face sign and the sheet change for this one.
        batcher.Flush();
        // Only the sign of the fade is passed on: 0.3 becomes 1, -0.3 becomes -1 and 0 stays 0.
        SetLODFade(batcher, node.lodFade > 0 ? 1.0f : (node.lodFade < 0 ? -1.0f : 0.0f));
        SetFrontFaceSign(batcher.GetDevice(), (node.transformType & 4) != 0);
        const bool lastPosition = HasLastPositionData(node);
        SetMotionVectorDrawProperties(sheet, node, entry);
        batcher.DrawSingle(s.passContext, *entry.material, entry.shader, entry.pass, entry.passIndex,
                           object.nodeIndex, object.subsetIndex, lastPosition);
    }
    batcher.Flush();
    if (userData != nullptr)
        *static_cast<int*>(userData) += batcher.GetDrawCount();
}
} // namespace

void SetMotionVectorDrawProperties(ShaderPropertySheet& sheet, const RenderNode& node, const MotionVectorEntry& entry)
{
    const MotionIDs& ids = MotionPropertyIDs();
    // All six properties are written every time because MotionVectorJob reuses one sheet for its
    // whole range; a skipped write would leave the previous object's value in place.
    sheet.SetFloat(ids.hasLastPositionData, HasLastPositionData(node) ? 1.0f : 0.0f);
    sheet.SetFloat(ids.forceNoMotion, MotionMode(node) == 2 ? 1.0f : 0.0f);
    sheet.SetFloat(ids.motionVectorDepthBias, -0.001f);
    sheet.SetMatrix(ids.nonJitteredVP, entry.nonJitteredViewProjection.m_Data);
    sheet.SetMatrix(ids.previousVP, entry.previousViewProjection.m_Data);
    sheet.SetMatrix(ids.previousM, entry.previousModel.m_Data);
}

Matrix4x4f GetNonJitteredViewProjection(const Matrix4x4f& nonJitteredProjection, const Matrix4x4f& worldToCamera)
{
    // Works on a copy because the device conversion changes the matrix it is given. Without a
    // device the projection is used as it came.
    Matrix4x4f device = nonJitteredProjection;
    if (IsGfxDevicePresent())
        GetGfxDevice().CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesOpenGLTextureCoords, false);
    Matrix4x4f out;
    MultiplyMatrices4x4(device, worldToCamera, out);
    return out;
}

int FindMotionVectorPass(Shader* shader)
{
    // A null shader, a shader without a runtime form and an active sub-shader index out of range
    // all give -1, so BuildMotionVectorEntries can pass a null shader here. If several passes
    // match, the first one wins.
    ShaderLab::RuntimeShader* r = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (r == nullptr || r->activeSubShader < 0 || r->activeSubShader >= int(r->subShaders.size()))
        return -1;
    const ShaderLab::SubShader& sub = *r->subShaders[size_t(r->activeSubShader)];
    for (size_t i = 0; i < sub.passes.size(); ++i)
        if (sub.passes[i]->state.lightMode == ShaderLab::kLightModeMotionVectors)
            return int(i);
    return -1;
}

void BuildMotionVectorEntries(const dynamic_array<RenderObjectRecord>& records, RenderNodeQueue& queue,
                              SharedMaterialData* defaultMaterial, Shader* defaultShader,
                              ShaderLab::Pass* defaultPass, int defaultPassIndex, const MotionVectorCameraData& camera,
                              dynamic_array<MotionVectorEntry>& out)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        const RenderObjectRecord& record = records[i];
        const RenderNode& node = queue.GetNode(int(record.nodeIndex));
        const int mode = MotionMode(node);
        if (mode == 0)
            continue;
        // A slot beyond the node's material array counts as having no material of its own, and the
        // entry then falls back to the defaults.
        SharedMaterialData* own = node.materials != nullptr && record.materialSlot < node.materialCount
                                      ? node.materials[record.materialSlot].sharedData
                                      : nullptr;
        Shader* ownShader = own != nullptr ? own->shader : nullptr;
        const int ownPass = FindMotionVectorPass(ownShader);
        // A record is skipped only if all four hold: no last-position data, no motion pass of its
        // own, equal matrices and a mode other than 2. The full-screen pass has already written
        // the camera motion for its pixels. A mode 1 node that moved by 0.5 is kept, and so is a
        // still one whose shader has a motion pass.
        if (!HasLastPositionData(node) && ownPass < 0 && SameTransform(node.worldMatrix, node.prevWorldMatrix) &&
            mode != 2)
            continue;
        MotionVectorEntry entry;
        // The defaults go in first and are replaced as a set: material, shader, pass and pass
        // index must belong together because the job hands all four to one DrawSingle call.
        entry.material = defaultMaterial;
        entry.shader = defaultShader;
        entry.pass = defaultPass;
        entry.passIndex = defaultPassIndex;
        if (ownPass >= 0)
        {
            // No checks are needed before indexing: a non-negative ownPass means
            // FindMotionVectorPass has already tested the runtime shader and its active
            // sub-shader.
            ShaderLab::RuntimeShader* r = ownShader->GetRuntimeShader();
            entry.material = own;
            entry.shader = ownShader;
            entry.pass = r->subShaders[size_t(r->activeSubShader)]->passes[size_t(ownPass)];
            entry.passIndex = ownPass;
        }
        if (entry.material == nullptr || entry.pass == nullptr)
            continue;
        // Index into records, not the node index. Each record yields at most one entry, so it is
        // also a unique tie-breaker for the sort.
        entry.recordIndex = int32_t(i);
        entry.previousViewProjection = camera.previousViewProjection;
        entry.previousModel = node.prevWorldMatrix;
        entry.nonJitteredViewProjection = camera.nonJitteredViewProjection;
        out.push_back(entry);
    }
}

int ComputeMotionVectorJobRanges(int entries, int workers, int* firsts, int* ends, int maxJobs)
{
    const int count = std::max(1, workers);
    // The + 1 rounds up so that count ranges cover the whole list. 1000 entries on 4 workers give
    // 1000 / 4 + 1 = 251 per job: 0-251, 251-502, 502-753 and 753-1000. 100 entries give max(128,
    // 26) = 128 and the single range 0-100.
    const int per = std::max(kMinEntriesPerJob, entries / count + 1);
    int n = 0;
    // The n == 0 clause makes an empty list yield one empty range, 0-0, so there is still one job
    // to submit.
    for (int start = 0; n < maxJobs && (start < entries || n == 0); start += per)
    {
        firsts[n] = start;
        ends[n] = std::min(entries, start + per);
        ++n;
    }
    return n;
}

void RenderMotionVectors(RenderLoopContext& context, const MotionVectorCameraData& camera, MotionVectorStats* stats)
{
    const uint32_t wanted = kDepthTextureModeDepth | kDepthTextureModeMotionVectors;
    // Both mode bits are required: a mask of 4 alone is turned away, 5 or 7 passes.
    if ((camera.depthTextureMode & wanted) != wanted || !IsGfxDevicePresent() || context.nodeQueue == nullptr ||
        context.loop == nullptr)
        return;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !GetGraphicsCaps().renderTextureFormatSupport[kMotionVectorFormat])
        return;
    Object* o = DereferenceInstanceID(settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors)
                                          .GetShaderInstanceID());
    Shader* shader = o != nullptr && o->Is<Shader>() ? static_cast<Shader*>(o) : nullptr;
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The full-screen step picks pass 1 or 2 by number, hence the demand for at least three
    // passes.
    if (runtime == nullptr || !shader->IsSupported() || runtime->activeSubShader < 0 ||
        runtime->activeSubShader >= int(runtime->subShaders.size()) ||
        runtime->subShaders[size_t(runtime->activeSubShader)]->passes.size() < 3)
        return;
    Material* material = HiddenMaterial(shader);
    const int defaultPassIndex = FindMotionVectorPass(shader);
    if (material == nullptr || defaultPassIndex < 0)
        return;
    // This reference keeps the shared data alive while entries hold a raw pointer to it; each exit
    // below has to release it.
    SharedMaterialData* materialData = material->AcquireSharedMaterialData();
    if (materialData == nullptr)
        return;
    ShaderLab::Pass* defaultPass =
        runtime->subShaders[size_t(runtime->activeSubShader)]->passes[size_t(defaultPassIndex)];

    // Target: the camera target's size and depth unless it is multisampled.
    RenderTexture* target = camera.currentTarget;
    // When depth is shared the size must come from the same target, because colour and depth are
    // bound together. With no target, or one of 2 or more samples, the camera's pixel size is
    // used.
    const bool shareDepth = target != nullptr && target->GetAntiAliasing() < 2;
    const int width = shareDepth ? target->GetWidth() : camera.pixelWidth;
    const int height = shareDepth ? target->GetHeight() : camera.pixelHeight;
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(width, height, shareDepth ? 0 : 2, kMotionVectorFormat, 0, 1);
    if (texture == nullptr || !texture->Create())
    {
        if (texture != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
        materialData->ReleaseReference();
        return;
    }
    texture->SetName("Camera MotionVectorsTexture");
    // From here on the texture belongs to the loop: ReleaseCameraRenderLoopTargets returns it to
    // the buffer manager, so this function must not.
    SetBuiltinRenderTexture(*context.loop, kBuiltinMotionVectorsTexture, texture);
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderSurfaceBase* depth = shareDepth && target->GetDepthSurface() != nullptr ? target->GetDepthSurface()
                                                                                   : texture->GetDepthSurface();
    RenderTexture::SetActiveTargets(1, &color, depth, texture, 0, -1, 0, 0);

    ShaderPassContext& passContext = GetDefaultPassContext();
    const MotionIDs& ids = MotionPropertyIDs();
    {
        // The quad needs matrices of its own, so the device's three are kept here and put back
        // after it.
        const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(),
                         projection = device.GetProjectionMatrix();
        LoadFullScreenOrthoMatrix(device, -1.0f, camera.farPlane);
        device.SetWorldMatrix(Matrix4x4f::identity);
        material->SetMatrix(ids.previousVP, camera.previousViewProjection.m_Data);
        material->SetMatrix(ids.nonJitteredVP, camera.nonJitteredViewProjection.m_Data);
        const int pass = shareDepth ? 1 : 2;
        if (material->SetPass(pass, passContext) != nullptr)
        {
            // The quad spans 0 to 1 in x and y. With a near plane of 0.3 it lies at z = -0.3, a
            // distance inside the -1 to farPlane range set above.
            const float z = -camera.nearPlane;
            device.ImmediateBegin(2);
            device.ImmediateTexCoordAll(0, 0, 0);
            device.ImmediateVertex(0, 0, z);
            device.ImmediateTexCoordAll(0, 1, 0);
            device.ImmediateVertex(0, 1, z);
            device.ImmediateTexCoordAll(1, 1, 0);
            device.ImmediateVertex(1, 1, z);
            device.ImmediateTexCoordAll(1, 0, 0);
            device.ImmediateVertex(1, 0, z);
            device.ImmediateEnd();
        }
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }

    MotionVectorLoop* loop = NewWithLabel<MotionVectorLoop>(kMemTempJobAlloc);
    loop->context = &context;
    // A copy, so the record indices in the entries don't depend on later changes to the context's
    // opaque list.
    loop->records.assign(context.opaque.begin(), context.opaque.end());
    BuildMotionVectorEntries(loop->records, *context.nodeQueue, materialData, shader, defaultPass, defaultPassIndex,
                             camera, loop->entries);
    struct SortData
    {
        MotionVectorLoop* loop;
        static void Run(void* user)
        {
            MotionVectorLoop& l = *static_cast<SortData*>(user)->loop;
            // Motion-vector order: by material, then pass, then the record.
            SortRenderObjects(l.entries.begin(), l.entries.end(),
                              [](const MotionVectorEntry& a, const MotionVectorEntry& b)
                              {
                                  // Comparing addresses only serves to bring equal materials
                                  // together; the order between different materials has no
                                  // meaning.
                                  if (a.material != b.material)
                                      return a.material < b.material;
                                  if (a.passIndex != b.passIndex)
                                      return a.passIndex < b.passIndex;
                                  return a.recordIndex < b.recordIndex;
                              });
        }
    } sortData{loop};
    JobFence sortFence;
    // The job works on sortData, which lives on this stack frame, and on loop, so the fence must
    // be synced before either goes away.
    ScheduleJob(sortFence, &SortData::Run, &sortData);

    int firsts[kMaxJobs], ends[kMaxJobs];
    // Reading the size while the sort may still be running is allowed because sorting changes the
    // order of the entries, not their number.
    const int jobs =
        ComputeMotionVectorJobRanges(int(loop->entries.size()), int(GetJobWorkerCount()), firsts, ends, kMaxJobs);
    GfxAsyncJobRecord* records[kMaxJobs];
    for (int j = 0; j < jobs; ++j)
    {
        void* block =
            AllocateAligned(sizeof(MotionVectorScratch), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
        auto* scratch = new (block) MotionVectorScratch();
        // One reference per scratch, matched by the one dropped in its Release, since the job
        // reaches the node queue through the context.
        context.AddRef();
        scratch->context = &context;
        scratch->loop = loop;
        scratch->passContext = passContext;
        scratch->first = firsts[j];
        scratch->end = ends[j];
        records[j] = scratch;
    }
    int draws = 0;
    device.SetViewMatrix(context.parameters.worldToCamera);
    device.ExecuteAsync(jobs, &MotionVectorJob, records, &draws, sortFence);
    SyncJobFence(sortFence);
    if (stats != nullptr)
    {
        stats->ran = true;
        stats->entries = int(loop->entries.size());
        stats->draws = draws;
        stats->ownDepth = !shareDepth;
    }
    DeleteObjectWithLabel(loop, kMemTempJobAlloc);
    materialData->ReleaseReference();

    RenderTexture::SetActive(camera.currentTarget);
    // Set on the default pass context only now, after the scratches took their copies and the
    // camera's target is active again, so the texture is not offered for reading while it is being
    // drawn into.
    texture->SetTextureProperty(passContext.properties, ids.texture);
}
