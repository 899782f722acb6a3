// The game's small components beside the toolkit, on the fake scene: the
// grid centerer's one reposition per frame and its column maths, the popup
// text effect restarting on a second show, the event watcher's single
// instance and initial state, the prefab slot's one load, the pause button
// binding and the resume button against a recording pause control, the
// countdown's whole seconds, the world marker's one scaling, the callback
// frame's stored callbacks, the show and hide tween sets and the game's
// interface sound and sound packages.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Animation.h"
#include "engine-api/Camera.h"
#include "engine-api/ParticleSystem.h"
#include "game/flow/EventBus.h"
#include "game/screens/kit/CallbackFrame.h"
#include "game/screens/kit/CountdownNotice.h"
#include "game/screens/kit/EventWatcher.h"
#include "game/screens/kit/GridCenterer.h"
#include "game/screens/kit/PauseButtonBinding.h"
#include "game/screens/kit/PopupTextEffect.h"
#include "game/screens/kit/PrefabSlot.h"
#include "game/screens/kit/ShowHideTweens.h"
#include "game/screens/kit/UIPlayAnimation.h"
#include "game/screens/kit/UISound.h"
#include "game/simulation/presentation/DirectionalClipPlayer.h"
#include "game/screens/kit/WorldAnchoredMarker.h"
#include "game/services/audio/AudioManager.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UILabel.h"

namespace game_components_test
{
using namespace zz::game;
using ui_test::EventFakes;
using ui_test::ProbeTween;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;
using Scene = game_test::FakeUnitScene;

// Swaps native engine calls for fakes that log their name here or return a set value, then drives
// the components by hand, calling LateUpdate, OnClick or OnHover where the engine would. SetUp
// registers the fakes by signature and clears this log, so each test sees only its own calls. The
// pause control and the event bus listener write into one shared string, which lets a test check
// the order between a pause call and the event posted after it. Results are otherwise read from
// the fake scene's maps, and static hooks set by a test are put back to null before it ends.
std::vector<std::string> g_Engine; // the engine calls the fakes saw, in order
void FakeRewind(ZazavEngine::Animation*)
{
    g_Engine.push_back("rewind");
}
int32_t FakePlayDefault(ZazavEngine::Animation*, int32_t)
{
    g_Engine.push_back("animate");
    return 1;
}
int32_t FakeParticlePlay(ZazavEngine::ParticleSystem*)
{
    g_Engine.push_back("particles play");
    return 1;
}
int32_t FakeParticleClear(ZazavEngine::ParticleSystem*)
{
    g_Engine.push_back("particles clear");
    return 1;
}
// The original is ignored and the result is named "Clone", so any other name seen on an instance
// was set by the component under test.
ZazavEngine::Object* FakeClone(ZazavEngine::Object* original)
{
    g_Engine.push_back("clone");
    return Scene::NewObject("Clone");
}
// The fake scene's objects have no engine object behind them: the engine's
// Destroy would read one.
void FakeDestroy(ZazavEngine::Object*, float)
{
    g_Engine.push_back("destroy");
}
// Zero means a perspective camera. The marker test switches it to 1 halfway through.
int32_t g_Orthographic = 0;
int32_t FakeOrthographic(ZazavEngine::Camera*)
{
    return g_Orthographic;
}
// Near plane 0.5 and field of view 40 multiply to 20, which keeps the marker's expected scale easy
// to work out by hand.
float FakeNear(ZazavEngine::Camera*)
{
    return 0.5f;
}
float FakeFov(ZazavEngine::Camera*)
{
    return 40.0f;
}
// The length of one frame in seconds. It stays zero until a test sets it, so an Update before that
// takes no time off a countdown.
float g_Delta = 0.0f;
float FakeDelta()
{
    return g_Delta;
}

// Writes each call as a word followed by a space, for example "pause(user,2) ", so a whole
// sequence can be compared as one string. The roster and mode fields are the answers given to the
// code under test, which chooses between pausing and resuming by them.
class RecordingPause final : public PauseControl
{
public:
    bool roster = true;
    int32_t mode = 0;
    std::string calls;
    bool HasRoster() override { return roster; }
    int32_t BattleMode() override { return mode; }
    void Pause(bool user, int32_t m) override
    {
        calls += "pause(" + std::string(user ? "user" : "auto") + "," + std::to_string(m) + ") ";
    }
    void PauseDefault() override { calls += "pause-default "; }
    void Resume() override { calls += "resume "; }
    void CloseAndResume() override { calls += "close-and-resume "; }
};

// Records the bus's events with the calls made so far.
class BusRecorder final : public IEventListener
{
public:
    // Must be set before any event arrives, since OnEvent writes through it unchecked. SetUp
    // points it at the pause control's own string.
    std::string* log = nullptr;
    std::vector<std::string> names;
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        *log += "post(" + std::to_string(id) + ") ";
        // Only events with exactly one argument add a name, and that argument is taken to be a
        // string without a check.
        if (args && args.Length() == 1)
            names.push_back(game_test::Utf8(static_cast<script::String*>(args[0])));
    }
};

