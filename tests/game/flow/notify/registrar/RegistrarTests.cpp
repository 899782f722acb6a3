// One push token registrar per process: the first wakes, registers for the
// notification types and keeps its object across loads; a second one (the
// menu scene loaded again) removes its own object and the first keeps its
// token.
#include <gtest/gtest.h>

#include <vector>

#include "engine-api/GameObject.h"
#include "game/flow/notify/LocalNotifications.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"

namespace
{
using namespace zz::game;
using game_test::FakeUnitScene;

// Runs Awake and OnDestroy of two registrars by hand and records the engine calls they make. The
// recorders are plain functions without a fixture pointer, so they write to these globals, which
// SetUp clears for each test. RecordDestroy only notes the object and destroys nothing, so the
// test itself has to call the OnDestroy that would follow.
std::vector<int32_t> g_Registered;
std::vector<ZazavEngine::Object*> g_Destroyed;

void RecordRegister(int32_t types, int32_t) { g_Registered.push_back(types); }
void RecordDestroy(ZazavEngine::Object* o, float) { g_Destroyed.push_back(o); }

class RegistrarTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        FakeUnitScene::Install(&keep);
        script::AddInternalCall(
            "ZazavEngine.iOS.NotificationServices::RegisterForNotifications(ZazavEngine.iOS.NotificationType,"
            "System.Boolean)",
            &RecordRegister);
        script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &RecordDestroy);
        g_Registered.clear();
        g_Destroyed.clear();
        PushTokenRegistrar::ResetStatics();
    }
    void TearDown() override
    {
        // The statics are reset while keep still roots the objects of the test, and keep is
        // emptied before the base class takes its world down.
        PushTokenRegistrar::ResetStatics();
        keep.clear();
        GameTestWorld::TearDown();
    }
    std::vector<script::Rooted<script::Object>> keep;
};

TEST_F(RegistrarTest, ASecondRegistrarRemovesItsObjectAndTheFirstKeepsItsToken)
{
    ZazavEngine::GameObject* first = FakeUnitScene::NewObject("PushToken");
    auto* registrar = FakeUnitScene::Add<PushTokenRegistrar>(first);
    registrar->Awake();
    EXPECT_EQ(PushTokenRegistrar::get_instance(), registrar);
    EXPECT_EQ(g_Registered, std::vector<int32_t>{7});
    PushTokenRegistrar::SetToken("00AB", PushTokenRegistrar::kIosPlatformCode);

    ZazavEngine::GameObject* second = FakeUnitScene::NewObject("PushToken");
    auto* other = FakeUnitScene::Add<PushTokenRegistrar>(second);
    other->Awake();
    // The whole game object is destroyed, not just the component, so the entry is compared with
    // second and not with other.
    EXPECT_EQ(g_Destroyed, std::vector<ZazavEngine::Object*>{second});
    // Still one entry: the second Awake must not register again.
    EXPECT_EQ(g_Registered.size(), 1u);
    // The duplicate's OnDestroy must leave the static instance alone, because that still points to
    // the first registrar. Clearing it without comparing would lose the live one.
    other->OnDestroy();
    EXPECT_EQ(PushTokenRegistrar::get_instance(), registrar);
    EXPECT_EQ(PushTokenRegistrar::get_deviceToken(), "00AB");

    // The registrar that is the instance does clear it, so no pointer to a destroyed object stays
    // behind.
    registrar->OnDestroy();
    EXPECT_EQ(PushTokenRegistrar::get_instance(), nullptr);
}
} // namespace
