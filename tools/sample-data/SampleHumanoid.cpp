/*
 * Creates a humanoid sample in two steps. The first stores its assets: two materials, an avatar, a
 * clip that bends from the reference pose to a computed pose, and a controller that plays the
 * clip. The second stores the scene objects: an animated root with two boxes below it, which reach
 * the assets through references into the other file. The boxes are tied to the avatar by name
 * alone, since the rig holds hashes of the same two strings that the boxes are called. That rig is
 * a single static object, which the avatar keeps pointing into.
 */
#include "tools/sample-data/SampleHumanoid.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/HumanoidFixture.h"
#include "tools/datawriter/SerializedFileWriter.h"

using namespace zuzuvoz;

const Vector3f kSampleHumanoidPosition(1.15f, -1.5f, 0.0f);
const float kSampleHumanoidScale = 0.5f;
const float kSampleHumanoidClipLength = 3.0f;
// The edge of a box in the space of the humanoid's parent; AddBox divides out the humanoid's own
// scale.
const float kSampleHumanoidBoxSize = 0.12f;
const Vector3f kSampleHumanoidBodyPosition(0.0f, 1.0f, 0.0f);
const float kSampleHumanoidHandColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char kSampleHumanoidHandName[] = "LeftHand";
const char kSampleHumanoidFootName[] = "RightFoot";
// The root and its two boxes; adding another box means raising this.
const int kSampleHumanoidGameObjectCount = 3;

// The end pose as a function of the muscle's index, in the range -0.7 to 0.7. The sine takes
// radians: index 0 gives 0.7 * sin(0.5), about 0.34, and index 1 gives 0.7 * sin(1.8), about 0.68.
float SampleHumanoidMuscle(int i) { return 0.7f * std::sin(1.3f * float(i) + 0.5f); }

namespace
{
const float kFootColor[4] = {0.4f, 0.1f, 0.1f, 1.0f};
// In "sharedassets0.assets".
const int64_t kAvatarLocalID = 260;
const int64_t kClipLocalID = 261;
const int64_t kControllerLocalID = 262;
const int64_t kHandMaterialLocalID = 263;
const int64_t kFootMaterialLocalID = 264;
// In level0: the humanoid, then each box's game object, transform, mesh
// filter and renderer.
const int64_t kHumanoidLocalID = 260;
// These ids repeat some of the asset ids above without clashing, because a local id counts within
// its own file.
const int64_t kHumanoidTransformLocalID = 261;
const int64_t kHumanoidAnimatorLocalID = 262;
const int64_t kHandLocalID = 263; // to 266
const int64_t kFootLocalID = 267; // to 270

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The rig of the test humanoid, the exposed nodes named; alive until exit
// since the writer reads the avatar's blocks when it writes the file.
struct NamedRig
{
    // Has to be declared before the names, whose length is read from its skeleton during
    // construction.
    datawriter::Humanoid humanoid;
    std::vector<uint32_t> names;
    NamedRig() : names(humanoid.avatarSkeleton->m_Count, 0u)
    {
        AvatarConstant& c = *humanoid.avatar;
        // A human bone is first looked up as a node of the human skeleton, then translated to its
        // index in the avatar's skeleton, which is what the names are counted by. Nodes that
        // aren't exposed keep the hash 0.
        names[size_t(c.m_HumanSkeletonIndexArray[humanoid.Node(human::kLeftHand)])] =
            AnimatorPathHash(kSampleHumanoidHandName);
        names[size_t(c.m_HumanSkeletonIndexArray[humanoid.Node(human::kRightFoot)])] =
            AnimatorPathHash(kSampleHumanoidFootName);
        c.m_SkeletonNameIDCount = uint32_t(names.size());
        // The avatar now points into the vector's storage, so the names must not be resized and a
        // copied NamedRig would still point at the first one's names.
        c.m_SkeletonNameIDArray.Set(names.data());
    }
};

// Built on the first call and shared by later ones, so the avatar and its blocks stay at one
// address.
datawriter::Humanoid& Rig()
{
    static NamedRig rig;
    return rig.humanoid;
}

Material* MakeMaterial(const char* name, const float color[4], Shader& shader)
{
    Material* material = Make<Material>();
    material->SetName(name);
    material->SetShader(&shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(color[0], color[1], color[2], color[3]);
    return material;
}

// Stores one box as four objects under consecutive ids from firstID: game object, transform, mesh
// filter, renderer. With firstID 263 they take 263 to 266.
void AddBox(SerializedFileWriter& w, Transform& parent, const char* name, int64_t firstID, int32_t meshID,
            Object& material)
{
    GameObject* go = Make<GameObject>();
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    t->Reset();
    go->AddComponentInternal(t);
    t->SetParent(&parent, 0);
    // The parent's scale is divided out: 0.12 / 0.5 = 0.24 locally, which the parent's 0.5 brings
    // back to 0.12.
    t->SetLocalScale(Vector3f(kSampleHumanoidBoxSize, kSampleHumanoidBoxSize, kSampleHumanoidBoxSize) /
                     kSampleHumanoidScale);
    MeshFilter* filter = Make<MeshFilter>();
    go->AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    go->AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material.GetInstanceID(), 0);
    w.AddObject(firstID, *go);
    w.AddObject(firstID + 1, *t);
    w.AddObject(firstID + 2, *filter);
    w.AddObject(firstID + 3, *renderer);
}
} // namespace

