#include "engine-api/Transform.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterTransform(script::ImageBuilder& image)
{
    image.Class<Transform>("ZazavEngine", "Transform").Parent<Component>();
}
} // namespace ZazavEngine
