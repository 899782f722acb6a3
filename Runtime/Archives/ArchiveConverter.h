#pragma once

// Converts a bundle archive while it downloads. The downloaded bytes go into
// a ring buffer; an archive reader reads the archive from there, and the
// converter either copies the bytes unchanged into the output (an archive
// already in the target form) or decompresses them and writes them again
// through an ArchiveWriter. The listener (the load operation) chooses the
// output once the header has arrived and checks the nodes once they are
// known.
//
// Threaded: Feed runs on the thread that receives the download and the
// conversion on a worker; the ring buffer is their only shared data. The
// listener is called on the worker. Without a worker everything runs in Feed.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Threads/Thread.h"

class ArchiveConverter;
class ArchiveStorageReader;
class ArchiveWriter;
class MemoryFileAdapter;
class RingBufferMemoryFileData;
struct ArchiveNode;

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener();
    // Chooses the output (ArchiveConverter::OpenOutput); false stops.
    virtual bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader& reader) = 0;
    // The nodes are known; false stops.
    virtual bool OnDirectoryKnown(ArchiveConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveConverter
{
public:
    ArchiveConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveConverter();
    ArchiveConverter(const ArchiveConverter&) = delete;
    ArchiveConverter& operator=(const ArchiveConverter&) = delete;

    // 0 finished, 1 waiting for more data, -1 failed (sticky).
    int Feed(const void* bytes, uint64_t size);
    int Process();
    bool OpenOutput(const char* path, uint32_t compressionType, uint32_t blockSize);
    // After the last byte was fed. crc receives the CRC-32 of the
    // uncompressed data where the output was written through a temporary
    // file, else 0.
    bool Finish(uint32_t* crc);

    // The reader's nodes once its directory is known, else null.
    const std::vector<ArchiveNode>* GetNodes() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetEstimatedOutputSize() const;
    float GetProgress() const;
    void SetThreadPriority(int priority);

    // Where the output is a copy of the input (no recompression).
    bool IsCopyingUnchanged() const { return m_CopyUnchanged; }
    uint64_t GetBytesFed() const { return m_BytesFed; }

private:
    static void* WorkerMain(void* converter);
    int ProcessPass();
    int TryOpenReader();
    int ReadHeaderFromRing();
    bool NeedsRecompression(uint32_t targetType) const;
    void BoundRingBuffer(uint64_t blockSize);
    void ReportFailure();

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Ring;
    uint64_t m_BytesFed;
    MemoryFileAdapter* m_Adapter;
    FileEntry m_RingEntry;
    ArchiveStorageReader* m_Reader;
    bool m_ReaderFileHeld;
    uint64_t m_BytesNeeded;
    std::atomic<uint64_t> m_OutputPosition;
    std::atomic<uint64_t> m_OutputTotal;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    FileAccessor* m_RawOutput;
    ArchiveWriter* m_Writer;
    dynamic_array<uint8_t> m_Work;
    Thread m_Worker;
    bool m_Threaded;
    bool m_WorkerStarted;
    std::atomic<bool> m_WorkerFailed;
    std::atomic<bool> m_Done;
    bool m_Failed;
    bool m_CopyUnchanged;
};
