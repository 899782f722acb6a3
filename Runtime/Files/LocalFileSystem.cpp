/*
 * Carries out file operations on the device's own disk. An entry's path names the file, and its
 * handle holds a C stream from Open until Close. Byte transfers use that stream, while queries and
 * changes go by path and need no open entry. Calls that record a failure translate errno into the
 * shared codes in entry.error. One recursive folder reader serves listing, deletion and the lock
 * check, with a stack of folder identities to end link loops. The folder getters build on one
 * another, and the iOS class replaces the roots of that chain.
 */
#include "Runtime/Files/LocalFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/ios/BackupExclusion.h"
#include "platform/ios/SandboxFolders.h"

// EXDEV keeps a code of its own, so a caller of Move can tell that rename refused to cross file
// systems. Unlisted values, such as ENOSPC, end as kFileErrorOther.
static int MapErrno(int e)
{
    switch (e)
    {
    case 0:
        return kFileErrorNone;
    case EPERM:
    case EACCES:
        return kFileErrorAccessDenied;
    case ENOENT:
        return kFileErrorNotFound;
    case EXDEV:
        return kFileErrorDifferentDevice;
    default:
        return kFileErrorOther;
    }
}

// A stream's error indicator is 0 or 1; 1 maps like EPERM.
static int MapStreamError(FILE* f)
{
    return ferror(f) ? kFileErrorAccessDenied : kFileErrorNone;
}

static FILE* Stream(FileEntry& entry)
{
    return static_cast<FILE*>(entry.handle);
}

// Binds a child path: through the registry when there is one, else to the
// handler at hand.
static void BindChild(FileEntry& entry, const char* path, FileSystemHandler* fallback)
{
    entry.Assign(path);
    if (entry.handler == nullptr)
    {
        // strncpy writes no terminator when the path fills the array, so the last byte is set by
        // hand; a longer path is cut.
        std::strncpy(entry.path, path, kFileEntryPathSize);
        entry.path[kFileEntryPathSize - 1] = 0;
        fallback->BindEntry(entry);
    }
}

void LocalFileSystemPosix::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.adapter = this;
}

// ---- byte I/O ----------------------------------------------------------------

bool LocalFileSystemPosix::Open(FileEntry& entry, uint32_t mode, uint32_t)
{
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    const char* m = mode < 4 ? kModes[mode] : "rb";
    errno = 0;
    FILE* f = std::fopen(entry.path, m);
    // "r+b" needs an existing file, so a read-write open that fails tries again with "w+b", which
    // creates one.
    if (f == nullptr && mode == kFileOpenReadWrite)
    {
        errno = 0;
        f = std::fopen(entry.path, "w+b");
    }
    int e = f == nullptr ? errno : 0;
    // Where an append stream starts out is up to the C library; the seek makes Position report the
    // file's end before the first write.
    if (f != nullptr && mode == kFileOpenAppend)
        std::fseek(f, 0, SEEK_END);
    entry.handle = f;
    entry.handler = this;
    entry.adapter = this;
    entry.error = MapErrno(e);
    return f != nullptr;
}

// Moves the stream's own position, so a following Read goes on from there. A short read is no
// error: 100 bytes asked at offset 90 of a 95-byte file answer true with *bytesRead 5, so the
// caller must compare the count.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t length, void* buffer,
                                  uint64_t* bytesRead)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return false;
    fseeko(f, off_t(position), SEEK_SET);
    size_t n = std::fread(buffer, 1, size_t(length), f);
    if (bytesRead)
        *bytesRead = n;
    entry.error = MapStreamError(f);
    return entry.error == 0;
}

// Unlike ReadAt, answers false when nothing was read, so a loop over Read ends at the end of the
// file. A last partial block still answers true.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t length, void* buffer, uint64_t* bytesRead)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return false;
    size_t n = std::fread(buffer, 1, size_t(length), f);
    if (bytesRead)
        *bytesRead = n;
    entry.error = MapStreamError(f);
    return entry.error == 0 && n > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t length, const void* data,
                                   uint64_t* bytesWritten)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return false;
    fseeko(f, off_t(position), SEEK_SET);
    return Write(entry, length, data, bytesWritten);
}

