/*
 * Shows a movie over the app's root view with the engine paused, through AVKit when that framework
 * loads and through MediaPlayer otherwise. PlayFullScreenMovie turns the caller's codes into
 * player settings, ends the previous movie of the chosen kind and keeps the new playback in a
 * file-level pointer. The playback pauses the engine at once but builds its player in a deferred
 * run-loop call, when that pointer is already set. Player events, touches and replacement lead to
 * the playback's finish, which removes the views, clears the pointer if it still names this
 * playback and resumes the engine.
 */
#include "Classes/Zazav/FullScreenMovie.h"

#include <algorithm>
#include <cstring>

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/iOSPlatform/FullScreenMovie.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"

namespace
{
// These two pointers own the running playbacks. A non-null pointer is also what counts as playing,
// so a movie counts from the moment initAndPlay returns, before its player exists.
std::shared_ptr<MPVideoPlayback> g_MPPlayback;
std::shared_ptr<AVKitVideoPlayback> g_AVKitPlayback;
// Kept apart so that a failed look-up is remembered too: looked up but not found means the
// MediaPlayer path, without another attempt to load the framework.
bool g_AVKitLookedUp = false;
bool g_AVKitFound = false;
void (*g_Pause)(int) = &ZazavPause;
bool (*g_IsPaused)() = &PlayerIsPaused;

// What one control code means on each path: mediaPlayerStyle goes to the MediaPlayer controller,
// showControls to the AVKit one, and cancelOnTouch to both.
struct ControlMode
{
    int mediaPlayerStyle;
    bool showControls;
    bool cancelOnTouch;
};
// Indexed by control code. Code 2 gives style 0, no controls and cancel on touch; code 3 differs
// from it just in ignoring touches.
constexpr ControlMode kControlModes[4] = {{2, true, false}, {1, true, false}, {0, false, true}, {0, false, false}};
constexpr int kMediaPlayerScaling[4] = {0, 1, 2, 3};

// Codes 0 and 2 both take the default, aspect fill. The MediaPlayer path keeps them apart, since
// its table passes 0 and 2 through unchanged.
const char* VideoGravity(int scaling)
{
    switch (scaling)
    {
    case 1:
        return AVLayerVideoGravityResizeAspect;
    case 3:
        return AVLayerVideoGravityResize;
    default:
        return AVLayerVideoGravityResizeAspectFill;
    }
}

// Codes outside the tables read as 0.
int TableIndex(int code)
{
    return code >= 0 && code <= 3 ? code : 0;
}

// Null while there is no app controller, so callers have to test the result.
std::shared_ptr<UIView> RootView()
{
    ZazavAppController* app = GetCurrentAppController();
    return app != nullptr ? app->rootView() : nullptr;
}

// Zero by zero when there is no root view; the layout callbacks set the size again later.
CGSize RootSize()
{
    const std::shared_ptr<UIView> root = RootView();
    return root ? root->frameSize : CGSize{};
}

std::shared_ptr<UIViewController> TopMostController()
{
    ZazavAppController* app = GetCurrentAppController();
    return app != nullptr ? app->topMostController() : nullptr;
}

// Searches the direct children of the root view and no deeper. A movie view nested in a cancel
// view is not found here, so finish also clears the cancel view's own list. A null view is
// accepted.
void RemoveFromSuperview(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return;
    const std::shared_ptr<UIView> root = RootView();
    if (root)
    {
        auto& list = root->subviews;
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
    }
}

// Asks first, so a second finish sends no resume to an engine that is already running.
void ResumeEngineIfPaused()
{
    if (g_IsPaused())
        g_Pause(0);
}
} // namespace

// -------------------------------------------------------- cancel view

std::shared_ptr<CancelOnTouchView> CancelOnTouchView::initWithOnTouchBlock(std::function<void()> onTouch)
{
    auto view = std::make_shared<CancelOnTouchView>();
    view->frameSize = RootSize();
    // The view owns this block, and a playback owns the view. A block that held a strong reference
    // to the playback would close a cycle and keep both alive.
    view->m_OnTouch = std::move(onTouch);
    return view;
}

void CancelOnTouchView::touchesEnded()
{
    // Copied: the block may end the playback that owns this view.
    const std::function<void()> block = m_OnTouch;
    if (block)
        block();
}

// Gives the children the same size as this view, so a movie view placed inside it follows a
// rotation or resize.
void CancelOnTouchView::onZazavUpdateViewLayout()
{
    frameSize = RootSize();
    for (const std::shared_ptr<UIView>& view : subviews)
        view->frameSize = frameSize;
}

