/*
 * Keeps a mesh's vertices in one interleaved block and rebuilds that block when its channels,
 * formats or vertex count change. UpdateStreams turns masks and formats into strides and offsets
 * without touching the bytes; Resize and CopyFrom call it first, then allocate from its m_DataSize
 * and move the old contents over, through ConvertChannels where the layout differs. A flag marks a
 * block borrowed from a caller, which FreeData then drops instead of freeing. Filling, byte
 * swapping and pointer lookup rely on the layout and the block matching.
 */
#include "Runtime/Meshes/VertexData.h"

// Sections: tables and layout helpers; layout rebuild and resize; channel
// conversion; byte swap, defaults and the rest.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Memory/MemoryManager.h"

// Bytes per component, indexed by VertexChannelFormat, so the order must follow that enum.
const uint8_t kVertexChannelFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};

// Indexed by ShaderChannel. With all eight channels present a vertex takes 12 + 12 + 4 + 4 * 8 +
// 16 = 76 bytes.
const VertexChannelFormats kDefaultChannelFormats = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatUNorm8, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};

const VertexStreamMasks kSingleStreamMasks = {0xFF, 0, 0, 0};
// 0x83 puts position, normal and tangent (bits 0, 1 and 7) in stream 0; 0x7C puts color and the
// four texture coordinates (bits 2 to 6) in stream 1. With the default formats the strides are 40
// and 36.
const VertexStreamMasks kSkinnedStreamMasks = {0x83, 0x7C, 0, 0};

namespace
{
inline int ElementSize(uint8_t format, uint8_t dimension)
{
    return GetChannelFormatSize(format) * dimension;
}

// Adds 15 and clears the low four bits: 120 becomes 128, while 128 stays. The sum is done in 64
// bits so that the addition itself cannot wrap.
inline uint32_t RoundUp16(uint64_t v)
{
    return uint32_t((v + 15) & ~uint64_t(15));
}

// The block is zeroed as a whole, so channels that no conversion fills afterwards read as zero,
// and so does the 16-byte tail. A size of 0 still yields a block.
uint8_t* AllocateVertexBlock(uint32_t size)
{
    void* p = ZZ_MALLOC_ALIGNED(kMemVertexData, size_t(size) + 16, 32);
    std::memset(p, 0, size_t(size) + 16);
    return static_cast<uint8_t*>(p);
}
} // namespace

// An out-of-range format counts as 0 bytes, so such a channel takes no room in a layout instead of
// reading past the table.
int GetChannelFormatSize(int format)
{
    return format >= 0 && format < kChannelFormatCount ? kVertexChannelFormatSizes[format] : 0;
}

// Channels are packed in ascending index order without padding. Entries of offsets for channels
// outside the mask are left untouched, so the caller must not read them.
int CalculateVertexSize(uint32_t mask, const VertexChannelFormats formats, int* offsets)
{
    int size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = size;
        size += ElementSize(formats[c].format, formats[c].dimension);
    }
    return size;
}

// Uses the same packing as CalculateVertexSize and returns the stride. With the default formats,
// mask 0x0B (position, normal, first texture coordinate) gives offsets 0, 12 and 24 and returns
// 32. Entries outside the mask keep their old values.
int BuildSingleStreamChannels(uint32_t mask, const VertexChannelFormats formats, ChannelInfo channels[8])
{
    int offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        channels[c].stream = 0;
        channels[c].offset = uint8_t(offset);
        channels[c].format = formats[c].format;
        channels[c].dimension = formats[c].dimension;
        offset += ElementSize(formats[c].format, formats[c].dimension);
    }
    return offset;
}

// Where both masks hold a channel, the format of A wins. Channels of both sets are interleaved by
// index, not A's followed by B's.
int BuildSingleStreamChannelsMerged(uint32_t maskA, const VertexChannelFormats formatsA, uint32_t maskB,
                                    const VertexChannelFormats formatsB, ChannelInfo channels[8])
{
    VertexChannelFormats merged;
    for (int c = 0; c < kShaderChannelCount; ++c)
        merged[c] = (maskA & (1u << c)) != 0 ? formatsA[c] : formatsB[c];
    return BuildSingleStreamChannels(maskA | maskB, merged, channels);
}

