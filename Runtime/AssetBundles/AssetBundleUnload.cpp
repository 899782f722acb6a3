/*
 * Takes a loaded asset bundle apart in dependency order. The bundle leaves the manager first, then
 * the objects from its serialized files are destroyed if asked, then the bundle itself, its
 * streams, its archive and lastly the folder its load made. What the later steps need is copied
 * out of the bundle beforehand, because it no longer exists by then.
 */
#include <set>
#include <string>
#include <vector>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/CacheInternal.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    GetAssetBundleManager().UnregisterBundle(bundle);
    ArchiveStorageReader* reader = bundle->m_ArchiveReader;
    if (reader == nullptr)
    {
        LogErrorF("Resource file has already been unloaded.");
        return;
    }
    // A null reader marks the bundle as unloaded, which is what the check above reports on a
    // repeated call.
    bundle->m_ArchiveReader = nullptr;
    std::string folder = bundle->m_DataFolder;
    bool cached = bundle->m_Cached;
    bool memoryFolder = bundle->m_UsesMemoryFileSystem;
    bundle->m_DataFolder.clear();
    bundle->m_UsesMemoryFileSystem = false;

    std::vector<std::string> paths;
    const std::vector<ArchiveNode>& nodes = reader->GetNodes();
    if (!nodes.empty())
    {
        // The root is worked out once from the first node and used for the paths of all the
        // others.
        std::string root = GetArchiveRootPath(nodes[0].path);
        for (const ArchiveNode& node : nodes)
            if ((node.flags & kNodeHoldsSerializedFile) != 0)
                paths.push_back(AppendPathName(root, node.path));
    }
    PersistentManager* pm = GetPersistentManager();
    int32_t bundleID = bundle->GetInstanceID();
    for (const std::string& path : paths)
    {
        if (unloadAllLoadedObjects)
        {
            std::set<int32_t> ids;
            pm->CollectLoadedObjectsOfFile(path, ids);
            for (int32_t id : ids)
            {
                // The bundle itself goes last, after its files' ids are dropped.
                if (id == bundleID)
                    continue;
                // Each id is looked up again just before use, since destroying one object may
                // already have taken another with it.
                if (Object* object = FindObjectThreadSafe(id, 1))
                    DestroySingleObject(object);
            }
        }
        pm->ForgetInstanceIDsOfFile(path);
    }
    DestroySingleObject(bundle);
    // The streams are closed while the archive is still mounted; the reader's own reference goes
    // after that.
    for (const std::string& path : paths)
        pm->UnloadStream(path, true);
    GetAssetBundleFileSystem()->RemoveArchive(reader);
    reader->Release();

    // Only what the load itself made is removed: a cached folder is handed
    // back to the cache, a converter's "mem:/" folder deleted with its use of
    // the in-memory file system. A bundle read in place owns no file.
    if (folder.empty())
        return;
    if (cached)
        GetCachingManager().MarkUnused(folder);
    else if (memoryFolder)
    {
        DeleteFileOrDirectory(folder);
        GetFileSystem()->ReleaseMemoryFileSystem();
    }
}
