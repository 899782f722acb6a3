// The ring buffer's allocation rules, the manager's time slices, ring sizing
// and idle release, failed reads, the wait id, requests queued from several
// threads, and streamed Texture2D data with its path and size checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/DataFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "platform/ios/SandboxFolders.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
constexpr int kSide = 32;
// 32 * 32 pixels of four bytes are 4096 bytes, which is also the spacing of the images in the test
// file.
constexpr uint32_t kImageBytes = kSide * kSide * 4;

// Gives each test a scratch folder holding one file of eight images, plus a live file system, read
// manager and upload manager. Tests fill in a request, queue it, step or sync the manager, and
// compare what the recording device received with the bytes of the file.
class AsyncUploadTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/zz-async-upload-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Set before the data folder is asked for. The pointer goes into a member string, which
        // stays alive until TearDown clears the root again.
        SetSandboxRoot(root.c_str());
        CreateFileSystem();
        CreateAsyncReadManager();
        CreateAsyncUploadManager();
        folder = std::filesystem::path(GetDataFolder()) / "async-upload-test";
        std::filesystem::create_directories(folder);
        file = (folder / "textures.resS").string();
        bytes.resize(kImageBytes * 8);
        // i * 7 repeats every 256 bytes, so the image number is added to tell the images apart:
        // the first byte of image 0 is 0, that of image 3 is 3. A read from the wrong offset then
        // shows in the data.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 4096);
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a test can read it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    void TearDown() override
    {
        // Goes down in the reverse order of creation: uploads depend on the read manager, and that
        // depends on the file system.
        DestroyAsyncUploadManager();
        DestroyAsyncReadManager();
        DestroyFileSystem();
        SetSandboxRoot(nullptr);
        std::error_code ignored;
        // The overload with an error code does not throw when the folder cannot be removed.
        std::filesystem::remove_all(root, ignored);
        TextureTest::TearDown();
    }

    // Takes a record from the manager and describes one 32 x 32 image in it, without queuing it.
    // Callers adjust format, size or path first and queue afterwards. One test calls this from
    // several threads at once.
    AsyncUploadRequest* Request(uint32_t id, uint32_t offset, const std::string& path)
    {
        AsyncUploadRequest* r = GetAsyncUploadManager().AcquireRequest();
        r->textureID = id;
        // No second texture: these images need no padded copy.
        r->secondTextureID = 0;
        r->dataSize = kImageBytes;
        r->imageSize = kImageBytes;
        r->imageCount = 1;
        r->gpuWidth = r->gpuHeight = r->dataWidth = r->dataHeight = kSide;
        r->uploadFlags = 1;
        r->format = 4;
        r->flags = 1u | (2u << kAsyncDimensionShift);
        r->fileOffset = offset;
        r->filePath = path;
        r->name = std::string("t").append(std::to_string(id));
        return r;
    }
    // The offset is in bytes, not images, and needs a whole image after it inside the file.
    std::vector<uint8_t> FileBytes(uint32_t offset) const
    {
        return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + kImageBytes);
    }
    // Finds the first upload recorded for an id, or null. The result points into the device's
    // list, so it should be used before further uploads are recorded.
    const TextureRecordingGfxDevice::Upload* UploadOf(uint32_t id) const
    {
        for (const auto& u : device.uploads)
            if (u.id == id)
                return &u;
        return nullptr;
    }

    std::string root;
    std::filesystem::path folder;
    std::string file;
    std::vector<uint8_t> bytes;
};
} // namespace

