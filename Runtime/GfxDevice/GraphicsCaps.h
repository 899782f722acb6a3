#pragma once

// The process-wide graphics capabilities: what the current device can do.
// The devices fill it while they initialise; shaders, textures, render loops
// and scripts read it. Only the fields the device layer reads so far.

#include <cstdint>
#include <string>

struct GraphicsCapsGLES
{
    int32_t deviceLevel = 0;
    // GLSL program types the current context accepts.
    int32_t acceptedProgramTypes[10] = {};
    int32_t acceptedProgramTypeCount = 0;
};

struct GraphicsCaps
{
    GraphicsCaps() = default;

    // What the device reports; the first is the GPU name.
    std::string rendererName;
    std::string vendorName;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string deviceVersionString;

    int32_t graphicsShaderLevel = 20;
    int32_t graphicsTier = 2;
    uint32_t defaultChannelMask = 4;
    float videoMemoryMB = 16.0f;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexUnits = 8;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxTextureArraySlices = 1;
    int32_t maxMRTs = 1;
    bool usesOpenGLTextureCoords = false;
    bool usesReverseZ = false;
    bool hasClearLimitedToViewport = true;
    GraphicsCapsGLES gles;

    // One flag per render-texture format code 0-22; 7 (default) and 9
    // (default HDR) before a device says more.
    bool renderTextureFormatSupport[23] = {false, false, false, false, false, false, false, true,
                                           false, true,  false, false, false, false, false, false,
                                           false, false, false, false, false, false, false};
    bool supportsSRGB = false;
    bool supportsComputeShaders = false;
    // How far image effects (full-screen passes) run: 0 not at all; 2 on Metal.
    int32_t imageEffectSupportLevel = 0;
    // Draws of several instances in one call, and draws whose arguments come
    // from a compute buffer.
    bool hasInstancing = false;
    bool hasIndirectDraw = false;
    // Skinning by transform feedback; no shipped level turns it on.
    bool hasGPUSkinning = false;
    bool renderingPath2Supported = false;
    bool renderingPath3Supported = false;
    // 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5-12 OpenGL 3.2-4.5.
    int32_t openGLLevel = 0;
    int32_t glVersionMajor = 0;
    int32_t glVersionMinor = 0;

    // Blending the pass support check asks for.
    bool hasSeparateMRTBlend = false;
    bool hasSeparateAlphaBlend = true;
    bool hasBlendSub = true;
    bool hasBlendMinMax = true;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    // 0 without render textures; grab passes need it positive.
    int32_t renderTextureSupportLevel = 1;
    // Per GPU program.
    int32_t maxTexParams = 32;
    int32_t maxRandomWriteTargets = 8;

    // Textures and render textures.
    // Sides that are not powers of two: 0 none, 1 limited (no mipmaps, no
    // repeat wrapping), 2 full.
    int32_t npot = 2;
    bool compressedTexturesNeedPOT = false;
    // One flag per TextureFormat value 0-61.
    bool textureFormatSupport[62] = {false, true,  true, true, true, true, true, true, true, true, true, true,  true,
                                     true,  true,  true, true, true, true, true, true, true, true, true, true,  true,
                                     true,  true,  true, true, true, true, true, true, true, true, true, false, false,
                                     false, false, true, true, true, true, true, true, true, true, true, true,  true,
                                     true,  true,  true, true, true, true, true, true, true, true};
    bool randomWriteFormatSupport[23] = {};
    bool hasHalfFloatFiltering = true;
    bool hasFloatFiltering = true;
    bool hasDepthFiltering = true;
    bool hasNativeDepthTexture = true;
    bool hasNativeShadowMap = true;
    bool hasMultiSample = false;
    bool hasAutoMultiSampleResolve = false;
    // Sample counts a format supports: the bit of value n (1, 2, 4, 8) is set
    // when n samples are.
    uint32_t multiSampleMaskLinear[23] = {};
    uint32_t multiSampleMaskSRGB[23] = {};
    uint32_t depthMultiSampleMask[3] = {};
    bool hasMipMappedRenderTargets = true;
    bool hasVolumeMipMaps = false;
    bool hasNPOTRenderTextures = true;
    bool has3DTextures = true;
    bool has2DArrayTextures = false;
    bool hasCubeArrayTextures = false;
    bool rendersToCubemap = true;
    bool rendersToVolume = false;
    bool hasColorRenderTextureDepthSampling = false;
    // Texture row 0 is the bottom of the picture (OpenGL); Metal's is the top.
    bool textureOriginIsBottom = true;

    // Defined by the shader module, which installs them as the device's
    // capability hooks.
    void FinishDeviceInit();
    void FinishDeviceInitWithMemory(int systemMemoryMB);
    void ReleaseStrings();

    bool IsAcceptedGLSLProgramType(int type) const
    {
        for (int i = 0; i < gles.acceptedProgramTypeCount && i < 10; ++i)
            if (gles.acceptedProgramTypes[i] == type)
                return true;
        return false;
    }
};

GraphicsCaps& GetGraphicsCaps();
