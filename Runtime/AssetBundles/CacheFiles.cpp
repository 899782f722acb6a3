// The cache's paths, its two "__info" files, folder sizes, temporary
// download folders and moves into place.

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "Runtime/AssetBundles/CacheInternal.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemMoves.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Utilities/GUID.h"
#include "platform/ios/SandboxFolders.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// In the first two hooks 0 means no override, so a test cannot set a time or a disk space of
// exactly 0. The third, when false, makes the cache behave as if there were no library folder.
std::atomic<int64_t> g_TestTime{0};
std::atomic<uint64_t> g_TestDiskSpace{0};
std::atomic<bool> g_LibraryFolderReported{true};

// GetCachePath and CreateCacheFolder share this mutex, so two threads do not build the same chain
// of parent folders at once.
Mutex& FolderCreationMutex()
{
    static Mutex* mutex = new Mutex(); // process-wide, never destroyed
    return *mutex;
}

// atol: leading blanks and a sign, digits up to the first other character.
int64_t StringToLong(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Keeps the low 32 bits and reads them as signed: 4294967296 becomes 0 and 2147483648 becomes
// -2147483648. Times are stored in this range by WriteBundleInfo.
int64_t LowWordSignExtended(int64_t value)
{
    return int64_t(int32_t(uint32_t(uint64_t(value))));
}

// Empty lines are dropped and a last line without a newline still counts, so "a\n\nb" gives a and
// b. Line positions in the info files therefore count non-empty lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // When the text ends in a newline, start equals the size once more; nothing is added and the
    // next step ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Both info files: written with truncation, retried, excluded from backups,
// in one write.
uint32_t WriteInfoFile(const std::string& path, const std::string& text)
{
    FileAccessor file;
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt)
    {
        // Four pauses of 0.2 seconds at most, so a file that cannot be opened holds the caller up
        // for about 0.8 seconds.
        if (attempt > 0)
            usleep(200000);
        opened = file.OpenPath(path.c_str(), kFileOpenWrite);
    }
    if (!opened)
        return 0;
    FileEntry entry(path.c_str());
    entry.SetFileFlags(10, 10);
    uint64_t written = 0;
    // A short write counts as a failure, and so does a failed close; the file is closed in either
    // case. Callers see 0 for failure and the byte count otherwise.
    bool ok = file.Write(text.size(), text.data(), &written) && written == text.size();
    if (!file.Close())
        ok = false;
    return ok ? uint32_t(text.size()) : 0;
}

// Declared apart from its definition to carry the attribute, which lets the compiler check the
// arguments against the format.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatText(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so it is capped at what the
    // buffer holds: for 300 characters, 255 are returned. A negative result means a format error
    // and gives an empty string.
    return n < 0 ? std::string() : std::string(buffer, size_t(std::min(n, int(sizeof(buffer) - 1))));
}
} // namespace

// ---- time and test hooks --------------------------------------------------------

int64_t GetCacheTime()
{
    int64_t t = g_TestTime.load();
    return t != 0 ? t : int64_t(std::time(nullptr));
}

void SetCacheTimeForTests(int64_t seconds)
{
    g_TestTime.store(seconds);
}

void SetCacheDiskSpaceForTests(uint64_t bytes)
{
    g_TestDiskSpace.store(bytes);
}

void SetLibraryFolderReportedForTests(bool reported)
{
    g_LibraryFolderReported.store(reported);
}

bool GetCacheDiskSpace(const std::string& path, uint64_t& bytes)
{
    uint64_t fake = g_TestDiskSpace.load();
    if (fake != 0)
    {
        bytes = fake;
        return true;
    }
    return GetFileSystem()->GetAvailableDiskSpace(path.c_str(), bytes);
}

// ---- folder helpers -----------------------------------------------------------------

bool IsDirectoryAtPath(const std::string& path)
{
    FileEntry entry(path.c_str());
    return entry.IsDirectory();
}

bool DeleteFileOrDirectory(const std::string& path)
{
    return GetFileSystem()->Delete(path.c_str(), true);
}

