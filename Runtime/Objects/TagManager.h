#pragma once

// TagManager: the global manager of manager-context slot 2 (persistent type
// id 78) that owns the project's tag names, the 32 layer names and the sorting
// layers. Game objects store a tag id and a layer index; every name lookup
// goes through here. Duplicate names or ids are warnings and the first
// registration wins. Main thread only.

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"

// Byte-wise name order, the shorter first on a common prefix.
struct CoreStringLess
{
    bool operator()(const CoreString& a, const CoreString& b) const;
};

struct SortingLayerEntry
{
    CoreString name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

enum : int32_t
{
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kLayerCount = 32,
    kFirstUserLayer = 8,
};

class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::vector<CoreString, LabelAllocator<CoreString, kMemString>> StringList;
    typedef std::vector<SortingLayerEntry, LabelAllocator<SortingLayerEntry, kMemString>> SortingLayerList;

    explicit TagManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void Reset() override { ResetToDefaults(); }
    bool ReservedQuery() const override { return true; }

    // Empties everything, then the built-in tags, layers and the "Default"
    // sorting layer.
    void ResetToDefaults();
    void RegisterTag(int32_t id, const char* name);
    void RegisterLayer(int32_t index, const char* name);

    // -1 when unknown.
    int32_t TagNameToID(const char* name) const;
    int32_t TagNumberForName(const char* name) const { return TagNameToID(name); }
    // The shared empty string when unknown.
    const CoreString& TagIDToName(int32_t id) const;
    int32_t LayerNameToIndex(const char* name) const;
    // Logs "Layer index out of bounds" outside 0-31.
    const CoreString& LayerIndexToName(int32_t index) const;

    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    const SortingLayerList& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // Type version 2; version-1 data holds 32 separate layer fields. Reading
    // is not incremental: the manager resets first. Writing with file
    // references (flag bit 0) leaves out tags with empty names. The
    // reference-remapping backend visits nothing.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    void TagsAfterRead(const StringList& tags);
    // Indices 8 and above of the list, at most 32 looked at.
    void LayersAfterRead(const StringList& layers, bool skipEmpty);
    void SortingLayersAfterRead();
    void CollectUserTags(StringList& out, bool skipEmpty) const;

    typedef std::map<CoreString, int32_t, CoreStringLess,
                     LabelAllocator<std::pair<const CoreString, int32_t>, kMemPermanent>>
        NameToIndexMap;
    typedef std::map<int32_t, CoreString, std::less<int32_t>,
                     LabelAllocator<std::pair<const int32_t, CoreString>, kMemPermanent>>
        IndexToNameMap;

    CoreString m_LayerNames[kLayerCount];
    SortingLayerList m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex = 0;
    NameToIndexMap m_TagIdByName;
    IndexToNameMap m_TagNameById;
    NameToIndexMap m_LayerIndexByName;
};

// Manager-context slot 2.
TagManager& GetTagManager();
TagManager* GetTagManagerIfExists();

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);

    if (transfer.IsReading())
    {
        ResetToDefaults();
        // A field missing from the stored data (converting read) leaves its
        // list empty, which registers nothing.
        StringList tags;
        transfer.Transfer(tags, "tags");
        TagsAfterRead(tags);

        StringList layers;
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            layers.resize(kLayerCount);
            char name[32];
            for (int i = 0; i < kLayerCount; ++i)
            {
                std::snprintf(name, sizeof(name), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
                transfer.Transfer(layers[size_t(i)], name);
            }
            // Separate fields cannot tell an empty name from a missing one.
            LayersAfterRead(layers, true);
        }
        else
        {
            transfer.Transfer(layers, "layers");
            LayersAfterRead(layers, false);
        }

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        SortingLayersAfterRead();
        return;
    }

    StringList tags;
    CollectUserTags(tags, (transfer.GetFlags() & 1) != 0);
    transfer.Transfer(tags, "tags");
    StringList layers(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers");
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}
