// The event camera over a scripted input and a fake physics scene: a screen
// split into object A (left) and B (right), each with a collider; touches,
// the mouse and keys come from the test, the messages sent by name are
// recorded. Event sequences as a table of cases; hits by depth and the
// viewport edge; input state (platform 8, single touch, the stick's repeat,
// the back key); the end-of-frame selection.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/Physics.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/DepthEntry.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"

namespace event_camera_test
{
using namespace zz::ui;
using ui_test::EngineFakes;
using ui_test::EventFakes;
using ZazavEngine::GameObject;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

// The scripted input that the functions below hand to the camera. The Down and Up sets last one
// frame, as Frame empties them; held buttons and touches stay until the test changes them.
struct InputFakes
{
    static inline std::vector<ZazavEngine::Touch> touches;
    static inline Vector3 mouse{};
    static inline std::set<int32_t> buttonsDown, buttonsHeld, buttonsUp, keysDown, keysUp;
    static inline float axis = 0.0f;
    static inline int32_t platform = 8;
    static inline std::vector<script::Object*> colliders; // left half, right half
    static inline std::vector<script::Object*> stack;     // when set: every ray hits these, in this order
    // Coroutines started but not yet run. The roots keep them alive for the garbage collector
    // until Frame takes them.
    static inline std::vector<script::Rooted<script::Object>> routines;
    // Counts casts of both kinds, so a test can tell whether an array that was too small was cast
    // again.
    static inline int rayCasts = 0;
};

int32_t TouchCount()
{
    return int32_t(InputFakes::touches.size());
}
// The index is not checked, so it has to stay below what TouchCount returned.
void GetTouch(int32_t i, ZazavEngine::Touch* t)
{
    *t = InputFakes::touches[size_t(i)];
}
void MousePosition(Vector3* v)
{
    *v = InputFakes::mouse;
}
int32_t MouseDown(int32_t b)
{
    return InputFakes::buttonsDown.count(b) ? 1 : 0;
}
int32_t MouseHeld(int32_t b)
{
    return InputFakes::buttonsHeld.count(b) ? 1 : 0;
}
int32_t MouseUp(int32_t b)
{
    return InputFakes::buttonsUp.count(b) ? 1 : 0;
}
int32_t KeyDown(int32_t k)
{
    return InputFakes::keysDown.count(k) ? 1 : 0;
}
int32_t KeyUp(int32_t k)
{
    return InputFakes::keysUp.count(k) ? 1 : 0;
}
// No key counts as held; tests work with the down and up edges alone.
int32_t KeyHeld(int32_t)
{
    return 0;
}
// The axis name is ignored, so all axes share one value.
float Axis(script::String*)
{
    return InputFakes::axis;
}
script::String* InputString()
{
    return script::StringNew("");
}
int32_t Platform()
{
    return InputFakes::platform;
}
float CameraDepth(ZazavEngine::Camera*)
{
    return 0.0f;
}
// All bits set, so no layer is masked out.
int32_t CullingMask(ZazavEngine::Camera*)
{
    return -1;
}
float Near(ZazavEngine::Camera*)
{
    return 0.3f;
}
float Far(ZazavEngine::Camera*)
{
    return 1000.0f;
}
void IgnoreInt(ZazavEngine::Camera*, int32_t) {}
// The screen is 750 by 1334 pixels, so the corner (750, 1334) maps to exactly (1, 1).
void ToViewport(ZazavEngine::Camera*, Vector3* in, Vector3* out)
{
    *out = {in->x / 750.0f, in->y / 1334.0f, in->z};
}
// The ray starts at the screen point itself and runs along z, which lets HitAt read the screen
// position back from the origin.
void ToRay(ZazavEngine::Camera*, Vector3* in, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{in->x, in->y, -10.0f}, {0, 0, 1}};
}
ZazavEngine::RaycastHit HitAt(Vector3 origin)
{
    ZazavEngine::RaycastHit hit{};
    hit.m_Point = {origin.x, origin.y, 0.0f};
    hit.m_Distance = 10.0f;
    // 375 is half the screen width: x = 300 gives A, and 375 itself already gives B.
    hit.m_Collider = static_cast<ZazavEngine::Object*>(InputFakes::colliders[origin.x < 375.0f ? 0 : 1]);
    return hit;
}
// Fills the caller's array as far as it holds; the count written.
int32_t RaycastNonAlloc(Vector3* origin, Vector3*, script::Array* into, float, int32_t,
                        ZazavEngine::QueryTriggerInteraction)
{
    ++InputFakes::rayCasts;
    script::ArrayOf<ZazavEngine::RaycastHit> hits(into);
    if (InputFakes::stack.empty())
    {
        // Without a stack a ray hits one of the two halves and never misses. A miss in these tests
        // comes from the camera's own viewport and mode rules.
        hits[0] = HitAt(*origin);
        return 1;
    }
    // The count never exceeds the array's room, so a full array looks the same whether or not more
    // hits existed. The caller has to cast again with a larger one to find out.
    const int32_t count = std::min(hits.Length(), int32_t(InputFakes::stack.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        hits[i] = HitAt(*origin);
        hits[i].m_Collider = static_cast<ZazavEngine::Object*>(InputFakes::stack[size_t(i)]);
    }
    return count;
}
int32_t Raycast(Vector3* origin, Vector3*, ZazavEngine::RaycastHit* hit, float, int32_t,
                ZazavEngine::QueryTriggerInteraction)
{
    ++InputFakes::rayCasts;
    *hit = HitAt(*origin);
    // The single cast gives the first of the stack whatever its depth, so the stack's order stands
    // for distance.
    if (!InputFakes::stack.empty())
        hit->m_Collider = static_cast<ZazavEngine::Object*>(InputFakes::stack[0]);
    return 1;
}
// Nothing runs here; the routine waits for Frame. A test can therefore look at the state between a
// call and the end of its frame.
ZazavEngine::Coroutine* StartRoutine(ZazavEngine::MonoBehaviour*, script::Object* routine)
{
    InputFakes::routines.emplace_back(routine);
    return nullptr;
}

class EventCameraTest : public ui_test::EventWorld
{
protected:
    void SetUp() override
    {
        EventWorld::SetUp();
        // The fakes are static and outlive each test, so leftovers of the last one are removed
        // before the camera starts.
        InputFakes::touches.clear();
        InputFakes::mouse = {};
        InputFakes::buttonsDown.clear(), InputFakes::buttonsHeld.clear(), InputFakes::buttonsUp.clear();
        InputFakes::keysDown.clear(), InputFakes::keysUp.clear();
        InputFakes::axis = 0.0f;
        InputFakes::platform = 8;
        InputFakes::routines.clear();
        InputFakes::rayCasts = 0;
        script::AddInternalCall("ZazavEngine.Input::get_touchCount()", &TouchCount);
        script::AddInternalCall("ZazavEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,ZazavEngine.Touch&)", &GetTouch);
        script::AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition(ZazavEngine.Vector3&)", &MousePosition);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButtonDown(System.Int32)", &MouseDown);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButton(System.Int32)", &MouseHeld);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButtonUp(System.Int32)", &MouseUp);
        script::AddInternalCall("ZazavEngine.Input::GetKeyDownInt(System.Int32)", &KeyDown);
        script::AddInternalCall("ZazavEngine.Input::GetKeyUpInt(System.Int32)", &KeyUp);
        script::AddInternalCall("ZazavEngine.Input::GetKeyInt(System.Int32)", &KeyHeld);
        script::AddInternalCall("ZazavEngine.Input::GetAxis(System.String)", &Axis);
        script::AddInternalCall("ZazavEngine.Input::get_inputString()", &InputString);
        script::AddInternalCall("ZazavEngine.Application::get_platform()", &Platform);
        script::AddInternalCall("ZazavEngine.Camera::get_depth()", &CameraDepth);
        script::AddInternalCall("ZazavEngine.Camera::get_cullingMask()", &CullingMask);
        script::AddInternalCall("ZazavEngine.Camera::get_nearClipPlane()", &Near);
        script::AddInternalCall("ZazavEngine.Camera::get_farClipPlane()", &Far);
        script::AddInternalCall("ZazavEngine.Camera::set_eventMask(System.Int32)", &IgnoreInt);
        script::AddInternalCall("ZazavEngine.Camera::set_transparencySortMode(System.Int32)", &IgnoreInt);
        script::AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(ZazavEngine.Camera,"
                                "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                                &ToViewport);
        script::AddInternalCall(
            "ZazavEngine.Camera::INTERNAL_CALL_ScreenPointToRay(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Ray&)",
            &ToRay);
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_RaycastNonAlloc(ZazavEngine.Vector3&,"
                                "ZazavEngine.Vector3&,ZazavEngine.RaycastHit[],System.Single,System.Int32,"
                                "ZazavEngine.QueryTriggerInteraction)",
                                &RaycastNonAlloc);
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast(ZazavEngine.Vector3&,"
                                "ZazavEngine.Vector3&,ZazavEngine.RaycastHit&,System.Single,System.Int32,"
                                "ZazavEngine.QueryTriggerInteraction)",
                                &Raycast);
        script::AddInternalCall("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                                &StartRoutine);

        // The names matter: Sent prints them, and the input field test recognises A by its name.
        a = NewObject("A");
        b = NewObject("B");
        InputFakes::colliders = {Add<ZazavEngine::BoxCollider>(a), Add<ZazavEngine::BoxCollider>(b)};
        GameObject* root = NewObject("UI Root");
        Add<ZazavEngine::Camera>(root);
        camera = Add<UICamera>(root);
        // Awake comes after the engine calls are registered because it already asks for the
        // platform, which decides the keyboard and controller flags.
        camera->Awake();
        camera->OnEnable();
        camera->Start();
        Advance(10.0f); // well past start-up: a first click is not a double one
    }
    void TearDown() override
    {
        // Object pointers and roots are dropped before the base takes the world down.
        InputFakes::colliders.clear();
        InputFakes::stack.clear();
        InputFakes::routines.clear();
        EventWorld::TearDown();
    }
    // One frame of the event handler, then the end-of-frame routines.
    void Frame(float dt = 1.0f / 60.0f)
    {
        Advance(dt);
        // The frame number moves with the clock, because values cached per frame would otherwise
        // be reused.
        ++EngineFakes::frame;
        camera->Update();
        // The list is moved out first, so a routine started while these run goes to the next frame
        // and does not change the vector being walked.
        auto routines = std::move(InputFakes::routines);
        // A moved-from vector is valid but its content is not specified, so it is emptied
        // explicitly.
        InputFakes::routines.clear();
        for (auto& r : routines)
        {
            script::IEnumerator e(r.Get());
            // Each routine runs to its end at once, so whatever it yields does not delay it.
            while (e.MoveNext())
            {
            }
        }
        // Held buttons are left alone here; a test that releases one clears buttonsHeld itself.
        InputFakes::buttonsDown.clear(), InputFakes::buttonsUp.clear();
        InputFakes::keysDown.clear(), InputFakes::keysUp.clear();
    }
    // Adds a finger to those already down, so callers clear the list when they want only this one.
    void Touch(int32_t finger, int32_t phase, float x, float y, int32_t taps = 1)
    {
        ZazavEngine::Touch t{};
        t.fingerId = finger;
        t.position = {x, y};
        t.phase = ZazavEngine::TouchPhase(phase);
        t.tapCount = taps;
        InputFakes::touches.push_back(t);
    }
    // The touch frames of one finger: began at p0, moved through the rest, ended at the last.
    void Stroke(const std::vector<Vector2>& points, float dt = 1.0f / 60.0f, int32_t taps = 1)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            InputFakes::touches.clear();
            // The last point is the release, so a repeated final point lifts the finger without
            // moving it. A stroke needs at least two points; with one it only begins.
            Touch(0, i == 0 ? 0 : (i + 1 == points.size() ? 3 : 1), points[i].x, points[i].y, taps);
            Frame(dt);
        }
        // No idle frame follows the release, so the next stroke begins on the very next frame.
        InputFakes::touches.clear();
    }
    // Turns a message's argument into text by the class of the boxed value. Vectors are cut to
    // whole pixels, and an object without a known value type is shown by its scene name.
    std::string Text(script::Object* v) const
    {
        // An empty text makes Sent leave out the brackets, so a message without an argument reads
        // "A.OnClick".
        if (v == nullptr)
            return "";
        const std::string cls = game_test::ClassNameOf(v);
        if (cls.find("Boolean") != std::string::npos)
            return *static_cast<bool*>(script::Unbox(v)) ? "true" : "false";
        if (cls.find("Vector2") != std::string::npos)
        {
            auto* d = static_cast<Vector2*>(script::Unbox(v));
            return std::to_string(int(d->x)) + "," + std::to_string(int(d->y));
        }
        if (cls.find("KeyCode") != std::string::npos)
            return std::to_string(*static_cast<int32_t*>(script::Unbox(v)));
        return FakeUnitScene::names[v];
    }
    // "A.OnPress(true) A.OnClick" for the messages sent to A and B.
    std::string Sent(GameObject* only = nullptr) const
    {
        std::string out;
        for (const auto& m : EventFakes::sent)
        {
            // A given object keeps only its own messages, which separates the target's from the
            // global listener's.
            if (only != nullptr && m.target != only)
                continue;
            std::string one = FakeUnitScene::names[m.target] + "." + m.name;
            const std::string arg = Text(m.value);
            if (!arg.empty())
                one += "(" + arg + ")";
            out += (out.empty() ? "" : " ") + one;
        }
        return out;
    }
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    UICamera* camera = nullptr;
};

