#pragma once

// The materials a terrain draws with: one pass material per alphamap (the
// first on the first-pass shader, the rest on its add-pass shader, each
// binding its alphamap as "_Control" and the four layers it weighs), and a
// base-map material bound to the data's pre-blended base map. With a
// template material the template's shader is the first-pass shader and its
// properties are copied into every material.

#include <cstdint>

#include "Runtime/Math/Color.h"

class Material;
class Shader;
class TerrainData;

struct SplatShaderNames
{
    const char* firstPass;
    const char* addPass;
    const char* baseMap;
};

// By material type: 0 Standard, 1 Diffuse, 2 Specular; 3 (a template) and
// any other value take 1's.
const SplatShaderNames& GetSplatShaderNames(int materialType);

class SplatMaterials
{
public:
    enum
    {
        kMaxPassMaterials = 8
    };
    SplatMaterials(int32_t terrainData, int32_t templateMaterial, const SplatShaderNames& names,
                   ColorRGBA32 specColor, float shininess);
    ~SplatMaterials();
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    void SetTerrainData(int32_t terrainData) { m_TerrainData = terrainData; }
    int32_t GetTerrainData() const { return m_TerrainData; }
    // Nothing happens when both are the current ones; else the materials are made again.
    void SetTemplate(int32_t templateMaterial, const SplatShaderNames& names);
    void SetSpecularAndShininess(ColorRGBA32 specColor, float shininess);
    void FindShaders();
    void Update();
    void Cleanup();

    // Slots from 0 up to the first empty one, at most 8.
    int GetPassMaterials(int32_t out[kMaxPassMaterials]) const;
    int32_t GetBaseMapMaterial() const { return m_BaseMapMaterial; }
    Shader* GetFirstPassShader() const;
    Shader* GetAddPassShader() const;
    Shader* GetBaseMapShader() const;
    bool AnyMaterialHasProperty(int propertyID) const;

private:
    TerrainData* ResolveData() const;
    Material* ResolveTemplate() const;
    void UpdateSplatMaterials(Material* changedTemplate, bool noTemplate);
    void UpdateBaseMapMaterial(Material* changedTemplate, bool noTemplate);
    void ApplySpecularAndShininess(Material& material) const;
    // What the materials' values are made from; the same as at the last
    // update means nothing to write (the cull updates every frame).
    uint32_t HashInputs();

    int32_t m_TerrainData = 0;
    int32_t m_MaterialTemplate = 0;
    int32_t m_TemplateHash = -1;
    int32_t m_TemplateShaderID = 0;
    const SplatShaderNames* m_ShaderNames = nullptr;
    ColorRGBA32 m_SpecColor{127, 127, 127, 255};
    float m_Shininess = 0.078125f;
    // Held by id, as the owned materials are: an object destroyed elsewhere
    // reads as none.
    int32_t m_BaseMapShader = 0;
    int32_t m_FirstPassShader = 0;
    int32_t m_AddPassShader = 0;
    int32_t m_Materials[kMaxPassMaterials] = {};
    int32_t m_BaseMapMaterial = 0;
    uint32_t m_InputsHash = 0;
    bool m_HasInputsHash = false;
};
