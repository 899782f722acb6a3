/*
 * Plays movies for scripts through a fixed table of slots. A call with a slot number goes through
 * Get, which makes the slot's object and player on first use, and then acts on that player; the
 * player's callbacks return to the slot object, which handles looping and the finished flag. For a
 * remote movie the player adds a video output to its item and turns the pixel buffer for the
 * current time into a texture when a frame is asked for. Object and player refer to each other, so
 * a slot has to be emptied through Release.
 */
#include "Libraries/Plugins/iOS/CustomVideoPlayer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <string>

#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Classes/Zazav/DisplaySurface.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/DeviceProfile.h"

// ------------------------------------------------------------- player

CustomVideoPlayer::~CustomVideoPlayer()
{
    // Once the base destructor runs, this class's override can no longer be reached, so the output
    // and the GL texture are let go here.
    unloadOutputs();
}

float CustomVideoPlayer::curTimeSeconds() const
{
    // An invalid time would convert to NaN; scripts get 0 instead.
    return (_curTime.flags & kCMTimeFlags_Valid) ? float(CMTimeGetSeconds(_curTime)) : 0.0f;
}

int32_t CustomVideoPlayer::seekTimescale() const
{
    // The current item's duration sets the scale; none without an item.
    if (!_player || !_player->currentItem())
        return 0;
    return _player->currentItem()->duration().timescale;
}

// An asset reader reads forward and cannot jump, so the old one is torn down before a new one is
// made at the seek time. Remote movies need no such step, as their frames are fetched by the
// player's current time.
void CustomVideoPlayer::didSeek(CMTime time)
{
    // A file movie's reader restarts at the seek time.
    if (_playerReady && _reader && isFileAsset())
    {
        cleanupAssetReader();
        prepareReaderFrom(time);
    }
}

// The player item and the player's current item must both be set before this call.
bool CustomVideoPlayer::prepareRemoteOutput()
{
    // The BGRA layout has to match the GL_BGRA_EXT uploads in remoteFrameTexture.
    videoOutput = AVPlayerItemVideoOutput::initWithPixelBufferAttributes(kCVPixelFormatType_32BGRA);
    const std::shared_ptr<AVURLAsset>& asset = _playerItem->asset();
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    // Without a video track _videoSize keeps the value it had.
    if (!video.empty())
        _videoSize = video[0].naturalSize;
    std::printf("\nprepareReader %d %d", int(_videoSize.width), int(_videoSize.height));
    _duration = asset->duration();
    const std::vector<AVAssetTrack> audio = asset->tracksWithMediaType(AVMediaTypeAudio);
    if (!audio.empty())
    {
        // The mix sets full volume from time zero, and it names the first audio track alone.
        auto mix = std::make_shared<AVAudioMix>();
        AVAudioMixInputParameters parameters;
        parameters.trackID = audio[0].trackID;
        parameters.volume = 1.0f;
        parameters.time = kCMTimeZero;
        mix->inputParameters.push_back(parameters);
        _player->currentItem()->audioMix = mix;
    }
    _player->currentItem()->addOutput(videoOutput);
    return true;
}

intptr_t CustomVideoPlayer::remoteFrameTexture()
{
    // An unchanged time answers the last texture, as file movies do (on
    // Metal and ES 3 that is the cache's, not the own ES 2 texture).
    intptr_t answer = _videoSampling.cvTextureCacheTexture
                          ? GetTextureFromCVTextureCache(_videoSampling.cvTextureCacheTexture)
                          : intptr_t(_videoTexture);
    const CMTime now = _player ? _player->currentTime() : kCMTimeZero;
    if (CMTimeCompare(now, _curTime) == 0 || !videoOutput)
        return answer;
    // The time is stored before the buffer is fetched. If no buffer comes for it, the former
    // texture is returned, and no new fetch happens until the clock moves.
    _curTime = now;

    const CVPixelBufferRef buffer = videoOutput->copyPixelBufferForItemTime(now, nullptr);
    if (!buffer || buffer->pixels.empty())
        return answer;
    const int width = buffer->width, height = buffer->height;
    const int api = ZazavSelectedRenderingAPI();
    if (api == apiMetal || api == apiOpenGLES3)
    {
        // Our hold on the old texture goes before the flush, since a flush can only recycle
        // textures that nobody holds any more.
        _videoSampling.cvTextureCacheTexture.reset();
        FlushTextureCache(_videoSampling.cvTextureCache);
        _videoSampling.cvTextureCacheTexture =
            CreateTextureFromImage(_videoSampling.cvTextureCache, buffer, width, height);
        if (_videoSampling.cvTextureCacheTexture)
            answer = GetTextureFromCVTextureCache(_videoSampling.cvTextureCacheTexture);
    }
    else if (api == apiOpenGLES2)
    {
        // Made once and refilled by later frames; name 0 means there is none yet. ES 2 samples
        // sizes that are not powers of two only with clamped edges and a filter without mipmaps,
        // so these four parameters are needed for ordinary movie sizes.
        if (_videoTexture == 0)
        {
            GLuint name = 0;
            glGenTextures(1, &name);
            _videoTexture = name;
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, _videoTexture);
        const uint8_t* rows = buffer->pixels.data();
        // Core ES 2 cannot be told a row length, so padded rows go up one by one into storage
        // allocated first with a null pointer. A width of 100 needs 400 bytes a row: a buffer with
        // 400 goes up in one call, one with 448 takes the loop, which steps over 48 spare bytes
        // each time.
        if (buffer->bytesPerRow == size_t(width) * 4)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, rows);
        else
        {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
            for (int y = 0; y < height; ++y, rows += buffer->bytesPerRow)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE, rows);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        answer = _videoTexture;
    }
    return answer;
}

