#pragma once

// AVFoundation stand-in over libavformat/libavcodec/libswscale. URLs are
// NSURL texts: "file://" + path names a file, anything else is handed to
// libavformat as it stands. Main thread only, except the asset's load,
// which runs on a worker and completes on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/corevideo/CoreVideo.h"
#include "platform/ios/CGGeometry.h"
#include "platform/ios/HostObjects.h"

class NSError;
class NSURL;

// A file URL of `path` ("file://" + path).
std::shared_ptr<NSURL> FileURLWithPath(const std::string& path);
bool IsFileURL(const NSURL& url);
// The path of a file URL (empty for other URLs).
std::string FileURLPath(const NSURL& url);

enum AVKeyValueStatus
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
};

struct AVAssetTrack
{
    int32_t trackID = 0;
    std::string mediaType; // "vide" or "soun"
    CGSize naturalSize;
};

// What probing a media file found.
struct AVMediaInfo
{
    bool opened = false;
    bool playable = false;
    std::string error;
    CMTime duration;
    std::vector<AVAssetTrack> tracks;
};

class AVURLAsset final : public NSObject
{
public:
    const char* ClassName() const override { return "AVURLAsset"; }
    // None for a null or empty URL.
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::shared_ptr<NSURL>& url);

    const std::shared_ptr<NSURL>& URL() const { return m_URL; }
    // Probes the media on a worker thread; `handler` runs on the main
    // queue afterwards. Only "tracks" and "playable" are known keys.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> handler);
    AVKeyValueStatus statusOfValueForKey(const std::string& key, std::shared_ptr<NSError>* error) const;
    bool playable() const { return m_Info.playable; }
    CMTime duration() const { return m_Info.duration; }
    std::vector<AVAssetTrack> tracksWithMediaType(const std::string& type) const;
    // Probes now if nothing was loaded yet (items and readers need it).
    const AVMediaInfo& Info();

private:
    std::shared_ptr<NSURL> m_URL;
    AVMediaInfo m_Info;
    bool m_Loaded = false;
};

extern const char* const AVMediaTypeVideo;
extern const char* const AVMediaTypeAudio;
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;
extern const char* const AVAudioSessionRouteChangeNotification;

struct AVAudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    CMTime time;
};

struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

class AVPlayerItemVideoOutput;

class AVPlayerItem final : public NSObject
{
public:
    const char* ClassName() const override { return "AVPlayerItem"; }
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset);

    const std::shared_ptr<AVURLAsset>& asset() const { return m_Asset; }
    int status() const { return m_Status; }
    const std::shared_ptr<NSError>& error() const { return m_Error; }
    CMTime duration() const { return m_Status == AVPlayerItemStatusReadyToPlay ? m_Asset->duration() : CMTime{}; }
    std::shared_ptr<AVAudioMix> audioMix;

    // Key-value observation of "status" (the new status); initial
    // delivery when asked. Returns a token for removal.
    int addStatusObserver(std::function<void(int status)> observer, bool initial);
    void removeStatusObserver(int token);
    size_t StatusObserverCount() const { return m_StatusObservers.size(); }

    // Video outputs pulling frames of this item (remote movies).
    void addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    void removeOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    const std::vector<std::shared_ptr<AVPlayerItemVideoOutput>>& outputs() const { return m_Outputs; }

private:
    friend class AVPlayer;
    // Attached to a player: the status settles on the next main-queue pass.
    void ScheduleStatus();
    void SetStatus(int status);

    std::shared_ptr<AVURLAsset> m_Asset;
    int m_Status = AVPlayerItemStatusUnknown;
    std::shared_ptr<NSError> m_Error;
    std::vector<std::pair<int, std::function<void(int)>>> m_StatusObservers;
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> m_Outputs;
    int m_NextToken = 1;
    bool m_Scheduled = false;
};

// Time is media time: base + (host now - start) x rate, clamped to the
// item's duration; reaching the end posts the item's end notification.
class AVPlayer final : public NSObject
{
public:
    const char* ClassName() const override { return "AVPlayer"; }
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);

    const std::shared_ptr<AVPlayerItem>& currentItem() const { return m_Item; }
    void replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    float rate() const { return m_Rate; }
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    CMTime currentTime() const;
    void seekToTime(CMTime time);
    bool allowsExternalPlayback = true;

    int addCurrentItemObserver(std::function<void(const std::shared_ptr<AVPlayerItem>&)> observer, bool initial);
    void removeCurrentItemObserver(int token);
    size_t CurrentItemObserverCount() const { return m_ItemObservers.size(); }

    // Every seek's target in seconds, for tests.
    std::vector<double> seeks;

