/*
 * Implements the objects through which callers reach a file-system handler: FileEntry, a path
 * bound to its owner, and FileAccessor, an open file built on an entry. Assign asks the registry
 * for the owner and lets it bind the entry; from then on path questions go to the entry's handler
 * and open-file work to its adapter. Copies of an entry are bound anew and do not take over the
 * open handle. The handler defaults answer for operations a file system does not override.
 */
#include "Runtime/Files/FileSystemHandler.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Runtime/Files/FileSystem.h"

// Swaps the two halves: the low 32 bits move to the top, bits 32 to 47 move to the bottom, and
// higher bits are dropped. For example 0x100000002 becomes 0x200000001.
FileDateTime FileDateTimeFromSeconds(uint64_t seconds)
{
    return ((seconds >> 32) & 0xffffull) | ((seconds & 0xffffffffull) << 32);
}

// ---- FileEntry -------------------------------------------------------------

FileEntry::FileEntry() : handler(nullptr), adapter(nullptr), handle(nullptr), error(0)
{
    path[0] = 0;
}

FileEntry::FileEntry(const char* p) : FileEntry()
{
    // The delegated constructor has already set the handler to null, which Assign needs because it
    // starts by releasing the old binding.
    Assign(p);
}

FileEntry::FileEntry(const FileEntry& other) : FileEntry()
{
    CopyFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    if (this != &other)
    {
        // Must come before CopyFrom, which overwrites the handler and handle that the release
        // works on.
        if (handler != nullptr)
            handler->ReleaseEntry(*this);
        CopyFrom(other);
    }
    return *this;
}

FileEntry::~FileEntry()
{
    if (handler != nullptr)
        handler->ReleaseEntry(*this);
}

// Expects the old binding to be released already, or none to exist.
void FileEntry::CopyFrom(const FileEntry& other)
{
    std::memcpy(path, other.path, sizeof(path));
    path[kFileEntryPathSize - 1] = 0;
    handler = other.handler;
    adapter = other.adapter;
    // The open handle stays with the source. Sharing it would leave two entries responsible for
    // one open file.
    handle = nullptr;
    error = 0;
    // The copied handler binds this entry itself, so that each copy has its own binding for its
    // own later release.
    if (handler != nullptr)
        handler->BindEntry(*this);
}

void FileEntry::Clear()
{
    if (handler != nullptr)
        handler->ReleaseEntry(*this);
    path[0] = 0;
    handler = nullptr;
    adapter = nullptr;
    handle = nullptr;
    error = 0;
}

// Rebinds the entry to a new path. The argument must not point into this entry's own path, because
// Clear empties that before it is copied.
void FileEntry::Assign(const char* p)
{
    Clear();
    // Null leaves a cleared entry, on which the operations below answer false and Size answers 0.
    if (p == nullptr)
        return;
    std::strncpy(path, p, kFileEntryPathSize);
    // strncpy leaves a path that fills the buffer unterminated, and the loop below relies on the
    // end mark.
    path[kFileEntryPathSize - 1] = 0;
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';
    // The handler is chosen for the path as the caller wrote it.
    FileSystem* fs = GetFileSystem();
    // Without a registry the path is kept but stays unbound; it is not bound later by itself.
    if (fs == nullptr)
        return;
    FileSystemHandler* owner = fs->FindHandler(p);
    if (owner != nullptr)
        owner->BindEntry(*this);
}

// Backslashes count only when there is no slash at all: "a/b\c" gives "b\c", and "a\b" gives "b".
// A trailing slash gives an empty name.
static const char* LastComponent(const char* p)
{
    const char* slash = std::strrchr(p, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* back = std::strrchr(p, '\\');
    if (back != nullptr)
        return back + 1;
    return p;
}

const char* FileEntry::GetFileName() const
{
    // Points into the entry's own buffer, so it lasts only until the entry is changed or
    // destroyed.
    return LastComponent(path);
}

bool FileEntry::Exists()
{
    return handler != nullptr && handler->Exists(*this);
}
bool FileEntry::IsDirectory()
{
    return handler != nullptr && handler->IsDirectory(*this);
}
bool FileEntry::IsDirectoryCreated()
{
    return IsDirectory() && Exists();
}
bool FileEntry::CreateDirectory()
{
    return handler != nullptr && handler->CreateDirectory(*this);
}
bool FileEntry::CreateFile()
{
    return handler != nullptr && handler->CreateFile(*this);
}
bool FileEntry::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}
bool FileEntry::SetFileFlags(uint32_t mask, uint32_t value)
{
    return handler != nullptr && handler->SetFileFlags(*this, mask, value);
}
bool FileEntry::IsFileLocked()
{
    return handler != nullptr && handler->IsFileLocked(*this);
}
uint64_t FileEntry::Size()
{
    // An entry without an adapter also gives 0, so 0 alone does not prove that the file is empty.
    return adapter != nullptr ? adapter->Size(*this) : 0;
}

