// The video player on clips made by the ffmpeg program: loading and
// readiness, texture frames against ffmpeg's own BGRA decode, seeks, the
// cached fetch, remote URLs, reloads, unplayable files and the audio route.

#include <gtest/gtest.h>


#include <fstream>

#include "Classes/Zazav/DisplaySurface.h"
#include "Classes/Zazav/VideoPlayer.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/ios/NotificationCenter.h"
#include "tests/Classes/Video/VideoTestSupport.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Counts calls instead of setting flags, so a test can tell one readiness call from two, and a new
// error from an earlier one.
struct RecordingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0, errors = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const std::shared_ptr<NSError>&) override { ++errors; }
};

class VideoPlayerTest : public VideoDisplayTest
{
protected:
    void SetUp() override
    {
        Start(apiOpenGLES3);
        // Ten frames a second for 3 seconds give 30 frames, with frame k presented at k / 10 s.
        // The tests derive their times and sizes from this.
        m_Clip = MakeClip(m_Folder, "clip.mp4", 64, 48, 10, 3.0);
        ASSERT_FALSE(m_Clip.empty()) << "the ffmpeg program could not make a clip";
        m_Player = std::make_shared<VideoPlayer>();
        m_Delegate = std::make_shared<RecordingDelegate>();
        m_Player->delegate = m_Delegate;
        // The route flag is static, so it would carry over from a test that posted a route change.
        VideoPlayer::ResetAudioRouteChanged();
    }
    void TearDown() override
    {
        // The player goes before the base class destroys the display and the GL device.
        m_Player->unloadPlayer();
        m_Player.reset();
        NSNotificationCenter::defaultCenter().RemoveAll();
        VideoDisplayTest::TearDown();
    }
    // Runs the main queue until the delegate heard `ready` readiness calls
    // or an error.
    void Load(const std::shared_ptr<NSURL>& url, int ready = 1)
    {
        // Taken before the load, so an error from an earlier load in the same test does not end
        // the wait at once. `ready`, by contrast, is a total over the whole test: a second load
        // waits for 2. After 20 passes the loop gives up without failing, so the caller checks the
        // outcome itself.
        const int errors = m_Delegate->errors;
        ASSERT_TRUE(m_Player->loadVideo(url));
        for (int i = 0; i < 20 && m_Delegate->ready < ready && m_Delegate->errors == errors; ++i)
            HostRunLoop::main().Tick();
    }
    // Moves the player's clock to `seconds` after its start.
    void At(double seconds)
    {
        // AdvanceClock takes a step, not a point in time: going from 0.05 to 0.15 passes 0.10.
        // m_Elapsed counts just the steps made here.
        HostRunLoop::main().AdvanceClock(seconds - m_Elapsed);
        m_Elapsed = seconds;
    }

    ScratchFolder m_Folder{"zz-video"};
    std::string m_Clip;
    std::shared_ptr<VideoPlayer> m_Player;
    std::shared_ptr<RecordingDelegate> m_Delegate;
    double m_Elapsed = 0.0;
};
} // namespace

TEST_F(VideoPlayerTest, TextureFramesEqualFfmpegsBgraDecode)
{
    Load(FileURLWithPath(m_Clip));
    ASSERT_TRUE(m_Player->readyToPlay());
    EXPECT_EQ(m_Delegate->ready, 1);
    EXPECT_FLOAT_EQ(m_Player->durationSeconds(), 3.0f);
    EXPECT_EQ(m_Player->videoSize().width, 64);
    EXPECT_EQ(m_Player->videoSize().height, 48);
    const std::vector<uint8_t> reference = DecodeWithFfmpeg(m_Clip);
    const size_t frameBytes = 64 * 48 * 4;
    // 30 frames of 12288 bytes, 368640 in all. A short decode must stop the test here, or the
    // slices below would run past the end of the vector.
    ASSERT_EQ(reference.size(), frameBytes * 30);

    EXPECT_EQ(m_Player->curFrameTexture(), 0) << "no reader before playing to a texture";
    ASSERT_TRUE(m_Player->playToTexture());
    EXPECT_TRUE(m_Player->isPlaying());
    // The texture at player time t is the first frame presented after t.
    for (int k : {1, 2, 3, 7, 15, 29})
    {
        // Half a frame before frame k, so rounding cannot pick a neighbour: k = 3 gives 0.25 s,
        // between the frames at 0.2 and 0.3, and the fetch must yield the one at 0.3. From 3 the
        // list jumps to 7, 15 and 29, which makes the reader pass over the frames between.
        At(k / 10.0 - 0.05);
        const intptr_t texture = m_Player->curFrameTexture();
        ASSERT_NE(texture, 0) << "frame " << k;
        const std::vector<uint8_t> frame(reference.begin() + long(frameBytes * k),
                                         reference.begin() + long(frameBytes * (k + 1)));
        EXPECT_EQ(ReadTextureBGRA(uint32_t(texture), 64, 48), frame) << "frame " << k;
    }
    // Past the last frame the reader runs dry.
    At(3.5);
    EXPECT_EQ(m_Player->curFrameTexture(), 0);
}