void CopyChannelInfos(ChannelInfo destination[8], const ChannelInfo source[8])
{
    std::memcpy(destination, source, sizeof(ChannelInfo) * kShaderChannelCount);
}

// A strict "sorts before" on the raw bytes, not an equality test: equal layouts give false in both
// directions.
bool CompareChannelInfos(const ChannelInfo a[8], const ChannelInfo b[8])
{
    return std::memcmp(a, b, sizeof(ChannelInfo) * kShaderChannelCount) < 0;
}

// ---- layout rebuild and resize ----

VertexData::~VertexData()
{
    FreeData();
}

// Leaves the layout, vertex count and m_DataSize as they were, so callers must reset or rebuild
// them. Clearing m_External matters: a block allocated later would otherwise never be freed.
void VertexData::FreeData()
{
    if (m_Data != nullptr && !m_External)
        ZZ_FREE(kMemVertexData, m_Data);
    m_Data = nullptr;
    m_External = false;
}

// m_ReadCorrupt is not reset here, so the result of a read outlives the emptying.
void VertexData::Clear()
{
    FreeData();
    for (ChannelInfo& c : m_Channels)
        c = ChannelInfo();
    for (StreamInfo& s : m_Streams)
        s = StreamInfo();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_IsBatchableLayout = true;
}

void VertexData::ReleaseExternal()
{
    if (m_External)
    {
        m_Data = nullptr;
        m_External = false;
    }
}

// Recomputes the layout only; m_Data still holds bytes in the old arrangement until the caller
// replaces it. The masks in streams must not overlap, because a channel records a single stream.
// Example: all channels in default formats, the skinned masks and 3 vertices put stream 0 at 0
// with stride 40, ending at 120, and stream 1 at 128 with stride 36, ending at 236, which becomes
// m_DataSize.
void VertexData::UpdateStreams(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask,
                               const VertexStreamMasks streams, const VertexChannelFormats formats)
{
    // Adding is applied after removing, so a channel in both masks stays and takes the new format.
    // Current 0x03, remove 0x02 and add 0x08 give 0x09.
    const uint32_t newMask = ((m_CurrentChannels & ~removeMask) | addMask) & 0xFF;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t running = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        stream.channelMask = streams[s] & newMask;
        if (stream.channelMask == 0)
            continue;
        // The channel mask is rebuilt from what the streams accept; a requested channel that no
        // stream mask lists is dropped.
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & (1u << c)) == 0)
                continue;
            ChannelInfo& channel = m_Channels[c];
            channel.stream = uint8_t(s);
            channel.offset = uint8_t(stride);
            // Channels that are kept but not added retain their present format, whatever formats
            // says about them.
            if ((addMask & (1u << c)) != 0)
            {
                channel.format = formats[c].format;
                channel.dimension = formats[c].dimension;
            }
            stride += uint32_t(ElementSize(channel.format, channel.dimension));
        }
        stream.stride = uint8_t(stride);
        stream.offset = RoundUp16(running);
        running = uint64_t(stream.offset) + uint64_t(stride) * vertexCount;
        m_VertexSize += stride;
    }
    // Absent channels go back to the default entry, so that no stale offsets or formats remain to
    // upset the layout comparison in Resize.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo();
    // Counts from code stay far below this; a layout past 4 GiB is not one
    // a block can hold, so it saturates and the allocation reports it.
    m_DataSize = running > 0xFFFFFFF0u ? 0xFFFFFFF0u : uint32_t(running);
    m_IsBatchableLayout = ComputeBatchableLayout();
}

