// Sections: class-wide state and records; life cycle and the per-frame
// update; touch, mouse and key polling; the ray cast; sending, selection,
// tooltips and the press, drag and release logic; registration.
#include "ui-toolkit/UICamera.h"

#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UIDebugOverlay.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
namespace
{
using ZazavEngine::Camera;
using ZazavEngine::GameObject;
using ZazavEngine::Input;
using ZazavEngine::Object;
using ZazavEngine::RaycastHit;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

// Asks the engine's own conversion instead of testing the pointer, because a destroyed object can
// leave a pointer that is still set. The code below uses it before touching a stored target.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Destroyed objects count as none wherever targets are compared.
bool Same(GameObject* a, GameObject* b)
{
    return Object::op_Equality(a, b);
}

// Gives nullptr when the hit carries no live collider, which an emptied hit record does not;
// callers test for that before using the object.
GameObject* HitObject(const RaycastHit& hit)
{
    auto* collider = static_cast<ZazavEngine::Component*>(hit.get_collider());
    return Alive(collider) ? collider->get_gameObject() : nullptr;
}

// A failing game callback is reported, never swallowed, and the frame goes on.
void CallReported(script::Delegate* callback)
{
    // The exception comes back through this pointer instead of unwinding through Update, so the
    // steps after the callback still run in the same frame.
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, nullptr, &exception);
    if (exception != nullptr)
        ZazavEngine::Debug::LogException(static_cast<script::Exception*>(exception));
}

float Length(Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Key 0 stands for an unassigned key and is never down, so a camera may leave any of its confirm
// or back keys empty.
bool KeyDown(int32_t key)
{
    return key != 0 && Input::GetKeyDownInt(key);
}

bool KeyUp(int32_t key)
{
    return key != 0 && Input::GetKeyUpInt(key);
}

bool HasText(script::String* s)
{
    return s != nullptr && s->Length() > 0;
}

// Cameras with a greater depth come first; equal depths keep their order.
int32_t CompareCameras(UICamera* a, UICamera* b)
{
    // A camera component without a live render camera sorts as depth 0. A result of 1 places a
    // after b: depths 1 and 3 give 1, so the camera of depth 3 comes first.
    const float da = a->renderCamera() != nullptr ? a->renderCamera()->get_depth() : 0.0f;
    const float db = b->renderCamera() != nullptr ? b->renderCamera()->get_depth() : 0.0f;
    if (da < db)
        return 1;
    if (da > db)
        return -1;
    return 0;
}

// Sorts the greatest depth to the front: entries of depth 3, 12 and 5 come out as 12, 5, 3, so
// CastRay can take the first one that passes its visibility test.
int32_t CompareDepthEntries(const DepthEntry& a, const DepthEntry& b)
{
    return a.depth < b.depth ? 1 : (a.depth > b.depth ? -1 : 0);
}

// The widget visibility rule of a hit's object (without a widget: the
// nearest rectangle must not be fully transparent).
bool HitObjectShows(GameObject* go, int32_t frame)
{
    // A widget on the object itself decides alone; its parents are searched only without one. An
    // object with neither a widget nor a rectangle above it counts as showing, so plain colliders
    // can be hit. The two alpha tests differ at the limit: exactly 0.001 hides a widget but not a
    // rectangle.
    if (auto* w = go->GetComponent<UIWidget>(); Alive(w))
        return w->visibleInPanel && w->visibleByAnchors && w->ComputeEffectiveAlpha(frame) > 0.001f;
    if (UIRect* rect = FindInParents<UIRect>(go); rect != nullptr)
        return !(rect->ComputeEffectiveAlpha(frame) < 0.001f);
    return true;
}

// A widget's own hit filter, asked only among several hits.
bool HitFilterAccepts(GameObject* go, Vector3 point)
{
    // An object without a widget, or a widget without a filter, accepts the point. The filter runs
    // in the middle of a ray cast, while hits are still being collected.
    auto* w = go->GetComponent<UIWidget>();
    return !Alive(w) || w->hitFilter == nullptr || w->hitFilter(w, point);
}
} // namespace

// ---- Class-wide state and records

void UICamera::EnsureState()
{
    // Creates whatever part of the shared state is absent and leaves the rest alone, so it may be
    // called at any time and as often as wanted. Entry points call it first because ResetStatics
    // puts these members back to none.
    if (eventCameras == nullptr)
        eventCameras = GrowableList<UICamera*>::New();
    if (depthHits == nullptr)
        depthHits = GrowableList<DepthEntry>::New();
    if (touchStates == nullptr)
        touchStates = script::Dictionary<int32_t, TouchRecord*>::New();
    if (!mouseStates)
    {
        mouseStates = script::ArrayOf<TouchRecord*>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            mouseStates[i] = script::New<TouchRecord>();
    }
    if (controllerState == nullptr)
        controllerState = script::New<TouchRecord>();
}

// Returns the class-wide state to its start values. Cameras that are already enabled do not
// re-enter the list by this; they are added in OnEnable. Members held by the single camera, such
// as its tooltip target, are not touched.
void UICamera::ResetStatics()
{
    eventCameras = nullptr;
    screenResized = extraInput = nullptr;
    tooltipsEnabled = true;
    lastPointerPosition = {};
    lastRayHit = {};
    activeEventCamera = nullptr;
    activeCamera = nullptr;
    inputScheme = InputScheme::Mouse;
    activeTouchId = -1;
    activeKey = 0;
    activeTouch = nullptr;
    textInputFocused = false;
    globalListener = fallbackTarget = selectionValue = nextSelection = hoverTarget = pointedObject = nullptr;
    nextSelectionScheme = InputScheme::Controller;
    mouseStates = {};
    controllerState = nullptr;
    nextAxisTime = 0.0f;
    touchStates = nullptr;
    screenWidth = screenHeight = 0;
    dragInProgress = false;
    depthHits = nullptr;
    rayHits = {};
}

