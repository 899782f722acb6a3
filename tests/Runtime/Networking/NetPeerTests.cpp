// A whole client session against tools/net-peer (our kit's framing written
// again in Python): connect, the client init, an RPC on a view, the view's
// streamed transform, and the peer leaving; then the same through forged
// and cut datagrams, and the tester role.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Networking/NetworkTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

extern const char* const ZZ_NET_PEER;

namespace
{
// The hook is a free function with no access to the fixture, so calls are collected at namespace
// scope; SetUp empties the list before each test.
std::vector<std::string> g_Calls;
void RecordCall(NetworkManager&, NetworkView& view, const std::string& name, UdpBitStream& data, const UdpAddress&,
                uint64_t)
{
    // The result of Read is not checked, so the preset keeps the recorded text defined when no
    // argument can be read.
    int32_t argument = -1;
    data.Read(argument);
    g_Calls.push_back(name + " " + std::to_string(argument) + " on " + view.GetViewID().ToString());
}

// The tests hold it as a local, so the peer goes away at the end of the test body, before TearDown
// runs.
struct NetPeer
{
    explicit NetPeer(const char* args)
    {
        // The arguments travel through the environment: they must be set before the server object
        // is built, and are removed right after so that they do not leak into a later start.
        setenv("NET_PEER_ARGS", args, 1);
        server.reset(new LocalHttpServer("/tmp", false, ZZ_NET_PEER, false));
        unsetenv("NET_PEER_ARGS");
    }
    std::unique_ptr<LocalHttpServer> server;
};

class NetPeerTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_Calls.clear();
        SetNetworkRPCInvokeHook(&RecordCall);
        m_View = NewTestObject<NetworkView>();
        m_Object = MakeTestGameObject("streamed", nullptr, m_View);
        m_View->Reset();
        // Scene id 3 is the view the tests name with --view 3. It is set after Reset and before
        // AfterLoad, so AfterLoad runs with the id in place.
        m_View->SetViewIDRaw(NetworkViewID::Scene(0, 3));
        m_View->AfterLoad(0);
        m_Manager->RegisterScriptRPC("Hit");
    }
    void TearDown() override
    {
        // The hook is global state and would otherwise stay set for the tests that follow.
        SetNetworkRPCInvokeHook(nullptr);
        NetworkTest::TearDown();
    }
    NetworkView* m_View = nullptr;
    GameObject* m_Object = nullptr;
};

TEST_F(NetPeerTest, SessionWithRpcStateAndDeparture)
{
    NetPeer peer("--rpc Hit --rpc-argument 41 --view 3 --state --leave-after 3");
    ASSERT_TRUE(peer.server->IsRunning());
    ASSERT_EQ(m_Manager->ConnectToServer("127.0.0.1", uint16_t(peer.server->Port()), ""), 0);
    // The waits follow the stages of a session: connected, called, moved, left. Each ASSERT stops
    // the test at the first stage that does not come.
    ASSERT_TRUE(PumpUntil({m_Manager}, [] { return CountMessages("OnConnectedToServer") == 1; }));
    EXPECT_EQ(m_Manager->GetPlayerID(), 1);
    ASSERT_TRUE(PumpUntil({m_Manager}, [] { return !g_Calls.empty(); }));
    EXPECT_EQ(g_Calls[0], "Hit 41 on SceneID: 3 Level Prefix: 0");
    // The streamed x moves by 0.25 a packet: two different positions seen.
    ASSERT_TRUE(PumpUntil({m_Manager}, [&] { return m_Object->GetTransform()->GetLocalPosition().x >= 0.5f; }));
    EXPECT_TRUE(m_View->HasReceivedInitialState());
    EXPECT_EQ(m_Object->GetTransform()->GetLocalScale().y, 1.0f);
    ASSERT_TRUE(PumpUntil({m_Manager}, [] { return CountMessages("OnDisconnectedFromServer") == 1; }));
    // 19 is also the message id that makes a player leave in NetworkManagerTests.
    EXPECT_EQ(s_Messages.back().value, 19);
    EXPECT_EQ(m_Manager->GetPeerType(), kNetworkDisconnected);
}

TEST_F(NetPeerTest, ForgedDatagramsDoNotDisturbTheSession)
{
    NetPeer peer("--malformed --rpc Hit --view 3");
    ASSERT_TRUE(peer.server->IsRunning());
    ASSERT_EQ(m_Manager->ConnectToServer("127.0.0.1", uint16_t(peer.server->Port()), ""), 0);
    // Waiting for the remote call, not for the connection, shows that the session still carries
    // data after the forged datagrams.
    ASSERT_TRUE(PumpUntil({m_Manager}, [] { return !g_Calls.empty(); }));
    EXPECT_EQ(CountMessages("OnConnectedToServer"), 1u);
    EXPECT_GE(m_Manager->GetPeer().MalformedFrames(), 5u);
}

TEST_F(NetPeerTest, TesterRole)
{
    NetPeer peer("--tester 3");
    ASSERT_TRUE(peer.server->IsRunning());
    ASSERT_TRUE(m_Manager->StartConnectionTest("127.0.0.1", uint16_t(peer.server->Port()), 1));
    // -1 means that there is no result yet.
    ASSERT_TRUE(PumpUntil({m_Manager}, [&] { return m_Manager->GetTesterResult() != -1; }));
    // NAT type 3 gives result 5, as in the table of NetworkNATTests.
    EXPECT_EQ(m_Manager->GetTesterResult(), 5);
}
} // namespace
