// GLSL programs on Mesa: the stage split and preparation (checked by
// glslangValidator as well), attribute locations, the unsupported cases,
// reflection of Mesa's uniforms and blocks, the uniform cache, and programs
// that cannot run never made current.

#include "GLSLTestSupport.h"

#include <cstdlib>
#include <fstream>

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Builds programs from combined GLSL text and follows them from the stage split through reflection
// to the uniforms that reach GL. TestProgram compiles in its constructor, so a device must be made
// first, and any log capture, console capture or tracer meant to see the build must be in place
// before it. Apply then writes a value stream and sets the program through the device. Results are
// read from the reflected parameter sets, the device's state and GL itself. Programs are locals of
// the test body, so they are gone before TearDown deletes the device.
class GlslProgramGLESTest : public GLSLDeviceTest
{
};

// The stage texts the program builds, as glslangValidator sees them.
bool ValidatesWithGlslang(const std::string& text, const char* suffix)
{
    // The suffix serves twice, as the file extension and as the stage name given to -S.
    const std::string path = std::string(::testing::TempDir()) + "stage." + suffix;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the validator opens it.
    std::ofstream(path) << text;
    const std::string command = "glslangValidator -S " + std::string(suffix) + " " + path + " > /dev/null 2>&1";
    // Only exit status 0 counts as valid. A missing validator also gives a non-zero status, so it
    // shows up as a failure and not as a skip.
    return std::system(command.c_str()) == 0;
}

// Linear search by property id, for plain values and for the members of a block alike. The pointer
// leads into the given list and lasts only as long as that list is unchanged; null means the name
// is not there.
const GpuValueParam* FindValue(const std::vector<GpuValueParam>& list, const char* name)
{
    for (const GpuValueParam& p : list)
        if (p.nameId == Id(name))
            return &p;
    return nullptr;
}
} // namespace

TEST_F(GlslProgramGLESTest, CombinedTextLinksAndEachStageValidates)
{
    GfxDeviceGLES& d = MakeDevice();
    const std::string text = ColorProgramText();
    TestProgram p(text);
    ASSERT_TRUE(p.program->IsSupported());
    EXPECT_NE(p.program->program, 0u);
    // Bits 1 and 2 are set, 2 + 4 = 6, matching the stagePresent entries at 1 and 2 below.
    EXPECT_EQ(p.program->GetStage(), 6);
    // Only the position is read, which is bit 0.
    EXPECT_EQ(p.channelMask, 1u);
    EXPECT_TRUE(p.program->stagePresent[1] && p.program->stagePresent[2]);
    EXPECT_FALSE(p.program->stagePresent[3]);

    std::string rest, next;
    // Returns the body of the VERTEX block and leaves the text outside it in the second string.
    // The next call works on that remainder, so in the end only the part common to both stages is
    // left, here the version line.
    const std::string vertex = ExtractDefineBlocks("VERTEX", text, &rest);
    const std::string fragment = ExtractDefineBlocks("FRAGMENT", rest, &next);
    // The shared part goes first because GLSL wants #version ahead of any other code.
    const std::string vertexText = next + vertex;
    const std::string fragmentText = GlslGpuProgramGLES::PrepareFragmentSource(next + fragment);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The precision line must follow the version header and come before the first uniform, since
    // ES fragment shaders have no default precision for floats.
    EXPECT_EQ(fragmentText.rfind("#version 300 es\n\nprecision highp float;\nuniform", 0), 0u) << fragmentText;
    EXPECT_TRUE(ValidatesWithGlslang(vertexText, "vert")) << vertexText;
    EXPECT_TRUE(ValidatesWithGlslang(fragmentText, "frag")) << fragmentText;

    // The MVP built-in fills its slot instead of a value; _Color is a value.
    EXPECT_GE(p.params.GetBuiltinMatrixParams()[0].location, 0);
    EXPECT_NE(FindValue(p.params.GetValueParams(), "_Color"), nullptr);
    EXPECT_EQ(FindValue(p.params.GetValueParams(), "glstate_matrix_mvp"), nullptr);
    // The raw pointer goes to the device, which destroys the program. Releasing it keeps the
    // unique_ptr from deleting it a second time.
    d.DestroyGpuProgram(p.program.release());
}

