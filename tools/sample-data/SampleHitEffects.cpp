/*
 * Writes three one-shot particle prefabs and three small text tables into a shared asset file,
 * then registers them by path in a resource manager. The two halves are separate functions that
 * work on different files: the first stores the objects under fixed local ids, and the second
 * creates empty objects of the same types and maps their instance IDs to those ids across the file
 * boundary. The prefabs differ in ids, names and colour; their particle settings come from one set
 * of constants. A changed id has to reach both halves, which is why both read it from the same
 * constants.
 */
#include "tools/sample-data/SampleHitEffects.h"

#include <string>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"

// These constants are visible to other sources because the header declares them extern; a const at
// namespace scope would otherwise be private to this one.
const char kSampleHitEffect[] = "HitSpark";
const float kSampleHitEffectColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const char kSampleBurnEffect[] = "BurnFlare";
const float kSampleBurnEffectColor[4] = {0.5f, 0.0f, 1.0f, 1.0f};
const char kSampleSpawnEffect[] = "fx_common_spawn";
const float kSampleSpawnEffectColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char kSampleHitVisualsResourcePath[] = "Data/HitVisuals";
const char kSampleEffectDefinitionsResourcePath[] = "Data/EffectDefinitions";
const char kSampleSkillSoundSetResourcePath[] = "SoundSets/SampleSkill";

namespace
{
// In "sharedassets0.assets", clear of the other sample assets.
const int64_t kEffectObjectLocalID = 300;
// Ids 300 to 304 make up the first burst and 305 to 307 the three texts. The other two bursts
// start at 310 and 320.
const int64_t kEffectTransformLocalID = 301;
const int64_t kEffectSystemLocalID = 302;
const int64_t kEffectRendererLocalID = 303;
const int64_t kEffectMaterialLocalID = 304;
const int64_t kHitVisualsLocalID = 305;
const int64_t kSkillSoundSetLocalID = 306;
const int64_t kEffectDefinitionsLocalID = 307;
// A burst of about 0.3 s whose particles live 0.35 s: the effect is over
// within 40 frames of its spawn, big enough to be seen over a fighter.
const float kLength = 0.3f, kRate = 240.0f, kLifetime = 0.35f, kSpeed = 1.5f, kSize = 0.35f, kAngle = 40.0f;
const uint32_t kSeed = 5151;

// The type must be registered before this is called. The cast is unchecked and relies on the
// factory returning an object of the type asked for.
template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Builds the tab-separated table: a heading, then for each of the six fighters one row for plain
// hits and one for each entry of kSampleDamageEffects, 6 * (1 + 2) = 18 rows with the present two.
std::string HitVisualsText()
{
    // The roster's base names; the hit key is the hit's source text: empty
    // for the moves' hits, the effect's name for a status effect's damage.
    const char* fighters[] = {"Knight", "Archer", "Mage", "Golem", "Rogue", "Monk"};
    std::string text = "# base name, hit key, effect, attach point, cue\n";
    for (const char* fighter : fighters)
    {
        // Empty columns still need their tabs. The first row reads Knight, an empty key, HitSpark,
        // an empty attach point, SampleHit: five columns with four tabs between them.
        text += std::string(fighter) + "\t\t" + kSampleHitEffect + "\t\tSampleHit\n";
        for (const char* source : kSampleDamageEffects)
            text += std::string(fighter) + "\t" + source + "\t" + kSampleBurnEffect + "\t\tSampleHit\n";
    }
    return text;
}
} // namespace

namespace
{
// One burst prefab: its object at ids.object, transform, system and
// renderer after it, its material at ids.material.
struct BurstIds
{
    // The ids are spelled out one by one and nothing checks them for overlap, so a new burst needs
    // five that are free in the target file.
    int64_t object, transform, system, renderer, material;
};

// Creates one complete prefab with its own material and hands the five objects to the writer. The
// colour is taken as a reference to an array, so an array of any length but four doesn't compile.
void AddBurst(SerializedFileWriter& w, Shader& shader, const BurstIds& ids, const char* name,
              const char* materialName, const float (&colour)[4])
{
    Material* material = Make<Material>();
    material->SetName(materialName);
    material->SetShader(&shader);
    // After the opaque scene: the unlit shader writes no depth, and the
    // ground, drawn last of it (the farthest, front to back), painted over
    // a burst standing on it.
    material->SetCustomRenderQueue(3000);
    // Sets the colour directly in the saved properties, keyed by the property name's index.
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(colour[0], colour[1], colour[2], colour[3]);
    w.AddObject(ids.material, *material);

    GameObject* go = Make<GameObject>();
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = Make<Transform>();
    // Reset comes before the rotation below, which it would otherwise undo.
    t->Reset();
    go->AddComponentInternal(t);
    // The cone's axis (z) turned to point up.
    t->SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0.0f, 0.0f)));

    ParticleSystem* system = Make<ParticleSystem>();
    go->AddComponentInternal(system);
    ParticleMainSettings& main = system->GetMainSettings();
    main.lengthInSec = kLength;
    // With the automatic seed off, the fixed seed is used and the particles come out the same on
    // each play.
    main.autoRandomSeed = false;
    main.randomSeed = kSeed;
    // Plays once, by itself, as soon as the prefab is spawned; no caller has to start it.
    main.looping = false;
    main.playOnAwake = true;
    InitialModule& initial = system->GetInitialModule();
    // At its start speed alone a particle covers 1.5 * 0.35, or about half a unit, before it dies.
    SetCurveScalar(initial.startLifetime, kLifetime);
    SetCurveScalar(initial.startSpeed, kSpeed);
    SetCurveScalar(initial.startSize, kSize);
    // 240 particles a second over 0.3 s make about 72. The last ones die near 0.3 + 0.35 = 0.65 s,
    // which is 39 frames at 60 a second.
    SetCurveScalar(system->GetEmissionModule().rateOverTime, kRate);
    ShapeModule& shape = system->GetShapeModule();
    shape.enabled = true;
    shape.angle = kAngle;
    shape.radius = 0.1f;

    ParticleSystemRenderer* renderer = Make<ParticleSystemRenderer>();
    go->AddComponentInternal(renderer);
    // The slot has to exist before a material can be put in it.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);

    w.AddObject(ids.object, *go);
    w.AddObject(ids.transform, *t);
    w.AddObject(ids.system, *system);
    w.AddObject(ids.renderer, *renderer);
}