// ----------------------------------------------------- MediaPlayer path

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::initAndPlay(const std::shared_ptr<NSURL>& url, const float color[4],
                                                              int controls, int scaling, bool cancel)
{
    auto self = std::make_shared<MPVideoPlayback>();
    // Paused here rather than when the player starts, so the engine does not run on between the
    // request and the deferred start.
    g_Pause(1);
    std::memcpy(self->bgColor, color, sizeof self->bgColor);
    self->controlMode = controls;
    self->scalingMode = scaling;
    self->cancelOnTouch = cancel;
    self->m_Listener = std::make_shared<ZazavViewControllerListener>();
    // The playback owns the listener and the listener owns the callback, so a strong capture would
    // be a cycle that keeps the playback from being destroyed.
    std::weak_ptr<MPVideoPlayback> weak = self;
    self->m_Listener->viewDidLayoutSubviews = [weak](const NSNotification&) {
        if (auto p = weak.lock())
            p->viewDidLayoutSubviews();
    };
    RegisterViewControllerListener(self->m_Listener);
    // Deferred so that the caller has stored the playback before the start runs. If a failing
    // start ran inline, its finish would find the global not yet set, and the caller would then
    // store a playback that has already ended. If the playback is gone by then, the lock fails and
    // nothing starts.
    HostRunLoop::main().PerformAfterDelay(0.0, [weak, url] {
        if (auto p = weak.lock())
            p->actuallyStartTheMovie(url);
    });
    return self;
}

void MPVideoPlayback::actuallyStartTheMovie(const std::shared_ptr<NSURL>& url)
{
    moviePlayer = MPMoviePlayerController::initWithContentURL(url);
    if (!moviePlayer)
    {
        // Nothing would ever finish this playback: finish it now, so the
        // engine does not stay paused.
        finish();
        return;
    }
    std::memcpy(moviePlayer->backgroundColor, bgColor, sizeof bgColor);
    moviePlayer->prepareToPlay();
    moviePlayer->controlStyle = controlMode;
    moviePlayer->scalingMode = scalingMode;

    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<MPVideoPlayback> weak = std::static_pointer_cast<MPVideoPlayback>(shared_from_this());
    // Ties a notification to a member function. All are registered with this object as observer,
    // so the single removeObserver call in finish drops the whole set.
    auto on = [&](const char* name, void (MPVideoPlayback::*handler)(), const id& object) {
        center.addObserver(
            shared_from_this(),
            [weak, handler](const NSNotification&) {
                if (auto p = weak.lock())
                    ((*p).*handler)();
            },
            name, object);
    };
    on(MPMoviePlayerPlaybackDidFinishNotification, &MPVideoPlayback::moviePlayBackDidFinish, moviePlayer);
    on(MPMoviePlayerDidExitFullscreenNotification, &MPVideoPlayback::moviePlayBackDidFinish, moviePlayer);
    on(MPMovieSourceTypeAvailableNotification, &MPVideoPlayback::moviePlayBackSourceTypeAvailable, moviePlayer);
    on(MPMovieMediaTypesAvailableNotification, &MPVideoPlayback::moviePlayBackMediaTypesAvailable, moviePlayer);
    on(MPMovieNaturalSizeAvailableNotification, &MPVideoPlayback::moviePlayBackNaturalSizeAvailable, moviePlayer);
    // No sender is given because the audio session posts this one, not the movie player; a filter
    // on the player would miss it.
    on(AVAudioSessionRouteChangeNotification, &MPVideoPlayback::audioRouteChanged, nullptr);

    moviePlayer->view->frameSize = RootSize();
    const std::shared_ptr<UIView> root = RootView();
    if (cancelOnTouch)
    {
        // Looks the playback up when the touch comes instead of capturing it, which avoids a cycle
        // and makes a late touch harmless once the global is clear.
        cancelOnTouchView = CancelOnTouchView::initWithOnTouchBlock([] {
            if (g_MPPlayback)
                g_MPPlayback->finish();
        });
        // The movie view becomes a child of the cancel view, and the root view receives just the
        // cancel view.
        cancelOnTouchView->subviews.push_back(moviePlayer->view);
        if (root)
            root->subviews.push_back(cancelOnTouchView);
    }
    else if (root)
        root->subviews.push_back(moviePlayer->view);
}

void MPVideoPlayback::moviePlayBackDidFinish()
{
    finish();
}

