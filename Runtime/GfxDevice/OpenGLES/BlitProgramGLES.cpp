/*
 * Builds the shader pair for a textured copy, compiles it once and draws one oversized triangle
 * with it. Prepare must succeed before a blit, because it fills in the program, buffers, uniform
 * locations and state objects that drawing reads. BlitRegion wraps Blit with its own viewport and
 * texture transform and restores the viewport and scissor afterwards. Release deletes the GL
 * objects if a wrapper is current and resets the members, so Prepare can build again.
 */
#include "Runtime/GfxDevice/OpenGLES/BlitProgramGLES.h"

#include <cstdio>
#include <vector>

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"

namespace
{
// Level 1 gets no version line, which GLSL ES reads as version 1.00. DefineBlock must split the
// levels the same way, because that version has the attribute and varying keywords.
const char* VersionLine(int level)
{
    return level == 1 ? "" : IsGLESLevel(level) ? "#version 300 es" : "#version 150";
}

// The macros let one shader body serve both dialects. DECLARE_FRAG_COLOR is defined only for the
// newer one, since gl_FragColor is built in; FragmentSource tests for it with #ifdef.
const char* DefineBlock(int level)
{
    // clang-format off
    return level == 1 ? "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n"
                      : "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
    // clang-format on
}

std::string Format(const char* format, const char* a, const char* b, const char* c = nullptr, const char* d = nullptr)
{
    // The first pass only measures, the second writes, and the extra byte holds the terminator.
    // Arguments that the format does not use are ignored, so two-string callers can leave out c
    // and d.
    const int length = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::vector<char> text(size_t(length) + 1);
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    return std::string(text.data(), size_t(length));
}

// Each vertex is a clip-space x, y followed by u, v. The triangle overhangs the viewport, and its
// long edge passes through the corner (1, 1), halfway between the first and third vertex, where
// the coordinates are also (1, 1). The visible part thus runs from 0 to 1.
const float kTriangle[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
const uint16_t kIndices[3] = {0, 1, 2};
} // namespace

std::string BlitProgramGLES::VertexSource(int level)
{
    return Format("%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  VersionLine(level), DefineBlock(level));
}

std::string BlitProgramGLES::FragmentSource(int level, int alphaMode, bool srgb)
{
    // clang-format off
    const char* function = srgb ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                : "";
    // clang-format on
    const char* output = srgb ? (alphaMode == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                              : (alphaMode == 0 ? "vec4(c.rgb, 1.0)" : "c");
    return Format("%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  VersionLine(level), DefineBlock(level), function, output);
}

bool BlitProgramGLES::Prepare(GfxDeviceGLES* device, int alphaMode, bool srgbOutput)
{
    // The first successful call fixes the variant. Later calls return true without looking at
    // alphaMode or srgbOutput, so each combination needs its own object.
    if (m_Program != 0)
        return true;
    if (device == nullptr)
        return false;
    GLWrapperGLES& w = device->Wrapper();
    const int level = w.Level();
    const std::string vs = VertexSource(level), fs = FragmentSource(level, alphaMode, srgbOutput);
    uint32_t vertex = w.CompileShader(0, vs.c_str());
    uint32_t fragment = w.CompileShader(4, fs.c_str());
    m_Program = w.CreateProgram(vertex, 0, 0, 0, fragment);
    // An attribute binding takes effect at the next link, so it must come before LinkProgram. Blit
    // feeds the vertices to attribute 0.
    w.gl.glBindAttribLocation(m_Program, 0, "vertex");
    w.LinkProgram(m_Program);
    w.DeleteShader(vertex);
    w.DeleteShader(fragment);
    // Uniform locations exist only after linking.
    m_TexLocation = w.gl.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = w.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        m_VertexBuffer = w.CreateBuffer(kGLBufferArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
        m_IndexBuffer = w.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    m_Depth = device->CreateDepthStateFromKey(0, 0);
    GLStencilDesc stencil = {0, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    m_Stencil = device->CreateStencilStateFromDesc(stencil);
    GLBlendDesc blend = {};
    for (GLBlendTargetDesc& t : blend.targets)
        t = GLBlendTargetDesc{15, 1, 0, 1, 0, 0, 0, 0};
    m_Blend = device->CreateBlendStateFromDesc(blend);
    m_Raster = device->CreateRasterStateFromValues(0, 0, 0.0f);
    return m_Program != 0;
}

// Without a current wrapper the GL names are just forgotten. The state objects came from the
// device and are not freed here.
void BlitProgramGLES::Release()
{
    GLWrapperGLES* w = GetCurrentGLWrapper();
    if (w != nullptr)
    {
        if (m_Program != 0)
            w->DeleteProgram(m_Program);
        if (m_VertexBuffer != 0)
            w->DeleteBufferObject(m_VertexBuffer);
        if (m_IndexBuffer != 0)
            w->DeleteBufferObject(m_IndexBuffer);
    }
    *this = BlitProgramGLES();
}

void BlitProgramGLES::Blit(GfxDeviceGLES& device, TextureID texture)
{
    const float identity[4] = {0, 0, 1, 1};
    Blit(device, texture, identity);
}

void BlitProgramGLES::Blit(GfxDeviceGLES& device, TextureID texture, const float uv[4])
{
    GLWrapperGLES& w = device.Wrapper();
    // Blit leaves its program, texture and state objects in place; only the element array binding
    // is set back to 0 at the end.
    device.DeviceUseProgram(m_Program, false, 0);
    w.SetVertexAttribute(0, m_VertexBuffer, 0, 4, 0, 0, 0);
    w.BindElementArrayBuffer(m_IndexBuffer);
    device.DeviceBindTexture(GetGLTextureName(texture), kTexDim2D, 0, 4);
    w.gl.glUniform1i(m_TexLocation, 0);
    w.gl.glUniform4fv(m_UVLocation, 1, uv);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    device.GetCurrentFramebufferCache()->ApplyPendingTarget();
    w.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    w.BindElementArrayBuffer(0);
}

// Gives the offset and scale in texture units. For a 200 by 100 source and a rectangle at (50, 25)
// of 100 by 50 the result is 0.25, 0.25, 0.5, 0.5. Both source sizes must be non-zero.
void BlitProgramGLES::RegionTransform(int sourceWidth, int sourceHeight, const RectInt& s, float out[4])
{
    out[0] = float(s.x) / float(sourceWidth);
    out[1] = float(s.y) / float(sourceHeight);
    out[2] = float(s.width) / float(sourceWidth);
    out[3] = float(s.height) / float(sourceHeight);
}

void BlitProgramGLES::BlitRegion(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, TextureID texture,
                                 const RectInt& sourceRect, const RectInt& destinationRect)
{
    float uv[4];
    RegionTransform(sourceWidth, sourceHeight, sourceRect, uv);
    // Saved before the calls below change them. The scissor has to be off during the copy, or it
    // would clip the destination rectangle.
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    device.SetViewport(destinationRect);
    device.DisableScissor();
    Blit(device, texture, uv);
    device.SetViewport(viewport);
    // Only a scissor that was on is set again; one that was off stays off.
    if (scissor)
        device.SetScissorRect(scissorRect);
}
