// Remote calls: relay by mode, forwarding to one target, buffering for late
// joiners with the replay time and a cap per player, removal, network
// instantiation with its view ids, and network destruction only by the
// owner.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkRPC.h"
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
// What the hook saw of one call, kept so that a test can tell both whether a call ran here and
// with which argument.
struct Invoked
{
    std::string name;
    int32_t argument;
    uint64_t timestamp;
};
std::vector<Invoked> g_Invoked;

// Stands in for the script call, so no script is needed. The argument is preset to -1 because the
// result of Read is not checked.
void RecordInvoke(NetworkManager&, NetworkView&, const std::string& name, UdpBitStream& data, const UdpAddress&,
                  uint64_t timestamp)
{
    int32_t v = -1;
    data.Read(v);
    g_Invoked.push_back(Invoked{name, v, timestamp});
}

// A kit remote-call message: [11][name][1][time][bits][data].
std::vector<uint8_t> RpcMessage(const std::string& name, const UdpBitStream& data, uint64_t time)
{
    std::vector<uint8_t> m;
    m.reserve(16 + name.size() + data.GetNumberOfBytesUsed());
    m.push_back(kUdpIdRpc);
    // The length is a single byte, so a name can have at most 255 characters.
    m.push_back(uint8_t(name.size()));
    for (char c : name)
        m.push_back(uint8_t(c));
    m.push_back(1);
    // The highest byte goes first. The shift counter is signed so that the loop can end below
    // zero.
    for (int s = 56; s >= 0; s -= 8)
        m.push_back(uint8_t(time >> s));
    // The length is given in bits while the data follows in whole bytes: 51 bits of call data are
    // announced as 51 and sent as 7 bytes.
    uint32_t bits = uint32_t(data.GetNumberOfBitsUsed());
    for (int s = 24; s >= 0; s -= 8)
        m.push_back(uint8_t(bits >> s));
    for (size_t i = 0; i < data.GetNumberOfBytesUsed(); ++i)
        m.push_back(data.GetData()[i]);
    return m;
}

// Builds the data of a call: view id, three mode bits, a forward bit where the mode has one, and
// the argument. The two low mode bits choose who gets the call and the bit of value 4 asks for
// buffering. A negative forwardTarget stands for no target.
UdpBitStream CallData(const NetworkViewID& view, uint8_t mode, int forwardTarget, int32_t argument)
{
    UdpBitStream s;
    WriteNetworkViewID(s, view);
    s.WriteBits(&mode, 3);
    // Only mode 3 carries the forward bit, and the target follows only when that bit is set. A
    // reader must make the same choices or it takes the argument from the wrong place.
    if ((mode & 3) == 3)
    {
        s.WriteBit(forwardTarget >= 0);
        if (forwardTarget >= 0)
            s.Write(int32_t(forwardTarget));
    }
    s.Write(argument);
    return s;
}

// A server with one view, a registered call "Hit" and three players. Ports 1001, 1002 and 1003 are
// the players 1, 2 and 3, which the tests rely on when they name either.
class NetworkRPCTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_Invoked.clear();
        SetNetworkRPCInvokeHook(&RecordInvoke);
        m_View = NewTestObject<NetworkView>();
        m_Object = MakeTestGameObject("called", nullptr, m_View);
        m_View->SetViewIDRaw(NetworkViewID::Scene(0, 4));
        m_View->AfterLoad(0);
        // Calls to names that are not registered are refused before they reach the hook.
        m_Manager->RegisterScriptRPC("Hit");
        ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 8));
        for (uint16_t port : {1001, 1002, 1003})
            m_Manager->HandlePacketForTest(Packet("10.0.0.2", port, {131, 0, 0, 0, 1}));
        m_Manager->GetPeer().SetRecording(true);
        // The tests read the record of sent messages from the start, so it must begin empty after
        // the joins.
        m_Manager->GetPeer().ClearSent();
    }
    void TearDown() override
    {
        SetNetworkRPCInvokeHook(nullptr);
        NetworkTest::TearDown();
    }

    // Lists the target port of each recorded call of this name, in sending order. The name starts
    // at byte 2 and its length is in byte 1. Messages wrapped for the proxy start with another id
    // and are not counted.
    std::vector<uint16_t> CallTargets(const std::string& name)
    {
        std::vector<uint16_t> ports;
        for (const UdpSentMessage& m : m_Manager->GetPeer().GetSent())
            if (m.data.size() > 2 && m.data[0] == kUdpIdRpc && std::string(m.data.begin() + 2,
                                                                           m.data.begin() + 2 + m.data[1]) == name)
                ports.push_back(m.target.port);
        return ports;
    }

    // Plays a call arriving from the player at fromPort. Forward is a player id, or -1 for none.
    void Call(uint16_t fromPort, uint8_t mode, int forward, int32_t argument, uint64_t time = 777)
    {
        m_Manager->HandlePacketForTest(
            Packet("10.0.0.2", fromPort, RpcMessage("Hit", CallData(m_View->GetViewID(), mode, forward, argument), time)));
    }

    NetworkView* m_View = nullptr;
    GameObject* m_Object = nullptr;
};

