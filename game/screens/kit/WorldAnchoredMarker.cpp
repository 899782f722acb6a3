/*
 * Places a marker in two stages: Setup and SetTarget store the cameras, depth, scale and height
 * offset, and LateUpdate turns them into a position each frame. Both have to be called before the
 * marker follows anything, since LateUpdate leaves it where it is while the target or world camera
 * is null or destroyed. The two function pointers in the header supply the UI camera and unit
 * heights and may stay unset.
 */
#include "game/screens/kit/WorldAnchoredMarker.h"

#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UIRoot.h"

namespace zz::game
{
using namespace ZazavEngine;

void WorldAnchoredMarker::Setup(Camera* camera, float markerDepth)
{
    worldCamera = camera;
    depth = markerDepth;
    Transform* t = get_transform();
    // The flag keeps later calls from reading back a scale this method has already multiplied.
    if (!hasBaseScale)
    {
        baseScale = t->get_localScale();
        hasBaseScale = true;
    }
    if (Object::op_Implicit(camera) && !camera->get_orthographic())
    {
        // For depth 2, near plane 0.1 and field of view 60, k is 12, so a base scale of 1 becomes
        // 12. An orthographic or missing camera leaves the current scale alone.
        const float k = depth * camera->get_nearClipPlane() * camera->get_fieldOfView();
        t->set_localScale(Vector3{baseScale.x * k, baseScale.y * k, baseScale.z * k});
    }
    uiCamera = taggedCamera != nullptr ? taggedCamera(1) : nullptr;
    root = ui::FindInParents<ui::UIRoot>(get_gameObject());
}

void WorldAnchoredMarker::SetTarget(Component* unit)
{
    get_gameObject()->SetActive(true);
    target = unit;
    if (!Object::op_Implicit(unit))
        return;
    const float height = unitHeight != nullptr ? unitHeight(unit) : 0.0f;
    // The headroom is scaled along with the height: height 1.35 at y scale 2 gives (1.35 + 0.65) *
    // 2 = 4. It is computed only here, so a unit that changes size needs SetTarget again.
    heightOffset = (height + kHeadroom) * unit->get_transform()->get_localScale().y;
}

void WorldAnchoredMarker::LateUpdate()
{
    if (!Object::op_Implicit(target) || !Object::op_Implicit(worldCamera))
        return;
    Vector3 p = target->get_transform()->get_position();
    p.y += heightOffset;
    const Vector3 viewport = worldCamera->WorldToViewportPoint(p);
    const Ray ray = worldCamera->ViewportPointToRay(viewport);
    Transform* t = get_transform();
    if (worldCamera->get_orthographic() && Object::op_Implicit(uiCamera))
    {
        // The UI camera turns the raised world point into pixels, and the root's factor turns
        // pixels into UI units; the screen depth in s.z is dropped.
        Vector3 s = uiCamera->WorldToScreenPoint(p);
        const float scale = Object::op_Implicit(root) ? root->get_pixelScaleWide() : 1.0f;
        t->set_position(Vector3{0, 0, 0});
        t->set_localPosition(Vector3{s.x * scale, s.y * scale, 0});
        return;
    }
    Vector3 d = ray.m_Direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated comparison so that a NaN length returns here too, before the division.
    if (!(length > 0.0f))
        return;
    d = Vector3{d.x / length, d.y / length, d.z / length};
    if (!(std::fabs(d.z) > 0.0f))
        return; // a ray across the view meets no depth
    // The depth is measured along the world z axis, not along the ray. Direction (0.6, 0, 0.8) at
    // depth 2 gives along = 2.5 and an offset of (1.5, 0, 2); the absolute value keeps a ray
    // towards negative z going that way.
    const float along = depth / std::fabs(d.z);
    t->set_position(Vector3{ray.m_Origin.x + d.x * along, ray.m_Origin.y + d.y * along, ray.m_Origin.z + d.z * along});
}

void WorldAnchoredMarker::Register(script::ImageBuilder& image)
{
    image.Class<HudMarkerBase>("", "HudMarkerBase")
        .Parent<MonoBehaviour>()
        .Field("mSlot", &HudMarkerBase::slot, script::kFieldPrivate)
        .Field("mFade", &HudMarkerBase::fade, script::kFieldPrivate);
    using M = WorldAnchoredMarker;
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    image.Class<WorldAnchoredMarker>("", "WorldAnchoredMarker")
        .Parent<HudMarkerBase>()
        .Field("mRoot", &M::root, kRunTime)
        .Field("mUiCamera", &M::uiCamera, kRunTime)
        .Field("mWorldCamera", &M::worldCamera, kRunTime)
        .Field("mTarget", &M::target, kRunTime)
        .Field("mHeightOffset", &M::heightOffset, kRunTime)
        .Field("mDepth", &M::depth, kRunTime)
        .Field("mBaseScale", &M::baseScale, kRunTime)
        .Field("mHasBaseScale", &M::hasBaseScale, kRunTime)
        .Method("Setup", &M::Setup)
        .Method("SetTarget", &M::SetTarget)
        .Method("LateUpdate", &M::LateUpdate, script::kMethodPrivate);
}
} // namespace zz::game
