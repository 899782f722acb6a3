// The master-server client against a bare kit peer as the master server:
// registration once per 2 s with its row, the identifier, and the host list
// reply with its malformed rows and IP cells.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Networking/MasterServerInterface.h"
#include "tests/Runtime/Networking/NetworkTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Time in seconds that moves only when a test changes it, so the 2 s registration interval is
// checked without waiting for it.
double g_Clock = 1000.0;
double Clock()
{
    return g_Clock;
}

// Runs the client against a second UDP peer on the loopback address that plays the master server.
// What that peer receives gathers in m_Got, which is never cleared within a test.
class MasterServerTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        m_Master = NewTestObject<MasterServerInterface>();
        SetManagerInSlot(kManagerMasterServerInterface, m_Master);
        m_Master->SetClock(&Clock);
        g_Clock = 1000.0;
        std::string error;
        // Port 0 lets the system choose a free port, so the client is given the address read back
        // from the running peer.
        ASSERT_TRUE(m_Remote.Startup(4, "127.0.0.1", 0, error)) << error;
        m_Master->SetMasterServerAddress(m_Remote.GetInternalAddress());
    }

    // Counts over everything received since the test began, so the expected numbers are running
    // totals.
    int RowUpdates()
    {
        int n = 0;
        for (const UdpPacket& p : m_Got)
            n += p.data[0] == MasterServerInterface::kRowUpdate ? 1 : 0;
        return n;
    }

    // Drives the manager, the client and the remote peer in turn until the condition holds. With
    // 40000 rounds of at least 0.5 ms a failed wait ends after 20 s or a little more. Packets are
    // copied before they go back to the peer that owns them.
    bool Pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 40000 && !done(); ++i)
        {
            m_Manager->UpdateFrame();
            m_Master->FrameHook();
            while (UdpPacket* p = m_Remote.Receive())
            {
                m_Got.push_back(*p);
                m_Remote.DeallocatePacket(p);
            }
            usleep(500);
        }
        return done();
    }

    MasterServerInterface* m_Master = nullptr;
    UdpPeer m_Remote;
    std::vector<UdpPacket> m_Got;
};

TEST_F(MasterServerTest, RegistrationOncePer2SecondsAndItsErrors)
{
    {
        LogCapture log;
        m_Master->RegisterHost("game", "name", "");
        EXPECT_TRUE(log.Contains("It's not possible to register a host until it is running."));
        ASSERT_EQ(CountMessages("OnMasterServerEvent"), 1u);
        EXPECT_EQ(s_Messages.back().value, 2);
        // Still no server runs, yet the value is 0 and not 2: the empty game type is noticed
        // before the missing server. The empty name gives 1 in the same way.
        m_Master->RegisterHost("", "name", "");
        EXPECT_EQ(s_Messages.back().value, 0);
        m_Master->RegisterHost("game", "", "");
        EXPECT_EQ(s_Messages.back().value, 1);
    }
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
    m_Master->RegisterHost("zazav", "arena", "hello");
    ASSERT_TRUE(Pump([&] { return RowUpdates() == 1; }));
    EXPECT_TRUE(m_Master->IsRegistered());
    m_Master->RegisterHost("zazav", "arena", "hello");
    g_Clock += 1.5;
    // Only 1.5 s have passed since the first row, so this call sends nothing although the comment
    // text has changed.
    m_Master->RegisterHost("zazav", "arena", "again");
    Pump([&] { return RowUpdates() > 1; }); // bounded: nothing more comes
    EXPECT_EQ(RowUpdates(), 1);
    // The clock is now 2.5 s past the first row, so the next call goes through and the total
    // reaches two.
    g_Clock += 1.0;
    m_Master->RegisterHost("zazav", "arena", "again");
    ASSERT_TRUE(Pump([&] { return RowUpdates() == 2; }));

    // The identifier the master server hands out.
    uint8_t id[5] = {200, 0, 0, 0, 42};
    m_Remote.Send(id, 5, kUdpHigh, kUdpReliableOrdered, 0, m_Manager->GetOwnAddress(), false);
    ASSERT_TRUE(Pump([&] { return m_Master->GetHostIdentifier() == 42; }));
}