// Negative ids name mouse buttons: -1 is button 0, -2 is button 1 and -3 is button 2, the reverse
// of the ids PollMouse assigns. An id of -4 would ask for button 3 and raise. Other ids are
// fingers, whose record is made at first use.
TouchRecord* UICamera::GetTouchRecord(int32_t id)
{
    EnsureState();
    if (id < 0)
        return GetMouseRecord(-1 - id);
    TouchRecord* record = nullptr;
    if (!touchStates->TryGetValue(id, record))
    {
        record = script::New<TouchRecord>();
        touchStates->set_Item(id, record);
    }
    return record;
}

// Raises the runtime's index error for anything but 0, 1 or 2 instead of returning null, so
// callers need no null test.
TouchRecord* UICamera::GetMouseRecord(int32_t button)
{
    EnsureState();
    if (button < 0 || button >= 3)
        script::RaiseIndexOutOfRange();
    return mouseStates[button];
}

// The next GetTouchRecord with this id builds a new record, so a finger id used again inherits no
// target, movement or click time from the earlier touch.
void UICamera::ForgetTouch(int32_t id)
{
    EnsureState();
    touchStates->Remove(id);
}

void UICamera::ForgetAllTouches()
{
    EnsureState();
    touchStates->Clear();
}

// Counts the presses in progress over the touch records, the three mouse records and the
// controller record. A press whose target has been destroyed drops out of the count although its
// record still exists.
int32_t UICamera::pressCount()
{
    EnsureState();
    int32_t n = 0;
    for (const auto& pair : *touchStates)
        n += pair.value != nullptr && Alive(pair.value->pressTarget) ? 1 : 0;
    for (int32_t i = 0; i < 3; ++i)
        n += Alive(mouseStates[i]->pressTarget) ? 1 : 0;
    return n + (Alive(controllerState->pressTarget) ? 1 : 0);
}

// HandlePress sets the drag target together with the press target, so a press that has not moved
// yet is counted here too. Use dragActive of a record to tell whether its drag has begun.
int32_t UICamera::draggingCount()
{
    EnsureState();
    int32_t n = 0;
    for (const auto& pair : *touchStates)
        n += pair.value != nullptr && Alive(pair.value->dragTarget) ? 1 : 0;
    for (int32_t i = 0; i < 3; ++i)
        n += Alive(mouseStates[i]->dragTarget) ? 1 : 0;
    return n + (Alive(controllerState->dragTarget) ? 1 : 0);
}

// With the mouse this compares the object under the pointer, with the controller the selection.
// Under the touch scheme the answer is false for any object.
bool UICamera::IsPointedAt(GameObject* go)
{
    switch (inputScheme)
    {
    case InputScheme::Mouse:
        return Same(pointedObject, go);
    case InputScheme::Controller:
        return Same(selectionValue, go);
    default:
        return false;
    }
}

// ---- Life cycle

Camera* UICamera::renderCamera()
{
    // Looks the component up again once the cached one is gone. The result is either live or
    // nullptr, so callers may use a plain pointer test.
    if (!Alive(cameraCache))
        cameraCache = GetComponent<Camera>();
    return Alive(cameraCache) ? cameraCache : nullptr;
}

// The first live, enabled and active camera of the sorted list. Update does its work on this one
// alone, so input is polled once per frame however many cameras are enabled.
UICamera* UICamera::eventHandler()
{
    EnsureState();
    for (int32_t i = 0; i < eventCameras->size; ++i)
    {
        UICamera* c = eventCameras->get_Item(i);
        if (Alive(c) && c->get_enabled() && KiteTools::GetActive(c->get_gameObject()))
            return c;
    }
    return nullptr;
}

Camera* UICamera::handlerCamera()
{
    UICamera* handler = eventHandler();
    return handler != nullptr ? handler->renderCamera() : nullptr;
}

// Needs both an active camera and a touch in progress. The polling functions clear activeTouch
// when they finish, so outside their callbacks this returns an empty ray.
ZazavEngine::Ray UICamera::activeRay()
{
    if (!Alive(activeCamera) || activeTouch == nullptr)
        return {};
    return activeCamera->ScreenPointToRay({activeTouch->position.x, activeTouch->position.y, 0.0f});
}

UICamera* UICamera::CameraForLayer(int32_t layer)
{
    EnsureState();
    // Layer 5 gives bit 32. The shift is done unsigned and its count is kept within 0 to 31, since
    // shifting by 32 or more is undefined in C++ and layer 31 reaches the sign bit.
    const int32_t bit = int32_t(1u << (uint32_t(layer) & 31u));
    for (int32_t i = 0; i < eventCameras->size; ++i)
    {
        UICamera* c = eventCameras->get_Item(i);
        Camera* cam = Alive(c) ? c->renderCamera() : nullptr;
        if (cam != nullptr && (cam->get_cullingMask() & bit) != 0)
            return c;
    }
    return nullptr;
}

// The list must exist already, so callers run EnsureState first. A camera whose depth changes
// while it is enabled keeps its old place until this runs again.
void UICamera::SortCameras()
{
    eventCameras->Sort(&CompareCameras);
}

void UICamera::Awake()
{
    EnsureState();
    screenWidth = ZazavEngine::Screen::get_width();
    screenHeight = ZazavEngine::Screen::get_height();
    // These platform values override the input switches stored with the camera; for any other
    // value the stored switches stay. Value 8 takes both steps: mouse and touch on, keyboard and
    // controller off.
    const int32_t platform = ZazavEngine::Application::get_platform();
    if (platform == 11 || platform == 8 || platform == 21)
    {
        mouseEnabled = touchEnabled = true;
        if (platform == 8)
            keyboardEnabled = controllerEnabled = false;
    }
    else if (platform == 9 || platform == 10)
    {
        mouseEnabled = touchEnabled = keyboardEnabled = false;
        controllerEnabled = true;
    }
    const Vector3 mouse = Input::get_mousePosition();
    // Seeds the positions with the current cursor, so the first PollMouse measures movement from
    // there instead of from the origin, which would look like one large jump.
    mouseStates[0]->position = {mouse.x, mouse.y};
    for (int32_t i = 1; i < 3; ++i)
    {
        mouseStates[i]->position = mouseStates[0]->position;
        mouseStates[i]->previousPosition = mouseStates[0]->position;
    }
    lastPointerPosition = mouseStates[0]->position;
}