// The type is now known to the player; if it still reads 0 the playback is ended instead of
// leaving the engine paused behind it. The media types below are treated the same way.
void MPVideoPlayback::moviePlayBackSourceTypeAvailable()
{
    if (moviePlayer && moviePlayer->movieSourceType == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable()
{
    if (moviePlayer && moviePlayer->movieMediaTypes == 0)
        finish();
}

// The natural size is not known at the start, so the switch to filling waits for this
// notification. It applies to mode 1 alone, which becomes 2 when the size check accepts the movie
// for the current root size; other modes stay as requested.
void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    if (moviePlayer && VideoPlayer::CheckScalingModeAspectFill(moviePlayer->naturalSize, RootSize()) &&
        moviePlayer->scalingMode == 1)
        moviePlayer->scalingMode = 2;
}

// A route change, such as unplugging headphones, can pause playback, so play is requested again.
void MPVideoPlayback::audioRouteChanged()
{
    if (moviePlayer)
        moviePlayer->play();
}

void MPVideoPlayback::viewDidLayoutSubviews()
{
    if (moviePlayer)
        moviePlayer->view->frameSize = RootSize();
}

// May be called repeatedly: each block is guarded by a pointer that it resets, so a second call
// does little more than check the pause state.
void MPVideoPlayback::finish()
{
    // Kept alive past the lock's release: clearing the current playback may
    // drop the last reference, and the lock lives in this object.
    std::shared_ptr<NSObject> keep = weak_from_this().lock();
    // Declared after keep on purpose. Locals are destroyed in reverse order, so the mutex is
    // unlocked before keep can let the object go. It is recursive because a call made below may
    // lead back here on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (moviePlayer)
    {
        // Observers go before pause and stop, since stopping a player can post the very
        // notification that calls finish.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        RemoveFromSuperview(moviePlayer->view);
        if (cancelOnTouchView)
            cancelOnTouchView->subviews.clear();
        RemoveFromSuperview(cancelOnTouchView);
        cancelOnTouchView.reset();
        moviePlayer->pause();
        moviePlayer->stop();
        moviePlayer.reset();
    }
    if (m_Listener)
    {
        UnregisterViewControllerListener(m_Listener);
        m_Listener.reset();
    }
    // Cleared just when it names this object, so a late finish of an old playback cannot drop its
    // successor.
    if (g_MPPlayback.get() == this)
        g_MPPlayback.reset();
    ResumeEngineIfPaused();
}

// After a finish both members are null and nothing is left to do here.
MPVideoPlayback::~MPVideoPlayback()
{
    // The last reference is gone: only what finish frees without
    // touching the (now unreachable) current playback.
    if (moviePlayer)
        NSNotificationCenter::defaultCenter().removeObserver(this);
    if (m_Listener)
        UnregisterViewControllerListener(m_Listener);
}

// ----------------------------------------------------------- AVKit path

void AVKitVideoPlayback::initialize()
{
    if (g_AVKitLookedUp)
        return;
    // Set before the attempt, so the early returns below count as a look-up as well.
    g_AVKitLookedUp = true;
    std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath("/System/Library/Frameworks/AVKit.framework");
    if (!bundle || !bundle->load())
        return;
    AVKitFrameworkLoaded();
    // The class is found by name at run time. If the bundle loads without it, the bundle is
    // unloaded again and the MediaPlayer path stays in use.
    if (HostClassExists("AVPlayerViewController"))
    {
        g_AVKitFound = true;
        // The movie follows the orientations of the app's root controller, with a fixed mask of 30
        // when there is none.
        AVPlayerViewController::SupportedOrientationsOverride() = [] {
            ZazavAppController* app = GetCurrentAppController();
            return app != nullptr && app->rootViewController() ? app->rootViewController()->supportedInterfaceOrientations()
                                                               : 30u;
        };
        // Hides the status bar when the current movie shows no playback controls; with no current
        // movie the answer is false.
        AVPlayerViewController::PrefersStatusBarHiddenOverride() = [] {
            return g_AVKitPlayback && g_AVKitPlayback->videoViewController &&
                   !g_AVKitPlayback->videoViewController->showsPlaybackControls;
        };
    }
    else
        bundle->unload();
}

// The first call does the look-up, later ones return the stored answer.
bool AVKitVideoPlayback::IsSupported()
{
    initialize();
    return g_AVKitFound;
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::shared_ptr<NSURL>& url,
                                                                    const float color[4], bool controls,
                                                                    const char* gravity, bool cancel)
{
    auto self = std::make_shared<AVKitVideoPlayback>();
    g_Pause(1);
    std::memcpy(self->bgColor, color, sizeof self->bgColor);
    self->showControls = controls;
    self->videoGravity = gravity;
    self->cancelOnTouch = cancel;
    std::weak_ptr<AVKitVideoPlayback> weak = self;
    // Deferred for the same reason as on the MediaPlayer path: finish and the touch block both
    // rely on the global being set.
    HostRunLoop::main().PerformAfterDelay(0.0, [weak, url] {
        if (auto p = weak.lock())
            p->actuallyStartTheMovie(url);
    });
    return self;
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::shared_ptr<NSURL>& url)
{
    // Created by name, as the framework is loaded at run time. A null result ends the playback so
    // that the engine resumes.
    videoViewController = std::static_pointer_cast<AVPlayerViewController>(MakeHostObject("AVPlayerViewController"));
    if (!videoViewController)
    {
        finish();
        return;
    }
    videoViewController->view = std::make_shared<UIView>();
    videoViewController->view->frameSize = RootSize();
    videoViewController->showsPlaybackControls = showControls;
    videoViewController->videoGravity = videoGravity;
    // Being the transitioning delegate is how this object hears that the controller is being
    // dismissed.
    videoViewController->transitioningDelegate =
        std::static_pointer_cast<AVKitVideoPlayback>(shared_from_this());
    if (videoViewController->respondsToAllowsPictureInPicturePlayback)
        setAllowsPictureInPicturePlayback(false);
    if (cancelOnTouch)
    {
        cancelOnTouchView = CancelOnTouchView::initWithOnTouchBlock([] {
            if (g_AVKitPlayback)
                g_AVKitPlayback->finish();
        });
        // Nested the other way round from the MediaPlayer path: the cancel view lies inside the
        // movie controller's view, and finish takes it out of there.
        videoViewController->view->subviews.push_back(cancelOnTouchView);
    }
    videoPlayer = std::make_shared<VideoPlayer>();
    videoPlayer->delegate = std::static_pointer_cast<AVKitVideoPlayback>(shared_from_this());
    // A load refused at once is finished here. Otherwise nothing is on screen yet; onPlayerReady
    // presents the controller.
    if (!videoPlayer->loadVideo(url))
        finish();
}

void AVKitVideoPlayback::setAllowsPictureInPicturePlayback(bool allow)
{
    if (videoViewController)
        videoViewController->allowsPictureInPicturePlayback = allow;
}

void AVKitVideoPlayback::onPlayerReady()
{
    // Both are null after a finish, so a ready callback that arrives late is dropped.
    if (!videoViewController || !videoPlayer)
        return;
    videoViewController->player = videoPlayer->player();
    // The counterpart of the MediaPlayer switch from mode 1 to 2, made here because the video size
    // is known once the player is ready.
    if (VideoPlayer::CheckScalingModeAspectFill(videoPlayer->videoSize(), RootSize()) &&
        videoViewController->videoGravity == AVLayerVideoGravityResizeAspect)
        videoViewController->videoGravity = AVLayerVideoGravityResizeAspectFill;
    videoPlayer->playVideoPlayer();
    const std::shared_ptr<UIViewController> top = TopMostController();
    // The tests keep a repeated ready callback from presenting a controller that is already on top
    // or on its way.
    if (top && top != videoViewController && !videoViewController->isBeingPresented)
        top->presentViewController(videoViewController, false, nullptr);
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerError(const std::shared_ptr<NSError>&)
{
    finish();
}

void AVKitVideoPlayback::handleTap(int recognizerState)
{
    if (cancelOnTouch && recognizerState == 3)
        finish();
}

// Used as a signal more than for an animation: UIKit asks for it when the controller goes away, so
// it ends the playback. Null keeps the standard transition.
void* AVKitVideoPlayback::animationControllerForDismissedController(const std::shared_ptr<UIViewController>& dismissed)
{
    if (dismissed && dismissed == videoViewController)
        finish();
    return nullptr;
}

void AVKitVideoPlayback::finish()
{
    std::shared_ptr<NSObject> keep = weak_from_this().lock(); // outlives the lock, as above
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const std::shared_ptr<UIViewController> top = TopMostController();
    // The dismissal is skipped when one is under way, because a dismissal started elsewhere also
    // arrives here through the delegate.
    if (videoViewController && top == videoViewController && !videoViewController->isBeingDismissed)
    {
        // The presenter is the controller that presented it.
        ZazavAppController* app = GetCurrentAppController();
        std::shared_ptr<UIViewController> presenter = app != nullptr ? app->rootViewController() : nullptr;
        // Walks up from the root until the next controller is the movie's. With root presenting A
        // and A presenting the movie, it stops at A; if root presents the movie itself, it stops
        // at root.
        while (presenter && presenter->presentedViewController() &&
               presenter->presentedViewController() != videoViewController)
            presenter = presenter->presentedViewController();
        if (presenter)
            presenter->dismissViewControllerAnimated(false, nullptr);
    }
    if (cancelOnTouchView && videoViewController && videoViewController->view)
    {
        auto& list = videoViewController->view->subviews;
        list.erase(std::remove(list.begin(), list.end(), std::static_pointer_cast<UIView>(cancelOnTouchView)),
                   list.end());
    }
    if (videoPlayer)
        videoPlayer->unloadPlayer();
    cancelOnTouchView.reset();
    // With these null, late callbacks and a second finish find nothing to act on.
    videoPlayer.reset();
    videoViewController.reset();
    if (g_AVKitPlayback.get() == this)
        g_AVKitPlayback.reset();
    ResumeEngineIfPaused();
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    if (videoPlayer)
        videoPlayer->unloadPlayer();
}

// --------------------------------------------------------- entry points

std::shared_ptr<NSURL> MovieURLForPath(const char* path)
{
    // Null reads as empty. Text containing "://" is used as it is, "/a/b.mp4" stays a file path,
    // and "intro.mp4" becomes the bundle path plus "/Data/Raw/intro.mp4".
    const std::string text = path != nullptr ? path : "";
    if (text.find("://") != std::string::npos)
        return std::make_shared<NSURL>(text);
    // A path beginning with "/" is absolute, as the engine documents it.
    if (!text.empty() && text[0] == '/')
        return FileURLWithPath(text);
    return FileURLWithPath(NSBundle::mainBundle()->bundlePath() + "/Data/Raw/" + text);
}

namespace iosshell
{
void PlayFullScreenMovie(const char* path, const float color[4], int controlMode, int scalingMode)
{
    const std::shared_ptr<NSURL> url = MovieURLForPath(path);
    const ControlMode& control = kControlModes[TableIndex(controlMode)];
    const int scaling = TableIndex(scalingMode);
    if (AVKitVideoPlayback::IsSupported())
    {
        // The old movie ends first because its finish resumes the engine; initAndPlay then pauses
        // it again. In the other order the engine would run under the new movie.
        if (g_AVKitPlayback)
            g_AVKitPlayback->finish();
        g_AVKitPlayback = AVKitVideoPlayback::initAndPlay(url, color, control.showControls, VideoGravity(scaling),
                                                          control.cancelOnTouch);
    }
    else
    {
        if (g_MPPlayback)
            g_MPPlayback->finish();
        // Control code 2 with scaling code 1 arrives here as style 0, scaling 1 and cancel on
        // touch; the AVKit call gets hidden controls and the aspect gravity.
        g_MPPlayback = MPVideoPlayback::initAndPlay(url, color, control.mediaPlayerStyle, kMediaPlayerScaling[scaling],
                                                    control.cancelOnTouch);
    }
}

bool IsFullScreenMoviePlaying()
{
    return g_MPPlayback != nullptr || g_AVKitPlayback != nullptr;
}
} // namespace iosshell

// The result shares ownership, so holding it keeps the object alive after the movie has finished.
std::shared_ptr<MPVideoPlayback> CurrentMPVideoPlayback()
{
    return g_MPPlayback;
}

std::shared_ptr<AVKitVideoPlayback> CurrentAVKitVideoPlayback()
{
    return g_AVKitPlayback;
}

void InstallShellFullScreenMovie()
{
    FullScreenMoviePlayer player;
    player.play = &iosshell::PlayFullScreenMovie;
    player.isPlaying = &iosshell::IsFullScreenMoviePlaying;
    player.finish = [] {
        if (g_AVKitPlayback)
            g_AVKitPlayback->finish();
        if (g_MPPlayback)
            g_MPPlayback->finish();
    };
    InstallFullScreenMoviePlayer(player);
}

void SetMoviePauseFunctionsForTests(void (*pause)(int), bool (*isPaused)())
{
    g_Pause = pause != nullptr ? pause : &ZazavPause;
    g_IsPaused = isPaused != nullptr ? isPaused : &PlayerIsPaused;
}

void ResetFullScreenMovieForTests()
{
    // Movies end while the AVKit overrides and the framework are still in place; those are taken
    // down afterwards.
    if (g_AVKitPlayback)
        g_AVKitPlayback->finish();
    if (g_MPPlayback)
        g_MPPlayback->finish();
    g_AVKitLookedUp = g_AVKitFound = false;
    AVPlayerViewController::SupportedOrientationsOverride() = nullptr;
    AVPlayerViewController::PrefersStatusBarHiddenOverride() = nullptr;
    AVKitFrameworkUnloaded();
}
