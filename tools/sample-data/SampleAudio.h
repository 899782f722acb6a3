#pragma once

// The sample scene's sound: a tone the tool synthesises into
// "sharedassets0.resource" (a 16-bit mono WAV), its AudioClip in
// "sharedassets0.assets", a looping 2D source on "Player" that plays it on
// awake at kSampleToneVolume, and the listener on "Camera". Run with
// ZZ_AUDIO_OUTPUT=wav:PATH, the mix is that tone looped, scaled by the
// volume on both sides.

#include <cstdint>
#include <string>
#include <vector>

class GameObject;
class SerializedFileWriter;

extern const char kSampleToneResourceFile[];
extern const int kSampleToneRate;
extern const int kSampleToneFrames;
extern const float kSampleToneVolume;
// The tone's clip in "sharedassets0.assets".
extern const int64_t kSampleToneClipLocalID;

// The tone's WAV bytes: a cosine (so its first sample is not silent) of a
// whole number of cycles, looping without a seam.
std::vector<uint8_t> SampleToneWav();
bool WriteSampleToneResource(const std::string& path);
// A clip of the tone named `name` whose samples are the whole of
// resourceFile (a file or an archive node path), from its start.
class AudioClip;
AudioClip* MakeSampleToneClip(const char* name, const std::string& resourceFile);
// The clip over the resource file, in "sharedassets0.assets".
void AddSampleAudioClip(SerializedFileWriter& w);
// The source on `player` and the listener on `camera`, written into level0.
void AddSampleAudioObjects(SerializedFileWriter& w, GameObject& player, GameObject& camera, int32_t sharedAssets);
