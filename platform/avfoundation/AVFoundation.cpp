/*
 * Plays and decodes media through FFmpeg behind AVFoundation-style classes. An asset is probed
 * into an AVMediaInfo, a player item turns that result into a ready or failed status on the main
 * run loop, and the player derives its position from the run loop's clock. Pictures take a
 * separate path: a video output opens its own reader on the item's asset and pulls BGRA frames up
 * to the time it is asked for. Player and output share no clock, so the caller carries the time
 * from one to the other. Delayed blocks hold weak references, and a generation counter voids
 * end-of-item timers that are out of date.
 */
#include "platform/avfoundation/AVFoundation.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <future>

#include "platform/ios/HostApplication.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/ios/NotificationCenter.h"

const char* const AVMediaTypeVideo = "vide";
const char* const AVMediaTypeAudio = "soun";
const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";

namespace
{
constexpr const char kFileScheme[] = "file://";

// The text libavformat opens for a URL.
std::string MediaLocation(const NSURL& url)
{
    // A local file goes in as a bare path; other URLs go in whole, so that libavformat can choose
    // the protocol from the scheme.
    return IsFileURL(url) ? FileURLPath(url) : url.absoluteString();
}

std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Touches nothing but its argument and its result, which is what lets
// loadValuesAsynchronouslyForKeys run it on a worker. Failures come back as text in the result,
// not as exceptions.
AVMediaInfo Probe(const std::string& location)
{
    AVMediaInfo info;
    AVFormatContext* format = nullptr;
    int rc = avformat_open_input(&format, location.c_str(), nullptr, nullptr);
    // A failed open has already freed the context and left the pointer null, so there is nothing
    // to close here.
    if (rc < 0)
    {
        info.error = "The file could not be opened: " + AvErrorText(rc);
        return info;
    }
    // Set before the streams are examined: a container that opens but cannot be analysed counts as
    // opened, with an error and no tracks.
    info.opened = true;
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0)
    {
        info.error = "The media could not be read: " + AvErrorText(rc);
        avformat_close_input(&format);
        return info;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVAssetTrack track;
        // The ID is the stream index plus one, and startReading subtracts the one again. Skipped
        // streams still use up a number: with subtitles at index 1, the stream at index 2 gets ID
        // 3.
        track.trackID = int32_t(i) + 1;
        track.mediaType = par->codec_type == AVMEDIA_TYPE_VIDEO ? AVMediaTypeVideo : AVMediaTypeAudio;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
            track.naturalSize = CGSize{double(par->width), double(par->height)};
        // One audio or video track with a decoder is enough. Only the decoder's presence is
        // checked; no frame is decoded here.
        if (avcodec_find_decoder(par->codec_id) != nullptr)
            info.playable = true;
        info.tracks.push_back(track);
    }
    // libavformat counts the duration in units of 1/AV_TIME_BASE second, so 2500000 becomes
    // 2500000/1000000, or 2.5 seconds. An unknown or negative duration becomes zero.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.duration = CMTimeMake(format->duration, AV_TIME_BASE);
    else
        info.duration = kCMTimeZero;
    // Gives ScheduleStatus a text for the item's error when nothing went wrong except the lack of
    // a decoder.
    if (!info.playable && info.error.empty())
        info.error = "The media holds no playable track.";
    avformat_close_input(&format);
    return info;
}
} // namespace

std::shared_ptr<NSURL> FileURLWithPath(const std::string& path)
{
    // The path is joined on without escaping, to match FileURLPath, which strips the scheme
    // without unescaping.
    return std::make_shared<NSURL>(kFileScheme + path);
}

bool IsFileURL(const NSURL& url)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the rest of the URL.
    return url.absoluteString().rfind(kFileScheme, 0) == 0;
}

std::string FileURLPath(const NSURL& url)
{
    return IsFileURL(url) ? url.absoluteString().substr(sizeof kFileScheme - 1) : std::string();
}

