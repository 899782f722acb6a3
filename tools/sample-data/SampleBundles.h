#pragma once

// Asset bundles of the sample folder, written into its streaming assets
// ("Raw"): an archive holding one serialized file with the bundle object
// and its main asset, as the asset manager and the bundle cache load them.

#include <string>

// The slot material's bundle ("Raw/" + this): its main asset is a material
// named kSampleSlotMaterialSource.
extern const char kSampleSlotMaterialBundle[];
extern const char kSampleSlotMaterialSource[];

// Called by the folder writer with the object model up, with the data
// folder's "Raw"; false on a write error.
bool WriteSampleBundles(const std::string& rawFolder);
