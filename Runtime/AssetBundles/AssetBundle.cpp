/*
 * Turns a bundle's stored container into sorted and indexed lookups, loads assets through them and
 * keeps the registry that links bundles to each other. A transfer ends in RebuildLookups. A load
 * then finds a container range, collects candidates and their preload ids, lets the manager widen
 * and order those ids through the dependencies, resolves them and finally picks from the
 * candidates. The manager's maps hold plain bundle pointers, so a bundle leaves them when it is
 * cleaned up. One lock guards the maps, and it must not be taken twice by the same caller.
 */
#include "Runtime/AssetBundles/AssetBundle.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Strings/StringUtilities.h"

// Every transfer ends with the lookups rebuilt; reading starts from a
// compatibility of 0 so a stream without the field leaves 0.
#define ZZ_BUNDLE_REDIRECT(Backend, Reading)                                                                           \
    void AssetBundle::VirtualRedirectTransfer(Backend& transfer)                                                       \
    {                                                                                                                  \
        if (Reading)                                                                                                   \
            m_RuntimeCompatibility = 0;                                                                                \
        transfer.TransferRoot(*this, GetTypeRecord()->className);                                                      \
        RebuildLookups();                                                                                              \
    }
// The three reading backends reset m_RuntimeCompatibility; the others keep what the constructor
// (1) or an earlier read left there.
ZZ_BUNDLE_REDIRECT(StreamWriteTransfer, false)
ZZ_BUNDLE_REDIRECT(StreamReadTransfer, true)
ZZ_BUNDLE_REDIRECT(RemapReferencesTransfer, false)
ZZ_BUNDLE_REDIRECT(TypeTreeBuildTransfer, false)
ZZ_BUNDLE_REDIRECT(SwappedStreamReadTransfer, true)
ZZ_BUNDLE_REDIRECT(ConvertingReadTransfer, true)
#undef ZZ_BUNDLE_REDIRECT

