#pragma once

// level0's realtime GI: one radiosity system over the lightmapped quad,
// its files written with the GI kit's writers into the scene's GI folder
// (beside the scene's build path "Assets/Scenes/Level0.zazav"), and the
// lightmap settings' mapping of the quad's renderer to it. The solve runs
// on one "EnlightenWorker" thread (m_RuntimeCPUUsage 0).

#include <cstdint>
#include <string>

#include "Runtime/Utilities/Hash128.h"

class LightmapSettings;

extern const char kSampleGIFolder[]; // relative to the data folder
extern const int32_t kSampleGIOutputSize;   // the system's output, texels a side
extern const int32_t kSampleGIAtlasSize;
extern const Hash128 kSampleGIRadiosityHash;
extern const Hash128 kSampleGIInputSystemHash;

// Writes the system's six files into `folder` (made when missing).
bool WriteSampleGIFolder(const std::string& folder);
// The quad's renderer in the mapping: one system in one atlas, realtime
// lightmaps on.
void AddSampleGIMapping(LightmapSettings& settings, int32_t rendererInstanceID);
