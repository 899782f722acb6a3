// The video texture player driving the real native player: the movie
// becomes ready, plays, and its frames reach the targets as the plug-in's
// texture handles, equal to the ffmpeg program's decode.

#include <gtest/gtest.h>

#include "Classes/Zazav/DisplaySurface.h"
#include "Libraries/Plugins/iOS/CustomVideoPlayer.h"
#include "game/services/video/VideoTexturePlayer.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"
#include "tests/Classes/Video/VideoTestSupport.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace zz::game
{
namespace
{
// The player runs on the plug-in's own native player here, and only the surface and the file store
// are replaced. The test makes a short clip, then repeats a frame of the host: tick the run loop,
// move its clock, update the player. The surface keeps the latest texture handle and size, and the
// loop ends once a texture is shown. That texture is then read back and searched for among the
// frames ffmpeg decodes from the same clip.
struct HandleSurface : VideoSurface
{
    int64_t handle = 0;
    int32_t width = 0, height = 0;
    Texture shown;
    Texture CreateExternalTexture(int32_t w, int32_t h, int64_t native) override
    {
        width = w;
        height = h;
        handle = native;
        // Only a non-null object is needed, because the test's loop waits for shown to become
        // non-null. The picture itself is reached through the handle.
        return std::make_shared<int>(0);
    }
    void UpdateExternalTexture(const Texture&, int64_t native) override { handle = native; }
    void DestroyTexture(const Texture&) override {}
    size_t TargetCount() override { return 1; }
    bool TargetActive(size_t) override { return true; }
    void SetTargetTexture(size_t, const Texture& t) override { shown = t; }
    void FlipTarget(size_t) override {}
    size_t ResizeTargetCount() override { return 0; }
    bool ResizeTargetExists(size_t) override { return false; }
    Scale GetLocalScale(size_t) override { return {}; }
    void SetLocalScale(size_t, Scale) override {}
    void ScreenSize(int32_t* w, int32_t* h) override { *w = 640, *h = 480; }
};

// The clip is loaded straight from a file URL, so nothing has to be stored or fetched. A request
// would get a Fetch that nobody completes.
struct NoFiles : VideoFiles
{
    std::string PersistentDataPath() override { return "/nonexistent"; }
    std::string StreamingAssetsPath() override { return "/nonexistent"; }
    bool Exists(const std::string&) override { return false; }
    bool WriteAll(const std::string&, const std::vector<uint8_t>&) override { return false; }
    bool MakeFolder(const std::string&) override { return false; }
    void DeleteFolder(const std::string&) override {}
    std::shared_ptr<Fetch> Get(const std::string&) override { return std::make_shared<Fetch>(); }
    void UnloadUnusedAssets() override {}
};

class VideoPluginPlayerTest : public VideoDisplayTest
{
protected:
    void TearDown() override
    {
        // Slots belong to the plug-in and not to the fixture. If an assertion leaves the test
        // before OnDestroy, this still frees them, so a later test finds slot 0 free again.
        videoplugin::ReleaseAllSlots();
        NSNotificationCenter::defaultCenter().RemoveAll();
        VideoDisplayTest::TearDown();
    }
    ScratchFolder m_Folder{"zz-video-component"};
};
} // namespace

TEST_F(VideoPluginPlayerTest, FramesOfTheNativePlayerReachTheTargets)
{
    Start(apiOpenGLES3);
    const std::string clip = MakeClip(m_Folder, "clip.mp4", 64, 48, 10, 3.0);
    ASSERT_FALSE(clip.empty());
    HandleSurface surface;
    NoFiles files;
    VideoTexturePlayer player{PluginVideoNative(), surface, files};
    int ready = 0;
    player.readyListeners.push_back([&] { ++ready; });
    player.Start();
    ASSERT_EQ(player.Slot(), 0) << "the plug-in's first slot";
    player.Load("file://" + clip);
    // At most 60 x 0.02 = 1.2 s of host time pass, well inside the 3-second clip, so the movie
    // cannot run out before a frame is shown.
    for (int i = 0; i < 60 && !surface.shown; ++i)
    {
        HostRunLoop::main().Tick();
        HostRunLoop::main().AdvanceClock(0.02);
        player.Update();
    }
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(player.GetCurrentState(), VideoTexturePlayer::kPlaying);
    ASSERT_TRUE(surface.shown) << "a frame reached the target";
    EXPECT_EQ(surface.width, 64);
    EXPECT_EQ(surface.height, 48);
    const std::vector<uint8_t> reference = DecodeWithFfmpeg(clip);
    // Ten frames a second for 3 seconds make 30 frames, each of 64 x 48 pixels with 4 bytes, or
    // 12288 bytes.
    ASSERT_EQ(reference.size(), size_t(64 * 48 * 4 * 30));
    const std::vector<uint8_t> shown = ReadTextureBGRA(uint32_t(surface.handle), 64, 48);
    // The frame on show is one of the clip's frames.
    bool found = false;
    // Which frame is on show depends on timing, so each of the 30 is tried at its offset k x
    // 12288. The match must be exact to the byte.
    for (size_t k = 0; k < 30 && !found; ++k)
        found = std::equal(shown.begin(), shown.end(), reference.begin() + long(k * 64 * 48 * 4));
    EXPECT_TRUE(found);
    player.OnDestroy();
    EXPECT_FALSE(videoplugin::SlotObject(0)) << "the slot is released";
}

} // namespace zz::game
