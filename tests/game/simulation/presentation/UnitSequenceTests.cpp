// A fighter's presentation sequences over the fake scene and materials:
// the material swap's phases on the fixed ticker's count, its busy flag,
// the delayed base tint on the simulation clock, the held item's material
// and the end-of-fight presentation with its camera cut.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine-api/Texture.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameTime.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/presentation/UnitSequences.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"
#include "tests/support/game/FakeMaterials.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using Materials = game_test::FakeMaterials;
using ZazavEngine::Color;
using ZazavEngine::GameObject;
using ZazavEngine::Material;
using ZazavEngine::Renderer;

// Stands in for the resource store: a test puts an object under a path and Load hands it back,
// while a path with no entry loads as null. Raw pointers, so whatever goes in must be kept alive
// elsewhere.
std::map<std::string, ZazavEngine::Object*> g_Resources;
// Keyed by material and property id together, so the same property on the saved and the loaded
// material are two entries and a copy between them can be observed.
std::map<std::pair<Material*, int32_t>, ZazavEngine::Texture*> g_Textures;

// The requested type is ignored. A test can therefore put a texture where the caller expects a
// material and check that the caller tests the type itself.
ZazavEngine::Object* Load(script::String* path, script::Object*)
{
    auto it = g_Resources.find(Scene::Text(path));
    return it != g_Resources.end() ? it->second : nullptr;
}
// Reads the slot that SetUp fills with the saved material, so a later assignment by the code under
// test shows up here. A renderer without an entry reads as null, because the map's operator[]
// creates an empty one.
Material* GetMaterial(Renderer* r)
{
    return static_cast<Material*>(Engine::materialsSet[r]);
}
void SetTexture(Material* m, int32_t id, ZazavEngine::Texture* t)
{
    g_Textures[{m, id}] = t;
}
// A property that was never set reads as null, and the read itself leaves a null entry behind.
ZazavEngine::Texture* GetTexture(Material* m, int32_t id)
{
    return g_Textures[{m, id}];
}

// One fighter with a single renderer on its Body child. The renderer starts on the saved material
// and the loaded one waits in the resource table, so each test can tell by pointer which look is
// shown. Sequences are stepped by hand with MoveNext and time passes through Ticks.
class UnitSequenceTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        Materials::Install();
        script::AddInternalCall("ZazavEngine.Resources::Load(System.String,System.Type)", &Load);
        script::AddInternalCall("ZazavEngine.Renderer::get_material()", &GetMaterial);
        script::AddInternalCall("ZazavEngine.Material::SetTexture(System.Int32,ZazavEngine.Texture)", &SetTexture);
        script::AddInternalCall("ZazavEngine.Material::GetTexture(System.Int32)", &GetTexture);
        // The two tables are globals and outlive a test, so entries of the previous one must go
        // before this fixture fills them.
        g_Resources.clear();
        g_Textures.clear();
        // The ticker and the simulation clock are shared by the whole process. Starting from tick
        // 0 and unpaused keeps the results independent of the test order; TearDown puts both back
        // for the tests that follow.
        GameTime::GetFixedTicker().tickCount = 0;
        GameTime::GetSimTime().SetPaused(false);
        GameObject* go = Scene::NewObject("hero");
        unit = Scene::Add<Unit>(go);
        unit->presentation = std::make_unique<UnitPresentation>(*unit);
        GameObject* shown = Scene::Child(go, "Body");
        holder = Scene::Add<ToggledObjectsHolder>(go);
        // The swap finds its renderer through this list: a test that empties it gets a swap with
        // no target.
        holder->objects.push_back(shown);
        renderer = Materials::AddRenderer(shown, {});
        saved = Materials::NewMaterial({});
        loaded = Materials::NewMaterial({});
        Engine::materialsSet[renderer] = saved;
        g_Resources["swap/glow"] = loaded;
        texture = script::New<ZazavEngine::Texture>();
        Scene::Keep(texture);
        // The texture is put on the saved material alone, so finding it on the loaded one later
        // proves that it was copied.
        g_Textures[{saved, Materials::Id(UnitSequences::kSwapTexture1)}] = texture;
        unit->SetToggledObjectsHolder(holder);
    }
    void TearDown() override
    {
        GameTime::GetFixedTicker().tickCount = 0;
        GameTime::GetSimTime().SetPaused(false);
        roots.clear();
        GameTestWorld::TearDown();
    }
    UnitPresentation& P() { return *PresentationOf(*unit); }
    Material* Shown() { return GetMaterial(renderer); }
    float Fade(Material* m) { return Materials::FloatOf(m, UnitSequences::kSwapFadeProperty); }
    // Moves the count and runs nothing. A sequence notices the new tick at its next MoveNext,
    // which lets a test choose exactly which ticks a sequence sees.
    static void Ticks(int32_t n) { GameTime::GetFixedTicker().tickCount += n; }

    std::vector<script::Rooted<script::Object>> roots;
    Unit* unit = nullptr;
    ToggledObjectsHolder* holder = nullptr;
    Renderer* renderer = nullptr;
    Material* saved = nullptr;
    Material* loaded = nullptr;
    ZazavEngine::Texture* texture = nullptr;
};

