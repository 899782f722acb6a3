#pragma once

// The device's own files: LocalFileSystemPosix on the C library and POSIX,
// and LocalFileSystemiPhone, which answers the folder queries with the
// application folders and keeps flagged files out of device backups.
// The handle of an open entry is a C stream.

#include "Runtime/Files/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual std::string GetApplicationPath() = 0;
    virtual std::string GetApplicationContentsPath() = 0;
    virtual std::string GetManagedFolder() = 0;
    virtual std::string GetDataFolder() = 0;
    virtual std::string GetCachesFolder() = 0;
    virtual std::string GetLibraryFolder() = 0;
    virtual std::string GetUserConfigFolder() = 0;
    virtual std::string GetLastErrorText() = 0;
    virtual bool ReservedLocalTest() = 0;
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                 uint64_t* bytesWritten) override;
    bool Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, uint64_t offset, uint32_t origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool OwnsPath(const char*) override { return true; }
    std::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return path != nullptr && path[0] == '/'; }
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "Local"; }
    bool GetParentDirectory(const char* path, std::string& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlagBit2(FileEntry&) override { return false; }
    bool IsSymbolicLink(FileEntry& entry) override;
    FileDateTime GetLastModified(FileEntry& entry) override;
    bool IsFileLocked(FileEntry& entry) override;
    bool ReservedTest(FileEntry&) override { return false; }
    bool SetFileFlags(FileEntry&, uint32_t, uint32_t) override { return true; }
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool ResolveRealPath(FileEntry& entry, FileEntry& out) override;
    bool Lock(FileEntry& entry, uint32_t mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool CheckAccess(FileEntry& entry, uint32_t mode) override;
    bool Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t* reserved,
                   uint32_t flags) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override;
    std::string GetManagedFolder() override;
    std::string GetDataFolder() override;
    std::string GetCachesFolder() override;
    std::string GetLibraryFolder() override;
    std::string GetUserConfigFolder() override;
    std::string GetLastErrorText() override { return std::string(); }
    bool ReservedLocalTest() override { return false; }
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    const std::string& GetHomeFolder();

private:
    std::string m_HomeFolder;
};

// The iOS handler answers with the sandbox's bundle, library and caches
// folders (platform/ios). A test may pin any of them here; an empty field
// follows the sandbox again.
struct ApplicationFolders
{
    std::string bundle;
    std::string library;
    std::string caches;
};
void SetApplicationFolders(const ApplicationFolders& folders);

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    std::string GetApplicationPath() override;
    std::string GetApplicationContentsPath() override { return GetApplicationPath(); }
    std::string GetCachesFolder() override;
    std::string GetLibraryFolder() override;
    // Bits 0 and 3 keep a file out of device backups.
    bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
};

// The backup-exclusion attribute (the platform's, see
// platform/ios/BackupExclusion.h); a file system without extended attributes
// is not an error.
bool SetExcludedFromBackup(const char* path, bool excluded);
bool IsExcludedFromBackup(const char* path);
