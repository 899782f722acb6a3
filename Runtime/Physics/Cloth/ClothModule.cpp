/*
 * Keeps one link per cloth to the renderer it drives, and uses those links to carry vertices from
 * skinning through the simulation to drawing. A frame starts in ClothPlayerLoopHook: SimulateCloth
 * skins the linked renderers into their links' arrays, pushes them into the cloths and steps the
 * scene, and FinishClothFrame then hands the boxes over. The scene pointer, the links and the list
 * of handled renderers are file-wide state without locks of their own, so the order of the steps
 * matters. The scene is made on the first GetClothScene call that finds a physics SDK, and is
 * released again once a frame finds it without cloths.
 */
#include "Runtime/Physics/Cloth/ClothModule.h"

// Sections: module state; the renderers skinned for cloth; the interface;
// the per-frame steps; registration.

#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Physics/Cloth/Cloth.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"

// ---- module state ----
namespace
{
ClothModule* g_ClothModule = nullptr;
ClothScene* g_ClothScene = nullptr;
// Zero means that no frame time has been taken yet, so the next one is used unblended.
float g_SmoothedStepTime = 0;
// Renderers skinned in the current frame. SkinForCloth fills the list, TakeClothBounds reads it
// and FinishClothFrame empties it.
dynamic_array<SkinnedMeshRenderer*> g_ClothRenderers(kMemPhysics);
CompletionTask g_ClothCompletionTask;
uint64_t g_BoundsTakenCount = 0;

constexpr int kClothHookSlot = 70;

// Ties a cloth to its renderer and owns the vertex array that the skinning job writes, the cloth
// reads and writes back, and the renderer's pass draws.
struct ClothRendererLink
{
    Zazav::Cloth* cloth = nullptr;
    // The lasting reference to the renderer. The pointer below is looked up from it again on each
    // PrepareClothSkin, so a renderer that has gone is found as null there.
    int32_t rendererId = 0;
    SkinnedMeshRenderer* renderer = nullptr;
    dynamic_array<uint8_t> vertices{kMemPhysics};
    int stride = 0;
    int positionOffset = 0;
    // Negative when the skinned vertices carry no normals; PushClothSkin then passes null for
    // them.
    int normalOffset = -1;
    SkinMeshInfo* pending = nullptr;
    JobFence fence;
};
// Owns the links: AttachClothRenderer allocates them, and both it and DetachClothRenderer delete
// them.
std::vector<ClothRendererLink*> g_Links;

ClothRendererLink* FindLink(const Zazav::Cloth& cloth)
{
    for (ClothRendererLink* l : g_Links)
        if (l->cloth == &cloth)
            return l;
    return nullptr;
}

// Looks the id up anew and checks the type, so neither a vanished object nor one of another class
// is used as a renderer.
SkinnedMeshRenderer* LiveRenderer(const ClothRendererLink& link)
{
    Object* o = DereferenceInstanceID(link.rendererId);
    return o != nullptr && o->Is<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(o) : nullptr;
}

void DeformForCloth(void* userData)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(userData));
}

struct ClothLockScope
{
    ClothLockScope() { LockCloth(); }
    ~ClothLockScope() { UnlockCloth(); }
    ClothLockScope(const ClothLockScope&) = delete;
    ClothLockScope& operator=(const ClothLockScope&) = delete;
};

bool DeviceUsable()
{
    return IsGfxDevicePresent() && GetGfxDevice().IsValidState();
}
} // namespace

ClothScene* GetExistingClothScene()
{
    return g_ClothScene;
}

float GetClothSmoothedStepTime()
{
    return g_SmoothedStepTime;
}

void ResetClothSmoothedStepTime()
{
    g_SmoothedStepTime = 0;
}

// ---- the renderers skinned for cloth ----
void AttachClothRenderer(Zazav::Cloth& cloth, SkinnedMeshRenderer& renderer)
{
    // A renderer refers to one cloth: the newest.
    for (size_t i = 0; i < g_Links.size();)
        if (g_Links[i]->rendererId == renderer.GetInstanceID() && g_Links[i]->cloth != &cloth)
        {
            delete g_Links[i];
            g_Links.erase(g_Links.begin() + long(i));
        }
        else
            ++i;
    // A cloth that already has a link keeps it and only changes the renderer id, so there is never
    // a second link for the same cloth.
    ClothRendererLink* link = FindLink(cloth);
    if (link == nullptr)
    {
        link = new ClothRendererLink();
        link->cloth = &cloth;
        g_Links.push_back(link);
    }
    link->rendererId = renderer.GetInstanceID();
}

