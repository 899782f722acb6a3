// Data stored under a UI field's former name loads into the field: once the
// scripting manager has loaded the UI library's image, the rename table the
// converting read consults maps each former name to its field.

#include <gtest/gtest.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "engine-api/EngineApi.h"
#include "engine-api/UI/UIImage.h"
#include "tests/support/objects/TestObjectWorld.h"

TEST(UIRenames, FormerNamesOfTheLibrarysFieldsReachTheRenameTable)
{
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    FinishTestObjectWorld();
    ClearManagerContext();
    engine_api::AddEngineApiImageRegistrar();
    ZazavEngine::UI::AddUIImageRegistrar();
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    MonoManager* manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString(ZazavEngine::UI::kUIImageFileName)};
    manager->AfterLoad(0);

    const FieldRenameTable& table = GetFieldRenameTable();
    struct Case
    {
        const char* className;
        const char* field;
        const char* former;
    };
    for (const Case& c : {Case{"ColorBlock", "m_HighlightedColor", "m_SelectedColor"},
                          {"ColorBlock", "m_HighlightedColor", "highlightedColor"},
                          {"ColorBlock", "m_FadeDuration", "fadeDuration"},
                          {"AnimationTriggers", "m_HighlightedTrigger", "m_SelectedTrigger"},
                          {"Navigation", "m_Mode", "mode"},
                          {"Navigation", "m_SelectOnRight", "selectOnRight"},
                          {"Mask", "m_ShowMaskGraphic", "m_ShowGraphic"}})
        EXPECT_TRUE(table.IsOldName(c.className, c.field, c.former)) << c.className << "." << c.field << " " << c.former;
    // A former name of one field is not one of another.
    EXPECT_FALSE(table.IsOldName("ColorBlock", "m_PressedColor", "m_SelectedColor"));
    CleanupScriptingRuntime();
    DestroyAllTestObjects();
    EndTestObjectWorld();
}