TEST_F(NetworkRPCTest, ModesDecideWhoElseGetsTheCall)
{
    struct Case
    {
        uint8_t mode;
        int forward;
        bool invokedHere;
        std::vector<uint16_t> passedTo;
    };
    // Mode 0 stays on the server, while 1 and 2 are also passed to the other players. The sender,
    // port 1001, does not get its own call back.
    const Case cases[] = {
        {0, -1, true, {}},
        {1, -1, true, {1002, 1003}},
        {2, -1, true, {1002, 1003}},
        {3, -1, true, {}},      // mode 3 without the forward bit: only here
        {3, 3, false, {1003}},  // forwarded to player 3, not run here
    };
    for (const Case& c : cases)
    {
        // Gives each case its own label: mode 3 shows as 29 without a target and as 33 with player
        // 3.
        SCOPED_TRACE(int(c.mode) * 10 + c.forward);
        g_Invoked.clear();
        // Both records are emptied for each case. After the loop the last sent message is
        // therefore the forwarded call of the last case.
        m_Manager->GetPeer().ClearSent();
        Call(1001, c.mode, c.forward, 42);
        EXPECT_EQ(g_Invoked.size(), c.invokedHere ? 1u : 0u);
        if (c.invokedHere && !g_Invoked.empty())
        {
            EXPECT_EQ(g_Invoked[0].argument, 42);
        }
        EXPECT_EQ(CallTargets("Hit"), c.passedTo);
    }
    // The forwarded call reaches its target as mode 3 without forward bit.
    const UdpSentMessage& forwarded = m_Manager->GetPeer().GetSent().back();
    // Skips the id, the length, the name and then 13 bytes: one flag, 8 of time and 4 of bit
    // count. For "Hit" the call data starts at 18.
    size_t at = 2 + forwarded.data[1] + 13;
    UdpBitStream data(forwarded.data.data() + at, forwarded.data.size() - at);
    NetworkViewID id;
    uint8_t mode = 0;
    // Preset to the opposite of what is expected, so a read that stores nothing cannot pass.
    bool forwardBit = true;
    int32_t argument = 0;
    ASSERT_TRUE(ReadNetworkViewID(data, id) && data.ReadBits(&mode, 3) && data.ReadBit(forwardBit) && data.Read(argument));
    EXPECT_EQ(mode, 3);
    EXPECT_FALSE(forwardBit);
    EXPECT_EQ(argument, 42);
}

