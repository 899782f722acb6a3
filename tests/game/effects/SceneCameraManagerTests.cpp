// The scene camera manager over a fake engine scene: snaps and blends,
// chained transitions and their rates, the game clock, freeze-on-pop views,
// stack limits, snapshot restores, shake, fog, removal by identity and the
// views' own counting and set-up.
#include <gtest/gtest.h>

#include <cmath>

#include "engine-api/Audio.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameTime.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;

// A view with fog of its own.
class FoggyView : public CameraControl
{
public:
    // Returns the live member, so a test can edit the fog between two frames without pushing the
    // view again.
    const AreaParams* GetArea() override { return &area; }
    AreaParams area;
};

// Adds FoggyView to the script image as a child of CameraControl, so that the script runtime knows
// the test's own type and its parent.
void RegisterViews(script::ImageBuilder& image)
{
    image.Class<FoggyView>("", "FoggyView").Parent<CameraControl>();
}

// A turn about the y axis. The quaternion takes half the angle, hence pi / 360: 90 degrees give h
// = 0.785 and {0, 0.707, 0, 0.707}.
Quaternion YawQ(float degrees)
{
    float h = degrees * 3.14159265f / 360.0f;
    return {0.0f, std::sin(h), 0.0f, std::cos(h)};
}

void ExpectNear(Vector3 v, Vector3 e)
{
    EXPECT_NEAR(v.x, e.x, 1e-4f);
    EXPECT_NEAR(v.y, e.y, 1e-4f);
    EXPECT_NEAR(v.z, e.z, 1e-4f);
}
// Compares component by component, so q and -q count as different although they are the same
// rotation.
void ExpectNear(Quaternion q, Quaternion e)
{
    EXPECT_NEAR(q.x, e.x, 1e-4f);
    EXPECT_NEAR(q.y, e.y, 1e-4f);
    EXPECT_NEAR(q.z, e.z, 1e-4f);
    EXPECT_NEAR(q.w, e.w, 1e-4f);
}

// Each test starts with one awake manager on "Main Camera", an empty view stack and a running game
// clock. Tests push views and step frames by hand through Compose.
class SceneCameraManagerTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterViews); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        // The clocks are global, and tests here pause the one and move the other, so both are put
        // back before every test.
        GameTime::GetGameClock().stopwatch.paused = false;
        GameTime::GetSimTime().tick = 0;
        ZazavEngine::GameObject* go = Scene::NewObject("Main Camera");
        // The camera is added before Awake runs, so that the manager can find it on its object.
        Scene::Add<ZazavEngine::Camera>(go);
        manager = Scene::Add<SceneCameraManager>(go);
        manager->Awake();
    }
    void TearDown() override
    {
        // Some tests have destroyed the manager already; OnDestroy runs here just for one that is
        // still the instance.
        if (SceneCameraManager::get_Instance() == manager)
            manager->OnDestroy();
        roots.clear();
        GameTestWorld::TearDown();
    }

    // Makes a view with its own camera. Awake is called by hand and stamps the current sim tick,
    // so a test that cares about the tick sets it first. The pose is written afterwards, for the
    // manager to read when it uses the view.
    template <class V = CameraControl> V* View(const char* name, Vector3 position, float yaw = 0.0f, float fov = 40.0f)
    {
        ZazavEngine::GameObject* go = Scene::NewObject(name);
        auto* cam = Scene::Add<ZazavEngine::Camera>(go);
        Engine::fieldOfView[cam] = fov;
        V* view = Scene::Add<V>(go);
        view->Awake();
        Scene::positions[Scene::transformOf[go]] = position;
        Scene::rotations[Scene::transformOf[go]] = YawQ(yaw);
        return view;
    }
    Vector3 CameraPosition() { return Scene::positions[Scene::transformOf[manager->get_gameObject()]]; }
    Quaternion CameraRotation() { return Scene::rotations[Scene::transformOf[manager->get_gameObject()]]; }
    float CameraFov() { return Engine::fieldOfView[manager->camera]; }
    // Runs one frame of dt seconds. The fake engine's delta time stays set until the next call.
    void Compose(float dt)
    {
        Engine::deltaTime = dt;
        manager->ComposeFrame();
    }
    // A destroyed script object keeps its memory and loses its native pointer, so its state can
    // still be read here.
    bool Alive(script::Object* o) { return static_cast<ZazavEngine::Object*>(o)->m_NativePtr != nullptr; }
    // Walks the views being blended out, newest first. An idle chain still has a head node, whose
    // view is null.
    bool ChainHolds(CameraControl* v)
    {
        for (ViewBlendNode* n = manager->GetChain(); n != nullptr; n = n->Next())
            if (n->view == v)
                return true;
        return false;
    }

    SceneCameraManager* manager = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(SceneCameraManagerTest, TheFirstManagerIsTheInstanceUntilItIsDestroyed)
{
    EXPECT_EQ(SceneCameraManager::get_Instance(), manager);
    EXPECT_EQ(Engine::fogMode, 1);
    EXPECT_TRUE(Engine::enabled[manager->camera]);
    ZazavEngine::GameObject* other = Scene::NewObject("Second");
    Scene::Add<ZazavEngine::Camera>(other);
    auto* second = Scene::Add<SceneCameraManager>(other);
    second->Awake();
    EXPECT_EQ(SceneCameraManager::get_Instance(), manager);
    // The later manager switches off its own camera, so that two of them do not draw at once.
    EXPECT_FALSE(Engine::enabled[second->camera]);
    manager->OnDestroy();
    // The second manager does not move up when the instance goes.
    EXPECT_EQ(SceneCameraManager::get_Instance(), nullptr);
}

