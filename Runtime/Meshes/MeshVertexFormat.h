#pragma once

// Interned channel layouts. Every distinct 32-byte layout becomes one
// MeshVertexFormat, owned by the process-wide manager and valid until
// shutdown; each format caches the device declarations built for the channel
// masks shaders ask of it. Main thread only (no locks).
//
// Sections: MeshVertexFormat; the manager; default streams; static formats;
// SharedMeshRenderingData; normals.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Memory/LabelAllocator.h"

class GfxDevice;
struct DrawBuffersRange;

class MeshVertexFormat
{
public:
    MeshVertexFormat(int32_t id, const VertexChannelLayout& layout, bool useRealDevice);

    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* extra);
    int GetStreamCount() const;

    int32_t GetId() const { return m_Id; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelLayout& GetLayout() const { return m_Layout; }
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }
    // The output layout declaration creation asks the device for.
    void BuildDeclarationLayout(uint32_t reducedMask, const MeshVertexFormat* extra, VertexChannelLayout& out) const;

private:
    struct CacheEntry
    {
        uint64_t key;
        VertexDeclaration* declaration;
    };
    int32_t m_Id;
    uint32_t m_ChannelMask = 0;
    VertexChannelLayout m_Layout;
    dynamic_array<CacheEntry> m_Declarations{kMemGeometry};
    bool m_UseRealDevice;
};

class MeshVertexFormatManager
{
public:
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelLayout& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    std::map<VertexChannelLayout, MeshVertexFormat, VertexChannelLayoutLess,
             LabelAllocator<std::pair<const VertexChannelLayout, MeshVertexFormat>, kMemGeometry>>
        m_Formats;
    int32_t m_IdCounter = 0;
};

// Null before InitializeMeshVertexFormatManager.
MeshVertexFormatManager* GetMeshVertexFormatManager();
void InitializeMeshVertexFormatManager();
void CleanupMeshVertexFormatManager();

// The default single-stream layout of a mask (position float×3, normal
// float×3, colour 4 bytes, texture coordinates float×2, tangent float×4).
void BuildDefaultSingleStreamLayout(uint32_t mask, VertexChannelLayout& out);

// One vertex stream of a draw, as DrawBuffers takes it.
typedef VertexStreamSource MeshBufferStream;

// What a draw receives of a mesh.
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t streamCount = 0;
    // Four mesh streams and up to two device default streams after them.
    MeshBufferStream streams[6];
    VertexDeclaration* declaration = nullptr;
};

void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, int vertexCount, uint32_t requestedMask,
                             uint32_t availableMask);
// The name the mesh and dynamic-buffer draws use for the same step.
inline void AddDefaultStreamsForMissingChannels(GfxDevice& device, MeshBuffers& buffers, int vertexCount,
                                                uint32_t requestedMask, uint32_t availableMask)
{
    AddDefaultVertexStreams(device, buffers, vertexCount, requestedMask, availableMask);
}
void AddDefaultVertexStreamsForDraw(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t requestedMask, uint32_t availableMask);

struct StaticVertexFormat
{
    uint32_t channelMask = 0;
    MeshVertexFormat* format = nullptr;
};
void RegisterStaticVertexFormat(StaticVertexFormat& record, uint32_t channelMask);
void ResolveStaticVertexFormats();
// The sprite formats this unit registers: masks 13, 15, 141, 143.
StaticVertexFormat& GetSpriteVertexFormat(int index);

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    GfxBuffer* indexBuffer = nullptr;
    MeshBufferStream streams[4];
    MeshVertexFormat* format = nullptr;

    void CreateIndexBuffer(GfxDevice& device);
    void ReleaseIndexBuffer(GfxDevice& device);
    void ReleaseVertexBuffer(GfxDevice& device, int stream);
    void ReleaseBuffers(GfxDevice& device);
};

// Smooth area-weighted normals; positions and normals are strided float×3.
void CalculateVertexNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                            uint32_t vertexCount, uint32_t triangleCount, uint8_t* normals, uint32_t normalStride);

// The mesh's name for the same normals (uint32 triangles, float × 3 strides).
inline void CalculateNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                             uint32_t vertexCount, uint32_t triangleCount, uint8_t* normals, uint32_t normalStride)
{
    CalculateVertexNormals(positions, positionStride, triangles, vertexCount, triangleCount, normals, normalStride);
}
