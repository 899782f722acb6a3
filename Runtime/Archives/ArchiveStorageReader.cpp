/*
 * Opens archives of several formats and reads their uncompressed data by offset. OpenArchive
 * brings the header into one common form of blocks, nodes and a data start, and BuildTables
 * derives the offset tables that ReadAt uses to find a block. From there data is decoded straight
 * into the caller's buffer by ReadWholeBlocks or goes through ReadFromBlock and the block cache.
 * m_FileMutex guards access to the file; m_CacheMutex, with each entry's users and busy, guards
 * the cache. Reads need a file use from AcquireFile, and the last ReleaseFile closes the file and
 * empties the cache.
 */
#include "Runtime/Archives/ArchiveStorageReader.h"

// Sections: byte cursor; header readers; opening (ZazavFS, the older
// formats); block cache and reads; old-web directory discovery.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "Runtime/Archives/Compression.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
// Decompressed sizes beyond these cannot come from that many stored bytes
// (LZ4 expands at most 255 times; the LZMA bound is generous), so a table
// claiming more is corrupt and nothing is allocated for it.
bool IsPlausibleExpansion(uint32_t type, uint64_t stored, uint64_t uncompressed)
{
    // The constants added here and below give very small inputs some room: 100 stored LZ4 bytes
    // may claim up to 25564, and 10 stored LZMA bytes up to 229376. The products are formed in 64
    // bits, so block sizes of 32 bits cannot overflow them.
    if (type == kCompressionLz4 || type == kCompressionLz4HC)
        return uncompressed <= stored * 255 + 64;
    if (type == kCompressionLzma)
        return uncompressed <= stored * 16384 + 65536;
    return uncompressed == stored;
}

// Upper limit for the uncompressed size of a compressed info section, checked by ReadFSInfo before
// it allocates the buffer.
const uint64_t kMaxInfoSize = 256ull << 20;
const size_t kMaxStringLength = 1024;

// Big-endian reader over memory or over an accessor (through a small
// read-ahead buffer), bounded by the bytes that exist.
class Cursor
{
public:
    // The memory form copies nothing, so the bytes must outlive the cursor.
    Cursor(const uint8_t* data, uint64_t size) : m_Data(data), m_File(nullptr), m_Pos(0), m_Limit(size) {}
    Cursor(FileAccessor* file, uint64_t pos, uint64_t limit) : m_Data(nullptr), m_File(file), m_Pos(pos), m_Limit(limit)
    {
    }

    uint64_t Position() const { return m_Pos; }
    // Gives 0 for a start beyond the limit instead of wrapping around, so a cursor placed past the
    // end of the file fails its first read.
    uint64_t Remaining() const { return m_Pos < m_Limit ? m_Limit - m_Pos : 0; }
    bool Seek(uint64_t pos)
    {
        if (pos > m_Limit)
            return false;
        m_Pos = pos;
        return true;
    }

    // The whole request is checked against the limit before a byte is copied. If the file then
    // delivers less than its size promised, the call fails with part of the output written and the
    // position moved on.
    bool Bytes(void* out, uint64_t n)
    {
        if (n > Remaining())
            return false;
        if (n == 0)
            return true;
        if (m_Data != nullptr)
        {
            std::memcpy(out, m_Data + m_Pos, size_t(n));
            m_Pos += n;
            return true;
        }
        uint8_t* dst = static_cast<uint8_t*>(out);
        while (n > 0)
        {
            // Seek and Skip do not touch the buffer; it is used again whenever the new position
            // still lies inside it. At first its length is 0, so the first pass falls through and
            // fills it.
            if (m_Pos >= m_BufStart && m_Pos < m_BufStart + m_BufLen)
            {
                uint64_t chunk = std::min<uint64_t>(n, m_BufStart + m_BufLen - m_Pos);
                std::memcpy(dst, m_Buf + (m_Pos - m_BufStart), size_t(chunk));
                dst += chunk;
                m_Pos += chunk;
                n -= chunk;
                continue;
            }
            uint64_t want = std::min<uint64_t>(sizeof(m_Buf), Remaining());
            uint64_t got = 0;
            // A successful read of no bytes must fail here too, or the loop would not end.
            if (!m_File->ReadAt(m_Pos, want, m_Buf, &got) || got == 0)
                return false;
            m_BufStart = m_Pos;
            m_BufLen = got;
        }
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (n > Remaining())
            return false;
        m_Pos += n;
        return true;
    }
    template <class T>
    bool BigEndian(T& value)
    {
        uint8_t b[sizeof(T)];
        if (!Bytes(b, sizeof(T)))
            return false;
        uint64_t v = 0;
        // The first byte ends up highest: 00 00 01 02 read as 32 bits gives 258.
        for (size_t i = 0; i < sizeof(T); ++i)
            v = (v << 8) | b[i];
        value = T(v);
        return true;
    }
    // 0 read, 1 data ended first, -1 longer than maxLength.
    int String(std::string& out, size_t maxLength = kMaxStringLength)
    {
        out.clear();
        for (;;)
        {
            char c;
            if (!Bytes(&c, 1))
                return 1;
            // The terminator is tested before the length, so a string of exactly maxLength
            // characters is still accepted.
            if (c == 0)
                return 0;
            if (out.size() >= maxLength)
                return -1;
            out.push_back(c);
        }
    }

private:
    const uint8_t* m_Data;
    FileAccessor* m_File;
    uint64_t m_Pos;
    uint64_t m_Limit;
    uint8_t m_Buf[4096];
    uint64_t m_BufStart = 0;
    uint64_t m_BufLen = 0;
};

// Node flags of the older formats, from the path's extension.
uint32_t OldNodeFlags(const std::string& path)
{
    // The directory part is cut off first, so a dot in a folder name is not taken for an
    // extension: "a.b/level0" has none and gets the flag, while "a/x.png" gets 0.
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = last.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : last.substr(dot + 1);
    return ext.empty() || ext == "assets" || ext == "sharedAssets" ? uint32_t(kNodeHoldsSerializedFile) : 0u;
}

// Old directory: count, then per node path, offset u32, size u32.
bool ReadOldDirectory(Cursor& c, std::vector<ArchiveNode>& nodes)
{
    uint32_t count = 0;
    // A node takes at least 9 bytes: an empty path's terminator and two 32-bit values. A count
    // that the remaining bytes cannot hold is refused before memory is reserved for it.
    if (!c.BigEndian(count) || uint64_t(count) * 9 > c.Remaining())
        return false;
    std::vector<ArchiveNode> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode n;
        uint32_t offset = 0, size = 0;
        if (c.String(n.path) != 0 || !c.BigEndian(offset) || !c.BigEndian(size))
            return false;
        n.offset = offset;
        n.size = size;
        n.flags = OldNodeFlags(n.path);
        out.push_back(std::move(n));
    }
    // The caller's list is replaced after the whole directory was read. DiscoverDirectory relies
    // on this when it tries again with more bytes.
    nodes.swap(out);
    return true;
}

// Nodes of the current formats: offset u64, size u64, flags u32, path.
bool ReadNodes(Cursor& c, std::vector<ArchiveNode>& nodes)
{
    uint32_t count = 0;
    // At least 21 bytes per node: 8 for the offset, 8 for the size, 4 for the flags and 1 for the
    // terminator of an empty path.
    if (!c.BigEndian(count) || uint64_t(count) * 21 > c.Remaining())
        return false;
    std::vector<ArchiveNode> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode n;
        if (!c.BigEndian(n.offset) || !c.BigEndian(n.size) || !c.BigEndian(n.flags) || c.String(n.path) != 0)
            return false;
        if (n.offset + n.size < n.offset)
            return false; // a range that wraps around
        out.push_back(std::move(n));
    }
    nodes.swap(out);
    return true;
}

// Gives 0 when read, 1 when the data ended first and -1 when the values are refused. Callers pass
// the code on, so a header that is merely cut short stays distinct from one that will not become
// readable.
int ReadHeaderFields(Cursor& c, ArchiveHeader& h)
{
    if (!c.BigEndian(h.formatVersion))
        return 1;
    int r = c.String(h.engineVersion);
    if (r == 0)
        r = c.String(h.engineRevision);
    if (r != 0)
        return r;
    if (!c.BigEndian(h.totalSize) || !c.BigEndian(h.compressedInfoSize) || !c.BigEndian(h.uncompressedInfoSize) ||
        !c.BigEndian(h.flags))
        return 1;
    // An info section must not be larger stored than unpacked; with equal sizes it may be
    // uncompressed.
    if (h.formatVersion > 6 || h.compressedInfoSize > h.uncompressedInfoSize)
        return -1;
    return 0;
}

