#pragma once

// The battle's hit effect, "Vfx/" + kSampleHitEffect among the resources:
// a prefab in "sharedassets0.assets" whose particle system throws a short
// burst of particles drawn in one colour no other sample object has
// (kSampleHitEffectColor, a bright magenta) by the sample's unlit shader,
// so a frame check can find it. And the hit visuals' rows ("Data/HitVisuals",
// base name, hit key, effect, attach point, cue): every sample fighter shows
// the effect on every hit of a move (the empty key), the hit's sound as its
// cue; a status effect's damage hit (its key the effect's name, one of
// kSampleDamageEffects, the table's damaging effects) shows its own burst,
// "Vfx/" + kSampleBurnEffect in violet. Beside them the battle's shared
// spawn effect the preload warms ("Vfx/" + kSampleSpawnEffect, the same
// burst in white), and the effect definitions the preload warms them by
// ("Data/EffectDefinitions": warm-up key, prefab). And the sound set the
// skill's mover launches with ("SoundSets/SampleSkill", the table's launch
// resource of its row): the ability's clip.

class ResourceManager;
class SerializedFileWriter;
class Shader;

extern const char kSampleHitEffect[];
extern const float kSampleHitEffectColor[4];
extern const char kSampleBurnEffect[];
extern const float kSampleBurnEffectColor[4];
inline constexpr const char* kSampleDamageEffects[] = {"Burn", "Sunder"};
extern const char kSampleSpawnEffect[];
extern const float kSampleSpawnEffectColor[4];
extern const char kSampleHitVisualsResourcePath[];
extern const char kSampleEffectDefinitionsResourcePath[];
extern const char kSampleSkillSoundSetResourcePath[];

// Needs the particle classes registered (RegisterSampleParticleClasses).
void AddSampleHitEffectAssets(SerializedFileWriter& w, Shader& shader);
void AddSampleHitEffectResources(SerializedFileWriter& w, ResourceManager& manager);
