#include "tools/sample-data/OverlayAssets.h"

#include <cmath>
#include <string>
#include <utility>

#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
constexpr int32_t kShaderClassID = 48;
constexpr int32_t kTexture2DClassID = 28;
constexpr int32_t kSpriteClassID = 213;
// The sprite's stored reference uses this id as its path, so the texture must be appended under
// the same number.
constexpr int64_t kLogoTextureLocalID = 10403;
constexpr int64_t kLogoSpriteLocalID = 10404;

// Blend factors and depth tests as the shader state stores them.
enum
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcAlpha = 10,
    kZTestLessEqual = 4,
    kZTestAlways = 8,
};

// Position, vertex colour and one texture coordinate, the layout GUI
// textures, halos and flares all draw with, in GLSL ES 3.00 or (`gles2`)
// 1.00; `placement` scales the coordinate by the texture's "_ST". `result`
// is the fragment colour, with TEX standing for the texture lookup.
std::string ColoredTexturedProgram(const char* sampler, bool placement, const std::string& result, bool gles2)
{
    // In version 1.00 the vertex inputs are "attribute" and both sides of the interpolated values
    // are "varying"; 3.00 uses "in" and "out", which swap meaning between the stages, hence the
    // separate name for the fragment side.
    const std::string in = gles2 ? "attribute" : "in", out = gles2 ? "varying" : "out";
    const std::string varyingIn = gles2 ? "varying" : "in";
    std::string fragment = result;
    // Only the three letters are replaced and the bracket stays. The replacement is lower case, so
    // searching again from the same position cannot match it and the loop ends.
    for (size_t at = fragment.find("TEX("); at != std::string::npos; at = fragment.find("TEX(", at))
        fragment.replace(at, 3, gles2 ? "texture2D" : "texture");
    // For "_MainTex" with placement this gives " * _MainTex_ST.xy + _MainTex_ST.zw", appended
    // directly to the coordinate in the vertex stage.
    const std::string uv = placement ? std::string(" * ") + sampler + "_ST.xy + " + sampler + "_ST.zw" : "";
    // The version directive has to come first in the source, ahead of both stage blocks. Version
    // 1.00 writes the built-in gl_FragColor, while 3.00 needs the declared output c.
    return std::string(gles2 ? "#version 100\n" : "#version 300 es\n") + "#ifdef VERTEX\n" + in +
           " highp vec4 _glesVertex;\n" + in + " lowp vec4 _glesColor;\n" + in +
           " highp vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n" +
           (placement ? std::string("uniform highp vec4 ") + sampler + "_ST;\n" : std::string()) + out +
           " lowp vec4 color;\n" + out + " highp vec2 uv;\n" +
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; "
           "uv = _glesMultiTexCoord0.xy" +
           uv + "; }\n#endif\n#ifdef FRAGMENT\nuniform lowp sampler2D " + sampler + ";\n" + varyingIn +
           " lowp vec4 color;\n" + varyingIn + " highp vec2 uv;\n" + (gles2 ? "" : "out lowp vec4 c;\n") +
           "void main() { " + (gles2 ? "gl_FragColor" : "c") + " = " + fragment + "; }\n#endif\n";
}

struct OverlayShaderDesc
{
    const char* name;
    std::pair<std::string, std::string> program; // GLSL ES 3.00, 1.00
    int srcBlend, destBlend, zTest;
    const char* property; // a material texture property, or null for a global one
    int builtinSlot;      // the graphics settings' slot, or -1
};

