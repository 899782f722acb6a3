/*
 * Holds a resolution request until it is applied, tracks cursor and focus state, and owns the
 * global manager instance. A request is only stored at first; ApplyPendingResolution later fills
 * its unset parts from the current screen and passes it to the virtual SetResolutionImmediate. The
 * value -1 marks a part as unset throughout.
 */
#include "Runtime/Textures/ScreenManager.h"

#include <cassert>

namespace
{
ScreenManager* g_ScreenManager = nullptr;
}

void ScreenManager::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    // A new request replaces the pending one entirely, including parts it passes as -1.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::FillUnsetRequest(int& width, int& height, int& fullScreen, int& refreshRate) const
{
    if (width == -1)
        width = GetWidth();
    if (height == -1)
        height = GetHeight();
    // A requested full-screen value counts as full screen only when it is 1.
    fullScreen = fullScreen == -1 ? (IsFullScreen() ? 1 : 0) : (fullScreen == 1 ? 1 : 0);
    if (refreshRate == -1)
        refreshRate = GetCurrentResolution().refreshRate;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    int width = m_RequestedWidth, height = m_RequestedHeight;
    int fullScreen = m_RequestedFullScreen, refreshRate = m_RequestedRefreshRate;
    // On a windowed 1920x1080 screen, a request of width 1280 alone becomes 1280x1080, windowed,
    // at the current refresh rate.
    FillUnsetRequest(width, height, fullScreen, refreshRate);
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    // True means that a request was handed on; the result of SetResolutionImmediate is not
    // consulted.
    return true;
}

void ScreenManager::ReapplyResolution()
{
    int width = m_RequestedWidth, height = m_RequestedHeight;
    int fullScreen = m_RequestedFullScreen, refreshRate = m_RequestedRefreshRate;
    FillUnsetRequest(width, height, fullScreen, refreshRate);
    // Stores the completed values as a new request, so the next apply runs even if nothing was
    // pending.
    RequestResolution(width, height, fullScreen, refreshRate);
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    const bool saved = m_CursorFlagA;
    if (CursorUpdateAllowed())
        ApplyCursorLock(GetCursorLockState() != 1);
    else
        ApplyCursorLock(false);
    m_CursorFlagA = saved;
}

void ScreenManager::SetAutoRotation(int bits, bool enabled)
{
    if (enabled)
        m_AutoRotationMask |= bits;
    else
        m_AutoRotationMask &= ~bits;
    AutoRotationChanged();
}

void ScreenManager::SetFocused(bool focused)
{
    m_Focused = focused;
    // Regaining focus does not set the flag again.
    if (!focused)
        SetCursorFlag(false);
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

ScreenManager& GetScreenManager()
{
    assert(g_ScreenManager != nullptr);
    return *g_ScreenManager;
}

void SetScreenManager(ScreenManager* manager)
{
    // Without this test, installing the current manager again would delete it and keep a dangling
    // pointer.
    if (g_ScreenManager == manager)
        return;
    delete g_ScreenManager;
    g_ScreenManager = manager;
}