namespace
{
// "Assets\UI\Icon.PNG" becomes "assets/ui/icon.png". The name must not be null, because a
// std::string is built from it.
std::string NormalizeKey(const char* name)
{
    std::string key(name);
    for (char& c : key)
        c = c == '\\' ? '/' : ToLowerAscii(c);
    return key;
}

bool IsLoaded(int32_t id)
{
    return FindObjectThreadSafe(id, 1) != nullptr;
}

// RebuildLookups sorts and FindContainerRange searches with this same order; with two different
// orders equal_range could miss keys that are present.
bool KeyLess(const AssetBundleContainerEntry& a, const AssetBundleContainerEntry& b)
{
    return a.first < b.first;
}

// The sizes are compared first, so "level1" can't match the start of "level10".
bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && StrNICmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

AssetBundle::AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(kMemDynamicArray), m_RuntimeCompatibility(1),
      m_IsStreamedSceneAssetBundle(false), m_ArchiveReader(nullptr), m_Cached(false), m_UsesMemoryFileSystem(false)
{
    SetHideFlags(61);
}

AssetBundle::~AssetBundle() {}

void AssetBundle::CleanupOnDestroy()
{
    // UnregisterBundle reads the bundle's name, so it runs before the base class cleans up. A
    // bundle that was never registered removes nothing.
    GetAssetBundleManager().UnregisterBundle(this);
    NamedObject::CleanupOnDestroy();
}

void AssetBundle::RegisterClass()
{
    RegisterObjectClass<AssetBundle, NamedObject>("AssetBundle", "", 142, false);
}

// m_AssetTable points into m_Container, so a later change to the container needs another call
// before an id is looked up. The tables are cleared first, which makes repeated calls harmless.
void AssetBundle::RebuildLookups()
{
    // Byte-wise key order, equal keys in stored order.
    std::stable_sort(m_Container.begin(), m_Container.end(), KeyLess);
    m_StemTable.clear();
    m_FileNameTable.clear();
    m_AssetTable.clear();
    m_StoredClassTable.clear();
    for (const AssetBundleContainerEntry& entry : m_Container)
    {
        std::string file = GetLastPathNameComponent(entry.first);
        // "assets/ui/icon.png" is filed under the stem "icon" and the file name "icon.png". Both
        // tables are multimaps, so equal file names from different folders all stay, in container
        // order.
        m_StemTable.emplace(DeletePathNameExtension(file), entry.second);
        m_FileNameTable.emplace(file, entry.second);
        // An asset stored under several paths ends up with the entry that sorts last, since each
        // assignment overwrites the one before.
        m_AssetTable[entry.second.asset.GetInstanceID()] = &entry.second;
    }
    PersistentManager* pm = GetPersistentManager();
    // Without a persistent manager the class table stays empty, and CollectCandidates then skips
    // every entry.
    if (pm == nullptr)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(m_AssetTable.size());
    for (const auto& asset : m_AssetTable)
        ids.push_back(asset.first);
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    // The loop below relies on one type per id, in the order of ids.
    pm->SerializedTypesOfObjects(ids.data(), ids.size(), types);
    for (size_t i = 0; i < ids.size(); ++i)
        m_StoredClassTable[ids[i]] = types[i];
}

AssetBundle::Range AssetBundle::FindContainerRange(const char* name) const
{
    std::string key = NormalizeKey(name);
    AssetBundleContainerEntry probe;
    probe.first = key;
    Range range = std::equal_range(m_Container.begin(), m_Container.end(), probe, KeyLess);
    // A full key wins over stems and file names. A name with "/" is taken as a path and never
    // tried as either of them, so an unknown path gives an empty range.
    if (range.first != range.second || key.find('/') != std::string::npos)
        return range;
    // Stems and file names keep their case: they are looked up as given
    // after the key's normalisation, which container keys already have.
    for (const std::multimap<std::string, AssetInfo>* table : {&m_StemTable, &m_FileNameTable})
    {
        auto found = table->equal_range(key);
        if (found.first == found.second)
            continue;
        // The answer points into m_ScratchRange, which this const method refills. It holds until
        // the next lookup by stem or file name, so a caller must use it up before then and must
        // not share the bundle between threads during lookups.
        m_ScratchRange.clear();
        for (auto it = found.first; it != found.second; ++it)
            m_ScratchRange.push_back(AssetBundleContainerEntry{it->first, it->second});
        return Range(m_ScratchRange.begin(), m_ScratchRange.end());
    }
    return range;
}

const TypeRecord* AssetBundle::GetStoredClass(int32_t assetID) const
{
    auto it = m_StoredClassTable.find(assetID);
    return it != m_StoredClassTable.end() ? it->second : nullptr;
}

// True means that the bundle holds the asset, even if its preload range is empty and nothing is
// appended.
bool AssetBundle::FindPreloadRange(int32_t assetID, dynamic_array<int32_t>& out) const
{
    auto it = m_AssetTable.find(assetID);
    if (it == m_AssetTable.end())
        return false;
    AppendPreloadRange(*it->second, out);
    return true;
}

void AssetBundle::AppendPreloadRange(const AssetInfo& info, dynamic_array<int32_t>& out) const
{
    for (int32_t i = 0; i < info.preloadSize; ++i)
    {
        // The 64-bit sum can't overflow for a large preloadIndex, and positions outside the table
        // are skipped. With preloadIndex 8, preloadSize 4 and a table of 10 entries, entries 8 and
        // 9 are appended.
        int64_t index = int64_t(info.preloadIndex) + i;
        if (index >= 0 && size_t(index) < m_PreloadTable.size())
            out.push_back(m_PreloadTable[size_t(index)].GetInstanceID());
    }
}

void AssetBundle::CollectCandidates(Range range, const TypeRecord* type, bool single, dynamic_array<int32_t>& candidates,
                                    dynamic_array<int32_t>& preload) const
{
    // A script object's class is known only once it is loaded: it is tried,
    // but never ends a single search.
    const TypeRecord* behaviour = TypeRegistry::FindTypeByName("MonoBehaviour");
    for (Iterator it = range.first; it != range.second; ++it)
    {
        int32_t id = it->second.asset.GetInstanceID();
        const TypeRecord* stored = GetStoredClass(id);
        // No stored class means the type can't be judged without loading, so the entry is passed
        // over.
        if (stored == nullptr)
            continue;
        bool script = behaviour != nullptr && stored == behaviour;
        bool matches = type == nullptr || IsDerivedFrom(stored, type);
        if (!matches && !script)
            continue;
        candidates.push_back(id);
        // An asset already loaded stays a candidate but asks for no preloading.
        if (!IsLoaded(id))
            AppendPreloadRange(it->second, preload);
        // For a single texture search over a script, a texture and another texture, the candidates
        // are the script and the first texture. LoadAssetsOfType rejects the script once its real
        // class is known.
        if (single && matches)
            break;
    }
}

void AssetBundle::LoadAssetsOfType(Range range, const TypeRecord* type, bool single, dynamic_array<Object*>& out)
{
    dynamic_array<int32_t> candidates(kMemTempAlloc);
    dynamic_array<int32_t> preload(kMemTempAlloc);
    CollectCandidates(range, type, single, candidates, preload);
    // Assets often share preload entries, and std::unique removes just adjacent repeats, so the
    // ids are sorted first.
    std::sort(preload.begin(), preload.end());
    preload.resize_uninitialized(size_t(std::unique(preload.begin(), preload.end()) - preload.begin()));
    LoadObjectsWithDependencies(preload);
    for (int32_t id : candidates)
    {
        // Resolved after the preload ids, so the objects a candidate needs are requested before
        // it. The class is tested again on the live object, because script candidates were
        // accepted without a match.
        Object* object = PPtr<Object>(id);
        if (object != nullptr && (type == nullptr || object->Is(type)))
        {
            out.push_back(object);
            if (single)
                break;
        }
    }
}

Object* AssetBundle::LoadAsset(const char* name, const TypeRecord* type)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    LoadAssetsOfType(FindContainerRange(name), type, true, found);
    return found.empty() ? nullptr : found[0];
}