// Changes count and channels while keeping the contents of channels present before and after, up
// to the smaller vertex count. Added vertices and channels start as zero. Data in a borrowed array
// is not carried over; the array is just forgotten.
void VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const VertexStreamMasks streams,
                        const VertexChannelFormats formats)
{
    // UpdateStreams overwrites the layout in place, so the old one is saved here to describe the
    // old block during conversion.
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    CopyChannelInfos(oldChannels, m_Channels);
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_External ? nullptr : m_Data;
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    if (m_External)
        ReleaseExternal();

    UpdateStreams(vertexCount, addMask, removeMask, streams, formats);

    // No block is kept for zero vertices, but the channels and formats just computed remain for a
    // later Resize.
    if (vertexCount == 0)
    {
        if (oldData != nullptr)
            ZZ_FREE(kMemVertexData, oldData);
        m_Data = nullptr;
        return;
    }
    // Stream offsets take part in the comparison. A lone stream starts at 0 for every vertex
    // count, so a pure count change matches; with two streams a new count usually moves the second
    // one and leads to the conversion below.
    const bool sameLayout = std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
                            std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0;
    if (oldData != nullptr && sameLayout)
    {
        m_Data = static_cast<uint8_t*>(ReallocateAligned(oldData, size_t(m_DataSize) + 16, 32, kMemVertexData,
                                                         kAllocateOptionNone, "", __LINE__));
        // Clears from the old end through the new tail: growing from 96 to 160 bytes clears 64 +
        // 16 = 80 bytes.
        if (m_DataSize > oldSize)
            std::memset(m_Data + oldSize, 0, size_t(m_DataSize - oldSize) + 16);
        return;
    }
    m_Data = AllocateVertexBlock(m_DataSize);
    if (oldData != nullptr)
    {
        // The old block is the source here, so it may be freed only afterwards.
        ConvertChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData,
                        m_Streams, m_Channels, m_Data);
        ZZ_FREE(kMemVertexData, oldData);
    }
}

void VertexData::AllocateBlock(uint32_t size)
{
    FreeData();
    m_Data = AllocateVertexBlock(size);
}

// Stores the bytes and their size but no layout; the channels and streams must be set to match
// separately. bytes must not point into the current block, which is freed before the copy, and is
// not read when size is 0.
void VertexData::AssignReadBlock(const uint8_t* bytes, uint32_t size)
{
    AllocateBlock(size);
    m_DataSize = size;
    if (size != 0)
        std::memcpy(m_Data, bytes, size);
}

// The result owns its block even when source borrows one. source must be another object, because
// the own block is freed before source is read.
void VertexData::CopyFrom(const VertexData& source, uint32_t channelMask)
{
    FreeData();
    m_CurrentChannels = 0;
    VertexStreamMasks streams;
    VertexChannelFormats formats;
    source.GetStreamMasks(streams);
    source.GetChannelFormats(formats);
    const uint32_t mask = source.m_CurrentChannels & channelMask;
    for (int c = 0; c < kShaderChannelCount; ++c)
        m_Channels[c] = ChannelInfo();
    // Passing the wanted channels as added makes UpdateStreams take their formats from source; the
    // complement is removed. Without source data, the layout and count are still taken over and
    // m_Data stays null.
    UpdateStreams(source.m_VertexCount, mask, 0xFF & ~mask, streams, formats);
    if (source.m_Data == nullptr)
        return;
    m_Data = AllocateVertexBlock(m_DataSize);
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        ConvertChannels(m_VertexCount, mask, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels,
                        m_Data);
}

// Describes a caller's tightly packed array as a single-channel stream, so it can serve as either
// side of ConvertChannelsFrom. The array must outlive the view, and it has no spare tail unless
// the caller provides one.
void VertexData::WrapExternalChannel(void* array, uint32_t vertexCount, int channel, ChannelFormat format)
{
    FreeData();
    for (ChannelInfo& c : m_Channels)
        c = ChannelInfo();
    for (StreamInfo& s : m_Streams)
        s = StreamInfo();
    const int size = ElementSize(format.format, format.dimension);
    m_Data = static_cast<uint8_t*>(array);
    m_External = true;
    m_VertexCount = vertexCount;
    m_CurrentChannels = 1u << channel;
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = uint8_t(size);
    m_Channels[channel].format = format.format;
    m_Channels[channel].dimension = format.dimension;
    m_VertexSize = size_t(size);
    m_DataSize = uint32_t(size) * vertexCount;
    m_IsBatchableLayout = ComputeBatchableLayout();
}

