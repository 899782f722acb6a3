/*
 * Defines the built-in deferred-lighting shaders as data and writes them into a serialized file.
 * DeferredShaderDescs pairs GLSL ES 3.00 texts with render state, BuildDeferredShader turns one
 * description into a parsed form without programs, and AddDeferredShaders adds the programs
 * through WriteGlslShaderPasses and stores the bytes as raw objects. State and programs are joined
 * by pass position alone, so both have to follow the order of desc.passes. For each stored shader
 * a Shader object supplies the instance id by which the script mapper and graphics settings refer
 * to it.
 */
#include "tools/sample-data/DeferredShaders.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// Raw bytes carry no object to ask for its class, so AddRawObject gets the class as this number.
const int kShaderClassID = 48;

// Every pass draws screen quads (xy in viewport units under the full-screen
// projection) or light volumes; the fragment finds its screen position from
// the clip position either way.
const char* kVertex = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                      "uniform highp mat4 glstate_matrix_mvp;\nout highp vec4 sp;\nout highp vec3 ray;\n"
                      "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; sp = gl_Position; "
                      "ray = _glesNormal; }\n#endif\n";

// `fragment` supplies main and has to end in a newline, because #endif needs its own line.
// Dividing by w in the fragment stage keeps the position right across volumes seen in perspective:
// a clip x of -w, 0 and w gives 0, 0.5 and 1.
std::string Program(const std::string& fragment)
{
    return std::string(kVertex) +
           "#ifdef FRAGMENT\nin highp vec4 sp;\nin highp vec3 ray;\nout mediump vec4 c;\n"
           "highp vec2 ScreenUV() { return sp.xy / sp.w * 0.5 + 0.5; }\n" +
           fragment + "#endif\n";
}

// The light passes also carry the view ray to the pixel: from the camera to
// the quad's corner (its world point comes as the normal) or to the volume's
// vertex, with that point's eye depth, so that the fragment scales it by the
// depth texture's eye depth to find the lit point.
const char* kLightVertex =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 glstate_matrix_modelview0;\n"
    "uniform highp mat4 zazav_ObjectToWorld;\nuniform highp vec4 _WorldSpaceCameraPos;\n"
    "uniform highp vec4 _ProjectionParams;\nuniform highp float _LightAsQuad;\n"
    "out highp vec4 sp;\nout highp vec3 ray;\nout highp vec3 wray;\nout highp float wdepth;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; sp = gl_Position; ray = _glesNormal;\n"
    "  if (_LightAsQuad > 0.5) { wray = _glesNormal - _WorldSpaceCameraPos.xyz; wdepth = _ProjectionParams.y * "
    "1.001; }\n"
    "  else { wray = (zazav_ObjectToWorld * _glesVertex).xyz - _WorldSpaceCameraPos.xyz;\n"
    "    wdepth = -(glstate_matrix_modelview0 * _glesVertex).z; } }\n#endif\n";

