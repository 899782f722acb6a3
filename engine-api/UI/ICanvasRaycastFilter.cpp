#include "engine-api/UI/ICanvasRaycastFilter.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterCanvasRaycastFilter(script::ImageBuilder& image)
{
    image.Interface<ICanvasRaycastFilter>("ZazavEngine", "ICanvasRaycastFilter");
}
} // namespace ZazavEngine
