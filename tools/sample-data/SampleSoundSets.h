#pragma once

// A sound set of the sample as the game's sound-set library reads it: a
// text asset of "key=value" lines in "sharedassets0.assets", found under
// the resource path kSampleSoundSetResourcePath.

class ResourceManager;
class SerializedFileWriter;

extern const char kSampleSoundSetName[];
extern const char kSampleSoundSetResourcePath[];
extern const char kSampleSoundSetText[];

void AddSampleSoundSetAssets(SerializedFileWriter& w);
void AddSampleSoundSetResource(SerializedFileWriter& w, ResourceManager& manager);