TEST(AsyncUploadRingTest, AllocatesInOrderWithoutStraddlingTheEnd)
{
    AsyncUploadRingBuffer ring(1000);
    // The size asked for is rounded up, so the limits that follow are tested against 1024 and not
    // 1000.
    EXPECT_EQ(ring.GetCapacity(), 1024u);
    uint8_t* a = ring.Allocate(1024); // exactly the capacity fits an empty ring
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ring.Allocate(4), nullptr);
    ring.Release(1024);

    AsyncUploadRingBuffer small(64);
    uint8_t* first = small.Allocate(40);
    uint8_t* second = small.Allocate(16);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(second, first + 40);
    EXPECT_EQ(small.Allocate(16), nullptr); // 8 left at the end, the front is taken
    // Release takes a byte count, not a pointer, and frees from the oldest end. Blocks therefore
    // have to be given back in the order they were allocated.
    small.Release(40);
    uint8_t* wrapped = small.Allocate(30); // from 0, before the read position
    EXPECT_EQ(wrapped, first);
    // The spare byte keeps the write position from catching up with the read position, since equal
    // positions are what an emptied ring shows further down.
    EXPECT_EQ(small.Allocate(10), nullptr); // read 40 - write 30 - 1 leaves 9
    small.Release(16);                      // the allocation before the wrap
    // The eight bytes skipped at the end belong to no allocation. The read position goes from 40
    // to 56 with the release before, and this one has to pass the gap and land on 30, where the
    // write position is.
    small.Release(30);
    EXPECT_EQ(small.GetReadPosition(), small.GetWritePosition());
    // A block of the full capacity fits only from the start of the memory, so an emptied ring has
    // to begin again at 0.
    EXPECT_NE(small.Allocate(64), nullptr);
}

TEST_F(AsyncUploadTest, ZeroSliceUploadsNothingYetSyncCompletes)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    AsyncUploadRequest* r = Request(101, kImageBytes, file);
    const int32_t generation = m.QueueRequest(r);
    // The arguments after the device are the time slice, the ring size in megabytes and the
    // texture id to wait for. With a slice of zero the steps may start the read but leave the
    // upload undone.
    for (int i = 0; i < 20; ++i)
        m.ProcessUploads(device, 0, 1, 0);
    EXPECT_EQ(UploadOf(101), nullptr);
    EXPECT_FALSE(AsyncUploadManager::IsRequestFinished(r, generation));
    // Goes through the device's entry point, which has to complete the request itself, without
    // further steps from the test.
    device.SyncAsyncResourceUpload(uint32_t(generation), r, 2, 1);
    EXPECT_TRUE(AsyncUploadManager::IsRequestFinished(r, generation));
    const auto* u = UploadOf(101);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->data, FileBytes(kImageBytes));

    // The step that finished the last request found nothing else queued
    // and freed the ring; so does any later idle step.
    EXPECT_FALSE(m.HasRing());
    m.ProcessUploads(device, 2, 1, 0);
    EXPECT_FALSE(m.HasRing());
    EXPECT_EQ(m.GetRingSize(), 0u);
    EXPECT_EQ(m.GetIssuedCount(), 0u);
    EXPECT_EQ(m.GetCompletedCount(), 0u);
    // A reused record keeps counting generations.
    AsyncUploadRequest* again = m.AcquireRequest();
    EXPECT_EQ(again, r);
    // Records are handed out again, so a holder keeps the generation with the pointer. The higher
    // number separates the new use from the finished one.
    EXPECT_GT(again->generation, generation);
}

TEST_F(AsyncUploadTest, RequestOfExactlyTheRingSizeDoesNotGrowIt)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    // 1 MB of RGBA32 data plus its 4-byte allowance is just above 1 MB; a
    // compressed level of exactly 1 MB is not.
    AsyncUploadRequest* r = Request(7, 0, file);
    r->format = 47;
    r->dataSize = 1u << 20;
    r->imageSize = 1u << 20;
    // The shared file has only 32768 bytes, too few for this request, so it gets a file of its
    // own.
    std::vector<uint8_t> big(1u << 20, 0x3C);
    std::ofstream((folder / "big.resS").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
    r->filePath = (folder / "big.resS").string();
    const int32_t generation = m.QueueRequest(r);
    m.SyncRequest(device, 7, r, generation, 1);
    // The largest size is kept after the ring is freed. It would exceed 1 MB if a request that
    // just fits had made the ring grow.
    EXPECT_EQ(m.GetLargestRingSize(), 1u << 20);
    const auto* u = UploadOf(7);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->data, big);
}

TEST_F(AsyncUploadTest, ZeroBufferSizeSizesTheRingFromTheFirstRequest)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    AsyncUploadRequest* r = Request(9, 0, file);
    const int32_t generation = m.QueueRequest(r);
    m.SyncRequest(device, 9, r, generation, 0);
    EXPECT_TRUE(AsyncUploadManager::IsRequestFinished(r, generation));
    // With no configured size the ring takes what the request needs: 4096 bytes of data plus the
    // 4-byte allowance, 4100.
    EXPECT_EQ(m.GetLargestRingSize(), kImageBytes + 4);
}