TEST_F(EventCameraTest, TouchSequences)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2> points;
        const char* want;
    };
    // A finger that stays on A may wander 40 px and still click. Going from 300 to 400 crosses the
    // border at 375 and starts the drag at once; A gets the drag messages while B is told what is
    // over it and what was dropped.
    const Case cases[] = {
        {"tap", {{100, 500}, {100, 500}}, "A.OnPress(true) A.OnPress(false) A.OnSelect(true) A.OnClick"},
        {"a touch moving 40 px still clicks",
         {{100, 500}, {120, 500}, {140, 500}, {140, 500}},
         "A.OnPress(true) A.OnPress(false) A.OnSelect(true) A.OnClick"},
        {"leaving A first drags at once",
         {{300, 500}, {400, 500}, {400, 500}},
         "A.OnPress(true) A.OnDragStart A.OnDragOver(A) A.OnDragOut(A) B.OnDragOver(A) A.OnDrag(100,0) "
         "B.OnDragOut(A) A.OnDragEnd A.OnPress(false) B.OnDrop(A)"},
        // Released on A after a long drag: selected, but the drag switched clicking off.
        {"a long drag released on A",
         {{100, 500}, {200, 500}, {100, 500}, {100, 500}},
         "A.OnPress(true) A.OnDragStart A.OnDragOver(A) A.OnDrag(100,0) A.OnDrag(-100,0) "
         "A.OnDragOut(A) A.OnDragEnd A.OnPress(false) A.OnSelect(true)"},
    };
    for (const Case& c : cases)
    {
        EventFakes::sent.clear();
        // The cases share one camera. With A still selected from the last case, the next tap would
        // send no OnSelect(true).
        UICamera::selectionValue = nullptr;
        Stroke(c.points);
        EXPECT_EQ(Sent(), c.want) << c.name;
    }
}

