/*
 * Provides an open-file object and a set of operations on path strings, both built on FileEntry
 * and FileAccessor. File::Open creates an entry and an accessor on the heap, reads and writes go
 * through the accessor, and Release closes and frees both. A path operation such as GetFileLength
 * resolves the string through the file system, binds a temporary entry and asks that entry. The
 * whole-file helpers use a File of their own and close it before they return.
 */
#include "Runtime/Files/FileUtilities.h"

#include <cstring>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
// Retries come after the first attempt: up to five opens and 4 * 0.2 = 0.8 seconds of sleep.
constexpr int kOpenRetries = 4;
constexpr double kOpenRetrySleepSeconds = 0.2;
// 2^31 - 17 bytes is the largest text file accepted.
constexpr uint64_t kMaxTextFileLength = 2147483631ull;

// Strips `prefix` (when the path starts with it) and the '/' that follow.
std::string MakeRelative(const std::string& path, const std::string& prefix)
{
    if (prefix.empty())
        return path;
    return SkipPathPrefix(path.c_str(), prefix.c_str(), prefix.size(), true);
}
} // namespace

// ---- File ----

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0), m_Transferred(0), m_Flags(0) {}

// A close that fails here goes unreported; call Close to learn of it.
File::~File()
{
    if (m_Entry != nullptr || m_Accessor != nullptr)
        Release(false, nullptr);
}

const char* File::GetPath() const
{
    return m_Entry != nullptr ? m_Entry->CStr() : "";
}

// Each pointer is tested by itself, so either may be null. The order matters: the log line takes
// its path from the entry, and the lock is given back through it, so both come before the deletes.
void File::Release(bool logFailure, bool* closed)
{
    bool ok = true;
    if (m_Accessor != nullptr)
        ok = m_Accessor->Close();
    if (!ok && logFailure)
        LogErrorF("Closing file %s", GetPath());
    // A lock the entry still holds goes with it.
    if (m_Entry != nullptr && m_Entry->handle != nullptr)
        m_Entry->Lock(kFileLockRelease);
    DeleteObjectWithLabel(m_Accessor, kMemResource);
    DeleteObjectWithLabel(m_Entry, kMemResource);
    // Null pointers mark the File as closed, so the destructor will not release it twice.
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Flags = 0;
    if (closed != nullptr)
        *closed = ok;
}

bool File::Open(const std::string& path, uint32_t mode, int flags)
{
    std::string resolved = ResolveFileSystemPath(path);
    // Opening again drops the earlier file first, and a failure to close that one is not reported.
    if (m_Entry != nullptr || m_Accessor != nullptr)
        Release(false, nullptr);
    m_Position = 0;
    m_Transferred = 0;
    m_Flags = 0;
    m_Entry = NewWithLabel<FileEntry>(kMemResource, resolved.c_str());
    m_Accessor = NewWithLabel<FileAccessor>(kMemResource);
    bool opened = m_Accessor->Open(*m_Entry, mode, 0);
    for (int retry = 0; !opened && (flags & kFileFlagRetryOpen) != 0 && retry < kOpenRetries; ++retry)
    {
        ThreadSleep(kOpenRetrySleepSeconds);
        // Closes whatever the failed attempt may have left in the accessor before it is used
        // again.
        m_Accessor->Close();
        opened = m_Accessor->Open(*m_Entry, mode, 0);
    }
    if (!opened)
    {
        Release(false, nullptr);
        return false;
    }
    return true;
}

bool File::Close()
{
    if (m_Entry == nullptr && m_Accessor == nullptr)
        return true;
    bool closed = true;
    Release(true, &closed);
    return closed;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t length)
{
    if (!IsOpen())
        return 0;
    uint64_t n = 0;
    if (!m_Accessor->ReadAt(position, length, buffer, &n))
        n = 0;
    // Set even after a failure, where n is 0. A read of 50 bytes at 100 that yields 20 leaves 120.
    m_Position = position + n;
    return n;
}

uint64_t File::Read(void* buffer, uint64_t length)
{
    if (!IsOpen())
        return 0;
    uint64_t n = 0;
    if (!m_Accessor->Read(length, buffer, &n))
        n = 0;
    m_Transferred += n;
    return n;
}

bool File::Write(const void* buffer, uint64_t length)
{
    if (!IsOpen())
        return false;
    uint64_t n = 0;
    bool ok = m_Accessor->Write(length, buffer, &n);
    // Bytes of a partial write are counted too, though the answer is then false.
    m_Transferred += n;
    return ok && n == length;
}

uint64_t File::GetLength()
{
    return IsOpen() ? m_Accessor->Size() : 0;
}

bool File::Lock(uint32_t mode)
{
    if (!IsOpen())
        return false;
    // The entry takes its own descriptor for the lock, so unlocking never
    // closes the stream the accessor reads and writes.
    return m_Entry->Lock(mode);
}

// ---- operations ----

std::string ResolveFileSystemPath(const std::string& path)
{
    // Without a file system the path passes through unchanged.
    FileSystem* fs = GetFileSystem();
    return fs != nullptr ? fs->ToAbsolutePath(path.c_str()) : path;
}

bool IsAbsoluteFilePath(const std::string& path)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return !path.empty() && path[0] == '/';
    return fs->IsAbsolutePath(path.c_str());
}

bool IsDirectoryCreated(const std::string& path)
{
    FileEntry e(ResolveFileSystemPath(path).c_str());
    return e.IsDirectoryCreated();
}

