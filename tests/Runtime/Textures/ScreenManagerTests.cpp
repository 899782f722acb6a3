/*
 * Exercises the screen manager's shared logic through a fake display with fixed values. A
 * requested resolution is stored first and handed to the display when the pending request is
 * applied, with unset values taken from the current state. The other tests cover the auto-rotation
 * mask and the ownership of the single global manager.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Textures/ScreenManager.h"

namespace
{
int g_Destroyed = 0;

// A full-screen display at 60 Hz, so the filled-in values differ from the
// request's defaults.
class FullScreenDisplay final : public ScreenManager
{
public:
    ~FullScreenDisplay() override { ++g_Destroyed; }
    int GetWidth() const override { return 1334; }
    int GetHeight() const override { return 750; }
    bool IsFullScreen() const override { return true; }
    ScreenResolution GetCurrentResolution() const override { return {GetWidth(), GetHeight(), 60}; }
    bool SetResolutionImmediate(int w, int h, int f, int r) override
    {
        // Records the values as received, so the tests can see what the manager filled in.
        applied = std::to_string(w) + "x" + std::to_string(h) + " f" + std::to_string(f) + " r" + std::to_string(r);
        return true;
    }
    std::string applied;
    int reevaluated = 0;

protected:
    void AutoRotationChanged() override { ++reevaluated; }
};
} // namespace

TEST(ScreenManager, PendingRequestTakesTheCurrentStateForUnsetValues)
{
    FullScreenDisplay screen;
    screen.RequestResolution(-1, 768, -1, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.applied, "1334x768 f1 r60");
    screen.applied.clear();
    // Applying consumes the request; a second call has nothing to do and must not reach the
    // display.
    EXPECT_FALSE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.applied, "");
    // Only 1 means full screen; 0 windowed.
    screen.RequestResolution(640, 480, 0, 30);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    EXPECT_EQ(screen.applied, "640x480 f0 r30");
}

TEST(ScreenManager, AutoRotationBitsAreSetAndClearedAndReevaluated)
{
    FullScreenDisplay screen;
    EXPECT_EQ(screen.GetAutoRotationMask(), 0);
    screen.SetAutoRotation(12, true);
    EXPECT_EQ(screen.GetAutoRotationMask(), 12);
    screen.SetAutoRotation(4, false);
    EXPECT_EQ(screen.GetAutoRotationMask(), 8);
    // Clearing a bit that is not set leaves the mask at 8 but still triggers a re-evaluation,
    // which makes the count below 3.
    screen.SetAutoRotation(1, false);
    EXPECT_EQ(screen.GetAutoRotationMask(), 8);
    EXPECT_EQ(screen.reevaluated, 3);
}

TEST(ScreenManager, TheOneInstanceIsReplacedAndDestroyed)
{
    g_Destroyed = 0;
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    FullScreenDisplay* first = new FullScreenDisplay;
    SetScreenManager(first);
    EXPECT_EQ(&GetScreenManager(), first);
    // Setting the same pointer again must not delete it, or the global would dangle. A different
    // pointer or null does destroy the old instance, because the manager slot owns it.
    SetScreenManager(first);
    EXPECT_EQ(g_Destroyed, 0);
    SetScreenManager(new FullScreenDisplay);
    EXPECT_EQ(g_Destroyed, 1);
    SetScreenManager(nullptr);
    EXPECT_EQ(g_Destroyed, 2);
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
}