// A signature that is cut short gives -1 like an unknown one, so this step has no separate answer
// for missing data. The stored length is reset to 0, meaning that the signature's own length
// counts.
int ReadSignature(Cursor& c, ArchiveHeader& h)
{
    int r = c.String(h.signature, 32);
    h.storedSignatureLength = 0;
    if (r != 0 || (h.signature != "ZazavFS" && h.signature != "ZazavWeb" && h.signature != "ZazavRaw" &&
                   h.signature != "ZazavArchive"))
        return -1;
    return 0;
}
} // namespace

// ---- header helpers -----------------------------------------------------------

uint64_t GetArchiveHeaderSize(const ArchiveHeader& h)
{
    // With the web signature flag the signature counts as nine bytes, so the
    // data begins one byte after the header fields: archives of this kind
    // are laid out that way.
    if (h.flags & kHeaderWebSignature)
        return 36 + h.engineVersion.size() + h.engineRevision.size();
    uint64_t signature = h.storedSignatureLength != 0 ? h.storedSignatureLength : h.signature.size();
    // 27 is the sum of three string terminators, the 4-byte version, the 8-byte total size and
    // three 4-byte fields. The signature "ZazavFS" with strings of 5 and 10 characters gives 27 +
    // 7 + 5 + 10 = 49.
    return 27 + signature + h.engineVersion.size() + h.engineRevision.size();
}

// Measured from the archive's start. For the old web and raw formats compressedInfoSize holds the
// size of the whole header, as ReadOldWebOrRaw stores it, so nothing is added to it.
uint64_t GetInfoEndOffset(const ArchiveHeader& h)
{
    if (h.signature == "ZazavWeb" || h.signature == "ZazavRaw")
        return h.compressedInfoSize;
    if (h.flags & kHeaderInfoAtEnd)
        return h.totalSize;
    return GetArchiveHeaderSize(h) + h.compressedInfoSize;
}

// Starts at the file's position and moves it behind the signature, where ReadArchiveHeaderFields
// goes on. The explicit Seek is needed because the cursor reads ahead of what it has consumed. The
// position moves on failure as well.
int ReadArchiveSignature(FileAccessor& file, ArchiveHeader& header)
{
    Cursor c(&file, file.Position(), file.Size());
    int r = ReadSignature(c, header);
    file.Seek(c.Position(), kFileSeekBegin);
    return r;
}

int ReadArchiveHeaderFields(FileAccessor& file, ArchiveHeader& header)
{
    Cursor c(&file, file.Position(), file.Size());
    int r = ReadHeaderFields(c, header);
    file.Seek(c.Position(), kFileSeekBegin);
    return r;
}

// Moves the file's position, as ReadArchiveSignature does; a caller that wants to read from the
// start must seek back.
bool IsArchiveFile(FileAccessor& file)
{
    ArchiveHeader h;
    return ReadArchiveSignature(file, h) == 0;
}

// ---- cache entries --------------------------------------------------------------

struct BlockCacheEntry
{
    // The block held here, or -1 for none. It changes under m_CacheMutex.
    int32_t block = -1;
    // Offset within the uncompressed block of the first byte in output. It is 0 for a block
    // decoded whole and moves forward for a streamed one.
    uint32_t windowStart = 0;
    dynamic_array<uint8_t> output{kMemDynamicArray};
    // Number of threads that hold the entry. It is not given to another block unless this is 0.
    std::atomic<int32_t> users{0};
    // Set to 1 while the content may change: during the fill of a whole block, and for a streamed
    // block as long as a thread holds it, since reading moves the window.
    std::atomic<int32_t> busy{0};
    // Time of last use, taken from m_UseCounter; the unused entry with the smallest stamp is
    // replaced first.
    int32_t stamp = 0;
    void* streamState = nullptr;
    uint32_t streamType = 0;
    dynamic_array<uint8_t> input{kMemDynamicArray};
    // inputPosition counts the bytes of input already given to the codec, fetched the stored bytes
    // of the block read so far.
    uint32_t inputPosition = 0;
    uint32_t fetched = 0;
};

// ---- lifetime -----------------------------------------------------------------------

ArchiveStorageReader* ArchiveStorageReader::Create()
{
    void* p = AllocateAligned(sizeof(ArchiveStorageReader), alignof(ArchiveStorageReader), kMemFile,
                              kAllocateOptionNone, "", __LINE__);
    return new (p) ArchiveStorageReader();
}

ArchiveStorageReader::ArchiveStorageReader()
    : m_Blocks(kMemFile), m_UncompressedOffsets(kMemDynamicArray), m_StoredOffsets(kMemDynamicArray),
      m_MaxBlockSizeHint(0), m_DiscoveryFile(nullptr), m_DirectoryKnown(false), m_DataStart(0), m_FileUsers(0),
      m_SkipLzmaSize(false), m_Cache(kMemFile), m_UseCounter(0), m_WholeBlockDecompressions(0),
      m_BlocksDecodedInPlace(0), m_ParallelReads(0), m_Scratch(kMemFile), m_ScratchBusy(false)
{
    std::memset(m_ContentHash, 0, sizeof(m_ContentHash));
    for (auto& d : m_Decompressors)
        d.store(nullptr);
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DiscoveryFile != nullptr)
        m_DiscoveryFile->Release();
    // The cache goes before the decompressors, because its stream states are destroyed by the
    // decompressor that made them.
    DestroyCache();
    for (auto& d : m_Decompressors)
        DeleteCodec(d.exchange(nullptr), kMemFile);
    m_File.Close();
}

// Deletes the entries without looking at users or busy, so no read may still hold one.
void ArchiveStorageReader::DestroyCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (BlockCacheEntry* e : m_Cache)
    {
        if (e->streamState != nullptr)
            if (IDecompressor* d = GetDecompressor(e->streamType))
                d->DestroyStreamState(e->streamState);
        DeleteObjectWithLabel(e, kMemFile);
    }
    m_Cache.clear();
    m_Scratch.FreeData();
}

// The first user opens the file and later ones share it. Each successful call needs a ReleaseFile;
// a failed one needs none.
bool ArchiveStorageReader::AcquireFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_FileUsers++ == 0)
    {
        if (!m_File.Open(m_Entry, kFileOpenRead, 0))
        {
            LogErrorF("Unable to open archive file: %s", m_Entry.path);
            // Not raised: the next user tries to open the file again
            // instead of reading from a closed accessor.
            --m_FileUsers;
            return false;
        }
    }
    return true;
}

void ArchiveStorageReader::ReleaseFile()
{
    {
        Mutex::AutoLock lock(m_FileMutex);
        if (m_FileUsers <= 0 || --m_FileUsers != 0)
            return;
        m_File.Close();
    }
    // Done after m_FileMutex was given up, so the two mutexes are not held together here. Decoded
    // blocks do not outlive the last file use.
    DestroyCache();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& b : m_Blocks)
        if ((b.flags & kBlockCompressionMask) != 0 && (b.flags & kBlockStreamed))
            return true;
    return false;
}

// Creates a decompressor at its first use and keeps it for the reader's lifetime. Several threads
// may ask at once without a lock.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type == kCompressionNone)
        return nullptr;
    if (type >= 5)
        return CreateDecompressor(type, kMemFile); // logs, answers null
    IDecompressor* d = m_Decompressors[type].load(std::memory_order_acquire);
    if (d != nullptr)
        return d;
    IDecompressor* fresh = CreateDecompressor(type, kMemFile);
    if (fresh == nullptr)
        return nullptr;
    IDecompressor* expected = nullptr;
    // Where two threads created one, the first to store it wins. The exchange leaves the winner in
    // expected, and the loser deletes its own and returns that one.
    if (!m_Decompressors[type].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel))
    {
        DeleteCodec(fresh, kMemFile);
        return expected;
    }
    return fresh;
}

// ---- opening ---------------------------------------------------------------------------

int ArchiveStorageReader::OpenArchive(const char* path, uint64_t baseOffset)
{
    FileEntry entry(path);
    return OpenArchive(entry, baseOffset);
}

