#pragma once

// What a radiosity system's GI data files hold on the engine side: the
// texel group map ("ecm") and the visibility block ("vis"), with their
// readers. Both check every length from the file against the bytes left
// before allocating.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/GI/Enlighten/LightingInputs.h"
#include "Runtime/Utilities/Hash128.h"
#include "platform/gi/GeoRGBXTexture.h"
#include "platform/gi/KitData.h"

namespace Geo
{
class IGeoStream;
}
struct ProbeSetPositions;

// width × height signed 32-bit group values, row by row; owned.
class TexelGroupMap
{
public:
    TexelGroupMap() = default;
    ~TexelGroupMap();
    TexelGroupMap(const TexelGroupMap&) = delete;
    TexelGroupMap& operator=(const TexelGroupMap&) = delete;

    // A size whose product is not positive succeeds with no values.
    bool Read(Geo::IGeoStream& stream);
    bool Write(Geo::IGeoStream& stream) const;
    // Replaces the values (zeroed); false for a negative size.
    bool Resize(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t* GetData() { return m_Data; }
    const int32_t* GetData() const { return m_Data; }

private:
    void FreeData();

    int32_t* m_Data = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// The visibility block: V bytes at alignment 16 through the kit's allocator
// (tag "visLength 16"), freed with FreeVisibilityData. Null when the length
// goes past the data or the stream failed.
void* ReadVisibilityData(Geo::IGeoStream& stream);
bool WriteVisibilityData(Geo::IGeoStream& stream, const void* data, uint32_t length);
void FreeVisibilityData(void* data);

// The kit data of one radiosity system, each field absent until loaded;
// owned, released through each object's own release. (The albedo and
// emission capture buffers join it with the capture.)
struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    void* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* directionalitySource = nullptr;
    TexelGroupMap* texelGroupMap = nullptr;

    RadiosityData() = default;
    ~RadiosityData() { Release(); }
    RadiosityData(const RadiosityData&) = delete;
    RadiosityData& operator=(const RadiosityData&) = delete;
    void Release();
    // The core, the directionality source and the group map: what a system
    // needs to be added to the kit.
    bool IsComplete() const
    {
        return systemCore != nullptr && directionalitySource != nullptr && texelGroupMap != nullptr;
    }
};

// The core and the positions of one probe set; owned.
struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;
    ProbeSetPositions* positions = nullptr;

    ProbeSetData() = default;
    ~ProbeSetData() { Release(); }
    ProbeSetData(const ProbeSetData&) = delete;
    ProbeSetData& operator=(const ProbeSetData&) = delete;
    void Release();
};

using RadiosityDataMap = std::map<Hash128, RadiosityData>;
using ProbeSetDataMap = std::map<Hash128, ProbeSetData>;

// Reads every file of a system from the GI folder into its record. A core
// without its directionality source or group map is of no use: the record
// is dropped before the material data is read. A complete system goes into
// `newlyLoaded`. Any failure logs "Failed loading Enlighten system data for
// hash: 0x%s" after the files' own messages; false then.
bool LoadRadiosityData(RadiosityDataMap& map, SortedIdSet<Hash128>& newlyLoaded, const std::string& folder,
                       const Hash128& hash);
// The core, then (only after it) the positions; without them the record is
// dropped. A loaded probe set goes into `newlyLoaded`.
bool LoadProbeSetData(ProbeSetDataMap& map, SortedIdSet<Hash128>& newlyLoaded, const std::string& folder,
                      const Hash128& hash);
