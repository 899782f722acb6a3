// The network manager: stored fields, the dispatch table's texts and codes,
// the server's and the client's hand-shake against a bare kit peer over
// loopback, departures, player indices and the client-init sender check.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/Runtime/Networking/NetworkTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A bare kit peer that plays the other side by hand.
struct Remote
{
    UdpPeer peer;
    // Holds copies of the received packets and is not emptied, so Find searches everything since
    // construction.
    std::vector<UdpPacket> got;
    Remote()
    {
        std::string error;
        // Port 0 lets the system choose a free port, which Address() then reports. EXPECT is used
        // because the ASSERT macros return from the function and cannot stand in a constructor.
        EXPECT_TRUE(peer.Startup(4, "127.0.0.1", 0, error)) << error;
    }
    void Pump()
    {
        // Drains the queue. The packet is copied before it is handed back, since its memory
        // belongs to the peer.
        while (UdpPacket* p = peer.Receive())
        {
            got.push_back(*p);
            peer.DeallocatePacket(p);
        }
    }
    // Gives the first packet received with this id, or null. The pointer leads into got, so it may
    // dangle once a later Pump appends a packet.
    const UdpPacket* Find(uint8_t id) const
    {
        for (const UdpPacket& p : got)
            if (!p.data.empty() && p.data[0] == id)
                return &p;
        return nullptr;
    }
    UdpAddress Address() const { return peer.GetInternalAddress(); }
};

// Runs both ends in turn on one thread, so neither can block waiting for the other. 40000 rounds
// of 500 microseconds give a limit of at least 20 seconds. The condition is evaluated again after
// the loop, so it must have no side effects, and what the last round brought still counts.
bool PumpWith(NetworkManager* m, Remote& r, const std::function<bool()>& done)
{
    for (int i = 0; i < 40000 && !done(); ++i)
    {
        m->UpdateFrame();
        r.Pump();
        usleep(500);
    }
    return done();
}

// Reads a big-endian integer: the bytes 0, 0, 0, 50 give 50. The bytes are widened to unsigned
// before the shift so that a high first byte does not shift into a sign bit. There is no bounds
// check: at + 3 must lie inside d.
int32_t Int32At(const std::vector<uint8_t>& d, size_t at)
{
    return int32_t((uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3]);
}

// The stored form with a repeated key.
struct StoredManager
{
    int32_t debugLevel = 2;
    float sendrate = 30.0f;
    // A multimap can write the same key twice, which the map of the loaded manager cannot hold.
    // That is the input the test needs.
    std::multimap<NetworkAssetGUID, PPtr<GameObject>> prefabs;
    template <class T> void Transfer(T& transfer)
    {
        // These names are the link to the manager's own fields; the loaded values checked below
        // arrive through them.
        transfer.Transfer(debugLevel, "m_DebugLevel");
        transfer.Transfer(sendrate, "m_Sendrate");
        transfer.Transfer(prefabs, "m_AssetToPrefab");
    }
};

using NetworkManagerTest = NetworkTest;