void AssetBundle::LoadAssetWithSubAssets(const char* name, const TypeRecord* type, dynamic_array<Object*>& out)
{
    // No name means the whole container. An asset stored under two paths is then appended twice.
    // The test also keeps a null name away from NormalizeKey.
    if (name == nullptr || name[0] == 0)
        LoadAssetsOfType(Range(m_Container.begin(), m_Container.end()), type, false, out);
    else
        LoadAssetsOfType(FindContainerRange(name), type, false, out);
}

Object* AssetBundle::GetMainAsset()
{
    int32_t id = m_MainAsset.asset.GetInstanceID();
    if (IsLoaded(id))
        return PPtr<Object>(id);
    // With id 0 and an empty range the bundle has no main asset and nothing is loaded. A range
    // without an asset is still loaded, though the result is null.
    if (m_MainAsset.preloadSize != 0 || id != 0)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        AppendPreloadRange(m_MainAsset, ids);
        LoadObjectsWithDependencies(ids);
    }
    return id != 0 ? static_cast<Object*>(PPtr<Object>(id)) : nullptr;
}

void AssetBundle::LoadObjectsWithDependencies(dynamic_array<int32_t>& ids)
{
    // Replaces ids with the widened and ordered list. The manager may take its lock in this call,
    // so the caller must not hold it.
    GetAssetBundleManager().CollectPreloadObjects(this, m_Dependencies, ids);
    for (int32_t id : ids)
        (void)static_cast<Object*>(PPtr<Object>(id));
}

// ---------------------------------------------------------------------------

AssetBundleManager& GetAssetBundleManager()
{
    // Never deleted here, so bundles cleaned up late in the shutdown can still unregister.
    static AssetBundleManager* manager = new AssetBundleManager();
    return *manager;
}

