/*
 * Packs mesh data and quaternion animation curves into bit vectors and unpacks them again. On the
 * way in, Compress gathers vertex channels, indices and skin into plain arrays, and the
 * PackedBitVector packers pick a bit size and write through BitWriter. On the way out, Decompress
 * first checks counts, byte sizes, the skin walk and the indices, and only then resizes the mesh
 * and fills it channel by channel. The two sides share layouts that are not stored anywhere, such
 * as the order of texture-coordinate sets, the signs kept apart from the pairs and the variable
 * number of weights per vertex, so both must change together.
 */
#include "Runtime/Meshes/CompressedMesh.h"

// Sections: bit streams; float, integer and quaternion packing; the mesh
// encoder; the consistency checks and the decoder; key times and quaternion
// curves.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"

// From row 1 to row 3 no column gains bits. Row 0 is not a lossless setting: with 0 bits and no
// range bits added, PackFloats keeps only the start and the range.
const MeshCompressionBits kMeshCompressionBits[4] = {{0, 0, 0, 0}, {20, 8, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

namespace
{
// 2^bits - 1 for bits 0..32 without overflow.
inline uint64_t MaxValue(int bits)
{
    // The shifted 1 must be 64 bits wide, because bits may be 32 and shifting a 32-bit value by 32
    // is undefined. 8 bits give 255.
    return (uint64_t(1) << bits) - 1;
}

// Least significant bit first, at most 8 bits moved per step.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    // Values may straddle bytes. With 3 bits already written, a 9-bit value puts its low 5 bits
    // into bits 3 to 7 of the current byte and its upper 4 into bits 0 to 3 of the next.
    void Write(uint32_t value, int bits)
    {
        int written = 0;
        while (written < bits)
        {
            const int room = 8 - m_Bit;
            const int take = std::min(room, bits - written);
            const uint32_t part = (value >> written) & ((1u << take) - 1);
            // OR can only set bits, so the buffer has to start zeroed and be large enough;
            // SizeData and PackQuaternions see to both before a writer is made.
            m_Data[m_Byte] = uint8_t(m_Data[m_Byte] | (part << m_Bit));
            written += take;
            m_Bit += take;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
    }

private:
    uint8_t* m_Data;
    size_t m_Byte = 0;
    // Stays within 0 to 7 between steps, so a step has room for at least one bit and the loops
    // make progress.
    int m_Bit = 0;
};

// Mirror of BitWriter. It knows no end of data, so callers compare the byte count with the item
// count before reading.
class BitReader
{
public:
    // Reading can start in the middle of a byte: start bit 20 is bit 4 of byte 2.
    BitReader(const uint8_t* data, uint64_t startBit) : m_Data(data), m_Byte(size_t(startBit / 8)), m_Bit(int(startBit % 8))
    {
    }
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        int read = 0;
        while (read < bits)
        {
            const int room = 8 - m_Bit;
            const int take = std::min(room, bits - read);
            // The byte is loaded only while bits are still owed, so a value that ends on the edge
            // of the last byte does not touch the one behind it.
            const uint32_t part = (uint32_t(m_Data[m_Byte]) >> m_Bit) & ((1u << take) - 1);
            value |= part << read;
            read += take;
            m_Bit += take;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Byte;
    int m_Bit;
};

// Position of the highest set bit, counted from 1: 0 gives 0, 5 gives 3, 31 gives 5 and 0xFFFFFFFF
// gives 32.
int SignificantBits(uint32_t maxValue)
{
    int bits = 0;
    while (maxValue != 0)
    {
        ++bits;
        maxValue >>= 1;
    }
    return bits;
}

// Needs m_NumItems and m_BitSize set first. Bits are rounded up to whole bytes, so 10 items of 5
// bits take 7 bytes. Clearing before the resize makes old bytes zero as well, which BitWriter
// depends on.
void SizeData(PackedBitVector& v)
{
    v.m_Data.clear();
    v.m_Data.resize_initialized(size_t((uint64_t(v.m_NumItems) * v.m_BitSize + 7) / 8), 0);
}
} // namespace

// Precondition for the float and integer readers. A bit size of 0 passes with any item count
// because it needs no bytes, so a caller that allocates by count must limit it separately. Packed
// quaternions also have bit size 0, so this says nothing about their bytes.
bool PackedBitVector::HoldsItems() const
{
    if (m_BitSize > 32)
        return false;
    return uint64_t(m_Data.size()) >= (uint64_t(m_NumItems) * m_BitSize + 7) / 8;
}

// ---- floats ----

void PackedBitVector::PackFloats(PackedBitVector& v, const float* source, int components, int itemStride,
                                 int itemCount, int bitSize, bool addRangeBits)
{
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(source);
    // The stride is in bytes and the components of an item lie 4 bytes apart. Copying through
    // memcpy lets the source be interleaved vertex data with no demand on alignment.
    auto component = [&](int item, int c) {
        float f;
        std::memcpy(&f, base + size_t(item) * size_t(itemStride) + size_t(c) * 4, 4);
        return f;
    };
    for (int i = 0; i < itemCount; ++i)
        for (int c = 0; c < components; ++c)
        {
            // With the running bound as the first argument, a NaN component compares false and
            // leaves the bounds as they were.
            lo = std::min(lo, component(i, c));
            hi = std::max(hi, component(i, c));
        }
    v.m_Range = hi - lo;
    v.m_Start = lo;
    v.m_NumItems = uint32_t(std::max(0, components * itemCount));
    // Extra bits keep the step size roughly level as the range grows. 8 bits with a range of 5 add
    // ceil(2.32) = 3 and become 11 bits; a range of 0.25 takes 2 away and leaves 6. The clamp
    // below bounds the result.
    if (v.m_Range > 0 && addRangeBits)
        bitSize += int(std::ceil(std::log2(v.m_Range)));
    bitSize = std::clamp(bitSize, 0, 32);
    // Equal values need no bits at all: the start alone restores them, and no bytes are stored.
    v.m_BitSize = lo == hi ? 0 : uint8_t(bitSize);
    SizeData(v);
    if (v.m_BitSize == 0)
        return;
    const float scale = v.m_Range > 0 ? 1.0f / v.m_Range : 0.0f;
    const uint64_t maxQ = MaxValue(v.m_BitSize);
    const float maxF = float(maxQ);
    BitWriter writer(v.m_Data.data());
    for (int i = 0; i < itemCount; ++i)
        for (int c = 0; c < components; ++c)
        {
            // A NaN component (or an infinite range) packs as the range's start:
            // NaN passes std::clamp, and its conversion to an integer is undefined.
            float t = (component(i, c) - v.m_Start) * scale;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            // Adding 0.5 rounds to the nearest step. With start -1, range 2 and 8 bits, 0.5
            // becomes t = 0.75, then 191.75, stored as 191, and unpacks to about 0.498.
            const float f = t * maxF + 0.5f;
            // A float cannot hold 2^32 - 1 and rounds it up to 2^32. Without the minimum, t = 1 at
            // 32 bits would yield 2^32, whose low 32 bits are all zero.
            const uint64_t q = std::min<uint64_t>(uint64_t(f), maxQ);
            writer.Write(uint32_t(q), v.m_BitSize);
        }
}

// firstValue counts single values, not items, and the stride is in bytes. A negative itemCount
// means as many whole items as the vector holds, counted from its beginning. On false nothing has
// been written to the destination.
bool PackedBitVector::UnpackFloats(const PackedBitVector& v, float* destination, int components,
                                   int destinationStride, int firstValue, int itemCount)
{
    if (components <= 0 || firstValue < 0 || !v.HoldsItems())
        return false;
    if (itemCount < 0)
        itemCount = int(v.m_NumItems / uint32_t(components));
    // Done in 64 bits so that a large request cannot wrap round and pass.
    if (uint64_t(firstValue) + uint64_t(itemCount) * uint64_t(components) > v.m_NumItems)
        return false;
    // The separate case for bit size 0 avoids dividing by MaxValue(0), which is 0; q is 0 then, so
    // each value comes out as the start. Doubles are used because a q of more than 24 bits does
    // not fit a float exactly.
    const double scale = v.m_BitSize == 0 ? double(v.m_Range) : double(v.m_Range) / double(MaxValue(v.m_BitSize));
    BitReader reader(v.m_Data.data(), uint64_t(firstValue) * v.m_BitSize);
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    for (int i = 0; i < itemCount; ++i, out += destinationStride)
        for (int c = 0; c < components; ++c)
        {
            const uint32_t q = v.m_BitSize != 0 ? reader.Read(v.m_BitSize) : 0;
            const float value = float(double(v.m_Start) + scale * double(q));
            std::memcpy(out + size_t(c) * 4, &value, 4);
        }
    return true;
}

// ---- integers ----

void PackedBitVector::PackInts32(PackedBitVector& v, const uint32_t* values, int count)
{
    // The largest value sets the width for the whole vector: a maximum of 300 means 9 bits for
    // each item. If the values are all zero, only the count is kept.
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    v.m_NumItems = uint32_t(std::max(0, count));
    v.m_BitSize = count > 0 ? uint8_t(SignificantBits(largest)) : 0;
    SizeData(v);
    if (v.m_BitSize == 0)
        return;
    BitWriter writer(v.m_Data.data());
    for (int i = 0; i < count; ++i)
        writer.Write(values[i], v.m_BitSize);
}

// Widening first leaves a single integer packer, so the stored layout does not depend on the
// source type and either integer unpacker can read it.
void PackedBitVector::PackInts16(PackedBitVector& v, const uint16_t* values, int count)
{
    dynamic_array<uint32_t> wide(kMemTempAlloc);
    wide.resize_uninitialized(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        wide[size_t(i)] = values[i];
    PackInts32(v, wide.data(), count);
}

// The destination needs room for m_NumItems values. It is left untouched on false, and bit size 0
// writes zeros.
bool PackedBitVector::UnpackInts32(const PackedBitVector& v, uint32_t* destination)
{
    if (!v.HoldsItems())
        return false;
    BitReader reader(v.m_Data.data(), 0);
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
        destination[i] = v.m_BitSize != 0 ? reader.Read(v.m_BitSize) : 0;
    return true;
}

// The full m_BitSize is read before the cast, so items wider than 16 bits lose their upper bits
// but the items after them stay aligned.
bool PackedBitVector::UnpackInts16(const PackedBitVector& v, uint16_t* destination)
{
    if (!v.HoldsItems())
        return false;
    BitReader reader(v.m_Data.data(), 0);
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
        destination[i] = uint16_t(v.m_BitSize != 0 ? reader.Read(v.m_BitSize) : 0);
    return true;
}

// ---- quaternions ----

void PackedBitVector::PackQuaternions(PackedBitVector& v, const float* quaternions, int count)
{
    // A quaternion takes exactly 32 bits: 3 for the code, then 9 + 10 + 10 for three components.
    // The bytes are therefore sized here and not through SizeData, and m_BitSize stays 0.
    v.m_NumItems = uint32_t(std::max(0, count));
    v.m_BitSize = 0;
    v.m_Data.clear();
    v.m_Data.resize_initialized(size_t(v.m_NumItems) * 4, 0);
    BitWriter writer(v.m_Data.data());
    for (int i = 0; i < count; ++i)
    {
        const float* q = quaternions + 4 * i;
        // The component of largest magnitude is left out, since unit length lets the reader
        // compute it from the other three. On a tie the lower index is dropped. Input that is not
        // normalised will not come back as it was.
        int dropped = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[dropped]))
                dropped = c;
        // The square root in the reader gives only a magnitude, so the sign travels in bit 2. For
        // (0, 0, 0, -1) component 3 is dropped and the code is 3 | 4 = 7.
        const uint32_t code = uint32_t(dropped) | (q[dropped] < 0 ? 4u : 0u);
        writer.Write(code, 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            // The component after the dropped one, counted cyclically, gets the short field. If 3
            // is dropped, component 0 has 9 bits and 1 and 2 have 10. The reader must use the same
            // rule.
            const int bits = c == (dropped + 1) % 4 ? 9 : 10;
            const float t = std::clamp((q[c] + 1.0f) * 0.5f, 0.0f, 1.0f);
            // This truncates instead of rounding: 0 in 9 bits is 255.5, stored as 255, and reads
            // back as about -0.002.
            writer.Write(uint32_t(t * float(MaxValue(bits))), bits);
        }
    }
}

// Tests for 4 bytes per item itself, because HoldsItems would accept any length at bit size 0. The
// destination takes 4 floats per item.
bool PackedBitVector::UnpackQuaternions(const PackedBitVector& v, float* destination)
{
    if (uint64_t(v.m_Data.size()) < uint64_t(v.m_NumItems) * 4)
        return false;
    BitReader reader(v.m_Data.data(), 0);
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
    {
        float* q = destination + 4 * i;
        const uint32_t code = reader.Read(3);
        const int dropped = int(code & 3);
        double sum = 0;
        for (int c = 0; c < 4; ++c)
        {
            if (c == dropped)
                continue;
            const int bits = c == (dropped + 1) % 4 ? 9 : 10;
            const double value = double(reader.Read(bits)) / (double(MaxValue(bits)) * 0.5) - 1.0;
            q[c] = float(value);
            sum += value * value;
        }
        // Quantisation can push the sum a little past 1: no NaN from it.
        const float rest = float(std::sqrt(std::max(0.0, 1.0 - sum)));
        q[dropped] = (code & 4) != 0 ? -rest : rest;
    }
    return true;
}

// ---- the mesh encoder ----

namespace
{
// One nibble per texture-coordinate set, set 0 lowest: bit 2 marks the set as present and the low
// two bits hold its dimension minus 1. 0x75 means 2 components in set 0 and 4 in set 1, 6 in
// total.
uint32_t UVDimensionTotal(uint32_t uvInfo)
{
    uint32_t total = 0;
    for (int k = 0; k < 4; ++k)
    {
        const uint32_t nibble = (uvInfo >> (4 * k)) & 0xF;
        if ((nibble & 4) != 0)
            total += (nibble & 3) + 1;
    }
    return total;
}

// A channel read into a float array through a one-channel view.
void ReadChannelAsFloat(const VertexData& vd, int channel, int dimension, float* out);

void ReadTexCoordsAsFloat(const VertexData& vd, int channel, int dimension, float* out)
{
    ReadChannelAsFloat(vd, channel, dimension, out);
}

// Colours as RGBA floats: UNorm8 bytes / 255, other formats converted.
void ReadColorsAsFloat(const VertexData& vd, float* out)
{
    ReadChannelAsFloat(vd, kShaderChannelColor, 4, out);
}

// Wraps the caller's array as vertex data with a single float channel and lets the channel
// conversion write into it. The array needs vertex count times dimension floats, and callers index
// it as tightly packed. The memory stays the caller's, so the view lets go of it before it is
// destroyed.
void ReadChannelAsFloat(const VertexData& vd, int channel, int dimension, float* out)
{
    VertexData view;
    view.WrapExternalChannel(out, vd.GetVertexCount(), channel,
                             ChannelFormat{kChannelFormatFloat, uint8_t(dimension)});
    VertexData::ConvertChannelsFrom(vd.GetVertexCount(), 1u << channel, vd, view);
    view.ReleaseExternal();
}
} // namespace

// Starts from an empty record, because m_UVInfo is built up with OR and because a vector left
// empty is how Decompress learns that a channel is absent.
void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionBits& bits)
{
    *this = CompressedMesh();
    const VertexData& vd = mesh.GetVertexData();
    const int n = int(vd.GetVertexCount());
    uint32_t stride = 0;
    const uint8_t* positions = mesh.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    if (positions != nullptr)
        PackedBitVector::PackFloats(m_Vertices, reinterpret_cast<const float*>(positions), 3, int(stride), n,
                                    bits.positions, false);
    const SharedMeshData& d = *mesh.GetSharedMeshData();
    // The indices go in as one run; this record does not keep submesh ranges.
    PackedBitVector::PackInts16(m_Triangles, d.GetIndices(), int(d.GetIndexCount()));

    uint32_t totalDimension = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int channel = kShaderChannelTexCoord0 + k;
        if (!vd.HasChannel(channel))
            continue;
        const int dimension = vd.GetChannel(channel).dimension;
        // Two components in set 1 give (1 | 4) << 4 = 0x50. A present set never yields a zero
        // nibble, so m_UVInfo is 0 only when no set exists.
        m_UVInfo |= uint32_t((dimension - 1) | 4) << (4 * k);
        totalDimension += uint32_t(dimension);
    }
    if (totalDimension > 0 && n > 0 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> uvs(kMemTempAlloc);
        uvs.resize_initialized(size_t(n) * totalDimension, 0.0f);
        size_t at = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int channel = kShaderChannelTexCoord0 + k;
            if (!vd.HasChannel(channel))
                continue;
            const int dimension = vd.GetChannel(channel).dimension;
            // Sets are laid end to end, not interleaved. For 100 vertices with 2 components in set
            // 0 and 3 in set 1, values 0 to 199 belong to set 0 and 200 to 499 to set 1.
            ReadTexCoordsAsFloat(vd, channel, dimension, uvs.data() + at);
            at += size_t(n) * size_t(dimension);
        }
        const int count = int(uvs.size());
        // The array is passed as one item with many components, so the sets share a single start
        // and range. A wide set coarsens the others, which the added range bits offset.
        PackedBitVector::PackFloats(m_UV, uvs.data(), count, count * 4, 1, bits.uvs, true);
    }
    if (vd.HasChannel(kShaderChannelNormal) && n > 0 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> normals(kMemTempAlloc), pairs(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        normals.resize_uninitialized(size_t(n) * 3);
        ReadChannelAsFloat(vd, kShaderChannelNormal, 3, normals.data());
        pairs.resize_uninitialized(size_t(n) * 2);
        signs.resize_uninitialized(size_t(n));
        for (int i = 0; i < n; ++i)
        {
            // Only x and y are kept. z is rebuilt from unit length, with its sign in a vector of
            // its own.
            pairs[2 * i] = normals[3 * i];
            pairs[2 * i + 1] = normals[3 * i + 1];
            signs[i] = normals[3 * i + 2] > 0 ? 1 : 0;
        }
        PackedBitVector::PackFloats(m_Normals, pairs.data(), 2, 8, n, bits.normals, false);
        PackedBitVector::PackInts32(m_NormalSigns, signs.data(), n);
    }
    if (vd.HasChannel(kShaderChannelTangent) && n > 0 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> tangents(kMemTempAlloc), pairs(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        tangents.resize_uninitialized(size_t(n) * 4);
        ReadChannelAsFloat(vd, kShaderChannelTangent, 4, tangents.data());
        pairs.resize_uninitialized(size_t(n) * 2);
        signs.resize_uninitialized(size_t(n) * 2);
        for (int i = 0; i < n; ++i)
        {
            pairs[2 * i] = tangents[4 * i];
            pairs[2 * i + 1] = tangents[4 * i + 1];
            // Tangents store two signs per vertex, z first and then w. Of w only the sign
            // survives, so it comes back as 1 or -1.
            signs[2 * i] = tangents[4 * i + 2] > 0 ? 1 : 0;
            signs[2 * i + 1] = tangents[4 * i + 3] > 0 ? 1 : 0;
        }
        PackedBitVector::PackFloats(m_Tangents, pairs.data(), 2, 8, n, bits.normals, false);
        PackedBitVector::PackInts32(m_TangentSigns, signs.data(), 2 * n);
    }
    if (vd.HasChannel(kShaderChannelColor) && n > 0 && vd.GetDataPtr() != nullptr)
    {
        dynamic_array<float> colors(kMemTempAlloc);
        colors.resize_uninitialized(size_t(n) * 4);
        ReadColorsAsFloat(vd, colors.data());
        PackedBitVector::PackFloats(m_FloatColors, colors.data(), 4, 16, n, bits.colors, false);
    }
    if (!d.m_Skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), indices(kMemTempAlloc);
        for (const BoneInfluence& influence : d.m_Skin)
        {
            // Weights are stored in units of 1/31, up to and including the last non-zero one; a
            // zero between two others is still written. No per-vertex count is stored: the reader
            // ends a vertex when the sum reaches 31 or after the third weight.
            int last = 0;
            for (int j = 1; j < 4; ++j)
                if (influence.weight[j] != 0.0f)
                    last = j;
            uint32_t total = 0;
            for (int j = 0; j < 3 && j <= last && total <= 30; ++j)
            {
                const uint32_t q = uint32_t(std::max(0.0f, influence.weight[j] * 31.0f));
                weights.push_back(q);
                indices.push_back(uint32_t(influence.boneIndex[j]));
                total += q;
            }
            // With four influences the fourth weight is implied, so only its bone is added. With
            // fewer, what truncation lost goes to the last weight so that the sum closes the
            // vertex: 0.5 and 0.5 give 15 and 15, stored as 15 and 16.
            if (last == 3 && total <= 30)
                indices.push_back(uint32_t(influence.boneIndex[3]));
            else if (last <= 2 && total <= 30)
                weights.back() += 31 - total;
        }
        PackedBitVector::PackInts32(m_Weights, weights.data(), int(weights.size()));
        PackedBitVector::PackInts32(m_BoneIndices, indices.data(), int(indices.size()));
    }
}