void VertexData::GetChannelFormats(VertexChannelFormats out) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        out[c].format = m_Channels[c].format;
        out[c].dimension = m_Channels[c].dimension;
    }
}

// The result can be passed back to UpdateStreams or Resize to keep the present split. A channel to
// be added must first be put in one of these masks.
void VertexData::GetStreamMasks(VertexStreamMasks out) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out[s] = m_Streams[s].channelMask;
}

// Position, normal and tangent must be float where present, and the texture coordinates together
// must fill whole 4-byte units. Two UNorm8 components plus two Float16 ones make 2 + 4 = 6 bytes,
// so that layout fails. Wrapping of the 8-bit sum is harmless, as 256 is a multiple of 4.
bool VertexData::ComputeBatchableLayout() const
{
    static const int kFloatOnly[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent};
    for (int c : kFloatOnly)
        if (HasChannel(c) && m_Channels[c].format != kChannelFormatFloat)
            return false;
    uint8_t uvBytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        if (HasChannel(c))
            uvBytes = uint8_t(uvBytes + ElementSize(m_Channels[c].format, m_Channels[c].dimension));
    return (uvBytes % 4) == 0;
}

uint8_t* VertexData::GetChannelPointer(int channel) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

// ---- channel conversion ----

namespace
{
float HalfBitsToFloat(uint16_t h)
{
    return HalfToFloat(h);
}

// Raw32 has no numeric meaning here and falls through to 0. The memcpy reads avoid alignment
// demands on the vertex bytes.
float ReadComponent(uint8_t format, const uint8_t* p)
{
    switch (format)
    {
    case kChannelFormatFloat:
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case kChannelFormatFloat16:
    {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfBitsToFloat(h);
    }
    case kChannelFormatUNorm8:
        return float(*p) / 255.0f;
    // The factor is about 1/127, so 127 maps to 1 and -128 lands slightly below -1.
    case kChannelFormatSNorm8:
        return float(int8_t(*p)) * 0.007874016f;
    }
    return 0.0f;
}

void WriteComponent(uint8_t format, uint8_t* p, float v)
{
    switch (format)
    {
    case kChannelFormatFloat:
        std::memcpy(p, &v, 4);
        break;
    case kChannelFormatFloat16:
    {
        uint16_t h = FloatToHalf(v);
        std::memcpy(p, &h, 2);
        break;
    }
    case kChannelFormatUNorm8:
    {
        // Clamping comes first because converting an out-of-range float to an integer is
        // undefined. Adding 0.5 rounds to nearest: 0.5 gives 128.
        float c = std::clamp(v, 0.0f, 1.0f);
        *p = uint8_t(c * 255.0f + 0.5f);
        break;
    }
    case kChannelFormatSNorm8:
    {
        // floor is needed for negative values: -1 becomes -126.5, which floor takes to -127 where
        // plain truncation would give -126. -128 is never written.
        float c = std::clamp(v, -1.0f, 1.0f);
        *p = uint8_t(int8_t(std::floor(c * 127.0f + 0.5f)));
        break;
    }
    }
}

// One side must be float; Float16 to UNorm8, for instance, is refused. Equal formats also give
// false, since ConvertChannels copies those before asking.
bool IsSupportedConversion(uint8_t from, uint8_t to)
{
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatUNorm8 || from == kChannelFormatSNorm8;
    if (from == kChannelFormatFloat)
        return to == kChannelFormatFloat16 || to == kChannelFormatUNorm8 || to == kChannelFormatSNorm8;
    return false;
}
} // namespace

