/*
 * Routes "archive:/" paths to the archives of loaded asset bundles. One instance, created on first
 * use, mounts itself in the file system registry when an archive is added and unmounts again once
 * neither archives nor redirects remain; m_Registered records which state it is in. BindEntry does
 * no I/O of its own: it passes the entry on to the handler of a redirect's target, to the inner
 * archive file system, or to the local file system.
 */
#include "Runtime/Archives/AssetBundleFileSystem.h"

#include <cstring>
#include <google/dense_hash_map>

#include "Runtime/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Nothing adds a redirect yet, so the table stays empty; BindEntry reads it
// without a lock for that reason.
struct AssetBundleFileSystem::Redirects
{
    google::dense_hash_map<std::string, std::string> map;
    Redirects()
    {
        // dense_hash_map needs its empty key before any lookup or insert, and its deleted key
        // before any erase. Neither string can then be used as a real key.
        map.set_empty_key(std::string());
        map.set_deleted_key("<>");
    }
};

namespace
{
AssetBundleFileSystem* g_Instance = nullptr;

void CleanupAssetBundleFileSystem(void*)
{
    DestroyAssetBundleFileSystem();
}

RegisterInitializeCleanup g_Register(nullptr, &CleanupAssetBundleFileSystem, 0);

// A null path never matches. The comparison is case-sensitive and covers the whole prefix, so
// "archive:" alone does not match "archive:/".
bool StartsWith(const char* path, const std::string& prefix)
{
    return path != nullptr && std::strncmp(path, prefix.c_str(), prefix.size()) == 0;
}

// The path after the mount point (when it starts with it) and after every
// '/' that follows.
const char* BundleKey(const char* path, const std::string& mountPoint)
{
    const char* p = StartsWith(path, mountPoint) ? path + mountPoint.size() : path;
    while (*p == '/')
        ++p;
    return p;
}
} // namespace

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    if (g_Instance == nullptr)
        g_Instance = NewWithLabel<AssetBundleFileSystem>(kMemFile, "archive:/");
    return g_Instance;
}

void DestroyAssetBundleFileSystem()
{
    // Still mounted (bundles never unloaded): leave no dangling handler in
    // the registry's list.
    if (g_Instance != nullptr && g_Instance->IsRegistered() && GetFileSystem() != nullptr)
        GetFileSystem()->Unmount(g_Instance);
    DeleteObjectWithLabel(g_Instance, kMemFile);
    g_Instance = nullptr;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* mountPoint)
    : m_Redirects(NewWithLabel<Redirects>(kMemFile)), m_ArchiveFileSystem(nullptr), m_MountPoint(mountPoint),
      m_Registered(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    DeleteObjectWithLabel(m_ArchiveFileSystem, kMemFile);
    DeleteObjectWithLabel(m_Redirects, kMemFile);
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    // Mounted once however many archives follow. If the reader is then refused and no other
    // archive is held, UnregisterIfUnused takes the mount back.
    if (!m_Registered)
    {
        GetFileSystem()->Mount(this);
        m_Registered = true;
    }
    if (m_ArchiveFileSystem == nullptr)
        m_ArchiveFileSystem = NewWithLabel<ArchiveFileSystem>(kMemFile, m_MountPoint.c_str());
    bool added = m_ArchiveFileSystem->AddReader(reader);
    if (!added)
        UnregisterIfUnused();
    return added;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader)
{
    if (m_ArchiveFileSystem == nullptr)
        return;
    m_ArchiveFileSystem->RemoveReader(reader);
    UnregisterIfUnused();
}

void AssetBundleFileSystem::UnregisterIfUnused()
{
    if (m_Registered && m_Redirects->map.empty() && m_ArchiveFileSystem != nullptr &&
        !m_ArchiveFileSystem->HasArchives())
    {
        GetFileSystem()->Unmount(this);
        m_Registered = false;
    }
}

bool AssetBundleFileSystem::OwnsPath(const char* path)
{
    return StartsWith(path, m_MountPoint);
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path)
{
    return StartsWith(path, m_MountPoint);
}

std::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    if (StartsWith(path, m_MountPoint))
        return path;
    // The mount point ends with '/': join with exactly one.
    const char* p = path != nullptr ? path : "";
    while (*p == '/')
        ++p;
    return m_MountPoint + p;
}

void AssetBundleFileSystem::BindEntry(FileEntry& entry)
{
    const char* key = BundleKey(entry.path, m_MountPoint);
    // The stripped key serves only this lookup; without a redirect the entry goes on with its path
    // unchanged.
    auto it = m_Redirects->map.find(key);
    if (it != m_Redirects->map.end())
    {
        std::strncpy(entry.path, it->second.c_str(), kFileEntryPathSize - 1);
        entry.path[kFileEntryPathSize - 1] = 0;
        GetFileSystem()->FindHandler(entry.path)->BindEntry(entry);
        return;
    }
    if (m_ArchiveFileSystem != nullptr)
        m_ArchiveFileSystem->BindEntry(entry);
    else
        GetFileSystem()->GetLocalFileSystem()->BindEntry(entry);
}
