#pragma once

// The player's standard folders (strings built on each call).

#include <string>

// The bundle's "Data" folder (Application.dataPath).
std::string GetDataFolder();
// "Data/Raw" (Application.streamingAssetsPath).
std::string GetStreamingAssetsFolder();
// The documents folder when it exists or can be created, else empty
// (Application.persistentDataPath).
std::string GetPersistentDataFolder();
// The same rule for the caches folder (Application.temporaryCachePath).
std::string GetTemporaryCacheFolder();
// The asset cache's shared folder, relative: "Shared".
std::string GetSharedFolder();

// Drops any folders pinned with SetApplicationFolders, so the local file
// system follows the sandbox's bundle, library and caches folders again (it
// does so by default; nothing needs to call this at start-up).
void ConfigureApplicationFoldersFromSandbox();
