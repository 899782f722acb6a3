// The video texture player's state machine, texture hand-over, aspect
// scaling, suspension and the two loading coroutines, over a recording
// native player, surface and file store.

#include <gtest/gtest.h>

#include <map>

#include "game/services/video/VideoTexturePlayer.h"

namespace zz::game
{
namespace
{
// The player runs here without a device: fakes stand in for the native player, the surface and the
// file store, and a test steers them by setting their fields. Each Update of the player polls the
// fakes, so a movie reaches the screen over several updates: one sends the load, a later one sees
// ready and starts play, the next sees it playing, and one after that takes the frame. Calls that
// change the native player go to one ordered log, which tests compare as a whole list. They
// therefore clear the log just before the step they look at.
struct FakeNative : VideoNative
{
    std::vector<std::string> calls;
    // The player learns of these only by asking in Update. A test that flips one sees no reaction
    // until the next Update.
    bool ready = false, playing = false, finished = false;
    int32_t width = 0, height = 0;
    int64_t frame = 0;
    float time = 0, duration = 0;
    // Create returns this without advancing it. The value differs from the -1 a destroyed player
    // reports, and it comes back in "release 3".
    int32_t nextSlot = 3;

    // Polls such as IsReady, GetFrameTexture and GetCurrentTime do not log, so the number of
    // updates a test runs does not change the list it expects.
    void Log(const std::string& text) { calls.push_back(text); }
    int32_t Create() override { Log("create"); return nextSlot; }
    void Release(int32_t s) override { Log("release " + std::to_string(s)); }
    void Load(int32_t, const std::string& path) override { Log("load " + path); }
    // Play before ready is logged but starts nothing, so a test that forgets to set ready stays
    // out of the playing state.
    void Play(int32_t) override
    {
        Log("play");
        if (ready)
            playing = true;
    }
    void SetLoop(int32_t, bool loop) override { Log(std::string("loop ") + (loop ? "1" : "0")); }
    // std::to_string writes six decimals and the first four characters are kept: 0.5 becomes
    // "0.500000" and then "0.50". Values of 10 or more would keep fewer decimals.
    void SetVolume(int32_t, float v) override { Log("volume " + std::to_string(v).substr(0, 4)); }
    void Pause(int32_t) override { Log("pause"); playing = false; }
    void Resume(int32_t) override { Log("resume"); playing = true; }
    bool CanPlayToTexture(const std::string&) override { return true; }
    bool IsReady(int32_t) override { return ready; }
    float GetDuration(int32_t) override { return duration; }
    void GetVideoSize(int32_t, int32_t* w, int32_t* h) override { *w = width; *h = height; }
    void SetTextureId(int32_t, int32_t) override {}
    int64_t GetFrameTexture(int32_t) override { return frame; }
    void SeekTo(int32_t, float seconds) override { Log("seek " + std::to_string(seconds).substr(0, 4)); }
    float GetCurrentTime(int32_t) override { return time; }
    bool IsPlaying(int32_t) override { return playing; }
    // Ready is cleared along with playing, so a test that loads a second movie must set it again.
    // The finished flag, the size and the frame handle keep their values.
    void Unload(int32_t) override { Log("unload"); ready = playing = false; }
    bool IsFinished(int32_t) override { return finished; }
    void Clear() { calls.clear(); }
};

struct FakeSurface : VideoSurface
{
    struct Tex
    {
        int32_t w, h;
        int64_t handle;
        int destroyed = 0;
    };
    // Holding a reference here keeps a texture alive after the player has dropped its own, so its
    // destroyed count can still be read.
    std::vector<std::shared_ptr<Tex>> made;
    std::vector<Texture> shown;    // per target
    std::vector<int> flips;        // per target
    std::vector<Scale> scales;     // per resize target
    int32_t screenW = 1000, screenH = 500;

