// Feeds arbitrary bytes to the GI data-file loaders as an in-memory file in
// a scene's GI folder: the first byte picks one of the eight kinds, the rest
// is the file. Every loader must fail cleanly or hand back an object that is
// then released.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenKitServices.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/gi/GeoCore.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

// Takes the place of the kit's own console report, so its messages are dropped too.
static void QuietKit(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The initializer runs once, on the first input. The file system has to be created before its
    // memory part can be acquired, and the pointer then serves every later input.
    static MemoryFileSystem* memory = [] {
        SetConsoleHook(Quiet);
        CreateFileSystem();
        InstallEnlightenKitServices();
        Geo::SetConsoleReport(QuietKit);
        return GetFileSystem()->AcquireMemoryFileSystem();
    }();
    if (size == 0)
        return 0;
    // The order must match the switch below, because one index picks both the extension and the
    // loader. A first byte of 10 gives kind 2, the "caw" file read by the third loader; kind 7
    // lands in the default case.
    static const char* const kExtensions[8] = {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"};
    const int kind = data[0] % 8;
    const std::string folder = "mem:/fuzz/GI/Scene";
    // The same id goes into the path and to the loader, so the file has to sit where the loader
    // looks for it.
    Hash128 id;
    id.bytes[0] = 0xab;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const std::string path = folder + "/" + GetGIFileRelativePath(id, kExtensions[kind]);
    // The vector lives until the function returns, so the bytes outlast the file, which is deleted
    // further down.
    memory->AddFileOverBytes(path.c_str(), bytes.data(), bytes.size());
    // Each case releases its result in the way that belongs to its type, and only when the loader
    // returned true; after a false return nothing is released here.
    switch (kind)
    {
    case 0:
    {
        Enlighten::InputWorkspace* result = nullptr;
        if (LoadInputWorkspace(result, folder, id, kGIPlatformEngine, false))
            result->Release();
        break;
    }
    case 1:
    {
        void* result = nullptr;
        if (LoadVisibilityData(result, folder, id, false))
            FreeVisibilityData(result);
        break;
    }
    case 2:
    {
        Enlighten::ClusterAlbedoWorkspaceMaterialData* result = nullptr;
        if (LoadClusterAlbedoWorkspaceMaterialData(result, folder, id, false))
            result->Release();
        break;
    }
    case 3:
    {
        Enlighten::RadSystemCore* result = nullptr;
        if (LoadRadSystemCore(result, folder, id, kGIPlatformEngine, false))
            result->Release();
        break;
    }
    case 4:
    {
        Geo::GeoRGBXTexture* result = nullptr;
        if (LoadRGBXTexture(result, folder, id, false))
            result->Release();
        break;
    }
    case 5:
    {
        TexelGroupMap* result = nullptr;
        // This type has no Release call here; it is deleted under the GI memory label.
        if (LoadTexelGroupMap(result, folder, id, false))
            DeleteObjectWithLabel(result, kMemGI);
        break;
    }
    case 6:
    {
        Enlighten::RadProbeSetCore* result = nullptr;
        if (LoadRadProbeSetCore(result, folder, id, kGIPlatformEngine, false))
            result->Release();
        break;
    }
    default:
    {
        ProbeSetPositions* result = nullptr;
        if (LoadProbeSetPositions(result, folder, id, false))
            ProbeSetPositions::Destroy(result);
        break;
    }
    }
    // Inputs of one kind share one path, so the file is removed before the next input adds its
    // own.
    GetFileSystem()->Delete(path.c_str(), false);
    return 0;
}