// Both handles are cleared once released, so a second call finds nothing to do. Deleting the
// texture needs the GL context that owns it to be current.
void CustomVideoPlayer::unloadOutputs()
{
    if (videoOutput)
    {
        if (_playerItem)
            _playerItem->removeOutput(videoOutput);
        videoOutput.reset();
    }
    if (_videoTexture != 0)
    {
        const GLuint name = _videoTexture;
        glDeleteTextures(1, &name);
        _videoTexture = 0;
    }
}

// -------------------------------------------------------- slot object

bool CustomVideoPlayerInterface::loadVideo(const std::shared_ptr<NSURL>& url)
{
    m_bFinish = false;
    return player->loadVideo(url);
}

// Starts texture playback only; with a view attached it returns at once. A call made before the
// player is ready is not remembered here, and onPlayerReady does not start playback, so the script
// has to ask again.
void CustomVideoPlayerInterface::playVideo()
{
    if (view)
        return;
    if (player->readyToPlay())
        play();
}

void CustomVideoPlayerInterface::play()
{
    m_bFinish = false;
    if (view)
        player->playToView(view);
    else
        player->playToTexture();
}

void CustomVideoPlayerInterface::unload()
{
    view.reset();
    player->unloadPlayer();
}

void CustomVideoPlayerInterface::onPlayerReady()
{
    if (view && !player->isPlaying())
        resizeView();
}

// bLoop is read when the movie ends, so a change made during playback still counts for this round.
// A looping movie starts over and does not set the finished flag.
void CustomVideoPlayerInterface::onPlayerDidFinishPlayingVideo()
{
    if (bLoop)
    {
        player->seekTo(0.0f);
        play();
    }
    else
        m_bFinish = true;
}

// ------------------------------------------------------------ slots

namespace
{
// Both fields change together: _VideoPlayerCreate and Get fill them, Release clears them.
struct Slot
{
    bool used = false;
    std::shared_ptr<CustomVideoPlayerInterface> object;
};
std::array<Slot, videoplugin::kSlotCount> g_Slots;

// This also turns away the -1 that _VideoPlayerCreate answers when all slots are taken.
bool InRange(int slot)
{
    return slot >= 0 && slot < videoplugin::kSlotCount;
}

std::shared_ptr<CustomVideoPlayerInterface> MakeSlotObject()
{
    auto object = std::make_shared<CustomVideoPlayerInterface>();
    object->player = std::make_shared<CustomVideoPlayer>();
    object->player->delegate = object;
    return object;
}

// Get-or-create: every entry point but create and release.
CustomVideoPlayerInterface* Get(int slot)
{
    if (!InRange(slot))
        return nullptr;
    Slot& s = g_Slots[size_t(slot)];
    if (!s.object)
    {
        s.object = MakeSlotObject();
        // Without this mark _VideoPlayerCreate could give the same slot to another caller and
        // replace its object.
        s.used = true;
    }
    return s.object.get();
}

void Release(Slot& s)
{
    if (s.object)
    {
        s.object->player->unloadPlayer();
        // The player holds its slot object as delegate: break the cycle.
        s.object->player->delegate.reset();
        s.object->player.reset();
        s.object.reset();
    }
    s.used = false;
}
} // namespace