void AddSampleHumanoidAssets(SerializedFileWriter& w, Shader& shader)
{
    w.AddObject(kHandMaterialLocalID, *MakeMaterial("Sample Humanoid Hand", kSampleHumanoidHandColor, shader));
    w.AddObject(kFootMaterialLocalID, *MakeMaterial("Sample Humanoid Foot", kFootColor, shader));

    Avatar* avatar = Make<Avatar>();
    avatar->SetName("Sample Humanoid");
    // Hands over a pointer into the static rig, not a block of the avatar's own, so the rig has to
    // outlive the writing of the file.
    avatar->SetAsset(Rig().avatar);
    w.AddObject(kAvatarLocalID, *avatar);

    // Two dense rows of the 52 body muscles and the body's position: the
    // reference pose, then the end pose one sample period (the clip's
    // length) later; the body stays at its height above the root.
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName("Sample Humanoid Bend");
    clip->SetLegacy(false);
    // The blocks of the clip are taken from the muscle data's own allocator, so they live and go
    // together with it.
    ClipMuscle& muscle = clip->GetMuscle();
    ClipMuscleConstant* constant = muscle.Create();
    constant->m_StopTime = kSampleHumanoidClipLength;
    constant->m_LoopTime = false;
    constant->m_Clip.Set(NewBlock<Clip>(muscle.GetAllocator()));
    // 52 muscles and 3 position values give 55 curves. The two rows share one array of 110 floats:
    // the start pose at 0 to 54, the end pose at 55 to 109.
    const int n = int(kHumanDoFCount) + 3;
    float* rows = NewBlockArray<float>(uint32_t(2 * n), muscle.GetAllocator());
    for (int i = 0; i < n - 3; ++i)
    {
        rows[i] = 0.0f;
        rows[n + i] = SampleHumanoidMuscle(i);
        // The index array says which curve feeds a value. The muscles fill its entries from 42 on,
        // so entry 42 + i names curve i.
        constant->m_IndexArray[42 + i] = i;
    }
    for (int k = 0; k < 3; ++k)
    {
        // The position takes the last three columns, 52 to 54 and 107 to 109, with equal values in
        // both rows, so the body doesn't move during the clip.
        rows[n - 3 + k] = rows[2 * n - 3 + k] = kSampleHumanoidBodyPosition[k];
        constant->m_IndexArray[7 + k] = n - 3 + k; // the root's translation
    }
    // Each curve's first and last value: the body starts at its height,
    // which the pose keeps.
    ValueDelta* deltas = NewBlockArray<ValueDelta>(uint32_t(n), muscle.GetAllocator());
    for (int i = 0; i < n; ++i)
        deltas[i] = ValueDelta{rows[i], rows[n + i]};
    constant->m_ValueArrayDeltaCount = uint32_t(n);
    constant->m_ValueArrayDelta.Set(deltas);
    DenseClip& dense = constant->m_Clip->m_DenseClip;
    dense.m_FrameCount = 2;
    dense.m_CurveCount = uint32_t(n);
    // Samples per second: one third, so the second of the two frames falls at 3 s, exactly the
    // stop time.
    dense.m_SampleRate = 1.0f / kSampleHumanoidClipLength;
    dense.m_SampleArraySize = uint32_t(2 * n);
    dense.m_SampleArray.Set(rows);
    w.AddObject(kClipLocalID, *clip);

    // One layer, one state playing the clip.
    AnimatorController* controller = Make<AnimatorController>();
    controller->SetName("Sample Humanoid");
    // The parts of the controller below are allocated from its own allocator.
    memory::Allocator& heap = controller->GetAllocator();
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, heap);
    // A state is known by its short name and by its full path with the layer's name in front; both
    // hashes go into it.
    const uint32_t stateID = Animator::StringToHash("Bend"), pathID = Animator::StringToHash("Base Layer.Bend");
    StateConstant* state = CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1, stateID,
                                               pathID, pathID, 0, false, heap);
    StateMachineConstant* machine = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, heap);
    LayerConstant* layer = CreateLayerConstant(0, 0, heap);
    layer->m_Binding = Animator::StringToHash("Base Layer");
    // The controller has no parameters, so both the value list and its defaults are empty.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 0, heap);
    ValueArray* defaults = CreateValueArray(values, heap);
    controller->SetController(CreateControllerConstant(1, &layer, 1, &machine, values, defaults, heap));
    // Hashes can't be turned back into text, so the controller keeps a table from hash to string.
    // The three names hashed above are entered here, and a new state or layer name needs its entry
    // too.
    for (const char* text : {"Base Layer", "Bend", "Base Layer.Bend"})
        controller->GetTOS()[Animator::StringToHash(text)] = text;
    controller->GetClips().push_back(PPtr<AnimationClip>(clip));
    w.AddObject(kControllerLocalID, *controller);
}

