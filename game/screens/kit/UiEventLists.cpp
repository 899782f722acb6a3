#include "game/screens/kit/UiEventLists.h"

#include "engine-api/Component.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIPopupList.h"
#include "ui-toolkit/UIToggle.h"

namespace zz::game
{
namespace
{
ui::DelegateList* ClickList(ui::UIButton* button)
{
    if (button == nullptr || button->onClick == nullptr)
        script::RaiseNullReference(nullptr);
    return button->onClick;
}
} // namespace

void UiEventLists::SetClickHandler(ui::UIButton* button, script::Delegate* callback)
{
    ui::DelegateList* list = ClickList(button);
    ui::EventDelegate* entry = ui::EventDelegate::New(callback);
    list->Clear();
    list->Add(entry);
}

void UiEventLists::SetClickHandler(ui::UIButton* button, ZazavEngine::MonoBehaviour* target, script::String* methodName)
{
    ui::DelegateList* list = ClickList(button);
    ui::EventDelegate* entry = ui::EventDelegate::New(target, methodName);
    list->Clear();
    list->Add(entry);
}

void UiEventLists::ClearClickHandlers(ui::UIButton* button)
{
    ClickList(button)->Clear();
}

void UiEventLists::SetToggleChangeHandler(ui::UIToggle* toggle, script::Delegate* callback)
{
    if (toggle == nullptr || toggle->onChange == nullptr)
        script::RaiseNullReference(nullptr);
    ui::EventDelegate* entry = ui::EventDelegate::New(callback);
    toggle->onChange->Clear();
    toggle->onChange->Add(entry);
}

void UiEventLists::AddPopupChangeHandler(ui::UIPopupList* popup, script::Delegate* callback)
{
    if (popup == nullptr || popup->onChange == nullptr)
        script::RaiseNullReference(nullptr);
    popup->onChange->Add(ui::EventDelegate::New(callback));
}

void UiEventLists::SetMessageTarget(ui::UIButtonMessage* button, ZazavEngine::Component* target,
                                    script::String* methodName)
{
    if (button == nullptr || target == nullptr)
        script::RaiseNullReference(nullptr);
    button->target = target->get_gameObject();
    button->functionName = methodName;
}
} // namespace zz::game