namespace videoplugin
{
// A null path counts as empty and so names the "Data/Raw/" folder itself; "a.mp4" gives the bundle
// path followed by "/Data/Raw/a.mp4".
std::shared_ptr<NSURL> URLForPath(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    if (text.find("://") != std::string::npos)
        return std::make_shared<NSURL>(text);
    return FileURLWithPath(NSBundle::mainBundle()->bundlePath() + "/Data/Raw/" + text);
}

// Unlike Get, this makes no object for an empty slot.
std::shared_ptr<CustomVideoPlayerInterface> SlotObject(int slot)
{
    return InRange(slot) ? g_Slots[size_t(slot)].object : nullptr;
}

void ReleaseAllSlots()
{
    for (Slot& s : g_Slots)
        Release(s);
}
} // namespace videoplugin

extern "C" {
// Takes the lowest free slot: with 0 and 1 in use and 2 free it answers 2. Slots filled through
// Get count as used.
int32_t _VideoPlayerCreate(void)
{
    for (int i = 0; i < videoplugin::kSlotCount; ++i)
    {
        Slot& s = g_Slots[size_t(i)];
        if (s.used)
            continue;
        s.object = MakeSlotObject();
        s.object->bLoop = false;
        s.used = true;
        return i;
    }
    return -1;
}

// Goes around Get, so that releasing an empty slot does not first create an object.
void _VideoPlayerRelease(int32_t slot)
{
    if (InRange(slot))
        Release(g_Slots[size_t(slot)]);
}

void _VideoPlayerLoad(int32_t slot, const char* path)
{
    CustomVideoPlayerInterface* s = Get(slot);
    if (s == nullptr)
        return;
    // A running movie is unloaded first, which also drops the view; otherwise the player's own
    // loadVideo takes over directly.
    if (s->player->isPlaying())
        s->unload();
    s->m_bFinish = false;
    s->loadVideo(videoplugin::URLForPath(path));
}

void _VideoPlayerPlay(int32_t slot)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
    {
        s->m_bFinish = false;
        s->playVideo();
    }
}

void _VideoPlayerSetLoop(int32_t slot, bool loop)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
        s->bLoop = loop;
}

void _VideoPlayerSetVolume(int32_t slot, float volume)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
        s->player->setAudioVolume(volume);
}

void _VideoPlayerPause(int32_t slot)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
        s->player->pause();
}

void _VideoPlayerResume(int32_t slot)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
        s->player->resume();
}

void _VideoPlayerRewind(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    if (s != nullptr && s->player)
        s->player->rewind();
}

// The answer is true for any path, as CanPlayToTexture does not look at the URL.
bool _VideoPlayerCanPlayToTexture(const char* path)
{
    return CustomVideoPlayer::CanPlayToTexture(videoplugin::URLForPath(path));
}

// Queries go through Get as well, so asking about an empty slot fills it and takes it away from
// _VideoPlayerCreate.
bool _VideoPlayerIsReady(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    return s != nullptr && s->player->readyToPlay();
}

float _VideoPlayerGetDuration(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    return s != nullptr ? s->player->durationSeconds() : 0.0f;
}

// Either pointer may be null. A slot out of range gives 0 by 0, and fractions of a size are cut
// off.
void _VideoPlayerGetVideoSize(int32_t slot, int32_t* width, int32_t* height)
{
    CustomVideoPlayerInterface* s = Get(slot);
    const CGSize size = s != nullptr ? s->player->videoSize() : CGSize{};
    if (width != nullptr)
        *width = int32_t(size.width);
    if (height != nullptr)
        *height = int32_t(size.height);
}

void _VideoPlayerSetTextureId(int32_t slot, int32_t id)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
        s->player->setTextureID(id);
}

int64_t _VideoPlayerGetFrameTexture(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    return s != nullptr ? int64_t(s->player->curFrameTexture()) : 0;
}

void _VideoPlayerSeekTo(int32_t slot, float seconds)
{
    if (CustomVideoPlayerInterface* s = Get(slot))
        s->player->seekTo(seconds);
}

float _VideoPlayerGetCurrentTime(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    return s != nullptr ? s->player->curTimeSeconds() : 0.0f;
}

bool _VideoPlayerIsPlaying(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    return s != nullptr && s->player && s->player->isPlaying();
}

// The slot stays in use and keeps its object and loop setting for the next load; only a release
// frees it.
void _VideoPlayerUnload(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    if (s != nullptr && s->player)
        s->unload();
}

// Stays true until the next load or play; a seek through _VideoPlayerSeekTo does not itself touch
// the flag.
bool _VideoPlayerIsFinished(int32_t slot)
{
    CustomVideoPlayerInterface* s = Get(slot);
    return s != nullptr && s->player && s->m_bFinish;
}
}
