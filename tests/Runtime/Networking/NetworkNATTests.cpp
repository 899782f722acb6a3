// The connection tester's results over loopback, the NAT punch-through
// results, the proxy's relay answer, and the ping worker against the
// system's own ping.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "Runtime/Networking/NetworkNAT.h"
#include "tests/Runtime/Networking/NetworkTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using NetworkNATTest = NetworkTest;

TEST_F(NetworkNATTest, TesterResultsByNatType)
{
    struct Case
    {
        uint8_t natType;
        int result;
        bool invalid;
    };
    // The valid types 0, 3 and 4 come out as the type plus 2. Type 9 is not known and gives -2
    // with an error in the log.
    for (Case c : {Case{0, 2, false}, Case{3, 5, false}, Case{4, 6, false}, Case{9, -2, true}})
    {
        SCOPED_TRACE(int(c.natType));
        // A new peer for each case, so that no datagram of the case before is waiting in it.
        UdpPeer tester;
        std::string error;
        ASSERT_TRUE(tester.Startup(4, "127.0.0.1", 0, error)) << error;
        ASSERT_TRUE(m_Manager->StartConnectionTest("127.0.0.1", tester.GetInternalAddress().port, 1));
        m_Manager->SetDebugLevel(1);
        // The capture opens after StartConnectionTest, so the starting text must be logged by the
        // frames that follow.
        LogCapture log;
        bool answered = false;
        // Ends on the first result other than -1, or after at least 20 seconds.
        for (int i = 0; i < 40000 && m_Manager->GetTesterResult() == -1; ++i)
        {
            m_Manager->UpdateFrame();
            while (UdpPacket* p = tester.Receive())
            {
                // The tester speaks only when it is asked: it answers the first message 252 with
                // [108][type], and answered keeps it to one reply for each case.
                if (!answered && p->data[0] == 252)
                {
                    uint8_t reply[2] = {108, c.natType};
                    tester.Send(reply, 2, kUdpHigh, kUdpReliable, 0, p->sender, false);
                    answered = true;
                }
                // Handed back only after the reply, which still reads the sender from the packet.
                tester.DeallocatePacket(p);
            }
            usleep(500);
        }
        EXPECT_EQ(m_Manager->GetTesterResult(), c.result);
        EXPECT_TRUE(log.Contains("Starting NAT connection test."));
        EXPECT_EQ(log.Contains("Connection Tester returned invalid NAT type."), c.invalid);
    }
}

TEST_F(NetworkNATTest, PunchThroughResultsAndPong)
{
    struct Case
    {
        std::vector<uint8_t> data;
        const char* text;
        int failCode;
    };
    // The target is a big-endian 64-bit number after the id, so the bytes 1, 0 at the end give
    // 256. In 73 and 74 the first bit after the id tells the two directions apart: 0x80 marks the
    // side that initiates, and only that side reports a failure. A 69 without its full target is
    // logged as malformed and fails nothing.
    const Case cases[] = {
        {{69, 0, 0, 0, 0, 0, 0, 0, 42}, "NAT target 42 not connected to NAT facilitator 10.0.0.5:50005", 69},
        {{71, 0, 0, 0, 0, 0, 0, 1, 0}, "Connection to target 256 lost", 71},
        {{73, 0x80}, "Initiating NAT punchthrough attempt to target", 73},
        {{73}, "Receiving NAT punchthrough attempt from target", 0},
        {{69, 1, 2}, "Malformed NAT punch-through result 69 from 10.0.0.5:50005", 0},
        {{74, 0}, "Successfully accepted NAT punchthrough connection from 10.0.0.5:50005", 0},
        {{28, 0, 0, 0, 0, 0, 0, 0, 0}, "Received pong from 10.0.0.5:50005", 0},
    };
    m_Manager->SetDebugLevel(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        s_Messages.clear();
        LogCapture log;
        m_Manager->HandlePacketForTest(Packet("10.0.0.5", 50005, c.data));
        EXPECT_TRUE(log.Contains(c.text));
        EXPECT_EQ(CountMessages("OnFailedToConnect"), c.failCode != 0 ? 1u : 0u);
        // The count above is only an EXPECT, so the list may be empty here and back() needs the
        // guard.
        if (c.failCode != 0 && !s_Messages.empty())
        {
            EXPECT_EQ(s_Messages.back().value, c.failCode);
        }
    }
}

