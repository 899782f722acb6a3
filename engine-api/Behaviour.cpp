#include "engine-api/Behaviour.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterBehaviour(script::ImageBuilder& image)
{
    image.Class<Behaviour>("ZazavEngine", "Behaviour").Parent<Component>();
}
} // namespace ZazavEngine
