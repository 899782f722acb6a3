#pragma once

// The process-wide graphics capabilities: what the current device can do.
// The devices fill it while they initialise; shaders, textures, render loops
// and scripts read it. Only the fields the device layer reads so far.

#include <cstdint>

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

    int32_t shaderLevel = 20;
    int32_t activeTier = 2;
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

    bool IsAcceptedGLSLProgramType(int type) const
    {
        for (int i = 0; i < gles.acceptedProgramTypeCount && i < 10; ++i)
            if (gles.acceptedProgramTypes[i] == type)
                return true;
        return false;
    }
};

GraphicsCaps& GetGraphicsCaps();
