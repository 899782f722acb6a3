// Full-screen movies through the shell: where paths lead, the engine paused
// while a movie plays, the control and scaling tables (codes outside them
// read as 0), cancelling by touch, the aspect switch, the MediaPlayer path
// without AVKit, and a controller that cannot be made.

#include <gtest/gtest.h>

#include "Classes/Zazav/FullScreenMovie.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Input/HandheldServices.h"
#include "Runtime/iOSPlatform/FullScreenMovie.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"
#include "tests/Classes/Video/VideoTestSupport.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// A delegate with a root view and controller but no engine.
class MovieTestController final : public ZazavAppController
{
public:
    // Window and root view get the same size, from which the tests work out the movie view's size
    // and whether the video's aspect matches the screen's. SetUp calls this before the object
    // becomes the application's delegate, so the views are in place by then.
    void Prepare(CGSize size)
    {
        _window = std::make_shared<UIWindow>();
        _window->frameSize = size;
        _rootView = std::make_shared<UIView>();
        _rootView->frameSize = size;
        _rootController = std::make_shared<UIViewController>();
        _rootController->view = _rootView;
        _window->rootViewController = _rootController;
    }
};

const float kWhite[4] = {1, 1, 1, 1};

// The engine's pause state without an engine.
bool g_Paused = false;
// Stands in for the engine's pause call and pairs with EnginePaused. The flag is a global that
// outlives a test, so SetUp clears it before installing the two functions.
void RecordPause(int paused)
{
    g_Paused = paused != 0;
}
bool EnginePaused()
{
    return g_Paused;
}

class FullScreenMovie : public ::testing::Test
{
protected:
    // Puts the shell's movie player in place over the test delegate. The device profile is saved
    // first because WithAVKit changes the one shared by the whole process.
    void SetUp() override
    {
        m_SavedProfile = GetDeviceProfile();
        app = std::make_shared<MovieTestController>();
        app->Prepare(CGSize{160, 120});
        UIApplication::sharedApplication().setDelegate(app);
        InstallHandheldServicesIPhone();
        InstallShellFullScreenMovie();
        g_Paused = false;
        SetMoviePauseFunctionsForTests(&RecordPause, &EnginePaused);
    }
    // Undoes the global state the tests touch: installed services, the forced creation failure,
    // the delegate, observers, the run loop, the profile and the pause functions. The failure flag
    // is cleared here too, in case a test stopped before the failure was used up.
    void TearDown() override
    {
        ResetFullScreenMovieForTests();
        InstallFullScreenMoviePlayer(FullScreenMoviePlayer());
        InstallHandheldServices(HandheldServices());
        ResetFullScreenMovie();
        MPMoviePlayerController::FailNextCreation(false);
        UIApplication::sharedApplication().setDelegate(nullptr);
        NSNotificationCenter::defaultCenter().RemoveAll();
        HostRunLoop::main().Reset();
        SetDeviceProfile(m_SavedProfile);
        SetMoviePauseFunctionsForTests(nullptr, nullptr);
    }
    // Chooses between the two playback paths by rewriting the profile's kits. The whole list is
    // cleared, not just AVKit, so with false it ends up empty. Call it before starting a movie,
    // since it also resets the player's state.
    void WithAVKit(bool present)
    {
        DeviceProfile profile = GetDeviceProfile();
        profile.kits.clear();
        if (present)
            profile.kits.push_back("AVKit");
        SetDeviceProfile(profile);
        ResetFullScreenMovieForTests();
    }
    // Delivers a notification as if the given object had sent it. The tests pass the current movie
    // controller, or null for the audio route change.
    void Post(const char* name, const id& object)
    {
        NSNotificationCenter::defaultCenter().postNotificationName(name, object, nullptr);
    }
    // Returns the live list by reference, so each call sees the views as they are at that moment.
    const std::vector<std::shared_ptr<UIView>>& RootSubviews() const { return app->rootView()->subviews; }

    std::shared_ptr<MovieTestController> app;
    DeviceProfile m_SavedProfile;
};
} // namespace