void UICamera::OnEnable()
{
    EnsureState();
    eventCameras->Add(this);
    SortCameras();
}

void UICamera::OnDisable()
{
    EnsureState();
    eventCameras->Remove(this);
}

void UICamera::Start()
{
    if (Camera* cam = renderCamera())
    {
        cam->set_eventMask(0);
        cam->set_transparencySortMode(2);
    }
    if (isEventHandler())
        UIDebugOverlay::set_showHit(debugRays);
}

// The order within the frame matters. Pointer polling comes first, then the extra input callback,
// the back keys, typed text, key polling, and last the wheel and tooltip, which use the hover
// target that polling has just settled.
void UICamera::Update()
{
    if (!ZazavEngine::Application::get_isPlaying() || !isEventHandler())
        return;
    EnsureState();
    activeEventCamera = this;
    const int32_t w = ZazavEngine::Screen::get_width(), h = ZazavEngine::Screen::get_height();
    if (w != screenWidth || h != screenHeight)
    {
        // The new size is stored before the callback runs, so the change is reported once and a
        // callback that reads the stored size sees the current one.
        screenWidth = w;
        screenHeight = h;
        if (screenResized != nullptr)
            CallReported(screenResized);
    }
    if (touchEnabled)
        PollTouches();
    else if (mouseEnabled)
        PollMouse();
    if (extraInput != nullptr)
        CallReported(extraInput);

    // Scheme and key are set before the selection is dropped, because handlers told of the change
    // can read them. Without mouse input the selection stays, and PollKeys sends it the back key
    // as key 27 instead.
    if (mouseEnabled && Alive(selectionValue))
    {
        if (KeyDown(backKeyA))
        {
            inputScheme = InputScheme::Controller;
            activeKey = backKeyA;
            set_selection(nullptr);
        }
        else if (KeyDown(backKeyB))
        {
            inputScheme = InputScheme::Controller;
            activeKey = backKeyB;
            set_selection(nullptr);
        }
    }
    if (Alive(selectionValue))
    {
        script::String* text = Input::get_inputString();
        if (keyboardEnabled && Input::GetKeyDownInt(127))
        {
            // The deletion travels as a fixed text after what was typed.
            const std::u16string typed = text != nullptr ? std::u16string(text->Chars(), size_t(text->Length())) : u"";
            // If "ab" was typed in the same frame, the receiver gets "ab" followed by a backspace
            // character; with nothing typed, or a null input string, it gets the backspace alone.
            const std::u16string all = typed + u"\b";
            text = script::StringNewUTF16(all.data(), int32_t(all.size()));
        }
        if (HasText(text))
        {
            if (!keepTooltipOnMove && Alive(tooltipTarget))
                SetTooltipVisible(false);
            SendEvent(selectionValue, "OnInput", text);
        }
    }
    else
    {
        // PollKeys refreshes this flag but runs only with a live selection, so it has to be
        // cleared here or it would stay set after the text field is gone.
        textInputFocused = false;
    }
    // Tested again because an OnInput handler may have destroyed the selected object or changed
    // the selection just above.
    if (Alive(selectionValue))
        PollKeys();
    if (mouseEnabled && Alive(hoverTarget))
    {
        if (HasText(wheelAxis))
        {
            float v = Input::GetAxis(wheelAxis);
            // Zero means the wheel is at rest. NaN and infinite values are dropped before they
            // reach a handler, where they would spoil any position computed from them.
            if (v != 0.0f && std::isfinite(v))
                SendEvent(hoverTarget, "OnScroll", script::Box(script::ClassOf<float>(), &v));
        }
        // A due time of 0 means no tooltip is pending. Holding key 303 or 304 shows a pending one
        // without waiting. SetTooltipVisible resets the due time, so this does not fire again each
        // frame.
        if (tooltipsEnabled && tooltipDue != 0.0f &&
            (tooltipDue < RealTime::get_time() || Input::GetKeyInt(304) || Input::GetKeyInt(303)))
        {
            tooltipTarget = hoverTarget;
            SetTooltipVisible(true);
        }
    }
    activeEventCamera = nullptr;
}

// ---- Polling

void UICamera::PollTouches()
{
    // Handles one touch after the other: its record is brought up to date, a ray finds the target,
    // and HandlePress turns the change into messages. The record is published in activeTouch for
    // handlers and cleared again after each touch.
    inputScheme = InputScheme::Touch;
    const int32_t count = Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const ZazavEngine::Touch touch = Input::GetTouch(i);
        // Without multi-touch the touch uses id 1 whatever its finger is, and the loop ends after
        // the first one, so a single record carries the whole gesture.
        const int32_t id = multiTouchEnabled ? touch.fingerId : 1;
        activeTouchId = id;
        activeTouch = GetTouchRecord(id);
        TouchRecord* record = activeTouch;
        const int32_t phase = int32_t(touch.phase);
        // A record that is still new starts a press even if the touch is already past phase 0, so
        // a touch whose first frame was not polled still gets its OnPress.
        const bool pressed = phase == 0 || record->isNew;
        const bool unpressed = phase == 3 || phase == 4;
        record->isNew = false;
        // Measured from the position this record held last: from (100, 50) to (103, 46) gives (3,
        // -4). A starting press has no earlier position of its own, so its delta is zero.
        record->delta = pressed ? Vector2{} : Vector2{touch.position.x - record->position.x,
                                                      touch.position.y - record->position.y};
        record->position = touch.position;
        // CastRay sets pointedObject only on success. After a miss the fallback target stands in,
        // and if that is not alive either, the global listener does.
        if (!CastRay({record->position.x, record->position.y, 0.0f}, lastRayHit))
            pointedObject = fallbackTarget;
        if (!Alive(pointedObject))
            pointedObject = globalListener;
        // The old target has to be copied before it is overwritten, because HandlePress detects
        // crossing from one object to another by comparing the two.
        record->previousTarget = record->target;
        record->target = pointedObject;
        lastPointerPosition = record->position;
        // CastRay leaves activeCamera at whichever camera it tried last. A running press goes back
        // to the camera it began under, so handlers convert positions with the same camera for the
        // whole drag, even over another camera's objects.
        if (pressed)
            record->pressCamera = activeCamera;
        else if (Alive(record->pressTarget))
            activeCamera = record->pressCamera;
        // A touch record is forgotten on release, and its click time with it. Setting the time to
        // now for a repeated tap lets the double click test in HandlePress succeed although the
        // record is new.
        if (touch.tapCount > 1)
            record->lastClickTime = RealTime::get_time();
        HandlePress(pressed, unpressed);
        // Must follow HandlePress, which reads the record to send the release messages.
        if (unpressed)
            ForgetTouch(id);
        record->previousTarget = nullptr;
        activeTouch = nullptr;
        if (!multiTouchEnabled)
            break;
    }
    // With touch enabled but no finger down the mouse still works, so devices that have both can
    // use either.
    if (count == 0 && mouseEnabled)
        PollMouse();
}

