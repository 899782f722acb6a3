/*
 * Streams texture data from files to the graphics device without blocking the main thread on the
 * reads. A queued request waits for room in a ring buffer and a free read slot; its file data is
 * then read into the ring, converted by a job if needed, uploaded, and the record returned to a
 * pool. Each main-thread step polls finished reads, uploads within a time budget, resizes or frees
 * the ring when idle, and issues new reads. Reads complete in the order they were issued, because
 * slots are used round-robin and the ring frees its bytes first in, first out. A generation number
 * in each record tells waiters that their request is done, even after the record is reused.
 */
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/DataFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Threads/AtomicContainers.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Sections: the ring buffer; records, nodes and pools; the main-thread step
// (poll, upload, maintain, issue); conversion jobs; process-wide entries.

namespace
{
// Rounds up, so 5 gives 8 and 0 gives 1. It stops at 2^31, as a further shift would overflow to 0
// and never end.
uint32_t NextPow2(uint32_t v)
{
    uint32_t n = 1;
    while (n < v && n < (1u << 31))
        n <<= 1;
    return n;
}

// Pairs with Store: a thread that sees a stored position also sees what was written before it.
uint32_t Load(const uint32_t& v)
{
    return __atomic_load_n(&v, __ATOMIC_ACQUIRE);
}

void Store(uint32_t& v, uint32_t value)
{
    __atomic_store_n(&v, value, __ATOMIC_RELEASE);
}

// What the manager keeps beside each read command: the request it reads for.
struct SlotState
{
    AsyncUploadRequest* request = nullptr;
};

// Every node and record the manager ever allocated, freed with it. Pools
// hand them out again; they are never freed earlier, because a stale reader
// of a lock-free container may still look at one.
struct Allocations
{
    std::mutex lock;
    std::vector<AtomicNode*> nodes;
    std::vector<AsyncUploadRequest*> requests;
};

// Ring allocations in issue order: a request that finishes early (a failed
// read) is released only once every older allocation is, so the FIFO ring
// never hands out bytes a pending upload still reads.
struct RingOrder
{
    struct Entry
    {
        const AsyncUploadRequest* request;
        uint32_t size;
        bool released;
    };
    std::deque<Entry> entries;
};

// Created and freed by the manager's constructor and destructor, so only one manager may exist at
// a time.
Allocations* g_Allocations = nullptr;
RingOrder* g_RingOrder = nullptr;
// Runs parallel to m_Slots: the same index means the same read.
SlotState g_SlotState[AsyncUploadManager::kSlotCount];
AsyncUploadManager* g_Manager = nullptr;
} // namespace

// ---- the ring buffer ----

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint32_t wantedSize) : m_Capacity(NextPow2(std::max(wantedSize, 1u)))
{
    // If this fails, the capacity becomes 0 and Allocate returns null from then on.
    m_Data = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemGfxDevice, m_Capacity, 16));
    if (m_Data == nullptr)
        m_Capacity = 0;
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_Data != nullptr)
        ZZ_FREE(kMemGfxDevice, m_Data);
}

uint32_t AsyncUploadRingBuffer::GetReadPosition() const
{
    return Load(m_Read);
}

uint32_t AsyncUploadRingBuffer::GetWritePosition() const
{
    return Load(m_Write);
}

// Hands out one contiguous block or null, never a split one. Unwrapped, the used bytes lie between
// read and write; wrapped, they run from read to m_End and from 0 to write. With capacity 64, read
// 20 and write 50, a request for 16 does not fit in the 14 bytes at the end but fits in the 20 at
// the start: m_End becomes 50 and write 16.
uint8_t* AsyncUploadRingBuffer::Allocate(uint32_t size)
{
    if (m_Data == nullptr)
        return nullptr;
    const uint32_t read = Load(m_Read), write = Load(m_Write);
    uint32_t start = write, room = 0;
    // One byte stays free here, so an allocation in the wrapped state cannot bring write up to
    // read.
    if (Load(m_Wrapped))
        room = read > write ? read - write - 1 : 0;
    else if (read <= write)
    {
        // An empty ring may start over at 0 with its full capacity, wherever both positions happen
        // to stand.
        const uint32_t after = m_Capacity - write, before = read == write ? m_Capacity : read;
        // The end is preferred. If neither side is large enough, room stays at the end's size and
        // the check below refuses the request.
        if (after >= size || before < size)
            room = after;
        else
        {
            start = 0;
            room = before;
        }
    }
    else
        return nullptr;
    if (room < size)
        return nullptr;
    if (start == 0 && write != 0)
    {
        // The end mark is stored before the wrapped flag, so a thread that sees the flag set also
        // finds the mark.
        Store(m_End, write);
        Store(m_Write, 0);
        Store(m_Wrapped, 1);
    }
    Store(m_Write, start + size);
    return m_Data + start;
}