// The order of the rows sets the local ids, counted up from 1500: GUI texture 1500, halo 1501,
// flare 1502. Inserting a row before the end renumbers those after it.
std::vector<OverlayShaderDesc> OverlayShaderDescs()
{
    struct Program
    {
        const char* sampler;
        bool placement;
        const char* result;
    };
    // The neutral vertex colour is 0.5: twice the colour leaves the GUI
    // texture as it is. Halos add the colour by the fall-off texture the
    // render settings set; flares add the colour by their atlas.
    const Program gui{"_MainTex", true, "2.0 * color * TEX(_MainTex, uv)"};
    // Only the fall-off's alpha shapes the halo. The pass adds source to target, so a texel with
    // alpha 0 leaves the target's colour unchanged.
    const Program halo{"_HaloFalloff", false, "vec4(color.rgb * TEX(_HaloFalloff, uv).a, 1.0)"};
    const Program flare{"_FlareTexture", false, "color * TEX(_FlareTexture, uv)"};
    // The pair must hold 3.00 first and 1.00 second, because AddOverlayShaders picks the two by
    // position.
    auto both = [](const Program& p)
    {
        return std::make_pair(ColoredTexturedProgram(p.sampler, p.placement, p.result, false),
                              ColoredTexturedProgram(p.sampler, p.placement, p.result, true));
    };
    return {
        {"Hidden/Internal-GUITexture", both(gui), kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kZTestAlways, "_MainTex", -1},
        {"Hidden/Internal-Halo", both(halo), kBlendOne, kBlendOne, kZTestLessEqual, nullptr, kBuiltinShaderLightHalo},
        {"Hidden/Internal-Flare", both(flare), kBlendOne, kBlendOne, kZTestAlways, nullptr, kBuiltinShaderLensFlare},
    };
}

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// Resolves the one reference the logo sprite holds: its texture, in the
// same file.
class LogoReferences final : public SerializedReferenceResolver
{
public:
    explicit LogoReferences(int32_t texture) : m_Texture(texture) {}
    // Used only while the sprite is being written, which needs the opposite direction, so there is
    // nothing to look up here.
    int32_t LocalToInstanceID(int32_t, int64_t) override { return 0; }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileIndex, int64_t& pathID) override
    {
        // File index 0 means the file being written. The logo's instance id gives path 10403; null
        // or any other object gives path 0, a null reference.
        fileIndex = 0;
        pathID = instanceID == m_Texture && instanceID != 0 ? kLogoTextureLocalID : 0;
    }

private:
    int32_t m_Texture;
};

// A w x h RGBA texture whose texels `texel` gives.
template <class F> Texture2D* MakeImage(const char* name, int w, int h, F texel)
{
    // Returns null when the object cannot be created or its storage set up, so callers must check
    // before use.
    Texture2D* t = static_cast<Texture2D*>(Make(TypeOf<Texture2D>()));
    if (t == nullptr || !t->InitTexture(w, h, 4, 0, 1, 1, 0))
        return nullptr;
    t->SetName(name);
    // Both sides are widened before multiplying, so the product is not computed in int. Texels lie
    // row by row: in a 64-wide image, x 3 and y 2 land at index 131.
    std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = texel(x, y);
    t->SetPixels32(0, pixels.data(), int(pixels.size()));
    return t;
}

// References inside the object go through whichever resolver is installed at the time of the call,
// so an object that holds one needs its resolver set first.
RawBuiltinObject Stored(int64_t localID, int32_t classID, Object& object)
{
    RawBuiltinObject raw{localID, classID, dynamic_array<uint8_t>(kMemTempAlloc)};
    WriteObjectToBuffer(object, raw.data, kReadWriteFromSerializedFile);
    return raw;
}
} // namespace

void AddOverlayShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings)
{
    int64_t localID = kOverlayShaderFirstLocalID;
    for (const OverlayShaderDesc& desc : OverlayShaderDescs())
    {
        // The skeleton supplies the sub-shader and pass that the next lines index; only the state
        // that differs for overlays is overwritten.
        SerializedShader parsed = GlslOnePassShader(desc.name);
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.zTest.val = float(desc.zTest);
        // Overlays are blended over the finished picture, so they leave the depth buffer as it
        // was.
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        state.rtBlend[0].srcBlend.val = float(desc.srcBlend);
        state.rtBlend[0].destBlend.val = float(desc.destBlend);
        // Alpha takes the same factors as colour. For the GUI texture with additive blending,
        // source alpha 0.5 over target alpha 1 gives 0.5 * 0.5 + 1 * 0.5 = 0.75.
        state.rtBlend[0].srcBlendAlpha.val = float(desc.srcBlend);
        state.rtBlend[0].destBlendAlpha.val = float(desc.destBlend);
        // Drops whatever properties the skeleton came with. Halo and flare end up with none, since
        // their textures are set globally and not by a material.
        parsed.m_PropInfo.m_Props.clear();
        if (desc.property != nullptr)
        {
            SerializedProperty p;
            p.m_Name = desc.property;
            p.m_Type = kSerializedPropertyTexture;
            p.m_DefTexture.m_TexDim = 2;
            // With no texture assigned the lookup yields white, so the neutral 0.5 vertex colour
            // draws plain white.
            p.m_DefTexture.m_DefaultName = "white";
            parsed.m_PropInfo.m_Props.push_back(p);
        }
        // Nested as sub-shader, pass, variant, matching the single sub-shader and pass of the
        // parsed form.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        variants[0].push_back({GlslVariantDesc{desc.program.first, {}, desc.program.second}});
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        // The written bytes come from the parsed form; this object only lends an instance id.
        // Mapping that id to the local id lets references to the shader, such as those in the
        // graphics settings, be written as references into this file.
        Shader* shader = static_cast<Shader*>(Make(TypeOf<Shader>()));
        w.MapReference(shader->GetInstanceID(), 0, localID);
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name);
        // The shader is already written and its id advanced is not at stake here: without settings
        // only the registration below is skipped.
        if (settings == nullptr)
            continue;
        settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
        if (desc.builtinSlot >= 0)
            settings->GetBuiltinShaderSettings(desc.builtinSlot).m_Shader = PPtr<Shader>(shader);
    }
}

