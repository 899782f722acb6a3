/*
 * Defines the ownership and the stored results that the shader code works on. RuntimeShader owns
 * its sub-shaders, a SubShader holds counted references to passes, and a Pass embeds one PassState
 * with the program pointers and the device states created so far. Much of the public data is
 * derived: tags and state values are filled while building, and the light modes, path masks,
 * queues and indices follow from them later. Lookups that several threads may share are guarded by
 * spin locks or atomic pointers.
 */
#pragma once

// The runtime shader: sub-shaders holding passes, passes holding one program
// per stage, programs holding their keyword variants (sub-programs) with the
// GPU programs. Analysis after building (light modes, render paths, queues),
// the support checks, fallbacks, and applying a pass to the device.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
class ShaderPropertySheet;
class GfxDevice;
class GpuProgram;
struct ShaderPassContext;

namespace ShaderLab
{
// A constant (id -1) or a property read when the pass is applied.
struct StateValue
{
    float val = 0.0f;
    int32_t nameId = -1;
    bool IsConstant() const { return nameId == -1; }
};

// The values index the name and path tables in RuntimeShader.cpp, so a new mode needs an entry at
// the same place in both.
enum PassLightMode : int
{
    kLightModeAlways = 0,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrePassBase,
    kLightModePrePassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeDeferred,
    kLightModeMeta,
    kLightModeMotionVectors,
    kLightModeCount
};

// A path is used both as a bit number in renderPathMask and as an index into pathSubShaders.
// kRenderPathNone equals kRenderPathCount, so it must be filtered out first: as an index it would
// lie one past the end.
enum ShaderRenderPath : int
{
    kRenderPathVertex = 0,
    kRenderPathVertexLightmapped = 1,
    kRenderPathForward = 2,
    kRenderPathPrePass = 3,
    kRenderPathDeferred = 4,
    kRenderPathMotionVectors = 5,
    kRenderPathNone = 6,
    kRenderPathCount = 6,
};

int GetRenderPathOfLightMode(int lightMode);

enum PassKind : int
{
    kPassNormal = 0,
    kPassUse = 1,
    kPassGrab = 2,
};

// Single bits that ParseLightMode combines in Pass::passFlags.
enum PassFlags : int
{
    kPassFlagSoftVegetation = 1,
    kPassFlagOnlyDirectional = 2,
};

// The vertex-input side of a vertex sub-program: source channel -> target,
// and the channels read.
struct ChannelAssigns
{
    // -1 leaves a source channel without a target.
    int32_t targets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t sourceMap = 0;
};

typedef std::vector<int32_t> PropertyIdList;

// One keyword variant of a program. It keeps its own copy of the code bytes, so the GPU program
// can be created later than the object. Copying is forbidden because two objects would then hold
// the same GPU program pointer.
class SubProgram
{
public:
    SubProgram(const char* shaderName, int programType, const void* code, size_t codeSize,
               PropertyIdList* propertiesUsed, const ShaderKeywordMask& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    GpuProgramParamSet& GetParams() { return m_Params; }
    const GpuProgramParamSet& GetParams() const { return m_Params; }
    // May be null until the GPU program has been created. The acquire load pairs with the
    // publishing thread, so whoever sees the pointer also sees the finished program behind it.
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    const ShaderKeywordMask& GetKeywords() const { return m_Keywords; }
    int GetProgramType() const { return m_ProgramType; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    PropertyIdList* GetPropertiesUsed() const { return m_PropertiesUsed; }

    // Creates the GPU program when there is none; the first thread to
    // publish one wins.
    void CreateGpuProgram();
    // Creates the GPU program if needed; false (status unsupported, the
    // masks recorded as failed) when the device cannot run it.
    static bool CheckGpuProgram(class Program& program, SubProgram& sub, const ShaderKeywordMask& keywords,
                                ShaderKeywordMask* failingMask, int& status);

private:
    GpuProgramParamSet m_Params;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    ShaderKeywordMask m_Keywords;
    int32_t m_ProgramType;
    std::vector<uint8_t> m_Code;
    std::string m_ShaderName;
    ChannelAssigns m_Channels;
    PropertyIdList* m_PropertiesUsed;
};

// Destroys a sub-program where the device is done with it.
void DestroySubProgram(SubProgram* subProgram);

int ComputeKeywordMatchScore(const ShaderKeywordMask& requested, const ShaderKeywordMask& variant);

// Holds the variants of one stage and finds the one for a keyword set. The counted base lets
// passes share a program. The variant cache and the list of failed masks have separate locks, so
// recording a failure does not block cache readers.
class Program : public ThreadSharedObject
{
public:
    explicit Program(int stage, int gpuProgramId = -1);
    ~Program() override;

    enum
    {
        kStatusOk = 0,
        kStatusUnsupported = 2,
    };

    void AddSubProgram(SubProgram* subProgram);
    SubProgram* FindSubProgram(const ShaderKeywordMask& keywords, ShaderKeywordMask* failingMask, int& status);
    int FindBestSubProgramIndex(const ShaderKeywordMask& keywords);
    void AddFailedKeywordMask(const ShaderKeywordMask& mask);
    bool HasFailedSubProgram(const std::vector<ShaderKeywordMask>& failed) const;
    // Returns whether sub-programs remain.
    bool RemoveFailedSubPrograms(const std::vector<ShaderKeywordMask>& failed);
    void ClearVariantCache();

    int GetSubProgramCount() const { return int(m_SubPrograms.size()); }
    // The index is not checked; it must lie between 0 and GetSubProgramCount() - 1.
    SubProgram* GetSubProgram(int i) const { return m_SubPrograms[size_t(i)]; }
    const ShaderKeywordMask& GetKeywordMask(int i) const { return m_KeywordMasks[size_t(i)]; }
    // Returns a copy, so the caller can walk the list without holding the lock that guards it.
    std::vector<ShaderKeywordMask> GetFailedKeywordMasks() const;
    bool HasSubPrograms() const { return m_HasSubPrograms; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    void UpdateHasShadowVariants();
    int GetStage() const { return m_Stage; }
    int GetGpuProgramId() const { return m_GpuProgramId; }
    // Supplies the memory label for the caller. The object may be gone afterwards if this was the
    // last reference.
    void ReleaseReference() { Release(kMemShader); }

private:
    SubProgram* LookupCache(const ShaderKeywordMask& keywords, uint32_t hash);
    void InsertCache(const ShaderKeywordMask& keywords, uint32_t hash, SubProgram* subProgram);

    std::vector<SubProgram*> m_SubPrograms;
    std::vector<ShaderKeywordMask> m_KeywordMasks;
    // An entry points to a sub-program without keeping it alive, so it must not outlast the
    // sub-program it names.
    struct CacheEntry
    {
        ShaderKeywordMask mask;
        uint32_t hash;
        SubProgram* subProgram;
    };
    std::vector<CacheEntry> m_Cache;
    size_t m_CacheCount = 0;
    // Mutable so that const methods can take the lock as well.
    mutable ReadWriteSpinLock m_CacheLock;
    std::vector<ShaderKeywordMask> m_FailedMasks;
    mutable ReadWriteSpinLock m_FailedLock;
    int32_t m_GpuProgramId;
    int32_t m_Stage;
    bool m_HasSubPrograms = false;
    bool m_HasShadowVariants = false;
};

Program* CreateProgram(int stage, int gpuProgramId = -1);

// The four device states of one state key.
struct DeviceStates
{
    // Identifies the property values these states were made for. The pointers start null, and
    // Pass::IsSupported takes a null blend state as "nothing to check yet".
    int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

struct RTBlendValues
{
    StateValue srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
};
struct StencilOpValues
{
    StateValue comp, pass, fail, zFail;
    // Comparison starts at 8 and the three operations at 0, the same values that IsDefault tests.
    StencilOpValues() { comp.val = 8.0f; }
    // Demands constants as well as the default numbers: a property that happens to be 8 now may
    // change before the next draw, so it does not count as default.
    bool IsDefault() const
    {
        return comp.IsConstant() && pass.IsConstant() && fail.IsConstant() && zFail.IsConstant() && comp.val == 8.0f &&
               pass.val == 0.0f && fail.val == 0.0f && zFail.val == 0.0f;
    }
};

// The fixed-function state and the programs of a pass. State values may be constants or
// properties; CollectStateProperties gathers the latter, and each set of their values is known by
// a state key with its own entry in stateCache.
class PassState
{
public:
    PassState();
    ~PassState();

    std::vector<DeviceStates> stateCache;
    StateValue stencilRef;
    // Null marks a stage without a program. A normal pass needs at least the vertex and fragment
    // entries to be supported.
    Program* programs[kShaderTypeCount] = {};
    bool unsupported = false;
    std::vector<int32_t> stateProperties;
    bool dependsOnGlobalProperties = false;
    // Entry 0 serves all targets unless rtSeparateBlend is set; entries 1-7 have a meaning only
    // then.
    RTBlendValues rtBlend[8];
    StateValue alphaToMask;
    bool rtSeparateBlend = false;
    StateValue zWrite, zTest, culling, offsetUnits, offsetFactor;
    StateValue stencilReadMask, stencilWriteMask;
    StencilOpValues stencilOp, stencilOpFront, stencilOpBack;
    // Stays at ALWAYS until Pass::ParseLightMode has read the tag, so path analysis before that
    // would give wrong results.
    int32_t lightMode = kLightModeAlways;
    int32_t gpuProgramId = -1;

    void SetProgram(int shaderType, Program* program);
    void MergeFailedKeywordMasks();
    bool HasFailedVariants() const;
    void PruneFailedVariants();
    std::vector<ShaderKeywordMask> GetFailedKeywordMasks() const;

    DeviceStates CreateDeviceStates(GfxDevice& device, const ShaderPropertySheet* material,
                                    const ShaderPropertySheet* global) const;
    bool AddStateKey(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // Six sub-programs for the context's keywords.
    void SelectSubPrograms(Shader* shader, SubProgram* out[kShaderTypeCount], const ShaderPassContext& context);
    void CollectStateProperties(const ShaderPropertySheet* declared);
    uint32_t ComputeParametersHash(const void* passIdentity, const ShaderKeywordMask& keywords,
                                   const ShaderPropertySheet* material, const ShaderPropertySheet* global);

private:
    std::vector<ShaderKeywordMask> m_FailedMasks;
    mutable ReadWriteSpinLock m_FailedLock;
};

class Pass
{
public:
    Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    PassState state;
    std::string name;
    int32_t kind = kPassNormal;
    // The creator holds the first reference. Fallback copies of a sub-shader add theirs, so a pass
    // can outlive the shader that built it.
    std::atomic<int32_t> refCount{1};
    int32_t passFlags = 0;
    ShaderTagMap tags;
    int32_t grabTextureName = -1;
    PropertyIdList propertiesUsed;
    bool hasInstancingVariant = false;

    // Relaxed order suffices because the caller already holds a reference, so the pass cannot
    // vanish meanwhile. The ordering that deletion needs is in Release.
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    void ParseLightMode();
    bool IsSupported(const char* shaderName) const;
    bool HasTag(ShaderTag tag) const { return tags.find(tag) != tags.end(); }
    // Returns -1 for an absent tag, which RemoveUnsupportedPasses treats as an essential pass.
    ShaderTag GetTag(ShaderTag tag) const
    {
        auto found = tags.find(tag);
        return found != tags.end() ? found->second : -1;
    }

    // Applies the pass; the vertex sub-program's channels, or null.
    const ChannelAssigns* ApplyPass(int32_t stateKey, const ShaderPropertySheet* material, ShaderPassContext& context,
                                    Shader* shader, int passIndex, RecordedGrabMap* recordedGrabs,
                                    SubProgram* out[kShaderTypeCount]);
    void ApplyRenderState(GfxDevice& device, const ShaderPassContext& context, const ShaderPropertySheet* material,
                          const DeviceStates& states, const StateValue& stencilReference) const;

private:
    // Private, so the compiler rejects a direct delete or a Pass on the stack; objects end through
    // Release.
    ~Pass() = default;
    const ChannelAssigns* ApplyNormalPass(int32_t stateKey, const ShaderPropertySheet* material,
                                          ShaderPassContext& context, Shader* shader,
                                          SubProgram* out[kShaderTypeCount]);
};

Pass* CreatePass();

class SubShader
{
public:
    SubShader() = default;
    // A fallback copy: shares the passes.
    explicit SubShader(const SubShader& other);
    ~SubShader();
    // Assignment would overwrite the pass pointers without giving back their references.
    SubShader& operator=(const SubShader&) = delete;

    std::vector<Pass*> passes;
    // Kept equal to passes.size() by AddPass and the removal code. Code that edits passes directly
    // must update it too, since RuntimeShader::PostLoad skips sub-shaders whose count is below 1.
    int32_t passCount = 0;
    ShaderTagMap tags;
    int32_t lod = 0;
    // Bit p is set when a pass serves path p: forward and deferred together give 4 + 16 = 20.
    int32_t renderPathMask = 0;
    bool hasForwardAddPass = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddShadows = false;
    bool hasLitPasses = false;
    bool castsShadows = true;
    // Index into passes, or -1; removing passes makes it stale until it is searched again.
    int32_t shadowCasterPass = -1;
    int32_t queue = -1;

    // Takes over the caller's reference: nothing is added here, yet the destructor releases one
    // per entry. A caller that wants to keep the pass must call AddRef first.
    void AddPass(Pass* pass)
    {
        passes.push_back(pass);
        passCount = int32_t(passes.size());
    }
    bool RemoveUnsupportedPasses(const char* shaderName);
    int FindShadowCasterPass() const;
    void PostLoad(const Shader* shader, const char* shaderName, int instanceID);
};

class RuntimeShader
{
public:
    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    // Owned, and ordered by priority: the first usable entry wins. activeSubShader and
    // pathSubShaders are positions in this vector, so changing it calls for another PostLoad.
    std::vector<SubShader*> subShaders;
    // Also owned. Unsupported sub-shaders wait here so that they can leave the list without being
    // destroyed at once.
    std::vector<SubShader*> removedSubShaders;
    // One position per render path, -1 where no sub-shader serves it or an earlier one serves a
    // lower-numbered path.
    int32_t pathSubShaders[kRenderPathCount] = {-1, -1, -1, -1, -1, -1};
    int32_t activeSubShader = 0;
    int32_t queue = 2000;
    // -1 follows the process-wide limit; another value replaces that limit for this shader, even
    // when it is higher.
    int32_t maximumLOD = -1;
    bool ignoreProjector = false;
    int32_t disableBatching = 0;
    bool hasLitPasses = false;
    // Union of the property ids that the states of the passes read, without duplicates; filled by
    // ResolveDependencies.
    std::vector<int32_t> stateProperties;
    // Owned and deleted with the shader. It may be null, in which case each property that a state
    // reads counts as global.
    ShaderPropertySheet* defaultProperties = nullptr;
    std::string name;
    std::string customEditorName;
    std::string fallbackName;
    // Pairs of dependency name and the name of the shader it refers to; the second is what the
    // finder is asked for.
    std::vector<std::pair<std::string, std::string>> dependencies;

    // Takes ownership of a heap object, since the destructor deletes each entry.
    void AddSubShader(SubShader* subShader) { subShaders.push_back(subShader); }

    void LinkFallback(Shader* owner);
    void ResolveDependencies(Shader* owner);
    void PostLoad(const Shader* owner);
    void RemoveUnsupportedSubShaders();
    void DeleteUnsupportedSubShaders();
    void AddStateKey(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    int GetSubShaderQueue(int index) const;
    ShaderTag GetTagValue(ShaderTag tag, bool activeOnly) const;
    int FindSubShaderWithTag(ShaderTag tag, ShaderTag value) const;
};

// Queue tag value -> render queue; false when it names none.
bool ParseQueue(const std::string& value, int& queue);

// The process-wide maximum LOD (largest int after graphics start).
int GetGlobalMaximumLOD();
// Changes the number but no shader: the choices already stored stay as they are until PostLoad
// runs again.
void SetGlobalMaximumLOD(int lod);

// How shaders are found by name for fallbacks and dependencies: the asset
// code installs its lookup; without one nothing is found.
typedef Shader* (*ReferencedShaderFinder)(Shader* owner, const char* name);
// Passing null uninstalls the lookup, after which fallbacks and dependencies are reported as not
// found.
void SetReferencedShaderFinder(ReferencedShaderFinder finder);
Shader* FindReferencedShader(Shader* owner, const char* name);

// The error shader whose first pass stands in when nothing of a pass can
// draw, and what happens to the shader that failed. Installed by the asset
// code.
struct ErrorShaderServices
{
    // The three pointers start null, so a default-constructed record supplies no service that
    // could be called.
    RuntimeShader* (*getErrorRuntimeShader)() = nullptr;
    void (*queueSupportRecheck)(Shader* shader) = nullptr;
    void (*queueResetToError)(Shader* shader) = nullptr;
};
void SetErrorShaderServices(const ErrorShaderServices& services);

uint32_t ComputeStateKey(const std::vector<int32_t>& properties, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global);

// "_Time", "_SinTime", "_CosTime", "_PiTime", "zazav_DeltaTime"; a negative
// time takes the time manager's.
void SetTimeGlobals(float time);
} // namespace ShaderLab
