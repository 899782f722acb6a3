/*
 * Reads, writes and frees the kit data of radiosity systems and probe sets, kept in maps keyed by
 * hash. The loaders empty the record for a hash, fill it file by file and report complete ones
 * through a set of newly loaded hashes. A record owns its pointers, so erasing it from the map
 * releases whatever had been loaded. The texel group map and the visibility block have their own
 * stream formats here, each a size followed by raw values.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <cstring>

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/gi/GeoCore.h"
#include "platform/gi/GeoStream.h"

TexelGroupMap::~TexelGroupMap()
{
    FreeData();
}

// Leaves width and height as they are; callers set those themselves.
void TexelGroupMap::FreeData()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemGI);
    m_Data = nullptr;
}

bool TexelGroupMap::Resize(int32_t width, int32_t height)
{
    // Tested before anything is freed, so a refused size leaves the old values in place.
    if (width < 0 || height < 0)
        return false;
    FreeData();
    m_Width = width;
    m_Height = height;
    // 65536 × 65536 is 4294967296, which a 32-bit product would wrap to 0. With a count of 0 the
    // pointer stays null.
    uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > 0)
    {
        m_Data = static_cast<int32_t*>(AllocateWithLabel(count * 4, kMemGI, 16, __FILE__, __LINE__));
        std::memset(m_Data, 0, count * 4);
    }
    return true;
}

bool TexelGroupMap::Read(Geo::IGeoStream& stream)
{
    int32_t width = 0;
    int32_t height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return false;
    m_Width = width;
    m_Height = height;
    int64_t product = static_cast<int64_t>(width) * height;
    if (product <= 0)
        return true;
    // The product in 64 bits, checked against the file before any storage.
    uint64_t bytes = static_cast<uint64_t>(product) * 4;
    if (bytes > stream.BytesLeft())
        return false;
    FreeData();
    m_Data = static_cast<int32_t*>(AllocateWithLabel(bytes, kMemGI, 16, __FILE__, __LINE__));
    return stream.Read(m_Data, 4, static_cast<size_t>(product)) == static_cast<size_t>(product);
}

bool TexelGroupMap::Write(Geo::IGeoStream& stream) const
{
    bool ok = stream.Write(&m_Width, 4, 1) == 1 && stream.Write(&m_Height, 4, 1) == 1;
    // Same rule as in Read: when the product is not positive, the two sizes are all that is
    // stored.
    int64_t product = static_cast<int64_t>(m_Width) * m_Height;
    if (ok && product > 0)
        ok = stream.Write(m_Data, 4, static_cast<size_t>(product)) == static_cast<size_t>(product);
    return ok && stream.IsOk();
}

void* ReadVisibilityData(Geo::IGeoStream& stream)
{
    uint32_t length = 0;
    if (stream.Read(&length, 4, 1) != 1 || length > stream.BytesLeft())
        return nullptr;
    void* block = Geo::GeoAlloc(length, 16, "visLength 16");
    if (block == nullptr)
        return nullptr;
    stream.Read(block, 1, length);
    // The stream's state decides here, not the count returned by the read. On failure the block is
    // freed at once, as the caller only gets null and could not free it.
    if (stream.IsOk())
        return block;
    Geo::GeoFree(block, "visibilityData");
    return nullptr;
}

bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, uint32_t length)
{
    bool ok = stream.Write(&length, 4, 1) == 1;
    if (ok && length > 0)
        ok = stream.Write(data, 1, length) == length;
    return ok && stream.IsOk();
}

void FreeVisibilityData(void* data)
{
    Geo::GeoFree(data, "visibilityData");
}

namespace
{
// Takes the pointer by reference to null the field itself. That lets Release run before a reload
// and again from the destructor without releasing an object twice.
template <class T>
void ReleaseKit(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}
} // namespace

void RadiosityData::Release()
{
    ReleaseKit(inputWorkspace);
    FreeVisibilityData(visibilityData);
    visibilityData = nullptr;
    ReleaseKit(systemCore);
    ReleaseKit(materialData);
    ReleaseKit(directionalitySource);
    if (texelGroupMap != nullptr)
        DeleteObjectWithLabel(texelGroupMap, kMemGI);
    texelGroupMap = nullptr;
}

void ProbeSetData::Release()
{
    ReleaseKit(core);
    ProbeSetPositions::Destroy(positions);
    positions = nullptr;
}

bool LoadRadiosityData(RadiosityDataMap& map, SortedIdSet<Hash128>& newlyLoaded, const std::string& folder,
                       const Hash128& hash)
{
    RadiosityData& data = map[hash];
    // A field read before is replaced, never leaked.
    data.Release();
    bool ok = LoadInputWorkspace(data.inputWorkspace, folder, hash, kGIPlatformEngine, false);
    // The call stands before `&& ok` so that this file is still read when an earlier one failed;
    // the material data below follows the same pattern.
    ok = LoadVisibilityData(data.visibilityData, folder, hash, false) && ok;
    bool core = LoadRadSystemCore(data.systemCore, folder, hash, kGIPlatformEngine, false);
    bool complete = false;
    if (core)
    {
        // The group map is only read once the directionality source has loaded.
        complete = LoadRGBXTexture(data.directionalitySource, folder, hash, false) &&
                   LoadTexelGroupMap(data.texelGroupMap, folder, hash, false);
        if (!complete)
            map.erase(hash);
    }
    // Looked up again because the erase above destroys the record that `data` refers to. In that
    // case this makes a new, empty record, which receives only the material data.
    RadiosityData& material = map[hash];
    ok = LoadClusterAlbedoWorkspaceMaterialData(material.materialData, folder, hash, false) && ok;
    ok = ok && core && complete;
    // Depends on the core, directionality source and group map alone. A system whose visibility
    // block failed, for example, is still added here although the call returns false.
    if (complete)
        newlyLoaded.Add(hash);
    if (!ok)
        LogErrorF("Failed loading Enlighten system data for hash: 0x%s", Hash128ToHexString(hash).c_str());
    return ok;
}

bool LoadProbeSetData(ProbeSetDataMap& map, SortedIdSet<Hash128>& newlyLoaded, const std::string& folder,
                      const Hash128& hash)
{
    ProbeSetData& data = map[hash];
    data.Release();
    if (!LoadRadProbeSetCore(data.core, folder, hash, kGIPlatformEngine, false))
    {
        // Erasing runs the record's destructor, so nothing has to be released by hand; further
        // down the same step also frees the core that did load. `data` must not be used
        // afterwards.
        map.erase(hash);
        return false;
    }
    if (!LoadProbeSetPositions(data.positions, folder, hash, false))
    {
        map.erase(hash);
        return false;
    }
    newlyLoaded.Add(hash);
    return true;
}
