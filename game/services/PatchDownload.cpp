/*
 * Measures installed content and decides whether an archive already on the device can be used
 * instead of downloading it again. Both functions report file system trouble through their
 * results: an unmeasurable folder sets ok to false, and an unreadable archive does not match.
 */
#include "game/services/PatchDownload.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "game/services/Crc32.h"

namespace zz::game
{
namespace
{
bool EndsWithArchiveSuffix(const std::string& name)
{
    const std::string suffix = DownloadState::kArchiveSuffix;
    // The size test must come first, as the subtraction would wrap around for a name shorter than
    // the suffix. Letter case counts, so "a.ZIP" is included in the folder size.
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

int64_t DownloadState::TryGetFolderSize(const std::string& folder, bool& ok)
{
    namespace fs = std::filesystem;
    ok = false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return 0;
    int64_t total = 0;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file(ec) || EndsWithArchiveSuffix(it->path().filename().string()))
            continue;
        const auto size = it->file_size(ec);
        if (ec)
            return 0;
        total += static_cast<int64_t>(size);
    }
    if (ec)
        return 0;
    // Set only after the walk has ended without an error, so a partial total is not passed off as
    // the folder's size.
    ok = true;
    return total;
}

bool DownloadState::IsArchiveReusable(const std::string& archivePath, const PatchRecord& entry)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archivePath, ec))
        return false;
    const auto length = std::filesystem::file_size(archivePath, ec);
    // Comparing lengths first avoids reading a whole archive for its checksum when it is plainly
    // the wrong size.
    if (ec || static_cast<int64_t>(length) != entry.size)
        return false;
    std::ifstream in(archivePath, std::ios::binary);
    if (!in)
        return false;
    try
    {
        return Crc32::ComputeStream(in) == entry.crc;
    }
    catch (const std::ios_base::failure&)
    {
        return false;
    }
}
} // namespace zz::game
