#pragma once

// ZazavEngine.Time and ZazavEngine.Screen: the time manager's and the screen
// manager's views, without state of their own. Every property is one
// internal call; the three-argument SetResolution passes refresh rate 0 (no
// preference).

#include "engine-api/InternalCallSlots.h"
#include "engine-api/Resolution.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// Passed through unchanged to the screen manager.
enum class ScreenOrientation : int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

// clang-format off
#define ZZ_TIME_INTERNAL_CALLS(ICALL)                                                                                  \
    ICALL(s_get_time, "ZazavEngine.Time::get_time()", float())                                                         \
    ICALL(s_get_deltaTime, "ZazavEngine.Time::get_deltaTime()", float())                                               \
    ICALL(s_get_fixedTime, "ZazavEngine.Time::get_fixedTime()", float())                                               \
    ICALL(s_get_unscaledTime, "ZazavEngine.Time::get_unscaledTime()", float())                                         \
    ICALL(s_get_unscaledDeltaTime, "ZazavEngine.Time::get_unscaledDeltaTime()", float())                               \
    ICALL(s_get_fixedDeltaTime, "ZazavEngine.Time::get_fixedDeltaTime()", float())                                     \
    ICALL(s_get_smoothDeltaTime, "ZazavEngine.Time::get_smoothDeltaTime()", float())                                   \
    ICALL(s_get_timeScale, "ZazavEngine.Time::get_timeScale()", float())                                               \
    ICALL(s_set_timeScale, "ZazavEngine.Time::set_timeScale(System.Single)", void(float))                              \
    ICALL(s_get_frameCount, "ZazavEngine.Time::get_frameCount()", int32_t())                                           \
    ICALL(s_get_renderedFrameCount, "ZazavEngine.Time::get_renderedFrameCount()", int32_t())                           \
    ICALL(s_get_realtimeSinceStartup, "ZazavEngine.Time::get_realtimeSinceStartup()", float())

#define ZZ_SCREEN_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_get_resolutions, "ZazavEngine.Screen::get_resolutions()", script::ArrayOf<Resolution>())                   \
    ICALL(s_SetResolution, "ZazavEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)", \
          void(int32_t, int32_t, int32_t, int32_t))                                                                    \
    ICALL(s_get_width, "ZazavEngine.Screen::get_width()", int32_t())                                                   \
    ICALL(s_get_height, "ZazavEngine.Screen::get_height()", int32_t())                                                 \
    ICALL(s_get_dpi, "ZazavEngine.Screen::get_dpi()", float())                                                         \
    ICALL(s_set_autorotateToPortrait, "ZazavEngine.Screen::set_autorotateToPortrait(System.Boolean)", void(int32_t))   \
    ICALL(s_set_autorotateToPortraitUpsideDown,                                                                        \
          "ZazavEngine.Screen::set_autorotateToPortraitUpsideDown(System.Boolean)", void(int32_t))                     \
    ICALL(s_set_autorotateToLandscapeLeft, "ZazavEngine.Screen::set_autorotateToLandscapeLeft(System.Boolean)",       \
          void(int32_t))                                                                                               \
    ICALL(s_set_autorotateToLandscapeRight, "ZazavEngine.Screen::set_autorotateToLandscapeRight(System.Boolean)",     \
          void(int32_t))                                                                                               \
    ICALL(s_set_orientation, "ZazavEngine.Screen::set_orientation(ZazavEngine.ScreenOrientation)",                    \
          void(ScreenOrientation))                                                                                     \
    ICALL(s_set_sleepTimeout, "ZazavEngine.Screen::set_sleepTimeout(System.Int32)", void(int32_t))
// clang-format on

class Time : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TIME_INTERNAL_CALLS)

    static float get_time() { return s_get_time(); }
    static float get_deltaTime() { return s_get_deltaTime(); }
    static float get_fixedTime() { return s_get_fixedTime(); }
    static float get_unscaledTime() { return s_get_unscaledTime(); }
    static float get_unscaledDeltaTime() { return s_get_unscaledDeltaTime(); }
    static float get_fixedDeltaTime() { return s_get_fixedDeltaTime(); }
    static float get_smoothDeltaTime() { return s_get_smoothDeltaTime(); }
    static float get_timeScale() { return s_get_timeScale(); }
    static void set_timeScale(float value) { s_set_timeScale(value); }
    static int32_t get_frameCount() { return s_get_frameCount(); }
    static int32_t get_renderedFrameCount() { return s_get_renderedFrameCount(); }
    static float get_realtimeSinceStartup() { return s_get_realtimeSinceStartup(); }
};

class Screen : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SCREEN_INTERNAL_CALLS)

    // A new array on every read.
    static script::ArrayOf<Resolution> get_resolutions() { return s_get_resolutions(); }
    static void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
    {
        s_SetResolution(width, height, fullscreen ? 1 : 0, preferredRefreshRate);
    }
    static void SetResolution(int32_t width, int32_t height, bool fullscreen)
    {
        SetResolution(width, height, fullscreen, 0);
    }
    static int32_t get_width() { return s_get_width(); }
    static int32_t get_height() { return s_get_height(); }
    static float get_dpi() { return s_get_dpi(); }
    static void set_autorotateToPortrait(bool value) { s_set_autorotateToPortrait(value ? 1 : 0); }
    static void set_autorotateToPortraitUpsideDown(bool value) { s_set_autorotateToPortraitUpsideDown(value ? 1 : 0); }
    static void set_autorotateToLandscapeLeft(bool value) { s_set_autorotateToLandscapeLeft(value ? 1 : 0); }
    static void set_autorotateToLandscapeRight(bool value) { s_set_autorotateToLandscapeRight(value ? 1 : 0); }
    static void set_orientation(ScreenOrientation value) { s_set_orientation(value); }
    static void set_sleepTimeout(int32_t value) { s_set_sleepTimeout(value); }
};

void RegisterScreenOrientation(script::ImageBuilder& image);
void RegisterTime(script::ImageBuilder& image);
void RegisterScreen(script::ImageBuilder& image);
} // namespace ZazavEngine