// ---- checks and the decoder ----

bool CompressedMesh::IsConsistent() const
{
    // Compares item counts only: three position values per vertex set the vertex count that the
    // other channels must match. Byte sizes, texture coordinates and skin are left to Decompress.
    const uint32_t N = m_Vertices.m_NumItems;
    if (N % 3 != 0)
        return false;
    const uint64_t V = N / 3;
    if (!m_Normals.Empty() && (m_Normals.m_NumItems != 2 * V || m_NormalSigns.m_NumItems != V))
        return false;
    if (!m_Tangents.Empty() && (m_Tangents.m_NumItems != 2 * V || m_TangentSigns.m_NumItems != 2 * V))
        return false;
    if (!m_FloatColors.Empty() && m_FloatColors.m_NumItems != 4 * V)
        return false;
    return true;
}

namespace
{
// Replays the skin walk of the decoder: the counts it reads must be there.
bool SkinWalkFits(const uint32_t* weights, uint32_t weightCount, uint32_t indexCount, uint32_t vertexCount)
{
    // v is the vertex, j its weight slot, total the units so far and b the next bone index.
    // Weights 10, 10, 5 reach slot 2 with 25, so a fourth bone index is consumed and the vertex
    // ends. These steps must match the skin loop in Decompress, which does no bounds tests of its
    // own. Running out of weights early is accepted; vertices not reached keep their default
    // influence.
    uint32_t v = 0, j = 0, total = 0, b = 0;
    for (uint32_t i = 0; i < weightCount; ++i)
    {
        if (v >= vertexCount || b >= indexCount)
            return false;
        ++b;
        total += weights[i];
        if (total >= 31)
        {
            ++v;
            j = 0;
            total = 0;
        }
        else if (j == 2)
        {
            if (b >= indexCount)
                return false;
            ++b;
            ++v;
            j = 0;
            total = 0;
        }
        else
            ++j;
    }
    return true;
}
} // namespace

