/*
 * Mounts an archive and hands it to the global file system together with a chain of the local file
 * system and that archive. Each early return installs nothing.
 */
#include "Runtime/Archives/PlayerDataArchive.h"

#include "Runtime/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandlerChain.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Logging/LogAssert.h"

void MountPlayerDataArchive(const char* mountPoint, const char* archivePath)
{
    FileSystem* fs = GetFileSystem();
    if (fs == nullptr)
        return;
    FileEntry entry(archivePath);
    if (entry.handler == nullptr || !entry.handler->Exists(entry))
        return;
    // Tested before the allocations, so a repeated call has nothing to free.
    if (fs->HasPlayerDataArchive())
    {
        PrintConsole("Player data archive is already mounted!");
        return;
    }
    // Until InstallPlayerDataArchive takes it, the archive belongs to this function: a failed
    // Mount deletes it under its allocation label.
    ArchiveFileSystem* archive = NewWithLabel<ArchiveFileSystem>(kMemFile, mountPoint);
    if (!archive->Mount(archivePath, nullptr))
    {
        PrintConsole("Failed to install Player data archive: %s!", archivePath);
        DeleteObjectWithLabel(archive, kMemFile);
        return;
    }
    HandlerChain* chain = NewWithLabel<HandlerChain>(kMemFile);
    chain->Add(fs->GetLocalFileSystem());
    chain->Add(archive);
    fs->InstallPlayerDataArchive(archive, chain);
}
