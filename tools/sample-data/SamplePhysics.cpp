/*
 * Builds a box collider for the ground object and the components of a falling crate, then hands
 * them to the data writer under fixed local IDs. One call puts the crate's material into the
 * shared assets file; the other writes the level's components and links the renderer to that
 * material, so both must use the same kCrateMaterialLocalID. The two game objects and their
 * transforms are changed here but not written here.
 */
#include "tools/sample-data/SamplePhysics.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

const float kSampleCrateColor[4] = {0.1f, 0.8f, 0.2f, 1.0f};
// Above Ground's top (y 0.5), to the right of the picture's centre column.
const Vector3f kSampleCrateStart(0.3f, 2.0f, 0.0f);
// With the centre at y 2.0 the crate's bottom face starts at 1.85, which is 1.35 above Ground's
// top, and the centre comes to rest near 0.65.
const float kSampleCrateSize = 0.3f;

namespace
{
const int64_t kCrateMaterialLocalID = 5; // in "sharedassets0.assets"
// In level0, clear of the scene's other objects.
const int64_t kGroundColliderLocalID = 60;
const int64_t kCrateFilterLocalID = 63;
const int64_t kCrateRendererLocalID = 64;
const int64_t kCrateColliderLocalID = 65;
const int64_t kCrateBodyLocalID = 66;

// Does not call Reset, so the colliders and the body below are reset by hand before they are
// attached.
template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void AddSampleCrateMaterial(SerializedFileWriter& w, Shader& shader)
{
    Material* material = Make<Material>();
    material->SetName("Sample Crate");
    material->SetShader(&shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleCrateColor[0], kSampleCrateColor[1], kSampleCrateColor[2], kSampleCrateColor[3]);
    w.AddObject(kCrateMaterialLocalID, *material);
}

void AddSamplePhysicsObjects(SerializedFileWriter& w, GameObject& ground, GameObject& crate, int32_t meshID,
                             int32_t sharedAssets)
{
    BoxCollider* groundBox = Make<BoxCollider>();
    groundBox->Reset();
    ground.AddComponentInternal(groundBox);

    // Ground sits at the origin with unit scale, so local is world here.
    Transform* t = crate.GetTransform();
    t->SetLocalPosition(kSampleCrateStart);
    t->SetLocalScale(Vector3f(kSampleCrateSize, kSampleCrateSize, kSampleCrateSize));
    // This material is never written. Its instance ID is mapped to the crate's material in the
    // shared assets file, so the renderer's reference is saved as a link into that file.
    Object* materialRef = Make<Material>();
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kCrateMaterialLocalID);
    MeshFilter* filter = Make<MeshFilter>();
    crate.AddComponentInternal(filter);
    filter->SetSharedMesh(meshID);
    MeshRenderer* renderer = Make<MeshRenderer>();
    crate.AddComponentInternal(renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);
    BoxCollider* box = Make<BoxCollider>();
    box->Reset();
    crate.AddComponentInternal(box);
    Rigidbody* body = Make<Rigidbody>();
    body->Reset();
    crate.AddComponentInternal(body);

    w.AddObject(kGroundColliderLocalID, *groundBox);
    w.AddObject(kCrateFilterLocalID, *filter);
    w.AddObject(kCrateRendererLocalID, *renderer);
    w.AddObject(kCrateColliderLocalID, *box);
    w.AddObject(kCrateBodyLocalID, *body);
}
