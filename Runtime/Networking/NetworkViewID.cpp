/*
 * Turns view ids into log text and into a compact bit form and back. The writer picks the shortest
 * form that holds the id, and its lead bits tell the reader the length and type, so both functions
 * must change together. Numbers pass through the two little-endian helpers, which must be given
 * the same widths on both sides.
 */
#include "Runtime/Networking/NetworkViewID.h"

#include <cstdio>

#include "platform/udp/UdpBitStream.h"

namespace
{
void WriteNumber(UdpBitStream& s, uint32_t value, size_t bits)
{
    // Little-endian bytes in memory, as the right-aligned write expects.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    s.WriteBits(bytes, bits);
}

uint32_t ReadNumber(UdpBitStream& s, size_t bits)
{
    // Zeroed because a narrow read leaves the upper bytes untouched; 14 bits fill only two of the
    // four.
    uint8_t bytes[4] = {0, 0, 0, 0};
    s.ReadBits(bytes, bits);
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (type == kScene)
        snprintf(text, sizeof text, "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        snprintf(text, sizeof text, "AllocatedID: %u", id);
    return text;
}

bool WriteNetworkViewID(UdpBitStream& s, const NetworkViewID& v)
{
    if (v.type == NetworkViewID::kScene)
    {
        // Scene id 1024 no longer fits ten bits, so even with prefix 0 it takes the 32-bit form.
        if (v.id < 1024 && v.levelPrefix <= 15)
        {
            s.Write0();
            s.Write0();
            WriteNumber(s, v.levelPrefix, 4);
            WriteNumber(s, v.id, 10);
            return true;
        }
        if (v.id <= 16383 && v.levelPrefix <= 32767)
        {
            s.Write1();
            s.Write0();
            s.Write0();
            WriteNumber(s, v.levelPrefix, 15);
            WriteNumber(s, v.id, 14);
            return true;
        }
        return false;
    }
    // Any type but scene lands here. The prefix is not sent, so it reads back as 0.
    if (v.id <= 16383)
    {
        s.Write0();
        s.Write1();
        WriteNumber(s, v.id, 14);
        return true;
    }
    if (v.id <= 536870911u)
    {
        s.Write1();
        s.Write0();
        s.Write1();
        WriteNumber(s, v.id, 29);
        return true;
    }
    return false;
}

bool ReadNetworkViewID(UdpBitStream& s, NetworkViewID& v)
{
    // Reset first, and filled only after the length checks, so a failed read leaves the id
    // unassigned.
    v = NetworkViewID();
    if (s.GetNumberOfUnreadBits() < 16)
        return false;
    bool first = false, second = false, allocated = false;
    s.ReadBit(first);
    bool longForm = first;
    bool wide = false;
    if (first)
    {
        s.ReadBit(second);
        wide = second;
        if (s.GetNumberOfUnreadBits() < (wide ? 62u : 30u))
            return false;
    }
    s.ReadBit(allocated);
    v.type = allocated ? NetworkViewID::kAllocated : NetworkViewID::kScene;
    if (wide)
        return true;
    if (allocated)
        v.id = ReadNumber(s, longForm ? 29 : 14);
    else
    {
        v.levelPrefix = ReadNumber(s, longForm ? 15 : 4);
        v.id = ReadNumber(s, longForm ? 14 : 10);
    }
    return true;
}