void UICamera::PollMouse()
{
    const Vector3 mouse = Input::get_mousePosition();
    lastPointerPosition = {mouse.x, mouse.y};
    // Record 0 is the leading one: position, movement and hover comparison are worked out on it
    // and copied to the other two buttons, since there is one cursor.
    TouchRecord* m0 = mouseStates[0];
    m0->delta = {lastPointerPosition.x - m0->position.x, lastPointerPosition.y - m0->position.y};
    m0->position = lastPointerPosition;
    // This is the squared length, so the 0.001 limit used below corresponds to a movement of about
    // 0.03 units.
    const float moved = m0->delta.x * m0->delta.x + m0->delta.y * m0->delta.y;
    for (int32_t i = 1; i < 3; ++i)
    {
        mouseStates[i]->position = m0->position;
        mouseStates[i]->delta = m0->delta;
    }
    bool anyDown = false, anyHeld = false;
    for (int32_t b = 0; b < 3; ++b)
    {
        if (Input::GetMouseButtonDown(b))
        {
            inputScheme = InputScheme::Mouse;
            anyDown = anyHeld = true;
        }
        else if (Input::GetMouseButton(b))
        {
            inputScheme = InputScheme::Mouse;
            anyHeld = true;
        }
    }
    const float now = RealTime::get_time();
    // A resting mouse with no button held casts a ray only once per idle interval. That still
    // notices objects that move or appear under the cursor; between casts the records keep their
    // last target.
    if (moved > 0.001f || anyHeld || nextMouseRay < now)
    {
        nextMouseRay = now + kIdleMouseRayInterval;
        if (!CastRay(mouse, lastRayHit))
            pointedObject = fallbackTarget;
        if (!Alive(pointedObject))
            pointedObject = globalListener;
        for (int32_t b = 0; b < 3; ++b)
            mouseStates[b]->target = pointedObject;
    }
    // The previous target was stored at the end of the last poll, so this holds for one poll after
    // the object under the cursor changes.
    const bool highlightChanged = !Same(m0->previousTarget, m0->target);
    if (highlightChanged)
        inputScheme = InputScheme::Mouse;

    // Hover steps: tooltip timing, then the old hover target is left.
    if (anyHeld)
        tooltipDue = 0.0f;
    else if (moved > 0.001f && (highlightChanged || !keepTooltipOnMove))
    {
        // Movement pushes a pending tooltip back by the full wait, so it appears only after the
        // mouse rests. A tooltip already showing has a due time of 0 and is hidden instead.
        if (tooltipDue != 0.0f)
            tooltipDue = now + tooltipWait;
        else if (Alive(tooltipTarget))
            SetTooltipVisible(false);
    }
    // While a button stays down from an earlier frame the hover does not change, so dragging
    // across objects sends no OnHover here. HandlePress sets the hover target again on release.
    if ((anyDown || !anyHeld) && highlightChanged && Alive(hoverTarget))
    {
        inputScheme = InputScheme::Mouse;
        if (Alive(tooltipTarget))
            SetTooltipVisible(false);
        SendBool(hoverTarget, "OnHover", false);
        hoverTarget = nullptr;
    }
    // HandlePress runs for each button in every poll, also without a down or up, because the drag
    // of a held button advances there. Ids run from -1 to -3 and keys from 323 to 325.
    for (int32_t b = 0; b < 3; ++b)
    {
        const bool down = Input::GetMouseButtonDown(b);
        const bool up = Input::GetMouseButtonUp(b);
        if (down || up)
            inputScheme = InputScheme::Mouse;
        activeTouch = mouseStates[b];
        activeTouchId = -1 - b;
        activeKey = 323 + b;
        // The ray cast may have switched activeCamera. A press already running returns to its own
        // camera; a new press records the camera found just now.
        if (!down && Alive(activeTouch->pressTarget))
            activeCamera = activeTouch->pressCamera;
        if (down)
            activeTouch->pressCamera = activeCamera;
        HandlePress(down, up);
        activeKey = 0;
    }
    activeTouch = nullptr;
    // The new object is entered after the button handling, while the old one was left before it.
    // Messages of one frame therefore arrive as hover off, press or release, hover on.
    if (!anyHeld && highlightChanged)
    {
        inputScheme = InputScheme::Mouse;
        tooltipDue = now + tooltipWait;
        hoverTarget = m0->target;
        SendBool(hoverTarget, "OnHover", true);
    }
    // Stored last because both the hover steps and HandlePress above still compare against the
    // earlier target.
    m0->previousTarget = m0->target;
    mouseStates[1]->previousTarget = m0->previousTarget;
    mouseStates[2]->previousTarget = m0->previousTarget;
}

// Reacts to the frame a key goes down, so holding it gives one step. When both go down in the same
// frame, up wins.
int32_t UICamera::KeyStep(int32_t up, int32_t down)
{
    if (Input::GetKeyDownInt(up))
        return 1;
    if (Input::GetKeyDownInt(down))
        return -1;
    return 0;
}

int32_t UICamera::KeyStep(int32_t up0, int32_t up1, int32_t down0, int32_t down1)
{
    if (Input::GetKeyDownInt(up0) || Input::GetKeyDownInt(up1))
        return 1;
    if (Input::GetKeyDownInt(down0) || Input::GetKeyDownInt(down1))
        return -1;
    return 0;
}

