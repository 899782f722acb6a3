#include "engine-api/UI/IMeshModifier.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
void RegisterModifierInterfaces(script::ImageBuilder& image)
{
    image.Interface<IMeshModifier>("ZazavEngine.UI", "IMeshModifier");
    image.Interface<IMaterialModifier>("ZazavEngine.UI", "IMaterialModifier");
}
} // namespace ZazavEngine::UI
