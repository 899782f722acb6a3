#pragma once

// The headless host's ticks in a desktop window: a frame driver for
// UIApplicationMain that paces the vsyncs at 60 Hz of the wall clock
// (a vsync missed while a frame ran long is skipped, not run late), turns
// the window's events into the host's events before each tick, and shows
// each presented frame in the window (the present's read-back pixels).
// The window is the device screen's size in points times the scale.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ios/HostApplication.h"
#include "platform/window/DesktopWindow.h"
#include "platform/window/WindowInput.h"

// The line -window ends with when there is no display.
extern const char kWindowNeedsDisplayMessage[];

class WindowHost final : public HostFrameDriver
{
public:
    ~WindowHost() override;

    // Opens the window for the current device profile's screen; null with
    // the reason when SDL cannot. `scale` must be above 0.
    static std::unique_ptr<WindowHost> Open(float scale, std::string& error);
    // The title is asked for at the first vsync, after the launch read the
    // player's settings (empty keeps "Zazav").
    void SetTitleSource(std::function<std::string()> source) { m_TitleSource = std::move(source); }

    // Installs it as the frame driver and the present observer (and removes
    // both at destruction).
    void Install();

    bool WaitForVsync(HostRunLoop& loop) override;
    void AfterVsync(HostRunLoop& loop) override;

    // What the present observer does: on the window's thread the frame goes
    // into the texture at once; from another thread (a render thread) it
    // is copied and uploaded at the next AfterVsync. Shown after the vsync.
    void PresentFrame(const uint8_t* rgba, int width, int height);

    DesktopWindow& Window() { return *m_Window; }
    WindowInput& Input() { return m_Input; }
    uint64_t SkippedVsyncs() const { return m_Skipped; }

private:
    WindowHost(std::unique_ptr<DesktopWindow> window, float scale, float width, float height);
    static void OnPresent(const uint8_t* rgba, int width, int height, void* context);
    // Hands the window's pending events to the host; waits at most
    // `milliseconds` for the first one.
    void Pump(HostRunLoop& loop, int milliseconds);

    std::unique_ptr<DesktopWindow> m_Window;
    WindowInput m_Input;
    std::function<std::string()> m_TitleSource;
    bool m_Installed = false;
    bool m_Started = false;
    int64_t m_NextVsyncNs = 0;
    uint64_t m_Skipped = 0;
    bool m_FrameUploaded = false;
    std::vector<WindowHostEvent> m_Events;
    // A present from another thread (a render thread) waits here for the
    // main thread.
    std::mutex m_StagedMutex;
    std::vector<uint8_t> m_Staged;
    int m_StagedWidth = 0, m_StagedHeight = 0;
    bool m_HasStaged = false;
};
