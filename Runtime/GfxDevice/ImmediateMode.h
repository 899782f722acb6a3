#pragma once

// Immediate-mode drawing: a few primitives vertex by vertex, written straight
// into chunks of 768 vertices of the device's DynamicVBO (no allocation per
// vertex). One state per device, used by the thread that owns the device.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// 88 bytes: position, normal, colour, four sets of texture coordinates.
struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "the immediate vertex layout is 88 bytes");

class GfxImmediateMode
{
public:
    static constexpr uint32_t kChunkVertices = 768;
    static constexpr uint32_t kDefaultChannels = 0x7F;

    explicit GfxImmediateMode(GfxDevice& device);

    void Begin(int topology, const uint32_t* channelMask);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    void TexCoord(int unit, float x, float y, float z);
    void End();
    // Position and normal zero, colour white, texture coordinates zero.
    void ResetCurrentVertex();

    bool IsOpen() const { return m_Write != nullptr; }
    const ImmediateVertexData& GetCurrentVertex() const { return m_Current; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    // The fixed 7-channel layout of the vertex.
    const VertexChannelLayout& GetChannelLayout() const { return m_Layout; }

    static int PrimitiveCount(int topology, uint32_t vertexCount);

private:
    bool ReserveChunk();
    void DrawChunk();

    GfxDevice& m_Device;
    uint32_t m_Channels = kDefaultChannels;
    VertexChannelLayout m_Layout;
    ImmediateVertexData* m_Write = nullptr;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVertexData m_Current;
    ImmediateVertexData m_Saved;
    int m_Topology = 0;
    uint32_t m_VertexCount = 0;
};

// Shape 0 a cube (24 quad vertices), 1 a dodecahedron (108 triangle
// vertices), through the device's own immediate operations.
void DrawImmediateShape(GfxDevice& device, int shape, float x, float y, float z, float size);