// A reply table as our kit serializes it.
struct Table
{
    // Begins with the message id and a row count, highest byte first. Row raises only the low
    // byte, which is enough for up to 255 rows.
    std::vector<uint8_t> bytes{MasterServerInterface::kQueryReply, 0, 0};
    void Row(std::vector<std::pair<int, std::string>> texts, std::vector<std::pair<int, double>> numbers,
             const std::string& ip)
    {
        ++bytes[2];
        // The cell count comes before the cells and must include the IP cell only if one is
        // written; a wrong count would make the reader take the next row's bytes for cells.
        bytes.push_back(uint8_t(texts.size() + numbers.size() + (ip.empty() ? 0 : 1)));
        // A text cell is its column index, its kind, a two-byte length with the high byte first,
        // and the raw bytes. Kind 2 marks plain text, 3 the IP data and 1 a number.
        auto text = [&](int index, int kind, const std::string& t) {
            bytes.push_back(uint8_t(index));
            bytes.push_back(uint8_t(kind));
            bytes.push_back(uint8_t(t.size() >> 8));
            bytes.push_back(uint8_t(t.size()));
            bytes.insert(bytes.end(), t.begin(), t.end());
        };
        for (auto& [index, t] : texts)
            text(index, 2, t);
        if (!ip.empty())
            text(9, 3, ip);
        for (auto& [index, n] : numbers)
        {
            bytes.push_back(uint8_t(index));
            bytes.push_back(1);
            uint64_t bits;
            // The double's bits are copied into an integer so that shifting can write them highest
            // byte first, whatever the byte order of the machine.
            std::memcpy(&bits, &n, 8);
            for (int s = 56; s >= 0; s -= 8)
                bytes.push_back(uint8_t(bits >> s));
        }
    }
};

TEST_F(MasterServerTest, HostListSkipsMalformedRows)
{
    // Each address fills a 16-byte slot padded with zeros: 8 characters and 8 zero bytes. The
    // padding is built with a counted constructor because a literal would end at its first zero.
    std::string twoSlots = std::string("10.0.0.1") + std::string(8, '\0') + std::string("10.0.0.2") +
                           std::string(8, '\0');
    Table t;
    t.Row({{5, "good"}, {12, "1234"}, {11, "hi"}}, {{10, 7777}, {6, 2}, {7, 8}, {8, 1}}, twoSlots);
    // Without column 12 the row has no identifier and is dropped whole.
    t.Row({{5, "no guid"}}, {{10, 7777}}, twoSlots);
    // Twenty bytes are not a whole number of 16-byte slots. This spoils only the addresses, so the
    // host is kept with an empty IP list.
    t.Row({{5, "odd ip"}, {12, "99"}}, {{10, 1}}, std::string(20, 'x'));
    m_Manager->SetDebugLevel(1);
    LogCapture log;
    UdpPacket reply = Packet("127.0.0.1", m_Remote.GetInternalAddress().port, t.bytes);
    m_Master->HandleMasterServerPacket(reply);
    const std::vector<HostData>& hosts = m_Master->GetHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "good");
    EXPECT_EQ(hosts[0].ip, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts[0].port, 7777);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].comment, "hi");
    EXPECT_EQ(hosts[1].gameName, "odd ip");
    EXPECT_TRUE(hosts[1].ip.empty());
    // Exactly one report: the row without an identifier counts as malformed, while the odd IP cell
    // has its own message.
    EXPECT_EQ(log.Count("Received malformed data in the host list from the master server\n"), 1u);
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000"));
    EXPECT_EQ(s_Messages.back().value, 4);

    // Cut replies leave what could be read, and never more.
    for (size_t cut = 1; cut < t.bytes.size(); ++cut)
    {
        UdpPacket c = Packet("127.0.0.1", 1, std::vector<uint8_t>(t.bytes.begin(), t.bytes.begin() + long(cut)));
        m_Master->HandleMasterServerPacket(c);
        EXPECT_LE(m_Master->GetHostList().size(), 2u);
    }
}

TEST_F(MasterServerTest, MessagesFromTheMasterServer)
{
    struct Case
    {
        std::vector<uint8_t> data;
        const char* text;
    };
    // Most of these messages are a single id byte. Message 202 adds a four-byte length, highest
    // byte first, and the text; the unknown id 77 is reported with its sender and number.
    const Case cases[] = {
        {{79}, "Unkown game type"},
        {{80}, "Incorrect master server password"},
        {{202, 0, 0, 0, 2, 'o', 'k'}, "Message from master server: ok"},
        {{77}, "Unknown message from master server (127.0.0.1:1) 77"},
        {{22}, "Temporarily banned from the master server"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        UdpPacket p = Packet("127.0.0.1", 1, c.data);
        m_Master->HandleMasterServerPacket(p);
        EXPECT_TRUE(log.Contains(c.text)) << c.text;
    }
    // A text longer than its packet is not shown.
    LogCapture log;
    // The length claims 9 characters but only one follows.
    UdpPacket p = Packet("127.0.0.1", 1, {202, 0, 0, 0, 9, 'x'});
    m_Master->HandleMasterServerPacket(p);
    EXPECT_FALSE(log.Contains("Message from master server"));
}

// [201][master: inverted address, port][facilitator: the same].
std::vector<uint8_t> Redirect(const UdpAddress& master, const UdpAddress& facilitator)
{
    std::vector<uint8_t> d{201};
    for (const UdpAddress* a : {&master, &facilitator})
    {
        const uint32_t inverted = ~a->binaryAddress;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&inverted);
        d.insert(d.end(), b, b + 4);
        d.push_back(uint8_t(a->port >> 8));
        d.push_back(uint8_t(a->port));
    }
    return d;
}