// A light pass for one keyword set: `defines` picks the light type
// (DIRECTIONAL, POINT, SPOT) and the shadow kind (SHADOWS_DEPTH,
// SHADOWS_SCREEN, SHADOWS_CUBE). In LDR the light buffer holds
// exp2(-light) so that a (DstColor, Zero) blend adds lights.
std::string LightProgram(const std::string& defines, const std::string& normalsAndAlbedo)
{
    // The defines come ahead of the #if tests that read them, and the caller's body comes last
    // because its main calls Light, Normal and ScreenUV. WorldPos scales the view ray by the
    // pixel's eye depth over the ray's: 5 over 10 lands halfway along. Attenuation takes squared
    // distance times _LightPos.w as t: from 0.64 a linear factor fades the curve, 0.5 at t = 0.82
    // and 0 at t = 1. Without POINT or SPOT the directional branch runs, which returns black
    // unless the light is drawn as a quad.
    return std::string(kLightVertex) + "#ifdef FRAGMENT\n" + defines +
           "in highp vec4 sp;\nin highp vec3 ray;\nin highp vec3 wray;\nin highp float wdepth;\n"
           "out mediump vec4 c;\n"
           "highp vec2 ScreenUV() { return sp.xy / sp.w * 0.5 + 0.5; }\n"
           "uniform highp vec4 _LightDir;\nuniform mediump vec4 _LightColor;\n"
           "uniform highp vec4 _LightPos;\nuniform highp float _LightAsQuad;\n"
           "uniform highp vec4 _WorldSpaceCameraPos;\nuniform highp vec4 _ZBufferParams;\n"
           "uniform highp sampler2D _CameraDepthTexture;\nuniform highp sampler2D _LightTextureB0;\n"
           "uniform mediump sampler2D _LightTexture0;\nuniform highp mat4 zazav_WorldToLight;\n"
           // A point light's cube holds the caster's distance to the light
           // over the range (ShadowCasterProgram gives its two encodings).
           "#if defined(SHADOWS_CUBE)\nuniform highp samplerCube _ShadowMapTexture;\n"
           "uniform highp vec4 _LightPositionRange;\nuniform highp vec4 _LightShadowData;\n"
           "mediump float Shadow(highp vec3 p) { highp vec3 v = p - _LightPositionRange.xyz;\n"
           "  highp vec4 t = texture(_ShadowMapTexture, v);\n"
           "  highp float stored = t.a > 0.5 ? t.r : t.r + (t.g - 0.5) / 255.0;\n"
           "  return length(v) * _LightPositionRange.w <= stored + 0.01 ? 1.0 : _LightShadowData.x; }\n"
           // A plain depth map compared here (devices without comparison
           // samplers for render textures).
           "#elif defined(SHADOWS_DEPTH)\nuniform highp sampler2D _ShadowMapTexture;\n"
           "uniform highp mat4 zazav_WorldToShadow0;\nuniform highp vec4 _LightShadowData;\n"
           "mediump float Shadow(highp vec3 p) { highp vec4 s = zazav_WorldToShadow0 * vec4(p, 1.0);\n"
           "  s.xyz /= s.w;\n  highp float d = texture(_ShadowMapTexture, s.xy).r;\n"
           "  return s.z <= d + 0.005 ? 1.0 : _LightShadowData.x; }\n"
           "#else\nmediump float Shadow(highp vec3 p) { return 1.0; }\n#endif\n"
           // The screen-space mask already holds the shadow strength.
           "#ifdef SHADOWS_SCREEN\nuniform mediump sampler2D _ShadowMapTexture;\n#endif\n"
           "highp vec3 WorldPos(highp vec2 uv) { highp float z = texture(_CameraDepthTexture, uv).r;\n"
           "  highp float d = 1.0 / (_ZBufferParams.z * z + _ZBufferParams.w);\n"
           "  return _WorldSpaceCameraPos.xyz + wray * (d / wdepth); }\n"
           // The curve of the built-in "ZazavAttenuation" ramp, computed: the
           // ramp's texture format (Alpha8 or R16) varies with the device.
           "highp float Attenuation(highp vec3 toLight) { highp float t = dot(toLight, toLight) * _LightPos.w;\n"
           "  if (t > 1.0) return 0.0;\n  highp float a = 1.0 / (1.0 + 25.0 * t);\n"
           "  return t >= 0.64 ? a * ((t - 0.64) / -0.36 + 1.0) : a; }\n"
           "mediump vec3 Light(highp vec3 n, highp vec2 uv) {\n"
           "#if defined(POINT)\n"
           "  highp vec3 p = WorldPos(uv);\n  highp vec3 toLight = _LightPos.xyz - p;\n"
           "  return _LightColor.rgb * max(0.0, dot(n, normalize(toLight))) * Attenuation(toLight) * Shadow(p);\n"
           "#elif defined(SPOT)\n"
           "  highp vec3 p = WorldPos(uv);\n  highp vec3 toLight = _LightPos.xyz - p;\n"
           "  highp vec4 l = zazav_WorldToLight * vec4(p, 1.0);\n  highp vec2 q = l.xy / l.w;\n"
           "  mediump float cone = l.w < 0.0 ? clamp((1.0 - length(q * 2.0 - 1.0)) * 4.0, 0.0, 1.0) * "
           "texture(_LightTexture0, q).a : 0.0;\n"
           "  return _LightColor.rgb * max(0.0, dot(n, normalize(toLight))) * Attenuation(toLight) * cone * "
           "Shadow(p);\n"
           "#else\n"
           "  if (_LightAsQuad < 0.5) return vec3(0.0);\n"
           "  mediump vec3 l = _LightColor.rgb * max(0.0, dot(n, -normalize(_LightDir.xyz)));\n"
           "#ifdef SHADOWS_DEPTH\n  l *= Shadow(WorldPos(uv));\n#endif\n"
           "#ifdef SHADOWS_SCREEN\n  l *= texture(_ShadowMapTexture, uv).r;\n#endif\n"
           "  return l;\n#endif\n}\n"
           "highp vec3 Normal(highp vec4 g) { return normalize(g.xyz * 2.0 - 1.0); }\n" +
           normalsAndAlbedo + "#endif\n";
}

