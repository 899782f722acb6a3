#pragma once

// Reader of one asset-bundle archive: header, block table and node
// directory, then reads at any offset of the uncompressed data stream.
// Blocks are decompressed on demand into a small shared cache; blocks a read
// covers whole go straight into its buffer (a large read's on the job
// system's workers). Any number of threads may read at once, each holding a
// file use (AcquireFile).
//
// Everything read from the file is untrusted: counts, offsets and sizes are
// checked against the bytes that hold them before use.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Threads/Mutex.h"

class IDecompressor;
class MemoryFileData;
struct BlockCacheEntry;
struct ArchiveReadPiece;
struct ArchiveReadBatch;

enum ArchiveHeaderFlags : uint32_t
{
    kHeaderInfoCompressionMask = 0x3f,
    kHeaderDirectoryInInfo = 0x40,
    kHeaderInfoAtEnd = 0x80,
    kHeaderWebSignature = 0x100,
};

enum ArchiveBlockFlags : uint16_t
{
    kBlockCompressionMask = 0x3f,
    kBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kNodeIsDirectory = 1,
    kNodeHoldsSerializedFile = 4,
};

struct ArchiveHeader
{
    std::string signature = "ZazavFS";
    uint32_t formatVersion = 6;
    std::string engineVersion = "5.x.x";
    std::string engineRevision = "5.5.1p4";
    uint64_t totalSize = 0;
    uint32_t compressedInfoSize = 0;
    uint32_t uncompressedInfoSize = 0;
    uint32_t flags = 0;
    // Length of the signature as it stands in the file when it differs from
    // `signature` ("ZazavWeb" read as "ZazavFS"); 0 otherwise.
    uint32_t storedSignatureLength = 0;
};

// Bytes from the archive's base to the end of the "ZazavFS" header.
uint64_t GetArchiveHeaderSize(const ArchiveHeader& header);
// Leading bytes needed before OpenArchive can succeed; 0 when unknown.
uint64_t GetInfoEndOffset(const ArchiveHeader& header);

struct ArchiveBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct ArchiveNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

// Header readers on a FileAccessor at its current position; 0, 1 or -1 as
// OpenArchive answers.
int ReadArchiveSignature(FileAccessor& file, ArchiveHeader& header);
int ReadArchiveHeaderFields(FileAccessor& file, ArchiveHeader& header);
bool IsArchiveFile(FileAccessor& file);

class ArchiveStorageReader : public ThreadSharedObject
{
public:
    // Created with one reference, under label File.
    static ArchiveStorageReader* Create();
    // Deletes the reader with its last reference (always under label File).
    void Release() { ThreadSharedObject::Release(kMemFile); }

    // 0 success, 1 data missing or unreadable, -1 not a supported archive
    // or not openable. On success the file stays acquired once.
    int OpenArchive(const FileEntry& entry, uint64_t baseOffset = 0);
    int OpenArchive(const char* path, uint64_t baseOffset = 0);

    // Reads up to size bytes of the uncompressed stream; true with fewer
    // bytes when the data ends early. The caller holds a file use.
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);

    bool AcquireFile();
    void ReleaseFile();

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_Blocks; }
    const dynamic_array<uint64_t>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    const dynamic_array<uint64_t>& GetStoredOffsets() const { return m_StoredOffsets; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    bool IsDirectoryKnown() const { return m_DirectoryKnown; }
    uint32_t GetMaxBlockSizeHint() const { return m_MaxBlockSizeHint; }
    uint64_t GetDataStart() const { return m_DataStart; }
    bool HasStreamedCompressedBlocks() const;
    const std::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const std::string& prefix) { m_MountPrefix = prefix; }
    const FileEntry& GetFileEntry() const { return m_Entry; }

    // How many times blocks were decompressed whole (for tests and tools).
    uint64_t GetWholeBlockDecompressions() const { return m_WholeBlockDecompressions.load(); }
    // Of those, how many went straight into a reader's buffer, not the cache.
    uint64_t GetBlocksDecodedInPlace() const { return m_BlocksDecodedInPlace.load(); }
    // Reads whose blocks were shared out among the job system's workers.
    uint64_t GetParallelReads() const { return m_ParallelReads.load(); }

