/*
 * Walks a zip archive entry by entry through minizip and writes its contents to disk. ZipReader
 * holds the archive handle and at most one open entry: NextEntry closes the previous entry, moves
 * on and opens the new one, and Read streams it until it returns 0. ZipUnpackArchive drives that
 * loop, checking each entry before it touches the folder. NextEntry returning false means the end
 * if the error text is empty and a failure otherwise, which callers have to tell apart.
 */
#include "platform/zip/ZipArchive.h"

#include <unzip.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{
unzFile Handle(void* file) { return static_cast<unzFile>(file); }

std::string ZipErrorText(int code)
{
    switch (code)
    {
        case UNZ_CRCERROR: return "entry data fails its CRC check";
        case UNZ_BADZIPFILE: return "damaged zip archive";
        case UNZ_ERRNO: return "read error";
        case UNZ_INTERNALERROR: return "zip reader internal error";
        case UNZ_PARAMERROR: return "bad zip reader parameter";
        default: return "zip error " + std::to_string(code);
    }
}

// Unix mode in the high half of the external attributes, made by Unix (3).
bool IsLinkEntry(const unz_file_info64& info)
{
    // The high byte of the version field names the system that made the entry. The mask keeps the
    // file type bits: mode 0120777 gives 0120000, a link, while 0100644 gives 0100000, a regular
    // file.
    const unsigned long madeBy = info.version >> 8;
    const unsigned long mode = (info.external_fa >> 16) & 0170000u;
    return madeBy == 3 && mode == 0120000u;
}
} // namespace

bool ZipReader::Open(const std::string& path, std::string& error)
{
    // Drops an archive opened earlier, so one reader can be used again.
    Close();
    m_File = unzOpen64(path.c_str());
    if (!m_File)
    {
        error = "cannot open zip archive " + path;
        return false;
    }
    unz_global_info64 global{};
    int rc = unzGetGlobalInfo64(Handle(m_File), &global);
    if (rc != UNZ_OK)
    {
        error = ZipErrorText(rc);
        // Leaves the reader closed after a failure, so NextEntry reports that no archive is open.
        Close();
        return false;
    }
    m_Count = global.number_entry;
    return true;
}

void ZipReader::Close()
{
    if (!m_File)
        return;
    // The entry has to be closed before the archive handle that it belongs to.
    if (m_EntryOpen)
        unzCloseCurrentFile(Handle(m_File));
    unzClose(Handle(m_File));
    m_File = nullptr;
    m_EntryOpen = false;
    m_Started = false;
    m_Count = 0;
}

bool ZipReader::NextEntry(ZipEntryInfo& entry, std::string& error)
{
    // Cleared up front because an empty error next to a false result marks the end of the archive.
    error.clear();
    if (!m_File)
    {
        error = "zip archive not open";
        return false;
    }
    if (m_EntryOpen)
    {
        // Reset before the call, so a failing close is not tried a second time by Close.
        m_EntryOpen = false;
        int rc = unzCloseCurrentFile(Handle(m_File));
        if (rc != UNZ_OK)
        {
            error = ZipErrorText(rc);
            return false;
        }
    }
    int rc = m_Started ? unzGoToNextFile(Handle(m_File)) : unzGoToFirstFile(Handle(m_File));
    m_Started = true;
    if (rc == UNZ_END_OF_LIST_OF_FILE)
        return false;
    if (rc != UNZ_OK)
    {
        error = ZipErrorText(rc);
        return false;
    }
    unz_file_info64 info{};
    char name[4096];
    rc = unzGetCurrentFileInfo64(Handle(m_File), &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK)
    {
        error = ZipErrorText(rc);
        return false;
    }
    // A name too long for the buffer would come back cut and the name check would then see only
    // part of it. The longest accepted is 4095 bytes.
    if (info.size_filename >= sizeof name)
    {
        error = "zip entry name too long";
        return false;
    }
    entry.name.assign(name, info.size_filename);
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    entry.isSymbolicLink = IsLinkEntry(info);
    rc = unzOpenCurrentFilePassword(Handle(m_File), nullptr);
    if (rc != UNZ_OK)
    {
        error = ZipErrorText(rc);
        return false;
    }
    m_EntryOpen = true;
    return true;
}