// Locks through the handler and, if an accessor is given, moves the resulting handle into it.
// Without an accessor the handle stays in this entry.
bool FileEntry::Lock(uint32_t mode, FileAccessor* accessor)
{
    if (handler == nullptr || !handler->Lock(*this, mode))
        return false;
    if (accessor != nullptr)
    {
        accessor->entry = *this;
        // The assignment above binds the entry but drops the handle, so it is handed over
        // separately.
        accessor->entry.handle = handle;
        // Cleared so that this entry's release does not act on a handle the accessor now holds.
        handle = nullptr;
    }
    return true;
}

// Expects a bare name, not a path, since the first character decides whether it is hidden. Skip
// flags add up: one match is enough to drop the name.
bool IsDroppedByEnumerateFlags(const char* name, bool isDirectory, uint32_t flags)
{
    bool hidden = name[0] == '.';
    if (hidden && !isDirectory && (flags & kEnumerateSkipHiddenFiles))
        return true;
    if (hidden && isDirectory && (flags & kEnumerateSkipHiddenFolders))
        return true;
    if (!hidden && !isDirectory && (flags & kEnumerateSkipVisibleFiles))
        return true;
    if (!hidden && isDirectory && (flags & kEnumerateSkipVisibleFolders))
        return true;
    if (flags & (kEnumerateSkipJunk | kEnumerateSkipTempFiles))
    {
        size_t len = std::strlen(name);
        if (flags & kEnumerateSkipJunk)
        {
            // Junk covers every dot name, file or folder, even if the hidden flags are off, as
            // well as "CVS" in any case and names such as "notes~".
            if (hidden || strcasecmp(name, "cvs") == 0 || (len > 0 && name[len - 1] == '~'))
                return true;
        }
        // The length test keeps the pointer inside the name. "a.TMP" is dropped as a file but kept
        // as a folder.
        if ((flags & kEnumerateSkipTempFiles) && !isDirectory && len >= 4 && strcasecmp(name + len - 4, ".tmp") == 0)
            return true;
    }
    return false;
}

// ---- handler defaults -------------------------------------------------------

FileAccessorHandler::~FileAccessorHandler() = default;

const void* FileAccessorHandler::BytesInPlace(FileEntry&, uint64_t, uint64_t)
{
    // Null tells the caller that the bytes cannot be reached in place and must be read into a
    // buffer.
    return nullptr;
}
IFile::~IFile() = default;

