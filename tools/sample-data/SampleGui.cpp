/*
 * Builds two GUI shaders in code and adds them to a serialized file. For each one, a parsed
 * description (render state and properties) is combined with GLSL ES source in two language
 * versions, and the resulting bytes are stored under a fixed local id. An empty Shader object is
 * then tied to that id, so the optional name map and graphics settings can refer to the stored
 * shader through an instance ID. Both shaders share one source builder and differ in how they form
 * the colour.
 */
#include "tools/sample-data/SampleGui.h"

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
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcAlpha = 10,
    kZTestAlways = 8,
};

// Appends, so the order of the calls is the order of the stored properties, after whatever the
// list already holds.
void AddTextureProperty(SerializedShader& parsed, const char* name, const char* defaultName)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = kSerializedPropertyTexture;
    p.m_DefTexture.m_TexDim = 2;
    p.m_DefTexture.m_DefaultName = defaultName;
    parsed.m_PropInfo.m_Props.push_back(p);
}
} // namespace

// The clip coordinate is the vertex's GUI position through the clip texture
// matrix; outside the visible rect it lands on the clip texture's
// transparent border.
std::string GUIClipShaderProgram(bool text, bool gles2)
{
    // GLSL ES 1.00 marks vertex inputs as attribute and the values passed between stages as
    // varying; 3.00 uses in and out for both, so the fragment stage needs its own word (vin).
    const std::string in = gles2 ? "attribute" : "in", out = gles2 ? "varying" : "out";
    const std::string vin = gles2 ? "varying" : "in", tex = gles2 ? "texture2D" : "texture";
    // Both stages live in one string, and defining VERTEX or FRAGMENT picks one. The version
    // directive must stay first, as GLSL ES 3.00 allows only comments and white space before it.
    std::string s = std::string(gles2 ? "#version 100\n" : "#version 300 es\n") + "#ifdef VERTEX\n" + in +
                    " highp vec4 _glesVertex;\n" + in + " lowp vec4 _glesColor;\n" + in +
                    " highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                    "uniform highp mat4 zazav_GUIClipTextureMatrix;\n" +
                    out + " lowp vec4 color;\n" + out + " highp vec2 uv;\n" + out + " highp vec2 clipUV;\n" +
                    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; "
                    "uv = _glesMultiTexCoord0.xy; "
                    "clipUV = (zazav_GUIClipTextureMatrix * vec4(_glesVertex.xy, 0.0, 1.0)).xy; }\n"
                    "#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nuniform lowp sampler2D "
                    "_GUIClipTexture;\n" +
                    (text ? "uniform lowp vec4 _Color;\n" : "") + vin + " lowp vec4 color;\n" + vin +
                    " highp vec2 uv;\n" + vin + " highp vec2 clipUV;\n" + (gles2 ? "" : "out lowp vec4 c;\n") +
                    "void main() { lowp vec4 col = " +
                    (text ? "vec4(_Color.rgb, _Color.a * " + tex + "(_MainTex, uv).a)" : "color * " + tex + "(_MainTex, uv)") +
                    ";\n  col.a *= " + tex + "(_GUIClipTexture, clipUV).a;\n  " + (gles2 ? "gl_FragColor" : "c") +
                    " = col; }\n#endif\n";
    return s;
}

void AddGUIClipShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings)
{
    struct Desc
    {
        const char* name;
        bool text;
    };
    const Desc descs[] = {{"Hidden/Internal-GUITextureClip", false}, {"Hidden/Internal-GUITextureClipText", true}};
    long long localID = kGUIClipShaderFirstLocalID;
    for (const Desc& desc : descs)
    {
        SerializedShader parsed = GlslOnePassShader(desc.name);
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.zTest.val = float(kZTestAlways);
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        // Alpha is blended with the same factors as the colour: a source alpha of 0.5 over a
        // target alpha of 1 leaves 0.5 * 0.5 + 1 * 0.5 = 0.75.
        state.rtBlend[0].srcBlend.val = float(kBlendSrcAlpha);
        state.rtBlend[0].destBlend.val = float(kBlendOneMinusSrcAlpha);
        state.rtBlend[0].srcBlendAlpha.val = float(kBlendSrcAlpha);
        state.rtBlend[0].destBlendAlpha.val = float(kBlendOneMinusSrcAlpha);
        // Drops whatever properties the helper set up, so the list holds just those the program
        // samples.
        parsed.m_PropInfo.m_Props.clear();
        AddTextureProperty(parsed, "_MainTex", "white");
        AddTextureProperty(parsed, "_GUIClipTexture", "white");
        if (desc.text)
        {
            SerializedProperty color;
            color.m_Name = "_Color";
            color.m_Type = kSerializedPropertyColor;
            color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 1.0f;
            parsed.m_PropInfo.m_Props.push_back(color);
        }
        // Nested as sub-shader, pass, variant: one of each, matching the single state edited
        // above.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        variants[0].push_back(
            {GlslVariantDesc{GUIClipShaderProgram(desc.text, false), {}, GUIClipShaderProgram(desc.text, true)}});
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        // This Shader receives no program; its instance ID is what the mapping below leads to the
        // raw object, in the same file (index 0).
        Shader* shader =
            static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        w.MapReference(shader->GetInstanceID(), 0, localID);
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name);
        if (settings != nullptr)
            settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
    }
}
