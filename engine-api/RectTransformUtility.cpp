#include "engine-api/RectTransformUtility.h"

#include "engine-api/Camera.h"
#include "engine-api/Canvas.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterRectTransformUtility(script::ImageBuilder& image)
{
    using U = RectTransformUtility;
    image.Class<U>("ZazavEngine", "RectTransformUtility")
        .Sealed()
        .Method("RectangleContainsScreenPoint", &U::RectangleContainsScreenPoint, script::kMethodStatic)
        .Method("PixelAdjustPoint", &U::PixelAdjustPoint, script::kMethodStatic)
        .Method("PixelAdjustRect", &U::PixelAdjustRect, script::kMethodStatic);
}
} // namespace ZazavEngine