// Success means that the stream took the bytes, perhaps only into its buffer. A full disk may show
// as late as Close, so that result matters too.
bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t length, const void* data, uint64_t* bytesWritten)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return false;
    size_t n = std::fwrite(data, 1, size_t(length), f);
    if (bytesWritten)
        *bytesWritten = n;
    entry.error = MapStreamError(f);
    return entry.error == 0;
}

// An entry that is not open closes with true. The handle is cleared before fclose because the
// stream is gone even when fclose fails, and closing it twice would be undefined.
bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return true;
    entry.error = 0;
    entry.handle = nullptr;
    if (std::fclose(f) != 0)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    return true;
}

// The offset is read as signed, so a wrapped negative seeks backwards: uint64_t(-4) with
// kFileSeekEnd lands four bytes before the end. An origin other than current or end counts from
// the start.
bool LocalFileSystemPosix::Seek(FileEntry& entry, uint64_t offset, uint32_t origin)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return false;
    int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
    return fseeko(f, off_t(int64_t(offset)), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* f = Stream(entry);
    if (f == nullptr)
        return 0;
    off_t p = ftello(f);
    return p < 0 ? 0 : uint64_t(p);
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    // Bytes still buffered would otherwise be written after the cut and could lengthen the file
    // again. truncate goes by path, so a closed entry works too.
    if (FILE* f = Stream(entry))
        std::fflush(f);
    if (truncate(entry.path, off_t(length)) != 0)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    return true;
}

// Goes by path, so the entry may be closed. A file that cannot be examined answers 0, just like an
// empty one.
uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    if (FILE* f = Stream(entry))
        std::fflush(f); // buffered writes count
    struct stat st;
    if (stat(entry.path, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

// ---- paths -----------------------------------------------------------------------

const std::string& LocalFileSystemPosix::GetHomeFolder()
{
    // Once found, the folder is kept. The user database is asked only when HOME is not set at all,
    // and an empty result is looked up again on the next call.
    if (m_HomeFolder.empty())
    {
        if (const char* home = std::getenv("HOME"))
            m_HomeFolder = home;
        else if (struct passwd* pw = getpwuid(getuid()))
        {
            if (pw->pw_dir != nullptr)
                m_HomeFolder = pw->pw_dir;
        }
    }
    return m_HomeFolder;
}

// Replaces a leading tilde by the home folder, so "~/a" with home "/h" gives "/h/a". Other
// relative paths join the current directory, and null counts as an empty one.
std::string LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return path;
    if (path != nullptr && path[0] == '~')
        return GetHomeFolder() + (path + 1);
    return AppendPathName(GetCurrentDirectoryBuffer(), path != nullptr ? path : "");
}

// Works on the text alone: "a\b/" gives "a", and "/a" gives an empty parent with true. Without any
// slash the answer is false and out stays as it was.
bool LocalFileSystemPosix::GetParentDirectory(const char* path, std::string& out)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return false;
    out = p.substr(0, slash);
    return true;
}

const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (const char* s = std::strrchr(path, '/'))
        return s + 1;
    if (const char* s = std::strrchr(path, '\\'))
        return s + 1;
    return path;
}

// ---- queries -----------------------------------------------------------------------

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    // stat follows links, so a link to a folder counts as a folder. IsSymbolicLink uses lstat to
    // see the link itself, and one entry can be both.
    struct stat st;
    return stat(entry.path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileEntry& entry)
{
    struct stat st;
    return lstat(entry.path, &st) == 0 && S_ISLNK(st.st_mode);
}

FileDateTime LocalFileSystemPosix::GetLastModified(FileEntry& entry)
{
    struct stat st;
    if (stat(entry.path, &st) != 0)
        return 0;
    return FileDateTimeFromSeconds(uint64_t(st.st_mtime));
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    return access(entry.path, F_OK) == 0;
}

