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

    Mode GetMode() const { return Mode(m_Mode); }
    uint32_t GetCurrentSize() const;
    void* GetBuffer() const { return m_Buffer; }
    uint32_t GetMaxChunkSize() const { return m_BufferSize / 2; }
    void SetGrowStep(uint32_t step) { m_GrowStep = step; }
    void SetSpinCount(uint32_t count) { m_SpinCount = count; }
    void SetWriterWaitHook(WaitHook hook) { m_WriterWaitHook = hook; }
    void SetReaderWaitHook(WaitHook hook) { m_ReaderWaitHook = hook; }
    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback = callback; }
    // The reader also asks it once more after raising its waiting flag, so
    // work posted together with WakeReaderIfWaiting is never slept past.
    void SetReaderIdleCallback(IdleCallbackWithData callback, void* userData)
    {
        m_ReaderIdleCallbackWithData = callback;
        m_ReaderIdleUserData = userData;
    }
    double GetWriterWaitSeconds() const { return m_WriterWaitSeconds; }
    double GetReaderWaitSeconds() const { return m_ReaderWaitSeconds; }
    // Each side clears its own total (frame statistics).
    void ResetWriterWaitSeconds() { m_WriterWaitSeconds = 0; }
    void ResetReaderWaitSeconds() { m_ReaderWaitSeconds = 0; }
    // Any thread: wakes a reader sleeping on the ring without publishing.
    void WakeReaderIfWaiting()
    {
        if (m_Mode == kModeThreaded)
            WakeReader();
    }
    // Reader side: where the next read starts, as a total like the
    // published positions.
    uint64_t GetReaderTotal() const { return m_ReadBase + m_ReadOffset; }
    uint64_t GetWriterTotal() const { return m_WriteBase + m_WriteOffset; }

    // ---- writer ----
    template <class T>
    void WriteValue(const T& value)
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
    bool IsReadValid() const { return !m_ReadFailed; }
    template <class T>
    T ReadValue()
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

    // Shared set-up, read by both sides.
    alignas(64) int32_t m_Mode;
    char* m_Buffer;
    uint32_t m_BufferSize;
    uint32_t m_GrowStep;
    uint32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    WaitHook m_WriterWaitHook;
    WaitHook m_ReaderWaitHook;
    IdleCallback m_ReaderIdleCallback;
    IdleCallbackWithData m_ReaderIdleCallbackWithData;
    void* m_ReaderIdleUserData;

    alignas(64) int32_t m_WriterWaiting;
    alignas(64) int32_t m_ReaderWaiting;

    alignas(64) uint64_t m_ReadPosition;
    alignas(64) uint64_t m_WritePosition;

    // Reader-local.
    alignas(64) uint32_t m_ReadOffset;
    uint32_t m_ReadLimit;
    uint64_t m_ReadBase;
    double m_ReaderWaitSeconds;
    bool m_ReadFailed;

    // Writer-local.
    alignas(64) uint32_t m_WriteOffset;
    uint32_t m_WriteLimit;
    uint64_t m_WriteBase;
    double m_WriterWaitSeconds;
};