// The keyword sets of the light passes beyond the plain (directional) one.
const std::vector<std::vector<std::string>>& LightKeywordSets()
{
    // LightProgram does not test DIRECTIONAL, so that set alone gives the same lighting as the
    // plain program. The shadow keyword decides whether _ShadowMapTexture is declared as a cube or
    // a 2D sampler. The list is built on first use and the returned reference stays valid.
    static const std::vector<std::vector<std::string>> sets = {
        {"DIRECTIONAL"},
        {"POINT"},
        {"SPOT"},
        {"DIRECTIONAL", "SHADOWS_DEPTH"},
        {"DIRECTIONAL", "SHADOWS_SCREEN"},
        {"SPOT", "SHADOWS_DEPTH"},
        {"POINT", "SHADOWS_CUBE"},
    };
    return sets;
}

// Sets the program but appends the variants, so a pass copied from another has to clear its
// variants first. The result is one plain program and seven keyword programs around the same
// `body`.
void AddLightVariants(DeferredShaderPass& pass, const std::string& body)
{
    pass.program = LightProgram("", body);
    for (const std::vector<std::string>& set : LightKeywordSets())
    {
        std::string defines;
        for (const std::string& k : set)
            defines += "#define " + k + " 1\n";
        pass.variants.push_back({set, LightProgram(defines, body)});
    }
}
} // namespace

// Writes what the Shadow functions in LightProgram read, so the two have to change together. In
// the cube form green holds the rounding error of red in steps of 1/255, shifted by 0.5 to stay
// within 0 to 1. A distance of 0.5 rounds to 128/255 in red and leaves 0 in green; reading back
// gives 128/255 - 0.5/255 = 0.5. Distances past the range are clamped to 1.
std::string ShadowCasterProgram(bool cube)
{
    std::string text = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 zazav_ObjectToWorld;\n"
                       "out highp vec3 wp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                       "wp = (zazav_ObjectToWorld * _glesVertex).xyz; }\n#endif\n"
                       "#ifdef FRAGMENT\nin highp vec3 wp;\nout highp vec4 c;\n";
    // The plain map is compared by depth, which rasterisation writes, so the colour does not
    // matter.
    if (!cube)
        return text + "void main() { c = vec4(0.0); }\n#endif\n";
    // Red is the distance itself, exact in a float target; an RGBA8 target
    // rounds it to 1/255 and keeps the rest in green, its alpha 0 telling
    // the two apart (float red-only targets read alpha 1, so does the clear).
    return text + "uniform highp vec4 _LightPositionRange;\n"
                  "void main() { highp float d = clamp(length(wp - _LightPositionRange.xyz) * "
                  "_LightPositionRange.w, 0.0, 1.0);\n"
                  "  highp float r = floor(d * 255.0 + 0.5) / 255.0;\n"
                  "  c = vec4(d, (d - r) * 255.0 + 0.5, 0.0, 0.0); }\n#endif\n";
}

