// Packing 1,000 floats in delta mode against a memcpy of them (an unchanged
// value must cost one bit: checked on the packed size), and a loopback round
// trip through our kit's peers against a bare sendto/recvfrom pair.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkPacker.h"
#include "platform/udp/UdpBitStream.h"
#include "platform/udp/UdpPeer.h"

namespace
{
// The packing pair measures in-memory work on 1,000 floats; the round-trip pair bounces one small
// datagram between two endpoints on the same thread. Each delta iteration packs against a baseline
// made by an earlier packing pass over the same values. In both round trips one side sends, the
// other echoes what it got, and the iteration ends when the first side has the reply.
const int kFloats = 1000;

void BM_PackDeltaUnchanged(benchmark::State& state)
{
    std::vector<float> values(kFloats);
    for (int i = 0; i < kFloats; ++i)
        values[size_t(i)] = float(i) * 0.5f;
    std::vector<uint8_t> baseline;
    {
        UdpBitStream s;
        std::vector<uint8_t> empty;
        // This pass has no earlier values to compare with; it is run for the state it writes into
        // baseline.
        NetworkPacker first(s, &empty, &baseline, false);
        for (float v : values)
            first.Serialize(v, 0.00001f);
    }
    size_t bits = 0;
    for (auto _ : state)
    {
        UdpBitStream s;
        std::vector<uint8_t> next;
        next.reserve(baseline.size());
        NetworkPacker p(s, &baseline, &next, false);
        // Values must come in the same order and with the same precision as in the first pass, so
        // that each meets its own earlier value.
        for (float v : values)
            p.Serialize(v, 0.00001f);
        bits = s.GetNumberOfBitsUsed();
        benchmark::DoNotOptimize(next.data());
    }
    if (bits != size_t(kFloats))
        state.SkipWithError("an unchanged float did not cost one bit");
    state.counters["bits"] = double(bits);
}
BENCHMARK(BM_PackDeltaUnchanged);

void BM_MemcpyFloatsBaseline(benchmark::State& state)
{
    std::vector<float> values(kFloats, 1.0f), out(kFloats);
    for (auto _ : state)
    {
        std::memcpy(out.data(), values.data(), sizeof(float) * kFloats);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFloatsBaseline);

void BM_KitLoopbackRoundTrip(benchmark::State& state)
{
    UdpPeer a, b;
    std::string error;
    a.Startup(1, "127.0.0.1", 0, error);
    b.Startup(1, "127.0.0.1", 0, error);
    // Both peers started on port 0, which lets the system choose, so the real port is asked for
    // here.
    b.Connect("127.0.0.1", a.GetInternalAddress().port, "", 12, 50);
    bool up = false;
    for (int i = 0; i < 100000 && !up; ++i)
    {
        // Both ends are polled in turn until b sees its request accepted, with a bound so that a
        // failed connection ends the benchmark. Each packet goes back to the peer that received
        // it.
        if (UdpPacket* p = a.Receive())
            a.DeallocatePacket(p);
        if (UdpPacket* p = b.Receive())
        {
            up = p->data[0] == kUdpIdConnectionAccepted;
            b.DeallocatePacket(p);
        }
    }
    if (!up)
    {
        state.SkipWithError("no connection");
        return;
    }
    uint8_t message[32] = {200};
    for (auto _ : state)
    {
        b.Send(message, sizeof message, kUdpHigh, kUdpUnreliable, 0, a.GetInternalAddress(), false);
        UdpPacket* p = nullptr;
        while ((p = a.Receive()) == nullptr)
        {
        }
        // The echo reads the received packet's data and sender, so the packet is released only
        // afterwards.
        a.Send(p->data.data(), p->data.size(), kUdpHigh, kUdpUnreliable, 0, p->sender, false);
        a.DeallocatePacket(p);
        while ((p = b.Receive()) == nullptr)
        {
        }
        b.DeallocatePacket(p);
    }
}
BENCHMARK(BM_KitLoopbackRoundTrip);

void BM_BareSocketRoundTripBaseline(benchmark::State& state)
{
    int x = socket(AF_INET, SOCK_DGRAM, 0), y = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in sa is 0, so the system gives each socket its own, and one address structure
    // serves both.
    bind(x, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    bind(y, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    sockaddr_in ax{}, ay{};
    socklen_t len = sizeof ax;
    getsockname(x, reinterpret_cast<sockaddr*>(&ax), &len);
    // getsockname overwrites the length, so it is set again before the second call.
    len = sizeof ay;
    getsockname(y, reinterpret_cast<sockaddr*>(&ay), &len);
    uint8_t message[42] = {0xA7}, in[64];
    for (auto _ : state)
    {
        sendto(y, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&ax), sizeof ax);
        // Blocks until the datagram arrives, unlike the polling loops above. The 64-byte buffer
        // holds the whole 42-byte message, and n bytes are echoed.
        ssize_t n = recvfrom(x, in, sizeof in, 0, nullptr, nullptr);
        sendto(x, in, size_t(n), 0, reinterpret_cast<sockaddr*>(&ay), sizeof ay);
        recvfrom(y, in, sizeof in, 0, nullptr, nullptr);
    }
    close(x);
    close(y);
}
BENCHMARK(BM_BareSocketRoundTripBaseline);
} // namespace
