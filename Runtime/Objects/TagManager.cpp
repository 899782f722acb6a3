/*
 * Keeps the project's tag names, layer names and sorting layers, and answers lookups between names
 * and numbers. Tags live in two maps, one per direction, while layers pair a name map with a fixed
 * array of slots. Resetting empties all of it and registers the built-in entries. A read resets
 * first, then passes the lists it read to the AfterRead methods, which add the user entries
 * through the same two Register methods. That order matters because an existing entry is never
 * overwritten.
 */
#include "Runtime/Objects/TagManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// The lookups return a reference, so a miss needs a string that outlives the call; the
// function-local static provides one.
const CoreString& EmptyEngineString()
{
    static const CoreString empty;
    return empty;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(TagManager)

bool CoreStringLess::operator()(const CoreString& a, const CoreString& b) const
{
    size_t n = std::min(a.size(), b.size());
    // Only the common length is compared here, so the sizes decide when one name is a prefix of
    // the other: "Tag" and "Tag1" agree on 3 bytes, and 3 < 4 puts "Tag" first.
    int c = std::memcmp(a.c_str(), b.c_str(), n);
    if (c != 0)
        return c < 0;
    return a.size() < b.size();
}

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    ResetToDefaults();
}

void TagManager::ResetToDefaults()
{
    // The clearing must come before the registrations below: map inserts keep the entry already
    // there, so a leftover name or id would win over the built-in one.
    m_TagIdByName.clear();
    m_TagNameById.clear();
    m_LayerIndexByName.clear();
    for (CoreString& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");

    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

// The two maps are filled independently. If user tags 20000 and 20001 are both called "Enemy",
// both ids give that name, but the name keeps giving 20000. A repeated empty name is not logged,
// since unnamed entries are normal in a stored list.
void TagManager::RegisterTag(int32_t id, const char* name)
{
    CoreString key(name);
    if (!m_TagIdByName.insert(std::make_pair(key, id)).second && !key.empty())
        LogFormatted(kLogMessage, GetInstanceID(), "Default GameObject Tag: %s already registered", name);
    if (!m_TagNameById.insert(std::make_pair(id, key)).second)
        LogFormatted(kLogMessage, GetInstanceID(), "Default GameObject Tag for name: %s already registered", name);
}

void TagManager::RegisterLayer(int32_t index, const char* name)
{
    if (index < 0 || index >= kLayerCount)
    {
        // There are 32 layers; an index past them has no name slot to fill.
        LogFormatted(kLogError, GetInstanceID(), "Layer index out of bounds");
        return;
    }
    CoreString key(name);
    if (!m_LayerIndexByName.insert(std::make_pair(key, index)).second && !key.empty())
        LogFormatted(kLogMessage, GetInstanceID(), "Default GameObject BitMask: %s already registered", name);
    // A slot holding an empty name counts as free, so a layer registered without a name can still
    // receive one later.
    if (!m_LayerNames[index].empty())
    {
        LogFormatted(kLogMessage, GetInstanceID(), "Default GameObject BitMask for name: %s already registered", name);
        return;
    }
    m_LayerNames[index] = key;
}

int32_t TagManager::TagNameToID(const char* name) const
{
    NameToIndexMap::const_iterator it = m_TagIdByName.find(CoreString(name));
    return it != m_TagIdByName.end() ? it->second : -1;
}

const CoreString& TagManager::TagIDToName(int32_t id) const
{
    IndexToNameMap::const_iterator it = m_TagNameById.find(id);
    return it != m_TagNameById.end() ? it->second : EmptyEngineString();
}

int32_t TagManager::LayerNameToIndex(const char* name) const
{
    NameToIndexMap::const_iterator it = m_LayerIndexByName.find(CoreString(name));
    return it != m_LayerIndexByName.end() ? it->second : -1;
}

const CoreString& TagManager::LayerIndexToName(int32_t index) const
{
    if (index < 0 || index >= kLayerCount)
    {
        LogFormatted(kLogError, 0, "Layer index out of bounds");
        return EmptyEngineString();
    }
    return m_LayerNames[index];
}

// The value is the layer's position relative to the default layer, so layers listed before it are
// negative. With ids 7, 0, 9 the default index is 1, and 7 gives -1 while 9 gives 1. An unknown id
// gives 0 like the default layer; IsSortingLayerUniqueIDValid tells the two apart.
int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int32_t(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& e : m_SortingLayers)
        if (e.uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::TagsAfterRead(const StringList& tags)
{
    // User tags take 20000, 20001 ... in file order, empty names included.
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + int32_t(i), tags[i].c_str());
}

void TagManager::LayersAfterRead(const StringList& layers, bool skipEmpty)
{
    // The built-in layers 0-7 always keep their defaults.
    for (size_t i = kFirstUserLayer; i < layers.size() && i < size_t(kLayerCount); ++i)
        if (!(skipEmpty && layers[i].empty()))
            RegisterLayer(int32_t(i), layers[i].c_str());
}

// Restores the rule that the list has an entry with id 0 and that m_DefaultSortingLayerIndex
// points at the first such entry. The match is by id, not by name.
void TagManager::SortingLayersAfterRead()
{
    // The list size stands for "not found". An empty list therefore also takes the insertion
    // branch below.
    size_t position = m_SortingLayers.size();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == 0)
        {
            position = i;
            break;
        }
    if (position == m_SortingLayers.size())
    {
        SortingLayerEntry defaultLayer;
        defaultLayer.name = "Default";
        defaultLayer.uniqueID = 0;
        m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
        position = 0;
    }
    m_DefaultSortingLayerIndex = int32_t(position);
}

// Emits names in ascending id order without the ids; TagsAfterRead derives the ids again from the
// list positions. Starting at lower_bound leaves out the built-in tags, whose ids are below 20000,
// and the upper limit 30000 is included.
void TagManager::CollectUserTags(StringList& out, bool skipEmpty) const
{
    for (IndexToNameMap::const_iterator it = m_TagNameById.lower_bound(kFirstUserTag);
         it != m_TagNameById.end() && it->first <= kLastUserTag; ++it)
        if (!(skipEmpty && it->second.empty()))
            out.push_back(it->second);
}

void TagManager::RegisterClass()
{
    RegisterObjectClass<TagManager, GlobalGameManager>("TagManager", "", 78, false, true);
}

// Returns a reference, so a caller cannot test for absence here; GetTagManagerIfExists returns a
// pointer for that.
TagManager& GetTagManager()
{
    return *static_cast<TagManager*>(GetManagerFromSlot(kManagerTagManager));
}

TagManager* GetTagManagerIfExists()
{
    return static_cast<TagManager*>(GetManagerIfExists(kManagerTagManager));
}