// ---------------------------------------------------------------- asset

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::shared_ptr<NSURL>& url)
{
    // The other methods dereference m_URL unchecked and rely on this refusal.
    if (!url || url->absoluteString().empty())
        return nullptr;
    auto asset = std::make_shared<AVURLAsset>();
    asset->m_URL = url;
    return asset;
}

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> handler)
{
    // The probe runs on a worker; the main-queue block takes its result, so
    // the asset is only ever written on the main thread.
    auto probe = std::make_shared<std::future<AVMediaInfo>>(
        std::async(std::launch::async, [location = MediaLocation(*m_URL)] { return Probe(location); }));
    // The queued block must not keep the asset alive. The worker does not need the asset either,
    // as it was given its own copy of the location.
    std::weak_ptr<AVURLAsset> weak = std::static_pointer_cast<AVURLAsset>(shared_from_this());
    HostRunLoop::main().DispatchAsync([weak, probe, handler = std::move(handler)] {
        // Waits for the worker if it is still probing, so the block can be queued at once without
        // a second hand-over.
        AVMediaInfo info = probe->get();
        if (auto self = weak.lock())
        {
            self->m_Info = std::move(info);
            self->m_Loaded = true;
        }
        // Called after the result is stored, so the handler can query the asset, and called even
        // if the probe failed or the asset is gone.
        if (handler)
            handler();
    });
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, std::shared_ptr<NSError>* error) const
{
    // A key outside these three is reported as failed at once, whether or not the asset has
    // loaded.
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error != nullptr)
            *error = std::make_shared<NSError>(("The key \"" + key + "\" is not known.").c_str());
        return AVKeyValueStatusFailed;
    }
    // Info() sets the same flag, so a synchronous probe also ends the unknown state.
    if (!m_Loaded)
        return AVKeyValueStatusUnknown;
    // An unreadable file fails its tracks; a readable one without a
    // decodable track loads, but is not playable.
    if (!m_Info.opened && key == "tracks")
    {
        if (error != nullptr)
            *error = std::make_shared<NSError>(m_Info.error.c_str());
        return AVKeyValueStatusFailed;
    }
    return AVKeyValueStatusLoaded;
}

std::vector<AVAssetTrack> AVURLAsset::tracksWithMediaType(const std::string& type) const
{
    // Reads only what has been loaded and starts no probe, so the list is empty before that.
    // Stream order is kept, which makes the first entry the file's first track of that type.
    std::vector<AVAssetTrack> result;
    for (const AVAssetTrack& track : m_Info.tracks)
        if (track.mediaType == type)
            result.push_back(track);
    return result;
}

const AVMediaInfo& AVURLAsset::Info()
{
    // The first use probes on the calling thread and blocks it; later calls return the stored
    // result. A failed probe is stored too and is not tried again here.
    if (!m_Loaded)
    {
        m_Info = Probe(MediaLocation(*m_URL));
        m_Loaded = true;
    }
    return m_Info;
}

// ----------------------------------------------------------------- item

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset)
{
    if (!asset)
        return nullptr;
    auto item = std::make_shared<AVPlayerItem>();
    item->m_Asset = asset;
    return item;
}

int AVPlayerItem::addStatusObserver(std::function<void(int status)> observer, bool initial)
{
    // Tokens come from a counter and are not reused, so removing an entry cannot make an old token
    // match a newer observer.
    const int token = m_NextToken++;
    m_StatusObservers.emplace_back(token, observer);
    // Calls the parameter, not the stored copy, so the observer may change the list while it runs.
    // It runs before the caller has received the token.
    if (initial)
        observer(m_Status);
    return token;
}

void AVPlayerItem::removeStatusObserver(int token)
{
    for (auto it = m_StatusObservers.begin(); it != m_StatusObservers.end(); ++it)
        if (it->first == token)
        {
            m_StatusObservers.erase(it);
            return;
        }
}

