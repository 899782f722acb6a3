/*
 * Moves files and folders by the handler's own Move where it can, and otherwise by copying and
 * then deleting the source. MoveFileOrDirectory picks the way and sets an old target aside,
 * MoveByCopy copies, deletes and undoes, and CopyFileOrDirectory does the recursive copy. The
 * choice of the next step depends on the error a failed Move leaves in the source entry.
 */
#include "Runtime/Files/FileSystemMoves.h"

#include <cstdio>
#include <string>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"

// Two unbound entries also compare equal, so the handlers are checked for null before this.
static bool SameHandler(const FileEntry& a, const FileEntry& b)
{
    return a.handler == b.handler && a.adapter == b.adapter;
}

static void LogMoveError(int mode, const char* format, const char* a, const char* b, const char* c = nullptr)
{
    // Room for three full paths and the fixed text: 3 * 1040 + 256 = 3376 bytes. Formats with two
    // %s ignore the third argument.
    char text[3 * kFileEntryPathSize + 256];
    std::snprintf(text, sizeof(text), format, a, b, c);
    WriteLogMessage(text, 0, "", 0, mode);
}

static const char kCleanupMessage[] = "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
static const char kRollbackMessage[] =
    "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'";
static const char kBackupMessage[] = "Unable to delete backup after file move operation from '%s' to '%s'.";

static bool DeleteThrough(FileEntry& entry, bool recursive)
{
    return entry.handler != nullptr && entry.handler->Delete(entry, recursive);
}

static bool ExistsThrough(FileEntry& entry)
{
    return entry.handler != nullptr && entry.handler->Exists(entry);
}

bool CopyFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags)
{
    if (from.handler == nullptr || to.handler == nullptr)
        return false;
    if (flags & kFileCopyDeleteTarget)
        to.handler->Delete(to, true);
    if (from.handler->IsDirectory(from))
    {
        DirectoryEntries list(kMemDynamicArray);
        uint32_t reserved = 0;
        from.handler->Enumerate(from, list, false, &reserved, 0);
        to.handler->CreateDirectory(to);
        for (const DirectoryEntry& child : list)
        {
            FileEntry childFrom(child.path);
            // A child "/a/x" copied into "/b" goes to "/b/x".
            std::string target = std::string(to.path) + "/" + childFrom.GetFileName();
            FileEntry childTo(target.c_str());
            if (!CopyFileOrDirectory(childFrom, childTo, kFileCopyDeleteTarget))
                return false;
        }
        return true;
    }
    // The rollback copy restores the source only when the source is gone:
    // a source that still stands (partly deleted or not) is not overwritten.
    if ((flags & kFileCopyRollback) && ExistsThrough(to))
        return true;
    if (SameHandler(from, to))
        return from.handler->Copy(from, to);
    return CopyFileThroughAccessors(from, to);
}

bool MoveByCopy(FileEntry& from, FileEntry& to, uint32_t flags)
{
    // A target that stood before the copy is not the copy's to remove.
    bool targetExisted = !(flags & kFileCopyDeleteTarget) && ExistsThrough(to);
    if (!CopyFileOrDirectory(from, to, flags))
    {
        // A failed delete is logged only if something still stands at the target; a copy that
        // created nothing stays silent.
        if (!targetExisted && !DeleteThrough(to, true) && ExistsThrough(to))
            LogMoveError(kLogModeError, kCleanupMessage, from.path, to.path);
        return false;
    }
    if (from.handler->IsDirectory(from))
    {
        // Renaming "/a/dir" to "/a/dir.tmp" takes the source off its path in one step, before the
        // longer delete. The victim is whichever of the two must then be deleted.
        std::string asidePath = std::string(from.path) + ".tmp";
        FileEntry aside(asidePath.c_str());
        FileEntry* victim = &aside;
        if (!SameHandler(aside, from))
        {
            from.error = kFileErrorDifferentDevice;
            victim = &from;
        }
        else if (!from.handler->Move(from, aside))
        {
            // These two codes mean that a rename is not possible here, so the source is deleted in
            // place. After another error the copy is removed and the move fails.
            if (from.error != kFileErrorDifferentDevice && from.error != kFileErrorNotSupported)
            {
                if (!DeleteThrough(to, true))
                    LogMoveError(kLogModeError, kCleanupMessage, from.path, to.path);
                return false;
            }
            victim = &from;
        }
        if (DeleteThrough(*victim, true))
            return true;
        // Callers look for the code in from, but the failed delete may have left it in aside.
        from.error = victim->error;
        // The target holds the full copy, so the source is rebuilt from it and the message names
        // it as the backup.
        if (!CopyFileOrDirectory(to, from, kFileCopyRollback))
            LogMoveError(kLogModeError | kLogModeFatal, kRollbackMessage, from.path, to.path, to.path);
        return false;
    }
    if (DeleteThrough(from, false))
        return true;
    if (!DeleteThrough(to, false))
        LogMoveError(kLogModeError, kCleanupMessage, from.path, to.path);
    return false;
}

bool MoveFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags)
{
    if (from.handler == nullptr || to.handler == nullptr)
        return false;
    if (SameHandler(from, to))
    {
        if (from.handler->Move(from, to))
            return true;
        if (from.error != kFileErrorNotSupported && from.error != kFileErrorDifferentDevice)
            return false;
    }
    else
        from.error = kFileErrorDifferentDevice;

    // Flags 2 and 6 ask for a backup, 3 does not: with bit 0 set the copy deletes the target
    // itself.
    bool replace = (flags & 3) == kFileMoveReplace && ExistsThrough(to);
    std::string backupPath = std::string(to.path) + ".bak";
    FileEntry backup;
    if (replace)
    {
        backup.Assign(backupPath.c_str());
        if (!SameHandler(backup, to))
        {
            to.error = kFileErrorDifferentDevice;
            return false;
        }
        if (!to.handler->Move(to, backup))
            return false;
        backup.SetFileFlags(11, 3);
    }
    // With the old target renamed away, MoveByCopy takes what then stands at the target for its
    // own copy and may remove it on failure, which frees the path for the backup.
    if (MoveByCopy(from, to, flags))
    {
        // The move is complete by now, so a backup left behind is logged but does not fail it.
        if (replace && !DeleteThrough(backup, true))
            LogMoveError(kLogModeError, kBackupMessage, from.path, to.path);
        return true;
    }
    if (replace)
    {
        bool restored = false;
        if (SameHandler(backup, to))
            restored = backup.handler->Move(backup, to);
        else
            backup.error = kFileErrorDifferentDevice;
        if (!restored)
            LogMoveError(kLogModeError | kLogModeFatal, kRollbackMessage, from.path, to.path, backup.path);
    }
    return false;
}