TEST_F(EventCameraTest, ASecondClickWithinTheWindowIsADoubleClickAndTheListenerHearsEachOnce)
{
    GameObject* listener = NewObject("L");
    UICamera::globalListener = listener;
    Stroke({{100, 500}, {100, 500}});
    // Drops the first tap's messages but keeps its selection, which is why the second tap sends no
    // OnSelect.
    EventFakes::sent.clear();
    // A finger's record is new at each press: the second tap is known by its tap count.
    Stroke({{100, 500}, {100, 500}}, 0.1f, 2);
    // The second tap is still a click of its own, sent before the double click.
    EXPECT_EQ(Sent(a), "A.OnPress(true) A.OnPress(false) A.OnClick A.OnDoubleClick");
    EXPECT_EQ(Sent(listener), "L.OnPress(true) L.OnPress(false) L.OnClick L.OnDoubleClick");
    // A message to the listener itself reaches it once, not twice.
    EventFakes::sent.clear();
    UICamera::SendEvent(listener, "OnClick", nullptr);
    EXPECT_EQ(Sent(), "L.OnClick");
}

TEST_F(EventCameraTest, MouseClickAddsHoverAndAShortMoveStartsADrag)
{
    // With touch off the pointer comes from the mouse, which also hovers.
    camera->touchEnabled = false;
    InputFakes::mouse = {100, 500, 0};
    Frame();
    EXPECT_EQ(Sent(), "A.OnHover(true)");
    EventFakes::sent.clear();
    // The fakes answer for pressed and held from separate sets, so the frame of the press needs
    // both.
    InputFakes::buttonsDown = {0};
    InputFakes::buttonsHeld = {0};
    Frame();
    InputFakes::buttonsHeld.clear();
    InputFakes::buttonsUp = {0};
    Frame();
    // The hover is sent again after the release, before the selection and the click.
    EXPECT_EQ(Sent(), "A.OnPress(true) A.OnPress(false) A.OnHover(true) A.OnSelect(true) A.OnClick");

    EventFakes::sent.clear();
    Advance(1.0f); // not a double click
    InputFakes::buttonsDown = {0};
    InputFakes::buttonsHeld = {0};
    Frame();
    InputFakes::mouse = {105, 500, 0}; // 5 px: past the mouse's 4
    Frame();
    InputFakes::buttonsHeld.clear();
    InputFakes::buttonsUp = {0};
    Frame();
    // These 5 px start a drag but do not switch the click off, unlike the long touch drag. A is
    // already selected, so no OnSelect is sent.
    EXPECT_EQ(Sent(), "A.OnPress(true) A.OnDragStart A.OnDragOver(A) A.OnDrag(5,0) A.OnDragOut(A) A.OnDragEnd "
                      "A.OnPress(false) A.OnHover(true) A.OnClick");
}

