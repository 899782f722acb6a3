#pragma once

// The battle's sounds, synthesised by the tool so each sits in its own band
// and a check of the run's mix can tell them apart:
// - the hit (kSampleHitClip): a short cosine at kSampleHitFrequency that
//   dies away, in the start-up bank "sounds/common" beside the sample tone;
// - the ability (kSampleAbilityClip): a rising sweep from
//   kSampleAbilityLowFrequency to kSampleAbilityHighFrequency, same bank;
// - the stage's music loop (kSampleMusicName): two low notes,
//   kSampleMusicFrequencies, whole cycles in the loop so it has no seam,
//   its own bundle "music/" + name; the menu's loop (kSampleMenuMusicName),
//   two other notes, kSampleMenuMusicFrequencies, in the same way.
// - the battle's shared bank "sounds/" + kSampleBattleBankName, which the
//   battle's preload loads before the fight: one short tick
//   (kSampleBattleBankClip at kSampleBattleTickFrequency) nothing plays yet.
// Each clip is a 16-bit mono WAV at kSampleToneRate in its bundle's
// resource node.

#include <string>
#include <vector>

extern const char kSampleHitClip[];
extern const char kSampleAbilityClip[];
extern const char kSampleMusicName[];
extern const char kSampleMusicBundle[];
extern const double kSampleHitFrequency;
extern const double kSampleAbilityLowFrequency;
extern const double kSampleAbilityHighFrequency;
extern const double kSampleMusicFrequencies[2];
extern const char kSampleBattleBankName[];
extern const char kSampleBattleBankClip[];
extern const double kSampleBattleTickFrequency;
extern const char kSampleMenuMusicName[];
extern const double kSampleMenuMusicFrequencies[2];

// The clips' samples (-1..1), as the bundles hold them.
std::vector<float> SampleHitSamples();
std::vector<float> SampleAbilitySamples();
std::vector<float> SampleBattleTickSamples();
std::vector<float> SampleMusicSamples();
std::vector<float> SampleMenuMusicSamples();

// The start-up bank (the sample tone first, its main asset, then the hit
// and the ability) and the music's bundle under the data folder's "Raw";
// false on a write error. Needs the object model up.
bool WriteSampleSoundBankFolder(const std::string& rawFolder);
