/*
 * Loads stored shaders, builds a runtime shader from each, and falls back to one shared error
 * runtime when that fails. A read runs Transfer, PrepareForParse, AfterLoad, Parse and PostLoad:
 * Transfer fills the parsed form and the program blob, Parse uses up both, and PostLoad finds the
 * shadow caster pass. A shader owns its runtime unless it is g_ErrorRuntime, so pointers are
 * compared with that global before anything is freed. Draw failures are queued as instance ids in
 * two locked lists, which ProcessPendingChecks empties. Live shaders are tracked so that the error
 * runtime can be released and replaced under them.
 */
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Runtime/Archives/Compression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuilding.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

IMPLEMENT_OBJECT_SERIALIZE(Shader)

// Index: process-wide state; construction and loading; lookups; the
// draw-time failure lists; the error and clear shaders.

namespace
{
// Cached pointers, not owned: the destructor resets each one when the shader it names dies.
Shader* g_ErrorShader = nullptr;
Shader* g_ClearShader = nullptr;
// Shared by the shaders that have no runtime of their own. ReleaseErrorRuntime deletes it;
// DestroyOwnRuntime just lets go of it.
ShaderLab::RuntimeShader* g_ErrorRuntime = nullptr;
std::atomic<bool> g_MaximumLODInitialized{false};
ShaderNameLookup g_NameLookup;
ReplaceShaderInMaterials g_ReplaceInMaterials = nullptr;
ScriptingLastSetPass g_LastSetPass;
bool g_BuiltinShadersAvailable = true;

// Appended to from render jobs; taken on the main thread.
class SpinLock
{
public:
    // Acquire here pairs with release in unlock, so the next holder sees the list contents the
    // last one wrote. Waiting threads spin and the lock is not recursive, so keep locked sections
    // short and call nothing inside them that queues a shader.
    void lock()
    {
        while (m_Flag.test_and_set(std::memory_order_acquire))
            ;
    }
    void unlock() { m_Flag.clear(std::memory_order_release); }

private:
    std::atomic_flag m_Flag = ATOMIC_FLAG_INIT;
};
SpinLock g_ListLock;
// Both lists hold instance ids, not pointers, so a shader destroyed between queueing and
// processing is looked up again and skipped.
std::vector<int32_t> g_ResetList;
std::vector<int32_t> g_RecheckList;

// Shaders alive, so that those left on the error runtime at graphics
// shut-down can be re-pointed when it exists again.
std::mutex g_LiveMutex;
std::unordered_set<Shader*> g_LiveShaders;
// Guarded by g_LiveMutex like the set above. The destructor erases from both, so neither keeps a
// pointer to a dead shader.
std::unordered_set<Shader*> g_AwaitingErrorRuntime;

void ClearLastSetPassOf(const Shader* shader)
{
    if (g_LastSetPass.shaderInstanceID != 0 && g_LastSetPass.shaderInstanceID == shader->GetInstanceID())
        g_LastSetPass = ScriptingLastSetPass();
}

// Gives null for a null object or one of another type, so lookup results can be passed in
// unchecked.
Shader* AsShader(Object* object)
{
    return object != nullptr && object->Is(TypeOf<Shader>()) ? static_cast<Shader*>(object) : nullptr;
}

// With an owner, the owner's reference rules apply, including parsing and recording the
// dependency. Without one, the result is the plain name lookup and may still be unparsed.
Shader* FindFromOwner(Shader* owner, const char* name)
{
    if (owner != nullptr)
        return owner->FindReferencedShader(name);
    return g_NameLookup.findShader != nullptr ? g_NameLookup.findShader(name) : nullptr;
}

void RegisterStaticPropertyNames()
{
    for (const char* name : {"ZazavStereoGlobals", "ZazavStereoGlobals_LeftRight", "ZazavStereoEyeIndex",
                             "ZazavEyeIndex_Left", "ZazavEyeIndex_Right", "ZazavDrawCallInfo"})
        FastPropertyName registered(name);
}

} // namespace

