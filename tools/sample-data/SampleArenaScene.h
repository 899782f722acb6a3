#pragma once

// The sample arena delivered as bundles in the streaming assets ("Raw"):
// "scenes/arena_sample" is a streamed-scene bundle holding the arena scene
// (its one game object kSampleArenaRootName), and "scenes/arena_sample_props"
// the arena's dependency bundle, its main asset a material named
// kSampleArenaPropsAsset.

#include <string>

class ResourceManager;
class SerializedFileWriter;

extern const char kSampleArenaScene[];
extern const char kSampleArenaSceneBundle[];
extern const char kSampleArenaDependencyBundle[];
extern const char kSampleArenaRootName[];
extern const char kSampleArenaPropsAsset[];
// The arena's dependency manifest, a text resource at this path in its own
// file, naming the props bundle.
extern const char kSampleArenaResourceFile[];
extern const char kSampleArenaManifestPath[];
extern const char kSampleArenaManifestText[];

// Called by the folder writer with the object model up, with the data
// folder's "Raw"; false on a write error.
bool WriteSampleArenaBundles(const std::string& rawFolder);

// The manifest's file, and its entry in the resource manager.
bool WriteSampleArenaResources(const std::string& path);
void AddSampleArenaResources(SerializedFileWriter& w, ResourceManager& manager);
