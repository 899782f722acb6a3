/*
 * Paces the host's run loop against a clock and carries its frames to a window. On each tick
 * WaitForVsync delivers window events until the deadline passes, and AfterVsync then shows what
 * was presented. Frames arrive through OnPresent: on the thread that called Open they go straight
 * to the texture, from another one they wait in m_Staged under m_StagedMutex. Open has to run on
 * the thread that later drives the loop, with Install after it.
 */
#include "platform/window/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <pthread.h>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostScreens.h"

const char kWindowNeedsDisplayMessage[] =
    "-window needs a display (DISPLAY or WAYLAND_DISPLAY); run without -window for the headless host";

namespace
{
constexpr int64_t kVsyncNs = 1000000000 / 60;

// The monotonic clock does not jump when the system time is set, so deadlines stay valid.
int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// SDL's video calls belong to the thread that opened the window.
pthread_t g_WindowThread;
} // namespace

WindowHost::WindowHost(std::unique_ptr<DesktopWindow> window, float scale, float width, float height)
    : m_Window(std::move(window)), m_Input(scale, width, height)
{
}

WindowHost::~WindowHost()
{
    if (m_Installed)
    {
        SetHostPresentObserver(nullptr, nullptr);
        // The driver is cleared only while it is still this object, so one installed later keeps
        // its place.
        if (GetHostFrameDriver() == this)
            SetHostFrameDriver(nullptr);
    }
}

std::unique_ptr<WindowHost> WindowHost::Open(float scale, std::string& error)
{
    // Written as a negation so that a NaN scale is refused too.
    if (!(scale > 0.0f) || scale > 16.0f)
    {
        error = "window scale out of range";
        return nullptr;
    }
    const DeviceProfile& profile = GetDeviceProfile();
    const float width = float(profile.screenWidth), height = float(profile.screenHeight);
    // Adding 0.5 rounds to the nearest pixel: 375 points at 1.5 is 562.5 and gives 563. The floor
    // of 1 keeps a tiny scale from asking for an empty window.
    std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(
        "Zazav", std::max(1, int(width * scale + 0.5f)), std::max(1, int(height * scale + 0.5f)), error);
    if (window == nullptr)
        return nullptr;
    g_WindowThread = pthread_self();
    return std::unique_ptr<WindowHost>(new WindowHost(std::move(window), scale, width, height));
}

void WindowHost::Install()
{
    SetHostFrameDriver(this);
    SetHostPresentObserver(&WindowHost::OnPresent, this);
    m_Installed = true;
}

void WindowHost::OnPresent(const uint8_t* rgba, int width, int height, void* context)
{
    static_cast<WindowHost*>(context)->PresentFrame(rgba, width, height);
}

void WindowHost::PresentFrame(const uint8_t* rgba, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return;
    if (pthread_equal(pthread_self(), g_WindowThread))
    {
        if (m_Window->UploadFrame(rgba, width, height))
            m_FrameUploaded = true;
        return;
    }
    std::lock_guard<std::mutex> lock(m_StagedMutex);
    // A newer frame overwrites one still waiting, so only the latest is shown. The copy is needed
    // because the caller's pixels need not outlive this call.
    m_Staged.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    m_StagedWidth = width;
    m_StagedHeight = height;
    m_HasStaged = true;
}

void WindowHost::Pump(HostRunLoop& loop, int milliseconds)
{
    SDL_Event event;
    m_Events.clear();
    // Only the first wait may block; what else is queued is drained without waiting.
    if (DesktopWindow::NextEvent(event, milliseconds))
    {
        m_Input.Translate(event, m_Events);
        while (DesktopWindow::NextEvent(event, 0))
            m_Input.Translate(event, m_Events);
    }
    for (const WindowHostEvent& e : m_Events)
        loop.PostEvent(e.type, e.input);
}

bool WindowHost::WaitForVsync(HostRunLoop& loop)
{
    if (!m_Started)
    {
        // The launch has read the player's settings by the first vsync.
        m_Started = true;
        if (m_TitleSource)
            if (std::string title = m_TitleSource(); !title.empty())
                m_Window->SetTitle(title);
        m_NextVsyncNs = MonotonicNs();
    }
    int64_t now = MonotonicNs();
    // Vsyncs that went by during a long frame are dropped, not caught up.
    if (now >= m_NextVsyncNs + kVsyncNs)
    {
        // With 40 ms overdue, missed is 2 and the deadline moves on by about 33.3 ms. The
        // remaining 6.7 ms lie in the past, so this tick runs without waiting.
        const int64_t missed = (now - m_NextVsyncNs) / kVsyncNs;
        loop.SkipVsyncs(uint64_t(missed));
        m_Skipped += uint64_t(missed);
        m_NextVsyncNs += missed * kVsyncNs;
    }
    // Runs even when the deadline has passed, so slow frames do not starve input.
    Pump(loop, 0);
    while (!m_Input.CloseRequested() && (now = MonotonicNs()) < m_NextVsyncNs)
        Pump(loop, int(std::max<int64_t>(1, (m_NextVsyncNs - now) / 1000000)));
    // Stepping from the deadline instead of from now keeps small delays from adding up.
    m_NextVsyncNs += kVsyncNs;
    return !m_Input.CloseRequested();
}

void WindowHost::AfterVsync(HostRunLoop&)
{
    {
        // The lock covers the upload because another thread could otherwise reassign m_Staged
        // while it is read. It is released before Show.
        std::lock_guard<std::mutex> lock(m_StagedMutex);
        if (m_HasStaged && m_Window->UploadFrame(m_Staged.data(), m_StagedWidth, m_StagedHeight))
            m_FrameUploaded = true;
        m_HasStaged = false;
    }
    if (m_FrameUploaded)
    {
        m_Window->Show();
        m_FrameUploaded = false;
    }
}