TEST_F(MasterServerTest, ARedirectMovesHostUpdatesAndIgnoresThePreviousServersDeparture)
{
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
    m_Master->RegisterHost("zazav", "arena", "hello");
    ASSERT_TRUE(Pump([&] { return RowUpdates() == 1; }));
    UdpPeer moved;
    std::string error;
    ASSERT_TRUE(moved.Startup(4, "127.0.0.1", 0, error)) << error;
    const UdpAddress previous = m_Remote.GetInternalAddress();
    UdpAddress facilitator;
    ASSERT_TRUE(UdpAddress::FromString("127.0.0.1", 50009, facilitator));
    const std::vector<uint8_t> redirect = Redirect(moved.GetInternalAddress(), facilitator);
    m_Remote.Send(redirect.data(), redirect.size(), kUdpHigh, kUdpReliableOrdered, 0, m_Manager->GetOwnAddress(),
                  false);
    LogCapture log;
    ASSERT_TRUE(Pump([&] { return m_Master->GetMasterServerAddress() == moved.GetInternalAddress(); }));
    // The old master server is remembered in place 0 before its connection closes, so that its
    // farewell can be told apart from a player's.
    EXPECT_EQ(m_Manager->GetIgnoredAddress(0), previous);
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), facilitator);
    // The host's row goes to the new master server.
    int movedRows = 0;
    ASSERT_TRUE(Pump([&] {
        // Pump reads only the first peer, so the condition itself has to drain the new one. The
        // count lives outside the lambda and carries over from round to round.
        while (UdpPacket* p = moved.Receive())
        {
            movedRows += !p->data.empty() && p->data[0] == MasterServerInterface::kRowUpdate ? 1 : 0;
            moved.DeallocatePacket(p);
        }
        return movedRows == 1;
    }));
    // The previous master server and facilitator leaving are no departing
    // players; anyone else unknown is.
    EXPECT_FALSE(m_Manager->GetPeer().IsConnected(previous));
    for (const UdpAddress& a : {previous, m_Manager->GetIgnoredAddress(1)})
    {
        UdpPacket p;
        p.sender = a;
        p.data = {kUdpIdDisconnectionNotification};
        m_Manager->HandlePacketForTest(p);
    }
    EXPECT_FALSE(log.Contains("not in the connected player list"));
    // A sender that is on no list does produce the message, which shows that the silence above
    // came from the ignored addresses.
    m_Manager->HandlePacketForTest(Packet("127.0.0.1", 9, {kUdpIdDisconnectionNotification}));
    EXPECT_TRUE(log.Contains("not in the connected player list"));
}

TEST_F(MasterServerTest, RedirectsCutShortOrToNowhereAreRefused)
{
    UdpAddress nowhere;
    nowhere.binaryAddress = 0;
    nowhere.port = 0;
    const UdpAddress master = m_Master->GetMasterServerAddress();
    std::vector<uint8_t> cut = Redirect(master, master);
    // Nine of 13 bytes hold the whole master server entry but only two bytes of the facilitator's,
    // so a redirect must be complete before any part of it is applied.
    cut.resize(9);
    struct Case
    {
        std::vector<uint8_t> data;
        const char* text;
    };
    const Case cases[] = {
        {cut, "Unknown message from master server"},
        {Redirect(nowhere, nowhere), "Ignored a master server redirection"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        UdpPacket p;
        p.sender = master;
        p.data = c.data;
        m_Master->HandleMasterServerPacket(p);
        EXPECT_TRUE(log.Contains(c.text)) << c.text;
        // The packets come from the current master server itself, and even so neither may change
        // the address in use.
        EXPECT_EQ(m_Master->GetMasterServerAddress(), master);
    }
}
} // namespace