TEST_F(NetworkRPCTest, BufferedCallsReplayWithTheReplayTimeAndAreCapped)
{
    // 4 | 1 is buffered and passed to the others; plain 4 in the next line is buffered without
    // being passed on.
    Call(1001, 4 | 1, -1, 1, 100);
    Call(1002, 4, -1, 2, 200);
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 2u);
    m_Manager->GetPeer().ClearSent();
    // Taken before the join, as the lower bound for the replay time.
    uint64_t before = m_Manager->GetPeer().GetTime();
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1004, {131, 0, 0, 0, 1}));
    std::vector<uint64_t> times;
    for (const UdpSentMessage& m : m_Manager->GetPeer().GetSent())
        if (m.data[0] == kUdpIdRpc && m.target.port == 1004)
        {
            uint64_t t = 0;
            // The time follows the id, the length, the name and the flag, which puts it at byte 6
            // for "Hit".
            for (int i = 0; i < 8; ++i)
                t = (t << 8) | m.data[2 + m.data[1] + 1 + i];
            times.push_back(t);
        }
    ASSERT_EQ(times.size(), 2u);
    // The calls were made at 100 and 200, but both are replayed with one common time, that of the
    // join.
    EXPECT_EQ(times[0], times[1]);
    EXPECT_GE(times[0], before);

    // Removal by player, then the cap.
    m_Manager->RemoveBufferedRPCs(1, NetworkViewID(), 0xFFFFFFFFu);
    // The unassigned view id and the full group mask leave the player as the only filter, so
    // player 2's call survives.
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].playerID, 2);
    // Five calls more than fit. The ones over the cap are refused, not exchanged for older ones,
    // so the count stays at the limit.
    for (int i = 0; i < NetworkManager::kMaxBufferedRPCsPerPlayer + 5; ++i)
        Call(1003, 4, -1, i);
    // Opened after the loop, so the text must come from the one call that follows.
    LogCapture log;
    Call(1003, 4, -1, 9999);
    EXPECT_TRUE(log.Contains("not buffered: the player already has 1024 buffered calls"));
    size_t ofThree = 0;
    // Counted for player 3 alone, since player 2's call is still in the buffer and does not use up
    // player 3's share.
    for (const BufferedRPC& b : m_Manager->GetRPCBuffer())
        ofThree += b.playerID == 3 ? 1 : 0;
    EXPECT_EQ(ofThree, size_t(NetworkManager::kMaxBufferedRPCsPerPlayer));
}

TEST_F(NetworkRPCTest, ClientsRemoveOnlyTheirOwnBufferedCalls)
{
    Call(1001, 4, -1, 1);
    Call(1002, 4, -1, 2);
    // Player 2 asks to remove player 1's calls: refused.
    UdpBitStream remove;
    // The removal request is the id 130, the player whose calls are to go, a view id and a group
    // mask.
    remove.Write(uint8_t(130));
    remove.Write(int32_t(1));
    WriteNetworkViewID(remove, NetworkViewID());
    remove.Write(uint32_t(0xFFFFFFFFu));
    std::vector<uint8_t> bytes(remove.GetData(), remove.GetData() + remove.GetNumberOfBytesUsed());
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1002, bytes));
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 2u);
    // The same bytes from player 1 succeed, so the sender is what decides.
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, bytes));
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer()[0].playerID, 2);
}

TEST_F(NetworkRPCTest, NetworkDestroyOnlyByTheOwner)
{
    UdpAddress owner;
    UdpAddress::FromString("10.0.0.2", 1001, owner);
    // Ownership is tied to an address, here that of player 1.
    m_View->SetOwnerAddress(owner);
    UdpBitStream data;
    WriteNetworkViewID(data, m_View->GetViewID());
    // Kept as a number, so the object can be looked up later without touching a pointer that may
    // be dead.
    int32_t objectID = m_Object->GetInstanceID();
    {
        LogCapture log;
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1002, RpcMessage("__RPCNetworkDestroy", data, 1)));
        EXPECT_TRUE(log.Contains("which does not own it, refused"));
        EXPECT_NE(instance_id_map_detail::FindLive(objectID), nullptr);
        // A refused call must not be passed on either, or the other players would destroy the
        // object while the server keeps it.
        EXPECT_TRUE(CallTargets("__RPCNetworkDestroy").empty());
    }
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, RpcMessage("__RPCNetworkDestroy", data, 1)));
    // The owner's call goes to the two others and not back to the owner.
    EXPECT_EQ(CallTargets("__RPCNetworkDestroy"), (std::vector<uint16_t>{1002, 1003}));
}

