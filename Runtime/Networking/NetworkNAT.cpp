/*
 * Runs two independent network probes: a polled connection test and a blocking ping. UpdateTester
 * drives the test from the tester peer's packets; once the tester accepts the connection,
 * RequestTest sends the request, and a final answer or failure is kept in result while testMode
 * drops to 0 and the peer shuts down. RunPing takes one record through resolve, socket, send and
 * receive, and publishes the outcome under the record's mutex. BuildEchoRequest supplies its
 * packet and InternetChecksum the IPv4 checksum.
 */
#include "Runtime/Networking/NetworkNAT.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"

// The range check precedes the table lookup because the type comes straight from a received byte:
// 1 gives 7, while 5 gives -2.
int ResultOfNatType(int natType)
{
    static const int kResults[5] = {2, 7, 8, 5, 6};
    return natType >= 0 && natType < 5 ? kResults[natType] : -2;
}

namespace
{
void RequestTest(NetworkManager& m, ConnectionTester& t)
{
    if (t.testMode == 1)
    {
        m.LogInfo("Starting NAT connection test.");
        // Our kit's NAT type detection: the tester answers 108 on a request.
        uint8_t request[1] = {252};
        t.peer->Send(request, 1, kUdpHigh, kUdpReliable, 0, t.address, false);
        return;
    }
    // The port test sends five bytes, the id and a 32-bit port. The port is that of the manager's
    // own peer, not of the tester peer carrying the message, and is 0 while the manager's peer is
    // inactive.
    UdpBitStream s;
    s.Write(uint8_t(253));
    s.Write(int32_t(m.GetLocalPort()));
    t.peer->Send(s, kUdpHigh, kUdpReliable, 0, t.address, false);
    m.LogInfo("Connection Tester requesting test on external IP and port %d", m.GetLocalPort());
}
} // namespace

int UpdateTester(NetworkManager& m, ConnectionTester& t)
{
    // The limit counts whole wall-clock seconds from startTime, so a difference of 60 still waits
    // and 61 ends the test. An idle tester skips this check.
    if (t.testMode > 0 && long(time(nullptr)) - t.startTime > 60)
    {
        m.LogPlain("Timeout during connection test");
        t.testMode = 0;
        return -2;
    }
    // An idle or finished tester answers with its stored result, so polling can go on after the
    // test has ended.
    if (!t.peer->IsActive() || t.testMode <= 0)
        return t.result;
    while (UdpPacket* p = t.peer->Receive())
    {
        int id = p->data.empty() ? 0 : p->data[0];
        std::string from = p->sender.ToString();
        // Cases that only move the test along, or packets that mean nothing to it, clear this flag
        // and the loop goes on. The others end the test with the result they set.
        bool finished = true;
        switch (id)
        {
        case kUdpIdConnectionAccepted:
            RequestTest(m, t);
            finished = false;
            break;
        case kUdpIdConnectionAttemptFailed:
            m.LogInfo("Failed to connect to connection tester at %s", from.c_str());
            t.result = -2;
            break;
        case kUdpIdAlreadyConnected:
            m.LogInfo("Already connected to connection tester, attempting to trigger new test.");
            RequestTest(m, t);
            finished = false;
            break;
        case kUdpIdNoFreeIncomingConnections:
            m.LogError("The connection tester is not accepting new connections, test finished.");
            t.result = -2;
            break;
        case kUdpIdDisconnectionNotification:
            m.LogInfo("Disconnected from connection tester.");
            t.result = -2;
            break;
        case kUdpIdConnectionLost:
            m.LogError("Lost connection to connection tester.");
            t.result = -2;
            break;
        case 22:
            m.LogInfo("The connection tester has banned this connection.");
            t.result = -2;
            break;
        case 108:
            // The size is checked first, so a message without its type byte ends the test with -2,
            // just as an unknown type does.
            t.result = p->data.size() >= 2 ? ResultOfNatType(p->data[1]) : -2;
            if (t.result == -2)
                m.LogError("Connection Tester returned invalid NAT type.");
            break;
        case 254:
            t.result = 3;
            break;
        default:
            m.LogInfo("Received invalid message type %d from connection tester at %s", id, from.c_str());
            finished = false;
            break;
        }
        // The packet goes back to the peer that produced it before that peer may be shut down
        // below.
        t.peer->DeallocatePacket(p);
        if (finished)
        {
            t.testMode = 0;
            t.peer->Shutdown(200);
            break;
        }
    }
    return t.result;
}

