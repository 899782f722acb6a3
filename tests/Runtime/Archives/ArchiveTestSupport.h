#pragma once

// Archive fixtures: a writer that lays archives out exactly as the reader
// expects them, block makers over liblz4 and over the lz4 and xz tools, and
// a scratch folder.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"

typedef std::vector<uint8_t> Bytes;

struct TestBlock
{
    Bytes stored;
    uint32_t uncompressedSize;
    uint16_t flags;
};

struct TestNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

struct FSLayout
{
    bool infoAtEnd = false;
    uint32_t infoType = 0; // 0 or 2
    bool directoryInInfo = true;
    uint32_t version = 6;
    bool webSignature = false; // "ZazavWeb" + flag 0x100
    bool lieTotalSizeZero = false;
};

Bytes BuildFSArchive(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes,
                     const FSLayout& layout = FSLayout());
// Old formats: the whole data region as given (for "ZazavWeb", a .lzma file).
Bytes BuildOldWebOrRaw(bool raw, const Bytes& region, uint32_t uncompressedSize, uint32_t version = 3,
                       uint32_t levelsToDownload = 1);
Bytes BuildOldArchive(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes);
// Old directory: count, then path, offset u32, size u32.
Bytes OldDirectory(const std::vector<TestNode>& nodes);

Bytes PatternBytes(size_t size, uint32_t seed);
// Up to n bytes of b from at, clamped to its end.
Bytes Slice(const Bytes& b, size_t at, size_t n);
// Cut into blocks of blockSize, each LZ4-compressed with liblz4.
std::vector<TestBlock> Lz4Blocks(const Bytes& data, uint32_t blockSize);
std::vector<TestBlock> StoredBlocks(const Bytes& data, uint32_t blockSize);
// Blocks as the lz4 command-line tool made them (64 KiB frame blocks).
std::vector<TestBlock> Lz4ToolBlocks(const Bytes& data, bool highCompression);
// "xz --format=lzma" output of the data.
Bytes XzLzmaFile(const Bytes& data);
// One LZMA block (5 property bytes, raw stream) from the xz tool.
TestBlock XzLzmaBlock(const Bytes& data, bool streamed);

Bytes ReadWholeFile(const std::string& path);
void PutU32(Bytes& b, uint32_t v);
void PutU64(Bytes& b, uint64_t v);
void PutString(Bytes& b, const std::string& s);
