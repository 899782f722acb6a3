#pragma once

// The process-wide realtime GI manager: keeps the radiosity systems and
// probe sets of the loaded scenes registered with the kit, loads their data
// from the scene's GI folder, feeds the kit each frame with the changed
// environment, lights and materials, and hands the solved lightmaps and
// probe coefficients on. Main thread only; the kit solves on its own worker
// and the "EnlightenWorker" threads.
//
// Sections of the source: start-up and the frame hook; scene data
// (loading, synchronising systems and probe sets); the frame update;
// clearing.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/LightingInputs.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/EnlightenInterface.h"
#include "Runtime/Utilities/Hash128.h"
#include "platform/gi/UpdateManager.h"

class AtlasedSystem;
class HLRTManager;
class Light;
class LightProbes;

struct GIHashPair
{
    Hash128 key;    // radiosity system hash, or probe-set hash
    Hash128 second; // input system hash, or the kit's probe-set id
};

struct GILightEntry
{
    Hash128 key; // the light's state hash, its id in the kit
    int32_t instanceID = 0;
};

// "Assets/Levels/Forest.zazav" → "Assets/Levels/GI/Forest".
std::string GetSceneGIDataFolder(const std::string& scenePath);
Geo::GeoGuid ToGeoGuid(const Hash128& hash);
Hash128 ToHash128(const Geo::GeoGuid& id);

// The records a realtime light reaches the kit as: colour channel ×
// intensity × bounce intensity made linear (alpha only scaled), direction
// the light's forward axis, spot cones in radians.
Enlighten::Spotlight MakeGISpotlight(const Light& light, const Geo::GeoGuid& id,
                                     const Enlighten::LightMethodSelector* selector);
