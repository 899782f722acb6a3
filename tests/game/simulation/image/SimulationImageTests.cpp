#include <gtest/gtest.h>

#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
class SimulationImageTest : public game_test::GameTestWorld
{
};
} // namespace

TEST_F(SimulationImageTest, ClassesAreInTheGameImage)
{
    for (const char* name : {"SimObjectTable", "QuaternionSpline", "MaterialTextureSetter"})
        EXPECT_NE(GameClass(name), nullptr) << name;
    script::Class* table = GameClass("SimObjectTable");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(script::ClassGetMethodFromName(table, "SaveSnapshot", 1), nullptr);
    EXPECT_NE(script::ClassGetMethodFromName(GameClass("MaterialTextureSetter"), "Start", 0), nullptr);
}
