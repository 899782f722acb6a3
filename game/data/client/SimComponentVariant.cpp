/*
 * Registers the component and its variant with the script image, the base class first and the
 * variant as its child.
 */
#include "game/data/client/SimComponentVariant.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterSimComponentClasses(script::ImageBuilder& image)
{
    image.Class<SimComponent>("", "SimComponent").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<SimComponentVariant>("", "SimComponentVariant").Parent<SimComponent>();
}
} // namespace zz::game
