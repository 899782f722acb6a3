#pragma once
// Helpers beside the asset manager for assets taken out of bundles: the
// key-to-asset-name index shipped in a bundle, and the collection and
// restoring of a material's textures through the shader-texture table.
#include <memory>
#include <string>
#include <vector>

#include "game/services/assets/AssetEnvironment.h"

namespace zz::game
{

class BundleAssetIndex
{
public:
    struct Item
    {
        std::string assetName;
        std::string key;
    };
    // The asset name of the first item of the key; "" when none has it. A
    // missing item is a data error (null reference).
    std::string Lookup(const std::string& key) const;

    std::vector<std::shared_ptr<Item>> items;
};

// One known shader and the ordered texture properties it reads.
struct ShaderTextureEntry
{
    std::string shaderName;
    std::vector<std::string> properties;
};

// The shader-swap code's table (rendering effects): it logs its own message
// when a material has no shader, an unlisted one, or lacks a property.
class ShaderTextureTable
{
public:
    virtual ~ShaderTextureTable() = default;
    virtual const ShaderTextureEntry* Find(const MaterialObject& material) = 0;
};
void SetShaderTextureTable(ShaderTextureTable* table);

class RendererObject : public virtual AssetObject
{
public:
    virtual std::vector<MaterialRef> SharedMaterials() const = 0;
};

struct MaterialTextures
{
    static void CollectFromRenderer(const RendererObject* renderer, std::vector<AssetRef>* textures);
    static bool Collect(const MaterialRef& material, std::vector<AssetRef>* textures, bool allowDuplicates);
    // False, changing nothing, unless the material keeps the entry's shader
    // and the array covers every listed property.
    static bool Apply(const MaterialRef& material, const std::vector<AssetRef>* textures);
};

} // namespace zz::game