// Also takes the link's renderer out of the current frame's list, so TakeClothBounds does not
// visit it afterwards. It stops at the first match because a cloth has at most one link; a cloth
// without one is left alone.
void DetachClothRenderer(Zazav::Cloth& cloth)
{
    for (size_t i = 0; i < g_Links.size(); ++i)
        if (g_Links[i]->cloth == &cloth)
        {
            ClothRendererLink* link = g_Links[i];
            g_Links.erase(g_Links.begin() + long(i));
            for (size_t r = 0; r < g_ClothRenderers.size();)
                if (g_ClothRenderers[r] == link->renderer)
                    g_ClothRenderers.erase(g_ClothRenderers.begin() + r);
                else
                    ++r;
            delete link;
            return;
        }
}

Zazav::Cloth* GetRendererCloth(const SkinnedMeshRenderer& renderer)
{
    for (ClothRendererLink* l : g_Links)
        if (l->rendererId == renderer.GetInstanceID())
            return l->cloth;
    return nullptr;
}

// The stride is written whenever a link exists, even if the result is null because nothing has
// been skinned yet. The pointer goes into the link's own array, so it holds only until that array
// is resized or the link is deleted.
const uint8_t* GetClothVertexArray(const SkinnedMeshRenderer& renderer, int* stride)
{
    for (ClothRendererLink* l : g_Links)
        if (l->rendererId == renderer.GetInstanceID())
        {
            if (stride != nullptr)
                *stride = l->stride;
            return l->vertices.empty() ? nullptr : l->vertices.data();
        }
    return nullptr;
}

namespace
{
// The skin record of a link's renderer, writing into the link's array; null
// when the renderer, its mesh or its cloth is not there or not enabled.
SkinMeshInfo* PrepareClothSkin(ClothRendererLink& link)
{
    link.renderer = LiveRenderer(link);
    SkinnedMeshRenderer* r = link.renderer;
    Mesh* mesh = r != nullptr ? r->GetMesh() : nullptr;
    if (mesh == nullptr || !r->GetEnabled() || !link.cloth->GetEnabled())
        return nullptr;
    SkinMeshInfo* info = r->PrepareSkin(kSkinKeepNoDeviceBuffer);
    if (info == nullptr)
        return nullptr;
    // The record is already allocated here, so leaving early has to free it.
    if (info->sourceVertices == nullptr || info->vertexCount <= 0)
    {
        SkinMeshInfo::Free(info);
        return nullptr;
    }
    const VertexData& vd = mesh->GetVertexData();
    link.stride = info->outputStride;
    link.positionOffset = vd.GetChannel(kShaderChannelVertex).offset;
    link.normalOffset = info->hasNormals ? info->normalOffset : -1;
    // The size can change with the mesh, and a resize may move the storage. The output pointer is
    // therefore taken afterwards, and offsets rather than pointers are kept in the link.
    link.vertices.resize_uninitialized(size_t(info->vertexCount) * size_t(info->outputStride));
    info->outputVertices = link.vertices.data();
    if (info->boneCount == 0 && info->matrixCapacity >= 1)
    {
        // No bones: the cloth still wants world-sized positions in the
        // root's orientation.
        Transform* root = r->GetActualRootBone();
        Matrix3x3f scale;
        if (root != nullptr)
            root->GetWorldScaleMatrix(scale);
        else
            scale.SetIdentity();
        // Only the upper 3x3 part is replaced by the root's scale; the rest of the matrix stays
        // identity, so no translation is added. Without a root the scale is identity as well.
        info->boneMatrices[0].SetIdentity();
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                info->boneMatrices[0].Get(row, c) = scale.Get(row, c);
        info->applyScaleMatrix = true;
    }
    info->meshData = mesh->AcquireSharedMeshData();
    return info;
}

// Turns the stored offsets into pointers to the first position and normal; the cloth walks on from
// there by the stride. Tangents are not passed.
void PushClothSkin(ClothRendererLink& link, bool writeBackNow)
{
    ICloth* module = GetICloth();
    if (module == nullptr)
        return;
    uint8_t* base = link.vertices.data();
    module->SetSkinnedVertices(*link.cloth, base + link.positionOffset,
                               link.normalOffset >= 0 ? base + link.normalOffset : nullptr, nullptr, link.stride,
                               writeBackNow);
}
} // namespace

// Runs in two passes: all jobs are scheduled before the first is waited for, so the meshes deform
// in parallel, while the pushes into the cloths stay on the calling thread in link order.
void SkinForCloth(dynamic_array<SkinnedMeshRenderer*>& handled)
{
    std::vector<ClothRendererLink*> started;
    for (ClothRendererLink* link : g_Links)
    {
        SkinMeshInfo* info = PrepareClothSkin(*link);
        if (info == nullptr)
            continue;
        link->pending = info;
        ScheduleJob(link->fence, &DeformForCloth, info);
        started.push_back(link);
    }
    for (ClothRendererLink* link : started)
    {
        // The job writes the array that the next call hands to the cloth, so it has to be finished
        // first.
        SyncJobFence(link->fence);
        link->pending = nullptr;
        PushClothSkin(*link, false);
        handled.push_back(link->renderer);
    }
}

