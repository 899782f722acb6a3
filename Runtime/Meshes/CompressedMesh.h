#pragma once

// Quantised mesh geometry: PackedBitVector records (values of a few bits
// each, least significant bit first in one bit string), the compressed mesh
// codec, and the compressed quaternion curve animation clips store.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"

class Mesh;

struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data{kMemDefault};
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    bool Empty() const { return m_NumItems == 0; }
    // The bytes the items need; false when m_Data holds fewer (a corrupt
    // record must not make a reader run past it).
    bool HoldsItems() const;

    static void PackFloats(PackedBitVector& v, const float* source, int components, int itemStride, int itemCount,
                           int bitSize, bool addRangeBits);
    // False (nothing written) when the record cannot supply the values.
    static bool UnpackFloats(const PackedBitVector& v, float* destination, int components, int destinationStride,
                             int firstValue, int itemCount);
    static void PackInts32(PackedBitVector& v, const uint32_t* values, int count);
    static void PackInts16(PackedBitVector& v, const uint16_t* values, int count);
    static bool UnpackInts32(const PackedBitVector& v, uint32_t* destination);
    static bool UnpackInts16(const PackedBitVector& v, uint16_t* destination);
    static void PackQuaternions(PackedBitVector& v, const float* quaternions, int count);
    static bool UnpackQuaternions(const PackedBitVector& v, float* destination);
};

// The three record kinds share the type name; each transfers its fields.
struct PackedFloatVector : PackedBitVector
{
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
struct PackedIntVector : PackedBitVector
{
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
struct PackedQuatVector : PackedBitVector
{
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Bit sizes of a compression level: positions, normals and tangents,
// texture coordinates, colours.
struct MeshCompressionBits
{
    int positions, normals, uvs, colors;
};
// Indexed by m_MeshCompression (entry 0 unused).
extern const MeshCompressionBits kMeshCompressionBits[4];

struct CompressedMesh
{
    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // "Corrupt compressed mesh" and false when the record does not hold
    // what decoding needs; the mesh is then unchanged.
    bool Decompress(Mesh& mesh) const;
    bool IsConsistent() const;
};

// Quaternion curves: keys {time, value, in-slope, out-slope}.
struct QuaternionKey
{
    float time = 0;
    float value[4] = {0, 0, 0, 1};
    float inSlope[4] = {0, 0, 0, 0};
    float outSlope[4] = {0, 0, 0, 0};
};

struct QuaternionKeyCurve
{
    std::vector<QuaternionKey> keys;
    int32_t preInfinity = 2;
    int32_t postInfinity = 2;
    std::string path;
};

void PackKeyTimes(PackedBitVector& v, const float* times, int count);
// False when the record cannot supply the times.
bool UnpackKeyTimes(const PackedBitVector& v, float* times);

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CompressQuaternionCurve(const QuaternionKeyCurve& curve);
    bool DecompressQuaternionCurve(QuaternionKeyCurve& curve) const;
};
