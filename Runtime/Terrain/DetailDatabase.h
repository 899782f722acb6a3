#pragma once

// The small objects scattered over a terrain: a square grid of detail
// patches, each listing the prototypes (layers) it uses and per layer a
// count of objects in each of its m_PatchSamples^2 cells; the prototypes;
// the grass waving settings. The record also carries the terrain's trees.

#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/GfxDevice/Atlas/TextureAtlas.h"
#include "Runtime/Terrain/TreeStore.h"
#include "Runtime/Textures/Texture2D.h"

class Mesh;

struct DetailPatch
{
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    bool m_Dirty = false;
    std::vector<uint8_t> layerIndices;
    // Layer entry l, row r, column c: l * S * S + r * S + c.
    std::vector<uint8_t> numberOfObjects;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Align();
        transfer.Transfer(numberOfObjects, "numberOfObjects");
        transfer.Align();
    }
};

struct DetailPrototype
{
    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor{67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f};
    ColorRGBAf dryColor{205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f};
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2; // 0 grass billboard, 1 vertex-lit mesh, 2 grass mesh
    int32_t usePrototypeMesh = 0;

    // The cached mesh of one object, rebuilt by RefreshPrototypes; not stored.
    std::vector<Vector3f> m_Vertices;
    std::vector<Vector3f> m_Normals;
    std::vector<Vector2f> m_UVs;
    std::vector<ColorRGBA32> m_VertexColors;
    std::vector<uint16_t> m_Triangles;

    void ClearMesh();

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
        // Version 1 had no trustworthy flag: the mesh is used when the prefab resolves.
        if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
            usePrototypeMesh = static_cast<GameObject*>(prototype) != nullptr ? 1 : 0;
    }
};

class DetailDatabase
{
public:
    DetailDatabase(Object* owner = nullptr, TreeStore* trees = nullptr) : m_Owner(owner), m_TreeDatabase(trees) {}
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    // Drops every patch layer whose prototype index names no prototype, with
    // its counts; reports each distinct index once, ascending.
    void RemoveInvalidLayers();
    // Makes the patch count and each patch's counts fit the stored arrays;
    // true when anything changed.
    bool RepairPatchArrays();

    // Rebuilds every prototype's cached mesh; textures[i] is prototype i's
    // texture or null.
    void RefreshPrototypes(std::vector<Texture2D*>& textures);
    // Main thread: the prototypes' meshes, the atlas and their uvs in it.
    void GenerateTextureAtlas();
    // After a read, possibly on the loading thread: packs the preload
    // textures into an atlas without instance id, uploading nothing.
    void GenerateTextureAtlasThreaded();

    struct PatchMeshSize
    {
        uint32_t vertices = 0;
        uint32_t indices = 0;
    };
    PatchMeshSize ComputePatchMeshSize(const DetailPatch& patch, int renderMode, float density);
    // The patch's objects of one render mode as one new mesh (the caller
    // owns it), or null when there are none.
    Mesh* BuildPatchMesh(int patchX, int patchY, const Vector3f& terrainSize, int renderMode, float density);
    void GeneratePatchMesh(Mesh& mesh, int patchX, int patchY, const Vector3f& terrainSize, int renderMode,
                           float density);

    // The placement generator (xorshift128): the next word.
    uint32_t NextRandom();
    float RandomFraction() { return float(NextRandom() & 0x7FFFFFu) * 1.192093e-7f; }
    void SeedRandom(uint32_t s0);

    static const int kDitherTable[64];
    static const uint32_t kMaxPatchVertices = 65000;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations");
        transfer.Transfer(WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        if (m_TreeDatabase != nullptr)
            m_TreeDatabase->Transfer(transfer);
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    bool m_IsPrototypesDirty = true;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    Object* m_Owner = nullptr;
    TreeStore* m_TreeDatabase = nullptr;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    Texture2D* m_AtlasTexture = nullptr; // built at run time, owned
    ColorRGBAf WavingGrassTint{0.7f, 0.6f, 0.5f, 0.0f};
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    uint32_t m_Random[4] = {0, 0, 0, 0};
    // Rectangles of the loading thread's atlas, one per preload texture.
    std::vector<AtlasRect>* m_PreloadAtlasRects = nullptr;

    ~DetailDatabase();

private:
    PatchMeshSize SizePatchMesh(const DetailPatch& patch, int renderMode, float density, bool warn);
    void PackAtlas(Texture2D& atlas, std::vector<Texture2D*>& textures, std::vector<AtlasRect>& rects, bool upload);
    void RemapUVs(const std::vector<AtlasRect>& rects);
};
