/*
 * Builds the four linked objects of the built-in font and appends them as raw rows. The system
 * font file is found and read first, so a failure there leaves the list untouched. Texture,
 * material and font are set up as live objects and serialized by Bytes, while the shader row is
 * generated from GLSL text. All four objects are created before the first is serialized, because
 * LocalReferences needs their instance ids to turn references into fixed local ids.
 */
#include "tools/sample-data/SampleBuiltinFont.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/ios/SystemFonts.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
enum : int64_t
{
    kFontMaterialLocalID = 10100,
    kFontShaderLocalID = 10101,
    kFontLocalID = 10102,
    kFontTextureLocalID = 10103,
};
// Stored beside each row's bytes, so the class id has to match the type that was serialized into
// that row.
constexpr int32_t kMaterialClassID = 21, kShaderClassID = 48, kTexture2DClassID = 28, kFontClassID = 128;

// References inside this file: (0, local id) by instance id.
class LocalReferences : public SerializedReferenceResolver
{
public:
    std::vector<std::pair<int32_t, int64_t>> ids;
    // Only writing goes through this resolver, so the reading direction has nothing to look up.
    int32_t LocalToInstanceID(int32_t, int64_t) override { return 0; }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileIndex, int64_t& pathID) override
    {
        fileIndex = 0;
        pathID = 0;
        // An id that is not in the table comes out as (0, 0), a null reference, without any error.
        // Each object referred to by another must therefore be listed.
        for (const auto& id : ids)
            if (id.first == instanceID)
                pathID = id.second;
    }
};

dynamic_array<uint8_t> Bytes(Object& object, LocalReferences& references)
{
    // The resolver is global state. The previous one is put back before returning, or later
    // serialization would go through a pointer to the caller's local table.
    SerializedReferenceResolver* previous = GetSerializedReferenceResolver();
    SetSerializedReferenceResolver(&references);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(object, bytes, kReadWriteFromSerializedFile);
    SetSerializedReferenceResolver(previous);
    return bytes;
}

// Vertex colour with the glyph coverage (the texture's single channel) as alpha.
std::string FontProgram(bool gles2)
{
    // ES 2 marks both ends of an interpolated value "varying", while ES 3 uses "out" in the vertex
    // stage and "in" in the fragment stage; hence separate words for out and vin.
    const std::string in = gles2 ? "attribute" : "in", out = gles2 ? "varying" : "out";
    const std::string vin = gles2 ? "varying" : "in", tex = gles2 ? "texture2D" : "texture";
    // Both stages share one source and are picked by the VERTEX and FRAGMENT macros. The version
    // directive has to come first. Precision is given on each float variable because ES fragment
    // shaders have no default for floats. ES 3 has no gl_FragColor, so that branch declares its
    // own output.
    return std::string(gles2 ? "#version 100\n" : "#version 300 es\n") + "#ifdef VERTEX\n" + in +
           " highp vec4 _glesVertex;\n" + in + " lowp vec4 _glesColor;\n" + in +
           " highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" + out + " lowp vec4 color;\n" +
           out + " highp vec2 uv;\n" +
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; "
           "uv = _glesMultiTexCoord0.xy; }\n#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\n" +
           vin + " lowp vec4 color;\n" + vin + " highp vec2 uv;\n" + (gles2 ? "" : "out lowp vec4 c;\n") +
           "void main() { " + (gles2 ? "gl_FragColor" : "c") + " = vec4(color.rgb, color.a * " + tex +
           "(_MainTex, uv).a); }\n#endif\n";
}

dynamic_array<uint8_t> FontShaderBytes()
{
    SerializedShader parsed = GlslOnePassShader("GUI/Text Shader");
    SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
    state.zTest.val = 8.0f; // always
    state.zWrite.val = 0.0f;
    state.culling.val = 0.0f;
    state.rtBlend[0].srcBlend.val = 5.0f;   // source alpha
    state.rtBlend[0].destBlend.val = 10.0f; // one minus source alpha
    state.rtBlend[0].srcBlendAlpha.val = 5.0f;
    state.rtBlend[0].destBlendAlpha.val = 10.0f;
    // Drops the properties that came with the one-pass template, leaving _MainTex as the only one.
    // The fragment program samples that name and the material below fills it.
    parsed.m_PropInfo.m_Props.clear();
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    texture.m_DefTexture.m_TexDim = 2;
    texture.m_DefTexture.m_DefaultName = "white";
    parsed.m_PropInfo.m_Props.push_back(texture);
    // Nested as subshader, pass, variant, with one of each here, matching
    // m_SubShaders[0].m_Passes[0] above. The variant carries the ES 3 source first and the ES 2
    // source last.
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    variants[0].push_back({GlslVariantDesc{FontProgram(false), {}, FontProgram(true)}});
    return WriteGlslShaderPasses("GUI/Text Shader", parsed, variants);
}

template <class T>
T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

bool AddBuiltinFontObjects(std::vector<RawBuiltinObject>& objects)
{
    SystemFontMatch match;
    if (!MatchSystemFont("Liberation Sans", false, false, match) || match.filePath.empty())
    {
        std::fprintf(stderr, "sample data: Liberation Sans (fonts-liberation2) is not installed\n");
        return false;
    }
    std::ifstream in(match.filePath, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened yields an empty vector, so the check below covers that case as well.
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty())
        return false;

    Texture2D* texture = Make<Texture2D>();
    Shader* shader = Make<Shader>();
    Material* material = Make<Material>();
    Font* font = Make<Font>();
    LocalReferences references;
    // Has to be filled before the first Bytes call: the material refers to the shader and texture,
    // and the font to the material and texture.
    references.ids = {{texture->GetInstanceID(), kFontTextureLocalID},
                      {shader->GetInstanceID(), kFontShaderLocalID},
                      {material->GetInstanceID(), kFontMaterialLocalID},
                      {font->GetInstanceID(), kFontLocalID}};

    // The glyph texture is made anew at run time; it starts empty.
    texture->InitTexture(4, 4, 1, 0, 1, 1, 0);
    texture->SetName("Font Texture");
    objects.push_back({kFontTextureLocalID, kTexture2DClassID, Bytes(*texture, references)});

    // The live shader object is not serialized. It exists to give the material something to refer
    // to, and its id maps to this generated row.
    objects.push_back({kFontShaderLocalID, kShaderClassID, FontShaderBytes()});

    material->SetName("Font Material");
    material->SetShader(shader);
    // Keyed by the index of the property name, so the name must be spelled exactly as in the
    // shader.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex").index].m_Texture.instanceID =
        texture->GetInstanceID();
    objects.push_back({kFontMaterialLocalID, kMaterialClassID, Bytes(*material, references)});

    // Comes before the setters, so that the defaults cannot overwrite the values set below.
    font->Reset();
    font->SetName("Arial");
    font->SetFontSize(16);
    font->SetMaterial(PPtr<Material>(material->GetInstanceID()));
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    TextRendering::FontState& state = font->GetState();
    state.m_ConvertCase = TextRendering::kDynamicFont;
    // Embeds the whole font file, so the row carries its own glyph outlines and does not depend on
    // the path it was read from.
    state.m_FontData.assign(file.data(), file.data() + file.size());
    state.m_FontNames.push_back(CoreString("Arial"));
    objects.push_back({kFontLocalID, kFontClassID, Bytes(*font, references)});

    // The rows hold serialized bytes, so the objects are no longer needed. Those that refer to
    // others go first: the font before its material, the material before its shader and texture.
    DestroySingleObject(font);
    DestroySingleObject(material);
    DestroySingleObject(shader);
    DestroySingleObject(texture);
    return true;
}
