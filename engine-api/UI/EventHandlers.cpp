/*
 * Registers the script-side marker interface, then expands the shared handler list so that each
 * row becomes an interface implementing that marker, as in the C++ hierarchy.
 */
#include "engine-api/UI/EventHandlers.h"

#include "engine-api/UI/PointerEventData.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
void RegisterEventHandlers(script::ImageBuilder& image)
{
    constexpr const char* kNs = "ZazavEngine.EventSystems";
    image.Interface<IUIEventHandler>(kNs, "IUIEventHandler");
#define ZZ_UI_REGISTER_HANDLER(I, Op, D, Fn) image.Interface<I>(kNs, #I).Implements<IUIEventHandler>();
    ZZ_UI_EVENT_HANDLERS(ZZ_UI_REGISTER_HANDLER)
#undef ZZ_UI_REGISTER_HANDLER
}
} // namespace ZazavEngine::EventSystems