bool LocalFileSystemPosix::CheckAccess(FileEntry& entry, uint32_t mode)
{
    if (mode & 1)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    if (utime(entry.path, nullptr) != 0)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    return true;
}

// ---- changes ---------------------------------------------------------------------

bool LocalFileSystemPosix::CreateFile(FileEntry& entry)
{
    FILE* f = std::fopen(entry.path, "w");
    if (f == nullptr)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

// Makes one level. A missing parent fails as not found, and a folder that already exists fails
// with kFileErrorOther.
bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    if (mkdir(entry.path, 0755) != 0)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    return true;
}

namespace
{
bool ListLocalFolder(const char* folder, DirectoryEntries& out);
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    // IsDirectory follows links; without this check a linked folder would be descended into and
    // its target emptied.
    bool link = IsSymbolicLink(entry);
    if (IsDirectory(entry))
    {
        if (link)
            return unlink(entry.path) == 0; // the link goes, its target stays
        if (recursive)
        {
            // The listing is complete before the first child goes, so nothing is removed under a
            // running readdir.
            DirectoryEntries children(kMemTempAlloc);
            ListLocalFolder(entry.path, children);
            for (const DirectoryEntry& c : children)
            {
                FileEntry child;
                BindChild(child, c.path, this);
                if (child.handler != nullptr)
                    child.handler->Delete(child, true);
            }
        }
        // Results of the children are not looked at above; whatever is left behind makes rmdir
        // fail, so the failure surfaces here.
        if (rmdir(entry.path) != 0)
        {
            entry.error = MapErrno(errno);
            return false;
        }
        return true;
    }
    if (unlink(entry.path) != 0)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::ResolveRealPath(FileEntry& entry, FileEntry& out)
{
    char* resolved = realpath(entry.path, nullptr);
    if (resolved == nullptr)
    {
        entry.error = MapErrno(errno);
        return false;
    }
    bool fits = std::strlen(resolved) < 1024;
    if (fits)
        BindChild(out, resolved, this);
    std::free(resolved);
    return fits;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to)
{
    return CopyFileThroughAccessors(from, to);
}

// rename replaces an existing target file in one step but cannot cross file systems, which leaves
// kFileErrorDifferentDevice in from.error.
bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    std::string a = ToAbsolutePath(from.path);
    std::string b = ToAbsolutePath(to.path);
    if (rename(a.c_str(), b.c_str()) != 0)
    {
        from.error = MapErrno(errno);
        return false;
    }
    from.error = 0;
    return true;
}

// ---- enumeration -----------------------------------------------------------------

