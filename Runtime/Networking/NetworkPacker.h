#pragma once

// The state packer: one per pack or unpack, over a kit bit stream. With a
// previous baseline it delta-compresses: a value equal to the previous one
// (a float within its max delta) costs one 0 bit; a changed one is a 1 bit
// and the value. Every value packed or unpacked is appended to the new
// baseline when one is collected. Bools are always one bit.
//
// Baseline entries: the value's bytes in memory order (a view id is its
// three words, a string its int32 length then its bytes).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Networking/NetworkViewID.h"

class UdpBitStream;

class NetworkPacker
{
public:
    // previous may be null (no baseline); newBaseline null when none is
    // collected.
    NetworkPacker(UdpBitStream& stream, const std::vector<uint8_t>* previous, std::vector<uint8_t>* newBaseline,
                  bool reading);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);

private:
    template <class T> void SerializeInteger(T& value, size_t bits);
    void TakePrevious(void* out, size_t size);
    void Append(const void* data, size_t size);

    UdpBitStream& m_Stream;
    const std::vector<uint8_t>* m_Previous;
    std::vector<uint8_t>* m_New;
    size_t m_ReadPosition = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};