TEST_F(SceneCameraManagerTest, TheInstanceTakesTheScenesListenerUnderItsObjectAndASecondManagerLeavesIt)
{
    // The fixture's manager steps down first, so that the new one becomes the instance and looks
    // for a listener.
    manager->OnDestroy();
    ZazavEngine::GameObject* ear = Scene::NewObject("Ear");
    Scene::Add<ZazavEngine::AudioListener>(ear);
    ZazavEngine::Transform* earTransform = Scene::transformOf[ear];
    // An offset other than zero shows that adopting the listener also resets its local position.
    Engine::localPositions[earTransform] = Vector3{4, 5, 6};

    ZazavEngine::GameObject* first = Scene::NewObject("First");
    Scene::Add<ZazavEngine::Camera>(first);
    manager = Scene::Add<SceneCameraManager>(first);
    manager->Awake();
    EXPECT_EQ(Scene::parents[earTransform], Scene::transformOf[first]);
    ExpectNear(Engine::localPositions[earTransform], Vector3{0, 0, 0});

    ZazavEngine::GameObject* other = Scene::NewObject("Second");
    Scene::Add<ZazavEngine::Camera>(other);
    Scene::Add<SceneCameraManager>(other)->Awake();
    EXPECT_EQ(Scene::parents[earTransform], Scene::transformOf[first]);
}

TEST_F(SceneCameraManagerTest, AListenerOnTheManagersObjectOrAboveItStaysWhereItIs)
{
    manager->OnDestroy();
    // Moving a listener that sits on the camera object or on its parent would put a transform
    // under itself or under its own child. The hierarchy must therefore stay as built in both
    // cases.
    for (bool onParent : {false, true})
    {
        ZazavEngine::GameObject* rig = Scene::NewObject("Rig");
        ZazavEngine::GameObject* go = Scene::NewObject("Camera");
        Scene::parents[Scene::transformOf[go]] = Scene::transformOf[rig];
        auto* ear = Scene::Add<ZazavEngine::AudioListener>(onParent ? rig : go);
        Scene::Add<ZazavEngine::Camera>(go);
        manager = Scene::Add<SceneCameraManager>(go);
        manager->Awake();
        EXPECT_EQ(SceneCameraManager::get_Instance(), manager);
        EXPECT_EQ(Scene::parents.count(Scene::transformOf[rig]), 0u) << onParent;
        EXPECT_EQ(Scene::parents[Scene::transformOf[go]], Scene::transformOf[rig]) << onParent;
        manager->OnDestroy();
        // Removed so that the second pass finds its own listener and not this one.
        Scene::Destroy(ear);
    }
}

TEST_F(SceneCameraManagerTest, APushWithTransitionOnAnEmptyStackSnaps)
{
    CameraControl* a = View("A", {1, 2, 3}, 30.0f);
    // A transition is asked for, but there is no view to blend from, so the pose is taken at once.
    manager->PushView(a, true);
    ExpectNear(CameraPosition(), {1, 2, 3});
    ExpectNear(CameraRotation(), YawQ(30.0f));
    EXPECT_FALSE(manager->IsTransitioning());
    EXPECT_EQ(manager->GetChain()->view, nullptr);
    // One use for the stack entry; nothing was added by the chain.
    EXPECT_EQ(a->GetUseCount(), 1);
}