// Turns an analog axis into single steps with a pause between repeats. The pause is shared by all
// axes: PollKeys asks the vertical one first, so a diagonal push gives a vertical step and blocks
// the horizontal one until the time has passed.
int32_t UICamera::AxisStep(script::String* axisName)
{
    const float now = RealTime::get_time();
    if (!(now > nextAxisTime) || !HasText(axisName))
        return 0;
    const float v = Input::GetAxis(axisName);
    if (v > kAxisThreshold)
    {
        nextAxisTime = now + kAxisRepeat;
        return 1;
    }
    if (v < -kAxisThreshold)
    {
        nextAxisTime = now + kAxisRepeat;
        return -1;
    }
    return 0;
}

void UICamera::PollKeys()
{
    // Expects a live selection, which Update checks. The controller record is used because keys
    // act on the selection, not on what lies under the pointer.
    activeTouchId = kControllerId;
    activeTouch = controllerState;
    textInputFocused = hasInputField != nullptr && Alive(selectionValue) && hasInputField(selectionValue);
    bool confirmDown = false, confirmUp = false;
    for (int32_t key : {confirmKeyA, confirmKeyB})
        if (KeyDown(key))
        {
            confirmDown = true;
            activeKey = key;
        }
    // Both keys are checked without stopping at the first, and releases come after presses, so
    // activeKey ends up as the last match, with a released key taking precedence over a pressed
    // one.
    for (int32_t key : {confirmKeyA, confirmKeyB})
        if (KeyUp(key))
        {
            confirmUp = true;
            activeKey = key;
        }
    if (confirmDown || confirmUp)
    {
        inputScheme = InputScheme::Controller;
        controllerState->previousTarget = controllerState->target;
        controllerState->target = selectionValue;
        HandlePress(confirmDown, confirmUp);
        controllerState->previousTarget = nullptr;
    }
    int32_t vertical = 0, horizontal = 0;
    if (keyboardEnabled)
    {
        // With text input focused, codes 119, 115, 100 and 97 are not read, so those keys send no
        // direction to the selection then.
        if (textInputFocused)
        {
            vertical = KeyStep(273, 274);
            horizontal = KeyStep(275, 276);
        }
        else
        {
            vertical = KeyStep(119, 273, 115, 274);
            horizontal = KeyStep(100, 275, 97, 276);
        }
    }
    if (controllerEnabled)
    {
        // Key and axis steps add up. Two steps up give 2 and still send one OnKey, while a key up
        // and an axis down cancel to 0 and send nothing.
        if (HasText(upDownAxis))
            vertical += AxisStep(upDownAxis);
        if (HasText(leftRightAxis))
            horizontal += AxisStep(leftRightAxis);
    }
    // Reads the selection anew at each call. If a handler clears it after one key, the following
    // sends of this frame reach nobody, since SendEvent ignores a missing receiver.
    auto sendKey = [](int32_t key)
    {
        auto code = ZazavEngine::KeyCode(key);
        SendEvent(selectionValue, "OnKey", script::Box(script::ClassOf<ZazavEngine::KeyCode>(), &code));
    };
    if (vertical != 0)
    {
        inputScheme = InputScheme::Controller;
        sendKey(vertical >= 1 ? 273 : 274);
    }
    if (horizontal != 0)
    {
        inputScheme = InputScheme::Controller;
        sendKey(horizontal >= 1 ? 275 : 276);
    }
    if (keyboardEnabled && Input::GetKeyDownInt(9))
    {
        activeKey = 9;
        inputScheme = InputScheme::Controller;
        sendKey(9);
    }
    // Both back keys reach the receiver as key 27, which spares it knowing how the camera is set
    // up; activeKey tells which one was really pressed.
    for (int32_t key : {backKeyA, backKeyB})
        if (KeyDown(key))
        {
            activeKey = key;
            inputScheme = InputScheme::Controller;
            sendKey(27);
        }
    activeTouch = nullptr;
    activeKey = 0;
}

// ---- The ray cast

bool UICamera::IsVisibleHit(const RaycastHit& hit)
{
    // A hit under no panel counts as visible. Otherwise the nearest panel above the object decides
    // by the hit point, so the clipped part of an object does not react.
    UIPanel* panel = FindInParents<UIPanel>(HitObject(hit));
    return panel == nullptr || panel->IsPointVisible(hit.m_Point);
}

// Returns the number of valid entries in rayHits; those behind it may be left from earlier casts.
// Read rayHits after the call, because the array may have been replaced by a larger one, which is
// then kept for later casts.
int32_t UICamera::CastAll(const ZazavEngine::Ray& ray, float length, int32_t mask)
{
    if (rayHits.Length() == 0)
        rayHits = script::ArrayOf<RaycastHit>::New(kFirstRayHitRoom);
    for (;;)
    {
        const int32_t count = ZazavEngine::Physics::RaycastNonAlloc(ray, rayHits, length, mask,
                                                                   ZazavEngine::QueryTriggerInteraction::UseGlobal);
        // A full array cannot show whether hits were cut off, so only a count below its length is
        // accepted. If 32 entries come back full, the cast is repeated with 64.
        if (count < rayHits.Length())
            return count;
        // Full: there may be more hits than it held.
        rayHits = script::ArrayOf<RaycastHit>::New(rayHits.Length() * 2);
    }
}

