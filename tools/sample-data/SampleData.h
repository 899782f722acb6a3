#pragma once

// Writes a sample data folder the player boots from: "globalgamemanagers"
// (every registered global manager under local id slot + 1),
// "globalgamemanagers.assets" and "sharedassets0.assets" (each a PreloadData
// as object 1) and "level0" (a small game-object hierarchy). Sets the object
// model up for the writing and takes it down again, so it runs in a process
// whose engine is not started.

#include <string>

// What to leave out, for folders that must fail to boot.
struct SampleDataOptions
{
    bool buildSettings = true;             // the manager in slot 10
    bool globalManagerAssets = true;       // "globalgamemanagers.assets"
    // "zazav default resources": the built-in primitive meshes, and the
    // error and clear shaders at local ids 17 and 68.
    bool builtinMeshes = true;
};

// False (with the reason in error) when a file could not be written.
bool WriteSampleDataFolder(const std::string& folder, std::string& error,
                           const SampleDataOptions& options = SampleDataOptions());

// The names of level0's game objects, parents before children.
extern const char* const kSampleSceneObjectNames[];
extern const int kSampleSceneObjectCount;
