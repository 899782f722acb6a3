#pragma once

// The plug-in's movie players: eight numbered slots, each a slot object
// (CustomVideoPlayerInterface) with its player (CustomVideoPlayer), driven
// by scripts through the _VideoPlayer* entry points (PluginEntryPoints.h).
// Local files decode with an asset reader in step with the player's clock;
// remote movies take their frames from a video output on the player item.
// Frames reach scripts as a native texture handle. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "Classes/Zazav/VideoPlayer.h"

using CustomVideoPlayerDelegate = VideoPlayerDelegate;
using CustomVideoPlayerView = VideoPlayerView;

class CustomVideoPlayer final : public VideoPlayer
{
public:
    ~CustomVideoPlayer() override;
    const char* ClassName() const override { return "CustomVideoPlayer"; }

    float curTimeSeconds() const;
    void setTextureID(int64_t id) { _textureID = id; }
    int64_t textureID() const { return _textureID; }
    // Own GL texture of remote movies on OpenGL ES 2 (0 when none).
    uint32_t videoTexture() const { return _videoTexture; }
    const std::shared_ptr<AVPlayerItemVideoOutput>& VideoOutput() const { return videoOutput; }

    static bool CanPlayToTexture(const std::shared_ptr<NSURL>&) { return true; }

protected:
    bool prepareRemoteOutput() override;
    intptr_t remoteFrameTexture() override;
    void audioRouteChanged() override {}
    bool resumesAfterRouteChange() const override { return false; }
    int32_t seekTimescale() const override;
    void didSeek(CMTime time) override;
    void unloadOutputs() override;

private:
    std::shared_ptr<AVPlayerItemVideoOutput> videoOutput;
    uint32_t _videoTexture = 0;
    int64_t _textureID = 0;
};

class CustomVideoPlayerInterface final : public NSObject, public CustomVideoPlayerDelegate
{
public:
    const char* ClassName() const override { return "CustomVideoPlayerInterface"; }

    std::shared_ptr<CustomVideoPlayer> player;
    std::shared_ptr<CustomVideoPlayerView> view; // no entry point attaches one
    double margin[4] = {0, 0, 0, 0};
    bool bLoop = false;
    bool m_bFinish = false;

    bool loadVideo(const std::shared_ptr<NSURL>& url);
    void playVideo();
    void play();
    void unload();
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void orientationDidChange() { onPlayerReady(); }
    void resizeView() {}
};

namespace videoplugin
{
constexpr int kSlotCount = 8;
// The URL a script's path names: itself when it holds "://", else the
// file below the bundle's "Data/Raw/".
std::shared_ptr<NSURL> URLForPath(const char* path);
// The slot's object, or none (tests).
std::shared_ptr<CustomVideoPlayerInterface> SlotObject(int slot);
// Frees every slot (tests).
void ReleaseAllSlots();
} // namespace videoplugin