void AddSplashImages(std::vector<RawBuiltinObject>& out)
{
    // The logo: a white cube outline seen corner-on, on a clear ground.
    const int kLogo = 64;
    Texture2D* logo = MakeImage("ZazavSplash-cube.png", kLogo, kLogo,
                                [](int x, int y)
                                {
                                    // The middle of 64 texels lies between 31 and 32, hence 31.5
                                    // and a symmetric picture.
                                    const float cx = x - 31.5f, cy = y - 31.5f;
                                    // Distance measured towards the sides of a regular hexagon,
                                    // 0.866 and 0.5 being the cosine and sine of 30 degrees. The
                                    // outer limit of 27 reaches 27 / 0.866 = 31.2 texels sideways,
                                    // which just fits the half width.
                                    const float hex = std::fmax(std::fabs(cx) * 0.866f + std::fabs(cy) * 0.5f,
                                                                std::fabs(cy));
                                    // The outline is the band from 22 to 27. Three arms 120
                                    // degrees apart run from the centre, 0.577 being the slope of
                                    // 30 degrees; their limit of 24 overlaps the band so that no
                                    // gap shows.
                                    const bool edge = (hex > 22 && hex < 27) ||
                                                      (hex < 24 && ((std::fabs(cx) < 2 && cy < 0) ||
                                                                    (cy > -1 && std::fabs(cy - std::fabs(cx) * 0.577f) < 2)));
                                    // Clear texels stay white with alpha 0, so filtering across an
                                    // edge fades the alpha without darkening the colour.
                                    return edge ? ColorRGBA32(255, 255, 255, 255) : ColorRGBA32(255, 255, 255, 0);
                                });
    // The watermark: a translucent band with a darker frame.
    Texture2D* watermark = MakeImage("ZazavWaterMark-dev.png", 64, 16,
                                     [](int x, int y)
                                     {
                                         // The limits 63 and 15 are the last column and row of the
                                         // 64 x 16 size passed above and must change with it.
                                         const bool frame = x == 0 || y == 0 || x == 63 || y == 15;
                                         return frame ? ColorRGBA32(40, 40, 40, 255) : ColorRGBA32(230, 230, 230, 160);
                                     });
    // Checked before anything is appended, so a failed image leaves the list as it was.
    if (logo == nullptr || watermark == nullptr)
        return;
    Sprite* sprite = static_cast<Sprite*>(Make(TypeOf<Sprite>()));
    sprite->SetName("ZazavSplash-cube.png");
    sprite->m_Rect = SpriteRect{0, 0, float(kLogo), float(kLogo)};
    // At 100 pixels to the unit the 64-pixel logo is 0.64 units wide.
    sprite->m_PixelsToUnits = 100.0f;
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.texture = PPtr<Texture2D>(logo);
    rd.textureRect = sprite->m_Rect;

    out.push_back(Stored(kLogoTextureLocalID, kTexture2DClassID, *logo));
    out.push_back(Stored(kSampleWatermarkLocalID, kTexture2DClassID, *watermark));
    LogoReferences references(logo->GetInstanceID());
    // The installed resolver is shared state and this one lives on the stack, so the previous one
    // must be put back before returning; otherwise a dangling pointer would stay installed.
    SerializedReferenceResolver* previous = GetSerializedReferenceResolver();
    SetSerializedReferenceResolver(&references);
    out.push_back(Stored(kLogoSpriteLocalID, kSpriteClassID, *sprite));
    SetSerializedReferenceResolver(previous);
}
