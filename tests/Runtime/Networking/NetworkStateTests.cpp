// State synchronisation: the delta packer, the send interval, initial state
// then updates only on change, and the receivers' checks of who may send
// state for a view.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "platform/udp/UdpBitStream.h"
#include "tests/Runtime/Networking/NetworkTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Each packer compares values with an old baseline and builds a new one, which the next packer
// takes as its old one. A value within its tolerance of the baseline costs one flag bit; any other
// costs the flag plus its own bits.
TEST(NetworkPacker, DeltaCostsOneBitPerUnchangedValue)
{
    // Initial state in delta mode: compared with an empty baseline (0).
    UdpBitStream s;
    std::vector<uint8_t> empty, baseline;
    NetworkPacker initial(s, &empty, &baseline, false);
    float nearZero = 0.000004f, far = 3.5f;
    initial.Serialize(nearZero, 0.00001f);
    initial.Serialize(far, 0.00001f);
    // 0.000004 lies within 0.00001 of zero, so it costs only its flag; 3.5 costs the flag and 32
    // bits.
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 1u + 33u);
    EXPECT_TRUE(initial.HasChanged());
    EXPECT_EQ(nearZero, 0.0f); // the baseline keeps what the receiver has

    // Against that baseline: unchanged values, a bool and an int that change.
    UdpBitStream u;
    std::vector<uint8_t> next;
    NetworkPacker update(u, &baseline, &next, false);
    // 0.000005 is measured against the 0 kept in the baseline, not against the 0.000004 first
    // passed in.
    float a = 0.000005f, b = 3.5f;
    update.Serialize(a, 0.00001f);
    update.Serialize(b, 0.00001f);
    EXPECT_FALSE(update.HasChanged());
    EXPECT_EQ(u.GetNumberOfBitsUsed(), 2u);

    // The receiver mirrors it.
    UdpBitStream in(s.GetData(), s.GetNumberOfBytesUsed());
    std::vector<uint8_t> received;
    // The reader must start from the same old baseline as the writer, because a lone flag bit only
    // says "as before". The preset 9s show that the unchanged value is filled in too.
    NetworkPacker reader(in, &empty, &received, true);
    float ra = 9, rb = 9;
    reader.Serialize(ra, 0.00001f);
    reader.Serialize(rb, 0.00001f);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(ra, 0.0f);
    EXPECT_EQ(rb, 3.5f);
    EXPECT_EQ(received, baseline);
}

TEST(NetworkPacker, KindsRoundTripPlainAndShortReadsClearOk)
{
    UdpBitStream s;
    NetworkPacker w(s, nullptr, nullptr, false);
    bool flag = true;
    uint8_t c = 0xAB;
    int16_t h = -2;
    int32_t i = 123456;
    float f = -1.25f;
    NetworkViewID id = NetworkViewID::Scene(3, 7);
    std::string text = "hello";
    w.Serialize(flag);
    w.Serialize(c);
    w.Serialize(h);
    w.Serialize(i);
    w.Serialize(f, 0.0f);
    w.Serialize(id);
    w.Serialize(text);
    EXPECT_TRUE(w.HasChanged());

    UdpBitStream in(s.GetData(), s.GetNumberOfBytesUsed());
    NetworkPacker r(in, nullptr, nullptr, true);
    bool rflag = false;
    uint8_t rc = 0;
    int16_t rh = 0;
    int32_t ri = 0;
    float rf = 0;
    NetworkViewID rid;
    std::string rtext;
    r.Serialize(rflag);
    r.Serialize(rc);
    r.Serialize(rh);
    r.Serialize(ri);
    r.Serialize(rf, 0.0f);
    r.Serialize(rid);
    r.Serialize(rtext);
    EXPECT_TRUE(r.IsOk());
    EXPECT_TRUE(rflag);
    EXPECT_EQ(rc, 0xAB);
    EXPECT_EQ(rh, -2);
    EXPECT_EQ(ri, 123456);
    EXPECT_EQ(rf, -1.25f);
    EXPECT_EQ(rid, id);
    EXPECT_EQ(rtext, "hello");
    // At most seven padding bits are left from rounding up to whole bytes, too few for a 32-bit
    // int, so this read fails and clears the ok state.
    r.Serialize(ri);
    EXPECT_FALSE(r.IsOk());
}

