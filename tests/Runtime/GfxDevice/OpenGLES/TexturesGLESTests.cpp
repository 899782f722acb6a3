// Texture storage and uploads on Mesa: mip clamps of the block formats,
// immutable storage, format fallbacks with their warnings, renderbuffers
// and render surfaces.

#include "GLESTestSupport.h"

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class TexturesGLESTest : public GLESDeviceTest
{
};

// Reads one texture parameter from the driver through plain GL calls, bypassing the wrapper's own
// records. It binds on the active unit and leaves texture 0 bound there. The result stays -1 if
// the query fails.
GLint TexParameter(GLWrapperGLES& w, GLuint name, GLenum target, GLenum parameter)
{
    GLint value = -1;
    w.gl.glBindTexture(target, name);
    w.gl.glGetTexParameteriv(target, parameter, &value);
    w.gl.glBindTexture(target, 0);
    return value;
}
} // namespace

TEST_F(TexturesGLESTest, BlockFormatsDoNotAllocateLevelsBelowTheirSmallestEdge)
{
    struct Case
    {
        // The size is not passed to the function under test, so the clamp works from the requested
        // count. For the first row, 9 levels less the four below 16 (8, 4, 2, 1) leave 5.
        uint32_t format;
        int dimension, requested, allocated;
    } cases[] = {
        {49, kTexDim2D, 9, 5},   // PVRTC 2 bpp at 256: down to 16
        {51, kTexDim2D, 9, 6},   // PVRTC 4 bpp: down to 8
        {51, kTexDimCube, 9, 5}, // ... 16 as a cube
        {61, kTexDim2D, 7, 5},   // ETC2 at 64: down to 4
        {38, kTexDim2D, 7, 7},   // DXT keeps every level
        {3, kTexDim2D, 1, 1},
    };
    for (const Case& c : cases)
    {
        // The first case makes the device and the later ones reuse it.
        GfxDeviceGLES& d = device != nullptr ? *device : MakeDevice();
        const uint32_t flags = d.Wrapper().Translation().FormatDesc(c.format).flags;
        EXPECT_EQ(GLWrapperGLES::ClampedMipCount(c.format, flags, c.dimension, c.requested), c.allocated) << c.format;
    }
}

TEST_F(TexturesGLESTest, EtcStorageReportsFiveLevelsAndIsNotReallocated)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    const uint32_t etc2 = w.Translation().TextureFormatIndex(47, false);
    // Seven levels are asked for, 64 down to 1, and five are expected: 64, 32, 16, 8 and 4. Levels
    // count from 0, so the maximum level reads back as 4.
    const uint32_t name = w.CreateTexture(kTexDim2D, etc2, 7, 64, 64, 1);
    EXPECT_EQ(TexParameter(w, name, GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 4);
    EXPECT_EQ(TexParameter(w, name, GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT), 1);
    // Installed after the creation, so that the trace holds just the calls of the second
    // allocation.
    InstallTracer(w.gl);
    // GL raises an error when storage is given again to an immutable texture. The call must
    // therefore return the existing level count without reaching glTexStorage2D.
    EXPECT_EQ(w.AllocateTextureStorage(name, kTexDim2D, etc2, 7, 64, 64, 1), 5);
    EXPECT_EQ(CallCount(kSlot_glTexStorage2D), 0);
    // DeleteTextureObject overwrites the name it is given with the deleted marker, so it needs a
    // variable that can change.
    uint32_t deleted = name;
    w.DeleteTextureObject(deleted);
    EXPECT_EQ(deleted, kGLDeletedName);
}

TEST_F(TexturesGLESTest, DeletingATextureUnbindsItFromEveryUnitAndKeepsTheActiveOne)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    uint32_t name = w.CreateTexture(kTexDim2D, 3, 1, 4, 4, 1);
    w.BindTextureOnUnit(0, name, kTexDim2D);
    w.BindTextureOnUnit(3, name, kTexDim2D);
    // Unit 5 holds none of the bindings. Unbinding from units 0 and 3 means switching units, and
    // the deletion has to come back to 5 afterwards.
    w.SetActiveTextureUnit(5);
    w.DeleteTextureObject(name);
    EXPECT_EQ(w.GetUnitTexture(0), 0u);
    EXPECT_EQ(w.GetUnitTexture(3), 0u);
    GLint active = 0;
    // Asks the driver itself, since the wrapper's record could agree with the test while the real
    // active unit differs.
    w.gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 5);
}