// Tries the cameras in list order and stops at the first that yields an accepted hit. Success sets
// pointedObject and activeCamera. On a miss the hit is emptied, pointedObject keeps its old value
// for the caller to replace, and activeCamera is the last one tried, possibly null.
bool UICamera::CastRay(Vector3 screenPosition, RaycastHit& hit)
{
    EnsureState();
    const int32_t frame = ZazavEngine::Time::get_frameCount();
    for (int32_t i = 0; i < eventCameras->size; ++i)
    {
        UICamera* c = eventCameras->get_Item(i);
        if (!Alive(c) || !c->get_enabled() || !KiteTools::GetActive(c->get_gameObject()))
            continue;
        activeCamera = c->renderCamera();
        if (activeCamera == nullptr)
            continue;
        const Vector3 viewport = activeCamera->ScreenToViewportPoint(screenPosition);
        if (!(viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f))
            continue; // NaN fails these too
        const ZazavEngine::Ray ray = activeCamera->ScreenPointToRay(screenPosition);
        const int32_t mask = activeCamera->get_cullingMask() & c->eventMask;
        // A length of zero or less means no limit of its own: the ray then spans the distance
        // between the camera's clip planes.
        const float length = c->rayLength > 0.0f ? c->rayLength
                                                 : activeCamera->get_farClipPlane() - activeCamera->get_nearClipPlane();
        // This mode takes the nearest collider as it is, without the widget, filter or panel tests
        // of the other mode. A miss moves on to the next camera.
        if (c->rayMode == RayMode::Nearest)
        {
            if (ZazavEngine::Physics::Raycast(ray, hit, length, mask))
            {
                pointedObject = HitObject(hit);
                return true;
            }
            continue;
        }
        if (c->rayMode != RayMode::ByDepth)
            continue;
        const int32_t count = CastAll(ray, length, mask);
        const script::ArrayOf<RaycastHit> hits = rayHits;
        if (count > 1)
        {
            for (int32_t k = 0; k < count; ++k)
            {
                GameObject* go = HitObject(hits[k]);
                if (go == nullptr || !HitObjectShows(go, frame) || !HitFilterAccepts(go, hits[k].m_Point))
                    continue;
                // Depth INT32_MAX is a marker, not a position in the order. If kept, such a hit
                // would sort before all others.
                const int32_t depth = KiteTools::CalculateRaycastDepth(go);
                if (depth == INT32_MAX)
                    continue;
                depthHits->Add(DepthEntry{depth, hits[k]});
            }
            // The panel test runs after sorting, from the front, and stops at the first entry that
            // passes. With depths 12 and 5, the object at 5 is hit only when the point on the one
            // at 12 is clipped.
            depthHits->Sort(&CompareDepthEntries);
            for (int32_t k = 0; k < depthHits->size; ++k)
            {
                const DepthEntry entry = depthHits->get_Item(k);
                if (IsVisibleEntry(entry))
                {
                    hit = entry.hit;
                    pointedObject = HitObject(hit);
                    // The list is shared by all casts, so it is emptied on this way out as well as
                    // after a fruitless search; leftovers would compete in the next one.
                    depthHits->Clear();
                    return true;
                }
            }
            depthHits->Clear();
        }
        else if (count == 1)
        {
            // A lone hit needs no order, so neither its depth nor its own filter is asked; it
            // still has to show and lie within its panel.
            GameObject* go = HitObject(hits[0]);
            if (go != nullptr && HitObjectShows(go, frame) && IsVisibleHit(hits[0]))
            {
                hit = hits[0];
                pointedObject = go;
                return true;
            }
        }
    }
    hit = {};
    return false;
}

// ---- Sending, selection, tooltips, presses

void UICamera::SendEvent(GameObject* go, const char* message, script::Object* argument)
{
    // Without a live receiver nothing is sent, not even to the global listener. Otherwise the
    // listener gets the same message second, unless it is the receiver itself, which would then
    // hear it twice.
    if (!Alive(go))
        return;
    script::String* name = script::StringNew(message);
    go->SendMessage(name, argument, ZazavEngine::SendMessageOptions::DontRequireReceiver);
    if (Alive(globalListener) && !Same(globalListener, go))
        globalListener->SendMessage(name, argument, ZazavEngine::SendMessageOptions::DontRequireReceiver);
}

void UICamera::SendBool(GameObject* go, const char* message, bool value)
{
    if (!Alive(go))
        return;
    SendEvent(go, message, script::Box(script::ClassOf<bool>(), &value));
}

void UICamera::SetSelection(GameObject* go, InputScheme scheme)
{
    EnsureState();
    // A live target already waiting is simply exchanged, without another OnSelect false or
    // coroutine. The scheme of the first request stays in force.
    if (Alive(nextSelection))
    {
        nextSelection = go;
        return;
    }
    if (Same(selectionValue, go))
        return;
    if (Alive(selectionValue))
    {
        // The old object is told at once, with the camera that draws its layer made current for
        // the handler. If no listed camera draws that layer, it gets no message.
        if (UICamera* c = CameraForLayer(selectionValue->get_layer()))
        {
            activeEventCamera = c;
            activeCamera = c->renderCamera();
            inputScheme = scheme;
            SendBool(selectionValue, "OnSelect", false);
            activeEventCamera = nullptr;
        }
    }
    selectionValue = nullptr;
    nextSelection = go;
    nextSelectionScheme = scheme;
    if (eventCameras->size > 0)
    {
        // A coroutine needs a component to run on. For a live object that is the camera drawing
        // its layer; clearing the selection has no layer, so the first camera serves.
        UICamera* c = Alive(go) ? CameraForLayer(go->get_layer()) : eventCameras->get_Item(0);
        if (Alive(c))
            c->StartCoroutine(c->ApplySelectionAtEndOfFrame());
    }
}

// The second half of SetSelection. Until the end of the frame the selection is empty. It is
// assigned before OnSelect is sent, so a handler that asks for the selection finds itself; an
// object destroyed in the meantime gets no message.
script::IEnumerator UICamera::ApplySelectionAtEndOfFrame()
{
    co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
    selectionValue = nextSelection;
    nextSelection = nullptr;
    if (Alive(selectionValue))
    {
        activeEventCamera = this;
        activeCamera = renderCamera();
        inputScheme = nextSelectionScheme;
        SendBool(selectionValue, "OnSelect", true);
        activeEventCamera = nullptr;
    }
}

// The target must be set before showing. On hiding it is cleared after the message, which still
// needs it. Either way the pending time is reset, so a hidden tooltip does not return by itself.
void UICamera::SetTooltipVisible(bool visible)
{
    tooltipDue = 0.0f;
    SendBool(tooltipTarget, "OnTooltip", visible);
    if (!visible)
        tooltipTarget = nullptr;
}

