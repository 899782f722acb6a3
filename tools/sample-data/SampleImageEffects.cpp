/*
 * Builds GLSL ES 3.00 sources for full-screen blits and writes them out as shader objects. Blit
 * wraps a fragment body in a shared vertex stage and sampling helper, the technique functions
 * supply bodies, and ImageEffectShaders collects the results in a table of names, passes and extra
 * samplers. AddImageEffectShaders walks that table in order and gives each entry the next local
 * id, so an entry's position decides its id in the written file. Shader text is checked by nothing
 * here, so a mistake in a string stays silent until the text is compiled.
 */
#include "tools/sample-data/SampleImageEffects.h"

#include <cstdint>

#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// The class id is passed explicitly because the shaders are written as raw bytes, not through
// AddObject with a live object.
constexpr int32_t kShaderClassID = 48;

// The blit quad's vertex stage and the fragment stage's head: the source
// "_MainTex" at uv, its texel size from textureSize.
std::string Blit(const std::string& formula, const std::string& uniforms, const std::string& body)
{
    // GLSL ES requires #version on the very first line, so the formula comment follows it. The
    // formula must stay on one line, as a line break would turn its rest into code. Both stages
    // share one text and are selected by the VERTEX and FRAGMENT macros. The uniforms come before
    // the body so that its helper functions can use them. at() takes an offset in texels:
    // at(vec2(1.0, 0.0)) on a 512-wide texture reads uv.x + 1/512.
    return "#version 300 es\n// " + formula +
           "\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
           "#endif\n#ifdef FRAGMENT\nprecision highp float;\nuniform highp sampler2D _MainTex;\n" +
           uniforms + "in highp vec2 uv;\nout highp vec4 c;\n" +
           "vec4 at(vec2 d) { return texture(_MainTex, uv + d / vec2(textureSize(_MainTex, 0))); }\n" + body +
           "\n#endif\n";
}

// The edge-tuned blend the antialiasing techniques share: luma l = dot(rgb,
// (0.299, 0.587, 0.114)) over the centre and its four neighbours; where the
// range lmax - lmin is below max(low, lmax * high) the pixel stays exactly
// as it is, else it moves toward the neighbours' mean by
// min(range * sharpness, 1) / 2.
const char* kEdgeBlend =
    "float luma(vec4 v) { return dot(v.rgb, vec3(0.299, 0.587, 0.114)); }\n"
    "vec4 edgeBlend(float low, float high, float sharpness) {\n"
    "  vec4 m = at(vec2(0.0)), n = at(vec2(0.0, 1.0)), s = at(vec2(0.0, -1.0));\n"
    "  vec4 e = at(vec2(1.0, 0.0)), w = at(vec2(-1.0, 0.0));\n"
    "  float lm = luma(m), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);\n"
    "  float lmax = max(lm, max(max(ln, ls), max(le, lw)));\n"
    "  float lmin = min(lm, min(min(ln, ls), min(le, lw)));\n"
    "  float range = lmax - lmin;\n"
    "  if (range < max(low, lmax * high)) return m;\n"
    "  return mix(m, (n + s + e + w) * 0.25, min(range * sharpness, 1.0) * 0.5); }\n";

// The three parameters are pasted into the source as GLSL expressions, so each may be a literal or
// the name of a uniform declared in `uniforms`. Literals need a decimal point, since GLSL ES
// doesn't convert int to float. With 0.0625, 0.125 and 2.0, a neighbourhood with lmax 0.8 and lmin
// 0.6 has range 0.2, above the limit max(0.0625, 0.1) = 0.1, so the pixel moves min(0.4, 1) / 2 =
// 0.2 of the way to the mean.
std::string EdgeTechnique(const std::string& low, const std::string& high, const std::string& sharpness,
                          const std::string& uniforms)
{
    // kEdgeBlend goes in front of main because GLSL needs a function declared before its call.
    return Blit("c = edgeBlend(low, high, sharpness): the luma range of the centre and its four neighbours "
                "below max(low, lmax x high) keeps the pixel, else it moves toward their mean by "
                "min(range x sharpness, 1) / 2",
                uniforms, std::string(kEdgeBlend) + "void main() { c = edgeBlend(" + low + ", " + high + ", " +
                              sharpness + "); }");
}

