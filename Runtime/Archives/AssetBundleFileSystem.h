#pragma once

// The handler that claims "archive:/" paths for loaded asset bundles. It
// serves nothing itself: a bound entry is handed to the archive file system
// that holds every loaded bundle's reader (after an optional redirect). It
// is in the registry's mounted list exactly while bundles are loaded.
//
// AddArchive and RemoveArchive are serialised by the asset-bundle code.

#include <string>

#include "Runtime/Files/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* mountPoint);
    ~AssetBundleFileSystem() override;

    // The reader stays owned by the caller; its nodes become reachable under
    // the mount point, the reader's mount prefix and the node path.
    bool AddArchive(ArchiveStorageReader* reader);
    void RemoveArchive(ArchiveStorageReader* reader);

    bool IsRegistered() const { return m_Registered; }
    ArchiveFileSystem* GetArchiveFileSystem() { return m_ArchiveFileSystem; }
    const std::string& GetMountPoint() const { return m_MountPoint; }

    bool Open(FileEntry&, uint32_t, uint32_t) override { return false; }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, uint64_t, uint32_t) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override { return 0; }

    bool OwnsPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Enumerate(FileEntry&, DirectoryEntries&, bool, uint32_t*, uint32_t) override { return false; }
    bool Exists(FileEntry&) override { return false; }

private:
    void UnregisterIfUnused();

    struct Redirects;
    Redirects* m_Redirects;
    ArchiveFileSystem* m_ArchiveFileSystem;
    std::string m_MountPoint;
    bool m_Registered;
};

// The process's instance, created with "archive:/" on first use.
AssetBundleFileSystem* GetAssetBundleFileSystem();
// The module's clean-up (run at shutdown; tests call it to start afresh).
void DestroyAssetBundleFileSystem();
