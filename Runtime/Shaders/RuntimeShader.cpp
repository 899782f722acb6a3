/*
 * Prepares a built shader for drawing: it drops what the device cannot run, works out which render
 * paths the remaining sub-shaders serve and picks a sub-shader for each path. Order matters.
 * RemoveUnsupportedPasses parses the light modes that SubShader::PostLoad later reads, and
 * RuntimeShader::PostLoad stores indices into subShaders, so linking a fallback or removing
 * sub-shaders has to come before it or be followed by another run. Position in subShaders is
 * priority, since the searches take the first match. Passes are reference counted because fallback
 * copies share them.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace ShaderLab
{
namespace
{
// Indexed by PassLightMode, so the order must follow that enum. The texts are matched without
// regard to case.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS",
};
// Runs parallel to the names: entry 4, FORWARDBASE, gives path 2. The value 6 is kRenderPathNone,
// used for ALWAYS, SHADOWCASTER, SHADOWCOLLECTOR and META.
const int kLightModePaths[kLightModeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5};

// Starts at the largest int, so no sub-shader is excluded by its LOD until a limit is set.
std::atomic<int> g_GlobalMaximumLOD{INT_MAX};
ReferencedShaderFinder g_Finder = nullptr;

std::string Upper(std::string text)
{
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives an empty string for an absent tag, so callers that must tell absent from empty test HasTag
// first.
std::string TagText(const ShaderTagMap& tags, ShaderTag tag)
{
    auto found = tags.find(tag);
    return found != tags.end() ? ShaderTagRegistry::GetName(found->second) : std::string();
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

const char* NameOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "Unknown";
}

// Rejects constants (-1) and ids that carry fast-property tag bits, leaving the ids that can be
// looked up in a property sheet.
bool IsPlainProperty(int32_t id)
{
    return id != -1 && (uint32_t(id) & kFastPropertyNameTagMask) == 0;
}
} // namespace

int GetRenderPathOfLightMode(int lightMode)
{
    // An out-of-range mode maps to kRenderPathNone instead of reading past the table. Callers must
    // filter that value before they use the path as a bit or an index.
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModePaths[lightMode] : kRenderPathNone;
}

int GetGlobalMaximumLOD()
{
    return g_GlobalMaximumLOD.load(std::memory_order_relaxed);
}

void SetGlobalMaximumLOD(int lod)
{
    // Relaxed order is enough because the number stands alone and publishes no other data. Shaders
    // see a new limit when their PostLoad runs next, since they store the chosen indices and not
    // the limit.
    g_GlobalMaximumLOD.store(lod, std::memory_order_relaxed);
}

void SetReferencedShaderFinder(ReferencedShaderFinder finder)
{
    g_Finder = finder;
}

Shader* FindReferencedShader(Shader* owner, const char* name)
{
    return g_Finder != nullptr ? g_Finder(owner, name) : nullptr;
}

// Accepts a queue name in any case, optionally followed by a signed offset: "Transparent+100"
// gives 3100 and "Geometry-10" gives 1990. On false, queue is left untouched, so callers can keep
// their default.
bool ParseQueue(const std::string& value, int& queue)
{
    static const struct
    {
        const char* name;
        int queue;
    } kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    const std::string upper = Upper(value);
    for (const auto& q : kQueues)
    {
        const size_t length = std::strlen(q.name);
        if (upper.compare(0, length, q.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = q.queue;
            return true;
        }
        // strtol leaves stop at rest when no digits follow. "GeometryLast" is therefore refused,
        // while text after a number is ignored: "Geometry+1x" gives 2001.
        const char* rest = upper.c_str() + length;
        char* stop = nullptr;
        const long offset = std::strtol(rest, &stop, 10);
        if (stop != rest)
        {
            queue = q.queue + int(offset);
            return true;
        }
    }
    return false;
}

// ---- passes ----

Pass::Pass() = default;

Pass* CreatePass()
{
    return new Pass;
}

void Pass::Release()
{
    // The last holder deletes the pass. Acquire-release order makes the writes of the other
    // holders visible to the deleting thread before the destructor runs.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void Pass::ParseLightMode()
{
    // Mode and flags are reset before the tags are read, so parsing a shared pass again gives the
    // same result. An unknown mode is logged and leaves the pass at ALWAYS.
    state.lightMode = kLightModeAlways;
    if (HasTag(kShaderTagLightMode))
    {
        const std::string value = TagText(tags, kShaderTagLightMode);
        int found = -1;
        for (int i = 0; i < kLightModeCount && found < 0; ++i)
            if (EqualsNoCase(value, kLightModeNames[i]))
                found = i;
        if (found < 0)
        {
            const std::string message = "Invalid lightMode: " + value;
            WriteLogMessage(message.c_str(), 0, "", 0, kLogError);
        }
        else
            state.lightMode = found;
    }
    passFlags = 0;
    // The option is searched as a substring of the upper-cased value, so it is found in a longer
    // list and in any spelling of case.
    if (HasTag(kShaderTagRequireOptions) &&
        Upper(TagText(tags, kShaderTagRequireOptions)).find("SOFTVEGETATION") != std::string::npos)
        passFlags |= kPassFlagSoftVegetation;
    if (HasTag(kShaderTagPassFlags) &&
        Upper(TagText(tags, kShaderTagPassFlags)).find("ONLYDIRECTIONAL") != std::string::npos)
        passFlags |= kPassFlagOnlyDirectional;
}

// The tests run from the cheapest to the most specific. The pass kind is decided first, because
// the program checks below apply to normal passes; the blend checks come last, because they need
// device states.
bool Pass::IsSupported(const char* shaderName) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (kind == kPassUse)
        return false;
    if (kind == kPassGrab)
        return caps.renderTextureSupportLevel > 0;
    if (state.programs[kShaderVertex] == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, name.c_str());
        return false;
    }
    if (state.programs[kShaderFragment] == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, name.c_str());
        return false;
    }
    if (state.unsupported)
        return false;
    // Without a created blend state there is nothing evaluated to compare with the device, so the
    // pass counts as supported.
    if (state.stateCache.empty() || state.stateCache[0].blend == nullptr)
        return true;
    if (state.rtSeparateBlend && !caps.hasSeparateMRTBlend)
        return false;
    // Checks one render target's factors and operations. Operations 1-2 need hasBlendSub, 3-4
    // hasBlendMinMax, 5-20 hasBlendLogicOps and 21-35 hasBlendAdvanced. With op 1 and opA 0 the
    // device needs both hasSeparateAlphaBlend and hasBlendSub.
    auto fits = [&caps](int src, int dst, int srcA, int dstA, int op, int opA)
    {
        if (!caps.hasSeparateAlphaBlend && (src != srcA || dst != dstA || op != opA))
            return false;
        if (((op >= 1 && op <= 2) || (opA >= 1 && opA <= 2)) && !caps.hasBlendSub)
            return false;
        if (((op >= 3 && op <= 4) || (opA >= 3 && opA <= 4)) && !caps.hasBlendMinMax)
            return false;
        if (op >= 5 && op <= 20 && !caps.hasBlendLogicOps)
            return false;
        if (op >= 21 && op <= 35 && (op != opA || !caps.hasBlendAdvanced))
            return false;
        // Catches the case the previous test misses: op outside 21-35 with opA inside it, such as
        // op 0 with opA 21. Advanced operations must be the same for colour and alpha.
        if (op != opA && opA >= 21 && opA <= 35)
            return false;
        return true;
    };
    // The device's blend record holds render target 0 as evaluated; the
    // others are read from the pass.
    const GfxBlendState& d = state.stateCache[0].blend->sourceState;
    if (!fits(d.srcBlend, d.dstBlend, d.srcBlendAlpha, d.dstBlendAlpha, d.blendOp, d.blendOpAlpha))
        return false;
    // Without separate blending target 0 speaks for all targets, so the count is 1 and the loop
    // below does not run.
    const int targets = state.rtSeparateBlend ? 8 : 1;
    for (int rt = 1; rt < targets; ++rt)
    {
        const RTBlendValues& b = state.rtBlend[rt];
        if (!fits(int(b.srcBlend.val), int(b.destBlend.val), int(b.srcBlendAlpha.val), int(b.destBlendAlpha.val),
                  int(b.blendOp.val), int(b.blendOpAlpha.val)))
            return false;
    }
    return true;
}

// ---- sub-shaders ----

SubShader::SubShader(const SubShader& other)
    : passes(other.passes), passCount(other.passCount), tags(other.tags), lod(other.lod),
      castsShadows(other.castsShadows), shadowCasterPass(other.shadowCasterPass)
{
    // The copy takes its own reference to each shared pass, matched by the destructor. Results of
    // PostLoad such as renderPathMask, queue and hasLitPasses are not copied; they keep their
    // defaults until PostLoad runs on the copy.
    for (Pass* pass : passes)
        pass->AddRef();
}

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

// Reads the tag and not state.lightMode, so it also works before ParseLightMode. The result is an
// index into passes and goes stale when passes are removed; -1 means there is none.
int SubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < passes.size(); ++i)
    {
        auto found = passes[i]->tags.find(kShaderTagLightMode);
        if (found != passes[i]->tags.end() && EqualsNoCase(ShaderTagRegistry::GetName(found->second), "SHADOWCASTER"))
            return int(i);
    }
    return -1;
}

// Removes the passes the device cannot run, together with those that depend on them, and returns
// false when the sub-shader as a whole is unusable. After false the pass list may be partly
// trimmed, so the caller has to take the sub-shader out of use.
bool SubShader::RemoveUnsupportedPasses(const char* shaderName)
{
    std::set<int> removedModes, removedPaths;
    bool removed = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        pass->ParseLightMode();
        if (pass->IsSupported(shaderName))
        {
            ++i;
            continue;
        }
        const ShaderTag mode = pass->GetTag(kShaderTagLightMode);
        // A pass without a light mode (-1) or with a vertex mode is essential: losing it fails the
        // whole sub-shader instead of removing one pass.
        if (mode == -1 || mode == kShaderTagVertex || mode == kShaderTagVertexLM || mode == kShaderTagVertexLMRGBM)
            return false;
        // Mode and path are recorded before Release, which may delete the pass.
        removedModes.insert(pass->state.lightMode);
        const int path = GetRenderPathOfLightMode(pass->state.lightMode);
        if (path != kRenderPathNone)
            removedPaths.insert(path);
        pass->Release();
        // The index stays put after the erase, because the next pass has moved into this slot.
        passes.erase(passes.begin() + long(i));
        passCount--;
        removed = true;
    }
    if (removed)
    {
        // A second sweep is needed since a supported pass may have been kept before a later one
        // failed. If FORWARDBASE fails, a working FORWARDADD goes too, as both belong to path 2. A
        // failed SHADOWCASTER has no path, so it takes out other passes of its own mode but
        // nothing else.
        for (size_t i = 0; i < passes.size();)
        {
            Pass* pass = passes[i];
            const int path = GetRenderPathOfLightMode(pass->state.lightMode);
            if (removedModes.count(pass->state.lightMode) != 0 || (path != kRenderPathNone && removedPaths.count(path)))
            {
                pass->Release();
                passes.erase(passes.begin() + long(i));
                passCount--;
            }
            else
                ++i;
        }
        // Removal shifts the indices, so the stored one is searched again. A value of -1 can stay,
        // because removing passes cannot add a caster.
        if (shadowCasterPass != -1)
            shadowCasterPass = FindShadowCasterPass();
    }
    if (passes.empty())
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - All passes removed\n", shaderName);
        return false;
    }
    return true;
}

// Derives the summary fields from the passes. It reads state.lightMode, so ParseLightMode must
// have run on the passes first. The fields are reset at the start, apart from castsShadows, which
// this method can clear but does not set.
void SubShader::PostLoad(const Shader* shader, const char* shaderName, int instanceID)
{
    renderPathMask = 0;
    hasForwardAddPass = forwardBaseOnlyDirectional = forwardAddShadows = hasLitPasses = false;
    bool hasAlways = false;
    for (Pass* pass : passes)
    {
        const int mode = pass->state.lightMode;
        const int path = GetRenderPathOfLightMode(mode);
        if (path != kRenderPathNone)
            renderPathMask |= 1 << path;
        // Bits 0, 2 and 3 are the vertex, forward and prepass paths. The mask accumulates over the
        // loop, so the flag stays set once one of them has appeared.
        if (renderPathMask & ((1 << 0) | (1 << 2) | (1 << 3)))
            hasLitPasses = true;
        if (mode == kLightModeAlways)
            hasAlways = true;
        if (mode == kLightModeForwardBase && (pass->passFlags & kPassFlagOnlyDirectional))
            forwardBaseOnlyDirectional = true;
        if (mode == kLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            // Either the tag or a program with shadow variants is enough to mark the additive pass
            // as shadowed.
            bool shadows = pass->HasTag(kShaderTagShadowSupport);
            for (Program* program : pass->state.programs)
                if (program != nullptr && program->HasShadowVariants())
                    shadows = true;
            if (shadows)
                forwardAddShadows = true;
        }
    }
    // A sub-shader whose only modes have no path gets bits 0 and 2, vertex and forward, when it
    // has an ALWAYS pass. ALWAYS plus SHADOWCASTER gives 5, but ALWAYS plus MOTIONVECTORS keeps
    // 32.
    if (renderPathMask == 0 && hasAlways)
        renderPathMask = 5;
    shadowCasterPass = FindShadowCasterPass();
    auto noCast = tags.find(kShaderTagForceNoShadowCasting);
    if (noCast != tags.end() && noCast->second == kShaderTagTrue)
        castsShadows = false;
    // -1 means "no queue of its own" and makes GetSubShaderQueue fall back to the shader's queue.
    // A tag that cannot be parsed is logged and has the same effect.
    queue = -1;
    auto queueTag = tags.find(kShaderTagQueue);
    if (queueTag != tags.end())
    {
        const std::string value = ShaderTagRegistry::GetName(queueTag->second);
        int parsed = 0;
        if (ParseQueue(value, parsed))
            queue = parsed;
        else
            LogErrorObjectF(instanceID, "Shader %s uses undefined Queue: '%s'", shaderName, value.c_str());
    }
    (void)shader;
}

// ---- runtime shader ----

RuntimeShader::RuntimeShader() = default;

// The shader owns its default properties and the sub-shaders of both lists. Deleting a sub-shader
// gives back its references, so passes shared with another shader live on.
RuntimeShader::~RuntimeShader()
{
    if (defaultProperties != nullptr)
        delete defaultProperties;
    for (SubShader* s : subShaders)
        delete s;
    for (SubShader* s : removedSubShaders)
        delete s;
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    // Walks backwards so that an erase does not shift entries still to be visited. Removed
    // sub-shaders are parked in removedSubShaders, so pointers to them stay valid until
    // DeleteUnsupportedSubShaders or the destructor frees them.
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (!subShaders[i]->RemoveUnsupportedPasses(name.c_str()))
        {
            removedSubShaders.push_back(subShaders[i]);
            subShaders.erase(subShaders.begin() + long(i));
        }
    }
}

void RuntimeShader::DeleteUnsupportedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* s : removedSubShaders)
        delete s;
    removedSubShaders.clear();
}

// Chooses the sub-shaders and takes the shader-wide settings from the tags of the active one. It
// can be run again after the LOD limit or the list has changed, because it recomputes the results
// from the start.
void RuntimeShader::PostLoad(const Shader* owner)
{
    const char* shaderName = NameOf(owner);
    const int instanceID = owner != nullptr ? owner->GetInstanceID() : 0;
    hasLitPasses = false;
    for (SubShader* s : subShaders)
    {
        s->PostLoad(owner, shaderName, instanceID);
        hasLitPasses = hasLitPasses || s->hasLitPasses;
    }
    // A maximumLOD of -1 defers to the process-wide limit. With a limit of 150, a sub-shader of
    // lod 200 is skipped and the next one that fits is taken.
    const int limit = maximumLOD == -1 ? GetGlobalMaximumLOD() : maximumLOD;
    auto usable = [&](const SubShader* s) { return s->passCount >= 1 && s->lod <= limit; };
    // Stays 0 when no sub-shader is usable, and also when the list is empty, which is why the tags
    // are read after the empty check further down.
    activeSubShader = 0;
    for (size_t i = 0; i < subShaders.size(); ++i)
        if (usable(subShaders[i]))
        {
            activeSubShader = int(i);
            break;
        }
    for (int r = 0; r < kRenderPathCount; ++r)
    {
        pathSubShaders[r] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
            if (usable(subShaders[i]) && (subShaders[i]->renderPathMask & (1 << r)))
            {
                pathSubShaders[r] = int(i);
                break;
            }
        // A path from 2 upwards is given up when a lower-numbered path found an earlier
        // sub-shader. If sub-shader 0 serves forward and sub-shader 1 serves deferred, path 2 gets
        // 0 and path 4 would get 1; since 0 < 1, path 4 returns to -1. Paths that share one
        // sub-shader are kept.
        if (r >= 2 && pathSubShaders[r] != -1)
            for (int k = 0; k < r; ++k)
                if (pathSubShaders[k] != -1 && pathSubShaders[k] < pathSubShaders[r])
                {
                    pathSubShaders[r] = -1;
                    break;
                }
    }
    // The defaults are written before the return for an empty shader, so its old values do not
    // linger.
    queue = 2000;
    ignoreProjector = false;
    disableBatching = 0;
    if (subShaders.empty())
        return;
    const ShaderTagMap& t = subShaders[size_t(activeSubShader)]->tags;
    auto queueTag = t.find(kShaderTagQueue);
    if (queueTag != t.end())
    {
        const std::string value = ShaderTagRegistry::GetName(queueTag->second);
        int parsed = 0;
        if (ParseQueue(value, parsed))
            queue = parsed;
        else
            LogErrorObjectF(instanceID, "Shader %s uses undefined Queue: '%s'", shaderName, value.c_str());
    }
    auto projector = t.find(kShaderTagIgnoreProjector);
    ignoreProjector = projector != t.end() && projector->second == kShaderTagTrue;
    static const ShaderTag kDisableBatching = ShaderTagRegistry::GetOrCreate("DisableBatching");
    static const ShaderTag kLodFading = ShaderTagRegistry::GetOrCreate("LodFading");
    auto batching = t.find(kDisableBatching);
    // 1 for the true tag, 2 for LodFading, 0 for another value or no tag.
    if (batching != t.end())
        disableBatching = batching->second == kShaderTagTrue ? 1 : batching->second == kLodFading ? 2 : 0;
}

// Appends copies of the fallback's current sub-shaders behind the shader's own, so own ones win in
// the first-match searches. A missing fallback is reported and leaves the list unchanged. The
// copies need a PostLoad before their paths and queues count.
void RuntimeShader::LinkFallback(Shader* owner)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = FindReferencedShader(owner, fallbackName.c_str());
    if (fallback == nullptr)
    {
        PrintConsole("Shader '%s': fallback shader '%s' not found\n", name.c_str(), fallbackName.c_str());
        return;
    }
    RuntimeShader* other = fallback->GetRuntimeShader();
    if (other == nullptr)
    {
        PrintConsole("Shader '%s': failed to set fallback shader '%s'\n", name.c_str(), fallbackName.c_str());
        return;
    }
    // Copied first: the fallback may be this shader's own runtime in a cycle.
    std::vector<SubShader*> copies;
    // If the fallback is this same shader with 2 sub-shaders, the list ends at 4. Appending while
    // iterating over it would invalidate the iterators.
    copies.reserve(other->subShaders.size());
    for (SubShader* s : other->subShaders)
        copies.push_back(new SubShader(*s));
    subShaders.reserve(subShaders.size() + copies.size());
    for (SubShader* s : copies)
        subShaders.push_back(s);
}

void RuntimeShader::ResolveDependencies(Shader* owner)
{
    for (const auto& dependency : dependencies)
        if (FindReferencedShader(owner, dependency.second.c_str()) == nullptr)
            PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", name.c_str(), dependency.first.c_str(),
                         dependency.second.c_str());
    // Runs before the collection below, so removed sub-shaders add no properties. A missing
    // dependency, by contrast, was merely reported above.
    DeleteUnsupportedSubShaders();
    for (SubShader* s : subShaders)
        for (Pass* pass : s->passes)
        {
            pass->state.CollectStateProperties(defaultProperties);
            // Builds the union over the passes without duplicates. The list is not cleared here,
            // so calling the method again adds just the ids that are new.
            for (int32_t id : pass->state.stateProperties)
                if (std::find(stateProperties.begin(), stateProperties.end(), id) == stateProperties.end())
                    stateProperties.push_back(id);
        }
}

void RuntimeShader::AddStateKey(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
{
    // A pass shared by two sub-shaders of this list gets the same key twice.
    for (SubShader* s : subShaders)
        for (Pass* pass : s->passes)
            pass->state.AddStateKey(key, material, global);
}

// Falls back to the shader's queue for an index out of range and for a sub-shader without a queue
// of its own.
int RuntimeShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || size_t(index) >= subShaders.size())
        return queue;
    const int q = subShaders[size_t(index)]->queue;
    return q != -1 ? q : queue;
}

// With activeOnly the answer comes from the active sub-shader alone; otherwise the first
// sub-shader that has the tag decides. Returns -1 when the tag is not found.
ShaderTag RuntimeShader::GetTagValue(ShaderTag tag, bool activeOnly) const
{
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        if (activeOnly && int(i) != activeSubShader)
            continue;
        auto found = subShaders[i]->tags.find(tag);
        if (found != subShaders[i]->tags.end())
            return found->second;
        if (activeOnly)
            break;
    }
    return -1;
}

// Searches in list order and pays no heed to LOD limits, so the index can name a sub-shader that
// PostLoad would not choose.
int RuntimeShader::FindSubShaderWithTag(ShaderTag tag, ShaderTag value) const
{
    for (size_t i = 0; i < subShaders.size(); ++i)
    {
        auto found = subShaders[i]->tags.find(tag);
        if (found != subShaders[i]->tags.end() && found->second == value)
            return int(i);
    }
    return -1;
}

// ---- state properties ----

void PassState::CollectStateProperties(const ShaderPropertySheet* declared)
{
    // Rebuilds both results, so the method can be repeated. An id that several states use is
    // listed once.
    stateProperties.clear();
    dependsOnGlobalProperties = false;
    auto visit = [&](const StateValue& v)
    {
        if (!IsPlainProperty(v.nameId))
            return;
        if (std::find(stateProperties.begin(), stateProperties.end(), v.nameId) == stateProperties.end())
            stateProperties.push_back(v.nameId);
        // A property the shader does not declare can get its value from the global sheet, so the
        // pass has to follow global changes. With no declared sheet this holds for every plain
        // property.
        if (declared == nullptr || !declared->HasProperty(v.nameId))
            dependsOnGlobalProperties = true;
    };
    // With shared blending, targets 1-7 are left out, so their property references do not add
    // false dependencies.
    const int targets = rtSeparateBlend ? 8 : 1;
    for (int rt = 0; rt < targets; ++rt)
    {
        const RTBlendValues& b = rtBlend[rt];
        visit(b.srcBlend);
        visit(b.destBlend);
        visit(b.srcBlendAlpha);
        visit(b.destBlendAlpha);
        visit(b.colMask);
        visit(b.blendOp);
        visit(b.blendOpAlpha);
    }
    visit(alphaToMask);
    visit(zWrite);
    visit(zTest);
    visit(culling);
    visit(offsetUnits);
    visit(offsetFactor);
    visit(stencilReadMask);
    visit(stencilWriteMask);
    for (const StencilOpValues* op : {&stencilOp, &stencilOpFront, &stencilOpBack})
    {
        visit(op->comp);
        visit(op->pass);
        visit(op->fail);
        visit(op->zFail);
    }
}
} // namespace ShaderLab
