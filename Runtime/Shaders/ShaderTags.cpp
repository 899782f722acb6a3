/*
 * Turns tag strings into small integer ids and back, through one map that owns a heap copy of each
 * string. The map's size supplies the next id, so ids rise from 0 without gaps, and no entry is
 * removed before Shutdown. Initialize has to come first, because GetOrCreate uses the map without
 * a null check, while GetName answers its fallback text when there is no map.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>
#include <map>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b)
        {
            unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
            if (ca >= 'A' && ca <= 'Z')
                ca = static_cast<unsigned char>(ca + 32);
            if (cb >= 'A' && cb <= 'Z')
                cb = static_cast<unsigned char>(cb + 32);
            if (ca != cb)
                return ca < cb;
            if (ca == 0)
                return false;
        }
    }
};

// Position is id: Initialize inserts these in order into an empty map, so the seventh, "true",
// gets 6, which is kShaderTagTrue.
const char* const kBuiltinTags[kBuiltinShaderTagCount] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR",      "Vertex",          "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
};

typedef std::map<const char*, int, CaseInsensitiveLess, LabelAllocator<std::pair<const char* const, int>, kMemShader>>
    TagMap;
TagMap* g_Tags = nullptr;
ReadWriteSpinLock g_Lock;
} // namespace

namespace ShaderTagRegistry
{
void Initialize()
{
    if (g_Tags != nullptr)
        return;
    g_Lock.Reset();
    g_Tags = new TagMap();
    for (const char* tag : kBuiltinTags)
        GetOrCreate(tag);
}

void Shutdown()
{
    if (g_Tags == nullptr)
        return;
    // The map stores bare pointers, so its destructor would leave the copies allocated.
    for (auto& entry : *g_Tags)
        ZZ_FREE(kMemShader, const_cast<char*>(entry.first));
    delete g_Tags;
    g_Tags = nullptr;
}

ShaderTag GetOrCreate(const char* text)
{
    {
        ReadWriteSpinLock::AutoRead lock(g_Lock);
        TagMap::const_iterator it = g_Tags->find(text);
        if (it != g_Tags->end())
            return it->second;
    }
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(ZZ_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, text, length + 1);
    // The read lock was dropped before the copy was made, so another thread may have added the
    // text meanwhile; the second search keeps one id per text.
    ReadWriteSpinLock::AutoWrite lock(g_Lock);
    TagMap::const_iterator it = g_Tags->find(text);
    if (it != g_Tags->end())
    {
        ZZ_FREE(kMemShader, copy);
        return it->second;
    }
    const int id = static_cast<int>(g_Tags->size());
    g_Tags->emplace(copy, id);
    return id;
}

std::string GetName(ShaderTag id)
{
    if (g_Tags != nullptr)
    {
        ReadWriteSpinLock::AutoRead lock(g_Lock);
        for (const auto& entry : *g_Tags)
            if (entry.second == id)
                return entry.first;
    }
    return "<unknown tag>";
}
} // namespace ShaderTagRegistry
