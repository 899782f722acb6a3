/*
 * Keeps the GI kit's update manager in step with the loaded scenes' lightmap settings and drives
 * it from the player loop. Scene callbacks lead to SyncSceneGIData, which loads data, compares
 * wanted with current sets, and adds or removes systems and probe sets. The frame hook leads to
 * Update, which feeds changed inputs, runs the kit and uploads the textures it flagged. The
 * m_Current sets record what the kit holds, the m_Loaded sets what is in memory. The kit's worker
 * uses that data through pointers, so the scene sync flushes commands before freeing or moving it.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GI/Enlighten/EnlightenKitServices.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GILightingInputs.h"
#include "Runtime/GI/Enlighten/GIParameterCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/ZazavGPUTextureUpdater.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Renderers/GraphicsBridges.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "platform/gi/GeoCore.h"

namespace
{
EnlightenRuntimeManager* g_Manager = nullptr;

// The pointer returned lies inside storage and is good only until storage changes. Two hashes in
// one log call therefore need two strings.
const char* HexOf(const Hash128& hash, std::string& storage)
{
    storage = Hash128ToHexString(hash);
    return storage.c_str();
}

// Compares every entry, so the set need not be sorted, and the rest keep their order. The hash is
// marked stale only if something was really taken out.
template <class Entry>
void RemoveFromSet(SortedIdSet<Entry>& set, const Hash128& key)
{
    auto& e = set.entries;
    const size_t before = e.size();
    e.erase(std::remove_if(e.begin(), e.end(),
                           [&](const Entry& x) { return SortedIdSet<Entry>::KeyOf(x) == key; }),
            e.end());
    if (e.size() != before)
        set.hashChanged = true;
}

// Sorts the set first because the binary search needs order, which is why the set is not const.
template <class Entry>
bool SetContains(SortedIdSet<Entry>& set, const Hash128& key)
{
    set.Sort();
    auto it = std::lower_bound(set.entries.begin(), set.entries.end(), key, [](const Entry& x, const Hash128& k) {
        return SortedIdSet<Entry>::KeyOf(x) < k;
    });
    // lower_bound gives the first key not below the wanted one, so it must still be compared:
    // looking for 5 in {3, 7} lands on 7.
    return it != set.entries.end() && SortedIdSet<Entry>::KeyOf(*it) == key;
}

// The merge walk of a wanted set of keys against a current set of pairs.
template <class Entry>
void DiffSets(SortedIdSet<Hash128>& wanted, SortedIdSet<Entry>& current, std::vector<Hash128>& added,
              std::vector<Entry>& removed)
{
    // The walk needs both sides in ascending order. For wanted {A, B} and current {B, C}, A goes
    // to added, B is passed over and C goes to removed. Added holds only keys, as the kit's id is
    // read later from the data; removed holds whole pairs, so the kit's id is at hand for the
    // removal.
    wanted.Sort();
    current.Sort();
    size_t i = 0, j = 0;
    const auto& w = wanted.entries;
    const auto& c = current.entries;
    while (i < w.size() || j < c.size())
    {
        if (j == c.size() || (i < w.size() && w[i] < SortedIdSet<Entry>::KeyOf(c[j])))
            added.push_back(w[i++]);
        else if (i == w.size() || SortedIdSet<Entry>::KeyOf(c[j]) < w[i])
            removed.push_back(c[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
}

// The pointer leads into the settings object, so use it at once and do not keep it across a scene
// change. It is null when there are no lightmap settings.
const GISettings* FindGISettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}

bool RealtimeLightmapsEnabled()
{
    const GISettings* gi = FindGISettings();
    return gi != nullptr && gi->m_EnableRealtimeLightmaps;
}

int RuntimeCPUUsage()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetRuntimeCPUUsage() : 25;
}

void FrameHook()
{
    if (g_Manager != nullptr)
        g_Manager->Update();
}

void AfterSceneAwake(int sceneHandle, AwakeQueue&, int)
{
    // Goes through the interface and not g_Manager, so the load reaches whichever GI
    // implementation is set at the time.
    if (IEnlighten* gi = GetIEnlighten())
        gi->LoadSceneGIData(sceneHandle);
}

// The lightmap settings have already cut the scene's part out of the
// mapping: what is no longer wanted goes. Before any scene brought GI data
// there is nothing to take out (and no update manager to make for it).
void AfterSceneUnload(int)
{
    // The folder is empty because no scene is coming in. What the remaining scenes want is
    // normally in memory already, and the load step skips it.
    if (g_Manager != nullptr && g_Manager->GetUpdateManager() != nullptr && GetIEnlighten() == g_Manager)
        g_Manager->SyncSceneGIData(std::string());
}

void InitializeEnlightenModuleCallback(void*)
{
    InitializeEnlightenModule();
}

void CleanupEnlightenModuleCallback(void*)
{
    CleanupEnlightenModule();
}
} // namespace

// ---- ids and paths ----
Geo::GeoGuid ToGeoGuid(const Hash128& hash)
{
    return Geo::GeoGuid{hash.First(), hash.Second()};
}

// Copies a and b into the two halves as they lie in memory. m_Systems, m_ProbeSets and m_IdMap are
// keyed by the result, and ToGeoGuid turns such a key back for calls to the kit, so the two
// functions must stay inverses of each other.
Hash128 ToHash128(const Geo::GeoGuid& id)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &id.a, 8);
    std::memcpy(hash.bytes + 8, &id.b, 8);
    return hash;
}

// The folder sits beside the scene file and bears its name: "Assets/Levels/Town.unity" gives
// "Assets/Levels/GI/Town".
std::string GetSceneGIDataFolder(const std::string& scenePath)
{
    const size_t slash = scenePath.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : scenePath.substr(0, slash);
    const std::string name = DeletePathNameExtension(GetLastPathNameComponent(scenePath));
    return AppendPathName(AppendPathName(directory, "GI"), name);
}

// ---- start-up ----
EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return g_Manager;
}

void InitializeEnlightenModule()
{
    if (g_Manager != nullptr)
        return;
    // The kit's allocator must be set before the manager asks the kit for memory, and
    // CleanupEnlightenModule takes it away only after the manager is deleted.
    InstallEnlightenKitServices();
    g_Manager = NewWithLabel<EnlightenRuntimeManager>(kMemGI);
    SetIEnlighten(g_Manager);
    PlayerLoopHooks[kEnlightenFrameHookSlot] = &FrameHook;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The test keeps the callback from being entered twice, which would run the load twice for
    // each scene.
    if (!callbacks.afterAwakeOfLoadedScene.IsRegistered(&AfterSceneAwake))
        callbacks.afterAwakeOfLoadedScene.Register(&AfterSceneAwake);
    if (!callbacks.sceneUnloaded.IsRegistered(&AfterSceneUnload))
        callbacks.sceneUnloaded.Register(&AfterSceneUnload);
}

// Undoes the start-up from the outside in: callbacks, frame hook and interface go first, so that
// none of them can reach the manager while it is being deleted.
void CleanupEnlightenModule()
{
    if (g_Manager == nullptr)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterAwakeOfLoadedScene.Unregister(&AfterSceneAwake);
    callbacks.sceneUnloaded.Unregister(&AfterSceneUnload);
    // The slot is emptied only if it still holds this module's hook, so a hook set by someone else
    // stays.
    if (PlayerLoopHooks[kEnlightenFrameHookSlot] == &FrameHook)
        PlayerLoopHooks[kEnlightenFrameHookSlot] = nullptr;
    if (GetIEnlighten() == g_Manager)
        SetIEnlighten(nullptr);
    DeleteObjectWithLabel(g_Manager, kMemGI);
    g_Manager = nullptr;
    // Comes last because the manager's destructor still frees kit memory through these services.
    UninstallEnlightenKitServices();
}

void RegisterEnlightenModule()
{
    // Later calls do nothing, so there is one record and one start-up and clean-up run from it.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddInitializeCleanupRecord(&InitializeEnlightenModuleCallback, &CleanupEnlightenModuleCallback, 1, nullptr);
}

// ---- construction ----
EnlightenRuntimeManager::EnlightenRuntimeManager() : m_ProbeOutputs(kMemGI), m_ProcessorCount(GetGfxProcessorCount())
{
}

// The order matters: the probes let go of the output array, Clear takes everything out through the
// update manager, the worker stops, and only then is the memory freed that the kit could have
// used.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // By id: the probes may have gone with their scene.
    Object* probes = FindObjectByInstanceID(m_RegisteredProbesID);
    // The probes were given the address of m_ProbeOutputs, a member that dies with this object.
    if (probes != nullptr && probes->Is<LightProbes>())
        static_cast<LightProbes*>(probes)->SetRealtimeCoefficients(nullptr);
    m_RegisteredProbesID = 0;
    Clear();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->ShutdownWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_EnvironmentBuffer != nullptr)
        FreeWithLabel(m_EnvironmentBuffer, kMemGI);
    m_EnvironmentBuffer = nullptr;
    // Light records hold this pointer, so it is freed only after the update manager that received
    // them has been released.
    if (m_LightSelector != nullptr)
        Geo::GeoFree(m_LightSelector, "LightMethodSelector");
    m_LightSelector = nullptr;
}

// Does nothing while no update manager exists, so SyncSceneGIData can call it before the first one
// is made.
void EnlightenRuntimeManager::FlushUpdateManager()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

int EnlightenRuntimeManager::ComputeThreadCount() const
{
    return ComputeEnlightenWorkerThreadCount(RuntimeCPUUsage(), m_ProcessorCount);
}

// Builds the first update manager, or replaces it when the worker thread count changes, since that
// count is given only at creation. What was registered with the old one is registered again from
// the data still in memory.
void EnlightenRuntimeManager::CreateUpdateManager()
{
    // Out of the old manager without releasing the data: they are
    // registered again with the new one.
    SortedIdSet<Hash128> none;
    SyncSystems(none, false);
    SyncProbeSets(none, false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->ShutdownWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // The new manager knows no lights and no environment. With the records emptied, the next frame
    // finds every light new and any environment stamp other than zero different, and sends them
    // again.
    m_Lights.entries.clear();
    m_Lights.hashChanged = true;
    m_EnvironmentStamp = Hash128();
    m_EnvironmentCleared = true;

    m_WorkerThreadCount = ComputeThreadCount();
    m_UpdateManager = HLRTManager::Create(m_WorkerThreadCount);
    if (m_UpdateManager == nullptr)
        return;
    // Forced, because m_WorkerProperties may already match the settings from the old manager while
    // the new one has received nothing.
    TransferGISettings(true);

    if (LightProbes* probes = GetActiveLightProbes())
    {
        probes->RebuildProbeSetLookup();
        // AddProbeSet finds each set's place in the output array through this index, so it is
        // filled before SyncProbeSets runs.
        m_ProbeSetIndex.clear();
        for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
            m_ProbeSetIndex.emplace_back(set.m_Hash, set.m_Offset);
    }
    else
        m_ProbeSetIndex.clear();
    // Re-adds all systems in memory; the current set was emptied above, so each of them counts as
    // added.
    SyncSystems(m_LoadedSystems, false);
    SyncProbeSets(m_LoadedProbeSets, false);
}

// ---- scene data ----
void EnlightenRuntimeManager::LoadSceneGIData(int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ZazavScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr)
        return;
    std::string path;
    // A build index of -1 means the scene is not in the build list, so its own path is used.
    // Otherwise the path comes from the build settings, with the scene's own as the fallback.
    const int index = scene->GetBuildIndex();
    if (index == -1)
        path = scene->GetPath().c_str();
    else if (BuildSettings* build = GetBuildSettingsIfExists())
        path = build->GetScenePathAt(index).c_str();
    else
        path = scene->GetPath().c_str();
    SyncSceneGIData(GetSceneGIDataFolder(path));
}

// Makes memory and kit match the scene mapping, which covers every loaded scene and not just the
// one arriving. Missing data is loaded first, the probe output array is resized while no probe set
// points into it, the kit's sets are synced, and data no longer wanted is freed last.
void EnlightenRuntimeManager::SyncSceneGIData(const std::string& folder)
{
    FlushUpdateManager();

    SortedIdSet<Hash128> wantedSystems;
    SortedIdSet<Hash128> wantedProbeSets;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // Without settings both wanted sets stay empty, so everything is taken out.
    if (settings != nullptr)
    {
        for (const EnlightenSystemInformation& system : settings->GetSceneMapping().GetSystems())
            wantedSystems.Add(system.radiositySystemHash);
        for (const Hash128& set : settings->GetSceneMapping().GetProbesets())
            wantedProbeSets.Add(set);
    }
    wantedSystems.Sort();
    wantedProbeSets.Sort();

    LightProbes* probes = settings != nullptr ? GetActiveLightProbes() : nullptr;
    if (probes != nullptr)
        probes->RebuildProbeSetLookup();

    // Data already in memory is skipped, so systems of scenes loaded earlier are not looked for in
    // this scene's folder.
    for (const Hash128& hash : wantedSystems.entries)
        if (m_RadiosityData.find(hash) == m_RadiosityData.end())
            LoadRadiosityData(m_RadiosityData, m_NewlyLoadedSystems, folder, hash);
    for (const Hash128& hash : wantedProbeSets.entries)
        if (m_ProbeSetData.find(hash) == m_ProbeSetData.end())
            LoadProbeSetData(m_ProbeSetData, m_NewlyLoadedProbeSets, folder, hash);

    const size_t probeCount = probes != nullptr ? probes->GetData().GetProbeCount() : 0;
    // An equal count is not enough to leave the sets alone, because their offsets may have moved:
    // sets of 10 and 20 probes replaced by sets of 20 and 10 still make 30. A change in the wanted
    // sets therefore also takes them all out.
    if (probeCount != m_ProbeOutputs.size() ||
        GetSortedIdSetHash(wantedProbeSets) != GetSortedIdSetHash(m_LoadedProbeSets))
    {
        FlushUpdateManager();
        // The kit writes through pointers into this array: out of the kit
        // first, back in below with the new addresses.
        SortedIdSet<Hash128> none;
        SyncProbeSets(none, false);
        // The removals must be carried out before the resize, or the worker could write to the old
        // memory.
        FlushUpdateManager();
        m_ProbeOutputs.resize_uninitialized(probeCount);
        // The resize leaves the values undefined; zero gives black probes until the kit has
        // written them.
        for (SphericalHarmonicsL2& sh : m_ProbeOutputs)
            sh.SetZero();
    }

    // Has to be refilled before the sync below, since AddProbeSet reads the offsets from it.
    m_ProbeSetIndex.clear();
    if (probes != nullptr)
        for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
            m_ProbeSetIndex.emplace_back(set.m_Hash, set.m_Offset);

    if (m_UpdateManager == nullptr)
        CreateUpdateManager();

    // Release is on, so data of the systems that drop out is freed in the same step.
    SyncSystems(wantedSystems, true);
    SyncProbeSets(wantedProbeSets, true);

    // The new hashes join the loaded sets only now, after the sync. The newly loaded lists are
    // emptied so that the next scene starts with none.
    for (const Hash128& hash : m_NewlyLoadedSystems.entries)
        m_LoadedSystems.Add(hash);
    m_NewlyLoadedSystems.entries.clear();
    m_NewlyLoadedSystems.hashChanged = true;
    for (const Hash128& hash : m_NewlyLoadedProbeSets.entries)
        m_LoadedProbeSets.Add(hash);
    m_NewlyLoadedProbeSets.entries.clear();
    m_NewlyLoadedProbeSets.hashChanged = true;
    m_LoadedSystems.Sort();
    m_LoadedProbeSets.Sort();

    // Catches data that is in memory but was not in the kit, for example after a failed AddSystem,
    // which the sync above could not release. The hashes are collected first because releasing
    // them erases from the set being walked.
    std::vector<Hash128> unwanted;
    for (const Hash128& hash : m_LoadedSystems.entries)
        if (!SetContains(wantedSystems, hash))
            unwanted.push_back(hash);
    if (!unwanted.empty())
        FlushUpdateManager();
    for (const Hash128& hash : unwanted)
        ReleaseSystemData(hash);
    unwanted.clear();
    for (const Hash128& hash : m_LoadedProbeSets.entries)
        if (!SetContains(wantedProbeSets, hash))
            unwanted.push_back(hash);
    if (!unwanted.empty())
        FlushUpdateManager();
    for (const Hash128& hash : unwanted)
        ReleaseProbeSetData(hash);

    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
    // When the kit already holds just the loaded systems, the hash comparison inside makes this
    // return at once. Otherwise it tries again to add what is in memory but not registered.
    SyncSystems(m_LoadedSystems, false);
    SyncProbeSets(m_LoadedProbeSets, false);

    if (probes != nullptr)
    {
        probes->SetRealtimeCoefficients(&m_ProbeOutputs);
        // The id is kept and not the pointer, so the destructor can tell whether the probes still
        // exist.
        m_RegisteredProbesID = probes->GetInstanceID();
    }

    if (RealtimeLightmapsEnabled())
    {
        UpdateAllMaterials();
        // Puts in a stamp the computed one will not match, zero included, so the next Update sends
        // or clears the environment even if its settings are the same as before.
        std::memset(m_EnvironmentStamp.bytes, 0xFF, sizeof(m_EnvironmentStamp.bytes));
    }
    HandRealtimeLightmaps();
}

// The system must be out of the kit, and the commands flushed, before its data goes. The hash is
// read again after the map entry is erased, so pass a copy and not a reference to the map's own
// key.
void EnlightenRuntimeManager::ReleaseSystemData(const Hash128& radiosityHash)
{
    m_RadiosityData.erase(radiosityHash);
    RemoveFromSet(m_LoadedSystems, radiosityHash);
    RemoveFromSet(m_NewlyLoadedSystems, radiosityHash);
}

// The same rules hold for probe sets: out of the kit first, and the hash must not refer into the
// containers changed here.
void EnlightenRuntimeManager::ReleaseProbeSetData(const Hash128& probeSetHash)
{
    m_ProbeSetData.erase(probeSetHash);
    RemoveFromSet(m_LoadedProbeSets, probeSetHash);
    RemoveFromSet(m_NewlyLoadedProbeSets, probeSetHash);
}

// Makes the kit's systems equal to the wanted set. With release, the data of removed systems is
// freed as well; without it the data stays, so the systems can be added again, as
// CreateUpdateManager does.
void EnlightenRuntimeManager::SyncSystems(SortedIdSet<Hash128>& wanted, bool release)
{
    if (m_UpdateManager == nullptr)
        return;
    if (GetSortedIdSetHash(wanted) == GetSortedIdSetHash(m_CurrentSystems))
        return;
    std::vector<Hash128> added;
    std::vector<GIHashPair> removed;
    DiffSets(wanted, m_CurrentSystems, added, removed);

    for (const GIHashPair& pair : removed)
    {
        auto it = m_Systems.find(pair.second);
        // The solution space is handed back while the system's entry still exists, because the
        // entry holds the only pointer to it kept here.
        if (it != m_Systems.end() && it->second.solutionSpace != nullptr)
            m_UpdateManager->ReleaseSystemSolutionSpaces(&it->second.solutionSpace, 1);
        m_UpdateManager->RemoveSystem(ToGeoGuid(pair.second), 0);
        m_IdMap.erase(pair.second);
        // Erased after the last use of the iterator; the lines between touch other containers and
        // leave it valid.
        if (it != m_Systems.end())
            m_Systems.erase(it);
        RemoveFromSet(m_CurrentSystems, pair.key);
    }
    bool anyAdded = false;
    for (const Hash128& hash : added)
        anyAdded = AddSystem(hash) || anyAdded;
    if (!added.empty() || !removed.empty())
        m_UpdateManager->UpdateRequest(-1);
    (void)anyAdded;

    if (release && !removed.empty())
        for (const GIHashPair& pair : removed)
        {
            // The worker may still be using the data of the system just removed; the flush lets
            // the removal finish before the memory goes.
            m_UpdateManager->FlushCommands();
            ReleaseSystemData(pair.key);
        }
}

// Registers one loaded system: allocate it, add it to the manager, build its two atlas outputs,
// then make and attach the solution space. Two ids are in play, the radiosity hash that finds the
// data and the id inside the system core that the kit uses. The maps are filled only at the end,
// so a failure on the way leaves them as they were.
bool EnlightenRuntimeManager::AddSystem(const Hash128& radiosityHash)
{
    std::string hex;
    auto found = m_RadiosityData.find(radiosityHash);
    if (found == m_RadiosityData.end() || found->second.systemCore == nullptr)
    {
        LogErrorF("Error adding Enlighten system data: %s. RadiosityData is missing.", HexOf(radiosityHash, hex));
        return false;
    }
    RadiosityData& data = found->second;
    const Geo::GeoGuid kitId = Enlighten::KitLayout::GetId(*data.systemCore);
    const Hash128 inputSystemHash = ToHash128(kitId);

    Enlighten::CpuSystem* allocated = m_UpdateManager->AllocateSystem(data.inputWorkspace, data.visibilityData, 1);
    // The cast is unchecked and relies on AllocateSystem giving AtlasedSystem objects.
    AtlasedSystem* system = static_cast<AtlasedSystem*>(allocated);
    if (system == nullptr)
    {
        LogErrorF("Error adding Enlighten system %s: Failed to allocate system.", HexOf(radiosityHash, hex));
        return false;
    }
    system->SetId(kitId);
    if (!m_UpdateManager->AddSystem(system))
    {
        m_UpdateManager->RemoveSystem(kitId, 0);
        LogErrorF("Error adding Enlighten system %s: Failed to add system to manager.", HexOf(radiosityHash, hex));
        return false;
    }

    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // Only the first two slots are filled below; the others stay null, as do all four without
    // lightmap settings.
    Enlighten::IGpuTexture* textures[4] = {nullptr, nullptr, nullptr, nullptr};
    const int32_t width = Enlighten::KitLayout::GetInt(*data.systemCore, Enlighten::KitLayout::kSystemCoreOutputWidth);
    const int32_t height =
        Enlighten::KitLayout::GetInt(*data.systemCore, Enlighten::KitLayout::kSystemCoreOutputHeight);
    for (int output = 0; output < 2 && settings != nullptr; ++output)
    {
        const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
        // The pitch is that of the whole atlas and not of this system, whose width by height block
        // is only a part of it.
        const int32_t pitch = GetAtlasRowPitch(mapping, inputSystemHash);
        void* texels =
            BuildSystemOutput(m_Atlases, mapping, inputSystemHash, *system, output, data.directionalitySource);
        ZazavGPUTextureUpdater* updater = ZazavGPUTextureUpdater::Create(
            Enlighten::kGpuTextureFormatRGBM, pitch, width, height, texels, GetActiveColorSpace(), output,
            system->GetAtlasTextures());
        textures[output] = ZazavGPUTexture::Create(updater);
        // If no texture was made, nobody has taken over the updater, so it is released here.
        if (textures[output] == nullptr && updater != nullptr)
            updater->Release();
    }
    Enlighten::SystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(data.systemCore, textures, 6);
    if (space == nullptr)
    {
        LogErrorF("Error adding Enlighten system %s: Failed to allocate system solution space.",
                  HexOf(radiosityHash, hex));
        // Not left half-registered: out of the kit (whose release lets go
        // of the atlas), and the textures built for it go too.
        m_UpdateManager->RemoveSystem(kitId, 0);
        for (Enlighten::IGpuTexture* texture : textures)
            if (texture != nullptr)
                texture->Release();
        return false;
    }
    m_UpdateManager->AttachSolutionSpace(system, space);
    IssueSystemEnvironmentCommand(*m_UpdateManager, kitId, m_EnvironmentId);
    m_CurrentSystems.Add(GIHashPair{radiosityHash, inputSystemHash});
    // Keyed by the kit's id, while m_IdMap leads from that id back to the radiosity hash.
    m_Systems[inputSystemHash] = SystemEntry{system, space};
    m_IdMap[inputSystemHash] = radiosityHash;
    // A new system has no albedo or emission yet, so it is queued for the next Update.
    m_PendingMaterials.push_back(inputSystemHash);
    return true;
}

// Works like SyncSystems, for probe sets. The output array must already have its final size and
// address, because added sets receive pointers into it.
void EnlightenRuntimeManager::SyncProbeSets(SortedIdSet<Hash128>& wanted, bool release)
{
    if (m_UpdateManager == nullptr)
        return;
    if (GetSortedIdSetHash(wanted) == GetSortedIdSetHash(m_CurrentProbeSets))
        return;
    std::vector<Hash128> added;
    std::vector<GIHashPair> removed;
    DiffSets(wanted, m_CurrentProbeSets, added, removed);
    for (const GIHashPair& pair : removed)
    {
        m_UpdateManager->RemoveProbeSet(ToGeoGuid(pair.second), 0);
        m_IdMap.erase(pair.second);
        // Drops only the bare pointer; the set itself was handed back by the removal above.
        m_ProbeSets.erase(pair.second);
        RemoveFromSet(m_CurrentProbeSets, pair.key);
    }
    for (const Hash128& hash : added)
        AddProbeSet(hash);
    if (!added.empty() || !removed.empty())
        m_UpdateManager->UpdateRequest(-1);
    if (release)
        for (const GIHashPair& pair : removed)
        {
            // The flush comes before the release so that the kit no longer reads the core or the
            // positions being freed.
            m_UpdateManager->FlushCommands();
            ReleaseProbeSetData(pair.key);
        }
}

// Registers one loaded probe set and points its output at the set's own range of m_ProbeOutputs.
// It depends on m_ProbeSetIndex and on the array's size, which SyncSceneGIData brings up to date
// before it syncs.
bool EnlightenRuntimeManager::AddProbeSet(const Hash128& probeSetHash)
{
    std::string hex;
    auto found = m_ProbeSetData.find(probeSetHash);
    if (found == m_ProbeSetData.end() || found->second.core == nullptr)
    {
        LogErrorF("Error adding Enlighten probeset %s: Data not available.", HexOf(probeSetHash, hex));
        return false;
    }
    // Stays -1 when the active light probes do not list this set. That is no error, and the set is
    // skipped without a message.
    int32_t first = -1;
    for (const auto& entry : m_ProbeSetIndex)
        if (entry.first == probeSetHash)
            first = entry.second;
    if (first < 0)
        return false;
    const Enlighten::RadProbeSetCore& core = *found->second.core;
    // The count comes from the data file and is tested before use. With 100 outputs, a set of 20
    // at offset 80 just fits, as 100 > 100 is false, and one at 81 is refused.
    const int32_t count = Enlighten::KitLayout::GetInt(core, Enlighten::KitLayout::kProbeSetCoreProbeCount);
    // The kit writes `count` probes from the first one on: all inside.
    if (count < 0 || size_t(first) + size_t(count) > m_ProbeOutputs.size())
    {
        LogErrorF("Error adding Enlighten probe set: Failed to allocate probe set %s.", HexOf(probeSetHash, hex));
        return false;
    }
    // An empty array has no element to take the address of. Such a set has passed the test above
    // only with offset 0 and no probes.
    float* output = m_ProbeOutputs.empty() ? nullptr : m_ProbeOutputs[size_t(first)].sh;
    Enlighten::BaseProbeSet* set =
        m_UpdateManager->AllocateProbeSet(&core, 0, found->second.positions, 9, output);
    if (set == nullptr)
    {
        LogErrorF("Error adding Enlighten probe set: Failed to allocate probe set %s.", HexOf(probeSetHash, hex));
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(set))
    {
        // The manager did not take the set over, so it is released here.
        set->Release();
        LogErrorF("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                  HexOf(probeSetHash, hex));
        return false;
    }
    const Hash128 kitId = ToHash128(set->GetId());
    IssueProbeSetEnvironmentCommand(*m_UpdateManager, set->GetId(), m_EnvironmentId);
    m_ProbeSets[kitId] = set;
    m_IdMap[kitId] = probeSetHash;
    m_CurrentProbeSets.Add(GIHashPair{probeSetHash, kitId});
    return true;
}

// Queues the system that holds the renderer; the capture itself waits for the next Update. False
// means the renderer has no part in the scene mapping. Two renderers of one system queue it twice,
// as the list is not checked for duplicates.
bool EnlightenRuntimeManager::UpdateRendererMaterials(int32_t rendererInstanceID)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || settings->GetSceneMapping().FindRenderer(rendererInstanceID) == nullptr)
        return false;
    m_PendingMaterials.push_back(settings->GetSceneMapping().GetRendererInputSystemHash(rendererInstanceID));
    return true;
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_Systems)
        m_PendingMaterials.push_back(entry.first);
}

// Gives the lightmap settings three texture ids for each atlas, in the mapping's atlas order. An
// atlas without output still takes its place with zeros, otherwise all later atlases would move up
// and renderers would show the wrong lightmap.
void EnlightenRuntimeManager::HandRealtimeLightmaps()
{
    m_RealtimeLightmaps.clear();
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
    const auto& systems = mapping.GetSystems();
    std::string a, b;
    for (const EnlightenSystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        int32_t triple[3] = {0, 0, 0};
        // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < systems.size())
        {
            const EnlightenSystemInformation& system = systems[size_t(atlas.firstSystemId)];
            const GIHashPair* pair = nullptr;
            // The mapping names the system by its radiosity hash, while m_Systems is keyed by the
            // kit's id. The pair found here leads from one to the other.
            for (const GIHashPair& p : m_CurrentSystems.entries)
                if (p.key == system.radiositySystemHash)
                    pair = &p;
            auto it = pair != nullptr ? m_Systems.find(pair->second) : m_Systems.end();
            const SystemAtlasTextures* record = it != m_Systems.end() ? it->second.system->GetAtlasTextures() : nullptr;
            if (record != nullptr)
                for (int i = 0; i < 3; ++i)
                    triple[i] = record->textures[i];
            if (triple[0] == 0)
                LogFormatted(kLogWarning, 0, "GI output for inputsystem: %s (%s) is missing.",
                             HexOf(system.inputSystemHash, a), HexOf(system.radiositySystemHash, b));
        }
        // Atlas n starts at 3 * n, so atlas 2 has entries 6 to 8.
        m_RealtimeLightmaps.insert(m_RealtimeLightmaps.end(), triple, triple + 3);
    }
    // The count is in atlases and not in ids: 9 ids are handed over as 3.
    settings->SetRealtimeLightmaps(m_RealtimeLightmaps.data(), m_RealtimeLightmaps.size() / 3);
}

// Sends the worker its scales and threshold, but only if they differ from the last ones sent,
// which m_WorkerProperties keeps. Force skips the comparison for a manager that has not received
// any yet.
void EnlightenRuntimeManager::TransferGISettings(bool force)
{
    if (m_UpdateManager == nullptr)
        return;
    const GISettings* gi = FindGISettings();
    // Without lightmap settings all three values fall back to 1.
    const float bounce = gi != nullptr ? gi->m_BounceScale : 1.0f;
    const float indirect = gi != nullptr ? gi->m_IndirectOutputScale : 1.0f;
    const float threshold = gi != nullptr ? gi->m_TemporalCoherenceThreshold : 1.0f;
    Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
    // Comparing floats exactly is right here, as the stored values are plain copies of the
    // settings. A resend or mode other than the usual values also brings a new send.
    if (!force && p.bounceScale == bounce && p.indirectOutputScale == indirect &&
        p.temporalCoherenceThreshold == threshold && p.resend == 0 && p.mode == 2)
        return;
    p.fifth = 0.2f;
    p.resend = 0;
    p.bounceScale = bounce;
    p.indirectOutputScale = indirect;
    p.temporalCoherenceThreshold = threshold;
    p.mode = 2;
    m_UpdateManager->SetWorkerProperties(p);
    m_UpdateManager->UpdateRequest(-1);
}

// Ready means that each system has its lighting and that no atlas texture still waits for its
// upload. With no systems at all the answer is true.
bool EnlightenRuntimeManager::AllSystemsReady() const
{
    for (const auto& entry : m_Systems)
    {
        if (!entry.second.system->IsLightingReady())
            return false;
        if (const SystemAtlasTextures* record = entry.second.system->GetAtlasTextures())
            for (const auto& flag : record->uploadFlags)
                if (flag.load(std::memory_order_acquire) != 0)
                    return false;
    }
    return true;
}

// ---- the frame ----
void EnlightenRuntimeManager::Update()
{
    // One frame: gather inputs, run the kit, then collect its results. Without realtime lightmaps
    // nothing is touched, and what is pending waits.
    if (!RealtimeLightmapsEnabled() || m_UpdateManager == nullptr)
        return;
    if (ComputeThreadCount() != m_WorkerThreadCount)
        CreateUpdateManager();
    // The pointer is tested again because the rebuild above can fail. While the kit is busy the
    // frame is skipped before any list is emptied, so no request is lost.
    if (m_UpdateManager == nullptr || m_UpdateManager->IsBusy() != 0)
        return;

    for (const Hash128& hash : m_PendingMaterials)
        if (CaptureMaterials(hash, true))
            m_AlbedoUpdates.push_back(hash);
    m_PendingMaterials.clear();
    // Environment, lights and settings go in before the kit's Update, so that it works with this
    // frame's values.
    UpdateEnvironment();
    UpdateLights();
    TransferGISettings(false);
    for (const Hash128& hash : m_AlbedoUpdates)
        if (!IssueAlbedoUpdate(hash))
            LogErrorF("Failed to issue albedo update.");
    if (!m_AlbedoUpdates.empty())
        ++m_AlbedoStamp;
    m_AlbedoUpdates.clear();

    m_UpdateManager->Update();
    ++m_KitUpdateCount;

    bool anyFlagged = false;
    UploadAtlasTextures(anyFlagged);
    bool probesChanged = false;
    // The call stands left of the ||, so the change mark is taken from every set. In the other
    // order, sets after the first changed one would keep theirs and report it a frame late.
    for (auto& entry : m_ProbeSets)
        probesChanged = entry.second->TakeOutputChanged() || probesChanged;
    if (anyFlagged)
        ++m_TextureStamp;
    ReleaseUnusedAtlases();
    // Listeners are called last, when uploads and stamps for this frame are done.
    if (probesChanged)
        GetLightProbesUpdatedCallbacks().Invoke();
}

// Uploads the atlas textures marked since the last call and reports through anyFlagged whether
// there were any. The flag is only ever set to true here, so the caller starts it at false.
void EnlightenRuntimeManager::UploadAtlasTextures(bool& anyFlagged)
{
    for (auto& entry : m_Atlases)
    {
        SystemAtlasTextures& record = *entry.second;
        for (int i = 0; i < 3; ++i)
        {
            // Reading and clearing are one atomic step, and the flag is cleared before the upload.
            // A write the kit marks meanwhile sets it again and is taken on the next frame;
            // clearing afterwards would lose that mark.
            if (record.uploadFlags[i].exchange(0, std::memory_order_acq_rel) == 0)
                continue;
            anyFlagged = true;
            // Looked up by id because the texture may have been destroyed. Its flag is used up all
            // the same.
            Object* object = FindObjectByInstanceID(record.textures[i]);
            if (object == nullptr || !object->Is<Texture2D>())
                continue;
            // Not while the kit writes this atlas.
            std::lock_guard<std::mutex> lock(record.pixelLock);
            static_cast<Texture2D*>(object)->Apply(false, false);
        }
    }
}

void EnlightenRuntimeManager::ReleaseUnusedAtlases()
{
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        SystemAtlasTextures* record = it->second;
        // Both counts must be zero before the record goes. They are read atomically, since the kit
        // lets go of systems on its worker.
        if (record->useCount.load(std::memory_order_acquire) == 0 &&
            record->secondCount.load(std::memory_order_acquire) == 0)
        {
            DestroyAtlasRecord(record);
            // erase returns the next entry, which is why the loop header does not advance the
            // iterator itself.
            it = m_Atlases.erase(it);
        }
        else
            ++it;
    }
}

// ---- clearing ----
void EnlightenRuntimeManager::Clear()
{
    // Collects the hashes first, because releasing them erases from the map being walked.
    std::vector<Hash128> unregistered;
    for (const auto& entry : m_RadiosityData)
    {
        // Data counts as registered only if a current pair names it and the kit still knows that
        // system. Without an update manager nothing is, so all radiosity data goes at once; the
        // rest leaves through the sync below, which flushes before it frees.
        bool registered = false;
        for (const GIHashPair& pair : m_CurrentSystems.entries)
            if (pair.key == entry.first)
                registered = m_UpdateManager != nullptr && m_UpdateManager->KnowsSystem(ToGeoGuid(pair.second));
        if (!registered)
            unregistered.push_back(entry.first);
    }
    for (const Hash128& hash : unregistered)
        ReleaseSystemData(hash);
    SortedIdSet<Hash128> none;
    SyncSystems(none, true);
    SyncProbeSets(none, true);
    if (m_UpdateManager != nullptr)
    {
        // Runs the kit once more after the removals.
        m_UpdateManager->Update();
        ++m_KitUpdateCount;
        // The kit lets go of the systems on its worker: the atlases wait.
        m_UpdateManager->FlushCommands();
    }
    // Comes after the flush, when the kit no longer holds pointers into the loaded data.
    ClearLoadedData();
    m_PendingMaterials.clear();
    m_AlbedoUpdates.clear();
    // The use counts are not looked at here: with the systems gone and the commands flushed, every
    // atlas goes.
    for (auto& entry : m_Atlases)
        DestroyAtlasRecord(entry.second);
    m_Atlases.clear();
    // With the held lights forgotten, a later UpdateLights takes every light as new.
    m_Lights.entries.clear();
    m_Lights.hashChanged = true;
    m_EnvironmentStamp = Hash128();
    m_EnvironmentCleared = true;
}

// Empties the data maps without touching the kit, so call it only once the systems and probe sets
// have been taken out, as Clear does.
void EnlightenRuntimeManager::ClearLoadedData()
{
    // Only what no registered system uses is left at this point.
    m_RadiosityData.clear();
    m_ProbeSetData.clear();
    m_LoadedSystems.entries.clear();
    // The entries are emptied directly, so the hash must be marked stale by hand here and for the
    // sets below. Otherwise the old hash could make a later sync believe that nothing changed.
    m_LoadedSystems.hashChanged = true;
    m_NewlyLoadedSystems.entries.clear();
    m_NewlyLoadedSystems.hashChanged = true;
    m_LoadedProbeSets.entries.clear();
    m_LoadedProbeSets.hashChanged = true;
    m_NewlyLoadedProbeSets.entries.clear();
    m_NewlyLoadedProbeSets.hashChanged = true;
}
