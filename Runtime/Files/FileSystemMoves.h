#pragma once

// Copying and moving files or whole folders between any two entries, within
// one handler or across handlers, with clean-up and a best-effort rollback.
//
// Flags: bit 0 deletes the target first (every nested copy uses it);
// (flags & 3) == 2 lets a move replace an existing target, kept as a backup
// (".bak") until the move has succeeded; bit 2 marks the rollback copy.

#include <cstdint>

struct FileEntry;

enum FileMoveFlags : uint32_t
{
    kFileCopyDeleteTarget = 1,
    kFileMoveReplace = 2,
    kFileCopyRollback = 4,
};

bool CopyFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags);
bool MoveByCopy(FileEntry& from, FileEntry& to, uint32_t flags);
// On failure the error code is in from.error (or to.error when the backup
// could not be placed beside the target).
bool MoveFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags);
