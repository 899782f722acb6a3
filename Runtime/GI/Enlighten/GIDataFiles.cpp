/*
 * Finds and reads the precomputed GI data files, which are named after a 128-bit id. Each loader
 * builds a relative path from the id and an extension, and LoadGIFile opens it, runs the loader's
 * reader over a stream and hands back the object it made. Input workspaces, system cores and
 * probe-set cores carry a platform suffix in the extension; the other kinds have one file for all
 * platforms. Opening tries the given folder first and, for archive folders, a second one. A
 * failure returns false and is logged unless the caller asked for quiet.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstdio>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/ZazavGeoStream.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Strings/StringUtilities.h"

std::string Hash128ToHexString(const Hash128& id)
{
    return BytesToHexString(id.bytes, sizeof id.bytes);
}

// The first two hex characters double as the subfolder, which spreads the files over up to 256
// folders. An id starting ab12 with extension "vis" gives "ab/ab12….vis".
std::string GetGIFileRelativePath(const Hash128& id, const std::string& extension)
{
    std::string hex = Hash128ToHexString(id);
    return hex.substr(0, 2) + "/" + hex + "." + extension;
}

const char* GetGIPlatformSuffix(int32_t platform)
{
    static const char* const kSuffixes[] = {"ref", "sse", "nil", "nil", "nil", "neo"};
    // Tested ahead of the table, so the engine's own platform gets "neo" whatever its number is.
    if (platform == kGIPlatformEngine)
        return "neo";
    if (platform >= 0 && platform < 6)
        return kSuffixes[platform];
    // Numbers outside the table also get a real suffix, so the result is never null and can be
    // appended directly.
    return "nil";
}

std::string GetGIArchiveFallbackFolder(const std::string& folder)
{
    // With position 0, rfind can match only at the very start, which makes this a prefix test. An
    // empty result tells OpenGIFile that there is no second folder.
    if (folder.rfind("archive:/", 0) != 0)
        return std::string();
    // Drops the last two components and appends the new one: "archive:/a/b/c" becomes
    // "archive:/a/Lightmaps".
    return AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
}

std::string ResolveGIFilePath(const std::string& folder, const std::string& relativePath)
{
    std::string joined = AppendPathName(folder, relativePath);
    FileSystem* fs = GetFileSystem();
    // An absolute folder, or a missing file system, leaves the joined path as it is; only relative
    // folders are made absolute.
    if (fs == nullptr || fs->IsAbsolutePath(folder.c_str()))
        return joined;
    return fs->ToAbsolutePath(joined.c_str());
}

bool OpenGIFile(File& file, const std::string& folder, const std::string& relativePath, bool quiet)
{
    if (file.Open(ResolveGIFilePath(folder, relativePath), kFileOpenRead))
        return true;
    // Reached only when the folder itself lacks the file, so a copy there wins over the one in the
    // fallback. The error is logged after both attempts have failed.
    std::string fallback = GetGIArchiveFallbackFolder(folder);
    if (!fallback.empty() && file.Open(ResolveGIFilePath(fallback, relativePath), kFileOpenRead))
        return true;
    if (!quiet)
        LogErrorF("Failed opening GI file: '%s'.\n", relativePath.c_str());
    return false;
}

namespace
{
// The platform goes after the kind: "iws" for platform 1 becomes "iws.sse".
std::string SuffixedExtension(const char* extension, int32_t platform)
{
    return std::string(extension) + "." + GetGIPlatformSuffix(platform);
}

// Opens the file, runs the reader on a stream over it and stores what it
// gave. Reader: (ZazavGeoStream&) -> T* or null.
template <class T, class Reader>
bool LoadGIFile(T*& result, const std::string& folder, const Hash128& id, const std::string& extension, bool quiet,
                Reader reader)
{
    std::string relativePath = GetGIFileRelativePath(id, extension);
    File file;
    // Returning here leaves result untouched, so a caller that looks at the pointer after a
    // failure must have set it beforehand.
    if (!OpenGIFile(file, folder, relativePath, quiet))
        return false;
    T* object = nullptr;
    {
        // The inner block ends the stream's life before the file it reads from is closed.
        ZazavGeoStream stream(file);
        object = reader(stream);
    }
    file.Close();
    // Stored before the null check, so a failed read sets result to null, unlike a failed open. On
    // success the caller holds the only pointer to the object.
    result = object;
    if (object == nullptr)
    {
        if (!quiet)
            LogErrorF("Failed reading from: '%s'.\n", relativePath.c_str());
        return false;
    }
    return true;
}
} // namespace

bool LoadInputWorkspace(Enlighten::InputWorkspace*& result, const std::string& folder, const Hash128& id,
                        int32_t platform, bool quiet)
{
    return LoadGIFile(result, folder, id, SuffixedExtension("iws", platform), quiet, [](ZazavGeoStream& stream) {
        return Enlighten::ReadInputWorkspace(stream, kInputWorkspaceSections);
    });
}

bool LoadVisibilityData(void*& result, const std::string& folder, const Hash128& id, bool quiet)
{
    return LoadGIFile(result, folder, id, "vis", quiet,
                      [](ZazavGeoStream& stream) { return ReadVisibilityData(stream); });
}

bool LoadClusterAlbedoWorkspaceMaterialData(Enlighten::ClusterAlbedoWorkspaceMaterialData*& result,
                                            const std::string& folder, const Hash128& id, bool quiet)
{
    return LoadGIFile(result, folder, id, "caw", quiet, [](ZazavGeoStream& stream) {
        return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream);
    });
}

bool LoadRadSystemCore(Enlighten::RadSystemCore*& result, const std::string& folder, const Hash128& id,
                       int32_t platform, bool quiet)
{
    return LoadGIFile(result, folder, id, SuffixedExtension("rsc", platform), quiet, [](ZazavGeoStream& stream) {
        return Enlighten::ReadRadSystemCore(stream, kRadSystemCoreSections);
    });
}

bool LoadRGBXTexture(Geo::GeoRGBXTexture*& result, const std::string& folder, const Hash128& id, bool quiet)
{
    return LoadGIFile(result, folder, id, "rgb", quiet, [](ZazavGeoStream& stream) -> Geo::GeoRGBXTexture* {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        // A texture that was created but failed to load is released here, because the null
        // returned instead would leave nobody able to free it.
        if (texture != nullptr && !texture->Load(stream, -1))
        {
            texture->Release();
            texture = nullptr;
        }
        return texture;
    });
}

bool LoadTexelGroupMap(TexelGroupMap*& result, const std::string& folder, const Hash128& id, bool quiet)
{
    return LoadGIFile(result, folder, id, "ecm", quiet, [](ZazavGeoStream& stream) -> TexelGroupMap* {
        TexelGroupMap* map = NewWithLabel<TexelGroupMap>(kMemGI);
        if (!map->Read(stream))
        {
            // Freed under the label it was allocated with. A loaded map leaves with that same
            // label, which whoever deletes it has to pass.
            DeleteObjectWithLabel(map, kMemGI);
            map = nullptr;
        }
        return map;
    });
}

bool LoadRadProbeSetCore(Enlighten::RadProbeSetCore*& result, const std::string& folder, const Hash128& id,
                         int32_t platform, bool quiet)
{
    return LoadGIFile(result, folder, id, SuffixedExtension("rpc", platform), quiet, [](ZazavGeoStream& stream) {
        return Enlighten::ReadRadProbeSetCore(stream, kRadProbeSetCoreSections);
    });
}

bool LoadProbeSetPositions(ProbeSetPositions*& result, const std::string& folder, const Hash128& id, bool quiet)
{
    return LoadGIFile(result, folder, id, "pos", quiet, [](ZazavGeoStream& stream) -> ProbeSetPositions* {
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        // Create may give null, which passes through as a failed read; a partly read object goes
        // back through its matching Destroy.
        if (positions != nullptr && !positions->Read(stream))
        {
            ProbeSetPositions::Destroy(positions);
            positions = nullptr;
        }
        return positions;
    });
}
