/*
 * Loads a movie asynchronously and plays it into a view or, frame by frame, into a texture.
 * Loading leads through prepareAsset to an item and a player, whose two observers together decide
 * readiness; until then the play calls return false. For textures an asset reader decodes the file
 * alongside the player, and curFrameTexture, polled by the caller, pulls samples until they catch
 * up with the player's clock. Results and errors go to the delegate. Callbacks hold the player
 * weakly, so it must be owned by a shared_ptr and may be destroyed while a load is pending.
 */
#include "Classes/Zazav/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "platform/ios/LocalNotifications.h"
#include "platform/ios/NotificationCenter.h"

namespace
{
// One flag for all players: a route change seen by one is visible to the others, and the first
// polled player that resumes after route changes clears it for everyone.
bool g_AudioRouteChanged = false;

const char* Text(const std::shared_ptr<NSString>& text)
{
    return text ? text->UTF8String() : "(null)";
}
} // namespace

// ---------------------------------------------------------------- view

VideoPlayerView::VideoPlayerView()
{
    // player and setPlayer cast this layer statically to AVPlayerLayer, so no other kind of layer
    // may be put in its place.
    layer = std::make_shared<AVPlayerLayer>();
}

VideoPlayerView::~VideoPlayerView()
{
    // The layer is shared and may outlive the view; clearing it here keeps it from holding the
    // player any longer.
    setPlayer(nullptr);
}

std::shared_ptr<AVPlayer> VideoPlayerView::player() const
{
    return std::static_pointer_cast<AVPlayerLayer>(layer)->player;
}

void VideoPlayerView::setPlayer(const std::shared_ptr<AVPlayer>& value)
{
    std::static_pointer_cast<AVPlayerLayer>(layer)->player = value;
}

// -------------------------------------------------------------- player

VideoPlayer::VideoPlayer()
{
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
}

VideoPlayer::~VideoPlayer()
{
    // The texture and its sample go first, then the reader they came from, then the player with
    // its observers. unloadPlayer keeps the same order.
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
}

bool VideoPlayer::AudioRouteChanged()
{
    return g_AudioRouteChanged;
}

void VideoPlayer::ResetAudioRouteChanged()
{
    g_AudioRouteChanged = false;
}

float VideoPlayer::durationSeconds() const
{
    // A duration without the valid flag gives 0 instead of a number computed from meaningless
    // fields.
    return (_duration.flags & kCMTimeFlags_Valid) ? float(CMTimeGetSeconds(_duration)) : 0.0f;
}

// True means only that loading has begun. Whether the movie can be played is learned later, from
// onPlayerReady or onPlayerError.
bool VideoPlayer::loadVideo(const std::shared_ptr<NSURL>& url)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // The weak reference lets the player go away while the asset loads; the completion then finds
    // nothing to lock and does nothing. The asset itself is kept alive by the block.
    std::weak_ptr<VideoPlayer> weak = std::static_pointer_cast<VideoPlayer>(shared_from_this());
    asset->loadValuesAsynchronouslyForKeys(keys, [weak, asset, keys] {
        if (auto self = weak.lock())
            self->prepareAsset(asset, keys);
    });
    return true;
}

// Must run while _playerItem still points at the observed item, because the token belongs to that
// item. Without an item it does nothing.
void VideoPlayer::StopObservingItem()
{
    if (!_playerItem)
        return;
    _playerItem->removeStatusObserver(_statusToken);
    _statusToken = 0;
    NSNotificationCenter::defaultCenter().removeObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
}

