#pragma once

// The sample arena delivered as bundles in the streaming assets ("Raw"):
// "scenes/arena_sample" is a streamed-scene bundle holding the arena scene
// (its one game object kSampleArenaRootName), and "scenes/arena_sample_props"
// the arena's dependency bundle, its main asset a material named
// kSampleArenaPropsAsset.

#include <string>

extern const char kSampleArenaScene[];
extern const char kSampleArenaSceneBundle[];
extern const char kSampleArenaDependencyBundle[];
extern const char kSampleArenaRootName[];
extern const char kSampleArenaPropsAsset[];

// Called by the folder writer with the object model up, with the data
// folder's "Raw"; false on a write error.
bool WriteSampleArenaBundles(const std::string& rawFolder);
