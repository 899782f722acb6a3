/*
 * Turns the stored, parsed form of a shader into the runtime objects used for drawing. Control
 * runs from the shader through its sub-shaders and passes to the programs, and CreateSubProgram
 * makes each variant or drops it. Parts that cannot be built are left out on the way up, and
 * CreateRuntimeShader gives up only when no sub-shader is left at the end. Each pass gathers the
 * property ids it uses in one sorted list shared by its state and its programs. The owner shader
 * supplies the program blob and the lookup of other shaders by name.
 */
#include "Runtime/Shaders/ShaderBuilding.h"

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace ShaderLab
{
namespace
{
// A name index of -1 marks a constant, which keeps its value. Otherwise the value comes from the
// named property, and the stored number is replaced by 0 so that it cannot be mistaken for a
// setting.
StateValue Convert(const SerializedShaderFloatValue& value)
{
    StateValue out;
    out.nameId = value.name.index;
    out.val = value.name.index == -1 ? value.val : 0.0f;
    return out;
}

void ConvertStencilOp(StencilOpValues& out, const SerializedStencilOp& in)
{
    out.comp = Convert(in.comp);
    out.pass = Convert(in.pass);
    out.fail = Convert(in.fail);
    out.zFail = Convert(in.zFail);
}

void ConvertBlend(RTBlendValues& out, const SerializedShaderRTBlendState& in)
{
    out.srcBlend = Convert(in.srcBlend);
    out.destBlend = Convert(in.destBlend);
    out.srcBlendAlpha = Convert(in.srcBlendAlpha);
    out.destBlendAlpha = Convert(in.destBlendAlpha);
    out.blendOp = Convert(in.blendOp);
    out.blendOpAlpha = Convert(in.blendOpAlpha);
    out.colMask = Convert(in.colMask);
}

// Answers null when no global pass context exists; AddStateKey is then called without a sheet.
const ShaderPropertySheet* GlobalSheet()
{
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    return context != nullptr ? &context->properties : nullptr;
}
} // namespace

// Keeps the list sorted and free of duplicates, which the binary search relies on. Adding 5 to {3,
// 9} gives {3, 5, 9}, and adding it again changes nothing.
void InsertPropertyUsed(PropertyIdList& list, int32_t id)
{
    auto at = std::lower_bound(list.begin(), list.end(), id);
    if (at == list.end() || *at != id)
        list.insert(at, id);
}

// Returns null when nothing usable remains, and otherwise a shader the caller owns. The test comes
// after the build because fallbacks are linked there, so a shader with no sub-shader of its own
// gets that chance first.
RuntimeShader* CreateRuntimeShader(const SerializedShader& source, Shader* owner)
{
    RuntimeShader* shader = BuildRuntimeShader(source, owner);
    if (!shader->subShaders.empty())
        return shader;
    if (!source.m_DisableNoSubshadersMessage)
        PrintConsole("ERROR: Shader %s\n", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    delete shader;
    return nullptr;
}

RuntimeShader* BuildRuntimeShader(const SerializedShader& source, Shader* owner)
{
    // Without baking, the reference list is filled again as shaders are found by name, so entries
    // from an earlier build are dropped first. A baked shader resolves names through this very
    // list and must keep it.
    if (owner != nullptr && !owner->IsBaked())
        owner->GetDependencies().clear();
    RuntimeShader* shader = new RuntimeShader;
    shader->name = source.m_Name;
    shader->customEditorName = source.m_CustomEditorName;
    // A shader naming itself as its fallback is treated as having none, so it is never linked to
    // itself.
    if (source.m_FallbackName != source.m_Name)
        shader->fallbackName = source.m_FallbackName;
    for (const SerializedShaderDependency& dependency : source.m_Dependencies)
        shader->dependencies.emplace_back(dependency.from, dependency.to);

    ShaderPropertySheet* defaults = new ShaderPropertySheet(kMemShader);
    for (const SerializedProperty& property : source.m_PropInfo.m_Props)
    {
        const int id = FastPropertyName(property.m_Name.c_str()).index;
        const int gammaFlag = (property.m_Flags & kSerializedPropertyFlagGamma) != 0 ? 1 : 0;
        switch (property.m_Type)
        {
        case kSerializedPropertyColor:
            // Colors always pass 1 as the last argument, while vectors and floats follow the
            // property's gamma flag.
            defaults->SetVector(id, property.m_DefValue, 1);
            break;
        case kSerializedPropertyVector:
            defaults->SetVector(id, property.m_DefValue, gammaFlag);
            break;
        case kSerializedPropertyFloat:
        case kSerializedPropertyRange:
            // Floats and ranges use only the first of the stored default values.
            defaults->SetFloat(id, property.m_DefValue[0], gammaFlag);
            break;
        case kSerializedPropertyTexture:
        {
            ShaderTextureDeclaration declaration;
            declaration.dimension = property.m_DefTexture.m_TexDim;
            // Borrows the characters from the parsed form, so the source must stay alive and
            // unchanged during this call.
            declaration.defaultTextureName = property.m_DefTexture.m_DefaultName.c_str();
            defaults->AddTextureProperty(id, &declaration);
            break;
        }
        default:
            break;
        }
    }
    shader->defaultProperties = defaults;

    // Keeps the stored order. A sub-shader that could not be built is skipped, and the ones after
    // it move up.
    for (const SerializedSubShader& sub : source.m_SubShaders)
        if (SubShader* built = BuildSubShader(sub, owner))
            shader->AddSubShader(built);
    shader->LinkFallback(owner);
    shader->ResolveDependencies(owner);
    return shader;
}

// Splits at the last slash, since shader names may contain slashes themselves:
// "Custom/Glow/OUTLINE" means pass "OUTLINE" of shader "Custom/Glow". Without a slash, or with
// nothing before it, the result is empty. It is also empty when the other shader has no runtime
// yet, so that shader has to be built first.
std::vector<Pass*> ResolveUsePass(const std::string& useName, Shader* owner)
{
    std::vector<Pass*> found;
    const size_t slash = useName.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return found;
    const std::string shaderName = useName.substr(0, slash);
    const std::string passName = useName.substr(slash + 1);
    // Longer names are outside what the stored form carries.
    if (shaderName.size() > 255)
        return found;
    Shader* shader = FindReferencedShader(owner, shaderName.c_str());
    if (shader == nullptr)
        return found;
    RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr || runtime->subShaders.empty())
        return found;
    // Only the first sub-shader is searched, but every pass in it with that name is taken. The
    // passes are shared, not copied, so each gets a reference for its new user.
    for (Pass* pass : runtime->subShaders[0]->passes)
        if (pass->name == passName)
        {
            pass->AddRef();
            found.push_back(pass);
        }
    return found;
}

SubShader* BuildSubShader(const SerializedSubShader& source, Shader* owner)
{
    SubShader* sub = new SubShader;
    sub->passes.reserve(source.m_Passes.size());
    for (const SerializedPass& pass : source.m_Passes)
    {
        switch (pass.m_Type)
        {
        case kSerializedPassGrab:
            sub->AddPass(BuildGrabPass(pass));
            break;
        case kSerializedPassUse:
        {
            std::vector<Pass*> used = ResolveUsePass(pass.m_UseName, owner);
            // A used pass that cannot be found discards the whole sub-shader, including the passes
            // already added. A normal pass that BuildPass turns down is merely left out.
            if (used.empty())
            {
                delete sub;
                return nullptr;
            }
            for (Pass* p : used)
                sub->AddPass(p);
            break;
        }
        case kSerializedPassNormal:
            if (Pass* built = BuildPass(pass, owner))
                sub->AddPass(built);
            break;
        default:
            break;
        }
    }
    for (const auto& tag : source.m_Tags.tags)
        sub->tags[tag.first] = tag.second;
    sub->lod = source.m_LOD;
    return sub;
}

Pass* BuildPass(const SerializedPass& source, Shader* owner)
{
    // Looked up once and kept for all later passes.
    static const ShaderTag kDeferred = ShaderTagRegistry::GetOrCreate("Deferred");
    const ShaderTagMap& stateTags = source.m_State.m_Tags.tags;
    auto lightMode = stateTags.find(kShaderTagLightMode);
    // Deferred passes are dropped before anything is allocated when the device lacks that path.
    if (!GetGraphicsCaps().renderingPath3Supported && lightMode != stateTags.end() && lightMode->second == kDeferred)
        return nullptr;
    Pass* pass = CreatePass();
    pass->kind = kPassNormal;
    // The state goes first, so the property list may already hold the stencil reference's id when
    // the programs add theirs.
    BuildPassState(pass->state, source.m_State, pass->propertiesUsed);
    for (const auto& tag : stateTags)
        pass->tags[tag.first] = tag.second;
    // A pass with lighting on but no light mode of its own is given the vertex mode. An explicit
    // tag is never overwritten, which is why the stored tags are copied first.
    if (source.m_State.lighting && pass->tags.find(kShaderTagLightMode) == pass->tags.end())
        pass->tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->hasInstancingVariant = source.m_HasInstancingVariant;
    pass->name = source.m_State.m_Name;
    for (int t = 0; t < kShaderTypeCount && t < 6; ++t)
    {
        // Each bit of the mask stands for one shader type: a mask of 5 builds types 0 and 2 and
        // skips the others.
        if ((source.m_ProgramMask & (1u << t)) == 0)
            continue;
        Program* program =
            BuildProgram(source.m_Programs[t], t, source.m_State.gpuProgramID, pass->propertiesUsed, owner);
        pass->state.SetProgram(t, program);
        // Gives up the reference from creation once the state has the program. The order matters,
        // because releasing first could destroy the program before the state holds it.
        program->ReleaseReference();
    }
    // Needs all programs in place, so it follows the loop.
    pass->state.PruneFailedVariants();
    return pass;
}

// Takes name and tags from the pass record itself, whereas a normal pass has them in its state.
// Without a texture name, grabTextureName keeps the value CreatePass gave it.
Pass* BuildGrabPass(const SerializedPass& source)
{
    Pass* pass = CreatePass();
    pass->kind = kPassGrab;
    pass->name = source.m_Name;
    pass->tags = source.m_Tags.tags;
    if (!source.m_TextureName.empty())
        pass->grabTextureName = FastPropertyName(source.m_TextureName.c_str()).index;
    return pass;
}

void BuildPassState(PassState& state, const SerializedShaderState& source, PropertyIdList& propertiesUsed)
{
    state.culling = Convert(source.culling);
    state.offsetUnits = Convert(source.offsetUnits);
    state.offsetFactor = Convert(source.offsetFactor);
    // Shadow casters get their own bias from the light; the stock 1, 1
    // offset would add to it.
    const ShaderTagMap& tags = source.m_Tags.tags;
    auto lightMode = tags.find(kShaderTagLightMode);
    // Applies only to constant offsets of exactly 1 and 1. An offset driven by a property is kept,
    // since its value is not known here.
    if (state.offsetUnits.IsConstant() && state.offsetFactor.IsConstant() && state.offsetUnits.val == 1.0f &&
        state.offsetFactor.val == 1.0f && !tags.empty() && lightMode != tags.end() &&
        lightMode->second == kShaderTagShadowCaster)
    {
        state.offsetUnits.val = 0.0f;
        state.offsetFactor.val = 0.0f;
    }
    state.rtSeparateBlend = source.rtSeparateBlend;
    // Without separate blending only group 0 is converted, and the other groups of the state are
    // not touched.
    const int groups = source.rtSeparateBlend ? 8 : 1;
    for (int i = 0; i < groups; ++i)
        ConvertBlend(state.rtBlend[i], source.rtBlend[i]);
    state.alphaToMask = Convert(source.alphaToMask);
    state.zTest = Convert(source.zTest);
    state.zWrite = Convert(source.zWrite);
    state.stencilRef = Convert(source.stencilRef);
    // The unsigned comparison also shuts out -1, which turns into 0xFFFFFFFF, so a constant
    // reference adds no id to the list.
    if (uint32_t(state.stencilRef.nameId) < 0x40000000u)
        InsertPropertyUsed(propertiesUsed, state.stencilRef.nameId);
    state.stencilReadMask = Convert(source.stencilReadMask);
    state.stencilWriteMask = Convert(source.stencilWriteMask);
    ConvertStencilOp(state.stencilOp, source.stencilOp);
    ConvertStencilOp(state.stencilOpFront, source.stencilOpFront);
    ConvertStencilOp(state.stencilOpBack, source.stencilOpBack);
    state.gpuProgramId = source.gpuProgramID;
    // Comes last so that the key is added to a state whose values are all converted.
    state.AddStateKey(0, nullptr, GlobalSheet());
}

// Never returns null, even if every variant was dropped or there is no owner; BuildPass relies on
// this when it releases its reference. The caller receives that reference.
Program* BuildProgram(const SerializedProgram& source, int shaderType, int gpuProgramId,
                      PropertyIdList& propertiesUsed, Shader* owner)
{
    Program* program = CreateProgram(shaderType, gpuProgramId);
    bool first = true;
    for (const SerializedSubProgram& serialized : source.m_SubPrograms)
    {
        // Variants need the owner for its blob and for log messages, so without one the program
        // stays empty.
        if (owner == nullptr)
            break;
        SubProgram* sub = CreateSubProgram(serialized, propertiesUsed, *owner);
        if (sub == nullptr)
            continue;
        // Only the first variant that survives gets its GPU program here; the rest are added
        // without one. Dropped variants do not count, so if the first two are unusable the third
        // takes this place.
        if (first)
        {
            sub->CreateGpuProgram();
            first = false;
        }
        program->AddSubProgram(sub);
    }
    return program;
}
} // namespace ShaderLab
