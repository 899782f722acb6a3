#pragma once

// A sound set of the sample as the game's sound-set library reads it: a
// text asset of "key=value" lines in "sharedassets0.assets", found under
// the resource path kSampleSoundSetResourcePath; and the fighters' hit
// sounds ("Data/HitFx": key, sound, effect, bone per line), naming the
// sound bank's tone.

class ResourceManager;
class SerializedFileWriter;

extern const char kSampleSoundSetName[];
extern const char kSampleSoundSetResourcePath[];
extern const char kSampleSoundSetText[];
extern const char kSampleHitFxResourcePath[];
extern const char kSampleHitFxText[];

void AddSampleSoundSetAssets(SerializedFileWriter& w);
void AddSampleSoundSetResource(SerializedFileWriter& w, ResourceManager& manager);