// Gives 0 on success, and the file use then stays with the caller, who must call ReleaseFile. On
// failure the use is given back and blocks and nodes are cleared, so the same reader can be opened
// again. A positive result is passed on without an error message, since the bytes may not have
// arrived yet.
int ArchiveStorageReader::OpenArchive(const FileEntry& entry, uint64_t baseOffset)
{
    m_Entry = entry;
    if (!AcquireFile())
        return -1;
    int result = ReadArchiveInfo(baseOffset);
    if (result != 0)
    {
        if (result < 0)
            LogErrorF("Unable to read header from archive file: %s", m_Entry.path);
        m_Blocks.clear();
        m_Nodes.clear();
        m_DirectoryKnown = false;
        ReleaseFile();
        return result;
    }
    BuildTables();
    return 0;
}

int ArchiveStorageReader::ReadArchiveInfo(uint64_t baseOffset)
{
    uint64_t fileSize = m_File.Size();
    Cursor c(&m_File, baseOffset, fileSize);
    if (baseOffset > fileSize)
        return 1;
    if (ReadSignature(c, m_Header) != 0)
        return -1;
    if (m_Header.signature == "ZazavFS")
        return ReadFSInfo(baseOffset);
    if (m_Header.signature == "ZazavArchive")
        return ReadOldArchive(baseOffset);
    if (m_Header.signature == "ZazavRaw")
        return ReadOldWebOrRaw(baseOffset, true);
    uint32_t version = 0;
    uint64_t afterSignature = c.Position();
    if (!c.BigEndian(version))
        return 1;
    // The version was only looked at. Version 6 behind the web signature has the layout of
    // "ZazavFS" and is handled as such; other versions take the older web layout.
    c.Seek(afterSignature);
    if (version == 6)
    {
        m_Header.signature = "ZazavFS";
        // Keeps the length of the signature that is really in the file, 8 instead of 7, since the
        // offsets of the header fields and of the data depend on it.
        m_Header.storedSignatureLength = uint32_t(std::strlen("ZazavWeb"));
        return ReadFSInfo(baseOffset);
    }
    return ReadOldWebOrRaw(baseOffset, false);
}

// Reads the header fields, then the info section with the block table and, where flagged, the
// nodes. The info lies behind the header or at the archive's end. Results are as in
// ReadHeaderFields; half-filled tables are left for OpenArchive to clear.
int ArchiveStorageReader::ReadFSInfo(uint64_t base)
{
    uint64_t fileSize = m_File.Size();
    uint32_t storedSignature = m_Header.storedSignatureLength;
    uint64_t signatureLength = storedSignature != 0 ? storedSignature : m_Header.signature.size();
    Cursor c(&m_File, base + signatureLength + 1, fileSize);
    int r = ReadHeaderFields(c, m_Header);
    if (r != 0)
        return r;
    ArchiveHeader& h = m_Header;
    uint64_t headerSize = GetArchiveHeaderSize(h);
    bool atEnd = (h.flags & kHeaderInfoAtEnd) != 0;
    uint64_t infoOffset;
    if (atEnd)
    {
        if (h.totalSize == 0 || h.totalSize < h.compressedInfoSize)
            return 1;
        // Counted back from the end: a total of 1000 bytes with 100 bytes of info puts it at 900.
        // The check above keeps this from wrapping around.
        infoOffset = h.totalSize - h.compressedInfoSize;
    }
    else
        infoOffset = headerSize;
    uint64_t infoPos = base + infoOffset;
    // The first test catches a sum that wrapped around. The last is written as a difference, so it
    // cannot overflow either.
    if (infoPos < base || infoPos > fileSize || fileSize - infoPos < h.compressedInfoSize)
        return 1;

    uint32_t infoType = h.flags & kHeaderInfoCompressionMask;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    dynamic_array<uint8_t> info(kMemTempAlloc);
    stored.resize_uninitialized(h.compressedInfoSize);
    uint64_t got = 0;
    if (!m_File.ReadAt(infoPos, h.compressedInfoSize, stored.data(), &got) || got != h.compressedInfoSize)
        return 1;
    const uint8_t* infoBytes = stored.data();
    uint64_t infoSize = h.compressedInfoSize;
    if (infoType != kCompressionNone)
    {
        IDecompressor* d = CreateDecompressor(infoType, kMemTempAlloc);
        if (d == nullptr)
            return -1;
        // Both tests come before the allocation, so a header cannot claim a large buffer for a few
        // stored bytes.
        bool ok = h.uncompressedInfoSize <= kMaxInfoSize &&
                  IsPlausibleExpansion(infoType, h.compressedInfoSize, h.uncompressedInfoSize);
        if (ok)
        {
            info.resize_uninitialized(h.uncompressedInfoSize);
            size_t srcSize = h.compressedInfoSize;
            size_t dstSize = h.uncompressedInfoSize;
            ok = d->Decompress(stored.data(), &srcSize, info.data(), &dstSize) && dstSize == h.uncompressedInfoSize;
        }
        DeleteCodec(d, kMemTempAlloc);
        if (!ok)
            return 1;
        infoBytes = info.data();
        infoSize = h.uncompressedInfoSize;
    }

    Cursor ic(infoBytes, infoSize);
    uint32_t blockCount = 0;
    // After 16 bytes of hash and the count, each block takes 10 bytes: two 32-bit sizes and 16
    // bits of flags. The count is checked against what remains before the table is sized.
    if (!ic.Bytes(m_ContentHash, 16) || !ic.BigEndian(blockCount) || uint64_t(blockCount) * 10 > ic.Remaining())
        return 1;
    m_Blocks.resize_uninitialized(blockCount);
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        ArchiveBlock& b = m_Blocks[i];
        if (!ic.BigEndian(b.uncompressedSize) || !ic.BigEndian(b.compressedSize) || !ic.BigEndian(b.flags))
            return 1;
    }
    if ((h.flags & kHeaderDirectoryInInfo) && !ReadNodes(ic, m_Nodes))
        return 1;
    m_DirectoryKnown = true;
    // With the info at the end, the blocks follow the header directly; otherwise they follow the
    // info.
    m_DataStart = base + headerSize + (atEnd ? 0 : h.compressedInfoSize);
    return 0;
}

// Reads the older web and raw headers, which differ here in the data: raw is stored as it is and
// has its directory read at once, web is a single LZMA stream whose directory DiscoverDirectory
// finds in the first decoded data.
int ArchiveStorageReader::ReadOldWebOrRaw(uint64_t base, bool raw)
{
    uint64_t fileSize = m_File.Size();
    Cursor c(&m_File, base + m_Header.signature.size() + 1, fileSize);
    ArchiveHeader& h = m_Header;
    if (!c.BigEndian(h.formatVersion))
        return 1;
    int r = c.String(h.engineVersion);
    if (r == 0)
        r = c.String(h.engineRevision);
    if (r != 0)
        return r;
    uint32_t headerSize = 0, levelsToDownload = 0, levelCount = 0;
    if ((h.formatVersion >= 4 && !c.Skip(20)) || !c.Skip(4) || !c.BigEndian(headerSize) ||
        !c.BigEndian(levelsToDownload) || !c.BigEndian(levelCount))
        return 1;
    // A level takes 8 bytes, so a count beyond the remaining data is refused before the loop.
    if (levelsToDownload > levelCount || uint64_t(levelCount) * 8 > c.Remaining())
        return 1;
    uint32_t compressedEnd = 0, uncompressedEnd = 0;
    // The pairs are overwritten in turn, so the last level's values remain. They become the sizes
    // of the single block below.
    for (uint32_t i = 0; i < levelCount; ++i)
        if (!c.BigEndian(compressedEnd) || !c.BigEndian(uncompressedEnd))
            return 1;
    uint32_t completeSize = 0;
    if (h.formatVersion >= 2 && !c.BigEndian(completeSize))
        return 1;
    if (h.formatVersion >= 3 && !c.Skip(4))
        return 1;
    h.totalSize = completeSize;
    h.compressedInfoSize = headerSize;
    h.uncompressedInfoSize = headerSize;
    h.flags = 0;
    m_Blocks.clear();
    if (levelCount > 0)
    {
        ArchiveBlock b;
        b.uncompressedSize = uncompressedEnd;
        b.compressedSize = compressedEnd;
        b.flags = uint16_t(uint32_t(raw ? kCompressionNone : kCompressionLzma) | uint32_t(kBlockStreamed));
        m_Blocks.push_back(b);
    }
    m_DataStart = base + headerSize;
    if (raw)
    {
        // The directory position is taken as absolute, like the positions
        // of the older headers.
        Cursor dc(&m_File, headerSize, fileSize);
        if (headerSize > fileSize || !ReadOldDirectory(dc, m_Nodes))
            return 1;
        m_DirectoryKnown = true;
    }
    else if (!m_Blocks.empty() && m_Blocks[0].compressedSize >= 9)
    {
        // The stream's 5 property bytes are followed by an 8-byte size field that ReadRawAt leaves
        // out, so the block counts 8 bytes less: 1000 stored bytes become 992. The test for at
        // least 9 keeps the size from wrapping around or becoming 0.
        m_SkipLzmaSize = true;
        m_Blocks[0].compressedSize -= 8;
    }
    return 0;
}