TEST_F(GlslProgramGLESTest, VersionHeaderInsertionAndPrecision)
{
    MakeDevice();
    // The new text goes in after the #extension line too, because GLSL requires such directives
    // before any ordinary code. The leading newline is kept.
    EXPECT_EQ(GlslGpuProgramGLES::InsertAfterVersionHeader("\n#version 310 es\n#extension GL_X : enable\nvoid f();",
                                                           "#define A 1\n"),
              "\n#version 310 es\n#extension GL_X : enable\n#define A 1\nvoid f();");
    const std::string given = "#version 300 es\nprecision mediump float;\nvoid main(){}";
    // A text that already states a float precision comes back unchanged, so its mediump is not
    // overridden.
    EXPECT_EQ(GlslGpuProgramGLES::PrepareFragmentSource(given), given);
}

TEST_F(GlslProgramGLESTest, EighteenAttributeNamesBindFifteenAndStillLink)
{
    GfxDeviceGLES& d = MakeDevice();
    // The counts below rest on this limit, so the test stops here if it differs.
    ASSERT_EQ(GetGLESCaps().maxVertexAttributes, 15);
    // Every table name appears (the search is plain text); few are inputs.
    const std::string text = "#version 300 es\n"
                             "// _glesVertex in_POSITION0 _glesInternalTessPos in_INTERNALTESSPOS0 _glesNormal\n"
                             "// in_NORMAL0 _glesColor in_COLOR0 _glesMultiTexCoord0 in_TEXCOORD0\n"
                             "// _glesMultiTexCoord1 in_TEXCOORD1 _glesMultiTexCoord2 in_TEXCOORD2\n"
                             "// _glesMultiTexCoord3 in_TEXCOORD3 _glesTANGENT in_TANGENT0\n"
                             "#ifdef VERTEX\n"
                             "in highp vec4 _glesVertex;\n"
                             "in highp vec4 _glesTANGENT;\n"
                             "void main() { gl_Position = _glesVertex + _glesTANGENT; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "out mediump vec4 c;\n"
                             "void main() { c = vec4(1.0); }\n"
                             "#endif\n";
    LogCapture log;
    // The locations are bound inside the constructor, so the tracer has to be in place first.
    InstallTracer(d.Wrapper().gl);
    TestProgram p(text);
    EXPECT_EQ(CallCount(kSlot_glBindAttribLocation), 15);
    // Three of the eighteen names are over the limit, 18 - 15 = 3, yet the warning appears once.
    EXPECT_EQ(log.Count("Shader uses too many vertex attributes for this platform (max is 15)"), 1u);
    // The tangent is a real input left without a bound location. The linker picks a free location
    // for it, so the link still succeeds.
    EXPECT_TRUE(p.program->IsSupported());
    // The tangent names come after the fifteenth: channel 7 is not read.
    EXPECT_EQ(p.channelMask, 0x7Fu);
    d.DestroyGpuProgram(p.program.release());
}

TEST_F(GlslProgramGLESTest, ThirtyThreeSamplersAreUnsupportedWithTheWarning)
{
    MakeDevice();
    std::string vertexSamplers, fragmentSamplers, vertexSum = "vec4(0.0)", fragmentSum = "vec4(0.0)";
    for (int i = 0; i < 17; ++i)
    {
        vertexSamplers += "uniform highp sampler2D v" + std::to_string(i) + ";\n";
        // Each sampler is also sampled, because the linker may drop unused uniforms and they would
        // then not be counted. Together the stages have 17 + 16 = 33.
        vertexSum += " + texture(v" + std::to_string(i) + ", vec2(0.0))";
    }
    for (int i = 0; i < 16; ++i)
    {
        fragmentSamplers += "uniform mediump sampler2D f" + std::to_string(i) + ";\n";
        fragmentSum += " + texture(f" + std::to_string(i) + ", vec2(0.0))";
    }
    const std::string text = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n" + vertexSamplers +
                             "void main() { gl_Position = _glesVertex + " + vertexSum + "; }\n#endif\n" +
                             "#ifdef FRAGMENT\n" + fragmentSamplers +
                             "out mediump vec4 c;\nvoid main() { c = " + fragmentSum + "; }\n#endif\n";
    ConsoleCapture console;
    TestProgram p(text, "Samplers");
    // A GL program exists, so the refusal comes from counting the samplers and not from a failed
    // build.
    EXPECT_NE(p.program->program, 0u);
    EXPECT_EQ(p.params.GetTextureParams().size(), 33u);
    EXPECT_FALSE(p.program->IsSupported());
    EXPECT_NE(console.text().find(
                  "Warning: Shader 'Samplers' exceeds the number of texture image units, marking as unsupported.\n"),
              std::string::npos)
        << console.text();
}