// With both fades off the sequence goes straight into its hold. The loaded material is prepared
// with the saved textures but not put on the renderer, and the busy flag stays up until the hold
// ends.
TEST_F(UnitSequenceTest, ASwapWithoutFadesNeverShowsTheLoadedMaterialAndHoldsBusy)
{
    MaterialSwapSpec shot;
    shot.path = "swap/glow";
    shot.holdTicks = 10;
    script::IEnumerator swap = UnitSequences::RunMaterialSwap(unit, shot);
    // The sequence is a script object that must survive between steps, so it is rooted for as long
    // as the test steps it.
    script::Rooted<script::Object> keep(swap.Get());
    ASSERT_TRUE(swap.MoveNext());
    EXPECT_EQ(Shown(), saved);
    EXPECT_TRUE(P().materialSwapBusy);
    // The textures of the saved look were copied onto the loaded material.
    EXPECT_EQ((g_Textures[{loaded, Materials::Id(UnitSequences::kSwapTexture1)}]), texture);

    // A second swap meanwhile ends at once and touches nothing.
    MaterialSwapSpec other = shot;
    // A fade-in would put the loaded material on the renderer at its first step. Giving the second
    // swap one makes the check for the saved material below meaningful: had the swap run, the look
    // would have changed.
    other.fadeIn = true;
    other.fadeInTicks = 30;
    script::IEnumerator second = UnitSequences::RunMaterialSwap(unit, other);
    script::Rooted<script::Object> keepSecond(second.Get());
    EXPECT_FALSE(second.MoveNext());
    EXPECT_EQ(Shown(), saved);

    // The hold stops two ticks early.
    Ticks(7);
    // The hold of 10 ends at tick 8, that is 10 - 2. At tick 7 the sequence still yields; one tick
    // later it finishes and lowers the busy flag in the same step.
    ASSERT_TRUE(swap.MoveNext());
    Ticks(1);
    EXPECT_FALSE(swap.MoveNext());
    EXPECT_EQ(Shown(), saved);
    EXPECT_FALSE(P().materialSwapBusy);
}