void UICamera::HideTooltip()
{
    if (Alive(tooltipTarget))
        SetTooltipVisible(false);
}

void UICamera::HandlePress(bool pressed, bool unpressed)
{
    // Works on the record in activeTouch in three stages: a press sets the targets, later calls
    // build up movement and run the drag, and a release ends it with click or drop. Pressed and
    // unpressed may both be true; the call then does the first and last stage.
    TouchRecord* t = activeTouch;
    if (t == nullptr)
        return;
    // Kept in a local because the press below switches inputScheme to Touch. Without the copy, a
    // mouse press released in the same call would miss its OnHover.
    const InputScheme scheme = inputScheme;
    const bool mouse = scheme == InputScheme::Mouse;
    const float dragDistance = mouse ? mouseDragDistance : touchDragDistance;
    const float clickDistance = mouse ? mouseClickDistance : touchClickDistance;

    if (pressed)
    {
        HideTooltip();
        t->pressActive = true;
        // If an earlier press on this record was never released, its target hears the release
        // first, so it does not stay pressed.
        SendBool(t->pressTarget, "OnPress", false);
        // Set before OnPress true is sent, so a handler can read the record through activeTouch or
        // put another object into dragTarget.
        t->pressTarget = t->dragTarget = t->target;
        t->clickMode = ClickMode::UnlessMoved;
        t->totalDelta = {};
        t->dragActive = false;
        SendBool(t->pressTarget, "OnPress", true);
        // Pressing anything but the selected object drops the selection; the new object is
        // selected only if the release counts as a click.
        if (!Same(t->pressTarget, selectionValue))
        {
            HideTooltip();
            inputScheme = InputScheme::Touch;
            SetSelection(nullptr, InputScheme::Touch);
        }
    }
    else if (Alive(t->pressTarget) && !(Length(t->delta) == 0.0f && Same(t->target, t->previousTarget)))
    {
        // Adds up signed movement, so it measures the distance from the press point, not the path:
        // 6 right and 6 back left give 0.
        t->totalDelta.x += t->delta.x;
        t->totalDelta.y += t->delta.y;
        const float m = Length(t->totalDelta);
        bool started = false;
        if (!t->dragActive)
        {
            // Leaving the object starts the drag whatever the distance. The old target gets
            // OnDragOver here, and the change of target below then sends it OnDragOut, so the two
            // stay paired.
            if (!Same(t->previousTarget, t->target))
            {
                t->dragActive = true;
                t->delta = t->totalDelta;
                dragInProgress = true;
                SendEvent(t->dragTarget, "OnDragStart", nullptr);
                SendEvent(t->previousTarget, "OnDragOver", t->dragTarget);
                dragInProgress = false;
            }
            else if (m > dragDistance)
            {
                started = true;
                t->dragActive = true;
                // The first OnDrag delivers the whole movement since the press. With a drag
                // distance of 4, steps of 3 and 2 to the right total 5, and the first message
                // carries 5 instead of 2, so the object does not lag behind the pointer.
                t->delta = t->totalDelta;
            }
        }
        if (t->dragActive)
        {
            HideTooltip();
            dragInProgress = true;
            const ClickMode noted = t->clickMode;
            if (started)
            {
                SendEvent(t->dragTarget, "OnDragStart", nullptr);
                SendEvent(t->target, "OnDragOver", t->dragTarget);
            }
            else if (!Same(t->previousTarget, t->target))
            {
                SendEvent(t->previousTarget, "OnDragOut", t->dragTarget);
                SendEvent(t->target, "OnDragOver", t->dragTarget);
            }
            Vector2 delta = t->delta;
            SendEvent(t->dragTarget, "OnDrag", script::Box(script::ClassOf<Vector2>(), &delta));
            t->previousTarget = t->target;
            dragInProgress = false;
            // Once a drag step begins with clicks ruled out, handlers called during it cannot
            // allow them again. Otherwise moving beyond the click distance turns UnlessMoved into
            // Never; a different mode is left as it is.
            if (noted == ClickMode::Never)
                t->clickMode = ClickMode::Never;
            else if (m > clickDistance && t->clickMode == ClickMode::UnlessMoved)
                t->clickMode = ClickMode::Never;
        }
    }

    if (!unpressed)
        return;
    t->pressActive = false;
    HideTooltip();
    if (Alive(t->pressTarget))
    {
        // The drag is closed before OnPress false goes out, so the receiver sees OnDragEnd, then
        // the release, and after that a click or drop.
        if (t->dragActive)
        {
            SendEvent(t->previousTarget, "OnDragOut", t->dragTarget);
            SendEvent(t->dragTarget, "OnDragEnd", nullptr);
        }
        SendBool(t->pressTarget, "OnPress", false);
        if (mouse)
            SendBool(t->target, "OnHover", true);
        hoverTarget = t->target;
        // Releasing over the dragged object counts, and so does a short slip off it. With drag and
        // click distances of 4, pressing A and releasing 3 units away over B still clicks A,
        // unless the controller is in use or the mode is Never.
        const bool click = Same(t->dragTarget, t->target) ||
                           (inputScheme != InputScheme::Controller && t->clickMode != ClickMode::Never &&
                            Length(t->totalDelta) < dragDistance);
        if (click)
        {
            // The click selects directly instead of through SetSelection's wait for the end of the
            // frame. The press had already dropped a selection other than its own target.
            nextSelection = nullptr;
            if (!Same(t->pressTarget, selectionValue))
            {
                selectionValue = t->pressTarget;
                SendBool(t->pressTarget, "OnSelect", true);
            }
            if (t->clickMode != ClickMode::Never)
            {
                // Taken before OnClick, so a slow handler does not use up the double click window.
                // Mouse clicks at 1.0, 1.2 and 1.4 seconds with a window of 0.25 give two double
                // clicks, since each click restarts the window.
                const float now = RealTime::get_time();
                SendEvent(t->pressTarget, "OnClick", nullptr);
                if (now < t->lastClickTime + kDoubleClickWindow)
                    SendEvent(t->pressTarget, "OnDoubleClick", nullptr);
                t->lastClickTime = now;
            }
        }
        else if (t->dragActive)
        {
            SendEvent(t->target, "OnDrop", t->dragTarget);
        }
    }
    // Cleared last, because the messages above take their receivers and arguments from these
    // fields. From here on pressCount and draggingCount no longer include this record.
    t->dragActive = false;
    t->pressTarget = nullptr;
    t->dragTarget = nullptr;
}

