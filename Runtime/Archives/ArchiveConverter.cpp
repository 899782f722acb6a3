/*
 * Turns an archive that arrives in pieces into an archive file, either copied byte for byte or
 * unpacked and written again with another compression. Fed bytes go into a ring buffer, which the
 * archive reader sees as a file through an adapter; conversion passes move the data through one
 * work buffer to the output and release the ring behind them. The passes run inside Feed, or on a
 * worker thread started by the first Feed. The listener hears of the header first, an output must
 * be open before data can move, and Finish runs the last pass and closes the result.
 */
#include "Runtime/Archives/ArchiveConverter.h"

// Sections: lifetime; feeding and the worker; opening the reader from the
// ring buffer; the conversion passes; output choice; finishing; queries.

#include <algorithm>
#include <cstring>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/Compression.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/Archives/MemoryFileAdapter.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const uint32_t kRawCopyChunk = 65536;
// Caps the work buffer when a large block size is asked for; a bigger block then reaches the
// writer in several pieces.
const uint32_t kMaxWorkBuffer = 4u << 20;
const uint64_t kSignatureBytes = 13; // the longest signature with its NUL
const char* const kRingName = "archive download";

// Sequential big-endian reads bounded by the bytes present, so a read never
// waits for data that has not arrived.
class RingCursor
{
public:
    // The limit is the file size at this moment. Bytes that arrive later are not seen, so every
    // new attempt needs a new cursor.
    RingCursor(FileAccessor& file, uint64_t position) : m_File(file), m_Pos(position), m_Limit(file.Size()) {}
    bool Bytes(void* out, uint64_t n)
    {
        // Taking the smaller of position and limit keeps the unsigned subtraction from wrapping.
        // With limit 20 and position 18 two bytes are left, so a request for 4 is refused and the
        // position stays at 18.
        if (n > m_Limit - std::min(m_Pos, m_Limit))
            return false;
        uint64_t got = 0;
        if (!m_File.ReadAt(m_Pos, n, out, &got) || got != n)
            return false;
        m_Pos += n;
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return true;
    }
    // 0 read, 1 not all there yet, -1 too long to be a header string.
    int String()
    {
        // Reads at most 1025 bytes, that is 1024 characters and the NUL. The characters are
        // dropped, as callers need just the position behind the string.
        for (int i = 0; i <= 1024; ++i)
        {
            char c;
            if (!Bytes(&c, 1))
                return 1;
            if (c == 0)
                return 0;
        }
        return -1;
    }
    bool Skip(uint64_t n)
    {
        if (n > m_Limit - std::min(m_Pos, m_Limit))
            return false;
        m_Pos += n;
        return true;
    }

private:
    FileAccessor& m_File;
    uint64_t m_Pos;
    uint64_t m_Limit;
};
} // namespace

IArchiveStorageConverterListener::~IArchiveStorageConverterListener() = default;

// ---- lifetime ------------------------------------------------------------------------

ArchiveConverter::ArchiveConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Ring(NewWithLabel<RingBufferMemoryFileData>(kMemFile, kMemFile, true)), m_BytesFed(0),
      m_Adapter(nullptr), m_Reader(nullptr), m_ReaderFileHeld(false), m_BytesNeeded(0),
      m_OutputPosition(0), m_OutputTotal(0), m_HeaderRead(false), m_DirectoryReported(false), m_RawOutput(nullptr),
      m_Writer(nullptr), m_Work(kMemFile), m_Threaded(threaded), m_WorkerStarted(false),
      m_WorkerFailed(false), m_Done(false), m_Failed(false), m_CopyUnchanged(false)
{
    // Without a worker nobody else could fill the buffer while a read waits.
    m_Ring->SetWaiting(threaded);
    m_Adapter = NewWithLabel<MemoryFileAdapter>(kMemFile, m_Ring, kMemFile);
    m_Adapter->MakeEntry(m_RingEntry, kRingName);
}

