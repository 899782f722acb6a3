/*
 * Keeps one shared format object per vertex channel layout and caches the device's vertex
 * declarations in it. Channels a shader wants but a mesh lacks are pointed at default streams; the
 * declaration and the buffer list number those streams independently, so both must hand them out
 * in the same order. Formats known in advance are registered during static initialization and
 * resolved later, once the manager can exist. The file also creates and releases the device
 * buffers of a mesh and computes smooth vertex normals.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
MeshVertexFormatManager* g_Manager = nullptr;

bool IsTexCoord(int channel)
{
    return channel >= 3 && channel <= 6;
}
// Default-stream slot B serves normal and tangent, slot A the rest.
bool UsesSlotB(int channel)
{
    // Used for the declaration and for the buffers alike, so the two agree on which default buffer
    // feeds a channel.
    return channel == 1 || channel == 7;
}

int StreamCountOf(const VertexChannelLayout& layout, uint32_t channelMask)
{
    int highest = -1;
    for (int c = 0; c < kVertexChannelCount && (1u << c) <= channelMask; ++c)
        if (layout.channels[c].dimension != 0)
            highest = std::max(highest, int(layout.channels[c].stream));
    // Counts up to the highest stream in use, gaps included: channels in streams 0 and 2 give 3. A
    // layout with no channels still counts as one stream.
    return highest + 1 > 0 ? highest + 1 : 1;
}
} // namespace

MeshVertexFormat::MeshVertexFormat(int32_t id, const VertexChannelLayout& layout, bool useRealDevice)
    : m_Id(id), m_Layout(layout), m_UseRealDevice(useRealDevice)
{
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (layout.channels[c].dimension != 0)
            m_ChannelMask |= 1u << c;
}

int MeshVertexFormat::GetStreamCount() const
{
    return StreamCountOf(m_Layout, m_ChannelMask);
}

// Resolves each requested channel in turn: from the extra format if it has the channel, else from
// this one, else from the last texture coordinate seen, else from a default stream. A channel none
// of these supplies stays absent.
void MeshVertexFormat::BuildDeclarationLayout(uint32_t reducedMask, const MeshVertexFormat* extra,
                                              VertexChannelLayout& out) const
{
    int n = GetStreamCount();
    VertexChannelLayout extraCopy{};
    if (extra != nullptr)
    {
        extraCopy = extra->m_Layout;
        for (ChannelInfo& c : extraCopy.channels)
            if (c.dimension != 0)
                c.stream = uint8_t(c.stream + n);
        n += extra->GetStreamCount();
    }
    out = VertexChannelLayout{};
    for (ChannelInfo& c : out.channels)
        c = ChannelInfo();
    int slotA = -1, slotB = -1;
    const ChannelInfo* lastTexCoord = nullptr;
    const uint32_t required = GetGraphicsCaps().defaultChannelMask;
    for (int i = 0; i < kVertexChannelCount && (1u << i) <= reducedMask; ++i)
    {
        const ChannelInfo* source = extra != nullptr && extraCopy.channels[i].dimension != 0 ? &extraCopy.channels[i]
                                                                                              : &m_Layout.channels[i];
        const bool present = source->dimension != 0;
        // Noted before the mask test, so a texture coordinate nobody requested can still stand in
        // for a later one. If a mesh has only channel 3 and channel 4 is requested, channel 4
        // reads the data of channel 3.
        if (IsTexCoord(i) && present)
            lastTexCoord = source;
        if ((reducedMask & (1u << i)) == 0)
            continue;
        if (present)
            out.channels[i] = *source;
        else if (IsTexCoord(i) && lastTexCoord != nullptr)
            out.channels[i] = *lastTexCoord;
        else if ((required & (1u << i)) != 0)
        {
            int& slot = UsesSlotB(i) ? slotB : slotA;
            // A default slot takes its stream number when first needed. For one own stream with
            // channels 1 and 2 missing, channel 1 takes stream 1 and channel 2 takes stream 2, the
            // order in which AddDefaultVertexStreams appends the buffers.
            if (slot < 0)
                slot = n++;
            out.channels[i].stream = uint8_t(slot);
            // Each default vertex is 8 bytes, two entries of four 1-byte components. Channels 1
            // and 2 read the first entry of their slot, the others the second.
            out.channels[i].offset = uint8_t(i == 1 || i == 2 ? 0 : 4);
            out.channels[i].format = 2;
            out.channels[i].dimension = 4;
        }
    }
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* extra)
{
    // Drops bits that cannot affect the result, so that more requests share a cache entry. 0x78
    // keeps channels 3 to 6, which may be filled from another texture coordinate even if this
    // format lacks them.
    const uint32_t reduced = channelMask & (m_ChannelMask | GetGraphicsCaps().defaultChannelMask | 0x78u);
    // The channel mask fills the low 32 bits and the extra format's id the high 32, so the same
    // mask with another extra format gets its own entry.
    const uint64_t key = uint64_t(reduced) | (extra != nullptr ? uint64_t(uint32_t(extra->m_Id)) << 32 : 0);
    CacheEntry* begin = m_Declarations.data();
    CacheEntry* end = begin + m_Declarations.size();
    CacheEntry* it = std::lower_bound(begin, end, key, [](const CacheEntry& e, uint64_t k) { return e.key < k; });
    if (it != end && it->key == key)
        return it->declaration;
    const size_t at = size_t(it - begin);
    VertexChannelLayout layout;
    BuildDeclarationLayout(reduced, extra, layout);
    GfxDevice* device = m_UseRealDevice ? &GetRealGfxDevice() : GetGfxDeviceUnchecked();
    VertexDeclaration* declaration = device != nullptr ? device->GetVertexDeclaration(layout) : nullptr;
    // Inserted at the position the search found, which keeps the array sorted by key as
    // lower_bound requires.
    m_Declarations.insert(m_Declarations.begin() + at, CacheEntry{key, declaration});
    return declaration;
}

// Equal layouts give the same format object, so its declaration cache is shared by the meshes that
// use it. A new layout gets a fresh id, which the declaration cache uses to tell extra formats
// apart.
MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelLayout& layout)
{
    auto it = m_Formats.find(layout);
    if (it != m_Formats.end())
        return &it->second;
    ++m_IdCounter;
    auto inserted = m_Formats.emplace(std::piecewise_construct, std::forward_as_tuple(layout),
                                      std::forward_as_tuple(m_IdCounter, layout, false));
    return &inserted.first->second;
}

MeshVertexFormatManager* GetMeshVertexFormatManager()
{
    return g_Manager;
}

void InitializeMeshVertexFormatManager()
{
    // Repeated calls do nothing; ResolveStaticVertexFormats relies on this when it calls here
    // first.
    if (g_Manager == nullptr)
        g_Manager = NewWithLabel<MeshVertexFormatManager>(kMemDefault);
}

void CleanupMeshVertexFormatManager()
{
    DeleteObjectWithLabel(g_Manager, kMemDefault);
    g_Manager = nullptr;
}

namespace
{
void InitializeManagerRecord(void*)
{
    InitializeMeshVertexFormatManager();
}
void CleanupManagerRecord(void*)
{
    CleanupMeshVertexFormatManager();
}
// Start-up makes the manager, shutdown frees it with every format.
RegisterInitializeCleanup g_ManagerRecord(&InitializeManagerRecord, &CleanupManagerRecord, 0);
} // namespace

// Packs the channels of the mask back to back in channel order. For mask 13, channel 0 is at
// offset 0, channel 2 at 12 and channel 3 at 16, which makes 24 bytes per vertex. All eight
// channels together take 76 bytes, so the offsets fit in 8 bits.
void BuildDefaultSingleStreamLayout(uint32_t mask, VertexChannelLayout& out)
{
    static const uint8_t kFormat[8] = {0, 0, 2, 0, 0, 0, 0, 0};
    static const uint8_t kDimension[8] = {3, 3, 4, 2, 2, 2, 2, 4};
    for (ChannelInfo& c : out.channels)
        c = ChannelInfo();
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        out.channels[c].offset = uint8_t(offset);
        out.channels[c].format = kFormat[c];
        out.channels[c].dimension = kDimension[c];
        offset += (kFormat[c] == 2 ? 1 : 4) * kDimension[c];
    }
}

// ---- default streams ----

void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, int vertexCount, uint32_t requestedMask,
                             uint32_t availableMask)
{
    // Channels that were requested, that the mesh lacks, and for which the device needs a default.
    const uint32_t needed = requestedMask & ~availableMask & GetGraphicsCaps().defaultChannelMask;
    if (needed == 0)
        return; // the usual draw: the mesh has every channel asked for
    bool slotA = false, slotB = false;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((needed & (1u << c)) == 0)
            continue;
        bool& taken = UsesSlotB(c) ? slotB : slotA;
        // Channels of the same slot share one buffer, so the second of them adds no stream.
        if (taken)
            continue;
        taken = true;
        MeshBufferStream stream;
        stream.buffer = device.GetDefaultVertexBuffer(UsesSlotB(c) ? 1 : 0, vertexCount);
        stream.stride = 8;
        // Appends behind the streams already in the list, so the mesh's own must be there first.
        // Once six are in place no more are added.
        if (buffers.streamCount < 6)
            buffers.streams[buffers.streamCount++] = stream;
    }
}

void AddDefaultVertexStreamsForDraw(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t requestedMask, uint32_t availableMask)
{
    // Default buffers are read with the same vertex numbers as the mesh, so they must reach the
    // highest one, not just cover the count drawn. Base 100, first 20 and count 30 need 150
    // vertices.
    const int count = int(range.baseVertex + range.firstVertex + range.vertexCount);
    AddDefaultVertexStreams(device, buffers, count, requestedMask, availableMask);
}

// ---- static formats ----

namespace
{
struct StaticFormatList
{
    StaticVertexFormat* records[64];
    int count = 0;
};
StaticFormatList& StaticFormats()
{
    // Built on first use, because registrations from static initializers elsewhere may run before
    // this file's own globals are set up.
    static StaticFormatList list;
    return list;
}

StaticVertexFormat g_SpriteFormats[4];
struct SpriteFormatRegistration
{
    SpriteFormatRegistration()
    {
        // As channel bits: 13 is 0, 2 and 3; 15 adds channel 1; 141 is 13 with channel 7; 143 has
        // all five.
        static const uint32_t kMasks[4] = {13, 15, 141, 143};
        for (int i = 0; i < 4; ++i)
            RegisterStaticVertexFormat(g_SpriteFormats[i], kMasks[i]);
    }
} g_SpriteFormatRegistration;
} // namespace

// Keeps a pointer to the record, which must therefore outlive the list. The format stays null
// until ResolveStaticVertexFormats runs, and records after the 64th are not added.
void RegisterStaticVertexFormat(StaticVertexFormat& record, uint32_t channelMask)
{
    record.channelMask = channelMask;
    record.format = nullptr;
    StaticFormatList& list = StaticFormats();
    if (list.count < 64)
        list.records[list.count++] = &record;
}

void ResolveStaticVertexFormats()
{
    InitializeMeshVertexFormatManager();
    StaticFormatList& list = StaticFormats();
    for (int i = 0; i < list.count; ++i)
    {
        VertexChannelLayout layout;
        BuildDefaultSingleStreamLayout(list.records[i]->channelMask, layout);
        list.records[i]->format = g_Manager->GetMeshVertexFormat(layout);
    }
}

StaticVertexFormat& GetSpriteVertexFormat(int index)
{
    // The mask wraps the index into the four entries, so 5 gives entry 1.
    return g_SpriteFormats[index & 3];
}

// ---- shared rendering data ----

void SharedMeshRenderingData::CreateIndexBuffer(GfxDevice& device)
{
    // Overwrites the pointer, so a buffer already held has to be released first.
    indexBuffer = device.CreateIndexBuffer();
}

void SharedMeshRenderingData::ReleaseIndexBuffer(GfxDevice& device)
{
    if (indexBuffer == nullptr)
        return;
    device.DeleteBuffer(indexBuffer);
    indexBuffer = nullptr;
}

void SharedMeshRenderingData::ReleaseVertexBuffer(GfxDevice& device, int stream)
{
    if (streams[stream].buffer == nullptr)
        return;
    device.DeleteBuffer(streams[stream].buffer);
    streams[stream].buffer = nullptr;
    streams[stream].stride = 0;
}

// Can be repeated, as released pointers are null and skipped. The format belongs to the manager,
// so it is only let go of here, not deleted.
void SharedMeshRenderingData::ReleaseBuffers(GfxDevice& device)
{
    ReleaseIndexBuffer(device);
    for (int i = 0; i < 4; ++i)
        ReleaseVertexBuffer(device, i);
    format = nullptr;
}

// ---- normals ----

void CalculateVertexNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                            uint32_t vertexCount, uint32_t triangleCount, uint8_t* normals, uint32_t normalStride)
{
    auto position = [&](uint32_t i) {
        Vector3f p;
        // Copied out bytewise, so positions need no particular alignment. Normals are written
        // through a float pointer and do need it.
        std::memcpy(&p, positions + size_t(i) * positionStride, 12);
        return p;
    };
    auto normal = [&](uint32_t i) { return reinterpret_cast<float*>(normals + size_t(i) * normalStride); };
    // The faces add into the normals, so these must start at zero.
    for (uint32_t v = 0; v < vertexCount; ++v)
        std::memset(normal(v), 0, 12);
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t i0 = triangles[3 * t], i1 = triangles[3 * t + 1], i2 = triangles[3 * t + 2];
        // A triangle with any index out of range is skipped whole, before its positions are read.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const Vector3f p0 = position(i0);
        // The cross product is left at its full length, twice the triangle's area, so larger faces
        // weigh more: a face of area 2 pulls on a shared vertex twice as hard as one of area 1.
        const Vector3f face = Cross(position(i1) - p0, position(i2) - p0);
        for (uint32_t i : {i0, i1, i2})
        {
            float* n = normal(i);
            n[0] += face.x;
            n[1] += face.y;
            n[2] += face.z;
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        float* n = normal(v);
        const float sq = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // A vertex used by no triangle, or whose faces cancel out, keeps a zero normal instead of
        // being divided by zero.
        if (sq > 0.0f)
        {
            const float inv = 1.0f / std::sqrt(sq);
            n[0] *= inv;
            n[1] *= inv;
            n[2] *= inv;
        }
    }
}
