// The window's frames and pacing on SDL's dummy video driver (a window
// framebuffer in memory), so the suite needs no display.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"
#include "platform/window/WindowHost.h"

namespace
{
class WindowHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        HostRunLoop::main().Reset();
    }
    void TearDown() override { HostRunLoop::main().Reset(); }
};

std::vector<uint8_t> Gradient(int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(x * 7);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t((x + y) * 3);
            p[3] = 255;
        }
    return rgba;
}

int LargestChannelDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}
} // namespace

TEST_F(WindowHostTest, TheWindowShowsTheFrameItWasGiven)
{
    std::string error;
    std::unique_ptr<DesktopWindow> window = DesktopWindow::Open("Zazav", 64, 48, error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_EQ(window->Title(), "Zazav");

    const std::vector<uint8_t> frame = Gradient(64, 48);
    ASSERT_TRUE(window->UploadFrame(frame.data(), 64, 48));
    window->Show();
    std::vector<uint8_t> shown;
    int width = 0, height = 0;
    ASSERT_TRUE(window->ReadWindowPixels(shown, width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_LE(LargestChannelDifference(shown, frame), 2);

    // A frame of another size gets a texture of its own, drawn over the
    // whole window (twice the size: every other pixel).
    const std::vector<uint8_t> big = Gradient(128, 96);
    ASSERT_TRUE(window->UploadFrame(big.data(), 128, 96));
    EXPECT_EQ(window->FrameWidth(), 128);
    window->Show();
    ASSERT_TRUE(window->ReadWindowPixels(shown, width, height));
    const uint8_t* centre = &shown[(size_t(24) * 64 + 32) * 4];
    const uint8_t* source = &big[(size_t(48) * 128 + 64) * 4];
    EXPECT_NEAR(centre[0], source[0], 8);
    EXPECT_NEAR(centre[1], source[1], 8);

    // Nothing to show is refused and changes nothing.
    EXPECT_FALSE(window->UploadFrame(nullptr, 64, 48));
    EXPECT_FALSE(window->UploadFrame(frame.data(), 0, 48));
    EXPECT_FALSE(window->UploadFrame(frame.data(), 64, 1 << 20));
    EXPECT_EQ(window->FrameWidth(), 128);

    EXPECT_EQ(DesktopWindow::Open("Zazav", 0, 10, error), nullptr);
    EXPECT_NE(error, "");
}

TEST_F(WindowHostTest, ItIsTheScreenInPointsTimesTheScaleAndShowsPresentsAfterTheVsync)
{
    std::string error;
    EXPECT_EQ(WindowHost::Open(0.0f, error), nullptr);
    std::unique_ptr<WindowHost> host = WindowHost::Open(0.5f, error);
    ASSERT_NE(host, nullptr) << error;
    // The default profile's 375 x 667 points.
    EXPECT_EQ(host->Window().Width(), 188);
    EXPECT_EQ(host->Window().Height(), 334);
    host->SetTitleSource([] { return std::string("Sample Game"); });
    host->Install();
    EXPECT_EQ(GetHostFrameDriver(), host.get());

    HostRunLoop& loop = HostRunLoop::main();
    ASSERT_TRUE(host->WaitForVsync(loop));
    EXPECT_EQ(host->Window().Title(), "Sample Game");
    // A present during the tick reaches the window after it, once.
    const std::vector<uint8_t> frame = Gradient(376, 668);
    host->PresentFrame(frame.data(), 376, 668);
    host->AfterVsync(loop);
    EXPECT_EQ(host->Window().FramesShown(), 1);
    host->AfterVsync(loop);
    EXPECT_EQ(host->Window().FramesShown(), 1);

    // A present from another thread waits for the window thread's vsync.
    const std::vector<uint8_t> other = Gradient(100, 80);
    std::thread([&] { host->PresentFrame(other.data(), 100, 80); }).join();
    EXPECT_EQ(host->Window().FrameWidth(), 376);
    host->AfterVsync(loop);
    EXPECT_EQ(host->Window().FramesShown(), 2);
    EXPECT_EQ(host->Window().FrameWidth(), 100);
    host.reset();
    EXPECT_EQ(GetHostFrameDriver(), nullptr);
}

TEST_F(WindowHostTest, VsyncsFollowTheWallClockAndALongFrameIsNotRunTwice)
{
    std::string error;
    std::unique_ptr<WindowHost> host = WindowHost::Open(1.0f, error);
    ASSERT_NE(host, nullptr) << error;
    HostRunLoop& loop = HostRunLoop::main();

    // Ten vsyncs take at least nine sixtieths of a second.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(host->WaitForVsync(loop));
        loop.Tick();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(9 * 1000 / 60));

    // A frame of 200 ms: the vsyncs it overran are skipped, the tick count
    // and the clock move past them, and one tick runs.
    const uint64_t ticks = loop.TickCount();
    const double clock = loop.Now();
    const uint64_t skipped = host->SkippedVsyncs();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(host->WaitForVsync(loop));
    const uint64_t missed = host->SkippedVsyncs() - skipped;
    EXPECT_GE(missed, 10u);
    EXPECT_EQ(loop.TickCount(), ticks + missed);
    EXPECT_NEAR(loop.Now() - clock, double(missed) / 60.0, 1e-9);
    loop.Tick();
    // Back on the wall clock's vsyncs: the next one skips nothing.
    ASSERT_TRUE(host->WaitForVsync(loop));
    EXPECT_EQ(host->SkippedVsyncs() - skipped, missed);
}

TEST_F(WindowHostTest, TheWindowsEventsReachTheHostAtTheNextTick)
{
    std::string error;
    std::unique_ptr<WindowHost> host = WindowHost::Open(2.0f, error);
    ASSERT_NE(host, nullptr) << error;
    HostRunLoop& loop = HostRunLoop::main();
    std::vector<std::string> seen;
    loop.inputSink = [&](const HostInputEvent& e) {
        seen.push_back(e.type + " " + e.phase + " " + std::to_string(int(e.x)) + " " + std::to_string(int(e.y)));
    };
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 374;
    press.button.y = 666;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    ASSERT_TRUE(host->WaitForVsync(loop));
    EXPECT_TRUE(seen.empty());
    loop.Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"touch began 187 333"}));

    SDL_Event close{};
    close.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    EXPECT_FALSE(host->WaitForVsync(loop));
}