ArchiveConverter::~ArchiveConverter()
{
    // Ending the writing and the waiting comes first, so that a worker blocked in a ring read
    // returns and can be joined. After the join nothing else uses the reader and outputs, and they
    // can be freed; the ring goes last because the adapter and its entry are built on it.
    m_Ring->SetWaiting(false);
    m_Ring->EndOfWriting();
    m_Worker.WaitForExit(true);
    DeleteObjectWithLabel(m_RawOutput, kMemFile);
    DeleteObjectWithLabel(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        if (m_ReaderFileHeld)
            m_Reader->ReleaseFile();
        m_Reader->Release();
    }
    m_RingEntry.Clear();
    DeleteObjectWithLabel(m_Adapter, kMemFile);
    m_Ring->Release();
}

// ---- feeding ---------------------------------------------------------------------------

int ArchiveConverter::Feed(const void* bytes, uint64_t size)
{
    // Returns -1 on failure. With a worker any other outcome is 0; without one the result of the
    // pass is handed on, 0 for finished and 1 for more data needed. The threaded case asks
    // m_WorkerFailed because m_Failed is set by the thread that runs Process.
    if (m_Threaded && m_WorkerFailed.load())
        return -1;
    if (!m_Threaded && m_Failed)
        return -1;
    // Bytes past the end of a converted archive are not needed.
    if (m_Done.load())
        return 0;
    uint64_t written = m_Ring->WriteAtEnd(size, bytes);
    m_BytesFed += written;
    if (written < size)
        return -1;
    if (!m_Threaded)
        return Process();
    // Asked a second time because the write may have been blocked on a full buffer while the
    // worker failed; ReportFailure then lets the write go through, and its success says nothing
    // about the conversion.
    if (m_WorkerFailed.load())
        return -1;
    if (!m_WorkerStarted)
    {
        m_WorkerStarted = true;
        m_Worker.Run(&ArchiveConverter::WorkerMain, this);
    }
    return 0;
}

void* ArchiveConverter::WorkerMain(void* argument)
{
    ArchiveConverter* self = static_cast<ArchiveConverter*>(argument);
    while (!self->m_Worker.IsQuitSignaled())
    {
        int result = self->Process();
        if (result < 0)
        {
            self->ReportFailure();
            break;
        }
        if (result == 0)
            break;
        // Waiting for more data: a read one byte past what has arrived
        // returns once it is there, or once writing ended or waiting is off.
        uint8_t byte;
        // With 100 bytes present, offsets 0 to 99 exist and this asks for offset 100. The byte
        // itself is thrown away; the next Process call finds out what can be done with the new
        // data.
        self->m_Ring->Read(self->m_Ring->GetSize(), 1, &byte);
    }
    return nullptr;
}

void ArchiveConverter::ReportFailure()
{
    // The flag is set before the buffer is opened up, so a feeder woken by the lines below finds
    // it when it checks again.
    m_WorkerFailed.store(true);
    // A feeder blocked on a full buffer must not wait for a reader that
    // has stopped.
    m_Ring->SetUnlimited(true);
    m_Ring->ReleaseBefore(UINT64_MAX);
}

// ---- opening the reader ------------------------------------------------------------------

int ArchiveConverter::ReadHeaderFromRing()
{
    // Returns 0 when m_BytesNeeded is known, 1 when more data is needed and -1 when the archive is
    // refused. A signature cut short would count as refused, hence the wait for the longest one.
    if (m_Ring->GetSize() < kSignatureBytes)
        return 1;
    // Nothing is kept between attempts: each one starts again at the first byte with a fresh view
    // of the ring, until the whole header can be read.
    MemoryFileAdapter adapter(m_Ring, kMemTempAlloc);
    FileEntry entry;
    adapter.MakeEntry(entry, kRingName);
    FileAccessor file;
    if (!file.Open(entry, kFileOpenRead))
        return -1;
    ArchiveHeader header;
    if (ReadArchiveSignature(file, header) != 0 || header.signature == "ZazavArchive")
        return -1;
    uint64_t afterSignature = file.Position();
    if (header.signature == "ZazavWeb" || header.signature == "ZazavRaw")
    {
        RingCursor c(file, afterSignature);
        uint32_t version = 0;
        if (!c.U32(version))
            return 1;
        if (header.signature == "ZazavWeb" && version == 6)
        {
            // This combination has the fields of the current layout behind the old name. The
            // stored length keeps the name's real size in the file, 8 bytes instead of 7, and
            // being nonzero it also makes NeedsRecompression choose a rewrite.
            header.signature = "ZazavFS";
            header.storedSignatureLength = uint32_t(std::strlen("ZazavWeb"));
        }
        else
        {
            // The older layout: the data (and the directory) start at the
            // header size.
            int r = c.String();
            if (r == 0)
                r = c.String();
            if (r != 0)
                return r;
            uint32_t headerSize = 0;
            // The short-circuit order is also the read order. From version 4 on, 24 bytes are
            // passed over before the header size, below that 4.
            if ((version >= 4 && !c.Skip(20)) || !c.Skip(4) || !c.U32(headerSize))
                return 1;
            header.compressedInfoSize = headerSize;
            m_BytesNeeded = GetInfoEndOffset(header);
            return 0;
        }
    }
    // The fields follow the signature at a fixed offset; reading the version
    // word above moved the file position.
    if (!file.Seek(afterSignature, kFileSeekBegin))
        return -1;
    int r = ReadArchiveHeaderFields(file, header);
    if (r != 0)
        return r;
    m_BytesNeeded = GetInfoEndOffset(header);
    return 0;
}