TEST_F(NetworkRPCTest, ShortAndForgedCallDataIsDropped)
{
    UdpBitStream full = CallData(m_View->GetViewID(), 3, 2, 5);
    LogCapture log;
    // The bound counts 16 bits of view id, 3 of mode, the forward bit and 32 of target, 52 in all.
    // The longest cut has 51 bits, so each of them ends before the argument 5 begins.
    for (size_t bits = 0; bits < 16 + 3 + 1 + 32; bits += 3)
    {
        UdpBitStream cut;
        // Made anew for each length, because reading moves its position. Bits are copied singly
        // since the cuts do not fall on byte borders.
        UdpBitStream copy(full.GetData(), full.GetNumberOfBytesUsed());
        for (size_t i = 0; i < bits; ++i)
        {
            bool b = false;
            copy.ReadBit(b);
            cut.WriteBit(b);
        }
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, RpcMessage("Hit", cut, 1)));
    }
    // The kit rounds call data up to whole bytes, so a cut call may still be
    // dispatched (or forwarded), but never with the argument it lost.
    for (const Invoked& i : g_Invoked)
        EXPECT_NE(i.argument, 5);
    EXPECT_TRUE(log.Contains("Malformed RPC 'Hit' from 10.0.0.2:1001"));
}

TEST_F(NetworkRPCTest, OnlyNamesScriptsDeclareAreTaken)
{
    // Names noted below also reach managers made later, so this name must not be used by another
    // test that expects it to be unknown.
    const std::string name = "DeclaredLater";
    LogCapture log;
    g_Invoked.clear();
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, RpcMessage(name, CallData(m_View->GetViewID(), 0, -1, 6), 1)));
    EXPECT_TRUE(g_Invoked.empty());
    EXPECT_TRUE(log.Contains("Remote call to unregistered function DeclaredLater"));
    // A cached class names its RPC methods (twice here: once counts); the
    // manager registers them at the start of its next update.
    NoteScriptRPCName(name.c_str());
    NoteScriptRPCName(name.c_str());
    // Names that were noted wait for the update; a call arriving before it would still be refused.
    m_Manager->UpdateFrame();
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, RpcMessage(name, CallData(m_View->GetViewID(), 0, -1, 6), 1)));
    // Exactly one call: noting the name twice does not run it twice, and the refused call from
    // before is not made up for.
    ASSERT_EQ(g_Invoked.size(), 1u);
    EXPECT_EQ(g_Invoked.back().name, name);
    EXPECT_EQ(g_Invoked.back().argument, 6);
    // A manager made afterwards knows the name from its construction.
    EXPECT_TRUE(NewTestObject<NetworkManager>()->GetPeer().IsRpcRegistered(name));
}