double g_Now = 0.0;
// Handed to the manager as its clock, so a test moves time by setting g_Now and never has to wait.
double Now()
{
    return g_Now;
}

bool g_PackNothing = false;
bool PackNothing(NetworkView&, Zazav::Component&, NetworkPacker&, double, int)
{
    return g_PackNothing;
}

class NetworkStateTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        // The base creates m_Manager, so it must run before the clock is attached.
        NetworkTest::SetUp();
        m_Manager->SetRealtimeSource(&Now);
        g_Now = 10.0;
    }
    void TearDown() override
    {
        // The hook is static and would outlive this test.
        NetworkView::SetScriptSerializeHook(nullptr);
        NetworkTest::TearDown();
    }

    NetworkView* MakeView(const char* name)
    {
        NetworkView* view = NewTestObject<NetworkView>();
        m_Object = MakeTestGameObject(name, nullptr, view);
        view->Reset();
        // The id is set before AfterLoad so that the view wakes with it. Numbers start at 1 in
        // each test, since gtest builds a new fixture every time; the expected log texts quote
        // that 1.
        view->SetViewIDRaw(NetworkViewID::Scene(0, ++m_NextID));
        view->AfterLoad(0);
        return view;
    }

    // A server with one player at 10.0.0.2:1001, recording its sends.
    void ServerWithPlayer()
    {
        ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, {131, 0, 0, 0, 1}));
        // Recording starts after the player's packet and from an empty list, so tests see only
        // what later updates send.
        m_Manager->GetPeer().SetRecording(true);
        m_Manager->GetPeer().ClearSent();
    }

    // Lists the ids of timestamped messages in send order: 128 for an initial state, 127 for an
    // update. Byte 0 is the marker, bytes 1 to 8 the time and byte 9 the id, hence the size check.
    std::vector<int> SentStateIds()
    {
        std::vector<int> ids;
        for (const UdpSentMessage& m : m_Manager->GetPeer().GetSent())
            if (m.data.size() > 9 && m.data[0] == kUdpIdTimestamp)
                ids.push_back(m.data[9]);
        return ids;
    }

    GameObject* m_Object = nullptr;
    uint32_t m_NextID = 0;
};

TEST_F(NetworkStateTest, AwakeOutsidePlayModeGivesSceneIds)
{
    SetPlayModeFlag(false);
    NetworkView* first = NewTestObject<NetworkView>();
    MakeTestGameObject("first", nullptr, first);
    first->AfterLoad(0);
    NetworkView* second = NewTestObject<NetworkView>();
    MakeTestGameObject("second", nullptr, second);
    // Copies the first view's id to force a clash. The first view keeps number 1; the second moves
    // on to 2, and the log names the id it gave up.
    second->SetViewIDRaw(first->GetViewID());
    LogCapture log;
    second->AfterLoad(0);
    SetPlayModeFlag(true);
    EXPECT_EQ(first->GetViewID(), NetworkViewID::Scene(0, 1));
    EXPECT_EQ(second->GetViewID(), NetworkViewID::Scene(0, 2));
    EXPECT_TRUE(log.Contains("Fixing invalid scene view ID SceneID: 1 Level Prefix: 0"));
}

