#pragma once
// The game's operations on the toolkit's callback lists: screens wire each
// button with exactly one click handler, in code. A null button, toggle or
// list is a null-reference fault and changes nothing.
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Component;
class MonoBehaviour;
} // namespace ZazavEngine
namespace zz::ui
{
class UIButton;
class UIButtonMessage;
class UIPopupList;
class UIToggle;
} // namespace zz::ui

namespace zz::game
{
struct UiEventLists
{
    // The click list holds exactly this entry afterwards (a null callback
    // leaves one invalid entry: the button does nothing on click).
    static void SetClickHandler(ui::UIButton* button, script::Delegate* callback);
    static void SetClickHandler(ui::UIButton* button, ZazavEngine::MonoBehaviour* target, script::String* methodName);
    static void ClearClickHandlers(ui::UIButton* button);
    static void SetToggleChangeHandler(ui::UIToggle* toggle, script::Delegate* callback);
    // Adds beside the entries already there (twice is two entries).
    static void AddPopupChangeHandler(ui::UIPopupList* popup, script::Delegate* callback);
    // A message button sends methodName to the component's object.
    static void SetMessageTarget(ui::UIButtonMessage* button, ZazavEngine::Component* target,
                                 script::String* methodName);
};
} // namespace zz::game