// Follows two positions, first to the header and from there to the directory, and reads nodes and
// block table behind it. Format version 5 is required.
int ArchiveStorageReader::ReadOldArchive(uint64_t base)
{
    uint64_t fileSize = m_File.Size();
    Cursor c(&m_File, base + m_Header.signature.size() + 1, fileSize);
    ArchiveHeader& h = m_Header;
    uint64_t headerPos = 0;
    if (!c.BigEndian(headerPos) || !c.Seek(headerPos) || !c.BigEndian(h.formatVersion))
        return 1;
    if (h.formatVersion != 5)
        return -1;
    int r = c.String(h.engineVersion);
    if (r == 0)
        r = c.String(h.engineRevision);
    if (r != 0)
        return r;
    uint32_t dirPos = 0, dataOffset = 0;
    // The sum is compared with headerPos to catch a wrap-around, and Seek refuses a target beyond
    // the file.
    if (!c.Skip(16 + 8) || !c.BigEndian(dirPos) || headerPos + dirPos < headerPos || !c.Seek(headerPos + dirPos) ||
        !c.BigEndian(dataOffset) || !ReadNodes(c, m_Nodes))
        return 1;
    uint32_t count = 0;
    if (!c.BigEndian(count))
        return 1;
    m_Blocks.clear();
    if (count > 0)
    {
        // The table holds positions, not sizes, so it has one entry more than there are blocks.
        // Each entry needs 8 bytes in the first list and 16 in the second, which is checked before
        // the first allocation.
        uint64_t entries = uint64_t(count) + 1;
        if (entries * (8 + 16) > c.Remaining())
            return 1;
        dynamic_array<uint64_t> un(kMemTempAlloc);
        un.resize_uninitialized(size_t(entries));
        for (uint64_t i = 0; i < entries; ++i)
            if (!c.BigEndian(un[i]))
                return 1;
        m_Blocks.resize_uninitialized(count);
        uint64_t prevStored = 0;
        for (uint64_t i = 0; i < entries; ++i)
        {
            uint64_t stored = 0;
            uint32_t type = 0, streamed = 0;
            if (!c.BigEndian(stored) || !c.BigEndian(type) || !c.BigEndian(streamed))
                return 1;
            if (i > 0)
            {
                // A block's size is the distance between neighbouring positions: 0, 100 and 250
                // give blocks of 100 and 150 bytes. Positions that run backwards wrap in this
                // subtraction and are refused below, as are sizes beyond 32 bits.
                uint64_t us = un[i] - un[i - 1];
                uint64_t cs = stored - prevStored;
                if (un[i] < un[i - 1] || stored < prevStored || us > 0xffffffffu || cs > 0xffffffffu)
                    return 1;
                m_Blocks[i - 1].uncompressedSize = uint32_t(us);
                m_Blocks[i - 1].compressedSize = uint32_t(cs);
            }
            // Entry i describes block i, while the sizes above belong to block i - 1. The last
            // entry marks the end and has no flags to give.
            if (i < count)
                m_Blocks[i].flags = uint16_t((type & kBlockCompressionMask) | ((streamed & 1) ? kBlockStreamed : 0));
            prevStored = stored;
        }
    }
    h.compressedInfoSize = dataOffset;
    h.uncompressedInfoSize = dataOffset;
    h.flags = kHeaderDirectoryInInfo;
    m_DataStart = base + dataOffset;
    m_DirectoryKnown = true;
    return 0;
}

// Builds running sums with one entry more than there are blocks: uncompressed sizes of 100 and 50
// give 0, 100 and 150. The last entry is the total, which ReadAt uses as its limit. It must run
// again whenever m_Blocks changes.
void ArchiveStorageReader::BuildTables()
{
    size_t n = m_Blocks.size();
    m_UncompressedOffsets.resize_uninitialized(n + 1);
    m_StoredOffsets.resize_uninitialized(n + 1);
    m_UncompressedOffsets[0] = 0;
    m_StoredOffsets[0] = 0;
    // The hint sizes a download buffer: the largest whole block, scaled by
    // the strongest compression seen. Blocks without bytes give no ratio and
    // the result is clamped to 32 bits (a zero stored size must not divide).
    double largest = 65536;
    double ratio = FLT_MAX;
    for (size_t i = 0; i < n; ++i)
    {
        const ArchiveBlock& b = m_Blocks[i];
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + b.uncompressedSize;
        m_StoredOffsets[i + 1] = m_StoredOffsets[i] + b.compressedSize;
        if (!(b.flags & kBlockStreamed))
            largest = std::max<double>(largest, b.compressedSize);
        if (b.uncompressedSize != 0)
            ratio = std::min<double>(ratio, float(b.compressedSize) / float(b.uncompressedSize));
    }
    // Example: a largest block of 65536 bytes and a ratio of 0.25 give 262144. A block with
    // content but no stored bytes makes the ratio 0 and the hint its maximum.
    if (n == 0)
        m_MaxBlockSizeHint = 0;
    else if (ratio <= 0)
        m_MaxBlockSizeHint = 0xffffffffu;
    else
        m_MaxBlockSizeHint = uint32_t(std::min<double>(largest / ratio, 4294967295.0));
}

// ---- reads ---------------------------------------------------------------------------------

bool ArchiveStorageReader::ReadRawAt(uint64_t position, uint64_t length, void* destination, uint64_t* bytesRead)
{
    // Position counts stored bytes from the data start, without the skipped LZMA size field. The
    // mutex covers the whole read, so both pieces of a split read stay together. bytesRead must
    // not be null, and a short read still returns true.
    Mutex::AutoLock lock(m_FileMutex);
    *bytesRead = 0;
    uint8_t* dst = static_cast<uint8_t*>(destination);
    if (m_SkipLzmaSize && position < 5 && position + length > 5)
    {
        // A request across the gap is read in two pieces: position 3 with length 10 takes 2 bytes
        // from before the field and 8 from data offset 13. If the first piece is short the second
        // is not tried, or the result would have a hole.
        uint64_t first = 5 - position;
        uint64_t got = 0;
        if (!m_File.ReadAt(m_DataStart + position, first, dst, &got))
            return false;
        *bytesRead = got;
        if (got < first)
            return true;
        uint64_t got2 = 0;
        if (!m_File.ReadAt(m_DataStart + 5 + 8, length - first, dst + first, &got2))
            return false;
        *bytesRead += got2;
        return true;
    }
    return m_File.ReadAt(FilePositionOf(position), length, dst, bytesRead);
}

const uint8_t* ArchiveStorageReader::StoredBytesInPlace(uint64_t position, uint64_t length)
{
    // A request across the skipped LZMA size field is two pieces of the file.
    if (m_SkipLzmaSize && position < 5)
        return nullptr;
    // The mutex is given up on return, while the pointer is used afterwards; the caller's file use
    // has to keep the file open that long. Null means that the bytes must be read into a buffer.
    Mutex::AutoLock lock(m_FileMutex);
    return static_cast<const uint8_t*>(m_File.BytesInPlace(FilePositionOf(position), length));
}

