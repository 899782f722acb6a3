#pragma once

// AssetBundle: the table of contents of one loaded bundle archive. Maps
// asset paths to the objects of the archive's serialized files, records each
// asset's preload range, names the bundles it depends on and says whether it
// holds scenes. Persistent type id 142.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "Runtime/Threads/ReadWriteLock.h"

class ArchiveStorageReader;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleContainerEntry
{
    std::string first;
    AssetInfo second;

    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // A string aligns itself; an explicit Align would flag the field and
        // send files written this way to the converting reader.
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Path -> AssetInfo, equal keys kept in insertion order (a stable sort
// after every read); stored as a "map".
struct AssetBundleContainer : std::vector<AssetBundleContainerEntry>
{
};

template <> struct SerializeTraits<AssetBundleContainer>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef AssetBundleContainerEntry value_type;
    static const char* GetTypeString() { return "map"; }
    static void Resize(AssetBundleContainer& c, size_t n) { c.resize(n); }
};

class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef AssetBundleContainer::const_iterator Iterator;
    typedef std::pair<Iterator, Iterator> Range;

    explicit AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AssetBundle() override;
    bool ReservedQuery() const override { return true; }
    // A bundle destroyed by other means than an unload leaves no entry
    // behind in the registry.
    void CleanupOnDestroy() override;

    template <class TF> void Transfer(TF& transfer)
    {
        transfer.SetVersion(3);
        NamedObject::Transfer(transfer);
        if constexpr (TF::IsReading())
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                TransferVersion1(transfer);
                return;
            }
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
    }

    // Sorts the container (stably) and rebuilds the name and id tables.
    void RebuildLookups();

    // "\\" becomes "/", ASCII upper case lower; then the file name without
    // extension and the file name when the name has no "/".
    Range FindContainerRange(const char* name) const;
    // A null type matches every class.
    Object* LoadAsset(const char* name, const TypeRecord* type);
    void LoadAssetWithSubAssets(const char* name, const TypeRecord* type, dynamic_array<Object*>& out);
    Object* GetMainAsset();
    bool FindPreloadRange(int32_t assetID, dynamic_array<int32_t>& out) const;
    const TypeRecord* GetStoredClass(int32_t assetID) const;
    void LoadObjectsWithDependencies(dynamic_array<int32_t>& ids);
    // The range's assets of the type (null: any) and, for those not loaded
    // yet, their preload ranges. Script objects are candidates whatever the
    // type; a single search stops at the first asset of the type.
    void CollectCandidates(Range range, const TypeRecord* type, bool single, dynamic_array<int32_t>& candidates,
                           dynamic_array<int32_t>& preload) const;

    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetBundleContainer m_Container;
    AssetInfo m_MainAsset;
    uint32_t m_RuntimeCompatibility;
    ConstantString m_AssetBundleName;
    std::vector<ConstantString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

    // Runtime state, handed over by the load operation.
    ArchiveStorageReader* m_ArchiveReader;
    std::string m_DataFolder;
    bool m_Cached;
    // The data folder is the converter's "mem:/" output, holding one use of
    // the in-memory file system.
    bool m_UsesMemoryFileSystem;

    static void RegisterClass();

private:
    struct Version1Entry
    {
        std::string first;
        PPtr<Object> second;
        static const char* GetTypeString() { return "pair"; }
        template <class TF> void Transfer(TF& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Align();
            transfer.Transfer(second, "second");
        }
    };
    struct Version1Container : std::vector<Version1Entry>
    {
    };
    friend struct SerializeTraits<Version1Container>;

    // The oldest layout: the container maps paths straight to assets.
    template <class TF> void TransferVersion1(TF& transfer);

    void LoadAssetsOfType(Range range, const TypeRecord* type, bool single, dynamic_array<Object*>& out);
    // The asset's slice of the preload table, bounded by the table's size.
    void AppendPreloadRange(const AssetInfo& info, dynamic_array<int32_t>& out) const;

    std::multimap<std::string, AssetInfo> m_StemTable;
    std::multimap<std::string, AssetInfo> m_FileNameTable;
    std::unordered_map<int32_t, const AssetInfo*> m_AssetTable;
    std::unordered_map<int32_t, const TypeRecord*> m_StoredClassTable;
    // Lookups by stem or file name answer ranges of this copy.
    mutable AssetBundleContainer m_ScratchRange;
};