// Walks both fades tick by tick. The fade-in of 10 takes the value down from 1 by a tenth per
// tick, the fade-out of 4 takes it up from 0 by a quarter per tick, and each leaves its phase two
// ticks before its nominal length.
TEST_F(UnitSequenceTest, FadePhasesStopTwoTicksBeforeTheirEnd)
{
    MaterialSwapSpec shot;
    shot.path = "swap/glow";
    shot.fadeIn = true;
    shot.fadeInTicks = 10;
    shot.fadeOut = true;
    shot.fadeOutTicks = 4;
    script::IEnumerator swap = UnitSequences::RunMaterialSwap(unit, shot);
    script::Rooted<script::Object> keep(swap.Get());
    std::vector<float> fadeIn;
    // Eight steps at ticks 0 to 7 give 1.0, 0.9 and so on down to 0.3. The step at tick 8 no
    // longer belongs to the fade-in, so it is taken outside the loop.
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(swap.MoveNext());
        EXPECT_EQ(Shown(), loaded);
        fadeIn.push_back(Fade(loaded));
        Ticks(1);
    }
    EXPECT_NEAR(fadeIn.front(), 1.0f, 1e-6f);
    EXPECT_NEAR(fadeIn.back(), 0.3f, 1e-6f); // last value short of (10 - 2) / 10 of the way
    // Hold 0: the next step closes the fade-in, shows the saved look for no
    // frame and starts the fade-out on the loaded one.
    ASSERT_TRUE(swap.MoveNext());
    EXPECT_EQ(Shown(), loaded);
    EXPECT_NEAR(Fade(loaded), 0.0f, 1e-6f);
    Ticks(1);
    // The fade-out began at tick 8, so tick 9 is one of four ticks: 1 / 4 = 0.25. At tick 10 two
    // ticks have passed, which equals 4 - 2, and the sequence ends with the saved material back on
    // the renderer.
    ASSERT_TRUE(swap.MoveNext());
    EXPECT_NEAR(Fade(loaded), 0.25f, 1e-6f);
    Ticks(1);
    EXPECT_FALSE(swap.MoveNext());
    EXPECT_EQ(Shown(), saved);
    EXPECT_FALSE(P().materialSwapBusy);
}

TEST_F(UnitSequenceTest, SwapsWithoutARendererOrMaterialTargetEndAtOnce)
{
    MaterialSwapSpec shot;
    shot.path = "swap/glow";
    // Emptied after the holder was given to the unit, so the swap has to look at the list when it
    // runs. It must end on its first step without leaving the busy flag up, since a flag left up
    // would turn away later swaps.
    holder->objects.clear();
    script::IEnumerator swap = UnitSequences::RunMaterialSwap(unit, shot);
    script::Rooted<script::Object> keep(swap.Get());
    EXPECT_FALSE(swap.MoveNext());
    EXPECT_FALSE(P().materialSwapBusy);
}

TEST_F(UnitSequenceTest, PendingTintAppliesOnTheFirstCallAfterAFifthOfASecondOfUnpausedTime)
{
    Material* tinted = Materials::NewMaterial({UnitPresentation::kTintProperty});
    P().tintMaterials.push_back(tinted);
    unit->baseTint = Color{0, 1, 0, 1};
    P().tintPending = true;
    // Fifty steps of 1/60 s would be about 0.83 s, well past the delay, so a tint still pending
    // after them shows that paused calls add no time.
    GameTime::GetSimTime().SetPaused(true);
    for (int i = 0; i < 50; ++i)
        UnitSequences::UpdateTintDelay(*unit);
    EXPECT_TRUE(P().tintPending);
    GameTime::GetSimTime().SetPaused(false);
    int calls = 0;
    // The limit of 100 keeps a tint that never applies from hanging the test; the upper bound
    // below then reports it.
    while (P().tintPending && calls < 100)
    {
        UnitSequences::UpdateTintDelay(*unit);
        ++calls;
    }
    // 12 steps of 1/60 s reach 0.2 s; the call after them applies it.
    EXPECT_GE(calls, 13);
    EXPECT_LE(calls, 14);
    EXPECT_FLOAT_EQ(Materials::ColourOf(tinted, UnitPresentation::kTintProperty).g, 1.0f);
    // Not pending: nothing more happens.
    float elapsed = P().tintDelayElapsed;
    // A call with nothing pending must leave the elapsed time alone as well as the colour.
    UnitSequences::UpdateTintDelay(*unit);
    EXPECT_EQ(P().tintDelayElapsed, elapsed);
}

TEST_F(UnitSequenceTest, HeldItemMaterialReplacesTheShownOneAndKeepsItsTextures)
{
    g_Resources[UnitPresentation::kHeldItemMaterialPath] = loaded;
    P().ApplyHeldItemMaterials();
    EXPECT_EQ(Shown(), loaded);
    // SetUp stored the texture under the swap's property and it is looked up here under the held
    // item's, on the material that replaced the saved one.
    EXPECT_EQ((g_Textures[{loaded, Materials::Id(UnitPresentation::kHeldItemTexture1)}]), texture);
    // Not a material at the path: the renderer is left without one.
    g_Resources[UnitPresentation::kHeldItemMaterialPath] = texture;
    // The load succeeds but yields a texture. The renderer then ends with null and does not keep
    // the material from the first call.
    P().ApplyHeldItemMaterials();
    EXPECT_EQ(Shown(), nullptr);
}