// The order in d.passes fixes the pass indices, and the order of the shaders fixes their local ids
// in AddDeferredShaders: inserting one shifts the ids of those after it.
std::vector<DeferredShaderDesc> DeferredShaderDescs()
{
    const int tex = kSerializedPropertyTexture, num = kSerializedPropertyFloat;
    std::vector<DeferredShaderDesc> out;

    {
        DeferredShaderDesc d;
        d.name = "Hidden/Internal-DeferredShading";
        DeferredShaderPass light;
        // The output follows the blend state, since _DstBlend is also the destination factor. At 0
        // the target is multiplied, so lights add up in the exponent: 1 and 2 write 0.5 and 0.25,
        // whose product 0.125 is exp2(-3). From 0.5 up the light itself is written, to be added.
        AddLightVariants(light, "uniform mediump sampler2D _CameraGBufferTexture0;\n"
                                "uniform highp sampler2D _CameraGBufferTexture2;\nuniform highp float _DstBlend;\n"
                                "void main() { highp vec2 uv = ScreenUV();\n"
                                "  mediump vec3 l = texture(_CameraGBufferTexture0, uv).rgb * "
                                "Light(Normal(texture(_CameraGBufferTexture2, uv)), uv);\n"
                                "  c = _DstBlend < 0.5 ? vec4(exp2(-l), 1.0) : vec4(l, 1.0); }\n");
        light.srcBlendName = "_SrcBlend";
        light.dstBlendName = "_DstBlend";
        // Lights read the scene's depth, so their quads and volumes must not replace it with their
        // own.
        light.depthWriteOff = true;
        DeferredShaderPass final;
        // Undoes the exponent of the LDR buffer: 0.125 becomes 3. The floor of 0.0001 keeps log2
        // away from 0 and caps the result at about 13.3 per channel.
        final.program = Program("uniform highp sampler2D _LightBuffer;\n"
                                "void main() { c = vec4(-log2(max(texture(_LightBuffer, ScreenUV()).rgb, "
                                "vec3(0.0001))), 1.0); }\n");
        final.stencilDeferredOnly = true;
        final.depthWriteOff = true;
        final.zTest = 8;
        d.passes = {light, final};
        // The shadow map's dimension is left open because the SHADOWS_CUBE variant samples a cube
        // and the other shadow variants a 2D texture.
        d.properties = {{"_LightTexture0", {tex, 2}},
                        {"_LightTextureB0", {tex, 2}},
                        {"_ShadowMapTexture", {tex, kTexDimAny}},
                        {"_SrcBlend", {num, 0}},
                        {"_DstBlend", {num, 0}}};
        out.push_back(d);
    }
    {
        DeferredShaderDesc d;
        d.name = "Hidden/Internal-DeferredReflections";
        DeferredShaderPass probe;
        // Samples the cube along the surface normal at level 0 and tints it with
        // _CameraGBufferTexture1; how overlapping probes mix is left to the named blend factors.
        probe.program = Program("uniform mediump samplerCube zazav_SpecCube0;\n"
                                "uniform mediump sampler2D _CameraGBufferTexture1;\n"
                                "uniform highp sampler2D _CameraGBufferTexture2;\n"
                                "void main() { highp vec2 uv = ScreenUV();\n"
                                "  highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);\n"
                                "  c = vec4(textureLod(zazav_SpecCube0, n, 0.0).rgb * "
                                "texture(_CameraGBufferTexture1, uv).rgb, 1.0); }\n");
        probe.srcBlendName = "_SrcBlend";
        probe.dstBlendName = "_DstBlend";
        probe.depthWriteOff = true;
        DeferredShaderPass composite;
        // Follows the light pass's rule: with a destination factor of 0 the reflections become
        // exp2(-r) to multiply into the target, otherwise they are written as they are.
        composite.program = Program("uniform mediump sampler2D _CameraReflectionsTexture;\n"
                                    "uniform highp float _DstBlend;\n"
                                    "void main() { mediump vec3 r = texture(_CameraReflectionsTexture, "
                                    "ScreenUV()).rgb;\n  c = _DstBlend < 0.5 ? vec4(exp2(-r), 1.0) : vec4(r, 1.0); }\n");
        composite.srcBlendName = "_SrcBlend";
        composite.dstBlendName = "_DstBlend";
        composite.depthWriteOff = true;
        composite.zTest = 8;
        d.passes = {probe, composite};
        d.properties = {{"_SrcBlend", {num, 0}}, {"_DstBlend", {num, 0}}};
        out.push_back(d);
    }
    {
        DeferredShaderDesc d;
        d.name = "Hidden/Internal-PrePassLighting";
        const std::string light = "uniform highp sampler2D _CameraNormalsTexture;\n";
        DeferredShaderPass ldr;
        AddLightVariants(ldr, light + "void main() { highp vec2 uv = ScreenUV();\n"
                                      "  c = vec4(exp2(-Light(Normal(texture(_CameraNormalsTexture, uv)), uv)), 1.0); }\n");
        // The target's colour as source factor and zero as destination multiply exp2(-light) into
        // the buffer. Here the encoding is fixed per pass, not read from _DstBlend, so these
        // factors and the text above belong together.
        ldr.srcBlend = 2;
        ldr.dstBlend = 0;
        ldr.depthWriteOff = true;
        DeferredShaderPass hdr = ldr;
        // AddLightVariants appends, so without this the HDR pass would hold fourteen variants, the
        // first seven with the LDR encoding.
        hdr.variants.clear();
        AddLightVariants(hdr, light + "void main() { highp vec2 uv = ScreenUV();\n"
                                      "  c = vec4(Light(Normal(texture(_CameraNormalsTexture, uv)), uv), 1.0); }\n");
        hdr.srcBlend = 1;
        hdr.dstBlend = 1;
        d.passes = {ldr, hdr};
        d.properties = {
            {"_LightTexture0", {tex, 2}}, {"_LightTextureB0", {tex, 2}}, {"_ShadowMapTexture", {tex, kTexDimAny}}};
        out.push_back(d);
    }
    {
        DeferredShaderDesc d;
        d.name = "Hidden/Internal-StencilWrite";
        DeferredShaderPass mark;
        // The colour goes nowhere: mask 0 and no depth writes leave both buffers as they were.
        // This description sets no stencil state itself.
        mark.program = Program("void main() { c = vec4(0.0); }\n");
        mark.depthWriteOff = true;
        mark.colorMask = 0;
        d.passes = {mark};
        out.push_back(d);
    }
    {
        DeferredShaderDesc d;
        d.name = "Hidden/Internal-CombineDepthNormals";
        // Reduces the normal to two channels: x and y go from the -1 to 1 range back to 0 to 1, so
        // (0, 0, 1) is written as 0.5, 0.5, and z is dropped.
        DeferredShaderPass combine;
        // Pixels no deferred object wrote keep the clear value.
        combine.program = Program("uniform highp sampler2D _CameraNormalsTexture;\n"
                                  "void main() { highp vec4 g = texture(_CameraNormalsTexture, ScreenUV());\n"
                                  "  if (dot(g.rgb, g.rgb) == 0.0) discard;\n"
                                  "  highp vec3 n = normalize(g.xyz * 2.0 - 1.0);\n"
                                  "  c = vec4(n.xy * 0.5 + 0.5, 0.0, 1.0); }\n");
        combine.depthWriteOff = true;
        d.passes = {combine};
        out.push_back(d);
    }
    return out;
}

