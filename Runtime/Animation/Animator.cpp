/*
 * Plays animation on one object by binding an avatar, a controller or foreign playable graph, and
 * their clips to scene transforms and properties. EvaluatePass runs the bound node into m_Output
 * on job workers, then fires events, state messages and root motion; WritePass retargets human
 * poses, runs IK callbacks and writes m_Output to the scene. Changes to an asset, the scene or the
 * graph drop the bindings, and EnsureBindings rebuilds them when next needed. Callbacks can drop
 * them too, so validity is tested again after script code has run. Guard bits in m_GuardBits mark
 * the phases in which clearing, rebuilding or collecting events must not happen.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/AnimationData/AvatarBody.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(Animator)


// ---------------------------------------------------------------------------
// The component at run time.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/AnimationData/ClipCurves.h"
#include "Runtime/AnimationData/ClipMotion.h"
#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/EventManager.h"

namespace
{
// Event kind that ClearBindings raises on the Animator itself before it frees anything, so a
// listener can still look at the old bindings.
const int kAnimatorBindingsCleared = 3;

// Shared by the four asset messages. It drops the bindings and leaves the rebuild to
// EnsureBindings in a later pass, so several changes in a row cost one rebuild. While
// kAnimatorGuardFinish is set, ClearBindings returns at once and the message has no effect.
void OnModified(Object* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearBindings(); }

// A renderer added later has to join the culling list, or its visibility would not count. The
// rebuild also recomputes m_Visible from the full set.
void OnAddedComponent(Object* receiver, int, MessageData& data)
{
    Object* added = data.GetPointer<Object>();
    if (added != nullptr && added->Is<Renderer>())
        static_cast<Animator*>(receiver)->RebuildCullingRenderers();
}

void InitializeAnimatorClass()
{
    // Read before the registrations below. If the handler already has classes, the new callbacks
    // are resolved here at the end; otherwise this function does no resolving.
    MessageHandler& handler = GetMessageHandler();
    const bool resolved = handler.GetClassCount() != 0;
    for (MessageRecord* m : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion,
                             &kOnDidModifyAvatar})
        handler.RegisterMessageCallback(TypeOf<Animator>(), *m, &OnModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<Animator>(), kOnDidAddComponent, &OnAddedComponent,
                                    TypeOf<Zazav::Component>());
    if (resolved)
        handler.ResolveCallbacks();
    // Index 1 of the global lists, where the binding cache drops its script
    // tables too.
    GetGlobalCallbacks().afterSceneLoad.Unregister(&Animator::OnSceneDataChanged);
    // With the removal just before it, initializing the class twice still leaves one registration,
    // so OnSceneDataChanged runs once per load.
    GetGlobalCallbacks().afterSceneLoad.Register(&Animator::OnSceneDataChanged);
}

void CleanupAnimatorClass() { GetGlobalCallbacks().afterSceneLoad.Unregister(&Animator::OnSceneDataChanged); }
} // namespace

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : DirectorPlayer(label, mode), m_AvatarPlayback(AvatarPlayback::Create(label))
{
}

bool Animator::IsActiveAndEnabled() const
{
    const GameObject* go = GetGameObjectPtr();
    return GetEnabled() && go != nullptr && go->IsActive();
}

// Frees what lives as long as the object: the output buffer, the sampling set and the playback.
// The contents of m_Data and the own controller playable are not touched here; CleanupOnDestroy
// releases those and has to run first.
Animator::~Animator()
{
    DestroyBlendBuffer(m_Output, m_Allocator);
    ReleaseSampling();
    AvatarPlayback::Destroy(m_AvatarPlayback);
}

// Looks up each hash in the avatar's skeleton and stores the node index, for Animators without a
// transform hierarchy. Avatar data is built on demand, without controller bindings, so
// EnsureBindings still does its full rebuild later. The first unknown hash logs an error and
// returns false: that entry holds a negative index and the later ones are unwritten, so nodes must
// not be used after a failure.
bool Animator::MapBonesToAvatar(const uint32_t* hashes, int count, int16_t* nodes)
{
    if (m_HasTransformHierarchy)
        return false;
    GameObject* go = GetGameObjectPtr();
    if (!m_Data.valid && go != nullptr && go->GetTransform() != nullptr)
        CreateAvatarData(*go->GetTransform());
    const zuzuvoz::AvatarConstant* avatar = m_Data.avatarConstant;
    const zuzuvoz::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    // Tested after the skeleton, so an empty bone list succeeds only when there is an avatar
    // skeleton to map to.
    if (count == 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        const int32_t node = zuzuvoz::FindSkeletonNode(*skeleton, hashes[i]);
        nodes[i] = int16_t(node);
        if (node >= 0)
            continue;
        Object* o = DereferenceInstanceID(m_Avatar.GetInstanceID());
        const Avatar* asset = o != nullptr && o->Is<Avatar>() ? static_cast<const Avatar*>(o) : nullptr;
        static const char kMismatch[] = "The input bones do not match the skeleton of the Avatar(%s).";
        static const char kAdvice[] =
            "Please check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";
        char first[512];
        std::snprintf(first, sizeof first, kMismatch, asset != nullptr ? asset->GetName() : "NULL");
        LogErrorObjectF(asset != nullptr ? asset->GetInstanceID() : 0, "%s\n%s", first, kAdvice);
        return false;
    }
    return true;
}

// Builds the pose of all skeleton nodes in world space by layers: default pose, then animated
// values, then human bones, then the object's world transform in node 0. On success the return
// value and release are the same pointer, which the caller hands to ReleaseSkinningPose. On
// failure both are null.
const zuzuvoz::SkeletonPose* Animator::GetSkinningPose(zuzuvoz::SkeletonPose*& release)
{
    release = nullptr;
    const zuzuvoz::AvatarConstant* avatar = m_Data.avatarConstant;
    const zuzuvoz::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    GameObject* go = GetGameObjectPtr();
    if (skeleton == nullptr || skeleton->m_Count == 0 || go == nullptr || go->GetTransform() == nullptr)
        return nullptr;
    // The default pose is preferred and the skeleton pose is the fallback. Either is used below
    // only if its node count equals the skeleton's, since poses are combined node by node.
    const zuzuvoz::SkeletonPose* defaults =
        !avatar->m_DefaultPose.IsNull() ? avatar->m_DefaultPose.Get() : avatar->m_AvatarSkeletonPose.Get();
    zuzuvoz::memory::ZuzuvozAllocator temp(kMemTempAlloc);
    zuzuvoz::SkeletonPose* local = zuzuvoz::CreateSkeletonPose(skeleton, temp);
    zuzuvoz::SkeletonPose* global = zuzuvoz::CreateSkeletonPose(skeleton, temp);
    if (local == nullptr || global == nullptr)
    {
        zuzuvoz::DestroySkeletonPose(local, temp);
        zuzuvoz::DestroySkeletonPose(global, temp);
        return nullptr;
    }
    if (defaults != nullptr && defaults->m_Count == local->m_Count)
        zuzuvoz::CopySkeletonPose(*defaults, *local);
    const ControllerBindings* b = m_Data.controllerBindings;
    // m_Output starts as a copy of the default values when the bindings are made, so this gives a
    // usable pose even before the first evaluation.
    if (b != nullptr && b->valueBindings != nullptr && b->valueBindings->skeletonSlots != nullptr && m_Output != nullptr &&
        m_Output->values != nullptr && defaults != nullptr && defaults->m_Count == local->m_Count)
        zuzuvoz::SkeletonPoseFromValues(*skeleton, *defaults, *m_Output->values, b->valueBindings->skeletonSlots, *local,
                                        nullptr, 1);
    // The human bones come from the body pose, the other nodes from the values.
    const zuzuvoz::SkeletonPose* body = HumanBodyPose();
    if (body != nullptr && body->m_Count == local->m_Count && !avatar->m_HumanSkeletonIndexArray.IsNull())
        for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
        {
            // The test node > 0 drops negative entries and also the root, which takes the world
            // transform below. With indices {0, 5, -1} and a pose of 20 nodes, just node 5 is
            // copied.
            const int32_t node = avatar->m_HumanSkeletonIndexArray[i];
            if (node > 0 && uint32_t(node) < local->m_Count)
                local->m_X[node] = body->m_X[node];
        }
    Vector3f position;
    Quaternionf rotation;
    Transform& root = *go->GetTransform();
    root.GetPositionAndRotation(position, rotation);
    const Vector3f scale = root.GetWorldScaleLossy();
    // Node 0 gets the world position, rotation and scale, so LocalToGlobalPose carries every node
    // below it into world space. WriteExposedTransforms relies on this when it converts the result
    // back to the root's space.
    local->m_X[0].t = zuzuvoz::float3(position.x, position.y, position.z);
    local->m_X[0].q = zuzuvoz::float4(rotation.x, rotation.y, rotation.z, rotation.w);
    local->m_X[0].s = zuzuvoz::float3(scale.x, scale.y, scale.z);
    zuzuvoz::LocalToGlobalPose(*skeleton, *local, *global);
    zuzuvoz::DestroySkeletonPose(local, temp);
    release = global;
    return global;
}

// Makes a new allocator on kMemTempAlloc, the same label GetSkinningPose allocated the pose under.
// The two must stay on the same label.
void Animator::ReleaseSkinningPose(zuzuvoz::SkeletonPose* pose)
{
    zuzuvoz::memory::ZuzuvozAllocator temp(kMemTempAlloc);
    zuzuvoz::DestroySkeletonPose(pose, temp);
}

namespace
{
// A sampled human pose onto the avatar's skeleton as the frame passes put it:
// retargeted around an avatar root at the origin (no feet pass, no time
// step), then written to the bone transforms below the root. False for a
// generic avatar.
bool WriteSampledHumanPose(AnimatorDataSet& d, const zuzuvoz::HumanPose& pose)
{
    // CreateAvatarData makes the input, memory, workspace and output blocks for human avatars
    // only, so these tests turn a generic avatar away before anything is written.
    const zuzuvoz::AvatarConstant* c = d.avatarConstant;
    if (c == nullptr || c->m_Human.IsNull() || d.input == nullptr || d.memory == nullptr || d.workspace == nullptr ||
        d.output == nullptr || d.workspace->m_RetargetPose == nullptr || d.workspace->m_BodySkeletonPose == nullptr ||
        d.avatarBindings == nullptr)
        return false;
    d.memory->m_AvatarX = zuzuvoz::xform();
    d.input->m_DeltaTime = 0.0f;
    d.input->m_FeetPass = false;
    zuzuvoz::CopyHumanPose(*d.workspace->m_RetargetPose, pose, false);
    // The retarget step reads m_RetargetPose as filled just above, and the skeleton step needs its
    // result before m_BodySkeletonPose can go to the transforms. The three calls cannot change
    // places.
    zuzuvoz::RetargetAvatarPose(*c, *d.input, *d.workspace, *d.memory, *d.output, true);
    zuzuvoz::WriteAvatarSkeleton(*c, *d.input, *d.workspace, *d.memory, *d.output);
    WriteSkeletonPoseToTransforms(*d.avatarBindings, *d.workspace->m_BodySkeletonPose, 1);
    return true;
}
} // namespace

bool SampleClipWithAnimator(Animator& animator, AnimationClip& clip, float time)
{
    return animator.SampleClip(clip, time);
}

// The controller bindings were built from the clip bindings and the controller constant, so they
// go first. Resetting the set afterwards leaves null pointers, which lets SampleClip and the
// destructor both call this.
void Animator::ReleaseSampling()
{
    DestroyControllerBindings(m_Sampling.controllerBindings, m_DataAllocator);
    DestroyClipBindings(m_Sampling.clipBindings, m_DataAllocator);
    DestroySingleClipControllerConstant(m_Sampling.controller, m_DataAllocator);
    m_Sampling = SamplingSet();
}

// Poses the object at one moment of one clip, outside the frame passes and without a graph. Legacy
// clips and a missing avatar are refused before any state changes. Afterwards m_Data holds avatar
// data but no controller bindings, so the next EnsureBindings rebuilds for normal playback; the
// set in m_Sampling stays until the next sample or destruction.
bool Animator::SampleClip(AnimationClip& clip, float time)
{
    Object* avatarObject = DereferenceInstanceID(m_Avatar.GetInstanceID());
    const Avatar* avatar =
        avatarObject != nullptr && avatarObject->Is<Avatar>() ? static_cast<const Avatar*>(avatarObject) : nullptr;
    GameObject* go = GetGameObjectPtr();
    if (clip.IsLegacy() || avatar == nullptr || avatar->GetAsset() == nullptr || go == nullptr ||
        go->GetTransform() == nullptr)
        return false;
    Transform& animatorRoot = *go->GetTransform();
    // CreateAvatarData overwrites the pointers in m_Data without freeing them, so the old bindings
    // must be gone first.
    ClearBindings();
    ReleaseSampling();
    Transform* avatarRoot = &animatorRoot;
    if (!CreateAvatarData(animatorRoot, &avatarRoot))
        return false;
    // Curves bind below the avatar root, which can be a descendant of the Animator's transform.
    // Changes are still flushed from animatorRoot, which covers both.
    Transform& root = *avatarRoot;

    // A one-clip controller over the Animator controller's parameters.
    static const zuzuvoz::ControllerConstant kNoController;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const zuzuvoz::ControllerConstant* parameters =
        controller != nullptr ? static_cast<const zuzuvoz::ControllerConstant*>(controller->GetAsset(true)) : nullptr;
    m_Sampling.controller =
        CreateSingleClipControllerConstant(clip, parameters != nullptr ? *parameters : kNoController, m_DataAllocator);
    const AnimationClip* clips[] = {&clip};
    m_Sampling.clipBindings = BuildClipBindings(clips, 1, 1, m_Sampling.controller->m_Values.Get(), m_DataAllocator);
    if (m_Sampling.clipBindings == nullptr)
        return false;
    m_Sampling.controllerBindings =
        m_HasTransformHierarchy
            ? CreateControllerBindings(*m_Sampling.clipBindings, root, m_Data.avatarConstant, m_Sampling.controller,
                                       m_AllowConstantClipSamplingOptimization, m_DataAllocator)
            : CreateFlattenedControllerBindings(*m_Sampling.clipBindings, root, m_Data.avatarConstant,
                                                m_Sampling.controller, m_Data.avatarBindings,
                                                m_AllowConstantClipSamplingOptimization, m_DataAllocator);
    const zuzuvoz::ClipMuscleConstant* muscle = clip.GetMuscleClip();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
    {
        // No muscles: a human stands in the pose of an identity root, and
        // the caller samples the curves itself.
        zuzuvoz::HumanPose identity;
        zuzuvoz::ResetHumanPose(identity);
        if (WriteSampledHumanPose(m_Data, identity))
            FlushTransformChanges(animatorRoot);
        return false;
    }
    ControllerBindings* b = m_Sampling.controllerBindings;
    if (b == nullptr || b->valueBindings == nullptr || b->valueBindings->values == nullptr)
        return false;

    zuzuvoz::memory::ZuzuvozAllocator temp(kMemTempAlloc);
    const zuzuvoz::Clip& data = *muscle->m_Clip;
    zuzuvoz::ClipMemory* memory = zuzuvoz::CreateClipMemory(data, zuzuvoz::GetClipCurveCount(*muscle), temp);
    zuzuvoz::ClipOutput* output = zuzuvoz::CreateClipOutput(data, temp);
    zuzuvoz::ValueArrayMask* mask = zuzuvoz::CreateValueArrayMask(b->valueBindings->valueArrayConstant, temp);
    // The three temporary objects are tested together, and the destroy calls after this block run
    // whether or not the sampling did.
    if (memory != nullptr && output != nullptr && mask != nullptr)
    {
        zuzuvoz::EvaluateClip(data, time, *memory, *output);
        zuzuvoz::ValueArray& values = *b->valueBindings->values;
        const zuzuvoz::ClipBindingRecord* record =
            m_Sampling.clipBindings->clipBindingRecord != nullptr && m_Sampling.clipBindings->clipBindingRecord->clipCount != 0
                ? &m_Sampling.clipBindings->clipBindingRecord->clips[0]
                : nullptr;
        zuzuvoz::ClipValueBinding binding;
        if (record != nullptr)
        {
            binding.m_PositionCurves = static_cast<const int16_t*>(record->arrays[kClipPositionIndices]);
            binding.m_RotationCurves = static_cast<const int16_t*>(record->arrays[kClipQuaternionIndices]);
            binding.m_EulerCurves = static_cast<const int16_t*>(record->arrays[kClipEulerIndices]);
            binding.m_RotationOrders = static_cast<const int16_t*>(record->arrays[kClipRotationOrders]);
            binding.m_ScaleCurves = static_cast<const int16_t*>(record->arrays[kClipScaleIndices]);
            binding.m_FloatCurves = static_cast<const int16_t*>(record->arrays[kClipFloatIndices]);
            // Object references travel as integers in the value array, which is why their indices
            // go into the int curves and WriteBoundObjectReferences later reads m_IntValues.
            binding.m_IntCurves = static_cast<const int16_t*>(record->arrays[kClipObjectReferenceIndices]);
        }
        // Values the clip leaves alone keep what the scene holds (read as defaults).
        zuzuvoz::ValuesFromClipOutput(values, muscle, *output, binding, 0, values, *mask, false);
        // The clip's muscles, goals and body, over an identity root where it
        // has no curve for them.
        zuzuvoz::HumanPose pose;
        zuzuvoz::ResetHumanPose(pose);
        zuzuvoz::HumanPoseFromValues(*muscle, output->m_Values, pose);
        const bool human = WriteSampledHumanPose(m_Data, pose);
        // The smaller of the two counts keeps the write inside both arrays: with 12 bound curves
        // and 10 float values, 10 are written.
        WriteBoundFloats(b->floatCurves, values.m_FloatValues.Get(), std::min(b->floatCurveCount, values.m_FloatCount));
        WriteBoundObjectReferences(b->objectReferenceCurves, values.m_IntValues.Get(),
                                   std::min(b->objectReferenceCurveCount, values.m_IntCount));
        // The skeleton once more: bound transform curves of a bone win.
        if (human)
            WriteSkeletonPoseToTransforms(*m_Data.avatarBindings, *m_Data.workspace->m_BodySkeletonPose, 1);
        WriteBoundTransforms(*b, values, nullptr);
        FlushTransformChanges(animatorRoot);
    }
    zuzuvoz::DestroyValueArrayMask(mask, temp);
    zuzuvoz::DestroyClipOutput(output, temp);
    zuzuvoz::DestroyClipMemory(memory, temp);
    return true;
}

void Animator::RegisterClass()
{
    RegisterObjectClass<Animator, DirectorPlayer>("Animator", "", 95, false, false, [] { InitializeAnimatorClass(); },
                                                  nullptr, [] { CleanupAnimatorClass(); });
}

// Gives the CRC-32 of the name's bytes without the terminator. Null and the empty string both give
// 0.
uint32_t Animator::StringToHash(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    return ComputeCRC32(name, std::strlen(name));
}

// Resolves the reference again at each call and checks the type, so a missing object or one of
// another class comes back as null. Callers treat null as having no controller.
RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    Object* o = DereferenceInstanceID(m_Controller.GetInstanceID());
    return o != nullptr && o->Is<RuntimeAnimatorController>() ? static_cast<RuntimeAnimatorController*>(o) : nullptr;
}

// Culling mode 0 counts as visible whatever the renderers do, and update mode 0 selects stages 3
// and 4 in RequestStageCallbacks.
void Animator::Reset()
{
    DirectorPlayer::Reset();
    m_CullingMode = 0;
    m_UpdateMode = 0;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

// Update mode 1 evaluates in stage 0 and writes in stage 1; other modes use 3 and 4. WritePass has
// the higher number because it consumes what EvaluatePass left in m_Output. ApplyStage repeats the
// evaluate numbers, so the two must be changed together.
void Animator::RequestStageCallbacks(std::vector<StageCallbackRequest>& list)
{
    const bool fixed = m_UpdateMode == 1;
    list.push_back({&Animator::EvaluatePass, fixed ? 0 : 3});
    list.push_back({&Animator::WritePass, fixed ? 1 : 4});
}

// Gives the graph the stage that RequestStageCallbacks uses for evaluation. A graph that is
// already registered keeps its stage.
void Animator::ApplyStage()
{
    if (GetGraph() != nullptr && !GetGraph()->registered)
        GetGraph()->stage = m_UpdateMode == 1 ? 0 : 3;
}

// The bindings are cleared while m_BoundHandle still names the old node, because ClearBindings
// finds the node's memory and behaviours through it. After that the handle is dropped, so that
// CreateBindings starts from the loaded controller.
void Animator::AfterLoad(int mode)
{
    DirectorPlayer::AfterLoad(mode);
    if (m_GuardBits & kAnimatorGuardFinish)
        return;
    ClearBindings();
    m_BoundHandle = NullPlayableHandle();
    CreateBindings();
    RebuildCullingRenderers();
}

namespace
{
// Overrides for the play state and frame time that SetVisible uses. Null selects the play mode
// flag of the loop and the TimeManager.
bool (*g_PlayingSource)() = nullptr;
float (*g_DeltaSource)() = nullptr;

bool WorldPlaying() { return g_PlayingSource != nullptr ? g_PlayingSource() : GetLoopPlayModeFlag(); }

// Returns 0 when there is no time manager, which makes SetVisible skip its catch-up step.
float FrameDelta()
{
    if (g_DeltaSource != nullptr)
        return g_DeltaSource();
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Walks the transform and all its descendants depth first, parents before children. Neither
// inactive objects nor disabled renderers are filtered out here; ComputeVisible judges each
// renderer's state later.
void CollectRenderers(Transform& t, dynamic_array<Renderer*>& out)
{
    if (GameObject* go = t.GetGameObjectPtr())
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Zazav::Component* c = go->GetComponentAtIndex(i);
            if (c != nullptr && c->Is<Renderer>())
                out.push_back(static_cast<Renderer*>(c));
        }
    for (Transform* child : t.GetChildren())
        if (child != nullptr)
            CollectRenderers(*child, out);
}
} // namespace

void Animator::SetVisibilityClock(bool (*playing)(), float (*delta)())
{
    g_PlayingSource = playing;
    g_DeltaSource = delta;
}

// The list holds instance ids, not pointers, so a renderer that no longer exists resolves to null
// and is skipped. Listeners carry this Animator as user data and must be removed before it goes
// away.
void Animator::UnregisterCullingRenderers()
{
    for (int32_t id : m_CullingRenderers)
        if (Object* o = DereferenceInstanceID(id))
            EventManager::RemoveListener(o, &Animator::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

// One visible renderer is enough. An empty list gives false, so with a culling mode other than 0
// an object without renderers counts as invisible.
bool Animator::ComputeVisible() const
{
    for (int32_t id : m_CullingRenderers)
    {
        Object* o = DereferenceInstanceID(id);
        const Renderer* r = o != nullptr && o->Is<Renderer>() ? static_cast<const Renderer*>(o) : nullptr;
        if (r != nullptr && r->IsInScene() && r->IsVisible())
            return true;
    }
    return false;
}

// Replaces the whole list and its listeners. Mode 0 needs no listeners and is simply visible.
// m_Visible is assigned directly, not through SetVisible, so a rebuild neither runs a catch-up
// step nor changes the play state.
void Animator::RebuildCullingRenderers()
{
    UnregisterCullingRenderers();
    GameObject* go = GetGameObjectPtr();
    if (m_CullingMode == 0 || go == nullptr || go->GetTransform() == nullptr)
    {
        m_Visible = true;
        return;
    }
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    CollectRenderers(*go->GetTransform(), renderers);
    for (Renderer* r : renderers)
    {
        m_CullingRenderers.push_back(r->GetInstanceID());
        if (!EventManager::HasListener(r, &Animator::OnRendererEvent, this))
            EventManager::AddListener(r, &Animator::OnRendererEvent, this);
    }
    m_Visible = ComputeVisible();
}

// Kind 0 settles the matter at once, since one visible renderer suffices. Kind 1 needs a new scan,
// because others may still be visible. Kind 2 takes the sender off the list before scanning, so
// that it no longer counts.
void Animator::OnRendererEvent(void* userData, Object* sender, int kind)
{
    Animator* a = static_cast<Animator*>(userData);
    if (kind == 0)
        a->SetVisible(true);
    else if (kind == 1)
        a->SetVisible(a->ComputeVisible());
    else if (kind == 2)
    {
        const int32_t id = sender != nullptr ? sender->GetInstanceID() : 0;
        for (size_t i = 0; i < a->m_CullingRenderers.size(); ++i)
            if (a->m_CullingRenderers[i] == id)
            {
                // The list order has no meaning, so the last id fills the gap: removing 7 from {7,
                // 9, 4} leaves {4, 9}.
                a->m_CullingRenderers[i] = a->m_CullingRenderers.back();
                a->m_CullingRenderers.pop_back();
                break;
            }
        a->SetVisible(a->ComputeVisible());
    }
}

// Stores the new state and, when an Animator becomes visible during play, runs one step at once so
// that it does not appear in a stale pose. Outside play just the flag changes.
void Animator::SetVisible(bool visible)
{
    visible = visible || m_CullingMode == 0;
    const bool turnsVisible = !m_Visible && visible;
    m_Visible = visible;
    if (!WorldPlaying())
        return;
    if (turnsVisible)
    {
        const float delta = FrameDelta();
        DirectorGraph* graph = GetGraph();
        if (delta != 0.0f && graph != nullptr && EnsureBindings() && m_OwnControllerPlayable != nullptr)
        {
            // RunPasses takes its time step from the graph's frame times, so the graph is advanced
            // first, then the playable is prepared for that frame.
            StepGraphTime(*graph, delta);
            m_OwnControllerPlayable->PrepareFrameForced(graph->frameInfo, true);
            dynamic_array<StageEntry> entries(kMemTempAlloc);
            entries.push_back({graph, this, 0, m_OwnControllerPlayable, 0});
            // Mode 2 skipped evaluation while invisible and has to evaluate now; mode 1 kept
            // evaluating, so writing its latest output is enough. The forced flag lets a disabled
            // component through.
            RunPasses(entries, m_CullingMode == 2, true, true);
        }
    }
    // In mode 2 an invisible Animator's node is held at play state 0; in all other cases it is 1.
    // Play applies the same rule to a newly bound node.
    if (AnimationPlayable* bound = GetBoundNode())
        bound->SetPlayState(!m_Visible && m_CullingMode == 2 ? 0 : 1);
}

// Listeners go first because they point at this object. ClearBindings needs the own playable to
// reach its mixer's memory, so the playable is destroyed after it.
void Animator::CleanupOnDestroy()
{
    UnregisterCullingRenderers();
    ClearBindings();
    DestroyOwnControllerPlayable();
    DirectorPlayer::CleanupOnDestroy();
}

// Drops bindings and listeners but keeps the own playable, which AddToManager can play again
// without making a new one.
void Animator::Deactivate(int mode)
{
    DirectorPlayer::Deactivate(mode);
    ClearBindings();
    UnregisterCullingRenderers();
}

void Animator::PlayOwn()
{
    if (m_OwnControllerPlayable == nullptr || GetDirectorManagerPtr() == nullptr)
        return;
    const PlayableHandle handle = m_OwnControllerPlayable->GetHandle();
    Play(handle.handle, handle.version, nullptr);
}

void Animator::AddToManager()
{
    if (m_OwnControllerPlayable == nullptr)
        CreateBindings();
    if (IsActiveAndEnabled())
        PlayOwn();
}

// Stops the graph only if the component is really inactive or disabled; a removal while it is
// still active leaves playback running.
void Animator::RemoveFromManager()
{
    if (!IsActiveAndEnabled())
        Stop();
}

// Fills m_Context with borrowed pointers into m_Data, so it must run again whenever the bindings
// are replaced. Without value bindings the context stays empty, and the human and root motion
// flags read as false.
void Animator::RefreshContext()
{
    m_Context = AnimatorEvaluationContext{};
    ControllerBindings* b = m_Data.controllerBindings;
    if (b == nullptr || b->valueBindings == nullptr)
        return;
    m_Context.valueConstant = b->valueBindings->valueArrayConstant;
    m_Context.defaultValues = b->valueBindings->values;
    m_Context.skeletonSlots = b->valueBindings->skeletonSlots;
    m_Context.avatar = m_Data.avatarConstant;
    m_Context.clipBindings = m_Data.clipBindings != nullptr ? m_Data.clipBindings->clipBindingRecord : nullptr;
    m_Context.clipValueCounts = m_Data.clipBindings != nullptr ? m_Data.clipBindings->clipValueCounts : nullptr;
    m_Context.gravityWeightIndex = -1;
    m_Context.secondIndex = -1;
    m_Context.allConstantsTrimmed = b->allConstantsTrimmed;
    m_Context.human = m_Data.avatarConstant != nullptr && !m_Data.avatarConstant->m_Human.IsNull();
    // A generic avatar keeps a root motion record when root motion is
    // applied or the avatar names a root motion bone.
    m_Context.rootMotion = !m_Context.human && (m_ApplyRootMotion || (m_Data.avatarConstant != nullptr &&
                                                                      m_Data.avatarConstant->m_RootMotionBoneIndex != -1));
    // Root motion accumulates on stored values, so they start from where the object stands now.
    SyncRootFromTransform();
}

namespace
{
// The transform that matches the avatar's skeleton best; the Animator's own
// without a skeleton or a match.
Transform& FindAvatarRootBelow(Transform& root, const zuzuvoz::AvatarConstant& avatar, bool useHierarchy)
{
    const zuzuvoz::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return root;
    // Name ids count only when there is one per node.
    const uint32_t* names =
        avatar.m_SkeletonNameIDCount >= skeleton->m_Count ? avatar.m_SkeletonNameIDArray.Get() : nullptr;
    Transform* found = FindAvatarRoot(*skeleton, names, &root, useHierarchy);
    return found != nullptr ? *found : root;
}
} // namespace

// Builds the avatar half of m_Data: the constant, the working blocks of a human and the transform
// bindings. It overwrites without freeing, so m_Data has to be empty on entry. It fails only for
// an Animator without a hierarchy that has no avatar, since nothing else could describe its bones.
// avatarRoot may be null; otherwise it receives the transform the bindings start at.
bool Animator::CreateAvatarData(Transform& animatorRoot, Transform** avatarRoot)
{
    // The avatar, or a default one without a skeleton.
    Object* avatarObject = DereferenceInstanceID(m_Avatar.GetInstanceID());
    Avatar* avatar = avatarObject != nullptr && avatarObject->Is<Avatar>() ? static_cast<Avatar*>(avatarObject) : nullptr;
    if (avatar != nullptr && avatar->GetAsset() != nullptr)
    {
        avatar->GetUsers().AddUser(m_AvatarUser);
        m_Data.avatarConstant = avatar->GetAsset();
    }
    if (m_Data.avatarConstant == nullptr)
    {
        if (!m_HasTransformHierarchy)
            return false;
        // A default constant is allocated here and marked as owned, so that ClearBindings frees
        // it. One taken from the avatar asset belongs to the asset and must not be freed.
        void* p = m_DataAllocator.Allocate(sizeof(zuzuvoz::AvatarConstant), alignof(zuzuvoz::AvatarConstant));
        m_Data.avatarConstant = new (p) zuzuvoz::AvatarConstant();
        m_Data.ownsAvatarConstant = true;
    }
    // Made for human avatars alone. On a generic avatar these pointers stay null, which
    // HasHumanData tests before the human steps use them.
    if (m_Data.avatarConstant->m_Human)
    {
        const zuzuvoz::AvatarConstant* c = m_Data.avatarConstant;
        m_Data.input = zuzuvoz::CreateAvatarInput(c, m_DataAllocator);
        m_Data.memory = zuzuvoz::CreateAvatarMemory(c, m_DataAllocator);
        m_Data.workspace = zuzuvoz::CreateAvatarWorkspace(c, false, m_DataAllocator);
        m_Data.output = zuzuvoz::CreateAvatarOutput(c, m_DataAllocator);
    }
    Transform& root = FindAvatarRootBelow(animatorRoot, *m_Data.avatarConstant, m_HasTransformHierarchy);
    if (avatarRoot != nullptr)
        *avatarRoot = &root;
    m_Data.avatarBindings = m_HasTransformHierarchy
                                ? CreateAvatarBindings(root, m_Data.avatarConstant, m_DataAllocator)
                                : CreateFlattenedAvatarBindings(root, m_Data.avatarConstant, m_DataAllocator);
    // This flag covers the avatar half only. EnsureBindings also tests controllerBindings, because
    // avatar data can exist alone after MapBonesToAvatar or SampleClip.
    m_Data.valid = true;
    return true;
}

// Full rebuild from nothing: old bindings, avatar half, then controller half. It returns quietly
// while WriteStep holds the guard or the object is inactive, and failure after the clear leaves
// the Animator without bindings until a later call succeeds.
void Animator::CreateBindings()
{
    if (m_GuardBits & kAnimatorGuardFinish)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    ClearBindings();
    Transform* root = go->GetTransform();
    if (root == nullptr)
        return;

    Transform* avatarRoot = root;
    if (!CreateAvatarData(*root, &avatarRoot))
        return;

    CreateControllerBindingsAndPlayable(*avatarRoot);
}

// Builds the controller half on top of existing avatar data. With a usable controller, the clip
// bindings are borrowed from the asset and the own playable is bound. Otherwise a graph made
// elsewhere supplies the clips, and the bindings built from them are owned. With neither, nothing
// is built.
void Animator::CreateControllerBindingsAndPlayable(Transform& avatarRoot)
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    const zuzuvoz::ControllerConstant* constant =
        controller != nullptr ? static_cast<const zuzuvoz::ControllerConstant*>(controller->GetAsset(true)) : nullptr;
    ClipBindings* clips = controller != nullptr ? static_cast<ClipBindings*>(controller->GetClipBindings()) : nullptr;
    AnimationPlayable* bound = GetBoundNode();
    // A controller without a constant or clip bindings counts as none, so a bound foreign graph
    // can still be used.
    if (constant == nullptr || clips == nullptr)
        controller = nullptr;
    m_Clips.clear();
    if (controller != nullptr)
    {
        for (int32_t id : controller->GetAnimationClips())
        {
            Object* o = DereferenceInstanceID(id);
            // A missing clip is kept as null, so m_Clips has the same indices as the controller's
            // own list.
            m_Clips.push_back(o != nullptr && o->Is<AnimationClip>() ? static_cast<AnimationClip*>(o) : nullptr);
        }
        controller->GetUsers().AddUser(m_ControllerUsers);
    }
    else if (bound != nullptr && bound != m_OwnControllerPlayable)
    {
        // A graph made elsewhere: its clips make the bindings, and a change
        // of any of them or of a controller in it clears ours.
        bound->CollectClips(m_Clips);
        clips = BuildClipBindings(const_cast<const AnimationClip* const*>(m_Clips.data()), uint32_t(m_Clips.size()), 0,
                                  nullptr, m_DataAllocator);
        if (clips == nullptr)
            return;
        // Tells ClearBindings and OnGraphTopologyChanged to destroy these. Clip bindings that came
        // from a controller are left to it.
        m_Data.ownsClipBindings = true;
        bound->AddControllerUsers(m_ControllerUsers);
        for (AnimationClip* clip : m_Clips)
            if (clip != nullptr)
                clip->GetUsers().AddUser(m_ControllerUsers);
    }
    else
        return;
    m_Data.clipBindings = clips;
    DestroyControllerBindings(m_Data.controllerBindings, m_DataAllocator);
    m_Data.controllerBindings =
        m_HasTransformHierarchy
            ? CreateControllerBindings(*clips, avatarRoot, m_Data.avatarConstant, constant,
                                       m_AllowConstantClipSamplingOptimization, m_DataAllocator)
            : CreateFlattenedControllerBindings(*clips, avatarRoot, m_Data.avatarConstant, constant,
                                                m_Data.avatarBindings, m_AllowConstantClipSamplingOptimization,
                                                m_DataAllocator);
    RefreshContext();
    // The buffer is laid out from m_Context, so it is replaced after RefreshContext. Copying the
    // defaults in gives a meaningful pose to anyone who reads it before the first evaluation.
    DestroyBlendBuffer(m_Output, m_Allocator);
    m_Output = CreateBlendBuffer(m_Context, m_Allocator);
    if (m_Output != nullptr && m_Output->values != nullptr && m_Context.defaultValues != nullptr)
        zuzuvoz::CopyValueArray(*m_Context.defaultValues, *m_Output->values);
    // Node memory was made for the old context; this makes EvaluateStep allocate it again.
    m_MemoryAllocated = false;

    // Only the foreign graph branch gets here without a controller, and it was taken with a bound
    // node, so bound is not null.
    if (controller == nullptr)
    {
        // Behaviours come from the controllers inside the graph.
        m_HasStateMachineBehaviours = bound->CreateBehaviours(this);
        // The context reaches the subtree through its memory, made with it
        // before the next evaluation.
        bound->PrepareWithContext(m_Context, m_Output);
        CollectControllerPlayables();
        return;
    }
    // The own controller playable.
    if (m_OwnControllerPlayable == nullptr)
    {
        // Made once and kept through later rebuilds, which just give it the controller again. The
        // memory comes from m_Allocator, and DestroySelf gets the same allocator.
        void* p = m_Allocator.Allocate(sizeof(AnimatorControllerPlayable), 8);
        m_OwnControllerPlayable = new (p) AnimatorControllerPlayable();
        m_OwnControllerPlayable->SetAnimator(this);
    }
    m_OwnControllerPlayable->SetController(controller);
    // Set before PlayOwn can run: BindToNode compares the played node with this handle and would
    // clear the new bindings if they differed.
    m_BoundHandle = m_OwnControllerPlayable->GetHandle();
    m_HasStateMachineBehaviours = m_OwnControllerPlayable->CreateBehaviours(this) &&
                                  !m_OwnControllerPlayable->GetBehaviourIds().empty();
    // Starts playback only when there is no graph yet, so rebuilding the bindings does not restart
    // one that is playing.
    if (IsActiveAndEnabled() && GetGraph() == nullptr)
        PlayOwn();
    CollectControllerPlayables();
}

// The handle is validated before its target is read, so a destroyed node gives null. A non-null
// record with a null result therefore means that the node is gone, which BindToNode and RunPasses
// both use.
AnimationPlayable* Animator::GetBoundNode() const
{
    if (!IsValid(m_BoundHandle) || m_BoundHandle.handle->target == nullptr)
        return nullptr;
    return dynamic_cast<AnimationPlayable*>(m_BoundHandle.handle->target);
}

// The base class starts the graph first, then the Animator binds to the animation node reachable
// from the played handle. An invalid handle changes no bindings.
void Animator::Play(PlayableHandleRecord* handle, int32_t version, PlayableScriptObject playerData)
{
    DirectorPlayer::Play(handle, version, playerData);
    const PlayableHandle played{handle, version};
    if (!IsValid(played) || handle->target == nullptr)
        return;
    BindToNode(handle->target, 0);
    if (AnimationPlayable* bound = GetBoundNode())
        bound->SetPlayState(!m_Visible && m_CullingMode == 2 ? 0 : 1);
}

// Walks down from the given node to the first animation node and makes it the bound one. If it
// differs from the current node, the bindings are cleared; EnsureBindings makes new ones later.
void Animator::BindToNode(Playable* node, int32_t port)
{
    Playable* current = node;
    for (int step = 0; current != nullptr && current->GetKind() != kPlayableKindAnimation; ++step)
    {
        // The port counts for the first node only. With port 2, the walk takes input 2 of the
        // start node and then input 0 of each pass-through node below it.
        const int index = step == 0 ? port : 0;
        // A cycle of pass-through nodes reaches nothing.
        if (index < 0 || index >= current->GetInputCount() || step > 4096)
            current = nullptr;
        else
            current = current->GetInput(index);
    }
    AnimationPlayable* result = current != nullptr ? dynamic_cast<AnimationPlayable*>(current) : nullptr;
    AnimationPlayable* bound = GetBoundNode();
    // A handle whose node was destroyed still leaves bindings to clear.
    if (result == bound && (bound != nullptr || m_BoundHandle.handle == nullptr))
        return;
    ClearBindings();
    // Another node replaces the own playable, so the controller reference goes too; otherwise the
    // next rebuild would bring the controller back. The playable outlives ClearBindings because
    // its mixer's memory is released there.
    if (bound != nullptr && bound == m_OwnControllerPlayable)
    {
        m_Controller = PPtr<RuntimeAnimatorController>();
        // The graph now plays the other node: not stopped.
        DestroyOwnControllerPlayable(false);
    }
    m_BoundHandle = result != nullptr ? result->GetHandle() : NullPlayableHandle();
}

namespace
{
// Rebuilds from different Animators' prepare walks may run on several job
// workers at once; they share the clips' user lists and the event listeners.
std::recursive_mutex g_TopologyMutex;
} // namespace

// Called when the graph's shape may have changed. An Animator whose own playable has a controller
// ignores it. If the same node reports changes, only the controller half is rebuilt; if another
// node was bound, the bindings are already cleared and EnsureBindings builds both halves.
void Animator::OnGraphTopologyChanged(const FrameInfo&, Playable* root, int32_t port)
{
    if (m_OwnControllerPlayable != nullptr && m_OwnControllerPlayable->GetController() != nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    std::lock_guard<std::recursive_mutex> lock(g_TopologyMutex);
    BindToNode(root, port);
    AnimationPlayable* bound = GetBoundNode();
    if (bound == nullptr)
        return;
    if (bound->HasChanges() && IsBindingsValid())
    {
        // Done while the old bindings still exist. New bindings take their defaults from the
        // scene, so the bound transforms have to be back at their defaults before the next set is
        // built.
        WriteDefaultPose();
        // Jobs of other modules read the pose the bindings make.
        SyncJobFence(m_JobFence);
        // Node memory points into the clip bindings, so it is released before they are. The avatar
        // half of m_Data is kept.
        ReleaseMemoryTree(bound);
        m_PendingEvents.clear();
        m_ControllerPlayables.clear();
        m_ControllerUsers.Clear();
        m_Clips.clear();
        DestroyControllerBindings(m_Data.controllerBindings, m_DataAllocator);
        m_Data.controllerBindings = nullptr;
        if (m_Data.ownsClipBindings)
            DestroyClipBindings(m_Data.clipBindings, m_DataAllocator);
        m_Data.clipBindings = nullptr;
        m_Data.ownsClipBindings = false;
        Transform* avatarRoot = go->GetTransform();
        // Searches with the same inputs as CreateAvatarData, so the new controller bindings start
        // at the transform the kept avatar bindings use.
        if (avatarRoot != nullptr && m_Data.avatarConstant != nullptr)
            avatarRoot = &FindAvatarRootBelow(*avatarRoot, *m_Data.avatarConstant, m_HasTransformHierarchy);
        if (avatarRoot != nullptr)
            CreateControllerBindingsAndPlayable(*avatarRoot);
    }
    // Also reached when the node had no changes to report. The context is refreshed and the node
    // memory made again, because the tree may have been rearranged.
    if (IsBindingsValid())
    {
        RefreshContext();
        m_MemoryAllocated = false;
    }
}

// Writes the transforms from the default values, and floats and object references from the current
// output. For a human the skeleton pose goes first, so transforms bound by curves override it.
void Animator::WriteDefaultPose()
{
    ControllerBindings* b = m_Data.controllerBindings;
    if (b == nullptr || m_Output == nullptr || m_Output->values == nullptr)
        return;
    const zuzuvoz::ValueArray& values = *m_Output->values;
    WriteBoundFloats(b->floatCurves, values.m_FloatValues.Get(), std::min(b->floatCurveCount, values.m_FloatCount));
    WriteBoundObjectReferences(b->objectReferenceCurves, values.m_IntValues.Get(),
                               std::min(b->objectReferenceCurveCount, values.m_IntCount));
    const zuzuvoz::AvatarConstant* avatar = m_Data.avatarConstant;
    // The last argument is 0 here, so the root node is written too; WriteStep passes 1 to leave it
    // alone.
    if (m_Context.human && avatar != nullptr && m_Data.avatarBindings != nullptr && !avatar->m_AvatarSkeletonPose.IsNull())
        WriteSkeletonPoseToTransforms(*m_Data.avatarBindings, *avatar->m_AvatarSkeletonPose, 0);
    if (b->valueBindings != nullptr && b->valueBindings->values != nullptr)
        WriteBoundTransforms(*b, *b->valueBindings->values, nullptr);
}

void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    if (AnimationPlayable* bound = GetBoundNode())
        bound->CollectControllerPlayables(m_ControllerPlayables);
}

// Turns a status into text: kParameterUnknown with "Jump" gives "Parameter 'Jump' does not exist."
// Other statuses give an empty string, a null name prints as empty, and text beyond 511 characters
// is cut.
std::string Animator::ParameterStatusText(int32_t status, const char* name)
{
    const char* format = status == kParameterTypeMismatch   ? "Parameter type '%s' does not match."
                         : status == kParameterUnknown      ? "Parameter '%s' does not exist."
                         : status == kParameterDrivenByCurve ? "Parameter '%s' is controlled by a curve."
                                                            : nullptr;
    if (format == nullptr)
        return std::string();
    char text[512];
    std::snprintf(text, sizeof text, format, name != nullptr ? name : "");
    return text;
}

void Animator::ReportParameterError(int32_t status, const char* name)
{
    // Composed and dropped: trigger calls never report a bad name.
    (void)ParameterStatusText(status, name);
}

namespace
{
// Every listener of the object, the list kept alive during the walk.
void InvokeObjectEvent(Object* object, int kind) { EventManager::Invoke(object, kind); }
} // namespace

// Frees all that was derived from the avatar, controller and clips, but keeps m_BoundHandle and
// the own playable so that CreateBindings can start again. Users of the bindings go before the
// bindings themselves. It does nothing while WriteStep holds kAnimatorGuardFinish, since that step
// is still reading the data.
void Animator::ClearBindings()
{
    if (m_GuardBits & kAnimatorGuardFinish)
        return;
    // Whoever derived something from the bindings drops it first.
    InvokeObjectEvent(this, kAnimatorBindingsCleared);
    // Jobs may still be reading the pose, so they are waited for before any of it is freed.
    SyncJobFence(m_JobFence);
    m_PendingEvents.clear();
    AnimationPlayable* bound = GetBoundNode();
    if (m_OwnControllerPlayable != nullptr)
        ReleaseMemoryTree(m_OwnControllerPlayable->GetLayerMixer());
    else if (bound != nullptr)
        ReleaseMemoryTree(bound); // its clip memory points into our clip bindings
    m_MemoryAllocated = false;
    m_Clips.clear();
    DestroyControllerBindings(m_Data.controllerBindings, m_DataAllocator);
    if (m_Data.ownsClipBindings)
        DestroyClipBindings(m_Data.clipBindings, m_DataAllocator);
    DestroyAvatarBindings(m_Data.avatarBindings, m_DataAllocator);
    zuzuvoz::DestroyAvatarOutput(m_Data.output, m_DataAllocator);
    zuzuvoz::DestroyAvatarWorkspace(m_Data.workspace, m_DataAllocator);
    zuzuvoz::DestroyAvatarMemory(m_Data.memory, m_DataAllocator);
    zuzuvoz::DestroyAvatarInput(m_Data.input, m_DataAllocator);
    if (m_Data.ownsAvatarConstant && m_Data.avatarConstant != nullptr)
        m_DataAllocator.Deallocate(m_Data.avatarConstant);
    // Resetting the set clears the valid flag and all pointers, so a second call finds nothing
    // left to free.
    m_Data = AnimatorDataSet();
    m_Context = AnimatorEvaluationContext{};
    DestroyBlendBuffer(m_Output, m_Allocator);
    m_Output = nullptr;
    m_ControllerPlayables.clear();
    m_HasStateMachineBehaviours = false;
    if (bound != nullptr)
        bound->ReleaseBehaviours();
    m_ControllerUsers.Clear();
    m_AvatarUser.Clear();
}

// Entry point for the passes: it rebuilds missing bindings and reports whether they are usable.
// The speed is copied into the controller's memory at each call, so a change of m_Speed takes
// effect in the next pass.
bool Animator::EnsureBindings()
{
    if (!m_Data.valid || m_Data.controllerBindings == nullptr)
        CreateBindings();
    if (m_OwnControllerPlayable != nullptr && m_OwnControllerPlayable->GetMemory().layerData != nullptr)
        m_OwnControllerPlayable->GetMemory().layerData->m_Speed = m_Speed;
    return IsBindingsValid();
}

// The handle is cleared first if it names this playable, so nothing can reach it through
// m_BoundHandle once it is destroyed. The list of controller playables may hold it as well and is
// emptied. Pass false for stop when the graph is already playing something else.
void Animator::DestroyOwnControllerPlayable(bool stop)
{
    if (m_OwnControllerPlayable == nullptr)
        return;
    if (GetBoundNode() == m_OwnControllerPlayable)
        m_BoundHandle = NullPlayableHandle();
    if (stop)
        Stop();
    m_OwnControllerPlayable->DestroySelf(m_Allocator);
    m_OwnControllerPlayable = nullptr;
    m_ControllerPlayables.clear();
}

// Sets the trigger in every controller of the bound tree and combines their statuses with OR:
// results 0 and 2 give 2, and 0 means that all succeeded. The list is collected again here if a
// clear has emptied it.
int32_t Animator::SetTrigger(uint32_t id)
{
    if (GetBoundNode() == nullptr)
        return kAnimatorNoGraph;
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    int32_t result = 0;
    for (AnimatorControllerPlayable* p : m_ControllerPlayables)
        result |= p->SetTrigger(id);
    return result;
}

int32_t Animator::ResetTrigger(uint32_t id)
{
    if (GetBoundNode() == nullptr)
        return kAnimatorNoGraph;
    if (m_ControllerPlayables.empty())
        CollectControllerPlayables();
    int32_t result = 0;
    for (AnimatorControllerPlayable* p : m_ControllerPlayables)
        result |= p->ResetTrigger(id);
    return result;
}

// Drops the controller bindings of all Animators, since they refer to scene objects. The null
// pointer makes EnsureBindings rebuild, and the context is reset because it points into what was
// freed. Avatar data and m_Output stay until that rebuild.
void Animator::OnSceneDataChanged()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Animator>(), animators, false);
    for (Object* o : animators)
    {
        Animator* a = static_cast<Animator*>(o);
        if (a->m_GuardBits & kAnimatorGuardFinish)
            continue;
        DestroyControllerBindings(a->m_Data.controllerBindings, a->m_DataAllocator);
        a->m_Data.controllerBindings = nullptr;
        a->m_Context = AnimatorEvaluationContext{};
    }
}

// --- frame passes ------------------------------------------------------------

namespace
{
float GraphDelta(const dynamic_array<StageEntry>& entries)
{
    if (entries.empty() || entries[0].graph == nullptr)
        return 0.0f;
    return float(entries[0].graph->frameInfo.time - entries[0].graph->frameInfo.lastTime);
}

// Consecutive ranges of the Animators, one per job, each running one step.
struct StepJobData
{
    Animator** animators;
    int count;
    int jobs;
    void (Animator::*step)();
};

// Splits the list evenly and gives the remainder to the last job. Ten Animators on three jobs make
// the ranges 0 to 2, 3 to 5 and 6 to 9.
void StepJob(void* data, unsigned index)
{
    const StepJobData& d = *static_cast<StepJobData*>(data);
    const int per = d.count / d.jobs;
    const int first = int(index) * per;
    const int last = int(index) + 1 == d.jobs ? d.count : first + per;
    for (int i = first; i < last; ++i)
        (d.animators[i]->*d.step)();
}

// Runs the step over the list on the job workers and waits for it.
void RunStepJobs(dynamic_array<Animator*>& animators, void (Animator::*step)())
{
    if (animators.empty())
        return;
    // The job data lives on this stack frame, so the fence must be waited for before returning.
    JobFence fence;
    StepJobData data{animators.data(), int(animators.size()), 0, step};
    data.jobs = CalculateJobCount(data.count, 1);
    ScheduleJobForEach(fence, &StepJob, &data, data.jobs);
    SyncJobFence(fence);
}
} // namespace

// Computes one Animator's step into m_Output. It runs on a job worker, so it calls no scripts:
// events are just collected here, and RunPasses fires them afterwards.
void Animator::EvaluateStep()
{
    // Cleared before the early return, so a step that cannot run reports no motion instead of
    // repeating the last one.
    m_DeltaPosition = m_Velocity = m_AngularVelocity = Vector3f(0, 0, 0);
    AnimationPlayable* bound = GetBoundNode();
    if (!IsBindingsValid() || bound == nullptr || m_Output == nullptr)
        return;
    // Nodes need their memory before they can be prepared or evaluated. It is made again after a
    // rebuild or when the node asks for it.
    if (!m_MemoryAllocated || bound->m_NeedsMemory)
    {
        AllocateMemoryTree(bound, m_Context);
        m_MemoryAllocated = true;
        bound->m_NeedsMemory = false;
    }
    if (bound->m_NeedsPrepare)
        bound->PrepareWithContext(m_Context, m_Output);
    AnimationEvaluationSettings settings{&m_StepInput, false, nullptr, nullptr};
    AnimationEvaluationOutput output{m_Output, 0};
    ClearOutput(m_Context, output);
    bound->Evaluate(m_Context, settings, output);
    FinishOutput(m_Context, settings, output);
    // Corrects the motion record in m_Output, which ComputeRootMotion then reads; the order
    // matters.
    EvaluateHumanRoot();
    ComputeRootMotion();
    // While FirePendingEvents walks the list, a step started by an event callback must not append
    // to it.
    if ((m_GuardBits & kAnimatorGuardEvents) == 0)
        bound->CollectEvents(m_PendingEvents, 1.0f);
}

namespace
{
// Supported-message bits of the scripts on a game object.
constexpr uint32_t kSupportsOnAnimatorMove = 64;
constexpr uint32_t kSupportsOnAnimatorIK = 128;

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // A quaternion of almost zero length has no direction to normalize, so it becomes the identity
    // and no division by zero occurs.
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return lengthSquared <= 1e-30f ? Quaternionf(0, 0, 0, 1) : Normalize(q);
}
} // namespace

// World-space root motion from the step's local motion record, turned by the
// root; the root advances by it.
void Animator::ComputeRootMotion()
{
    if (!m_Context.NeedsMotion() || m_Output == nullptr || m_Output->motion == nullptr)
        return;
    const zuzuvoz::MotionOutput& m = *m_Output->motion;
    const Quaternionf r = NormalizedOrIdentity(m_RootRotation);
    // The body's speed is in the human's own size; both go with the root's scale.
    const zuzuvoz::Human* human =
        m_Context.human && m_Data.avatarConstant != nullptr ? m_Data.avatarConstant->m_Human.Get() : nullptr;
    // A generic avatar uses 1. For a local z velocity of 1.5, a root scale of 2 and a human scale
    // of 0.9, the result is 2.7 units per second, and a step of 0.02 seconds moves the root by
    // 0.054. Angular velocity is not scaled.
    const float h = human != nullptr ? human->m_Scale : 1.0f;
    const Vector3f v(m.m_Velocity.x * m_RootScale.x * h, m.m_Velocity.y * m_RootScale.y * h,
                     m.m_Velocity.z * m_RootScale.z * h);
    const Vector3f w(m.m_AngularVelocity.x, m.m_AngularVelocity.y, m.m_AngularVelocity.z);
    m_Velocity = RotateVectorByQuat(r, v);
    m_DeltaPosition = RotateVectorByQuat(r, v * m.m_DeltaTime);
    m_AngularVelocity = RotateVectorByQuat(r, w);
    const zuzuvoz::float4 dq = zuzuvoz::MotionDeltaRotation(m);
    m_RootPosition = m_RootPosition + m_DeltaPosition;
    // The step's rotation is multiplied on the right because it is expressed in the root's own
    // space. Normalizing again stops rounding errors from building up over many steps.
    m_RootRotation = NormalizedOrIdentity(r * Quaternionf(dq.x, dq.y, dq.z, dq.w));
}

// A human's step motion corrected so that the pivot between the feet goals
// of the previous step stays planted.
void Animator::EvaluateHumanRoot()
{
    if (!m_Context.NeedsMotion() || !HasHumanData() || m_Output->motion == nullptr)
        return;
    AnimatorDataSet& d = m_Data;
    d.input->m_DeltaTime = m_StepInput.deltaTime;
    zuzuvoz::CopyHumanPose(*d.workspace->m_RetargetPose, *m_Output->humanPose, false);
    // The workspace borrows the output's motion record, so the root evaluation corrects that
    // record in place. Its own pointer is put back afterwards, because the workspace must be
    // destroyed with the record it came with.
    zuzuvoz::MotionOutput* own = d.workspace->m_Motion;
    d.workspace->m_Motion = m_Output->motion;
    zuzuvoz::EvaluateAvatarRoot(*d.avatarConstant, *d.input, *d.memory, *d.output, *d.workspace);
    d.workspace->m_Motion = own;
}

// Ends the human part of a step. RetargetStep calls it for Animators that are written, RunPasses
// for those left unwritten because they are invisible.
void Animator::FinishHumanStep()
{
    if (HasHumanData())
        zuzuvoz::ClearAvatarFirstEvaluation(*m_Data.memory, m_StepInput.deltaTime);
}

// Takes over the scene's position, rotation and scale, so moves made by scripts become the
// starting point of the next step's root motion.
void Animator::SyncRootFromTransform()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (t == nullptr)
        return;
    m_RootPosition = t->GetPosition();
    m_RootRotation = t->GetRotation();
    m_RootScale = t->GetWorldScaleLossy();
}

namespace
{
bool BindingsStillValid(void* animator)
{
    return static_cast<Animator*>(animator)->IsBindingsValid();
}
} // namespace

// Sends the given state messages to the behaviours of all controllers in the tree and returns
// whether one received them. Controllers whose m_FirstEval is still 0 are passed over, as they
// have no evaluated state to report.
bool Animator::DeliverBehaviourMessages(uint32_t kinds)
{
    if (GetBoundNode() == nullptr || !m_HasStateMachineBehaviours)
        return false;
    // Callbacks may rebuild the list: work on a copy.
    dynamic_array<AnimatorControllerPlayable*> playables(m_ControllerPlayables);
    bool received = false;
    for (AnimatorControllerPlayable* p : playables)
    {
        // Checked before each playable is touched: a callback may have cleared the bindings and
        // destroyed playables that the copy still lists.
        if (!IsBindingsValid())
            break;
        const AnimatorControllerPlayable::Memory& memory = p->GetMemory();
        if (memory.constant == nullptr || memory.controllerMemory == nullptr ||
            memory.controllerMemory->m_FirstEval == 0 || !p->HasBehaviours())
            continue;
        // The call stands on the left of the OR, so it is made even when an earlier playable
        // already received the message.
        received = p->DeliverStateMessages(kinds, &BindingsStillValid, this) || received;
    }
    return received;
}

// Offers the root motion first to scripts, then to state behaviours, and applies it itself only if
// neither took it and m_ApplyRootMotion is set. Bindings are tested again after the callbacks. At
// the end the stored root is read back from the transform, whoever moved it.
void Animator::RootMotionPass()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    m_GuardBits |= kAnimatorGuardRootMotion;
    bool handled = false;
    if (go->GetSupportedMessages() & kSupportsOnAnimatorMove)
    {
        MessageData none;
        go->SendMessageAny(kOnAnimatorMove, none);
        handled = true; // scripts own the root motion
    }
    {
        // Immediate destruction is switched off while behaviours run, and the previous setting is
        // restored afterwards so that nested calls keep theirs.
        const int previous = SetDisableImmediateDestroy(1);
        handled = DeliverBehaviourMessages(kOnStateMove) || handled;
        SetDisableImmediateDestroy(previous);
    }
    if (IsBindingsValid() && !handled && m_ApplyRootMotion)
        ApplyBuiltinRootMotion();
    if (IsBindingsValid())
    {
        ControllerBindings* b = m_Data.controllerBindings;
        if (m_Output != nullptr && m_Output->values != nullptr && HasRootTransformCurves(*b, m_ApplyRootMotion))
            WriteRootTransform(*b, *m_Output->values, *go->GetTransform(), m_ApplyRootMotion);
        SyncRootFromTransform();
    }
    m_GuardBits &= ~kAnimatorGuardRootMotion;
}

// Offers the movement to other components by message before moving the transform. The payload
// lives on this stack frame and is passed by address; a receiver that has done the move sets
// handled to a nonzero value.
void Animator::ApplyBuiltinRootMotion()
{
    GameObject* go = GetGameObjectPtr();
    const Quaternionf rotation = m_Data.valid ? NormalizedOrIdentity(m_RootRotation) : Quaternionf(0, 0, 0, 1);
    RootMotionData payload{{m_DeltaPosition.x, m_DeltaPosition.y, m_DeltaPosition.z},
                           {rotation.x, rotation.y, rotation.z, rotation.w},
                           m_Output != nullptr && m_Output->motion != nullptr ? m_Output->motion->m_GravityWeight : 0.0f,
                           0};
    MessageData data(TypeOf<RootMotionData>(), reinterpret_cast<intptr_t>(&payload));
    go->SendMessageAny(kOnAnimatorMoveBuiltin, data);
    if (!IsBindingsValid() || payload.handled != 0)
        return;
    // Without velocity the transform is left untouched, so a standing object is not marked as
    // changed each frame.
    const Vector3f zero(0, 0, 0);
    if (m_Velocity == zero && m_AngularVelocity == zero)
        return;
    go->GetTransform()->SetPositionAndRotation(m_RootPosition, rotation);
}

// Calls scripts first and state behaviours second for one layer. The layer number travels inside
// the message as an int.
void Animator::IKCallbackPass(int32_t layer)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    m_GuardBits |= kAnimatorGuardIK;
    if (go->GetSupportedMessages() & kSupportsOnAnimatorIK)
    {
        MessageData data(TypeOf<int>(), intptr_t(layer));
        go->SendMessageAny(kOnAnimatorIK, data);
    }
    const int previous = SetDisableImmediateDestroy(1);
    DeliverBehaviourMessages(kOnStateIK);
    SetDisableImmediateDestroy(previous);
    m_GuardBits &= ~kAnimatorGuardIK;
}

void Animator::FirePendingEvents()
{
    m_GuardBits |= kAnimatorGuardEvents;
    // The size is read again at each turn: a callback that clears the bindings also empties the
    // list, which ends the loop.
    for (size_t i = 0; i < m_PendingEvents.size() && IsBindingsValid(); ++i)
    {
        const AnimationEventRange& r = m_PendingEvents[i];
        if (r.clip != nullptr)
            FireAnimatorClipEvents(*r.clip, *this, &r.stateInfo, &r.clipInfo, r.direction < 0, r.startTime,
                                   r.endTime);
    }
    m_PendingEvents.clear();
    m_GuardBits &= ~kAnimatorGuardEvents;
}

// Copies the finished step to the scene. A human skeleton goes first and curve-bound transforms
// second, so a curve on a bone overrides the retargeted pose. Floats and object references follow.
void Animator::WriteStep()
{
    ControllerBindings* b = m_Data.controllerBindings;
    GameObject* go = GetGameObjectPtr();
    if (b == nullptr || m_Output == nullptr || m_Output->values == nullptr || go == nullptr || !go->IsActive())
        return;
    Transform* root = go->GetTransform();
    const zuzuvoz::ValueArray& values = *m_Output->values;
    // Writing can trigger messages that would clear or rebuild the bindings. This bit makes
    // ClearBindings and CreateBindings return at once, so b and values stay alive until the end.
    m_GuardBits |= kAnimatorGuardFinish;
    if (m_HasTransformHierarchy)
    {
        // The root node is the avatar root itself: left alone.
        if (const zuzuvoz::SkeletonPose* body = HumanBodyPose())
            if (m_Data.avatarBindings != nullptr)
                WriteSkeletonPoseToTransforms(*m_Data.avatarBindings, *body, 1);
        WriteBoundTransforms(*b, values, root);
    }
    else
        WriteExposedTransforms();
    WriteBoundFloats(b->floatCurves, values.m_FloatValues.Get(), std::min(b->floatCurveCount, values.m_FloatCount));
    WriteBoundObjectReferences(b->objectReferenceCurves, values.m_IntValues.Get(),
                               std::min(b->objectReferenceCurveCount, values.m_IntCount));
    // Changes are flushed once, after all writes, and not per transform.
    if (root != nullptr)
        FlushTransformChanges(*root);
    m_GuardBits &= ~kAnimatorGuardFinish;
}

// Without a transform hierarchy, just the exposed transforms exist in the scene. Each takes its
// node's world pose, converted to a pose relative to the Animator's transform.
void Animator::WriteExposedTransforms()
{
    const AvatarBindings* avatar = m_Data.avatarBindings;
    GameObject* go = GetGameObjectPtr();
    if (avatar == nullptr || avatar->exposedCount == 0 || go == nullptr || go->GetTransform() == nullptr)
        return;
    zuzuvoz::SkeletonPose* global = nullptr;
    // The return value can be ignored because global receives the same pointer, or null on
    // failure.
    GetSkinningPose(global);
    if (global == nullptr)
        return;
    Transform& root = *go->GetTransform();
    Vector3f rootPosition;
    Quaternionf rootRotation;
    root.GetPositionAndRotation(rootPosition, rootRotation);
    Vector3f rootScale = root.GetWorldScaleLossy();
    // An axis with almost no scale is treated as 1, since the offsets are divided by it below.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(rootScale[k]) < 1e-9f)
            rootScale[k] = 1.0f;
    const Quaternionf inverse = Conjugate(NormalizedOrIdentity(rootRotation));
    const ControllerBindings* b = m_Data.controllerBindings;
    for (uint32_t i = 0; i < avatar->exposedCount; ++i)
    {
        const ExposedTransform& e = avatar->exposedTransforms[i];
        if (e.transform == nullptr || e.skeletonNode < 0 || uint32_t(e.skeletonNode) >= global->m_Count)
            continue;
        const zuzuvoz::xform& x = global->m_X[e.skeletonNode];
        // Undoes position, then rotation, then scale. With an unrotated root at x = 1 and scale 2,
        // a node at world x = 5 has offset 4 and local x = 2.
        const Vector3f offset = RotateVectorByQuat(inverse, Vector3f(x.t.x, x.t.y, x.t.z) - rootPosition);
        e.transform->SetLocalPosition(
            Vector3f(offset.x / rootScale.x, offset.y / rootScale.y, offset.z / rootScale.z));
        e.transform->SetLocalRotation(NormalizedOrIdentity(inverse * Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w)));
        // Scale is written only where the controller bindings flag it; other transforms keep the
        // scale they have.
        if (b != nullptr && b->exposedScaleFlags != nullptr && i < b->exposedCount && b->exposedScaleFlags[i])
            e.transform->SetLocalScale(Vector3f(x.s.x / rootScale.x, x.s.y / rootScale.y, x.s.z / rootScale.z));
    }
    ReleaseSkinningPose(global);
}

// The gate for all human steps, which use these pointers without further tests. A pointer they
// start to use must be added here.
bool Animator::HasHumanData() const
{
    const AnimatorDataSet& d = m_Data;
    return m_Context.human && d.avatarConstant != nullptr && d.input != nullptr && d.memory != nullptr &&
           d.workspace != nullptr && d.output != nullptr && d.workspace->m_RetargetPose != nullptr &&
           d.workspace->m_BodySkeletonPose != nullptr && m_Output != nullptr && m_Output->humanPose != nullptr;
}

// Turns the evaluated human pose into the avatar's pose on a job worker. It runs before the IK
// callbacks and ends the step for Animators that get written.
void Animator::RetargetStep()
{
    if (!HasHumanData())
        return;
    AnimatorDataSet& d = m_Data;
    // The pose is in the avatar root's own space: node 0 stays where it is.
    d.memory->m_AvatarX = zuzuvoz::xform();
    d.input->m_DeltaTime = m_StepInput.deltaTime;
    zuzuvoz::CopyHumanPose(*d.workspace->m_RetargetPose, *m_Output->humanPose, false);
    zuzuvoz::RetargetAvatarPose(*d.avatarConstant, *d.input, *d.workspace, *d.memory, *d.output, true);
    FinishHumanStep();
}

// Solves IK and builds the bone pose. RunPasses starts it after the IK callbacks, so goals set in
// them take effect.
void Animator::HumanSkeletonStep()
{
    if (!HasHumanData())
        return;
    AnimatorDataSet& d = m_Data;
    const zuzuvoz::AvatarConstant& c = *d.avatarConstant;
    zuzuvoz::EvaluateAvatarIK(c, *d.input, *d.workspace, *d.memory, *d.output, false);
    zuzuvoz::WriteAvatarSkeleton(c, *d.input, *d.workspace, *d.memory, *d.output);
    // Until this is set HumanBodyPose returns null, so WriteStep and GetSkinningPose do not use a
    // skeleton that was not yet computed.
    d.memory->m_SkeletonPoseOutputReady = true;
}

const zuzuvoz::SkeletonPose* Animator::HumanBodyPose() const
{
    const AnimatorDataSet& d = m_Data;
    return HasHumanData() && d.memory->m_SkeletonPoseOutputReady ? d.workspace->m_BodySkeletonPose : nullptr;
}

// Selects the Animators that take part, then runs the evaluate half, the write half or both.
// Computation goes to job workers, while callbacks and scene writes stay on the calling thread.
// The stage callbacks ask for one half each; SetVisible asks for the write half, with evaluation
// in mode 2.
void Animator::RunPasses(dynamic_array<StageEntry>& entries, bool evaluate, bool write, bool forced)
{
    const float delta = GraphDelta(entries);
    dynamic_array<Animator*> included(kMemTempAlloc);
    for (StageEntry& e : entries)
    {
        if (e.player == nullptr || !e.player->Is<Animator>())
            continue;
        Animator* a = static_cast<Animator*>(e.player);
        if (a->m_BoundHandle.handle != nullptr && a->GetBoundNode() == nullptr)
        {
            // The node was destroyed: its record may be reused or freed later.
            a->ClearBindings();
            a->m_BoundHandle = NullPlayableHandle();
        }
        if (a->GetBoundNode() == nullptr || !(a->GetEnabled() || forced) || !a->EnsureBindings())
            continue;
        // Invisible ones of mode 2 cost nothing; mode 1 ones still advance.
        if (evaluate && !a->m_Visible && a->m_CullingMode == 2)
            continue;
        if (!evaluate && !a->m_Visible)
            continue;
        included.push_back(a);
    }
    if (evaluate)
    {
        for (Animator* a : included)
        {
            // The step input is set here, before the jobs start, and jobs still using the last
            // pose are waited for because EvaluateStep overwrites it.
            a->m_StepInput = AvatarStepInput{delta, a->m_LinearVelocityBlending};
            SyncJobFence(a->m_JobFence);
        }
        RunStepJobs(included, &Animator::EvaluateStep);
        const int previous = SetDisableImmediateDestroy(1);
        for (Animator* a : included)
        {
            // Events fire before the state messages. Validity is tested before each, because an
            // event may clear the bindings.
            if (a->IsBindingsValid())
                a->FirePendingEvents();
            if (a->IsBindingsValid())
                a->DeliverBehaviourMessages(kOnStateEnter | kOnStateExit | kOnStateUpdate);
        }
        SetDisableImmediateDestroy(previous);
        for (Animator* a : included)
        {
            if (!a->IsBindingsValid())
                continue;
            a->RootMotionPass();
            // Not written this frame: the step ends here.
            if (!a->m_Visible && a->IsBindingsValid())
                a->FinishHumanStep();
            // After the callbacks of the first evaluated step, 1 becomes 2. A value of 0 is left
            // as it is, so DeliverBehaviourMessages still skips that controller.
            for (AnimatorControllerPlayable* p : a->m_ControllerPlayables)
                if (p->GetMemory().controllerMemory != nullptr && p->GetMemory().controllerMemory->m_FirstEval == 1)
                    p->GetMemory().controllerMemory->m_FirstEval = 2;
        }
    }
    if (write)
    {
        // Human poses are retargeted before the IK callbacks see them.
        dynamic_array<Animator*> humans(kMemTempAlloc);
        for (Animator* a : included)
            if (a->m_Context.human && a->IsBindingsValid())
                humans.push_back(a);
        RunStepJobs(humans, &Animator::RetargetStep);
        // IK callbacks per layer, in layer order, for human avatars only.
        int32_t layers = 0;
        // Takes the largest layer count of all controllers. With controllers of 1 and 3 layers
        // there are three rounds, and the layer count test below keeps the first one out of rounds
        // 1 and 2.
        for (Animator* a : included)
            if (a->m_Context.human)
                for (AnimatorControllerPlayable* p : a->m_ControllerPlayables)
                    layers = std::max(layers, p->GetLayerCount());
        for (int32_t layer = 0; layer < layers; ++layer)
            for (Animator* a : humans)
            {
                if (!a->IsBindingsValid())
                    continue;
                bool needsIK = false;
                for (AnimatorControllerPlayable* p : a->m_ControllerPlayables)
                {
                    const zuzuvoz::ControllerConstant* c = p->GetMemory().constant;
                    if (c != nullptr && p->GetMemory().controllerMemory != nullptr && uint32_t(layer) < c->m_LayerCount &&
                        c->m_LayerArray[layer]->m_IKPass)
                        needsIK = true;
                }
                if (needsIK)
                    a->IKCallbackPass(layer);
            }
        // Callbacks may have cleared bindings: those are left out.
        size_t kept = 0;
        // Compacts the list in place. The write index cannot pass the read index, so no entry is
        // lost: of four Animators with the second invalid, the first, third and fourth remain in
        // order.
        for (Animator* a : humans)
            if (a->IsBindingsValid())
                humans[kept++] = a;
        humans.resize_uninitialized(kept);
        RunStepJobs(humans, &Animator::HumanSkeletonStep);
        // Writes stay on the main thread: Animators may share a transform
        // hierarchy's storage.
        const int previous = SetDisableImmediateDestroy(1);
        // The included list was not filtered after the callbacks; WriteStep tests the bindings
        // itself and returns if they are gone.
        for (Animator* a : included)
            a->WriteStep();
        SetDisableImmediateDestroy(previous);
    }
}

void Animator::EvaluatePass(dynamic_array<StageEntry>& entries) { RunPasses(entries, true, false, false); }

// Works from the output the last evaluation left. Invisible Animators are skipped, so their
// transforms keep the pose last written.
void Animator::WritePass(dynamic_array<StageEntry>& entries) { RunPasses(entries, false, true, false); }