void AssetBundleManager::RegisterBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        // A later bundle of the same name replaces the earlier one. Scene bundles don't reach this
        // line, so FindBundleByName won't find them.
        m_Names[bundle->m_AssetBundleName.c_str()] = bundle;
        return;
    }
    for (const AssetBundleContainerEntry& entry : bundle->m_Container)
    {
        // For scenes the first bundle keeps the path, unlike the names above. The short scene name
        // is added only along with a new path, and it too stays with its first bundle.
        auto inserted = m_ScenePaths.emplace(entry.first, bundle);
        if (inserted.second)
            m_SceneNames.emplace(DeletePathNameExtension(GetLastPathNameComponent(entry.first)), bundle);
        else if (inserted.first->second != bundle)
            LogWarningF("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.",
                        entry.first.c_str(), bundle->GetName(), inserted.first->second->GetName());
    }
}

// The entry is found by m_AssetBundleName, so the name must not change while the bundle is
// registered.
void AssetBundleManager::UnregisterBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    // Only entries that point at this bundle: an older bundle of the same
    // name must not take the live one's entry with it.
    auto named = m_Names.find(bundle->m_AssetBundleName.c_str());
    if (named != m_Names.end() && named->second == bundle)
        m_Names.erase(named);
    // The scene maps are keyed by path and name, so finding a bundle's entries takes a full walk
    // of both.
    for (auto it = m_ScenePaths.begin(); it != m_ScenePaths.end();)
        it = it->second == bundle ? m_ScenePaths.erase(it) : std::next(it);
    for (auto it = m_SceneNames.begin(); it != m_SceneNames.end();)
        it = it->second == bundle ? m_SceneNames.erase(it) : std::next(it);
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    // The lock covers the search, not the use of the returned pointer: the caller has to keep the
    // bundle alive.
    ReadWriteLock::AutoReadLock lock(m_Lock);
    auto it = m_Names.find(name);
    return it != m_Names.end() ? it->second : nullptr;
}

// Empties the maps without deleting the bundles. Registered requests stay.
void AssetBundleManager::Clear()
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Names.clear();
    m_ScenePaths.clear();
    m_SceneNames.clear();
}

AssetBundle* AssetBundleManager::FindBundleWithAsset(int32_t id, AssetBundle* bundle,
                                                     const std::vector<ConstantString>& dependencies,
                                                     dynamic_array<int32_t>& out, bool lockHeld)
{
    // The bundle itself is asked first and without the lock, as no registry map is read for it.
    if (bundle != nullptr && bundle->FindPreloadRange(id, out))
        return bundle;
    // The lock is not recursive: a caller that holds it says so.
    if (!lockHeld)
        m_Lock.ReadLock();
    AssetBundle* found = nullptr;
    for (const ConstantString& name : dependencies)
    {
        // Names are tried in list order and the first holder wins. A dependency that isn't
        // registered is skipped without a message.
        auto it = m_Names.find(name.c_str());
        if (it != m_Names.end() && it->second->FindPreloadRange(id, out))
        {
            found = it->second;
            break;
        }
    }
    if (!lockHeld)
        m_Lock.ReadUnlock();
    return found;
}

void AssetBundleManager::CollectDependencyObjects(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                                  const dynamic_array<int32_t>& ids, std::set<int32_t>& seen,
                                                  bool lockHeld)
{
    for (int32_t id : ids)
    {
        // The insert runs first, so a loaded id is still recorded in seen, but its range isn't
        // followed.
        if (!seen.insert(id).second || IsLoaded(id))
            continue;
        dynamic_array<int32_t> range(kMemTempAlloc);
        // Say none is loaded, id 5 in bundle A has the range 5, 9, and A depends on B, where 9 has
        // the range 9, 12. The recursion skips 5, finds 9 in B and adds 12, so seen ends as 5, 9,
        // 12. Each level searches with the owner's own dependencies.
        AssetBundle* owner = FindBundleWithAsset(id, bundle, dependencies, range, lockHeld);
        // Ids already seen are skipped, so a cycle of bundles ends.
        if (owner != nullptr && !range.empty())
            CollectDependencyObjects(owner, owner->m_Dependencies, range, seen, lockHeld);
    }
}