// The check phase unpacks weights, bone indices and triangles into temporaries, since those must
// be judged by value, and the write phase reuses them. Results of the later float unpacking are
// ignored because counts and sizes have been checked by then.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const uint32_t V = m_Vertices.m_NumItems / 3;
    // Every record must hold its items, the texture-coordinate sets must be
    // fillable and the skin walk must stay within its arrays; otherwise the
    // whole record is refused before the mesh changes.
    bool sound = IsConsistent();
    // Values of bit size 0 take no bytes, so counts alone could ask for any
    // amount of memory: they are held to what a mesh can use (16-bit indices
    // reach 65535 vertices; at most 3 weights, 4 bones and 16 texture
    // coordinates per vertex; 2^22 indices, ten times what 65535 vertices
    // usually need).
    sound = sound && V <= 65535 && m_Triangles.m_NumItems <= (1u << 22) && m_Weights.m_NumItems <= 3 * V &&
            m_BoneIndices.m_NumItems <= 4 * V && m_UV.m_NumItems <= 16 * V;
    // A vector added to the record belongs in this list too, or a short one would come to light
    // only after the mesh has been changed.
    const PackedBitVector* all[] = {&m_Vertices,   &m_UV,          &m_Normals,     &m_Tangents, &m_Weights,
                                    &m_NormalSigns, &m_TangentSigns, &m_FloatColors, &m_BoneIndices, &m_Triangles};
    for (const PackedBitVector* v : all)
        sound = sound && v->HoldsItems();
    // Without m_UVInfo the layout is inferred from the count: for 100 vertices, 400 values mean
    // two sets of 2 components, and any other non-zero count means one.
    const uint32_t uvDimensions = m_UVInfo != 0 ? UVDimensionTotal(m_UVInfo)
                                  : !m_UV.Empty() ? (m_UV.m_NumItems == 4 * uint64_t(V) ? 4u : 2u)
                                                  : 0u;
    if (sound && uvDimensions != 0 && uint64_t(uvDimensions) * V > m_UV.m_NumItems)
        sound = false;
    dynamic_array<uint32_t> weights(kMemTempAlloc), boneIndices(kMemTempAlloc);
    if (sound && !m_Weights.Empty())
    {
        weights.resize_uninitialized(m_Weights.m_NumItems);
        boneIndices.resize_uninitialized(m_BoneIndices.m_NumItems);
        sound = PackedBitVector::UnpackInts32(m_Weights, weights.data()) &&
                PackedBitVector::UnpackInts32(m_BoneIndices, boneIndices.data()) &&
                SkinWalkFits(weights.data(), m_Weights.m_NumItems, m_BoneIndices.m_NumItems, V);
    }
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    if (sound)
    {
        triangles.resize_uninitialized(m_Triangles.m_NumItems);
        sound = PackedBitVector::UnpackInts16(m_Triangles, triangles.data());
        // With no vertices any index fails here, so an empty mesh must have no triangles.
        for (uint16_t index : triangles)
            sound = sound && index < V;
    }
    if (!sound)
    {
        LogErrorObjectF(mesh.GetInstanceID(), "Corrupt compressed mesh");
        return false;
    }

    mesh.UnshareMeshData();
    SharedMeshData& d = *mesh.m_SharedData;
    // The buffer is sized in bytes, two per index.
    d.m_IndexBuffer.resize_uninitialized(triangles.size() * 2);
    if (!triangles.empty())
        std::memcpy(d.m_IndexBuffer.data(), triangles.data(), triangles.size() * 2);

    // Starts from the defaults and overrides only what the record says differently; mask collects
    // the channels to create. Both must be final before ResizeVertices, as the filling steps below
    // look the channels up by format and dimension.
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    uint32_t mask = 0;
    if (V > 0)
        mask |= 1u << kShaderChannelVertex;
    if (!m_Normals.Empty())
        mask |= 1u << kShaderChannelNormal;
    if (m_UVInfo != 0)
    {
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t nibble = (m_UVInfo >> (4 * k)) & 0xF;
            if ((nibble & 4) == 0)
                continue;
            mask |= 1u << (kShaderChannelTexCoord0 + k);
            formats[kShaderChannelTexCoord0 + k].dimension = uint8_t((nibble & 3) + 1);
        }
    }
    else if (!m_UV.Empty())
    {
        // These sets keep the dimension from kDefaultChannelFormats, which has to agree with the 2
        // per set assumed by uvDimensions above.
        mask |= 1u << kShaderChannelTexCoord0;
        if (m_UV.m_NumItems == 4 * uint64_t(V))
            mask |= 1u << kShaderChannelTexCoord1;
    }
    if (!m_Tangents.Empty())
        mask |= 1u << kShaderChannelTangent;
    if (!m_FloatColors.Empty())
    {
        mask |= 1u << kShaderChannelColor;
        // Values outside 0 to 1, such as start 0 with range 2.5, do not fit normalised bytes, so
        // the channel becomes four floats.
        if (m_FloatColors.m_Start < 0 || m_FloatColors.m_Start + m_FloatColors.m_Range > 1)
        {
            formats[kShaderChannelColor].format = kChannelFormatFloat;
            formats[kShaderChannelColor].dimension = 4;
        }
    }
    if (!m_Weights.Empty())
    {
        // Clearing first gives each entry the default influence instead of keeping old ones, which
        // matters for vertices that the weights do not reach.
        d.m_Skin.clear();
        d.m_Skin.resize_initialized(V, BoneInfluence());
    }
    VertexStreamMasks streams;
    mesh.GetStreamLayout(streams);
    mesh.ResizeVertices(V, mask, mask, formats, streams);
    // Cleared before the colours are written as ColorRGBA32 bytes; SyncColorOrder follows once
    // they are in place.
    mesh.SetChangeFlags(uint8_t(mesh.GetChangeFlags() & ~kMeshColorsInDeviceOrder));

    uint32_t stride = 0;
    if (uint8_t* p = mesh.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride))
        PackedBitVector::UnpackFloats(m_Vertices, reinterpret_cast<float*>(p), 3, int(stride), 0, int(V));
    int running = 0;
    for (int k = 0; k < 4; ++k)
    {
        const int channel = kShaderChannelTexCoord0 + k;
        if ((mask & (1u << channel)) == 0)
            continue;
        const int dimension = formats[channel].dimension;
        if (uint8_t* p = mesh.GetChannelRange(channel, kChannelFormatFloat, dimension, stride))
            PackedBitVector::UnpackFloats(m_UV, reinterpret_cast<float*>(p), dimension, int(stride), running, int(V));
        // Advances even if the channel pointer was null, so the next set still starts at its own
        // values.
        running += int(V) * dimension;
    }
    // Shared by normals and tangents. signStep is the number of signs per vertex: 1 for normals, 2
    // for tangents, whose second sign is w.
    auto decodeDirection = [&](const PackedBitVector& xy, const PackedBitVector& signSource, int signStep,
                               int channel, int dimension) {
        uint8_t* p = mesh.GetChannelRange(channel, kChannelFormatFloat, dimension, stride);
        if (p == nullptr || V == 0)
            return;
        dynamic_array<float> pairs(kMemTempAlloc);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        pairs.resize_uninitialized(size_t(V) * 2);
        signs.resize_uninitialized(signSource.m_NumItems);
        PackedBitVector::UnpackFloats(xy, pairs.data(), 2, 8, 0, int(V));
        PackedBitVector::UnpackInts32(signSource, signs.data());
        for (uint32_t i = 0; i < V; ++i)
        {
            float x = pairs[2 * i], y = pairs[2 * i + 1];
            // Quantised x and y can lie just outside the unit circle: 0.8 and 0.61 give -0.0121,
            // whose root would be NaN. They are then scaled back to length 1, about 0.795 and
            // 0.606, with z = 0.
            const float zz = 1.0f - x * x - y * y;
            float z;
            if (zz >= 0)
                z = std::sqrt(zz);
            else
            {
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
                z = 0.0f;
            }
            if (signs[size_t(i) * signStep] == 0)
                z = -z;
            float out[4] = {x, y, z, 0.0f};
            if (dimension == 4)
                out[3] = signs[size_t(i) * signStep + 1] != 0 ? 1.0f : -1.0f;
            std::memcpy(p + size_t(i) * stride, out, size_t(dimension) * 4);
        }
    };
    if (!m_Normals.Empty())
        decodeDirection(m_Normals, m_NormalSigns, 1, kShaderChannelNormal, 3);
    if (!m_Tangents.Empty())
        decodeDirection(m_Tangents, m_TangentSigns, 2, kShaderChannelTangent, 4);
    if (!m_FloatColors.Empty() && V > 0)
    {
        dynamic_array<float> colors(kMemTempAlloc);
        colors.resize_uninitialized(size_t(V) * 4);
        PackedBitVector::UnpackFloats(m_FloatColors, colors.data(), 4, 16, 0, int(V));
        // Which branch runs follows from the format chosen above: bytes for colours within 0 to 1,
        // floats otherwise.
        if (uint8_t* p = mesh.GetChannelRange(kShaderChannelColor, kChannelFormatUNorm8, 4, stride))
        {
            for (uint32_t i = 0; i < V; ++i)
            {
                const ColorRGBA32 c =
                    ColorToRGBA32(ColorRGBAf(colors[4 * i], colors[4 * i + 1], colors[4 * i + 2], colors[4 * i + 3]));
                std::memcpy(p + size_t(i) * stride, &c, 4);
            }
            mesh.SyncColorOrder(true);
        }
        else if (uint8_t* f = mesh.GetChannelRange(kShaderChannelColor, kChannelFormatFloat, 4, stride))
            for (uint32_t i = 0; i < V; ++i)
                std::memcpy(f + size_t(i) * stride, colors.data() + 4 * i, 16);
    }
    if (!m_Weights.Empty())
    {
        dynamic_array<BoneInfluence>& skin = d.m_Skin;
        // The same walk as SkinWalkFits, which has already shown that v and b stay inside their
        // arrays. Change one and the other must follow.
        uint32_t v = 0, j = 0, total = 0, b = 0;
        for (uint32_t i = 0; i < weights.size(); ++i)
        {
            const uint32_t w = weights[i];
            skin[v].weight[j] = float(w) / 31.0f;
            skin[v].boneIndex[j] = int32_t(boneIndices[b++]);
            total += w;
            if (total >= 31)
            {
                // The vertex closed before slot 3, so the unused slots are zeroed. For stored
                // weights 15 and 16 these are slots 2 and 3.
                for (uint32_t k = j + 1; k < 4; ++k)
                {
                    skin[v].weight[k] = 0.0f;
                    skin[v].boneIndex[k] = 0;
                }
                ++v;
                j = 0;
                total = 0;
            }
            else if (j == 2)
            {
                // The fourth weight is whatever is missing from 31: after 10, 10, 5 it is 6/31.
                // total is at most 30 here, so it is never zero.
                skin[v].weight[3] = float(31 - total) / 31.0f;
                skin[v].boneIndex[3] = int32_t(boneIndices[b++]);
                ++v;
                j = 0;
                total = 0;
            }
            else
                ++j;
        }
    }
    return true;
}