// A folder that cannot be read gives an empty set, the same as an empty folder. The result is a
// copy, so callers may delete the children while walking it.
std::set<std::string> ListFolder(const std::string& path)
{
    std::set<std::string> out;
    DirectoryEntries list(kMemTempAlloc);
    if (!GetFileSystem()->Enumerate(path.c_str(), list, false, 0))
        return out;
    std::string cwd = GetCurrentDirectoryBuffer();
    for (const DirectoryEntry& e : list)
    {
        std::string child = e.path;
        // The slash test keeps a mere common prefix from matching. With /data as current folder,
        // /data/Shared/x becomes Shared/x, while /database/x stays whole.
        if (!cwd.empty() && child.size() > cwd.size() + 1 && child.compare(0, cwd.size(), cwd) == 0 &&
            child[cwd.size()] == '/')
            child = child.substr(cwd.size() + 1);
        out.insert(child);
    }
    return out;
}

std::string ReadTextFileAtPath(const std::string& path, bool* ok)
{
    *ok = false;
    // The flag tells an empty file, which is a success with empty text, from a failure. It is
    // written without a null check, so callers must pass one.
    FileAccessor file;
    if (!file.OpenPath(path.c_str(), kFileOpenRead))
        return std::string();
    uint64_t size = file.Size();
    // Larger sizes are refused before memory is reserved for them.
    if (size > 2147483631ull)
        return std::string();
    std::string text(size_t(size), '\0');
    uint64_t got = 0;
    if (!file.Read(size, text.data(), &got) || got != size)
        return std::string();
    *ok = true;
    return text;
}

// ---- paths ------------------------------------------------------------------------

std::string GetCacheRoot()
{
    std::string library = g_LibraryFolderReported.load() ? GetLibraryFolder() : std::string();
    if (library.empty())
        return std::string();
    return AppendPathName(library, "ZazavCache");
}

// With both parts present the result is the name under the cache root. Without a root the bare
// name is used, which is relative to the current folder; an empty name gives the root itself. When
// create is set, an empty string reports that the folder could not be made.
std::string GetCachePath(const std::string& name, bool create)
{
    std::string root = GetCacheRoot();
    std::string path = root.empty() ? name : name.empty() ? root : AppendPathName(root, name);
    if (create)
    {
        Mutex::AutoLock lock(FolderCreationMutex());
        if (!CreateDirectoryRecursive(path))
            return std::string();
    }
    return path;
}

std::string CreateCacheFolder(const std::string& path)
{
    Mutex::AutoLock lock(FolderCreationMutex());
    return CreateDirectoryRecursive(path) ? path : std::string();
}

// ---- info files ---------------------------------------------------------------------

bool ReadCacheInfo(const std::string& folder, int64_t* expiration, int64_t* thirdValue)
{
    // Expects an expiration, a number of at least 1, and a third value. The expiration is handed
    // out before the other lines are checked, so it may be set even when the result is false: a
    // file holding just 1700 sets it to 1700 and returns false. Cache::Open ignores the result and
    // relies on this.
    bool read = false;
    std::vector<std::string> lines = SplitLines(ReadTextFileAtPath(AppendPathName(folder, "__info"), &read));
    if (!read || lines.empty())
        return false;
    if (expiration != nullptr)
        *expiration = LowWordSignExtended(StringToLong(lines[0]));
    if (lines.size() < 3 || StringToLong(lines[1]) < 1)
        return false;
    if (thirdValue != nullptr)
        *thirdValue = StringToLong(lines[2]);
    return true;
}

// The first line must be negative, as the -1 that WriteBundleInfo puts there. The time is handed
// out as soon as two lines exist, even if the file list then turns out to be incomplete;
// Cache::AddFolder uses it that way. Both output pointers may be null, and without a file list the
// names are not checked.
bool ReadBundleInfo(const std::string& folder, int64_t* lastUsed, std::vector<std::string>* files)
{
    bool read = false;
    std::vector<std::string> lines = SplitLines(ReadTextFileAtPath(AppendPathName(folder, "__info"), &read));
    if (!read || lines.empty() || StringToLong(lines[0]) >= 0 || lines.size() < 2)
        return false;
    if (lastUsed != nullptr)
        *lastUsed = LowWordSignExtended(StringToLong(lines[1]));
    if (lines.size() < 3)
        return false;
    if (files == nullptr)
        return true;
    int64_t count = int32_t(uint32_t(uint64_t(StringToLong(lines[2]))));
    if (count <= 0)
    {
        files->clear();
        return lines.size() >= 4;
    }
    // Three lines are known to exist here and count is positive, so neither side of the comparison
    // can wrap. Lines beyond the counted names are ignored.
    if (uint64_t(lines.size() - 3) < uint64_t(count))
        return false;
    files->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

// Files a and b at time 100 give the lines -1, 100, 2, a, b, and the result is 13, the bytes
// written. Names are stored one to a line, so a newline inside a name would split it in two.
uint32_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& files, int64_t time)
{
    std::string text = "-1\n" + FormatText("%i\n", int32_t(time)) + FormatText("%d\n", int32_t(files.size()));
    for (const std::string& f : files)
        text += f + "\n";
    return WriteInfoFile(AppendPathName(folder, "__info"), text);
}

