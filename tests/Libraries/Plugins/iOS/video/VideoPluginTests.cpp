// The plug-in's movie slots through their entry points on clips made by
// the ffmpeg program: slots, paths, texture frames against ffmpeg's own
// decode (local files and remote movies from Python's HTTP server, on
// OpenGL ES 3 through the texture cache and on OpenGL ES 2 by upload),
// looping and finishing, errors; and the full-screen movie view.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <fstream>

#include "Classes/Zazav/DisplaySurface.h"
#include "Libraries/Plugins/iOS/CustomVideoPlayer.h"
#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Libraries/Plugins/iOS/VidPlayViewController.h"
#include "platform/avfoundation/AVKitMediaPlayer.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/UITouch.h"
#include "platform/ios/UIViewController.h"
#include "tests/Classes/Video/VideoTestSupport.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
constexpr size_t kFrameBytes = 64 * 48 * 4;

// Leaves Start() to the tests, because they choose the graphics API and the path test needs none.
class VideoPluginTest : public VideoDisplayTest
{
protected:
    void SetUp() override
    {
        // 64 by 48 pixels at 10 frames a second for 3 seconds gives 30 frames, with frame k
        // presented at k/10 s.
        m_Clip = MakeClip(m_Folder, "clip.mp4", 64, 48, 10, 3.0);
        ASSERT_FALSE(m_Clip.empty()) << "the ffmpeg program could not make a clip";
    }
    void TearDown() override
    {
        // Slots go first, while the graphics context that their textures belong to still exists.
        videoplugin::ReleaseAllSlots();
        NSNotificationCenter::defaultCenter().RemoveAll();
        VideoDisplayTest::TearDown();
    }
    // Loads `path` into `slot` and runs the main queue until it is ready.
    void Load(int slot, const std::string& path)
    {
        _VideoPlayerLoad(slot, path.c_str());
        // The limit of 40 ticks lets a clip that never becomes ready end the loop, so callers
        // check _VideoPlayerIsReady themselves.
        for (int i = 0; i < 40 && !_VideoPlayerIsReady(slot); ++i)
            HostRunLoop::main().Tick();
    }
    // Moves the players' clock to `seconds` after the test's start.
    void At(double seconds)
    {
        // The host clock takes a step, not a time: At(0.05) followed by At(0.35) advances it by
        // 0.30.
        HostRunLoop::main().AdvanceClock(seconds - m_Elapsed);
        m_Elapsed = seconds;
    }
    // Cuts frame k out of a decode that holds whole frames back to back. With 12288 bytes a frame,
    // frame 4 is bytes 49152 up to 61440. The range is not checked, so k must be below the number
    // of decoded frames.
    std::vector<uint8_t> Frame(const std::vector<uint8_t>& all, int k) const
    {
        return std::vector<uint8_t>(all.begin() + long(kFrameBytes * k), all.begin() + long(kFrameBytes * (k + 1)));
    }

    ScratchFolder m_Folder{"zz-video-plugin"};
    std::string m_Clip;
    double m_Elapsed = 0.0;
};
} // namespace