int ArchiveConverter::TryOpenReader()
{
    // Zero means that the header has not been parsed yet. Once the value is known, later calls
    // merely compare it with the amount that has arrived, and the reader is not created before all
    // those bytes are there.
    if (m_BytesNeeded == 0)
    {
        int r = ReadHeaderFromRing();
        if (r != 0)
            return r;
    }
    if (m_BytesNeeded == 0 || m_BytesNeeded > m_Ring->GetSize())
        return 1;
    ArchiveStorageReader* reader = ArchiveStorageReader::Create();
    int r = reader->OpenArchive(m_RingEntry, 0);
    if (r != 0)
    {
        reader->Release();
        return r;
    }
    m_Reader = reader;
    m_ReaderFileHeld = true;
    m_OutputPosition.store(0);
    const dynamic_array<uint64_t>& offsets = reader->GetUncompressedOffsets();
    // The last offset is the end of the unpacked data, so progress counts unpacked bytes unless
    // OpenOutput changes the total.
    m_OutputTotal.store(offsets.empty() ? 0 : offsets[offsets.size() - 1]);
    // Must stay the last store: the acquire loads in the queries rely on m_Reader and the total
    // being in place once this reads true.
    m_HeaderRead.store(true, std::memory_order_release);
    return 0;
}

// ---- conversion passes ---------------------------------------------------------------------

int ArchiveConverter::Process()
{
    // A failure is final, while a call after success is harmless: the position already equals the
    // total, so the pass copies nothing and returns 0 again. Finish depends on this.
    if (m_Failed)
        return -1;
    int result = ProcessPass();
    if (result < 0)
        m_Failed = true;
    else if (result == 0)
        m_Done.store(true);
    return result;
}

int ArchiveConverter::ProcessPass()
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
    {
        int r = TryOpenReader();
        if (r != 0)
            return r;
        // Called once, since m_HeaderRead is already set. The pass goes straight on to the output,
        // so OpenOutput has to be called by the end of these callbacks; with no output open the
        // pass fails.
        if (m_Listener != nullptr && !m_Listener->OnHeaderRead(*this, *m_Reader))
            return -1;
    }
    // Old web archives learn their directory while being read, so this is
    // asked again once the data is through.
    auto reportDirectory = [this]() {
        if (m_DirectoryReported || !m_Reader->IsDirectoryKnown())
            return true;
        // Set before the call, so the listener is told at most once even if it refuses.
        m_DirectoryReported = true;
        return m_Listener == nullptr || m_Listener->OnDirectoryKnown(*this, *m_Reader);
    };
    if (!reportDirectory())
        return -1;

    if (m_RawOutput != nullptr)
    {
        uint64_t total = m_OutputTotal.load();
        while (m_OutputPosition.load() < total)
        {
            uint64_t at = m_OutputPosition.load();
            uint64_t want = std::min<uint64_t>(total - at, m_Work.size());
            // Here the output position is also the offset in the ring. A total of 150000 is copied
            // as 65536, 65536 and 18928 bytes if the data is there; a shorter read just takes
            // another round.
            uint64_t got = m_Ring->Read(at, want, m_Work.data());
            if (got == 0)
                return 1;
            uint64_t written = 0;
            if (!m_RawOutput->Write(got, m_Work.data(), &written) || written != got)
                return -1;
            m_OutputPosition.store(at + got);
            m_Ring->ReleaseBefore(at + got);
        }
    }
    else if (m_Writer != nullptr)
    {
        uint64_t total = m_OutputTotal.load();
        while (m_OutputPosition.load() < total)
        {
            uint64_t at = m_OutputPosition.load();
            uint64_t want = std::min<uint64_t>(total - at, m_Work.size());
            uint64_t got = 0;
            if (!m_Reader->ReadAt(at, want, m_Work.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Writer->AddData(m_Work.data(), got))
                return -1;
            m_OutputPosition.store(at + got);
            // The output position counts unpacked bytes and says nothing about the ring, so the
            // release goes by where the reader last read in the stored data.
            m_Ring->ReleaseBefore(m_Adapter->GetLastPosition());
        }
    }
    else
        return -1;
    return reportDirectory() ? 0 : -1;
}