TEST_F(GlslProgramGLESTest, UnsupportedBuildsStayConstructed)
{
    MakeDevice(4);
    // Makes sure geometry shaders are available, so the refusal below is due to the input
    // primitive and not to a missing stage.
    ASSERT_TRUE(GetGLESCaps().hasGeometryShaders);
    // Legal GLSL throughout: lines_adjacency is a valid input layout that the program class itself
    // turns down.
    const std::string geometry = "#version 320 es\n"
                                 "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                                 "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                 "#ifdef GEOMETRY\nlayout(lines_adjacency) in;\n"
                                 "layout(line_strip, max_vertices = 2) out;\n"
                                 "void main() { gl_Position = gl_in[1].gl_Position; EmitVertex();\n"
                                 " gl_Position = gl_in[2].gl_Position; EmitVertex(); EndPrimitive(); }\n#endif\n"
                                 "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    LogCapture log;
    ConsoleCapture console;
    TestProgram adjacency(geometry, "Adjacency");
    EXPECT_FALSE(adjacency.program->IsSupported());
    EXPECT_EQ(log.Count("GLSL shader program has a geometry shader with unsupported primitive input type"), 1u);
    EXPECT_NE(console.text().find("Note: Creation of internal variant of shader 'Adjacency' failed.\n"),
              std::string::npos);

    // A compile error, and an empty text (nothing logged).
    log.Clear();
    TestProgram broken("#version 300 es\n#ifdef VERTEX\nvoid main() { nonsense; }\n#endif\n"
                       "#ifdef FRAGMENT\nvoid main() {}\n#endif\n");
    // The constructor finishes even when compilation fails, so a caller learns of it only by
    // asking IsSupported.
    EXPECT_FALSE(broken.program->IsSupported());
    TestProgram empty("");
    EXPECT_FALSE(empty.program->IsSupported());
    // With no text there is no GL program either, and the name stays 0.
    EXPECT_EQ(empty.program->program, 0u);
}