// Reads uncompressed data across block borders. An offset at or behind the end fails; a read that
// reaches beyond it returns true with fewer bytes. After a failure bytesRead is 0, though part of
// the buffer may have been written.
bool ArchiveStorageReader::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    size_t blockCount = m_Blocks.size();
    if (m_UncompressedOffsets.size() != blockCount + 1 || blockCount == 0)
        return false;
    const uint64_t* begin = m_UncompressedOffsets.begin();
    const uint64_t* end = m_UncompressedOffsets.end();
    if (offset >= end[-1])
        return false;
    // Finds the first table entry greater than the offset and steps back by one. With 0, 100, 100
    // and 150 the offset 100 gives block 2, so the empty block 1 is passed over.
    size_t block = size_t(std::upper_bound(begin, end, offset) - begin) - 1;
    if (size == 0)
        return true;
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    uint64_t inBlock = offset - begin[block];
    // 1 means nothing was done and the loop below does the work, 0 that done holds the final
    // count, and -1 that the read failed.
    int whole = ReadWholeBlocks(block, inBlock, size, dst, &done);
    if (whole < 0)
        return false;
    while (whole != 0 && done < size && block < blockCount)
    {
        uint64_t blockLeft = m_Blocks[block].uncompressedSize - inBlock;
        uint32_t want = uint32_t(std::min<uint64_t>(blockLeft, size - done));
        uint32_t got = 0;
        if (want > 0)
        {
            if (!ReadFromBlock(uint32_t(block), uint32_t(inBlock), want, dst + done, &got))
                return false;
            if (got == 0)
                break;
        }
        done += got;
        // Bytes after a short block would not join on to those before, so the read ends here. An
        // empty block wants nothing and gets nothing, and the loop goes on.
        if (got < want)
            break;
        ++block;
        inBlock = 0;
    }
    // Old web archives are opened without a directory; the bytes just read may contain it or a
    // further part of it.
    if (done > 0 && !m_DirectoryKnown)
        DiscoverDirectory(offset, dst, done);
    if (bytesRead)
        *bytesRead = done;
    return true;
}

// ---- whole-block reads --------------------------------------------------------------
//
// A read that covers whole compressed blocks decodes them straight into the
// caller's buffer: the cache would only add a copy, and a block read whole
// is rarely read again soon. The partial first and last blocks go through
// the cache as before, and so does any block the cache already holds. The
// stored bytes of the decoded blocks are read in one pass; a large read
// shares its blocks out among the job system's workers while that pass is
// still running. The result is the block loop's: the first failing block
// fails the read, the first short one ends it.

namespace
{
// Two values at the very top of the range mark pieces without a place in the stored span. Real
// offsets in a batch are far smaller.
const uint64_t kThroughCache = ~uint64_t(0);
const uint64_t kRawPiece = ~uint64_t(0) - 1;
// Stored bytes per batch, bounding the scratch a read needs.
const uint64_t kMaxBatchStored = 8u << 20;
// The scratch kept between reads (about what a cache entry holds); a
// larger one is freed after its read.
const uint64_t kKeptScratch = 256u << 10;
// Smaller reads are decoded on the calling thread: handing them out costs
// more than it saves.
const uint64_t kParallelMinBytes = 256u << 10;
// The stored bytes are read in steps, so workers can start on the first
// blocks while the rest is read.
const uint64_t kStoredReadStep = 256u << 10;

void PauseBriefly(int& spins)
{
    // Spins for 63 calls, then yields the thread on each further one, so that a long wait leaves
    // the processor to others.
    if (++spins < 64)
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return;
    }
    std::this_thread::yield();
}
} // namespace

struct ArchiveReadPiece
{
    uint32_t block;
    uint32_t offsetInBlock;
    uint32_t length;
    uint8_t* destination;
    // Where its stored bytes lie in the batch's stored span, or one of
    // kThroughCache (the block loop's way) and kRawPiece (stored as is).
    uint64_t storedAt;
    uint32_t got;
    int32_t status; // 0 read, 1 short, -1 failed
};

struct ArchiveReadBatch
{
    ArchiveStorageReader* reader = nullptr;
    ArchiveReadPiece* pieces = nullptr;
    uint32_t count = 0;
    // Start of the span that storedAt counts from. It points to the file's own memory or to a
    // scratch buffer, and must stay valid until finished reaches count.
    const uint8_t* stored = nullptr;
    // Bytes of the span that may be read already. The release store after each step makes the
    // bytes before it visible to a worker that loads the value with acquire.
    std::atomic<uint64_t> storedReady{0};
    std::atomic<bool> storedFinal{false};
    std::atomic<bool> storedFailed{false};
    // Hands out piece numbers; it may run past count, which tells a thread that nothing is left.
    std::atomic<uint32_t> next{0};
    // Counts pieces that are done, including failed ones, so the caller's wait ends in those cases
    // too.
    std::atomic<uint32_t> finished{0};
    // The caller's and one per scheduled job: a job that starts after every
    // piece was taken only drops its reference, so the batch outlives it.
    std::atomic<int32_t> refs{1};
};

// Run by the caller and the jobs alike. The atomic counter gives each piece to a single thread,
// and a slow piece does not hold up the others.
void RunArchiveReadPieces(ArchiveReadBatch& batch)
{
    for (;;)
    {
        uint32_t i = batch.next.fetch_add(1, std::memory_order_acq_rel);
        if (i >= batch.count)
            return;
        batch.reader->ReadPiece(batch, batch.pieces[i]);
        batch.finished.fetch_add(1, std::memory_order_release);
    }
}

namespace
{
void ArchiveReadJob(void* userData, unsigned)
{
    ArchiveReadBatch* batch = static_cast<ArchiveReadBatch*>(userData);
    RunArchiveReadPieces(*batch);
    if (batch->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteObjectWithLabel(batch, kMemFile);
}
} // namespace

bool ArchiveStorageReader::IsBlockCached(uint32_t block)
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (BlockCacheEntry* e : m_Cache)
        if (e->block == int32_t(block))
            return true;
    return false;
}

// Produces one piece and writes its outcome to got and status. It may run on a worker, and a piece
// to be decoded may be taken before its stored bytes have arrived.
void ArchiveStorageReader::ReadPiece(ArchiveReadBatch& batch, ArchiveReadPiece& piece)
{
    piece.got = 0;
    piece.status = 0;
    const ArchiveBlock& b = m_Blocks[piece.block];
    if (piece.storedAt == kThroughCache)
    {
        uint32_t got = 0;
        bool ok = ReadFromBlock(piece.block, piece.offsetInBlock, piece.length, piece.destination, &got);
        piece.got = got;
        piece.status = !ok ? -1 : got < piece.length ? 1 : 0;
        return;
    }
    if (piece.storedAt == kRawPiece)
    {
        uint64_t got = 0;
        bool ok = ReadRawAt(m_StoredOffsets[piece.block], piece.length, piece.destination, &got);
        // Short, the block yields nothing, as when it is filled into the cache.
        piece.got = ok && got == piece.length ? piece.length : 0;
        piece.status = !ok ? -1 : got < piece.length ? 1 : 0;
        return;
    }
    uint64_t end = piece.storedAt + b.compressedSize;
    int spins = 0;
    while (batch.storedReady.load(std::memory_order_acquire) < end)
    {
        // storedReady is loaded again after storedFinal was seen: the last step may have arrived
        // between the first load and this one, and the piece would wrongly count as short.
        if (batch.storedFinal.load(std::memory_order_acquire) &&
            batch.storedReady.load(std::memory_order_acquire) < end)
        {
            // The file ended before the block (short), or reading it failed.
            piece.status = batch.storedFailed.load(std::memory_order_relaxed) ? -1 : 1;
            return;
        }
        PauseBriefly(spins);
    }
    IDecompressor* d = GetDecompressor(b.flags & kBlockCompressionMask);
    size_t srcSize = b.compressedSize;
    size_t dstSize = b.uncompressedSize;
    // The codec writes at most dstSize bytes: a corrupt block cannot reach
    // past its own part of the caller's buffer.
    if (d == nullptr || !d->Decompress(batch.stored + piece.storedAt, &srcSize, piece.destination, &dstSize) ||
        dstSize != b.uncompressedSize)
    {
        piece.status = -1;
        return;
    }
    m_WholeBlockDecompressions.fetch_add(1, std::memory_order_relaxed);
    m_BlocksDecodedInPlace.fetch_add(1, std::memory_order_relaxed);
    piece.got = piece.length;
}

