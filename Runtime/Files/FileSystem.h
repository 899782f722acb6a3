#pragma once

// The file-system registry: knows every handler of the process and answers
// which one owns a path. Mounted handlers are asked last-mounted first; paths
// nobody claims go to the root handler (the local file system, or the chain
// that puts the player data archive in front of it).

#include <cstdint>
#include <string>

#include "Runtime/Files/FileSystemHandler.h"

class LocalFileSystemHandler;
class MemoryFileSystem;
class HandlerChain;
class Mutex;

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Never null.
    FileSystemHandler* FindHandler(const char* path);
    bool Mount(FileSystemHandler* handler);
    bool Unmount(FileSystemHandler* handler);

    MemoryFileSystem* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

    std::string ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);
    bool Delete(const char* path, bool recursive);
    bool Enumerate(const char* path, DirectoryEntries& list, bool recursive, uint32_t flags);

    // Answers the previous current folder.
    std::string SetCurrentDirectory(const char* path);
    std::string GetCurrentDirectory();

    LocalFileSystemHandler* GetLocalFileSystem() { return m_Local; }
    FileSystemHandler* GetRootHandler() { return m_Root; }
    std::string GetApplicationContentsPath();
    std::string GetLastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    // The player data archive (see MountPlayerDataArchive in the archives
    // module, which sits above this one). Both are owned from here on; the
    // chain becomes the root handler. Start-up only.
    bool HasPlayerDataArchive() const { return m_DataArchive != nullptr; }
    FileSystemHandler* GetPlayerDataArchive() { return m_DataArchive; }
    void InstallPlayerDataArchive(FileSystemHandler* archive, HandlerChain* chain);

private:
    struct LockState;
    FileSystemHandler* m_Root;
    LocalFileSystemHandler* m_Local;
    FileSystemHandler* m_DataArchive;
    HandlerChain* m_DataChain;
    MemoryFileSystem* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_Mounted;
    LockState* m_Lock;
    Mutex* m_MemoryUsersMutex;
    int32_t m_MemoryUsers;
};

FileSystem* GetFileSystem();
void CreateFileSystem();
void DestroyFileSystem();

// The process-wide current folder (1040 chars) that makes relative local
// paths absolute.
const char* GetCurrentDirectoryBuffer();
