#include "engine-api/Component.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterComponent(script::ImageBuilder& image)
{
    image.Class<Component>("ZazavEngine", "Component").Parent<Object>();
}
} // namespace ZazavEngine
