#pragma once

// The virtual file system's contract: FileEntry (a path bound to the handler
// that owns it), the byte-I/O interface of a handler, the path operations of
// a file-system handler, open file objects (IFile) and the open-file object
// the rest of the engine uses (FileAccessor).
//
// Handlers outlive every entry bound to them. No operation throws or logs at
// this level; failures answer false (or 0) and leave a FileError in the entry.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Utilities/NonCopyable.h"

class FileSystemHandler;
class FileAccessorHandler;
class FileAccessor;

enum FileError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorDifferentDevice = 10, // also: different handler or adapter
    kFileErrorOther = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : uint32_t
{
    kFileOpenRead = 0,      // "rb"
    kFileOpenWrite = 1,     // "wb"
    kFileOpenReadWrite = 2, // "r+b", created with "w+b" when missing
    kFileOpenAppend = 3,    // "ab"
};

enum FileSeekOrigin : uint32_t
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3,
};

enum FileLockMode : uint32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockRelease = 8,
};

// Enumeration filters: a found file is dropped when its bit matches.
enum FileEnumerateFlags : uint32_t
{
    kEnumerateSkipHiddenFiles = 2,
    kEnumerateSkipHiddenFolders = 4,
    kEnumerateSkipVisibleFiles = 8,
    kEnumerateSkipVisibleFolders = 16,
    kEnumerateSkipJunk = 32,     // ".*", "cvs" (any case), "*~"
    kEnumerateSkipTempFiles = 64, // files "*.tmp" (any case)
};

// bits 0-15: bits 32-47 of a second count; bits 32-63: its low 32 bits.
typedef uint64_t FileDateTime;
FileDateTime FileDateTimeFromSeconds(uint64_t seconds);

constexpr size_t kFileEntryPathSize = 1040;

struct FileEntry
{
    char path[kFileEntryPathSize];
    FileSystemHandler* handler;
    FileAccessorHandler* adapter;
    void* handle;
    int32_t error;

    FileEntry();
    explicit FileEntry(const char* p);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Releases the old binding, then binds the path through the registry.
    void Assign(const char* p);
    // Empty path, unbound; the old handler's binding is released.
    void Clear();

    const char* CStr() const { return path; }
    const char* GetFileName() const;
    bool IsBound() const { return handler != nullptr || adapter != nullptr; }

    bool Exists();
    bool IsDirectory();
    bool IsDirectoryCreated();
    bool CreateDirectory();
    bool CreateFile();
    bool Delete(bool recursive);
    bool SetFileFlags(uint32_t mask, uint32_t value);
    bool IsFileLocked();
    uint64_t Size();
    // On success an accessor given here takes over the open handle.
    bool Lock(uint32_t mode, FileAccessor* accessor = nullptr);

private:
    void CopyFrom(const FileEntry& other);
};

struct DirectoryEntry
{
    char path[kFileEntryPathSize];
    FileDateTime lastModified;
    uint8_t isDirectory;
    uint8_t isSymbolicLink;
    uint8_t isHidden;
};

typedef dynamic_array<DirectoryEntry> DirectoryEntries;

// Applies the enumeration filters to one found file.
bool IsDroppedByEnumerateFlags(const char* name, bool isDirectory, uint32_t flags);

struct FileReservedRecord
{
    uint8_t bytes[16];
};

class FileAccessorHandler : public NonCopyable
{
public:
    virtual ~FileAccessorHandler();
    virtual bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                         uint64_t* bytesWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, uint64_t offset, uint32_t origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntry& entry) = 0;
    // The length bytes at position of an open file, where the file already
    // holds them in memory and keeps them in place while it is open; null
    // otherwise (or when the file does not hold all of them). Counts as a
    // read of them. Lets a reader decode straight from the file's memory.
    virtual const void* BytesInPlace(FileEntry& entry, uint64_t position, uint64_t length);
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool OwnsPath(const char* path) = 0;
    virtual std::string ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void BindEntry(FileEntry& entry) = 0;
    virtual void ReleaseEntry(FileEntry& entry) = 0;
    virtual const char* GetName() = 0;
    virtual bool GetParentDirectory(const char* path, std::string& out);
    virtual const char* GetFileName(const char* path);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool TestFlagBit2(FileEntry& entry);
    virtual bool IsSymbolicLink(FileEntry& entry);
    virtual FileDateTime GetLastModified(FileEntry& entry);
    virtual bool IsFileLocked(FileEntry& entry);
    virtual bool ReservedTest(FileEntry& entry);
    virtual bool SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t value);
    virtual bool CreateFile(FileEntry& entry);
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    virtual bool DeleteRecursive(FileEntry& entry);
    virtual bool ResolveRealPath(FileEntry& entry, FileEntry& out);
    virtual bool Lock(FileEntry& entry, uint32_t mode);
    virtual bool Copy(FileEntry& from, FileEntry& to);
    virtual bool Move(FileEntry& from, FileEntry& to);
    virtual FileReservedRecord ReservedRecord(FileEntry& entry);
    virtual bool CheckAccess(FileEntry& entry, uint32_t mode);
    virtual bool Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t* reserved,
                           uint32_t flags) = 0;
    virtual bool Touch(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
    virtual void* ReservedPointer(FileEntry& entry);
};

// An open file object (archive nodes, memory files).
class IFile : public NonCopyable
{
public:
    virtual ~IFile();
    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t length, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t length, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t length, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Seek(uint64_t offset, uint32_t origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool ReservedCheck() { return true; }
};

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // The entry must be bound.
    bool Open(const FileEntry& entry, uint32_t mode, uint32_t flags = 0);
    bool OpenPath(const char* path, uint32_t mode, uint32_t flags = 0);
    bool Close();

    uint64_t Size();
    bool Read(uint64_t length, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t length, const void* data, uint64_t* bytesWritten);
    bool ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead);
    bool WriteAt(uint64_t position, uint64_t length, const void* data, uint64_t* bytesWritten);
    uint64_t Position();
    bool Seek(uint64_t offset, uint32_t origin);
    bool SetLength(uint64_t length);
    const void* BytesInPlace(uint64_t position, uint64_t length);

    FileEntry entry;
    bool opened;
};

// Copies one file's bytes through two accessors (source mode 0, target mode
// 1) with one buffer of at most 64 KiB.
bool CopyFileThroughAccessors(const FileEntry& from, const FileEntry& to);
