// Shader diagnostics and the blit program: its generated sources (checked
// by glslangValidator, the reference compiler), and exact copies on Mesa.

#include "GLESTestSupport.h"

#include <fstream>
#include <unistd.h>

#include "Runtime/GfxDevice/OpenGLES/BlitProgramGLES.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// The tests work at two levels. The shader text that BlitProgramGLES generates goes to an external
// compiler, while the other tests run on a device from MakeDevice and judge it by captured log
// text or by pixels read back after a blit. The blit program is reached through the current
// framebuffer cache, so a device has to exist before it is asked for.
class BlitProgramGLESTest : public GLESDeviceTest
{
};

// Writes the source to a file in a fresh temporary directory, runs glslangValidator on it and
// returns the status of that command, 0 for a pass. The stage becomes the file extension, from
// which the validator picks the shader stage, so it has to be one the tool knows, such as vert or
// frag. If no directory can be made the result is -1, which fails the caller's comparison with 0.
int Validate(const std::string& source, const char* stage)
{
    char dir[] = "/tmp/zz-blitXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return -1;
    const std::string path = std::string(dir) + "/blit." + stage;
    // The unnamed stream dies at the end of this statement, which flushes and closes the file
    // before the validator opens it.
    std::ofstream(path) << source;
    const std::string command = "glslangValidator " + path + " > " + dir + "/out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream out(std::string(dir) + "/out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    // The validator's output is already in text by now, so the directory can go before the status
    // is looked at, on failure as well as on success.
    std::system((std::string("rm -rf ") + dir).c_str());
    if (status != 0)
        ADD_FAILURE() << text << "\n" << source;
    return status;
}
} // namespace

