/*
 * Builds a cube run by a two-state controller: it rests for one second in "Idle", then slides for
 * three in "Move". The assets half fills the clips' curve data by hand, wires states, transition
 * and layer into a controller, and writes them with the material. The objects half gives a scene
 * object its mesh filter, renderer and Animator, which reach those assets through mapped instance
 * IDs. Inside the controller the links are plain positions, so the order of the state array and of
 * the clip list matters.
 */
#include "tools/sample-data/SampleAnimator.h"

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

using namespace zuzuvoz;

const float kSampleSliderColor[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const Vector3f kSampleSliderStart(-1.3f, -2.3f, 0.0f);
const Vector3f kSampleSliderEnd(-0.4f, -2.3f, 0.0f);
const float kSampleSliderIdleLength = 1.0f;
const float kSampleSliderMoveLength = 3.0f;
const float kSampleSliderSize = 0.3f;
const char kSampleControllerName[] = "Sample Slider";

namespace
{
// In "sharedassets0.assets".
const int64_t kSliderMaterialLocalID = 120;
const int64_t kIdleClipLocalID = 121;
const int64_t kMoveClipLocalID = 122;
const int64_t kControllerLocalID = 123;
// In level0, after "Slider" (120) and its transform (121).
const int64_t kSliderFilterLocalID = 122;
// The values 122 and 123 also appear among the shared assets above; they do not clash because a
// local ID only has to be unique within its own file.
const int64_t kSliderRendererLocalID = 123;
const int64_t kSliderAnimatorLocalID = 124;

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A muscle clip on the Animator's own position: path hash 0.
AnimationClip* MakeClip(const char* name, float length, bool loop)
{
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(false);
    GenericBinding position;
    position.classID = 4;
    position.path = 0;
    position.attribute = kBindTransformPosition;
    // One position binding covers three float curves, x, y and z, so each clip must supply its
    // values in groups of three.
    clip->GetBindingConstant().genericBindings.push_back(position);
    ClipMuscleConstant* muscle = clip->GetMuscle().Create();
    // Normalised time is measured against this length, so 1.0 in "Idle" is one second.
    muscle->m_StopTime = length;
    muscle->m_LoopTime = loop;
    // The clip data starts empty and comes from the same allocator as the muscle data that holds
    // it. The caller fills either the constant or the dense part.
    muscle->m_Clip.Set(NewBlock<Clip>(clip->GetMuscle().GetAllocator()));
    return clip;
}

// The state's tree plays clip `clipIndex` of the controller's list.
StateConstant* MakeState(const char* name, uint32_t clipIndex, TransitionConstant* exit, memory::Allocator& heap)
{
    BlendTreeConstant* tree = CreateSingleClipBlendTree(clipIndex, heap);
    TransitionConstant* transitions[1] = {exit};
    // The state is known by two hashes, one of the short name and one of the full path, such as
    // "Idle" and "Base Layer.Idle". The prefix must match the layer name used for the binding.
    const std::string path = std::string("Base Layer.") + name;
    const uint32_t nameID = Animator::StringToHash(name), pathID = Animator::StringToHash(path.c_str());
    // A state without an exit passes a null list and a count of 0, so the null entry in the array
    // is never handed on.
    return CreateStateConstant(exit != nullptr ? transitions : nullptr, exit != nullptr ? 1 : 0, 0, false, true, false,
                               0, 0, 1.0f, 0.0f, &tree, 1, nameID, pathID, pathID, 0, false, heap);
}
} // namespace

void AddSampleAnimatorAssets(SerializedFileWriter& w, Shader& shader)
{
    Material* material = Make<Material>();
    material->SetName("Sample Slider");
    material->SetShader(&shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleSliderColor[0], kSampleSliderColor[1], kSampleSliderColor[2], kSampleSliderColor[3]);
    w.AddObject(kSliderMaterialLocalID, *material);

    // "Idle": the start position as constant curves.
    AnimationClip* idle = MakeClip("Idle", kSampleSliderIdleLength, true);
    {
        Clip& data = *idle->GetMuscleClip()->m_Clip;
        float* values = NewBlockArray<float>(3, idle->GetMuscle().GetAllocator());
        for (int i = 0; i < 3; ++i)
            values[i] = kSampleSliderStart[i];
        // A constant clip has no frames or times; these three values hold for its whole length.
        data.m_ConstantClip.curveCount = 3;
        data.m_ConstantClip.data.Set(values);
    }
    // "Move": two dense rows, start and end, one sample period apart.
    AnimationClip* move = MakeClip("Move", kSampleSliderMoveLength, false);
    {
        Clip& data = *move->GetMuscleClip()->m_Clip;
        // Two frames of three curves, stored frame after frame: entries 0 to 2 are the start and 3
        // to 5 the end.
        float* rows = NewBlockArray<float>(6, move->GetMuscle().GetAllocator());
        for (int i = 0; i < 3; ++i)
        {
            rows[i] = kSampleSliderStart[i];
            rows[3 + i] = kSampleSliderEnd[i];
        }
        data.m_DenseClip.m_FrameCount = 2;
        data.m_DenseClip.m_CurveCount = 3;
        // Samples per second, here one third. Two frames lie one period apart, so they span
        // exactly the 3-second stop time, and halfway, at 1.5 seconds, x is -0.85.
        data.m_DenseClip.m_SampleRate = 1.0f / kSampleSliderMoveLength;
        // Must equal the frame count times the curve count, 2 * 3.
        data.m_DenseClip.m_SampleArraySize = 6;
        data.m_DenseClip.m_SampleArray.Set(rows);
    }
    w.AddObject(kIdleClipLocalID, *idle);
    w.AddObject(kMoveClipLocalID, *move);

    // One layer, two states: Idle leaves at its normalised time 1.0 for Move.
    AnimatorController* controller = Make<AnimatorController>();
    controller->SetName(kSampleControllerName);
    memory::Allocator& heap = controller->GetAllocator();
    TransitionConstant* exit = NewBlock<TransitionConstant>(heap);
    // A position in the states array below, where 1 is "Move".
    exit->m_DestinationState = 1;
    exit->m_HasExitTime = true;
    exit->m_ExitTime = 1.0f;
    // A cut without blending. It does not show, because "Idle" holds the very position at which
    // "Move" begins.
    exit->m_TransitionDuration = 0.0f;
    // The numbers 0 and 1 are positions in the controller's clip list. "Move" gets no transition,
    // so the machine stays in it once it arrives.
    StateConstant* states[2] = {MakeState("Idle", 0, exit, heap), MakeState("Move", 1, nullptr, heap)};
    StateMachineConstant* machine = CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, heap);
    LayerConstant* layer = CreateLayerConstant(0, 0, heap);
    layer->m_Binding = Animator::StringToHash("Base Layer");
    // Zero entries: the controller has no parameters, and its one transition depends on exit time
    // alone.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 0, heap);
    ValueArray* defaults = CreateValueArray(values, heap);
    controller->SetController(CreateControllerConstant(1, &layer, 1, &machine, values, defaults, heap));
    // Maps each hash back to its text. The list has to cover every string hashed above, so a
    // renamed or added state needs its name and its path here.
    for (const char* text : {"Base Layer", "Idle", "Move", "Base Layer.Idle", "Base Layer.Move"})
        controller->GetTOS()[Animator::StringToHash(text)] = text;
    // The order must follow the clip indices given to MakeState: idle at 0, move at 1.
    controller->GetClips().push_back(PPtr<AnimationClip>(idle));
    controller->GetClips().push_back(PPtr<AnimationClip>(move));
    w.AddObject(kControllerLocalID, *controller);
}

