// Main-thread upload time per frame on a slow device (each 2D upload busy
// for 0.25 ms), stepped with the quality level's 2 ms slice, against the
// same uploads done without a slice (all in one frame). Counters: the
// longest frame and the frame count.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "platform/ios/SandboxFolders.h"

namespace
{
// Stands in for a slow driver. It ignores the pixels and spins instead of sleeping, so each upload
// keeps the calling thread busy and does not depend on how precisely the system wakes a sleeper.
class SlowDevice : public NullGfxDevice
{
public:
    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int) override
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(250);
        while (std::chrono::steady_clock::now() < until)
        {
        }
    }
};

void RunFrames(benchmark::State& state, int sliceMs)
{
    // Has to be a writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zz-upload-bench-XXXXXX";
    const std::string root = mkdtemp(pattern);
    // The sandbox root is set before the file system is created, and the read and upload managers
    // follow. The teardown at the end runs in the reverse order.
    SetSandboxRoot(root.c_str());
    CreateFileSystem();
    CreateAsyncReadManager();
    CreateAsyncUploadManager();
    const std::string file = root + "/data.resS";
    constexpr uint32_t kBytes = 64 * 64 * 4;
    constexpr int kCount = 64;
    {
        // One image is 64 * 64 * 4 = 16,384 bytes, so 64 of them make a file of 1,048,576 bytes.
        // The stream is a temporary that closes at the end of its statement, so the data is
        // written out before any read is queued.
        std::vector<char> bytes(size_t(kBytes) * kCount, 7);
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    SlowDevice device;
    AsyncUploadManager& m = GetAsyncUploadManager();
    double longest = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        std::vector<std::pair<AsyncUploadRequest*, int32_t>> queued;
        for (int i = 0; i < kCount; ++i)
        {
            AsyncUploadRequest* r = m.AcquireRequest();
            r->textureID = uint32_t(i + 1);
            r->dataSize = r->imageSize = kBytes;
            r->imageCount = 1;
            r->gpuWidth = r->gpuHeight = r->dataWidth = r->dataHeight = 64;
            r->format = 4;
            r->uploadFlags = 1;
            r->flags = 1u | (2u << kAsyncDimensionShift);
            // Images lie back to back: number 1 starts at 16,384, and number 63 at 1,032,192 ends
            // exactly at the end of the file.
            r->fileOffset = uint32_t(i) * kBytes;
            r->filePath = file;
            // The value returned by QueueRequest is kept beside the pointer, because
            // IsRequestFinished needs both.
            queued.push_back({r, m.QueueRequest(r)});
        }
        for (auto& q : queued)
            while (!AsyncUploadManager::IsRequestFinished(q.first, q.second))
            {
                // Only ProcessUploads counts towards the longest frame. The wait for the disk read
                // lies outside this span, though still inside the benchmark's own iteration time.
                const auto start = std::chrono::steady_clock::now();
                m.ProcessUploads(device, sliceMs, 4, 0);
                longest = std::max(
                    longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                ++frames;
                m.WaitForOldestRead();
            }
    }
    // The longest frame is the maximum over all iterations, while the frame count is averaged per
    // iteration.
    state.counters["longestFrameMs"] = longest;
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    DestroyAsyncUploadManager();
    DestroyAsyncReadManager();
    DestroyFileSystem();
    SetSandboxRoot(nullptr);
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing.
    std::filesystem::remove_all(root, ignored);
}

void BM_AsyncUpload_QualitySlice2ms(benchmark::State& state)
{
    RunFrames(state, 2);
}
BENCHMARK(BM_AsyncUpload_QualitySlice2ms)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AsyncUpload_UnslicedBaseline(benchmark::State& state)
{
    // 100,000 ms is far beyond the 64 * 0.25 = 16 ms that the uploads take, so the slice never
    // runs out.
    RunFrames(state, 100000);
}
BENCHMARK(BM_AsyncUpload_UnslicedBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