TEST_F(BlitProgramGLESTest, SourcesOfEveryESLevelPassTheReferenceCompiler)
{
    // Without the tool every later check would fail for a reason unrelated to the shaders, so the
    // test stops here.
    ASSERT_EQ(std::system("glslangValidator --version > /dev/null 2>&1"), 0) << "glslang-tools missing";
    // Each level gives one vertex source and four fragment sources, from two alpha modes times
    // sRGB on or off, which makes 20 compiler runs.
    for (int level = 1; level <= 4; ++level)
    {
        EXPECT_EQ(Validate(BlitProgramGLES::VertexSource(level), "vert"), 0) << level;
        for (int alpha : {0, 1})
            for (bool srgb : {false, true})
                EXPECT_EQ(Validate(BlitProgramGLES::FragmentSource(level, alpha, srgb), "frag"), 0) << level;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // #version line has to come first in a shader, which is why its exact place matters for level
    // 3.
    EXPECT_EQ(BlitProgramGLES::VertexSource(1).rfind("\n#define ATTRIBUTE_IN attribute\n", 0), 0u);
    EXPECT_EQ(BlitProgramGLES::VertexSource(3).rfind("#version 300 es\n", 0), 0u);
    const std::string srgb = BlitProgramGLES::FragmentSource(2, 1, true);
    EXPECT_NE(srgb.find("vec4(LinearToSRGB(c.rgb), c.a)"), std::string::npos);
    EXPECT_NE(srgb.find("vec3 LinearToSRGB(vec3 c)"), std::string::npos);
    EXPECT_NE(BlitProgramGLES::FragmentSource(2, 0, false).find("FRAG_COLOR = vec4(c.rgb, 1.0);"), std::string::npos);
}

TEST_F(BlitProgramGLESTest, CompileAndLinkFailuresAreReported)
{
    GfxDeviceGLES& d = MakeDevice();
    GLWrapperGLES& w = d.Wrapper();
    ConsoleCapture console;
    uint32_t shader = w.CompileShader(0, "#version 300 es\nvoid main() { undefined_thing(); }\n");
    EXPECT_FALSE(w.CheckShader(shader));
    EXPECT_EQ(shader, kGLDeletedName);
    const std::string& text = console.text();
    const size_t header = text.find("-------- Shader compilation failed\n");
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_NE(text.find("void main() { undefined_thing(); }\n", header), std::string::npos);
    EXPECT_NE(text.find("-------- failed compiling:\nvertex shader\n", header), std::string::npos);
    // The echoed source also contains undefined_thing, so the search starts at the stage line that
    // follows it. What it finds there is the compiler's own message.
    EXPECT_NE(text.find("undefined_thing", text.find("vertex shader\n", header)), std::string::npos);

    LogCapture log;
    uint32_t vertex = w.CompileShader(0, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
    // The vertex shader is valid, but an ES program that draws also needs a fragment shader, so
    // the failure comes from the link and not from a compile.
    uint32_t program = w.CreateProgram(vertex, 0, 0, 0, 0);
    w.LinkProgram(program);
    // The program is made current before it is checked, so the test can see that a failed check
    // leaves 0 as the current program and not a deleted name.
    w.UseProgram(program, false);
    EXPECT_FALSE(w.CheckProgram(program));
    EXPECT_EQ(program, kGLDeletedName);
    EXPECT_EQ(w.GetProgram(), 0u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind("-------- GLSL link", 0), 0u);
    w.DeleteShader(vertex);
}

TEST_F(BlitProgramGLESTest, ATwoByTwoTextureBlitsBackExactly)
{
    GfxDeviceGLES& d = MakeDevice();
    const TextureID source = d.CreateTextureID();
    // Rows bottom-up as GL stores them: [B, W] at the bottom, [R, G] on top.
    const uint8_t pixels[16] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    d.UploadTexture2D(source, kTexDim2D, pixels, 16, 2, 2, 4, 1, 0, 0, 0);
    GfxTextureParams params;
    params.filter = 0;
    params.wrap = 1;
    d.SetTextureParams(source, params);
    const TextureID target = d.CreateTextureID();
    RenderSurfaceBase* color = d.CreateRenderColorSurface(target, 2, 2, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    d.SetRenderTargets(setup);
    // Source, target and viewport are all 2 by 2, so each pixel samples the centre of one texel
    // and the bytes can be compared without a tolerance.
    d.SetViewport(RectInt{0, 0, 2, 2});
    BlitProgramGLES& blit = d.GetCurrentFramebufferCache()->GetBlitProgram();
    ASSERT_NE(blit.Program(), 0u);
    blit.Blit(d, source);
    uint8_t back[16] = {};
    ASSERT_TRUE(d.ReadPixels(0, 0, 2, 2, back));
    // The read-back is bottom-up like the upload. A blit that flipped the image would put red and
    // green in the first eight bytes and fail here.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], pixels[i]) << i;
    d.SetRenderTargets(RenderSurfaceSetup{});
    d.DestroyRenderSurface(color);
    d.DeleteTexture(source);
}

TEST_F(BlitProgramGLESTest, RegionBlitsTransformCoordinatesAndRestoreTheViewport)
{
    float uv[4];
    // The first two results are the offset, 50/200 and 25/100, and the last two the scale, 100/200
    // and 50/100.
    BlitProgramGLES::RegionTransform(200, 100, RectInt{50, 25, 100, 50}, uv);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
    EXPECT_FLOAT_EQ(uv[2], 0.5f);
    EXPECT_FLOAT_EQ(uv[3], 0.5f);

    GfxDeviceGLES& d = MakeDevice();
    const TextureID source = d.CreateTextureID();
    std::vector<uint8_t> red(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    d.UploadTexture2D(source, kTexDim2D, red.data(), int(red.size()), 4, 4, 4, 1, 0, 0, 0);
    d.BeginFrame();
    const float black[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor, black, 1.0f, 0);
    // This rectangle differs from the 5 by 5 destination, so a blit that left its own viewport
    // behind would be noticed.
    d.SetViewport(RectInt{0, 0, 64, 64});
    d.SetScissorRect(RectInt{0, 0, 64, 64});
    BlitProgramGLES& blit = d.GetCurrentFramebufferCache()->GetBlitProgram();
    blit.BlitRegion(d, 4, 4, source, RectInt{0, 0, 4, 4}, RectInt{10, 10, 5, 5});
    EXPECT_TRUE(d.GetViewport() == (RectInt{0, 0, 64, 64}));
    EXPECT_TRUE(d.IsScissorEnabled());
    uint8_t inside[4] = {}, outside[4] = {};
    // The destination covers pixels 10 to 14 on both axes: 12 lies inside and must be red, 20 lies
    // outside and must keep the black clear.
    d.ReadPixels(12, 12, 1, 1, inside);
    d.ReadPixels(20, 20, 1, 1, outside);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(outside[0], 0);
    d.DeleteTexture(source);
}