TEST_F(AsyncUploadTest, FailedReadFinishesWithoutBlockingLaterSlots)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    AsyncUploadRequest* missing = Request(20, 0, (folder / "missing.resS").string());
    AsyncUploadRequest* fine = Request(21, 2 * kImageBytes, file);
    const int32_t g1 = m.QueueRequest(missing);
    const int32_t g2 = m.QueueRequest(fine);
    ConsoleCapture console;
    // Syncing the second request has to get past the first, which sits in an earlier slot and has
    // nothing to upload.
    m.SyncRequest(device, 21, fine, g2, 1);
    EXPECT_TRUE(AsyncUploadManager::IsRequestFinished(missing, g1));
    EXPECT_NE(console.Text().find("async texture load: failed to load t20 from " + (folder / "missing.resS").string() +
                                  "\n"),
              std::string::npos);
    EXPECT_EQ(UploadOf(20), nullptr);
    ASSERT_NE(UploadOf(21), nullptr);
    EXPECT_EQ(UploadOf(21)->data, FileBytes(2 * kImageBytes));
}

// A read that fails while an older request still waits for its upload must
// not hand that request's ring bytes to the next read.
TEST_F(AsyncUploadTest, FailedReadKeepsOlderPendingDataInTheRing)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    // Half of the 1 MB ring, so the first two requests fill it and the third has to wait for room.
    constexpr uint32_t kHalf = 512 * 1024;
    auto write = [&](const char* name, uint8_t value)
    {
        std::vector<char> data(kHalf, char(value));
        std::ofstream((folder / name).string(), std::ios::binary).write(data.data(), std::streamsize(data.size()));
    };
    write("a.resS", 0x11);
    write("c.resS", 0x33);
    auto half = [&](uint32_t id, const char* name)
    {
        AsyncUploadRequest* r = Request(id, 0, (folder / name).string());
        r->format = 47; // compressed: no allowance, two fill the 1 MB ring
        r->dataSize = r->imageSize = kHalf;
        return std::make_pair(r, m.QueueRequest(r));
    };
    // a holds the first half of the ring and the failing b the second. Space is released from the
    // oldest end, so giving back b's bytes at once would free a's half, and c's read would
    // overwrite data still waiting for its upload.
    const auto a = half(40, "a.resS");
    const auto b = half(41, "missing.resS");
    const auto c = half(42, "c.resS");
    // Repeated so that the failure is noticed and c gets every chance to start its read too early.
    for (int i = 0; i < 50; ++i)
    {
        m.ProcessUploads(device, 0, 1, 0); // reads only, nothing uploads
        m.WaitForOldestRead();
    }
    EXPECT_TRUE(AsyncUploadManager::IsRequestFinished(b.first, b.second));
    EXPECT_FALSE(AsyncUploadManager::IsRequestFinished(a.first, a.second));
    // Waiting for the newest request also brings a to its upload. The two fill values show whether
    // either half was overwritten.
    m.SyncRequest(device, 0, c.first, c.second, 1);
    ASSERT_NE(UploadOf(40), nullptr);
    EXPECT_EQ(UploadOf(40)->data, std::vector<uint8_t>(kHalf, 0x11));
    ASSERT_NE(UploadOf(42), nullptr);
    EXPECT_EQ(UploadOf(42)->data, std::vector<uint8_t>(kHalf, 0x33));
}

TEST_F(AsyncUploadTest, WaitIdStopsTheStepRightAfterItsTexture)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    std::vector<std::pair<AsyncUploadRequest*, int32_t>> queued;
    for (uint32_t i = 0; i < 3; ++i)
    {
        AsyncUploadRequest* r = Request(30 + i, i * kImageBytes, file);
        queued.push_back({r, m.QueueRequest(r)});
    }
    // Reads issue on the first step and complete on the reader thread.
    m.ProcessUploads(device, 0, 1, 0);
    // The slice of 1000 leaves plenty of time for all three uploads, so it is the wait id 30 that
    // ends the step after the first one. The limit of 200 rounds keeps a stuck read from hanging
    // the test.
    for (int i = 0; i < 200 && device.uploads.empty(); ++i)
    {
        m.WaitForOldestRead();
        m.ProcessUploads(device, 1000, 1, 30);
    }
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].id, 30u);
    // Syncing the last request uploads the two that were left, which brings the total to three.
    m.SyncRequest(device, 0, queued[2].first, queued[2].second, 1);
    EXPECT_EQ(device.uploads.size(), 3u);
}

