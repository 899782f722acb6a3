/*
 * Serializes values to or from a bit stream, either in full or as differences from a baseline of
 * earlier values. With a baseline, most types send one bit telling whether the value changed,
 * followed by the value only if it did. TakePrevious walks the old baseline while Append builds
 * the new one, so both ends must serialize the same fields in the same order. A writer chooses the
 * full form when it has no new baseline, a reader when it has no previous one; the two choices
 * must agree or the stream is misread. Failed reads clear m_Ok, and writes that carry a change set
 * m_Changed.
 */
#include "Runtime/Networking/NetworkPacker.h"

#include <cmath>
#include <cstring>

#include "platform/udp/UdpBitStream.h"

// Both baseline pointers are kept, not copied, so the vectors must outlive the packer. Either may
// be null.
NetworkPacker::NetworkPacker(UdpBitStream& stream, const std::vector<uint8_t>* previous,
                             std::vector<uint8_t>* newBaseline, bool reading)
    : m_Stream(stream), m_Previous(previous), m_New(newBaseline), m_Reading(reading)
{
}

// A missing or too short baseline yields zeros, and the position advances regardless. With 5 bytes
// stored, a first 4-byte field is read normally; a second would need 8, so it becomes zero and the
// position still moves to 8.
void NetworkPacker::TakePrevious(void* out, size_t size)
{
    std::memset(out, 0, size);
    if (m_Previous != nullptr && m_ReadPosition + size <= m_Previous->size())
        std::memcpy(out, m_Previous->data() + m_ReadPosition, size);
    m_ReadPosition += size;
}

void NetworkPacker::Append(const void* data, size_t size)
{
    if (m_New != nullptr)
        m_New->insert(m_New->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

void NetworkPacker::Serialize(bool& value)
{
    // A bool has no change bit, since that would cost as much as the value itself. The previous
    // value serves only for detecting a change and as the fallback when the read fails.
    uint8_t previous = 0;
    if (m_Previous != nullptr || m_New != nullptr)
        TakePrevious(&previous, 1);
    if (m_Reading)
    {
        bool v = previous != 0;
        if (!m_Stream.ReadBit(v))
        {
            m_Ok = false;
            v = previous != 0;
        }
        value = v;
    }
    else
    {
        // Without a new baseline there is nothing to compare against, so the write counts as a
        // change.
        if (m_New == nullptr || (previous != 0) != value)
            m_Changed = true;
        m_Stream.WriteBit(value);
    }
    // One byte is stored whatever the size of bool, matching the single byte taken above.
    uint8_t stored = value ? 1 : 0;
    Append(&stored, 1);
}

// Shared by the integer overloads. The baseline holds the value's raw bytes, so its width must
// match on both sides: an int16_t takes two bytes, an int32_t four.
template <class T> void NetworkPacker::SerializeInteger(T& value, size_t bits)
{
    // Full form: the value goes out without a change bit and no baseline is touched.
    if (m_New == nullptr && !m_Reading)
    {
        m_Stream.Write(value);
        m_Changed = true;
        return;
    }
    if (m_Reading && m_Previous == nullptr)
    {
        if (!m_Stream.Read(value))
            m_Ok = false;
        Append(&value, sizeof value);
        return;
    }
    T previous;
    TakePrevious(&previous, sizeof previous);
    if (m_Reading)
    {
        // Bit 0 keeps the previous value and bit 1 announces a new one. If even this bit is
        // missing, the previous value stands in and m_Ok records the failure.
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            value = previous;
        }
        else if (!changed)
            value = previous;
        else if (!m_Stream.Read(value))
            m_Ok = false;
    }
    else if (value == previous)
    {
        m_Stream.Write0();
        value = previous;
    }
    else
    {
        m_Stream.Write1();
        m_Stream.Write(value);
        m_Changed = true;
    }
    (void)bits;
    // Unchanged values are appended too, because the next pass finds its fields purely by offset.
    Append(&value, sizeof value);
}

void NetworkPacker::Serialize(uint8_t& value)
{
    SerializeInteger(value, 8);
}

void NetworkPacker::Serialize(int16_t& value)
{
    SerializeInteger(value, 16);
}

void NetworkPacker::Serialize(int32_t& value)
{
    SerializeInteger(value, 32);
}

// Like the integers, but a change within maxDelta is not sent, and the caller's value is then set
// back to the previous one. With maxDelta 0.1 and a previous 1.0, 1.05 sends bit 0 and becomes
// 1.0; a later 1.12 is compared with 1.0 and is sent, so small steps cannot drift away unnoticed.
void NetworkPacker::Serialize(float& value, float maxDelta)
{
    if (m_New == nullptr && !m_Reading)
    {
        m_Stream.Write(value);
        m_Changed = true;
        return;
    }
    if (m_Reading && m_Previous == nullptr)
    {
        if (!m_Stream.Read(value))
            m_Ok = false;
        Append(&value, sizeof value);
        return;
    }
    float previous;
    TakePrevious(&previous, sizeof previous);
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            value = previous;
        }
        else if (!changed)
            value = previous;
        else if (!m_Stream.Read(value))
            m_Ok = false;
    }
    else if (maxDelta >= 0.0f && std::fabs(value - previous) <= maxDelta)
    {
        // The receiver keeps its previous value: so does our baseline.
        m_Stream.Write0();
        value = previous;
    }
    else
    {
        // A negative maxDelta makes each value go out. So does a NaN difference, as its comparison
        // is false.
        m_Stream.Write1();
        m_Stream.Write(value);
        m_Changed = true;
    }
    Append(&value, sizeof value);
}