// Frees the oldest bytes, whatever block the caller has in mind, so sizes must arrive in the order
// of allocation. Continuing the example above, releasing 30 moves read from 20 to 50, the end
// mark; releasing 16 then restarts at 0, clears the flag and leaves read and write both at 16, an
// empty ring.
void AsyncUploadRingBuffer::Release(uint32_t size)
{
    const uint32_t read = Load(m_Read), write = Load(m_Write);
    uint32_t amount;
    if (Load(m_Wrapped))
    {
        const uint32_t end = Load(m_End);
        const uint32_t readable = end > read ? end - read : 0;
        // The part before the end mark is used up, so the oldest block now begins at 0.
        if (write != 0 && readable == 0)
        {
            Store(m_Read, 0);
            Store(m_Wrapped, 0);
            amount = std::min(size, write);
            Store(m_Read, amount);
            return;
        }
        // A block never crosses the end mark, so one release never needs bytes from both parts.
        amount = std::min(size, readable);
    }
    else
        amount = std::min(size, write - read);
    Store(m_Read, read + amount);
}

// ---- records, nodes and pools ----

AsyncUploadManager::AsyncUploadManager()
{
    g_Allocations = new Allocations();
    g_RingOrder = new RingOrder();
    m_ReadQueue = CreateAtomicQueue();
    m_UploadQueue = CreateAtomicQueue();
    m_ReadNodePool = CreateAtomicStack();
    m_UploadNodePool = CreateAtomicStack();
    m_RequestPool = CreateAtomicStack();
    m_Slots = new AsyncReadCommand[kSlotCount];
    // Stocks the pools so that the first 32 requests need no allocation. TakeNode gets null here
    // because there is nothing to pop yet.
    for (int i = 0; i < 32; ++i)
    {
        m_ReadNodePool->Push(TakeNode(nullptr));
        m_UploadNodePool->Push(TakeNode(nullptr));
        AsyncUploadRequest* request = new (ZZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(AsyncUploadRequest), 16))
            AsyncUploadRequest();
        g_Allocations->requests.push_back(request);
        // The record itself serves as the pool's node, so its first bytes must be usable as one.
        // AcquireRequest casts it back.
        m_RequestPool->Push(reinterpret_cast<AtomicNode*>(request));
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still in flight write into the ring: wait for them first.
    if (AsyncReadManager* reads = GetAsyncReadManager())
        for (int i = 0; i < kSlotCount; ++i)
            reads->WaitForCompletion(&m_Slots[i]);
    // Conversion jobs read and write ring memory and read separateData, so they must end before
    // either is freed.
    for (AsyncUploadRequest* r : g_Allocations->requests)
        if (!r->jobFence.IsEmpty())
            SyncJobFence(r->jobFence);
    delete[] m_Slots;
    delete m_Ring;
    // Nodes circulate between the queues (a dequeue hands back the old
    // dummy) and the pools: every node reachable anywhere is freed once.
    std::set<AtomicNode*> nodes(g_Allocations->nodes.begin(), g_Allocations->nodes.end());
    // The set removes duplicates, since these nodes are mostly in the allocation list already.
    // ReleaseAtomicQueue hands back the node the queue still holds after it is drained.
    for (AtomicQueue* queue : {m_ReadQueue, m_UploadQueue})
    {
        while (AtomicNode* node = queue->Dequeue())
            nodes.insert(node);
        nodes.insert(ReleaseAtomicQueue(queue));
    }
    for (AtomicStack* pool : {m_ReadNodePool, m_UploadNodePool})
    {
        for (AtomicNode* node = pool->PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            nodes.insert(node);
            node = next;
        }
        DestroyAtomicStack(pool);
    }
    // This node has left the queue but not yet reached a pool.
    if (m_DeferredNode != nullptr)
        nodes.insert(m_DeferredNode);
    // The pool is dropped without popping its records; the allocation list below owns and frees
    // them.
    DestroyAtomicStack(m_RequestPool);
    g_Allocations->nodes.assign(nodes.begin(), nodes.end());
    for (AsyncUploadRequest* r : g_Allocations->requests)
    {
        // Still set only for requests that never reached their upload, as ProcessUploads frees and
        // clears it.
        if (r->separateData != nullptr)
            ZZ_FREE(kMemTempJobAlloc, r->separateData);
        r->~AsyncUploadRequest();
        ZZ_FREE(kMemGfxDevice, r);
    }
    for (AtomicNode* n : g_Allocations->nodes)
        ZZ_FREE(kMemThread, n);
    delete g_Allocations;
    delete g_RingOrder;
    g_Allocations = nullptr;
    g_RingOrder = nullptr;
}