    // The two counts fix the sizes of the vectors and so what TargetCount and ResizeTargetCount
    // answer. The per-target calls index without a check.
    explicit FakeSurface(size_t targets = 2, size_t resize = 0)
        : shown(targets), flips(targets), scales(resize)
    {
    }
    Texture CreateExternalTexture(int32_t w, int32_t h, int64_t handle) override
    {
        auto t = std::make_shared<Tex>(Tex{w, h, handle});
        made.push_back(t);
        return t;
    }
    void UpdateExternalTexture(const Texture& t, int64_t handle) override { static_cast<Tex*>(t.get())->handle = handle; }
    // The cast relies on the texture having come from CreateExternalTexture above. Destruction is
    // only counted, and the object itself stays readable.
    void DestroyTexture(const Texture& t) override { ++static_cast<Tex*>(t.get())->destroyed; }
    size_t TargetCount() override { return shown.size(); }
    bool TargetActive(size_t) override { return true; }
    void SetTargetTexture(size_t i, const Texture& t) override { shown[i] = t; }
    void FlipTarget(size_t i) override { ++flips[i]; }
    size_t ResizeTargetCount() override { return scales.size(); }
    bool ResizeTargetExists(size_t) override { return true; }
    Scale GetLocalScale(size_t i) override { return scales[i]; }
    void SetLocalScale(size_t i, Scale s) override { scales[i] = s; }
    void ScreenSize(int32_t* w, int32_t* h) override { *w = screenW; *h = screenH; }
};

struct FakeFiles : VideoFiles
{
    // Exists looks only in this map. MakeFolder records its path elsewhere, so a folder that was
    // made does not exist as far as the player can tell.
    std::map<std::string, std::vector<uint8_t>> written;
    std::vector<std::string> folders, requests;
    std::vector<std::shared_ptr<Fetch>> fetches;
    int unloads = 0;
    std::string PersistentDataPath() override { return "/p"; }
    std::string StreamingAssetsPath() override { return "/s"; }
    bool Exists(const std::string& path) override { return written.count(path) != 0; }
    bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) override
    {
        written[path] = bytes;
        return true;
    }
    bool MakeFolder(const std::string& path) override
    {
        folders.push_back(path);
        return true;
    }
    // Erases the one key that equals the path, not the files below it. A test of deletion has to
    // enter the folder itself as a key.
    void DeleteFolder(const std::string& path) override { written.erase(path); }
    std::shared_ptr<Fetch> Get(const std::string& url) override
    {
        requests.push_back(url);
        // The player and this list share the same Fetch, which is how Finish can complete a
        // request the player is already waiting on.
        fetches.push_back(std::make_shared<Fetch>());
        return fetches.back();
    }
    void UnloadUnusedAssets() override { ++unloads; }
    // Completes the latest request only, and needs at least one to have been made. The bytes are
    // filled in even for a failure, so a player that looked at them instead of ok would be caught
    // writing a file.
    void Finish(bool ok)
    {
        fetches.back()->ok = ok;
        fetches.back()->bytes = {1, 2, 3};
        fetches.back()->done = true;
    }
};

class VideoTexturePlayerTest : public testing::Test
{
protected:
    // Starts, loads "  intro.mp4 " and lets the native player become ready.
    void ReadyPlayer()
    {
        player.Start();
        player.Load("  intro.mp4 ");
        // This update sends the load while the native player is still not ready. Readiness is set
        // afterwards, so the test's own next Update is the one that notices it.
        player.Update();
        native.ready = true;
        native.Clear();
    }
    FakeNative native;
    FakeSurface surface{2, 1};
    FakeFiles files;
    // Declared last because it is built from the three fakes: members are constructed in order and
    // destroyed in reverse, so the fakes outlive the player.
    VideoTexturePlayer player{native, surface, files};
};
} // namespace

TEST_F(VideoTexturePlayerTest, StartFlipsTargetsOnceAndTheFirstUpdateLoadsTheTrimmedName)
{
    player.Start();
    EXPECT_EQ(player.Slot(), 3);
    EXPECT_EQ(surface.flips, (std::vector<int>{1, 1}));
    player.Update();
    EXPECT_EQ(native.calls, (std::vector<std::string>{"create"})) << "an empty name stays idle";
    // Set before the load because the loop flag is sent right after it, as the "loop 1" entry
    // below shows.
    player.loop = true;
    player.Load("  intro.mp4 ");
    player.Update();
    player.Update();
    EXPECT_EQ(native.calls, (std::vector<std::string>{"create", "load intro.mp4", "loop 1"})) << "loaded once";
}

