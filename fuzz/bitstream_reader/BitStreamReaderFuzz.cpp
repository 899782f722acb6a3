// Arbitrary bytes through every reader of the kit's bit stream: typed
// values, compressed strings, view ids, the state packer with and without a
// baseline (the first byte's bits pick the kinds), and the kit's remote-call
// message reader. Nothing may read past the data.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkPacker.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "platform/udp/UdpBitStream.h"
#include "platform/udp/UdpPeer.h"

namespace
{
void Ignore(const UdpRpcCall&, void*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    UdpBitStream s(data + 1, size - 1);
    std::vector<uint8_t> baseline(data + 1, data + size);
    std::vector<uint8_t> next;
    NetworkPacker packer(s, (selector & 1) != 0 ? &baseline : nullptr, &next, true);
    for (int round = 0; round < 64 && s.GetNumberOfUnreadBits() > 0; ++round)
    {
        switch (((selector >> 1) + round) & 7)
        {
        case 0:
        {
            NetworkViewID id;
            ReadNetworkViewID(s, id);
            break;
        }
        case 1:
        {
            std::string text;
            packer.Serialize(text);
            break;
        }
        case 2:
        {
            float f = 0;
            packer.Serialize(f, 0.001f);
            break;
        }
        case 3:
        {
            NetworkViewID id;
            packer.Serialize(id);
            break;
        }
        case 4:
        {
            int32_t i = 0;
            packer.Serialize(i);
            break;
        }
        case 5:
        {
            bool b = false;
            packer.Serialize(b);
            break;
        }
        case 6:
        {
            std::string text;
            s.ReadCompressedString(text);
            break;
        }
        default:
        {
            uint64_t w = 0;
            if (!s.Read(w))
                s.IgnoreBits(1);
            break;
        }
        }
    }
    static UdpPeer* peer = [] {
        UdpPeer* p = new UdpPeer;
        p->RegisterRpc("A", &Ignore, nullptr);
        return p;
    }();
    peer->HandleRpcPacket(data, size, UdpAddress());
    return 0;
}
