#pragma once

// One movie at a time on an AVPlayer: the asset loads asynchronously,
// readiness, end and errors go to the delegate, and playback goes into a
// view (VideoPlayerView, whose layer is an AVPlayerLayer) or into a texture
// (an asset reader decodes the video track to BGRA sample buffers in step
// with the player's clock; CMVideoSampling hands the current frame out).
// Main thread only.

#include <functional>
#include <memory>

#include "Classes/Zazav/CVTextureCache.h"
#include "platform/avfoundation/AVFoundation.h"
#include "platform/ios/HostScreens.h"

class NSError;
class NSURL;

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() {}
    virtual void onPlayerDidFinishPlayingVideo() {}
    virtual void onPlayerError(const std::shared_ptr<NSError>& error) {}
};

class AVPlayerLayer final : public CALayer
{
public:
    const char* ClassName() const override { return "AVPlayerLayer"; }
    std::shared_ptr<AVPlayer> player;
};

class VideoPlayerView final : public UIView
{
public:
    VideoPlayerView();
    ~VideoPlayerView() override;
    const char* ClassName() const override { return "VideoPlayerView"; }
    static const char* layerClass() { return "AVPlayerLayer"; }
    std::shared_ptr<AVPlayer> player() const;
    void setPlayer(const std::shared_ptr<AVPlayer>& player);
};

class VideoPlayer : public NSObject
{
public:
    VideoPlayer();
    ~VideoPlayer() override;
    const char* ClassName() const override { return "VideoPlayer"; }

    std::shared_ptr<VideoPlayerDelegate> delegate;
    const std::shared_ptr<AVPlayer>& player() const { return _player; }

    bool loadVideo(const std::shared_ptr<NSURL>& url);
    bool readyToPlay() const { return _playerReady; }
    CGSize videoSize() const { return _videoSize; }
    CMTime duration() const { return _duration; }
    float durationSeconds() const;

    bool playToView(const std::shared_ptr<VideoPlayerView>& view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(CMTime time);
    intptr_t curFrameTexture();
    bool setAudioVolume(float volume);
    void unloadPlayer();

    static bool CanPlayToTexture(const std::shared_ptr<NSURL>& url);
    static bool CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize);

    // The process flag set by any player when the audio route changes.
    static bool AudioRouteChanged();
    static void ResetAudioRouteChanged();
    // The reader of texture playback (tests and benchmarks).
    const std::shared_ptr<AVAssetReader>& Reader() const { return _reader; }

protected:
    // What players built on this one change: texture playback of remote
    // movies (none here), the route-change resume, seeking by seconds and
    // after a seek, and what unloading also drops.
    virtual bool prepareRemoteOutput();
    virtual intptr_t remoteFrameTexture() { return 0; }
    virtual void audioRouteChanged();
    virtual bool resumesAfterRouteChange() const { return true; }
    virtual int32_t seekTimescale() const { return 1; }
    virtual void didSeek(CMTime) {}
    virtual void unloadOutputs() {}
    bool isFileAsset() const;
    bool prepareReaderFrom(CMTime start);
    void reportError(const std::shared_ptr<NSError>& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);
    void cleanupCVTextureCache();
    void cleanupAssetReader();

    void prepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys);
    bool _playWithPrepareBlock(const std::function<bool()>& prepare);
    bool prepareReader();
    void becomeReady();
    void onItemStatus(int status);
    void playerItemDidReachEnd();
    void cleanupPlayer();
    void StopObservingItem();

    std::shared_ptr<AVPlayerItem> _playerItem;
    std::shared_ptr<AVPlayer> _player;
    std::shared_ptr<AVAssetReader> _reader;
    std::shared_ptr<AVAssetReaderTrackOutput> _videoOut;
    CMSampleBufferRef _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    CMTime _duration, _curTime, _curFrameTimestamp, _lastFrameTimestamp;
    CGSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    int _statusToken = 0;
    int _currentItemToken = 0;
};