const BurstIds kHitSparkIds{kEffectObjectLocalID, kEffectTransformLocalID, kEffectSystemLocalID,
                            kEffectRendererLocalID, kEffectMaterialLocalID};
// Each burst has its own block of ten, so the five ids don't run into a neighbour's.
const BurstIds kSpawnIds{310, 311, 312, 313, 314};
const BurstIds kBurnIds{320, 321, 322, 323, 324};
} // namespace

// The shader is shared by the three materials, which refer to it and don't copy it.
void AddSampleHitEffectAssets(SerializedFileWriter& w, Shader& shader)
{
    AddBurst(w, shader, kHitSparkIds, kSampleHitEffect, "Hit Spark", kSampleHitEffectColor);
    AddBurst(w, shader, kSpawnIds, kSampleSpawnEffect, "Spawn Burst", kSampleSpawnEffectColor);
    AddBurst(w, shader, kBurnIds, kSampleBurnEffect, "Burn Flare", kSampleBurnEffectColor);

    TextAsset* rows = Make<TextAsset>();
    rows->SetName("HitVisuals");
    const std::string text = HitVisualsText();
    rows->SetScript(CoreString(text.c_str(), text.size()));
    w.AddObject(kHitVisualsLocalID, *rows);

    // The preload warms each prefab its warm-up keys name: one pool each.
    TextAsset* definitions = Make<TextAsset>();
    definitions->SetName("EffectDefinitions");
    // Three keys but two prefabs: hit_small and hit_large both name HitSpark. BurnFlare has no row
    // here.
    const std::string definitionText = std::string("# warm-up key, effect prefab\nhit_small\t") + kSampleHitEffect +
                                       "\nhit_large\t" + kSampleHitEffect + "\nspawn\t" + kSampleSpawnEffect + "\n";
    definitions->SetScript(CoreString(definitionText.c_str(), definitionText.size()));
    w.AddObject(kEffectDefinitionsLocalID, *definitions);

    // The skill's mover launches with the ability's sound.
    TextAsset* skill = Make<TextAsset>();
    skill->SetName("SampleSkill");
    const char skillText[] = "# the skill's launch\nclips=SampleAbility\nvolume=0.8\npitchMin=1\npitchMax=1\n";
    // The size of the array counts the terminating zero, so one is taken off to keep it out of the
    // stored text.
    skill->SetScript(CoreString(skillText, sizeof skillText - 1));
    w.AddObject(kSkillSoundSetLocalID, *skill);
}

// Here the writer belongs to the file that holds the resource table, and the assets are reached as
// an external file. The ids used must be ones that AddSampleHitEffectAssets stored.
void AddSampleHitEffectResources(SerializedFileWriter& w, ResourceManager& manager)
{
    const int32_t shared = w.AddExternal("sharedassets0.assets");
    // An empty object whose instance ID is all that matters: the mapping sends references to it to
    // the real prefab, so it gets no name and no components. The other five resources below follow
    // the same pattern.
    Object* effect = Make<GameObject>();
    w.MapReference(effect->GetInstanceID(), shared, kEffectObjectLocalID);
    manager.AddResource((std::string("Vfx/") + kSampleHitEffect).c_str(), effect->GetInstanceID());
    Object* spawn = Make<GameObject>();
    w.MapReference(spawn->GetInstanceID(), shared, kSpawnIds.object);
    manager.AddResource((std::string("Vfx/") + kSampleSpawnEffect).c_str(), spawn->GetInstanceID());
    Object* burn = Make<GameObject>();
    w.MapReference(burn->GetInstanceID(), shared, kBurnIds.object);
    manager.AddResource((std::string("Vfx/") + kSampleBurnEffect).c_str(), burn->GetInstanceID());
    // The path constants of the three texts already contain their folders, so unlike the effect
    // names they are passed without a prefix.
    Object* rows = Make<TextAsset>();
    w.MapReference(rows->GetInstanceID(), shared, kHitVisualsLocalID);
    manager.AddResource(kSampleHitVisualsResourcePath, rows->GetInstanceID());
    Object* definitions = Make<TextAsset>();
    w.MapReference(definitions->GetInstanceID(), shared, kEffectDefinitionsLocalID);
    manager.AddResource(kSampleEffectDefinitionsResourcePath, definitions->GetInstanceID());
    Object* skill = Make<TextAsset>();
    w.MapReference(skill->GetInstanceID(), shared, kSkillSoundSetLocalID);
    manager.AddResource(kSampleSkillSoundSetResourcePath, skill->GetInstanceID());
}