// The offsets arrive in uv but at() expects texels, so they are multiplied by the texture size,
// which cancels the division inside at(). An offsets.x of 1/512 on a 512-wide texture gives o.x =
// 1 and taps at -2 to 2 texels. The five weights of 0.2 add up to 1, which keeps the brightness.
// One pass blurs along one direction only, and offsets.zw is ignored.
std::string SeparableBlurBody()
{
    return "void main() { vec2 o = offsets.xy * vec2(textureSize(_MainTex, 0));\n"
           "  c = (at(-2.0 * o) + at(-o) + at(vec2(0.0)) + at(o) + at(2.0 * o)) * 0.2; }";
}

// The 3D table's sample: rgb' = table(rgb x scale + offset); in linear space
// the lookup is made on the gamma form (square root in, square out).
std::string Lookup3D(bool linear)
{
    // The two expressions must stay a pair: a linear 0.25 is looked up at 0.5, and a table that
    // returns its input gives 0.5, which squares back to 0.25.
    const std::string in = linear ? "sqrt(m.rgb)" : "m.rgb";
    const std::string out = linear ? "t * t" : "t";
    // The shader applies _Scale and _Offset as they are set. For a 16-texel table, for instance,
    // 15/16 and 1/32 map 0 to the first texel's centre (1/32) and 1 to the last one's (31/32).
    return Blit(std::string("c.rgb = table(") + (linear ? "sqrt(rgb)" : "rgb") + " x _Scale + _Offset)" +
                    (linear ? " squared" : "") + ", alpha kept",
                "uniform highp sampler3D _ClutTex;\nuniform highp float _Scale;\nuniform highp float _Offset;\n",
                "void main() { vec4 m = at(vec2(0.0));\n  vec3 t = texture(_ClutTex, " + in +
                    " * _Scale + _Offset).rgb;\n  c = vec4(" + out + ", m.a); }");
}

// The 2D atlases: tile t = blue x 255 (between tiles floor and ceil, mixed
// by the fraction), tile t at column t mod 16, row t div 16; inside a tile
// red and green pick the pixel: uv = (tile column / 16 + r x _TileScale +
// _Offset, tile row / 16 + g x _TileScale + _Offset). The two atlases' colours
// are mixed by _Blend.
std::string Lookup2D(bool linear)
{
    // Square root in and square out, as in Lookup3D.
    const std::string in = linear ? "sqrt(m.rgb)" : "m.rgb";
    // Tiles that follow each other in blue may lie on different rows of the atlas, so texture
    // filtering can't blend them and two reads are mixed by hand. Blue 0.5 gives t = 127.5, an
    // even mix of tiles 127 and 128; with _TileCount 16 these are column 15, row 7 and column 0,
    // row 8. _TileCount is thus the tiles per row, not the total. The cap at 255 keeps blue 1.0
    // from addressing tile 256, which would be past the last row.
    return Blit("c.rgb = mix(atlasA(rgb), atlasB(rgb), _Blend), the atlas read between the two tiles of blue x 255"
                + std::string(linear ? " on the gamma form, squared" : ""),
                "uniform highp sampler2D _LutA;\nuniform highp sampler2D _LutB;\nuniform highp float _TileScale;\n"
                "uniform highp float _TileCount;\nuniform highp float _Offset;\nuniform highp float _Blend;\n",
                "vec2 tileUv(float t, vec2 rg) { float col = mod(t, _TileCount), row = floor(t / _TileCount);\n"
                "  return vec2(col, row) / _TileCount + rg * _TileScale + _Offset; }\n"
                "vec3 atlas(highp sampler2D lut, vec3 v) { float t = v.b * 255.0;\n"
                "  float t0 = floor(t), t1 = min(t0 + 1.0, 255.0);\n"
                "  return mix(texture(lut, tileUv(t0, v.rg)).rgb, texture(lut, tileUv(t1, v.rg)).rgb, t - t0); }\n"
                "void main() { vec4 m = at(vec2(0.0)); vec3 v = " +
                    in + ";\n  vec3 t = mix(atlas(_LutA, v), atlas(_LutB, v), _Blend);\n  c = vec4(" +
                    (linear ? "t * t" : "t") + ", m.a); }");
}

