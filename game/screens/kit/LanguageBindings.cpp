/*
 * Connects the language component to the toolkit: a broadcast goes to the UI roots, and the
 * language popup's operations are passed on to a toolkit popup list. The adapter does not own its
 * list and tests that it is alive before each use. InstallToolkitLanguageHost must run before
 * broadcasts can reach the roots.
 */
#include "game/screens/kit/LanguageBindings.h"

#include <cstdlib>

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/UIPopupList.h"
#include "ui-toolkit/UIRoot.h"

namespace zz::game
{
namespace
{
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }

script::String* Managed(const std::string& s) { return script::StringNewLength(s.data(), s.size()); }
} // namespace

void ToolkitLanguageHost::Broadcast(const char* message, LanguageFileLocalizer*)
{
    // The component is no managed object: the roots' receivers take no argument.
    if (message != nullptr)
        ui::UIRoot::BroadcastToRoots(script::StringNew(message));
}

void ToolkitLanguagePopupList::ClearItems()
{
    if (Alive(popup) && popup->items != nullptr)
        popup->items->Clear();
}

void ToolkitLanguagePopupList::AddItem(const std::string& item)
{
    if (Alive(popup))
        popup->AddItem(item.c_str());
}

void ToolkitLanguagePopupList::SetValue(const std::string& value)
{
    if (Alive(popup))
        popup->set_value(Managed(value));
}

std::string ToolkitLanguagePopupList::GetValue() const
{
    if (!Alive(popup) || popup->get_value() == nullptr)
        return std::string();
    // The conversion hands over an allocated C string, which is copied into the result before it
    // is freed.
    char* text = script::StringToCString(popup->get_value());
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

void InstallToolkitLanguageHost()
{
    // The host is static because its address is handed out and must stay valid after this function
    // returns.
    static ToolkitLanguageHost host;
    LanguageHost::Install(&host);
}
} // namespace zz::game
