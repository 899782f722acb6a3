#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/iOSPlatform/PlatformQueries.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"

namespace
{
IOSScreenState g_Screen;
void (*g_AttemptRotation)() = nullptr;
int g_MemoryMB = -1;

// Exchanges the requested sides when they contradict orientation `o`.
void SwapRule(int o)
{
    if (g_Screen.requestedWidth <= 0 || g_Screen.requestedHeight <= 0)
        return;
    const bool portrait = o == 1 || o == 2, landscape = o == 3 || o == 4;
    if ((portrait && g_Screen.requestedHeight < g_Screen.requestedWidth) ||
        (landscape && g_Screen.requestedWidth < g_Screen.requestedHeight))
        std::swap(g_Screen.requestedWidth, g_Screen.requestedHeight);
}
} // namespace

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    g_Screen.requestedWidth = width;
    g_Screen.requestedHeight = height;
    SwapRule(g_Screen.orientationRequested ? g_Screen.requestedOrientation : g_Screen.contentOrientation);
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{g_Screen.reportedWidth, g_Screen.reportedHeight, 60};
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return UIApplication::sharedApplication().idleTimerDisabled ? -1 : 15;
}

void ScreenManagerIPhone::SetSleepTimeout(int value)
{
    UIApplication::sharedApplication().idleTimerDisabled = value == -1;
}

int ScreenManagerIPhone::GetWidth() const
{
    return g_Screen.reportedWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return g_Screen.reportedHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return GetDeviceDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    g_Screen.requestedOrientation = orientation;
    g_Screen.autorotationRequested = orientation == 5;
    g_Screen.orientationRequested = true;
    SwapRule(orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return g_Screen.contentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    std::printf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    std::fflush(stdout);
}

void ScreenManagerIPhone::AutoRotationChanged()
{
    if (g_AttemptRotation != nullptr)
        g_AttemptRotation();
}

void CreateScreenManagerIPhone()
{
    if (dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr()) == nullptr)
        SetScreenManager(new ScreenManagerIPhone());
}

void InstallScreenManagerIPhone()
{
    CreateScreenManagerIPhone();
    GetPlayerFrameServices().applyScreenRequest = &ApplyScreenManagerRequest;
}

void UninstallScreenManagerIPhone()
{
    if (GetPlayerFrameServices().applyScreenRequest == &ApplyScreenManagerRequest)
        GetPlayerFrameServices().applyScreenRequest = nullptr;
    SetScreenManager(nullptr);
}

void ApplyScreenManagerRequest()
{
    if (ScreenManager* manager = GetScreenManagerPtr())
        manager->ApplyPendingResolution();
}

void ApplyStartupOrientationToScreenManager(unsigned enabledMask, int requested)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    for (int bit : {1, 2, 4, 8})
        screen->SetAutoRotation(bit, (enabledMask & unsigned(bit)) != 0);
    if (requested != 0)
        screen->RequestOrientation(requested);
}

bool IsOrientationEnabled(int orientation)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || orientation < 1 || orientation > 4)
        return false;
    return (screen->GetAutoRotationMask() & (1 << (orientation - 1))) != 0;
}

int ViewResized(int w, int h, int o)
{
    g_Screen.systemScreenWidth = w;
    g_Screen.systemScreenHeight = h;
    g_Screen.contentOrientation = o;
    if (o == 0)
        return 0;
    if (h < w && (o == 1 || o == 2))
        o = o == 1 ? 3 : 4;
    else if (w < h && (o == 3 || o == 4))
        o = o == 3 ? 2 : 1;
    g_Screen.contentOrientation = o;
    SwapRule(o);
    if (g_Screen.requestedOrientation != 5)
        g_Screen.requestedOrientation = o;
    g_Screen.reportedWidth = g_Screen.requestedWidth > 0 ? g_Screen.requestedWidth : w;
    g_Screen.reportedHeight = g_Screen.requestedHeight > 0 ? g_Screen.requestedHeight : h;
    return o;
}

int RequestedOrientation()
{
    return g_Screen.orientationRequested ? g_Screen.requestedOrientation : g_Screen.contentOrientation;
}

bool OrientationRequestPending()
{
    return g_Screen.orientationRequested;
}

bool AutorotationRequested()
{
    return g_Screen.autorotationRequested;
}

void OrientationRequestApplied()
{
    g_Screen.orientationRequested = false;
    g_Screen.requestedOrientation = 0;
}

void RequestedRenderingSize(int* width, int* height)
{
    if (width != nullptr)
        *width = g_Screen.requestedWidth > 0 ? g_Screen.requestedWidth : g_Screen.reportedWidth;
    if (height != nullptr)
        *height = g_Screen.requestedHeight > 0 ? g_Screen.requestedHeight : g_Screen.reportedHeight;
}

void SetReportedScreenSize(int width, int height)
{
    g_Screen.reportedWidth = width;
    g_Screen.reportedHeight = height;
}

void SetAttemptRotationHandler(void (*handler)())
{
    g_AttemptRotation = handler;
}

const IOSScreenState& GetIOSScreenState()
{
    return g_Screen;
}

void ResetIOSScreenState()
{
    g_Screen = IOSScreenState();
}

std::string GetOperatingSystemText()
{
    char text[256];
    std::snprintf(text, sizeof text, "%s %s", GetSystemName(), GetSystemVersion());
    return text;
}

std::string GetProcessorTypeText()
{
    struct utsname name;
    if (uname(&name) != 0 || name.machine[0] == 0)
        return "UNKNOWN";
    return name.machine;
}

int GetProcessorFrequencyMHz()
{
    return 0;
}

int GetSystemMemoryMB()
{
    if (g_MemoryMB >= 0)
        return g_MemoryMB;
    const int path[2] = {6, 5};
    uint64_t bytes = 0;
    size_t length = sizeof bytes;
    if (HostSysctl(path, 2, &bytes, &length) == 0)
        g_MemoryMB = int(bytes / 1048576u);
    else
    {
        // The VM statistics: every page the system accounts for.
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        g_MemoryMB = pages > 0 && pageSize > 0 ? int((uint64_t(pages) * uint64_t(pageSize)) >> 20) : 0;
    }
    return g_MemoryMB;
}

int GraphicsMemoryEstimateFromSystemMB(int systemMB)
{
    if (systemMB <= 0)
        return 0;
    uint32_t size = 1;
    while (size < uint32_t(systemMB) && size < 0x80000000u)
        size <<= 1;
    return int(size / 4);
}

int GetGraphicsMemoryEstimateMB()
{
    return GraphicsMemoryEstimateFromSystemMB(GetSystemMemoryMB());
}

bool IsDeviceAnIPhone()
{
    return IsIPhoneModel();
}

void GetAdvertisingInfo(AdvertisingInfo& out)
{
    const char* identifier = GetAdvertisingIdentifier();
    out.identifier = identifier != nullptr ? identifier : "";
    out.trackingEnabled = IsAdvertisingTrackingEnabled();
}