void SetShaderNameLookup(const ShaderNameLookup& lookup)
{
    g_NameLookup = lookup;
}

void SetReplaceShaderInMaterials(ReplaceShaderInMaterials replace)
{
    g_ReplaceInMaterials = replace;
}

ScriptingLastSetPass& GetScriptingLastSetPass()
{
    return g_LastSetPass;
}

Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(new SerializedShader)
{
    if (g_ErrorRuntime == nullptr)
        InitializeGlobalMaximumLOD();
    // May be null when no error runtime exists yet; PostLoad accepts that.
    m_RuntimeShader = g_ErrorRuntime;
    {
        std::lock_guard<std::mutex> lock(g_LiveMutex);
        g_LiveShaders.insert(this);
    }
    // A shader created on the loading thread gets its PostLoad from AfterLoad instead.
    if (mode != kCreateObjectFromLoadingThread)
        PostLoad();
}

Shader::~Shader()
{
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
    if (g_ClearShader == this)
        g_ClearShader = nullptr;
    std::lock_guard<std::mutex> lock(g_LiveMutex);
    g_LiveShaders.erase(this);
    g_AwaitingErrorRuntime.erase(this);
    // Null once Parse or CleanupOnDestroy has run, and then delete does nothing. The runtime
    // shader is not freed here but in CleanupOnDestroy, which has to come first.
    delete m_ParsedForm;
}

void Shader::RegisterClass()
{
    RegisterObjectClass<Shader, NamedObject>("Shader", "", 48, false);
    RegisterStaticPropertyNames();
    // From here on, the ShaderLab code calls back into this class through function pointers, for
    // named references and for failed draws.
    ShaderLab::SetReferencedShaderFinder(&FindFromOwner);
    ShaderLab::ErrorShaderServices services;
    services.getErrorRuntimeShader = &Shader::GetSharedErrorRuntime;
    services.queueSupportRecheck = &Shader::QueueSupportCheck;
    services.queueResetToError = &Shader::QueueReset;
    ShaderLab::SetErrorShaderServices(services);
}

// Parse deletes the form, so a later transfer gets a new, empty one here.
SerializedShader& Shader::GetParsedForm()
{
    if (!m_ParsedForm)
        m_ParsedForm = new SerializedShader;
    return *m_ParsedForm;
}

void Shader::InitializeGlobalMaximumLOD()
{
    // exchange returns the old value, so when several threads arrive together just one sets the
    // limit. ReleaseErrorRuntime clears the flag to let it be set again.
    if (g_MaximumLODInitialized.exchange(true))
        return;
    ShaderLab::SetGlobalMaximumLOD(INT_MAX);
}

int Shader::GetGlobalMaximumLOD()
{
    return ShaderLab::GetGlobalMaximumLOD();
}

void Shader::SetSharedErrorRuntime(ShaderLab::RuntimeShader* runtime)
{
    g_ErrorRuntime = runtime;
    // Null clears the pointer and leaves the waiting shaders queued for the next runtime.
    if (runtime == nullptr)
        return;
    std::vector<Shader*> waiting;
    {
        std::lock_guard<std::mutex> lock(g_LiveMutex);
        // A shader that has gained a runtime since it was put in the set is left alone.
        for (Shader* shader : g_AwaitingErrorRuntime)
            if (g_LiveShaders.count(shader) != 0 && shader->m_RuntimeShader == nullptr)
                waiting.push_back(shader);
        g_AwaitingErrorRuntime.clear();
    }
    // Runs after the lock is released: the mutex is not recursive, and a shader created or
    // destroyed during PostLoad would lock it again.
    for (Shader* shader : waiting)
    {
        shader->m_RuntimeShader = runtime;
        shader->PostLoad();
    }
}

ShaderLab::RuntimeShader* Shader::GetSharedErrorRuntime()
{
    return g_ErrorRuntime;
}