// Deforms on the calling thread instead of in a job, because the caller needs the vertices now.
// The write-back then puts the simulated positions over the freshly skinned ones without waiting
// for the next step.
void SkinClothMesh(SkinnedMeshRenderer& renderer)
{
    for (ClothRendererLink* link : g_Links)
    {
        if (link->rendererId != renderer.GetInstanceID())
            continue;
        SkinMeshInfo* info = PrepareClothSkin(*link);
        if (info == nullptr)
            return;
        DeformSkinnedMesh(*info);
        PushClothSkin(*link, true);
        return;
    }
}

void TakeClothBounds(const dynamic_array<SkinnedMeshRenderer*>& renderers)
{
    // The skinned pass draws the written-back vertices (GetClothVertexArray);
    // here the renderers only take their boxes.
    for (SkinnedMeshRenderer* r : renderers)
        for (ClothRendererLink* link : g_Links)
        {
            // Matches the renderer pointer found by this frame's PrepareClothSkin. A link without
            // vertices or without a kit cloth has no simulated box to give.
            if (link->renderer != r || link->vertices.empty() || link->cloth->GetKitCloth() == nullptr)
                continue;
            ++g_BoundsTakenCount;
            r->SetClothWorldBounds(AABB(link->cloth->GetBoundsCenter(), link->cloth->GetBoundsExtents()));
        }
}

uint64_t GetClothBoundsTakenCount()
{
    return g_BoundsTakenCount;
}

// ---- the interface ----
ClothScene* ClothModule::GetClothScene()
{
    if (g_ClothScene != nullptr)
        return g_ClothScene;
    // Without the SDK nothing is cached, so a later call tries again.
    if (GetPhysicsSDK() == nullptr)
        return nullptr;
    g_ClothScene = ClothScene::Create(Vector3f(0, 0, 0), &GetPhysicsJobDispatcher());
    // The physics manager's gravity is taken only here.
    if (PhysicsManager* m = GetPhysicsManager())
        g_ClothScene->setGravity(m->GetGravity());
    return g_ClothScene;
}

// Without a scene the value is not kept; a scene made later reads the physics manager's gravity
// itself.
void ClothModule::SetGravity(const Vector3f& gravity)
{
    if (g_ClothScene != nullptr)
        g_ClothScene->setGravity(gravity);
}

// The write-back has to follow the push, since it goes into the buffer that was just handed over.
void ClothModule::SetSkinnedVertices(Zazav::Cloth& cloth, void* positions, void* normals, void* tangents,
                                     int stride, bool writeBackNow)
{
    cloth.SetSkinnedVertices(positions, normals, tangents, stride);
    if (writeBackNow)
        cloth.WriteBackResults();
}

void ClothModule::Initialize()
{
    if (physx::PxPhysics* sdk = GetPhysicsSDK())
        RegisterClothFeature(*sdk);
    PlayerLoopHooks[kClothHookSlot] = &ClothPlayerLoopHook;
    // The skinned renderers' own pass takes the simulated vertices.
    SkinnedMeshRenderer::s_ClothVertices = &GetClothVertexArray;
    SkinnedMeshRenderer::s_ClothMeshChanged = &SkinClothMesh;
}

// Only drops the pointer and releases nothing, unlike ReleaseClothScene.
void ClothModule::ForgetClothScene()
{
    g_ClothScene = nullptr;
}

void ClothModule::ReleaseClothScene()
{
    ClothLockScope lock;
    if (g_ClothScene == nullptr)
        return;
    // This call does not wait; the release that follows blocks until the running solves are done.
    g_ClothScene->fetchResults(false);
    g_ClothScene->release();
    g_ClothScene = nullptr;
}

// ---- the per-frame steps ----
void ClothPlayerLoopHook()
{
    // A pass that draws nothing neither skins, steps nor writes back.
    if (!GetRenderThisPassFlag() || !DeviceUsable())
        return;
    SimulateCloth();
    FinishClothFrame();
}

// Smooths the frame time even when there is no scene, so a scene created later starts with a
// current value.
void SimulateCloth()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Weights the new frame time at 0.7 and the history at 0.3. With 0.02 stored and a frame of
    // 0.01, the result is 0.007 + 0.006 = 0.013.
    g_SmoothedStepTime = g_SmoothedStepTime == 0 ? dt : 0.7f * dt + 0.3f * g_SmoothedStepTime;
    if (g_ClothScene == nullptr)
        return;
    // Comes before the step, because the cloths take their skinned pose from this push.
    SkinForCloth(g_ClothRenderers);
    if (g_ClothScene->getNbCloths() == 0)
    {
        // Released under the cloth lock, as every release of the scene is,
        // so a cloth being destroyed never meets a half-released scene.
        ClothLockScope lock;
        g_ClothScene->release();
        g_ClothScene = nullptr;
        return;
    }
    StepClothScene(dt);
}