TEST_F(VideoPlayerTest, FetchAtAnUnchangedTimeReturnsTheSameTextureWithoutReading)
{
    Load(FileURLWithPath(m_Clip));
    ASSERT_TRUE(m_Player->playToTexture());
    // 0.45 s lies midway between frames 4 and 5. Getting there may take several reads, so the test
    // compares the count before and after instead of expecting a fixed number.
    At(0.45);
    const intptr_t first = m_Player->curFrameTexture();
    ASSERT_NE(first, 0);
    const int read = m_Player->Reader()->FramesRead();
    EXPECT_EQ(m_Player->curFrameTexture(), first);
    EXPECT_EQ(m_Player->Reader()->FramesRead(), read);
    // A pause holds the time, so the texture holds too.
    m_Player->pause();
    // The run loop's clock moves on by 0.45 s while the paused player stays where it was.
    At(0.9);
    EXPECT_EQ(m_Player->curFrameTexture(), first);
    EXPECT_EQ(m_Player->Reader()->FramesRead(), read);
}

TEST_F(VideoPlayerTest, SeeksAreWholeSecondsAndRewindGoesToZero)
{
    Load(FileURLWithPath(m_Clip));
    ASSERT_TRUE(m_Player->playVideoPlayer());
    // Forget whatever loading and starting recorded, so the list compared below holds just the two
    // calls that follow.
    m_Player->player()->seeks.clear();
    // The fraction is cut off, not rounded: 2.7 becomes 2.0 and not 3.0.
    m_Player->seekTo(2.7f);
    m_Player->rewind();
    EXPECT_EQ(m_Player->player()->seeks, (std::vector<double>{2.0, 0.0}));
}

TEST_F(VideoPlayerTest, EndOfTheClipReachesTheDelegate)
{
    Load(FileURLWithPath(m_Clip));
    ASSERT_TRUE(m_Player->playVideoPlayer());
    // Ticks alone carry playback to the end here. The bound of 200 turns a missing end call into a
    // failed count instead of a hang.
    for (int i = 0; i < 200 && m_Delegate->finished == 0; ++i)
        HostRunLoop::main().Tick();
    EXPECT_EQ(m_Delegate->finished, 1);
    EXPECT_FALSE(m_Player->isPlaying());
}

TEST_F(VideoPlayerTest, RemoteUrlPlaysToAViewButNotToATexture)
{
    HttpServer server(m_Folder.Path());
    ASSERT_TRUE(server.Connectable());
    auto url = std::make_shared<NSURL>("http://127.0.0.1:" + std::to_string(server.port) + "/clip.mp4");
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(FileURLWithPath(m_Clip)));
    Load(url);
    ASSERT_TRUE(m_Player->readyToPlay());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_EQ(m_Delegate->errors, 1);
    auto view = std::make_shared<VideoPlayerView>();
    EXPECT_TRUE(m_Player->playToView(view));
    EXPECT_EQ(view->player(), m_Player->player());
    EXPECT_TRUE(m_Player->isPlaying());
}

