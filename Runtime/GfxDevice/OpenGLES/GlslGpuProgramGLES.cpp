// GLSL programs: the stage split, source preparation, attribute binding and
// linking.

#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"

namespace
{
struct AttributeName
{
    const char* name;
    int channel;
};
// Entries are sorted by channel, and a channel can be spelled in more than one way.
// BindVertexAttributeLocations hands out locations in this order, so locations rise with the
// channel number; reordering the rows would break the rule that the set bits of channelMask, read
// from the lowest up, give the locations in order.
const AttributeName kAttributeNames[18] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

// Stage indices of the wrapper's compile call.
enum
{
    // These numbers differ from the slots of shaderObjects and stagePresent, where 1 is vertex, 2
    // fragment, 3 geometry, 4 hull and 5 domain. Slot 0 of both arrays stays zero.
    kCompileVertex = 0,
    kCompileTessControl = 1,
    kCompileTessEvaluation = 2,
    kCompileGeometry = 3,
    kCompileFragment = 4,
};

std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    // Text made of blanks alone must leave here: substr with npos as its start would throw.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(const char* text, size_t length, CreateGpuProgramOutput& output)
{
    m_Stage = 6;
    m_Family = 1;
    m_ShaderName = output.shaderName != nullptr && output.shaderName[0] != '\0' ? output.shaderName : "<unknown>";
    // Unsupported until the build succeeds.
    m_NotSupported = 1;
    if (text == nullptr || length == 0)
        return;
    // Asset data: the text ends where its size says, terminator or not.
    std::string source(text, length);
    // The compile call takes a C string, so text behind an embedded NUL would be searched for
    // blocks and attribute names and then dropped by c_str(). Cutting here keeps both views of the
    // source the same.
    const size_t nul = source.find('\0');
    if (nul != std::string::npos)
        source.resize(nul);
    if (source.empty())
        return;
    GfxDeviceGLES* device = GetCurrentGfxDeviceGLES();
    if (device == nullptr)
        return;
    if (!SplitProgramStages(source))
    {
        PrintConsole("Note: Creation of internal variant of shader '%s' failed.\n", m_ShaderName.c_str());
        return;
    }
    output.channelMask = channelMask;
    // Reflection needs the program current; the pass being drawn keeps its own.
    const GlslGpuProgramGLES* drawing = device->State().currentProgram;
    // The tessellation flag and patch size are read back from the linked program by
    // CompileAndLinkStages, so this call cannot move above the split.
    device->DeviceUseProgram(program, HasTessellation(), uint32_t(patchOutputVertices));
    // A caller that passes no set still gets a full reflection, because the constant-buffer
    // registration and the uniform cache layout below are derived from it.
    GpuProgramParamSet local;
    GpuProgramParamSet& params = output.params != nullptr ? *output.params : local;
    ReflectProgramParameters(*device, program, params);
    RegisterProgramConstantBuffers(*device, params);
    BuildUniformCacheLayout(uniformCache, params);
    if (drawing != nullptr)
        device->DeviceUseProgram(drawing->program, drawing->HasTessellation(), uint32_t(drawing->patchOutputVertices));
    else
        device->DeviceUseProgram(0, false, 0); // it may yet be refused below
    // Reflection gives each texture parameter the unit equal to its position, so comparing the
    // count also checks the highest unit. With a limit of 16, a 17th texture would sit on unit 16,
    // one past the last.
    const int units = std::min(GetGLESCaps().maxTextureUnits, int(kGLMaxTextureUnits));
    if (int(params.GetTextureParams().size()) > units)
    {
        PrintConsole("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                     m_ShaderName.c_str());
        return;
    }
    m_NotSupported = 0;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    if (wrapper == nullptr)
        return;
    for (uint32_t& shader : shaderObjects)
        wrapper->DeleteShader(shader);
    // Zero means no program was ever created, and kGLDeletedName marks one that failed its link or
    // its geometry check. Neither is a name to delete.
    if (program != 0 && program != kGLDeletedName)
    {
        // The device is told first, while the name is still valid, because GL may hand a deleted
        // name to the next program created.
        if (GfxDeviceGLES* device = GetCurrentGfxDeviceGLES())
            device->ForgetProgram(this);
        wrapper->DeleteProgram(program);
    }
}

bool GlslGpuProgramGLES::SplitProgramStages(const std::string& text)
{
    // Each cut returns one stage's block and leaves the remaining text in next, and the swap makes
    // that the input of the following cut. After the fifth cut, rest holds just the part common to
    // the stages, so no stage may be assembled before then.
    std::string rest = text, next;
    const std::string vertex = ExtractDefineBlocks("VERTEX", rest, &next);
    rest.swap(next);
    const std::string fragment = ExtractDefineBlocks("FRAGMENT", rest, &next);
    rest.swap(next);
    const std::string geometry = ExtractDefineBlocks("GEOMETRY", rest, &next);
    rest.swap(next);
    const std::string domain = ExtractDefineBlocks("DOMAIN", rest, &next);
    rest.swap(next);
    const std::string hull = ExtractDefineBlocks("HULL", rest, &next);
    rest.swap(next);
    const std::string& common = rest;
    // The condition groups as (always || size > 2). Vertex and fragment text is built even from an
    // empty block, while for the optional stages a block of two characters or fewer counts as
    // absent and yields an empty string, which CompileAndLinkStages reads as "no such stage".
    auto stage = [&](const std::string& block, bool always)
    { return always || block.size() > 2 ? Trim(common + block) : std::string(); };
    return CompileAndLinkStages(stage(vertex, true), stage(fragment, true), stage(geometry, false), stage(hull, false),
                                stage(domain, false));
}

bool GlslGpuProgramGLES::CompileAndLinkStages(const std::string& vertex, const std::string& fragment,
                                              const std::string& geometry, const std::string& hull,
                                              const std::string& domain)
{
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    if (wrapper == nullptr)
        return false;
    GLWrapperGLES& w = *wrapper;
    const GLESCapabilities& caps = GetGLESCaps();
    // Checked ahead of any compile, so a refusal here leaves no GL objects behind.
    if ((!geometry.empty() && !caps.hasGeometryShaders) ||
        ((!hull.empty() || !domain.empty()) && !caps.hasTessellation))
        return false;

    if (!vertex.empty())
    {
        if (!caps.hasVertexTextures &&
            (vertex.find("texture2D") != std::string::npos || vertex.find("tex2D") != std::string::npos))
            WriteLogMessage("GLES20: vprog textures are used, but not supported.\n", 0, __FILE__, __LINE__,
                            kLogModeError);
        else
        {
            // The define goes behind the version header because GLSL requires #version to come
            // before everything except comments and blanks.
            const std::string text =
                caps.isAdreno ? InsertAfterVersionHeader(vertex, "#define ZAZAV_ADRENO_ES3 1\n") : vertex;
            shaderObjects[1] = w.CompileShader(kCompileVertex, text.c_str());
        }
    }
    if (!fragment.empty())
        shaderObjects[2] = w.CompileShader(kCompileFragment, PrepareFragmentSource(fragment).c_str());
    if (!geometry.empty())
        shaderObjects[3] = w.CompileShader(kCompileGeometry, geometry.c_str());
    if (!hull.empty())
        shaderObjects[4] = w.CompileShader(kCompileTessControl, hull.c_str());
    if (!domain.empty())
        shaderObjects[5] = w.CompileShader(kCompileTessEvaluation, domain.c_str());

    // Status is asked for after every compile has been issued, since the query may have to wait
    // for the driver to finish. The loop goes on past a failure so that each compiled stage gets
    // its own check.
    bool compiled = true;
    for (uint32_t& shader : shaderObjects)
        if (shader != 0 && shader != kGLDeletedName && !w.CheckShader(shader))
            compiled = false;
    if (!compiled)
        return false;

    // CreateProgram takes 0 for a stage that does not exist, so the deleted marker must not reach
    // it as if it were a shader name.
    auto live = [](uint32_t s) { return s == kGLDeletedName ? 0u : s; };
    program = w.CreateProgram(live(shaderObjects[1]), live(shaderObjects[4]), live(shaderObjects[5]),
                              live(shaderObjects[3]), live(shaderObjects[2]));
    // glBindAttribLocation takes effect at the next link, so this has to come before LinkProgram.
    channelMask = BindVertexAttributeLocations(vertex, program);
    w.LinkProgram(program);
    if (!w.CheckProgram(program))
    {
        program = kGLDeletedName;
        return false;
    }
    stagePresent[1] = 1;
    stagePresent[2] = 1;
    stagePresent[4] = !hull.empty();
    stagePresent[5] = !domain.empty();
    stagePresent[3] = !geometry.empty();
    if (stagePresent[4])
    {
        GLint vertices = 0;
        w.gl.glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        patchOutputVertices = vertices;
    }
    if (stagePresent[3])
    {
        GLint input = 0;
        w.gl.glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
        case GL_POINTS:
            geometryInputTopology = kPrimitivePoints;
            break;
        case GL_LINES:
            geometryInputTopology = kPrimitiveLines;
            break;
        case GL_LINE_STRIP:
            geometryInputTopology = kPrimitiveLineStrip;
            break;
        case GL_TRIANGLES:
            geometryInputTopology = kPrimitiveTriangles;
            break;
        case GL_TRIANGLE_STRIP:
            geometryInputTopology = kPrimitiveTriangleStrip;
            break;
        default:
            // Adjacency inputs, for example, end here. The program is deleted at once and its name
            // replaced by the marker, which keeps the destructor from deleting it a second time.
            WriteLogMessage("GLSL shader program has a geometry shader with unsupported primitive input type", 0,
                            __FILE__, __LINE__, 0x40001);
            w.DeleteProgram(program);
            program = kGLDeletedName;
            return false;
        }
    }
    return true;
}

// Walks the name table, gives each name found in the vertex text the next free location and sets
// its channel's bit. A text with _glesVertex, _glesNormal and _glesMultiTexCoord0 gets locations
// 0, 1 and 2 and the mask 1 + 2 + 8 = 11. Past the platform limit it logs an error and keeps what
// was bound so far. Without a current wrapper the mask is still computed.
uint32_t GlslGpuProgramGLES::BindVertexAttributeLocations(const std::string& vertex, uint32_t program)
{
    GLWrapperGLES* w = GetCurrentGLWrapper();
    const int maximum = std::min(GetGLESCaps().maxVertexAttributes, int(kGLMaxVertexAttributes));
    uint32_t mask = 0;
    int location = 0;
    for (const AttributeName& a : kAttributeNames)
    {
        if (vertex.find(a.name) == std::string::npos)
            continue;
        if (location >= maximum)
        {
            char message[128];
            std::snprintf(message, sizeof(message),
                          "Shader uses too many vertex attributes for this platform (max is %i)", maximum);
            WriteLogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
            break;
        }
        if (w != nullptr)
            w->gl.glBindAttribLocation(program, GLuint(location), a.name);
        mask |= 1u << a.channel;
        ++location;
    }
    return mask;
}

std::string GlslGpuProgramGLES::InsertAfterVersionHeader(const std::string& text, const std::string& insertion)
{
    size_t i = 0;
    auto skipSpace = [&]()
    {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
    };
    skipSpace();
    // Steps over leading #version and #extension lines, known by the three letters after the '#',
    // and the blanks between them. Anything else, a comment included, ends the header. A text
    // without such lines gets the insertion right after its leading blanks.
    while (i < text.size() && text[i] == '#' &&
           (text.compare(i + 1, 3, "ext") == 0 || text.compare(i + 1, 3, "ver") == 0))
    {
        while (i < text.size() && text[i] != '\n' && text[i] != '\r')
            ++i;
        skipSpace();
    }
    return text.substr(0, i) + insertion + text.substr(i);
}

std::string GlslGpuProgramGLES::PrepareFragmentSource(const std::string& text)
{
    const GLESCapabilities& caps = GetGLESCaps();
    std::string result = text;
    // GLSL ES has no default float precision in fragment shaders, so a float declared without one
    // fails to compile. A text that already contains either statement is left alone.
    if (IsGLESLevel(caps.level) && text.find("precision highp float") == std::string::npos &&
        text.find("precision mediump float") == std::string::npos)
        result = InsertAfterVersionHeader(result, caps.hasHighPrecisionFragment ? "precision highp float;\n"
                                                                                : "precision mediump float;\n");
    // Inserted second but at the same position, so the define ends up above the precision
    // statement.
    if (caps.isAdreno)
        result = InsertAfterVersionHeader(result, "#define ZAZAV_ADRENO_ES3 1\n");
    return result;
}

// ------------------------------------------------------------ the factory

namespace
{
GpuProgram* CreateGLSLProgram(const void* code, size_t size, CreateGpuProgramOutput& output)
{
    // The caller owns the result. A failed build is seen from the program's unsupported state and
    // not from a null pointer.
    return new GlslGpuProgramGLES(static_cast<const char*>(code), size, output);
}
} // namespace

void InstallGLSLProgramBuilderGLES()
{
    // The current table is read, changed in one entry and written back, so builders installed for
    // other program kinds survive.
    GpuProgramBuilders builders = GetGpuProgramBuilders();
    builders.createGLSL = &CreateGLSLProgram;
    SetGpuProgramBuilders(builders);
}