void AssetBundleManager::CollectPreloadObjects(AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                               dynamic_array<int32_t>& ids, bool lockHeld)
{
    if (ids.empty())
        return;
    // Without dependencies the ids are only reordered, not widened. Otherwise the set hands them
    // back without repeats.
    if (!dependencies.empty())
    {
        std::set<int32_t> seen;
        CollectDependencyObjects(bundle, dependencies, ids, seen, lockHeld);
        ids.clear();
        for (int32_t id : seen)
            ids.push_back(id);
    }
    // Scripts first, then file order.
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr)
        return;
    const TypeRecord* monoScript = TypeRegistry::FindTypeByName("MonoScript");
    std::vector<std::tuple<bool, int32_t, int64_t, int32_t>> entries;
    entries.reserve(ids.size());
    dynamic_array<const TypeRecord*> types(kMemTempAlloc);
    dynamic_array<FileAndLocalID> identifiers(kMemTempAlloc);
    pm->SerializedTypesOfObjects(ids.data(), ids.size(), types, identifiers);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // An id without a file sorts as file 0, local id 0.
        const FileAndLocalID& at = identifiers[i];
        int32_t fileIndex = at.fileIndex != -1 ? at.fileIndex : 0;
        int64_t localID = at.fileIndex != -1 ? at.localID : 0;
        // False sorts before true, so the negated test puts MonoScript objects first. A script in
        // file 2 thus precedes a texture in file 1. The id comes last in the tuple, where it
        // settles ties and travels with its sort key.
        entries.emplace_back(!(monoScript != nullptr && types[i] == monoScript), fileIndex, localID, ids[i]);
    }
    std::sort(entries.begin(), entries.end());
    for (size_t i = 0; i < entries.size(); ++i)
        ids[i] = std::get<3>(entries[i]);
}

bool AssetBundleManager::FindSceneInBundles(const std::string& name, std::string& archivePath, std::string& scenePath)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    AssetBundle* bundle = nullptr;
    if (name.find('/') == std::string::npos)
    {
        auto it = m_SceneNames.find(name);
        if (it != m_SceneNames.end())
        {
            // m_SceneNames gives just the bundle, so its container is searched for the full path.
            for (const AssetBundleContainerEntry& entry : it->second->m_Container)
                if (EqualsIgnoringCase(DeletePathNameExtension(GetLastPathNameComponent(entry.first)), name))
                {
                    bundle = it->second;
                    scenePath = entry.first;
                    break;
                }
        }
    }
    else
    {
        std::string key = name;
        // "Levels/One" becomes "Assets/Levels/One.zazav", while a prefix or suffix already there
        // in any case is kept. The 6 is the length of ".zazav".
        bool hasPrefix = BeginsWithCaseInsensitive(key.c_str(), "Assets/");
        bool hasSuffix = EndsWithCaseInsensitive(key.c_str(), key.size(), ".zazav", 6);
        if (!hasPrefix)
            key = "Assets/" + key;
        if (!hasSuffix)
            key += ".zazav";
        auto it = m_ScenePaths.find(key);
        if (it != m_ScenePaths.end())
        {
            bundle = it->second;
            scenePath = it->first;
        }
    }
    // scenePath may be set already when this returns false, so the outputs count only after true.
    // A bundle without a reader or without nodes is treated as not found.
    if (bundle == nullptr || bundle->m_ArchiveReader == nullptr || bundle->m_ArchiveReader->GetNodes().empty())
        return false;
    // The file name comes from the caller's spelling: "Assets/Levels/One.zazav" gives
    // "BuildPlayer-One" under the mount prefix.
    archivePath = AppendPathName("archive:/" + bundle->m_ArchiveReader->GetMountPrefix(),
                                 "BuildPlayer-" + DeletePathNameExtension(GetLastPathNameComponent(name)));
    return true;
}
