#pragma once

// Hash128: a 128-bit hash of 16 bytes; all zeros means no hash (build
// settings' layout hashes, bundle versions in the cache). Serialized as
// sixteen "UInt8" fields "bytes[0]" to "bytes[15]", so every backend keeps
// the byte order (the byte-swapping reader too).

#include <cstdint>
#include <cstring>

struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }

    bool IsZero() const
    {
        for (uint8_t b : bytes)
            if (b != 0)
                return false;
        return true;
    }
    bool IsValid() const { return !IsZero(); }
    // The first eight bytes and the last eight as native 64-bit words.
    uint64_t First() const
    {
        uint64_t v;
        std::memcpy(&v, bytes, 8);
        return v;
    }
    uint64_t Second() const
    {
        uint64_t v;
        std::memcpy(&v, bytes + 8, 8);
        return v;
    }
    bool operator==(const Hash128& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
    // Unsigned halves, the first half first.
    bool operator<(const Hash128& o) const
    {
        return First() != o.First() ? First() < o.First() : Second() < o.Second();
    }
};
