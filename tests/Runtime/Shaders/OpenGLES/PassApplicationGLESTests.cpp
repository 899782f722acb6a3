// Passes whose programs are combined GLSL ES texts, applied through the
// OpenGL ES device on Mesa and read back as pixels: a working variant draws
// with the material's colour, keywords pick the variant, and a pass whose
// only variant does not compile draws the error shader's magenta.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

using namespace ShaderLab;

namespace
{
// A combined text whose fragment stage writes `color` (a GLSL expression).
std::string ProgramText(const std::string& color)
{
    return "#version 300 es\n"
           "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
           "void main() { gl_Position = _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform mediump vec4 _Color;\nout mediump vec4 c;\n"
           "void main() { c = " +
           color + "; }\n#endif\n";
}

// At namespace scope because the service lambda in SetUp captures nothing. A test that needs an
// error shader allocates it, and TearDown deletes it; until then the service returns null.
RuntimeShader* g_Error = nullptr;
// Declared early because MakePass calls it ahead of its definition.
void MakeOpaque(Pass* pass);

// Works below the material level: passes are assembled by hand and applied with a bare property
// sheet, with no Shader object involved. Keywords come from the fixture's context, which a test
// changes between draws.
class PassGLESTest : public testing::Test
{
protected:
    // Set once for the suite, before the first test brings up the display, since Mesa reads it at
    // that point.
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
    void SetUp() override
    {
        ASSERT_TRUE(EglDisplayAvailable());
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        ErrorShaderServices services;
        services.getErrorRuntimeShader = [] { return g_Error; };
        // No Shader object exists in these tests, so the two queue callbacks have nothing to act
        // on and do nothing.
        services.queueSupportRecheck = [](Shader*) {};
        services.queueResetToError = [](Shader*) {};
        SetErrorShaderServices(services);

        device->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        device->SetViewport(RectInt{0, 0, width, height});
        const float black[4] = {0, 0, 0, 1};
        // The clear happens once per test and not once per draw. Later draws paint over earlier
        // ones, which works because the triangle covers the viewport and MakeOpaque replaces the
        // old colour.
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        const float positions[9] = {-1, -1, 0, -1, 3, 0, 3, -1, 0};
        triangle = device->CreateVertexBuffer();
        device->UpdateBuffer(triangle, 0, 0, sizeof(positions), positions, 0);
    }
    void TearDown() override
    {
        // Passes and the error shader go while the device is still installed, because their GPU
        // programs belong to it. The device is deleted last.
        for (Pass* p : passes)
            p->Release();
        passes.clear();
        delete g_Error;
        g_Error = nullptr;
        SetErrorShaderServices(ErrorShaderServices());
        if (device != nullptr)
            device->DeleteBuffer(triangle);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }
    // A pass whose vertex program holds the variants; the fragment slot
    // names the same texts, as the OpenGL ES device binds the vertex entry.
    Pass* MakePass(const std::vector<std::pair<std::string, ShaderKeywordMask>>& variants)
    {
        Pass* pass = CreatePass();
        for (int stage : {1, 2})
        {
            // Each stage gets its own Program with its own SubProgram objects, although the texts
            // are the same.
            Program* program = CreateProgram(stage);
            for (const auto& v : variants)
                program->AddSubProgram(new SubProgram("Test/UnlitColor", kGpuProgramGLES3, v.first.data(),
                                                      v.first.size(), nullptr, v.second));
            pass->state.SetProgram(stage, program);
            // SetProgram keeps a reference of its own, so the one from CreateProgram is dropped
            // here; without this the program would outlive its pass.
            program->ReleaseReference();
        }
        MakeOpaque(pass);
        // Key 0 stands for a pass whose states depend on no property, and DrawWith applies the
        // pass with that key. MakeOpaque runs before this so that the blend values are in place
        // when the entry is added.
        pass->state.AddStateKey(0, nullptr, nullptr);
        // The list holds the reference from CreatePass until TearDown releases it.
        passes.push_back(pass);
        return pass;
    }
    // Applies the pass with `material`, draws the triangle and reads the
    // middle pixel.
    uint32_t DrawWith(Pass* pass, const ShaderPropertySheet* material)
    {
        SubProgram* out[6] = {};
        // The shader argument is null, so callbacks and messages on this path have no Shader to
        // work with.
        pass->ApplyPass(0, material, context, nullptr, 0, nullptr, out);
        VertexChannelLayout layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        DrawBuffersRange range;
        range.vertexCount = 3;
        const VertexStreamSource positionStream{triangle, 12};
        device->DrawBuffers(nullptr, &positionStream, 1, &range, 1, device->GetVertexDeclaration(layout));
        uint8_t rgba[4] = {};
        EXPECT_TRUE(device->ReadPixels(width / 2, height / 2, 1, 1, rgba));
        // Red ends up in the top byte: bytes 00 FF 00 FF give 0x00FF00FF. The casts keep the shift
        // by 24 out of signed int.
        return uint32_t(rgba[0]) << 24 | uint32_t(rgba[1]) << 16 | uint32_t(rgba[2]) << 8 | rgba[3];
    }