private:
    double MediaSeconds() const;
    void ScheduleEnd();

    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    double m_Base = 0.0;  // media seconds at m_Start
    double m_Start = 0.0; // host seconds
    uint64_t m_EndGeneration = 0;
    std::vector<std::pair<int, std::function<void(const std::shared_ptr<AVPlayerItem>&)>>> m_ItemObservers;
    int m_NextToken = 1;
};

class AVAssetReader;

// Decodes the first video track into BGRA pixel buffers.
class AVAssetReaderTrackOutput final : public NSObject
{
public:
    const char* ClassName() const override { return "AVAssetReaderTrackOutput"; }
    // Only the pixel format kCVPixelFormatType_32BGRA is served.
    static std::shared_ptr<AVAssetReaderTrackOutput> assetReaderTrackOutputWithTrack(const AVAssetTrack& track,
                                                                                     uint32_t pixelFormat);
    bool alwaysCopiesSampleData = true;
    // The next frame, or none at the end, on an error, or when the reader
    // is not reading (the reader's status then says which).
    CMSampleBufferRef copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetTrack m_Track;
    uint32_t m_PixelFormat = 0;
    AVAssetReader* m_Reader = nullptr;
};

enum AVAssetReaderStatus
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader final : public NSObject
{
public:
    const char* ClassName() const override { return "AVAssetReader"; }
    AVAssetReader();
    ~AVAssetReader() override;
    // A reader, with *error set (and the reader still made) when the asset
    // cannot be opened.
    static std::shared_ptr<AVAssetReader> assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset,
                                                               std::shared_ptr<NSError>* error);
    CMTime timeRangeStart, timeRangeDuration;
    bool canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const;
    void addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output);
    bool startReading();
    void cancelReading();
    int status() const { return m_Status; }
    const std::shared_ptr<NSError>& error() const { return m_Error; }
    // Frames decoded so far (tests and benchmarks).
    int FramesRead() const { return m_FramesRead; }

private:
    friend class AVAssetReaderTrackOutput;
    friend class AVPlayerItemVideoOutput;
    CMSampleBufferRef NextSample();
    void Fail(const std::string& text);

    struct Decoder;
    std::unique_ptr<Decoder> m_Decoder;
    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVAssetReaderTrackOutput> m_Output;
    int m_Status = AVAssetReaderStatusUnknown;
    std::shared_ptr<NSError> m_Error;
    int m_FramesRead = 0;
};

// Pixel buffers of an item's video at an item time, for any URL the item's
// asset opens (remote movies included). Frames are decoded forward from
// the start; asking for an earlier time than the last answer starts over.
class AVPlayerItemVideoOutput final : public NSObject
{
public:
    const char* ClassName() const override { return "AVPlayerItemVideoOutput"; }
    // Only kCVPixelFormatType_32BGRA is served; other formats give no output.
    static std::shared_ptr<AVPlayerItemVideoOutput> initWithPixelBufferAttributes(uint32_t pixelFormat);
    // The frame shown at `itemTime` (the last one at or before it), or none
    // when the output is on no item, the item has no video or decoding
    // fails. `displayTime`, when given, gets the frame's presentation time.
    CVPixelBufferRef copyPixelBufferForItemTime(CMTime itemTime, CMTime* displayTime);
    // Frames decoded so far (tests and benchmarks).
    int FramesDecoded() const;

private:
    friend class AVPlayerItem;
    bool Restart();

    std::weak_ptr<AVPlayerItem> m_Item;
    std::shared_ptr<AVAssetReader> m_Reader;
    std::shared_ptr<AVAssetReaderTrackOutput> m_Track;
    CMSampleBufferRef m_Current; // the last frame answered
    CMSampleBufferRef m_Next;    // decoded, not yet due
    int m_Decoded = 0;
};

// The shared audio session: activations counted (tests).
struct AVAudioSession
{
    static AVAudioSession& sharedInstance();
    bool setActive(bool active);
    int activations = 0;
    bool active = false;
};
