/*
 * Builds a cube that slides along x in a loop, in two halves: the material and legacy clip as
 * shared assets, then the mesh filter, renderer and Animation component for a scene object. The
 * second half reaches the first through instance IDs mapped to the shared file's local IDs, so
 * both must use the same constants. The caller supplies the mesh ID and the shared file's index,
 * and writes the game object and its transform itself.
 */
#include "tools/sample-data/SampleAnimation.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

const float kSampleMoverColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const Vector3f kSampleMoverStart(-1.3f, -1.5f, 0.0f);
// Differs from the start in x alone, by 0.9 units.
const Vector3f kSampleMoverEnd(-0.4f, -1.5f, 0.0f);
const float kSampleMoverClipLength = 4.0f;
const float kSampleMoverSize = 0.3f;
const char kSampleMoverClipName[] = "Sample Mover Slide";

namespace
{
// In "sharedassets0.assets".
const int64_t kMoverMaterialLocalID = 80;
const int64_t kMoverClipLocalID = 81;
// In level0, clear of the scene's other objects.
const int64_t kMoverFilterLocalID = 72;
const int64_t kMoverRendererLocalID = 73;
const int64_t kMoverAnimationLocalID = 74;

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void AddSampleMoverAssets(SerializedFileWriter& w, Shader& shader)
{
    Material* material = Make<Material>();
    material->SetName("Sample Mover");
    material->SetShader(&shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleMoverColor[0], kSampleMoverColor[1], kSampleMoverColor[2], kSampleMoverColor[3]);
    w.AddObject(kMoverMaterialLocalID, *material);

    // Linear keys: the slope of the straight line on both sides of each key.
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(kSampleMoverClipName);
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    Vector3Curve curve;
    // 0.9 units over 4 seconds gives 0.225 per second in x, so at one second the cube is at
    // -1.075. A tangent other than this slope would bend the path between the keys.
    const Vector3f slope = (kSampleMoverEnd - kSampleMoverStart) / kSampleMoverClipLength;
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, kSampleMoverStart, slope, slope));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(kSampleMoverClipLength, kSampleMoverEnd, slope, slope));
    clip->GetPositionCurves().push_back(curve);
    w.AddObject(kMoverClipLocalID, *clip);
}

void AddSampleMoverObjects(SerializedFileWriter& w, GameObject& mover, int32_t meshID, int32_t sharedAssets)
{
    Transform* t = mover.GetTransform();
    // Same position as the clip's first key, so the cube does not jump when playback starts.
    t->SetLocalPosition(kSampleMoverStart);
    t->SetLocalScale(Vector3f(kSampleMoverSize, kSampleMoverSize, kSampleMoverSize));
    Object* materialRef = Make<Material>();
    // The new material is never written; its instance ID is what the renderer stores, and the
    // mapping turns that into a reference to the shared one.
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kMoverMaterialLocalID);
    // The stand-in for the shared clip is what the component sees while it is
    // built here: legacy and named like the clip it stands for.
    AnimationClip* clipRef = Make<AnimationClip>();
    clipRef->SetName(kSampleMoverClipName);
    clipRef->SetLegacy(true);
    w.MapReference(clipRef->GetInstanceID(), sharedAssets, kMoverClipLocalID);
    MeshFilter* filter = Make<MeshFilter>();
    mover.AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    mover.AddComponentInternal(renderer);
    // Opens the single slot that the next call fills.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);
    Animation* animation = Make<Animation>();
    // Comes before the other settings so that it cannot put them back to defaults.
    animation->Reset();
    animation->SetClip(PPtr<AnimationClip>(clipRef));
    // The clip is both the default one, which automatic play starts, and a member of the
    // component's clip list.
    animation->GetClips().push_back(PPtr<AnimationClip>(clipRef));
    // Keeps the cube moving even while no camera sees it.
    animation->SetCullingType(Animation::kCulling_AlwaysAnimate);
    animation->SetPlayAutomatically(true);
    mover.AddComponentInternal(animation);

    // Written once the components are set up and the IDs they refer to are mapped.
    w.AddObject(kMoverFilterLocalID, *filter);
    w.AddObject(kMoverRendererLocalID, *renderer);
    w.AddObject(kMoverAnimationLocalID, *animation);
}
