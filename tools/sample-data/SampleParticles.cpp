/*
 * Sets up a looping cone of sparks: a coloured material for the shared assets, then a particle
 * system and its renderer on a game object handed in by the caller. A fixed seed and single-valued
 * curves keep the effect repeatable and its extent predictable. The level refers to the material
 * by its local id in the other file, so the asset step and the object step have to agree on that
 * id.
 */
#include "tools/sample-data/SampleParticles.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

const float kSampleParticleColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const Vector3f kSampleParticlePosition(0.9f, -2.2f, 0.0f);
const uint32_t kSampleParticleSeed = 4242;
namespace
{
// Speed, lifetime and radius are written out again in kSampleParticleReach, which comes to 0.6 +
// 0.05 + 0.12 = 0.77 units; a change here needs the same change there.
const float kSpeed = 0.5f, kLifetime = 1.2f, kSize = 0.12f, kAngle = 10.0f, kRadius = 0.05f;
} // namespace
// Up to speed × lifetime along the cone, its radius and spread beside.
const float kSampleParticleReach = 0.5f * 1.2f + 0.05f + 0.12f;

namespace
{
// In "sharedassets0.assets".
const int64_t kParticleMaterialLocalID = 90;
// In level0, clear of the scene's other objects.
const int64_t kParticleSystemLocalID = 93;
const int64_t kParticleRendererLocalID = 94;

// No Reset is called here: what follows relies on the state the object has straight after
// creation.
template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void RegisterSampleParticleClasses()
{
    RegisterParticleSystemModuleClasses();
}

void AddSampleParticleAssets(SerializedFileWriter& w, Shader& shader)
{
    Material* material = Make<Material>();
    material->SetName("Sample Sparks");
    material->SetShader(&shader);
    // The key is the index of the property name, which has to match the shader's colour property.
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleParticleColor[0], kSampleParticleColor[1], kSampleParticleColor[2], kSampleParticleColor[3]);
    w.AddObject(kParticleMaterialLocalID, *material);
}

// Places and turns the holder's transform, so the holder must have one. The angle is in radians:
// -1.5707964 is a quarter turn about x, which carries +z onto +y. Storing the holder is left to
// the caller.
void AddSampleParticleObjects(SerializedFileWriter& w, GameObject& holder, int32_t sharedAssets)
{
    GameObject* go = &holder;
    Transform* t = go->GetTransform();
    t->SetLocalPosition(kSampleParticlePosition);
    // The cone's axis (z) turned to point up.
    t->SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0.0f, 0.0f)));

    ParticleSystem* system = Make<ParticleSystem>();
    go->AddComponentInternal(system);
    ParticleMainSettings& main = system->GetMainSettings();
    // The fixed seed only counts while automatic seeding is off; with it on, each run would
    // scatter the particles differently.
    main.autoRandomSeed = false;
    main.randomSeed = kSampleParticleSeed;
    main.looping = true;
    main.playOnAwake = true;
    main.moveWithTransform = 1;
    InitialModule& initial = system->GetInitialModule();
    // Sets a curve to one constant, so all particles share the same lifetime, and likewise speed
    // and size below.
    SetCurveScalar(initial.startLifetime, kLifetime);
    SetCurveScalar(initial.startSpeed, kSpeed);
    SetCurveScalar(initial.startSize, kSize);
    // 30 particles a second with a lifetime of 1.2 seconds keep about 36 alive once the system has
    // settled.
    SetCurveScalar(system->GetEmissionModule().rateOverTime, 30.0f);
    ShapeModule& shape = system->GetShapeModule();
    shape.enabled = true;
    shape.angle = kAngle;
    shape.radius = kRadius;

    ParticleSystemRenderer* renderer = Make<ParticleSystemRenderer>();
    go->AddComponentInternal(renderer);
    // Serves only as a handle: its instance id is mapped to the material stored in `sharedAssets`,
    // and the renderer then uses that id. Adding this object to the writer would store a second,
    // unset material.
    Object* materialRef = Make<Material>();
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kParticleMaterialLocalID);
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);

    // The system and its renderer go into the level under neighbouring ids, 93 and 94, which have
    // to stay unique within that file.
    w.AddObject(kParticleSystemLocalID, *system);
    w.AddObject(kParticleRendererLocalID, *renderer);
}