// Splits the range into pieces by block and works them off in batches. Returns 1 when the block
// loop should do the read, 0 when done holds the count and -1 on failure. The size must not be 0,
// as stop - 1 is looked up below.
int ArchiveStorageReader::ReadWholeBlocks(size_t block, uint64_t inBlock, uint64_t size, uint8_t* destination,
                                          uint64_t* done)
{
    size_t blockCount = m_Blocks.size();
    const uint64_t* offsets = m_UncompressedOffsets.begin();
    uint64_t start = offsets[block] + inBlock;
    uint64_t stop = start + std::min<uint64_t>(size, offsets[blockCount] - start);
    // The block of the last wanted byte, found as in ReadAt. Using stop itself would add a block
    // of which nothing is read.
    size_t last = size_t(std::upper_bound(offsets, offsets + blockCount + 1, stop - 1) - offsets) - 1;
    // Taken only when some compressed block is covered whole; streamed
    // blocks and types without a codec here keep the block loop's way (its
    // windows, its directory discovery, its messages).
    bool anyWhole = false;
    for (size_t i = block; i <= last; ++i)
    {
        const ArchiveBlock& b = m_Blocks[i];
        uint32_t type = b.flags & kBlockCompressionMask;
        if ((b.flags & kBlockStreamed) || type >= kCompressionCount)
            return 1;
        if (type != kCompressionNone && b.uncompressedSize != 0 && offsets[i] >= start && offsets[i + 1] <= stop)
            anyWhole = true;
    }
    if (!anyWhole)
        return 1;

    dynamic_array<ArchiveReadPiece> pieces(kMemTempAlloc);
    pieces.reserve(last - block + 1);
    // Where the list could not be allocated, the read falls back to the block loop, which needs
    // none.
    if (pieces.capacity() < last - block + 1)
        return 1;
    *done = 0;
    size_t i = block;
    while (i <= last)
    {
        // One batch: consecutive blocks whose decoded blocks' stored bytes
        // stay within kMaxBatchStored (at least one block).
        pieces.clear();
        uint64_t spanStart = 0;
        uint64_t spanEnd = 0;
        bool anyDecoded = false;
        uint64_t batchBytes = 0;
        for (; i <= last; ++i)
        {
            const ArchiveBlock& b = m_Blocks[i];
            uint64_t from = std::max(start, offsets[i]);
            uint64_t to = std::min(stop, offsets[i + 1]);
            if (to <= from)
                continue; // an empty block yields nothing and ends nothing
            ArchiveReadPiece p;
            p.block = uint32_t(i);
            p.offsetInBlock = uint32_t(from - offsets[i]);
            p.length = uint32_t(to - from);
            p.destination = destination + (from - start);
            p.storedAt = kThroughCache;
            p.got = 0;
            p.status = 0;
            uint32_t type = b.flags & kBlockCompressionMask;
            bool whole = type != kCompressionNone && p.offsetInBlock == 0 && p.length == b.uncompressedSize;
            // Equal sizes mean that the bytes are stored as they are despite the compression flag;
            // DecompressWholeBlock decides the same way.
            if (whole && b.compressedSize == b.uncompressedSize)
                p.storedAt = kRawPiece;
            else if (whole && IsPlausibleExpansion(type, b.compressedSize, b.uncompressedSize) && !IsBlockCached(p.block))
            {
                uint64_t s = m_StoredOffsets[i];
                uint64_t e = m_StoredOffsets[i + 1];
                // Leaves i on this block, so the next batch starts with it. The span also covers
                // the stored bytes of blocks in between that are not decoded here, which is why
                // its length is taken from the positions.
                if (anyDecoded && e - spanStart > kMaxBatchStored && !pieces.empty())
                    break;
                if (!anyDecoded)
                    spanStart = s;
                anyDecoded = true;
                spanEnd = e;
                p.storedAt = s - spanStart;
            }
            pieces.push_back(p);
            batchBytes += p.length;
        }
        if (pieces.empty())
            break;

        ArchiveReadBatch local;
        int jobs = 0;
        uint32_t workers = GetJobWorkerCount();
        // One piece fewer than there are in the batch, because the calling thread works too.
        if (workers > 0 && pieces.size() >= 2 && batchBytes >= kParallelMinBytes)
            jobs = int(std::min<size_t>(workers, pieces.size() - 1));
        // With jobs the batch lives on the heap, since a late job may still touch its counters
        // after this function has returned. Without jobs no other thread sees it and the stack
        // will do.
        ArchiveReadBatch* batch = jobs > 0 ? NewWithLabel<ArchiveReadBatch>(kMemFile) : &local;
        batch->reader = this;
        batch->pieces = pieces.data();
        batch->count = uint32_t(pieces.size());

        // The stored span: in the file's own memory, or read into a scratch.
        uint64_t span = spanEnd - spanStart;
        dynamic_array<uint8_t> ownScratch(kMemFile);
        dynamic_array<uint8_t>* scratch = nullptr;
        bool inPlace = false;
        if (anyDecoded)
        {
            // Nothing is allocated for stored bytes the file does not hold;
            // the blocks then take the block loop's way, which ends short.
            uint64_t fileStart = FilePositionOf(spanStart);
            uint64_t fileSize;
            {
                Mutex::AutoLock lock(m_FileMutex);
                fileSize = m_File.Size();
            }
            if (fileStart > fileSize || span > fileSize - fileStart)
            {
                for (ArchiveReadPiece& p : pieces)
                    if (p.storedAt != kRawPiece)
                        p.storedAt = kThroughCache;
                anyDecoded = false;
            }
            else if (const uint8_t* bytes = StoredBytesInPlace(spanStart, span))
            {
                batch->stored = bytes;
                inPlace = true;
            }
            else
            {
                // The first reader takes the shared scratch; a second one that reads at the same
                // time gets true from the exchange and uses its own buffer.
                scratch = m_ScratchBusy.exchange(true, std::memory_order_acquire) ? &ownScratch : &m_Scratch;
                scratch->resize_uninitialized(size_t(span));
                if (scratch->size() != span)
                {
                    if (scratch == &m_Scratch)
                        m_ScratchBusy.store(false, std::memory_order_release);
                    if (batch != &local)
                        DeleteObjectWithLabel(batch, kMemFile);
                    return -1;
                }
                batch->stored = scratch->data();
            }
        }
        if (!anyDecoded || inPlace)
        {
            batch->storedReady.store(anyDecoded ? span : 0, std::memory_order_relaxed);
            batch->storedFinal.store(true, std::memory_order_relaxed);
        }

        if (jobs > 0)
        {
            // Set before the jobs are scheduled: a job that ended earlier could otherwise bring
            // the count to 0 and delete the batch while it is in use.
            batch->refs.store(1 + jobs, std::memory_order_relaxed);
            JobFence fence;
            ScheduleJobForEach(fence, ArchiveReadJob, batch, jobs, nullptr, kJobNoDependency);
            m_ParallelReads.fetch_add(1, std::memory_order_relaxed);
        }
        if (scratch != nullptr)
        {
            uint64_t at = 0;
            while (at < span)
            {
                uint64_t n = std::min(kStoredReadStep, span - at);
                uint64_t got = 0;
                bool ok = ReadRawAt(spanStart + at, n, scratch->data() + at, &got);
                at += got;
                batch->storedReady.store(at, std::memory_order_release);
                // Stored before storedFinal is released, so a worker that sees the final flag also
                // sees the failure.
                if (!ok)
                    batch->storedFailed.store(true, std::memory_order_relaxed);
                if (!ok || got < n)
                    break;
            }
            batch->storedFinal.store(true, std::memory_order_release);
        }
        // Comes after the stored bytes were read, because this thread would otherwise wait in
        // ReadPiece for data that it has to deliver itself.
        RunArchiveReadPieces(*batch);
        int spins = 0;
        // Jobs may still be decoding from the scratch into the caller's buffer. Neither may be
        // given up before the last piece is counted.
        while (batch->finished.load(std::memory_order_acquire) < batch->count)
            PauseBriefly(spins);
        if (batch != &local && batch->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            DeleteObjectWithLabel(batch, kMemFile);
        if (scratch == &m_Scratch)
        {
            if (m_Scratch.capacity() > kKeptScratch)
                m_Scratch.FreeData();
            m_ScratchBusy.store(false, std::memory_order_release);
        }

        // In block order, as the block loop: a failure fails the read, a
        // short block ends it.
        for (const ArchiveReadPiece& p : pieces)
        {
            if (p.status < 0)
            {
                *done = 0;
                return -1;
            }
            *done += p.got;
            if (p.status != 0)
                return 0;
        }
    }
    return 0;
}

// Reads from one block, directly when it is uncompressed and otherwise through the cache. The
// range must lie within the block's uncompressed size. Missing bytes give true with a smaller
// count, other problems give false.
bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t offsetInBlock, uint32_t length, uint8_t* destination,
                                         uint32_t* bytesRead)
{
    const ArchiveBlock& b = m_Blocks[block];
    *bytesRead = 0;
    if ((b.flags & kBlockCompressionMask) == kCompressionNone)
    {
        // Stored bytes: only those the block holds.
        if (offsetInBlock >= b.compressedSize)
            return true;
        uint64_t n = std::min<uint64_t>(length, b.compressedSize - offsetInBlock);
        uint64_t got = 0;
        if (!ReadRawAt(m_StoredOffsets[block] + offsetInBlock, n, destination, &got))
            return false;
        *bytesRead = uint32_t(got);
        return true;
    }
    // Another thread may cache the block between the search and the
    // acquisition: search again then, so a block is decoded only once.
    BlockCacheEntry* e = nullptr;
    int code = 0;
    for (;;)
    {
        e = FindCachedBlock(block, offsetInBlock);
        if (e != nullptr)
            break;
        bool raced = false;
        e = AcquireBlock(block, &code, &raced);
        if (!raced)
            break;
    }
    // Code 1 says that the stored bytes are not all there, which counts as a read of 0 bytes. The
    // remaining codes are failures.
    if (e == nullptr)
        return code == 1;
    bool ok = true;
    uint32_t copied = 0;
    while (copied < length)
    {
        uint64_t pos = uint64_t(offsetInBlock) + copied;
        uint64_t wStart = e->windowStart;
        uint64_t wEnd = wStart + e->output.size();
        if (pos >= wStart && pos < wEnd)
        {
            uint64_t n = std::min<uint64_t>(length - copied, wEnd - pos);
            std::memcpy(destination + copied, e->output.data() + (pos - wStart), size_t(n));
            copied += uint32_t(n);
            continue;
        }
        // A whole block has no further window, and a stream cannot go backwards.
        if (!(b.flags & kBlockStreamed) || pos < wStart)
            break;
        int r = DecompressStreamedChunk(e);
        if (r < 0)
            ok = false;
        // A chunk may end with a code and still have produced bytes at the wanted position. Those
        // are copied first, and the loop ends when the next chunk brings nothing new.
        if (r != 0 && !(uint64_t(offsetInBlock) + copied < e->windowStart + e->output.size()))
            break;
    }
    ReleaseCachedBlock(e);
    *bytesRead = copied;
    return ok;
}

