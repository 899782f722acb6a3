/*
 * Runs a movie over a parent view and holds the engine paused meanwhile. Starting means pausing,
 * creating the player, registering observers and adding the movie view; a tap or a finish
 * notification leads to one shared teardown, which undoes those steps and resumes the engine. The
 * player pointer doubles as the sign that a movie is up. The object must be owned by a shared_ptr,
 * because its callbacks are built from shared_from_this.
 */
#include "Libraries/Plugins/iOS/VidPlayViewController.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/avfoundation/AVKitMediaPlayer.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/UIViewController.h"
#include "platform/threads/PlatformThread.h"

namespace
{
void (*g_Pause)(int) = &ZazavPause;

// Teardown walks this list, so it must name each notification that
// installMovieNotificationObservers registers; one left out would stay registered after playback
// ends.
const char* const kMovieNotifications[] = {
    MPMoviePlayerLoadStateDidChangeNotification,
    MPMoviePlayerPlaybackDidFinishNotification,
    MPMediaPlaybackIsPreparedToPlayDidChangeNotification,
    MPMoviePlayerPlaybackStateDidChangeNotification,
};
} // namespace

VidPlayViewController::~VidPlayViewController()
{
    removeMovieNotificationHandlers();
}

void VidPlayViewController::SetPauseFunctionForTests(void (*pause)(int))
{
    g_Pause = pause != nullptr ? pause : &ZazavPause;
}

// Returns false, with the engine resumed, when no player could be created. The pause is taken
// first, so a new early exit has to release it too.
bool VidPlayViewController::playVideo(const std::shared_ptr<NSURL>& contentURL,
                                      const std::shared_ptr<UIViewController>& controller)
{
    g_Pause(1);
    NSLog("DEBUG: videoPath url = %@", contentURL ? contentURL->absoluteString().c_str() : "(null)");
    moviePlayerController = MPMoviePlayerController::initWithContentURL(contentURL);
    if (!moviePlayerController)
    {
        // Nothing to show: the engine must not stay paused.
        g_Pause(0);
        return false;
    }
    moviePlayerController->controlStyle = 0; // none
    installMovieNotificationObservers();

    const std::shared_ptr<UIView> parent = controller ? controller->view : nullptr;
    // A portrait parent of 768 by 1024 gives a movie of 1024 by 768; without a parent view the
    // default size is used.
    CGSize frame = parent ? parent->frameSize : CGSize{};
    // Always landscape.
    if (frame.height > frame.width)
        std::swap(frame.width, frame.height);
    const std::shared_ptr<UIView>& movieView = moviePlayerController->view;
    movieView->frameSize = frame;
    const CGSize shown = parent ? parent->frameSize : CGSize{};
    char frameText[96];
    std::snprintf(frameText, sizeof frameText, "{{0, 0}, {%g, %g}}", shown.width, shown.height);
    NSLog("Parent view frame = %@", frameText);

    // The weak reference keeps this object from owning itself through player, view, recognizer and
    // callback; a tap that arrives after it is gone does nothing.
    std::weak_ptr<VidPlayViewController> weak = std::static_pointer_cast<VidPlayViewController>(shared_from_this());
    auto tap = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handleTapGesture(recognizer);
    });
    tap->delegate = weak;
    tap->view = movieView;
    movieView->gestureRecognizers.push_back(tap);

    moviePlayerController->fullscreen = true;
    if (parent)
    {
        parent->subviews.push_back(movieView);
        m_Parent = parent;
    }
    moviePlayerController->play();
    return true;
}

// A second call finds no player, skips the teardown and merely repeats the resume call. Observers
// go first, so a finish notification raised by stop() cannot re-enter here.
void VidPlayViewController::endPlayback()
{
    removeMovieNotificationHandlers();
    NSLog("Hello endPlayback: %@", moviePlayerController ? moviePlayerController->ClassName() : "(null)");
    if (moviePlayerController)
    {
        moviePlayerController->stop();
        if (auto parent = m_Parent.lock())
        {
            // The view is matched by pointer, so it has to leave the parent before the player that
            // supplies it is released.
            auto& views = parent->subviews;
            views.erase(std::remove(views.begin(), views.end(), moviePlayerController->view), views.end());
        }
        m_Parent.reset();
        moviePlayerController.reset();
    }
    g_Pause(0);
}

void VidPlayViewController::installMovieNotificationObservers()
{
    if (!moviePlayerController)
        return;
    std::weak_ptr<VidPlayViewController> weak = std::static_pointer_cast<VidPlayViewController>(shared_from_this());
    auto on = [&](const char* name, void (VidPlayViewController::*handler)(const NSNotification&)) {
        // Passing the player as the observed object limits the callbacks to this movie.
        NSNotificationCenter::defaultCenter().addObserver(
            shared_from_this(),
            [weak, handler](const NSNotification& notification) {
                if (auto self = weak.lock())
                    ((*self).*handler)(notification);
            },
            name, moviePlayerController);
    };
    on(MPMoviePlayerLoadStateDidChangeNotification, &VidPlayViewController::loadStateDidChange);
    on(MPMoviePlayerPlaybackDidFinishNotification, &VidPlayViewController::moviePlayBackDidFinish);
    on(MPMediaPlaybackIsPreparedToPlayDidChangeNotification, &VidPlayViewController::mediaIsPreparedToPlayDidChange);
    on(MPMoviePlayerPlaybackStateDidChangeNotification, &VidPlayViewController::moviePlayBackStateDidChange);
}

void VidPlayViewController::removeMovieNotificationHandlers()
{
    for (const char* name : kMovieNotifications)
        NSNotificationCenter::defaultCenter().removeObserver(this, name);
}

void VidPlayViewController::moviePlayBackDidFinish(const NSNotification& notification)
{
    // Stays -1 when the user info or its reason number is absent or of another type, and playback
    // then goes on.
    int reason = -1;
    if (auto info = std::dynamic_pointer_cast<NSDictionary>(notification.userInfo))
        if (auto number = std::dynamic_pointer_cast<NSNumber>(info->objectForKey(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey)))
            reason = number->intValue();
    switch (reason)
    {
    case 0: // ended
    case 2: // user exited
        endPlayback();
        break;
    case 1:
        NSLog("An error was encountered during playback");
        endPlayback();
        break;
    default:
        break;
    }
}

void VidPlayViewController::handleTapGesture(UIGestureRecognizer& recognizer)
{
    NSLog("handleTapGesture");
    if (recognizer.state == UIGestureRecognizerStateEnded)
    {
        NSLog("handleTapGesture UIGestureRecognizerStateBegan");
        endPlayback();
    }
}

// On the main thread the block has run by the time this returns; from another thread it is only
// queued, so its captures must stay valid until then. An empty block is dropped.
void VidPlayViewController::runOnMainThread(std::function<void()> block)
{
    if (!block)
        return;
    if (PlatformCurrentThreadIsMain())
        block();
    else
        dispatch_async_main(std::move(block));
}