void Shader::ReleaseErrorRuntime()
{
    ShaderLab::RuntimeShader* runtime = g_ErrorRuntime;
    g_ErrorRuntime = nullptr;
    if (runtime != nullptr)
    {
        std::lock_guard<std::mutex> lock(g_LiveMutex);
        // Each user is detached before the delete below, so no live shader is left pointing at
        // freed passes. Shaders with their own runtime are not touched.
        for (Shader* shader : g_LiveShaders)
            if (shader->m_RuntimeShader == runtime)
            {
                shader->m_RuntimeShader = nullptr;
                shader->m_ShadowCasterPass = nullptr;
                shader->m_ShadowCasterPassIndex = 0;
                // The error shader supplies the shared runtime, so it does not wait for one.
                if (shader != g_ErrorShader)
                    g_AwaitingErrorRuntime.insert(shader);
            }
        delete runtime;
    }
    g_MaximumLODInitialized.store(false);
}

// Leaves the shader without a runtime; the caller has to assign the next one. The cached shadow
// pass points into the old runtime and must go with it.
void Shader::DestroyOwnRuntime()
{
    if (m_RuntimeShader != nullptr && m_RuntimeShader != g_ErrorRuntime)
    {
        ClearLastSetPassOf(this);
        delete m_RuntimeShader;
    }
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::PrepareForParse()
{
    // Every read marks the shader pending: one that had its own runtime must
    // rebuild it from what was just read.
    if (m_RuntimeShader == g_ErrorRuntime)
    {
        m_RuntimeShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
    }
    // A runtime of its own stays in place until Parse frees it.
    m_ParsePending = true;
}

void Shader::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    // FindReferencedShader may have parsed this shader already. Parsing again would work from a
    // new, empty form, because the first parse deleted the real one.
    if (!m_ParsePending && m_RuntimeShader != nullptr)
        return;
    Parse();
    PostLoad();
}

void Shader::Parse()
{
    // Cleared before the runtime is built, because resolving references can lead back here. With
    // the flag still set, two shaders that refer to each other would parse each other without end.
    m_ParsePending = false;
    if (m_RuntimeShader != g_ErrorRuntime)
        DestroyOwnRuntime();
    SerializedShader& parsed = GetParsedForm();
    // An empty stored name leaves the object's current name in place.
    if (!parsed.m_Name.empty())
        SetName(parsed.m_Name.c_str());
    // Must run while the parsed form and the program blob still exist; both are dropped right
    // after.
    m_RuntimeShader = ShaderLab::CreateRuntimeShader(parsed, this);
    delete m_ParsedForm;
    m_ParsedForm = nullptr;
    // Swapping with an empty vector gives the memory back, while clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_DecompressedBlob);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader == nullptr)
    {
        PrintConsole("WARNING: Shader Unsupported: '%s' - Setting to default shader.\n", GetName());
        m_RuntimeShader = g_ErrorRuntime;
    }
}

void Shader::PostLoad()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    m_RuntimeShader->PostLoad(this);
    FindFirstShadowCaster();
}

// Takes the first match in sub-shader order, ignoring case. The index counts within its own
// sub-shader: with passes {A, B} and {C, caster} it is 1, not 3.
void Shader::FindFirstShadowCaster()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeShader == nullptr)
        return;
    for (ShaderLab::SubShader* sub : m_RuntimeShader->subShaders)
        for (size_t i = 0; i < sub->passes.size(); ++i)
        {
            const ShaderTag mode = sub->passes[i]->GetTag(kShaderTagLightMode);
            if (mode != -1 && strcasecmp(ShaderTagRegistry::GetName(mode).c_str(), "SHADOWCASTER") == 0)
            {
                m_ShadowCasterPass = sub->passes[i];
                m_ShadowCasterPassIndex = int(i);
                return;
            }
        }
}

// The runtime goes first, while the object still has its instance id for ClearLastSetPassOf.
// Materials are told last, when nothing of the runtime is left to pick up.
void Shader::CleanupOnDestroy()
{
    ClearLastSetPassOf(this);
    DestroyOwnRuntime();
    delete m_ParsedForm;
    m_ParsedForm = nullptr;
    NamedObject::CleanupOnDestroy();
    if (g_ReplaceInMaterials != nullptr)
        g_ReplaceInMaterials(this);
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != g_ErrorRuntime;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0;
}