// ---- Registration

void UICamera::Register(script::ImageBuilder& image)
{
    using C = UICamera;
    using T = TouchRecord;
    // The strings below are the names by which the script runtime knows these members. They differ
    // from the C++ names, so a member can be renamed here as long as its string stays.
    constexpr uint32_t kPrivateStatic = script::kFieldPrivate | script::kFieldStatic;
    // The classes first, then the list of cameras, then the members naming them.
    script::ClassBuilder camera = image.Class<UICamera>("", "UICamera").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder record = image.Class<TouchRecord>("", "UICamera/TouchRecord");
    image.Enum<RayMode>("", "UICamera/EventType").Constant("World", 0).Constant("UI", 1);
    image.Enum<InputScheme>("", "UICamera/ControlScheme").Constant("Mouse", 0).Constant("Touch", 1).Constant("Controller", 2);
    image.Enum<ClickMode>("", "UICamera/ClickNotification")
        .Constant("None", 0)
        .Constant("Always", 1)
        .Constant("BasedOnDelta", 2);
    GrowableList<UICamera*>::Register(image, "GrowableList`1[UICamera]");
    record
        .Field("pos", &T::position)
        .Field("lastPos", &T::previousPosition)
        .Field("delta", &T::delta)
        .Field("totalDelta", &T::totalDelta)
        .Field("pressedCam", &T::pressCamera)
        .Field("last", &T::previousTarget)
        .Field("current", &T::target)
        .Field("pressed", &T::pressTarget)
        .Field("dragged", &T::dragTarget)
        .Field("clickTime", &T::lastClickTime)
        .Field("clickNotification", &T::clickMode)
        .Field("touchBegan", &T::isNew)
        .Field("pressStarted", &T::pressActive)
        .Field("dragStarted", &T::dragActive);
    // Entries added with Field belong to the single camera, those added with Static are shared by
    // all. The tooltip state and the next idle ray time are per camera, while hover, selection and
    // touches are shared.
    camera.Field("eventType", &C::rayMode)
        .Field("eventReceiverMask", &C::eventMask)
        .Field("debug", &C::debugRays)
        .Field("useMouse", &C::mouseEnabled)
        .Field("useTouch", &C::touchEnabled)
        .Field("allowMultiTouch", &C::multiTouchEnabled)
        .Field("useKeyboard", &C::keyboardEnabled)
        .Field("useController", &C::controllerEnabled)
        .Field("stickyTooltip", &C::keepTooltipOnMove)
        .Field("tooltipDelay", &C::tooltipWait)
        .Field("mouseDragThreshold", &C::mouseDragDistance)
        .Field("mouseClickThreshold", &C::mouseClickDistance)
        .Field("touchDragThreshold", &C::touchDragDistance)
        .Field("touchClickThreshold", &C::touchClickDistance)
        .Field("rangeDistance", &C::rayLength)
        .Field("scrollAxisName", &C::wheelAxis)
        .Field("verticalAxisName", &C::upDownAxis)
        .Field("horizontalAxisName", &C::leftRightAxis)
        .Field("submitKey0", &C::confirmKeyA)
        .Field("submitKey1", &C::confirmKeyB)
        .Field("cancelKey0", &C::backKeyA)
        .Field("cancelKey1", &C::backKeyB)
        .Field("mTooltip", &C::tooltipTarget, script::kFieldPrivate)
        .Field("mCam", &C::cameraCache, script::kFieldPrivate)
        .Field("mTooltipTime", &C::tooltipDue, script::kFieldPrivate)
        .Field("mNextRaycast", &C::nextMouseRay, script::kFieldPrivate)
        .Static("list", &C::eventCameras)
        .Static("onScreenResize", &C::screenResized)
        .Static("onCustomInput", &C::extraInput)
        .Static("showTooltips", &C::tooltipsEnabled)
        .Static("lastTouchPosition", &C::lastPointerPosition)
        .Static("lastHit", &C::lastRayHit)
        .Static("current", &C::activeEventCamera)
        .Static("currentCamera", &C::activeCamera)
        .Static("currentScheme", &C::inputScheme)
        .Static("currentTouchID", &C::activeTouchId)
        .Static("currentKey", &C::activeKey)
        .Static("currentTouch", &C::activeTouch)
        .Static("inputHasFocus", &C::textInputFocused)
        .Static("genericEventHandler", &C::globalListener)
        .Static("fallThrough", &C::fallbackTarget)
        .Static("mCurrentSelection", &C::selectionValue, kPrivateStatic)
        .Static("mNextSelection", &C::nextSelection, kPrivateStatic)
        .Static("mNextScheme", &C::nextSelectionScheme, kPrivateStatic)
        .Static("mMouse", &C::mouseStates, kPrivateStatic)
        .Static("mHover", &C::hoverTarget, kPrivateStatic)
        .Static("controller", &C::controllerState)
        .Static("mNextEvent", &C::nextAxisTime, kPrivateStatic)
        .Static("mTouches", &C::touchStates, kPrivateStatic)
        .Static("mWidth", &C::screenWidth, kPrivateStatic)
        .Static("mHeight", &C::screenHeight, kPrivateStatic)
        .Static("isDragging", &C::dragInProgress)
        .Static("hoveredObject", &C::pointedObject)
        .Static("mHits", &C::depthHits, kPrivateStatic)
        .Static("mRayHits", &C::rayHits, kPrivateStatic)
        .Method("Awake", &C::Awake, script::kMethodPrivate)
        .Method("OnEnable", &C::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &C::OnDisable, script::kMethodPrivate)
        .Method("Start", &C::Start, script::kMethodPrivate)
        .Method("Update", &C::Update, script::kMethodPrivate)
        .Property("selectedObject", &C::get_selection, &C::set_selection);
}
} // namespace zz::ui
