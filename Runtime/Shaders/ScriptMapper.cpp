/*
 * Finds a shader by name in an index that is derived from a stored reference-to-name map. A lookup
 * tries the name as given, and if that yields no usable shader it translates the name through a
 * fixed alias table and tries once more. The index is rebuilt from the map whenever a shader is
 * added, so the two must not be edited separately. Class registration also hands two plain
 * functions to the general shader name lookup, which lets callers there reach the mapper without
 * holding an instance.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
// Both pointers refer to string literals in the table below, so they stay valid for the whole run
// and nobody frees them.
struct Alias
{
    const char* oldName;
    const char* currentName;
};

// The leading space in some old names is part of the key: " Glossy" maps to "Legacy
// Shaders/Specular", while "Glossy" matches no row. Several old names may share one current name,
// but an old name should appear once, because the scan stops at the first match.
const Alias kAliases[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or dropping a row stops the build until this number is changed too, which catches an
// accidental edit of the table.
static_assert(sizeof(kAliases) / sizeof(kAliases[0]) == 78, "the alias table has 78 rows");

// A mask of five bits (32 + 16 + 8 + 4 + 1). The test in FindShaderInMap needs all five set; an
// object with just some of them counts as an ordinary shader.
const int kHiddenBuiltinFlags = 61;

// Fetches the manager on each call instead of keeping a pointer, so it can be registered before
// the manager exists; until then a lookup gives null.
Shader* FindThroughMapper(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}
} // namespace

// Compares whole names, case included, by a linear scan. Null means "no alias", which is also the
// answer for a name that is already current, so callers must keep their own name in that case. The
// returned text is static and must not be freed.
const char* ScriptMapper::LookupShaderAlias(const char* name)
{
    // strcmp must not be given a null pointer.
    if (name == nullptr)
        return nullptr;
    for (const Alias& alias : kAliases)
        if (std::strcmp(alias.oldName, name) == 0)
            return alias.currentName;
    return nullptr;
}

// Several shaders may share a name, so all entries under it are examined and a later one replaces
// an earlier one, unless the later one has all the hidden flags. With entries A (ordinary), B
// (hidden) and C (ordinary) the result goes A, A, C. If all are hidden, the first usable one is
// returned.
Shader* ScriptMapper::FindShaderInMap(const char* name)
{
    // The key type is std::string, which cannot be built from a null pointer.
    if (name == nullptr)
        return nullptr;
    Shader* result = nullptr;
    auto range = m_Shaders.m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        // A stored reference may yield no object, or one of another type. Such an entry is passed
        // over so that a usable shader under the same name can still be found.
        Object* object = PPtr<Shader>::Dereference(it->second.GetInstanceID());
        if (object == nullptr || !object->Is(TypeOf<Shader>()))
            continue;
        // Hidden built-ins never replace a shader found before them.
        if (result != nullptr && (object->GetHideFlags() & kHiddenBuiltinFlags) == kHiddenBuiltinFlags)
            continue;
        // The cast is unchecked and relies on the type test above.
        result = static_cast<Shader*>(object);
    }
    return result;
}

// A shader stored under the requested name wins over the alias. "Alpha/Glossy", if not in the map,
// is retried as "Legacy Shaders/Transparent/Specular". The retry goes to FindShaderInMap, so a
// name is translated at most once. A null name passes through both steps and gives null.
Shader* ScriptMapper::FindShader(const char* name)
{
    if (Shader* found = FindShaderInMap(name))
        return found;
    const char* alias = LookupShaderAlias(name);
    return alias != nullptr ? FindShaderInMap(alias) : nullptr;
}

void ScriptMapper::AddShader(int32_t instanceID, const char* name)
{
    // emplace leaves an existing entry untouched, and a null name is stored as an empty string.
    m_Shaders.m_ObjectToName.emplace(PPtr<Shader>(instanceID), name != nullptr ? name : "");
    // The whole index is rebuilt for a single addition, so adding many shaders costs time
    // proportional to the map size on each call.
    RebuildNameIndex();
}

// The source map is ordered by instance ID, so shaders with equal names enter the index in
// ascending ID order. FindShaderInMap depends on this: its "later" entry is the one with the
// higher ID.
void ScriptMapper::RebuildNameIndex()
{
    // Without this, the multimap would keep the old pairs beside the new ones.
    m_Shaders.m_NameToObject.clear();
    // multimap::insert keeps equal keys in insertion order.
    for (const auto& entry : m_Shaders.m_ObjectToName)
        m_Shaders.m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

void ScriptMapper::RegisterClass()
{
    // 94 is the persistent type id under which stored data refers to this class, so it must not
    // change.
    RegisterObjectClass<ScriptMapper, GlobalGameManager>("ScriptMapper", "", 94, false, false);
    ShaderNameLookup lookup;
    lookup.findShader = &FindThroughMapper;
    // The alias lookup is static and works from the constant table, so this hook gives answers
    // even while no mapper exists.
    lookup.lookupAlias = &ScriptMapper::LookupShaderAlias;
    SetShaderNameLookup(lookup);
}

// May return null, so callers must check. The cast is unchecked: the slot must hold a
// ScriptMapper.
ScriptMapper* GetScriptMapper()
{
    return static_cast<ScriptMapper*>(GetManagerIfExists(kManagerScriptMapper));
}