// ---- key times and quaternion curves ----

void PackKeyTimes(PackedBitVector& v, const float* times, int count)
{
    // Starting from 0 means only negative times cause a shift; a curve that begins at 2.0 keeps
    // its 200 hundredths in the first delta.
    float smallest = 0.0f;
    for (int i = 0; i < count; ++i)
        smallest = std::min(smallest, times[i]);
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(size_t(std::max(0, count)));
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t q = uint32_t((times[i] - smallest) * 100.0f);
        // Times are cut to hundredths and stored as differences: 0, 0.5, 1.25 become 0, 50, 125,
        // then 0, 50, 75, which fit 7 bits. A time earlier than its predecessor wraps to a huge
        // unsigned value, which costs up to 32 bits per key but still sums back correctly.
        deltas[size_t(i)] = q - previous;
        previous = q;
    }
    PackedBitVector::PackInts32(v, deltas.data(), count);
}

// Sums as integers and scales at the end, so rounding errors do not pile up along the curve. times
// needs room for m_NumItems values.
bool UnpackKeyTimes(const PackedBitVector& v, float* times)
{
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(v.m_NumItems);
    if (!PackedBitVector::UnpackInts32(v, deltas.data()))
        return false;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < v.m_NumItems; ++i)
    {
        sum += deltas[i];
        times[i] = float(sum) * 0.01f;
    }
    return true;
}

