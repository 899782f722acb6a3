/*
 * Looks up the menu-item attribute's constructors by reflection, sorts them by argument count and
 * runs each on a fresh object. One shared argument array serves the three, so a constructor has to
 * ignore the entries beyond its own count and fill those fields with defaults.
 */
#include <gtest/gtest.h>

#include "engine-api/ComponentAttributes.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace engine_api_test
{
namespace
{
using ComponentAttributesTest = EngineApiTest;

// The three constructors of the menu-item label, through the runtime as
// attribute records run them.
TEST_F(ComponentAttributesTest, MenuItemConstructorsFillTheDefaults)
{
    script::Class* k = EngineClass("ZazavEngine", "MethodMenuItemAttribute");
    ASSERT_NE(k, nullptr);
    script::Method* ctors[4] = {};
    for (int i = 0; i < script::ClassGetMethodCount(k); ++i)
    {
        // The argument count is the index: a constructor with two arguments lands in ctors[2], and
        // slot 0 is not used below.
        script::Method* m = script::ClassGetMethod(k, i);
        if (std::string(script::MethodGetName(m)) == ".ctor")
            ctors[script::MethodGetArgumentCount(m)] = m;
    }
    ASSERT_TRUE(ctors[1] && ctors[2] && ctors[3]);
    script::Object* exception = nullptr;
    int32_t priority = 7;
    int32_t validate = 1;
    struct Case
    {
        int args;
        bool validate;
        int32_t priority;
    };
    for (Case c : {Case{1, false, 1000000}, Case{2, true, 1000000}, Case{3, true, 7}})
    {
        auto* a = static_cast<ZazavEngine::MethodMenuItemAttribute*>(script::ObjectNew(k));
        // Reference arguments go in as the object pointer, value types as the address of the
        // value. With one argument, validate stays false and priority becomes 1000000, although
        // the array offers 1 and 7.
        void* args[] = {script::StringNew("Force Refresh"), &validate, &priority};
        script::MethodInvoke(ctors[c.args], a, args, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(Utf8(a->itemName), "Force Refresh");
        EXPECT_EQ(a->validate, c.validate) << c.args;
        EXPECT_EQ(a->priority, c.priority) << c.args;
    }
    EXPECT_NE(EngineClass("ZazavEngine", "ClassMarkerAttribute"), nullptr);
}
} // namespace
} // namespace engine_api_test
