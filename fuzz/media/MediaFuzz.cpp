// Feeds arbitrary bytes, as a media file, to what reads outside movie
// data: the asset's probe (tracks, sizes, duration) and the reader's BGRA
// output with its presentation times, for a few frames.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// Each input is written to a temporary file, because the asset is opened by URL and not from
// memory. If the probe finds it playable with a video track, the first such track is decoded to
// BGRA for at most four frames, and a pixel buffer whose size disagrees with its row stride and
// height traps.
extern "C"
{
#include <libavutil/log.h>
}

#include "platform/avfoundation/AVFoundation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The process id keeps parallel runs from overwriting each other's file.
    static const std::string path = "/tmp/zz-fuzz-media-" + std::to_string(getpid());
    av_log_set_level(AV_LOG_QUIET);
    // Mode "wb" truncates, so no tail of a longer earlier input remains.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    // Closing flushes the data before the asset opens the path.
    std::fclose(f);

    auto asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(path));
    const AVMediaInfo& info = asset->Info();
    std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (info.playable && !video.empty())
    {
        auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
        reader->timeRangeStart = kCMTimeZero;
        reader->timeRangeDuration = info.duration;
        auto output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
        if (reader->canAddOutput(output))
        {
            reader->addOutput(output);
            if (reader->startReading())
                for (int i = 0; i < 4; ++i)
                {
                    CMSampleBufferRef sample = output->copyNextSampleBuffer();
                    if (!sample)
                        break;
                    const CVImageBufferRef image = CMSampleBufferGetImageBuffer(sample);
                    // The stride counts, padding included: 256 bytes by 10 rows must give 2560.
                    if (image->pixels.size() != image->bytesPerRow * size_t(image->height))
                        __builtin_trap();
                }
        }
    }
    unlink(path.c_str());
    return 0;
}
