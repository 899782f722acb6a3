/*
 * Checks the table of graphics limits and features and the decisions drawn from it. A fresh table
 * starts from low defaults, and finishing device start-up derives the rendering path flags and
 * calls the registered callbacks. A separate check turns renderer, colour space, level and version
 * into an error message, or an empty string when the device is accepted.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/GraphicsCapsChecks.h"

namespace
{
// Shared by the whole process, so tests compare it with an earlier reading instead of zero.
int g_ReadyCalls = 0;
void OnReady()
{
    ++g_ReadyCalls;
}
} // namespace

TEST(GraphicsCaps, ConstructorDefaults)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.graphicsShaderLevel, 20);
    EXPECT_EQ(caps.graphicsTier, 2);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxTextureArraySlices, 1);
    EXPECT_EQ(caps.maxMRTs, 1);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(caps.renderTextureFormatSupport[i], i == 7 || i == 9) << i;
    EXPECT_FALSE(caps.supportsSRGB);
    EXPECT_FALSE(caps.supportsComputeShaders);
    EXPECT_FALSE(caps.renderingPath2Supported);
    EXPECT_FALSE(caps.renderingPath3Supported);
    EXPECT_EQ(caps.openGLLevel, 0);
    EXPECT_EQ(caps.glVersionMajor, 0);
    EXPECT_TRUE(caps.rendererName.empty());
}

TEST(GraphicsCaps, RenderingPathTwoNeedsLevelFormatAndMemory)
{
    // The callback list is global; without the Unregister below, later tests that finish a device
    // would still call OnReady.
    GetGraphicsCapsReadyCallbacks().Register(&OnReady);
    GraphicsCaps caps;
    caps.graphicsShaderLevel = 30;
    caps.renderTextureFormatSupport[1] = true;
    caps.renderingPath3Supported = true;
    const int before = g_ReadyCalls;
    // One short of the 450 that passes next. Path 3 was set by hand above and is cleared by this
    // call as well.
    caps.FinishDeviceInitWithMemory(449);
    EXPECT_FALSE(caps.renderingPath2Supported);
    EXPECT_FALSE(caps.renderingPath3Supported);
    EXPECT_EQ(g_ReadyCalls, before + 1);
    caps.FinishDeviceInitWithMemory(450);
    EXPECT_TRUE(caps.renderingPath2Supported);
    // Zero does not count as too little memory: the path stays supported.
    caps.FinishDeviceInitWithMemory(0);
    EXPECT_TRUE(caps.renderingPath2Supported);
    caps.renderTextureFormatSupport[1] = false;
    // The flag is worked out afresh on each call, so losing format 1 clears it however much memory
    // there is.
    caps.FinishDeviceInitWithMemory(1000);
    EXPECT_FALSE(caps.renderingPath2Supported);
    GetGraphicsCapsReadyCallbacks().Unregister(&OnReady);

    caps.rendererName = "Mali";
    caps.deviceVersionString = "OpenGL ES 3.0";
    caps.ReleaseStrings();
    EXPECT_TRUE(caps.rendererName.empty());
    EXPECT_TRUE(caps.deviceVersionString.empty());
    EXPECT_EQ(caps.graphicsShaderLevel, 30);
}

TEST(GraphicsCaps, GpuSupportCheck)
{
    struct Case
    {
        int renderer, colorSpace, level, major, minor;
        bool srgb;
        const char* message;
    };
    // The colour-space check comes first: the first row also has too low a version, yet gets the
    // linear rendering message. Versions compare major before minor, so 2.9 fails a need for 3.0.
    // A version of 0.0 at level 2 gets its own message without numbers. Renderer 4 passes with
    // values that renderer 8 is refused for.
    const Case cases[] = {
        {8, 1, 1, 1, 1, false, "Your GPU (Adreno 999) or driver doesn't support linear rendering"},
        {4, 1, 1, 1, 1, false, ""},
        {16, 1, 0, 0, 0, true, ""},
        {16, 0, 0, 1, 0, false, ""},
        {11, 0, 3, 3, 0, true,
         "OpenGL ES 3.1 is required. Your GPU (Adreno 999) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 0, 4, 3, 1, true, ""},
        {8, 0, 1, 2, 0, false, ""},
        {8, 0, 1, 1, 1, false,
         "OpenGL ES 2.0 is required. Your GPU (Adreno 999) or OpenGL ES drivers only supports OpenGL 1.1"},
        {11, 0, 2, 0, 0, true, "Your GPU (Adreno 999) or driver doesn't support OpenGL ES 3"},
        {11, 0, 2, 2, 9, true,
         "OpenGL ES 3.0 is required. Your GPU (Adreno 999) or OpenGL ES drivers only supports OpenGL 2.9"},
        {17, 0, 6, 3, 1, true,
         "OpenGL 3.2 is required. Your GPU (Adreno 999) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 0, 6, 3, 2, true, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.rendererName = "Adreno 999";
        caps.supportsSRGB = c.srgb;
        caps.openGLLevel = c.level;
        caps.glVersionMajor = c.major;
        caps.glVersionMinor = c.minor;
        EXPECT_EQ(CheckGpuSupport(caps, c.renderer, c.colorSpace), c.message)
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}
