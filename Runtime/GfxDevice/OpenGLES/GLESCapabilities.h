#pragma once

// What the current OpenGL ES (or desktop GL) context can do, as detected at
// device start-up. The general part goes into GraphicsCaps; everything only
// the OpenGL ES layers read lives here. Cleared before each detection.

#include <cstdint>

class GLWrapperGLES;
struct GraphicsCaps;

// Context levels: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5-12 GL 3.2-4.5.
inline bool IsGLESLevel(int level)
{
    return level >= 1 && level <= 4;
}
inline bool IsDesktopGLLevel(int level)
{
    return level >= 5 && level <= 12;
}

struct GLESCapabilities
{
    int32_t level = 0;
    bool forceClamped = false;
    int32_t majorVersion = 0;
    int32_t glMajor = 0, glMinor = 0;
    int32_t copyBufferKind = 1;
    int32_t maxSamples = 1;

    // Renderer flags.
    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false, isNVIDIA = false,
         isAMD = false, isVivante = false, isLowEnd = false, isAdrenoDerived = false, isTileBased = false;

    bool hasStereo = false;
    bool hasDebugLabel = false;
    bool hasDebugKHR = false;    // never set: KHR debug entry points
    bool hasDebugOutput = false; // never set
    bool hasNVDepthNonLinear = false, hasNVCoverageSample = false;
    bool hasCompute = false;
    int32_t maxStorageBufferBindings = 0, maxAtomicCounterBindings = 0, maxRandomWriteTargets = 0;
    bool hasIndirectDraw = false;
    bool hasBaseVertex = false;
    bool hasMultisampledRenderToTexture = false;
    bool hasMultisample = false;
    bool hasSRGBDecode = false;
    bool hasSRGB = false;
    bool hasTextureMaxLevel = false;
    int32_t npotKind = 0;
    bool supportsImageEffects = false; // npotKind above 0
    bool hasTextureStorage = false;
    bool hasTextureStorageES2 = false;
    bool hasSparseTextures = false;
    int32_t swizzleKind = 0;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    bool hasCubeArrays = false;
    bool hasTextureCopy = false;
    uint32_t copyKindsMask = 0;
    bool hasHalfLinear = false, hasFloatLinear = false;
    bool isDesktopContext = false;
    bool hasSamplerObjects = false;
    bool hasInternalFormatQuery = false;
    int32_t maxTextureUnits = 0;
    bool hasVertexTextures = false;
    int32_t maxTextureSize = 0, maxCubeMapSize = 0, maxArrayLayers = 1;
    int32_t maxAnisotropy = 1;
    bool hasAnisotropy = false;
    int32_t backBufferRenderTextureFormat = 0;
    bool has3DAndArrays = false;
    bool adrenoDepthCubeWorkaround = false;
    bool hasDepthTextures = false;
    bool hasPackedDepthStencil = false;
    bool hasDepthStencilTextures = false;
    bool hasInvalidate = false;
    bool hasBlitFramebuffer = false;
    bool hasMultisampleResolve = false;
    bool hasScaledMultisampleBlit = false;
    bool desktopES2Workaround = false;
    bool hasMRT = false;
    int32_t maxRenderTargets = 1;
    bool has24BitDepth = false;
    bool hasReadFormatQuery = false;
    uint32_t readBlitFramebufferTarget = 0;
    bool hasES2CompatShaders = false;
    int32_t maxRenderbufferSize = 0;
    bool hasShadowSamplers = false;
    bool hasBufferMapping = false, hasBufferRangeMapping = false, hasBufferCopy = false;
    bool hasHalfVertexAttribs = false;
    bool hasES3Compat = false, hasES31Compat = false;
    bool hasHighPrecisionFragment = false;
    bool hasShaderTextureLOD = false;
    int32_t acceptedProgramTypes[10] = {};
    int32_t acceptedProgramTypeCount = 0;
    bool hasGeometryShaders = false, hasTessellation = false;
    int32_t maxTransformFeedbackBuffers = 0;
    bool hasGPUSkinning = false;
    int32_t maxVertexUniformComponents = 0;
    bool hasUniformBuffers = false;
    int32_t maxUniformBlockSize = 0, maxUniformBufferBindings = 0;
    bool hasInstancing = false;
    int32_t maxVertexAttributes = 0;
    bool maliWorkaround = false;
    bool hasIndependentBlend = false;
    bool hasBlendMinMax = false;
    bool hasAdvancedBlend = false, hasAdvancedBlendCoherent = false;
    bool hasTimerQuery = false, hasDisjointTimerQuery = false;
    bool hasProgramBinary = false;
    bool hasHalfTextures = false, hasFloatTextures = false, hasRGTextures = false;

    // Follow from the level.
    bool hasPolygonMode = false, hasTextureLODBias = false, hasFenceSync = false, hasProgramPointSize = false,
         hasVertexArrayObjects = false, hasTextureBaseLevel = false;
    // Stay false on every level.
    bool hasSRGBFramebufferControl = false, srgbWriteFollowsTarget = false, srgbWriteOffForClears = false,
         hasPersistentDynamicVBO = false, elementArrayRebindWorkaround = false, rebindUnchangedProgram = false,
         unbindAfterBufferUpdate = false, retrievableBinaries = false;
    // Load actions: invalidate on load and clear on load.
    bool invalidateOnLoad = false, clearOnLoad = false;
    bool hasRenderToMipLevels = false;
    bool hasClearDepthf = false;
    bool hasDrawBufferNone = false;

    // Texture formats (engine codes) the device samples directly.
    bool textureFormatSupport[64] = {};
    bool randomWriteFormats[23] = {};
};

GLESCapabilities& GetGLESCaps();

// Reads the context and fills both records; the level goes in as requested
// and comes back as settled.
void DetectGLESCapabilities(GLWrapperGLES& wrapper, GraphicsCaps& caps, int& level);
// Fills the render-texture-format table by rendering into each format.
void ProbeRenderTextureFormats(GLWrapperGLES& wrapper, GraphicsCaps& caps);
