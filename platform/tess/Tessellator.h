#pragma once

// Tessellation of 2D/3D contours into triangles: the operations a libtess2
// caller needs (add contours, tessellate with a winding rule, read back
// vertices and triangle elements), carried out by the GLU tessellator.
// Only triangle output (polygon size 3) is offered.

#include <cstddef>
#include <vector>

enum TessWindingRule
{
    kTessWindingOdd = 0,
    kTessWindingNonZero = 1,
    kTessWindingPositive = 2,
    kTessWindingNegative = 3,
    kTessWindingAbsGeqTwo = 4,
};

enum TessElementType
{
    kTessPolygons = 0,
};

class Tessellator
{
public:
    Tessellator();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // count vertices of `size` (2 or 3) floats each, `stride` bytes apart.
    void AddContour(int size, const void* vertices, int stride, int count);
    // False when the input cannot be tessellated or an argument is not
    // supported (polySize other than 3, vertexSize other than 2 or 3). A
    // null normal lets 2D input lie in the xy plane facing +z.
    bool Tessellate(int windingRule, int elementType, int polySize, int vertexSize, const float* normal);

    int GetVertexCount() const { return int(m_OutVertices.size()) / m_OutVertexSize; }
    const float* GetVertices() const { return m_OutVertices.data(); }
    int GetElementCount() const { return int(m_Elements.size()) / 3; }
    const int* GetElements() const { return m_Elements.data(); } // three vertex indices per triangle

private:
    struct Context;
    std::vector<std::vector<double>> m_Contours; // x, y, z per vertex
    std::vector<float> m_OutVertices;
    std::vector<int> m_Elements;
    int m_OutVertexSize = 2;
};
