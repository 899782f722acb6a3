/*
 * Checks that the named script classes and methods can be looked up in the game image, and that
 * MaterialTextureSetter's Start hands its texture to a material only when that material is alive.
 * The second test registers a fake for the engine's SetTexture call. The fake appends each call to
 * a global list, so the test counts calls and needs no graphics device.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "game/simulation/PlatformUtil.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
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

namespace
{
int g_Alive = 0;
std::vector<std::pair<int32_t, ZazavEngine::Texture*>> g_SetTextures;
void FakeSetTexture(ZazavEngine::Material*, int32_t id, ZazavEngine::Texture* texture)
{
    g_SetTextures.emplace_back(id, texture);
}
} // namespace

TEST_F(SimulationImageTest, MaterialTextureSetterPutsItsTextureOnALiveMaterial)
{
    script::AddInternalCall("ZazavEngine.Material::SetTexture", &FakeSetTexture);
    // The list is a global and outlives one run of the test, so a repeated run would otherwise
    // start with old entries.
    g_SetTextures.clear();
    script::Rooted<zz::game::MaterialTextureSetter> setter(script::New<zz::game::MaterialTextureSetter>());
    script::Rooted<ZazavEngine::Material> material(script::New<ZazavEngine::Material>());
    script::Rooted<ZazavEngine::Texture> texture(script::New<ZazavEngine::Texture>());
    setter.Get()->Start(); // no material: nothing
    setter.Get()->material = material.Get();
    setter.Get()->texture = texture.Get();
    setter.Get()->Start(); // destroyed material: nothing
    EXPECT_TRUE(g_SetTextures.empty());
    // A non-null native pointer is what makes the material count as alive. The fake ignores its
    // material argument, so the address of any object will do.
    material.Get()->m_NativePtr = &g_Alive;
    setter.Get()->Start();
    ASSERT_EQ(g_SetTextures.size(), 1u);
    // The test assigns no id to the setter, so 0 is what arrives.
    EXPECT_EQ(g_SetTextures[0].first, 0);
    EXPECT_EQ(g_SetTextures[0].second, texture.Get());
}
