#pragma once

// One-call file operations over the mounted file-system handlers, and the
// File record: an open file with a retrying open and a logged close. Every
// path is first resolved (ResolveFileSystemPath) and then handed to the
// handler that owns it. Nothing throws; failures answer false, 0 or empty.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

struct FileEntry;
class FileAccessor;

enum FileFlags : int
{
    kFileFlagNone = 0,
    kFileFlagRetryOpen = 2, // retry a failed open 4 more times, 0.2 s apart
};

class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // mode: kFileOpenRead, kFileOpenWrite, ... (FileSystemHandler.h).
    bool Open(const std::string& path, uint32_t mode, int flags = kFileFlagNone);
    // Logs "Closing file <path>" when the handler fails to close it.
    bool Close();
    // Positional read; the position field becomes position + bytes read.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t length);
    // Sequential read and write; both add to the transferred count.
    uint64_t Read(void* buffer, uint64_t length);
    bool Write(const void* buffer, uint64_t length);
    uint64_t GetLength();
    // An advisory lock through the handler (kFileLockShared, kFileLockExclusive;
    // kFileLockRelease unlocks); never blocks.
    bool Lock(uint32_t mode);
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    uint64_t GetPosition() const { return m_Position; }
    uint64_t GetTransferred() const { return m_Transferred; }
    const char* GetPath() const;

private:
    void Release(bool logFailure, bool* closed);

    FileEntry* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    uint64_t m_Transferred;
    uint32_t m_Flags;
};

// The path unchanged when a mounted handler claims it, else the local file
// system's absolute form.
std::string ResolveFileSystemPath(const std::string& path);
bool IsAbsoluteFilePath(const std::string& path);
bool IsDirectoryCreated(const std::string& path);
bool FileExists(const std::string& path);
bool PathExists(const std::string& path);
uint64_t GetFileLength(const std::string& path);

// The whole file; false (and an empty text) unless every byte was read.
bool ReadTextFile(std::string& out, const std::string& path);
bool WriteBytesToFile(const void* bytes, size_t length, const std::string& path);
// True only when all `length` bytes at the offset were read.
bool ReadFromFile(const std::string& path, void* buffer, uint64_t offset, uint64_t length);

// An existing path answers whether it is a directory; a new one is created
// (mode 0755). A failure prints
// "CreateDirectory '%s' failed: %s (current dir: %s)\n" to the console.
bool CreateDirectory(const std::string& path);
// Creates the path and every missing parent.
bool CreateDirectoryRecursive(const std::string& path);
// The file, or the directory with everything in it.
bool DeleteFile(const std::string& path);
bool IsFileLocked(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags);

enum FolderContentsNaming : int
{
    kFolderContentsRelativeToCurrentDirectory = 0,
    kFolderContentsRelativeToBase = 1,
    kFolderContentsFullPath = 2,
};
// The entries of a folder (not recursive, hidden ones included), ordered
// bytewise. False when the folder cannot be listed.
bool GetFolderContents(const std::string& path, std::set<std::string>& out, int naming,
                       const std::string& basePath = std::string());

// Answers the previous current directory.
std::string SetCurrentDirectory(const std::string& path);
