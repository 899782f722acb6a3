#pragma once

// The vertices of one mesh: up to eight channels in up to four interleaved
// streams inside one block. Each stream starts on a 16-byte boundary; the
// block has 16 spare zero bytes after the last stream so vector loads that
// start inside the last vertex stay inside it.
//
// Sections: channels and formats; layout helpers; VertexData.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum ShaderChannel : int
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatUNorm8 = 2,
    kChannelFormatSNorm8 = 3,
    kChannelFormatRaw32 = 4,
    kChannelFormatCount = 5,
};

enum : int
{
    kMaxVertexStreams = 4,
};

// (format, dimension) of one channel.
struct ChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};
typedef ChannelFormat VertexChannelFormats[kShaderChannelCount];

extern const uint8_t kVertexChannelFormatSizes[kChannelFormatCount];
extern const VertexChannelFormats kDefaultChannelFormats;
typedef uint32_t VertexStreamMasks[kMaxVertexStreams];
extern const VertexStreamMasks kSingleStreamMasks;
extern const VertexStreamMasks kSkinnedStreamMasks;

struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;
};

// Bytes per component; 0 for an unknown format.
int GetChannelFormatSize(int format);
int CalculateVertexSize(uint32_t mask, const VertexChannelFormats formats, int* offsets = nullptr);
int BuildSingleStreamChannels(uint32_t mask, const VertexChannelFormats formats, ChannelInfo channels[8]);
int BuildSingleStreamChannelsMerged(uint32_t maskA, const VertexChannelFormats formatsA, uint32_t maskB,
                                    const VertexChannelFormats formatsB, ChannelInfo channels[8]);
void CopyChannelInfos(ChannelInfo destination[8], const ChannelInfo source[8]);
bool CompareChannelInfos(const ChannelInfo a[8], const ChannelInfo b[8]);

class VertexData
{
public:
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void UpdateStreams(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const VertexStreamMasks streams,
                       const VertexChannelFormats formats);
    void Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const VertexStreamMasks streams,
                const VertexChannelFormats formats);
    void CopyFrom(const VertexData& source, uint32_t channelMask);
    void WrapExternalChannel(void* array, uint32_t vertexCount, int channel, ChannelFormat format);
    // The view of WrapExternalChannel does not own its array: forget it.
    void ReleaseExternal();
    void SwapEndianness();
    void FillDefaults(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
    void Swap(VertexData& other);
    void FreeData();

    void GetChannelFormats(VertexChannelFormats out) const;
    void GetStreamMasks(VertexStreamMasks out) const;
    bool ComputeBatchableLayout() const;

    static void ConvertChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* sourceStreams,
                                const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                                const StreamInfo* destinationStreams, const ChannelInfo* destinationChannels,
                                uint8_t* destinationData);
    static void ConvertChannelsFrom(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                                    VertexData& destination);

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    size_t GetVertexSize() const { return m_VertexSize; }
    bool IsBatchableLayout() const { return m_IsBatchableLayout; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    // The channel's first element (null when absent or without data) and its
    // stream's stride.
    uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    // Reading hooks of the serialized form (Transfer lives with the mesh's).
    void AssignReadBlock(const uint8_t* bytes, uint32_t size);
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }
    // The last read found a layout the data cannot hold (a stream past the
    // four, a format or dimension out of range, too few bytes); the
    // container was emptied.
    bool ReadWasCorrupt() const { return m_ReadCorrupt; }
    // Empty: no channels, no vertices, no block.
    void Clear();

private:
    void AllocateBlock(uint32_t size);

    ChannelInfo m_Channels[kShaderChannelCount] = {};
    StreamInfo m_Streams[kMaxVertexStreams] = {};
    size_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    bool m_IsBatchableLayout = true;
    bool m_External = false;
    bool m_ReadCorrupt = false;
};
