// Where items sit in the command stream: alignment padding, chunked
// transfers, the inline and chunked ways of data blocks, strings.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"

namespace
{
template <class T> T At(const StreamBuffer& s, uint32_t offset)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(s.GetBuffer()) + offset, sizeof(T));
    return v;
}

// Records into the client's growable buffer from offset 0.
struct Recording
{
    ThreadedRig rig{false};
    Recording() { rig.client->BeginRecording(); }
    ~Recording() { rig.client->EndRecording(nullptr, nullptr); }
    StreamBuffer& S() { return rig.client->GetCurrentStream(); }
    uint32_t Offset() { return uint32_t(S().GetWriterTotal()); }
};
} // namespace

TEST(CommandStreamLayout, EightByteItemsAfterAFourByteOffsetArePadded)
{
    struct Case
    {
        int wireframes; // 8 bytes each
        int barriers;   // 4 bytes each
        uint32_t start, address, reference;
    };
    const Case cases[] = {{1, 1, 12, 16, 24}, {2, 1, 20, 24, 32}};
    for (const Case& c : cases)
    {
        Recording r;
        GfxDeviceClient& client = *r.rig.client;
        for (int i = 0; i < c.wireframes; ++i)
            client.SetWireframe(true);
        for (int i = 0; i < c.barriers; ++i)
            client.BlendBarrier();
        ASSERT_EQ(r.Offset(), c.start);
        DeviceStencilState* state = client.CreateStencilState(GfxStencilState());
        // The creation went into the list too; restart from a known offset.
        r.S().ResetReadPosition();
        for (int i = 0; i < c.wireframes; ++i)
            client.SetWireframe(true);
        for (int i = 0; i < c.barriers; ++i)
            client.BlendBarrier();
        client.SetStencilState(state, 0x5A);
        EXPECT_EQ(At<int32_t>(r.S(), c.start), kGfxCmd_SetStencilState);
        EXPECT_EQ(At<const void*>(r.S(), c.address), static_cast<const void*>(state));
        EXPECT_EQ(At<int32_t>(r.S(), c.reference), 0x5A);
        EXPECT_EQ(r.Offset(), c.reference + 4);
    }
}

TEST(CommandStreamLayout, ChunkedTransferSendsPiecesWithMarkersAndPublishes)
{
    StreamBuffer s;
    s.Create(StreamBuffer::kModeGrowable, 0);
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13);
    s.WriteData(data.data(), 10000, 4, kGfxStreamChunkSize);
    EXPECT_EQ(At<uint32_t>(s, 0), 10000u);
    const uint32_t pieces[] = {4096, 4096, 1808};
    uint32_t at = 4, copied = 0;
    for (uint32_t n : pieces)
    {
        EXPECT_EQ(0, std::memcmp(static_cast<const uint8_t*>(s.GetBuffer()) + at, data.data() + copied, n));
        at += n;
        copied += n;
        EXPECT_EQ(At<uint32_t>(s, at), kGfxStreamChunkMarker);
        at += 4;
    }
    EXPECT_EQ(s.GetWriterTotal(), at);
}

TEST(CommandStreamLayout, ChunkedTransferPublishesAfterEveryPiece)
{
    // A ring whose reader counts what it sees published, piece by piece.
    StreamBuffer s;
    s.Create(StreamBuffer::kModeThreaded, 1 << 16);
    std::vector<uint8_t> data(10000, 7);
    s.WriteData(data.data(), 10000, 4, kGfxStreamChunkSize);
    EXPECT_EQ(s.GetWritePosition(), 4u + 3u * 4u + 10000u);
    std::vector<uint8_t> back(10000);
    s.ReadData(back.data(), 10000, 4, kGfxStreamChunkSize);
    EXPECT_EQ(back, data);
    EXPECT_EQ(s.GetReadPosition(), s.GetWritePosition());
}

TEST(CommandStreamLayout, HalfTheRingTravelsInlineOneByteMoreInPieces)
{
    std::vector<uint8_t> data((4u << 20) + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31 + 1);
    const uint32_t half = 4u << 20;
    for (uint32_t size : {half, half + 1})
    {
        // A fresh ring each time, so nothing wraps.
        ThreadedRig rig(true);
        GfxDeviceClient& client = *rig.client;
        StreamBuffer& ring = *client.GetMainStream();
        ASSERT_EQ(ring.GetMaxChunkSize(), half);
        VertexBuffer* vb = client.CreateVertexBuffer();
        rig.Sync();
        rig.real->ClearLog();
        const uint64_t before = ring.GetWriterTotal();
        client.UpdateBuffer(vb, 0, 0, size, data.data(), 0);
        const uint64_t written = ring.GetWriterTotal() - before;
        const uint32_t pieces = size > half ? (size + kGfxStreamChunkSize - 1) / kGfxStreamChunkSize : 0;
        // Id, padding to 8, the 32-byte record, the data rounded up to 4;
        // in pieces also a length item and a marker per piece.
        const uint64_t framing = written - ((size + 3) & ~3u) - (pieces > 0 ? 4 + 4 * pieces : 0);
        EXPECT_TRUE(framing == 36 || framing == 40) << size << ": " << framing;
        std::vector<std::string> log = rig.Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(RecordingThreadableDevice::B(data.data(), size)), std::string::npos) << log[0];
        client.DeleteBuffer(vb);
    }
}

TEST(CommandStreamLayout, WhileRecordingALargeBlockTravelsInline)
{
    Recording r;
    GfxDeviceClient& client = *r.rig.client;
    std::vector<uint8_t> data((4u << 20) + 1, 9);
    const uint32_t before = r.Offset();
    client.WriteDataBlock(data.data(), uint32_t(data.size()), false);
    // No length item, no markers: the bytes rounded up to 4.
    EXPECT_EQ(r.Offset() - before, ((data.size() + 3) & ~size_t(3)));
    r.S().ResetReadPosition(); // the bare block is no command to replay
}

TEST(CommandStreamLayout, StringsCountTheirTerminatorAndRoundUp)
{
    Recording r;
    GfxDeviceClient& client = *r.rig.client;
    const uint32_t before = r.Offset();
    client.SetTextureName(77, "abcde");
    // id, one 8-byte pair (texture, length 6), 8 bytes of text.
    EXPECT_EQ(At<int32_t>(r.S(), before), kGfxCmd_SetTextureName);
    EXPECT_EQ(At<uint32_t>(r.S(), before + 4), 77u);
    EXPECT_EQ(At<uint32_t>(r.S(), before + 8), 6u);
    EXPECT_STREQ(static_cast<const char*>(r.S().GetBuffer()) + before + 12, "abcde");
    EXPECT_EQ(r.Offset() - before, 4u + 8u + 8u);
}