TEST_F(NetworkManagerTest, StoredFieldsAndARepeatedPrefabKey)
{
    // A manager that has loaded nothing: default rate and level, no role, no player id and no open
    // peer.
    EXPECT_EQ(m_Manager->GetSendRate(), 15.0f);
    EXPECT_EQ(m_Manager->GetDebugLevel(), 0);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(m_Manager->GetPlayerID(), -1);
    EXPECT_FALSE(m_Manager->GetPeer().IsActive());

    StoredManager stored;
    NetworkAssetGUID a, b;
    a.data[0] = 1;
    b.data[0] = 2;
    stored.prefabs.emplace(a, PPtr<GameObject>(11));
    // Same key as the line before. The first entry wins on load: 11 stays and 22 is dropped, so
    // three stored entries become two.
    stored.prefabs.emplace(a, PPtr<GameObject>(22));
    stored.prefabs.emplace(b, PPtr<GameObject>(33));
    NetworkManager* loaded = NewManager();
    ReadAsStored(stored, "NetworkManager", *loaded);
    loaded->AfterLoad(0);
    EXPECT_EQ(loaded->GetDebugLevel(), 2);
    EXPECT_EQ(loaded->GetSendRate(), 30.0f);
    ASSERT_EQ(loaded->GetAssetToPrefab().size(), 2u);
    EXPECT_EQ(loaded->GetAssetToPrefab().at(a).GetInstanceID(), 11);
    // This index runs the other way, from the prefab's instance id to its GUID: 33 leads to b,
    // whose first word is 2.
    EXPECT_EQ(loaded->GetPrefabIndex().at(33).data[0], 2u);
    // Writing the loaded manager out and reading it back must keep the two entries left after the
    // repeated key was dropped.
    ExpectObjectRoundTrips<NetworkManager>(*loaded, [](NetworkManager& copy, RoundTripReader) {
        EXPECT_EQ(copy.GetSendRate(), 30.0f);
        EXPECT_EQ(copy.GetAssetToPrefab().size(), 2u);
    });
}

