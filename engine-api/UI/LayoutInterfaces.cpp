/*
 * Registers the five layout interfaces with the script image; the group and self-controller
 * interfaces are declared as implementing the controller one, matching the inheritance of the C++
 * classes.
 */
#include "engine-api/UI/LayoutInterfaces.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
void RegisterLayoutInterfaces(script::ImageBuilder& image)
{
    constexpr const char* kNs = "ZazavEngine.UI";
    image.Interface<ILayoutElement>(kNs, "ILayoutElement");
    image.Interface<ILayoutController>(kNs, "ILayoutController");
    image.Interface<ILayoutGroup>(kNs, "ILayoutGroup").Implements<ILayoutController>();
    image.Interface<ILayoutSelfController>(kNs, "ILayoutSelfController").Implements<ILayoutController>();
    image.Interface<ILayoutIgnorer>(kNs, "ILayoutIgnorer");
}
} // namespace ZazavEngine::UI
