// The hit exchange's camera presentation over a fake engine scene: the game
// image installs it, an attack's camera effect shakes the scene camera
// manager when there is one, and an empty effect starts nothing.
#include <gtest/gtest.h>

#include "game/effects/SceneCameraManager.h"
#include "game/effects/cameras/HitCameraPresentation.h"
#include "game/scene/AttackInfo.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;

// Builds an effect from raw numbers: strength is in hundredths and time in sixtieths of a second,
// so Effect(30, 150) is expected to shake at amplitude 1.5 for 0.5 seconds.
CameraEffectDescriptor Effect(int32_t ticks, int32_t strengthRaw)
{
    CameraEffectDescriptor d;
    d.kind = 1;
    d.ticks = ticks;
    d.strength = Fixed::FromRaw(strengthRaw);
    return d;
}

class HitCameraPresentationTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
    }
    void TearDown() override
    {
        // A test may never make a manager, or its manager may no longer be the instance, so
        // OnDestroy runs only on the current one. It comes before roots.clear(), while the rooted
        // objects are still held.
        if (manager != nullptr && SceneCameraManager::get_Instance() == manager)
            manager->OnDestroy();
        roots.clear();
        GameTestWorld::TearDown();
    }
    // The camera goes on the object before the manager, and Awake is called by hand. Only after
    // this does HasCameraManager answer true.
    void MakeManager()
    {
        ZazavEngine::GameObject* go = Scene::NewObject("Main Camera");
        Scene::Add<ZazavEngine::Camera>(go);
        manager = Scene::Add<SceneCameraManager>(go);
        manager->Awake();
    }
    SceneCameraManager* manager = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(HitCameraPresentationTest, TheGameImageInstallsItAndItShakesOnlyAnExistingManager)
{
    IHitPresentation& show = HitPresentation::Get();
    EXPECT_EQ(&show, &HitCameraPresentation::Shared());
    EXPECT_FALSE(show.HasCameraManager());
    // The call without a manager must come first, because MakeManager leaves one in place for the
    // rest of the test.
    show.PlayCameraEffect(Effect(30, 150)); // no manager: nothing to shake

    MakeManager();
    EXPECT_TRUE(show.HasCameraManager());
    show.PlayCameraEffect(Effect(30, 150));
    EXPECT_TRUE(manager->IsShaking());
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 1.5f);
}

TEST_F(HitCameraPresentationTest, AnEffectWithoutStrengthOrTimeStartsNoShake)
{
    struct Case
    {
        int32_t ticks, strengthRaw;
        bool shakes;
        ShakeParams expected;
    };
    // Amplitude is raw / 100, duration is ticks / 60, and decay equals the amplitude whatever the
    // duration: 90 ticks at 20 give 0.2, 1.5 and 0.2. Zero or negative in either value means no
    // shake.
    const Case cases[] = {
        {30, 150, true, {1.5f, 0.5f, 1.5f}},
        {90, 20, true, {0.2f, 1.5f, 0.2f}},
        {0, 150, false, {}},
        {30, 0, false, {}},
        {-5, 150, false, {}},
        {30, -150, false, {}},
    };
    for (const Case& c : cases)
    {
        ShakeParams shake;
        ASSERT_EQ(HitCameraPresentation::ShakeOf(Effect(c.ticks, c.strengthRaw), shake), c.shakes) << c.ticks;
        if (c.shakes)
        {
            EXPECT_FLOAT_EQ(shake.amplitude, c.expected.amplitude);
            EXPECT_FLOAT_EQ(shake.duration, c.expected.duration);
            EXPECT_FLOAT_EQ(shake.decay, c.expected.decay);
        }
        // The previous case's manager may still be shaking, so it is destroyed and each case
        // judges a fresh one.
        if (manager != nullptr)
            manager->OnDestroy();
        MakeManager();
        HitCameraPresentation::Shared().PlayCameraEffect(Effect(c.ticks, c.strengthRaw));
        EXPECT_EQ(manager->IsShaking(), c.shakes) << c.ticks << " " << c.strengthRaw;
    }
    // The default exchange: an attack's descriptors start empty.
    ShakeParams none;
    EXPECT_FALSE(HitCameraPresentation::ShakeOf(AttackInfo().cameraEffect, none));
}
} // namespace