TEST_F(NetworkNATTest, ProxyRelayPortZeroFailsTheServerInit)
{
    ASSERT_TRUE(m_Manager->StartServer("127.0.0.1", 0, 4));
    UdpAddress proxy;
    UdpAddress::FromString("10.0.0.7", 10746, proxy);
    m_Manager->SetProxy(proxy, true, "");
    // Drops whatever StartServer itself has sent, so the count below belongs to the proxy's
    // answer.
    s_Messages.clear();
    // The answer is [136][int32 1][port]. Port 0 means that there is no relay, and the init
    // message then carries -1.
    m_Manager->HandlePacketForTest(Packet("10.0.0.7", 10746, {136, 0, 0, 0, 1, 0, 0}));
    ASSERT_EQ(CountMessages("OnServerInitialized"), 1u);
    EXPECT_EQ(s_Messages.back().value, -1);
    EXPECT_EQ(m_Manager->GetRelayPort(), 0);
    // 0x3039 is port 12345. A usable relay port is stored and reported with -2.
    m_Manager->HandlePacketForTest(Packet("10.0.0.7", 10746, {136, 0, 0, 0, 1, 0x30, 0x39}));
    EXPECT_EQ(s_Messages.back().value, -2);
    EXPECT_EQ(m_Manager->GetRelayPort(), 12345);
    // From anyone else, or cut: not taken.
    m_Manager->HandlePacketForTest(Packet("10.0.0.8", 10746, {136, 0, 0, 0, 1, 0, 9}));
    m_Manager->HandlePacketForTest(Packet("10.0.0.7", 10746, {136, 0, 0}));
    // Port 9 from the wrong sender would show here, and the cut answer ends before its port.
    EXPECT_EQ(m_Manager->GetRelayPort(), 12345);
}

TEST(NetworkPing, EchoRequestChecksum)
{
    uint8_t packet[64];
    BuildEchoRequest(packet, false);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[8], 'X');
    // The text fills bytes 8 to 62 behind the 8-byte header, and byte 63 is its terminating zero.
    EXPECT_EQ(packet[62], 'X');
    EXPECT_EQ(packet[63], 0);
    // A packet with its checksum in place sums to zero.
    EXPECT_EQ(InternetChecksum(packet, 64), 0);
    // The buffer still holds the IPv4 packet, so a checksum left over from it would show. Type 128
    // is the ICMPv6 echo request, whose checksum the system fills in.
    BuildEchoRequest(packet, true);
    EXPECT_EQ(packet[0], 128);
    EXPECT_EQ(packet[2] | packet[3], 0);
}

// Sends one request and waits up to a second; ping exits with 0 when an answer came.
bool SystemPingAnswers(const char* address)
{
    std::string command = std::string("ping -c1 -W1 ") + address + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(NetworkPing, LoopbackAnswersAsTheSystemPingDoes)
{
    LogCapture log;
    PingRecord* record = new PingRecord;
    record->address = "127.0.0.1";
    // This hold lets the test read the record after RunPing. Both values are copied out before
    // Release gives it up.
    record->Retain();
    RunPing(record);
    const bool done = record->IsDone();
    const int32_t time = record->GetTime();
    record->Release();
    if (log.Contains("Cannot open socket"))
    {
        // This machine refuses datagram ICMP sockets (net.ipv4.ping_group_range):
        // the refusal's error and no time are what the worker must give.
        std::printf("NetworkPing: datagram ICMP sockets refused here; checked the refusal path\n");
        EXPECT_EQ(time, -1);
        EXPECT_FALSE(done);
        return;
    }
    EXPECT_TRUE(done);
    EXPECT_GE(time, 0);
    // Compared only where a ping command is installed.
    if (std::system("command -v ping >/dev/null 2>&1") == 0)
    {
        EXPECT_TRUE(SystemPingAnswers("127.0.0.1"));
    }
}

TEST(NetworkPing, BadAddressesAndNoAnswer)
{
    LogCapture log;
    // The empty address and the malformed one have different errors, both checked after the loop.
    // Neither counts as done.
    for (const char* address : {"", "not an address at all ..."})
    {
        PingRecord* record = new PingRecord;
        record->address = address;
        record->Retain();
        RunPing(record);
        EXPECT_EQ(record->GetTime(), -1);
        EXPECT_FALSE(record->IsDone());
        record->Release();
    }
    EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
    EXPECT_TRUE(log.Contains("Incorrectly formatted IP address."));

    // TEST-NET-1 never answers: after the 1 s receive time-out the time is
    // -1 (done), or the send fails without a route (not done).
    PingRecord* silent = new PingRecord;
    silent->address = "192.0.2.1";
    silent->Retain();
    RunPing(silent);
    // IsDone is not checked, because it depends on whether the machine has a route.
    EXPECT_EQ(silent->GetTime(), -1);
    silent->Release();
}
} // namespace

TEST(NetworkLocalIP, TowardsTheProbeHostElseFromTheInterfaces)
{
    const std::string fromInterfaces = NetworkManager::GetLocalIP();
    EXPECT_FALSE(fromInterfaces.empty());
    // Towards loopback the socket's own address is loopback.
    NetworkManager::SetLocalIPProbeHost("127.0.0.1");
    EXPECT_EQ(NetworkManager::GetLocalIP(), "127.0.0.1");
    // A probe that cannot be aimed at falls back to the interfaces.
    NetworkManager::SetLocalIPProbeHost("not an address");
    EXPECT_EQ(NetworkManager::GetLocalIP(), fromInterfaces);
    // The probe host is static and would otherwise carry over into later tests.
    NetworkManager::SetLocalIPProbeHost("");
}