// Returns an entry counted as used, or null. A whole block can be shared by several threads; a
// streamed one belongs to a single thread through busy until ReleaseCachedBlock.
BlockCacheEntry* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offsetInBlock)
{
    bool streamed = (m_Blocks[block].flags & kBlockStreamed) != 0;
    m_CacheMutex.Lock();
    for (BlockCacheEntry* e : m_Cache)
    {
        if (e->block != int32_t(block))
            continue;
        if (!streamed)
        {
            // Counted as a user before the mutex is dropped, so the entry
            // cannot be taken for another block while this thread waits.
            e->users.fetch_add(1);
            m_CacheMutex.Unlock();
            // Another thread is still filling the block. If that fails it sets the block to -1, so
            // the number is compared again after the wait.
            while (e->busy.load(std::memory_order_acquire) != 0)
                usleep(10000);
            m_CacheMutex.Lock();
            if (e->block != int32_t(block))
            {
                e->users.fetch_sub(1);
                m_CacheMutex.Unlock();
                return nullptr;
            }
            e->stamp = m_UseCounter++;
            m_CacheMutex.Unlock();
            return e;
        }
        int32_t expected = 0;
        if (!e->busy.compare_exchange_strong(expected, 1))
            continue;
        // The end of the window is included, so a read that goes on where the last one stopped
        // keeps its stream. An offset before the window would need decoding from the start;
        // several entries may hold the same streamed block, and the next is tried.
        if (e->windowStart <= offsetInBlock && offsetInBlock <= e->windowStart + e->output.size())
        {
            e->users.fetch_add(1);
            e->stamp = m_UseCounter++;
            m_CacheMutex.Unlock();
            return e;
        }
        e->busy.store(0);
    }
    m_CacheMutex.Unlock();
    return nullptr;
}

// Takes the unused entry with the oldest stamp, or a new one, and fills it for the block. The fill
// runs outside the mutex, while busy and users keep the entry from others. On null, raced asks for
// a new search and fillCode gives the reason otherwise.
BlockCacheEntry* ArchiveStorageReader::AcquireBlock(uint32_t block, int* fillCode, bool* raced)
{
    BlockCacheEntry* chosen = nullptr;
    bool streamed = (m_Blocks[block].flags & kBlockStreamed) != 0;
    *raced = false;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        if (!streamed)
        {
            // Repeated under the lock, as another thread may have entered the block since
            // FindCachedBlock looked. Streamed blocks skip this, because readers at different
            // positions each need a stream of their own.
            for (BlockCacheEntry* e : m_Cache)
                if (e->block == int32_t(block))
                {
                    *raced = true;
                    return nullptr;
                }
        }
        for (BlockCacheEntry* e : m_Cache)
        {
            if (e->users.load() != 0)
                continue;
            int32_t expected = 0;
            if (!e->busy.compare_exchange_strong(expected, 1))
                continue;
            // The best candidate so far stays marked busy, and the one it replaces is freed. With
            // stamps 7, 3 and 5 the second entry is chosen.
            if (e->users.load() != 0 || (chosen != nullptr && chosen->stamp <= e->stamp))
            {
                e->busy.store(0);
                continue;
            }
            if (chosen != nullptr)
                chosen->busy.store(0);
            chosen = e;
        }
        // Entries are added only when no unused one could be taken, so the cache grows with the
        // number of reads at the same time, not with the number of blocks.
        if (chosen == nullptr)
        {
            chosen = NewWithLabel<BlockCacheEntry>(kMemFile);
            chosen->busy.store(1);
            chosen->stamp = m_UseCounter++;
            m_Cache.push_back(chosen);
        }
        AssignCachedBlock(chosen, int32_t(block));
        chosen->users.store(1);
    }
    int code = streamed ? DecompressStreamedChunk(chosen) : DecompressWholeBlock(chosen);
    *fillCode = code;
    // A streamed block that ran out of input is kept, since its window may hold usable bytes and
    // more may follow. A whole block without all its bytes is of no use.
    if (code < 0 || (code == 1 && !streamed))
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // The number is reset before busy is released, so that threads waiting in FindCachedBlock
        // see that the fill failed.
        AssignCachedBlock(chosen, -1);
        chosen->users.fetch_sub(1);
        chosen->busy.store(0, std::memory_order_release);
        return nullptr;
    }
    // A streamed entry stays busy, as its window moves while it is read; ReleaseCachedBlock frees
    // it.
    if (!streamed)
        chosen->busy.store(0, std::memory_order_release);
    return chosen;
}

void ArchiveStorageReader::ReleaseCachedBlock(BlockCacheEntry* e)
{
    // Looked up before the user count drops, because from then on a whole block's entry may be
    // given to another block.
    bool streamed = e->block >= 0 && (m_Blocks[size_t(e->block)].flags & kBlockStreamed) != 0;
    e->users.fetch_sub(1);
    if (streamed)
        e->busy.store(0, std::memory_order_release);
}

// Needs m_CacheMutex and an entry that no other thread uses. Clears window and input, and with -1
// leaves the entry without a block.
void ArchiveStorageReader::AssignCachedBlock(BlockCacheEntry* e, int32_t block)
{
    uint16_t newFlags = block >= 0 ? m_Blocks[size_t(block)].flags : 0;
    uint32_t newType = newFlags & kBlockCompressionMask;
    bool newStreamed = block >= 0 && (newFlags & kBlockStreamed) && newType != kCompressionNone;
    // A state of the same codec is kept and passed to CreateStreamState again; one of another
    // codec, or one no longer needed, is destroyed by the decompressor that made it.
    if (e->streamState != nullptr && !(newStreamed && newType == e->streamType))
    {
        if (IDecompressor* d = GetDecompressor(e->streamType))
            d->DestroyStreamState(e->streamState);
        e->streamState = nullptr;
    }
    e->block = block;
    e->windowStart = 0;
    e->output.resize_uninitialized(0);
    if (newStreamed)
    {
        IDecompressor* d = GetDecompressor(newType);
        e->streamType = newType;
        if (d != nullptr && !d->CreateStreamState(&e->streamState, m_Blocks[size_t(block)].uncompressedSize))
        {
            d->DestroyStreamState(e->streamState);
            e->streamState = nullptr;
        }
    }
    e->input.resize_uninitialized(0);
    e->inputPosition = 0;
    e->fetched = 0;
    e->stamp = m_UseCounter++;
}