// The curves: each channel through its row of the curve texture, then
// saturation: c = luma + (rgb - luma) x saturation, luma = dot(rgb, (0.22,
// 0.707, 0.071)).
const char* kCurveRows =
    "float row(highp sampler2D t, float x, float r) { return texture(t, vec2(x * (255.0 / 256.0) + 0.5 / 256.0, "
    "(r + 0.5) / 4.0)).r; }\n"
    "vec3 curves(highp sampler2D t, vec3 v) { return vec3(row(t, v.r, 0.0), row(t, v.g, 1.0), row(t, v.b, 2.0)); }\n"
    "vec3 saturate3(vec3 v) { float l = dot(v, vec3(0.22, 0.707, 0.071)); return vec3(l) + (v - vec3(l)) * "
    "_Saturation; }\n";
} // namespace

// The order inside `passes` becomes the pass index: in both lookup shaders pass 0 samples directly
// and pass 1 is the linear-space form. `samplers` names just the textures that become shader
// properties. _CameraDepthTexture is declared in two sources but left out of their lists, so it
// gets no property and no default texture.
std::vector<ImageEffectShader> ImageEffectShaders()
{
    // Only Antialias1 declares these; the other edge techniques carry their thresholds as
    // literals.
    const std::string edgeUniforms =
        "uniform highp float _EdgeThresholdMin;\nuniform highp float _EdgeThreshold;\nuniform highp float "
        "_EdgeSharpness;\n";
    // Shared by Antialias0, Antialias2 and the second pass of Antialias6, so a change here alters
    // all three.
    const std::string fixed = EdgeTechnique("0.0625", "0.125", "2.0", "");
    const std::string offsetUniforms = "uniform highp float _OffsetScale;\nuniform highp float _BlurRadius;\n";
    // `axis` holds the two arguments of a vec2, such as "1.0, 0.0". The centre counts twice and
    // the four taps once, hence the division by 6. With _OffsetScale 1 and _BlurRadius 2 the taps
    // lie at 1 and 2 texels on either side.
    auto offsetPass = [&](const char* axis)
    {
        return Blit(std::string("c = mean of the centre and the taps at +-_OffsetScale and +-_BlurRadius x "
                                "_OffsetScale texels along ") +
                        axis,
                    offsetUniforms,
                    std::string("void main() { vec2 a = vec2(") + axis +
                        ");\n  c = (at(vec2(0.0)) * 2.0 + at(a * _OffsetScale) + at(-a * _OffsetScale) + at(a * "
                        "_OffsetScale * _BlurRadius) + at(-a * _OffsetScale * _BlurRadius)) / 6.0; }");
    };
    // The curve lookups assume 256 x 4 texels: x * 255/256 + 0.5/256 puts 0 and 1 on the centres
    // of the first and last texel, and (r + 0.5) / 4 hits a row's centre, 0.125 for red. In
    // CurvesDepth the depth curve's value is the mix factor, 0 giving the plain curves.
    // UnsharpComposite's step() is 1 at equality, so a difference equal to the threshold is
    // sharpened. CreaseApply darkens only where depth exceeds the blurred depth: a difference of
    // 0.005 at intensity 1 halves the colour.
    std::vector<ImageEffectShader> out = {
        {"Hidden/ZazavFx/Antialias0", {fixed}, {}},
        {"Hidden/ZazavFx/Antialias1",
         {EdgeTechnique("_EdgeThresholdMin", "_EdgeThreshold", "_EdgeSharpness", edgeUniforms)}, {}},
        {"Hidden/ZazavFx/Antialias2", {fixed}, {}},
        {"Hidden/ZazavFx/Antialias3", {EdgeTechnique("0.0312", "0.063", "1.0", "")}, {}},
        {"Hidden/ZazavFx/Antialias4", {offsetPass("1.0, 0.0"), offsetPass("0.0, 1.0")}, {}},
        {"Hidden/ZazavFx/Antialias5", {EdgeTechnique("0.0833", "0.166", "4.0", "")}, {}},
        {"Hidden/ZazavFx/Antialias6",
         {Blit("c = source", "", "void main() { c = at(vec2(0.0)); }"), fixed,
          EdgeTechnique("0.0625", "0.125", "8.0", "")},
         {}},
        {"Hidden/ZazavFx/CurvesSimple",
         {Blit("c.rgb = saturation(curves(rgb)), alpha kept",
               "uniform highp sampler2D _RgbTex;\nuniform highp float _Saturation;\n",
               std::string(kCurveRows) +
                   "void main() { vec4 m = at(vec2(0.0)); c = vec4(saturate3(curves(_RgbTex, m.rgb)), m.a); }")},
         {"_RgbTex"}},
        {"Hidden/ZazavFx/CurvesDepth",
         {Blit("c.rgb = saturation(mix(curves(rgb), depthCurves(rgb), zCurve(depth))), alpha kept",
               "uniform highp sampler2D _RgbTex;\nuniform highp sampler2D _RgbDepthTex;\nuniform highp sampler2D "
               "_ZCurve;\nuniform highp sampler2D _CameraDepthTexture;\nuniform highp float _Saturation;\n",
               std::string(kCurveRows) +
                   "void main() { vec4 m = at(vec2(0.0)); float z = texture(_CameraDepthTexture, uv).r;\n"
                   "  float f = texture(_ZCurve, vec2(z * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).r;\n"
                   "  c = vec4(saturate3(mix(curves(_RgbTex, m.rgb), curves(_RgbDepthTex, m.rgb), f)), m.a); }")},
         {"_RgbTex", "_RgbDepthTex", "_ZCurve"}},
        {"Hidden/ZazavFx/SelectiveColor",
         {Blit("c = selColor within 0.1 (per-channel distance) of the source: targetColor, else the source",
               "uniform highp vec4 selColor;\nuniform highp vec4 targetColor;\n",
               "void main() { vec4 m = at(vec2(0.0)); vec3 d = abs(m.rgb - selColor.rgb);\n"
               "  c = max(d.r, max(d.g, d.b)) < 0.1 ? vec4(targetColor.rgb, m.a) : m; }")},
         {}},
        {"Hidden/ZazavFx/Lookup3D", {Lookup3D(false), Lookup3D(true)}, {"_ClutTex"}},
        {"Hidden/ZazavFx/Lookup2DBlend", {Lookup2D(false), Lookup2D(true)}, {"_LutA", "_LutB"}},
        {"Hidden/ZazavFx/SeparableBlur",
         {Blit("c = mean of the five taps at -2, -1, 0, 1, 2 times the offsets (in uv)", "uniform highp vec4 offsets;\n",
               SeparableBlurBody())},
         {}},
        {"Hidden/ZazavFx/UnsharpComposite",
         {Blit("d = rgb - blurred; c.rgb = rgb + d x intensity where |d| reaches threshold (per channel), alpha kept",
               "uniform highp sampler2D _MainTexBlurred;\nuniform highp float intensity;\nuniform highp float "
               "threshold;\n",
               "void main() { vec4 m = at(vec2(0.0)); vec3 d = m.rgb - texture(_MainTexBlurred, uv).rgb;\n"
               "  c = vec4(m.rgb + d * intensity * step(vec3(threshold), abs(d)), m.a); }")},
         {"_MainTexBlurred"}},
        {"Hidden/ZazavFx/DepthFetch",
         {Blit("c = the camera's depth (0 near, 1 far) in every channel", "uniform highp sampler2D _CameraDepthTexture;\n",
               "void main() { float z = texture(_CameraDepthTexture, uv).r; c = vec4(z, z, z, 1.0); }")},
         {}},
        {"Hidden/ZazavFx/CreaseApply",
         {Blit("c.rgb = rgb x (1 - clamp((depth - blurred depth) x intensity x 100, 0, 1)), alpha kept",
               "uniform highp sampler2D _HrDepthTex;\nuniform highp sampler2D _LrDepthTex;\nuniform highp float "
               "intensity;\n",
               "void main() { vec4 m = at(vec2(0.0));\n"
               "  float d = texture(_HrDepthTex, uv).r - texture(_LrDepthTex, uv).r;\n"
               "  c = vec4(m.rgb * (1.0 - clamp(d * intensity * 100.0, 0.0, 1.0)), m.a); }")},
         {"_HrDepthTex", "_LrDepthTex"}},
        {"Hidden/ZazavFx/SolidColor",
         {Blit("c = _Color", "uniform highp vec4 _Color;\n", "void main() { c = _Color; }")}, {}},
    };
    return out;
}

