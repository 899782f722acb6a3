// The peer over loopback sockets: connecting, reliable ordered delivery
// through loss and reordering, sequenced drops, remote calls by name,
// refusals, disconnection, pings, and forged or cut datagrams.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/udp/UdpPeer.h"

namespace
{
// Owns a copy of the bytes, because the packet is handed back to its peer as soon as it is logged.
struct Received
{
    UdpAddress sender;
    std::vector<uint8_t> data;
};

// Pumps the peers until `done` holds; a generous bound keeps a broken run
// from hanging (the condition, not the time, decides a pass).
bool PumpUntil(std::vector<UdpPeer*> peers, std::vector<std::vector<Received>*> logs, const std::function<bool()>& done)
{
    // 40000 rounds with a 500 microsecond sleep allow at least 20 seconds. The condition is tested
    // before each round, so nothing is pumped once it holds.
    for (int i = 0; i < 40000 && !done(); ++i)
    {
        // logs runs parallel to peers: what peers[p] receives goes to logs[p]. Each peer is
        // drained until Receive returns null before the next one gets its turn.
        for (size_t p = 0; p < peers.size(); ++p)
            while (UdpPacket* packet = peers[p]->Receive())
            {
                logs[p]->push_back(Received{packet->sender, packet->data});
                peers[p]->DeallocatePacket(packet);
            }
        usleep(500);
    }
    return done();
}

// The first byte of a message is its id; empty messages are skipped before it is read.
bool Has(const std::vector<Received>& log, uint8_t id)
{
    for (const Received& r : log)
        if (!r.data.empty() && r.data[0] == id)
            return true;
    return false;
}

// A server and a client on loopback, both pumped from the test's own thread. Port 0 lets the
// system choose free ports, so tests ask GetInternalAddress for the real one. The logs keep
// growing through a test and include the connection messages, which is why the tests pick out
// messages by id.
class UdpPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.Startup(4, "127.0.0.1", 0, error)) << error;
        ASSERT_TRUE(client.Startup(1, "127.0.0.1", 0, error)) << error;
        ASSERT_NE(server.GetInternalAddress().port, 0);
    }

    void ConnectBoth(const std::string& password = "")
    {
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalAddress().port, password, 12, 100));
        // Each side learns of the connection through its own message, so both are awaited before a
        // test goes on.
        ASSERT_TRUE(Pump([&] { return Has(clientLog, kUdpIdConnectionAccepted) && Has(serverLog, kUdpIdNewIncomingConnection); }));
    }

    bool Pump(const std::function<bool()>& done) { return PumpUntil({&server, &client}, {&serverLog, &clientLog}, done); }

    UdpPeer server, client;
    std::vector<Received> serverLog, clientLog;
};

TEST_F(UdpPeerTest, ConnectGivesBothSidesTheirMessagesAndGuids)
{
    ConnectBoth();
    EXPECT_EQ(server.NumberOfConnections(), 1);
    EXPECT_EQ(client.GetGuidFromAddress(server.GetInternalAddress()).value, server.GetGuid().value);
    EXPECT_EQ(server.GetGuidFromAddress(client.GetInternalAddress()).value, client.GetGuid().value);
    EXPECT_EQ(client.GetExternalAddress(), client.GetInternalAddress());
    // The very first message the server logs is the new connection, and it already carries the
    // client's address.
    EXPECT_EQ(serverLog[0].sender, client.GetInternalAddress());
}

TEST_F(UdpPeerTest, ReliableOrderedSurvivesLossReorderingAndDuplicates)
{
    ConnectBoth();
    // The faults are set only after connecting, so the handshake runs undisturbed. The fixed seed
    // goes to both peers.
    UdpFaults faults;
    faults.loss = 0.3;
    faults.reorder = 0.3;
    faults.seed = 7;
    client.SetFaults(faults);
    server.SetFaults(faults);
    const int count = 200;
    for (int i = 0; i < count; ++i)
    {
        // Carries the index in two bytes after the id, high byte first, so the receiver can check
        // the order.
        uint8_t m[3] = {200, uint8_t(i >> 8), uint8_t(i)};
        ASSERT_TRUE(client.Send(m, 3, kUdpHigh, kUdpReliableOrdered, 0, server.GetInternalAddress(), false));
    }
    auto got = [&] {
        int n = 0;
        for (const Received& r : serverLog)
            n += r.data[0] == 200 ? 1 : 0;
        return n;
    };
    // Waits for equality, so duplicates that got through could push the number past 200 or upset
    // the order check below.
    ASSERT_TRUE(Pump([&] { return got() == count; }));
    int next = 0;
    for (const Received& r : serverLog)
        if (r.data[0] == 200)
        {
            EXPECT_EQ((r.data[1] << 8) | r.data[2], next++);
        }
}