void AVPlayerItem::ScheduleStatus()
{
    // An item settles its status once: handing it to a second player, or to the same one again,
    // queues no further block.
    if (m_Scheduled || m_Status != AVPlayerItemStatusUnknown)
        return;
    m_Scheduled = true;
    std::weak_ptr<AVPlayerItem> weak = std::static_pointer_cast<AVPlayerItem>(shared_from_this());
    // Deferred to the main queue, so that code which has just created the player can still add its
    // observers before the status changes.
    HostRunLoop::main().DispatchAsync([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Uses the stored probe result if there is one; otherwise the file is probed here, on the
        // main thread.
        const AVMediaInfo& info = self->m_Asset->Info();
        if (info.playable)
            self->SetStatus(AVPlayerItemStatusReadyToPlay);
        else
        {
            // Set before the status, because observers told of the failure may read the error
            // straight away.
            self->m_Error = std::make_shared<NSError>(info.error.c_str());
            self->SetStatus(AVPlayerItemStatusFailed);
        }
    });
}

void AVPlayerItem::SetStatus(int status)
{
    m_Status = status;
    // Copied: an observer may remove itself.
    auto observers = m_StatusObservers;
    for (auto& entry : observers)
        entry.second(status);
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    if (!output)
        return;
    for (const auto& existing : m_Outputs)
        if (existing == output)
            return;
    // An output serves one item at a time. Taking it from its previous item also drops the frames
    // it held from there.
    if (auto previous = output->m_Item.lock())
        previous->removeOutput(output);
    output->m_Item = std::static_pointer_cast<AVPlayerItem>(shared_from_this());
    // Without a reader, the next request for a picture opens one on the new item's asset.
    output->m_Reader.reset();
    m_Outputs.push_back(output);
}

void AVPlayerItem::removeOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    for (auto it = m_Outputs.begin(); it != m_Outputs.end(); ++it)
        if (*it == output)
        {
            // The output is cleared before the erase, since the argument may refer to the very
            // element being erased.
            output->m_Item.reset();
            output->m_Reader.reset();
            output->m_Current.reset();
            output->m_Next.reset();
            m_Outputs.erase(it);
            return;
        }
}

// --------------------------------------------------------------- player

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    auto player = std::make_shared<AVPlayer>();
    player->m_Start = HostRunLoop::main().Now();
    player->m_Item = item;
    if (item)
        item->ScheduleStatus();
    return player;
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    m_Item = item;
    // The new item starts at zero but the rate stays, so a playing player goes on playing.
    m_Base = 0.0;
    m_Start = HostRunLoop::main().Now();
    ++m_EndGeneration;
    if (item)
        item->ScheduleStatus();
    // Copied, so that observers may add or remove entries during the calls.
    auto observers = m_ItemObservers;
    for (auto& entry : observers)
        entry.second(item);
    // An observer that seeks has already scheduled an end with the current generation. The
    // duplicate does no harm: the first timer to fire raises the generation and so voids the
    // other.
    ScheduleEnd();
}

double AVPlayer::MediaSeconds() const
{
    // m_Base is the position at clock time m_Start, so the two must change together. With a base
    // of 10, 4 seconds elapsed and a rate of 0.5, the position is 12.
    double t = m_Base + (HostRunLoop::main().Now() - m_Start) * double(m_Rate);
    // The upper limit applies only once the item is ready; the finite check leaves out durations
    // that are not numbers.
    if (m_Item && m_Item->status() == AVPlayerItemStatusReadyToPlay)
    {
        const double end = CMTimeGetSeconds(m_Item->duration());
        if (std::isfinite(end) && t > end)
            t = end;
    }
    return t < 0.0 ? 0.0 : t;
}

