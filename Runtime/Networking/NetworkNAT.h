#pragma once

// The connection tester and the ping worker of the network manager.
//
// The tester is an outside test service reached by a kit peer of its own:
// it answers message 108 with the NAT type in byte 1 (0-4 give results 2, 7,
// 8, 5, 6), 254 when the port test passed, or a connection failure (-2).
// A ping record is measured on the manager's ping thread with a datagram
// ICMP socket; time -1 means no answer (or no such socket: the system may
// refuse unprivileged ICMP sockets, see net.ipv4.ping_group_range).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/udp/UdpPeer.h"

class NetworkManager;

struct ConnectionTester
{
    int32_t result = -1;
    int32_t testMode = 0; // 0 idle or finished, 1 NAT test, other: the port test
    std::unique_ptr<UdpPeer> peer{new UdpPeer};
    UdpAddress address;
    long startTime = 0;
};

// One step of a running test: takes the tester peer's packets and answers
// the result (-1 while none).
int UpdateTester(NetworkManager& manager, ConnectionTester& tester);
// The result a tester's NAT type byte gives; -2 for an unknown type.
int ResultOfNatType(int natType);

struct PingRecord
{
    int32_t time = -1;
    bool done = false;
    std::string address;
    std::atomic<int32_t> references{1};
    std::mutex mutex;

    void Retain() { references.fetch_add(1, std::memory_order_acq_rel); }
    void Release()
    {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetTime()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return time;
    }
    bool IsDone()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

// The worker's body on one record (also run directly by tests); it releases
// the reference it was given.
void RunPing(PingRecord* record);
// The 64-byte echo request: type 8 with the Internet checksum for IPv4,
// type 128 with checksum 0 for IPv6.
void BuildEchoRequest(uint8_t out[64], bool ipv6);
uint16_t InternetChecksum(const uint8_t* data, size_t length);