// ---- output choice ----------------------------------------------------------------------------

bool ArchiveConverter::NeedsRecompression(uint32_t target) const
{
    const ArchiveHeader& h = m_Reader->GetHeader();
    // Only a current archive whose header accounts for all its bytes can be
    // copied as it came; older layouts and inconsistent sizes are rewritten.
    if (h.signature != "ZazavFS" || h.storedSignatureLength != 0)
        return true;
    const dynamic_array<uint64_t>& stored = m_Reader->GetStoredOffsets();
    // End of the stored blocks in the file. With data starting at 1000 and a last stored offset of
    // 5000 it is 6000, and a header claiming 5900 bytes leads to a rewrite.
    uint64_t dataEnd = m_Reader->GetDataStart() + (stored.empty() ? 0 : stored[stored.size() - 1]);
    if (h.totalSize == 0 || h.totalSize < dataEnd)
        return true;
    for (const ArchiveBlock& b : m_Reader->GetBlocks())
    {
        uint32_t type = b.flags & kBlockCompressionMask;
        if (type != kCompressionNone && (b.flags & kBlockStreamed))
            return true;
        // LZ4HC data is in LZ4 format and satisfies an LZ4 target. The reverse does not hold: LZ4
        // blocks are packed again when LZ4HC is asked for.
        bool same = type == target || (target == kCompressionLz4 && type == kCompressionLz4HC);
        if (!same)
            return true;
    }
    return false;
}

void ArchiveConverter::BoundRingBuffer(uint64_t blockSize)
{
    uint64_t hint = m_Reader->GetMaxBlockSizeHint();
    // With a hint of 1 MiB and a block size of 128 KiB the room is 2 * 3 MiB = 6 MiB, counted in
    // ring blocks, plus two. Used with a worker alone, because without one nobody would drain a
    // full buffer during a write.
    uint64_t blocks = (std::max<uint64_t>(3 * hint, blockSize) * 2) / RingBufferMemoryFileData::kBlockSize + 2;
    m_Ring->SetUnlimited(false);
    m_Ring->RaiseBlockLimit(uint32_t(std::min<uint64_t>(blocks, UINT32_MAX)));
}

