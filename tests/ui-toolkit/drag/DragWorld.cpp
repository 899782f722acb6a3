/*
 * Routes the engine's internal calls to C++ functions, so the drag components run against the maps
 * in FakeUnitScene, ControlFakes and DragFakes. What a component sets through one call, such as a
 * parent or a collider's switch, is read back by a later call or by the test. SetUp runs the
 * base's first, then empties the drag records and adds its calls; TearDown resets the UICamera and
 * drag root statics before the base's. Touch puts a fresh record into those statics, so it belongs
 * before any press or drag.
 */
#include "tests/ui-toolkit/drag/DragWorld.h"

#include <algorithm>

#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/Logger.h"
#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIDragDrop.h"

namespace ui_test
{
namespace
{
using ZazavEngine::GameObject;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;
using Scene = game_test::FakeUnitScene;

// World positions stay (parents sit at the origin in this world); the child
// joins the end of its new parent's children.
void Reparent(Transform* t, Transform* parent, int32_t)
{
    // The old entry goes first, so an object is listed once at most, and moving it under the
    // parent it already has puts it last. With a null parent it stays off the list.
    auto& order = ControlFakes::childOrder;
    order.erase(std::remove_if(order.begin(), order.end(), [&](auto& e) { return e.first == t; }), order.end());
    Scene::parents[t] = parent;
    if (parent != nullptr)
    {
        Scene::children[{parent, Scene::names[t]}] = t;
        order.emplace_back(t, parent);
    }
}
int32_t ColliderEnabled(ZazavEngine::Collider* c)
{
    auto it = DragFakes::colliders.find(c);
    // The condition spans the whole ||, so a collider nobody has switched reads as 1, just as one
    // stored as true.
    return it == DragFakes::colliders.end() || it->second ? 1 : 0;
}
void SetColliderEnabled(ZazavEngine::Collider* c, int32_t on)
{
    DragFakes::colliders[c] = on != 0;
}
// A copy of an object: its name, place and drag-and-drop item settings.
ZazavEngine::Object* Clone(ZazavEngine::Object* original)
{
    auto* go = static_cast<GameObject*>(original);
    GameObject* copy = Scene::NewObject(Scene::names[go] + "(Clone)");
    Scene::positions[Scene::transformOf[copy]] = Scene::positions[Scene::transformOf[go]];
    // Only these two fields are carried over; the copy's other item fields keep their defaults,
    // and it gets no parent here.
    if (auto* item = go->GetComponent<zz::ui::UIDragDropItem>())
    {
        auto* c = Scene::Add<zz::ui::UIDragDropItem>(copy);
        c->startRule = item->startRule;
        c->dragCopy = item->dragCopy;
    }
    ++DragFakes::copies;
    return copy;
}
void DestroyNow(ZazavEngine::Object* o, float)
{
    // The delay is ignored: the object is gone when the call returns, with no need to advance the
    // time.
    Scene::Destroy(o);
}
void Log(ZazavEngine::LogType type, script::String* text, ZazavEngine::Object*)
{
    // Other log types are dropped, so a test can check the exact number of errors.
    if (type == ZazavEngine::LogType::Error)
        DragFakes::errors.push_back(game_test::Utf8(text));
}
void WholeViewport(ZazavEngine::Camera*, ZazavEngine::Rect* out)
{
    *out = ZazavEngine::Rect{0, 0, 1, 1};
}
void ScreenToWorld(ZazavEngine::Camera*, Vector3* in, Vector3* out)
{
    *out = *in;
}
} // namespace

void DragWorld::SetUp()
{
    ControlsWorld::SetUp();
    // These records are static and would otherwise carry over into the next test.
    DragFakes::colliders.clear();
    DragFakes::errors.clear();
    DragFakes::copies = 0;
    script::AddInternalCall("ZazavEngine.Transform::SetParent(ZazavEngine.Transform,System.Boolean)", &Reparent);
    script::AddInternalCall("ZazavEngine.Collider::get_enabled()", &ColliderEnabled);
    script::AddInternalCall("ZazavEngine.Collider::set_enabled(System.Boolean)", &SetColliderEnabled);
    script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)", &Clone);
    script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", &DestroyNow);
    script::AddInternalCall(
        "ZazavEngine.DebugLogHandler::Internal_Log(ZazavEngine.LogType,System.String,ZazavEngine.Object)", &Log);
    script::AddInternalCall("ZazavEngine.Camera::INTERNAL_get_rect(ZazavEngine.Rect&)", &WholeViewport);
    script::AddInternalCall(
        "ZazavEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(ZazavEngine.Camera,ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
        &ScreenToWorld);
    zz::ui::UICamera::activeCamera = Live<ZazavEngine::Camera>();
}

void DragWorld::TearDown()
{
    // The statics outlive the fixture, and the next test would start with this one's touch and
    // camera.
    zz::ui::UICamera::activeTouch = nullptr;
    zz::ui::UICamera::activeCamera = nullptr;
    zz::ui::UICamera::pointedObject = nullptr;
    zz::ui::UICamera::activeTouchId = -1;
    zz::ui::UIDragDropRoot::dragRoot = nullptr;
    ControlsWorld::TearDown();
}

zz::ui::TouchRecord* DragWorld::Touch(ZazavEngine::Vector2 at)
{
    touch = script::New<zz::ui::TouchRecord>();
    keep.emplace_back(touch);
    touch->position = at;
    zz::ui::UICamera::activeTouch = touch;
    zz::ui::UICamera::activeTouchId = 1;
    // One pair of numbers serves as screen and world point because ScreenToWorld returns its
    // input: {10, 4} is hit at {10, 4, 0}.
    zz::ui::UICamera::lastRayHit.m_Point = Vector3{at.x, at.y, 0};
    return touch;
}
} // namespace ui_test
