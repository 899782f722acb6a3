#pragma once

// Reading zip archives (minizip underneath): entries one after the other
// with their data as a stream, and a whole-archive unpack into a folder.
// Entry names are checked before anything of them is written: a rooted
// name, a ".." component or a symbolic link is refused.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct ZipEntryInfo
{
    std::string name; // as stored, '/' separated
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    bool isSymbolicLink = false;
};

class ZipReader
{
public:
    ZipReader() = default;
    ~ZipReader() { Close(); }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool Open(const std::string& path, std::string& error);
    void Close();
    uint64_t EntryCount() const { return m_Count; }
    // Moves to the next entry (the first on the first call) and opens its
    // data. False at the end (error empty) or on a damaged entry.
    bool NextEntry(ZipEntryInfo& entry, std::string& error);
    // Bytes of the current entry: >0 read, 0 at its end, -1 on damage
    // (error set; a CRC mismatch shows at the end of the entry).
    long Read(void* buffer, size_t size, std::string& error);

private:
    void* m_File = nullptr;
    uint64_t m_Count = 0;
    bool m_Started = false;
    bool m_EntryOpen = false;
};

// True when writing `name` under a folder stays inside it: not empty, not
// rooted ('/', '\' or a drive), no ".." component.
bool IsContainedZipEntryName(const std::string& name);

struct ZipUnpackCallbacks
{
    // Asked before each entry with its uncompressed size; false stops the
    // unpack there (the caller reports why).
    std::function<bool(const ZipEntryInfo&)> shouldUnpack;
    // After each entry: zero-based index and the number of entries.
    std::function<void(uint64_t index, uint64_t total)> didUnpack;
};

enum class ZipUnpackResult
{
    kDone,
    kStopped, // a shouldUnpack answer of false
    kFailed,  // error set
};

// Unpacks every entry of `archive` into `folder`, replacing existing files.
// Files written before a failure stay.
ZipUnpackResult ZipUnpackArchive(const std::string& archive, const std::string& folder,
                                 const ZipUnpackCallbacks& callbacks, std::string& error);