TEST_F(UdpPeerTest, SequencedDropsOlderAndUnreliableArrivesAsSent)
{
    ConnectBoth();
    UdpFaults hold;
    hold.reorder = 1.0; // every datagram waits behind the next one
    for (int i = 0; i < 4; ++i)
    {
        uint8_t m[2] = {201, uint8_t(i)};
        // Only message 0 is sent with the hold in place; the later ones use default faults, so
        // message 1 passes it.
        client.SetFaults(i == 0 ? hold : UdpFaults());
        client.Send(m, 2, kUdpHigh, kUdpUnreliableSequenced, 0, server.GetInternalAddress(), false);
    }
    // Message 3 is the last one sent, so its arrival ends the wait; a message dropped on the way
    // is never waited for.
    ASSERT_TRUE(Pump([&] {
        for (const Received& r : serverLog)
            if (r.data[0] == 201 && r.data[1] == 3)
                return true;
        return false;
    }));
    std::vector<int> seen;
    for (const Received& r : serverLog)
        if (r.data[0] == 201)
            seen.push_back(r.data[1]);
    // 1 overtook 0, so 0 came late and was dropped.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// Writes each call as name:value:bits:timestamp, so one string comparison covers all that the
// handler was given. The bit count is rounded up to whole bytes: 33 bits become (33 + 7) / 8 = 5.
void Record(const UdpRpcCall& call, void* user)
{
    auto* calls = static_cast<std::vector<std::string>*>(user);
    UdpBitStream s(call.data, (call.bits + 7) / 8);
    int32_t v = 0;
    s.Read(v);
    calls->push_back(std::string(call.name) + ":" + std::to_string(v) + ":" + std::to_string(call.bits) + ":" +
                     std::to_string(call.timestamp));
}

TEST_F(UdpPeerTest, RemoteCallsRunTheHandlerOfTheirName)
{
    ConnectBoth();
    std::vector<std::string> calls;
    server.RegisterRpc("Hello", &Record, &calls);
    UdpBitStream data;
    data.Write(int32_t(42));
    // The extra bit makes the payload 33 bits, which shows that the exact bit count is carried and
    // not a whole number of bytes.
    data.Write1();
    uint64_t time = 123456;
    ASSERT_TRUE(client.Rpc("Hello", &data, kUdpHigh, kUdpReliableOrdered, 0, server.GetInternalAddress(), false, &time));
    // Sending to an unknown name succeeds on the client; the error appears only when the server
    // handles the packet.
    ASSERT_TRUE(client.Rpc("Nobody", &data, kUdpHigh, kUdpReliableOrdered, 0, server.GetInternalAddress(), false, &time));
    ASSERT_TRUE(Pump([&] {
        int n = 0;
        for (const Received& r : serverLog)
            n += r.data[0] == kUdpIdRpc ? 1 : 0;
        return n == 2;
    }));
    std::vector<std::string> errors;
    // Receiving a call does not run it: it arrives as an ordinary packet, and HandleRpcPacket
    // finds and runs the handler. Reliable ordered delivery makes errors[0] belong to "Hello" and
    // errors[1] to "Nobody".
    for (const Received& r : serverLog)
        if (r.data[0] == kUdpIdRpc)
            errors.push_back(server.HandleRpcPacket(r.data.data(), r.data.size(), r.sender));
    EXPECT_EQ(calls, (std::vector<std::string>{"Hello:42:33:123456"}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "Remote call to unregistered function Nobody");

    // Cut calls are refused, never read past their end.
    std::vector<uint8_t> good;
    for (const Received& r : serverLog)
        if (r.data[0] == kUdpIdRpc)
        {
            // The first call in the log is the one to "Hello", whose handler is registered, so a
            // refusal below comes from the cut and not from the name.
            good = r.data;
            break;
        }
    // Tries each shorter length from 0 up to one byte less than the whole packet. The handler must
    // not run for any of them, so calls stays at one entry.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_NE(server.HandleRpcPacket(good.data(), cut, client.GetInternalAddress()), "") << cut;
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(UdpPeerTest, RefusalsAndDisconnection)
{
    server.SetIncomingPassword("secret");
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalAddress().port, "wrong", 12, 100));
    ASSERT_TRUE(Pump([&] { return Has(clientLog, kUdpIdInvalidPassword); }));
    EXPECT_EQ(server.NumberOfConnections(), 0);

    // Drops the refusal from the log, then connects the same client again with the right password,
    // showing that a refused attempt does not block a later one.
    clientLog.clear();
    ConnectBoth("secret");
    client.CloseConnection(server.GetInternalAddress(), true);
    ASSERT_TRUE(Pump([&] { return Has(serverLog, kUdpIdDisconnectionNotification); }));
    EXPECT_EQ(server.NumberOfConnections(), 0);
}

TEST_F(UdpPeerTest, NoAnswerEndsAsAFailedAttempt)
{
    // A bound socket that never answers.
    int quiet = socket(AF_INET, SOCK_DGRAM, 0);
    // The zeroed port lets bind choose a free one, and getsockname then reads it back for the
    // Connect call.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(quiet, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    getsockname(quiet, reinterpret_cast<sockaddr*>(&sa), &len);
    ASSERT_TRUE(client.Connect("127.0.0.1", ntohs(sa.sin_port), "", 3, 20));
    EXPECT_TRUE(Pump([&] { return Has(clientLog, kUdpIdConnectionAttemptFailed); }));
    // An address that cannot be parsed fails at once, without an attempt that has to run out.
    EXPECT_FALSE(client.Connect("not an address", 1, ""));
    close(quiet);
}

TEST_F(UdpPeerTest, PingIsAnsweredWithoutAConnection)
{
    ASSERT_TRUE(client.Ping("127.0.0.1", server.GetInternalAddress().port));
    ASSERT_TRUE(Pump([&] { return Has(clientLog, kUdpIdPong); }));
    // The answer is the id byte followed by eight more bytes.
    EXPECT_EQ(clientLog.back().data.size(), 9u);
}

TEST_F(UdpPeerTest, ForgedAndCutDatagramsAreCountedAndDropped)
{
    ConnectBoth();
    // A separate socket has its own source port, so the server sees these datagrams as coming from
    // a stranger and not from the connected client.
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.GetInternalAddress().port);
    const std::vector<std::vector<uint8_t>> forged = {
        {},
        {0xA7},
        {0x00, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1},
        {0xA7, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0},   // data from no connection
        {0xA7, 99, 0, 0, 0, 0, 0, 0, 0, 0},        // unknown kind
        {0xA7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, // password longer than the frame
    };
    // The first entry has no bytes at all; UDP allows empty datagrams, so the server gets to see
    // that one too.
    for (const auto& d : forged)
        sendto(raw, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(raw);
    // The client's cut datagrams: shorter than their header.
    UdpFaults cut;
    cut.truncateTo = 6;
    client.SetFaults(cut);
    uint8_t m[2] = {202, 1};
    client.Send(m, 2, kUdpHigh, kUdpUnreliable, 0, server.GetInternalAddress(), false);
    // Six forged datagrams and at least one cut one make seven. More are accepted, since anything
    // else the client sends is cut as well.
    EXPECT_TRUE(Pump([&] { return server.MalformedFrames() >= forged.size() + 1; }));
    EXPECT_FALSE(Has(serverLog, 202));
    // The bad input must not cost the real client its connection.
    EXPECT_EQ(server.NumberOfConnections(), 1);
}

// This peer is never started. Send therefore fails until recording is on, after which it succeeds
// and keeps the message for inspection.
TEST(UdpPeerRecording, InactivePeerRecordsSendsAndReturnsInjectedPackets)
{
    UdpPeer peer;
    uint8_t m[1] = {131};
    UdpAddress to;
    UdpAddress::FromString("10.0.0.1", 9, to);
    EXPECT_FALSE(peer.Send(m, 1, kUdpHigh, kUdpReliableOrdered, 0, to, false));
    peer.SetRecording(true);
    EXPECT_TRUE(peer.Send(m, 1, kUdpHigh, kUdpReliableOrdered, 0, to, false));
    // Exactly one entry shows that the send refused earlier was not recorded.
    ASSERT_EQ(peer.GetSent().size(), 1u);
    EXPECT_EQ(peer.GetSent()[0].target.ToString(), "10.0.0.1:9");
    EXPECT_EQ(peer.GetSent()[0].reliability, kUdpReliableOrdered);
    // An injected packet comes out of Receive like one from the network and is returned with
    // DeallocatePacket; it is delivered once, so the next Receive gives null.
    peer.InjectPacket(to, m, 1);
    UdpPacket* p = peer.Receive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data[0], 131);
    peer.DeallocatePacket(p);
    EXPECT_EQ(peer.Receive(), nullptr);
}
} // namespace
