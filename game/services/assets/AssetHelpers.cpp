/*
 * Looks up bundle assets by key and copies a material's textures out to a list and back. Collect
 * and Apply both ask the installed table for the shader's ordered property list, so without a
 * table or a live material they return false.
 */
#include "game/services/assets/AssetHelpers.h"

#include <algorithm>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
ShaderTextureTable* g_Table = nullptr;

const ShaderTextureEntry* FindEntry(const MaterialRef& material)
{
    if (g_Table == nullptr || !IsAlive(material))
        return nullptr;
    return g_Table->Find(*material);
}
} // namespace

void SetShaderTextureTable(ShaderTextureTable* table)
{
    g_Table = table;
}

std::string BundleAssetIndex::Lookup(const std::string& key) const
{
    // A linear scan in which the first match wins; a null item throws only if it is reached before
    // the match.
    for (const auto& item : items)
    {
        if (!item)
            throw NullReferenceError("Object reference not set to an instance of an object.");
        if (item->key == key)
            return item->assetName;
    }
    return "";
}

bool MaterialTextures::Collect(const MaterialRef& material, std::vector<AssetRef>* textures, bool allowDuplicates)
{
    const ShaderTextureEntry* entry = FindEntry(material);
    if (textures == nullptr || entry == nullptr)
        return false;
    if (material->ShaderName() != entry->shaderName)
        return true;
    for (const std::string& property : entry->properties)
    {
        AssetRef texture = material->GetTexture(property);
        // With duplicates allowed, an empty list ends up with texture i belonging to property i,
        // the order Apply reads. Without them, textures A, B, A become A, B, which is too short
        // for Apply's three properties.
        if (allowDuplicates || std::find(textures->begin(), textures->end(), texture) == textures->end())
            textures->push_back(std::move(texture));
    }
    return true;
}

void MaterialTextures::CollectFromRenderer(const RendererObject* renderer, std::vector<AssetRef>* textures)
{
    if (!IsAlive(renderer) || textures == nullptr)
        return;
    for (const MaterialRef& material : renderer->SharedMaterials())
        Collect(material, textures, false);
}

bool MaterialTextures::Apply(const MaterialRef& material, const std::vector<AssetRef>* textures)
{
    const ShaderTextureEntry* entry = FindEntry(material);
    if (entry == nullptr)
        return false;
    if (material->ShaderName() != entry->shaderName || textures == nullptr || entry->properties.empty() ||
        textures->size() < entry->properties.size())
        return false;
    // Textures beyond the last listed property are ignored.
    for (size_t i = 0; i < entry->properties.size(); ++i)
        material->SetTexture(entry->properties[i], (*textures)[i]);
    return true;
}

} // namespace zz::game