TEST_F(SceneCameraManagerTest, HalfWayThroughATransitionTheCameraIsBetweenBothViews)
{
    CameraControl* a = View("A", {0, 0, 0}, 0.0f, 30.0f);
    CameraControl* b = View("B", {10, 4, 0}, 90.0f, 50.0f);
    manager->PushView(a, false);
    manager->SetTransitionTime(1.0f);
    manager->PushView(b, true);
    EXPECT_EQ(a->GetUseCount(), 2); // the stack and the chain
    Compose(0.5f);
    // The outgoing view starts at weight 1 and loses dt / transition time: 1 - 0.5 / 1.0. The ease
    // leaves 0.5 unchanged, so all values below are plain midpoints.
    EXPECT_FLOAT_EQ(manager->GetChain()->weight, 0.5f);
    EXPECT_FLOAT_EQ(SceneCameraManager::EaseInOut(0.5f), 0.5f);
    ExpectNear(CameraPosition(), {5, 2, 0});
    ASSERT_FALSE(Engine::slerps.empty());
    // The blend runs from the new view toward the old one, with the old view's eased weight as t.
    ExpectNear(Engine::slerps.back().a, YawQ(90.0f));
    ExpectNear(Engine::slerps.back().b, YawQ(0.0f));
    EXPECT_FLOAT_EQ(Engine::slerps.back().t, 0.5f);
    // Half way between the 30 and 50 degrees of the two views.
    EXPECT_NEAR(CameraFov(), 40.0f, 1e-4f);
    // Once the weight runs out the chain lets go of A and the camera is B.
    Compose(0.6f);
    EXPECT_FALSE(manager->IsTransitioning());
    EXPECT_EQ(a->GetUseCount(), 1);
    ExpectNear(CameraPosition(), {10, 4, 0});
    EXPECT_NEAR(CameraFov(), 50.0f, 1e-4f);
}

TEST_F(SceneCameraManagerTest, ASecondTransitionRestartsBothNodesAndTheOlderFadesTwiceAsFast)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("B", {10, 0, 0});
    CameraControl* c = View("C", {20, 0, 0});
    manager->PushView(a, false);
    manager->SetTransitionTime(1.0f);
    manager->PushView(b, true);
    // Brings the first blend to weight 0.75, so that the restart at 1 below can be seen.
    Compose(0.25f);
    manager->PushView(c, true);
    ViewBlendNode* head = manager->GetChain();
    // The view left last is at the head, and the older one follows it.
    EXPECT_EQ(head->view, b);
    EXPECT_FLOAT_EQ(head->weight, 1.0f);
    EXPECT_EQ(head->Next()->view, a);
    EXPECT_FLOAT_EQ(head->Next()->weight, 1.0f);
    EXPECT_EQ(a->GetUseCount(), 2);
    EXPECT_EQ(b->GetUseCount(), 2);
    Compose(0.25f);
    EXPECT_FLOAT_EQ(head->weight, 0.75f);
    // In 0.25 s the head loses 0.25 and the node behind it twice as much, 0.5.
    EXPECT_FLOAT_EQ(head->Next()->weight, 0.5f);
    // Every view the chain or the stack holds was updated, chain first.
    EXPECT_EQ(manager->GetActiveViews(), (std::vector<CameraControl*>{b, a, c}));
}

TEST_F(SceneCameraManagerTest, TheTransitionRunsOnTheGameClock)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("B", {8, 0, 0});
    manager->PushView(a, false);
    manager->SetTransitionTime(0.25f);
    EXPECT_FLOAT_EQ(manager->GetTransitionTime(), 0.25f);
    manager->PushView(b, true);
    // The engine's delta time still advances, but a paused game clock must hold the weight where
    // it is.
    GameTime::GetGameClock().stopwatch.paused = true;
    Compose(0.1f);
    Compose(0.1f);
    EXPECT_FLOAT_EQ(manager->GetChain()->weight, 1.0f);
    GameTime::GetGameClock().stopwatch.paused = false;
    // Half of the 0.25 s. The next frame uses up the rest, and the tiny one after it takes the
    // weight past zero, so the check does not hang on hitting zero exactly.
    Compose(0.125f);
    EXPECT_TRUE(manager->IsTransitioning());
    Compose(0.125f);
    Compose(0.001f);
    EXPECT_FALSE(manager->IsTransitioning());
    ExpectNear(CameraPosition(), {8, 0, 0});
}