// The returned form has state and properties but empty program slots, which WriteGlslShaderPasses
// fills by pass index. Negative numbers and null names in a pass description keep the value of the
// base pass.
SerializedShader BuildDeferredShader(const DeferredShaderDesc& desc)
{
    SerializedShader parsed = GlslOnePassShader(desc.name);
    // A copy, because the list it comes from is cleared on the next line and a reference would
    // dangle.
    const SerializedPass base = parsed.m_SubShaders[0].m_Passes[0];
    parsed.m_SubShaders[0].m_Passes.clear();
    // Drops the template's _Color property, which none of these programs reads.
    parsed.m_PropInfo.m_Props.clear();
    for (const auto& p : desc.properties)
    {
        SerializedProperty prop;
        prop.m_Name = p.first;
        prop.m_Type = p.second.first;
        prop.m_DefTexture.m_TexDim = p.second.second;
        prop.m_DefTexture.m_DefaultName = "white";
        parsed.m_PropInfo.m_Props.push_back(prop);
    }
    for (const DeferredShaderPass& p : desc.passes)
    {
        SerializedPass pass = base;
        SerializedShaderState& s = pass.m_State;
        if (!p.lightMode.empty())
            s.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate(p.lightMode.c_str());
        SerializedShaderRTBlendState& blend = s.rtBlend[0];
        if (p.srcBlendName != nullptr)
            blend.srcBlend.name = FastPropertyName(p.srcBlendName);
        if (p.dstBlendName != nullptr)
            blend.destBlend.name = FastPropertyName(p.dstBlendName);
        if (p.srcBlend >= 0)
            blend.srcBlend.val = float(p.srcBlend);
        if (p.dstBlend >= 0)
            blend.destBlend.val = float(p.dstBlend);
        if (p.colorMask >= 0)
            blend.colMask.val = float(p.colorMask);
        s.zWrite.val = p.depthWriteOff ? 0.0f : 1.0f;
        if (p.zTest >= 0)
            s.zTest.val = float(p.zTest);
        if (p.stencilDeferredOnly)
        {
            // Reference and read mask come from one property, so the comparison looks just at the
            // bits set in it. The zero write mask leaves the stencil buffer unchanged, and the
            // general, front and back states get the same comparison.
            s.stencilRef.name = FastPropertyName("_StencilNonBackground");
            s.stencilReadMask.name = FastPropertyName("_StencilNonBackground");
            s.stencilWriteMask.val = 0.0f;
            s.stencilOp.comp.val = 3.0f;
            s.stencilOpFront.comp.val = 3.0f;
            s.stencilOpBack.comp.val = 3.0f;
        }
        parsed.m_SubShaders[0].m_Passes.push_back(pass);
    }
    return parsed;
}

