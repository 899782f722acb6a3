// Texture playback against its floor. Metal is selected, so the texture
// cache records its textures and the measure is the decode, the BGRA
// conversion and the player's bookkeeping; the baseline decodes the same
// frames with libavcodec alone (no conversion).

#include <benchmark/benchmark.h>

// The FFmpeg headers have no C++ linkage guards of their own, so without this block the calls in
// RawDecoder would be name-mangled and fail to link.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/Zazav/VideoPlayer.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/HostApplication.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Used both as the clip's frame rate and as the clock step, so one benchmark iteration moves
// playback by one frame. The 10 s clip therefore holds 300 frames.
constexpr int kFps = 30;

int MetalAPI()
{
    return 4;
}

// Makes the test clip on the first call and returns the same path afterwards. A failed ffmpeg run
// leaves an empty string, which is kept too, so callers test for empty and skip instead of trying
// again.
const std::string& Clip()
{
    // Declared before the path because the path's initialiser asks it for a file name.
    static ScratchFolder folder("zz-video-bench");
    static const std::string path = [] {
        const std::string p = folder.File("clip640.mp4");
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=" +
                                    std::to_string(kFps) + " -t 10 -c:v libx264 -pix_fmt yuv420p '" + p + "'";
        return std::system(command.c_str()) == 0 ? p : std::string();
    }();
    return path;
}

struct Delegate : VideoPlayerDelegate
{
    bool ready = false;
    void onPlayerReady() override { ready = true; }
};

// A player playing the clip to a texture from its start.
std::shared_ptr<VideoPlayer> StartPlayer(const std::shared_ptr<Delegate>& delegate)
{
    auto player = std::make_shared<VideoPlayer>();
    player->delegate = delegate;
    // The delegate is reused when playback restarts. A flag left true from the previous player
    // would end the wait below at once.
    delegate->ready = false;
    player->loadVideo(FileURLWithPath(Clip()));
    // Loading finishes through the run loop, so it has to be ticked for the ready callback to
    // arrive. The limit of 50 ticks keeps a failed load from hanging the benchmark.
    for (int i = 0; i < 50 && !delegate->ready; ++i)
        HostRunLoop::main().Tick();
    player->playToTexture();
    return player;
}

void BM_CurFrameTexturePerFrame(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    ShellEntryPoints entries;
    entries.selectedRenderingAPI = &MetalAPI;
    InstallShellEntryPoints(entries);
    auto delegate = std::make_shared<Delegate>();
    std::shared_ptr<VideoPlayer> player = StartPlayer(delegate);
    int frames = 0;
    for (auto _ : state)
    {
        // Playback time comes from the host's clock, not from real time, so the loop can run as
        // fast as the decode allows.
        HostRunLoop::main().AdvanceClock(1.0 / kFps);
        intptr_t texture = player->curFrameTexture();
        benchmark::DoNotOptimize(texture);
        // A zero texture is taken as the end of the clip. A new player is started with the timer
        // paused, so loading is not charged to the frames.
        if (texture == 0)
        {
            state.PauseTiming();
            player->unloadPlayer();
            player = StartPlayer(delegate);
            state.ResumeTiming();
        }
        ++frames;
    }
    player->unloadPlayer();
    // Puts default entry points back so that MetalAPI does not stay selected for benchmarks that
    // run later.
    InstallShellEntryPoints(ShellEntryPoints());
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_CurFrameTexturePerFrame)->Unit(benchmark::kMicrosecond);

// Bare demuxer and decoder for one pass over a file: Open once, then Next until it returns false.
// The pointers start null, which the FFmpeg free functions accept, so destruction also works after
// Open failed part way.
struct RawDecoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    bool Open(const std::string& path)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            return false;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return false;
        const AVCodec* c = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        codec = avcodec_alloc_context3(c);
        // Copies the stream's codec parameters, including the H.264 parameter sets that an mp4
        // stores outside its packets. It must come before avcodec_open2.
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        return avcodec_open2(codec, c, nullptr) == 0;
    }
    // The next frame; false at the end.
    bool Next()
    {
        // Asks for a frame first and feeds a packet only when the decoder has none ready. One
        // packet need not give one frame, since the decoder may hold frames back for reordering.
        for (;;)
        {
            const int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0)
            {
                // The picture is dropped at once because only the decoding is measured.
                av_frame_unref(frame);
                return true;
            }
            if (rc == AVERROR_EOF)
                return false;
            if (av_read_frame(format, packet) < 0)
            {
                // A null packet at the end of the file starts draining: the following receives
                // return the held frames, then AVERROR_EOF ends the loop.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            // av_read_frame hands over a reference for packets of any stream, so it is released
            // even when the packet was not sent.
            av_packet_unref(packet);
        }
    }
    ~RawDecoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

void BM_BaselineLibavcodecDecodePerFrame(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    auto decoder = std::make_unique<RawDecoder>();
    decoder->Open(Clip());
    int frames = 0;
    for (auto _ : state)
    {
        if (!decoder->Next())
        {
            state.PauseTiming();
            decoder = std::make_unique<RawDecoder>();
            decoder->Open(Clip());
            state.ResumeTiming();
        }
        ++frames;
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_BaselineLibavcodecDecodePerFrame)->Unit(benchmark::kMicrosecond);

// Measures a repeated fetch while the clip's time stands still. The clock is moved 0.5 s, 15
// frames at 30 per second, and one untimed fetch brings the player up to that time before it is
// paused.
void BM_FetchAtUnchangedTime(benchmark::State& state)
{
    if (Clip().empty())
    {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    ShellEntryPoints entries;
    entries.selectedRenderingAPI = &MetalAPI;
    InstallShellEntryPoints(entries);
    auto delegate = std::make_shared<Delegate>();
    std::shared_ptr<VideoPlayer> player = StartPlayer(delegate);
    HostRunLoop::main().AdvanceClock(0.5);
    player->curFrameTexture();
    player->pause();
    for (auto _ : state)
        benchmark::DoNotOptimize(player->curFrameTexture());
    player->unloadPlayer();
    InstallShellEntryPoints(ShellEntryPoints());
}
BENCHMARK(BM_FetchAtUnchangedTime);

// The floor for BM_FetchAtUnchangedTime. noinline keeps a real call in the loop, and the pointer
// is never dereferenced, so the caller can pass null.
__attribute__((noinline)) intptr_t EmptyCall(VideoPlayer* player)
{
    benchmark::DoNotOptimize(player);
    return 0;
}

void BM_BaselineEmptyCall(benchmark::State& state)
{
    VideoPlayer* player = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(EmptyCall(player));
}
BENCHMARK(BM_BaselineEmptyCall);
} // namespace

