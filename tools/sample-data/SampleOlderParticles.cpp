/*
 * Builds a legacy particle effect in two steps: a coloured material for the shared assets, then an
 * emitter, an animator and a renderer on a game object the caller supplies. The two steps meet
 * only in the material's local id, through which the level's renderer refers to a material stored
 * in another file. Minimum and maximum are set equal throughout, so the effect's extent can be
 * stated as one constant.
 */
#include "tools/sample-data/SampleOlderParticles.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/OlderParticlesModule.h"
#include "Runtime/ParticleSystem/Legacy/ParticleAnimator.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

const float kSampleOlderParticleColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const Vector3f kSampleOlderParticlePosition(1.05f, 1.6f, 0.0f);
namespace
{
// The first three and half of kSize are repeated as plain numbers in kSampleOlderParticleReach;
// change them together.
const float kRadius = 0.15f, kRise = 0.2f, kEnergy = 1.0f, kSize = 0.12f;
} // namespace
// Radius 0.15, plus a rise of 0.2 a second for 1 second, plus half of the 0.12 size: 0.41 units.
const float kSampleOlderParticleReach = 0.15f + 0.2f * 1.0f + 0.06f;

namespace
{
// In "sharedassets0.assets".
const int64_t kOlderParticleMaterialLocalID = 92;
// In level0, clear of the scene's other objects.
const int64_t kEmitterLocalID = 110;
const int64_t kAnimatorLocalID = 111;
const int64_t kRendererLocalID = 112;

// Creates the object without calling Reset, so a caller that wants the defaults has to ask for
// them.
template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

void RegisterSampleOlderParticleClasses()
{
    RegisterOlderParticleClasses();
}

void AddSampleOlderParticleAssets(SerializedFileWriter& w, Shader& shader)
{
    Material* material = Make<Material>();
    material->SetName("Sample Embers");
    material->SetShader(&shader);
    // Saved colours are keyed by the property name's index, so the name has to match the shader's
    // property exactly for the colour to take effect.
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleOlderParticleColor[0], kSampleOlderParticleColor[1], kSampleOlderParticleColor[2],
                   kSampleOlderParticleColor[3]);
    w.AddObject(kOlderParticleMaterialLocalID, *material);
}

// `holder` must already have a transform, which is moved here. The holder is not stored by this
// function; that stays with the caller.
void AddSampleOlderParticleObjects(SerializedFileWriter& w, GameObject& holder, int32_t sharedAssets)
{
    holder.GetTransform()->SetLocalPosition(kSampleOlderParticlePosition);

    EllipsoidParticleEmitter* emitter = Make<EllipsoidParticleEmitter>();
    holder.AddComponentInternal(emitter);
    emitter->m_Ellipsoid = Vector3f(kRadius, kRadius, kRadius);
    emitter->minEnergy = emitter->maxEnergy = kEnergy;
    // At 40 particles a second, each living 1 second, about 40 are alive once the effect has
    // settled.
    emitter->minEmission = emitter->maxEmission = 40.0f;
    emitter->minSize = emitter->maxSize = kSize;
    emitter->worldVelocity = Vector3f(0.0f, kRise, 0.0f);
    emitter->emitterVelocityScale = 0.0f;

    ParticleAnimator* animator = Make<ParticleAnimator>();
    holder.AddComponentInternal(animator);
    // Without colour animation the particles keep the one flat colour instead of changing over
    // their life.
    animator->doesAnimateColor = false;

    ParticleRenderer* renderer = Make<ParticleRenderer>();
    holder.AddComponentInternal(renderer);
    // Has to stay ahead of the material calls below, so that the defaults cannot replace what they
    // set.
    renderer->Reset();
    // An empty material that only lends its instance id: the mapping turns that id into a
    // reference to the stored one in `sharedAssets`. It is never added to the writer itself.
    Object* materialRef = Make<Material>();
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kOlderParticleMaterialLocalID);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);

    w.AddObject(kEmitterLocalID, *emitter);
    w.AddObject(kAnimatorLocalID, *animator);
    w.AddObject(kRendererLocalID, *renderer);
}