TEST_F(NetworkStateTest, SendIntervalFirstInitialThenUpdatesOnlyOnChange)
{
    NetworkView* view = MakeView("moving");
    view->SetOwnerAddress(UdpAddress());
    ServerWithPlayer();
    view->SetOwnerAddress(m_Manager->GetOwnAddress());

    m_Manager->UpdateFrame();
    EXPECT_EQ(SentStateIds(), (std::vector<int>{128}));

    // The deadline itself sends nothing; just past it, an unchanged
    // transform sends nothing either.
    float deadline = 10.0f + 1.0f / 15.0f;
    // The sum was rounded to float before being widened; computed in double, 10 + 1/15 would
    // differ slightly and could fall on the other side of the deadline.
    g_Now = deadline;
    m_Manager->UpdateFrame();
    EXPECT_EQ(SentStateIds().size(), 1u);
    g_Now = 10.2;
    m_Manager->UpdateFrame();
    EXPECT_EQ(SentStateIds().size(), 1u);

    m_Object->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    g_Now = 10.4;
    m_Manager->UpdateFrame();
    EXPECT_EQ(SentStateIds(), (std::vector<int>{128, 127}));
    // Only the changed x, y, z cost more than a bit: 9 bits of flags plus
    // three floats, behind the 10-byte time header, the id and the view id.
    const UdpSentMessage& update = m_Manager->GetPeer().GetSent().back();
    // Ten values give ten flag bits, and x, y and z add 96, so 106 bits round up to 14 bytes. With
    // 10 bytes up to and including the id, and 2 for the view id, the message is 26 bytes.
    EXPECT_EQ(update.data.size(), size_t(10 + 2 + (10 + 96 + 7) / 8));
    EXPECT_EQ(update.target.port, 1001);
    EXPECT_EQ(update.reliability, kUdpReliableOrdered);
}

TEST_F(NetworkStateTest, NoPlayersNoStateAndAnEmptyScriptSendsNoUpdate)
{
    NetworkView* view = MakeView("scripted");
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
    m_Manager->GetPeer().SetRecording(true);
    view->SetOwnerAddress(m_Manager->GetOwnAddress());
    m_Manager->UpdateFrame();
    EXPECT_TRUE(SentStateIds().empty());

    // A script observed that packs nothing: its initial state still goes.
    g_PackNothing = true;
    NetworkView::SetScriptSerializeHook(&PackNothing);
    // The view observes itself in place of a script, so packing goes to the hook and not to the
    // transform.
    view->SetObserved(view);
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, {131, 0, 0, 0, 1}));
    g_Now = 11.0;
    m_Manager->UpdateFrame();
    g_Now = 12.0;
    m_Manager->UpdateFrame();
    // The update at 11.0 sends the initial state though it is empty; the one at 12.0 finds nothing
    // packed and sends no 127.
    EXPECT_EQ(SentStateIds(), (std::vector<int>{128}));
}

// Builds a state message as a sender would; the ten values must keep the order in which the
// receiver reads them. For position (5, 6, 7) under id 128, seven values differ from zero: 10 + 7
// * 32 = 234 bits, or 30 bytes after the view id.
std::vector<uint8_t> StatePacket(uint8_t id, const NetworkViewID& viewID, const Vector3f& position)
{
    UdpBitStream s;
    s.Write(uint8_t(kUdpIdTimestamp));
    s.Write(uint64_t(5000));
    s.Write(id);
    WriteNetworkViewID(s, viewID);
    std::vector<uint8_t> empty, baseline;
    // Id 128 is packed as a delta from an empty baseline; any other id gets no baselines and so is
    // packed plain.
    NetworkPacker p(s, id == 128 ? &empty : nullptr, id == 128 ? &baseline : nullptr, false);
    // Serialize takes its value by reference and may replace it with the baseline's, so the const
    // argument is copied.
    Vector3f pos = position, scale(1, 1, 1);
    Quaternionf q(0, 0, 0, 1);
    p.Serialize(pos.x, 0.00001f);
    p.Serialize(pos.y, 0.00001f);
    p.Serialize(pos.z, 0.00001f);
    p.Serialize(q.x, 0.0001f);
    p.Serialize(q.y, 0.0001f);
    p.Serialize(q.z, 0.0001f);
    p.Serialize(q.w, 0.0001f);
    p.Serialize(scale.x, 0.00001f);
    p.Serialize(scale.y, 0.00001f);
    p.Serialize(scale.z, 0.00001f);
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

TEST_F(NetworkStateTest, ServerTakesStateOnlyFromTheOwner)
{
    NetworkView* view = MakeView("theirs");
    ServerWithPlayer();
    // A second player on the same host, so only the port tells it from the owner.
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1002, {131, 0, 0, 0, 1}));
    UdpAddress owner;
    UdpAddress::FromString("10.0.0.2", 1001, owner);
    view->SetOwnerAddress(owner);
    {
        LogCapture log;
        // This is an initial state, so it is refused for its sender and not for want of an earlier
        // one.
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1002, StatePacket(128, view->GetViewID(), {5, 6, 7})));
        EXPECT_TRUE(log.Contains("which does not own it. Packet was ignored."));
        EXPECT_EQ(m_Object->GetTransform()->GetLocalPosition().x, 0.0f);
    }
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, StatePacket(128, view->GetViewID(), {5, 6, 7})));
    EXPECT_EQ(m_Object->GetTransform()->GetLocalPosition().y, 6.0f);
    EXPECT_TRUE(view->HasReceivedInitialState());
}