bool FileExists(const std::string& path)
{
    FileEntry e(ResolveFileSystemPath(path).c_str());
    return e.Exists() && !e.IsDirectory();
}

bool PathExists(const std::string& path)
{
    // Tested before resolving, so an empty path answers false whatever it would resolve to.
    if (path.empty())
        return false;
    FileEntry e(ResolveFileSystemPath(path).c_str());
    return e.Exists();
}

uint64_t GetFileLength(const std::string& path)
{
    FileEntry e(ResolveFileSystemPath(path).c_str());
    return e.Size();
}

bool ReadTextFile(std::string& out, const std::string& path)
{
    out.clear();
    File f;
    if (!f.Open(path, kFileOpenRead))
        return false;
    uint64_t length = f.GetLength();
    if (length > kMaxTextFileLength)
    {
        f.Close();
        return false;
    }
    out.resize(size_t(length));
    // An empty file skips the read; n and length are both 0, which counts as success. A short read
    // fails and leaves out empty.
    uint64_t n = length != 0 ? f.Read(&out[0], length) : 0;
    f.Close();
    if (n != length)
    {
        out.clear();
        return false;
    }
    return true;
}

bool WriteBytesToFile(const void* bytes, size_t length, const std::string& path)
{
    File f;
    if (!f.Open(path, kFileOpenWrite))
        return false;
    bool ok = f.Write(bytes, length);
    // Close stands first so that it runs, and can log its own failure, even when the write failed.
    return f.Close() && ok;
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t offset, uint64_t length)
{
    File f;
    if (!f.Open(path, kFileOpenRead))
        return false;
    // A range past the end of the file yields fewer bytes and so false, though the buffer may be
    // partly filled.
    uint64_t n = f.ReadAt(offset, buffer, length);
    f.Close();
    return n == length;
}

bool CreateDirectory(const std::string& path)
{
    std::string resolved = ResolveFileSystemPath(path);
    FileEntry e(resolved.c_str());
    // A folder already there counts as success, a file of that name as failure.
    if (e.Exists())
        return e.IsDirectory();
    if (e.CreateDirectory())
        return true;
    FileSystem* fs = GetFileSystem();
    std::string error = fs != nullptr ? fs->GetLastErrorText() : std::string();
    std::string current = fs != nullptr ? fs->GetCurrentDirectory() : std::string();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", resolved.c_str(), error.c_str(),
                 current.c_str());
    return false;
}

namespace
{
bool SameFileSystem(const std::string& a, const std::string& b)
{
    FileSystem* fs = GetFileSystem();
    return fs == nullptr || fs->FindHandler(a.c_str()) == fs->FindHandler(b.c_str());
}
} // namespace

// Creates missing parents first. For "/a/b/c" with only "/a" there, the calls climb to "/a", which
// exists, and then create "/a/b" and "/a/b/c" on the way back. A parent equal to the path itself
// ends the climb.
bool CreateDirectoryRecursive(const std::string& path)
{
    std::string resolved = ResolveFileSystemPath(path);
    if (resolved.empty())
        return false;
    if (IsDirectoryCreated(resolved))
        return true;
    std::string parent = DeleteLastPathNameComponent(resolved);
    // The walk up stops at the root of the path's own file system: the
    // parent of "mem:/a" is no folder of the disk's ("mem:" under the
    // current folder), nor is that of any other mounted handler's root.
    if (!parent.empty() && parent != resolved && SameFileSystem(resolved, ResolveFileSystemPath(parent)) &&
        !CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(resolved);
}

bool DeleteFile(const std::string& path)
{
    FileEntry e(ResolveFileSystemPath(path).c_str());
    // Recursive, so a folder goes with its contents.
    return e.Delete(true);
}

bool IsFileLocked(const std::string& path)
{
    FileEntry e(ResolveFileSystemPath(path).c_str());
    if (!e.Exists())
        return false;
    return e.IsFileLocked();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags)
{
    FileEntry e(ResolveFileSystemPath(path).c_str());
    return e.SetFileFlags(mask, flags);
}

// Lists one level and adds to out without clearing it; the set sorts the names and merges equal
// ones.
bool GetFolderContents(const std::string& path, std::set<std::string>& out, int naming, const std::string& basePath)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return false;
    std::string resolved = ResolveFileSystemPath(path);
    DirectoryEntries entries(kMemTempAlloc);
    if (!fs->Enumerate(resolved.c_str(), entries, false, 0))
        return false;
    std::string prefix;
    if (naming == kFolderContentsRelativeToCurrentDirectory)
        prefix = fs->GetCurrentDirectory();
    else if (naming == kFolderContentsRelativeToBase)
        prefix = basePath;
    // With base "/a", the entry "/a/b.txt" becomes "b.txt". The base is used as given, not
    // resolved.
    for (const DirectoryEntry& entry : entries)
    {
        std::string full = entry.path;
        std::string last = GetLastPathNameComponent(full);
        if (last == "." || last == "..")
            continue;
        out.insert(naming == kFolderContentsFullPath ? full : MakeRelative(full, prefix));
    }
    return true;
}

// Passes on the file system's answer, or an empty string when there is no file system.
std::string SetCurrentDirectory(const std::string& path)
{
    FileSystem* fs = GetFileSystem();
    return fs != nullptr ? fs->SetCurrentDirectory(path.c_str()) : std::string();
}
