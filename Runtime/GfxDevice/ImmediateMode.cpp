/*
 * Collects vertices one at a time into dynamic vertex buffer chunks and draws a chunk when it
 * fills or when the primitive ends. Begin reserves a chunk and resets the current vertex; the
 * attribute setters change only that vertex, and Vertex copies it into the chunk, so an attribute
 * holds until it is set again. A non-null write pointer marks a primitive as open, and Vertex and
 * End do nothing without it. The shape helper feeds a cube or a dodecahedron through the device's
 * immediate calls.
 */
#include "Runtime/GfxDevice/ImmediateMode.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

GfxImmediateMode::GfxImmediateMode(GfxDevice& device) : m_Device(device)
{
    // Stream 0, 32-bit floats (format 0): position, normal, colour, four
    // texture coordinate sets; no tangent.
    static const uint8_t kOffsets[7] = {0, 12, 24, 40, 52, 64, 76};
    // Each offset is the previous one plus its dimension times 4 bytes: colour starts at 24 and
    // takes 4 floats, so the first texture set starts at 40.
    static const uint8_t kDimensions[7] = {3, 3, 4, 3, 3, 3, 3};
    // The layout serves as a byte-compared declaration key, so it is zeroed whole; channel 7 keeps
    // dimension 0.
    std::memset(&m_Layout, 0, sizeof(m_Layout));
    for (int i = 0; i < 7; ++i)
    {
        m_Layout.channels[i].stream = 0;
        m_Layout.channels[i].offset = kOffsets[i];
        m_Layout.channels[i].format = 0;
        m_Layout.channels[i].dimension = kDimensions[i];
    }
    ResetCurrentVertex();
    m_Saved = m_Current;
}

void GfxImmediateMode::ResetCurrentVertex()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& c : m_Current.color)
        c = 1.0f;
}

int GfxImmediateMode::PrimitiveCount(int topology, uint32_t n)
{
    // Incomplete primitives are dropped: 8 vertices give 2 triangles, or 6 as a strip. The strip
    // cases test n first because the unsigned subtraction would wrap for smaller counts.
    switch (topology)
    {
    case kPrimitiveTriangles:
        return int(n / 3);
    case kPrimitiveTriangleStrip:
        return n > 2 ? int(n - 2) : 0;
    case kPrimitiveQuads:
        return int(n / 4);
    case kPrimitiveLines:
        return int(n / 2);
    case kPrimitiveLineStrip:
        return n > 1 ? int(n - 1) : 0;
    case kPrimitivePoints:
        return int(n);
    default:
        return 0;
    }
}

bool GfxImmediateMode::ReserveChunk()
{
    // Cleared first, so a failed reservation leaves the primitive closed and later vertices are
    // ignored.
    m_Write = nullptr;
    if (!m_Device.GetDynamicVBO().GetChunk(sizeof(ImmediateVertexData), kChunkVertices, 0, m_Topology, m_Chunk) ||
        m_Chunk.vertices == nullptr)
        return false;
    m_Write = static_cast<ImmediateVertexData*>(m_Chunk.vertices);
    m_VertexCount = 0;
    return true;
}

void GfxImmediateMode::Begin(int topology, const uint32_t* channelMask)
{
    if (IsOpen())
        return;
    m_Channels = channelMask != nullptr ? *channelMask : kDefaultChannels;
    m_Topology = topology;
    m_VertexCount = 0;
    ReserveChunk();
    // Attributes set before Begin are lost here; they have to be set after it.
    ResetCurrentVertex();
}

void GfxImmediateMode::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void GfxImmediateMode::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void GfxImmediateMode::TexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        TexCoord(unit, x, y, z);
}

