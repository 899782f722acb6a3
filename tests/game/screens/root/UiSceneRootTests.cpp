// The UI scene root: a tagged camera looked up until its object exists,
// the gauge shown at the charge on 9700 and hidden on 9701 (the second
// 9700 looks nothing up), the wait indicator taken by application state,
// and the scene view placed at (0, -100, -100) before event 300; without
// the kind-1 camera the view never loads.
#include <map>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/Transform.h"
#include "game/flow/EventBus.h"
#include "game/flow/app/AppState.h"
#include "game/scene/charge/ChargeInput.h"
#include "game/screens/manager/UiPrefabCache.h"
#include "game/screens/root/UiSceneRoot.h"
#include "tests/game/screens/manager/ScreenWorld.h"
#include "ui-toolkit/UISprite.h"

namespace screen_test
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

// Stands in for the engine's tag registry. It is global and outlives the fixture, so SetUp empties
// it; otherwise a tag could lead to an object from an earlier test's scene.
std::map<std::string, ZazavEngine::GameObject*> g_Tagged;
ZazavEngine::GameObject* WithTag(script::String* tag)
{
    // Searching with find keeps a miss from inserting an empty entry. An unregistered tag gives
    // null, the answer for an object that does not exist yet.
    auto it = g_Tagged.find(Scene::Text(tag));
    return it != g_Tagged.end() ? it->second : nullptr;
}
// Each event appends its id and a space, so comparing the whole string checks the ids, their order
// and their number at once.
std::string g_Events;
class Recorder final : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { g_Events += std::to_string(id) + " "; }
};

// Gives each test a fresh, enabled root with a recorder on the event bus. Much of the state
// involved is static, so whatever SetUp or a test changes there has to be undone in TearDown.
class UiSceneRootTest : public ScreenWorld
{
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        g_Tagged.clear();
        g_Events.clear();
        script::AddInternalCall("ZazavEngine.GameObject::FindGameObjectWithTag(System.String)", &WithTag);
        // The instance is null here because the previous TearDown cleared it, so this call has to
        // supply a root in the current scene.
        UiSceneRoot::EnsureExists();
        root = UiSceneRoot::GetUiSceneRoot();
        ASSERT_NE(root, nullptr);
        root->OnEnable();
        EventBus::get_Instance()->AddListener(&recorder);
        ChargeInput::ResetShared();
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the bus must let go of its
        // address first.
        EventBus::get_Instance()->RemoveListener(&recorder);
        root->OnDisable();
        // Left set, this pointer would make the next EnsureExists keep a root whose scene has been
        // torn down.
        UiSceneRoot::instance = nullptr;
        UiScreen::taggedCamera = nullptr;
        AppState::SetAppState(0);
        ChargeInput::ResetShared();
        ScreenWorld::TearDown();
    }
    // Registers the object under its tag before adding the camera. From then on WithTag finds it,
    // which lets a test choose when the camera appears.
    ZazavEngine::Camera* TaggedCamera(const char* tag)
    {
        GameObject* go = Scene::NewObject(tag);
        g_Tagged[tag] = go;
        return Scene::Add<ZazavEngine::Camera>(go);
    }
    // An indicator object below a holder found by name.
    GameObject* Indicator(GameObject* holder) { return Scene::Child(holder, UiSceneRoot::kIndicatorName); }
    UiSceneRoot* root = nullptr;
    Recorder recorder;
};

TEST_F(UiSceneRootTest, ATaggedCameraIsFoundOnceItsObjectExists)
{
    // No tag is registered yet. The same request succeeds below, which shows that a miss is not
    // remembered.
    EXPECT_EQ(root->GetTaggedCamera(1), nullptr);
    ZazavEngine::Camera* alternate = TaggedCamera(UiSceneRoot::kAlternateCameraTag);
    ZazavEngine::Camera* primary = TaggedCamera(UiSceneRoot::kPrimaryCameraTag);
    EXPECT_EQ(root->GetTaggedCamera(1), alternate);
    EXPECT_EQ(root->GetTaggedCamera(0), primary);
    // A kind without a camera of its own falls back to the primary one: 7 gives the same result as
    // 0.
    EXPECT_EQ(root->GetTaggedCamera(7), primary);
    // With the registry empty a new lookup could only return null, so the answers below must come
    // from the cache.
    g_Tagged.clear();
    EXPECT_EQ(root->GetTaggedCamera(1), alternate); // cached while alive
    EXPECT_EQ(UiScreen::taggedCamera(1), alternate); // what the screens' anchors get
    EXPECT_EQ(CameraRigServices::Get().GetUiSceneRoot()->GetTaggedCamera(0), primary);
}

