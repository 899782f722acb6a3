#pragma once

// Where a transfer's bytes go and come from: download handlers receive the
// response body, upload handlers give the request body. Reference counted
// (barrier atomics); the last Release destroys the handler.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    virtual size_t AppendData(const void* bytes, size_t length) = 0;
    virtual void ReserveForLength(uint64_t length) = 0;
    virtual void OnCompleteContent() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetContentLength() const = 0;
    virtual uint64_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    virtual int OnBeforeSend() { return 0; }
    virtual void OnAbort() {}
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    virtual int CheckFinalResult() { return 0; }
    virtual bool HasPendingData() const { return false; }
    // Set once the body passed the handler's size limit: the transfer is cut
    // and nothing more is kept.
    virtual bool HasExceededLimit() const { return false; }
    virtual uint64_t GetLimit() const { return UINT64_MAX; }

    uint64_t GetReceivedBytes() const { return m_ReceivedBytes.load(std::memory_order_acquire); }
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    static void Release(DownloadHandler* handler);

protected:
    virtual ~DownloadHandler() = default;

    // Written by the transfer thread, read by the owner without a lock.
    std::atomic<bool> m_Done{false};
    std::atomic<uint64_t> m_ReceivedBytes{0};

private:
    std::atomic<int32_t> m_RefCount{1};
};

// The body in one growing block of memory, never larger than its limit
// (the process default when made, see SetDefaultLimit).
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    // The default limit of new buffers: 256 MiB.
    static constexpr uint64_t kDefaultLimit = 256ull << 20;
    // What an announced length reserves at most before the bytes come: a
    // length is the peer's word, the body grows as it arrives.
    static constexpr uint64_t kReserveAhead = 4ull << 20;
    static void SetDefaultLimit(uint64_t bytes);
    static uint64_t GetDefaultLimit();

    DownloadHandlerBuffer();

    // Grows the block to the larger of twice its capacity and what is
    // needed, up to the limit; past it nothing is kept and 0 is returned.
    size_t AppendData(const void* bytes, size_t length) override;
    // Records the announced length; reserves it up to kReserveAhead. A
    // length past the limit marks the buffer as over it.
    void ReserveForLength(uint64_t length) override;
    void OnCompleteContent() override { m_Done.store(true, std::memory_order_release); }
    const uint8_t* GetData() const override { return m_Data; }
    // The announced length, or the capacity when that is larger.
    uint64_t GetContentLength() const override;
    bool HasExceededLimit() const override { return m_Exceeded.load(std::memory_order_acquire); }
    uint64_t GetLimit() const override { return m_Limit; }
    void SetLimit(uint64_t bytes) { m_Limit = bytes; }
    uint64_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    uint64_t GetDataLength() const override { return m_Size.load(std::memory_order_acquire); }
    // 1 when done, 0 without capacity, else held / capacity capped at 1.
    float GetProgress() const override;

protected:
    ~DownloadHandlerBuffer() override;

private:
    bool Grow(uint64_t capacity);

    uint8_t* m_Data = nullptr;
    std::atomic<uint64_t> m_Size{0};
    std::atomic<uint64_t> m_Capacity{0};
    std::atomic<uint64_t> m_Announced{0};
    std::atomic<bool> m_Exceeded{false};
    uint64_t m_Limit;
};

class UploadHandler
{
public:
    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    virtual void Rewind() = 0;
    // Bytes copied, 0 at the end of the body, 0xFFFFFFFF when there is no
    // body to read (a read error for the transport).
    virtual uint64_t Read(void* destination, size_t elementSize, size_t count) = 0;
    virtual uint64_t GetRemainingBytes() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetBytesRead() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(uint64_t) {}

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const std::string& type) { m_ContentType = type; }

    static void AddRef(UploadHandler* handler);
    static void Release(UploadHandler* handler);

protected:
    virtual ~UploadHandler() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
    std::string m_ContentType;
};

// A copy of the body, read from the start.
class UploadHandlerRaw : public UploadHandler
{
public:
    // Null bytes or a length of 0 hold no body.
    UploadHandlerRaw(const void* bytes, size_t length);

    void Rewind() override { m_Position = 0; }
    uint64_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetRemainingBytes() const override { return m_Position < m_Size ? m_Size - m_Position : 0; }
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetBytesRead() const override { return m_Position; }
    float GetProgress() const override { return m_Size == 0 ? 1.0f : float(m_Position) / float(m_Size); }
    uint64_t GetSize() const { return m_Size; }

protected:
    ~UploadHandlerRaw() override;

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
};
