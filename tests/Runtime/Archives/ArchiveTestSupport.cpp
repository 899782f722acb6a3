/*
 * Builds archive bytes in memory for the reader tests, so that a test can set or damage each
 * block's stored bytes, sizes and flags beforehand. Data goes through a block maker, which cuts or
 * compresses it into TestBlocks; a builder then writes header, block table and stored bytes
 * through the big-endian Put helpers. The builders take sizes and flags as given, without checking
 * them against the payload. Header fields that depend on later sizes are either computed up front
 * and checked, or written as zero and patched. The makers that run lz4 or xz need those tools
 * installed and throw when a run fails.
 */
#include "ArchiveTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <lz4.h>
#include <stdexcept>
#include <unistd.h>

void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void PutU32(Bytes& b, uint32_t v)
{
    // Most significant byte first: 0x01020304 goes out as 01 02 03 04. The index is signed so that
    // the loop can end below zero.
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutU64(Bytes& b, uint64_t v)
{
    for (int i = 7; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutString(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// BuildFSArchive and BuildOldArchive share this form, with 64-bit offsets and sizes and the path
// last. OldDirectory has another field order and narrower fields, so the two cannot be exchanged.
static void PutNodes(Bytes& b, const std::vector<TestNode>& nodes)
{
    PutU32(b, uint32_t(nodes.size()));
    for (const TestNode& n : nodes)
    {
        PutU64(b, n.offset);
        PutU64(b, n.size);
        PutU32(b, n.flags);
        PutString(b, n.path);
    }
}

Bytes BuildFSArchive(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes, const FSLayout& layout)
{
    // The info opens with 16 zero bytes and the block count, so the first table entry starts at
    // byte 20; each entry takes 10 bytes.
    Bytes info(16, 0);
    PutU32(info, uint32_t(blocks.size()));
    for (const TestBlock& b : blocks)
    {
        PutU32(info, b.uncompressedSize);
        PutU32(info, uint32_t(b.stored.size()));
        PutU16(info, b.flags);
    }
    // When this is off, the nodes are written nowhere else, and header bit 0x40 stays clear.
    if (layout.directoryInInfo)
        PutNodes(info, nodes);
    Bytes storedInfo = info;
    if (layout.infoType == 2)
    {
        // Sized for the worst case, then cut to what LZ4 wrote. The plain info is kept because the
        // header needs both sizes.
        storedInfo.resize(size_t(LZ4_compressBound(int(info.size()))));
        int n = LZ4_compress_default(reinterpret_cast<const char*>(info.data()),
                                     reinterpret_cast<char*>(storedInfo.data()), int(info.size()),
                                     int(storedInfo.size()));
        storedInfo.resize(size_t(n));
    }
    Bytes data;
    for (const TestBlock& b : blocks)
        data.insert(data.end(), b.stored.begin(), b.stored.end());
    uint32_t flags = layout.infoType | (layout.directoryInInfo ? 0x40u : 0u) | (layout.infoAtEnd ? 0x80u : 0u) |
                     (layout.webSignature ? 0x100u : 0u);
    std::string signature = layout.webSignature ? "ZazavWeb" : "ZazavFS";
    // The web signature counts as nine bytes: one byte follows the fields.
    uint64_t headerSize = (layout.webSignature ? 36 : 27 + signature.size()) + 5 + 7;
    // In headerSize, 27 covers three string terminators, the version, the 64-bit total and three
    // 32-bit fields; 5 and 7 are the lengths of the two version strings. "ZazavFS" thus gives 27 +
    // 7 + 5 + 7 = 46 bytes.
    uint64_t total = headerSize + storedInfo.size() + data.size();
    Bytes out;
    PutString(out, signature);
    PutU32(out, layout.version);
    PutString(out, "5.x.x");
    PutString(out, "5.5.1p4");
    PutU64(out, layout.lieTotalSizeZero ? 0 : total);
    PutU32(out, uint32_t(storedInfo.size()));
    PutU32(out, uint32_t(info.size()));
    PutU32(out, flags);
    if (layout.webSignature)
        out.push_back(0);
    // The size had to be known before the header was written, since the total includes it. This
    // catches a field that was changed in one place and not in the other.
    if (out.size() != headerSize)
        throw std::logic_error("header size");
    if (layout.infoAtEnd)
    {
        out.insert(out.end(), data.begin(), data.end());
        out.insert(out.end(), storedInfo.begin(), storedInfo.end());
    }
    else
    {
        out.insert(out.end(), storedInfo.begin(), storedInfo.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// Only the low 32 bits of offset and size are kept, so nodes must lie below 4 GiB.
Bytes OldDirectory(const std::vector<TestNode>& nodes)
{
    Bytes b;
    PutU32(b, uint32_t(nodes.size()));
    for (const TestNode& n : nodes)
    {
        PutString(b, n.path);
        PutU32(b, uint32_t(n.offset));
        PutU32(b, uint32_t(n.size));
    }
    return b;
}

// The version decides which fields exist: 2 adds the complete size, 3 one more field after it, and
// 4 a run of 20 zero bytes after the strings. The region is appended untouched, so the caller
// compresses it if need be.
Bytes BuildOldWebOrRaw(bool raw, const Bytes& region, uint32_t uncompressedSize, uint32_t version,
                       uint32_t levelsToDownload)
{
    Bytes h;
    PutString(h, raw ? "ZazavRaw" : "ZazavWeb");
    PutU32(h, version);
    PutString(h, "fusion-2.x");
    PutString(h, "2.6.1");
    if (version >= 4)
    {
        h.insert(h.end(), 16, 0);
        PutU32(h, 0);
    }
    PutU32(h, 0);
    size_t headerSizeAt = h.size();
    PutU32(h, 0); // header size, patched below
    PutU32(h, levelsToDownload);
    // A count of one, matched by the single pair of sizes after it.
    PutU32(h, 1);
    PutU32(h, uint32_t(region.size()));
    PutU32(h, uncompressedSize);
    if (version >= 2)
        PutU32(h, 0); // complete size, patched below
    if (version >= 3)
        PutU32(h, 0);
    uint32_t headerSize = uint32_t(h.size());
    for (int i = 0; i < 4; ++i)
        h[headerSizeAt + i] = uint8_t(headerSize >> (24 - 8 * i));
    if (version >= 2)
    {
        uint32_t complete = uint32_t(h.size() + region.size());
        // The complete size is the last header field in version 2 and the last but one from
        // version 3 on, hence 4 or 8 bytes back. This works only while the region is not yet
        // appended.
        size_t at = h.size() - (version >= 3 ? 8 : 4);
        for (int i = 0; i < 4; ++i)
            h[at + i] = uint8_t(complete >> (24 - 8 * i));
    }
    h.insert(h.end(), region.begin(), region.end());
    return h;
}

Bytes BuildOldArchive(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes)
{
    Bytes out;
    PutString(out, "ZazavArchive");
    size_t headerPosAt = out.size();
    PutU64(out, 0);
    // 13 bytes of signature and 8 of this field put the header at 21.
    uint64_t headerPos = out.size();
    for (int i = 0; i < 8; ++i)
        out[headerPosAt + i] = uint8_t(headerPos >> (56 - 8 * i));
    PutU32(out, 5);
    PutString(out, "5.x.x");
    PutString(out, "5.0.0");
    out.insert(out.end(), 16, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    size_t dirPosAt = out.size();
    PutU32(out, 0);
    // Counted from the header, not from the file's start, and taken before the data offset is
    // written: 44, the place of the data offset field itself.
    uint32_t dirPos = uint32_t(out.size() - headerPos);
    for (int i = 0; i < 4; ++i)
        out[dirPosAt + i] = uint8_t(dirPos >> (24 - 8 * i));
    size_t dataOffsetAt = out.size();
    PutU32(out, 0);
    PutNodes(out, nodes);
    PutU32(out, uint32_t(blocks.size()));
    if (!blocks.empty())
    {
        // Both tables have one entry more than there are blocks: blocks of 100 and 50 bytes give
        // offsets 0, 100 and 150, so neighbours differ by a block's size. With no blocks, both
        // tables are left out.
        uint64_t u = 0;
        PutU64(out, 0);
        for (const TestBlock& b : blocks)
            PutU64(out, u += b.uncompressedSize);
        uint64_t s = 0;
        for (size_t i = 0; i <= blocks.size(); ++i)
        {
            PutU64(out, s);
            // The low six flag bits and bit 0x40 go into separate fields; the closing entry has
            // zero in both.
            PutU32(out, i < blocks.size() ? blocks[i].flags & 0x3f : 0);
            PutU32(out, i < blocks.size() && (blocks[i].flags & 0x40) ? 1 : 0);
            if (i < blocks.size())
                s += blocks[i].stored.size();
        }
    }
    // Unlike the directory position, this one counts from the file's start.
    uint32_t dataOffset = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[dataOffsetAt + i] = uint8_t(dataOffset >> (24 - 8 * i));
    for (const TestBlock& b : blocks)
        out.insert(out.end(), b.stored.begin(), b.stored.end());
    return out;
}

Bytes Slice(const Bytes& b, size_t at, size_t n)
{
    at = std::min(at, b.size());
    return Bytes(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + n)));
}

Bytes PatternBytes(size_t size, uint32_t seed)
{
    // Compressible but not trivial: words from a small vocabulary.
    static const char* const kWords[] = {"alpha ", "bravo ", "charlie ", "delta ", "echo ", "fox ", "golf ", "hotel\n"};
    Bytes b;
    b.reserve(size);
    // A xorshift generator: the same seed gives the same bytes, and a shorter size gives a prefix
    // of a longer one.
    uint32_t x = seed * 2654435761u + 1;
    while (b.size() < size)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const char* w = kWords[x & 7];
        // About one word in five gets a raw byte before it, which breaks up the repeats.
        if ((x >> 8) % 5 == 0)
            b.push_back(uint8_t(x >> 16));
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(size);
    return b;
}

std::vector<TestBlock> Lz4Blocks(const Bytes& data, uint32_t blockSize)
{
    std::vector<TestBlock> out;
    // blockSize must be above zero, since the loop advances by it. 150 bytes in blocks of 64 give
    // 64, 64 and 22.
    for (size_t at = 0; at < data.size(); at += blockSize)
    {
        uint32_t n = uint32_t(std::min<size_t>(blockSize, data.size() - at));
        TestBlock b;
        b.stored.resize(size_t(LZ4_compressBound(int(n))));
        int c = LZ4_compress_default(reinterpret_cast<const char*>(data.data() + at),
                                     reinterpret_cast<char*>(b.stored.data()), int(n), int(b.stored.size()));
        b.stored.resize(size_t(c));
        b.uncompressedSize = n;
        b.flags = 2;
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<TestBlock> StoredBlocks(const Bytes& data, uint32_t blockSize)
{
    std::vector<TestBlock> out;
    for (size_t at = 0; at < data.size(); at += blockSize)
    {
        uint32_t n = uint32_t(std::min<size_t>(blockSize, data.size() - at));
        out.push_back(TestBlock{Bytes(data.begin() + long(at), data.begin() + long(at + n)), n, 0});
    }
    return out;
}

// A file that cannot be opened gives an empty result, not an error.
Bytes ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static Bytes RunTool(const std::string& command, const Bytes& input)
{
    // Has to live until the output is read, since both files are in it. Their paths go to the
    // shell in single quotes, so they must not contain one.
    ScratchFolder scratch;
    std::string in = scratch.Write("in", input);
    std::string out = scratch.File("out");
    std::string full = command + " < '" + in + "' > '" + out + "'";
    // A tool that is not installed also ends here, as the shell then exits with a nonzero status.
    if (std::system(full.c_str()) != 0)
        throw std::runtime_error("tool failed: " + command);
    return ReadWholeFile(out);
}

// The lz4 frame is little-endian, unlike the archive fields.
static uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::vector<TestBlock> Lz4ToolBlocks(const Bytes& data, bool highCompression)
{
    // A frame of independent 64 KiB blocks; each block's payload is a raw
    // LZ4 block as the archive stores it.
    Bytes frame = RunTool(std::string("lz4 -q -c -B4 -BI ") + (highCompression ? "-9" : "-1"), data);
    if (frame.size() < 7 || LE32(frame.data()) != 0x184D2204u)
        throw std::runtime_error("not an lz4 frame");
    uint8_t flg = frame[4];
    // Magic, flag and descriptor bytes take 6, an optional content size 8, an optional dictionary
    // id 4 and the header checksum 1. With neither option the first block starts at byte 7.
    size_t at = 6 + ((flg & 0x08) ? 8 : 0) + ((flg & 0x01) ? 4 : 0) + 1;
    std::vector<TestBlock> out;
    size_t remaining = data.size();
    for (;;)
    {
        uint32_t word = LE32(frame.data() + at);
        at += 4;
        // A zero size word is the frame's end mark.
        if (word == 0)
            break;
        uint32_t size = word & 0x7fffffffu;
        TestBlock b;
        b.stored.assign(frame.begin() + long(at), frame.begin() + long(at + size));
        // The frame records only stored sizes. Blocks before the last hold a full 64 KiB, so the
        // size follows from what is left of the data.
        b.uncompressedSize = uint32_t(std::min<size_t>(remaining, 65536));
        // The top bit marks a block the tool left uncompressed, which becomes flag 0.
        b.flags = (word & 0x80000000u) ? 0 : (highCompression ? 3 : 2);
        remaining -= b.uncompressedSize;
        // With flag bit 0x10 a 4-byte checksum follows each payload and is not counted in its
        // size.
        at += size + ((flg & 0x10) ? 4 : 0);
        out.push_back(std::move(b));
    }
    return out;
}

Bytes XzLzmaFile(const Bytes& data)
{
    return RunTool("xz --format=lzma -6 -c", data);
}

TestBlock XzLzmaBlock(const Bytes& data, bool streamed)
{
    Bytes file = XzLzmaFile(data);
    if (file.size() < 13)
        throw std::runtime_error("not an lzma file");
    // The stored block is the file less its header's 8-byte size field.
    TestBlock b;
    b.stored = std::move(file);
    b.stored.erase(b.stored.begin() + 5, b.stored.begin() + 13);
    b.uncompressedSize = uint32_t(data.size());
    // Bit 0x40 changes nothing in the stored bytes; BuildOldArchive writes it as a field of its
    // own.
    b.flags = uint16_t(1 | (streamed ? 0x40 : 0));
    return b;
}