TEST_F(NetworkManagerTest, DispatchTextsAndConnectionErrorCodes)
{
    struct Case
    {
        std::vector<uint8_t> data;
        const char* error;
        int failCode; // OnFailedToConnect, or 0
    };
    // The first byte is the message id, and for the connection failures the same number is passed
    // on as the message's value. Message 26 is logged only. A timestamp header takes 9 bytes, the
    // marker and 8 bytes of time, so in the ten-byte case the id that gets dispatched is the 200
    // behind it.
    const Case cases[] = {
        {{15}, "The connection request to 10.0.0.1:5 failed. Are you sure the server can be connected to?", 15},
        {{16}, "Failed to connect to 10.0.0.1:5 because this system is already connected.", 16},
        {{18}, "The system we attempted to connect to is not accepting new connections.", 18},
        {{21}, "We preset an RSA public key which does not match what the system we connected to is using.", 21},
        {{22}, "We are banned from the system we attempted to connect to.", 22},
        {{23}, "The remote system is using a password and has refused our connection because we did not set the "
               "correct password.",
         23},
        {{26}, "A packet has been tampered with in transit.", 0},
        // A timestamp marker without its 8 bytes and id is message 27.
        {{27, 0, 0, 0, 0, 0, 0, 0, 0}, "Unhandled message 27 from 10.0.0.1:5", 0},
        {{27, 0, 0, 0, 0, 0, 0, 0, 0, 200}, "Unhandled message 200 from 10.0.0.1:5", 0},
        {{201, 1, 2}, "Unhandled message 201 from 10.0.0.1:5", 0},
        // Engine messages a peer that is no server must not act on.
        {{130, 0, 0, 0, 1}, "Unhandled message 130 from 10.0.0.1:5", 0},
        {{131, 0, 0, 0, 1}, "Unhandled message 131 from 10.0.0.1:5", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        LogCapture log;
        // Cleared for each case, because exactly one message, or none, is expected from it.
        s_Messages.clear();
        // The packet goes straight into the dispatch, without a socket, so any sender address can
        // be used.
        m_Manager->HandlePacketForTest(Packet("10.0.0.1", 5, c.data));
        EXPECT_TRUE(log.Contains(c.error));
        if (c.failCode != 0)
        {
            ASSERT_EQ(s_Messages.size(), 1u);
            EXPECT_EQ(s_Messages[0].name, "OnFailedToConnect");
            EXPECT_EQ(s_Messages[0].value, c.failCode);
        }
        else
            EXPECT_TRUE(s_Messages.empty());
    }
    // Kit-internal messages are quiet.
    LogCapture log;
    m_Manager->HandlePacketForTest(Packet("10.0.0.1", 5, {1}));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(NetworkManagerTest, ServerHandShakeAndDeparture)
{
    m_Manager->SetDebugLevel(1);
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
    Remote client;
    // The server was started on port 0, so the real port has to be read back before anyone can
    // connect.
    uint16_t port = m_Manager->GetOwnAddress().port;
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", port, ""));
    ASSERT_TRUE(PumpWith(m_Manager, client, [&] { return client.Find(kUdpIdConnectionAccepted) != nullptr; }));
    // The client's init request is the id 131 and a big-endian 1. The server answers it with
    // message 129, and only then does the peer become a player.
    uint8_t request[5] = {131, 0, 0, 0, 1};
    ASSERT_TRUE(client.peer.Send(request, 5, kUdpHigh, kUdpReliableOrdered, 0, m_Manager->GetOwnAddress(), false));
    // The server handles the request during the pumping below, so a capture opened here still sees
    // its text.
    LogCapture log;
    ASSERT_TRUE(PumpWith(m_Manager, client, [&] { return client.Find(129) != nullptr; }));

    // [129][1][server 0][new 1][batch size 50][2 batches][1][2]
    const std::vector<uint8_t>& init = client.Find(129)->data;
    // One id byte and seven integers make 29 bytes. The size is asserted first because Int32At
    // does not check it. The reference init must not be used after the next PumpWith, which may
    // move the stored packets.
    ASSERT_EQ(init.size(), 1u + 4 * 7);
    EXPECT_EQ(Int32At(init, 1), 1);
    EXPECT_EQ(Int32At(init, 5), 0);
    EXPECT_EQ(Int32At(init, 9), 1);
    EXPECT_EQ(Int32At(init, 13), 50);
    EXPECT_EQ(Int32At(init, 17), 2);
    EXPECT_EQ(Int32At(init, 21), 1);
    EXPECT_EQ(Int32At(init, 25), 2);
    EXPECT_TRUE(log.Contains("Sent initalization to player 1"));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetPlayers()[0].guid, client.peer.GetGuid().ToString());
    // With 50 ids a batch, batch 2 covers ids 100 to 149. The last of them is the edge where an
    // error by one would show another owner.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(149)), 1);
    EXPECT_EQ(CountMessages("OnPlayerConnected"), 1u);

    client.peer.CloseConnection(m_Manager->GetOwnAddress(), true);
    ASSERT_TRUE(PumpWith(m_Manager, client, [&] { return CountMessages("OnPlayerDisconnected") == 1; }));
    EXPECT_TRUE(m_Manager->GetPlayers().empty());
    // The text is matched up to the colon only, as the client's port was chosen by the system.
    EXPECT_TRUE(log.Contains("A client has disconnected from this server. Player ID 1, IP 127.0.0.1:"));
}

TEST_F(NetworkManagerTest, BatchSizeZeroGivesOneBatch)
{
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
    // Done after the start and before the client joins, so that the hand-shake works with a batch
    // size of 0. No count can come from dividing by it, yet the new player still needs a batch.
    m_Manager->GetViewIDAllocator().Initialize(0, 100, 0, 0);
    Remote client;
    ASSERT_TRUE(client.peer.Connect("127.0.0.1", m_Manager->GetOwnAddress().port, ""));
    ASSERT_TRUE(PumpWith(m_Manager, client, [&] { return client.Find(kUdpIdConnectionAccepted) != nullptr; }));
    uint8_t request[5] = {131, 0, 0, 0, 1};
    client.peer.Send(request, 5, kUdpHigh, kUdpReliableOrdered, 0, m_Manager->GetOwnAddress(), false);
    ASSERT_TRUE(PumpWith(m_Manager, client, [&] { return client.Find(129) != nullptr; }));
    const std::vector<uint8_t>& init = client.Find(129)->data;
    // One batch number fewer than in the ordinary hand-shake: 25 bytes instead of 29.
    ASSERT_EQ(init.size(), 1u + 4 * 6);
    EXPECT_EQ(Int32At(init, 13), 0);
    EXPECT_EQ(Int32At(init, 17), 1);
}

TEST_F(NetworkManagerTest, ClientHandShakeTakesInitOnlyFromTheServer)
{
    Remote server;
    ASSERT_EQ(m_Manager->ConnectToServer("127.0.0.1", server.Address().port, ""), 0);
    // Once the connection is accepted the manager sends the init request by itself.
    ASSERT_TRUE(PumpWith(m_Manager, server, [&] { return server.Find(131) != nullptr; }));
    EXPECT_EQ(Int32At(server.Find(131)->data, 1), 1);
    EXPECT_EQ(m_Manager->GetServerAddress(), server.Address());

    // A forged init from elsewhere changes nothing.
    std::vector<uint8_t> init = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 50, 0, 0, 0, 2,
                                 0, 0, 0, 3, 0, 0, 0, 4};
    {
        LogCapture log;
        // The init message carries player 7, batch size 50 and the two batches 3 and 4. It is well
        // formed, so the sender's address is the only ground for refusing it.
        m_Manager->HandlePacketForTest(Packet("10.9.9.9", 4000, init));
        // The type stays disconnected until a valid init arrives, even though the connection to
        // the server already exists.
        EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
        EXPECT_TRUE(log.Contains("which is not the server, ignored"));
    }
    // A cut one from the server neither.
    std::vector<uint8_t> cut(init.begin(), init.end() - 3);
    // Without its last three bytes the message holds 26 of 29, so the second batch number is
    // incomplete. Both messages go reliable and ordered on channel 0, so the cut one is handled
    // before the whole one.
    ASSERT_TRUE(server.peer.Send(cut.data(), cut.size(), kUdpHigh, kUdpReliableOrdered, 0, m_Manager->GetOwnAddress(),
                                 false));
    ASSERT_TRUE(server.peer.Send(init.data(), init.size(), kUdpHigh, kUdpReliableOrdered, 0,
                                 m_Manager->GetOwnAddress(), false));
    ASSERT_TRUE(PumpWith(m_Manager, server, [&] { return m_Manager->GetPeerType() == kNetworkClient; }));
    EXPECT_EQ(m_Manager->GetPlayerID(), 7);
    EXPECT_EQ(m_Manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<uint32_t>{3, 4}));
    // Id 199 divided by 50 is 3, a batch named in the init message.
    EXPECT_EQ(m_Manager->GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(199)), 7);
    // All 32 group bits are set, so a new client sends in every group.
    EXPECT_EQ(m_Manager->GetEnabledSendingGroups(), 0xFFFFFFFFu);
    // Exactly one: had the cut message been accepted too, there would be a second.
    EXPECT_EQ(CountMessages("OnConnectedToServer"), 1u);

    LogCapture log;
    server.peer.CloseConnection(m_Manager->GetOwnAddress(), true);
    ASSERT_TRUE(PumpWith(m_Manager, server, [&] { return CountMessages("OnDisconnectedFromServer") == 1; }));
    EXPECT_EQ(s_Messages.back().value, 19);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
    EXPECT_TRUE(log.Contains("The server has disconnected from the client. Most likely the server has shut down."));
}