void StepClothScene(float dt)
{
    ClothScene* scene = g_ClothScene;
    if (scene == nullptr)
        return;
    // The frame's own time decides whether to step, but the smoothed time is what gets simulated.
    // A paused frame skips the solve and still writes back below, since the vertices have just
    // been skinned anew.
    if (GetPlayModeFlag() && dt > 0)
    {
        // The task starts with a reference held here, dropped only after simulate has attached the
        // solves. Dropping it earlier could complete the task before all solves were counted;
        // without dropping it, Wait would not end.
        g_ClothCompletionTask.Prepare(*scene->getTaskManager());
        scene->simulate(g_SmoothedStepTime, &g_ClothCompletionTask);
        g_ClothCompletionTask.removeReference();
        g_ClothCompletionTask.Wait();
    }
    scene->fetchResults(true);
    const uint32_t n = scene->getNbCloths();
    KitCloth* onStack[249];
    dynamic_array<KitCloth*> onHeap(kMemTempAlloc);
    KitCloth** buffer = onStack;
    // Up to 249 pointers fit on the stack: 249 * 8 + 7 is 1999, while 250 gives 2007 and moves to
    // the heap.
    if (size_t(n) * 8 + 7 >= 2000)
    {
        onHeap.resize_uninitialized(n);
        buffer = onHeap.data();
    }
    const uint32_t got = scene->getCloths(buffer, n);
    for (uint32_t i = 0; i < got; ++i)
        if (Zazav::Cloth* cloth = static_cast<Zazav::Cloth*>(buffer[i]->userData))
            cloth->WriteBackResults();
}

void FinishClothFrame()
{
    TakeClothBounds(g_ClothRenderers);
    // Swapping with an empty temporary frees the storage as well as the entries, so no renderer
    // pointer is carried into the next frame.
    dynamic_array<SkinnedMeshRenderer*>(kMemPhysics).swap(g_ClothRenderers);
}

// ---- registration ----
namespace
{
// Fills the class registration callback, which has nothing to do because
// RegisterClothModuleClasses registers the class directly.
void NoClothModuleStep() {}
} // namespace

void CreateClothModule()
{
    if (g_ClothModule != nullptr)
        return;
    // Built with placement new in aligned memory, so DestroyClothModule has to run the destructor
    // by hand and free the block under the same label.
    void* p = ZZ_MALLOC_ALIGNED(kMemPhysics, sizeof(ClothModule), 16);
    g_ClothModule = new (p) ClothModule();
    SetICloth(g_ClothModule);
    // Created after the kit started: catch up with its start-up.
    if (GetPhysicsSDK() != nullptr)
        g_ClothModule->Initialize();
}

// Unhooks the entry points first, so nothing calls in while the scene is released. Each hook is
// cleared only if it still holds this module's function, which leaves a replacement set by others
// in place.
void DestroyClothModule()
{
    if (g_ClothModule == nullptr)
        return;
    if (PlayerLoopHooks[kClothHookSlot] == &ClothPlayerLoopHook)
        PlayerLoopHooks[kClothHookSlot] = nullptr;
    if (SkinnedMeshRenderer::s_ClothVertices == &GetClothVertexArray)
        SkinnedMeshRenderer::s_ClothVertices = nullptr;
    if (SkinnedMeshRenderer::s_ClothMeshChanged == &SkinClothMesh)
        SkinnedMeshRenderer::s_ClothMeshChanged = nullptr;
    g_ClothModule->ReleaseClothScene();
    UnregisterClothFeature();
    if (GetICloth() == g_ClothModule)
        SetICloth(nullptr);
    g_ClothModule->~ClothModule();
    ZZ_FREE(kMemPhysics, g_ClothModule);
    g_ClothModule = nullptr;
    dynamic_array<SkinnedMeshRenderer*>(kMemPhysics).swap(g_ClothRenderers);
}

void RegisterClothModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    // The three callbacks are added together, so finding the first one stands for all of them.
    if (registry.initializeModule.IsRegistered(&CreateClothModule))
        return;
    registry.initializeModule.Register(&CreateClothModule);
    registry.registerModuleClasses.Register(&NoClothModuleStep);
    registry.cleanupModule.Register(&DestroyClothModule);
}

void RegisterClothModuleClasses()
{
    RegisterClothModuleCallbacks();
    Zazav::Cloth::RegisterClass();
}
