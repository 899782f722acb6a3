#pragma once

// The engine's one record of the screen: the pending resolution request,
// full-screen state, orientation and its allowed auto-rotations, sleep
// timeout and cursor state. Platforms derive from it; the engine reaches the
// one instance through GetScreenManager (none before it is created and after
// it is destroyed). Main thread only.

#include <cstdint>
#include <vector>

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    virtual void RequestResolution(int width, int height, int fullScreen, int refreshRate);
    virtual bool ApplyPendingResolution();
    virtual bool SetResolutionImmediate(int width, int height, int fullScreen, int refreshRate) { return false; }
    virtual void SelectDisplay(int index) {}
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolutionCopy() const { return GetCurrentResolution(); }
    virtual ScreenResolution GetCurrentResolution() const { return ScreenResolution{GetWidth(), GetHeight(), 0}; }
    virtual bool CursorUpdateAllowed() const { return true; }
    virtual void ApplyCursorLock(bool locked) {}
    virtual int GetCursorLockState() const { return 0; }
    virtual void SetCursorFlag(bool value) {}
    virtual bool GetCursorFlag() const { return true; }
    virtual void SetFlagC(bool value) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int value) {}
    virtual bool GetFlagD() const { return true; }
    virtual void SetFlagD(bool value) {}
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void ReapplyResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual bool ForcesCameraTarget() const { return false; }
    virtual bool GetFlagE() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Sets or clears `bits` of the auto-rotation mask (1 portrait, 2 portrait
    // upside down, 4 landscape left, 8 landscape right), then lets the
    // platform re-evaluate the interface orientation.
    virtual void SetAutoRotation(int bits, bool enabled);
    virtual void PlatformHook() {}

    void SetFocused(bool focused);
    bool IsFocused() const { return m_Focused; }
    int GetAutoRotationMask() const { return m_AutoRotationMask; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    int RequestedWidth() const { return m_RequestedWidth; }
    int RequestedHeight() const { return m_RequestedHeight; }
    int RequestedFullScreen() const { return m_RequestedFullScreen; }
    int RequestedRefreshRate() const { return m_RequestedRefreshRate; }

protected:
    // The platform's re-evaluation after the auto-rotation mask changed.
    virtual void AutoRotationChanged() {}

private:
    void FillUnsetRequest(int& width, int& height, int& fullScreen, int& refreshRate) const;

    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    // Fields the manager keeps that nothing reads yet.
    [[maybe_unused]] int32_t m_Reserved = 0;
    bool m_CursorFlagA = true;
    [[maybe_unused]] bool m_CursorFlagB = true;
    bool m_Focused = true;
    bool m_CursorInsideWindow = false;
    bool m_FullScreen = false;
    int32_t m_AutoRotationMask = 0;
    int32_t m_ScreenOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    [[maybe_unused]] void* m_ReservedPointer = nullptr;
    [[maybe_unused]] int64_t m_ReservedWord = 0;
};

ScreenManager* GetScreenManagerPtr();
// The instance; only valid once created.
ScreenManager& GetScreenManager();
// Takes ownership; a previous instance is destroyed first. Null destroys.
void SetScreenManager(ScreenManager* manager);
