#pragma once

// Plays a movie full screen over a view controller's view with the movie
// player controller, without controls; a tap on the movie ends it. The
// engine stays paused while the movie plays. Nothing in the system creates
// it: callers make one and call playVideo. Main thread only.

#include <functional>
#include <memory>

#include "platform/ios/HostObjects.h"
#include "platform/ios/UIGestureRecognizer.h"

class MPMoviePlayerController;
class NSURL;
class UIView;
class UIViewController;
struct NSNotification;

class VidPlayViewController final : public NSObject, public UIGestureRecognizerDelegate
{
public:
    ~VidPlayViewController() override;
    const char* ClassName() const override { return "VidPlayViewController"; }

    std::shared_ptr<MPMoviePlayerController> moviePlayerController;

    bool playVideo(const std::shared_ptr<NSURL>& contentURL, const std::shared_ptr<UIViewController>& controller);
    void endPlayback();
    void installMovieNotificationObservers();
    void removeMovieNotificationHandlers();
    void moviePlayBackDidFinish(const NSNotification& notification);
    void loadStateDidChange(const NSNotification&) {}
    void moviePlayBackStateDidChange(const NSNotification&) {}
    void mediaIsPreparedToPlayDidChange(const NSNotification&) {}
    void handleTapGesture(UIGestureRecognizer& recognizer);
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override { return true; }
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override
    {
        return true;
    }
    static void runOnMainThread(std::function<void()> block);

    // The engine's pause entry point (ZazavPause unless replaced; null
    // restores it), for tests.
    static void SetPauseFunctionForTests(void (*pause)(int));

private:
    std::weak_ptr<UIView> m_Parent;
};