// Keeps the routines it is asked to start and runs none of them, so a test decides when each frame
// step happens. They are held rooted because nothing else here keeps them between steps.
class RecordingFrames : public IUnitMessageServices
{
public:
    void SetViewScale(float scale) override { scales.push_back(scale); }
    void StartFrameSequence(script::IEnumerator routine) override { frames.emplace_back(routine.Get()); }
    std::vector<float> scales;
    std::vector<script::Rooted<script::Object>> frames;
};

// Gives the fighter what a finish needs: an actor to play states, a motor to tell ground from air,
// and a camera manager to take the shot's view.
class UnitFinishTest : public UnitSequenceTest
{
protected:
    void SetUp() override
    {
        UnitSequenceTest::SetUp();
        UnitMessages::SetServices(&services);
        actor = Scene::Add<CharacterActor>(unit->get_gameObject());
        // Raised beforehand so that PlayFinish has something to switch off.
        actor->allowGlobalTransitions = true;
        unit->actor = actor;
        // The motor gets pointers to the fixture's motion and settings, so a test changes what it
        // reports by writing to those members, for example groundTicks 0 for a fighter in the air.
        unit->motor = std::make_unique<ArenaMotor>(unit, actor, &motion, &settings);
        GameObject* cam = Scene::NewObject("Main Camera");
        Scene::Add<ZazavEngine::Camera>(cam);
        manager = Scene::Add<SceneCameraManager>(cam);
        // Called by hand, as the test drives the component's life itself; TearDown makes the
        // matching OnDestroy call while this manager is still the current instance.
        manager->Awake();
        GameObject* prefabObject = Scene::NewObject("FinishCam");
        Scene::Add<ZazavEngine::Camera>(prefabObject);
        prefab = Scene::Add<FinishCameraView>(prefabObject);
    }
    void TearDown() override
    {
        if (SceneCameraManager::get_Instance() == manager)
            manager->OnDestroy();
        // The services object is a member of the fixture and dies with it, so the global pointer
        // to it has to be cleared first.
        UnitMessages::SetServices(nullptr);
        UnitSequenceTest::TearDown();
    }
    RecordingFrames services;
    CharacterActor* actor = nullptr;
    MotionState motion{};
    UnitBodySettings settings{};
    SceneCameraManager* manager = nullptr;
    FinishCameraView* prefab = nullptr;
};

TEST_F(UnitFinishTest, FinishStatePrefersTheAirborneOneOnlyInTheAir)
{
    struct Case
    {
        int32_t groundTicks;
        std::vector<std::string> states;
        std::string played;
    };
    const std::string ground = UnitPresentation::kGroundedFinishState, air = UnitPresentation::kAirborneFinishState;
    // On the ground the grounded state plays even when both exist; in the air the airborne one
    // wins, with the grounded one as fallback. The last case has no fallback: a grounded fighter
    // with the airborne state alone plays nothing, yet its pending tint and global transitions are
    // still cleared.
    for (const Case& c : std::vector<Case>{{1, {ground, air}, ground},
                                           {0, {ground, air}, air},
                                           {0, {ground}, ground},
                                           {1, {air}, ""}})
    {
        motion.groundTicks = c.groundTicks;
        actor->states = c.states;
        // Cleared for each case, since a state left from the case before would hide that the last
        // one plays nothing.
        actor->currentState.clear();
        P().tintPending = true;
        unit->PlayFinish(nullptr);
        EXPECT_EQ(actor->currentState, c.played) << c.groundTicks;
        EXPECT_FALSE(P().tintPending);
        EXPECT_FALSE(actor->allowGlobalTransitions);
        EXPECT_EQ(Unit::CurrentFinishInfo, nullptr);
    }
    EXPECT_TRUE(Engine::routines.empty()); // no camera shot: no cut
}