// In slopes fill the first half of the slope array and out slopes the second. If they are equal
// throughout, only the first half is packed, and the count alone records this: 3 keys give 12 or
// 24 values.
void CompressedAnimationCurve::CompressQuaternionCurve(const QuaternionKeyCurve& curve)
{
    const int count = int(curve.keys.size());
    const size_t keyCount = size_t(count);
    std::vector<float> times(keyCount), values(keyCount * 4), slopes(keyCount * 8);
    bool sameSlopes = true;
    for (int i = 0; i < count; ++i)
    {
        const QuaternionKey& k = curve.keys[size_t(i)];
        times[size_t(i)] = k.time;
        std::memcpy(&values[size_t(i) * 4], k.value, 16);
        std::memcpy(&slopes[size_t(i) * 4], k.inSlope, 16);
        std::memcpy(&slopes[size_t(count + i) * 4], k.outSlope, 16);
        for (int c = 0; c < 4; ++c)
            sameSlopes = sameSlopes && k.inSlope[c] == k.outSlope[c];
    }
    PackKeyTimes(m_Times, times.data(), count);
    PackedBitVector::PackQuaternions(m_Values, values.data(), count);
    const int slopeCount = sameSlopes ? count * 4 : count * 8;
    // One start and range serve the whole set of slopes at 6 bits each, so a single steep key
    // coarsens the rest.
    PackedBitVector::PackFloats(m_Slopes, slopes.data(), 1, 4, slopeCount, 6, false);
    m_PreInfinity = curve.preInfinity;
    m_PostInfinity = curve.postInfinity;
    m_Path = curve.path;
}