TEST_F(NetworkRPCTest, PlayersBehindTheProxyGetCallsUnderTheRelayHeader)
{
    UdpAddress proxy, hidden;
    UdpAddress::FromString("10.0.0.7", 10746, proxy);
    UdpAddress::FromString("10.0.0.9", 2000, hidden);
    // From here on, packets from this address can be relayed ones that carry another player's
    // message inside.
    m_Manager->SetProxy(proxy, true, "");
    Call(1001, 4, -1, 11); // buffered before the hidden player joins
    m_Manager->GetPeer().ClearSent();
    // [135][address, bit-inverted][port][the client's init request].
    std::vector<uint8_t> relayed{135};
    // The address is inverted as a whole and then copied in memory order. The same bytes are
    // compared with the outgoing header below, so this variable has to live as long as b is used.
    const uint32_t inverted = ~hidden.binaryAddress;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&inverted);
    relayed.insert(relayed.end(), b, b + 4);
    // The port goes high byte first: 2000 is 0x07D0. The hidden client's ordinary init request
    // follows unchanged.
    relayed.insert(relayed.end(), {uint8_t(hidden.port >> 8), uint8_t(hidden.port), 131, 0, 0, 0, 1});
    m_Manager->HandlePacketForTest(Packet("10.0.0.7", 10746, relayed));
    // The player is filed under its own address, not under that of the proxy which delivered the
    // packet.
    const NetworkPlayerRecord* player = m_Manager->FindPlayerByAddress(hidden);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->relayed);
    Call(1001, 3, player->playerID, 12); // forwarded to the hidden player only
    std::vector<int32_t> arguments;
    for (const UdpSentMessage& m : m_Manager->GetPeer().GetSent())
    {
        // The init reply goes the same way: [134][address][port][129 ...].
        if (m.data.size() < 8 || m.data[0] != kNetProxyRelayToPlayer || m.data[7] == kNetClientInit)
            continue;
        EXPECT_EQ(m.target, proxy);
        // Starts behind the relay id, so the reads below take the address, the port and then the
        // name. The name is a compressed string here, not the length and characters of a direct
        // call.
        UdpBitStream in(m.data.data() + 1, m.data.size() - 1);
        uint8_t to[4];
        uint16_t port = 0;
        std::string name;
        ASSERT_TRUE(in.ReadBytes(to, 4) && in.Read(port) && in.ReadCompressedString(name));
        EXPECT_EQ(std::memcmp(to, b, 4), 0);
        EXPECT_EQ(port, hidden.port);
        EXPECT_EQ(name, "Hit");
        NetworkViewID id;
        uint8_t mode = 0;
        int32_t argument = 0;
        ASSERT_TRUE(ReadNetworkViewID(in, id) && in.ReadBits(&mode, 3));
        // The buffered call has mode 4, whose low bits are 0, so it has no forward bit. The
        // forwarded one arrives as mode 3 with the bit cleared, so the receiver runs it.
        if ((mode & 3) == 3)
        {
            bool forward = true;
            ASSERT_TRUE(in.ReadBit(forward));
            EXPECT_FALSE(forward);
        }
        ASSERT_TRUE(in.Read(argument));
        arguments.push_back(argument);
    }
    // The buffered call, then the forwarded one; nothing reached the proxy bare.
    EXPECT_EQ(arguments, (std::vector<int32_t>{11, 12}));
    // CallTargets sees only calls sent without the relay header, and there must be none.
    EXPECT_TRUE(CallTargets("Hit").empty());
}

// [group][GUID][component][position][rotation][count][ids].
UdpBitStream InstantiateData(const NetworkAssetGUID& guid, uint8_t component, const std::vector<NetworkViewID>& ids,
                             int32_t count = -1)
{
    // The fields must be written in the order the receiver reads them, as nothing in the data
    // names them.
    UdpBitStream s;
    s.Write(int32_t(0));
    for (uint32_t word : guid.data)
        s.Write(int32_t(word));
    s.Write(component);
    // Position 1, 2, 3 and the identity rotation 0, 0, 0, 1. Three different coordinates make a
    // mix-up visible.
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        s.Write(f);
    // A count of 0 or more replaces the true one, so that a test can announce more ids than it
    // sends.
    s.Write(count >= 0 ? count : int32_t(ids.size()));
    for (const NetworkViewID& id : ids)
        WriteNetworkViewID(s, id);
    return s;
}

// Adds a prefab with a child to the running server. Each of the two has a view, so a full
// instantiation needs exactly two ids.
class NetworkInstantiateTest : public NetworkRPCTest
{
protected:
    void SetUp() override
    {
        NetworkRPCTest::SetUp();
        prefabView = NewTestObject<NetworkView>();
        prefab = MakeTestGameObject("Prefab", nullptr, prefabView);
        childView = NewTestObject<NetworkView>();
        MakeTestGameObject("Child", prefab, childView);
        guid.data[0] = 7, guid.data[3] = 9;
        // Calls name the prefab by this GUID; without the entry they end in the error for an
        // unknown asset.
        m_Manager->AddAssetPrefab(guid, prefab);
    }
    // The call comes from player 1, so the players at 1002 and 1003 are the ones it is passed to.
    void Instantiate(const UdpBitStream& data)
    {
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1001, RpcMessage("__RPCNetworkInstantiate", data, 5)));
    }

    GameObject* prefab = nullptr;
    NetworkView* prefabView = nullptr;
    NetworkView* childView = nullptr;
    NetworkAssetGUID guid;
};

