/*
 * Registers Behaviour with the script runtime as a child of Component; isActiveAndEnabled is given
 * no setter, so scripts can just read it.
 */
#include "engine-api/Behaviour.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterBehaviour(script::ImageBuilder& image)
{
    image.Class<Behaviour>("ZazavEngine", "Behaviour")
        .Parent<Component>()
        .Property("enabled", &Behaviour::get_enabled, &Behaviour::set_enabled)
        .Property("isActiveAndEnabled", &Behaviour::get_isActiveAndEnabled);
}
} // namespace ZazavEngine
