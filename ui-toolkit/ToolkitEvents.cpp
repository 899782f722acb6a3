#include "ui-toolkit/ToolkitEvents.h"

#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIImageButton.h"
#include "ui-toolkit/UIToggle.h"
#include "ui-toolkit/UIEventListener.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
void RegisterToolkitEventClasses(script::ImageBuilder& image)
{
    EventDelegate::Register(image);
    UIEventListener::Register(image);
    UIForwardEvents::Register(image);
    RegisterTweens(image);
    UICamera::Register(image);
    RegisterButtons(image);
    UIImageButton::Register(image);
    RegisterToggles(image);
    // A widget whose size changes keeps its fitted collider under the rays.
    UIWidget::refitCollider = [](UIWidget* w) { KiteTools::UpdateWidgetCollider(w->get_gameObject()); };
}

void ResetToolkitEventStatics()
{
    UITweener::current = nullptr;
    UICamera::ResetStatics();
    UIButton::current = nullptr;
    UIToggle::list = nullptr;
    UIToggle::current = nullptr;
}
} // namespace zz::ui
