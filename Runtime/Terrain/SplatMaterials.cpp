/*
 * Keeps the materials that draw a terrain: up to a fixed number of passes, each showing four
 * layers, and one for the base map. Update compares the template's CRC and shader, and a checksum
 * of the other inputs, with those of the last call and rewrites the materials only on a
 * difference. Pass materials come first, because the base-map material depends on which properties
 * they have; the splat database is then told what data they need. Objects are held by instance id
 * and resolved at each use, so a material destroyed elsewhere is made again.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainStartup.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// clang-format off
const char kUnableToFindShaders[] = "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";
// clang-format on

const SplatShaderNames kNames[3] = {
    {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"},
    {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"},
    {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
     "Hidden/TerrainEngine/Splatmap/Specular-Base"},
};

template <class T> T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

Shader* FindByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr && name != nullptr ? mapper->FindShader(name) : nullptr;
}

int32_t IdOf(const Object* o)
{
    return o != nullptr ? o->GetInstanceID() : 0;
}

// A material already destroyed elsewhere is skipped, and the id is zeroed either way.
void DestroyMaterial(int32_t& id)
{
    if (Material* m = Resolve<Material>(id))
        DestroySingleObject(m);
    id = 0;
}

int ShaderQueue(Shader* shader)
{
    return shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->queue : 2000;
}

void SetTextureIfPresent(Material& m, const FastPropertyName& p, int32_t texture)
{
    if (m.HasProperty(p.index))
        m.SetTextureInstanceID(p.index, texture);
}

// The queue is put back after the copy because each pass has its own, set when its material was
// made.
void CopyTemplate(Material& m, Material& templ)
{
    const int queue = m.GetCustomRenderQueue();
    m.CopyPropertiesFromMaterial(templ);
    m.SetCustomRenderQueue(queue);
}
} // namespace

// Types outside 0 to 2 get entry 1. The result refers to the static table, so SplatMaterials can
// keep its address and SetTemplate can compare addresses.
const SplatShaderNames& GetSplatShaderNames(int materialType)
{
    return materialType >= 0 && materialType <= 2 ? kNames[materialType] : kNames[1];
}

// Records its inputs and makes no materials. The address of names is kept, so it must outlive this
// object.
SplatMaterials::SplatMaterials(int32_t terrainData, int32_t templateMaterial, const SplatShaderNames& names,
                               ColorRGBA32 specColor, float shininess)
    : m_TerrainData(terrainData), m_MaterialTemplate(templateMaterial), m_ShaderNames(&names),
      m_SpecColor(specColor), m_Shininess(shininess)
{
}

// Cleanup destroys the materials, which are owned; shaders, template and terrain data are only
// referred to, so their ids are just dropped.
SplatMaterials::~SplatMaterials()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = 0;
    m_TerrainData = m_MaterialTemplate = 0;
    Cleanup();
}

Shader* SplatMaterials::GetFirstPassShader() const
{
    return Resolve<Shader>(m_FirstPassShader);
}

Shader* SplatMaterials::GetAddPassShader() const
{
    return Resolve<Shader>(m_AddPassShader);
}

Shader* SplatMaterials::GetBaseMapShader() const
{
    return Resolve<Shader>(m_BaseMapShader);
}

TerrainData* SplatMaterials::ResolveData() const
{
    return Resolve<TerrainData>(m_TerrainData);
}

Material* SplatMaterials::ResolveTemplate() const
{
    return Resolve<Material>(m_MaterialTemplate);
}

void SplatMaterials::Cleanup()
{
    // Makes the next Update write everything again, whatever the checksum says.
    m_HasInputsHash = false;
    for (int32_t& id : m_Materials)
        DestroyMaterial(id);
    DestroyMaterial(m_BaseMapMaterial);
}

void SplatMaterials::SetTemplate(int32_t templateMaterial, const SplatShaderNames& names)
{
    if (templateMaterial == m_MaterialTemplate && &names == m_ShaderNames)
        return;
    m_MaterialTemplate = templateMaterial;
    m_ShaderNames = &names;
    // The old materials were made with the old shaders, so they go first. FindShaders is called
    // here because Update does so only when the template's shader changes, not when the names
    // alone do.
    Cleanup();
    FindShaders();
    Update();
}

// Stores the values without touching a material; both are part of HashInputs, so the next Update
// notices the change.
void SplatMaterials::SetSpecularAndShininess(ColorRGBA32 specColor, float shininess)
{
    m_SpecColor = specColor;
    m_Shininess = shininess;
}

// The first pass takes the template's shader, or the table's name when there is no template. The
// other two take the dependencies that shader declares, then the table's names, so a custom shader
// can bring its own companions. What is still null becomes Diffuse, with one error for all of
// them.
void SplatMaterials::FindShaders()
{
    Material* templ = ResolveTemplate();
    Shader* first = templ != nullptr ? templ->GetShader() : FindByName(m_ShaderNames->firstPass);
    Shader* add = nullptr;
    Shader* base = nullptr;
    if (first != nullptr)
    {
        add = first->GetDependency("AddPassShader");
        base = first->GetDependency("BaseMapShader");
    }
    if (add == nullptr)
        add = FindByName(m_ShaderNames->addPass);
    if (base == nullptr)
        base = FindByName(m_ShaderNames->baseMap);
    bool fellBack = false;
    for (Shader** s : {&base, &first, &add})
        if (*s == nullptr)
        {
            *s = FindByName("Diffuse");
            fellBack = true;
        }
    if (fellBack)
        LogErrorObjectF(0, "%s", kUnableToFindShaders);
    m_FirstPassShader = IdOf(first);
    m_AddPassShader = IdOf(add);
    m_BaseMapShader = IdOf(base);
}

// Asks the pass materials alone, not the base-map one. Empty slots are skipped, so the answer is
// false before a pass material exists.
bool SplatMaterials::AnyMaterialHasProperty(int propertyID) const
{
    for (int32_t id : m_Materials)
        if (Material* m = Resolve<Material>(id))
            if (m->HasProperty(propertyID))
                return true;
    return false;
}

void SplatMaterials::Update()
{
    Material* templ = ResolveTemplate();
    const int32_t hash = templ != nullptr ? int32_t(templ->ComputeCRC()) : 0;
    const int32_t shaderID = templ != nullptr ? templ->GetShaderInstanceID() : 0;
    bool changed;
    // Another shader, as when a template is added or removed, needs new materials. A changed CRC
    // with the same shader is met by copying the properties again.
    if (shaderID != m_TemplateShaderID)
    {
        Cleanup();
        FindShaders();
        changed = true;
    }
    else
        changed = hash != m_TemplateHash;
    // Null when the template is unchanged, so a rewrite caused by other inputs does not copy it
    // again.
    Material* changedTemplate = changed ? templ : nullptr;
    const bool noTemplate = templ == nullptr;
    const uint32_t inputs = HashInputs();
    if (changed || !m_HasInputsHash || inputs != m_InputsHash)
    {
        UpdateSplatMaterials(changedTemplate, noTemplate);
        UpdateBaseMapMaterial(changedTemplate, noTemplate);
        // Made after the writes: a build the base map asked for changes it.
        m_InputsHash = HashInputs();
        m_HasInputsHash = true;
    }
    if (TerrainData* data = ResolveData())
    {
        SplatDatabase& splat = data->GetSplatDatabase();
        const TerrainShaderIds& ids = GetTerrainShaderIds();
        // Asked once the pass materials exist, with layer 0's property speaking for all four. The
        // flags steer the next base-map build: whether a layer's smoothness goes into alpha, and
        // whether the companion holds metallic or specular colour.
        const bool smoothness = AnyMaterialHasProperty(ids.smoothnessLayer[0].index);
        const bool metallic = AnyMaterialHasProperty(ids.metallic[0].index);
        if (smoothness != splat.m_MaterialRequiresSmoothness || metallic != splat.m_MaterialRequiresMetallic)
            splat.m_BasemapDirty = true;
        splat.m_MaterialRequiresSmoothness = smoothness;
        splat.m_MaterialRequiresMetallic = metallic;
    }
    m_TemplateHash = hash;
    m_TemplateShaderID = shaderID;
}

// Chains one CRC over what the materials are written from. Textures enter by id, as the materials
// refer to them, so changed pixels alone cause no rewrite. This is no pure read: GetBasemap may
// forget destroyed maps or rebuild them.
uint32_t SplatMaterials::HashInputs()
{
    uint32_t crc = 0;
    auto add = [&crc](const void* data, size_t size) { crc = ComputeCRC32(data, size, crc); };
    auto addID = [&add](int32_t id) { add(&id, sizeof(id)); };
    // Resolved before hashing: a material destroyed elsewhere counts as 0, which changes the
    // checksum and gets it made again.
    for (int32_t id : m_Materials)
        addID(IdOf(Resolve<Material>(id)));
    addID(IdOf(Resolve<Material>(m_BaseMapMaterial)));
    addID(m_FirstPassShader);
    addID(m_AddPassShader);
    addID(m_BaseMapShader);
    add(&m_SpecColor, sizeof(m_SpecColor));
    add(&m_Shininess, sizeof(m_Shininess));
    TerrainData* data = ResolveData();
    addID(IdOf(data));
    if (data == nullptr)
        return crc;
    SplatDatabase& splat = data->GetSplatDatabase();
    addID(IdOf(splat.GetBasemap()));
    // Read after GetBasemap, which may have dropped or rebuilt the companion.
    addID(splat.m_SpecularMetallicMap != nullptr ? splat.m_SpecularMetallicMap->GetInstanceID() : 0);
    float width = 0.0f, length = 0.0f;
    splat.GetTerrainSize(width, length);
    add(&width, sizeof(width));
    add(&length, sizeof(length));
    for (const PPtr<Texture2D>& alpha : splat.m_AlphaTextures)
        addID(IdOf(Resolve<Texture2D>(alpha.GetInstanceID())));
    for (const SplatPrototype& layer : splat.m_Splats)
    {
        Texture2D* texture = Resolve<Texture2D>(layer.texture.GetInstanceID());
        addID(IdOf(texture));
        // The format counts because a texture's alpha channel decides which smoothness value is
        // written.
        const int32_t format = texture != nullptr ? texture->GetTextureFormat() : -1;
        addID(format);
        addID(IdOf(Resolve<Texture2D>(layer.normalMap.GetInstanceID())));
        add(&layer.tileSize, sizeof(layer.tileSize));
        add(&layer.tileOffset, sizeof(layer.tileOffset));
        add(&layer.specularMetallic, sizeof(layer.specularMetallic));
        add(&layer.smoothness, sizeof(layer.smoothness));
    }
    return crc;
}

// Called only when there is no template, so a template's own values are not overwritten. Bytes
// become 0 to 1: 51 gives 0.2.
void SplatMaterials::ApplySpecularAndShininess(Material& m) const
{
    const TerrainShaderIds& ids = GetTerrainShaderIds();
    if (m.HasProperty(ids.specColor.index))
    {
        const float c[4] = {m_SpecColor.r / 255.0f, m_SpecColor.g / 255.0f, m_SpecColor.b / 255.0f,
                            m_SpecColor.a / 255.0f};
        m.SetColor(ids.specColor.index, c);
    }
    if (m.HasProperty(ids.shininess.index))
        m.SetFloat(ids.shininess.index, m_Shininess);
}

void SplatMaterials::UpdateSplatMaterials(Material* changedTemplate, bool noTemplate)
{
    const TerrainShaderIds& ids = GetTerrainShaderIds();
    TerrainData* data = ResolveData();
    SplatDatabase* splat = data != nullptr ? &data->GetSplatDatabase() : nullptr;
    int passes = 1;
    // One pass is kept even without alphamaps; alphamaps beyond kMaxPassMaterials get no material.
    if (splat != nullptr)
        passes = std::clamp(int(splat->m_AlphaTextures.size()), 1, int(kMaxPassMaterials));
    float width = 0.0f, length = 0.0f;
    if (splat != nullptr)
        splat->GetTerrainSize(width, length);
    for (int i = 0; i < kMaxPassMaterials; ++i)
    {
        if (i >= passes)
        {
            DestroyMaterial(m_Materials[i]);
            continue;
        }
        Material* m = Resolve<Material>(m_Materials[i]);
        if (m == nullptr)
        {
            Shader* shader = Resolve<Shader>(i == 0 ? m_FirstPassShader : m_AddPassShader);
            m = Material::CreateMaterial(shader, kTerrainRuntimeHideFlags);
            if (m == nullptr)
            {
                m_Materials[i] = 0;
                continue;
            }
            // Later passes queue after earlier ones: if both shaders have queue 2000, the passes
            // get 2000, 2001 and so on.
            m->SetCustomRenderQueue(ShaderQueue(shader) + i);
            m_Materials[i] = m->GetInstanceID();
        }
        // Copied before the terrain's own writes, so that these replace what the template holds
        // under the same names.
        if (changedTemplate != nullptr)
            CopyTemplate(*m, *changedTemplate);
        if (splat == nullptr)
        {
            SetTextureIfPresent(*m, ids.mainTex, 0);
            SetTextureIfPresent(*m, ids.control, 0);
            for (int j = 0; j < 4; ++j)
            {
                SetTextureIfPresent(*m, ids.splat[j], 0);
                SetTextureIfPresent(*m, ids.normal[j], 0);
            }
        }
        else
        {
            if (m->HasProperty(ids.mainTex.index))
            {
                Texture2D* basemap = splat->GetBasemap();
                m->SetTextureInstanceID(ids.mainTex.index, IdOf(basemap));
            }
            if (m->HasProperty(ids.control.index))
            {
                const int32_t control = size_t(i) < splat->m_AlphaTextures.size()
                                            ? IdOf(Resolve<Texture2D>(splat->m_AlphaTextures[size_t(i)].GetInstanceID()))
                                            : 0;
                m->SetTextureInstanceID(ids.control.index, control);
            }
            bool anyNormalMap = false;
            for (int j = 0; j < 4; ++j)
            {
                // Pass i shows layers 4i to 4i + 3, the channels of alphamap i. With 6 layers,
                // pass 1 fills slots 0 and 1 and clears slots 2 and 3.
                const size_t s = size_t(4 * i + j);
                if (s < splat->m_Splats.size())
                {
                    const SplatPrototype& layer = splat->m_Splats[s];
                    Texture2D* texture = Resolve<Texture2D>(layer.texture.GetInstanceID());
                    if (m->HasProperty(ids.splat[j].index))
                    {
                        m->SetTextureInstanceID(ids.splat[j].index, IdOf(texture));
                        const float tileX = layer.tileSize.x != 0.0f ? layer.tileSize.x : 15.0f;
                        const float tileZ = layer.tileSize.y != 0.0f ? layer.tileSize.y : 15.0f;
                        const float scale[2] = {width / tileX, length / tileZ};
                        // The scale is the number of tiles across the terrain, and the offset
                        // comes out in tiles: width 150, tile 15 and offset 3 give 10 and 10 * 3 /
                        // 150 = 0.2. A zero width would make 0 / 0, so the offset is 0 then.
                        const float offset[2] = {width != 0.0f ? scale[0] * (layer.tileOffset.x / width) : 0.0f,
                                                 length != 0.0f ? scale[1] * (layer.tileOffset.y / length) : 0.0f};
                        m->SetTextureScaleAndOffset(ids.splat[j].index, scale, offset);
                    }
                    Texture2D* normal = Resolve<Texture2D>(layer.normalMap.GetInstanceID());
                    if (m->HasProperty(ids.normal[j].index))
                        m->SetTextureInstanceID(ids.normal[j].index, IdOf(normal));
                    // One normal map among the four slots turns the keyword on for the whole pass.
                    anyNormalMap |= normal != nullptr;
                    if (m->HasProperty(ids.specular[j].index))
                    {
                        const float c[4] = {layer.specularMetallic.x, layer.specularMetallic.y,
                                            layer.specularMetallic.z, 0.0f};
                        m->SetColor(ids.specular[j].index, c);
                    }
                    if (m->HasProperty(ids.metallic[j].index))
                        m->SetFloat(ids.metallic[j].index, layer.specularMetallic.w);
                    // Agrees with SetUpSampler, which keeps the alpha of a texture that has one
                    // and uses the layer's smoothness for the rest; the factor is 1 in the first
                    // case.
                    if (m->HasProperty(ids.smoothnessLayer[j].index))
                        m->SetFloat(ids.smoothnessLayer[j].index,
                                    texture != nullptr && HasAlphaTextureFormat(texture->GetTextureFormat())
                                        ? 1.0f
                                        : layer.smoothness);
                }
                else
                {
                    // A slot past the last layer may still hold the values of a layer since
                    // removed.
                    SetTextureIfPresent(*m, ids.splat[j], 0);
                    SetTextureIfPresent(*m, ids.normal[j], 0);
                    const float zero[4] = {0, 0, 0, 0};
                    if (m->HasProperty(ids.specular[j].index))
                        m->SetColor(ids.specular[j].index, zero);
                    if (m->HasProperty(ids.metallic[j].index))
                        m->SetFloat(ids.metallic[j].index, 0.0f);
                }
            }
            // Set or cleared only when it differs.
            const bool enabled = m->GetShaderKeywords().find("_TERRAIN_NORMAL_MAP") != std::string::npos;
            if (anyNormalMap && !enabled)
                m->EnableKeyword("_TERRAIN_NORMAL_MAP");
            else if (!anyNormalMap && enabled)
                m->DisableKeyword("_TERRAIN_NORMAL_MAP");
        }
        if (noTemplate)
            ApplySpecularAndShininess(*m);
    }
}

void SplatMaterials::UpdateBaseMapMaterial(Material* changedTemplate, bool noTemplate)
{
    TerrainData* data = ResolveData();
    Shader* shader = Resolve<Shader>(m_BaseMapShader);
    // Without terrain data or a shader the material is destroyed, whereas the first pass material
    // stays with its textures unset.
    if (data == nullptr || shader == nullptr)
    {
        DestroyMaterial(m_BaseMapMaterial);
        return;
    }
    Material* m = Resolve<Material>(m_BaseMapMaterial);
    if (m == nullptr)
    {
        m = Material::CreateMaterial(shader, kTerrainRuntimeHideFlags);
        m_BaseMapMaterial = IdOf(m);
        if (m == nullptr)
            return;
    }
    const TerrainShaderIds& ids = GetTerrainShaderIds();
    // UpdateSplatMaterials must have run before this, since the pass materials decide: a metallic
    // property on one of them selects the metallic slot, otherwise the specular one.
    const FastPropertyName& companion =
        AnyMaterialHasProperty(ids.metallic[0].index) ? ids.metallicTex : ids.specularTex;
    if (changedTemplate != nullptr)
        CopyTemplate(*m, *changedTemplate);
    SplatDatabase& splat = data->GetSplatDatabase();
    m->SetTextureInstanceID(ids.mainTex.index, IdOf(splat.GetBasemap()));
    Texture2D* specular = splat.m_SpecularMetallicMap;
    m->SetTextureInstanceID(companion.index,
                            specular != nullptr && specular->GetInstanceID() != 0 ? specular->GetInstanceID() : 0);
    if (noTemplate)
        ApplySpecularAndShininess(*m);
}

// Stops at the first slot without a live material, so the ids are those of consecutive passes from
// 0. Entries of out from the returned count on are left untouched.
int SplatMaterials::GetPassMaterials(int32_t out[kMaxPassMaterials]) const
{
    int count = 0;
    while (count < kMaxPassMaterials && Resolve<Material>(m_Materials[count]) != nullptr)
    {
        out[count] = m_Materials[count];
        ++count;
    }
    return count;
}