TEST_F(AsyncUploadTest, RequestsQueuedFromSeveralThreadsAllFinish)
{
    AsyncUploadManager& m = GetAsyncUploadManager();
    constexpr int kThreads = 4, kEach = 10;
    // Sized in advance so that each thread writes its own slots and the vector never moves. Thread
    // 2 with i = 3 fills slot 23, uses id 123 and reads image 23 % 8 = 7.
    std::vector<std::pair<AsyncUploadRequest*, int32_t>> queued(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                {
                    const int n = t * kEach + i;
                    AsyncUploadRequest* r = Request(uint32_t(100 + n), uint32_t(n % 8) * kImageBytes, file);
                    queued[size_t(n)] = {r, m.QueueRequest(r)};
                }
            });
    // The main thread steps meanwhile, as the player loop does.
    for (int i = 0; i < 50; ++i)
        m.ProcessUploads(device, 1, 1, 0);
    // The slots are plain memory, so they are read only after the threads have ended.
    for (std::thread& t : threads)
        t.join();
    for (auto& q : queued)
        m.SyncRequest(device, 0, q.first, q.second, 1);
    // Exactly one upload for each request: none lost, none repeated.
    EXPECT_EQ(device.uploads.size(), size_t(kThreads * kEach));
    for (const auto& u : device.uploads)
        EXPECT_EQ(u.data, FileBytes(((u.id - 100) % 8) * kImageBytes)) << u.id;
}

TEST_F(AsyncUploadTest, StreamedTexturesLoadThroughTheManager)
{
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(kSide, kSide, 4, 0, 1, -1, 0));
    // A texture that is not readable keeps no copy in main memory, which is why its data is null
    // after loading.
    t->SetIsReadable(false);
    StreamingInfo stream;
    stream.offset = 3 * kImageBytes;
    stream.size = kImageBytes;
    stream.path = file;
    t->SetStreamData(stream);
    LogCapture log;
    // Nothing steps the manager here, so the upload has to be complete when this call returns.
    t->AfterLoad(0);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    const auto* u = UploadOf(t->GetTextureID());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->data, FileBytes(3 * kImageBytes));
    EXPECT_EQ(t->GetTextureData(), nullptr);
    int32_t generation = -1;
    EXPECT_EQ(GetPendingAsyncUploadRequest(t, &generation), nullptr);
}

// As loading does it: the read on a loading thread queues the upload, the
// loader holds the texture back until its ticket is done (the upload steps
// of the main thread finish it), and the after-load finds nothing to wait for.
TEST_F(AsyncUploadTest, AStreamedTextureReadOnALoadingThreadIsHeldUntilItsUploadFinished)
{
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(kSide, kSide, 4, 0, 1, -1, 0));
    t->SetIsReadable(false);
    StreamingInfo stream;
    stream.offset = 5 * kImageBytes;
    stream.size = kImageBytes;
    stream.path = file;
    t->SetStreamData(stream);
    void* record = nullptr;
    uint64_t ticket = 0;
    std::thread loading([&] {
        t->AfterReadThreaded();
        ticket = PendingUpload(t, &record);
    });
    loading.join();
    // Plain locals filled by the other thread; the join makes them readable here. A ticket of zero
    // would mean that nothing is pending.
    ASSERT_NE(ticket, 0u);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(IsUploadFinished(record, ticket));
    EXPECT_EQ(UploadOf(t->GetTextureID()), nullptr) << "nothing uploads on the loading thread";

    // The read finishes on its own thread, so the steps are repeated with short pauses, at most
    // 500 times.
    for (int step = 0; step < 500 && !IsUploadFinished(record, ticket); ++step)
    {
        RunAsyncUploadStep(2, 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(IsUploadFinished(record, ticket));
    const auto* u = UploadOf(t->GetTextureID());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->data, FileBytes(5 * kImageBytes));
    EXPECT_EQ(PendingUpload(t, &record), 0u) << "a finished request holds nothing back";

    LogCapture log;
    t->AfterLoad(0);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    // Still one upload, so the after-load did not stream the image a second time.
    EXPECT_EQ(device.uploads.size(), 1u);
    int32_t generation = -1;
    EXPECT_EQ(GetPendingAsyncUploadRequest(t, &generation), nullptr);
    // Objects that are not textures never wait.
    EXPECT_EQ(PendingUpload(NewTestObject<NamedObject>(), &record), 0u);
}

