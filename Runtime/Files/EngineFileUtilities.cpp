/*
 * Prepares files and folders through FileEntry, which binds a path to its handler; the functions
 * look at what exists first and then act through the same entry. Failure comes back as false or an
 * empty string.
 */
#include "Runtime/Files/EngineFileUtilities.h"

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/GUID.h"

std::string CreateTemporaryCacheDirectory(const std::string& base, int attempts)
{
    // The name is appended without a separator: base "tmp/" puts the folder inside tmp, while
    // "tmp" makes a sibling whose name starts with tmp.
    for (int i = 0; i < attempts; i++)
    {
        GUID guid;
        GenerateGUID(guid);
        const std::string candidate = base + GUIDToString(guid);
        FileEntry entry(candidate.c_str());
        if (entry.Exists())
        {
            LogFormatted(kLogWarning, 0, "Temporary cache directory '%s' exists", candidate.c_str());
            continue;
        }
        if (entry.CreateDirectory())
            return candidate;
        LogFormatted(kLogWarning, 0, "Failed to create temporary cache directory '%s'", candidate.c_str());
    }
    return std::string();
}

bool CreateDirectoryAt(const std::string& path, bool recursive)
{
    FileEntry entry(path.c_str());
    // A plain file already at the path gives false, and it is left untouched.
    if (entry.Exists())
        return entry.IsDirectory();
    return recursive ? CreateDirectoryRecursive(path) : entry.CreateDirectory();
}

bool EnsureFileCanBeCreated(const std::string& path)
{
    FileEntry entry(path.c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    // A file that could not be made is a failure, not a success.
    return entry.CreateFile();
}

bool DeleteFileOrDirectory(const std::string& path, bool recursive)
{
    FileEntry entry(path.c_str());
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

std::string GetApplicationContentsPath()
{
    FileSystem* fs = GetFileSystem();
    // Empty until the file system has been created.
    return fs != nullptr ? fs->GetApplicationContentsPath() : std::string();
}
