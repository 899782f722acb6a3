/*
 * Derives the bundle folders by appending names to the contents path, and the writable folders by
 * asking the sandbox and creating what is missing. The bundle folders are returned without a look
 * at the disk.
 */
#include "Runtime/Files/DataFolders.h"

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "platform/ios/SandboxFolders.h"

namespace
{
std::string ContentsPath()
{
    // Works before the file system is created too: no registry, or an empty answer from it, falls
    // back to the bundle path.
    FileSystem* fs = GetFileSystem();
    std::string contents = fs != nullptr ? fs->GetApplicationContentsPath() : std::string();
    return contents.empty() ? GetBundlePath() : contents;
}

std::string ExistingOrCreated(bool reported, const std::string& folder)
{
    // A folder the sandbox did not report is not created, even if the string was filled.
    if (!reported || folder.empty())
        return std::string();
    if (CreateDirectoryRecursive(folder)) // true at once for an existing folder
        return folder;
    return std::string();
}
} // namespace

std::string GetDataFolder()
{
    return AppendPathName(ContentsPath(), "Data");
}

std::string GetStreamingAssetsFolder()
{
    return AppendPathName(GetDataFolder(), "Raw");
}

std::string GetPersistentDataFolder()
{
    std::string folder;
    bool reported = GetDocumentsFolder(folder);
    return ExistingOrCreated(reported, folder);
}

std::string GetTemporaryCacheFolder()
{
    std::string folder;
    bool reported = GetCachesFolder(folder);
    return ExistingOrCreated(reported, folder);
}

std::string GetSharedFolder()
{
    return "Shared";
}

void ConfigureApplicationFoldersFromSandbox()
{
    SetApplicationFolders(ApplicationFolders());
}