TEST_F(UnitFinishTest, TheFinishCameraStartsOnceAndFramesBothFighters)
{
    FinishCameraSpec shot;
    shot.cameraPrefab = prefab;
    shot.pushSwitch = Fixed::One;
    shot.pushViewScale = 0.8f;
    shot.releaseSwitch = Fixed::One;
    P().SetFinishCameraSpec(shot);
    GameObject* otherObject = Scene::NewObject("rival");
    Unit* rival = Scene::Add<Unit>(otherObject);
    FinishInfo info{rival};
    // Starting the cut uses up the shot: the flag drops at once, before the camera appears, so a
    // further finish cannot start the same cut again.
    unit->PlayFinish(&info);
    EXPECT_FALSE(P().hasFinishCameraSpec);
    ASSERT_EQ(Engine::routines.size(), 1u);
    script::IEnumerator cut(Engine::routines[0]);
    ASSERT_TRUE(cut.MoveNext()); // the wait on the game clock
    EXPECT_NE(cut.Current(), nullptr);
    EXPECT_EQ(manager->GetViewCount(), 0);
    // After the wait (outside the sequence: the fake scene roots what it
    // makes, which must not join the sequence's locals).
    UnitPresentation::ShowFinishCamera(unit, shot, rival);
    ASSERT_EQ(manager->GetViewCount(), 1);
    CameraControl* view = manager->GetTopView();
    // The pushed view has the prefab's type but is a different object, so the prefab stays free
    // for later shots.
    EXPECT_NE(view, prefab);
    EXPECT_NE(dynamic_cast<FinishCameraView*>(view), nullptr);
    EXPECT_EQ(services.scales, (std::vector<float>{0.8f}));

    // Its release pops it on the next frame.
    ASSERT_EQ(services.frames.size(), 1u);
    script::IEnumerator release(services.frames[0].Get());
    // The release lets one frame pass with the view still on the stack; its second step pops the
    // view and ends.
    ASSERT_TRUE(release.MoveNext());
    EXPECT_EQ(manager->GetViewCount(), 1);
    EXPECT_FALSE(release.MoveNext());
    EXPECT_EQ(manager->GetViewCount(), 0);

    // A finish view on the stack holds off the next shot, which stays set.
    manager->PushView(prefab, false);
    Engine::routines.clear();
    P().SetFinishCameraSpec(shot);
    unit->PlayFinish(&info);
    EXPECT_TRUE(Engine::routines.empty());
    EXPECT_TRUE(P().hasFinishCameraSpec);
    // The spawn reset drops it with an error.
    game_test::Log().clear();
    P().ResetForSpawn();
    EXPECT_FALSE(P().hasFinishCameraSpec);
    EXPECT_EQ(game_test::CountLog(0), 1);
}

// A settable clock for the engine's time, which the fade reads when it starts and again at each
// view update.
float g_Time = 0.0f;
float TimeNow()
{
    return g_Time;
}
// A scale of one on all axes keeps the motor's view height of 2 unscaled in the expected amounts.
void UnitLossyScale(ZazavEngine::Transform*, ZazavEngine::Vector3* v)
{
    *v = ZazavEngine::Vector3{1, 1, 1};
}