// Uses five consecutive local ids from firstLocalID, one per description, so the caller has to
// keep that range free. `mapper` and `settings` may each be null. It has to run before w.Write,
// when the references in added objects are written.
void AddDeferredShaders(SerializedFileWriter& w, int64_t firstLocalID, ScriptMapper* mapper, GraphicsSettings* settings)
{
    int64_t localID = firstLocalID;
    for (const DeferredShaderDesc& desc : DeferredShaderDescs())
    {
        SerializedShader parsed = BuildDeferredShader(desc);
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        for (const DeferredShaderPass& p : desc.passes)
        {
            // The program without keywords comes first. The empty last text means that no type-5
            // entry is made, so a light pass adds eight entries, all of type 4.
            std::vector<GlslVariantDesc> passVariants{GlslVariantDesc{p.program, {}, ""}};
            for (const auto& v : p.variants)
                passVariants.push_back(GlslVariantDesc{v.second, v.first, ""});
            variants[0].push_back(passVariants);
        }
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        // Provides an instance id and a target for PPtr; the shader data in the file is the raw
        // bytes added above, not this object's state.
        Shader* shader =
            static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        // File index 0 is the written file itself, so a PPtr to this shader comes out as (0,
        // localID).
        w.MapReference(shader->GetInstanceID(), 0, localID);
        // Has to come before the `continue` for null settings, or the shaders would all get the
        // same id.
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name);
        if (settings == nullptr)
            continue;
        settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
        const std::string name = desc.name;
        // Three of the five shaders also fill a built-in slot; for the stencil and depth-normals
        // shaders the always-included list is the one settings entry made here.
        if (name == "Hidden/Internal-DeferredShading")
            settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = PPtr<Shader>(shader);
        else if (name == "Hidden/Internal-DeferredReflections")
            settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Shader = PPtr<Shader>(shader);
        else if (name == "Hidden/Internal-PrePassLighting")
            settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Shader = PPtr<Shader>(shader);
    }
}