TEST_F(SceneCameraManagerTest, AFreezeOnPopViewNeverEntersTheChain)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("B", {6, 0, 0});
    // Such a view must not be kept for blending. On a pop its last pose is frozen into a snapshot,
    // and that is blended out in its place.
    b->cutOnPop = true;
    manager->PushView(a, false);
    manager->PushView(b, false);
    // Puts the camera at B's pose first, because the snapshot copies the camera.
    Compose(0.0f);
    manager->PopView(true);
    EXPECT_FALSE(ChainHolds(b));
    // A snapshot of the pose was pushed and popped: the camera blends from it.
    CameraControl* snapshot = manager->GetChain()->view;
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(Scene::names[snapshot->get_gameObject()], SceneCameraManager::kSnapshotViewName);
    EXPECT_EQ(manager->GetTopView(), a);
    // Neither stack nor chain holds B any more; its object is checked after the next frame.
    EXPECT_EQ(b->GetUseCount(), 0);
    Compose(0.0f);
    EXPECT_FALSE(Alive(b->get_gameObject()));
    // No time has passed, so the snapshot still has full weight.
    ExpectNear(CameraPosition(), {6, 0, 0}); // still where it was
}

TEST_F(SceneCameraManagerTest, LimitStackDepthCollapsesNineViewsIntoOneSnapshot)
{
    std::vector<CameraControl*> views;
    for (int i = 0; i < 8; ++i)
    {
        views.push_back(View(std::string("V").append(std::to_string(i)).c_str(), {float(i), 0, 0}));
        manager->PushView(views.back(), false);
    }
    // Eight views are within the limit, so this call changes nothing; the ninth below tips it
    // over.
    manager->LimitStackDepth();
    EXPECT_EQ(manager->GetViewCount(), 8);
    manager->PushView(View("V8", {8, 1, 0}, 0.0f, 70.0f), false);
    // The snapshot takes the camera's pose, so the camera has to reach V8 before the collapse.
    Compose(0.0f);
    manager->LimitStackDepth();
    ASSERT_EQ(manager->GetViewCount(), 1);
    CameraControl* top = manager->GetTopView();
    EXPECT_EQ(Scene::names[top->get_gameObject()], SceneCameraManager::kCollapseViewName);
    ExpectNear(Scene::positions[Scene::transformOf[top->get_gameObject()]], {8, 1, 0});
    EXPECT_FLOAT_EQ(top->GetFieldOfView(), 70.0f);
    EXPECT_EQ(top->GetUseCount(), 1);
    // The dropped views are destroyed; collapsing again keeps the snapshot.
    EXPECT_FALSE(Alive(views[0]->get_gameObject()));
    // The old snapshot at the bottom and eight new views make nine again. It is reused, not
    // replaced by a second one.
    for (int i = 0; i < 8; ++i)
        manager->PushView(View(std::string("W").append(std::to_string(i)).c_str(), {0, 0, 0}), false);
    manager->LimitStackDepth();
    ASSERT_EQ(manager->GetViewCount(), 1);
    EXPECT_EQ(manager->GetTopView(), top);
    EXPECT_TRUE(Alive(top->get_gameObject()));
}

TEST_F(SceneCameraManagerTest, OnStateRestoredRemovesEveryViewNewerThanTheTick)
{
    struct Case
    {
        const char* name;
        int32_t tick;
    } cases[] = {{"A", 5}, {"B", 12}, {"C", 13}, {"D", 7}};
    std::vector<CameraControl*> views;
    for (const Case& c : cases)
    {
        views.push_back(View(c.name, {0, 0, 0}));
        // Overwrites the tick stamped by Awake, as if the views had been set up at different
        // times.
        views.back()->setUpTick = c.tick;
        manager->PushView(views.back(), false);
    }
    // Going back to tick 10 keeps A (5) and D (7) and removes B (12) and C (13), though D was
    // pushed after them.
    GameTime::GetSimTime().tick = 10;
    manager->OnStateRestored();
    ASSERT_EQ(manager->GetViewCount(), 2);
    EXPECT_EQ(manager->GetViewAt(0), views[0]);
    EXPECT_EQ(manager->GetViewAt(1), views[3]);
    EXPECT_FLOAT_EQ(manager->GetTransitionTime(), 0.25f);
}