TEST_F(EventCameraTest, InputState)
{
    // This platform turns keyboard and controller off at wake.
    EXPECT_FALSE(camera->keyboardEnabled);
    EXPECT_FALSE(camera->controllerEnabled);
    EXPECT_TRUE(camera->touchEnabled);

    // Single touch: a second finger is ignored, both share record 1.
    camera->multiTouchEnabled = false;
    Touch(0, 0, 100, 500);
    Touch(1, 0, 600, 500);
    Frame();
    EXPECT_EQ(Sent(), "A.OnPress(true)");
    EXPECT_EQ(UICamera::pressCount(), 1);
    // The single record is kept under 1 and not under the finger's own number 0.
    EXPECT_EQ(UICamera::touchStates->get_Count(), 1);
    EXPECT_TRUE(UICamera::touchStates->ContainsKey(1));
    InputFakes::touches.clear();

    // A stick past 0.75 steps, then again every 0.25 s.
    script::String* axis = script::StringNew("Vertical");
    InputFakes::axis = 0.8f;
    Advance(0.1f);
    std::vector<int32_t> steps;
    // The polls come 0.1 s apart. Those at 0.1 and 0.2 s fall inside the wait of 0.25 s, and the
    // one at 0.3 s steps again.
    for (int i = 0; i < 6; ++i)
    {
        steps.push_back(UICamera::AxisStep(axis));
        Advance(0.1f);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 0, 0, 1, 0, 0}));
    InputFakes::axis = 0.7f;
    // A full second rules out the repeat wait as the reason for the 0, which leaves the stick's
    // position below 0.75.
    Advance(1.0f);
    EXPECT_EQ(UICamera::AxisStep(axis), 0);
    EXPECT_EQ(UICamera::AxisStep(script::StringNew("")), 0);
}