long ZipReader::Read(void* buffer, size_t size, std::string& error)
{
    // Reading again after the end gives 0 once more, because the end closes the entry.
    if (!m_EntryOpen)
        return 0;
    // The size has to be above 0, as a result of 0 is taken for the end of the entry and closes
    // it.
    int n = unzReadCurrentFile(Handle(m_File), buffer, static_cast<unsigned>(size));
    if (n < 0)
    {
        // The entry stays open here; the next NextEntry or Close releases it.
        error = ZipErrorText(n);
        return -1;
    }
    if (n == 0)
    {
        // The CRC is checked when the entry is closed.
        m_EntryOpen = false;
        int rc = unzCloseCurrentFile(Handle(m_File));
        if (rc != UNZ_OK)
        {
            error = ZipErrorText(rc);
            return -1;
        }
    }
    return n;
}

bool IsContainedZipEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    // Refuses "C:x" and also a plain name such as "a:b", since only the second character is looked
    // at.
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    // Walks the parts between separators of either kind. For "a/../b" the first part is "a", the
    // second spans 2 to 4 and is "..", so the name is refused; "a..b" is a single part and passes.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

ZipUnpackResult ZipUnpackArchive(const std::string& archive, const std::string& folder,
                                 const ZipUnpackCallbacks& callbacks, std::string& error)
{
    namespace fs = std::filesystem;
    ZipReader reader;
    if (!reader.Open(archive, error))
        return ZipUnpackResult::kFailed;
    const uint64_t total = reader.EntryCount();
    std::vector<char> block(64 * 1024);
    ZipEntryInfo entry;
    for (uint64_t index = 0;; ++index)
    {
        // The loop has no bound of its own and ends here once the entries run out.
        if (!reader.NextEntry(entry, error))
            return error.empty() ? ZipUnpackResult::kDone : ZipUnpackResult::kFailed;
        if (!IsContainedZipEntryName(entry.name))
        {
            error = "zip entry outside the target folder: " + entry.name;
            return ZipUnpackResult::kFailed;
        }
        if (entry.isSymbolicLink)
        {
            error = "zip entry is a symbolic link: " + entry.name;
            return ZipUnpackResult::kFailed;
        }
        // Asked after the name and link checks, so the callback sees only entries that passed
        // them. Stopping leaves the error text empty.
        if (callbacks.shouldUnpack && !callbacks.shouldUnpack(entry))
            return ZipUnpackResult::kStopped;
        // Joining an absolute path would replace the folder altogether, which is why rooted names
        // are refused before this.
        fs::path target = fs::path(folder) / entry.name;
        std::error_code ec;
        // Calling back() needs a name that is not empty, which the name check has ensured.
        const bool isDirectory = entry.name.back() == '/' || entry.name.back() == '\\';
        // Parents are made for files too, since an archive need not list its folders. A folder
        // that exists already is no error.
        fs::create_directories(isDirectory ? target : target.parent_path(), ec);
        if (ec)
        {
            error = "cannot create folder for " + entry.name + ": " + ec.message();
            return ZipUnpackResult::kFailed;
        }
        if (!isDirectory)
        {
            // Never write through a link left at the target.
            if (fs::is_symlink(fs::symlink_status(target, ec)))
                fs::remove(target, ec);
            FILE* out = std::fopen(target.c_str(), "wb");
            if (!out)
            {
                error = "cannot create " + target.string();
                return ZipUnpackResult::kFailed;
            }
            // Keeps the last result of Read beyond the loop: 0 for a complete entry, -1 for
            // damage.
            long n;
            while ((n = reader.Read(block.data(), block.size(), error)) > 0)
            {
                if (std::fwrite(block.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
                {
                    std::fclose(out);
                    error = "cannot write " + target.string();
                    return ZipUnpackResult::kFailed;
                }
            }
            // Buffered bytes may reach the disk only at this close, so a full disk can first show
            // here. With n at -1 the read error is kept and reported below.
            if (std::fclose(out) != 0 && n == 0)
            {
                error = "cannot write " + target.string();
                return ZipUnpackResult::kFailed;
            }
            // Tested after the close so that the file handle is released on this path as well.
            if (n < 0)
            {
                error = entry.name + ": " + error;
                return ZipUnpackResult::kFailed;
            }
        }
        // Directories are reported too; with 3 entries the last call gets index 2 and total 3.
        if (callbacks.didUnpack)
            callbacks.didUnpack(index, total);
    }
}
