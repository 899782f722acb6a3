#pragma once

// The asynchronous texture upload: textures whose pixels live in a resource
// file queue a request; the manager reads the bytes on the AsyncReadManager
// thread into a ring buffer, optionally converts them in a job, and uploads
// them on the main thread within a time slice per frame. A request has
// finished for a texture when its generation differs from the one the
// texture saw when it queued it.
//
// Threads: QueueRequest and AcquireRequest may run on any thread (lock-free
// queues and pools, atomic counts); everything else runs on the main thread
// inside ProcessUploads. Reads write only their command's state and buffer;
// conversion jobs only their request and its ring memory.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Threads/JobQueue.h"

class GfxDevice;
class Object;
class Texture;
struct AsyncReadCommand;
class AtomicStack;
class AtomicQueue;
struct AtomicNode;

enum AsyncUploadFlags : uint32_t
{
    kAsyncMipCountMask = 0xFFu,
    kAsyncAnisoShift = 8,
    kAsyncDimensionShift = 14,
    kAsyncLightmapShift = 18,
    kAsyncFilterShift = 22,
    kAsyncWrapShift = 25,
    kAsyncColorSpaceShift = 27,
    kAsyncConversionBit = 1u << 29,
    kAsyncSecondTextureBit = 1u << 30,
    kAsyncHasMipsBit = 1u << 31,
};

struct AsyncConvertedImage
{
    uint8_t* data = nullptr;
    uint32_t imageSize = 0;
    int32_t width = 0, height = 0, imageCount = 0, format = 0, mipCount = 0;
};

struct AsyncUploadRequest
{
    // First: the pool's link.
    AtomicNode* link[4] = {};
    uint32_t textureID = 0;
    uint32_t secondTextureID = 0;
    uint64_t dataSize = 0;
    uint32_t imageSize = 0;
    int32_t imageCount = 0;
    int32_t gpuWidth = 0, gpuHeight = 0;
    int32_t dataWidth = 0, dataHeight = 0;
    int32_t uploadFlags = 0;
    float mipBias = 0.0f;
    int32_t format = 0;
    uint32_t flags = 0;
    uint8_t* ringData = nullptr;
    uint8_t* separateData = nullptr;
    AsyncConvertedImage imageA, imageB;
    Texture* texture = nullptr;
    uint32_t fileOffset = 0;
    int32_t generation = 1;
    uint32_t ringAllocation = 0;
    JobFence jobFence;
    std::string filePath;
    std::string name;
    bool jobScheduled = false;

    int MipCount() const { return int(flags & kAsyncMipCountMask); }
    int Dimension() const { return int((flags >> kAsyncDimensionShift) & 15); }
};

// Single producer (the main thread's issue step), single consumer (its
// release step), in FIFO order; allocations never straddle the end.
class AsyncUploadRingBuffer
{
public:
    explicit AsyncUploadRingBuffer(uint32_t wantedSize);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // Null when there is no contiguous room for `size` bytes.
    uint8_t* Allocate(uint32_t size);
    void Release(uint32_t size);
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const;
    uint32_t GetWritePosition() const;

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Read = 0, m_Write = 0, m_Wrapped = 0, m_End = 0; // atomics
};

class AsyncUploadManager
{
public:
    static constexpr int kSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    AsyncUploadRequest* AcquireRequest();
    // Returns the request's generation at queueing time.
    int32_t QueueRequest(AsyncUploadRequest* request);
    static bool IsRequestFinished(const AsyncUploadRequest* request, int32_t generation)
    {
        return request == nullptr || __atomic_load_n(&request->generation, __ATOMIC_ACQUIRE) != generation;
    }
    // One main-thread step: poll reads, upload within the slice (stopping
    // right after `waitTextureID`), maintain the ring, issue reads.
    void ProcessUploads(GfxDevice& device, int timeSliceMs, int bufferSizeMB, uint32_t waitTextureID);
    // Blocks (2 ms steps, waiting on the oldest read in between) until the
    // request has finished.
    void SyncRequest(GfxDevice& device, uint32_t textureID, AsyncUploadRequest* request, int32_t generation,
                     int bufferSizeMB);
    // Waits for the read at the completion index when requests are queued.
    void WaitForOldestRead();

    uint32_t GetRingSize() const { return m_RingSize; }
    uint32_t GetLargestRingSize() const { return m_LargestRingSize; }
    bool HasRing() const { return m_Ring != nullptr; }
    uint32_t GetIssuedCount() const { return m_IssuedCount; }
    uint32_t GetCompletedCount() const { return m_CompletedCount; }
    uint32_t GetQueuedCount() const { return __atomic_load_n(&m_QueuedCount, __ATOMIC_ACQUIRE); }

private:
    void PollCompletedReads();
    void MaintainRingBuffer(int bufferSizeMB);
    void IssueReads();
    bool IssueRequest(AsyncUploadRequest* request, int slot);
    bool Upload(GfxDevice& device, AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest* request);
    AtomicNode* TakeNode(AtomicStack* pool);
    uint32_t RequestRingSize(const AsyncUploadRequest& request) const;

    uint32_t m_IssuedCount = 0;
    uint32_t m_CompletedCount = 0;
    uint32_t m_QueuedCount = 0;
    uint32_t m_RingSize = 0;
    uint32_t m_WantedRingSize = 0;
    int m_CompletionIndex = 0;
    int m_IssueIndex = 0;
    uint32_t m_LargestRingSize = 0;
    AtomicQueue* m_ReadQueue = nullptr;
    AtomicQueue* m_UploadQueue = nullptr;
    AtomicNode* m_DeferredNode = nullptr;
    AsyncReadCommand* m_Slots = nullptr;
    AsyncUploadRingBuffer* m_Ring = nullptr;
    AtomicStack* m_ReadNodePool = nullptr;
    AtomicStack* m_UploadNodePool = nullptr;
    AtomicStack* m_RequestPool = nullptr;
};

AsyncUploadManager& GetAsyncUploadManager();
// Start-up and shutdown (also through the initialize/cleanup registry).
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();

// The per-frame entry: one step with the quality level's slice (ms) and
// buffer size (MB), through the device (the threaded client forwards it).
void RunAsyncUploadStep(int timeSliceMs, int bufferSizeMB);
// The quality level's values as last given (2 ms and 4 MB before any).
void SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB);
int GetAsyncUploadTimeSlice();
int GetAsyncUploadBufferSize();
// A texture's pending request; (null, 0) for other objects.
AsyncUploadRequest* GetPendingAsyncUploadRequest(Object* object, int32_t* generation);
// The loader's side (any thread): the record and a non-zero ticket (the
// generation) while the object's upload is pending, else 0; an upload is
// finished once the record's generation differs from the ticket, compared
// as 32 bits.
uint64_t PendingUpload(Object* object, void** record);
bool IsUploadFinished(void* record, uint64_t ticket);

// Resolves a streamed-data path read from a file: only paths a mounted
// archive owns or that lie inside the data folder; empty otherwise.
std::string ResolveStreamedDataPath(const std::string& path);