// Unpacks into local arrays first, so the curve is unchanged when this returns false.
bool CompressedAnimationCurve::DecompressQuaternionCurve(QuaternionKeyCurve& curve) const
{
    const uint32_t count = m_Times.m_NumItems;
    if (m_Values.m_NumItems != count || (m_Slopes.m_NumItems != 4 * uint64_t(count) &&
                                         m_Slopes.m_NumItems != 8 * uint64_t(count)))
        return false;
    std::vector<float> times(count), values(size_t(count) * 4), slopes(m_Slopes.m_NumItems);
    // Slopes were packed as single values, so one component and a count of -1 fetch the whole
    // vector.
    if (!UnpackKeyTimes(m_Times, times.data()) || !PackedBitVector::UnpackQuaternions(m_Values, values.data()) ||
        !PackedBitVector::UnpackFloats(m_Slopes, slopes.data(), 1, 4, 0, -1))
        return false;
    curve.keys.assign(count, QuaternionKey());
    const bool both = m_Slopes.m_NumItems == 8 * uint64_t(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        QuaternionKey& k = curve.keys[i];
        k.time = times[i];
        std::memcpy(k.value, &values[size_t(i) * 4], 16);
        std::memcpy(k.inSlope, &slopes[size_t(i) * 4], 16);
        // With both halves stored, key 1 of 3 takes its out slope from values 16 to 19; otherwise
        // it reuses its in slope at 4 to 7.
        std::memcpy(k.outSlope, &slopes[size_t(both ? count + i : i) * 4], 16);
    }
    curve.preInfinity = m_PreInfinity;
    curve.postInfinity = m_PostInfinity;
    curve.path = m_Path;
    return true;
}
