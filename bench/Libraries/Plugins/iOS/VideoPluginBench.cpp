// The plug-in's frame request against its floor. Metal is selected, so the
// texture cache records its textures and the measure is the decode, the
// BGRA conversion and the slot's bookkeeping; the baseline reads the same
// frames with the stand-in's asset reader alone.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Libraries/Plugins/iOS/CustomVideoPlayer.h"
#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/avfoundation/AVFoundation.h"
#include "platform/ios/HostApplication.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
constexpr int kFps = 30;
// The whole clip: 10 s at 30 frames per second.
constexpr int kFrames = 300;

int MetalAPI()
{
    return 4;
}

// Runs ffmpeg on the first call only. Failure is remembered as an empty path, which both
// benchmarks check before they start.
const std::string& Clip()
{
    static ScratchFolder folder("zz-video-plugin-bench");
    static const std::string path = [] {
        const std::string p = folder.File("clip640.mp4");
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=" +
                                    std::to_string(kFps) + " -t 10 -c:v libx264 -pix_fmt yuv420p '" + p + "'";
        return std::system(command.c_str()) == 0 ? p : std::string();
    }();
    return path;
}

// One iteration is a full pass of 300 frames, so the reported time is per clip while the item rate
// is per frame. Creating, loading and releasing the slot happen with the timer paused.
void BM_PluginFrames300(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    ShellEntryPoints entries;
    entries.selectedRenderingAPI = &MetalAPI;
    InstallShellEntryPoints(entries);
    const std::string url = "file://" + Clip();
    int64_t textures = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const int slot = _VideoPlayerCreate();
        _VideoPlayerLoad(slot, url.c_str());
        // Readiness arrives through run loop ticks; the limit of 50 stops the wait if the load
        // fails.
        for (int i = 0; i < 50 && !_VideoPlayerIsReady(slot); ++i)
            HostRunLoop::main().Tick();
        _VideoPlayerPlay(slot);
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
        {
            // Moves the host's clock by one frame before each request, so successive requests ask
            // for successive times in the clip.
            HostRunLoop::main().AdvanceClock(1.0 / kFps);
            // Adds 1 for each request that returned a texture. The sum is handed to DoNotOptimize
            // so that the results count as used.
            textures += _VideoPlayerGetFrameTexture(slot) != 0;
        }
        state.PauseTiming();
        _VideoPlayerRelease(slot);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(textures);
    // Removes MetalAPI from the entry points so that later benchmarks start from the defaults.
    InstallShellEntryPoints(ShellEntryPoints());
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PluginFrames300)->Unit(benchmark::kMillisecond);

void BM_BaselineAssetReaderFrames300(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    int64_t samples = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(Clip()));
        asset->Info(); // probed, as the player's asynchronous load does
        const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
        // An asset reader goes through its asset once and can't be restarted, so each iteration
        // makes a new one outside the timed part.
        auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
        // Asking for BGRA puts the colour conversion into the baseline too, so the difference left
        // is mainly the plug-in's own work.
        auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
        reader->addOutput(output);
        reader->startReading();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
            samples += output->copyNextSampleBuffer() != nullptr;
    }
    benchmark::DoNotOptimize(samples);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_BaselineAssetReaderFrames300)->Unit(benchmark::kMillisecond);
} // namespace