// Without NPOT support a 24 x 24 texture converts in a job: the scaled copy
// goes to the texture id, the padded one (its rows in the corner) to the
// second id.
TEST_F(AsyncUploadTest, NonPowerOfTwoStreamedDataConvertsBeforeUpload)
{
    GetGraphicsCaps().npot = 0;
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(24, 24, 4, 0, 1, -1, 0));
    t->SetIsReadable(false);
    StreamingInfo stream;
    stream.offset = 0;
    // 24 * 24 * 4 = 2304 bytes, read from the start of the shared file.
    stream.size = 24 * 24 * 4;
    stream.path = file;
    t->SetStreamData(stream);
    LogCapture log;
    t->AfterLoad(0);
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    const auto* scaled = UploadOf(t->GetTextureID());
    const auto* padded = UploadOf(t->GetUnscaledTextureID());
    ASSERT_NE(scaled, nullptr);
    ASSERT_NE(padded, nullptr);
    // 24 is rounded up to 32, the next power of two, for both copies.
    EXPECT_EQ(scaled->width, 32);
    EXPECT_EQ(padded->width, 32);
    ASSERT_EQ(padded->data.size(), size_t(32 * 32 * 4));
    // Rows 0, 7, 14 and 21 are sampled. A padded row is 128 bytes long and a file row 96, so row 7
    // starts at 896 in the copy and at 672 in the file; the first 96 bytes have to match.
    for (int y = 0; y < 24; y += 7)
        EXPECT_EQ(std::memcmp(&padded->data[size_t(y) * 32 * 4], &bytes[size_t(y) * 24 * 4], 24 * 4), 0) << y;
    ASSERT_EQ(scaled->data.size(), size_t(32 * 32 * 4));
    // The scaled copy is stretched over the whole area, so it cannot equal the one that keeps its
    // pixels in the corner.
    EXPECT_NE(scaled->data, padded->data);
    EXPECT_TRUE(t->HasUnscaledTexture());
}

TEST_F(AsyncUploadTest, StreamedPathsAndSizesFromFilesAreChecked)
{
    struct Case
    {
        std::string path;
        uint32_t size;
        const char* text;
    } cases[] = {
        {"/etc/hostname", kImageBytes, "Texture streamed data path is outside the data folder and the mounted archives"},
        {(folder / ".." / ".." / "outside.resS").string(), kImageBytes,
         "Texture streamed data path is outside the data folder and the mounted archives"},
        {file, kImageBytes * 2, "Texture streamed data size does not match its size, format and mip count"},
    };
    for (const Case& c : cases)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        ASSERT_TRUE(t->InitTexture(kSide, kSide, 4, 0, 1, -1, 0));
        StreamingInfo stream;
        stream.size = c.size;
        stream.path = c.path;
        t->SetStreamData(stream);
        LogCapture log;
        EXPECT_FALSE(t->LoadExternalData());
        EXPECT_EQ(log.Count(c.text), 1u) << c.path;
        int32_t generation = 5;
        // The check fails before anything is queued, so no request is left for the texture.
        EXPECT_EQ(GetPendingAsyncUploadRequest(t, &generation), nullptr);
        // With neither streamed nor in-memory data, the after-load has nothing to upload and
        // reports that instead.
        t->AfterLoad(0);
        EXPECT_EQ(log.Count("No texture data available. Please mark the texture readable or don't instantiate it."),
                  1u);
    }
    // A permitted path comes back in canonical form, with links and dot segments resolved.
    EXPECT_EQ(ResolveStreamedDataPath(file), std::filesystem::weakly_canonical(file).string());
    EXPECT_TRUE(device.uploads.empty());
}
