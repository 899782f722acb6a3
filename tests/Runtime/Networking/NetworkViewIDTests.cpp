// View ids: their text, the compact encoding's sizes and ranges, the
// reader's forms and failures, and the owner rule of the batches.

#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"
#include "platform/udp/UdpBitStream.h"

namespace
{
TEST(NetworkViewID, TextNamesTheKind)
{
    EXPECT_EQ(NetworkViewID::Scene(3, 7).ToString(), "SceneID: 7 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(7).ToString(), "AllocatedID: 7");
}

TEST(NetworkViewID, EncodingSizesAndRoundTrips)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // The entries sit on either side of the limits. A scene id takes 16 bits up to prefix 15 and
    // number 1023 (4 + 10 bits), an allocated one up to 16383 (14 bits); past that both take 32.
    const Case cases[] = {
        {NetworkViewID::Scene(3, 1023), 16},     {NetworkViewID::Scene(15, 0), 16},
        {NetworkViewID::Scene(16, 5), 32},       {NetworkViewID::Scene(0, 1024), 32},
        {NetworkViewID::Scene(32767, 16383), 32}, {NetworkViewID::Allocated(16383), 16},
        {NetworkViewID::Allocated(16384), 32},   {NetworkViewID::Allocated(536870911), 32},
        {NetworkViewID(), 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString());
        UdpBitStream s;
        s.Write1(); // off the byte boundary
        ASSERT_TRUE(WriteNetworkViewID(s, c.id));
        EXPECT_EQ(s.GetNumberOfBitsUsed(), 1 + c.bits);
        bool bit;
        s.ReadBit(bit);
        // Preset to a different id, so a read that left its target alone would show.
        NetworkViewID back = NetworkViewID::Allocated(99);
        ASSERT_TRUE(ReadNetworkViewID(s, back));
        EXPECT_EQ(back, c.id);
        EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewID, OutOfRangeWritesNothing)
{
    // Each id has one value just past the 32-bit form's limits: 2^29, 2^14 and 2^15. A refused
    // write leaves no bits behind, so the stream holds no half-written id.
    for (NetworkViewID id : {NetworkViewID::Allocated(536870912), NetworkViewID::Scene(0, 16384),
                             NetworkViewID::Scene(32768, 1)})
    {
        UdpBitStream s;
        EXPECT_FALSE(WriteNetworkViewID(s, id));
        EXPECT_EQ(s.GetNumberOfBitsUsed(), 0u);
    }
}

TEST(NetworkViewID, ReaderForms)
{
    // 1 1 1: the 64-bit lead; three bits read, the unassigned id.
    UdpBitStream wide;
    wide.Write1();
    wide.Write1();
    wide.Write1();
    for (int i = 0; i < 61; ++i)
        wide.Write1();
    NetworkViewID id = NetworkViewID::Allocated(5);
    ASSERT_TRUE(ReadNetworkViewID(wide, id));
    EXPECT_TRUE(id.IsUnassigned());
    // Only the lead is consumed; the other 61 bits stay unread.
    EXPECT_EQ(wide.GetReadOffset(), 3u);

    UdpBitStream sceneLead;
    sceneLead.Write1();
    sceneLead.Write1();
    sceneLead.Write0();
    for (int i = 0; i < 61; ++i)
        sceneLead.Write0();
    ASSERT_TRUE(ReadNetworkViewID(sceneLead, id));
    EXPECT_EQ(id, NetworkViewID::Scene(0, 0));

    // Fewer than 62 bits after 1 1, fewer than 30 after 1 0, fewer than 16.
    struct Short
    {
        bool second;
        int rest;
    };
    // With the two lead bits the streams hold 63, 31 and 15 bits, each one short of 64, 32 or 16.
    for (Short c : {Short{true, 61}, Short{false, 29}, Short{false, 13}})
    {
        UdpBitStream s;
        s.Write1();
        s.WriteBit(c.second);
        for (int i = 0; i < c.rest; ++i)
            s.Write0();
        id = NetworkViewID::Allocated(5);
        EXPECT_FALSE(ReadNetworkViewID(s, id)) << c.rest;
        // Failure resets the id to unassigned and does not leave the 5 in place.
        EXPECT_TRUE(id.IsUnassigned());
    }
}

TEST(NetworkViewIDAllocator, OwnersByBatch)
{
    NetworkViewIDAllocator server;
    // Ids are shared out in batches of 50, and an id's batch is the id divided by 50: 149 is in
    // batch 2, given to player 4; 150 is in batch 3, not given out, so -1. A scene id belongs to 0
    // even with number 149.
    server.Initialize(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(0), 0u);
    EXPECT_EQ(server.AllocateBatch(4), 1u);
    EXPECT_EQ(server.AllocateBatch(4), 2u);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(149)), 4);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(10)), 0);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Allocated(150)), -1);
    EXPECT_EQ(server.FindOwner(NetworkViewID::Scene(0, 149)), 0);

    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 4);
    // A client is told only its own batches, so an id outside them, such as 20, is put down to 0.
    // Each batch becomes a free range of first id and count.
    client.AddBatch(1);
    client.AddBatch(2);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(149)), 4);
    EXPECT_EQ(client.FindOwner(NetworkViewID::Allocated(20)), 0);
    ASSERT_EQ(client.GetFreeRanges().size(), 2u);
    EXPECT_EQ(client.GetFreeRanges()[1], (std::pair<uint32_t, uint32_t>(100, 50)));

    NetworkViewIDAllocator unbatched;
    // With a batch size of 0 there is nothing to divide by, and 12345 goes to the one player given
    // a batch.
    unbatched.Initialize(0, 100, 0, 0);
    unbatched.AllocateBatch(7);
    EXPECT_EQ(unbatched.FindOwner(NetworkViewID::Allocated(12345)), 7);
}
} // namespace