// Three rules are covered. A relative name goes under Data/Raw in the bundle, a leading slash
// makes a file URL (hence the three slashes), and a path with a scheme passes unchanged even if
// the scheme is unknown, like odd.
TEST_F(FullScreenMovie, PathsLeadToRawDataAbsoluteFilesOrUrls)
{
    const std::string bundle = NSBundle::mainBundle()->bundlePath();
    EXPECT_EQ(MovieURLForPath("intro.mp4")->absoluteString(), "file://" + bundle + "/Data/Raw/intro.mp4");
    EXPECT_EQ(MovieURLForPath("/var/movies/a.mp4")->absoluteString(), "file:///var/movies/a.mp4");
    EXPECT_EQ(MovieURLForPath("https://example.org/a.mp4")->absoluteString(), "https://example.org/a.mp4");
    EXPECT_EQ(MovieURLForPath("odd://x")->absoluteString(), "odd://x");
}

TEST_F(FullScreenMovie, MediaPlayerPathPausesTheEngineAndModesFollowTheTables)
{
    WithAVKit(false);
    // The first two numbers are the inputs, the rest what they must lead to. Controls 2 and 3 both
    // give style 0 and differ only in whether a touch cancels. In the fifth row 7 and -1 lie
    // outside the tables and read as 0 and 0, which gives style 2 and scaling 0 as in the first
    // row.
    struct Case
    {
        int control, scaling;
        int style, mpScaling;
        bool cancel;
    } cases[] = {
        {0, 0, 2, 0, false}, {1, 1, 1, 1, false}, {2, 2, 0, 2, true},
        {3, 3, 0, 3, false}, {7, -1, 2, 0, false}, {-4, 9, 2, 0, false},
    };
    for (const Case& c : cases)
    {
        PlayFullScreenMovieIPhone("intro.mp4", kWhite, c.control, c.scaling);
        EXPECT_TRUE(IsFullScreenMoviePlaying());
        EXPECT_TRUE(EnginePaused()) << "paused before the movie starts";
        // This reference keeps the playback object alive past the end of the movie, so the last
        // check of the loop can see that it let go of its controller.
        std::shared_ptr<MPVideoPlayback> playback = CurrentMPVideoPlayback();
        ASSERT_TRUE(playback);
        EXPECT_FALSE(playback->moviePlayer) << "the start waits one run-loop pass";
        // The controller is made in this pass, so nothing about it can be checked earlier.
        HostRunLoop::main().Tick();
        ASSERT_TRUE(playback->moviePlayer);
        EXPECT_EQ(playback->moviePlayer->controlStyle, c.style) << c.control;
        EXPECT_EQ(playback->moviePlayer->scalingMode, c.mpScaling) << c.scaling;
        EXPECT_EQ(playback->cancelOnTouch, c.cancel);
        EXPECT_TRUE(playback->moviePlayer->prepared);
        EXPECT_EQ(playback->moviePlayer->backgroundColor[3], 1.0f);
        ASSERT_EQ(RootSubviews().size(), 1u);
        // With cancelling on, the root's only subview is the touch view that wraps the movie view;
        // otherwise it is the movie view itself. Comparing with the negated flag covers both
        // cases.
        EXPECT_EQ(RootSubviews()[0] == playback->moviePlayer->view, !c.cancel);
        EXPECT_EQ(playback->moviePlayer->view->frameSize.width, 160);
        // The controller finishes: views gone, engine resumed.
        Post(MPMoviePlayerPlaybackDidFinishNotification, playback->moviePlayer);
        EXPECT_FALSE(IsFullScreenMoviePlaying());
        EXPECT_FALSE(EnginePaused());
        EXPECT_TRUE(RootSubviews().empty());
        EXPECT_FALSE(playback->moviePlayer);
    }
}

TEST_F(FullScreenMovie, CancelOnInputEndsOnATouchThatEndsAnywhere)
{
    WithAVKit(false);
    // Control 2 is the mode that makes the touch view; the other modes would leave
    // cancelOnTouchView empty.
    PlayFullScreenMovieIPhone("intro.mp4", kWhite, 2, 1);
    HostRunLoop::main().Tick();
    std::shared_ptr<MPVideoPlayback> playback = CurrentMPVideoPlayback();
    ASSERT_TRUE(playback && playback->cancelOnTouchView);
    // Held separately because the touch below ends the movie from inside a method of this very
    // view.
    std::shared_ptr<CancelOnTouchView> cancel = playback->cancelOnTouchView;
    ASSERT_EQ(RootSubviews().size(), 1u);
    EXPECT_EQ(RootSubviews()[0], cancel);
    EXPECT_EQ(cancel->subviews.at(0), playback->moviePlayer->view);
    EXPECT_EQ(playback->moviePlayer->controlStyle, 0);
    // None of these three may end the movie: a touch that is cancelled does not count as one that
    // ended.
    cancel->touchesBegan();
    cancel->touchesMoved();
    cancel->touchesCancelled();
    EXPECT_TRUE(IsFullScreenMoviePlaying());
    // A layout pass follows the root view.
    app->rootView()->frameSize = CGSize{120, 160};
    // The layout hook is called by hand. The movie view must take its new width of 120 from the
    // root view, where it was 160 before.
    cancel->onZazavUpdateViewLayout();
    EXPECT_EQ(cancel->subviews.at(0)->frameSize.width, 120);
    cancel->touchesEnded();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_FALSE(EnginePaused());
    EXPECT_TRUE(RootSubviews().empty());
}