TEST_F(SceneCameraManagerTest, TheShakeRunsOnlyAtTimeScaleOne)
{
    manager->PushView(View("A", {0, 0, 0}), false);
    // Amplitude 0.5, duration 1.0 and an amplitude loss of 0.2 per second, as the values below
    // show.
    manager->StartShake(ShakeParams{0.5f, 1.0f, 0.2f});
    Engine::timeScale = 0.5f;
    Compose(0.1f);
    ExpectNear(CameraPosition(), {0, 0, 0});
    // At another time scale the frame neither moves the camera nor fades the shake.
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 0.5f);
    Engine::timeScale = 1.0f;
    // The fake engine returns these in turn, one for each axis, and they are the offset itself.
    Engine::randoms = {0.5f, -0.25f, 0.125f};
    Compose(0.1f);
    ExpectNear(CameraPosition(), {0.5f, -0.25f, 0.125f});
    // 0.5 - 0.2 * 0.1 after the first frame that counts.
    EXPECT_NEAR(manager->GetShakeAmplitude(), 0.48f, 1e-5f);
    // It runs out after its duration.
    for (int i = 0; i < 10; ++i)
        Compose(0.1f);
    EXPECT_FALSE(manager->IsShaking());
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 0.0f);
}

TEST_F(SceneCameraManagerTest, TheFogIsOnExactlyWhenTheFinalAlphaIsAboveZero)
{
    auto* a = View<FoggyView>("A", {0, 0, 0});
    a->area.fogEnabled = true;
    a->area.fogColor = {0.2f, 0.4f, 0.6f, 0.0f};
    a->area.fogStart = 5.0f;
    a->area.fogEnd = 50.0f;
    manager->PushView(a, false);
    // Starts switched on, so that the manager has to turn it off itself: fogEnabled is true, but
    // the alpha is 0.
    Engine::fog = true;
    Compose(0.0f);
    EXPECT_FALSE(Engine::fog);
    a->area.fogColor.a = 0.5f;
    Compose(0.0f);
    EXPECT_TRUE(Engine::fog);
    EXPECT_FLOAT_EQ(Engine::fogColor.g, 0.4f);
    EXPECT_FLOAT_EQ(Engine::fogStart, 5.0f);
    EXPECT_FLOAT_EQ(Engine::fogEnd, 50.0f);
    // Half way from a view without fog: the mix is with the default record.
    auto* b = View<FoggyView>("B", {0, 0, 0});
    b->area.fogEnabled = false;
    manager->SetTransitionTime(1.0f);
    manager->PushView(b, true);
    Compose(0.5f);
    // Half of A's alpha 0.5 mixed with an alpha of 0 from the default record.
    EXPECT_NEAR(Engine::fogColor.a, 0.25f, 1e-5f);
    // The midpoint of A's 5 and a default start of 30: (5 + 30) / 2.
    EXPECT_NEAR(Engine::fogStart, 17.5f, 1e-4f);
    EXPECT_TRUE(Engine::fog);
}

TEST_F(SceneCameraManagerTest, PopToRemovesTheTopmostMatchOnly)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("B", {0, 0, 0});
    CameraControl* c = View("C", {0, 0, 0});
    manager->PushView(a, false);
    manager->PushView(b, false);
    manager->PushView(a, false);
    manager->PushView(c, false);
    // A is on the stack twice, at 0 and 2. The entry at 2 goes and C above it stays, so the views
    // over the match are not popped.
    EXPECT_TRUE(manager->PopTo(a, false));
    ASSERT_EQ(manager->GetViewCount(), 3);
    EXPECT_EQ(manager->GetViewAt(0), a);
    EXPECT_EQ(manager->GetViewAt(1), b);
    EXPECT_EQ(manager->GetViewAt(2), c);
    EXPECT_EQ(a->GetUseCount(), 1);
    // A null view matches the topmost destroyed entry.
    EXPECT_FALSE(manager->PopTo(nullptr, false));
    Scene::Destroy(b);
    EXPECT_TRUE(manager->PopTo(nullptr, false));
    EXPECT_EQ(manager->GetViewCount(), 2);
    // With B gone C has moved down from index 2 to 1.
    EXPECT_EQ(manager->IndexOfViewByName("C"), 1);
    EXPECT_EQ(manager->FindViewByName("Z"), nullptr);
    EXPECT_TRUE(manager->RemoveViewNamed("A", false));
    EXPECT_FALSE(manager->RemoveViewNamed("A", false));
}

