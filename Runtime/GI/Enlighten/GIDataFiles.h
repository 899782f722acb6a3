#pragma once

// The GI data folder of a scene: one file per data kind and system or
// probe set, named after the 128-bit id ("ab/ab….vis"). Each loader opens,
// reads and closes its file within the call; on success the object belongs
// to the caller. Errors (always logged):
//   "Failed opening GI file: '%s'.\n"  the file is missing (slot untouched)
//   "Failed reading from: '%s'.\n"     the reader refused it (slot null)
// both with the relative path.

#include <cstdint>
#include <string>

#include "Runtime/Utilities/Hash128.h"
#include "platform/gi/GeoRGBXTexture.h"
#include "platform/gi/KitData.h"

class File;
class TexelGroupMap;
struct ProbeSetPositions;

// The engine's own platform number, for which the loaders are called.
constexpr int32_t kGIPlatformEngine = -1;

std::string Hash128ToHexString(const Hash128& id);
std::string GetGIFileRelativePath(const Hash128& id, const std::string& extension);
const char* GetGIPlatformSuffix(int32_t platform);
// The second place to look for a scene inside an archive: the folder's
// grandparent joined with "Lightmaps"; empty for a folder outside
// "archive:/".
std::string GetGIArchiveFallbackFolder(const std::string& folder);
// folder + relative path, made absolute by the file system unless the
// folder already is.
std::string ResolveGIFilePath(const std::string& folder, const std::string& relativePath);
bool OpenGIFile(File& file, const std::string& folder, const std::string& relativePath, bool quiet);

bool LoadInputWorkspace(Enlighten::InputWorkspace*& result, const std::string& folder, const Hash128& id,
                        int32_t platform, bool quiet);
bool LoadVisibilityData(void*& result, const std::string& folder, const Hash128& id, bool quiet);
bool LoadClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData*& result,
                                            const std::string& folder, const Hash128& id, bool quiet);
bool LoadRadSystemCore(Enlighten::RadSystemCore*& result, const std::string& folder, const Hash128& id,
                       int32_t platform, bool quiet);
bool LoadRGBXTexture(Geo::GeoRGBXTexture*& result, const std::string& folder, const Hash128& id, bool quiet);
bool LoadTexelGroupMap(TexelGroupMap*& result, const std::string& folder, const Hash128& id, bool quiet);
bool LoadRadProbeSetCore(Enlighten::RadProbeSetCore*& result, const std::string& folder, const Hash128& id,
                         int32_t platform, bool quiet);
bool LoadProbeSetPositions(ProbeSetPositions*& result, const std::string& folder, const Hash128& id, bool quiet);

// The selection masks the engine reads with.
constexpr uint32_t kInputWorkspaceSections = Enlighten::kSelectAllSections;
constexpr uint32_t kRadSystemCoreSections = 4;
constexpr uint32_t kRadProbeSetCoreSections = Enlighten::kSelectAllSections;