void VideoPlayer::prepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    // A single failed key ends the preparation with one error; an item from an earlier load is
    // left as it was.
    for (const std::string& key : keys)
    {
        std::shared_ptr<NSError> error;
        if (asset->statusOfValueForKey(key, &error) == AVKeyValueStatusFailed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->playable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    // The old item's observers come off before the pointer is replaced, or its status and end
    // notifications would keep arriving for a movie that is no longer current.
    StopObservingItem();
    _playerItem.reset();

    _playerItem = AVPlayerItem::playerItemWithAsset(asset);
    std::weak_ptr<VideoPlayer> weak = std::static_pointer_cast<VideoPlayer>(shared_from_this());
    _statusToken = _playerItem->addStatusObserver(
        [weak](int status) {
            if (auto self = weak.lock())
                self->onItemStatus(status);
        },
        true);
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(),
        [weak](const NSNotification&) {
            if (auto self = weak.lock())
                self->playerItemDidReachEnd();
        },
        AVPlayerItemDidPlayToEndTimeNotification, _playerItem);

    // The player, its current-item observer and the route observer are made once and reused by
    // later loads; only the item and its observers change each time.
    if (!_player)
    {
        _player = AVPlayer::playerWithPlayerItem(_playerItem);
        _currentItemToken = _player->addCurrentItemObserver(
            [weak](const std::shared_ptr<AVPlayerItem>& item) {
                // An empty item says that the player has nothing to play, so it does not count
                // towards readiness.
                auto self = weak.lock();
                if (!self || !item)
                    return;
                self->_itemReady = true;
                if (self->_assetReady)
                    self->becomeReady();
            },
            true);
        _player->allowsExternalPlayback = false;
        AVAudioSession::sharedInstance().setActive(true);
        NSNotificationCenter::defaultCenter().addObserver(
            shared_from_this(),
            [weak](const NSNotification&) {
                if (auto self = weak.lock())
                    self->audioRouteChanged();
            },
            AVAudioSessionRouteChangeNotification);
    }
    // A player kept from an earlier load gets the new item here. One just created already has it
    // and is only sent to the start.
    if (_player->currentItem() != _playerItem)
        _player->replaceCurrentItemWithPlayerItem(_playerItem);
    else
        _player->seekToTime(kCMTimeZero);
}

// One half of readiness: the item's own status. The other half is the player reporting a current
// item, and whichever arrives second calls becomeReady, so their order does not matter.
void VideoPlayer::onItemStatus(int status)
{
    if (status == AVPlayerItemStatusReadyToPlay)
    {
        const std::vector<AVAssetTrack> video = _playerItem->asset()->tracksWithMediaType(AVMediaTypeVideo);
        // The size of the first video track stands until a decoded frame replaces it in
        // curFrameTexture.
        if (!video.empty())
            _videoSize = video[0].naturalSize;
        _duration = _playerItem->duration();
        _assetReady = true;
        if (_itemReady)
            becomeReady();
    }
    else if (status == AVPlayerItemStatusFailed)
        reportError(_playerItem->error(), "prepareAsset");
}

void VideoPlayer::becomeReady()
{
    _playerReady = true;
    if (delegate)
        delegate->onPlayerReady();
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (delegate)
        delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::audioRouteChanged()
{
    g_AudioRouteChanged = true;
}

// The common start of all three play calls. The prepare step runs before the clock starts, and
// when it returns false nothing plays; an empty function means no preparation.
bool VideoPlayer::_playWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!_playerReady)
        return false;
    if (prepare && !prepare())
        return false;
    // Both frame times restart at zero so that timestamps of an earlier run do not hold back the
    // new reader's frames.
    _lastFrameTimestamp = _curFrameTimestamp = kCMTimeZero;
    _player->play();
    return true;
}

bool VideoPlayer::playToView(const std::shared_ptr<VideoPlayerView>& view)
{
    return _playWithPrepareBlock([this, view] {
        if (view)
            view->setPlayer(_player);
        return true;
    });
}

bool VideoPlayer::playToTexture()
{
    return _playWithPrepareBlock([this] { return prepareReader(); });
}

bool VideoPlayer::playVideoPlayer()
{
    return _playWithPrepareBlock(nullptr);
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player && _player->rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (_playerReady && _player->rate() != 0.0f)
        _player->pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->rate() == 0.0f)
        _player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(kCMTimeZero);
}

