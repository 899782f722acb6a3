/*
 * Builds an archive from data added in blocks, then writes the info section (block table and
 * nodes) and the big-endian header around it. The calls go BeginArchive, then BeginBlock, AddData
 * and EndBlock for a run of data, AddNode for ranges of the uncompressed stream, and EndArchive
 * last. Blocks, nodes and byte totals gather in members until EndArchive writes them out. With a
 * temporary file the stored bytes wait there and the result is header, info, data; without one
 * they go straight into the archive and the result is header, data, info.
 */
#include "Runtime/Archives/ArchiveWriter.h"

// Sections: big-endian helpers; lifetime; blocks (fixed and streamed);
// nodes; finishing the archive.

#include <algorithm>
#include <cstring>

#include "Runtime/Archives/Compression.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
const uint64_t kMaxBlockBytes = 0xffffffffull; // block sizes are stored as u32
const size_t kStreamOutputSize = 131072;
const size_t kCopyChunkSize = 32768;

// High byte first: 0x1234 goes out as 0x12, 0x34. The wider helpers below keep the same order.
void PutU16(dynamic_array<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void PutU32(dynamic_array<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
void PutU64(dynamic_array<uint8_t>& out, uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
// Strings carry no length; the zero byte is what ends them, so it counts towards the header and
// info sizes.
void PutString(dynamic_array<uint8_t>& out, const std::string& s)
{
    for (char c : s)
        out.push_back(uint8_t(c));
    out.push_back(0);
}

// A short write counts as a failure even when Write itself reports success.
bool WriteAll(FileAccessor& file, const void* bytes, uint64_t size)
{
    uint64_t written = 0;
    return file.Write(size, bytes, &written) && written == size;
}

// Leaves the write position just past a gap of headerSize bytes. EndArchive fills the gap last,
// because the header holds sizes known only once everything else is written.
bool ReserveHeader(FileAccessor& file, uint64_t headerSize)
{
    return file.SetLength(headerSize) && file.Seek(0, kFileSeekEnd) && file.Position() == headerSize;
}
} // namespace

// Must match the info layout EndArchive writes. The 20 is a 16-byte hash and the u32 block count,
// a block takes 4 + 4 + 2 bytes, the node count 4, and a node 8 + 8 + 4 plus its path and the
// closing zero. Two blocks and one node named "a" give 20 + 20 + 4 + 22 = 66. Null nodes still
// count the node count field.
uint64_t GetArchiveInfoSize(size_t blockCount, const std::vector<ArchiveNode>* nodes)
{
    uint64_t directory = 4;
    if (nodes != nullptr)
        for (const ArchiveNode& n : *nodes)
            directory += 21 + n.path.size();
    return 20 + 10 * uint64_t(blockCount) + directory;
}

// ---- lifetime --------------------------------------------------------------------

ArchiveWriter::ArchiveWriter()
    : m_UncompressedBytes(0), m_StoredBytes(0), m_Crc(0), m_Option(5), m_BlockSize(0), m_Compressor(nullptr),
      m_StreamState(nullptr), m_Pending(kMemDynamicArray), m_Output(kMemDynamicArray), m_Current{0, 0, 0},
      m_BlockOpen(false)
{
    std::memset(m_Hash, 0, sizeof(m_Hash));
}

// Only closes the file: without a successful EndArchive the info section and header are not
// completed.
ArchiveWriter::~ArchiveWriter()
{
    DestroyCompressor();
    m_File.Close();
}

// The stream state belongs to the codec that made it, so it goes first, while that codec still
// exists. Both pointers end null, which BeginBlock and WriteStreamPiece test.
void ArchiveWriter::DestroyCompressor()
{
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->DestroyStreamState(m_StreamState);
    m_StreamState = nullptr;
    DeleteCodec(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

// Covers the uncompressed bytes in the order they were added, so the result does not depend on
// where blocks are cut or how they are compressed. When the info goes at the end, nothing is
// computed and m_Crc stays 0.
void ArchiveWriter::UpdateCrc(const void* bytes, uint64_t size)
{
    if (m_Header.flags & kHeaderInfoAtEnd)
        return;
    // m_Crc holds the register before the final complement; ComputeCRC32
    // takes and gives the complemented form.
    m_Crc = ~ComputeCRC32(bytes, size_t(size), ~m_Crc);
}

// Resets what an earlier archive left behind, so one writer can make several in turn. The
// compressor is kept, as BeginBlock can use it again.
bool ArchiveWriter::BeginArchive(const char* path, bool useTemporaryFile)
{
    m_File.Close();
    m_Path = path != nullptr ? path : "";
    m_NodeNames.clear();
    m_NodeRanges.clear();
    m_Blocks.clear();
    m_Nodes.clear();
    std::memset(m_Hash, 0, sizeof(m_Hash));
    m_UncompressedBytes = 0;
    m_StoredBytes = 0;
    m_Pending.clear();
    m_BlockOpen = false;
    m_Header = ArchiveHeader();
    // Until EndArchive, kHeaderInfoAtEnd also records which mode is in use: UpdateCrc and
    // EndArchive test this bit rather than a separate member.
    m_Header.flags = useTemporaryFile ? 0 : uint32_t(kHeaderInfoAtEnd);
    m_Crc = useTemporaryFile ? 0xffffffffu : 0;

    std::string written = useTemporaryFile ? TemporaryPath() : m_Path;
    if (!m_File.OpenPath(written.c_str(), kFileOpenWrite))
    {
        LogErrorF("Unable to open archive file for writing: '%s'", written.c_str());
        return false;
    }
    // The temporary file gets no header gap: it holds stored block bytes alone, from offset 0,
    // which EndArchive later copies whole.
    if (!useTemporaryFile && !ReserveHeader(m_File, GetArchiveHeaderSize(m_Header)))
    {
        LogErrorF("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
        return false;
    }
    return true;
}

// ---- blocks -------------------------------------------------------------------------

bool ArchiveWriter::BeginBlock(bool streamed, uint32_t type, int option, uint64_t blockSize)
{
    if (m_BlockOpen && !EndBlock(true))
        return false;
    if (m_Compressor != nullptr)
    {
        // A codec of the same type is reused, but a streamed block needs its state set up anew. If
        // that fails the old state is dropped, and the null pointer makes the code further down
        // try once more from nothing. A codec of another type is destroyed, also when the new type
        // is none, since a null m_Compressor is what makes the write paths store bytes as they
        // are.
        if (uint32_t(m_Compressor->GetCompressionType()) == type)
        {
            if (streamed && !m_Compressor->CreateStreamState(&m_StreamState, option))
            {
                m_Compressor->DestroyStreamState(m_StreamState);
                m_StreamState = nullptr;
            }
        }
        else
            DestroyCompressor();
    }
    m_Option = option;
    m_BlockSize = blockSize;
    // A fixed run needs a size to cut at; a stored block cannot exceed u32.
    if (!streamed && (blockSize == 0 || blockSize > kMaxBlockBytes))
        return false;
    if (type != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(type, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    // Reached with a null state when the codec is new, was last used for fixed blocks only, or
    // failed to renew its state above. An uncompressed streamed block needs no state.
    if (streamed && type != kCompressionNone && m_StreamState == nullptr &&
        !m_Compressor->CreateStreamState(&m_StreamState, option))
    {
        m_StreamState = nullptr;
        return false;
    }
    m_Current.uncompressedSize = 0;
    m_Current.compressedSize = 0;
    // For fixed blocks the compression bits are provisional: WriteBlock replaces them with the
    // type each block really ended up with.
    m_Current.flags = uint16_t((type & kBlockCompressionMask) | (streamed ? uint32_t(kBlockStreamed) : 0u));
    m_BlockOpen = true;
    return true;
}

// Streamed data goes straight to the codec; fixed data is cut into pieces of exactly m_BlockSize,
// with the remainder kept in m_Pending for the next call or EndBlock. With a block size of 100, 30
// bytes pending and 250 added, 70 complete the pending block, 100 are written from the caller's
// buffer and 80 stay pending.
bool ArchiveWriter::AddData(const void* bytes, uint64_t size)
{
    if (!m_BlockOpen)
    {
        LogErrorF("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (IsStreamed())
    {
        if (!m_Pending.empty())
        {
            LogErrorF("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return WriteStream(p, size, false);
    }
    while (size > 0)
    {
        // Only valid with nothing pending, or these bytes would overtake the earlier ones still
        // waiting in m_Pending.
        if (m_Pending.empty() && size >= m_BlockSize)
        {
            // A whole block in the caller's bytes: compressed from there.
            if (!WriteBlock(p, m_BlockSize))
                return false;
            p += m_BlockSize;
            size -= m_BlockSize;
            continue;
        }
        uint64_t take = std::min<uint64_t>(size, m_BlockSize - m_Pending.size());
        size_t old = m_Pending.size();
        m_Pending.resize_uninitialized(old + size_t(take));
        // A size that did not change as asked means the buffer could not grow, so the copy below
        // would run past it.
        if (m_Pending.size() != old + take)
            return false;
        std::memcpy(m_Pending.data() + old, p, size_t(take));
        p += take;
        size -= take;
        if (m_Pending.size() == m_BlockSize)
        {
            if (!WriteBlock(m_Pending.data(), m_Pending.size()))
                return false;
            m_Pending.clear();
        }
    }
    return true;
}

// Writes one fixed block and records it in m_Blocks. The block's table entry is added only after
// its bytes are written, so table order is file order.
bool ArchiveWriter::WriteBlock(const uint8_t* bytes, uint64_t size)
{
    UpdateCrc(bytes, size);
    uint32_t type = kCompressionNone;
    const uint8_t* stored = bytes;
    uint64_t storedSize = size;
    if (m_Compressor != nullptr)
    {
        m_Output.resize_uninitialized(size_t(size));
        size_t produced = size_t(size);
        // The output buffer is only as large as the input, and the result is kept only if it is
        // strictly smaller. Otherwise, or if the buffer could not be sized or the codec fails, the
        // block is stored raw and marked uncompressed; one archive can therefore mix both kinds
        // under the same BeginBlock.
        if (m_Output.size() == size &&
            m_Compressor->Compress(bytes, size_t(size), m_Output.data(), &produced, m_Option) && produced < size)
        {
            type = m_Compressor->GetCompressionType();
            stored = m_Output.data();
            storedSize = produced;
        }
    }
    if (!WriteAll(m_File, stored, storedSize))
    {
        LogErrorF("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str());
        return false;
    }
    m_UncompressedBytes += size;
    m_StoredBytes += storedSize;
    ArchiveBlock block;
    block.uncompressedSize = uint32_t(size);
    block.compressedSize = uint32_t(storedSize);
    block.flags = uint16_t((m_Current.flags & ~uint32_t(kBlockCompressionMask)) | type);
    m_Blocks.push_back(block);
    m_Current.uncompressedSize = 0;
    m_Current.compressedSize = 0;
    return true;
}

// A block with neither input nor output gets no table entry. One with output alone does, since
// those stored bytes still shift the position of the blocks after it.
void ArchiveWriter::CloseStreamedBlock()
{
    if (m_Current.uncompressedSize != 0 || m_Current.compressedSize != 0)
        m_Blocks.push_back(m_Current);
    m_Current.uncompressedSize = 0;
    m_Current.compressedSize = 0;
}

// A streamed block's sizes are u32: data that would pass that closes the
// block and continues in a new one of the same kind.
bool ArchiveWriter::WriteStream(const uint8_t* bytes, uint64_t size, bool final)
{
    while (size > 0)
    {
        // With 4294967290 bytes already in the block and 20 more to add, room is 5: five bytes go
        // in, the next pass finds room 0 and closes the block, and the other 15 start a new one.
        uint64_t room = kMaxBlockBytes - m_Current.uncompressedSize;
        if (room == 0)
        {
            // The codec must hand over its remaining output before the block is recorded, or those
            // bytes would be counted in the next block. The fresh state then makes the new block
            // start a stream of its own.
            if (!WriteStreamPiece(nullptr, 0, true))
                return false;
            CloseStreamedBlock();
            if (m_StreamState != nullptr && !m_Compressor->CreateStreamState(&m_StreamState, m_Option))
                return false;
            continue;
        }
        uint64_t take = std::min(size, room);
        if (!WriteStreamPiece(bytes, take, false))
            return false;
        bytes += take;
        size -= take;
    }
    if (!final)
        return true;
    if (!WriteStreamPiece(nullptr, 0, true))
        return false;
    CloseStreamedBlock();
    return true;
}

// Passes one piece through the codec, or writes it as it is when there is none. Both the archive
// totals and m_Current advance by what was really consumed and produced, as a codec may hold input
// back and give its output in a later call.
bool ArchiveWriter::WriteStreamPiece(const uint8_t* bytes, uint64_t size, bool final)
{
    UpdateCrc(bytes, size);
    if (m_Compressor == nullptr || m_StreamState == nullptr)
    {
        if (size == 0)
            return true;
        if (!WriteAll(m_File, bytes, size))
        {
            LogErrorF("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
            return false;
        }
        m_UncompressedBytes += size;
        m_StoredBytes += size;
        m_Current.uncompressedSize += uint32_t(size);
        m_Current.compressedSize += uint32_t(size);
        return true;
    }
    m_Output.resize_uninitialized(kStreamOutputSize);
    if (m_Output.size() != kStreamOutputSize)
        return false;
    // CompressStream takes the available sizes in consumed and produced and returns the used ones
    // there, so both are set again on each pass.
    for (;;)
    {
        size_t consumed = size_t(size);
        size_t produced = m_Output.size();
        if (!m_Compressor->CompressStream(m_StreamState, bytes, &consumed, m_Output.data(), &produced, final))
        {
            LogErrorF("Failed to compress stream when creating archive '%s'!", m_Path.c_str());
            return false;
        }
        if (produced > 0 && !WriteAll(m_File, m_Output.data(), produced))
        {
            LogErrorF("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
            return false;
        }
        m_UncompressedBytes += consumed;
        m_StoredBytes += produced;
        m_Current.uncompressedSize += uint32_t(consumed);
        m_Current.compressedSize += uint32_t(produced);
        bytes += consumed;
        size -= consumed;
        // Without final, it is enough that all input was taken. With final, the loop goes on until
        // a pass yields no output, since what the codec still holds may not fit in one 131072-byte
        // buffer.
        if (size == 0 && (!final || produced == 0))
            return true;
        if (consumed == 0 && produced == 0)
            return false; // a codec that makes no progress
    }
}

// For a fixed run, writes the pending bytes as a last, shorter block, and with final false leaves
// the run open so that more data starts a new block. A streamed run does nothing unless final.
// After a final call the run counts as closed even if the write failed.
bool ArchiveWriter::EndBlock(bool final)
{
    if (!m_BlockOpen)
    {
        LogErrorF("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    bool ok = true;
    if (!IsStreamed())
    {
        if (!m_Pending.empty())
            ok = WriteBlock(m_Pending.data(), m_Pending.size());
        m_Pending.clear();
    }
    else if (final)
        ok = WriteStream(nullptr, 0, true);
    if (final)
        m_BlockOpen = false;
    return ok;
}

// ---- nodes ------------------------------------------------------------------------

bool ArchiveWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    std::string name = path != nullptr ? path : "";
    if (m_NodeNames.count(name) != 0)
    {
        LogErrorF("Node '%s' already exists in the archive", name.c_str());
        return false;
    }
    // Unsigned wraparound: the end can be smaller than the start only when the sum passed 64 bits,
    // and the overlap tests below rely on a true end.
    if (offset + size < offset)
        return false; // a range past the end of any stream
    // Empty nodes stay out of the range map, so they may share an offset with any other node or
    // lie inside one.
    if (size > 0)
    {
        // Ranges in the map never overlap each other, so only the nearest
        // one on either side can intersect the new range.
        auto next = m_NodeRanges.lower_bound(offset);
        const ArchiveNode* hit = nullptr;
        // lower_bound finds the first range starting at or after offset, so an equal start is
        // caught here. Ranges are half open: with 0 to 100 taken, a node at offset 100 fits, while
        // one at 90 is caught by the check on the previous range.
        if (next != m_NodeRanges.end() && next->first < offset + size)
            hit = &m_Nodes[next->second];
        if (hit == nullptr && next != m_NodeRanges.begin())
        {
            const ArchiveNode& prev = m_Nodes[std::prev(next)->second];
            if (prev.offset + prev.size > offset)
                hit = &prev;
        }
        if (hit != nullptr)
        {
            LogErrorF("Node '%s' overlaps with existing node '%s' in the archive", name.c_str(), hit->path.c_str());
            return false;
        }
        // Both maps hold the index the node is about to get, so they must be filled before the
        // push_back.
        m_NodeRanges[offset] = m_Nodes.size();
    }
    m_NodeNames[name] = m_Nodes.size();
    m_Nodes.push_back(ArchiveNode{offset, size, flags, name});
    return true;
}

// ---- finishing ----------------------------------------------------------------------

bool ArchiveWriter::EndArchive(uint32_t* crcOut)
{
    if (crcOut != nullptr)
        *crcOut = 0;
    if (m_BlockOpen && !EndBlock(true))
    {
        LogErrorF("Unable to process final block of to archive file: '%s'", m_Path.c_str());
        return false;
    }
    // Read the mode before the flags are rewritten further down.
    bool temporary = (m_Header.flags & kHeaderInfoAtEnd) == 0;
    uint64_t headerSize = GetArchiveHeaderSize(m_Header);
    // The info section comes before the data here, and its size is known only after the last block
    // and node; that is why the data had to wait in another file. Closing that file first lets
    // m_File be reused for the final one.
    if (temporary)
    {
        if (!m_File.Close())
        {
            LogErrorF("Failed to close temporary archive file: '%s'", m_Path.c_str());
            return false;
        }
        if (!m_File.OpenPath(m_Path.c_str(), kFileOpenWrite))
        {
            LogErrorF("Unable to open final archive file for writing: %s", m_Path.c_str());
            return false;
        }
        if (!ReserveHeader(m_File, headerSize))
        {
            LogErrorF("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
            return false;
        }
        m_Crc = ~m_Crc;
    }

    dynamic_array<uint8_t> info(kMemTempAlloc);
    info.reserve(size_t(GetArchiveInfoSize(m_Blocks.size(), &m_Nodes)));
    for (uint8_t b : m_Hash)
        info.push_back(b);
    PutU32(info, uint32_t(m_Blocks.size()));
    for (const ArchiveBlock& b : m_Blocks)
    {
        PutU32(info, b.uncompressedSize);
        PutU32(info, b.compressedSize);
        PutU16(info, b.flags);
    }
    PutU32(info, uint32_t(m_Nodes.size()));
    for (const ArchiveNode& n : m_Nodes)
    {
        PutU64(info, n.offset);
        PutU64(info, n.size);
        PutU32(info, n.flags);
        PutString(info, n.path);
    }
    // Clears the compression bits, as the info is written uncompressed, and keeps
    // kHeaderInfoAtEnd. The flags become 0x40 with a temporary file and 0xc0 without. Being
    // uncompressed, the info has the same value in both size fields.
    m_Header.flags = (m_Header.flags & ~0x7fu) | uint32_t(kHeaderDirectoryInInfo);
    m_Header.compressedInfoSize = uint32_t(info.size());
    m_Header.uncompressedInfoSize = uint32_t(info.size());
    m_Header.totalSize = headerSize + info.size() + m_StoredBytes;
    // The size fields are u32, so a larger info section is refused before any of it is written.
    // Without a temporary file it lands right behind the data, where the write position still is.
    if (info.size() > 0xffffffffull || !WriteAll(m_File, info.data(), info.size()))
    {
        LogErrorF("Unable to write directory to archive file: '%s'", m_Path.c_str());
        return false;
    }

    if (temporary)
    {
        std::string tmp = TemporaryPath();
        FileAccessor source;
        if (!source.OpenPath(tmp.c_str(), kFileOpenRead))
        {
            LogErrorF("Unable to open temporary archive file for reading: '%s'", tmp.c_str());
            return false;
        }
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        buffer.resize_uninitialized(kCopyChunkSize);
        uint64_t copied = 0;
        // The loop ends alike at the end of the file, on a read error and on a short write; only
        // comparing the copied total with m_StoredBytes tells success from failure.
        for (;;)
        {
            uint64_t got = 0;
            if (buffer.size() != kCopyChunkSize || !source.Read(buffer.size(), buffer.data(), &got) || got == 0)
                break;
            uint64_t written = 0;
            m_File.Write(got, buffer.data(), &written);
            copied += written;
            if (written != got)
                break;
        }
        if (copied != m_StoredBytes)
        {
            LogErrorF("Copying data failed when creating archive file: '%s'", m_Path.c_str());
            return false;
        }
        // The temporary file is deleted only after the full count was copied, and closed before
        // that because some platforms refuse to delete an open file.
        source.Close();
        GetFileSystem()->Delete(tmp.c_str(), false);
    }

    if (!m_File.Seek(0, kFileSeekBegin))
    {
        LogErrorF("Unable to seek archive file: '%s'", m_Path.c_str());
        return false;
    }
    // Field order and widths must add up to the size reserved earlier, or the header would leave a
    // gap or run into the bytes behind it. With the default strings that is 8 + 4 + 6 + 8 + 8 + 4
    // + 4 + 4 = 46 bytes.
    dynamic_array<uint8_t> header(kMemTempAlloc);
    PutString(header, m_Header.signature);
    PutU32(header, m_Header.formatVersion);
    PutString(header, m_Header.engineVersion);
    PutString(header, m_Header.engineRevision);
    PutU64(header, m_Header.totalSize);
    PutU32(header, m_Header.compressedInfoSize);
    PutU32(header, m_Header.uncompressedInfoSize);
    PutU32(header, m_Header.flags);
    if (!WriteAll(m_File, header.data(), header.size()))
    {
        LogErrorF("Unable to write header to archive file: '%s'", m_Path.c_str());
        return false;
    }
    // Compares the file's real length with the sum of header, info and stored bytes, which catches
    // a mistake in any of the three counts.
    uint64_t size = m_File.Size();
    if (size != m_Header.totalSize)
    {
        LogErrorF("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                  (unsigned long long)m_Header.totalSize, (unsigned long long)size);
        return false;
    }
    // Closing can fail too, for instance when buffered bytes cannot be written, so success is
    // reported only after it.
    if (!m_File.Close())
    {
        LogErrorF("Failed to close archive file: '%s'", m_Path.c_str());
        return false;
    }
    if (crcOut != nullptr)
        *crcOut = m_Crc;
    return true;
}