TEST_F(SceneCameraManagerTest, RemovingAViewBelowTheTopWhileIdleDoesNotMoveTheCamera)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("B", {3, 0, 0});
    manager->PushView(a, false);
    manager->PushView(b, false);
    Compose(0.0f);
    // Asks for a transition, but the top view does not change and no blend is running, so none is
    // started.
    manager->RemoveViewAt(0, a, true);
    EXPECT_FALSE(manager->IsTransitioning());
    Compose(0.1f);
    ExpectNear(CameraPosition(), {3, 0, 0});
    // A lost its last use with the removal and is gone after the next frame.
    EXPECT_FALSE(Alive(a->get_gameObject()));
}

TEST_F(SceneCameraManagerTest, OnlyCountedViewsOffTheStackAndChainAreDestroyed)
{
    CameraControl* kept = View("Kept", {0, 0, 0});
    // A persistent view survives a use count of zero, while an ordinary one such as B is destroyed
    // then.
    kept->MakePersistent();
    CameraControl* b = View("B", {0, 0, 0});
    manager->PushView(kept, false);
    manager->PushView(kept, false);
    manager->PopView(false);
    manager->PopView(false);
    manager->PopView(false); // a third pop on an empty stack only warns
    // The extra pop must not take the count below zero.
    EXPECT_EQ(kept->GetRefCount(), 0);
    EXPECT_GE(game_test::CountLog(2), 1);
    manager->PushView(b, false);
    manager->PushView(kept, false);
    manager->SetTransitionTime(1.0f);
    manager->PopView(true);                        // kept into the chain
    manager->PushView(View("C", {0, 0, 0}), true); // b into the chain
    manager->RemoveView(b, true);                  // below the top, blending: into the chain again
    EXPECT_EQ(manager->GetViewCount(), 1);
    Compose(0.0f);
    EXPECT_TRUE(Alive(b->get_gameObject())); // the chain still holds it
    // Empties stack and chain together, which drops B's last use.
    manager->ResetViews();
    EXPECT_FALSE(Alive(b->get_gameObject()));
    EXPECT_TRUE(Alive(kept->get_gameObject()));
    EXPECT_EQ(manager->GetViewCount(), 0);
}

TEST_F(SceneCameraManagerTest, ReplaceTopViewDropsTheOldTopOnceTheTransitionEnds)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("B", {1, 0, 0});
    manager->PushView(a, false);
    manager->SetTransitionTime(0.5f);
    manager->ReplaceTopView(b, true);
    // Both views are on the stack during the blend; the old top is removed only later.
    EXPECT_EQ(manager->GetViewCount(), 2);
    Compose(0.3f);
    // 0.6 s pass the transition time of 0.5, but this frame still has two views. The frame after
    // it drops the old one.
    Compose(0.3f);
    EXPECT_EQ(manager->GetViewCount(), 2);
    Compose(0.0f);
    ASSERT_EQ(manager->GetViewCount(), 1);
    EXPECT_EQ(manager->GetTopView(), b);
}

TEST_F(SceneCameraManagerTest, ReplaceNamedViewPutsAFollowViewOfTheViewBelowInItsPlace)
{
    CameraControl* a = View("A", {0, 0, 0});
    CameraControl* b = View("Close-up", {5, 0, 0});
    manager->PushView(a, false);
    // The bottom entry has no view below it that could be followed.
    manager->ReplaceNamedView("A"); // the bottom entry: nothing
    EXPECT_EQ(manager->GetViewCount(), 1);
    manager->PushView(b, false);
    manager->SetTransitionTime(0.5f);
    // Part of the name is enough to find "Close-up".
    manager->ReplaceNamedView("Close");
    ASSERT_EQ(manager->GetViewCount(), 2);
    auto* follow = dynamic_cast<FollowView*>(manager->GetTopView());
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->source, a);
    // The follow view takes over the manager's transition time.
    EXPECT_FLOAT_EQ(follow->followTime, 0.5f);
    EXPECT_FALSE(follow->pushSourceOnEnd);
    // The stack entry is one use; the other comes with the follow view that has A as its source.
    EXPECT_EQ(a->GetUseCount(), 2);
    // Gone without a further frame, since the replaced view is not blended out.
    EXPECT_FALSE(Alive(b->get_gameObject()));
    EXPECT_EQ(manager->IndexOfViewByName("nothing"), -1);
    manager->ReplaceNamedView("nothing");
    EXPECT_EQ(manager->GetViewCount(), 2);
}

TEST_F(SceneCameraManagerTest, TheBackdropIsReleasedOnce)
{
    ZazavEngine::GameObject* anchor = Scene::NewObject(SceneCameraManager::kBackdropParentName);
    (void)anchor;
    // Nothing has been spawned yet, so releasing must not destroy the anchor or anything else.
    manager->ReleaseAttachedObject();
    EXPECT_TRUE(Engine::destroyed.empty());
    EXPECT_EQ(manager->SpawnBackdrop(), nullptr); // no prefab
}

