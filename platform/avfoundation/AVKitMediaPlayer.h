#pragma once

// AVKit and MediaPlayer as records: the controllers keep what they were
// asked and post the notifications tests script. AVKit's classes exist
// once its framework bundle was loaded (AVKitFrameworkLoaded). Main thread
// only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ios/CGGeometry.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UIViewController.h"

class AVPlayer;
class NSURL;

extern const char* const AVLayerVideoGravityResizeAspect;
extern const char* const AVLayerVideoGravityResizeAspectFill;
extern const char* const AVLayerVideoGravityResize;

class AVPlayerViewController;

// The transitioning delegate's dismissal question.
class AVPlayerViewControllerTransitioning
{
public:
    virtual ~AVPlayerViewControllerTransitioning() = default;
    virtual void* animationControllerForDismissedController(const std::shared_ptr<UIViewController>& dismissed) = 0;
};

class AVPlayerViewController final : public UIViewController
{
public:
    const char* ClassName() const override { return "AVPlayerViewController"; }
    bool showsPlaybackControls = true;
    std::string videoGravity = AVLayerVideoGravityResizeAspect;
    std::shared_ptr<AVPlayer> player;
    std::weak_ptr<AVPlayerViewControllerTransitioning> transitioningDelegate;
    bool respondsToAllowsPictureInPicturePlayback = true;
    bool allowsPictureInPicturePlayback = true;
    bool isBeingPresented = false;
    bool isBeingDismissed = false;

    // Instance methods installed at run time by the application (empty:
    // the class's own answer).
    static std::function<unsigned()>& SupportedOrientationsOverride();
    static std::function<bool()>& PrefersStatusBarHiddenOverride();
    unsigned supportedInterfaceOrientations() override;
    bool prefersStatusBarHidden() override;

    // The user closes the controller through its own interface.
    void UserDismiss();
};

// Registers AVKit's classes (the framework bundle was loaded).
void AVKitFrameworkLoaded();
void AVKitFrameworkUnloaded();

// ------------------------------------------------------------ MediaPlayer

extern const char* const MPMoviePlayerPlaybackDidFinishNotification;
extern const char* const MPMoviePlayerDidExitFullscreenNotification;
extern const char* const MPMovieSourceTypeAvailableNotification;
extern const char* const MPMovieMediaTypesAvailableNotification;
extern const char* const MPMovieNaturalSizeAvailableNotification;
extern const char* const MPMoviePlayerLoadStateDidChangeNotification;
extern const char* const MPMediaPlaybackIsPreparedToPlayDidChangeNotification;
extern const char* const MPMoviePlayerPlaybackStateDidChangeNotification;
// The finish notification's user-info key: an NSNumber, 0 playback ended,
// 1 playback error, 2 user exited.
extern const char* const MPMoviePlayerPlaybackDidFinishReasonUserInfoKey;

class MPMoviePlayerController final : public NSObject
{
public:
    const char* ClassName() const override { return "MPMoviePlayerController"; }
    // None when the test hook refuses creation.
    static std::shared_ptr<MPMoviePlayerController> initWithContentURL(const std::shared_ptr<NSURL>& url);
    static void FailNextCreation(bool fail);

    std::shared_ptr<NSURL> contentURL;
    std::shared_ptr<UIView> view = std::make_shared<UIView>();
    float backgroundColor[4] = {0, 0, 0, 0};
    int controlStyle = 1;
    int scalingMode = 1;
    int movieSourceType = 0; // 0 unknown, 1 file, 2 streaming
    int movieMediaTypes = 0; // 0 none, bit 0 video, bit 2 audio
    CGSize naturalSize;
    bool prepared = false;
    bool fullscreen = false;
    int playCalls = 0, pauseCalls = 0, stopCalls = 0;
    void prepareToPlay() { prepared = true; }
    void play() { ++playCalls; }
    void pause() { ++pauseCalls; }
    void stop() { ++stopCalls; }
};