void VideoPlayer::seekTo(float seconds)
{
    // With the timescale of 1 answered here the target can only be a whole number of seconds; a
    // derived player gets finer seeks by answering a larger timescale.
    seekToTimestamp(CMTimeMakeWithSecondsTruncated(seconds, seekTimescale()));
}

void VideoPlayer::seekToTimestamp(CMTime time)
{
    if (_player)
        _player->seekToTime(time);
    didSeek(time);
    // curFrameTexture now reads on until a sample lies past the target, and takes only a sample
    // later than the target as a new frame.
    _lastFrameTimestamp = _curFrameTimestamp = time;
}

bool VideoPlayer::isFileAsset() const
{
    return _playerItem && _playerItem->asset() && IsFileURL(*_playerItem->asset()->URL());
}

bool VideoPlayer::prepareRemoteOutput()
{
    // Remote movies have no asset reader here, so playToTexture fails unless a derived player
    // overrides this.
    reportErrorWithString("non-file url. no video to texture.", "prepareReader");
    return false;
}

bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    // A reader from an earlier run is cancelled first, since each run to a texture starts with a
    // new one.
    cleanupAssetReader();
    if (!isFileAsset())
    {
        if (!prepareRemoteOutput())
            return false;
    }
    else if (!prepareReaderFrom(kCMTimeZero))
        return false;
    // Uninit comes before init, so the sampling state starts fresh and no texture of the previous
    // reader remains.
    cleanupCVTextureCache();
    VideoSamplingInit(&_videoSampling);
    return true;
}

// Needs a ready item, because the time range uses the _duration that onItemStatus stored.
bool VideoPlayer::prepareReaderFrom(CMTime start)
{
    const std::shared_ptr<AVURLAsset>& asset = _playerItem->asset();
    std::shared_ptr<NSError> error;
    _reader = AVAssetReader::assetReaderWithAsset(asset, &error);
    if (error)
        reportError(error, "prepareReader");
    _reader->timeRangeStart = start;
    _reader->timeRangeDuration = _duration;

    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (!video.empty())
    {
        _videoOut = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
        // Lets the reader hand out its own buffers without copying each frame; they must therefore
        // be treated as read-only.
        _videoOut->alwaysCopiesSampleData = false;
    }
    if (!_reader->canAddOutput(_videoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->addOutput(_videoOut);
    if (!_reader->startReading())
    {
        reportError(_reader->error(), "prepareReader");
        return false;
    }
    return true;
}

// Returns 0 when there is no reader or the samples have run out, otherwise the newest texture.
// Calling it again within the same clock time costs no decoding.
intptr_t VideoPlayer::curFrameTexture()
{
    if (_playerItem && !isFileAsset())
        return remoteFrameTexture();
    if (!_reader)
        return 0;
    const intptr_t current = VideoSamplingCurrentTexture(&_videoSampling);
    const CMTime now = _player ? _player->currentTime() : kCMTimeZero;

    // After a route change playback is kept going; once the player runs
    // again the flag has done its job, so a later pause by a script holds.
    if (g_AudioRouteChanged && _player && resumesAfterRouteChange())
    {
        if (_player->rate() == 0.0f)
            _player->setRate(1.0f);
        g_AudioRouteChanged = false;
    }

    // With the clock unmoved, as in a pause, or the reader no longer reading, the last texture
    // stays on show.
    if (CMTimeCompare(now, _curTime) == 0 || _reader->status() != AVAssetReaderStatusReading)
        return current;

    _curTime = now;
    // Reads up to the first sample later than the clock, dropping those before it. At 0.10 s with
    // samples at 0, 0.04, 0.08 and 0.12 s it stops at 0.12; a call at 0.11 s then breaks at once
    // and keeps that texture.
    while (_reader->status() == AVAssetReaderStatusReading)
    {
        if (CMTimeCompare(_curFrameTimestamp, _curTime) > 0)
            break;
        // The previous sample is let go before the next is asked for, so two are not held at once.
        _cmSampleBuffer.reset();
        _cmSampleBuffer = _videoOut->copyNextSampleBuffer();
        if (!_cmSampleBuffer)
        {
            cleanupCVTextureCache();
            return 0;
        }
        _curFrameTimestamp = CMSampleBufferGetPresentationTimeStamp(_cmSampleBuffer);
    }
    // Only a sample later than the one last shown is turned into a texture.
    if (CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) < 0)
    {
        _lastFrameTimestamp = _curFrameTimestamp;
        int w = 0, h = 0;
        const intptr_t texture = VideoSamplingSampleBuffer(&_videoSampling, _cmSampleBuffer, &w, &h);
        _videoSize = CGSize{double(w), double(h)};
        return texture;
    }
    return current;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    // The new mix replaces the item's earlier one whole, with an entry for each audio track. It
    // belongs to the item, so a movie loaded later starts without it.
    auto mix = std::make_shared<AVAudioMix>();
    for (const AVAssetTrack& track : _playerItem->asset()->tracksWithMediaType(AVMediaTypeAudio))
    {
        AVAudioMixInputParameters parameters;
        parameters.trackID = track.trackID;
        parameters.volume = volume;
        parameters.time = kCMTimeZero;
        mix->inputParameters.push_back(parameters);
    }
    _playerItem->audioMix = mix;
    return true;
}

void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    // The hook for what a derived player holds besides. Clearing the readiness flags afterwards
    // makes the play calls return false until another load completes.
    unloadOutputs();
    _videoSize = CGSize{};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
    _itemReady = _assetReady = _playerReady = false;
}