TEST_F(TexturesGLESTest, UnsupportedCompressedDataUploadsAsRGBA32WithItsWarning)
{
    GfxDeviceGLES& d = MakeDevice();
    const TextureID id = d.CreateTextureID();
    // Half a byte per pixel gives 512 bytes of compressed data.
    std::vector<uint8_t> pvrtc(32 * 32 / 2, 0x55); // 4 bpp, 32x32
    ConsoleCapture console;
    d.UploadTexture2D(id, kTexDim2D, pvrtc.data(), int(pvrtc.size()), 32, 32, 33, 1, 0, 0, 0);
    EXPECT_NE(console.text().find("WARNING: PVRTC texture format is not supported, decompressing texture\n"),
              std::string::npos);
    const TextureRecordGLES* record = FindTextureRecordGLES(id);
    ASSERT_NE(record, nullptr);
    // The fallback is format 4, so the record must carry that format's index and the upload must
    // grow from 512 to 4096 bytes.
    EXPECT_EQ(d.ChooseUploadFormat(33), 4);
    EXPECT_EQ(record->formatIndex, d.Wrapper().Translation().TextureFormatIndex(4, false));
    EXPECT_EQ(d.LastUploadBytes(), size_t(32 * 32 * 4));
    // The answer for format 24 depends on the driver: kept where supported, otherwise replaced by
    // 17. The test accepts whichever one the capability table calls for.
    EXPECT_EQ(d.ChooseUploadFormat(24), GetGLESCaps().textureFormatSupport[24] ? 24 : 17);
    d.DeleteTexture(id);
    EXPECT_EQ(FindTextureRecordGLES(id), nullptr);
}

TEST_F(TexturesGLESTest, UploadsConvertSwizzledFormatsAndRefuseShortData)
{
    GfxDeviceGLES& d = MakeDevice();
    const TextureID id = d.CreateTextureID();
    const uint8_t argb[4] = {40, 10, 20, 30}; // A, R, G, B
    // A single pixel is enough to see the channel order. Uploaded unconverted, its first byte
    // would read back as red = 40 instead of 10.
    d.UploadTexture2D(id, kTexDim2D, argb, 4, 1, 1, 5, 1, 0, 0, 0);
    EXPECT_EQ(d.LastUploadBytes(), 4u);
    // Read it back through a framebuffer.
    GLWrapperGLES& w = d.Wrapper();
    GLuint fb = 0;
    w.gl.glGenFramebuffers(1, &fb);
    w.gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
    // ES has no call that reads a texture back directly, so the texture is attached to a
    // framebuffer and read from there.
    w.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetGLTextureName(id), 0);
    uint8_t pixel[4] = {};
    w.gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[3], 40);
    w.gl.glDeleteFramebuffers(1, &fb);
    // The plain GL calls changed the framebuffer binding behind the device's back, so its cached
    // state has to be dropped before it is used again.
    d.InvalidateState();

    LogCapture log;
    const TextureID small = d.CreateTextureID();
    // A 4x4 texture at 4 bytes a pixel needs 64 bytes and gets 4. The refusal must leave no record
    // and log exactly one message.
    d.UploadTexture2D(small, kTexDim2D, argb, 4, 4, 4, 4, 1, 0, 0, 0);
    EXPECT_EQ(FindTextureRecordGLES(small), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    d.DeleteTexture(id);
}

TEST_F(TexturesGLESTest, SparseSizesMustBeTileMultiples)
{
    GfxDeviceGLES& d = MakeDevice();
    // Both start at 0, so reading 1 afterwards proves the call wrote them. Any size, 100 included,
    // is a multiple of a 1x1 tile.
    int tileWidth = 0, tileHeight = 0;
    // llvmpipe has no sparse textures: a 1x1 tile answer.
    d.CreateSparseTexture(d.CreateTextureID(), 100, 128, 4, 1, 0, tileWidth, tileHeight);
    EXPECT_EQ(tileWidth, 1);
    EXPECT_EQ(tileHeight, 1);
}

TEST_F(TexturesGLESTest, RenderSurfacesGetStorageOrRenderbuffers)
{
    GfxDeviceGLES& d = MakeDevice();
    const TextureID id = d.CreateTextureID();
    // A colour surface with a texture id must get real storage and a texture record, whereas the
    // depth surface below passes id 0 and must get a renderbuffer.
    RenderSurfaceBase* color = d.CreateRenderColorSurface(id, 16, 8, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->flags & kSurfaceNoAPIObjects, 0u);
    const TextureRecordGLES* record = FindTextureRecordGLES(id);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->glName, 0u);
    EXPECT_EQ(record->width, 16);
    RenderSurfaceBase* depth = d.CreateRenderDepthSurface(0, 16, 8, 4, kTexDim2D, 2, 0);
    RenderSurfaceRecordGLES* gdepth = static_cast<RenderSurfaceRecordGLES*>(depth);
    EXPECT_NE(gdepth->renderbuffer, 0u);
    EXPECT_EQ(gdepth->samples, 4);
    EXPECT_EQ(gdepth->stencilRenderbuffer, 0u); // packed depth-stencil
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
    // Destroying the surface also removes the record of its texture. The pointer fetched earlier
    // must not be used any more, so the id is looked up again.
    EXPECT_EQ(FindTextureRecordGLES(id), nullptr);
}