ShaderLab::Pass* Shader::GetShadowCasterPass(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 ||
        size_t(subShaderIndex) >= m_RuntimeShader->subShaders.size())
        return nullptr;
    const ShaderLab::SubShader* sub = m_RuntimeShader->subShaders[size_t(subShaderIndex)];
    if (!sub->castsShadows)
        return nullptr;
    // The sub-shader's own caster wins. Otherwise the first caster of the whole shader is used,
    // which may belong to another sub-shader, and passIndex then counts in that one.
    if (sub->shadowCasterPass >= 0 && size_t(sub->shadowCasterPass) < sub->passes.size())
    {
        passIndex = sub->shadowCasterPass;
        return sub->passes[size_t(sub->shadowCasterPass)];
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

Shader* Shader::GetDependency(const char* role)
{
    if (m_RuntimeShader == nullptr || role == nullptr)
        return nullptr;
    // The first entry with the role decides: if its name is empty the answer is null, even if a
    // later entry has the same role.
    for (const auto& dependency : m_RuntimeShader->dependencies)
        if (dependency.first == role)
            return dependency.second.empty() ? nullptr : FindReferencedShader(dependency.second.c_str());
    return nullptr;
}

// The caller owns the returned sheet.
ShaderPropertySheet* Shader::CreatePropertySheet(MemLabelIdentifier label) const
{
    if (m_RuntimeShader != nullptr && m_RuntimeShader->defaultProperties != nullptr)
        return new ShaderPropertySheet(label, *m_RuntimeShader->defaultProperties);
    return new ShaderPropertySheet(label);
}

Shader* Shader::FindReferencedShader(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Shader* found = nullptr;
    // A baked shader searches its own list and nothing else, so a name missing from it gives null
    // even if the global lookup knows it.
    if (m_ShaderIsBaked)
    {
        const char* alias = g_NameLookup.lookupAlias != nullptr ? g_NameLookup.lookupAlias(name) : nullptr;
        // Copied: parsing a reference may reach back into this shader.
        const std::vector<PPtr<Shader>> references = m_Dependencies;
        for (const PPtr<Shader>& reference : references)
        {
            Shader* shader = AsShader(PPtr<Shader>::Dereference(reference.GetInstanceID()));
            if (shader == nullptr)
                continue;
            // Parse is what sets the stored name, so a pending reference has to be parsed before
            // its name can be compared.
            if (shader->m_ParsePending)
            {
                shader->Parse();
                shader->PostLoad();
            }
            const char* shaderName = shader->GetName();
            if (std::strcmp(shaderName, name) == 0 || (alias != nullptr && std::strcmp(shaderName, alias) == 0))
            {
                found = shader;
                break;
            }
        }
        return found;
    }
    found = g_NameLookup.findShader != nullptr ? g_NameLookup.findShader(name) : nullptr;
    if (found == nullptr)
        return nullptr;
    if (found->m_ParsePending)
    {
        found->Parse();
        found->PostLoad();
    }
    // Recorded once per instance id. Transfer writes every shader as baked, so a reference left
    // out of this list could not be found after loading.
    const int32_t id = found->GetInstanceID();
    if (std::none_of(m_Dependencies.begin(), m_Dependencies.end(),
                     [id](const PPtr<Shader>& p) { return p.GetInstanceID() == id; }))
        m_Dependencies.push_back(PPtr<Shader>(id));
    return found;
}

void Shader::QueueReset(Shader* shader)
{
    std::lock_guard<SpinLock> lock(g_ListLock);
    // A null shader is still queued, as id 0, which makes the list non-empty and so lets the next
    // ProcessPendingChecks reach the material replacement.
    g_ResetList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueSupportCheck(Shader* shader)
{
    std::lock_guard<SpinLock> lock(g_ListLock);
    g_RecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ProcessPendingChecks()
{
    std::vector<int32_t> recheck, reset;
    {
        std::lock_guard<SpinLock> lock(g_ListLock);
        if (g_RecheckList.empty() && g_ResetList.empty())
            return;
        // Only the recheck list is taken here. The lock is dropped before the loop because
        // QueueReset takes it again.
        recheck.swap(g_RecheckList);
    }
    for (int32_t id : recheck)
    {
        Shader* shader = AsShader(PPtr<Shader>::Dereference(id));
        if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == g_ErrorRuntime)
            continue;
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        // Removal may have deleted the cached pass, so it is searched again. A shader that had no
        // caster cannot gain one by losing sub-shaders.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindFirstShadowCaster();
        if (shader->m_RuntimeShader->subShaders.empty())
            QueueReset(shader);
    }
    {
        std::lock_guard<SpinLock> lock(g_ListLock);
        // Taken after the rechecks so that a shader they emptied is reset in this same call: if
        // its one sub-shader is removed above, it is on the error runtime before the function
        // returns.
        reset.swap(g_ResetList);
    }
    for (int32_t id : reset)
    {
        Shader* shader = AsShader(PPtr<Shader>::Dereference(id));
        // This also absorbs duplicates: the second time an id comes up, its shader is already on
        // the error runtime.
        if (shader == nullptr || shader->m_RuntimeShader == g_ErrorRuntime)
            continue;
        shader->DestroyOwnRuntime();
        shader->m_RuntimeShader = g_ErrorRuntime;
    }
    // Null means no particular shader, unlike the call in CleanupOnDestroy, which names the one
    // going away.
    if (g_ReplaceInMaterials != nullptr)
        g_ReplaceInMaterials(nullptr);
}

size_t Shader::GetPendingCheckCount()
{
    std::lock_guard<SpinLock> lock(g_ListLock);
    return g_ResetList.size() + g_RecheckList.size();
}

void ClearShaderPendingLists()
{
    std::lock_guard<SpinLock> lock(g_ListLock);
    g_ResetList.clear();
    g_RecheckList.clear();
}

namespace
{
// The frame's end-of-frame clean-up slot processes what draws queued; the
// cameras process it after each render too.
void InstallEndOfFrameChecks(void*)
{
    GetPlayerFrameServices().shaderEndOfFrameCleanup = &Shader::ProcessPendingChecks;
}
void ClearListsAtCleanup(void*)
{
    // Clears the slot just when it still holds this function, so a hook installed later by other
    // code survives.
    if (GetPlayerFrameServices().shaderEndOfFrameCleanup == &Shader::ProcessPendingChecks)
        GetPlayerFrameServices().shaderEndOfFrameCleanup = nullptr;
    ClearShaderPendingLists();
}
// Constructed during static initialization, which registers both functions without a call from
// elsewhere.
RegisterInitializeCleanup s_RegisterShaderLists(&InstallEndOfFrameChecks, &ClearListsAtCleanup, 0);
} // namespace

void SetBuiltinShadersAvailable(bool available)
{
    g_BuiltinShadersAvailable = available;
}

Shader* GetErrorShader()
{
    // A failed load is not remembered: the pointer stays null and the next call tries again.
    if (g_ErrorShader != nullptr || !g_BuiltinShadersAvailable)
        return g_ErrorShader;
    Shader* shader =
        AsShader(GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader"));
    if (shader == nullptr)
        return nullptr;
    g_ErrorShader = shader;
    // The first error shader to load lends its runtime to all, which also revives the shaders
    // waiting for one.
    if (g_ErrorRuntime == nullptr && shader->GetRuntimeShader() != nullptr)
        Shader::SetSharedErrorRuntime(shader->GetRuntimeShader());
    return shader;
}

void SetErrorShader(Shader* shader)
{
    // Null forgets the shader but leaves the shared runtime as it is.
    g_ErrorShader = shader;
    if (shader != nullptr && shader->GetRuntimeShader() != nullptr)
        Shader::SetSharedErrorRuntime(shader->GetRuntimeShader());
}

Shader* GetClearShader()
{
    if (g_ClearShader == nullptr && g_BuiltinShadersAvailable)
        g_ClearShader = AsShader(GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), "Internal-Clear.shader"));
    return g_ClearShader;
}

// With platforms {4, 9} and a device that needs 9 the result is 1. Having no device gives 0, and
// so does a missing platform after the error is logged, so 0 alone does not prove a match.
unsigned FindShaderPlatformIndex(const std::vector<uint32_t>& platforms)
{
    const GfxDevice* device = GetRealGfxDeviceUnchecked();
    const int renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNone;
    if (renderer == kGfxRendererNone)
        return 0;
    const uint32_t platform = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return unsigned(i);
    LogErrorF("Desired shader compiler platform %u is not available in shader blob", platform);
    return 0;
}

void DecompressShaderBlob(const IDecompressor& decompressor, const uint8_t* compressedBlob, size_t blobSize,
                          std::vector<uint8_t>& destination, uint32_t decompressedLength, uint32_t compressedLength,
                          uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= blobSize)
        return;
    // Added in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and pass
    // the test. The early returns leave the destination as it was.
    if (uint64_t(offset) + compressedLength > blobSize)
        return;
    destination.resize(decompressedLength);
    size_t sourceSize = compressedLength;
    // Goes in as the room available and comes back as the bytes produced, which is why it is
    // compared again below.
    size_t destinationSize = decompressedLength;
    const bool decoded =
        decompressor.Decompress(compressedBlob + offset, &sourceSize, destination.data(), &destinationSize);
    // A failed or short decode would leave garbage where the program table
    // is expected: keep nothing.
    if (!decoded || destinationSize != decompressedLength)
        destination.clear();
}