void AVPlayer::setRate(float rate)
{
    // The position must be taken while the old rate and start still stand. After 4 seconds at rate
    // 1, pausing stores 4; with the rate changed first, those 4 seconds would be lost.
    m_Base = MediaSeconds();
    m_Start = HostRunLoop::main().Now();
    m_Rate = rate;
    ++m_EndGeneration;
    ScheduleEnd();
}

CMTime AVPlayer::currentTime() const
{
    // Microseconds: finer than any frame, and exact for whole seconds.
    return CMTimeMake(int64_t(std::llround(MediaSeconds() * 1000000.0)), 1000000);
}

void AVPlayer::seekToTime(CMTime time)
{
    const double seconds = CMTimeGetSeconds(time);
    // Keeps the time as requested, before it is limited below.
    seeks.push_back(seconds);
    // Negative and non-finite times go to the start. A time past the end is kept here and limited
    // when MediaSeconds reads it. The rate does not change.
    m_Base = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    m_Start = HostRunLoop::main().Now();
    ++m_EndGeneration;
    ScheduleEnd();
}

void AVPlayer::ScheduleEnd()
{
    // An end is scheduled only for forward playback of a ready item; paused or reversed playback
    // does not reach it.
    if (m_Rate <= 0.0f || !m_Item || m_Item->status() != AVPlayerItemStatusReadyToPlay)
        return;
    const double end = CMTimeGetSeconds(m_Item->duration());
    if (!std::isfinite(end))
        return;
    // Converts media time left into clock time: at 4 seconds of 10, at rate 2, the wait is 3
    // seconds.
    const double wait = (end - MediaSeconds()) / double(m_Rate);
    std::weak_ptr<AVPlayer> weak = std::static_pointer_cast<AVPlayer>(shared_from_this());
    const uint64_t generation = m_EndGeneration;
    HostRunLoop::main().PerformAfterDelay(wait > 0.0 ? wait : 0.0, [weak, generation] {
        auto self = weak.lock();
        // A seek, rate change or new item since then made a new schedule.
        if (!self || self->m_EndGeneration != generation || !self->m_Item)
            return;
        // Fixes the position before the rate drops to zero, as in setRate. All state is settled
        // before the notification goes out, so an observer that seeks back and plays again is not
        // overwritten.
        self->m_Base = self->MediaSeconds();
        self->m_Start = HostRunLoop::main().Now();
        self->m_Rate = 0.0f;
        ++self->m_EndGeneration;
        NSNotificationCenter::defaultCenter().postNotificationName(AVPlayerItemDidPlayToEndTimeNotification,
                                                                   self->m_Item, nullptr);
    });
}

int AVPlayer::addCurrentItemObserver(std::function<void(const std::shared_ptr<AVPlayerItem>&)> observer, bool initial)
{
    const int token = m_NextToken++;
    m_ItemObservers.emplace_back(token, observer);
    // Reports the present item, which may be null.
    if (initial)
        observer(m_Item);
    return token;
}

void AVPlayer::removeCurrentItemObserver(int token)
{
    for (auto it = m_ItemObservers.begin(); it != m_ItemObservers.end(); ++it)
        if (it->first == token)
        {
            m_ItemObservers.erase(it);
            return;
        }
}

// --------------------------------------------------------------- reader

struct AVAssetReader::Decoder
{
    // These are owned here and stay null until startReading or NextSample creates them.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    AVRational timeBase{0, 1};
    // Set once the input has run out and the decoder has been told so; from then on no more
    // packets are read.
    bool flushing = false;
    // The frame layout the scaler was built for. The starting format of -1 matches no real pixel
    // format.
    int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1;