TEST_F(NetworkInstantiateTest, ClonesThePrefabGivesItsViewsTheIdsDepthFirstAndRelays)
{
    const NetworkViewID a = NetworkViewID::Allocated(101), b = NetworkViewID::Allocated(102);
    // 255 is no component index but means the prefab's own game object. The ids go to the root
    // first and then to the child.
    Instantiate(InstantiateData(guid, 255, {a, b}));
    NetworkView* rootClone = m_Manager->ViewIDToNetworkView(a);
    NetworkView* childClone = m_Manager->ViewIDToNetworkView(b);
    ASSERT_NE(rootClone, nullptr);
    ASSERT_NE(childClone, nullptr);
    EXPECT_NE(rootClone, prefabView);
    EXPECT_STREQ(rootClone->GetGameObject().GetName(), "Prefab(Clone)");
    // The clone keeps the shape of the prefab: the child's copy hangs under the root's copy, not
    // under the prefab.
    EXPECT_EQ(childClone->GetGameObject().GetTransform()->GetParent(), rootClone->GetGameObject().GetTransform());
    EXPECT_EQ(rootClone->GetGameObject().GetTransform()->GetPosition().y, 2.0f);
    // The prefab itself keeps its ids; the others get the call, buffered.
    EXPECT_TRUE(prefabView->GetViewID().IsUnassigned());
    EXPECT_EQ(CallTargets("__RPCNetworkInstantiate"), (std::vector<uint16_t>{1002, 1003}));
    // Buffered although no mode was sent, so that players who join later get the object too.
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 1u);

    // A component index clones that component's game object.
    Instantiate(InstantiateData(guid, 1, {NetworkViewID::Allocated(103), NetworkViewID::Allocated(104)}));
    // Component 1 belongs to the prefab's root, so again both views are cloned, and the second id
    // ends on the child.
    ASSERT_NE(m_Manager->ViewIDToNetworkView(NetworkViewID::Allocated(104)), nullptr);
}

TEST_F(NetworkInstantiateTest, BadCallsAreLoggedAndCloneNothingAmiss)
{
    NetworkAssetGUID unknown;
    unknown.data[1] = 5;
    const NetworkViewID a = NetworkViewID::Allocated(201), b = NetworkViewID::Allocated(202),
                        c = NetworkViewID::Allocated(203);
    struct Case
    {
        const char* what;
        UdpBitStream data;
        const char* error;
    };
    // The unknown asset and the bad index are refused before cloning. The forged count announces
    // 0x7fffffff ids but brings one, so it must be checked against the data before anything is
    // sized by it.
    const Case cases[] = {
        {"unknown asset", InstantiateData(unknown, 255, {a, b}), "asset couldn't be found in the project"},
        {"component out of range", InstantiateData(guid, 9, {a, b}), "component index is out of bounds."},
        {"too few ids", InstantiateData(guid, 255, {a}), "non-matching number of view id's"},
        {"too many ids", InstantiateData(guid, 255, {a, b, c}), "non-matching number of view id's"},
        {"forged count", InstantiateData(guid, 255, {a}, 0x7fffffff), "Malformed Network.Instantiate call"},
        {"cut short", [&] {
             UdpBitStream s = InstantiateData(guid, 255, {a, b});
             // Ten bytes hold the group, the first GUID word and half of the second.
             return UdpBitStream(s.GetData(), 10);
         }(),
         "Malformed Network.Instantiate call"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // A capture for each case, so an error of an earlier case cannot satisfy a later one.
        LogCapture log;
        Instantiate(k.data);
        EXPECT_TRUE(log.Contains(k.error));
    }
    // Only the short-id and extra-id calls made clones; the extra id is unused.
    EXPECT_EQ(m_Manager->ViewIDToNetworkView(c), nullptr);
}
} // namespace
