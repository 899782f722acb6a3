#pragma once

// Writes a "ZazavFS" archive: data added in runs of blocks (fixed-size
// compressed blocks, or one streamed run), then the node directory, then
// the header. Two layouts: in place (header | blocks | blocks info, the info
// found through the header's total size) and through a temporary file
// "<path>.tmp" (header | blocks info | blocks, the blocks copied in at the
// end), which also yields the CRC-32 of the uncompressed data.
//
// Calling order: BeginArchive, then any number of (BeginBlock, AddData...),
// AddNode for every node, EndArchive. Every failure is logged with the
// archive's path and answers false; nothing is rolled back.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystemHandler.h"

class ICompressor;

// Bytes of the blocks info the writer emits: hash, block table and the
// directory of the nodes (null: an empty directory).
uint64_t GetArchiveInfoSize(size_t blockCount, const std::vector<ArchiveNode>* nodes);

class ArchiveWriter
{
public:
    ArchiveWriter();
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    bool BeginArchive(const char* path, bool useTemporaryFile);
    // A streamed run is one block that grows with every AddData; a fixed run
    // cuts the data into blocks of blockSize uncompressed bytes.
    bool BeginBlock(bool streamed, uint32_t compressionType, int option, uint64_t blockSize);
    bool AddData(const void* bytes, uint64_t size);
    // final closes the open block; otherwise only pending bytes are flushed.
    bool EndBlock(bool final);
    bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
    // crc receives the CRC-32 of the uncompressed data (0 when in place).
    bool EndArchive(uint32_t* crc);

    const ArchiveHeader& GetHeader() const { return m_Header; }
    const std::vector<ArchiveBlock>& GetBlocks() const { return m_Blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Nodes; }
    uint64_t GetUncompressedBytesWritten() const { return m_UncompressedBytes; }
    uint64_t GetStoredBytesWritten() const { return m_StoredBytes; }

private:
    bool WriteBlock(const uint8_t* bytes, uint64_t size);
    bool WriteStream(const uint8_t* bytes, uint64_t size, bool final);
    bool WriteStreamPiece(const uint8_t* bytes, uint64_t size, bool final);
    void CloseStreamedBlock();
    void UpdateCrc(const void* bytes, uint64_t size);
    void DestroyCompressor();
    bool IsStreamed() const { return (m_Current.flags & kBlockStreamed) != 0; }
    std::string TemporaryPath() const { return m_Path + ".tmp"; }

    std::string m_Path;
    FileAccessor m_File;
    std::map<std::string, size_t> m_NodeNames;
    // Non-empty node ranges by start offset, to refuse overlaps.
    std::map<uint64_t, size_t> m_NodeRanges;
    ArchiveHeader m_Header;
    uint8_t m_Hash[16];
    std::vector<ArchiveBlock> m_Blocks;
    std::vector<ArchiveNode> m_Nodes;
    uint64_t m_UncompressedBytes;
    uint64_t m_StoredBytes;
    uint32_t m_Crc;
    int m_Option;
    uint64_t m_BlockSize;
    ICompressor* m_Compressor;
    void* m_StreamState;
    dynamic_array<uint8_t> m_Pending;
    dynamic_array<uint8_t> m_Output;
    ArchiveBlock m_Current;
    bool m_BlockOpen;
};