TEST_F(NetworkStateTest, ClientChecksOwnViewsSenderAndInitialState)
{
    NetworkView* view = MakeView("client side");
    // A client connected to 10.0.0.9:7000.
    m_Manager->GetPeer().SetRecording(true);
    UdpPacket accepted = Packet("10.0.0.9", 7000, {kUdpIdConnectionAccepted});
    m_Manager->HandlePacketForTest(accepted);
    m_Manager->HandlePacketForTest(Packet("10.0.0.9", 7000, {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 50,
                                                             0, 0, 0, 1, 0, 0, 0, 2}));
    ASSERT_EQ(m_Manager->GetPeerType(), kNetworkClient);

    struct Case
    {
        const char* from;
        uint8_t id;
        uint32_t ownerIP;
        const char* error;
    };
    // Each case breaks one rule: an update before any initial state, a sender other than the
    // server, and a view the client owns itself. As each packet is refused, the view still has no
    // initial state when the next case begins.
    const Case cases[] = {
        {"10.0.0.9", 127, 0, "Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state"},
        {"10.0.0.8", 128, 0, "Received state update for view 'SceneID: 1 Level Prefix: 0' and ignored it"},
        {"10.0.0.9", 128, 0x0100007Fu, "State update for an object this players owns has been received."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        UdpAddress owner;
        owner.binaryAddress = c.ownerIP;
        view->SetOwnerAddress(owner);
        m_Manager->SetDebugLevel(1);
        LogCapture log;
        m_Manager->HandlePacketForTest(Packet(c.from, 7000, StatePacket(c.id, view->GetViewID(), {1, 1, 1})));
        EXPECT_TRUE(log.Contains(c.error)) << (log.Entries().empty() ? std::string("-") : log.Entries()[0].message);
        EXPECT_EQ(m_Object->GetTransform()->GetLocalPosition().x, 0.0f);
    }
    UdpAddress none;
    none.binaryAddress = 0;
    view->SetOwnerAddress(none);
    // The server as sender, an initial state and an owner that is not this client: the three
    // checks pass and x becomes 4.
    m_Manager->HandlePacketForTest(Packet("10.0.0.9", 7000, StatePacket(128, view->GetViewID(), {4, 0, 0})));
    EXPECT_EQ(m_Object->GetTransform()->GetLocalPosition().x, 4.0f);

    // Cut packets of every length are dropped without harm.
    std::vector<uint8_t> whole = StatePacket(128, view->GetViewID(), {8, 0, 0});
    LogCapture quiet;
    // The whole message is 34 bytes: 12 up to the view id, then 10 flags and five floats, 170 bits
    // in 22 bytes. Even the longest cut, 33 bytes, lacks the last two bits of the scale, so no cut
    // holds a complete state.
    for (size_t cut = 0; cut < whole.size(); ++cut)
        m_Manager->HandlePacketForTest(
            Packet("10.0.0.9", 7000, std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))));
    EXPECT_NE(m_Object->GetTransform()->GetLocalPosition().x, 8.0f);
}
} // namespace
