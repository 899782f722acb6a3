#pragma once

// Asset bundles of the sample folder, written into its streaming assets
// ("Raw"): an archive holding one serialized file with the bundle object
// and its main asset, as the asset manager and the bundle cache load them.

#include <cstdint>
#include <string>
#include <vector>

// The slot material's bundle ("Raw/" + this): its main asset is a material
// named kSampleSlotMaterialSource.
extern const char kSampleSlotMaterialBundle[];
extern const char kSampleSlotMaterialSource[];

// The game's start-up sound bank ("Raw/" + this): the bundle "sounds/common"
// whose main asset is the clip kSampleSoundBankClip (the sample's tone, the
// first clip of the sample's sound set), its samples in the archive's
// resource node.
extern const char kSampleSoundBankBundle[];
extern const char kSampleSoundBankClip[];

class Object;

// Writes <path> as a bundle archive named bundleName whose one asset,
// mainAsset (under assetPath), is its main asset; cab names the archive's
// serialized file and must differ between bundles open at once. Needs the
// object model up and the asset's class registered.
// With `resource`, the archive holds those bytes as a second node,
// SampleBundleResourceNode(cab), mounted as "archive:/<cab>/<node>".
bool WriteSingleAssetBundle(const std::string& path, const char* cab, const char* bundleName,
                            const char* assetPath, Object& mainAsset, const std::vector<uint8_t>* resource = nullptr);
std::string SampleBundleResourceNode(const char* cab);

// Writes the sound bank at <path>; false on a write error.
bool WriteSampleSoundBank(const std::string& path);
// The sound bank under the data folder's "Raw".
bool WriteSampleSoundBanks(const std::string& rawFolder);

// Creates the folder and its parents; false on an error.
bool MakeSampleFolders(const std::string& path);

// Called by the folder writer with the object model up, with the data
// folder's "Raw"; false on a write error.
bool WriteSampleBundles(const std::string& rawFolder);