bool ArchiveConverter::OpenOutput(const char* path, uint32_t type, uint32_t blockSize)
{
    if (m_RawOutput != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;
    if (NeedsRecompression(type))
    {
        ArchiveWriter* writer = NewWithLabel<ArchiveWriter>(kMemFile);
        bool ok = writer->BeginArchive(path, false);
        if (ok)
            ok = type == kCompressionNone ? writer->BeginBlock(true, kCompressionNone, 1, 0xffffffffull)
                                          : writer->BeginBlock(false, type, 1, blockSize);
        if (!ok)
        {
            DeleteObjectWithLabel(writer, kMemFile);
            return false;
        }
        // A size of 0 would leave the work buffer empty, and every read would then look like
        // missing data. 8 MiB is cut to 4 MiB, 128 KiB stays as it is.
        uint32_t work = std::min(std::max<uint32_t>(blockSize, 1), kMaxWorkBuffer);
        m_Work.resize_uninitialized(work);
        if (m_Work.size() != work)
        {
            DeleteObjectWithLabel(writer, kMemFile);
            return false;
        }
        // Stored after everything has succeeded, so a failed attempt leaves no output behind and
        // OpenOutput may be tried again.
        m_Writer = writer;
        if (m_Threaded)
            BoundRingBuffer(blockSize);
        return true;
    }
    FileAccessor* raw = NewWithLabel<FileAccessor>(kMemFile);
    m_Work.resize_uninitialized(kRawCopyChunk);
    if (m_Work.size() != kRawCopyChunk || !raw->OpenPath(path, kFileOpenWrite))
    {
        LogErrorF("Unable to open archive file for writing: '%s'", path);
        DeleteObjectWithLabel(raw, kMemFile);
        return false;
    }
    m_RawOutput = raw;
    m_CopyUnchanged = true;
    // From here on the total counts bytes of the archive file, not unpacked bytes, because the raw
    // copy moves the file as it came.
    m_OutputTotal.store(m_Reader->GetHeader().totalSize);
    if (m_Threaded)
        BoundRingBuffer(kRawCopyChunk);
    return true;
}

// ---- finishing ----------------------------------------------------------------------------------

bool ArchiveConverter::Finish(uint32_t* crc)
{
    // Stays 0 for an unchanged copy; the writer's EndArchive is what receives the pointer.
    if (crc != nullptr)
        *crc = 0;
    // The worker is released from any wait and joined before Process runs on this thread, so two
    // passes cannot overlap. What is left in the ring is converted now, and a result of 1 means
    // that the input ended too early, which fails as well.
    m_Ring->EndOfWriting();
    m_Ring->SetWaiting(false);
    m_Worker.WaitForExit(true);
    if (Process() != 0)
        return false;
    if (m_RawOutput != nullptr)
    {
        bool closed = m_RawOutput->Close();
        DeleteObjectWithLabel(m_RawOutput, kMemFile);
        m_RawOutput = nullptr;
        if (!closed)
        {
            LogErrorF("Failed to close archive file after conversion");
            return false;
        }
        return true;
    }
    if (m_Writer != nullptr)
    {
        if (!m_Reader->IsDirectoryKnown())
            return false;
        // A node the writer refuses (a duplicate path, an overlapping range)
        // fails the conversion: the archive is still completed so that its
        // file is whole, but it must not be taken as a valid bundle.
        bool nodesAdded = true;
        for (const ArchiveNode& node : m_Reader->GetNodes())
            if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
                nodesAdded = false;
        bool ended = m_Writer->EndArchive(crc);
        return nodesAdded && ended;
    }
    return true;
}

// ---- queries --------------------------------------------------------------------------------------

const std::vector<ArchiveNode>* ArchiveConverter::GetNodes() const
{
    // Null until the directory is known. The list belongs to the reader, which the converter holds
    // until its destructor.
    if (!m_HeaderRead.load(std::memory_order_acquire) || !m_Reader->IsDirectoryKnown())
        return nullptr;
    return &m_Reader->GetNodes();
}

uint64_t ArchiveConverter::GetArchiveSize() const
{
    return m_HeaderRead.load(std::memory_order_acquire) ? m_Reader->GetHeader().totalSize : 0;
}

uint64_t ArchiveConverter::GetEstimatedOutputSize() const
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
        return 0;
    const std::vector<ArchiveNode>* nodes = m_Reader->IsDirectoryKnown() ? &m_Reader->GetNodes() : nullptr;
    // When the archive is rewritten, the data is counted at its unpacked size, whatever the target
    // compression. The info size uses the source's block count, and the nodes once they are known.
    return m_OutputTotal.load() + GetArchiveHeaderSize(ArchiveHeader()) +
           GetArchiveInfoSize(m_Reader->GetBlocks().size(), nodes);
}

float ArchiveConverter::GetProgress() const
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
        return 0.0f;
    uint64_t total = m_OutputTotal.load();
    // 50 of 200 bytes gives 0.25; an empty total reports 0 and avoids the division.
    return total == 0 ? 0.0f : float(m_OutputPosition.load()) / float(total);
}

void ArchiveConverter::SetThreadPriority(int priority)
{
    m_Worker.SetPriority(priority);
}
