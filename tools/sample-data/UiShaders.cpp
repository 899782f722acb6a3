/*
 * Builds four UI shaders out of GLSL text assembled in code and writes them into a serialized
 * file. For each row of a small table, AddUiShaders takes a one-pass shader, sets its blend and
 * depth state and its two properties, and gets the program text from UiProgram, once per GLES
 * version. The result goes out as a raw object, while an in-memory Shader stands for it in the
 * name map and the graphics settings. Local ids follow table order, so moving a row changes the
 * ids.
 */
#include "tools/sample-data/UiShaders.h"

#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
constexpr int32_t kShaderClassID = 48;
enum
{
    kBlendOne = 1,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcAlpha = 10,
    kZTestAlways = 8,
};

// Picks the lines UiProgram adds to the fragment stage: none, a cut at the clip edge, or a fade
// towards it.
enum class Clip
{
    None,
    Hard,
    Soft,
};

// Position, vertex colour and one texture coordinate; with clipping the
// vertex's panel position is mapped through "_MainTex_ST" (the draw call's
// clip placement) to -1 .. 1 inside the clip rectangle.
std::string UiProgram(Clip clip, bool premultiplied, bool gles2)
{
    // Both stages share one string, split by the VERTEX and FRAGMENT defines. The dialects differ
    // in keywords only: GLSL ES 1.00 has attribute, varying and texture2D, where 3.00 has in, out
    // and texture. The version line must stay first, as GLSL requires. For clipPos, a clip
    // rectangle from x = -50 to 150 takes scale 0.01 and offset -0.5, which gives -1 and 1 at its
    // edges.
    const std::string in = gles2 ? "attribute" : "in", out = gles2 ? "varying" : "out";
    const std::string vin = gles2 ? "varying" : "in", tex = gles2 ? "texture2D" : "texture";
    std::string s = std::string(gles2 ? "#version 100\n" : "#version 300 es\n") + "#ifdef VERTEX\n" + in +
                    " highp vec4 _glesVertex;\n" + in + " lowp vec4 _glesColor;\n" + in +
                    " highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" +
                    "uniform highp vec4 _MainTex_ST;\n" + out + " lowp vec4 color;\n" + out + " highp vec2 uv;\n" +
                    out + " highp vec2 clipPos;\n" +
                    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; "
                    "uv = _glesMultiTexCoord0.xy; clipPos = _glesVertex.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
                    "#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nuniform highp vec4 _ClipSharpness;\n" +
                    vin + " lowp vec4 color;\n" + vin + " highp vec2 uv;\n" + vin + " highp vec2 clipPos;\n" +
                    (gles2 ? "" : "out lowp vec4 c;\n") + "void main() { lowp vec4 col = color * " + tex +
                    "(_MainTex, uv);\n";
    // The soft fade scales the distance to the nearer edge: with a sharpness of 1000, a fragment
    // at 0.9995 gets 0.0005 * 1000 = 0.5. Premultiplied colour has to fade in all four channels,
    // since its blend adds the colour as it is; straight colour fades through alpha alone.
    if (clip == Clip::Hard)
        s += "  if (max(abs(clipPos.x), abs(clipPos.y)) > 1.0) col = vec4(0.0);\n";
    else if (clip == Clip::Soft)
        s += "  highp vec2 f = (vec2(1.0) - abs(clipPos)) * _ClipSharpness.xy;\n"
             "  lowp float k = clamp(min(f.x, f.y), 0.0, 1.0);\n" +
             std::string(premultiplied ? "  col *= k;\n" : "  col.a *= k;\n");
    // Closes the main() opened above. GLSL ES 3.00 has no gl_FragColor, so there the colour goes
    // to the declared output "c".
    s += std::string("  ") + (gles2 ? "gl_FragColor" : "c") + " = col; }\n#endif\n";
    return s;
}

struct UiShaderDesc
{
    const char* name;
    Clip clip;
    bool premultiplied;
};
} // namespace

void AddUiShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings)
{
    const UiShaderDesc descs[] = {
        {"Kite/Transparent Colored", Clip::None, false},
        {"Kite/Premultiplied Colored", Clip::None, true},
        {"Kite/Transparent Colored Clip", Clip::Hard, false},
        {"Kite/Transparent Colored SoftClip", Clip::Soft, false},
    };
    // The shaders take consecutive ids from here, 1600 to 1603 for the four rows, so other objects
    // of the same file must stay out of that range.
    long long localID = kUiShaderFirstLocalID;
    for (const UiShaderDesc& desc : descs)
    {
        SerializedShader parsed = GlslOnePassShader(desc.name);
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        // Premultiplied colour already holds its alpha, so it is added whole; straight colour is
        // multiplied by alpha in the blend. Alpha uses the same factors as colour.
        const int src = desc.premultiplied ? kBlendOne : kBlendSrcAlpha;
        state.zTest.val = float(kZTestAlways);
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        state.rtBlend[0].srcBlend.val = float(src);
        state.rtBlend[0].destBlend.val = float(kBlendOneMinusSrcAlpha);
        state.rtBlend[0].srcBlendAlpha.val = float(src);
        state.rtBlend[0].destBlendAlpha.val = float(kBlendOneMinusSrcAlpha);
        // Whatever properties the one-pass helper put in are dropped, so the shader has just the
        // two its program text reads.
        parsed.m_PropInfo.m_Props.clear();
        SerializedProperty texture;
        texture.m_Name = "_MainTex";
        texture.m_Type = kSerializedPropertyTexture;
        texture.m_DefTexture.m_TexDim = 2;
        texture.m_DefTexture.m_DefaultName = "white";
        parsed.m_PropInfo.m_Props.push_back(texture);
        SerializedProperty sharpness;
        sharpness.m_Name = "_ClipSharpness";
        sharpness.m_Type = kSerializedPropertyVector;
        sharpness.m_DefValue[0] = sharpness.m_DefValue[1] = 1000.0f;
        parsed.m_PropInfo.m_Props.push_back(sharpness);
        // The nesting is subshader, then pass, then variant: one of each here. The variant carries
        // the program twice, first as GLSL ES 3.00 and last as 1.00.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        variants[0].push_back({GlslVariantDesc{UiProgram(desc.clip, desc.premultiplied, false), {},
                                               UiProgram(desc.clip, desc.premultiplied, true)}});
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        // This Shader gets none of the parsed data. It supplies an instance id, which MapReference
        // ties to the object just written, so that the map and the settings can refer to it.
        Shader* shader = static_cast<Shader*>(
            Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        w.MapReference(shader->GetInstanceID(), 0, localID);
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name);
        if (settings != nullptr)
            settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
    }
}