// Expects the assets to be stored under the ids used here. sharedAssets is the index by which this
// writer knows their file, and the world transform is left for the caller to store.
void AddSampleHumanoidObjects(SerializedFileWriter& w, Transform& world, int32_t meshID, int32_t sharedAssets)
{
    GameObject* go = Make<GameObject>();
    go->SetName("Humanoid");
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    t->Reset();
    go->AddComponentInternal(t);
    t->SetParent(&world, 0);
    t->SetLocalPosition(kSampleHumanoidPosition);
    t->SetLocalScale(Vector3f(kSampleHumanoidScale, kSampleHumanoidScale, kSampleHumanoidScale));

    // Four empty objects lend their instance IDs to references into the asset file; they are not
    // written themselves.
    Object* avatarRef = Make<Avatar>();
    w.MapReference(avatarRef->GetInstanceID(), sharedAssets, kAvatarLocalID);
    Object* controllerRef = Make<AnimatorController>();
    w.MapReference(controllerRef->GetInstanceID(), sharedAssets, kControllerLocalID);
    Object* handMaterial = Make<Material>();
    w.MapReference(handMaterial->GetInstanceID(), sharedAssets, kHandMaterialLocalID);
    Object* footMaterial = Make<Material>();
    w.MapReference(footMaterial->GetInstanceID(), sharedAssets, kFootMaterialLocalID);

    Animator* animator = Make<Animator>();
    // Reset comes first so that the defaults don't overwrite the settings made below.
    animator->Reset();
    animator->m_Avatar = PPtr<Avatar>(static_cast<Avatar*>(avatarRef));
    animator->m_Controller = PPtr<RuntimeAnimatorController>(static_cast<RuntimeAnimatorController*>(controllerRef));
    animator->m_CullingMode = 0; // always animate
    // The scene has no bone objects, just the two exposed boxes directly under the root, found
    // through the name hashes in the rig.
    animator->m_HasTransformHierarchy = false;
    go->AddComponentInternal(animator);

    w.AddObject(kHumanoidLocalID, *go);
    w.AddObject(kHumanoidTransformLocalID, *t);
    w.AddObject(kHumanoidAnimatorLocalID, *animator);
    // The names must be the very constants that NamedRig hashes; a box called anything else would
    // match no node of the avatar.
    AddBox(w, *t, kSampleHumanoidHandName, kHandLocalID, meshID, *handMaterial);
    AddBox(w, *t, kSampleHumanoidFootName, kFootLocalID, meshID, *footMaterial);
}