TEST_F(TexturesGLESTest, AnAliasedSurfaceReleasesOnlyItsOwnRecord)
{
    GfxDeviceGLES& d = MakeDevice();
    const TextureID source = d.CreateTextureID();
    RenderSurfaceBase* owner = d.CreateRenderColorSurface(source, 4, 4, 1, 1, kTexDim2D, 0, 0);
    const TextureID alias = d.CreateTextureID();
    // The flag makes the surface without a texture of its own; its id gets a GL name through the
    // aliasing below.
    RenderSurfaceBase* aliased = d.CreateRenderColorSurface(alias, 4, 4, 1, 1, kTexDim2D, 0, kSurfaceFlagNoTexture);
    d.AliasTextureToRenderSurface(aliased, source);
    EXPECT_EQ(GetGLTextureName(alias), GetGLTextureName(source));
    const uint32_t glName = GetGLTextureName(source);
    RenderSurfaceRecordGLES* a = static_cast<RenderSurfaceRecordGLES*>(aliased);
    // One reference each for the owner and the alias; the GL texture has to live until both are
    // gone.
    ASSERT_EQ(a->refCount->load(), 2);
    // Releasing the alias drops its record but must leave the shared GL texture to the owner. The
    // full destroy that follows on the same surface must not release it a second time.
    d.DestroyRenderSurfacePlatform(aliased);
    EXPECT_EQ(FindTextureRecordGLES(alias), nullptr);
    EXPECT_EQ(GetGLTextureName(source), glName);
    d.DestroyRenderSurface(aliased);
    EXPECT_EQ(GetGLTextureName(source), glName);
    // Asks the driver, because a record could still show the name of a texture that had been
    // deleted.
    EXPECT_TRUE(glIsTexture(glName));
    d.DestroyRenderSurface(owner);
}

TEST_F(TexturesGLESTest, ParametersBeforeUploadAndDeletedTexturesOnUnits)
{
    GfxDeviceGLES& d = MakeDevice();
    // Trilinear without mip maps samples bilinearly; the texture is made.
    const TextureID id = d.CreateTextureID();
    GfxTextureParams params;
    params.filter = 2;
    params.hasMipMaps = false;
    d.SetTextureParams(id, params);
    ASSERT_NE(GetGLTextureName(id), 0u);
    GLint minFilter = 0;
    // The query reads whatever is bound to the active unit, so it relies on SetTextureParams
    // leaving the texture bound there.
    d.Wrapper().gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR);
    params.dimension = 1;
    d.SetTextureParams(d.CreateTextureID(), params);

    // Bound on units 0 and 3, then deleted: both unit records forget it.
    const GfxTextureBinding bindings[2] = {{0, -1, id}, {3, -1, id}};
    d.SetTextures(kShaderFragment, 2, bindings);
    d.DeleteTexture(id);
    // GL may hand out a deleted name again. A unit that still remembered the old name could take a
    // new texture for one already bound, hence the marker.
    EXPECT_EQ(d.State().units[0].texture, kGLDeletedName);
    EXPECT_EQ(d.State().units[3].texture, kGLDeletedName);
    EXPECT_EQ(d.State().units[3].samplerMode, 4u);
    // An id never uploaded binds texture 0 with the 2D target.
    const GfxTextureBinding unknown = {1, -1, 424242};
    // The lookup of an unknown id must end in a real bind of 0, so the unit does not keep sampling
    // an earlier texture.
    d.SetTextures(kShaderFragment, 1, &unknown);
    EXPECT_EQ(d.State().units[1].texture, 0u);
    EXPECT_EQ(d.State().units[1].dimension, uint32_t(kTexDim2D));
}

TEST_F(TexturesGLESTest, RenderTargetChangesCountOncePerDistinctTarget)
{
    GfxDeviceGLES& d = MakeDevice();
    RenderSurfaceBase* color = d.CreateRenderColorSurface(d.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    // Work done while making the device may already have counted, so the checks compare with this
    // starting value.
    const int before = d.GetFrameStats().renderTargetChanges;
    d.SetRenderTargets(setup);
    // Setting the same target again must not count; going back to the default target below does.
    d.SetRenderTargets(setup);
    EXPECT_EQ(d.GetFrameStats().renderTargetChanges, before + 1);
    d.SetRenderTargets(RenderSurfaceSetup{});
    EXPECT_EQ(d.GetFrameStats().renderTargetChanges, before + 2);
    d.DestroyRenderSurface(color);
}