class GameComponentsTest : public ui_test::EventWorld
{
protected:
    void SetUp() override
    {
        EventWorld::SetUp();
        g_Engine.clear();
        g_Orthographic = 0;
        g_Delta = 0.0f;
        // Each string is the key of the engine method being replaced, so it has to match the full
        // signature, parameter types included.
        script::AddInternalCall("ZazavEngine.Animation::INTERNAL_CALL_Rewind(ZazavEngine.Animation)", &FakeRewind);
        script::AddInternalCall("ZazavEngine.Animation::PlayDefaultAnimation(ZazavEngine.PlayMode)", &FakePlayDefault);
        script::AddInternalCall("ZazavEngine.ParticleSystem::Internal_Play(ZazavEngine.ParticleSystem)",
                                &FakeParticlePlay);
        script::AddInternalCall("ZazavEngine.ParticleSystem::Internal_Clear(ZazavEngine.ParticleSystem)",
                                &FakeParticleClear);
        script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)", &FakeClone);
        script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &FakeDestroy);
        script::AddInternalCall("ZazavEngine.Camera::get_orthographic()", &FakeOrthographic);
        script::AddInternalCall("ZazavEngine.Camera::get_nearClipPlane()", &FakeNear);
        script::AddInternalCall("ZazavEngine.Camera::get_fieldOfView()", &FakeFov);
        script::AddInternalCall("ZazavEngine.Time::get_deltaTime()", &FakeDelta);
        // Parents sit at the origin here: local positions are the positions.
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)",
                                &Scene::GetPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)",
                                &Scene::SetPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)",
                                &Scene::SetRotation);
        PauseControl::Install(&pause);
        // Sharing the string puts posts and pause calls in one sequence, as in "resume post(903)
        // ".
        recorder.log = &pause.calls;
        EventBus::get_Instance()->AddListener(&recorder);
        // The watcher is a single shared instance; dropping it here and in TearDown keeps one
        // test's state out of the next.
        EventWatcher::ResetInstance();
    }
    void TearDown() override
    {
        // The bus and the pause slot hold plain pointers to members of this fixture, so both are
        // taken back before the members are destroyed.
        EventBus::get_Instance()->RemoveListener(&recorder);
        PauseControl::Install(nullptr);
        EventWatcher::ResetInstance();
        EventWorld::TearDown();
    }
    // Makes a grid of square cells named Cell0, Cell1 and so on. A perLine of 0 sets no limit, so
    // all cells share one line.
    zz::ui::UIGrid* Grid(int cells, float cellWidth, int32_t perLine)
    {
        GameObject* go = NewObject("Grid");
        for (int i = 0; i < cells; ++i)
            Scene::Child(go, "Cell" + std::to_string(i));
        auto* grid = Add<zz::ui::UIGrid>(go);
        grid->cellWidth = cellWidth;
        grid->cellHeight = cellWidth;
        grid->maxPerLine = perLine;
        return grid;
    }
    // Returns a reference into the scene's map, so tests can also move an object by assigning to
    // it.
    Vector3& Local(ZazavEngine::Component* c) { return Scene::positions[Scene::transformOf[c]]; }
    RecordingPause pause;
    BusRecorder recorder;
};

TEST_F(GameComponentsTest, GridRequestsInOneFrameRepositionOnce)
{
    zz::ui::UIGrid* grid = Grid(3, 100.0f, 0);
    // Starts off centre on every axis, so the test can tell a coordinate that was set from one
    // that was kept.
    Local(grid) = Vector3{7, 8, 9};
    GridCenterer::Request(grid);
    auto* centerer = grid->get_gameObject()->GetComponent<GridCenterer>();
    ASSERT_NE(centerer, nullptr);
    EXPECT_EQ(centerer->grid, grid);
    GridCenterer::Request(grid);
    EXPECT_EQ(grid->get_gameObject()->GetComponent<GridCenterer>(), centerer); // not a second one
    centerer->LateUpdate();
    // The grid moves left by half the distance between the first and last column: (3 - 1) * 100 /
    // 2 = 100. The y of 8 stays, as a plain request centres across only.
    EXPECT_FLOAT_EQ(Local(grid).x, -100.0f); // three columns of 100
    EXPECT_FLOAT_EQ(Local(grid).y, 8.0f);
    // Served: a later late update without a request leaves the grid alone.
    Local(grid).x = 55.0f;
    centerer->LateUpdate();
    EXPECT_FLOAT_EQ(Local(grid).x, 55.0f);
    GridCenterer::Request(nullptr); // nothing to centre
}

