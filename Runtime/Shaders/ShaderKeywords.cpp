#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticObject.h"

namespace
{
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "ZAZAV_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "ZAZAV_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
};

typedef std::map<const char*, int, CStringLess, LabelAllocator<std::pair<const char* const, int>, kMemShader>>
    KeywordMap;
KeywordMap* g_Keywords = nullptr;
ReadWriteSpinLock g_Lock;

// Called with the lock held (read or write).
void ReportLimit(const char* name)
{
    std::string text;
    char head[512];
    // clang-format off
    std::snprintf(head, sizeof(head), "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete some shaders or make them use less keywords.\nKeywords used in project now:", int(kMaxShaderKeywords), name);
    // clang-format on
    text = head;
    for (const auto& entry : *g_Keywords)
    {
        text += ' ';
        text += entry.first;
    }
    // The log-once set has no lock of its own, and readers report at once.
    static std::mutex s_ReportMutex;
    std::lock_guard<std::mutex> lock(s_ReportMutex);
    LogMessageOnce(text.c_str(), kLogError, 0);
}
} // namespace

int ShaderKeywordMask::Count() const
{
    return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]) + __builtin_popcountll(words[2]) +
           __builtin_popcountll(words[3]);
}

namespace ShaderKeywordRegistry
{
void Initialize()
{
    if (g_Keywords != nullptr)
        return;
    g_Lock.Reset();
    g_Keywords = new KeywordMap();
    for (const char* name : kBuiltinKeywords)
        GetOrCreate(name);
}

void Shutdown()
{
    if (g_Keywords == nullptr)
        return;
    for (auto& entry : *g_Keywords)
        ZZ_FREE(kMemShader, const_cast<char*>(entry.first));
    delete g_Keywords;
    g_Keywords = nullptr;
}

bool IsInitialized()
{
    return g_Keywords != nullptr;
}

ShaderKeyword GetOrCreate(const char* name)
{
    g_Lock.ReadLock();
    KeywordMap::const_iterator it = g_Keywords->find(name);
    if (it != g_Keywords->end())
    {
        const int index = it->second;
        g_Lock.ReadUnlock();
        return index;
    }
    if (g_Keywords->size() >= size_t(kMaxShaderKeywords))
    {
        ReportLimit(name);
        g_Lock.ReadUnlock();
        return kMaxShaderKeywords - 1;
    }
    g_Lock.ReadUnlock();

    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ZZ_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    ReadWriteSpinLock::AutoWrite lock(g_Lock);
    it = g_Keywords->find(name);
    if (it != g_Keywords->end())
    {
        ZZ_FREE(kMemShader, copy);
        return it->second;
    }
    // Others may have filled the registry since the read-side check: an
    // index of 256 or more would fall outside the mask.
    if (g_Keywords->size() >= size_t(kMaxShaderKeywords))
    {
        ZZ_FREE(kMemShader, copy);
        ReportLimit(name);
        return kMaxShaderKeywords - 1;
    }
    const int index = static_cast<int>(g_Keywords->size());
    g_Keywords->emplace(copy, index);
    return index;
}

const char* GetName(ShaderKeyword index)
{
    if (g_Keywords == nullptr)
        return "";
    ReadWriteSpinLock::AutoRead lock(g_Lock);
    for (const auto& entry : *g_Keywords)
        if (entry.second == index)
            return entry.first;
    return "";
}

int GetCount()
{
    if (g_Keywords == nullptr)
        return 0;
    ReadWriteSpinLock::AutoRead lock(g_Lock);
    return static_cast<int>(g_Keywords->size());
}
} // namespace ShaderKeywordRegistry

void ShaderKeywordMask::SetFromString(const char* text, ShaderKeywordMask& mask)
{
    mask.Reset();
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    char stackBuffer[2000];
    char* buffer =
        length + 1 < sizeof(stackBuffer) ? stackBuffer : static_cast<char*>(ZZ_MALLOC(kMemTempAlloc, length + 1));
    size_t start = 0;
    while (start <= length)
    {
        size_t end = start;
        while (end < length && text[end] != ' ')
            ++end;
        if (end > start)
        {
            std::memcpy(buffer, text + start, end - start);
            buffer[end - start] = '\0';
            mask.Enable(ShaderKeywordRegistry::GetOrCreate(buffer));
        }
        start = end + 1;
    }
    if (buffer != stackBuffer)
        ZZ_FREE(kMemTempAlloc, buffer);
}

void ShaderKeywordMask::GetNames(const ShaderKeywordMask& mask, std::vector<std::string>& names)
{
    names.clear();
    names.reserve(size_t(mask.Count()));
    for (int i = 0; i < kMaxShaderKeywords; ++i)
        if (mask.IsEnabled(i))
            names.emplace_back(ShaderKeywordRegistry::GetName(i));
    std::sort(names.begin(), names.end());
}

void ShaderKeywordMask::ToString(const ShaderKeywordMask& mask, std::string& text)
{
    std::vector<std::string> names;
    GetNames(mask, names);
    size_t total = 0;
    for (const std::string& n : names)
        total += n.size() + 1;
    text.clear();
    text.reserve(total);
    for (const std::string& n : names)
    {
        if (n.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += n;
    }
}