TEST_F(UiSceneRootTest, TheGaugeFollowsTheChargeEvents)
{
    GameObject* gaugeObject = Scene::Child(root->get_gameObject(), UiSceneRoot::kGaugeChild);
    auto* fill = Widget<zz::ui::UISprite>(ChargeGauge::kFillPath, gaugeObject);
    auto* gauge = Scene::Add<ChargeGauge>(gaugeObject);
    gauge->Initialise();
    // Starts hidden, so that the active flag checked below can only come from the start event.
    Scene::active[gaugeObject] = false;

    ChargeInput::set_Charge(0.5f);
    ChargeInput::set_GaugePosition({1, 2, 3});
    root->OnEvent(ChargeInput::kChargeStarted, EventBus::EmptyArgs());
    EXPECT_TRUE(Scene::active[gaugeObject]);
    // Both readings fit a fill of 0.4 times the charge: 0.5 gives 0.2 here, and 1.0 gives 0.4
    // after the Tick.
    EXPECT_FLOAT_EQ(fill->get_fillAmount(), 0.2f);
    EXPECT_FLOAT_EQ(Scene::positions[Scene::transformOf[gaugeObject]].y, 2.0f);
    ChargeInput::set_Charge(1.0f);
    // No event is sent for the new charge; Tick alone has to carry it to the visible gauge.
    root->Tick();
    EXPECT_FLOAT_EQ(fill->get_fillAmount(), 0.4f);

    root->OnEvent(ChargeInput::kChargeEnded, EventBus::EmptyArgs());
    EXPECT_FALSE(Scene::active[gaugeObject]);
    // The gauge is kept: no second lookup (the child is no longer findable).
    Scene::children.erase({Scene::transformOf[root->get_gameObject()], UiSceneRoot::kGaugeChild});
    // Taken before the event, so a warning from a failed lookup would show up as a difference.
    const size_t warnings = Warnings().size();
    root->OnEvent(ChargeInput::kChargeStarted, EventBus::EmptyArgs());
    EXPECT_TRUE(Scene::active[gaugeObject]);
    EXPECT_EQ(Warnings().size(), warnings);
    // An unrelated id must leave the gauge as it was, which is shown at this point.
    root->OnEvent(999, EventBus::EmptyArgs());
    EXPECT_TRUE(Scene::active[gaugeObject]);
}

TEST_F(UiSceneRootTest, TheWaitIndicatorIsTakenByState)
{
    GameObject* battle = Indicator(Scene::NewObject(UiSceneRoot::kBattleUiName));
    GameObject* menu = Indicator(Scene::NewObject(UiSceneRoot::kMenuUiName));
    GameObject* view = Scene::NewObject("SceneView");
    GameObject* inView = Scene::Child(view, UiSceneRoot::kSceneViewIndicator);
    struct Case
    {
        int32_t state;
        bool withView;
        GameObject* expected;
    };
    // States 4 and 5 take the battle indicator with or without a scene view. State 2 prefers the
    // one inside the view and falls back to the menu's when there is no view.
    for (const Case& c : {Case{4, true, battle}, Case{5, true, battle}, Case{4, false, battle}, Case{2, true, inView},
                          Case{2, false, menu}})
    {
        AppState::SetAppState(c.state);
        root->sceneView = c.withView ? Scene::transformOf[view] : nullptr;
        // All three are switched off for each case, so an indicator left on by the previous case
        // cannot satisfy the check.
        for (GameObject* go : {battle, menu, inView})
            Scene::active[go] = false;
        UiSceneRoot::ShowWaitIndicator();
        EXPECT_TRUE(Scene::active[c.expected]) << c.state << " " << c.withView;
        EXPECT_TRUE(UiSceneRoot::IsWaitIndicatorShown());
        UiSceneRoot::HideWaitIndicator();
        EXPECT_FALSE(Scene::active[c.expected]);
        EXPECT_FALSE(UiSceneRoot::IsWaitIndicatorShown());
    }
    // The last case is still in force, state 2 without a view, so the lookup ends at the menu.
    EXPECT_EQ(UiSceneRoot::FindWaitIndicatorObject(), menu);

    UiSceneRoot::instance = nullptr;
    UiSceneRoot::ShowWaitIndicator();
    EXPECT_EQ(Warnings().back(), UiSceneRoot::kNoInstanceWarning);
    UiSceneRoot::instance = root;
}

