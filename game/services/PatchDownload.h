#pragma once

// Pieces of the download walk that touch only the file system: measuring an
// install folder (run on a pool thread through BackgroundTask) and deciding
// whether an archive kept on the device can stand for its entry.

#include <cstdint>
#include <string>

#include "game/services/PlatformPatcher.h"

namespace zz::game
{
struct DownloadState
{
    // Archives kept in an install folder are left out of its size.
    static constexpr const char* kArchiveSuffix = ".zip";

    // Bytes of every file under the folder, any depth, archives left out;
    // ok false (and 0) when the folder is missing or cannot be listed.
    static int64_t TryGetFolderSize(const std::string& folder, bool& ok);
    // The archive's length and CRC-32 both match the entry; a read error
    // is a mismatch.
    static bool IsArchiveReusable(const std::string& archivePath, const PatchRecord& entry);
};
} // namespace zz::game