TEST_F(SceneCameraManagerTest, FocusZoomMovesTowardTheFocusObjectOnlyInAGameState)
{
    // Static, so that the probe can read it without a capture.
    static bool inGame = false;
    SceneCameraManager::SetGameStateProbe([] { return inGame; });
    manager->focusZoom = 2.0f;
    // The same height as the top view, so the target is {0, 3, 10} and the way there is level: a
    // zoom of 2 gives z = 2.
    manager->focusHeight = 3.0f;
    manager->PushView(View("Top", {0, 3, 0}), false);
    ZazavEngine::GameObject* focus = Scene::NewObject(SceneCameraManager::kFocusObjectName);
    Scene::positions[Scene::transformOf[focus]] = {0, 0, 10};

    Compose(0.1f);
    ExpectNear(CameraPosition(), {0, 3, 0}); // not in a game state
    inGame = true;
    Compose(0.1f);
    ExpectNear(CameraPosition(), {0, 3, 2}); // toward focus + height along up
    // A destroyed focus is looked up again by name; none leaves the pose.
    Engine::Destroy(focus, 0.0f);
    Compose(0.1f);
    ExpectNear(CameraPosition(), {0, 3, 0});
    ZazavEngine::GameObject* again = Scene::NewObject(SceneCameraManager::kFocusObjectName);
    Scene::positions[Scene::transformOf[again]] = {0, 0, -10};
    Compose(0.1f);
    // The new focus lies on the other side, so the same zoom of 2 goes toward -z.
    ExpectNear(CameraPosition(), {0, 3, -2});
    // No probe counts as not being in a game state; this also resets the hook for later tests.
    SceneCameraManager::SetGameStateProbe(nullptr);
    Compose(0.1f);
    ExpectNear(CameraPosition(), {0, 3, 0});
}

class CameraControlTest : public SceneCameraManagerTest
{
};

TEST_F(CameraControlTest, SetUpCountingFieldOfViewAndShutdown)
{
    // Set before the view is made, because Awake stamps this tick.
    GameTime::GetSimTime().tick = 42;
    CameraControl* v = View("V", {0, 0, 0}, 0.0f, 35.0f);
    EXPECT_EQ(v->GetSetUpTick(), 42);
    // A view's camera only holds settings such as the field of view; the picture comes from the
    // manager's camera.
    EXPECT_FALSE(Engine::enabled[v->camera]);
    EXPECT_FLOAT_EQ(v->GetFieldOfView(), 35.0f);
    v->SetFieldOfView(45.0f);
    EXPECT_FLOAT_EQ(v->GetFieldOfView(), 45.0f);
    // A destroyed camera: another on the object is found, else 30.
    Scene::Destroy(v->camera);
    // 30 is the fallback when the object has no camera left.
    EXPECT_FLOAT_EQ(v->GetFieldOfView(), 30.0f);
    v->SetFieldOfView(80.0f); // no camera: nothing
    auto* fresh = Scene::Add<ZazavEngine::Camera>(v->get_gameObject());
    Engine::fieldOfView[fresh] = 55.0f;
    EXPECT_FLOAT_EQ(v->GetFieldOfView(), 55.0f);

    // A view shut down off the stack leaves the stack alone.
    CameraControl* other = View("O", {0, 0, 0});
    manager->PushView(other, false);
    v->Shutdown();
    EXPECT_EQ(v->GetSetUpTick(), CameraControl::kShutDownTick);
    EXPECT_EQ(manager->GetViewCount(), 1);
    // This one is on the stack, so its shutdown also takes it off and destroys the object, without
    // a further frame.
    other->Shutdown();
    EXPECT_EQ(manager->GetViewCount(), 0);
    EXPECT_FALSE(Alive(other->get_gameObject()));

    std::string text;
    v->Dump(text, 1);
    // Depth 1 indents by two spaces.
    EXPECT_EQ(text, "  View CameraControl on V\n");
    // An empty target list raises a script exception, which Raised hands back.
    EXPECT_NE(game_test::Raised([&] { v->SetTargets({}); }), nullptr);
}