// One's complement sum over big-endian 16-bit words; an odd last byte counts as the high half of a
// word padded with zero.
uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (length % 2 != 0)
        sum += uint32_t(data[length - 1]) << 8;
    // One fold can itself carry, hence the loop: 0x1FFFF folds to 0x10000 and then to 1.
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEchoRequest(uint8_t out[64], bool ipv6)
{
    std::memset(out, 0, 64);
    out[0] = ipv6 ? 128 : 8;
    // The X bytes fill offsets 8 to 62. The identifier and sequence fields at 4 to 7 stay zero.
    std::memset(out + 8, 'X', 55);
    out[63] = 0;
    // The checksum is taken while its own field is still zero. For this packet the words add up to
    // 0x9B148, which folds to 0xB151 and inverts to 0x4EAE, stored high byte first. ICMPv6 also
    // covers a pseudo-header of addresses, which the kernel fills in, so that field is left zero.
    if (!ipv6)
    {
        uint16_t sum = InternetChecksum(out, 64);
        out[2] = uint8_t(sum >> 8);
        out[3] = uint8_t(sum);
    }
}

void RunPing(PingRecord* record)
{
    // The address is copied under the lock so that name lookup and the wait for an answer run
    // without holding it; readers can poll the record meanwhile.
    std::string address;
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->time = -1;
        record->done = false;
        address = record->address;
    }
    // Each exit path calls this exactly once, as its last use of the record. Release comes after
    // the lock's scope because it may delete the record, and the mutex with it.
    auto finish = [&](int32_t time, bool done) {
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->time = time;
            record->done = done;
        }
        record->Release();
    };
    if (address.empty())
    {
        LogErrorF("No IP present in PingTime structure.");
        finish(-1, false);
        return;
    }
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
    {
        LogErrorF("Incorrectly formatted IP address.");
        finish(-1, false);
        return;
    }
    const bool ipv6 = result->ai_family == AF_INET6;
    if (ipv6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<sockaddr_in6*>(result->ai_addr)->sin6_addr))
    {
        LogErrorF("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        freeaddrinfo(result);
        finish(-1, false);
        return;
    }
    int fd = socket(result->ai_family, SOCK_DGRAM, ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    if (fd < 0)
    {
        LogErrorF("Cannot open socket");
        freeaddrinfo(result);
        finish(-1, false);
        return;
    }
    // The one-second receive timeout bounds the recv below; without it a lost answer would block
    // the calling thread indefinitely.
    int buffer = 61440;
    timeval timeout{1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
    {
        LogErrorF("Ping: Error setting socket options");
        close(fd);
        freeaddrinfo(result);
        finish(-1, false);
        return;
    }
    // Connecting fixes the destination, so plain send and recv work without passing an address.
    // The resolved list is no longer needed afterwards.
    if (connect(fd, result->ai_addr, result->ai_addrlen) != 0)
    {
        fprintf(stderr, "Ping: Error during connect\n");
        close(fd);
        freeaddrinfo(result);
        finish(-1, false);
        return;
    }
    freeaddrinfo(result);
    uint8_t packet[64];
    BuildEchoRequest(packet, ipv6);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    if (send(fd, packet, sizeof packet, 0) != ssize_t(sizeof packet))
    {
        fprintf(stderr, "Ping: Error sending ICMP packet\n");
        close(fd);
        finish(-1, false);
        return;
    }
    uint8_t answer[64];
    ssize_t got = recv(fd, answer, sizeof answer, 0);
    int32_t time = -1;
    if (got < 0)
        fprintf(stderr, "Ping: Error receiving ICMP packet response. Possibly a timeout.\n");
    else if (got == 0)
    {
        PrintConsole("Ping: Nothing to receive\n");
        close(fd);
        finish(-1, false);
        return;
    }
    else
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // A negative nanosecond part is balanced by the seconds: from 1.9 s to 2.1 s gives 1000 -
        // 800 = 200 ms. The monotonic clock keeps wall-clock changes out of the measurement.
        time = int32_t((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
    }
    if (close(fd) != 0)
        fprintf(stderr, "Ping: Error closing socket\n");
    // A receive error such as a timeout also arrives here, with time -1 and done true. Earlier
    // failures leave done false, so done alone does not mean that an answer came.
    finish(time, true);
}