TEST_F(EventCameraTest, ABackKeyDeselectsWithTheMouseOnAndOtherwiseReachesTheSelection)
{
    // Writes the field directly, because set_selection would send messages and wait for the end of
    // the frame.
    UICamera::selectionValue = a;
    InputFakes::keysDown = {27};
    Frame();
    // The hover appears because the mouse rests at (0, 0), which lies in A's half.
    EXPECT_EQ(Sent(), "A.OnHover(true) A.OnSelect(false)"); // no OnKey(27) follows
    EXPECT_EQ(UICamera::get_selection(), nullptr);

    EventFakes::sent.clear();
    camera->mouseEnabled = false;
    UICamera::selectionValue = a;
    // Keeps a selection change from the first half from being applied in the second.
    UICamera::nextSelection = nullptr;
    InputFakes::keysDown = {27};
    Frame();
    EXPECT_EQ(Sent(), "A.OnKey(27)");
    EXPECT_EQ(UICamera::get_selection(), a);
}

TEST_F(EventCameraTest, AFocusedInputFieldLeavesTheLetterKeysToTheText)
{
    // Switched on by hand, since this platform turned it off at wake. The mouse is switched off so
    // that no hover message gets into the expected text.
    camera->keyboardEnabled = true;
    camera->mouseEnabled = false;
    UICamera::selectionValue = a;
    struct Step
    {
        bool field;
        int32_t key;
        const char* want;
    };
    // Without a field the letter codes 119 and 97 reach the selection as 273 and 276. With one
    // they are held back, while 273 and 276 themselves still arrive.
    const Step steps[] = {{false, 119, "A.OnKey(273)"}, {false, 97, "A.OnKey(276)"}, {true, 119, ""},
                          {true, 97, ""},               {true, 273, "A.OnKey(273)"}, {true, 276, "A.OnKey(276)"}};
    for (const Step& s : steps)
    {
        // The hook is a plain function pointer, so the lambda captures nothing and finds A by
        // name.
        bool (*onA)(GameObject*) = [](GameObject* go) { return FakeUnitScene::names[go] == "A"; };
        UICamera::hasInputField = s.field ? onA : nullptr;
        EventFakes::sent.clear();
        InputFakes::keysDown = {s.key};
        Frame();
        EXPECT_EQ(Sent(), s.want) << s.key << (s.field ? " with a field" : "");
        // The flag follows the hook on each frame, so it falls back once the field is gone.
        EXPECT_EQ(UICamera::textInputFocused, s.field);
    }
    // The hook is static and would otherwise stay set for later tests.
    UICamera::hasInputField = nullptr;
}