AtomicNode* AsyncUploadManager::TakeNode(AtomicStack* pool)
{
    // An empty pool is no error: a new node is made and recorded, and it joins the circulation
    // when it is pushed back.
    if (pool != nullptr)
        if (AtomicNode* node = pool->Pop())
            return node;
    AtomicNode* node = static_cast<AtomicNode*>(ZZ_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    std::memset(static_cast<void*>(node), 0, sizeof(AtomicNode));
    std::lock_guard<std::mutex> guard(g_Allocations->lock);
    g_Allocations->nodes.push_back(node);
    return node;
}

AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request = reinterpret_cast<AsyncUploadRequest*>(m_RequestPool->Pop());
    if (request == nullptr)
    {
        request = new (ZZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(AsyncUploadRequest), 16)) AsyncUploadRequest();
        std::lock_guard<std::mutex> guard(g_Allocations->lock);
        g_Allocations->requests.push_back(request);
    }
    // Generations start at 1 because PendingUpload returns 0 for "nothing to wait for".
    if (__atomic_load_n(&request->generation, __ATOMIC_ACQUIRE) < 1)
        __atomic_store_n(&request->generation, 1, __ATOMIC_RELEASE);
    return request;
}

int32_t AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    AtomicNode* node = TakeNode(m_ReadNodePool);
    node->SetData(0, request);
    // Read before the request is enqueued. Afterwards the main thread may finish it and raise the
    // number, and the caller would then hold a ticket for the record's next use.
    const int32_t generation = __atomic_load_n(&request->generation, __ATOMIC_ACQUIRE);
    m_ReadQueue->Enqueue(node);
    __atomic_add_fetch(&m_QueuedCount, 1, __ATOMIC_ACQ_REL);
    return generation;
}

namespace
{
// Marks the request's block as released, then frees blocks from the front of the list as far as
// they are marked. If A and B were issued in that order and B fails first, B is only marked; when
// A ends, both go back to the ring.
void ReleaseRingAllocation(AsyncUploadRingBuffer* ring, AsyncUploadRequest& request)
{
    if (request.ringAllocation == 0 || g_RingOrder == nullptr)
        return;
    for (RingOrder::Entry& e : g_RingOrder->entries)
        if (e.request == &request && !e.released)
        {
            e.released = true;
            break;
        }
    while (!g_RingOrder->entries.empty() && g_RingOrder->entries.front().released)
    {
        if (ring != nullptr)
            ring->Release(g_RingOrder->entries.front().size);
        g_RingOrder->entries.pop_front();
    }
    // Makes a second call do nothing. A failed read comes here twice, once from the poll and once
    // through FinishRequest.
    request.ringAllocation = 0;
}
} // namespace

void AsyncUploadManager::FinishRequest(AsyncUploadRequest* request)
{
    ReleaseRingAllocation(m_Ring, *request);
    request->jobScheduled = false;
    request->texture = nullptr;
    // This increment tells waiters the request is done, so the texture pointer and ring block are
    // given up first. The push comes last, because another thread may take the record at once.
    __atomic_add_fetch(&request->generation, 1, __ATOMIC_ACQ_REL);
    m_RequestPool->Push(reinterpret_cast<AtomicNode*>(request));
}

// ---- conversion jobs ----

