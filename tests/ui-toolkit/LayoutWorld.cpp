/*
 * Backs the engine's transform, behaviour and camera calls with plain functions over the fake
 * scene's static tables, so that layout code runs without an engine. SetUp first brings up the
 * toolkit world and the scene, then binds each function to the script signature it answers. State
 * lives in the scene's maps and the event suites' flags, so what a test writes there is what the
 * code under test reads back through these calls.
 */
#include "tests/ui-toolkit/LayoutWorld.h"

#include "engine-api/Camera.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/ui-toolkit/EventWorld.h"

namespace ui_test
{
namespace
{
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;
using Scene = game_test::FakeUnitScene;

// Looks up without inserting, so a transform with no stored scale counts as unscaled and the table
// stays as the test left it.
Vector3 ScaleOf(Transform* t)
{
    auto it = Scene::scales.find(t);
    return it != Scene::scales.end() ? it->second : Vector3{1, 1, 1};
}
// Indexing adds an entry for a transform not yet in the table, so reading an unplaced one yields a
// value-initialized vector rather than failing.
void LocalPosition(Transform* t, Vector3* v)
{
    *v = Scene::positions[t];
}
void SetLocalPosition(Transform* t, Vector3* v)
{
    Scene::positions[t] = *v;
}
// Scales first, then moves: with position 2, scale 3 and point 4 on one axis the result is 2 + 4 *
// 3 = 14.
void TransformPoint(Transform* t, Vector3* p, Vector3* out)
{
    const Vector3 s = ScaleOf(t), at = Scene::positions[t];
    *out = Vector3{at.x + p->x * s.x, at.y + p->y * s.y, at.z + p->z * s.z};
}
// Undoes TransformPoint in reverse order: 14 goes back to (14 - 2) / 3 = 4. Each scale component
// must be nonzero, as it is the divisor.
void InverseTransformPoint(Transform* t, Vector3* p, Vector3* out)
{
    const Vector3 s = ScaleOf(t), at = Scene::positions[t];
    *out = Vector3{(p->x - at.x) / s.x, (p->y - at.y) / s.y, (p->z - at.z) / s.z};
}
void WorldToLocal(Transform* t, Matrix4x4* m)
{
    *m = Matrix4x4::Inverse(Matrix4x4::TRS(Scene::positions[t], Quaternion{0, 0, 0, 1}, ScaleOf(t)));
}
Transform* Parent(Transform* t)
{
    auto it = Scene::parents.find(t);
    return it != Scene::parents.end() ? it->second : nullptr;
}
// The table maps child to parent, so counting children means walking all of it.
int32_t ChildCount(Transform* t)
{
    int32_t n = 0;
    for (auto& [child, parent] : Scene::parents)
        n += parent == t ? 1 : 0;
    return n;
}
// The index drops only on a matching parent, because && skips the decrement otherwise. Children
// therefore come in the map's iteration order, and an index past the last child gives null.
Transform* Child(Transform* t, int32_t index)
{
    for (auto& [child, parent] : Scene::parents)
        if (parent == t && index-- == 0)
            return child;
    return nullptr;
}
// The event suites' flags: a call binds to whichever suite reached it first
// in the process, so both keep the same state.
int32_t Enabled(ZazavEngine::Behaviour* b)
{
    auto it = EventFakes::enabled.find(b);
    return it == EventFakes::enabled.end() || it->second ? 1 : 0;
}
void SetEnabled(ZazavEngine::Behaviour* b, int32_t on)
{
    EventFakes::enabled[b] = on != 0;
}
// Ignores which camera asks and keeps z as depth: (1, 2, 5) lands at (475, 867, 5).
void WorldToScreen(ZazavEngine::Camera*, Vector3* p, Vector3* out)
{
    *out = Vector3{p->x * 100.0f + 375.0f, p->y * 100.0f + 667.0f, p->z};
}
} // namespace

void LayoutWorld::SetUp()
{
    ToolkitWorld::SetUp();
    Scene::Install(&keep);
    // The flags are static and outlive a test, so a behaviour disabled in one would otherwise stay
    // disabled in the next.
    EventFakes::enabled.clear();
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localPosition(ZazavEngine.Vector3&)", &LocalPosition);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition(ZazavEngine.Vector3&)",
                            &SetLocalPosition);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localRotation(ZazavEngine.Quaternion&)",
                            &Scene::GetRotation);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation(ZazavEngine.Quaternion&)",
                            &Scene::SetRotation);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformPoint(ZazavEngine.Transform,ZazavEngine."
                            "Vector3&,ZazavEngine.Vector3&)",
                            &TransformPoint);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformPoint(ZazavEngine.Transform,"
                            "ZazavEngine.Vector3&,ZazavEngine.Vector3&)",
                            &InverseTransformPoint);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_worldToLocalMatrix(ZazavEngine.Matrix4x4&)",
                            &WorldToLocal);
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal()", &Parent);
    script::AddInternalCall("ZazavEngine.Transform::get_childCount()", &ChildCount);
    script::AddInternalCall("ZazavEngine.Transform::GetChild(System.Int32)", &Child);
    script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &Enabled);
    script::AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &SetEnabled);
    script::AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(ZazavEngine.Camera,ZazavEngine."
                            "Vector3&,ZazavEngine.Vector3&)",
                            &WorldToScreen);
}
} // namespace ui_test
