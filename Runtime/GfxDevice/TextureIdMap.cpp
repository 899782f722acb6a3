#include "Runtime/GfxDevice/TextureIdMap.h"

#include <sparsehash/dense_hash_map>

namespace
{
// Empty key -1 and deleted key -2, as the devices expect of the map.
typedef google::dense_hash_map<TextureID, intptr_t> Map;
Map* g_Map = nullptr;
} // namespace

namespace TextureIdMap
{
void Initialize()
{
    if (g_Map != nullptr)
        return;
    g_Map = new Map(32);
    g_Map->set_empty_key(TextureID(-1));
    g_Map->set_deleted_key(TextureID(-2));
    g_Map->min_load_factor(0.2f);
    g_Map->max_load_factor(0.5f);
}

void Uninitialize()
{
    delete g_Map;
    g_Map = nullptr;
}

bool IsInitialized()
{
    return g_Map != nullptr;
}

intptr_t Find(TextureID texture)
{
    if (g_Map == nullptr || texture >= TextureID(-2))
        return 0;
    Map::const_iterator it = g_Map->find(texture);
    return it != g_Map->end() ? it->second : 0;
}

void Insert(TextureID texture, intptr_t record)
{
    // The ids -1 and -2 are the map's own markers: never issued as textures.
    if (texture >= TextureID(-2))
        return;
    Initialize();
    (*g_Map)[texture] = record;
}

void Remove(TextureID texture)
{
    if (g_Map == nullptr || texture >= TextureID(-2))
        return;
    g_Map->erase(texture);
}

size_t Size()
{
    return g_Map != nullptr ? g_Map->size() : 0;
}
} // namespace TextureIdMap