bool FileSystemHandler::GetParentDirectory(const char*, std::string&)
{
    return false;
}
const char* FileSystemHandler::GetFileName(const char*)
{
    return nullptr;
}
bool FileSystemHandler::TestFlagBit2(FileEntry& entry)
{
    // Defaults that set this error let a caller tell an unsupported operation from a plain "no".
    // Those that only return false leave the entry's error as it was.
    entry.error = kFileErrorNotSupported;
    return false;
}
bool FileSystemHandler::IsSymbolicLink(FileEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
FileDateTime FileSystemHandler::GetLastModified(FileEntry& entry)
{
    // The 0 returned here is no real time; the error field tells the difference.
    entry.error = kFileErrorNotSupported;
    return 0;
}
bool FileSystemHandler::IsFileLocked(FileEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
bool FileSystemHandler::ReservedTest(FileEntry&)
{
    return false;
}
bool FileSystemHandler::SetFileFlags(FileEntry&, uint32_t, uint32_t)
{
    return false;
}
bool FileSystemHandler::CreateFile(FileEntry&)
{
    return false;
}
bool FileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}
bool FileSystemHandler::ResolveRealPath(FileEntry& entry, FileEntry&)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
bool FileSystemHandler::Lock(FileEntry& entry, uint32_t)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
bool FileSystemHandler::Copy(FileEntry& from, FileEntry&)
{
    // Copy and Move report on the source entry; the target's error is not touched.
    from.error = kFileErrorNotSupported;
    return false;
}
bool FileSystemHandler::Move(FileEntry& from, FileEntry&)
{
    from.error = kFileErrorNotSupported;
    return false;
}
FileReservedRecord FileSystemHandler::ReservedRecord(FileEntry&)
{
    return FileReservedRecord{};
}
bool FileSystemHandler::CheckAccess(FileEntry& entry, uint32_t)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
bool FileSystemHandler::Touch(FileEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return false;
}
void* FileSystemHandler::ReservedPointer(FileEntry& entry)
{
    entry.error = kFileErrorNotSupported;
    return nullptr;
}

// ---- FileAccessor ------------------------------------------------------------

FileAccessor::FileAccessor() : opened(false) {}

FileAccessor::~FileAccessor()
{
    // The flag stays set after Close and after a failed Open, so an adapter's Close must accept an
    // entry that it has already closed or could not open.
    if (opened && entry.adapter != nullptr)
        entry.adapter->Close(entry);
}

bool FileAccessor::Open(const FileEntry& source, uint32_t mode, uint32_t flags)
{
    // Copying binds a separate entry, so the source may be changed or destroyed while this
    // accessor is in use.
    entry = source;
    // Assigning an entry to itself skips the copy, so the handle is reset here for that case too.
    entry.handle = nullptr;
    opened = true;
    if (entry.adapter == nullptr)
        return false;
    return entry.adapter->Open(entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, uint32_t mode, uint32_t flags)
{
    FileEntry e(path);
    // The local entry ends with this call; the accessor works on its own copy.
    return Open(e, mode, flags);
}

bool FileAccessor::Close()
{
    // Nothing was opened, so there is nothing that could fail.
    if (!opened)
        return true;
    return entry.adapter != nullptr && entry.adapter->Close(entry);
}

uint64_t FileAccessor::Size()
{
    return entry.adapter != nullptr ? entry.adapter->Size(entry) : 0;
}
bool FileAccessor::Read(uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return entry.adapter != nullptr && entry.adapter->Read(entry, length, buffer, bytesRead);
}
bool FileAccessor::Write(uint64_t length, const void* data, uint64_t* bytesWritten)
{
    return entry.adapter != nullptr && entry.adapter->Write(entry, length, data, bytesWritten);
}
bool FileAccessor::ReadAt(uint64_t position, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    return entry.adapter != nullptr && entry.adapter->ReadAt(entry, position, length, buffer, bytesRead);
}
const void* FileAccessor::BytesInPlace(uint64_t position, uint64_t length)
{
    return entry.adapter != nullptr ? entry.adapter->BytesInPlace(entry, position, length) : nullptr;
}
bool FileAccessor::WriteAt(uint64_t position, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    return entry.adapter != nullptr && entry.adapter->WriteAt(entry, position, length, data, bytesWritten);
}
uint64_t FileAccessor::Position()
{
    return entry.adapter != nullptr ? entry.adapter->Position(entry) : 0;
}
bool FileAccessor::Seek(uint64_t offset, uint32_t origin)
{
    return entry.adapter != nullptr && entry.adapter->Seek(entry, offset, origin);
}
bool FileAccessor::SetLength(uint64_t length)
{
    return entry.adapter != nullptr && entry.adapter->SetLength(entry, length);
}

// Copies the contents in chunks through the two adapters, so source and target may belong to
// different handlers. On failure the target is not removed and may hold part of the data.
bool CopyFileThroughAccessors(const FileEntry& from, const FileEntry& to)
{
    FileAccessor source;
    FileAccessor target;
    // The source is opened first: if that fails, the target is not opened at all.
    if (!source.Open(from, kFileOpenRead, 0) || !target.Open(to, kFileOpenWrite, 0))
        return false;
    uint64_t size = source.Size();
    if (size == 0)
        return true;
    // Small files get a buffer of their own size, larger ones 64 KiB: 200000 bytes go as three
    // chunks of 65536 and one of 3392 when reads come back full.
    size_t bufferSize = size_t(std::min<uint64_t>(size, 65536));
    void* buffer = ZZ_MALLOC(kMemTempAlloc, bufferSize);
    if (buffer == nullptr)
        return false;
    bool ok = true;
    uint64_t written = 0;
    while (written < size)
    {
        uint64_t got = 0;
        if (!source.Read(bufferSize, buffer, &got))
        {
            ok = false;
            break;
        }
        uint64_t put = 0;
        // Writes what was read, not the buffer size, because the last chunk is usually shorter. A
        // partial write counts as failure.
        if (!target.Write(got, buffer, &put) || put != got)
        {
            ok = false;
            break;
        }
        written += put;
    }
    // The loop leaves by break, not return, so the buffer is freed on failure as well.
    ZZ_FREE(kMemTempAlloc, buffer);
    // Closed explicitly because a write error may only show at close, and the destructor would
    // discard that result.
    if (ok && !target.Close())
        ok = false;
    return ok;
}