bool VideoPlayer::CanPlayToTexture(const std::shared_ptr<NSURL>& url)
{
    return url && IsFileURL(*url);
}

// True when video and screen have the same aspect ratio, within less than a pixel. A 200x100 video
// on a 400x200 screen gives 200 and 100 again, so true; on 300x200 the width becomes 266.7,
// rounded up to 267, so false. A zero-sized video gives NaN and therefore false.
bool VideoPlayer::CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize)
{
    const float w = float(videoSize.width), h = float(videoSize.height);
    const float a = w / h;
    const float s = float(screenSize.width) / float(screenSize.height);
    return w == std::ceil(w * a / s) && h == std::ceil(h * a / s);
}

void VideoPlayer::reportError(const std::shared_ptr<NSError>& error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error ? Text(error->localizedDescription()) : "(null)");
    // The host's errors carry no failure reason.
    std::printf("%s\n", "(null)");
    if (delegate)
        delegate->onPlayerError(error);
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text);
    // These errors have no NSError behind them, so a delegate must accept null.
    if (delegate)
        delegate->onPlayerError(nullptr);
}

void VideoPlayer::cleanupCVTextureCache()
{
    _cmSampleBuffer.reset();
    VideoSamplingUninit(&_videoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (_reader)
        _reader->cancelReading();
    _reader.reset();
    _videoOut.reset();
}

void VideoPlayer::cleanupPlayer()
{
    if (_player)
    {
        // Removal goes by the raw pointer, so it also works from the destructor, where
        // shared_from_this cannot be used.
        NSNotificationCenter::defaultCenter().removeObserver(this, AVAudioSessionRouteChangeNotification);
        if (_player->currentItem())
            _player->currentItem()->removeStatusObserver(_statusToken);
        _player->removeCurrentItemObserver(_currentItemToken);
        // A view given this player may still share it, so dropping our pointer alone would not
        // stop the playback.
        _player->pause();
        _player.reset();
    }
    if (_playerItem)
    {
        NSNotificationCenter::defaultCenter().removeObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        _playerItem.reset();
    }
}