Enlighten::DirectionalLight MakeGIDirectionalLight(const Light& light, const Geo::GeoGuid& id);
Enlighten::PointLight MakeGIPointLight(const Light& light, const Geo::GeoGuid& id,
                                       const Enlighten::LightMethodSelector* selector);

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // ---- IEnlighten ----
    bool SetEmissive(Renderer* renderer, const ColorRGBAf& color) override;
    bool UpdateRendererMaterials(int32_t rendererInstanceID) override;
    void LoadSceneGIData(int32_t sceneHandle) override;
    void SyncSceneGIData(const std::string& folder) override;
    void UpdateAllMaterials() override;

    // Once per frame (hook 74).
    void Update();
    // Every system solved at least once and none of its textures waiting
    // for upload.
    bool AllSystemsReady() const;
    // Removes every system and probe set and releases all data.
    void Clear();

    // ---- views (debug aids and tests) ----
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    int32_t GetAlbedoStamp() const { return m_AlbedoStamp; }
    int32_t GetTextureStamp() const { return m_TextureStamp; }
    uint64_t GetKitUpdateCount() const { return m_KitUpdateCount; }
    const RadiosityDataMap& GetRadiosityData() const { return m_RadiosityData; }
    const ProbeSetDataMap& GetProbeSetData() const { return m_ProbeSetData; }
    const SystemAtlasTextureMap& GetAtlases() const { return m_Atlases; }
    const std::vector<GIHashPair>& GetCurrentSystems() const { return m_CurrentSystems.entries; }
    const std::vector<GIHashPair>& GetCurrentProbeSets() const { return m_CurrentProbeSets.entries; }
    const std::vector<Hash128>& GetPendingMaterials() const { return m_PendingMaterials; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutputs() const { return m_ProbeOutputs; }
    const Hash128& GetEnvironmentStamp() const { return m_EnvironmentStamp; }
    // r × r × 6 texels of linear R, G, B, A as last captured.
    const float* GetEnvironmentBuffer() const { return m_EnvironmentBuffer; }
    int32_t GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    const std::vector<GILightEntry>& GetLights() const { return m_Lights.entries; }
    const Geo::GeoGuid& GetEnvironmentId() const { return m_EnvironmentId; }
    // The realtime lightmaps last handed to the lightmap settings: per atlas
    // the instance ids of irradiance 0, 1 and directionality.
    const std::vector<int32_t>& GetRealtimeLightmaps() const { return m_RealtimeLightmaps; }
    // Pretends another processor count (tests); taken at construction otherwise.
    void SetProcessorCount(int count) { m_ProcessorCount = count; }
    // Waits until the kit's worker has run everything queued so far.
    void FlushUpdateManager();

private:
    struct SystemEntry
    {
        AtlasedSystem* system = nullptr;
        Enlighten::SystemSolutionSpace* solutionSpace = nullptr;
    };

    // The update manager, created or re-created for the thread count.
    void CreateUpdateManager();
    int ComputeThreadCount() const;
    void SyncSystems(SortedIdSet<Hash128>& wanted, bool release);
    void SyncProbeSets(SortedIdSet<Hash128>& wanted, bool release);
    bool AddSystem(const Hash128& radiosityHash);
    bool AddProbeSet(const Hash128& probeSetHash);
    void ReleaseSystemData(const Hash128& radiosityHash);
    void ReleaseProbeSetData(const Hash128& probeSetHash);
    void TransferGISettings(bool force);
    void HandRealtimeLightmaps();
    void UploadAtlasTextures(bool& anyFlagged);
    void ReleaseUnusedAtlases();
    void ClearLoadedData();

    // Input updates.
    bool CaptureMaterials(const Hash128& inputSystemHash, bool withEmission);
    void UpdateEnvironment();
    void UpdateLights();
    bool IssueAlbedoUpdate(const Hash128& inputSystemHash);
    bool CaptureEnvironment();
    void SendLight(const GILightEntry& entry);

    std::vector<Hash128> m_PendingMaterials;
    std::vector<Hash128> m_AlbedoUpdates;
    int32_t m_AlbedoStamp = 0;
    int32_t m_TextureStamp = 0;

    SortedIdSet<Hash128> m_LoadedSystems;
    SortedIdSet<Hash128> m_NewlyLoadedSystems;
    RadiosityDataMap m_RadiosityData;
    SortedIdSet<Hash128> m_LoadedProbeSets;
    SortedIdSet<Hash128> m_NewlyLoadedProbeSets;
    ProbeSetDataMap m_ProbeSetData;

    int m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;

    std::map<Hash128, Hash128> m_IdMap;
    std::map<Hash128, SystemEntry> m_Systems;
    SystemAtlasTextureMap m_Atlases;
    SortedIdSet<GILightEntry> m_Lights;
    std::map<Hash128, Enlighten::BaseProbeSet*> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutputs;
    SortedIdSet<GIHashPair> m_CurrentSystems;
    SortedIdSet<GIHashPair> m_CurrentProbeSets;
    // (probe-set hash, first probe) of the scene's light probes.
    std::vector<std::pair<Hash128, int32_t>> m_ProbeSetIndex;
    int32_t m_RegisteredProbesID = 0; // the light probes handed the outputs

    Hash128 m_EnvironmentStamp;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    int32_t m_EnvironmentBufferSize = 0;
    Geo::GeoGuid m_EnvironmentId{0, 8};

    uint64_t m_KitUpdateCount = 0;
    int m_ProcessorCount = 1;
    Enlighten::LightMethodSelector* m_LightSelector = nullptr;
    // The kit holds no environment (cleared, or never sent).
    bool m_EnvironmentCleared = true;
    // Per-frame scratch of the light update, kept so a steady frame
    // allocates nothing.
    std::vector<Light*> m_GatheredLights;
    SortedIdSet<GILightEntry> m_NewLights;
    std::vector<GILightEntry> m_AddedLights;
    std::vector<Hash128> m_RemovedLights;
    std::vector<int32_t> m_RealtimeLightmaps;
};

// The manager, or null before start-up and after shutdown.
EnlightenRuntimeManager* GetEnlightenRuntimeManager();

// Start-up: the kit's services, the manager as the global instance and the
// engine's IEnlighten, the frame hook 74 and the scene callbacks. Both are
// idempotent.
void InitializeEnlightenModule();
void CleanupEnlightenModule();
// Registers the two above with the engine's initialise and clean-up list.
void RegisterEnlightenModule();

enum
{
    kEnlightenFrameHookSlot = 74
};
