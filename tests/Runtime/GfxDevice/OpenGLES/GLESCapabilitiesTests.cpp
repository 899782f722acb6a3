// Capability detection on Mesa's llvmpipe, field by field, at the two ES
// levels the device uses, and under the command-line switches.

#include "GLESTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"

using namespace glestest;

namespace
{
// Creates the device at a chosen level and compares the detected capabilities and the format
// translation with what Mesa is expected to give. The results are read from global records that
// are settled when MakeDevice runs, so switches must be set before it and values read after it.
class GLESCapabilitiesTest : public GLESDeviceTest
{
};

// Copies only the entries in use, so a comparison checks their number and their order as well as
// their values.
std::vector<int> AcceptedTypes()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return std::vector<int>(caps.gles.acceptedProgramTypes,
                            caps.gles.acceptedProgramTypes + caps.gles.acceptedProgramTypeCount);
}
} // namespace

TEST_F(GLESCapabilitiesTest, LevelsSettleTheShaderLevelProgramTypesAndCompute)
{
    // Instancing starts at level 2, and compute and indirect draws at level 3. Higher levels put
    // further program types behind type 4, whereas level 1 accepts only type 5.
    struct Case
    {
        int level, shaderLevel;
        std::vector<int> types;
        bool compute, instancing, indirect;
    } cases[] = {{1, 30, {5}, false, false, false},
                 {2, 40, {4}, false, true, false},
                 {3, 50, {4, 3}, true, true, true},
                 {4, 50, {4, 3, 2}, true, true, true}};
    for (const Case& c : cases)
    {
        MakeDevice(c.level);
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Confirms that the device really runs at the requested level; otherwise the row's other
        // values would be compared with the wrong one.
        EXPECT_EQ(GetGLESCaps().level, c.level);
        EXPECT_EQ(caps.graphicsShaderLevel, c.shaderLevel) << c.level;
        EXPECT_EQ(AcceptedTypes(), c.types) << c.level;
        EXPECT_EQ(caps.supportsComputeShaders, c.compute) << c.level;
        EXPECT_EQ(caps.hasInstancing, c.instancing) << c.level;
        EXPECT_EQ(caps.hasIndirectDraw, c.indirect) << c.level;
        EXPECT_FALSE(caps.hasGPUSkinning) << c.level;
    }
}

TEST_F(GLESCapabilitiesTest, LimitsAreClampedAndFormatsFollowTheExtensions)
{
    MakeDevice(2);
    const GLESCapabilities& c = GetGLESCaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(c.maxVertexAttributes, 15); // Mesa reports 16
    EXPECT_EQ(c.maxTextureUnits, 32);     // Mesa reports 192
    EXPECT_EQ(caps.maxTexUnits, 32);
    EXPECT_EQ(c.maxSamples, 4);
    EXPECT_TRUE(c.hasTextureStorage);
    EXPECT_TRUE(c.isPowerVR); // set whatever the renderer says
    EXPECT_TRUE(c.clearOnLoad);
    EXPECT_TRUE(c.hasBaseVertex);
    EXPECT_EQ(caps.driverVersionString, "Mesa");
    for (int s3tc : {10, 11, 12})
        EXPECT_TRUE(c.textureFormatSupport[s3tc]) << s3tc;
    for (int etc2 = 41; etc2 <= 47; ++etc2)
        EXPECT_TRUE(c.textureFormatSupport[etc2]) << etc2;
    for (int astc = 48; astc <= 59; ++astc)
        EXPECT_TRUE(c.textureFormatSupport[astc]) << astc;
    // These formats stay unsupported although isPowerVR is set, so format support does not follow
    // from that flag.
    for (int pvrtc = 30; pvrtc <= 33; ++pvrtc)
        EXPECT_FALSE(c.textureFormatSupport[pvrtc]) << pvrtc;
    EXPECT_FALSE(c.textureFormatSupport[35]);
    EXPECT_FALSE(c.textureFormatSupport[36]);
    // Rendering probes: half and float colour buffers exist on ES 3.
    EXPECT_TRUE(caps.renderTextureFormatSupport[2]);
    EXPECT_TRUE(caps.renderTextureFormatSupport[11]);
    EXPECT_FALSE(caps.renderTextureFormatSupport[10]);
}

TEST_F(GLESCapabilitiesTest, ForceClampedDropsExtensionFeatures)
{
    // Has to come before MakeDevice, which settles the capabilities with the switches in force.
    SetArguments({"-force-clamped"});
    MakeDevice(2);
    const GLESCapabilities& c = GetGLESCaps();
    EXPECT_TRUE(c.forceClamped);
    // Format 10 and base vertices are both available at this level without the switch, so their
    // absence here is the clamp's doing.
    EXPECT_FALSE(c.textureFormatSupport[10]);
    EXPECT_FALSE(c.hasBaseVertex);
    EXPECT_FALSE(c.hasAnisotropy);
    // Rules that ignore the clamp still read extensions.
    EXPECT_TRUE(c.hasFloatLinear);
    EXPECT_TRUE(c.hasMRT);
    EXPECT_STREQ(GfxDeviceGLES::GetContextLevelName(2), " <OpenGL ES 3.0 (no extensions)>");
}

TEST_F(GLESCapabilitiesTest, TranslationFollowsTheCapabilities)
{
    GfxDeviceGLES& d = MakeDevice(2);
    const GLTranslationGLES& t = d.Wrapper().Translation();
    EXPECT_EQ(t.TextureTarget(kTexDim3D), GLenum(GL_TEXTURE_3D));
    EXPECT_EQ(t.FramebufferTarget(0), GLenum(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(t.FormatDesc(2).internalFormat, GLenum(GL_SRGB8));
    // The true argument asks for the sRGB variant: format 34 leads to entry 56, whose GL format is
    // sRGB ETC2.
    EXPECT_EQ(t.TextureFormatIndex(34, true), 56u);
    EXPECT_EQ(t.FormatDesc(56).internalFormat, GLenum(GL_COMPRESSED_SRGB8_ETC2));
    // The way back is not an exact inverse. Entry 56 and entry 3 share this GL format, and the
    // lookup answers 3.
    EXPECT_EQ(GLTranslationGLES::FormatIndexFromGL(GL_COMPRESSED_SRGB8_ETC2), 3u);
    EXPECT_EQ(t.VertexType(1), GLenum(GL_HALF_FLOAT));
    // All bits set means that no entry exists, so a caller must test for it before using the
    // result as an index.
    EXPECT_EQ(t.RenderTextureFormatIndex(21, true), 0xFFFFFFFFu);
    // ETC1 blocks are 8 bytes, as ETC2 RGB blocks are, so copies between
    // them compare equal.
    EXPECT_EQ(t.FormatDesc(55).blockSize, 8u);
    EXPECT_EQ(t.FormatDesc(55).blockSize, t.FormatDesc(57).blockSize);
    // Entry 61 has blocks of another size, so a comparison by block size keeps it apart from the
    // two 8-byte formats.
    EXPECT_NE(t.FormatDesc(55).blockSize, t.FormatDesc(61).blockSize);
    // OpenGL ES has no quad primitive, so the lookup returns a marker that must not reach a draw
    // call.
    EXPECT_EQ(GLTranslationGLES::Topology(kPrimitiveQuads), kGLNotAvailable);
}
