/*
 * Turns shader property text into integer ids and back, through a name map shared by the process.
 * A lookup tries the map under the read lock, then the built-in parameter tables, and finally
 * inserts its own copy of the text under the write lock. Ids go back to text by their tag bits,
 * either into a built-in table or into the list of dynamic names. Requests that arrive before
 * InitializeRegistry wait in a fixed queue, which that call replays.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/Crc32.h"

// Compares the characters, not the addresses, so a caller's own string finds the stored copy of
// the same text.
bool CStringLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

namespace
{
const char kNoName[] = "<noninit>";

typedef std::map<const char*, int, CStringLess, LabelAllocator<std::pair<const char* const, int>, kMemShader>> NameMap;
typedef std::vector<const char*, LabelAllocator<const char*, kMemShader>> NameList;

NameMap* g_Names = nullptr;
// A dynamic id is a position in this list; both grow under the same write lock, so they stay in
// step. The pointers belong to the keys of g_Names.
NameList* g_DynamicNames = nullptr;
int g_NextDynamicId = 0;
ReadWriteSpinLock g_Lock;

// Requests made by static initialisers, before start-up.
struct PendingName
{
    int32_t* slot;
    const char* text;
};
const int kMaxPendingNames = 500;
PendingName g_Pending[kMaxPendingNames];
int g_PendingCount = 0;
int g_DroppedPending = 0;

// Slot 5 of the matrix table, for instance, gives 0x80000005; `id` is left alone when no table
// knows the name.
bool FindBuiltin(const char* name, int& id)
{
    int i = 0;
    if (FindBuiltinVectorParam(name, i))
        id = static_cast<int>(kBuiltinVectorNameTag | static_cast<uint32_t>(i));
    else if (FindBuiltinMatrixParam(name, i))
        id = static_cast<int>(kBuiltinMatrixNameTag | static_cast<uint32_t>(i));
    else if (FindBuiltinTextureParam(name, i))
        id = static_cast<int>(kBuiltinTextureNameTag | static_cast<uint32_t>(i));
    else
        return false;
    return true;
}
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (g_Names == nullptr)
    {
        if (g_PendingCount < kMaxPendingNames)
            g_Pending[g_PendingCount++] = PendingName{&index, name};
        else
            ++g_DroppedPending; // reported at start-up
        return;
    }
    if (name == nullptr || std::strcmp(name, kNoName) == 0)
    {
        index = -1;
        return;
    }
    {
        ReadWriteSpinLock::AutoRead lock(g_Lock);
        NameMap::const_iterator it = g_Names->find(name);
        if (it != g_Names->end())
        {
            index = it->second;
            return;
        }
    }
    int builtinId = -1;
    const bool builtin = FindBuiltin(name, builtinId);

    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ZZ_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    ReadWriteSpinLock::AutoWrite lock(g_Lock);
    // Another thread may have added the name between the two locks, so the lookup is repeated;
    // without it one text could get two ids.
    NameMap::const_iterator it = g_Names->find(name);
    if (it != g_Names->end())
    {
        index = it->second;
        ZZ_FREE(kMemShader, copy);
        return;
    }
    // A built-in name takes no number from the counter, so dynamic ids stay dense and match their
    // list positions.
    const int id = builtin ? builtinId : g_NextDynamicId++;
    g_Names->emplace(copy, id);
    if (!builtin)
        g_DynamicNames->push_back(copy);
    index = id;
}

const char* FastPropertyName::GetName() const
{
    // Tested first because -1 has both top bits set and would otherwise be taken for a texture
    // slot.
    if (index == -1)
        return kNoName;
    const uint32_t tag = static_cast<uint32_t>(index) & kFastPropertyNameTagMask;
    const int slot = static_cast<int>(static_cast<uint32_t>(index) & kFastPropertyNameIndexMask);
    switch (tag)
    {
    case kBuiltinMatrixNameTag:
        return GetBuiltinMatrixParamName(slot);
    case kBuiltinTextureNameTag:
        return GetBuiltinTextureParamName(slot);
    case kBuiltinVectorNameTag:
        return GetBuiltinVectorParamName(slot);
    default:
        break;
    }
    ReadWriteSpinLock::AutoRead lock(g_Lock);
    if (g_DynamicNames != nullptr && static_cast<size_t>(index) < g_DynamicNames->size())
        return (*g_DynamicNames)[index];
    return kNoName;
}

bool FastPropertyName::IsRegistryCreated()
{
    return g_Names != nullptr;
}

int FastPropertyName::FindIdByNameHash(uint32_t hash)
{
    int found = -1;
    if (g_Names == nullptr)
        return found;
    ReadWriteSpinLock::AutoRead lock(g_Lock);
    for (const auto& entry : *g_Names)
        if (ComputePropertyNameHash(entry.first) == hash)
            found = entry.second;
    return found;
}

void FastPropertyName::InitializeRegistry(void*)
{
    // The built-in tables are filled before the replay below, since Init consults them.
    InitBuiltinShaderParamNames();
    if (g_Names != nullptr)
        return;
    g_Lock.Reset();
    g_Names = new NameMap();
    g_DynamicNames = new NameList();
    g_NextDynamicId = 0;
    if (g_DroppedPending > 0)
        LogFormatted(kLogError, 0,
                     "%d shader property names were requested before start-up beyond the first %d and keep id -1",
                     g_DroppedPending, kMaxPendingNames);
    const int count = g_PendingCount;
    g_PendingCount = 0;
    // With g_Names set, Init now interns instead of queueing, and queue order decides the dynamic
    // ids.
    for (int i = 0; i < count; ++i)
    {
        FastPropertyName name;
        name.Init(g_Pending[i].text);
        *g_Pending[i].slot = name.index;
    }
}

void FastPropertyName::CleanupRegistry(void*)
{
    if (g_Names != nullptr)
    {
        // Keys are freed here once; g_DynamicNames holds the same pointers and is just dropped.
        for (auto& entry : *g_Names)
            ZZ_FREE(kMemShader, const_cast<char*>(entry.first));
        delete g_Names;
        delete g_DynamicNames;
        g_Names = nullptr;
        g_DynamicNames = nullptr;
    }
    g_NextDynamicId = 0;
    CleanupBuiltinShaderParamNames();
}

int PropertyNameToID(const char* name)
{
    FastPropertyName n;
    n.Init(name);
    return n.index;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    return ComputeCRC32(name, std::strlen(name), 0) & 0x0FFFFFFFu;
}

int GetDroppedPendingPropertyNameCount()
{
    return g_DroppedPending;
}