TEST_F(CameraControlTest, DefaultAreaAndPrefabCopiesComeFromTheShaderLibraryWhenItIsThere)
{
    // Compared by address: without a library the shared default record itself is returned.
    EXPECT_EQ(&CameraControl::GetDefaultArea(), &AreaParams::get_Default());
    static AreaParams library;
    library.fogEnd = 77.0f;
    static std::vector<ZazavEngine::GameObject*> refreshed;
    refreshed.clear();
    ViewShaderLibrary::getArea = [] { return static_cast<const AreaParams*>(&library); };
    ViewShaderLibrary::refreshShaders = [](ZazavEngine::GameObject* go) { refreshed.push_back(go); };
    CameraControl* plain = View("Plain", {0, 0, 0});
    EXPECT_FLOAT_EQ(plain->GetFog().fogEnd, 77.0f); // a view without its own area

    FollowView* prefab = View<FollowView>("Finish", {0, 0, 0});
    // A second view of another type in the scene, so a copy of the wrong object would show in the
    // type check below.
    Scene::Add<FixedView>(Scene::NewObject("Other"));
    CameraControl* copy = CameraControl::InstantiatePrefab(prefab);
    // The hooks are cleared before the assertions, since a failing ASSERT would otherwise leave
    // them set for later tests.
    ViewShaderLibrary::getArea = nullptr;
    ViewShaderLibrary::refreshShaders = nullptr;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, prefab);
    EXPECT_NE(dynamic_cast<FollowView*>(copy), nullptr);
    // Refreshed once, and on the copy, not on the prefab.
    EXPECT_EQ(refreshed, (std::vector<ZazavEngine::GameObject*>{copy->get_gameObject()}));
    EXPECT_NE(game_test::Raised([] { CameraControl::InstantiatePrefab(nullptr); }), nullptr);

    // The scene's skybox goes onto the manager's object, when a library is there.
    manager->ApplySceneSkybox();
    static ZazavEngine::GameObject* skyOn = nullptr;
    ViewShaderLibrary::applySkybox = [](ZazavEngine::GameObject* go) { skyOn = go; };
    // The call before it had no hook and must do nothing; this one passes the manager's object.
    manager->ApplySceneSkybox();
    ViewShaderLibrary::applySkybox = nullptr;
    EXPECT_EQ(skyOn, manager->get_gameObject());
}

} // namespace

namespace
{
TEST(SceneCameraCurves, TheCosineEaseAndPulseClampAndPeakWhereTheyShould)
{
    struct Case
    {
        float t, ease, pulse;
    };
    // The values fit (1 - cos(pi t)) / 2 for the ease and (1 - cos(2 pi t)) / 2 for the pulse. At
    // t = 0.25 that is (1 - 0.7071) / 2 = 0.1464 and (1 - 0) / 2 = 0.5.
    const Case cases[] = {{-0.5f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.25f, 0.14644662f, 0.5f},
                          {0.5f, 0.5f, 1.0f},  {1.0f, 1.0f, 0.0f},  {2.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(SceneCameraManager::CosineEase(c.t), c.ease, 1e-6f) << c.t;
        // The pulse is compared up to t = 1 only.
        if (c.t <= 1.0f)
        {
            EXPECT_NEAR(SceneCameraManager::CosinePulse(c.t), c.pulse, 1e-6f) << c.t;
        }
    }
    // NaN has to come through the clamp as NaN, not turn into 0 or 1.
    EXPECT_TRUE(std::isnan(SceneCameraManager::CosineEase(std::nanf(""))));
}

TEST_F(SceneCameraManagerTest, SetCameraEnabledReportsOnlyAChangeOfItsOwnCamera)
{
    auto* camera = manager->get_gameObject()->GetComponent<ZazavEngine::Camera>();
    const bool now = camera->get_enabled();
    // The result tells whether the state changed, so asking for the current state gives false.
    EXPECT_FALSE(SceneCameraManager::SetCameraEnabled(now));
    EXPECT_TRUE(SceneCameraManager::SetCameraEnabled(!now));
    EXPECT_EQ(camera->get_enabled(), !now);
    EXPECT_FALSE(SceneCameraManager::SetCameraEnabled(!now));
    // Without a camera on the manager's object, then without a manager.
    Scene::Destroy(camera);
    EXPECT_FALSE(SceneCameraManager::SetCameraEnabled(now));
    Scene::Destroy(manager);
    EXPECT_FALSE(SceneCameraManager::SetCameraEnabled(now));
    // Scene::Destroy has cleared the native pointer. Any non-null address makes the manager count
    // as alive again, so that TearDown finds it as the instance and OnDestroy runs.
    manager->m_NativePtr = &Scene::alive; // for the tear-down's OnDestroy
}
} // namespace
