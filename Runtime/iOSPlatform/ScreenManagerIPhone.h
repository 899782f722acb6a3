#pragma once

// The screen manager on iOS. It never changes the screen itself: the main
// view reports the drawable size and content orientation (ViewResized),
// scripts request a resolution or an orientation, and the shell's
// orientation support reads the requests and applies them. The screen state
// is process-wide; main thread only.

#include <string>

#include "Runtime/Textures/ScreenManager.h"

class ScreenManagerIPhone final : public ScreenManager
{
public:
    void RequestResolution(int width, int height, int fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int width, int height, int fullScreen, int refreshRate) override { return true; }
    std::vector<ScreenResolution> GetResolutions() const override { return {}; }
    ScreenResolution GetCurrentResolution() const override;
    int GetCursorLockState() const override { return 0; }
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int value) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    void SetScreenOrientation(int orientation) override;

protected:
    void AutoRotationChanged() override;
};

// Makes a ScreenManagerIPhone the process's screen manager (once).
void CreateScreenManagerIPhone();
// Start-up: creates it and gives the player loop its screen hook.
void InstallScreenManagerIPhone();
// Shut-down: removes the hook and destroys the screen manager.
void UninstallScreenManagerIPhone();
// Applies a pending resolution request (the player loop's screen hook).
void ApplyScreenManagerRequest();

// Start-up: the allowed auto-rotations (bit o-1 for orientation o) become
// the enabled orientations, then the default orientation is requested
// (0: none).
void ApplyStartupOrientationToScreenManager(unsigned enabledMask, int requested);

// Shell-facing entry points.
// Whether auto-rotation to orientation 1-4 is enabled.
bool IsOrientationEnabled(int orientation);
int ViewResized(int pixelWidth, int pixelHeight, int contentOrientation);
int RequestedOrientation();
bool OrientationRequestPending();
bool AutorotationRequested();
void OrientationRequestApplied();
void RequestedRenderingSize(int* width, int* height);
// The main surface's engine colour buffer size became what scripts see.
void SetReportedScreenSize(int width, int height);

// Asked after the auto-rotation mask changes (the view controllers' attempt
// to rotate to the device orientation); none until the shell installs it.
void SetAttemptRotationHandler(void (*handler)());

struct IOSScreenState
{
    int systemScreenWidth = 0, systemScreenHeight = 0;
    int reportedWidth = 0, reportedHeight = 0;
    int contentOrientation = 0;
    int requestedWidth = 0, requestedHeight = 0;
    int requestedOrientation = 0;
    bool orientationRequested = false;
    bool autorotationRequested = false;
};
const IOSScreenState& GetIOSScreenState();
// Back to the start state (tests).
void ResetIOSScreenState();

// System information of the engine's iOS layer.
std::string GetOperatingSystemText();
std::string GetProcessorTypeText();
int GetProcessorFrequencyMHz();
// Physical memory in MB from the hardware sysctl, else the VM statistics;
// the first answer is kept.
int GetSystemMemoryMB();
// The memory size rounded up to the next power of two, divided by 4.
int GetGraphicsMemoryEstimateMB();
int GraphicsMemoryEstimateFromSystemMB(int systemMB);
bool IsDeviceAnIPhone();
struct AdvertisingInfo
{
    std::string identifier;
    bool trackingEnabled = false;
};
void GetAdvertisingInfo(AdvertisingInfo& out);
