#pragma once

// Full-screen movies: AVKit's player view controller over VideoPlayer when
// the framework loads at run time, else MediaPlayer's movie controller.
// While a movie plays the engine is paused; when it ends, fails or a touch
// cancels it, its views go and the engine resumes. At most one movie of
// each kind exists. Main thread only; finish is locked because
// notifications, touch blocks, delegate callbacks and destruction all
// reach it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Classes/Zazav/VideoPlayer.h"
#include "platform/avfoundation/AVKitMediaPlayer.h"

class ZazavViewControllerListener;

// A transparent view over the movie: a touch that ends runs the block;
// touches that begin, move or are cancelled stop here.
class CancelOnTouchView final : public UIView
{
public:
    const char* ClassName() const override { return "CancelOnTouchView"; }
    static std::shared_ptr<CancelOnTouchView> initWithOnTouchBlock(std::function<void()> onTouch);
    void touchesBegan() {}
    void touchesMoved() {}
    void touchesCancelled() {}
    void touchesEnded();
    void onZazavUpdateViewLayout();
    float backgroundColor[4] = {0, 0, 0, 0};

private:
    std::function<void()> m_OnTouch;
};

class MPVideoPlayback final : public NSObject
{
public:
    ~MPVideoPlayback() override;
    const char* ClassName() const override { return "MPVideoPlayback"; }
    static std::shared_ptr<MPVideoPlayback> initAndPlay(const std::shared_ptr<NSURL>& url, const float bgColor[4],
                                                        int controls, int scaling, bool cancelOnTouch);
    void actuallyStartTheMovie(const std::shared_ptr<NSURL>& url);
    void moviePlayBackDidFinish();
    void moviePlayBackSourceTypeAvailable();
    void moviePlayBackMediaTypesAvailable();
    void moviePlayBackNaturalSizeAvailable();
    void audioRouteChanged();
    void viewDidLayoutSubviews();
    void finish();

    std::shared_ptr<MPMoviePlayerController> moviePlayer;
    std::shared_ptr<CancelOnTouchView> cancelOnTouchView;
    float bgColor[4] = {0, 0, 0, 0};
    int controlMode = 0;
    int scalingMode = 0;
    bool cancelOnTouch = false;

private:
    std::shared_ptr<ZazavViewControllerListener> m_Listener;
    std::recursive_mutex m_Lock;
};

class AVKitVideoPlayback final : public NSObject,
                                 public VideoPlayerDelegate,
                                 public AVPlayerViewControllerTransitioning
{
public:
    ~AVKitVideoPlayback() override;
    const char* ClassName() const override { return "AVKitVideoPlayback"; }
    // Class initialisation: loads AVKit and finds its player view
    // controller (once per process, or again after ResetForTests).
    static void initialize();
    static bool IsSupported();
    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::shared_ptr<NSURL>& url, const float bgColor[4],
                                                           bool showControls, const char* videoGravity,
                                                           bool cancelOnTouch);
    void actuallyStartTheMovie(const std::shared_ptr<NSURL>& url);
    void setAllowsPictureInPicturePlayback(bool allow);
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const std::shared_ptr<NSError>& error) override;
    // A tap recogniser's state (3 ended).
    void handleTap(int recognizerState);
    void* animationControllerForDismissedController(const std::shared_ptr<UIViewController>& dismissed) override;
    void finish();

    std::shared_ptr<AVPlayerViewController> videoViewController;
    std::shared_ptr<VideoPlayer> videoPlayer;
    bool showControls = true;
    float bgColor[4] = {0, 0, 0, 0};
    std::string videoGravity;
    bool cancelOnTouch = false;
    std::shared_ptr<CancelOnTouchView> cancelOnTouchView;

private:
    std::recursive_mutex m_Lock;
};

// The shell's own entry points (the engine reaches them through the
// player InstallShellFullScreenMovie installs; the engine's functions of
// the same names live outside this namespace).
namespace iosshell
{
// `color` is red, green, blue, alpha in 0..1.
void PlayFullScreenMovie(const char* path, const float color[4], int controlMode, int scalingMode);
bool IsFullScreenMoviePlaying();
} // namespace iosshell

std::shared_ptr<MPVideoPlayback> CurrentMPVideoPlayback();
std::shared_ptr<AVKitVideoPlayback> CurrentAVKitVideoPlayback();
// The movie URL of a path as scripts give it.
std::shared_ptr<NSURL> MovieURLForPath(const char* path);
// Installs the playback above as the engine's full-screen movie player.
void InstallShellFullScreenMovie();
// The engine's pause entry point and query (ZazavPause, PlayerIsPaused
// unless replaced; null restores them).
void SetMoviePauseFunctionsForTests(void (*pause)(int), bool (*isPaused)());
// Finishes any movie and forgets the AVKit look-up (tests).
void ResetFullScreenMovieForTests();
