#pragma once

// NetworkViewID: (level prefix, id, type) with type 1 a scene id and 0 an
// allocated one; all zero is unassigned. Its text form names views in every
// log line; its compact wire encoding is 16 or 32 bits:
//   scene, short      0 0 prefix:4 id:10      (id < 1024, prefix <= 15)
//   scene, long       1 0 0 prefix:15 id:14   (id <= 16383, prefix <= 32767)
//   allocated, short  0 1 id:14               (id <= 16383)
//   allocated, long   1 0 1 id:29             (id <= 536870911)
// An id outside these ranges writes nothing. The reader also accepts the
// undefined 64-bit form's lead (1 1 type) when 62 more bits follow.

#include <cstdint>
#include <string>

class UdpBitStream;

struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = 0;

    enum
    {
        kAllocated = 0,
        kScene = 1
    };

    static NetworkViewID Scene(uint32_t prefix, uint32_t id) { return NetworkViewID{prefix, id, kScene}; }
    static NetworkViewID Allocated(uint32_t id) { return NetworkViewID{0, id, kAllocated}; }

    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool operator==(const NetworkViewID& o) const
    {
        return levelPrefix == o.levelPrefix && id == o.id && type == o.type;
    }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    // Serialized form: m_ID, m_Type (the prefix is not stored).
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
};

// Writes the compact encoding; false (nothing written) when out of range.
bool WriteNetworkViewID(UdpBitStream& stream, const NetworkViewID& viewID);
// Reads one; false on too few bits (the result is then all zero).
bool ReadNetworkViewID(UdpBitStream& stream, NetworkViewID& viewID);