TEST_F(VideoPlayerTest, SecondLoadReplacesTheItemOnTheSamePlayer)
{
    // Differs from the first clip in size and length, so a duration of 1.0 s and a width of 32
    // identify the new item.
    const std::string other = MakeClip(m_Folder, "other.mp4", 32, 16, 5, 1.0);
    Load(FileURLWithPath(m_Clip));
    const std::shared_ptr<AVPlayer> player = m_Player->player();
    // Holding the old item keeps it alive after the replacement, so its observers can be counted
    // and its address cannot be reused.
    const std::shared_ptr<AVPlayerItem> first = player->currentItem();
    // Readiness is announced again as soon as the new item is current; its
    // own status settles on a later pass.
    Load(FileURLWithPath(other), 2);
    for (int i = 0; i < 5; ++i)
        HostRunLoop::main().Tick();
    EXPECT_EQ(m_Player->player(), player);
    EXPECT_NE(player->currentItem(), first);
    EXPECT_EQ(player->currentItem()->asset()->URL()->absoluteString(), "file://" + other);
    EXPECT_EQ(first->StatusObserverCount(), 0u) << "the old item is no longer observed";
    EXPECT_FLOAT_EQ(m_Player->durationSeconds(), 1.0f);
    EXPECT_EQ(m_Player->videoSize().width, 32);
}

TEST_F(VideoPlayerTest, UnplayableAndUnreadableFilesReportErrors)
{
    // A subtitle file opens but holds no audio or video.
    std::ofstream(m_Folder.File("words.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nhello\n\n";
    testing::internal::CaptureStdout();
    Load(FileURLWithPath(m_Folder.File("words.srt")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareAsset]Error: Item cannot be played\n");
    EXPECT_EQ(m_Delegate->errors, 1);
    EXPECT_FALSE(m_Player->readyToPlay());

    testing::internal::CaptureStdout();
    Load(FileURLWithPath(m_Folder.File("missing.mp4")));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 can match at the very start alone, which makes this a prefix test; the
    // rest of the message may vary.
    EXPECT_EQ(out.rfind("[prepareAsset]Error: The file could not be opened", 0), 0u) << out;
    EXPECT_EQ(m_Delegate->errors, 2);
    EXPECT_FALSE(m_Player->loadVideo(nullptr));
}

TEST_F(VideoPlayerTest, RouteChangeRestartsAPausedPlayerOnceOnly)
{
    Load(FileURLWithPath(m_Clip));
    ASSERT_TRUE(m_Player->playToTexture());
    NSNotificationCenter::defaultCenter().postNotificationName(AVAudioSessionRouteChangeNotification, nullptr,
                                                               nullptr);
    EXPECT_TRUE(VideoPlayer::AudioRouteChanged());
    m_Player->pause();
    At(0.2);
    m_Player->curFrameTexture();
    EXPECT_TRUE(m_Player->isPlaying()) << "the route change keeps playback going";
    // A later pause by a script holds.
    m_Player->pause();
    // No new notification came, so the flag spent on the first restart does not wake the player
    // again.
    At(0.4);
    m_Player->curFrameTexture();
    EXPECT_FALSE(m_Player->isPlaying());
}

TEST_F(VideoPlayerTest, VolumeBecomesAnAudioMixOnceReady)
{
    EXPECT_FALSE(m_Player->setAudioVolume(0.5f));
    Load(FileURLWithPath(m_Clip));
    ASSERT_TRUE(m_Player->setAudioVolume(0.5f));
    // The test pattern has no audio track: an empty mix.
    ASSERT_TRUE(m_Player->player()->currentItem()->audioMix);
    EXPECT_TRUE(m_Player->player()->currentItem()->audioMix->inputParameters.empty());
    m_Player->unloadPlayer();
    EXPECT_FALSE(m_Player->readyToPlay());
    EXPECT_FALSE(m_Player->player());
    EXPECT_EQ(m_Player->durationSeconds(), 0.0f);
}

TEST(VideoPlayerAspect, FillTestMatchesTheScreensAspect)
{
    // The ratio decides, not the size: 1280x720 and 1920x1080 both give 1.78, while 1024x768 gives
    // 1.33.
    struct Case
    {
        CGSize video, screen;
        bool fill;
    } cases[] = {
        {{1280, 720}, {1920, 1080}, true},
        {{64, 48}, {160, 120}, true},
        {{1280, 720}, {1024, 768}, false},
        {{640, 480}, {1334, 750}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
}