TEST_F(UiSceneRootTest, TheSceneViewIsPlacedThenAnnounced)
{
    GameObject* view = Scene::NewObject("SceneView prefab");
    GameObject* banners = Scene::Child(view, UiSceneRoot::kBannerRootName);
    // The loader is static and the replacement captures this test's locals by reference, so it
    // must be put back before the body returns. An ASSERT added in between could return early and
    // skip that.
    auto previous = UiPrefabCache::loadResource;
    UiPrefabCache::loadResource = [&](const std::string& path) -> ZazavEngine::Object*
    { return path == UiPrefabCache::kSceneViewPath ? view : nullptr; };
    int called = 0;

    root->LoadSceneView([&] { ++called; }); // no kind-1 camera: nothing loads, ever
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(root->get_SceneViewReady());
    EXPECT_EQ(g_Events, "");

    TaggedCamera(UiSceneRoot::kAlternateCameraTag);
    // Starts away from the target, so that even the zero in x proves the view was moved.
    Scene::positions[Scene::transformOf[view]] = {5, 5, 5};
    root->LoadSceneView([&] { ++called; });
    // One call, not two: the request refused earlier was dropped, not queued until a camera
    // appeared.
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(root->get_SceneViewReady());
    const ZazavEngine::Vector3 p = Scene::positions[Scene::transformOf[view]];
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, -100.0f);
    EXPECT_FLOAT_EQ(p.z, -100.0f);
    EXPECT_EQ(Scene::layers[view], 5); // the UI layer
    EXPECT_EQ(g_Events, "300 ");
    EXPECT_EQ(root->bannerRoot, banners);
    UiPrefabCache::loadResource = previous;
}
} // namespace screen_test

namespace screen_test
{
// A transform without an entry has no parent, which is how the fake scene represents a root
// object.
ZazavEngine::Transform* ParentOf(ZazavEngine::Transform* t)
{
    auto it = Scene::parents.find(t);
    return it != Scene::parents.end() ? it->second : nullptr;
}

// A scene that brings the root's object (a root object) is adopted, so its
// gauge child is the one FindGauge finds; one under a parent is not.
TEST_F(UiSceneRootTest, EnsureExistsAdoptsTheScenesRootObjectOnly)
{
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal()", &ParentOf);
    // The root from SetUp still exists in the scene. Renaming its object and its transform, which
    // have separate name entries, keeps the search by name from finding it.
    Scene::names[root->get_gameObject()] = "Replaced";
    Scene::names[root->get_transform()] = "Replaced";
    UiSceneRoot::instance = nullptr;
    GameObject* holder = Scene::NewObject("Holder");
    // Has the right name but sits under a holder, so EnsureExists must pass it over and supply
    // another object.
    GameObject* nested = Scene::Child(holder, UiSceneRoot::kRootName);
    UiSceneRoot::EnsureExists();
    ASSERT_NE(UiSceneRoot::instance, nullptr);
    EXPECT_NE(UiSceneRoot::instance->get_gameObject(), nested);
    UiSceneRoot* made = UiSceneRoot::instance;

    // Both earlier candidates lose the name, leaving the object made next as the only match.
    Scene::names[nested] = "Nested";
    Scene::names[Scene::transformOf[nested]] = "Nested";
    Scene::names[made->get_gameObject()] = "Made";
    Scene::names[made->get_transform()] = "Made";
    UiSceneRoot::instance = nullptr;
    GameObject* sceneRoot = Scene::NewObject(UiSceneRoot::kRootName);
    GameObject* gaugeObject = Scene::Child(sceneRoot, UiSceneRoot::kGaugeChild);
    Widget<zz::ui::UISprite>(ChargeGauge::kFillPath, gaugeObject);
    Scene::Add<ChargeGauge>(gaugeObject)->Initialise();
    Scene::active[gaugeObject] = false;
    UiSceneRoot::EnsureExists();
    UiSceneRoot* adopted = UiSceneRoot::instance;
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(adopted->get_gameObject(), sceneRoot);
    // The gauge hangs below the scene's own object, so its turning active shows that the adopted
    // root searches there.
    adopted->OnEvent(ChargeInput::kChargeStarted, EventBus::EmptyArgs());
    EXPECT_TRUE(Scene::active[gaugeObject]);
    UiSceneRoot::EnsureExists(); // an instance exists: nothing new
    EXPECT_EQ(UiSceneRoot::instance, adopted);
}
} // namespace screen_test
