#pragma once

// A scene's baked lighting: its lightmaps, the lightmaps mode, the light
// probes, the realtime GI settings and the mapping of renderers to realtime
// GI systems. Scenes loaded additively append their lightmaps and shift the
// loaded renderers' indices; unloading a scene removes them and shifts the
// later scenes' renderers down. The render thread reads only the shared
// snapshot, copied before every change while another reference exists.
//
// Main thread only. The level game manager of manager-context slot 26
// (persistent type id 157), loaded with every scene.

#include <cstdint>
#include <vector>

#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/EnlightenSceneMapping.h"
#include "Runtime/Renderers/GraphicsBridges.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Texture2D;

// The scene's light-probe set, stored as "PPtr<LightProbes>".
struct LightProbesReference
{
    int32_t instanceID = 0;
};

template <>
struct SerializeTraits<LightProbesReference>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<LightProbes>"; }
    static int32_t GetInstanceID(const LightProbesReference& p) { return p.instanceID; }
    template <class TF>
    static void SetInstanceID(LightProbesReference& p, int32_t id, TF&)
    {
        p.instanceID = id;
    }
};

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// Modes: 0 "Non-Directional", 1 "Directional", 2 "Directional Specular".
const char* GetLightmapsModeName(int mode);

class SharedLightmapSettingsData : public ThreadSharedObject
{
public:
    int32_t lightmapsMode = 1;
    // The second mode value; 2 is turned back into 1 by every transfer.
    int32_t secondMode = 1;
    // Per lightmap: the lightmap's texture id in the low 32 bits, the
    // indirect one's in the high 32 bits.
    std::vector<uint64_t> textureIds;
    struct ProbeRecord
    {
        uint8_t bytes[12];
    };
    std::vector<ProbeRecord> probeRecords;
    // Realtime GI lightmaps: per atlas the texture ids of irradiance 0, 1
    // and directionality (0 for a missing one).
    std::vector<int32_t> realtimeLightmaps;
};

// The two lightmap indices a renderer carries (renderers hold one each).
struct RendererLightmapIndices
{
    uint16_t staticIndex = 0xFFFF;
    uint16_t realtimeIndex = 0xFFFF;
};

enum : uint32_t
{
    kMaxLightmaps = 0xFFFD,
    // Indices at or above this are never shifted; 0xFFFF means no lightmap.
    kFirstUnshiftedLightmapIndex = 0xFFFE,
    kNoLightmap = 0xFFFF,
};

// What an unload asks the renderers to move: indices at or after `end` and
// at most 0xFFFD move down by `-delta`.
struct LightmapIndexShift
{
    bool any = false;
    uint32_t end = 0;
    int32_t delta = 0;
};

// The built-in black texture's id, for lightmaps whose texture is missing;
// the texture module installs it (0 without).
typedef uint32_t (*BlackTextureIdProvider)();
void SetLightmapBlackTextureProvider(BlackTextureIdProvider provider);
uint32_t GetBuiltinBlackTextureId();

// The lightmap indices of every live renderer not stored in an asset file;
// the renderer module installs the collector (none without renderers).
typedef void (*SceneRendererCollector)(std::vector<RendererLightmapIndices*>& out);
void SetSceneRendererCollector(SceneRendererCollector collector);
void CollectSceneRenderers(std::vector<RendererLightmapIndices*>& out);

// The lightmap indices of `object` when it is a renderer, else null; the
// renderer module installs it. An additive scene load raises the indices of
// the renderers that came with the scene.
typedef RendererLightmapIndices* (*RendererLightmapIndicesGetter)(Object& object);
void SetRendererLightmapIndicesGetter(RendererLightmapIndicesGetter getter);

// The class's initialisation registers these with the global scene
// callbacks: a loaded scene's settings merge into the current ones before
// its objects wake, an unloaded scene's lightmaps go, and the settings of a
// newly active scene take over the merged state of the previous one.
class AwakeQueue;
void MergeLightmapSettingsOfLoadedScene(int sceneHandle, AwakeQueue& loaded, int loadMode);
void RemoveLightmapSettingsOfUnloadedScene(int sceneHandle);
void HandOverLightmapSettingsToActiveScene(int previousScene, int newScene);

class LightmapSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LightmapSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AfterLoad(int) override { AfterLoad(); }
    void AfterLoad();

    // Copies the shared snapshot when another reference holds it.
    void MakeSharedDataPrivate();
    // With a reference added for the caller, who releases it.
    SharedLightmapSettingsData* GetSharedData() const;
    const SharedLightmapSettingsData& PeekSharedData() const { return *m_SharedData; }
    void SetProbeData(const SharedLightmapSettingsData::ProbeRecord* records, size_t count);
    // Replaces the realtime lightmaps with `count` triples (none clears).
    void SetRealtimeLightmaps(const int32_t* triples, size_t count);

    // False (an error logged, nothing changed) when n is not positive or the
    // count would pass the limit.
    bool AppendLightmaps(uint32_t sceneHandle, const std::vector<LightmapData>& lightmaps);
    LightmapIndexShift RemoveSceneLightmaps(uint32_t sceneHandle);
    Vector4f GetLightmapDecodeValues() const;
    static Vector4f GetRealtimeLightmapDecodeValues();

    // Additive load of `loaded` (the scene's own settings) under the
    // scene handle; `loadedRenderers` are the renderers that came with it.
    void MergeLoadedScene(uint32_t sceneHandle, int loadKind, LightmapSettings& loaded,
                          const std::vector<RendererLightmapIndices*>& loadedRenderers);
    // Unload of a scene; `liveRenderers` are every live scene renderer.
    void UnloadScene(uint32_t sceneHandle, const std::vector<RendererLightmapIndices*>& liveRenderers);
    // The same over the collected scene renderers.
    void UnloadScene(uint32_t sceneHandle);
    // The active scene changed to the one owning `next`: it takes everything.
    void HandOverTo(LightmapSettings& next);

    int GetLightmapsMode() const { return m_SharedData->lightmapsMode; }
    void SetLightmapsMode(int mode);
    std::vector<LightmapData>& GetLightmaps() { return m_Lightmaps; }
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    EnlightenSceneMapping& GetSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetSceneMapping() const { return m_EnlightenSceneMapping; }
    GISettings& GetGISettings() { return m_GISettings; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    void SetRuntimeCPUUsage(int percent) { m_RuntimeCPUUsage = percent; }
    int32_t GetLightProbesID() const { return m_LightProbes.instanceID; }
    // The probe set resolved, or null.
    Object* GetLightProbes() const;
    void SetLightProbesID(int32_t id) { m_LightProbes.instanceID = id; }
    void SetSecondModeValue(int value);

    struct SceneRange
    {
        uint32_t sceneHandle;
        uint32_t firstLightmap;
        uint32_t lightmapCount;
    };
    const std::vector<SceneRange>& GetSceneRanges() const { return m_SceneRanges; }

private:
    void RebuildTextureIds();
    void FoldSecondMode();

    EnlightenSceneMapping m_EnlightenSceneMapping;
    LightProbesReference m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    std::vector<SceneRange> m_SceneRanges;
    SharedLightmapSettingsData* m_SharedData;
    GISettings m_GISettings;
    int32_t m_RuntimeCPUUsage = 25;
};

// Manager-context slot 26: the active scene's instance or null.
LightmapSettings* GetLightmapSettingsPtr();
LightmapSettings& GetLightmapSettings();
void SetLightmapSettings(LightmapSettings* settings);

// Raises the indices of a loaded scene's renderers: static ones by the
// current lightmap count, realtime ones by the current system count; 0xFFFE
// and 0xFFFF stay. When the scene's lightmaps do not fit, or an index would
// pass the limit, the static index becomes none.
void RaiseLoadedLightmapIndices(const std::vector<RendererLightmapIndices*>& renderers, uint32_t lightmapCount,
                                uint32_t systemCount, bool lightmapsFit);
// Moves every index at or after the shift's end (and at most 0xFFFD) down.
void ApplyLightmapIndexShift(const std::vector<RendererLightmapIndices*>& renderers, const LightmapIndexShift& shift,
                             bool realtime);

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(7);
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        MakeSharedDataPrivate();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_SharedData->lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(3))
            m_SharedData->lightmapsMode = 1;
        if (transfer.IsVersionSmallerOrEqual(1))
            m_SharedData->secondMode = 2;
    }
    FoldSecondMode();
}