TEST_F(GlslProgramGLESTest, ReflectionOfMatricesAsVectorsSamplerArraysAndBlocks)
{
    MakeDevice();
    // The vertex code reads element 7, the last of the eight vectors, because GL may report an
    // array as shorter when its upper elements are never used.
    const std::string text = "#version 300 es\n"
                             "#ifdef VERTEX\n"
                             "in highp vec4 _glesVertex;\n"
                             "uniform highp vec4 hlslcc_mtx4x4zazav_ObjectToWorld[4];\n"
                             "uniform highp vec4 hlslcc_mtx4x4_Bones[8];\n"
                             "layout(std140) uniform Block { highp vec4 _Tint; highp float _Scale; };\n"
                             "void main() { gl_Position = hlslcc_mtx4x4zazav_ObjectToWorld[1] * _glesVertex.x\n"
                             "  + hlslcc_mtx4x4_Bones[7] + _Tint * _Scale; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "uniform mediump sampler2D _Tex[4];\n"
                             "uniform mediump sampler2D _Other;\n"
                             "out mediump vec4 c;\n"
                             "void main() { c = texture(_Tex[2], vec2(0.5)) + texture(_Other, vec2(0.5)); }\n"
                             "#endif\n";
    TestProgram p(text);
    ASSERT_TRUE(p.program->IsSupported());
    const BuiltinMatrixParam& objectToWorld = p.params.GetBuiltinMatrixParams()[2];
    EXPECT_GE(objectToWorld.location, 0);
    EXPECT_EQ(objectToWorld.flag, 1);
    // Found under the name without its prefix, which is how a property sheet would address it.
    const GpuValueParam* bones = FindValue(p.params.GetValueParams(), "_Bones");
    ASSERT_NE(bones, nullptr);
    // Eight vectors at four for each matrix make 8 / 4 = 2 matrices.
    EXPECT_EQ(bones->arraySize, 2);
    EXPECT_EQ(bones->rows, 4);
    EXPECT_EQ(bones->columns, 4);
    EXPECT_EQ(bones->flags, kGpuParamFlagMatrix | kGpuParamFlagMatrixAsVectors);

    // The sampler array counts as one entry, whatever its length, so there are two in all.
    ASSERT_EQ(p.params.GetTextureParams().size(), 2u);
    GfxDeviceGLES& d = *device;
    for (const GpuTextureParam& t : p.params.GetTextureParams())
    {
        // Units are what the program reads back, whatever Mesa's order.
        const char* name = t.nameId == Id("_Tex") ? "_Tex[0]" : "_Other";
        const GLint location = d.Wrapper().gl.glGetUniformLocation(p.program->program, name);
        // Starts at -1, so a query that writes nothing cannot match a unit by chance.
        GLint unit = -1;
        d.Wrapper().gl.glGetUniformiv(p.program->program, location, &unit);
        EXPECT_EQ(unit, t.unit) << name;
    }
    // Two textures on one unit would overwrite each other's binding.
    EXPECT_NE(p.params.GetTextureParams()[0].unit, p.params.GetTextureParams()[1].unit);

    ASSERT_EQ(p.params.GetConstantBuffers().size(), 1u);
    const GpuConstantBuffer& block = p.params.GetConstantBuffers()[0];
    EXPECT_EQ(block.nameId, Id("Block"));
    const GpuValueParam* scale = FindValue(block.values, "_Scale");
    ASSERT_NE(scale, nullptr);
    // In std140 layout the vec4 before it takes bytes 0 to 15, so the float starts at byte 16.
    EXPECT_EQ(scale->index, 16);
    // Plain values, then block members, each with its own cache offset.
    EXPECT_EQ(p.program->uniformCache.offsets.size(), p.params.GetValueParams().size() + block.values.size());
}