uint32_t WriteBundleInfo(const std::string& folder, const std::vector<std::string>& files)
{
    return WriteBundleInfo(folder, files, GetCacheTime());
}

// The fixed 1 on the second line is what ReadCacheInfo requires before it accepts the third value.
bool WriteCacheInfoFile(const std::string& folder, int64_t expiration, int64_t leastRecentlyUsed)
{
    std::string text = FormatText("%llu\n%d\n%llu\n", (unsigned long long)expiration, 1,
                                  (unsigned long long)leastRecentlyUsed);
    return WriteInfoFile(AppendPathName(folder, "__info"), text) != 0;
}

// ---- folders --------------------------------------------------------------------------

uint64_t GetFolderSize(const std::string& path)
{
    if (!IsDirectoryAtPath(path))
        return 0;
    DirectoryEntries list(kMemTempAlloc);
    if (!GetFileSystem()->Enumerate(path.c_str(), list, true, 0))
        return 0;
    // Sums file lengths over the whole tree and skips the directories' own sizes. A missing or
    // unreadable folder counts as 0, like an empty one.
    uint64_t total = 0;
    for (const DirectoryEntry& e : list)
        if (!e.isDirectory)
        {
            FileEntry file(e.path);
            total += file.Size();
        }
    return total;
}

// A name that is already taken uses up one attempt and a new GUID is drawn. An empty string means
// that the attempts ran out or that the folder could not be created.
std::string CreateUniqueTemporaryFolder(const std::string& base, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        GUID guid;
        GenerateGUID(guid);
        std::string path = AppendPathName(base, GUIDToString(guid));
        FileEntry entry(path.c_str());
        if (entry.Exists())
        {
            LogWarningF("Temporary cache directory '%s' exists", path.c_str());
            continue;
        }
        // A folder that cannot be made now will not be made on a retry.
        if (!entry.CreateDirectory())
        {
            LogWarningF("Failed to create temporary cache directory '%s'", path.c_str());
            return std::string();
        }
        return path;
    }
    return std::string();
}

std::string GetCachingTempDirectory()
{
    std::string temp = GetCachePath("Temp", true);
    if (temp.empty())
    {
        LogErrorF("Failed to get Caching Temp directory!");
        return std::string();
    }
    return CreateUniqueTemporaryFolder(temp, 100);
}

void CleanCachingTempFolder()
{
    // Asked for without creation, so that cleaning does not make the folder it came to empty.
    std::string temp = GetCachePath("Temp", false);
    if (!IsDirectoryAtPath(temp))
        return;
    for (const std::string& child : ListFolder(temp))
    {
        FileEntry lockFile(AppendPathName(child, "__lock").c_str());
        FileEntry folder(child.c_str());
        // A download in progress keeps its "__lock" locked, in this process
        // or another.
        if (!lockFile.Exists() || !folder.IsFileLocked())
            DeleteFileOrDirectory(child);
    }
}

// An existing target is refused, neither merged nor replaced, so a caller that wants to renew a
// folder has to delete the old one first.
bool MoveCacheFolder(const std::string& from, const std::string& to)
{
    FileEntry target(to.c_str());
    if (target.Exists())
    {
        LogErrorF("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str());
        return false;
    }
    FileEntry source(from.c_str());
    if (!MoveFileOrDirectory(source, target, 0))
    {
        LogErrorF("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(), to.c_str(),
                  int(source.error));
        return false;
    }
    target.SetFileFlags(1, 0);
    return true;
}