// Works channel by channel, stepping through both blocks with their own strides. channelMask
// should name channels present in both layouts, both blocks must hold vertexCount vertices, and
// they must not overlap.
void VertexData::ConvertChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                                 const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                                 const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                                 uint8_t* destinationData)
{
    if (sourceData == nullptr || destinationData == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& si = sourceChannels[c];
        const ChannelInfo& di = destinationChannels[c];
        if (si.stream >= kMaxVertexStreams || di.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& ss = sourceStreams[si.stream];
        const StreamInfo& ds = destinationStreams[di.stream];
        const uint8_t* src = sourceData + ss.offset + si.offset;
        uint8_t* dst = destinationData + ds.offset + di.offset;
        const int srcSize = ElementSize(si.format, si.dimension);
        const int dstSize = ElementSize(di.format, di.dimension);
        if (si.format == di.format)
        {
            // Equal formats are copied as bytes, which also covers Raw32. Surplus source
            // components are dropped and missing ones become zero bytes.
            const int n = std::min(srcSize, dstSize);
            for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
            {
                std::memcpy(dst, src, size_t(n));
                if (dstSize > n)
                    std::memset(dst + n, 0, size_t(dstSize - n));
            }
            continue;
        }
        // Only this channel is skipped; its destination bytes keep what they held, which is zero
        // in a fresh block.
        if (!IsSupportedConversion(si.format, di.format))
        {
            LogErrorF("Unsupported conversion of vertex formats");
            continue;
        }
        const int k = std::min(si.dimension, di.dimension);
        const int srcComp = GetChannelFormatSize(si.format);
        const int dstComp = GetChannelFormatSize(di.format);
        // A position widened to four components gets w = 1, making it a point. Two UNorm8
        // components converted to four floats give x, y, 0 and then this value.
        const float w = c == kShaderChannelVertex ? 1.0f : 0.0f;
        for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
        {
            for (int i = 0; i < k; ++i)
                WriteComponent(di.format, dst + i * dstComp, ReadComponent(si.format, src + i * srcComp));
            for (int i = k; i < di.dimension; ++i)
                WriteComponent(di.format, dst + i * dstComp, i == 3 ? w : 0.0f);
        }
    }
}

void VertexData::ConvertChannelsFrom(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                                     VertexData& destination)
{
    ConvertChannels(vertexCount, channelMask, source.m_Streams, source.m_Channels, source.m_Data, destination.m_Streams,
                    destination.m_Channels, destination.m_Data);
}

// ---- byte swap, defaults, swap ----

void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0 || m_VertexCount == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
        {
            uint8_t* p = vertex;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const int comp = GetChannelFormatSize(info.format);
                // Reversal is per component: a float's bytes 00 00 80 3F become 3F 80 00 00. Other
                // formats are stepped over unchanged.
                if (info.format == kChannelFormatFloat || info.format == kChannelFormatFloat16)
                    for (int i = 0; i < info.dimension; ++i)
                        std::reverse(p + i * comp, p + (i + 1) * comp);
                p += comp * info.dimension;
            }
        }
    }
}

// Touches only channels that are both requested and present, and stops at the vertex count, so a
// range running past the end is cut short.
void VertexData::FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & m_CurrentChannels & (1u << c)) == 0)
            continue;
        const ChannelInfo& info = m_Channels[c];
        const StreamInfo& stream = m_Streams[info.stream];
        const int size = ElementSize(info.format, info.dimension);
        uint8_t* p = m_Data + stream.offset + info.offset + size_t(firstVertex) * stream.stride;
        // 0xFF bytes make a UNorm8 color read as 1 in each component, whereas Resize leaves new
        // colors at zero.
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t v = 0; v < count && firstVertex + v < m_VertexCount; ++v, p += stream.stride)
            std::memset(p, value, size_t(size));
    }
}

// Exchanges the block pointer together with its ownership flag, without copying vertices. A member
// added to the class must be added here too, or the two objects end up with mixed state.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_IsBatchableLayout, other.m_IsBatchableLayout);
    std::swap(m_External, other.m_External);
    std::swap(m_ReadCorrupt, other.m_ReadCorrupt);
}