namespace
{
// Device and inode identify a folder however it was reached, which its path cannot do once links
// are involved.
struct FolderId
{
    dev_t dev;
    ino_t ino;
};

// The folders being walked, outermost first: a folder reached again through
// a link is listed but not descended into, so a link loop ends.
typedef std::vector<FolderId> FolderStack;

bool OnStack(const FolderStack& stack, const struct stat& st)
{
    for (const FolderId& f : stack)
        if (f.dev == st.st_dev && f.ino == st.st_ino)
            return true;
    return false;
}

// Appends to the list, each folder directly before what lies below it. A folder below that cannot
// be opened stops the walk with false; the records gathered so far stay.
bool EnumerateLocal(const char* folder, DirectoryEntries& list, bool recursive, uint32_t flags, FolderStack& stack)
{
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return false;
    std::string base = folder;
    if (base.empty() || base.back() != '/')
        base += '/';
    bool ok = true;
    while (struct dirent* d = readdir(dir))
    {
        const char* name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        std::string full = base + name;
        if (full.size() >= kFileEntryPathSize)
            continue; // cannot be named by an entry
        // rec refers into the list, so it must not be used after the recursive call below, which
        // appends to the same list.
        DirectoryEntry& rec = list.emplace_back();
        std::memset(&rec, 0, sizeof(rec));
        std::memcpy(rec.path, full.c_str(), full.size() + 1);
        struct stat st;
        // stat describes what a link points to, lstat the link itself. A dangling link fails stat
        // and is listed as a non-folder with time 0.
        bool statOk = stat(full.c_str(), &st) == 0;
        struct stat lst;
        bool isLink = lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        rec.isDirectory = statOk && S_ISDIR(st.st_mode);
        rec.isSymbolicLink = isLink;
        rec.isHidden = name[0] == '.';
        rec.lastModified = statOk ? FileDateTimeFromSeconds(uint64_t(st.st_mtime)) : 0;
        // A dropped folder is not descended into either, so what lies below it is left out too.
        if (IsDroppedByEnumerateFlags(name, rec.isDirectory, flags))
        {
            list.pop_back();
            continue;
        }
        // st is filled in here, since isDirectory requires a successful stat. If /a holds a link
        // to /a, the link is listed, its identity is found on the stack and the walk goes on
        // without entering it.
        if (recursive && rec.isDirectory && !OnStack(stack, st))
        {
            // On the stack only during the descent, so two sibling links to one folder are both
            // walked.
            stack.push_back(FolderId{st.st_dev, st.st_ino});
            bool below = EnumerateLocal(full.c_str(), list, recursive, flags, stack);
            stack.pop_back();
            if (!below)
            {
                ok = false;
                break;
            }
        }
    }
    closedir(dir);
    return ok;
}

// The entries of one folder (full paths), read here rather than through the
// registry: this handler owns the folder.
bool ListLocalFolder(const char* folder, DirectoryEntries& out)
{
    FolderStack stack;
    return EnumerateLocal(folder, out, false, 0, stack);
}

// Searches depth first and stops at the first locked file. The caller puts the starting folder on
// the stack, so a link back to it is skipped.
bool FolderHasLockedFile(LocalFileSystemPosix& fs, const char* folder, FolderStack& stack)
{
    DirectoryEntries children(kMemTempAlloc);
    ListLocalFolder(folder, children);
    for (const DirectoryEntry& c : children)
    {
        struct stat st;
        if (stat(c.path, &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
        {
            if (OnStack(stack, st))
                continue;
            stack.push_back(FolderId{st.st_dev, st.st_ino});
            bool locked = FolderHasLockedFile(fs, c.path, stack);
            stack.pop_back();
            if (locked)
                return true;
        }
        else
        {
            FileEntry child;
            std::strncpy(child.path, c.path, kFileEntryPathSize);
            child.path[kFileEntryPathSize - 1] = 0;
            fs.BindEntry(child);
            if (fs.IsFileLocked(child))
                return true;
        }
    }
    return false;
}
} // namespace

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, DirectoryEntries& list, bool recursive, uint32_t*,
                                     uint32_t flags)
{
    FolderStack stack;
    struct stat st;
    if (stat(entry.path, &st) == 0)
        stack.push_back(FolderId{st.st_dev, st.st_ino});
    return EnumerateLocal(entry.path, list, recursive, flags, stack);
}

// ---- locks -------------------------------------------------------------------------

bool LocalFileSystemPosix::IsFileLocked(FileEntry& entry)
{
    struct stat st;
    if (stat(entry.path, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
    {
        FolderStack stack{FolderId{st.st_dev, st.st_ino}};
        return FolderHasLockedFile(*this, entry.path, stack);
    }
    // flock locks belong to the open file, not the process, so a fresh stream also conflicts with
    // a lock this process holds through another one.
    FILE* f = std::fopen(entry.path, "rb");
    if (f == nullptr)
        return true;
    // The exclusive lock cannot be had while another open file holds either kind. A lock gained
    // here is given back at once, so the answer describes that moment only.
    bool taken = flock(fileno(f), LOCK_EX | LOCK_NB) == 0;
    if (taken)
        flock(fileno(f), LOCK_UN);
    std::fclose(f);
    return !taken;
}

// The lock lives on the entry's stream: releasing it closes the entry, and locking a closed entry
// opens it for reading and writing, creating a missing file. When the lock is refused the entry is
// closed, even if it was open before.
bool LocalFileSystemPosix::Lock(FileEntry& entry, uint32_t mode)
{
    if (mode == kFileLockRelease)
    {
        FILE* f = Stream(entry);
        if (f != nullptr && flock(fileno(f), LOCK_UN) == 0)
            return Close(entry);
        return false;
    }
    if (Stream(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 1))
        return false;
    // The mode goes to flock as it is, so the kFileLock values must equal the system's own.
    // LOCK_NB makes a taken lock fail instead of wait.
    if (flock(fileno(Stream(entry)), int(mode) | LOCK_NB) == 0)
        return true;
    // Saved first because Close resets entry.error and its fclose may change errno.
    int e = errno;
    Close(entry);
    entry.error = MapErrno(e);
    return false;
}

// ---- folders -----------------------------------------------------------------------

static char gApplicationPath[kFileEntryPathSize];

std::string LocalFileSystemPosix::GetApplicationPath()
{
    return gApplicationPath;
}

// Cuts the last component: "/apps/game/" gives "/apps". For "/game" the root is answered
// explicitly, since the cut would leave an empty string, the answer for a path without a slash.
std::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    std::string p = GetApplicationPath();
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string LocalFileSystemPosix::GetManagedFolder()
{
    return AppendPathName(GetDataFolder(), "Managed");
}

// The call is virtual: on iOS the contents path is the application path itself, and Data and
// Managed move with it.
std::string LocalFileSystemPosix::GetDataFolder()
{
    return AppendPathName(GetApplicationContentsPath(), "Data");
}

std::string LocalFileSystemPosix::GetCachesFolder()
{
    std::string caches = AppendPathName(GetLibraryFolder(), "Caches");
    if (!caches.empty())
        CreateDirectoryRecursive(caches);
    return caches;
}

std::string LocalFileSystemPosix::GetLibraryFolder()
{
    return GetUserConfigFolder();
}

std::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return std::string();
    std::string folder = AppendPathName(home, ".config/rizad3o");
    if (!IsDirectoryCreated(folder))
    {
        PrintConsole("Creating user config folder: %s\n", folder.c_str());
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

// f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
// bytes give 4096000. On failure bytes is left unchanged.
bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs sv;
    if (statvfs(path, &sv) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    bytes = uint64_t(sv.f_frsize) * uint64_t(sv.f_bavail);
    return true;
}

// ---- iOS ---------------------------------------------------------------------------

// Empty fields follow the sandbox; a test may pin any of them.
static ApplicationFolders gApplicationFolders;

// Replaces the whole record, so a pin from an earlier call is lost unless it is passed again.
void SetApplicationFolders(const ApplicationFolders& folders)
{
    gApplicationFolders = folders;
}

std::string LocalFileSystemiPhone::GetApplicationPath()
{
    if (!gApplicationFolders.bundle.empty())
        return gApplicationFolders.bundle;
    return GetBundlePath();
}

std::string LocalFileSystemiPhone::GetCachesFolder()
{
    if (!gApplicationFolders.caches.empty())
        return gApplicationFolders.caches;
    std::string caches;
    ::GetCachesFolder(caches); // cleared when the platform reports none
    return caches;
}

// The :: below is needed: the bare name would find this method and recurse without end.
std::string LocalFileSystemiPhone::GetLibraryFolder()
{
    if (!gApplicationFolders.library.empty())
        return gApplicationFolders.library;
    return ::GetLibraryFolder();
}

bool SetExcludedFromBackup(const char* path, bool excluded)
{
    return PlatformSetExcludedFromBackup(path, excluded);
}

bool IsExcludedFromBackup(const char* path)
{
    return PlatformIsExcludedFromBackup(path);
}

bool LocalFileSystemiPhone::SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    return SetFileBackupFlags(entry.path, mask, value);
}