    GfxDeviceGLES* device = nullptr;
    GfxBuffer* triangle = nullptr;
    // Carries the enabled keywords from one draw to the next; a test that sets them keeps them
    // until it sets them again.
    ShaderPassContext context;
    std::vector<Pass*> passes;
    int width = 0, height = 0;
};

// An empty list gives the mask of a variant that needs no keyword.
ShaderKeywordMask Mask(std::initializer_list<const char*> names)
{
    ShaderKeywordMask m;
    for (const char* n : names)
        m.Enable(ShaderKeywordRegistry::GetOrCreate(n));
    return m;
}
// Writes every channel, blends One/Zero.
void MakeOpaque(Pass* pass)
{
    RTBlendValues& blend = pass->state.rtBlend[0];
    // 15 sets the four low bits, one for each colour channel.
    blend.colMask.val = 15;
    // The destination factors are left at their defaults, so the source colour replaces what is in
    // the target.
    blend.srcBlend.val = 1;
    blend.srcBlendAlpha.val = 1;
}
} // namespace

TEST_F(PassGLESTest, MaterialColourAndKeywordVariantsDraw)
{
    Pass* pass =
        MakePass({{ProgramText("_Color"), Mask({})}, {ProgramText("vec4(0.0, 1.0, 0.0, 1.0)"), Mask({"_EMISSION"})}});
    ShaderPropertySheet material;
    const float red[4] = {1, 0, 0, 1};
    material.SetVector(FastPropertyName("_Color").index, red);
    EXPECT_EQ(DrawWith(pass, &material), 0xFF0000FFu);
    // The keyword goes into the context and not the property sheet. The sheet still holds red, so
    // green has to come from the second variant.
    context.keywords = Mask({"_EMISSION"});
    EXPECT_EQ(DrawWith(pass, &material), 0x00FF00FFu);
}

TEST_F(PassGLESTest, BrokenVariantGivesWayAndABrokenOnlyVariantDrawsTheErrorShader)
{
    // The error shader: one pass drawing magenta.
    g_Error = new RuntimeShader;
    SubShader* errorSub = new SubShader;
    Pass* errorPass = CreatePass();
    for (int stage : {1, 2})
    {
        Program* program = CreateProgram(stage);
        const std::string text = ProgramText("vec4(1.0, 0.0, 1.0, 1.0)");
        program->AddSubProgram(
            new SubProgram("Hidden/Error", kGpuProgramGLES3, text.data(), text.size(), nullptr, ShaderKeywordMask()));
        errorPass->state.SetProgram(stage, program);
        program->ReleaseReference();
    }
    MakeOpaque(errorPass);
    errorPass->state.AddStateKey(0, nullptr, nullptr);
    // The sub-shader takes the pass over, and the runtime shader takes the sub-shader. That is why
    // errorPass is not added to `passes`: deleting g_Error frees it, and a second release would be
    // one too many.
    errorSub->AddPass(errorPass);
    g_Error->AddSubShader(errorSub);

    const std::string broken = "#version 300 es\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n"
                               "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    ShaderPropertySheet material;
    const float blue[4] = {0, 0, 1, 1};
    material.SetVector(FastPropertyName("_Color").index, blue);
    context.keywords = Mask({"_BROKEN"});
    // An error shader is installed already, so a blue pixel shows that the plain variant was
    // preferred to it.
    Pass* mixed = MakePass({{ProgramText("_Color"), Mask({})}, {broken, Mask({"_BROKEN"})}});
    EXPECT_EQ(DrawWith(mixed, &material), 0x0000FFFFu);
    // The context still asks for _BROKEN. The single variant has no keywords but is the best there
    // is, so it is tried, fails and leaves nothing to fall back on.
    Pass* only = MakePass({{broken, Mask({})}});
    EXPECT_EQ(DrawWith(only, &material), 0xFF00FFFFu);
    // The failure is remembered on the pass itself and not just in the pixel drawn.
    EXPECT_TRUE(only->state.unsupported);
}

TEST_F(PassGLESTest, BlobEntryOfGlslEsTextDrawsThroughApplyPass)
{
    BlobEntryDesc desc;
    desc.programType = kGpuProgramGLES3;
    const std::string text = ProgramText("_Color");
    desc.code.assign(text.begin(), text.end());
    const std::vector<uint8_t> entry = BuildBlobEntry(desc);
    // Parse takes a begin and an end pointer and returns an object that the caller owns, hence the
    // unique_ptr.
    std::unique_ptr<SerializedSubProgram> parsed(ShaderBlobEntry::Parse(entry.data(), entry.data() + entry.size()));
    // The checks below dereference the result, so a failed parse has to stop the test here.
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->m_GpuProgramType, kGpuProgramGLES3);

    Pass* pass = CreatePass();
    for (int stage : {1, 2})
    {
        Program* program = CreateProgram(stage);
        // Built by hand and not with MakePass, so that type, code and keywords all come from the
        // parsed entry; a mistake in either direction of the round trip would change the pixel or
        // fail the draw.
        program->AddSubProgram(new SubProgram("Test/Blob", parsed->m_GpuProgramType, parsed->m_Code.data(),
                                              parsed->m_Code.size(), nullptr, parsed->m_KeywordSet));
        pass->state.SetProgram(stage, program);
        program->ReleaseReference();
    }
    MakeOpaque(pass);
    pass->state.AddStateKey(0, nullptr, nullptr);
    passes.push_back(pass);
    ShaderPropertySheet material;
    const float yellow[4] = {1, 1, 0, 1};
    material.SetVector(FastPropertyName("_Color").index, yellow);
    // Yellow needs two channels at full and one at zero, so swapped or dropped components would
    // show.
    EXPECT_EQ(DrawWith(pass, &material), 0xFFFF00FFu);
}
