#pragma once

// How a terrain is painted: its splat layers, the alphamaps that weigh them
// (layer k is channel k % 4 of alphamap k / 4) and the alphamap and base-map
// resolutions. The base maps are built at run time and never stored.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Textures/Texture2D.h"


struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize{15.0f, 15.0f};
    Vector2f tileOffset{0.0f, 0.0f};
    Vector4f specularMetallic{0.0f, 0.0f, 0.0f, 0.0f};
    float smoothness = 0.0f;

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(tileOffset, "tileOffset");
        transfer.Transfer(specularMetallic, "specularMetallic");
        transfer.Transfer(smoothness, "smoothness");
    }
};

class SplatDatabase
{
public:
    explicit SplatDatabase(Object* owner = nullptr) : m_Owner(owner) {}
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
        transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
        transfer.Align();
    }

    // Main thread: makes missing alphamaps, then builds the base map (or
    // registers what the loading thread built).
    void AfterLoad();
    // threaded: on the loading thread, reading only textures in memory,
    // making textures without instance ids and uploading nothing.
    void RecalculateBasemap(bool threaded);
    // Rebuilt first when the player's colour space changed; null until registered.
    Texture2D* GetBasemap();
    void CreateMissingAlphaTextures();
    Texture2D* CreateAlphaTexture(const ColorRGBAf& color);
    // R x R x n bytes: byte p * n + s is layer s's weight at alphamap texel p.
    void GetAlphamapWeights(dynamic_array<uint8_t>& out, bool threaded);
    bool AreTexturesLoaded() const;
    void RegisterBasemapTextures();
    // The terrain size from the owner's heightmap (0 without one).
    void GetTerrainSize(float& width, float& length) const;
    // Registered base maps destroyed elsewhere (a scene's or test's sweep of
    // every object) are dropped here instead of being used or freed again.
    void ForgetDestroyedTextures();
    int32_t GetOwnerID() const { return m_Owner != nullptr ? m_Owner->GetInstanceID() : 0; }

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    // Built at run time, owned; freed with the terrain data.
    Texture2D* m_BaseMap = nullptr;
    Texture2D* m_SpecularMetallicMap = nullptr;
    // Their instance ids once registered.
    int32_t m_BaseMapID = 0;
    int32_t m_SpecularMetallicMapID = 0;
    Object* m_Owner = nullptr;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    int32_t m_ColorSpace = -1; // no base map built yet
    bool m_MaterialRequiresMetallic = true;
    bool m_MaterialRequiresSmoothness = true;
    bool m_BasemapDirty = true;
};

// Every pixel of the texture's first image, then applied.
void FillTextureWithColor(Texture2D& texture, const ColorRGBAf& color);
// The run-time textures of the terrain: hide flags 61.
enum
{
    kTerrainRuntimeHideFlags = 61
};