TEST_F(EventCameraTest, TheSelectionChangesAtTheEndOfTheFrameToTheLastObject)
{
    UICamera::selectionValue = a;
    // A is told at once that it lost the selection, but until the end of the frame nothing is
    // selected.
    UICamera::set_selection(b);
    UICamera::set_selection(a); // the pending one is replaced
    EXPECT_EQ(UICamera::get_selection(), nullptr);
    EXPECT_EQ(Sent(), "A.OnSelect(false)");
    Frame();
    EXPECT_EQ(UICamera::get_selection(), a);
    // B was replaced while pending and hears nothing. The hover comes from Update, so it stands
    // before the OnSelect(true) sent by the end-of-frame routine.
    EXPECT_EQ(Sent(), "A.OnSelect(false) A.OnHover(true) A.OnSelect(true)");
}

TEST_F(EventCameraTest, ADepthEntryIsNeverMarshalled)
{
    zz::ui::DepthEntry entry{3, {}};
    // The plus turns each lambda into a plain function pointer. Both then have one type, which the
    // list in the loop needs.
    for (auto marshal : {+[](zz::ui::DepthEntry* e) { zz::ui::DepthEntryToNative(*e, nullptr); },
                         +[](zz::ui::DepthEntry* e) { zz::ui::DepthEntryFromNative(nullptr, *e); }})
    {
        script::Object* e = game_test::Raised([&] { marshal(&entry); });
        EXPECT_EQ(game_test::ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
        EXPECT_EQ(game_test::MessageOf(e), "Cannot marshal field 'hit' of type 'DepthEntry'.");
    }
    EXPECT_EQ(entry.depth, 3);
}

TEST_F(EventCameraTest, TheViewportEdgesCountAndNoCameraMeansNoHit)
{
    ZazavEngine::RaycastHit hit{};
    // Both ends of the viewport count as inside: (0, 0) here and (1, 1) on the next line.
    EXPECT_TRUE(UICamera::CastRay({0, 0, 0}, hit));
    EXPECT_TRUE(UICamera::CastRay({750, 1334, 0}, hit));
    EXPECT_EQ(UICamera::pointedObject, b);
    EXPECT_FALSE(UICamera::CastRay({751, 10, 0}, hit));
    // NaN makes every comparison false, so a check for being outside would not catch it; the point
    // has to be proved inside.
    EXPECT_FALSE(UICamera::CastRay({NAN, 10, 0}, hit));
    // A refused cast also empties the result, which still held the collider of the earlier hit.
    EXPECT_EQ(hit.get_collider(), nullptr);
    camera->rayMode = RayMode::Nearest;
    EXPECT_TRUE(UICamera::CastRay({10, 10, 0}, hit));
    EXPECT_EQ(UICamera::pointedObject, a);
    camera->rayMode = RayMode(7); // takes no part
    EXPECT_FALSE(UICamera::CastRay({10, 10, 0}, hit));
    // Disabling takes the camera out of the event handlers, so there is none left to cast through.
    camera->OnDisable();
    EXPECT_EQ(UICamera::eventHandler(), nullptr);
    EXPECT_FALSE(UICamera::CastRay({10, 10, 0}, hit));
}

// Widgets stacked under one point, each with its collider, in two panels:
// "Front" (depth 5) in a panel clipping to x < 200, "Back" (depth 3) in an
// unclipped one; the physics result lists Back first.
class StackedHitTest : public EventCameraTest
{
protected:
    void SetUp() override
    {
        EventCameraTest::SetUp();
        clipped = Panel("Clipped");
        open = Panel("Open");
        clipped->clipModeValue = ClipMode::HardClip;
        clipped->clipMin = {0, 0};
        clipped->clipMax = {200, 1334};
        front = Widget("Front", clipped, 5);
        back = Widget("Back", open, 3);
        // Back stands first although Front has the higher depth, so a choice by depth and one by
        // order give different answers.
        InputFakes::stack = {Collider(back), Collider(front)};
    }
    UIPanel* Panel(const char* name)
    {
        auto* p = Add<UIPanel>(NewObject(name));
        p->Construct();
        return p;
    }
    UITexture* Widget(const char* name, UIPanel* panel, int32_t depth)
    {
        GameObject* go = FakeUnitScene::Child(panel->get_gameObject(), name);
        auto* w = Add<UITexture>(go);
        w->Construct();
        w->ownerPanel = panel;
        w->set_depth(depth);
        return w;
    }
    static script::Object* Collider(UIWidget* w) { return Add<ZazavEngine::BoxCollider>(w->get_gameObject()); }
    GameObject* Hit(float x)
    {
        ZazavEngine::RaycastHit hit{};
        // Cleared first, so an object from an earlier cast cannot pass for this one's result.
        UICamera::pointedObject = nullptr;
        return UICamera::CastRay({x, 500, 0}, hit) ? UICamera::pointedObject : nullptr;
    }
    UIPanel* clipped = nullptr;
    UIPanel* open = nullptr;
    UITexture* front = nullptr;
    UITexture* back = nullptr;
};

TEST_F(StackedHitTest, ByDepthTakesTheHighestDepthItsPanelShowsAndNearestTakesTheFirstHit)
{
    GameObject* f = front->get_gameObject();
    GameObject* b = back->get_gameObject();
    EXPECT_EQ(Hit(100), f);
    EXPECT_EQ(Hit(300), b) << "the front widget's panel clips the point";
    // A widget's panel depth counts a thousand of its own.
    open->depth = 1;
    // The back widget now counts 1 * 1000 + 3 = 1003 against the front one's 5.
    EXPECT_EQ(Hit(100), b);
    open->depth = 0;

    // Equal depths keep the physics order.
    front->set_depth(3);
    // Both count 3, and the stack lists Back first.
    EXPECT_EQ(Hit(100), b);
    front->set_depth(5);

    // A transparent or panel-hidden widget is passed over by depth; the nearest ray takes it anyway.
    front->color.a = 0.0f;
    ++ui_test::EngineFakes::frame; // alphas are cached per frame
    EXPECT_EQ(Hit(100), b);
    camera->rayMode = RayMode::Nearest;
    // Puts Front first, so the nearest ray has the transparent widget as its first hit. The order
    // stays like this for the rest of the test.
    InputFakes::stack = {InputFakes::stack[1], InputFakes::stack[0]};
    EXPECT_EQ(Hit(100), f);
    camera->rayMode = RayMode::ByDepth;
    front->color.a = 1.0f;
    front->visibleInPanel = false;
    // The alpha was just restored and is cached per frame, so a new frame is needed for the panel
    // flag alone to be what hides the widget.
    ++ui_test::EngineFakes::frame;
    EXPECT_EQ(Hit(100), b);

    // The front widget's own hit filter passes over its left half; a single hit never asks it.
    front->visibleInPanel = true;
    front->hitFilter = [](UIWidget*, Vector3 p) { return p.x >= 50.0f; };
    EXPECT_EQ(Hit(60), f);
    // At 40 the filter answers false, and the choice falls to the next widget in depth.
    EXPECT_EQ(Hit(40), b);

    // A single hit still answers to its panel's clipping.
    InputFakes::stack = {InputFakes::stack[0]};
    // The stack now holds only Front, so it is hit at 40 although its filter refuses that point.
    EXPECT_EQ(Hit(40), f);
    // 300 lies beyond the clip edge at 200, and there is no second widget to fall back on.
    EXPECT_EQ(Hit(300), nullptr);
}

TEST_F(StackedHitTest, MoreHitsThanTheKeptArrayHoldsGrowItOnceAndTheDeepestLastHitStillWins)
{
    // Back widgets fill the first room; the front one comes last.
    GameObject* f = front->get_gameObject();
    std::vector<script::Object*> many;
    // Three fillers more than the first room, so Front, added last, can be found only after the
    // array has grown.
    for (int32_t i = 0; i < UICamera::kFirstRayHitRoom + 3; ++i)
        many.push_back(Collider(Widget("Filler", open, 1)));
    // Taken from the old stack before the next line replaces it; index 1 is Front's collider.
    many.push_back(InputFakes::stack[1]);
    InputFakes::stack = many;
    const int before = InputFakes::rayCasts;
    EXPECT_EQ(Hit(100), f);
    EXPECT_EQ(InputFakes::rayCasts - before, 2) << "a full array is cast again, grown";
    script::Array* kept = UICamera::rayHits.Get();
    // The kept array has to be larger than the number of hits, since only a spare place shows that
    // none were cut off.
    EXPECT_GT(UICamera::rayHits.Length(), int32_t(many.size()));
    // The grown array is kept: the next cast makes none.
    EXPECT_EQ(Hit(100), f);
    EXPECT_EQ(UICamera::rayHits.Get(), kept);
    // Two casts for the first Hit and one for the second.
    EXPECT_EQ(InputFakes::rayCasts - before, 3);
}
} // namespace event_camera_test