// The native side of a managed AssetBundleRequest: the bundle, the candidate
// assets and two preload lists (the first is resolved before the
// candidates). Owned by its creator, which registers it with the manager
// while the managed request lives and sets `done` once the load finished.
struct AssetBundleRequestRecord
{
    int32_t bundleID = 0;
    const TypeRecord* type = nullptr; // null: any class
    dynamic_array<int32_t> candidates{kMemDynamicArray};
    dynamic_array<int32_t> preloads[2] = {dynamic_array<int32_t>(kMemDynamicArray),
                                          dynamic_array<int32_t>(kMemDynamicArray)};
    std::atomic<bool> done{false};

    // The loaded candidates of the type, in order; the first alone in
    // single mode. A request not done yet completes its preloads first.
    void GetLoadedAssets(dynamic_array<Object*>& out, bool single);
    Object* GetLoadedAsset();
};

// The registry of loaded bundles by name and of the scenes of streamed-scene
// bundles. Guarded by one reader-writer lock.
class AssetBundleManager
{
public:
    void RegisterBundle(AssetBundle* bundle);
    void UnregisterBundle(AssetBundle* bundle);
    AssetBundle* FindBundleByName(const char* name);

    // Adds the preload ranges of ids that live in the bundle or its
    // dependencies (recursively), then orders the ids by file and local id.
    // The lock is not recursive: `lockHeld` tells that the caller holds it.
    void CollectPreloadObjects(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                               dynamic_array<int32_t>& ids, bool lockHeld = false);
    // Adds each id not seen yet and, for one not loaded, the preload range of
    // the bundle that holds it, recursively through that bundle's
    // dependencies.
    void CollectDependencyObjects(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                  const dynamic_array<int32_t>& ids, std::set<int32_t>& seen, bool lockHeld);
    AssetBundle* FindBundleWithAsset(int32_t id, AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                     dynamic_array<int32_t>& out, bool lockHeld = false);
    // Completes a request's preload array under the read lock; a bundle no
    // longer loaded leaves it as it is, with a warning.
    void CompleteRequestPreloads(int32_t bundleID, dynamic_array<int32_t>& ids);
    bool FindSceneInBundles(const std::string& name, std::string& archivePath, std::string& scenePath);

    void Clear();

    // Requests by key (never 0). The first registration makes the unused-
    // asset collection ask CollectRequestObjects for its roots.
    uint32_t RegisterRequest(AssetBundleRequestRecord* request);
    void UnregisterRequest(uint32_t key);
    AssetBundleRequestRecord* FindRequest(uint32_t key);
    // Appends the preload ids of every done request, ascending, no repeats.
    void CollectRequestObjects(dynamic_array<int32_t>& out);

private:
    std::map<std::string, AssetBundle*> m_Names;
    std::unordered_map<std::string, AssetBundle*> m_ScenePaths;
    std::unordered_map<std::string, AssetBundle*> m_SceneNames;
    ReadWriteLock m_Lock;
    std::unordered_map<uint32_t, AssetBundleRequestRecord*> m_Requests;
    uint32_t m_NextRequestKey = 1;
};

AssetBundleManager& GetAssetBundleManager();

template <> struct SerializeTraits<AssetBundle::Version1Container>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef AssetBundle::Version1Entry value_type;
    static const char* GetTypeString() { return "map"; }
    static void Resize(AssetBundle::Version1Container& c, size_t n) { c.resize(n); }
};

template <class TF> void AssetBundle::TransferVersion1(TF& transfer)
{
    Version1Container container;
    PPtr<Object> mainAsset;
    transfer.Transfer(container, "m_Container");
    transfer.Transfer(mainAsset, "m_MainAsset");
    m_Container.clear();
    for (const Version1Entry& entry : container)
    {
        AssetBundleContainerEntry converted;
        converted.first = entry.first;
        converted.second.asset = entry.second;
        m_Container.push_back(converted);
    }
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}