TEST_F(VideoTexturePlayerTest, ReadinessCallsListenersAutoplaysAndSendsTheVolume)
{
    int readyCalls = 0;
    player.readyListeners.push_back([&] { ++readyCalls; });
    player.volume = 0.5f;
    ReadyPlayer();
    player.Play();
    // The native side is ready by now, but the player has not polled it since, and its own state
    // is what decides.
    EXPECT_TRUE(native.calls.empty()) << "playing before the component saw ready does nothing";
    player.Update();
    EXPECT_EQ(readyCalls, 1);
    // From ready the play starts without a seek; the state follows the poll.
    EXPECT_EQ(native.calls, (std::vector<std::string>{"play", "volume 0.50"}));
    // The native player is already playing at this point. The state still says ready because
    // IsPlaying is only taken over by the following Update.
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kReady);
    player.Update();
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPlaying);
}

TEST_F(VideoTexturePlayerTest, TexturesWaitForASizeAndTheFirstFrameEventFiresOncePerComponent)
{
    int firstFrames = 0;
    player.firstFrameListeners.push_back([&] { ++firstFrames; });
    ReadyPlayer();
    player.Update(); // ready, autoplay
    player.Update(); // playing
    native.frame = 77;
    player.Update();
    // A frame handle alone is not enough: with 77 waiting but no size, neither a texture nor the
    // first-frame event comes.
    EXPECT_TRUE(surface.made.empty()) << "a 0 x 0 movie is not shown";
    EXPECT_FALSE(player.TextureReady());
    native.width = 64;
    native.height = 48;
    native.time = 1.25f;
    player.Update();
    ASSERT_EQ(surface.made.size(), 1u);
    EXPECT_EQ(surface.made[0]->w, 64);
    EXPECT_EQ(surface.made[0]->handle, 77);
    EXPECT_EQ(surface.shown[0], player.ExternalTexture());
    EXPECT_EQ(surface.shown[1], player.ExternalTexture());
    // The native time is in seconds and the position in milliseconds, so 1.25 becomes 1250.
    EXPECT_EQ(player.PositionMs(), 1250);
    EXPECT_EQ(firstFrames, 1);
    // A new handle updates the same texture.
    native.frame = 78;
    player.Update();
    EXPECT_EQ(surface.made.size(), 1u);
    EXPECT_EQ(surface.made[0]->handle, 78);
    // A zero handle keeps the current texture.
    native.frame = 0;
    player.Update();
    EXPECT_EQ(surface.shown[0], player.ExternalTexture());

    // The next load destroys the old texture; the first listener does not
    // hear it again (the list was cleared), one added since does.
    int later = 0;
    player.firstFrameListeners.push_back([&] { ++later; });
    player.Load("next.mp4");
    // Loading the next movie went through Unload, which cleared the fake's ready flag.
    native.ready = true;
    native.frame = 90;
    player.Update(); // loads; ready seen
    player.Update(); // playing
    player.Update(); // texture
    EXPECT_GE(surface.made[0]->destroyed, 1);
    ASSERT_EQ(surface.made.size(), 2u);
    EXPECT_EQ(firstFrames, 1) << "listeners are cleared after the first call";
    EXPECT_EQ(later, 1);
}

TEST_F(VideoTexturePlayerTest, StateOperationsAndTheirQueries)
{
    ReadyPlayer();
    native.duration = 2.5f;
    // Autoplay is looked at when readiness is seen, so switching it off after the load but before
    // this Update is early enough.
    player.autoPlay = false;
    player.Update();
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kReady);
    EXPECT_EQ(player.GetSeekPosition(), 0);
    EXPECT_EQ(player.GetDuration(), 2500);
    // While ready the percentage is -1, which sets it apart from the 0 reported after UnLoad at
    // the end of this test.
    EXPECT_EQ(player.GetCurrentSeekPercent(), -1);
    player.Play();
    player.Update();
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPlaying);
    player.Pause();
    EXPECT_FALSE(native.playing);
    player.Update();
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPaused) << "the poll keeps a paused state";
    player.Play();
    EXPECT_EQ(native.calls.back(), "resume");
    // Resuming from pause sets the playing state at once, whereas the start from ready above
    // needed another Update.
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPlaying);
    player.Stop();
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kStopped);
    EXPECT_EQ(player.GetSeekPosition(), 0);
    native.Clear();
    player.Play();
    // From stopped the movie is rewound first, then played. From ready there was no seek, and from
    // paused there was a resume instead.
    EXPECT_EQ(native.calls, (std::vector<std::string>{"seek 0.00", "play"}));
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPlaying);
    // The end: listeners, and a looping component plays from 0 again.
    native.width = native.height = 2;
    int ends = 0;
    player.endListeners.push_back([&] { ++ends; });
    player.loop = true;
    native.finished = true;
    native.Clear();
    player.Update();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kEnd);
    // The replay begins within the same Update that reported the end, though the state still reads
    // kEnd. Only the first call is checked here.
    EXPECT_EQ(native.calls.front(), "seek 0.00");
    player.UnLoad();
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kNotReady);
    EXPECT_EQ(player.GetDuration(), 0);
    EXPECT_EQ(player.GetCurrentSeekPercent(), 0);
}

