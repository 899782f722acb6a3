/*
 * Declares the translation from engine codes to GL values, and the blend and stencil descriptions
 * together with their GL forms. Formats go through an index: a code is mapped to a position in the
 * format table, and the descriptor there holds everything an upload needs. Lookups that depend on
 * the context are const members reading arrays filled by BuildTranslation; the others are static
 * and need no object. ConvertBlendDesc and ConvertStencilDesc keep the original description inside
 * the converted state.
 */
#pragma once

// Engine enumerations to GL values. Built once per context from the level
// and the capabilities; the constant tables are shared. Lookups index
// without range checks: callers pass valid indices. 0xBEEFBEEF marks an
// item this context does not have.

// Texture dimension codes (kTexDim2D ...) are the shader system's.
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <cstdint>

struct GLESCapabilities;

const uint32_t kGLNotAvailable = 0xBEEFBEEFu;

// Separate bits, so one entry can carry several: depth with stencil is 8 + 16 = 24, and
// IsDepthStencilFormat asks for both.
enum GLFormatFlags : uint32_t
{
    kGLFormatCompressed = 1,
    kGLFormatETC2 = 2,
    kGLFormatStorage = 4,
    kGLFormatDepth = 8,
    kGLFormatStencil = 16,
    kGLFormatFloat = 32,
    kGLFormatHalf = 64,
    kGLFormatInteger = 128,
};

struct FormatDescGLES
{
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    uint32_t flags;
    // Numbered like the rows that Swizzle returns, for example 5 for three channels with red and
    // blue exchanged.
    uint32_t swizzle;
    // Bytes per pixel in plain formats, such as 8 for GL_RGBA16F, and bytes per block in formats
    // like DXT1 (8) and DXT5 (16).
    uint32_t blockSize;
};

enum : int
{
    // Valid indices run from 0 to 78. The ASTC loop in BuildTranslation writes up to the last one,
    // so this count and that loop change together.
    kGLFormatCount = 79,
    kGLTextureFormatMapCount = 62,
    kGLRenderTextureFormatMapCount = 23,
};

// Capability indices of the wrapper's enable cache.
enum GLCapabilityIndex : int
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDebugOutput = 2,
    kGLCapDebugOutputSync = 3,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapLineSmooth = 7,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapRasterizerDiscard = 11,
    kGLCapAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapSeamlessCube = 15,
    kGLCapProgramPointSize = 16,
    // May not exceed 32, because Enable and Disable shift 1u by the index to find the mask bit.
    kGLCapCount = 17,
};

// Buffer target indices.
enum GLBufferTargetIndex : int
{
    // BufferTargetFor picks out the first two values with a <= kGLBufferArray test, so they must
    // stay the lowest.
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferDispatchIndirect = 4,
    kGLBufferDrawIndirect = 5,
    kGLBufferUniform = 6,
    kGLBufferTransformFeedback = 7,
    kGLBufferStorage = 8,
    kGLBufferAtomicCounter = 9,
};

class GLTranslationGLES
{
public:
    void BuildTranslation(const GLESCapabilities& caps, int level);

    uint32_t TextureTarget(int dimension) const { return targets[dimension]; }
    uint32_t FramebufferTarget(int index) const { return targets[index]; }
    // The reference points into this object's table, so it lasts as long as the object, and a new
    // BuildTranslation changes what it shows.
    const FormatDescGLES& FormatDesc(uint32_t index) const { return formats[index]; }
    uint32_t TextureFormatIndex(int textureFormat, bool sRGB) const;
    const FormatDescGLES& TextureFormatDesc(int textureFormat, bool sRGB) const
    {
        return formats[TextureFormatIndex(textureFormat, sRGB)];
    }
    // All bits set for a format without an entry.
    uint32_t RenderTextureFormatIndex(int renderTextureFormat, bool sRGB) const;
    uint32_t DepthFormatIndex(int depthFormat) const { return depthFormatMap[depthFormat]; }
    uint32_t VertexType(int type) const { return vertexTypes[type]; }
    uint32_t BufferTarget(int index) const { return bufferTargets[index]; }
    uint32_t LabelKind(int kind) const { return labelKinds[kind]; }

    static uint32_t CompareFunction(int index);
    static uint32_t StencilOperation(int index);
    static uint32_t BlendFactor(int index);
    static uint32_t BlendEquation(int index);
    static uint32_t ShaderStage(int index);
    static uint32_t ShaderStageIndex(uint32_t glStage);
    static const char* ShaderStageName(int index);
    static uint32_t Topology(int index);
    static uint32_t DrawBuffer(int index);
    static uint32_t MinFilter(int filter, bool hasMipMaps);
    static uint32_t MagFilter(int filter);
    static uint32_t WrapMode(int wrap);
    static uint32_t BlitMask(int index);
    static uint32_t Capability(int index);
    static uint32_t AttributeClassKey(int attributeClass);
    static uint32_t AttributeComponentsKey(int components);
    static uint32_t AttributeTypeKey(int type);
    static uint32_t BarrierBits(int index);
    static uint32_t SRGBDecode(int index);
    static const uint32_t* Swizzle(int index);
    static uint32_t FormatIndexFromGL(uint32_t internalFormat);
    static uint32_t SRGBTwin(uint32_t formatIndex);
    static uint32_t BufferUsageHint(int usage);

private:
    uint32_t targets[7] = {};
    FormatDescGLES formats[kGLFormatCount] = {};
    uint32_t textureFormatMap[kGLTextureFormatMapCount] = {};
    uint32_t renderTextureFormatMap[kGLRenderTextureFormatMapCount] = {};
    uint32_t depthFormatMap[3] = {};
    uint32_t vertexTypes[5] = {};
    uint32_t bufferTargets[10] = {};
    uint32_t labelKinds[10] = {};
};

// Blend and stencil descriptions as the device keys them, and their GL form.
struct GLBlendTargetDesc
{
    // Eight single bytes, with reserved filling up the last one, so the key has no hidden padding.
    uint8_t writeMask, srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, reserved;
};
struct GLBlendDesc
{
    GLBlendTargetDesc targets[8];
    uint32_t flags; // bit 0 per-target blending, bit 1 alpha to coverage
};
// Eight targets of 8 bytes plus 4 bytes of flags make 68; a new field changes the key and stops
// the build here.
static_assert(sizeof(GLBlendDesc) == 68, "blend keys are 68 bytes");

struct GLBlendStateGLES
{
    GLBlendDesc desc;
    struct Target
    {
        uint16_t srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, equationClass;
    } targets[8];
    uint8_t blendEnabled;
};

struct GLStencilDesc
{
    uint8_t enabled, readMask, writeMask, reserved;
    uint8_t frontFunc, frontPass, frontFail, frontZFail;
    uint8_t backFunc, backPass, backFail, backZFail;
};
static_assert(sizeof(GLStencilDesc) == 12, "stencil keys are 12 bytes");

// ApplyStencilState recognises a state by its address, so the contents must not change while it is
// the current one.
struct GLStencilStateGLES
{
    GLStencilDesc desc;
    uint16_t frontFunc, frontPass, frontFail, frontZFail;
    uint16_t backFunc, backPass, backFail, backZFail;
};

void ConvertBlendDesc(const GLBlendDesc& desc, GLBlendStateGLES& out);
void ConvertStencilDesc(const GLStencilDesc& desc, GLStencilStateGLES& out);