TEST_F(UnitFinishTest, AReversedFadeStartsFullyFadedAndRunsPastItsDuration)
{
    script::AddInternalCall("ZazavEngine.Time::get_time()", &TimeNow);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_lossyScale(ZazavEngine.Vector3&)", &UnitLossyScale);
    static_cast<ArenaMotor*>(unit->GetMotor())->viewHeight = 2.0f;
    auto* spawner = Scene::Add<UnitEffectSpawner>(unit->get_gameObject());
    GameObject* hand = Scene::Child(unit->get_gameObject(), "Hand");
    // The fade names its anchor by string; the spawner's attach points turn "Hand" into the object
    // that fadeAnchor holds.
    spawner->attachPoints.emplace_back("Hand", hand);
    unit->SetEffectSpawnerA(spawner);
    unit->childAView = Scene::Add<UnitViewChild>(unit->get_gameObject());
    Material* m = Materials::NewMaterial({});
    // The fade reaches its materials through the presentation's renderer list and each renderer's
    // material array, not through the single material slot the swaps use, so both must be filled.
    Materials::materials[renderer] = {m};
    P().renderers.push_back(renderer);

    FadeSpec shot;
    shot.anchorName = "Hand";
    shot.duration = 2.0f;
    shot.direction = -1.0f;
    shot.startValue = 0.5f;
    shot.heightOffset = 1.0f;
    shot.valueD = 0.7f;
    // Set before the message, because the fade takes its start time from the clock when it begins.
    g_Time = 10.0f;
    ASSERT_TRUE(unit->HandleMessage(0x3FCEBEFDu, &shot));
    ASSERT_TRUE(P().IsFadeActive());
    EXPECT_EQ(P().fadeAnchor, hand);
    const std::string amount = UnitPresentation::kFadeAmount;
    struct Case
    {
        float time, alpha, amount;
    };
    // Amount = start + (h * h + offset - start) * clamp(4 p p): h 2, offset 1.
    for (const Case& c : std::vector<Case>{{10.0f, 0.0f, 5.0f}, {12.0f, 1.0f, 0.5f}, {12.5f, 1.0f, 1.625f}})
    {
        g_Time = c.time;
        P().UpdateView();
        EXPECT_NEAR(unit->childAView->alpha, c.alpha, 1e-5f) << c.time;
        EXPECT_NEAR(Materials::FloatOf(m, amount), c.amount, 1e-4f) << c.time;
        EXPECT_NEAR(Materials::FloatOf(m, UnitPresentation::kFadeValue2), 0.7f, 1e-6f);
    }
    // The anchor gone: a warning each frame and the last state kept.
    Scene::Destroy(hand);
    game_test::Log().clear();
    // At this time a working fade would write 5.0 again, so 1.625 still being there shows that
    // nothing was written.
    g_Time = 10.0f;
    P().UpdateView();
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_NEAR(Materials::FloatOf(m, amount), 1.625f, 1e-4f);
    P().EndFade();
    EXPECT_FALSE(P().IsFadeActive());
    EXPECT_FALSE(P().hasFadeSpec);
}

} // namespace

#include "engine-api/Gizmos.h"
#include "game/simulation/units/AttachmentSet.h"