TEST_F(NetworkManagerTest, UnknownDepartureAndIndexReuse)
{
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 8));
    NetworkView* view = NewTestObject<NetworkView>();
    // The view exists before the players join, so that its state for each player index can be
    // followed through leaving and joining.
    MakeTestGameObject("viewed", nullptr, view);
    view->Reset();
    view->AfterLoad(0);
    // An init request alone makes a player here, without a real connection. The three get the ids
    // 1, 2 and 3 and the indices 0, 1 and 2.
    for (uint16_t port : {1001, 1002, 1003})
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", port, {131, 0, 0, 0, 1}));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 3u);
    EXPECT_EQ(m_Manager->GetPlayers()[2].index, 2);
    // Index 1 belongs to player 2, who leaves below. The mark is left behind on purpose, to see
    // whether the next holder of the index inherits it.
    view->SetInitialStateSent(1, true);

    {
        LogCapture log;
        s_Messages.clear();
        // No player has this address, so the departure is logged but no script message is sent.
        m_Manager->HandlePacketForTest(Packet("10.0.0.3", 1, {19}));
        EXPECT_TRUE(log.Contains("A client which was not in the connected player list disconnected. ???"));
        EXPECT_EQ(CountMessages("OnPlayerDisconnected"), 0u);
    }
    // Message 20 removes a player just as 19 does, and index 1 becomes free.
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1002, {20}));
    EXPECT_EQ(m_Manager->GetPlayers().size(), 2u);
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1004, {131, 0, 0, 0, 1}));
    ASSERT_EQ(m_Manager->GetPlayers().size(), 3u);
    // Player ids are not handed out again, but the lowest free index is: the newcomer is player 4
    // at index 1 and stands last in the list.
    EXPECT_EQ(m_Manager->GetPlayers()[2].playerID, 4);
    EXPECT_EQ(m_Manager->GetPlayers()[2].index, 1);
    // With the old mark still set, the newcomer would count as having had the view's initial
    // state.
    EXPECT_FALSE(view->GetInitialStateSent(1));
    EXPECT_TRUE(view->GetScope(1));
}