private:
    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    int ReadArchiveInfo(uint64_t baseOffset);
    int ReadFSInfo(uint64_t baseOffset);
    int ReadOldWebOrRaw(uint64_t baseOffset, bool raw);
    int ReadOldArchive(uint64_t baseOffset);
    void BuildTables();

    IDecompressor* GetDecompressor(uint32_t type);
    // Reads that cover whole blocks: those decode straight into the
    // destination, and the blocks of a large read on several threads. 0 read
    // (done bytes), 1 not taken (the block-by-block loop reads it), -1 failed.
    int ReadWholeBlocks(size_t block, uint64_t inBlock, uint64_t size, uint8_t* destination, uint64_t* done);
    friend void RunArchiveReadPieces(ArchiveReadBatch& batch);
    void ReadPiece(ArchiveReadBatch& batch, ArchiveReadPiece& piece);
    bool IsBlockCached(uint32_t block);
    bool ReadFromBlock(uint32_t block, uint32_t offsetInBlock, uint32_t length, uint8_t* destination,
                       uint32_t* bytesRead);
    BlockCacheEntry* FindCachedBlock(uint32_t block, uint32_t offsetInBlock);
    BlockCacheEntry* AcquireBlock(uint32_t block, int* fillCode, bool* raced);
    // The block's stored bytes lie wholly inside the file as it is now.
    bool BlockBytesPresent(size_t block);
    void ReleaseCachedBlock(BlockCacheEntry* entry);
    void AssignCachedBlock(BlockCacheEntry* entry, int32_t block);
    int DecompressWholeBlock(BlockCacheEntry* entry);
    int DecompressStreamedChunk(BlockCacheEntry* entry);
    // The stored bytes in the file's own memory when it keeps them in place
    // (a memory file over one block); null when they must be read.
    const uint8_t* StoredBytesInPlace(uint64_t position, uint64_t length);
    bool ReadRawAt(uint64_t position, uint64_t length, void* destination, uint64_t* bytesRead);
    // The file offset of a data position: an old stream's 8-byte size field,
    // after its 5 property bytes, is not part of the data.
    uint64_t FilePositionOf(uint64_t position) const
    {
        return m_DataStart + position + (m_SkipLzmaSize && position >= 5 ? 8 : 0);
    }
    void DiscoverDirectory(uint64_t offset, const uint8_t* bytes, uint64_t count);
    void DestroyCache();

    ArchiveHeader m_Header;
    uint8_t m_ContentHash[16];
    dynamic_array<ArchiveBlock> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    dynamic_array<uint64_t> m_UncompressedOffsets;
    dynamic_array<uint64_t> m_StoredOffsets;
    uint32_t m_MaxBlockSizeHint;
    MemoryFileData* m_DiscoveryFile;
    // The byte ranges the discovery file holds, disjoint and sorted; the
    // directory is parsed from the run that starts at 0 only, never across
    // a gap.
    std::vector<std::pair<uint64_t, uint64_t>> m_DiscoveryRanges;
    bool m_DirectoryKnown;
    FileEntry m_Entry;
    FileAccessor m_File;
    uint64_t m_DataStart;
    int32_t m_FileUsers;
    Mutex m_FileMutex;
    std::string m_MountPrefix;
    bool m_SkipLzmaSize;
    dynamic_array<BlockCacheEntry*> m_Cache;
    Mutex m_CacheMutex;
    int32_t m_UseCounter;
    std::atomic<IDecompressor*> m_Decompressors[5];
    std::atomic<uint64_t> m_WholeBlockDecompressions;
    std::atomic<uint64_t> m_BlocksDecodedInPlace;
    std::atomic<uint64_t> m_ParallelReads;
    // Stored bytes of whole-block reads, kept between reads; a reader that
    // finds it taken uses one of its own.
    dynamic_array<uint8_t> m_Scratch;
    std::atomic<bool> m_ScratchBusy;
};