namespace
{
// What the gizmo calls leave behind: the colour now in force, each sphere's centre and radius, and
// for each line the colour it was drawn in.
struct GizmoRecord
{
    ZazavEngine::Color colour{0, 0, 0, 0};
    std::vector<std::pair<ZazavEngine::Vector3, float>> spheres;
    std::vector<ZazavEngine::Color> lineColours;
};
GizmoRecord g_Gizmos;

void SetGizmoColour(const Color* c)
{
    g_Gizmos.colour = *c;
}
void GetGizmoColour(Color* c)
{
    *c = g_Gizmos.colour;
}
void WireSphere(const ZazavEngine::Vector3* centre, float radius)
{
    g_Gizmos.spheres.push_back({*centre, radius});
}
// The end points are dropped; the tests ask whether lines were drawn and in which colour.
void GizmoLine(const ZazavEngine::Vector3*, const ZazavEngine::Vector3*)
{
    g_Gizmos.lineColours.push_back(g_Gizmos.colour);
}

// The developer's view: the fighter's body as gizmos and its debug lines.
class UnitDebugViewTest : public UnitFinishTest
{
protected:
    void SetUp() override
    {
        UnitFinishTest::SetUp();
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_set_color(ZazavEngine.Color&)", &SetGizmoColour);
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_get_color(ZazavEngine.Color&)", &GetGizmoColour);
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_CALL_DrawWireSphere(ZazavEngine.Vector3&,System.Single)",
                                &WireSphere);
        script::AddInternalCall("ZazavEngine.Gizmos::INTERNAL_CALL_DrawLine(ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &GizmoLine);
        g_Gizmos = {};
        settings.radius = 50;  // 0.50
        settings.height = 200; // 2.00
        Scene::positions[Scene::transformOf[unit->get_gameObject()]] = ZazavEngine::Vector3{3, 1, 0};
    }
    void TearDown() override
    {
        // The switch is static, so a test that turns it on must not leave it on for the next.
        UnitDebugView::enabled = false;
        UnitFinishTest::TearDown();
    }
};

TEST_F(UnitDebugViewTest, BodyGizmosSitOnTheFootAndTurnGreenWithAnEnabledAttachment)
{
    UnitSequences::DrawBodyGizmos(*unit, 1, 0, 0, 1);
    ASSERT_EQ(g_Gizmos.spheres.size(), 1u);
    // The fighter stands at (3, 1, 0) with a radius of 0.5. The sphere's centre is one radius
    // above the foot, 1 + 0.5 = 1.5, so the sphere touches the ground point.
    EXPECT_NEAR(g_Gizmos.spheres[0].first.x, 3.0f, 1e-4f);
    EXPECT_NEAR(g_Gizmos.spheres[0].first.y, 1.5f, 1e-4f);
    EXPECT_NEAR(g_Gizmos.spheres[0].second, 0.5f, 1e-4f);
    ASSERT_FALSE(g_Gizmos.lineColours.empty());
    EXPECT_EQ(g_Gizmos.lineColours[0].r, 1.0f);
    EXPECT_EQ(g_Gizmos.lineColours[0].g, 0.0f);

    // Switched off the per-frame view draws nothing.
    g_Gizmos = {};
    P().UpdateView();
    EXPECT_TRUE(g_Gizmos.spheres.empty());

    auto* group = Scene::Add<AttachmentSet>(unit->get_gameObject());
    auto* attachment = Scene::Add<UnitAttachment>(Scene::Child(unit->get_gameObject(), "Sword"));
    group->CollectFrom(unit, {attachment});
    unit->attachmentGroup = group;
    UnitDebugView::enabled = true;
    struct Case
    {
        bool attachmentEnabled;
        float green, red;
    };
    // With no enabled attachment the body is drawn yellow, red and green both 1; an enabled one
    // takes the red away. The record is emptied before each update, so the colour read is the one
    // this update set.
    for (const Case& c : std::vector<Case>{{false, 1, 1}, {true, 1, 0}})
    {
        Engine::enabled[attachment] = c.attachmentEnabled;
        EXPECT_EQ(UnitSequences::HasEnabledAttachment(*unit), c.attachmentEnabled);
        g_Gizmos = {};
        P().UpdateView();
        ASSERT_EQ(g_Gizmos.spheres.size(), 1u);
        EXPECT_EQ(g_Gizmos.colour.g, c.green) << c.attachmentEnabled;
        EXPECT_EQ(g_Gizmos.colour.r, c.red) << c.attachmentEnabled;
    }

    // Without its motor a fighter has no body to draw.
    unit->motor.reset();
    g_Gizmos = {};
    P().UpdateView();
    EXPECT_TRUE(g_Gizmos.spheres.empty());
}

TEST_F(UnitDebugViewTest, TheDumpHasFourLinesAndTheViewLogsItOnDeactivation)
{
    unit->rosterSlot = 2;
    actor->currentState = "Idle";
    std::string text = "before\n";
    // The depth of 1 indents the unit's line by two spaces and its details by four. The dump is
    // appended, so the text already in the string must survive.
    UnitSequences::DumpState(*unit, text, 1);
    EXPECT_EQ(text, "before\n"
                    "  unit hero slot 2 level 0\n"
                    "    state Idle\n"
                    "    action kind 0\n"
                    "    frame 0\n");

    // Counts log entries that begin with the view's title and also contain the state, so other log
    // output does not disturb the count.
    auto logged = []
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.text.find(UnitDebugView::kLogTitle) == 0 && e.text.find("state Idle") != std::string::npos;
        return n;
    };
    P().Deactivate();
    EXPECT_EQ(logged(), 0);
    UnitDebugView::enabled = true;
    // The first Deactivate logged nothing with the view off; a repeated call still logs once the
    // view is on.
    P().Deactivate();
    EXPECT_EQ(logged(), 1);
}
} // namespace