TEST_F(GameComponentsTest, GridLinesFollowTheArrangementAndTheLineLength)
{
    struct Case
    {
        int cells;
        int32_t perLine, axis, expected;
    };
    // Axis 0 asks for columns and axis 1 for rows. Seven cells at three a line fill 3 columns and
    // need 3 rows, the last one partly filled, while six need exactly 2. Two cells never reach the
    // line length, so they make 2 columns. Without a limit there are 7 columns in 1 row, and an
    // empty grid has 0 rows with or without a limit.
    const Case cases[] = {{7, 3, 0, 3}, {7, 3, 1, 3}, {2, 3, 0, 2}, {7, 0, 0, 7},
                          {7, 0, 1, 1}, {0, 3, 1, 0}, {0, 0, 1, 0}, {6, 3, 1, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(GridCenterer::CountLines(Grid(c.cells, 50.0f, c.perLine), c.axis, false), c.expected)
            << c.cells << " cells, " << c.perLine << " a line, axis " << c.axis;
    // Both axes: 5 cells 3 a line are 3 columns and 2 rows of 50.
    zz::ui::UIGrid* grid = Grid(5, 50.0f, 3);
    auto* centerer = Add<GridCenterer>(grid->get_gameObject());
    centerer->grid = grid;
    // The value 2 centres both axes.
    centerer->axes = 2;
    centerer->Reposition();
    EXPECT_FLOAT_EQ(Local(grid).x, -50.0f);
    // Rows run downwards, so centring lifts the grid: (2 - 1) * 50 / 2 = 25. Across it is (3 - 1)
    // * 50 / 2 = 50 to the left.
    EXPECT_FLOAT_EQ(Local(grid).y, 25.0f);
    // Counting only active children: with all hidden nothing moves.
    for (int i = 0; i < 5; ++i)
        Scene::active[Scene::objectOf[Scene::children[{Scene::transformOf[grid->get_gameObject()],
                                                        "Cell" + std::to_string(i)}]]] = false;
    centerer->activeOnly = true;
    // A position of 1 differs from the -50 computed above, so a move made in spite of the empty
    // count would show.
    Local(grid) = Vector3{1, 1, 0};
    centerer->Reposition();
    EXPECT_FLOAT_EQ(Local(grid).x, 1.0f);
}

TEST_F(GameComponentsTest, APopupTextShownAgainRestartsAndTakesTheNewText)
{
    GameObject* owner = NewObject("Owner");
    GameObject* popup = Scene::Child(owner, PopupTextEffect::kChildName);
    Add<ZazavEngine::Animation>(popup);
    GameObject* panel = Scene::Child(popup, "Panel");
    auto* label = Add<zz::ui::UILabel>(Scene::Child(panel, "Label"));
    label->Construct();
    // The fake's Find takes a path whole.
    Scene::children[{Scene::transformOf[popup], PopupTextEffect::kLabelPath}] = Scene::transformOf[label];
    Add<ZazavEngine::ParticleSystem>(Scene::Child(popup, PopupTextEffect::kParticlesPath));
    PopupTextEffect* effect = PopupTextEffect::New();
    keep.emplace_back(effect);
    effect->Bind(owner->get_transform());
    EXPECT_NE(effect->animation, nullptr);
    EXPECT_NE(effect->label, nullptr);
    EXPECT_NE(effect->particles, nullptr);
    // Binding hides the popup; it stays hidden until the first Show.
    EXPECT_FALSE(Scene::active[popup]);
    effect->Show(script::StringNew("+10"));
    effect->Show(script::StringNew("+25"));
    EXPECT_TRUE(Scene::active[popup]);
    EXPECT_EQ(game_test::Utf8(label->get_text()), "+25");
    // Within one show the rewind comes before the animation and the clear before the new
    // particles. The second Show comes while the first is still up, and the log must hold all four
    // calls again, which proves a full restart and not just a change of text.
    const std::vector<std::string> once = {"rewind", "animate", "particles clear", "particles play"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(g_Engine, twice);

    // Without the named child the bind faults before setting anything.
    PopupTextEffect* unbound = PopupTextEffect::New();
    keep.emplace_back(unbound);
    EXPECT_NE(game_test::Raised([&] { unbound->Bind(NewObject("Bare")->get_transform()); }), nullptr);
    // The root is still null, so a failed bind leaves no half-filled effect behind.
    EXPECT_EQ(unbound->root, nullptr);
    // Show on an unbound effect raises as well; it does not quietly do nothing.
    EXPECT_NE(game_test::Raised([&] { unbound->Show(script::StringNew("x")); }), nullptr);
}

TEST_F(GameComponentsTest, TheEventWatcherIsOneObjectWithItsFourteenEventsInOrder)
{
    EventWatcher* watcher = EventWatcher::GetEventWatcher();
    EXPECT_EQ(EventWatcher::GetEventWatcher(), watcher);
    ASSERT_NE(watcher->watchedEvents, nullptr);
    std::vector<int32_t> ids;
    // The walk over the dictionary gives the order checked below, so adding or moving a watched
    // event means changing the expected list too.
    for (auto pair : *watcher->watchedEvents)
    {
        ids.push_back(pair.value);
        // Names and ids must agree both ways: the key is the bus's name for the id, and looking
        // that name up returns the same id.
        EXPECT_EQ(game_test::Utf8(pair.key), game_test::Utf8(EventBus::get_Instance()->NameOf(pair.value)))
            << pair.value;
        EXPECT_EQ(EventBus::IdFromName(pair.key), pair.value);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{903, 3051, 9406, 400, 3052, 1105, 1106, 1104, 3053, 304, 2003, 2004, 3200,
                                          9702}));
    // The extreme values mark that no index or stamp has been taken yet; neither can be mistaken
    // for an ordinary one such as 0.
    EXPECT_EQ(watcher->currentIndex, INT_MIN);
    EXPECT_EQ(watcher->stampValue, DBL_MAX);
    EXPECT_FLOAT_EQ(watcher->backdropAlpha, 0.75f);
    ASSERT_NE(watcher->watchLists, nullptr);
    EXPECT_EQ(watcher->watchLists->first->get_Count(), 0);
    // With no view set the transform is null and nothing is raised.
    EXPECT_EQ(watcher->GetViewTransform(), nullptr);
    watcher->view = Add<zz::ui::UIButton>(NewObject("WatcherView"));
    EXPECT_EQ(watcher->GetViewTransform(), watcher->view->get_transform());
    EventWatcher::ResetInstance();
    EXPECT_NE(EventWatcher::GetEventWatcher(), watcher);
}

TEST_F(GameComponentsTest, APrefabSlotLoadsOnceUnlessForced)
{
    GameObject* go = NewObject("Slot");
    auto* slot = Add<PrefabSlot>(go);
    slot->prefab = NewObject("Banner");
    slot->childName = script::StringNew("Shown");
    slot->OnEnable();
    EXPECT_TRUE(slot->isLoaded);
    ASSERT_NE(slot->get_instance(), nullptr);
    // The clone arrives as "Clone", so this name comes from childName.
    EXPECT_EQ(game_test::Utf8(slot->get_instance()->get_name()), "Shown");
    EXPECT_EQ(Scene::parents[Scene::transformOf[slot->get_instance()]], Scene::transformOf[go]);
    // Loaded: activation loads nothing more; a child of the name is reused.
    slot->OnEnable();
    // Renaming does not update the fake's child lookup, so the clone is entered under its new name
    // by hand. The unforced Load can then find it as a child.
    Scene::children[{Scene::transformOf[go], "Shown"}] = Scene::transformOf[slot->get_instance()];
    GameObject* first = slot->get_instance();
    slot->Load(false);
    EXPECT_EQ(slot->get_instance(), first);
    EXPECT_EQ(std::count(g_Engine.begin(), g_Engine.end(), "clone"), 1);
    // Forcing skips both checks: the slot is already loaded and a child of that name exists, yet a
    // second clone is made and becomes the instance.
    slot->Load(true);
    EXPECT_EQ(std::count(g_Engine.begin(), g_Engine.end(), "clone"), 2);
    EXPECT_NE(slot->get_instance(), first);
    slot->Unload();
    EXPECT_EQ(slot->get_instance(), nullptr);
    // One destroy is expected over the whole test. A forced load that also destroyed the earlier
    // clone would make it two.
    EXPECT_EQ(std::count(g_Engine.begin(), g_Engine.end(), "destroy"), 1);
}

TEST_F(GameComponentsTest, ThePauseButtonPausesOrResumesByKindAndBattleThenAnnounces)
{
    struct Case
    {
        int32_t kind;
        bool alternate, roster;
        int32_t mode;
        const char* expected;
    };
    // For kind 1 the answer depends on the battle: mode 2 pauses, with 2 passed on normally and 1
    // for the alternate button, while mode 1 resumes. Without a roster it pauses too, even in mode
    // 0. Kind 0 takes the default pause and kind 3 closes and resumes. Every row ends with
    // post(903), so the announcement comes after the action.
    const Case cases[] = {
        {1, false, true, 2, "pause(user,2) post(903) "},    {1, true, true, 2, "pause(user,1) post(903) "},
        {1, false, false, 0, "pause(user,2) post(903) "},   {1, false, true, 1, "resume post(903) "},
        {0, false, true, 2, "pause-default post(903) "},    {3, false, true, 1, "close-and-resume post(903) "},
    };
    for (const Case& c : cases)
    {
        GameObject* go = NewObject("PauseButton");
        Add<zz::ui::UIButton>(go)->Construct();
        PauseButtonBinding* binding = PauseButtonBinding::New(go->get_transform(), c.kind, c.alternate);
        keep.emplace_back(binding);
        EXPECT_FALSE(Scene::active[go]); // made hidden
        // Roster and mode are set after the binding exists, so it has to ask for them at the click
        // and not remember them from its creation.
        pause.roster = c.roster;
        pause.mode = c.mode;
        pause.calls.clear();
        recorder.names.clear();
        binding->OnClick();
        EXPECT_EQ(pause.calls, c.expected) << c.kind << " " << c.mode;
        EXPECT_EQ(recorder.names, std::vector<std::string>{"PauseButton"});
    }
}

TEST_F(GameComponentsTest, AShownPauseButtonClicksThroughItsBindingAndAHiddenOneNot)
{
    GameObject* go = NewObject("PauseButton");
    auto* button = Add<zz::ui::UIButton>(go);
    button->Construct();
    PauseButtonBinding* binding = PauseButtonBinding::New(go->get_transform(), 1, false);
    keep.emplace_back(binding);
    binding->Show(true);
    EXPECT_TRUE(Scene::active[go]);
    ASSERT_EQ(button->onClick->get_Count(), 1);
    zz::ui::EventDelegate::Execute(button->onClick);
    // The recorder's defaults apply here: a roster and mode 0. That resumes, whereas mode 0
    // without a roster paused in the table of the test before.
    EXPECT_EQ(pause.calls, "resume post(903) ");
    binding->Show(false);
    // Hiding takes the callback off again, so showing and hiding in turn cannot pile up several
    // callbacks on one button.
    EXPECT_EQ(button->onClick->get_Count(), 0);
}

TEST_F(GameComponentsTest, AResumeClickResumesThenPostsTheButtonsName)
{
    auto* resume = Add<ResumeButton>(NewObject("ResumeButton"));
    resume->OnClick();
    // The resume comes before the post, so listeners to the event find the game already resumed.
    EXPECT_EQ(pause.calls, "resume post(903) ");
    EXPECT_EQ(recorder.names, std::vector<std::string>{"ResumeButton"});
}

TEST_F(GameComponentsTest, TheCountdownShowsWholeSecondsNeverBelowZero)
{
    struct Case
    {
        float seconds;
        int32_t whole;
    };
    // Fractions are cut off, not rounded: 3.99 gives 3. Negative values and NaN give 0, and 1e20
    // is held at INT_MAX, because converting a float beyond the integer's range is undefined in
    // C++.
    const Case cases[] = {{3.99f, 3}, {1.0f, 1}, {0.4f, 0}, {-2.0f, 0}, {std::nanf(""), 0}, {1e20f, INT_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(CountdownNotice::WholeSeconds(c.seconds), c.whole) << c.seconds;

    GameObject* go = NewObject("Countdown");
    GameObject* node = Scene::Child(go, CountdownNotice::kNodeA);
    auto* count = Add<zz::ui::UILabel>(Scene::Child(node, "Count"));
    count->Construct();
    // The label sits two levels down, and the fake's lookup takes a path as one key, so the whole
    // path is entered by hand.
    Scene::children[{Scene::transformOf[go], CountdownNotice::kCount}] = Scene::transformOf[count];
    auto* notice = Add<CountdownNotice>(go);
    notice->Awake();
    EXPECT_EQ(notice->count, count);
    notice->Show(2.5f);
    EXPECT_TRUE(Scene::active[node]);
    EXPECT_EQ(game_test::Utf8(count->get_text()), "2");
    // One second a frame: 2.5 falls to 1.5 and shows 1, then to 0.5, and the third update would
    // reach -0.5 but stops at 0.
    g_Delta = 1.0f;
    notice->Update();
    EXPECT_EQ(game_test::Utf8(count->get_text()), "1");
    notice->Update();
    notice->Update();
    EXPECT_FLOAT_EQ(notice->remaining, 0.0f);
    EXPECT_EQ(game_test::Utf8(count->get_text()), "0");
    notice->Show(std::nanf(""));
    EXPECT_EQ(game_test::Utf8(count->get_text()), "0");
    notice->Hide();
    EXPECT_FALSE(Scene::active[node]);
}

TEST_F(GameComponentsTest, AMarkerSetUpTwiceScalesOnce)
{
    GameObject* go = NewObject("Marker");
    auto* marker = Add<WorldAnchoredMarker>(go);
    EXPECT_EQ(marker->slot, -1);
    EXPECT_FLOAT_EQ(marker->fade, 0.15f);
    // A starting scale other than 1 shows that Setup multiplies the present scale and does not
    // replace it.
    Scene::scales[Scene::transformOf[go]] = Vector3{2, 2, 2};
    auto* camera = Add<ZazavEngine::Camera>(NewObject("WorldCamera"));
    marker->Setup(camera, 0.1f);
    marker->Setup(camera, 0.1f);
    const Vector3 s = Scene::scales[Scene::transformOf[go]];
    // 2 * 0.1 * 0.5 * 40 = 4. Had the second Setup multiplied again, the scale would be 8.
    EXPECT_FLOAT_EQ(s.x, 2.0f * 0.1f * 0.5f * 40.0f); // depth × near × field of view, once
    EXPECT_FLOAT_EQ(s.y, 4.0f);
    // An orthographic camera leaves the scale as it was.
    g_Orthographic = 1;
    marker->Setup(camera, 3.0f);
    EXPECT_FLOAT_EQ(Scene::scales[Scene::transformOf[go]].x, 4.0f);
    // The target's height offset: (its height + 0.65) × its y scale.
    GameObject* unit = NewObject("Unit");
    // Only the y scale differs from 1, so the offset has to come from that axis: (1.35 + 0.65) * 2
    // = 4.
    Scene::scales[Scene::transformOf[unit]] = Vector3{1, 2, 1};
    WorldAnchoredMarker::unitHeight = [](ZazavEngine::Component*) { return 1.35f; };
    marker->SetTarget(Add<zz::ui::UIButton>(unit)); // any component of the unit's object
    // The hook is static, so it is cleared as soon as SetTarget has used it.
    WorldAnchoredMarker::unitHeight = nullptr;
    EXPECT_FLOAT_EQ(marker->heightOffset, 4.0f);
    EXPECT_TRUE(Scene::active[go]);
}

int g_FrameCalls = 0;
void CountFrameCall()
{
    ++g_FrameCalls;
}

TEST_F(GameComponentsTest, ACallbackFrameStoresItsCallbacksWithoutCallingThem)
{
    g_FrameCalls = 0;
    GameObject* go = NewObject("Popup");
    auto* frameWidget = Add<zz::ui::UIButton>(NewObject("unused")); // not a widget: not taken
    (void)frameWidget;
    auto* frame = Add<CallbackFrame>(go);
    frame->Awake();
    EXPECT_EQ(frame->frame, nullptr); // no "Frame" child
    EXPECT_EQ(frame->header, 1);
    script::Delegate* d = zz::ui::EventDelegate::NewCallback(&CountFrameCall);
    frame->SetOnConfirm(d);
    frame->SetOnCancel(d);
    frame->SetOnClose(d);
    frame->SetOnOpen(d);
    frame->SetOnBack(d);
    // Compares pointers: each setter must keep the very delegate it was given.
    for (script::Delegate* slot : {frame->onConfirm, frame->onCancel, frame->onClose, frame->onOpen, frame->onBack})
        EXPECT_EQ(slot, d);
    EXPECT_EQ(g_FrameCalls, 0);
}

TEST_F(GameComponentsTest, ShowAndHideSetsTakeTheLongestTweenAndPlayOnlyWhatTheyCollected)
{
    GameObject* go = NewObject("Piece");
    // Construct runs first and the timing is set afterwards, so the values given here are the ones
    // the tween set reads. Group 50 is the one collected for showing.
    auto tween = [&](GameObject* on, int32_t group, float delay, float duration)
    {
        auto* t = Add<ProbeTween>(on);
        t->Construct();
        t->tweenGroup = group;
        t->delay = delay;
        t->duration = duration;
        return t;
    };
    // Delay counts towards the length: this tween ends at 0.2 + 0.3 = 0.5, after the next one at
    // 0.4, although its own duration is the shorter.
    ProbeTween* a = tween(go, 50, 0.2f, 0.3f);
    ProbeTween* b = tween(Scene::Child(go, "Inner"), 50, 0.0f, 0.4f);
    // An inactive child's tween: the engine leaves it out of the component
    // list (the fake lists what lies below the object, so it stands apart).
    GameObject* hidden = NewObject("Hidden");
    Scene::active[hidden] = false;
    ProbeTween* inactive = tween(hidden, 50, 0.0f, 9.0f);
    // Lasts 2 seconds in group 7, so a show duration of 0.5 also proves that foreign groups are
    // left out of the maximum.
    ProbeTween* other = tween(go, 7, 0.0f, 2.0f);
    auto* set = Add<ShowHideTweens>(go);
    set->Start();
    EXPECT_FLOAT_EQ(set->get_showDuration(), 0.5f);
    EXPECT_FLOAT_EQ(set->get_hideDuration(), 0.0f);
    ASSERT_EQ(set->showTweens.Length(), 2);
    EXPECT_EQ(set->showTweens[0], b); // the last collected comes first
    // With no hide tweens the array stays null instead of empty and the duration is 0, so code
    // that reads the array has to test it first.
    EXPECT_FALSE(bool(set->hideTweens));
    // Start switches off the tweens it collected, so they wait for PlayShow and do not run by
    // themselves.
    EXPECT_FALSE(Enabled(a));
    EXPECT_FALSE(Enabled(b));
    EXPECT_TRUE(Enabled(other)); // in neither group: left alone
    set->PlayHide();                // nothing to hide
    EXPECT_FALSE(Enabled(a));
    set->PlayShow();
    EXPECT_TRUE(Enabled(a));
    EXPECT_TRUE(Enabled(b));
    // Direction 1 means the tween runs forward.
    EXPECT_EQ(a->get_direction(), 1);
    EXPECT_FALSE(Enabled(inactive) && inactive->mStarted); // never played
}

std::vector<std::string> g_Sounds;
// Keeps only the name; the two numbers passed with it are not checked by these tests.
void RecordSound(const std::string& name, float, float)
{
    g_Sounds.push_back(name);
}
std::vector<std::string> g_Packages;
void RecordPackage(script::String* name)
{
    g_Packages.push_back(game_test::Utf8(name));
}

TEST_F(GameComponentsTest, TheGameSoundsPlayOnTheirTriggerAndNeverWithoutAName)
{
    g_Sounds.clear();
    UISound::playNamed = &RecordSound;
    GameObject* go = NewObject("Sounding");
    auto* sound = Add<UISound>(go);
    sound->trigger = UISoundTrigger::PressUp;
    sound->soundName = script::StringNew("");
    sound->OnPress(false); // an empty name never reaches the player
    EXPECT_TRUE(g_Sounds.empty());
    sound->soundName = script::StringNew("tap");
    // With the trigger on release, neither the press nor the click may sound. Of these three calls
    // only the release does, which leaves a single "tap".
    sound->OnPress(true);
    sound->OnClick();
    sound->OnPress(false);
    EXPECT_EQ(g_Sounds, std::vector<std::string>{"tap"});
    // Disabled: clicks, hovers and presses are ignored; trigger 4's own
    // notification plays regardless.
    EventFakes::enabled[sound] = false;
    sound->OnPress(false);
    // The second "tap" in the list comes from OnActivate, which does not look at the enabled flag.
    // The release just before it, on the disabled component, added nothing.
    sound->trigger = UISoundTrigger::Custom;
    sound->OnActivate();
    EXPECT_EQ(g_Sounds, (std::vector<std::string>{"tap", "tap"}));
    // With the hook gone the next activation takes the ordinary way to the audio manager, whose
    // instance is dropped first.
    UISound::playNamed = nullptr;
    // Without an audio manager nothing plays and nothing faults.
    AudioManager::ResetInstance();
    sound->OnActivate();

    g_Packages.clear();
    SoundPackages::play = &RecordPackage;
    auto* package = Add<UIPlaySFXPackage>(go);
    package->trigger = zz::ui::SoundTrigger::PressUp;
    package->packageName = script::StringNew("ui_tap");
    package->OnPress(true);
    package->OnPress(false);
    package->OnPress(false); // no latch
    // Two releases after a single press both play, since the package does not remember whether a
    // press came before.
    EXPECT_EQ(g_Packages, (std::vector<std::string>{"ui_tap", "ui_tap"}));
    package->packageName = script::StringNew("");
    package->OnPress(false);
    EventFakes::enabled[package] = false;
    package->packageName = script::StringNew("ui_tap");
    package->OnPress(false);
    // Still two entries: neither the empty name nor the disabled component reached the player.
    EXPECT_EQ(g_Packages.size(), 2u);
    SoundPackages::play = nullptr;
}
} // namespace game_components_test

namespace game_components_test
{
using zz::ui::EventDelegate;
// Clips of a test animation: value states that play once named.
class ValueClips final : public ClipAnimation
{
public:
    AnimationView& View() override { return view; }
    // Reports that nothing is playing, so when a repeated hover starts no second play, the reason
    // must be the unchanged state and not a clip still running.
    bool IsPlaying(const std::string& name) override { return false; }
    void Play(const std::string&) override { ++plays; }
    ValueAnimationView view;
    int plays = 0;
};
// Points at clips owned by the clip player. It is set when makeClips runs and is null until then,
// so the test checks it before use.
ValueClips* g_Clips = nullptr;
int g_HereFinished = 0;
void CountPlayFinishedHere()
{
    ++g_HereFinished;
}

TEST_F(GameComponentsTest, TheAnimationPlayerPlaysADualStateOncePerChangeAndFinishesOnce)
{
    DirectionalClipPlayer::makeClips = [](ZazavEngine::Animation*) -> std::unique_ptr<ClipAnimation>
    {
        auto clips = std::make_unique<ValueClips>();
        clips->view.AddState("Open", 1.0f);
        // The plain pointer is taken before ownership passes to the caller with the return.
        g_Clips = clips.get();
        return clips;
    };
    GameObject* go = NewObject("Animated");
    auto* player = Add<UIPlayAnimation>(go);
    player->trigger = zz::ui::PlayTrigger::Hover;
    player->Awake();
    player->OnHover(true); // no animation yet: nothing
    // Without an animation the hover must not even add a clip player to the object. The animation
    // is assigned only after this, which shows that it is read at each hover and not fixed in
    // Awake.
    EXPECT_EQ(go->GetComponent<DirectionalClipPlayer>(), nullptr);
    player->targetAnimation = Add<ZazavEngine::Animation>(go);
    player->finishMessage = script::StringNew("OnOpened");
    player->messageReceiver = NewObject("Receiver");
    EventDelegate::Add(player->onPlayFinished, EventDelegate::NewCallback(&CountPlayFinishedHere));
    player->OnHover(true);
    player->OnHover(true); // the same state again: no second play
    auto* clip = go->GetComponent<DirectionalClipPlayer>();
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(g_Clips, nullptr);
    EXPECT_EQ(g_Clips->plays, 1);
    // Hovering plays forward as 1, and leaving plays the same clip backwards as -1, which counts
    // as a change and so starts a second play.
    EXPECT_EQ(clip->lastDirection, 1);
    player->OnHover(false);
    EXPECT_EQ(g_Clips->plays, 2);
    EXPECT_EQ(clip->lastDirection, -1);
    // One finish handler per play with a finish list; a run calls the list
    // and the older message once, then forgets the receiver.
    ASSERT_FALSE(clip->onFinished.empty());
    // Calls the first handler by hand, as the clip player would at the end of a clip, since no
    // time passes in this test.
    clip->onFinished.front().call();
    EXPECT_EQ(g_HereFinished, 1);
    // The fake records every message sent, so only those named "OnOpened" are counted.
    int messages = 0;
    for (const auto& m : EventFakes::sent)
        messages += m.name == "OnOpened";
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(player->messageReceiver, nullptr);
    // The hook is static. The pointer is cleared with it, because the clips belong to the player
    // and do not outlive it.
    DirectionalClipPlayer::makeClips = nullptr;
    g_Clips = nullptr;
}
} // namespace game_components_test
