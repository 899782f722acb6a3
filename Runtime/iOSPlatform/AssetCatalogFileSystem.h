#pragma once

// The asset catalog's data assets as read-only files: a path made of the
// root ("res:") and an asset name opens the data asset of that name. Reads,
// seeks, size and existence work; every write or directory operation is
// refused. Main thread only, as the platform asset is.

#include <string>

#include "Runtime/Files/FileSystemHandler.h"

class AssetCatalogFileSystemHandler final : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* root);
    ~AssetCatalogFileSystemHandler() override;

    bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, uint64_t offset, uint32_t origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char* path) override;
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return OwnsPath(path); }
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override { return "AssetCatalog"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Lock(FileEntry&, uint32_t) override { return true; }
    bool CheckAccess(FileEntry& entry, uint32_t mode) override;
    bool Enumerate(FileEntry&, DirectoryEntries&, bool, uint32_t*, uint32_t) override { return false; }
    bool Exists(FileEntry& entry) override;

    const std::string& Root() const { return m_Root; }

private:
    std::string m_Root;
};

// The asset name of a path: past the common run of path and root, past
// every "/" after it ("res:a", "res:/a", "res:///a" all name "a").
std::string AssetCatalogAssetName(const char* path, const std::string& root);