TEST_F(GlslProgramGLESTest, UniformCacheSkipsRepeatedValuesButNotLongArrays)
{
    GfxDeviceGLES& d = MakeDevice();
    const std::string text = "#version 300 es\n"
                             "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                             "uniform highp vec4 _Array[20];\n"
                             "void main() { gl_Position = _glesVertex + _Array[19]; }\n#endif\n"
                             "#ifdef FRAGMENT\nuniform mediump vec4 _Color;\nuniform int _Count;\n"
                             "out mediump vec4 c;\nvoid main() { c = _Color * float(_Count); }\n#endif\n";
    TestProgram p(text);
    ASSERT_TRUE(p.program->IsSupported());
    ShaderPropertySheet sheet;
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    sheet.SetVector(Id("_Color"), color);
    // The uniform is an int, so 2.9 should arrive as 2, the fraction cut off and not rounded up to
    // 3; the value is read back at the end.
    sheet.SetFloat(Id("_Count"), 2.9f);
    InstallTracer(d.Wrapper().gl);
    // Nothing has been sent for this program yet, so each uniform goes out, including the array,
    // for which the sheet has no value.
    p.Apply(d, &sheet);
    // _Color and the 20-element array.
    EXPECT_EQ(CallCount(kSlot_glUniform4fv), 2) << TraceText();
    EXPECT_EQ(CallCount(kSlot_glUniform1iv), 1);
    TracedCalls().clear();
    p.Apply(d, &sheet);
    // Only the array (80 words, never compared) is sent again.
    EXPECT_EQ(CallCount(kSlot_glUniform4fv), 1) << TraceText();
    // The repeated integer equals its cached copy and is skipped, as is _Color.
    EXPECT_EQ(CallCount(kSlot_glUniform1iv), 0);

    const GLint location = d.Wrapper().gl.glGetUniformLocation(p.program->program, "_Count");
    GLint count = 0;
    d.Wrapper().gl.glGetUniformiv(p.program->program, location, &count);
    EXPECT_EQ(count, 2);
    // Apply fills only the vertex slot, so the fragment answer comes from the stages the combined
    // program holds.
    EXPECT_TRUE(d.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(d.IsShaderActive(kShaderGeometry));
    d.DestroyGpuProgram(p.program.release());
    // Destroying the program in use also takes it out of the device's state, so no stage goes on
    // answering for a deleted object.
    EXPECT_FALSE(d.IsShaderActive(kShaderVertex));
}

TEST_F(GlslProgramGLESTest, SetShadersMainThreadIsRefused)
{
    GfxDeviceGLES& d = MakeDevice();
    LogCapture log;
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamSet* sets[kShaderTypeCount] = {};
    // The arrays hold only nulls, so there is nothing to set and the logged refusal is the whole
    // result.
    static_cast<GfxDevice&>(d).SetShadersMainThread(programs, sets, nullptr);
    EXPECT_EQ(log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1u);
}

TEST_F(GlslProgramGLESTest, BuildingAProgramKeepsTheCurrentOneBound)
{
    GfxDeviceGLES& d = MakeDevice();
    TestProgram current(ColorProgramText());
    current.Apply(d, nullptr);
    // Confirms that the first program really is bound, without which the comparison after the
    // second build would prove nothing.
    ASSERT_EQ(d.Wrapper().GetProgram(), current.program->program);
    TestProgram other(VertexColorProgramText());
    ASSERT_TRUE(other.program->IsSupported());
    EXPECT_EQ(d.Wrapper().GetProgram(), current.program->program);
    GLint bound = 0;
    // GL is asked as well, because the wrapper's record could still look right after the real
    // binding had changed.
    d.Wrapper().gl.glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(GLuint(bound), current.program->program);
}

TEST_F(GlslProgramGLESTest, AProgramThatDidNotLinkOrCannotRunIsNeverLeftCurrent)
{
    GfxDeviceGLES& d = MakeDevice();
    // Reads the binding from GL and not from the wrapper, so a stale cached name cannot hide a
    // wrong one.
    auto boundProgram = [&]
    {
        GLint bound = 0;
        d.Wrapper().gl.glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
        return GLuint(bound);
    };
    // Linked but over the texture-unit limit: unsupported, and not left
    // bound by its own reflection.
    std::string samplers, sum = "vec4(0.0)";
    // All 33 samplers sit in the fragment stage this time, each of them sampled so that none is
    // dropped at link.
    for (int i = 0; i < 33; ++i)
    {
        samplers += "uniform mediump sampler2D s" + std::to_string(i) + ";\n";
        sum += " + texture(s" + std::to_string(i) + ", vec2(0.0))";
    }
    ConsoleCapture console;
    LogCapture log;
    TestProgram tooMany("#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                        "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n" +
                            samplers + "out mediump vec4 c;\nvoid main() { c = " + sum + "; }\n#endif\n",
                        "TooMany");
    ASSERT_FALSE(tooMany.program->IsSupported());
    // Only inequality is required: what was bound before, or no program at all, would both do.
    EXPECT_NE(boundProgram(), tooMany.program->program);

    // A fragment input no vertex output writes: the link fails.
    TestProgram unlinked("#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                         "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
                         "in mediump vec4 missing;\nout mediump vec4 c;\nvoid main() { c = missing; }\n#endif\n",
                         "Unlinked");
    ASSERT_FALSE(unlinked.program->IsSupported());

    TestProgram good(ColorProgramText());
    good.Apply(d, nullptr);
    // A valid program is current before the loop, so the null expected after the first refusal is
    // a real change: the old program must not stay in force in place of the refused one.
    ASSERT_EQ(d.State().currentProgram, good.program.get());
    for (TestProgram* refused : {&tooMany, &unlinked})
    {
        // The first round starts from the valid program, the second from none, since the round
        // before it cleared the state.
        refused->Apply(d, nullptr);
        EXPECT_EQ(d.State().currentProgram, nullptr);
        EXPECT_EQ(d.State().currentParams, nullptr);
        EXPECT_NE(boundProgram(), refused->program->program);
        // glUseProgram on a program that did not link raises GL_INVALID_OPERATION, so a clear
        // error state shows that GL was not asked to use it.
        EXPECT_EQ(d.Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
    }
}
