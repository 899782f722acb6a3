#pragma once

// Ties the renderers of the loaded scenes to the realtime global-illumination
// systems baked for them: which renderer belongs to which system, where each
// system lies in its atlas, the probe sets and the terrain chunks. Scenes
// loaded additively append their mapping; unloading one cuts its part out
// again, every cross-index fixed up. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/Hash128.h"

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem{0, 0, 0, 0};
    int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
        transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
        transfer.Transfer(systemId, "systemId");
        transfer.Transfer(instanceHash, "instanceHash");
    }
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        transfer.Transfer(atlasIndex, "atlasIndex");
        transfer.Transfer(atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(inputSystemHash, "inputSystemHash");
        transfer.Transfer(radiositySystemHash, "radiositySystemHash");
    }
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(atlasSize, "atlasSize");
        transfer.Transfer(atlasHash, "atlasHash");
        transfer.Transfer(firstSystemId, "firstSystemId");
    }
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSystemId, "firstSystemId");
        transfer.Transfer(numChunksInX, "numChunksInX");
        transfer.Transfer(numChunksInY, "numChunksInY");
    }
};

// The systems one loaded scene brought; not stored.
struct EnlightenSceneRange
{
    void* reserved = nullptr;
    uint64_t reservedWord = 0;
    uint32_t sceneHandle = 0;
    int32_t firstSystem = 0;
    int32_t systemCount = 0;
};

int FindSceneRange(const std::vector<EnlightenSceneRange>& ranges, uint32_t sceneHandle);

// Turns a renderer's scale-offset in its system into the atlas's space.
class EnlightenSystemTransform
{
public:
    virtual ~EnlightenSystemTransform() = default;
    // False when the renderer is not the transform's to place.
    virtual bool GetScaleOffset(const EnlightenRendererInformation& renderer, float& scaleX, float& scaleY,
                                float& offsetX, float& offsetY) const = 0;
};

class EnlightenSceneMapping
{
public:
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- queries ----
    const EnlightenRendererInformation* GetSystemFirstRenderer(int systemIndex) const;
    int GetSystemRendererCount(int systemIndex) const;
    // The lowest index among records with the id; null when none.
    const EnlightenRendererInformation* FindRenderer(int32_t rendererId) const;
    Hash128 GetRendererInstanceHash(int32_t rendererId) const;
    Hash128 GetRendererInstanceHashIncludingTerrain(int32_t rendererId) const;
    Hash128 GetRendererInputSystemHash(int32_t rendererId) const;
    void GetAllRadiositySystemHashes(std::vector<Hash128>& out) const;
    void GetAllProbeSetHashes(std::vector<Hash128>& out) const { out = m_Probesets; }
    int FindSceneRange(uint32_t sceneHandle) const { return ::FindSceneRange(m_SceneRanges, sceneHandle); }
    const EnlightenTerrainChunksInformation* FindTerrainChunks(int32_t rendererId) const;
    // (1/nx, 1/ny, column/nx, row/ny) of the terrain chunk whose system has
    // the hash; false when the terrain has no such chunk.
    bool GetTerrainChunkScaleOffset(int32_t rendererId, const Hash128& inputSystemHash, Vector4f& out) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int& chunksX, int& chunksY) const;
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    static Vector4f TransformDynamicLightmapST(const EnlightenSystemTransform* transform,
                                               const EnlightenRendererInformation& renderer);

    // ---- scenes ----
    void ResetSceneRanges(uint32_t sceneHandle);
    void AppendSceneMapping(uint32_t sceneHandle, const EnlightenSceneMapping& other);
    // -1 when the removed range was the last one; otherwise the end of the
    // removed atlases in the low 32 bits and minus the system count in the
    // high 32 bits.
    int64_t RemoveSceneRange(int rangeIndex);
    void RebuildLookup();
    void Clear();

    std::vector<EnlightenRendererInformation>& GetRenderers() { return m_Renderers; }
    const std::vector<EnlightenRendererInformation>& GetRenderers() const { return m_Renderers; }
    std::vector<EnlightenSystemInformation>& GetSystems() { return m_Systems; }
    const std::vector<EnlightenSystemInformation>& GetSystems() const { return m_Systems; }
    std::vector<Hash128>& GetProbesets() { return m_Probesets; }
    std::vector<EnlightenSceneRange>& GetSceneRanges() { return m_SceneRanges; }
    const std::vector<EnlightenSceneRange>& GetSceneRanges() const { return m_SceneRanges; }
    std::vector<EnlightenSystemAtlasInformation>& GetSystemAtlases() { return m_SystemAtlases; }
    const std::vector<EnlightenSystemAtlasInformation>& GetSystemAtlases() const { return m_SystemAtlases; }
    std::vector<EnlightenTerrainChunksInformation>& GetTerrainChunks() { return m_TerrainChunks; }
    const std::vector<EnlightenTerrainChunksInformation>& GetTerrainChunks() const { return m_TerrainChunks; }
    bool IsEmpty() const { return m_Renderers.empty() && m_Systems.empty(); }

private:
    std::vector<EnlightenRendererInformation> m_Renderers;
    std::vector<EnlightenSystemInformation> m_Systems;
    std::vector<Hash128> m_Probesets;
    std::vector<EnlightenSceneRange> m_SceneRanges;
    std::vector<EnlightenSystemAtlasInformation> m_SystemAtlases;
    std::vector<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // (renderer instance id, index into m_Renderers), sorted by id.
    std::vector<std::pair<int32_t, int32_t>> m_Lookup;
};

template <class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    // Remapping changes the renderer ids the lookup is sorted by.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        RebuildLookup();
}