template <class TF> void Shader::TransferProgramBlocks(TF& transfer)
{
    // Parallel arrays, one entry per platform. With offsets {0, 100}, compressed lengths {100, 60}
    // and decompressed lengths {400, 250}, index 1 expands bytes 100 to 159 into 250 bytes.
    std::vector<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.TransferTypeless(compressedBlob, "compressedBlob");
    transfer.Align();
    if constexpr (TF::IsReading())
    {
        // Returning is fine here because every field has been read by now, so the stream stands at
        // the right place for what follows.
        if (platforms.empty())
            return;
        IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
        if (decompressor == nullptr)
            return;
        const unsigned index = FindShaderPlatformIndex(platforms);
        // The stored arrays may differ in length, so the index is checked against each. If one is
        // too short, nothing is decompressed.
        if (index < decompressedLengths.size() && index < offsets.size() && index < compressedLengths.size())
        {
            DecompressShaderBlob(*decompressor, compressedBlob.data(), compressedBlob.size(), m_DecompressedBlob,
                                 decompressedLengths[index], compressedLengths[index], offsets[index]);
        }
        // Freed under the same label it was created with.
        DeleteCodec(decompressor, kMemTempAlloc);
    }
}

template <class TF> void Shader::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Align();
    // A remap transfer deals in object references, so it skips the parsed form and the blob and
    // visits m_Dependencies.
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        transfer.Transfer(GetParsedForm(), "m_ParsedForm");
        TransferProgramBlocks(transfer);
    }
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if constexpr (!TF::IsRemapPPtrTransfer())
    {
        // Written shaders resolve their references from the list alone.
        bool baked = TF::IsWriting() ? true : m_ShaderIsBaked;
        // Goes through a local so that writing can store true without changing the flag of the
        // live shader.
        transfer.Transfer(baked, "m_ShaderIsBaked");
        if constexpr (TF::IsReading())
            m_ShaderIsBaked = baked;
        transfer.Align();
    }
    // This just marks the shader. Building waits for AfterLoad or for the first shader that looks
    // this one up.
    if constexpr (TF::IsReading())
        PrepareForParse();
}
