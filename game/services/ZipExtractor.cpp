/*
 * Unpacks a zip archive next to itself, entry by entry, in the order the reader yields them. Unzip
 * derives the target folder from the archive path, creates each entry's folders, then copies its
 * data through a fixed block buffer. The first failure ends the run through ZipFail, which logs
 * the reason and returns false. The log target is one atomic pointer shared by the whole process.
 */
#include "game/services/ZipExtractor.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "game/flow/GameDebug.h"
#include "platform/zip/ZipArchive.h"

namespace zz::game
{
namespace
{
const char kZipSeparator[] = "/";
const size_t kZipBlockSize = 2048;

std::string ZipFileNamePart(const std::string& name)
{
    size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? name : name.substr(at + 1);
}

std::string ZipDirectoryPart(const std::string& name)
{
    size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? std::string() : name.substr(0, at);
}

std::atomic<ZipExtractor::ErrorLog> g_ZipErrorLog{nullptr};

bool ZipFail(const std::string& archive, const std::string& why)
{
    const std::string message = "Unzip " + archive + " failed: " + why;
    // The pointer is loaded once, so a SetErrorLog(nullptr) between the test and the call cannot
    // turn it into a null call.
    if (ZipExtractor::ErrorLog log = g_ZipErrorLog.load())
        log(message);
    else
        GameDebug::LogError(message.c_str());
    return false;
}
} // namespace

std::string PathUtil::GetDirectoryName(const std::string& path)
{
    size_t at = path.find_last_of("/\\");
    if (at == std::string::npos || at == 0)
        return std::string();
    return path.substr(0, at);
}

void ZipExtractor::SetErrorLog(ErrorLog log) { g_ZipErrorLog.store(log); }

bool ZipExtractor::Unzip(const std::string& archivePath)
{
    const std::string target = PathUtil::GetDirectoryName(archivePath);
    ZipReader reader;
    std::string error;
    if (!reader.Open(archivePath, error))
        return ZipFail(archivePath, error);
    ZipEntryInfo entry;
    char block[kZipBlockSize];
    while (reader.NextEntry(entry, error))
    {
        if (!IsContainedZipEntryName(entry.name) || entry.isSymbolicLink)
            return ZipFail(archivePath, "refused entry " + entry.name);
        const std::string dir = ZipDirectoryPart(entry.name);
        const std::string file = ZipFileNamePart(entry.name);
        std::error_code ec;
        if (!dir.empty())
        {
            std::filesystem::create_directories(target + kZipSeparator + dir, ec);
            if (ec)
                return ZipFail(archivePath, ec.message());
        }
        // A name ending in a separator is a folder entry: "a/b/" gives dir "a/b" and an empty file
        // part, so there is nothing left to write.
        if (file.empty())
            continue;
        const std::string outPath = target + kZipSeparator + entry.name;
        // Opening for writing follows a symbolic link, so a link left at this path is removed
        // first; otherwise the data would land in the link's target.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(outPath, ec)))
            std::filesystem::remove(outPath, ec);
        FILE* out = std::fopen(outPath.c_str(), "wb");
        if (!out)
            return ZipFail(archivePath, "cannot create " + outPath);
        long n;
        bool written = true;
        while ((n = reader.Read(block, sizeof block, error)) > 0)
            written = written && std::fwrite(block, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
        // Closing flushes buffered data and can fail on its own, for example on a full disk.
        // fclose stands first so that it runs even after a failed write.
        written = std::fclose(out) == 0 && written;
        if (n < 0)
            return ZipFail(archivePath, entry.name + ": " + error);
        if (!written)
            return ZipFail(archivePath, "cannot write " + outPath);
    }
    // NextEntry returns false both at the end of the archive and on a read error; only the error
    // text tells them apart.
    if (!error.empty())
        return ZipFail(archivePath, error);
    return true;
}
} // namespace zz::game