TEST_F(FullScreenMovie, MediaPlayerNotificationsAndAControllerThatCannotBeMade)
{
    WithAVKit(false);
    PlayFullScreenMovieIPhone("intro.mp4", kWhite, 0, 1);
    HostRunLoop::main().Tick();
    std::shared_ptr<MPVideoPlayback> playback = CurrentMPVideoPlayback();
    ASSERT_TRUE(playback->moviePlayer);
    // Kept in a local because the playback drops its controller when it finishes, and the stop
    // count is read after that.
    std::shared_ptr<MPMoviePlayerController> controller = playback->moviePlayer;
    // A video of the screen's aspect: aspect fit becomes aspect fill.
    controller->naturalSize = CGSize{64, 48};
    // 64 / 48 and 160 / 120 are both 4:3, so filling the screen crops nothing. The movie was
    // started with scaling 1 and must now read 2.
    Post(MPMovieNaturalSizeAvailableNotification, controller);
    EXPECT_EQ(controller->scalingMode, 2);
    Post(AVAudioSessionRouteChangeNotification, nullptr);
    EXPECT_EQ(controller->playCalls, 1);
    // Learning the source type alone must not end the movie; the media types that follow decide
    // that.
    controller->movieSourceType = 1;
    Post(MPMovieSourceTypeAvailableNotification, controller);
    EXPECT_TRUE(IsFullScreenMoviePlaying());
    controller->movieMediaTypes = 0;
    Post(MPMovieMediaTypesAvailableNotification, controller);
    EXPECT_FALSE(IsFullScreenMoviePlaying()) << "no media types finish at once";
    EXPECT_EQ(controller->stopCalls, 1);

    // A controller that cannot be made finishes the playback.
    MPMoviePlayerController::FailNextCreation(true);
    PlayFullScreenMovieIPhone("intro.mp4", kWhite, 0, 0);
    // The engine is paused before the controller is tried, so the failure in the next pass has to
    // resume it, or the game would stay paused with no movie showing.
    EXPECT_TRUE(EnginePaused());
    HostRunLoop::main().Tick();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_FALSE(EnginePaused());
}

// The engine's entry point takes its colour as bytes, and the playback holds floats: 255 arrives
// as 1.0. The second start must leave the first playback object in place, not replace it.
TEST_F(FullScreenMovie, EngineSideIgnoresACallWhileAMovieIsPlaying)
{
    WithAVKit(false);
    const uint8_t color[4] = {255, 0, 0, 255};
    StartFullScreenMovie("intro.mp4", color, 0, 0);
    std::shared_ptr<MPVideoPlayback> first = CurrentMPVideoPlayback();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bgColor[0], 1.0f);
    StartFullScreenMovie("other.mp4", color, 0, 0);
    EXPECT_EQ(CurrentMPVideoPlayback(), first);
    // No run-loop pass has gone by, so this also covers stopping a movie whose controller has not
    // been made yet.
    StopFullScreenMovie();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
}