    ~Decoder()
    {
        // Each of these calls accepts a null object, so a decoder that startReading gave up
        // halfway is released properly as well.
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

AVAssetReader::AVAssetReader() = default;
AVAssetReader::~AVAssetReader()
{
    // The output holds a plain pointer back to the reader. Clearing it makes an output that
    // outlives its reader return null instead of using a dead object.
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

std::shared_ptr<AVAssetReader> AVAssetReader::assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset,
                                                                   std::shared_ptr<NSError>* error)
{
    auto reader = std::make_shared<AVAssetReader>();
    reader->m_Asset = asset;
    reader->timeRangeStart = kCMTimeZero;
    // Failure does not return null: the caller gets a reader in the failed state, whose error is
    // also written out. On success the caller's error is overwritten with null.
    if (!asset || !IsFileURL(*asset->URL()))
    {
        reader->m_Status = AVAssetReaderStatusFailed;
        reader->m_Error = std::make_shared<NSError>("Cannot Open");
    }
    else if (!asset->Info().opened)
    {
        reader->m_Status = AVAssetReaderStatusFailed;
        reader->m_Error = std::make_shared<NSError>(asset->Info().error.c_str());
    }
    if (error != nullptr)
        *error = reader->m_Error;
    return reader;
}

std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(
    const AVAssetTrack& track, uint32_t pixelFormat)
{
    auto output = std::make_shared<AVAssetReaderTrackOutput>();
    output->m_Track = track;
    output->m_PixelFormat = pixelFormat;
    return output;
}

bool AVAssetReader::canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const
{
    // Takes a single BGRA video output, and only before reading has started or failed.
    return output && !m_Output && m_Status == AVAssetReaderStatusUnknown &&
           output->m_Track.mediaType == AVMediaTypeVideo && output->m_PixelFormat == kCVPixelFormatType_32BGRA;
}

void AVAssetReader::addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output)
{
    // A refused output is dropped without an error; if none was added, startReading reports that.
    if (!canAddOutput(output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

void AVAssetReader::Fail(const std::string& text)
{
    m_Status = AVAssetReaderStatusFailed;
    m_Error = std::make_shared<NSError>(text.c_str());
    // Frees the decoder, so NextSample must return right after a failure: its local reference no
    // longer points to anything.
    m_Decoder.reset();
}

bool AVAssetReader::startReading()
{
    // A reader starts once. If it has already failed, the first error is kept.
    if (m_Status != AVAssetReaderStatusUnknown || !m_Output)
    {
        if (m_Status == AVAssetReaderStatusUnknown)
            Fail("The reader has no output.");
        return false;
    }
    // Built in a local and handed over only when complete, so each early return frees whatever was
    // opened so far.
    auto d = std::make_unique<Decoder>();
    int rc = avformat_open_input(&d->format, MediaLocation(*m_Asset->URL()).c_str(), nullptr, nullptr);
    if (rc < 0 || (rc = avformat_find_stream_info(d->format, nullptr)) < 0)
    {
        Fail("The file could not be opened: " + AvErrorText(rc));
        return false;
    }
    // Undoes the plus one from Probe. The file has been opened afresh, so the index and stream
    // type are checked again.
    const int index = m_Output->m_Track.trackID - 1;
    if (index < 0 || unsigned(index) >= d->format->nb_streams ||
        d->format->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    {
        Fail("The track is not in the file.");
        return false;
    }
    const AVStream* stream = d->format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    d->codec = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (d->codec == nullptr || avcodec_parameters_to_context(d->codec, stream->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, nullptr) < 0)
    {
        Fail("The video track cannot be decoded.");
        return false;
    }
    d->stream = index;
    d->timeBase = stream->time_base;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    m_Decoder = std::move(d);
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::cancelReading()
{
    // A completed or failed reader keeps its status; the decoder is released in every case.
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
    m_Decoder.reset();
}

CMSampleBufferRef AVAssetReader::NextSample()
{
    if (m_Status != AVAssetReaderStatusReading || !m_Decoder)
        return nullptr;
    Decoder& d = *m_Decoder;
    // Without a valid duration the range is open-ended. Otherwise the start is included and the
    // end is not: start 2 with duration 3 yields frames from 2 up to, but not including, 5.
    const double rangeEnd = (timeRangeDuration.flags & kCMTimeFlags_Valid)
                                ? CMTimeGetSeconds(timeRangeStart) + CMTimeGetSeconds(timeRangeDuration)
                                : INFINITY;
    for (;;)
    {
        // Finished frames are collected before more input is sent, as one packet may yield none or
        // several.
        int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0)
        {
            int64_t pts = d.frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = 0;
            // A stream's own timestamps and time base are outside data: a
            // product that does not fit is rescaled to microseconds instead.
            int64_t value = 0;
            CMTime time;
            // Time is pts * num / den: pts 30 in a base of 1001/30000 gives 30030/30000, or 1.001
            // seconds.
            if (d.timeBase.den > 0 && !__builtin_mul_overflow(pts, int64_t(d.timeBase.num), &value))
                time = CMTimeMake(value, d.timeBase.den);
            else
                time = CMTimeMake(av_rescale_q(pts, d.timeBase, AVRational{1, 1000000}), 1000000);
            const double seconds = CMTimeGetSeconds(time);
            // There is no seek to the range's start. Earlier frames are decoded and dropped, since
            // later ones may be built from them.
            if (seconds < CMTimeGetSeconds(timeRangeStart))
            {
                av_frame_unref(d.frame);
                continue;
            }
            if (seconds >= rangeEnd)
            {
                av_frame_unref(d.frame);
                m_Status = AVAssetReaderStatusCompleted;
                m_Decoder.reset();
                return nullptr;
            }
            const int w = d.frame->width, h = d.frame->height;
            // The scaler is kept between frames and rebuilt when a stream changes its size or
            // pixel format midway.
            if (d.scaler == nullptr || w != d.scalerWidth || h != d.scalerHeight || d.frame->format != d.scalerFormat)
            {
                sws_freeContext(d.scaler);
                // Bicubic, as the ffmpeg program converts by default.
                d.scaler = sws_getContext(w, h, AVPixelFormat(d.frame->format), w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                          nullptr, nullptr, nullptr);
                d.scalerWidth = w;
                d.scalerHeight = h;
                d.scalerFormat = d.frame->format;
            }
            CVPixelBufferRef image;
            CVPixelBufferAttributes attributes;
            attributes.pixelFormat = kCVPixelFormatType_32BGRA;
            attributes.width = w;
            attributes.height = h;
            if (d.scaler == nullptr ||
                CVPixelBufferCreate(w, h, kCVPixelFormatType_32BGRA, attributes, &image) != kCVReturnSuccess)
            {
                Fail("The frame cannot be converted.");
                return nullptr;
            }
            // BGRA is one packed plane, so the other entries stay empty. The stride is the image's
            // own, not assumed to be four times the width.
            uint8_t* planes[4] = {image->pixels.data(), nullptr, nullptr, nullptr};
            int strides[4] = {int(image->bytesPerRow), 0, 0, 0};
            sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, h, planes, strides);
            // Released only after scaling, which reads the frame's data.
            av_frame_unref(d.frame);
            auto sample = std::make_shared<CMSampleBuffer>();
            sample->imageBuffer = std::move(image);
            sample->presentationTime = time;
            ++m_FramesRead;
            return sample;
        }
        if (rc == AVERROR_EOF)
        {
            m_Status = AVAssetReaderStatusCompleted;
            m_Decoder.reset();
            return nullptr;
        }
        if (rc != AVERROR(EAGAIN))
        {
            Fail("Decoding failed: " + AvErrorText(rc));
            return nullptr;
        }
        // The decoder asks for input although none is left, so reading ends here instead of
        // looping forever.
        if (d.flushing)
        {
            m_Status = AVAssetReaderStatusCompleted;
            m_Decoder.reset();
            return nullptr;
        }
        rc = av_read_frame(d.format, d.packet);
        if (rc < 0)
        {
            // The decoder may still hold delayed frames, for instance with B-frames. The null
            // packet makes it hand them out before it reports the end.
            d.flushing = true;
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        // Packets of other streams are skipped; rc then still holds the successful read, so the
        // check below passes.
        if (d.packet->stream_index == d.stream)
            rc = avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (rc < 0 && rc != AVERROR(EAGAIN))
        {
            Fail("Decoding failed: " + AvErrorText(rc));
            return nullptr;
        }
    }
}

CMSampleBufferRef AVAssetReaderTrackOutput::copyNextSampleBuffer()
{
    return m_Reader != nullptr ? m_Reader->NextSample() : nullptr;
}

// --------------------------------------------------------- video output

std::shared_ptr<AVPlayerItemVideoOutput> AVPlayerItemVideoOutput::initWithPixelBufferAttributes(uint32_t pixelFormat)
{
    if (pixelFormat != kCVPixelFormatType_32BGRA)
        return nullptr;
    return std::make_shared<AVPlayerItemVideoOutput>();
}

int AVPlayerItemVideoOutput::FramesDecoded() const
{
    // Counts frames taken from the reader, including those passed over on the way to a later time.
    // Restart does not reset it.
    return m_Decoded;
}

bool AVPlayerItemVideoOutput::Restart()
{
    // Everything is dropped first, so a failed restart leaves no picture from the old position.
    m_Reader.reset();
    m_Track.reset();
    m_Current.reset();
    m_Next.reset();
    auto item = m_Item.lock();
    if (!item || !item->asset())
        return false;
    // Empty until the asset has been loaded; a later request then tries again, because m_Reader is
    // still null.
    const std::vector<AVAssetTrack> video = item->asset()->tracksWithMediaType(AVMediaTypeVideo);
    if (video.empty())
        return false;
    // The public reader refuses remote URLs; this one reads whatever the
    // asset opened.
    auto reader = std::make_shared<AVAssetReader>();
    reader->m_Asset = item->asset();
    reader->timeRangeStart = kCMTimeZero;
    auto track = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
    reader->addOutput(track);
    if (!reader->startReading())
        return false;
    // Stored only on success, since copyPixelBufferForItemTime takes a non-null reader as ready
    // for use.
    m_Reader = std::move(reader);
    m_Track = std::move(track);
    return true;
}

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(CMTime itemTime, CMTime* displayTime)
{
    if (m_Item.expired())
        return nullptr;
    // The reader only moves forward, so a time before the current frame means decoding from the
    // beginning again.
    const bool earlier = m_Current && CMTimeCompare(itemTime, m_Current->presentationTime) < 0;
    if ((!m_Reader || earlier) && !Restart())
        return nullptr;
    // Advances until m_Current is the last frame at or before the time and m_Next the first one
    // after it. With frames at 0, 0.04 and 0.08, a request for 0.05 returns 0.04 and keeps 0.08
    // for later.
    while (true)
    {
        if (!m_Next)
        {
            // Once the reader has ended, the last frame stays current for all later times.
            if (m_Reader->status() != AVAssetReaderStatusReading)
                break;
            m_Next = m_Track->copyNextSampleBuffer();
            if (!m_Next)
                break;
            ++m_Decoded;
        }
        if (CMTimeCompare(m_Next->presentationTime, itemTime) > 0)
            break;
        // The move leaves m_Next empty, which makes the next pass fetch another frame.
        m_Current = std::move(m_Next);
    }
    // The time lies before the first frame, or nothing could be decoded.
    if (!m_Current)
        return nullptr;
    if (displayTime != nullptr)
        *displayTime = m_Current->presentationTime;
    return m_Current->imageBuffer;
}

AVAudioSession& AVAudioSession::sharedInstance()
{
    // Created on the first call and shared by all callers from then on.
    static AVAudioSession session;
    return session;
}

bool AVAudioSession::setActive(bool value)
{
    // Counts each activation request, even when the session is already active; deactivating leaves
    // the count alone.
    if (value)
        ++activations;
    active = value;
    return true;
}
