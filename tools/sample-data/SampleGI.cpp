/*
 * Writes one small radiosity system to disk and describes the same system in the lightmap
 * settings. The two halves are joined by hashes: the radiosity hash names the files, the input
 * system hash is stamped into the kit data, and the mapping repeats both. Each file is built in a
 * memory stream and then written out whole, with its folders made on the way. The output size is
 * shared by the system core, the directionality texture and the texel group map, so these must
 * change together.
 */
#include "tools/sample-data/SampleGI.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "platform/gi/GeoRGBXTexture.h"
#include "platform/gi/GeoStream.h"
#include "platform/gi/KitData.h"
#include "platform/gi/UpdateManager.h"

namespace
{
// Makes a fixed, recognisable hash whose bytes rise by 3: 0x31 gives 0x31, 0x34 and so on up to
// 0x5E. A start above 210 would wrap within the byte.
Hash128 HashOf(uint8_t first)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.bytes[i] = uint8_t(first + 3 * i);
    return h;
}

Geo::GeoGuid GuidOf(const Hash128& h)
{
    return Geo::GeoGuid{h.First(), h.Second()};
}

// Makes each prefix of the path in turn, since mkdir creates one level only: "a/b" makes "a", then
// "a/b". The search starts at index 1 so that a leading slash doesn't yield an empty name. A
// folder that exists counts as success; after a failure the folders already made remain.
bool MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1))
    {
        const std::string part = at == std::string::npos ? path : path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            return true;
    }
}

bool WriteFile(const std::string& folder, const std::string& relative, const Geo::GeoMemoryStream& stream)
{
    const std::string path = folder + "/" + relative;
    const size_t slash = path.rfind('/');
    if (!MakeFolders(path.substr(0, slash)))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const std::vector<uint8_t>& bytes = stream.Bytes();
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}
} // namespace

const char kSampleGIFolder[] = "Assets/Scenes/GI/Level0";
const int32_t kSampleGIOutputSize = 4;
const int32_t kSampleGIAtlasSize = 8;
// Both hashes are filled by a function call at start-up, so static initialisers in other source
// files must not rely on them.
const Hash128 kSampleGIRadiosityHash = HashOf(0x31);
const Hash128 kSampleGIInputSystemHash = HashOf(0x72);

bool WriteSampleGIFolder(const std::string& folder)
{
    const Hash128& id = kSampleGIRadiosityHash;
    const std::string neo = std::string(".") + GetGIPlatformSuffix(kGIPlatformEngine);
    bool ok = true;
    // Takes over the data and releases it after writing. A null pointer marks the whole run as
    // failed but lets the remaining files be tried.
    auto kit = [&](Enlighten::KitData* data, const char* extension) {
        if (data == nullptr)
        {
            ok = false;
            return;
        }
        Enlighten::KitLayout::SetId(*data, GuidOf(kSampleGIInputSystemHash));
        if (data->Kind() == Enlighten::kKitRadSystemCore)
        {
            Enlighten::KitLayout::SetInt(*data, Enlighten::KitLayout::kSystemCoreOutputWidth, kSampleGIOutputSize);
            Enlighten::KitLayout::SetInt(*data, Enlighten::KitLayout::kSystemCoreOutputHeight, kSampleGIOutputSize);
        }
        Geo::GeoMemoryStream out;
        // The earlier result stands last in the chain, so a previous failure doesn't skip this
        // file and a success here can't hide it.
        ok = Enlighten::WriteKitData(*data, out) && WriteFile(folder, GetGIFileRelativePath(id, extension), out) && ok;
        data->Release();
    };
    // The temporary string behind c_str() lives until the call returns, which is long enough
    // because kit uses the extension only during the call.
    kit(Enlighten::InputWorkspace::Create(), ("iws" + neo).c_str());
    kit(Enlighten::RadSystemCore::Create(), ("rsc" + neo).c_str());
    kit(Enlighten::ClusterAlbedoWorkspaceMaterialData::Create(), "caw");
    {
        // The toy solver does not read the visibility, but a system needs one.
        const uint8_t visibility[16] = {};
        Geo::GeoMemoryStream out;
        ok = WriteVisibilityData(out, visibility, sizeof(visibility)) &&
             WriteFile(folder, GetGIFileRelativePath(id, "vis"), out) && ok;
    }
    {
        // Directionality pointing straight out of the surface.
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture == nullptr || !texture->Resize(kSampleGIOutputSize, kSampleGIOutputSize))
            return false;
        for (int32_t i = 0; i < kSampleGIOutputSize * kSampleGIOutputSize; ++i)
            texture->GetTexels()[i] = 0xFF80FF80u;
        Geo::GeoMemoryStream out;
        ok = texture->Save(out) && WriteFile(folder, GetGIFileRelativePath(id, "rgb"), out) && ok;
        texture->Release();
    }
    {
        TexelGroupMap map;
        map.Resize(kSampleGIOutputSize, kSampleGIOutputSize);
        Geo::GeoMemoryStream out;
        ok = map.Write(out) && WriteFile(folder, GetGIFileRelativePath(id, "ecm"), out) && ok;
    }
    return ok;
}

void AddSampleGIMapping(LightmapSettings& settings, int32_t rendererInstanceID)
{
    // Expects an empty mapping: entries are appended, but the indices below are fixed at 0 and
    // mean the first system, renderer and atlas.
    EnlightenSceneMapping& mapping = settings.GetSceneMapping();
    EnlightenSystemInformation system;
    system.rendererIndex = 0;
    system.rendererSize = 1;
    system.atlasIndex = 0;
    system.inputSystemHash = kSampleGIInputSystemHash;
    system.radiositySystemHash = kSampleGIRadiosityHash;
    mapping.GetSystems().push_back(system);
    EnlightenRendererInformation renderer;
    renderer.renderer = PPtr<Object>(rendererInstanceID);
    // Scale 1 and offset 0: the renderer covers the system's whole output.
    renderer.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    renderer.systemId = 0;
    mapping.GetRenderers().push_back(renderer);
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kSampleGIAtlasSize;
    atlas.atlasHash = HashOf(0x05);
    atlas.firstSystemId = 0;
    mapping.GetSystemAtlases().push_back(atlas);
    // Must follow the additions above, so that the lookup is built from the complete lists.
    mapping.RebuildLookup();
    settings.GetGISettings().m_EnableRealtimeLightmaps = true;
    settings.SetRuntimeCPUUsage(0);
}