// Either pointer may be null, and that registration is then skipped while the shaders are still
// written.
void AddImageEffectShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings)
{
    // Antialias0 gets 2450, Antialias1 2451 and so on without gaps. Inserting an entry in the
    // middle of the table shifts the id of each one after it, and the whole run must be free in
    // the target file.
    int64_t localID = kImageEffectShaderFirstLocalID;
    for (const ImageEffectShader& desc : ImageEffectShaders())
    {
        SerializedShader parsed = GlslOnePassShader(desc.name);
        // A copy, not a reference: assign() below replaces the vector's elements and must not be
        // given one of them as its source value.
        SerializedPass first = parsed.m_SubShaders[0].m_Passes[0];
        // A full-screen blit must leave the depth buffer as it found it.
        first.m_State.zWrite.val = 0.0f;
        // One pass per program, all with the same state; pass i here pairs with variants[0][i]
        // below.
        parsed.m_SubShaders[0].m_Passes.assign(desc.passes.size(), first);
        // The template's own properties are dropped, then _MainTex is put first and followed by
        // the entry's samplers.
        parsed.m_PropInfo.m_Props.clear();
        std::vector<std::string> samplers = desc.samplers;
        samplers.insert(samplers.begin(), "_MainTex");
        for (const std::string& name : samplers)
        {
            SerializedProperty p;
            p.m_Name = name;
            p.m_Type = kSerializedPropertyTexture;
            // _ClutTex is the one texture the sources declare as sampler3D. Another volume texture
            // would have to be added to this test, or its property would be stored as 2D.
            p.m_DefTexture.m_TexDim = name == "_ClutTex" ? 3 : 2;
            p.m_DefTexture.m_DefaultName = "white";
            parsed.m_PropInfo.m_Props.push_back(p);
        }
        // Indexed by subshader, then pass, then variant: one subshader, and one variant per pass.
        // The program is given twice because the same text contains both stages.
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        for (const std::string& program : desc.passes)
            variants[0].push_back({GlslVariantDesc{program, {}, program}});
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        // This object's contents are never written; it exists to supply an instance id that other
        // objects can refer to.
        Shader* shader = static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject,
                                                                   kCreateObjectDefault));
        // File index 0 is the file being written, so references to this instance id lead to the
        // raw shader stored just above.
        w.MapReference(shader->GetInstanceID(), 0, localID);
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name.c_str());
        if (settings != nullptr)
            settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
    }
}
