#pragma once

// Plain records that cross the graphics device interface. Their layouts are
// shared with the shader, texture and mesh code and with the devices; only
// the fields the device layer reads are fixed here.

#include <cstdint>

typedef uint32_t TextureID;
typedef uint32_t ComputeBufferID;
typedef void* ComputeProgramHandle;
typedef void* ComputeConstantBufferHandle;

// Renderer codes (the device's renderer field).
enum GfxDeviceRenderer : int
{
    kGfxRendererNone = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

enum GfxPrimitiveType : int
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Shader stage numbers; every per-stage list has six entries.
enum ShaderType : int
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Surface flag: the surface has no API objects (its platform creation failed).
enum : uint32_t
{
    kSurfaceNoAPIObjects = 0x40,
};

// Common header of every colour or depth render surface; the device's
// private fields follow it (GetRenderSurfaceStructSize reports the whole).
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    int32_t dim;
    uint16_t deviceValue;
    uint8_t colorSurface;
    uint8_t backBuffer;
};

enum : int
{
    kMaxSupportedRenderTargets = 8,
};

struct RenderSurfaceSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 1;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t loadFlags = 0;
    uint32_t storeFlags = 0;
};

// One draw of DrawBuffers.
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
};

// Vertex channels: 0 position, 1 normal, 2 colour, 3-6 texture coordinates
// 0-3, 7 tangent.
enum : int
{
    kVertexChannelCount = 8,
};

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

// 32 bytes, compared byte by byte: the key of vertex declarations.
struct VertexChannelLayout
{
    ChannelInfo channels[kVertexChannelCount];
};
static_assert(sizeof(VertexChannelLayout) == 32, "vertex declaration keys are 32 bytes");

// The 12-byte binding of one texture for a draw.
struct GfxTextureBinding
{
    int32_t unit = 0;
    int32_t sampler = 0;
    TextureID texture = 0;
};

// State descriptions; the device owns one state object per description.
struct GfxBlendState
{
    uint8_t renderTargetWriteMask = 0xF;
    uint8_t srcBlend = 1, dstBlend = 0, srcBlendAlpha = 1, dstBlendAlpha = 0;
    uint8_t blendOp = 0, blendOpAlpha = 0;
    uint8_t alphaToMask = 0;
};
struct GfxDepthState
{
    uint8_t depthWrite = 1;
    int8_t depthFunc = 4;
};
struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF, writeMask = 0xFF;
    uint8_t stencilFuncFront = 8, stencilPassOpFront = 0, stencilFailOpFront = 0, stencilZFailOpFront = 0;
    uint8_t stencilFuncBack = 8, stencilPassOpBack = 0, stencilFailOpBack = 0, stencilZFailOpBack = 0;
};
struct GfxRasterState
{
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

struct GfxTextureParams
{
    int32_t dimension = 2;
    int32_t filter = 1;
    int32_t wrap = 0;
    int32_t anisotropy = 1;
    float mipBias = 0.0f;
    bool hasMipMaps = false;
    uint32_t shadowCompare = 0;
    uint32_t sRGB = 0;
};

// Device buffer objects; a device links each live one into the list of its
// kind (RegisterBuffer).
class GfxBuffer
{
public:
    enum Kind : int
    {
        kVertexBuffer = 0,
        kIndexBuffer = 1,
    };
    explicit GfxBuffer(Kind kind) : m_Kind(kind) {}
    virtual ~GfxBuffer() = default;
    Kind GetKind() const { return m_Kind; }
    uint32_t GetSize() const { return m_Size; }
    void SetSize(uint32_t size) { m_Size = size; }

private:
    friend class GfxDevice;
    Kind m_Kind;
    uint32_t m_Size = 0;
    GfxBuffer* m_Prev = nullptr;
    GfxBuffer* m_Next = nullptr;
};
typedef GfxBuffer VertexBuffer;
typedef GfxBuffer IndexBuffer;

// One vertex stream of a draw: its buffer (may be none) and the bytes from
// one vertex to the next. The stride is the stream's own, not derived from
// the declaration, which only names the channels the shader reads.
struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
};

// A skinning pose buffer of a device that supports GPU skinning.
class GPUSkinPoseBuffer
{
public:
    virtual int GetBoneCount() const { return 0; }
    virtual ~GPUSkinPoseBuffer() = default;
};

class GpuProgram;
class GpuProgramParamSet;
class ShaderPropertySheet;
class ThreadSharedObject;
class DynamicVBO;
class ImageReference;
struct DynamicVBOChunkHandle;
struct GPUSkinningInfo;
struct GfxGeometryJobHeader;
struct GfxDynamicVBOGeometryJobHeader;
struct ComputeKernelDescription;
struct ComputeProgramResources;
struct GfxJobRecord;
struct CreateGpuProgramOutput;

// One uniform of a compute program: its type (0 float, 1 int, other
// unsigned), location and shape.
struct ComputeUniformParam
{
    int32_t nameId = -1;
    int32_t type = 0;
    int32_t location = -1;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};
