/*
 * Counts each request for the style class, then looks the class up again by name.
 */
#include "tests/support/imgui/FakeIMGUI.h"

#include "Runtime/Scripting/MonoManager.h"

namespace test_support
{
script::Class* FakeIMGUI::GetGUIStyleClass()
{
    ++styleClassQueries;
    return GetScriptingClassFromAssembly("ZazavEngine.dll", "ZazavEngine", "GUIStyle");
}
} // namespace test_support
