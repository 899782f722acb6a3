/*
 * Keeps the list of mounted handlers and passes path operations on to the handler that owns the
 * path. The read-write lock covers the list, not the use of a handler: FindHandler releases it
 * before returning, so a handler must outlive the entries bound to it even after Unmount. The
 * memory file system is mounted only while it has users, counted under a separate mutex.
 */
#include "Runtime/Files/FileSystem.h"

#include <cstring>

#include "Runtime/Files/FileSystemHandlerChain.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"

static FileSystem* gFileSystem = nullptr;
static char gCurrentDirectory[kFileEntryPathSize];

// Readers never block each other; Mount and Unmount write.
struct FileSystem::LockState
{
    ReadWriteLock lock;
};

FileSystem* GetFileSystem()
{
    return gFileSystem;
}

void CreateFileSystem()
{
    if (gFileSystem == nullptr)
        gFileSystem = NewWithLabel<FileSystem>(kMemFile);
}

void DestroyFileSystem()
{
    FileSystem* fs = gFileSystem;
    // Cleared before the delete, so code that runs during destruction gets null from
    // GetFileSystem, not a half-destroyed registry.
    gFileSystem = nullptr;
    DeleteObjectWithLabel(fs, kMemFile);
}

const char* GetCurrentDirectoryBuffer()
{
    return gCurrentDirectory;
}

FileSystem::FileSystem()
    : m_Root(nullptr), m_Local(nullptr), m_DataArchive(nullptr), m_DataChain(nullptr), m_MemoryFileSystem(nullptr),
      m_Mounted(kMemFile), m_MemoryUsers(0)
{
    m_Lock = NewWithLabel<LockState>(kMemFile);
    m_MemoryUsersMutex = NewWithLabel<Mutex>(kMemFile);
    m_Local = NewWithLabel<LocalFileSystemiPhone>(kMemFile);
    m_Root = m_Local;
    // Created but not mounted; FindHandler does not consider it until AcquireMemoryFileSystem is
    // called.
    m_MemoryFileSystem = NewWithLabel<MemoryFileSystem>(kMemFile, "mem:/");
}

// The chain goes before the archive and the local handler it leads to, and the locks go last.
// Mounted handlers are not deleted here: they stay with whoever mounted them.
FileSystem::~FileSystem()
{
    DeleteObjectWithLabel(m_MemoryFileSystem, kMemFile);
    DeleteObjectWithLabel(m_DataChain, kMemFile);
    DeleteObjectWithLabel(m_DataArchive, kMemFile);
    DeleteObjectWithLabel(m_Local, kMemFile);
    DeleteObjectWithLabel(m_MemoryUsersMutex, kMemFile);
    DeleteObjectWithLabel(m_Lock, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadWriteLock::AutoReadLock lock(m_Lock->lock);
    // Counts down with an unsigned index: size 3 visits 2, 1, 0, and an empty list skips the loop.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->OwnsPath(path))
            return m_Mounted[i];
    return m_Root;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_Lock->lock);
    // A handler is listed at most once, so a single Unmount removes it completely.
    for (FileSystemHandler* h : m_Mounted)
        if (h == handler)
            return false;
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock->lock);
    for (FileSystemHandler** it = m_Mounted.begin(); it != m_Mounted.end(); ++it)
        if (*it == handler)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            m_Mounted.erase(it);
            return true;
        }
    return false;
}

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(*m_MemoryUsersMutex);
    // Tests the count before raising it: the first user sees 0 and mounts, the second sees 1 and
    // does not. Mount takes the list lock while this mutex is held, so the order is mutex first,
    // then list lock.
    if (m_MemoryUsers++ <= 0)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(*m_MemoryUsersMutex);
    // The last user sees 1 and unmounts; with two users the first release sees 2 and leaves it
    // mounted. Each release must match one acquire. The object itself lives on until the registry
    // is destroyed.
    if (m_MemoryUsers-- == 1)
        Unmount(m_MemoryFileSystem);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_Lock->lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolutePath(path))
                return true;
    }
    return m_Local->IsAbsolutePath(path);
}

std::string FileSystem::ToAbsolutePath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_Lock->lock);
        // A path that a mounted handler calls absolute comes back unchanged; others are resolved
        // by the local file system.
        for (size_t i = m_Mounted.size(); i-- > 0;)
            if (m_Mounted[i]->IsAbsolutePath(path))
                return path;
    }
    return m_Local->ToAbsolutePath(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.handler != nullptr && entry.handler->Delete(entry, recursive);
}

bool FileSystem::Enumerate(const char* path, DirectoryEntries& list, bool recursive, uint32_t flags)
{
    FileSystemHandler* owner = FindHandler(path);
    FileEntry entry;
    // Filled by hand, so backslashes stay as written, unlike in FileEntry::Assign.
    std::strncpy(entry.path, path, kFileEntryPathSize);
    // strncpy adds no terminator when the path fills the buffer; a longer path is cut.
    entry.path[kFileEntryPathSize - 1] = 0;
    owner->BindEntry(entry);
    if (entry.handler == nullptr)
        return false;
    uint32_t reserved = 0;
    return entry.handler->Enumerate(entry, list, recursive, &reserved, flags);
}

std::string FileSystem::SetCurrentDirectory(const char* path)
{
    // Copied out before the buffer is overwritten, since the old value lives only there.
    std::string previous = gCurrentDirectory;
    std::strncpy(gCurrentDirectory, path, kFileEntryPathSize);
    gCurrentDirectory[kFileEntryPathSize - 1] = 0;
    return previous;
}

std::string FileSystem::GetCurrentDirectory()
{
    return gCurrentDirectory;
}

std::string FileSystem::GetApplicationContentsPath()
{
    // Asks the local handler directly, even when the chain is the root.
    return m_Local->GetApplicationContentsPath();
}
std::string FileSystem::GetLastErrorText()
{
    return m_Local->GetLastErrorText();
}
bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_Local->GetAvailableDiskSpace(path, bytes);
}

// Call once: the old pointers are replaced without being deleted.
void FileSystem::InstallPlayerDataArchive(FileSystemHandler* archive, HandlerChain* chain)
{
    m_DataArchive = archive;
    m_DataChain = chain;
    m_Root = chain;
}