TEST_F(VideoTexturePlayerTest, SuspensionWhilePausedResumesPausedAtTheSavedPosition)
{
    ReadyPlayer();
    player.Update();
    player.Update();
    native.width = native.height = 8;
    native.frame = 5;
    native.time = 1.5f;
    player.Update();
    ASSERT_EQ(player.PositionMs(), 1500);
    player.Pause();
    player.OnApplicationPause(true);
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kStopped);
    // Suspension resets the visible position to 0, so the 1500 ms needed for the return must be
    // remembered separately.
    EXPECT_EQ(player.PositionMs(), 0);
    native.Clear();
    player.OnApplicationPause(false);
    // Returning to a paused movie takes a play at the saved position followed by a pause: 1500 ms
    // comes back as "seek 1.50".
    EXPECT_EQ(native.calls, (std::vector<std::string>{"seek 1.50", "play", "pause"}));
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPaused);

    // Suspended while playing: back to playing at the position.
    player.Play();
    native.time = 2.0f;
    player.Update();
    player.OnApplicationPause(true);
    player.OnApplicationPause(false);
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPlaying);
}

TEST_F(VideoTexturePlayerTest, ResizeKeepsTheMoviesAspect)
{
    // Here a is height over width, 32 / 64 = 0.5 in the first rows. Mode 0 keeps x and sets y to 2
    // x 0.5 = 1; mode 2 keeps y and sets x to 2 / 0.5 = 4; mode 9 leaves the scale alone.
    struct Case
    {
        int32_t w, h, screenW, screenH;
        bool full;
        int32_t mode;
        VideoSurface::Scale start, expect;
        // Full screen picks the mode itself and overwrites scaleMode: the landscape row goes from
        // 5 to 0 and the tall row from 0 to 2.
        int32_t modeAfter;
    } cases[] = {
        // Not full screen: the mode alone, a = 0.5.
        {64, 32, 1000, 500, false, 0, {2, 2, 1}, {2, 1, 1}, 0},
        {64, 32, 1000, 500, false, 2, {2, 2, 1}, {4, 2, 1}, 2},
        {64, 32, 1000, 500, false, 6, {2, 2, 1}, {2, 0.5f, 1}, 6},
        {64, 32, 1000, 500, false, 9, {2, 2, 1}, {2, 2, 1}, 9},
        // Full screen, landscape movie on a landscape screen: s = 0.5 is
        // not below a = 0.5, so 40 x (40 x 0.5).
        {64, 32, 1000, 500, true, 5, {1, 1, 1}, {40, 20, 1}, 0},
        // A tall movie (a = 2) on a tall screen (s = 1.5): shrunk by 0.75,
        // then mode 2.
        {32, 64, 400, 600, true, 0, {1, 1, 1}, {10.0f / 2, 10, 0.75f}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << c.mode);
        // Fresh fakes for each row, since a full-screen Resize changes the player's mode. There
        // are no targets to texture, only one object to scale.
        FakeNative n;
        FakeSurface s{0, 1};
        FakeFiles f;
        VideoTexturePlayer p{n, s, f};
        p.Start();
        p.Load("m.mp4");
        p.Update();
        n.ready = true;
        p.Update();
        p.Update(); // playing
        // Scale, screen and movie size are set after the last Update, so the explicit Resize below
        // is the one step that can produce the expected scale.
        s.scales[0] = c.start;
        s.screenW = c.screenW;
        s.screenH = c.screenH;
        n.width = c.w;
        n.height = c.h;
        p.fullScreen = c.full;
        p.scaleMode = c.mode;
        p.Resize();
        EXPECT_FLOAT_EQ(s.scales[0].x, c.expect.x);
        EXPECT_FLOAT_EQ(s.scales[0].y, c.expect.y);
        EXPECT_FLOAT_EQ(s.scales[0].z, c.expect.z);
        EXPECT_EQ(p.scaleMode, c.modeAfter);
    }
}