void AddSampleAnimatorObjects(SerializedFileWriter& w, GameObject& slider, int32_t meshID, int32_t sharedAssets)
{
    Transform* t = slider.GetTransform();
    // Matches the values "Idle" holds, so the cube is in place before the Animator first runs.
    t->SetLocalPosition(kSampleSliderStart);
    t->SetLocalScale(Vector3f(kSampleSliderSize, kSampleSliderSize, kSampleSliderSize));

    Object* materialRef = Make<Material>();
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kSliderMaterialLocalID);
    Object* controllerRef = Make<AnimatorController>();
    // The Animator stores this new object's instance ID, which the mapping sends to the controller
    // written by AddSampleAnimatorAssets.
    w.MapReference(controllerRef->GetInstanceID(), sharedAssets, kControllerLocalID);
    MeshFilter* filter = Make<MeshFilter>();
    slider.AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    slider.AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);
    Animator* animator = Make<Animator>();
    // Called before the controller and culling mode are set, so that it cannot clear them.
    animator->Reset();
    animator->m_Controller = PPtr<RuntimeAnimatorController>(static_cast<RuntimeAnimatorController*>(controllerRef));
    animator->m_CullingMode = 0; // always animate
    slider.AddComponentInternal(animator);

    // Only the three components are written here; the game object and its transform are left to
    // the caller.
    w.AddObject(kSliderFilterLocalID, *filter);
    w.AddObject(kSliderRendererLocalID, *renderer);
    w.AddObject(kSliderAnimatorLocalID, *animator);
}
