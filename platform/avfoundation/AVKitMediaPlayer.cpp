/*
 * Holds the state behind the AVKit and MediaPlayer records: string constants, two process-wide
 * method overrides and a creation switch. AVPlayerViewController answers orientation and status
 * bar questions from an override when one is installed, and otherwise from a fixed default. Its
 * class can be created by name only between the framework's load and unload calls.
 */
#include "platform/avfoundation/AVKitMediaPlayer.h"

#include "platform/ios/HostObjects.h"

const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

const char* const MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const MPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const MPMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const MPMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const MPMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";
const char* const MPMoviePlayerLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
const char* const MPMediaPlaybackIsPreparedToPlayDidChangeNotification =
    "MPMediaPlaybackIsPreparedToPlayDidChangeNotification";
const char* const MPMoviePlayerPlaybackStateDidChangeNotification = "MPMoviePlayerPlaybackStateDidChangeNotification";
const char* const MPMoviePlayerPlaybackDidFinishReasonUserInfoKey = "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";

namespace
{
bool g_FailCreation = false;
} // namespace

// Returns a reference to one static slot shared by all controllers, so assigning through it
// installs the method and assigning an empty function restores the default.
std::function<unsigned()>& AVPlayerViewController::SupportedOrientationsOverride()
{
    static std::function<unsigned()> method;
    return method;
}

std::function<bool()>& AVPlayerViewController::PrefersStatusBarHiddenOverride()
{
    static std::function<bool()> method;
    return method;
}

unsigned AVPlayerViewController::supportedInterfaceOrientations()
{
    return SupportedOrientationsOverride() ? SupportedOrientationsOverride()() : 30u;
}

bool AVPlayerViewController::prefersStatusBarHidden()
{
    return PrefersStatusBarHiddenOverride() ? PrefersStatusBarHiddenOverride()() : false;
}

// The controller must be owned by a shared_ptr, since shared_from_this needs an owner. The flag is
// true only during the delegate's call, whose result is ignored; an expired delegate is skipped.
void AVPlayerViewController::UserDismiss()
{
    isBeingDismissed = true;
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    if (auto delegate = transitioningDelegate.lock())
        delegate->animationControllerForDismissedController(self);
    isBeingDismissed = false;
}

void AVKitFrameworkLoaded()
{
    RegisterHostClass("AVPlayerViewController", [] { return std::make_shared<AVPlayerViewController>(); });
}

void AVKitFrameworkUnloaded()
{
    UnregisterHostClass("AVPlayerViewController");
}

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::initWithContentURL(const std::shared_ptr<NSURL>& url)
{
    // A null URL gives no controller, whatever the switch says.
    if (g_FailCreation || !url)
        return nullptr;
    auto controller = std::make_shared<MPMoviePlayerController>();
    controller->contentURL = url;
    return controller;
}

// The switch is not cleared by a refused creation: it holds for all later ones until this is
// called with false.
void MPMoviePlayerController::FailNextCreation(bool fail)
{
    g_FailCreation = fail;
}