void NetworkPacker::Serialize(NetworkViewID& value)
{
    if (m_New == nullptr && !m_Reading)
    {
        WriteNetworkViewID(m_Stream, value);
        m_Changed = true;
        return;
    }
    if (m_Reading && m_Previous == nullptr)
    {
        if (!ReadNetworkViewID(m_Stream, value))
            m_Ok = false;
        Append(&value, sizeof value);
        return;
    }
    // The baseline holds the id's in-memory bytes, whereas the stream uses the form of
    // WriteNetworkViewID and ReadNetworkViewID. The two layouts need not match.
    NetworkViewID previous;
    TakePrevious(&previous, sizeof previous);
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            value = previous;
        }
        else if (!changed)
            value = previous;
        else if (!ReadNetworkViewID(m_Stream, value))
            m_Ok = false;
    }
    else if (value == previous)
    {
        m_Stream.Write0();
    }
    else
    {
        m_Stream.Write1();
        WriteNetworkViewID(m_Stream, value);
        m_Changed = true;
    }
    Append(&value, sizeof value);
}

void NetworkPacker::Serialize(std::string& value)
{
    // A baseline string is a 4-byte length followed by its characters without a terminator, so
    // "abc" takes 7 bytes.
    auto appendString = [&](const std::string& s) {
        int32_t length = int32_t(s.size());
        Append(&length, 4);
        Append(s.data(), s.size());
    };
    if (m_New == nullptr && !m_Reading)
    {
        m_Stream.WriteCompressedString(value);
        m_Changed = true;
        return;
    }
    if (m_Reading && m_Previous == nullptr)
    {
        if (!m_Stream.ReadCompressedString(value))
            m_Ok = false;
        appendString(value);
        return;
    }
    std::string previous;
    int32_t length = 0;
    // With no stored length this stays 0 and the previous string is empty, so writing an empty
    // string then costs a single 0 bit.
    TakePrevious(&length, 4);
    // The stored length is checked against the bytes left before any copy; the characters are then
    // skipped so that the next field starts at its own offset.
    if (length > 0 && m_Previous != nullptr && m_ReadPosition + size_t(length) <= m_Previous->size())
    {
        previous.assign(reinterpret_cast<const char*>(m_Previous->data() + m_ReadPosition), size_t(length));
        m_ReadPosition += size_t(length);
    }
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream.ReadBit(changed))
        {
            m_Ok = false;
            value = previous;
        }
        else if (!changed)
            value = previous;
        else if (!m_Stream.ReadCompressedString(value))
            m_Ok = false;
    }
    else if (value == previous)
        m_Stream.Write0();
    else
    {
        m_Stream.Write1();
        m_Stream.WriteCompressedString(value);
        m_Changed = true;
    }
    appendString(value);
}