TEST_F(FullScreenMovie, AVKitPlaysTheClipAndResumesTheEngineAtItsEnd)
{
    WithAVKit(true);
    // Support depends on the profile just set, so a failure here points at the setup and not at
    // the playback.
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    ScratchFolder folder("zz-movie");
    const std::string clip = MakeClip(folder, "clip.mp4", 64, 48, 10, 1.0);
    ASSERT_FALSE(clip.empty());
    PlayFullScreenMovieIPhone(clip.c_str(), kWhite, 1, 1);
    EXPECT_TRUE(EnginePaused());
    std::shared_ptr<AVKitVideoPlayback> playback = CurrentAVKitVideoPlayback();
    ASSERT_TRUE(playback);
    // The presentation may take several passes. The limit of 10 turns a movie that never appears
    // into a failed check below instead of a hang.
    for (int i = 0; i < 10 && app->window()->rootViewController->presentCount == 0; ++i)
        HostRunLoop::main().Tick();
    std::shared_ptr<AVPlayerViewController> controller = playback->videoViewController;
    ASSERT_TRUE(controller);
    EXPECT_EQ(app->topMostController(), controller) << "presented from the top-most controller";
    EXPECT_FALSE(app->window()->rootViewController->lastAnimated);
    EXPECT_TRUE(controller->showsPlaybackControls);
    EXPECT_FALSE(controller->allowsPictureInPicturePlayback);
    // The controller must show the same player that the playback drives, or the screen and the
    // playing state would come from different players.
    EXPECT_EQ(controller->player, playback->videoPlayer->player());
    EXPECT_TRUE(playback->videoPlayer->isPlaying());
    // 64 x 48 on a 160 x 120 root view: aspect fit became aspect fill.
    EXPECT_EQ(controller->videoGravity, AVLayerVideoGravityResizeAspectFill);
    // Control 1 shows the playback controls and keeps the status bar. Control 2, in the next test,
    // does the reverse in both.
    EXPECT_FALSE(controller->prefersStatusBarHidden());
    EXPECT_EQ(controller->supportedInterfaceOrientations(), app->rootViewController()->supportedInterfaceOrientations());

    // Stops as soon as the movie finishes by itself; 120 passes are the upper limit, after which
    // the check below fails.
    for (int i = 0; i < 120 && IsFullScreenMoviePlaying(); ++i)
        HostRunLoop::main().Tick();
    EXPECT_FALSE(IsFullScreenMoviePlaying()) << "the clip's end finishes the movie";
    EXPECT_FALSE(EnginePaused());
    EXPECT_EQ(app->topMostController(), app->rootViewController()) << "dismissed";
}

// Three endings in one test, each starting from the finished state the one before must leave
// behind. If one movie did not end, the checks of the next could be looking at the wrong playback.
TEST_F(FullScreenMovie, AVKitEndsByTapDismissalOrAnUnplayableFile)
{
    WithAVKit(true);
    ScratchFolder folder("zz-movie");
    const std::string clip = MakeClip(folder, "clip.mp4", 64, 48, 10, 3.0);
    ASSERT_FALSE(clip.empty());

    // Control mode 2: no controls, a tap that ends finishes.
    PlayFullScreenMovieIPhone(clip.c_str(), kWhite, 2, 0);
    HostRunLoop::main().Tick();
    std::shared_ptr<AVKitVideoPlayback> playback = CurrentAVKitVideoPlayback();
    ASSERT_TRUE(playback && playback->videoViewController);
    EXPECT_FALSE(playback->videoViewController->showsPlaybackControls);
    EXPECT_TRUE(playback->videoViewController->prefersStatusBarHidden());
    ASSERT_TRUE(playback->cancelOnTouchView);
    // The argument is the gesture recognizer's state, where UIKit uses 1 for began and 3 for
    // ended; only the second may finish the movie.
    playback->handleTap(1);
    EXPECT_TRUE(IsFullScreenMoviePlaying());
    playback->handleTap(3);
    EXPECT_FALSE(IsFullScreenMoviePlaying());

    // The user closes the controller's own interface.
    PlayFullScreenMovieIPhone(clip.c_str(), kWhite, 0, 3);
    // Waits for a controller that is on screen now, because the dismissal below needs one. A count
    // of presents would not do, as the first movie may already have raised it.
    for (int i = 0; i < 10 && app->window()->rootViewController->presentedViewController() == nullptr; ++i)
        HostRunLoop::main().Tick();
    // The variable still held the tapped movie's playback, so it has to be fetched anew.
    playback = CurrentAVKitVideoPlayback();
    ASSERT_TRUE(playback && playback->videoViewController);
    // Scaling 3 stretches the picture to the view, and the matching aspect does not turn it into a
    // fill.
    EXPECT_EQ(playback->videoViewController->videoGravity, AVLayerVideoGravityResize);
    playback->videoViewController->UserDismiss();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_FALSE(EnginePaused());

    // A file that cannot be opened reaches onPlayerError.
    PlayFullScreenMovieIPhone("/nonexistent/movie.mp4", kWhite, 0, 0);
    // Keeps what the failing open prints out of the test's output. The text is thrown away, so its
    // wording is not checked, and no assertion stands inside the capture that could leave it open.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10 && IsFullScreenMoviePlaying(); ++i)
        HostRunLoop::main().Tick();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_FALSE(EnginePaused());
}
