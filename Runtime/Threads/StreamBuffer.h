#pragma once

// A byte stream from one writer thread to one reader thread without locks
// (mode 0: a ring), a growable single-threaded recording buffer (mode 2), or
// a read-only view over a recorded stream (mode 1).
//
// Ring protocol: positions only grow; writePosition and readPosition are
// totals published between full barriers, laps are counted in the bases. A
// request that does not fit in the rest of a lap starts at offset 0 of the
// next one; the other side makes the same decision because it sees the same
// sequence of requests. A side that must wait spins, then sleeps on its
// semaphore with its waiting flag set; the other side clears the flag by
// compare-and-swap before signalling, so no wake-up is lost or doubled.

#include <cstdint>
#include <cstring>
#include <type_traits>

class Semaphore;

class StreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    // Marker after every chunk of WriteData.
    static constexpr uint32_t kChunkMarker = 1234;

    // (1) before blocking; (0, new total, previous total) after.
    typedef void (*WaitHook)(int begin, double totalSeconds, double previousSeconds);
    // Called by the reader while no data is there; true when it did work.
    typedef bool (*IdleCallback)();
    typedef bool (*IdleCallbackWithData)(void* userData);

    StreamBuffer();
    ~StreamBuffer();
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);
    void CreateReadOnly(const void* data, uint32_t size);
    void Destroy();
    void ResetReadPosition();

    Mode GetMode() const { return Mode(m_Shared.mode); }
    uint32_t GetCurrentSize() const;
    void* GetBuffer() const { return m_Shared.buffer; }
    uint32_t GetMaxChunkSize() const { return m_Shared.bufferSize / 2; }
    void SetGrowStep(uint32_t step) { m_Shared.growStep = step; }
    void SetSpinCount(uint32_t count) { m_Shared.spinCount = count; }
    void SetWriterWaitHook(WaitHook hook) { m_Shared.writerWaitHook = hook; }
    void SetReaderWaitHook(WaitHook hook) { m_Shared.readerWaitHook = hook; }
    void SetReaderIdleCallback(IdleCallback callback) { m_Shared.readerIdleCallback = callback; }
    // The reader also asks it once more after raising its waiting flag, so
    // work posted together with WakeReaderIfWaiting is never slept past.
    void SetReaderIdleCallback(IdleCallbackWithData callback, void* userData)
    {
        m_Shared.readerIdleCallbackWithData = callback;
        m_Shared.readerIdleUserData = userData;
    }
    double GetWriterWaitSeconds() const { return m_Shared.writerWaitSeconds; }
    double GetReaderWaitSeconds() const { return m_Shared.readerWaitSeconds; }
    // Each side clears its own total (frame statistics).
    void ResetWriterWaitSeconds() { m_Shared.writerWaitSeconds = 0; }
    void ResetReaderWaitSeconds() { m_Shared.readerWaitSeconds = 0; }
    // Any thread: wakes a reader sleeping on the ring without publishing.
    void WakeReaderIfWaiting()
    {
        if (m_Shared.mode == kModeThreaded)
            WakeReader();
    }
    // Reader side: where the next read starts, as a total like the
    // published positions.
    uint64_t GetReaderTotal() const { return m_Reader.readBase + m_Reader.readOffset; }
    uint64_t GetWriterTotal() const { return m_Writer.writeBase + m_Writer.writeOffset; }

    // ---- writer ----
    template <class T> void WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        void* p = GetWritePointer(sizeof(T), 4);
        std::memcpy(p, &value, sizeof(T));
    }
    // Room for `size` bytes at the next offset aligned to max(alignment, 4),
    // the length rounded up to a multiple of 4; the write offset moves past.
    void* GetWritePointer(uint32_t size, uint32_t alignment = 4);
    void WriteData(const void* data, uint32_t size, uint32_t alignment = 4, uint32_t chunkSize = 0xFFFFFFFFu);
    void WriteSubmitData();

    // ---- reader ----
    // False once a single-threaded read ran past the recorded data (the
    // values read are zero then).
    bool IsReadValid() const { return !m_Reader.readFailed; }
    template <class T> T ReadValue()
    {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        T value;
        const void* p = GetReadPointer(sizeof(T), 4);
        if (p != nullptr)
            std::memcpy(&value, p, sizeof(T));
        else
            std::memset(static_cast<void*>(&value), 0, sizeof(T));
        return value;
    }
    const void* GetReadPointer(uint32_t size, uint32_t alignment = 4);
    // destination may be null: the data and its markers are skipped.
    void ReadData(void* destination, uint32_t size, uint32_t alignment = 4, uint32_t chunkSize = 0xFFFFFFFFu);
    void ReadReleaseData();

    // Published totals (tests and statistics).
    uint64_t GetWritePosition() const { return __atomic_load_n(&m_WritePosition, __ATOMIC_SEQ_CST); }
    uint64_t GetReadPosition() const { return __atomic_load_n(&m_ReadPosition, __ATOMIC_SEQ_CST); }

private:
    // Both answer the offset to use (0 after a wrap).
    uint32_t GetWriteSpace(uint32_t offset, uint32_t end);
    bool GetReadData(uint32_t& offset, uint32_t end);
    void WakeReader();
    void WakeWriter();
    void PublishWrite();
    void PublishRead();
    uint32_t ChunkSizeFor(uint32_t chunkSize) const;
    // Runs the idle callbacks; true when one did work.
    bool RunIdle();

    // Each group on cache lines of its own: the set-up both sides read (and
    // the wait state, touched only around blocking), the two published
    // positions, then what only the reader and only the writer touch.
    struct alignas(64) SharedState
    {
        int32_t mode = kModeReadOnly;
        char* buffer{};
        uint32_t bufferSize{};
        uint32_t growStep = 0x2000;
        uint32_t spinCount = 10000;
        Semaphore* writerSemaphore{};
        Semaphore* readerSemaphore{};
        int32_t writerWaiting{};
        int32_t readerWaiting{};
        double writerWaitSeconds{};
        double readerWaitSeconds{};
        WaitHook writerWaitHook{};
        WaitHook readerWaitHook{};
        IdleCallback readerIdleCallback{};
        IdleCallbackWithData readerIdleCallbackWithData{};
        void* readerIdleUserData{};
    };
    struct alignas(64) ReaderState
    {
        uint32_t readOffset{};
        uint32_t readLimit{};
        uint64_t readBase{}; // bytes of all completed laps
        bool readFailed{};
    };
    struct alignas(64) WriterState
    {
        uint32_t writeOffset{};
        uint32_t writeLimit{};
        uint64_t writeBase{};
    };

    SharedState m_Shared;
    alignas(64) uint64_t m_ReadPosition = 0;
    alignas(64) uint64_t m_WritePosition = 0;
    ReaderState m_Reader;
    WriterState m_Writer;
};
