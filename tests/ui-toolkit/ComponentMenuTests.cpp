// Every toolkit component carries its add-component menu path as a
// ComponentMenuAttribute on its class in the game's image.
#include <string>

#include "engine-api/CommonClasses.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/UiToolkit.h"

namespace component_menu_test
{
using namespace zz::ui;
using game_test::Utf8;

class ComponentMenuTest : public ui_test::ToolkitWorld
{
};

// The menu table drives the test: each row's class is looked up by name and its attribute objects
// are scanned, so a new row is covered without any change here.
TEST_F(ComponentMenuTest, EachComponentClassCarriesItsMenuPath)
{
    script::Class* menuClass = script::detail::ClassOfImpl<ZazavEngine::ComponentMenuAttribute>();
    ASSERT_NE(menuClass, nullptr);
    for (const ComponentMenu& entry : kComponentMenus)
    {
        script::Class* klass = GameClass(entry.className);
        ASSERT_NE(klass, nullptr) << entry.className;
        script::Array* objects = script::ClassGetAttributeObjects(klass);
        int found = 0;
        std::string path;
        for (int32_t i = 0; i < script::ArrayLength(objects); ++i)
        {
            script::Object* a = script::ArrayGetReference(objects, i);
            // Only an exact class match counts, so other attributes are passed over and the cast
            // below is made on the right type alone.
            if (a && script::ObjectGetClass(a) == menuClass)
            {
                // The scan goes on after a match, so a class carrying the attribute twice fails
                // with 2, and one without it fails with 0.
                ++found;
                path = Utf8(static_cast<ZazavEngine::ComponentMenuAttribute*>(a)->menuPath);
            }
        }
        EXPECT_EQ(found, 1) << entry.className;
        EXPECT_EQ(path, entry.path) << entry.className;
        EXPECT_STREQ(ComponentMenuOf(entry.className), entry.path);
    }
    // The lookup answers null both for a class name without a row and for a null name.
    EXPECT_EQ(ComponentMenuOf("UITweener"), nullptr);
    EXPECT_EQ(ComponentMenuOf(nullptr), nullptr);
}
} // namespace component_menu_test