void GfxImmediateMode::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void GfxImmediateMode::Vertex(float x, float y, float z)
{
    if (!IsOpen())
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    *m_Write++ = m_Current;
    m_VertexCount++;
    // At count 767 this is the chunk's next-to-last vertex; together with the 768th it opens the
    // next chunk.
    if (m_VertexCount == kChunkVertices - 1 && m_Topology == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    // 768 divides by 2, 3 and 4, so separate lines, triangles and quads do not straddle chunks:
    // one holds 256 triangles or 192 quads.
    if (m_VertexCount < kChunkVertices)
        return;
    // A full chunk: draw it and go on in a new one. A strip carries its last
    // two vertices over so that it stays continuous.
    const ImmediateVertexData last = m_Current;
    DrawChunk();
    if (!ReserveChunk())
        return;
    if (m_Topology == kPrimitiveTriangleStrip)
    {
        *m_Write++ = m_Saved;
        *m_Write++ = last;
        // The carried vertices count towards the new chunk. A full strip chunk has 766 triangles,
        // an even number, so the winding order continues unchanged.
        m_VertexCount = 2;
    }
}

void GfxImmediateMode::DrawChunk()
{
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    const uint32_t n = m_VertexCount;
    // The chunk is released with the count really written, even when nothing is drawn: a strip
    // that ends right after a carry-over holds 2 vertices and no triangle.
    vbo.ReleaseChunk(m_Chunk, n, 0);
    if (PrimitiveCount(m_Topology, n) > 0)
        vbo.DrawChunk(m_Chunk, m_Channels, m_Device.GetVertexDeclaration(m_Layout), nullptr, 0);
    m_Write = nullptr;
    m_VertexCount = 0;
}

void GfxImmediateMode::End()
{
    if (!IsOpen())
        return;
    DrawChunk();
}

namespace
{
void CubeFace(GfxDevice& d, float x, float y, float z, float s, const int (&corners)[4][3])
{
    // Corners are -1 or +1 on each axis, so s is half the edge: 0.5 gives a cube of edge 1.
    for (const int(&c)[3] : corners)
        d.ImmediateVertex(x + c[0] * s, y + c[1] * s, z + c[2] * s);
}

const float kDodecahedronVertices[20][3] = {
    {0.607f, 0.0f, 0.795f},      {0.188f, 0.577f, 0.795f},  {-0.491f, 0.357f, 0.795f},   {-0.491f, -0.357f, 0.795f},
    {0.188f, -0.577f, 0.795f},   {0.982f, 0.0f, 0.188f},    {0.795f, 0.577f, -0.188f},   {0.304f, 0.934f, 0.188f},
    {-0.304f, 0.934f, -0.188f},  {-0.795f, 0.577f, 0.188f}, {-0.982f, 0.0f, -0.188f},    {-0.795f, -0.577f, 0.188f},
    {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f},  {0.491f, 0.357f, -0.795f},
    {-0.188f, 0.577f, -0.795f},  {-0.607f, 0.0f, -0.795f},  {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f}};

// The twelve pentagons, each wound counter-clockwise seen from outside.
const int kDodecahedronFaces[12][5] = {{0, 1, 2, 3, 4},      {0, 5, 6, 7, 1},      {1, 7, 8, 9, 2},
                                       {2, 9, 10, 11, 3},    {3, 11, 12, 13, 4},   {4, 13, 14, 5, 0},
                                       {15, 6, 5, 14, 19},   {16, 8, 7, 6, 15},    {17, 10, 9, 8, 16},
                                       {18, 12, 11, 10, 17}, {19, 14, 13, 12, 18}, {19, 18, 17, 16, 15}};
} // namespace

void DrawImmediateShape(GfxDevice& d, int shape, float x, float y, float z, float size)
{
    if (shape == 0)
    {
        static const int kFaces[6][4][3] = {
            {{+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}},
            {{-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}},
            {{-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}},
            {{+1, -1, -1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}},
            {{-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}},
            {{+1, +1, -1}, {-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}},
        };
        d.ImmediateBegin(kPrimitiveQuads);
        d.ImmediateNormal(0, 0, 0);
        for (const auto& face : kFaces)
            CubeFace(d, x, y, z, size, face);
        d.ImmediateEnd();
        return;
    }
    if (shape == 1)
    {
        // The table's vertices lie about 1 from the centre and its first face at z 0.795. Since
        // 0.795 * 1.258408 is about 1, size is the distance from the centre to a face, as with the
        // cube.
        const float r = size * 1.258408f;
        d.ImmediateBegin(kPrimitiveTriangles);
        d.ImmediateNormal(0, 0, 0);
        // Each pentagon becomes a fan of three triangles around its first corner: corners 0 1 2, 0
        // 2 3 and 0 3 4.
        for (const int(&face)[5] : kDodecahedronFaces)
            for (int t = 1; t <= 3; ++t)
                for (int k : {face[0], face[t], face[t + 1]})
                {
                    const float* v = kDodecahedronVertices[k];
                    d.ImmediateVertex(x + v[0] * r, y + v[1] * r, z + v[2] * r);
                }
        d.ImmediateEnd();
        return;
    }
    WriteLogMessage("Unknown ImmediateShape", 0, "", 0, kLogError);
}
