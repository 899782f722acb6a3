#pragma once

// Triangle lists to one triangle strip: strips follow shared edges (an edge
// adjacency table built with radix sorts), then all strips are joined with
// degenerate triangles. Self-contained; arrays use label NewDelete.

#include <cstdint>

#include "Runtime/Geometry/TriangleStrip.h"
#include "Runtime/Memory/DynamicArray.h"

// Sorts 32-bit keys into ranks (a permutation). The ranks are kept between
// calls, so a sort is stable by the previous sort's keys.
class RadixSorter
{
public:
    RadixSorter() : m_Ranks(kMemNewDelete), m_Scratch(kMemNewDelete) {}
    RadixSorter& Sort(const uint32_t* keys, uint32_t count, bool signedKeys);
    const uint32_t* GetRanks() const { return m_Ranks.data(); }

private:
    dynamic_array<uint32_t> m_Ranks;
    dynamic_array<uint32_t> m_Scratch;
    uint32_t m_Count = 0;
};

struct StripResult
{
    uint32_t stripCount = 0;
    const uint32_t* lengths = nullptr;
    const uint32_t* references = nullptr;
};

class StripBuilder : public MeshStripBuilder
{
public:
    StripBuilder();
    // 16-bit indices when given, else the 32-bit ones. False when an edge
    // is shared by more than two triangles.
    bool Init(uint32_t triangleCount, const uint16_t* indices16, const uint32_t* indices32);
    bool Compute(StripResult& out);

    // The device layer's builder interface.
    bool Init(int triangleCount, const uint32_t* indices) override;
    bool Build(int& stripCount, const int*& stripLengths, const uint32_t*& stripIndices) override;

private:
    struct Triangle
    {
        uint32_t ref[3];
        uint32_t link[3];
    };
    uint32_t ComputeBestStrip(uint32_t start);
    uint32_t TrackStrip(uint32_t triangle, uint32_t a, uint32_t b, int parity, uint32_t* vertices,
                        uint32_t* triangles, uint8_t* used);
    void ConnectAllStrips();

    dynamic_array<Triangle> m_Triangles;
    dynamic_array<uint8_t> m_Used;
    dynamic_array<uint32_t> m_Lengths;
    dynamic_array<uint32_t> m_References;
    dynamic_array<uint32_t> m_Joined;
    dynamic_array<int> m_JoinedLength;
    dynamic_array<uint32_t> m_VertexScratch[3];
    dynamic_array<uint32_t> m_TriangleScratch[3];
};

void InstallMeshStripBuilder();

// One strip for indexCount / 3 triangles; false (out empty) unless exactly
// one strip results.
bool StripifyTriangleList(const uint32_t* indices, int indexCount, dynamic_array<uint32_t>& out);