TEST_F(VideoTexturePlayerTest, DownloadsAndCopiesLandInLocalStorageBeforeTheyLoad)
{
    player.Start();
    player.DownloadAndLoad(" http://127.0.0.1/movies/intro.mp4?v=2 ");
    // The spaces are trimmed but the query stays in the request. It is dropped later from the file
    // name, which ends up as intro.mp4.
    EXPECT_EQ(files.requests.back(), "http://127.0.0.1/movies/intro.mp4?v=2");
    player.Update();
    EXPECT_TRUE(player.CoroutineRunning());
    files.Finish(true);
    native.Clear();
    player.Update();
    EXPECT_FALSE(player.CoroutineRunning());
    EXPECT_EQ(files.folders, (std::vector<std::string>{"/p/VideoDownloads"}));
    EXPECT_EQ(files.written.count("/p/VideoDownloads/intro.mp4"), 1u);
    EXPECT_EQ(files.unloads, 1);
    ASSERT_FALSE(native.calls.empty());
    EXPECT_EQ(native.calls.front(), "load file:///p/VideoDownloads/intro.mp4") << "loaded in the same update";

    // A URL without a plain file name writes nothing, and a failed request
    // loads nothing; both still end the request.
    for (const char* url : {"http://127.0.0.1/movies/..", "http://127.0.0.1/"})
    {
        // The first URL ends in ".." and the second has nothing after its last slash. Both
        // requests succeed, so the name alone is what stops the write.
        const size_t before = files.written.size();
        player.DownloadAndLoad(url);
        files.Finish(true);
        player.Update();
        EXPECT_EQ(files.written.size(), before) << url;
    }
    player.DownloadAndLoad("http://127.0.0.1/x.mp4");
    files.Finish(false);
    player.Update();
    EXPECT_EQ(files.written.count("/p/VideoDownloads/x.mp4"), 0u);
    // One for the first download, two for the refused names and one for the failure: the unload
    // follows each finished request, whatever its outcome.
    EXPECT_EQ(files.unloads, 4);

    // The streaming-assets copy: requested from the file URL, written once,
    // then loaded from local storage at once.
    player.LoadFromStreamingAssets("clips/a.mp4");
    EXPECT_EQ(files.requests.back(), "file:///s/clips/a.mp4");
    files.Finish(true);
    player.Update();
    // The subfolder of the name is kept, so clips/a.mp4 lands under /p/clips and not directly in
    // the data folder.
    EXPECT_EQ(files.written.count("/p/clips/a.mp4"), 1u);
    const size_t requests = files.requests.size();
    player.LoadFromStreamingAssets("clips/a.mp4");
    EXPECT_EQ(files.requests.size(), requests) << "an existing copy loads without a request";
    player.LoadFromStreamingAssets("../outside.mp4");
    player.LoadFromStreamingAssets("/etc/passwd");
    EXPECT_EQ(files.requests.size(), requests) << "names leaving the data folders are refused";

    // The fake store knows a folder only as a key of its own, so one is entered here for the
    // deletion to remove.
    files.written["/p/VideoDownloads"] = {};
    VideoTexturePlayer::DeleteDownloads(files);
    EXPECT_EQ(files.written.count("/p/VideoDownloads"), 0u);
}

TEST_F(VideoTexturePlayerTest, DestructionUnloadsAndReleasesTheSlot)
{
    ReadyPlayer();
    player.Update();
    player.Update();
    native.width = native.height = 4;
    native.frame = 9;
    player.Update();
    native.Clear();
    player.OnDestroy();
    // The movie is unloaded while the slot is still held; releasing comes second. The updates
    // above gave the player a texture, so its destruction can be checked too.
    EXPECT_EQ(native.calls, (std::vector<std::string>{"unload", "release 3"}));
    EXPECT_EQ(player.Slot(), -1);
    EXPECT_GE(surface.made[0]->destroyed, 1);
    EXPECT_FALSE(player.ExternalTexture());
}

} // namespace zz::game