bool ArchiveStorageReader::BlockBytesPresent(size_t block)
{
    uint64_t stored = m_Blocks[block].compressedSize;
    uint64_t start = FilePositionOf(m_StoredOffsets[block]);
    Mutex::AutoLock lock(m_FileMutex);
    uint64_t size = m_File.Size();
    // Compared as a difference after the first test, so that a large stored size cannot overflow
    // the sum.
    return start <= size && stored <= size - start;
}

// Fills the entry with the complete block. Gives 0 when done, 1 when the file does not hold all
// stored bytes, -1 for sizes, codecs or data that do not work out, and -2 when reading the file
// failed.
int ArchiveStorageReader::DecompressWholeBlock(BlockCacheEntry* e)
{
    const ArchiveBlock& b = m_Blocks[size_t(e->block)];
    uint32_t type = b.flags & kBlockCompressionMask;
    bool stored = type == kCompressionNone || b.compressedSize == b.uncompressedSize;
    IDecompressor* d = stored ? nullptr : GetDecompressor(type);
    if (!stored && d == nullptr)
        return -1;
    if (!stored && !IsPlausibleExpansion(type, b.compressedSize, b.uncompressedSize))
        return -1;
    if (type == kCompressionNone && b.compressedSize != b.uncompressedSize)
        return -1;
    // Sizes come from the file: nothing is allocated for bytes the file does
    // not hold (yet), so a forged block table cannot ask for gigabytes.
    if (!BlockBytesPresent(size_t(e->block)))
        return 1;
    e->output.resize_uninitialized(b.uncompressedSize);
    if (e->output.size() != b.uncompressedSize)
        return -1;
    uint64_t got = 0;
    if (stored)
    {
        if (!ReadRawAt(m_StoredOffsets[size_t(e->block)], b.uncompressedSize, e->output.data(), &got))
            return -2;
        if (got < b.uncompressedSize)
            return 1;
    }
    else
    {
        // A file that holds the stored bytes in memory is decoded from there;
        // other files are read into the entry's input first.
        const uint8_t* source = StoredBytesInPlace(m_StoredOffsets[size_t(e->block)], b.compressedSize);
        if (source == nullptr)
        {
            e->input.resize_uninitialized(b.compressedSize);
            if (!ReadRawAt(m_StoredOffsets[size_t(e->block)], b.compressedSize, e->input.data(), &got))
                return -2;
            if (got < b.compressedSize)
                return 1;
            source = e->input.data();
        }
        size_t srcSize = b.compressedSize;
        size_t dstSize = b.uncompressedSize;
        if (!d->Decompress(source, &srcSize, e->output.data(), &dstSize) || dstSize != b.uncompressedSize)
            return -1;
        m_WholeBlockDecompressions.fetch_add(1, std::memory_order_relaxed);
    }
    e->windowStart = 0;
    return 0;
}

// Decodes the next window of a streamed block, going forward. A block of 150000 bytes is delivered
// as 65536, 65536 and 18928 bytes. The codes are those of DecompressWholeBlock, but output can
// hold bytes with a code other than 0.
int ArchiveStorageReader::DecompressStreamedChunk(BlockCacheEntry* e)
{
    const ArchiveBlock& b = m_Blocks[size_t(e->block)];
    uint32_t type = b.flags & kBlockCompressionMask;
    IDecompressor* d = GetDecompressor(type);
    if (d == nullptr)
        return -1;
    const uint32_t kWindow = 65536;
    // The new window begins where the produced bytes ended. A window cut short by missing input is
    // therefore continued without a gap once more bytes are there.
    e->windowStart += uint32_t(e->output.size());
    uint32_t wanted = std::min<uint32_t>(b.uncompressedSize - e->windowStart, kWindow);
    e->output.resize_uninitialized(wanted);
    uint32_t produced = 0;
    int code = 0;
    while (produced < wanted)
    {
        // Stored bytes are fetched in steps of up to 64 KiB, and not before the previous ones are
        // used up. What is left of a step stays in input for the next window.
        if (e->inputPosition == e->input.size() && e->fetched < b.compressedSize)
        {
            uint32_t n = std::min<uint32_t>(b.compressedSize - e->fetched, kWindow);
            e->input.resize_uninitialized(n);
            uint64_t got = 0;
            if (!ReadRawAt(m_StoredOffsets[size_t(e->block)] + e->fetched, n, e->input.data(), &got))
            {
                code = -2;
                break;
            }
            e->input.resize_uninitialized(size_t(got));
            e->inputPosition = 0;
            e->fetched += uint32_t(got);
        }
        // Tells the codec that neither more input nor more output follows. With it set the codec
        // is also called without input, so that it can deliver what it still holds.
        bool final = e->fetched == b.compressedSize && e->windowStart + wanted == b.uncompressedSize;
        size_t avail = e->input.size() - e->inputPosition;
        if (avail == 0 && !final)
        {
            code = 1;
            break;
        }
        size_t used = avail;
        size_t made = wanted - produced;
        if (!d->DecompressStream(e->streamState, e->input.data() + e->inputPosition, &used,
                                 e->output.data() + produced, &made, final))
        {
            code = -1;
            break;
        }
        // Neither input taken nor output made: without this exit the loop would repeat the same
        // call forever.
        if (used == 0 && made == 0)
        {
            code = 1;
            break;
        }
        e->inputPosition += uint32_t(used);
        produced += uint32_t(made);
    }
    // Cut to what was really produced, since readers take the size of output as the end of the
    // window.
    e->output.resize_uninitialized(produced);
    return code;
}

// ---- old web archives: the directory comes with the first data --------------------

void ArchiveStorageReader::DiscoverDirectory(uint64_t offset, const uint8_t* bytes, uint64_t count)
{
    if (count == 0)
        return;
    // The common case: the first read starts at 0 and holds the complete directory, so nothing has
    // to be collected.
    if (offset == 0 && m_DiscoveryFile == nullptr)
    {
        Cursor c(bytes, count);
        if (ReadOldDirectory(c, m_Nodes))
        {
            m_DirectoryKnown = true;
            return;
        }
    }
    if (m_DiscoveryFile == nullptr)
        m_DiscoveryFile = NewWithLabel<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u);
    // Bytes at offsets already collected are ignored; everything else is
    // kept at its offset, also past a gap a later read will fill.
    uint64_t end = offset + count;
    if (end < offset)
        return;
    std::vector<std::pair<uint64_t, uint64_t>>& ranges = m_DiscoveryRanges;
    uint64_t at = offset;
    bool wrote = false;
    size_t i = 0;
    while (at < end)
    {
        // The ranges are sorted and do not overlap. With 0 to 100 and 200 to 300 collected, a read
        // of 50 to 250 writes just 100 to 200, and merging leaves one range from 0 to 300.
        while (i < ranges.size() && ranges[i].second <= at)
            ++i;
        if (i < ranges.size() && ranges[i].first <= at)
        {
            at = ranges[i].second;
            continue;
        }
        uint64_t stop = i < ranges.size() ? std::min(end, ranges[i].first) : end;
        if (m_DiscoveryFile->Write(at, stop - at, bytes + (at - offset)) != stop - at)
            break;
        ranges.insert(ranges.begin() + i, std::make_pair(at, stop));
        wrote = true;
        at = stop;
    }
    if (!wrote)
        return;
    // Merge touching ranges.
    size_t out = 0;
    for (size_t k = 1; k < ranges.size(); ++k)
    {
        if (ranges[k].first <= ranges[out].second)
            ranges[out].second = std::max(ranges[out].second, ranges[k].second);
        else
            ranges[++out] = ranges[k];
    }
    ranges.resize(out + 1);
    // The directory begins at offset 0, so without that byte there is nothing to parse yet. From
    // here on the first range is the connected beginning of the data.
    if (ranges[0].first != 0)
        return;
    dynamic_array<uint8_t> all(kMemTempAlloc);
    all.resize_uninitialized(size_t(ranges[0].second));
    m_DiscoveryFile->Read(0, all.size(), all.data());
    Cursor c(all.data(), all.size());
    // If this fails the collected bytes stay, and the next read that adds new ones tries again. On
    // success they are no longer needed and are given up.
    if (ReadOldDirectory(c, m_Nodes))
    {
        m_DirectoryKnown = true;
        m_DiscoveryFile->Release();
        m_DiscoveryFile = nullptr;
        m_DiscoveryRanges.clear();
        m_DiscoveryRanges.shrink_to_fit();
    }
}
