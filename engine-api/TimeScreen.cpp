#include "engine-api/TimeScreen.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterScreenOrientation(script::ImageBuilder& image)
{
    image.Enum<ScreenOrientation>("ZazavEngine", "ScreenOrientation")
        .Constant("Unknown", 0)
        .Constant("Portrait", 1)
        .Constant("PortraitUpsideDown", 2)
        .Constant("LandscapeLeft", 3)
        .Constant("LandscapeRight", 4)
        .Constant("AutoRotation", 5);
}

void RegisterTime(script::ImageBuilder& image)
{
    using T = Time;
    image.Class<T>("ZazavEngine", "Time")
        .Sealed()
        .Property("time", &T::get_time)
        .Property("deltaTime", &T::get_deltaTime)
        .Property("fixedTime", &T::get_fixedTime)
        .Property("unscaledTime", &T::get_unscaledTime)
        .Property("unscaledDeltaTime", &T::get_unscaledDeltaTime)
        .Property("fixedDeltaTime", &T::get_fixedDeltaTime)
        .Property("smoothDeltaTime", &T::get_smoothDeltaTime)
        .Property("timeScale", &T::get_timeScale, &T::set_timeScale)
        .Property("frameCount", &T::get_frameCount)
        .Property("renderedFrameCount", &T::get_renderedFrameCount)
        .Property("realtimeSinceStartup", &T::get_realtimeSinceStartup);
}

void RegisterScreen(script::ImageBuilder& image)
{
    using S = Screen;
    image.Class<S>("ZazavEngine", "Screen")
        .Sealed()
        .Property("resolutions", &S::get_resolutions)
        .Method("SetResolution", static_cast<void (*)(int32_t, int32_t, bool, int32_t)>(&S::SetResolution))
        .Method("SetResolution", static_cast<void (*)(int32_t, int32_t, bool)>(&S::SetResolution))
        .Property("width", &S::get_width)
        .Property("height", &S::get_height)
        .Property("dpi", &S::get_dpi)
        .Property("autorotateToPortrait", nullptr, &S::set_autorotateToPortrait)
        .Property("autorotateToPortraitUpsideDown", nullptr, &S::set_autorotateToPortraitUpsideDown)
        .Property("autorotateToLandscapeLeft", nullptr, &S::set_autorotateToLandscapeLeft)
        .Property("autorotateToLandscapeRight", nullptr, &S::set_autorotateToLandscapeRight)
        .Property("orientation", nullptr, &S::set_orientation)
        .Property("sleepTimeout", nullptr, &S::set_sleepTimeout);
}
} // namespace ZazavEngine