namespace
{
// The index of the highest set bit: 256 and 300 both give 8, 1 gives 0, and 0 or less gives -1.
int FloorLog2(int v)
{
    int n = -1;
    while (v > 0)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

// One level j of image i of the source converted into the target block.
void ConvertLevel(const AsyncUploadRequest& r, const AsyncConvertedImage& target, bool imageA, int i, int j)
{
    if (r.dataWidth <= 0 || r.dataHeight <= 0 || target.data == nullptr)
        return;
    const int tw = std::max(target.width >> j, 1), th = std::max(target.height >> j, 1);
    const int sourceLevels = std::max(r.MipCount(), 1);
    // Picks the source level nearest the target's size. A 1024 source and a 256 target differ by
    // 10 - 8 = 2 levels, so target level 1 (128) reads source level 3, also 128. A target larger
    // than the source starts at level 0.
    int level = std::max({FloorLog2(r.dataWidth) - FloorLog2(target.width),
                          FloorLog2(r.dataHeight) - FloorLog2(target.height), 0}) +
                j;
    // A source with too few levels supplies its smallest one again, and the blit or copy has to
    // cope with the difference in size.
    level = std::min(level, sourceLevels - 1);
    const int sw = std::max(r.dataWidth >> level, 1), sh = std::max(r.dataHeight >> level, 1);
    // Images lie one after another, dataSize bytes apart, each with its whole mip chain.
    const uint8_t* source = (r.separateData != nullptr ? r.separateData : r.ringData) + size_t(i) * r.dataSize +
                            MipChainOffset(r.dataWidth, r.dataHeight, r.format, level);
    uint8_t* out = target.data + size_t(i) * target.imageSize + MipChainOffset(target.width, target.height,
                                                                               target.format, j);
    if (imageA && !IsCompressedTextureFormat(target.format))
    {
        ImageReference from(sw, sh, GetRowSize(sw, r.format), r.format, const_cast<uint8_t*>(source));
        ImageReference to(tw, th, GetRowSize(tw, target.format), target.format, out);
        to.BlitImage(from, 0);
        return;
    }
    if (IsCompressedTextureFormat(target.format))
    {
        // A compressed target takes the level's blocks as they are.
        const int bytes = std::min(ImageByteSize(sw, sh, r.format), ImageByteSize(tw, th, target.format));
        // Bounded by both sizes, so neither the source nor the target level is overrun.
        std::memcpy(out, source, size_t(std::max(bytes, 0)));
        return;
    }
    ImageReference to(tw, th, GetRowSize(tw, target.format), target.format, out);
    const int mode = imageA ? 0 : 2;
    if (!IsCompressedTextureFormat(r.format))
    {
        ImageReference from(sw, sh, GetRowSize(sw, r.format), r.format, const_cast<uint8_t*>(source));
        to.BlitImage(from, mode);
        return;
    }
    // Compressed data decodes in whole 4 x 4 blocks, so a width of 10 needs a scratch image 12
    // wide. The clip below keeps the two extra columns out of the result.
    const int pw = (sw + 3) / 4 * 4, ph = (sh + 3) / 4 * 4;
    Image scratch(pw, ph, 4);
    if (!DecompressNativeTextureFormat(r.format, sw, sh, source, pw, ph, scratch.GetImageData()))
        return;
    to.BlitImage(scratch.ClipRect(0, 0, sw, sh), mode);
    if (mode == 0)
        PadImageEdges(to, std::min(sw, tw), std::min(sh, th));
}

// Runs as a job on the request. The main thread leaves the request's data alone until the fence is
// done, so no lock is taken.
void ConversionJob(void* userData)
{
    AsyncUploadRequest& r = *static_cast<AsyncUploadRequest*>(userData);
    const int lightmap = int((r.flags >> kAsyncLightmapShift) & 15);
    for (int i = 0; i < r.imageCount; ++i)
    {
        // Kind 6 has no imageB to fill; Upload follows the same rule and takes imageA for the main
        // texture.
        for (int j = 0; j < std::max(r.imageB.mipCount, 1) && lightmap != 6; ++j)
            ConvertLevel(r, r.imageB, false, i, j);
        for (int j = 0; j < std::max(r.imageA.mipCount, 1); ++j)
            ConvertLevel(r, r.imageA, true, i, j);
    }
}
} // namespace

// ---- the main-thread step ----

void AsyncUploadManager::PollCompletedReads()
{
    // Looks at each slot at most once and stops at the first that is unfinished or empty, so later
    // reads wait for earlier ones even when they are done.
    for (int n = 0; n < kSlotCount; ++n)
    {
        AsyncReadCommand& slot = m_Slots[m_CompletionIndex];
        AsyncUploadRequest* request = g_SlotState[m_CompletionIndex].request;
        const int32_t state = slot.GetStatus();
        if (state == kAsyncReadDone && request != nullptr)
        {
            if (request->flags & kAsyncConversionBit)
            {
                // The slot may be examined in several steps while its job runs; the flag keeps the
                // job from being scheduled again.
                if (!request->jobScheduled)
                {
                    request->jobScheduled = true;
                    ScheduleJob(request->jobFence, &ConversionJob, request);
                }
                if (!request->jobFence.IsEmpty() && !IsFenceDone(request->jobFence))
                    return; // examined again next time: completion stays in order
            }
            // Only the upload queue refers to the request after this, so its read slot can be
            // reused before the upload happens.
            AtomicNode* node = TakeNode(m_UploadNodePool);
            node->SetData(0, request);
            m_UploadQueue->Enqueue(node);
        }
        else if (state == kAsyncReadFailed && request != nullptr)
        {
            ReleaseRingAllocation(m_Ring, *request);
            if (!request->jobFence.IsEmpty())
                SyncJobFence(request->jobFence);
            PrintConsole("async texture load: failed to load %s from %s\n", request->name.c_str(),
                         request->filePath.c_str());
            // A failed read counts as completed as well. Otherwise the issued and completed counts
            // would never meet again and the ring could not be resized or freed.
            m_CompletedCount++;
            FinishRequest(request);
        }
        else
            return;
        // Frees the slot for IssueReads, which takes only slots in this state.
        __atomic_store_n(&slot.status, int32_t(kAsyncReadNotIssued), __ATOMIC_RELEASE);
        slot.buffer = nullptr;
        slot.length = 0;
        g_SlotState[m_CompletionIndex].request = nullptr;
        m_CompletionIndex = (m_CompletionIndex + 1) % kSlotCount;
    }
}

// Sends the data to one or two device textures, by dimension and by whether a job converted it.
// Returns false for a dimension other than 2 or 4. The source must stay valid until the return, so
// the caller frees ring and separate data afterwards.
bool AsyncUploadManager::Upload(GfxDevice& device, AsyncUploadRequest& r)
{
    GLTextureSettings settings;
    settings.m_FilterMode = int((r.flags >> kAsyncFilterShift) & 7);
    settings.m_Aniso = int((r.flags >> kAsyncAnisoShift) & 63);
    settings.m_MipBias = r.mipBias;
    settings.m_WrapMode = int((r.flags >> kAsyncWrapShift) & 3);
    ApplyTextureSettingsFallbacks(settings, r.format);
    const uint8_t* source = r.separateData != nullptr ? r.separateData : r.ringData;
    const int lightmap = int((r.flags >> kAsyncLightmapShift) & 15);
    const int colorSpace = int((r.flags >> kAsyncColorSpaceShift) & 3);
    const bool hasMips = (r.flags & kAsyncHasMipsBit) != 0;
    const int mips = r.MipCount();
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. Zero is
    // excluded explicitly.
    auto isPow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    switch (r.Dimension())
    {
    case 2:
        if (!(r.flags & kAsyncConversionBit))
        {
            const bool npot = !isPow2(r.gpuWidth) || !isPow2(r.gpuHeight);
            UploadTexture2DLevels(r.textureID, source, int(r.dataSize), r.gpuWidth, r.gpuHeight, mips, r.format,
                                  uint32_t(r.uploadFlags), lightmap, colorSpace, GetMasterTextureLimit(), device);
            ApplyTextureSettings(settings, r.textureID, 2, hasMips, colorSpace, 2, npot);
            // Without conversion both textures get the same data.
            if (r.flags & kAsyncSecondTextureBit)
            {
                UploadTexture2DLevels(r.secondTextureID, source, int(r.dataSize), r.gpuWidth, r.gpuHeight, mips,
                                      r.format, uint32_t(r.uploadFlags), lightmap, colorSpace, GetMasterTextureLimit(),
                                      device);
                ApplyTextureSettings(settings, r.secondTextureID, 2, hasMips, colorSpace, 2, npot);
            }
            return true;
        }
        else
        {
            auto uploadImage = [&](uint32_t id, const AsyncConvertedImage& image)
            {
                UploadTexture2DLevels(id, image.data, int(image.imageSize), image.width, image.height, mips,
                                      image.format, uint32_t(r.uploadFlags), lightmap, colorSpace,
                                      GetMasterTextureLimit(), device);
                ApplyTextureSettings(settings, id, 2, hasMips, colorSpace, 2, false);
            };
            if (lightmap == 6)
                uploadImage(r.textureID, r.imageA);
            else
            {
                // The main texture shows imageB and the second one imageA, matching what
                // ConversionJob filled.
                uploadImage(r.textureID, r.imageB);
                if (r.flags & kAsyncSecondTextureBit)
                    uploadImage(r.secondTextureID, r.imageA);
            }
            return true;
        }
    case 4:
        device.UploadTextureCube(r.textureID, source, int(r.dataSize), int(r.imageSize), r.gpuWidth, r.format, mips,
                                 uint32_t(r.uploadFlags), colorSpace);
        ApplyTextureSettings(settings, r.textureID, 4, hasMips, colorSpace, 2, false);
        return true;
    default:
        return false;
    }
}

// The order matters: polling feeds the upload queue, uploads free ring space, and only then is the
// ring resized and refilled. A waitTextureID other than 0 ends the uploads once that texture is
// handled, though the ring and the reads are still served.
void AsyncUploadManager::ProcessUploads(GfxDevice& device, int timeSliceMs, int bufferSizeMB, uint32_t waitTextureID)
{
    const auto start = std::chrono::steady_clock::now();
    const float slice = float(double(timeSliceMs) / 1000.0);
    PollCompletedReads();
    for (;;)
    {
        const int64_t elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        // Checked before each upload and not during it, so a long upload can overrun the slice.
        // With a slice of 0 nothing is uploaded, but reads are still polled and issued.
        if (!(float(double(elapsed) * 1e-9) < slice))
            break;
        AtomicNode* node = m_UploadQueue->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(node->GetData(0));
        // The poll let the request through only after its job was done, so there is nothing left
        // to wait for.
        if (!request->jobFence.IsEmpty())
            SyncJobFence(request->jobFence);
        const bool uploaded = Upload(device, *request);
        if (request->separateData != nullptr)
        {
            ZZ_FREE(kMemTempJobAlloc, request->separateData);
            // The record goes back to the pool, and the destructor would free a pointer left here
            // a second time.
            request->separateData = nullptr;
        }
        // A failed upload is still finished below, or those waiting for it would wait forever.
        if (!uploaded)
            WriteLogMessage("AsyncResourceUpload failed.", 0, __FILE__, __LINE__, kLogError);
        if (!request->name.empty())
            device.SetTextureName(request->textureID, request->name.c_str());
        // Copied now, since after FinishRequest another thread may already be refilling the
        // record.
        const uint32_t handled = request->textureID;
        m_CompletedCount++;
        FinishRequest(request);
        m_UploadNodePool->Push(node);
        if (waitTextureID != 0 && handled == waitTextureID)
            break;
    }
    MaintainRingBuffer(bufferSizeMB);
    IssueReads();
}

// The bytes one request takes in the ring: the source images and, with conversion, both target
// blocks. Each uncompressed block is followed by one spare pixel. IssueRequest places the blocks
// by the same sums, so the two must change together.
uint32_t AsyncUploadManager::RequestRingSize(const AsyncUploadRequest& r) const
{
    auto allowance = [](int format) { return IsCompressedTextureFormat(format) ? 0u : uint32_t(GetBytesFromTextureFormat(format)); };
    uint64_t size = r.dataSize * uint64_t(std::max(r.imageCount, 0)) + allowance(r.format);
    if (r.flags & kAsyncConversionBit)
    {
        size += uint64_t(r.imageB.imageSize) * uint64_t(std::max(r.imageB.imageCount, 0)) + allowance(r.imageB.format);
        size += uint64_t(r.imageA.imageSize) * uint64_t(std::max(r.imageA.imageCount, 0)) + allowance(r.imageA.format);
    }
    // Rounded up to a multiple of 4, so 1001 becomes 1004, and capped at 2^31, the largest ring
    // size NextPow2 can give.
    size = (size + 3) & ~uint64_t(3);
    return size > (uint64_t(1) << 31) ? (1u << 31) : uint32_t(size);
}

void AsyncUploadManager::MaintainRingBuffer(int bufferSizeMB)
{
    // While a request is in flight its data lies in the ring, so the ring may be neither replaced
    // nor freed.
    if (m_IssuedCount != m_CompletedCount)
        return;
    // With as many queued as issued, nothing is waiting and the ring can go. The exchange tests
    // and clears the count in one step: if another thread has just raised it from 3 to 4, it fails
    // and the ring is kept.
    uint32_t expected = m_IssuedCount;
    if (__atomic_compare_exchange_n(&m_QueuedCount, &expected, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    {
        delete m_Ring;
        m_Ring = nullptr;
        m_RingSize = m_WantedRingSize = 0;
        m_IssuedCount = m_CompletedCount = 0;
        return;
    }
    const uint64_t configured = uint64_t(std::max(bufferSizeMB, 0)) << 20;
    // The wanted size only grows until the next idle reset, so a size IssueRequest asked for is
    // not lost to a smaller setting.
    m_WantedRingSize = std::max<uint32_t>(m_WantedRingSize, uint32_t(std::min<uint64_t>(configured, 1u << 31)));
    if (m_WantedRingSize == 0)
    {
        // A buffer size of 0 would never get a ring: the first waiting
        // request sizes it.
        if (m_DeferredNode == nullptr)
            m_DeferredNode = m_ReadQueue->Dequeue();
        // The request stays in m_DeferredNode, where IssueReads looks first, so taking it out to
        // measure it does not change its turn.
        if (m_DeferredNode != nullptr)
            m_WantedRingSize = RequestRingSize(*static_cast<AsyncUploadRequest*>(m_DeferredNode->GetData(0)));
    }
    if (m_WantedRingSize > m_RingSize)
    {
        delete m_Ring;
        m_RingSize = m_WantedRingSize;
        m_LargestRingSize = std::max(m_LargestRingSize, m_RingSize);
        // The ring rounds its capacity up to a power of two, while m_RingSize keeps the size asked
        // for.
        m_Ring = new AsyncUploadRingBuffer(m_RingSize);
        if (g_RingOrder != nullptr)
            g_RingOrder->entries.clear();
    }
}

// Returns false, with the request unchanged, when the ring has no room; the caller must keep it
// and try again.
bool AsyncUploadManager::IssueRequest(AsyncUploadRequest* r, int slot)
{
    const uint32_t size = RequestRingSize(*r);
    // Asks for a larger ring at the next idle moment. With a 4 MB ring, a 6 MB request fails below
    // and waits until all reads in flight are completed; MaintainRingBuffer then makes a ring for
    // 6 MB, which rounds to 8, and the request fits.
    if (size >= m_RingSize)
        m_WantedRingSize = size;
    uint8_t* memory = m_Ring->Allocate(size);
    if (memory == nullptr)
        return false;
    r->ringAllocation = size;
    r->ringData = memory;
    // Entered in order of allocation, which ReleaseRingAllocation relies on.
    g_RingOrder->entries.push_back({r, size, false});
    if (r->flags & kAsyncConversionBit)
    {
        auto allowance = [](int format) { return IsCompressedTextureFormat(format) ? 0u : uint32_t(GetBytesFromTextureFormat(format)); };
        // The blocks follow each other: source, imageB, imageA. One source image of 1000 bytes
        // with a 4-byte pixel puts imageB at 1004; if that takes 500 bytes with a 2-byte pixel,
        // imageA starts at 1506.
        r->imageB.data = memory + r->dataSize * uint64_t(r->imageCount) + allowance(r->format);
        r->imageA.data = r->imageB.data + uint64_t(r->imageB.imageSize) * uint64_t(r->imageB.imageCount) +
                         allowance(r->imageB.format);
    }
    AsyncReadCommand& command = m_Slots[slot];
    command.buffer = memory;
    command.length = r->dataSize * uint64_t(std::max(r->imageCount, 0));
    command.offset = r->fileOffset;
    command.path = r->filePath;
    command.kind = kAsyncReadKindRead;
    // Set before the read is requested, together with the command's fields, since the read may
    // start at once.
    g_SlotState[slot].request = r;
    m_IssuedCount++;
    if (AsyncReadManager* reads = GetAsyncReadManager())
        reads->Request(&command);
    else
        __atomic_store_n(&command.status, int32_t(kAsyncReadFailed), __ATOMIC_RELEASE);
    return true;
}

void AsyncUploadManager::IssueReads()
{
    if (m_Ring == nullptr)
        return;
    // The deferred request goes first, which keeps the requests in the order they were queued.
    AtomicNode* node = m_DeferredNode != nullptr ? m_DeferredNode : m_ReadQueue->Dequeue();
    while (node != nullptr)
    {
        // A slot still in use means all slots are taken, because they are issued and completed in
        // the same circular order.
        if (m_Slots[m_IssueIndex].GetStatus() != kAsyncReadNotIssued ||
            !IssueRequest(static_cast<AsyncUploadRequest*>(node->GetData(0)), m_IssueIndex))
        {
            // Later requests are not tried even if they would fit, so a large one cannot be
            // overtaken again and again.
            m_DeferredNode = node;
            return;
        }
        m_IssueIndex = (m_IssueIndex + 1) % kSlotCount;
        m_DeferredNode = nullptr;
        m_ReadNodePool->Push(node);
        node = m_ReadQueue->Dequeue();
    }
}

// Waits for whatever holds up the oldest slot: its read if that is pending, otherwise its
// conversion job. Waiting for a later slot would not help, as the poll stops at the oldest.
// Nothing is uploaded here; the next ProcessUploads does that.
void AsyncUploadManager::WaitForOldestRead()
{
    if (GetQueuedCount() == 0)
        return;
    AsyncReadCommand& slot = m_Slots[m_CompletionIndex];
    if (slot.GetStatus() == kAsyncReadPending)
    {
        if (AsyncReadManager* reads = GetAsyncReadManager())
            reads->WaitForCompletion(&slot);
    }
    else if (AsyncUploadRequest* r = g_SlotState[m_CompletionIndex].request)
        if (!r->jobFence.IsEmpty())
            SyncJobFenceKeep(r->jobFence);
}

// One pass is often not enough, as a request may still need to be issued, read and converted
// before its upload. Each round runs a 2 ms step and blocks on the oldest read only if the request
// is still open.
void AsyncUploadManager::SyncRequest(GfxDevice& device, uint32_t textureID, AsyncUploadRequest* request,
                                     int32_t generation, int bufferSizeMB)
{
    while (!IsRequestFinished(request, generation))
    {
        ProcessUploads(device, 2, bufferSizeMB, textureID);
        if (!IsRequestFinished(request, generation))
            WaitForOldestRead();
    }
}

// ---- process-wide entries ----

namespace
{
int g_TimeSliceMs = 2, g_BufferSizeMB = 4;

void RunQueueOnDevice(GfxDevice& device, int timeSliceMs, int bufferSizeMB, uint32_t waitTextureID)
{
    // The player loop's step carries the quality level's size; a texture
    // that must finish its request later uses the same.
    g_BufferSizeMB = bufferSizeMB;
    if (g_Manager != nullptr)
        g_Manager->ProcessUploads(device, timeSliceMs, bufferSizeMB, waitTextureID);
}

// The device's sync loop asks this before each step: a request not yet
// finished waits for the oldest read instead of spinning.
bool IsUploadDone(uint32_t generation, void* upload)
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(upload);
    // Without a manager nothing will ever finish the request, so it is reported done to let the
    // waiting loop end.
    if (g_Manager == nullptr || AsyncUploadManager::IsRequestFinished(request, int32_t(generation)))
        return true;
    g_Manager->WaitForOldestRead();
    return AsyncUploadManager::IsRequestFinished(request, int32_t(generation));
}

void InitializeManager(void*)
{
    CreateAsyncUploadManager();
}

void CleanupManager(void*)
{
    DestroyAsyncUploadManager();
}

// Hooks creation and destruction into the engine's start-up and shut-down by static construction,
// so no other code needs to call them.
RegisterInitializeCleanup s_RegisterManager(&InitializeManager, &CleanupManager, 0);
} // namespace

void CreateAsyncUploadManager()
{
    if (g_Manager != nullptr)
        return;
    g_Manager = new AsyncUploadManager();
    GfxDeviceEngineServices& services = GetGfxDeviceEngineServices();
    // The device reaches the manager through these two functions. They stay installed after the
    // manager is destroyed, which is why both check g_Manager.
    services.runAsyncUploadQueue = &RunQueueOnDevice;
    services.isAsyncUploadDone = &IsUploadDone;
}

void DestroyAsyncUploadManager()
{
    delete g_Manager;
    g_Manager = nullptr;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    // Creates the manager on demand, so a call after DestroyAsyncUploadManager brings up a new
    // one.
    if (g_Manager == nullptr)
        CreateAsyncUploadManager();
    return *g_Manager;
}

void SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB)
{
    g_TimeSliceMs = timeSliceMs;
    g_BufferSizeMB = bufferSizeMB;
}

int GetAsyncUploadTimeSlice()
{
    return g_TimeSliceMs;
}

int GetAsyncUploadBufferSize()
{
    return g_BufferSizeMB;
}

void RunAsyncUploadStep(int timeSliceMs, int bufferSizeMB)
{
    // Stored even when there is no device yet, so the getters return the latest settings.
    SetAsyncUploadSettings(timeSliceMs, bufferSizeMB);
    if (GfxDevice* device = GetGfxDeviceUnchecked())
        device->AsyncResourceUpload(timeSliceMs, bufferSizeMB, 0);
}

AsyncUploadRequest* GetPendingAsyncUploadRequest(Object* object, int32_t* generation)
{
    if (object != nullptr && object->Is<Texture2D>())
        return static_cast<Texture2D*>(object)->GetAsyncUploadRequest(generation);
    // Objects other than a Texture2D have no request here; generation 0 matches none, since real
    // ones start at 1.
    if (generation != nullptr)
        *generation = 0;
    return nullptr;
}

// Returns a ticket to pass to IsUploadFinished with the record, or 0 when there is nothing to wait
// for. The record may be set even when the ticket is 0.
uint64_t PendingUpload(Object* object, void** record)
{
    int32_t generation = 0;
    AsyncUploadRequest* request = GetPendingAsyncUploadRequest(object, &generation);
    if (record != nullptr)
        *record = request;
    // A request already done needs no waiting.
    if (request == nullptr || AsyncUploadManager::IsRequestFinished(request, generation))
        return 0;
    // Goes through uint32_t so that a negative generation is not sign-extended; IsUploadFinished
    // reverses the same steps.
    return uint64_t(uint32_t(generation));
}

bool IsUploadFinished(void* record, uint64_t ticket)
{
    return AsyncUploadManager::IsRequestFinished(static_cast<const AsyncUploadRequest*>(record),
                                                 int32_t(uint32_t(ticket)));
}

// Gives the path to read streamed data from, or an empty string when it is refused or cannot be
// resolved. Paths served by a handler other than the root or local one come back unchanged.
std::string ResolveStreamedDataPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    if (FileSystem* fs = GetFileSystem())
    {
        FileSystemHandler* handler = fs->FindHandler(path.c_str());
        if (handler != nullptr && handler != fs->GetRootHandler() &&
            handler != static_cast<FileSystemHandler*>(fs->GetLocalFileSystem()))
            return path; // inside a mounted archive
    }
    // A local file: only inside the data folder, after resolving "..",
    // symbolic links and the like.
    std::error_code error;
    const std::filesystem::path data = std::filesystem::weakly_canonical(GetDataFolder(), error);
    if (error || data.empty())
        return std::string();
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(ResolveFileSystemPath(path), error);
    if (error)
        return std::string();
    // Compares whole path components, not characters: with a data folder /game/Data,
    // /game/Data/a.bin matches to the end, while /game/Data2/a.bin differs in its last folder and
    // is refused. The data folder itself is refused as well.
    const auto mismatch = std::mismatch(data.begin(), data.end(), resolved.begin(), resolved.end());
    if (mismatch.first != data.end() || resolved == data)
        return std::string();
    return resolved.string();
}