// During OnPlayerDisconnected the leaving player is closing: a remote call
// sent to everyone then skips it.
NetworkManager* g_Observed = nullptr;
// Called for the manager's messages while they are being sent, so the remote call goes out in the
// middle of the departure. The manager is found through g_Observed because the observer is not
// handed one.
void SendOnLeave(const MessageRecord& message, bool, int)
{
    if (std::string(message.name) != "OnPlayerDisconnected")
        return;
    UdpBitStream data;
    data.Write1();
    g_Observed->SendToPlayers("Ping", data, kUdpHigh, UdpAddress(), nullptr, 0);
}

TEST_F(NetworkManagerTest, NothingGoesToAPlayerBeingDisconnected)
{
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 8));
    for (uint16_t port : {1001, 1002, 1003})
        m_Manager->HandlePacketForTest(Packet("10.0.0.2", port, {131, 0, 0, 0, 1}));
    // Recording starts after the joins, so the init replies are not in the list.
    m_Manager->GetPeer().SetRecording(true);
    g_Observed = m_Manager;
    NetworkManager::SetMessageObserver(&SendOnLeave);
    m_Manager->HandlePacketForTest(Packet("10.0.0.2", 1002, {19}));
    // Taken away at once, so that no later message reaches SendOnLeave when g_Observed points to a
    // manager that is gone.
    NetworkManager::SetMessageObserver(nullptr);
    std::vector<uint16_t> targets;
    for (const UdpSentMessage& sent : m_Manager->GetPeer().GetSent())
        if (sent.data[0] == kUdpIdRpc)
            targets.push_back(sent.target.port);
    // Port 1002 is missing: the leaving player is skipped during the message and is out of the
    // list after it.
    EXPECT_EQ(targets, (std::vector<uint16_t>{1001, 1003}));
    EXPECT_EQ(m_Manager->GetPlayers().size(), 2u);
}

TEST_F(NetworkManagerTest, DisconnectOfAnIdlePeerSaysNothing)
{
    m_Manager->Disconnect(0, true);
    EXPECT_EQ(CountMessages("OnDisconnectedFromServer"), 0u);
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 2));
    m_Manager->Disconnect(0, true);
    // The count runs on from the first call, so 1 also confirms that the idle disconnect added
    // nothing.
    EXPECT_EQ(CountMessages("OnDisconnectedFromServer"), 1u);
    EXPECT_EQ(m_Manager->GetPlayerID(), -1);
    EXPECT_FALSE(m_Manager->GetPeer().IsActive());
}
} // namespace