TEST_F(VideoPluginTest, SlotsAreEightAndOutOfRangeNumbersAreIgnored)
{
    Start(apiOpenGLES3);
    for (int i = 0; i < videoplugin::kSlotCount; ++i)
        EXPECT_EQ(_VideoPlayerCreate(), i);
    // With all slots taken, -1 is returned and no existing slot is reused.
    EXPECT_EQ(_VideoPlayerCreate(), -1) << "a ninth create without a release";
    _VideoPlayerRelease(5);
    EXPECT_FALSE(videoplugin::SlotObject(5));
    EXPECT_EQ(_VideoPlayerCreate(), 5) << "a released number is taken again";

    // -1 and 8 lie just outside the valid range of 0 to 7.
    for (int slot : {-1, 8, 100})
    {
        _VideoPlayerLoad(slot, m_Clip.c_str());
        _VideoPlayerPlay(slot);
        _VideoPlayerSetLoop(slot, true);
        EXPECT_FALSE(_VideoPlayerIsReady(slot));
        EXPECT_FALSE(_VideoPlayerIsPlaying(slot));
        EXPECT_FALSE(_VideoPlayerIsFinished(slot));
        EXPECT_EQ(_VideoPlayerGetFrameTexture(slot), 0);
        EXPECT_EQ(_VideoPlayerGetDuration(slot), 0.0f);
        // Starting from -1 shows that the call writes zeros even for a bad slot, rather than
        // leaving the outputs untouched.
        int w = -1, h = -1;
        _VideoPlayerGetVideoSize(slot, &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    // Any other entry point on an empty slot creates its objects.
    videoplugin::ReleaseAllSlots();
    EXPECT_FALSE(_VideoPlayerIsReady(2));
    ASSERT_TRUE(videoplugin::SlotObject(2));
    // The slot object is its own player's delegate, so the player's callbacks arrive at the slot.
    EXPECT_EQ(videoplugin::SlotObject(2)->player->delegate, videoplugin::SlotObject(2));
    // Create takes the lowest free number, and slot 2 was already filled by the question above.
    EXPECT_EQ(_VideoPlayerCreate(), 0);
    EXPECT_EQ(_VideoPlayerCreate(), 1);
    EXPECT_EQ(_VideoPlayerCreate(), 3) << "slot 2 is in use";
}

TEST_F(VideoPluginTest, PathsWithASchemeAreUrlsOthersLieBelowTheBundlesRawFolder)
{
    EXPECT_EQ(videoplugin::URLForPath("http://127.0.0.1:8/a.mp4")->absoluteString(), "http://127.0.0.1:8/a.mp4");
    EXPECT_EQ(videoplugin::URLForPath("file:///tmp/b.mp4")->absoluteString(), "file:///tmp/b.mp4");
    const std::string bundle = NSBundle::mainBundle()->bundlePath();
    EXPECT_EQ(videoplugin::URLForPath("intro.mp4")->absoluteString(), "file://" + bundle + "/Data/Raw/intro.mp4");
    EXPECT_EQ(videoplugin::URLForPath("movies/c.mp4")->absoluteString(),
              "file://" + bundle + "/Data/Raw/movies/c.mp4");
    // True even for a name with no scheme or extension, so the answer does not show that a file
    // exists.
    EXPECT_TRUE(_VideoPlayerCanPlayToTexture("anything"));
}

TEST_F(VideoPluginTest, LocalFileFramesEqualFfmpegsDecodeAndRepeatWithoutDecoding)
{
    Start(apiOpenGLES3);
    const int slot = _VideoPlayerCreate();
    const std::string url = "file://" + m_Clip;
    _VideoPlayerPlay(slot);
    EXPECT_FALSE(_VideoPlayerIsPlaying(slot)) << "playing before anything is ready does nothing";
    Load(slot, url);
    ASSERT_TRUE(_VideoPlayerIsReady(slot));
    EXPECT_FLOAT_EQ(_VideoPlayerGetDuration(slot), 3.0f);
    int w = 0, h = 0;
    _VideoPlayerGetVideoSize(slot, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    const std::vector<uint8_t> reference = DecodeWithFfmpeg(m_Clip);
    ASSERT_EQ(reference.size(), kFrameBytes * 30);
    // Asked for again, since the first call came before the movie was ready and did not start it.
    _VideoPlayerPlay(slot);
    EXPECT_TRUE(_VideoPlayerIsPlaying(slot));
    for (int k : {1, 4, 12})
    {
        // Halfway before frame k is due: 0.35 s for k = 4. A local file's reader gives the coming
        // frame, presented at 0.4 s, while the remote path below gives the one already showing.
        At(k / 10.0 - 0.05);
        const int64_t texture = _VideoPlayerGetFrameTexture(slot);
        ASSERT_NE(texture, 0) << "frame " << k;
        EXPECT_EQ(ReadTextureBGRA(uint32_t(texture), 64, 48), Frame(reference, k)) << "frame " << k;
        // Noted before the second request, so an unchanged count shows that the repeated call
        // reused the texture.
        const int read = videoplugin::SlotObject(slot)->player->Reader()->FramesRead();
        EXPECT_EQ(_VideoPlayerGetFrameTexture(slot), texture) << "same player time, same handle";
        EXPECT_EQ(videoplugin::SlotObject(slot)->player->Reader()->FramesRead(), read) << "nothing decoded";
        EXPECT_NEAR(_VideoPlayerGetCurrentTime(slot), k / 10.0 - 0.05, 1e-3);
    }

    // A seek restarts the file's reader at the seek time.
    _VideoPlayerSeekTo(slot, 2.0f);
    const std::shared_ptr<CustomVideoPlayer>& player = videoplugin::SlotObject(slot)->player;
    ASSERT_TRUE(player->Reader());
    // A new reader has taken no frames yet; the old one had already counted some.
    EXPECT_EQ(player->Reader()->FramesRead(), 0);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(player->Reader()->timeRangeStart), 2.0);

    _VideoPlayerPause(slot);
    EXPECT_FALSE(_VideoPlayerIsPlaying(slot));
    _VideoPlayerResume(slot);
    EXPECT_TRUE(_VideoPlayerIsPlaying(slot));
    _VideoPlayerUnload(slot);
    // The slot stays usable after unloading but has no movie, so its texture is 0 again.
    EXPECT_FALSE(_VideoPlayerIsReady(slot));
    EXPECT_EQ(_VideoPlayerGetFrameTexture(slot), 0);
}

TEST_F(VideoPluginTest, RemoteMoviesTakeFramesFromTheItemsVideoOutput)
{
    // Serves the scratch folder, which is where SetUp put clip.mp4.
    HttpServer server(m_Folder.Path());
    ASSERT_TRUE(server.Connectable());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/clip.mp4";
    const std::vector<uint8_t> reference = DecodeWithFfmpeg(m_Clip);
    ASSERT_EQ(reference.size(), kFrameBytes * 30);
    for (int api : {apiOpenGLES3, apiOpenGLES2})
    {
        SCOPED_TRACE(api);
        Start(api);
        // A new player starts at zero. Without this the second round's At(0.55) would advance the
        // clock by nothing, because the first round ended at 0.55.
        m_Elapsed = 0.0;
        const int slot = _VideoPlayerCreate();
        Load(slot, url);
        ASSERT_TRUE(_VideoPlayerIsReady(slot));
        testing::internal::CaptureStdout();
        _VideoPlayerPlay(slot);
        // The newline comes first and none follows, so the match is exact.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nprepareReader 64 48");
        // Remote movies use a video output where local files use a reader.
        ASSERT_TRUE(videoplugin::SlotObject(slot)->player->VideoOutput());
        At(0.55);
        const int64_t texture = _VideoPlayerGetFrameTexture(slot);
        ASSERT_NE(texture, 0);
        // The frame shown at 0.55 s is the one presented at 0.5 s.
        EXPECT_EQ(ReadTextureBGRA(uint32_t(texture), 64, 48), Frame(reference, 5));
        // As with the local reader, asking again at the same time must not decode anything.
        const int decoded = videoplugin::SlotObject(slot)->player->VideoOutput()->FramesDecoded();
        EXPECT_EQ(_VideoPlayerGetFrameTexture(slot), texture);
        EXPECT_EQ(videoplugin::SlotObject(slot)->player->VideoOutput()->FramesDecoded(), decoded);
        if (api == apiOpenGLES2)
        {
            const uint32_t own = videoplugin::SlotObject(slot)->player->videoTexture();
            EXPECT_EQ(uint32_t(texture), own) << "ES 2 uploads into the player's own texture";
            // At 1.25 s the showing frame is number 12, presented at 1.2 s. The handle stays the
            // same, so callers must not take an unchanged number for an unchanged picture.
            At(1.25);
            EXPECT_EQ(_VideoPlayerGetFrameTexture(slot), texture) << "the same texture, new contents";
            EXPECT_EQ(ReadTextureBGRA(own, 64, 48), Frame(reference, 12));
            _VideoPlayerUnload(slot);
            // The player object survives unloading; only its texture is gone.
            EXPECT_EQ(videoplugin::SlotObject(slot)->player->videoTexture(), 0u);
            // Checked before the display is torn down, since the query needs a current context.
            EXPECT_FALSE(glIsTexture(own)) << "unloading deletes the own texture";
        }
        videoplugin::ReleaseAllSlots();
        // Ends this round's display so the next Start() can set up the other API. The fixture's
        // own TearDown calls it once more after the last round.
        VideoDisplayTest::TearDown();
    }
}

TEST_F(VideoPluginTest, LoopingRestartsAtZeroAndOtherwiseTheMovieFinishes)
{
    Start(apiOpenGLES3);
    // One second long, so the end comes within the tick limit below.
    const std::string other = MakeClip(m_Folder, "short.mp4", 32, 16, 5, 1.0);
    for (bool loop : {true, false})
    {
        SCOPED_TRACE(loop);
        const int slot = _VideoPlayerCreate();
        Load(slot, "file://" + other);
        ASSERT_TRUE(_VideoPlayerIsReady(slot));
        _VideoPlayerSetLoop(slot, loop);
        _VideoPlayerPlay(slot);
        auto player = videoplugin::SlotObject(slot)->player;
        // Drops seeks made while loading or starting, so one recorded from here on comes from the
        // loop restart.
        player->player()->seeks.clear();
        // Stops at the first sign of either outcome, a seek when looping or the finished flag
        // otherwise, and after 200 ticks if neither comes.
        for (int i = 0; i < 200 && player->player()->seeks.empty() && !_VideoPlayerIsFinished(slot); ++i)
            HostRunLoop::main().Tick();
        if (loop)
        {
            // Exactly one seek, to the start.
            EXPECT_EQ(player->player()->seeks, (std::vector<double>{0.0}));
            EXPECT_FALSE(_VideoPlayerIsFinished(slot));
            EXPECT_TRUE(_VideoPlayerIsPlaying(slot));
        }
        else
        {
            EXPECT_TRUE(_VideoPlayerIsFinished(slot));
            _VideoPlayerPlay(slot);
            EXPECT_FALSE(_VideoPlayerIsFinished(slot)) << "playing again clears the finish";
        }
        _VideoPlayerRelease(slot);
    }
}

TEST_F(VideoPluginTest, AnUnplayableFileReportsUnderPrepareAsset)
{
    Start(apiOpenGLES3);
    // A subtitle file holds no pictures to play. The temporary stream closes at the end of the
    // statement, so the file is complete before it is loaded.
    std::ofstream(m_Folder.File("words.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n";
    const int slot = _VideoPlayerCreate();
    testing::internal::CaptureStdout();
    // The slot never becomes ready, so Load() uses up all its ticks, and the error must still be
    // printed only once.
    Load(slot, "file://" + m_Folder.File("words.srt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareAsset]Error: Item cannot be played\n");
    EXPECT_FALSE(_VideoPlayerIsReady(slot));
    _VideoPlayerPlay(slot);
    EXPECT_FALSE(_VideoPlayerIsPlaying(slot));
}

// ------------------------------------------------------------ movie view

namespace
{
// 1 is a pause and 0 a resume, in call order. It lives outside the fixture because the hook is a
// plain function without a context argument.
std::vector<int> g_Pauses;
void RecordPause(int paused)
{
    g_Pauses.push_back(paused);
}

// Holds a parent view and a controller with nothing playing yet; the pause hook takes the engine's
// place.
class MovieViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Pauses.clear();
        VidPlayViewController::SetPauseFunctionForTests(&RecordPause);
        m_Parent = std::make_shared<UIViewController>();
        m_Parent->view = std::make_shared<UIView>();
        // Taller than wide, so that the swap to landscape shows in the movie's size.
        m_Parent->view->frameSize = CGSize{320, 480};
        m_Controller = std::make_shared<VidPlayViewController>();
    }
    void TearDown() override
    {
        VidPlayViewController::SetPauseFunctionForTests(nullptr);
        // Some tests end with the movie still up; this drops the observers their controller
        // registered.
        NSNotificationCenter::defaultCenter().RemoveAll();
    }
    // Posts the notification a movie player sends when it stops, with the current movie as sender
    // and the reason in the user info. Playback must have been started first, or there is no movie
    // to send it.
    void Finish(int reason)
    {
        auto info = std::make_shared<NSDictionary>();
        info->setObject(MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, NSNumber::numberWithInt(reason));
        NSNotificationCenter::defaultCenter().postNotificationName(MPMoviePlayerPlaybackDidFinishNotification,
                                                                   m_Controller->moviePlayerController, info);
    }
    std::shared_ptr<UIViewController> m_Parent;
    std::shared_ptr<VidPlayViewController> m_Controller;
};
} // namespace

TEST_F(MovieViewTest, PlayingPausesTheEngineAndShowsALandscapeMovieWithoutControls)
{
    ASSERT_TRUE(m_Controller->playVideo(std::make_shared<NSURL>("file:///m.mp4"), m_Parent));
    const auto movie = m_Controller->moviePlayerController;
    ASSERT_TRUE(movie);
    EXPECT_EQ(g_Pauses, (std::vector<int>{1}));
    EXPECT_EQ(movie->controlStyle, 0);
    EXPECT_TRUE(movie->fullscreen);
    EXPECT_EQ(movie->playCalls, 1);
    EXPECT_EQ(movie->view->frameSize.width, 480) << "width and height swapped for a tall parent";
    EXPECT_EQ(movie->view->frameSize.height, 320);
    ASSERT_EQ(m_Parent->view->subviews.size(), 1u);
    EXPECT_EQ(m_Parent->view->subviews[0], movie->view);
    ASSERT_EQ(movie->view->gestureRecognizers.size(), 1u);
    // The controller is the observer in all four; ending playback must bring the count back to 0.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(m_Controller.get()), 4u);
}

TEST_F(MovieViewTest, OnlyAnEndedTapEndsPlayback)
{
    ASSERT_TRUE(m_Controller->playVideo(std::make_shared<NSURL>("file:///m.mp4"), m_Parent));
    // This copy keeps the movie and its tap recognizer alive after the controller lets go of them,
    // so the stop count can still be read.
    const auto movie = m_Controller->moviePlayerController;
    auto& tap = *movie->view->gestureRecognizers[0];
    UITouch touch;
    EXPECT_TRUE(tap.OfferTouch(touch)) << "the tap receives every touch";
    tap.Fire(UIGestureRecognizerStateBegan);
    EXPECT_TRUE(m_Controller->moviePlayerController) << "a began tap leaves the movie up";
    tap.Fire(UIGestureRecognizerStateEnded);
    EXPECT_FALSE(m_Controller->moviePlayerController);
    EXPECT_EQ(movie->stopCalls, 1);
    EXPECT_TRUE(m_Parent->view->subviews.empty());
    // One pause at the start and one resume at the end.
    EXPECT_EQ(g_Pauses, (std::vector<int>{1, 0}));
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(m_Controller.get()), 0u);
}

TEST_F(MovieViewTest, FinishReasonsEndPlaybackOnlyForEndUserExitAndError)
{
    // Reasons 0 to 2 end playback. 3 and -5 lie on either side of that range and must leave the
    // movie up.
    struct Case
    {
        int reason;
        bool ends;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        g_Pauses.clear();
        ASSERT_TRUE(m_Controller->playVideo(std::make_shared<NSURL>("file:///m.mp4"), m_Parent));
        Finish(c.reason);
        EXPECT_EQ(!m_Controller->moviePlayerController, c.ends);
        EXPECT_EQ(g_Pauses, c.ends ? (std::vector<int>{1, 0}) : (std::vector<int>{1})) << "the engine stays paused";
        // Takes down the movie that reasons 3 and -5 leave up. Where playback has already ended it
        // only resumes again, and that extra entry is cleared at the start of the next round.
        m_Controller->endPlayback();
        m_Parent->view->subviews.clear();
    }
}

TEST_F(MovieViewTest, EndPlaybackWithoutAControllerOnlyResumes)
{
    // With no movie there is nothing to stop, yet the engine is still told to resume.
    m_Controller->endPlayback();
    EXPECT_EQ(g_Pauses, (std::vector<int>{0}));
    // A movie that cannot be created leaves the engine running.
    MPMoviePlayerController::FailNextCreation(true);
    g_Pauses.clear();
    EXPECT_FALSE(m_Controller->playVideo(std::make_shared<NSURL>("file:///m.mp4"), m_Parent));
    // The pause comes before the movie is created, so a failed creation has to undo it.
    EXPECT_EQ(g_Pauses, (std::vector<int>{1, 0}));
    // The switch is shared by the whole class and would make later tests fail to create their
    // movies.
    MPMoviePlayerController::FailNextCreation(false);

    int ran = 0;
    VidPlayViewController::runOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "on the main thread the block runs at once";
}
