/*
 * Finds the 3D colliders along a ray through the pointer and appends them to the caller's list,
 * nearest first. The camera comes first in each step: it supplies the ray, the ray's length, the
 * culling part of the layer mask and the depth. The query goes through the shared physics query
 * cache, so a build without 3D physics adds nothing to the list.
 */
#include "engine-api/UI/PhysicsRaycaster.h"

#include <cmath>

#include "engine-api/Attributes.h"
#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/UI/PhysicsQueryCache.h"
#include "engine-api/UI/PointerEventData.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
namespace
{
// Uses the engine's equality rather than a pointer test, so a destroyed object counts as none too.
bool IsNone(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Equality(o, nullptr);
}
} // namespace

Camera* PhysicsRaycaster::get_eventCamera()
{
    // A missing or destroyed camera is looked up again here. The main camera is returned but not
    // cached, so a camera added to this object later still takes over.
    if (IsNone(m_EventCamera))
        m_EventCamera = GetComponent<Camera>();
    return !IsNone(m_EventCamera) ? m_EventCamera : Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    Camera* camera = get_eventCamera();
    if (IsNone(camera))
        return 0xFFFFFF;
    // A stored NaN or huge depth must not reach the conversion.
    const float depth = camera->get_depth();
    // 2147483520 is the largest float below 2^31; converting a value beyond the int32 range is
    // undefined in C++. The test is negated so that NaN, which fails every comparison, lands here
    // as well and gives 0.
    if (!(std::fabs(depth) < 2147483520.0f))
        return std::isnan(depth) ? 0 : (depth > 0 ? INT32_MAX : INT32_MIN);
    return static_cast<int32_t>(depth);
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    Camera* camera = get_eventCamera();
    // The default event mask of -1 has every bit set and leaves the culling mask unchanged; a
    // culling mask of 7 with an event mask of 5 gives 5.
    return !IsNone(camera) ? camera->get_cullingMask() & m_EventMask.m_Mask : kNoEventMaskSet;
}

void PhysicsRaycaster::Raycast(PointerEventData* eventData, script::List<RaycastResult>* resultAppendList)
{
    Camera* camera = get_eventCamera();
    if (IsNone(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3{eventData->position.x, eventData->position.y, 0});
    // The ray covers the clip range only: near 0.5 and far 100 give a length of 99.5.
    const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    UI::PhysicsQueryCache& queries = UI::PhysicsQueryCache::get_Singleton();
    if (queries.raycast3DAll == nullptr)
        return;
    script::ArrayOf<RaycastHit> hits = queries.raycast3DAll(ray, distance, get_finalEventMask());
    const int32_t n = hits.Get() != nullptr ? hits.Length() : 0;
    // Nearest first; an insertion sort in place (a handful of hits).
    for (int32_t i = 1; i < n; ++i)
    {
        // A copy, not a reference, because the shifting below overwrites this slot. Distances 5,
        // 2, 9 become 2, 5, 9; the strict comparison leaves equal distances in their order.
        const RaycastHit hit = hits[i];
        int32_t j = i - 1;
        for (; j >= 0 && hits[j].m_Distance > hit.m_Distance; --j)
            hits[j + 1] = hits[j];
        hits[j + 1] = hit;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        const RaycastHit& hit = hits[i];
        RaycastResult result{};
        auto* collider = static_cast<Component*>(hit.m_Collider);
        result.m_GameObject = collider != nullptr ? collider->get_gameObject() : nullptr;
        result.module = this;
        result.distance = hit.m_Distance;
        result.worldPosition = hit.m_Point;
        result.worldNormal = hit.m_Normal;
        result.screenPosition = eventData->position;
        // Taken after the sort and before the append, so in a list that already holds 2 records
        // the nearest hit gets index 2.
        result.index = static_cast<float>(resultAppendList->get_Count());
        resultAppendList->Add(result);
    }
}

void RegisterPhysicsRaycaster(script::ImageBuilder& image)
{
    using P = PhysicsRaycaster;
    image.Class<P>("ZazavEngine.EventSystems", "PhysicsRaycaster")
        .Parent<BaseRaycaster>()
        .Attribute<ComponentMenuAttribute>([]() -> script::Object* {
            auto* menu = script::New<ComponentMenuAttribute>();
            menu->Construct(script::StringNew("Event/Physics Raycaster"));
            return menu;
        })
        .Constant("kNoEventMaskSet", P::kNoEventMaskSet)
        .Field("m_EventCamera", &P::m_EventCamera, script::kFieldFamily | script::kFieldNotSerialized)
        .Field("m_EventMask", &P::m_EventMask, script::kFieldFamily)
        .Attribute<ZazavEngine::SerializeField>()
        .Property("eventCamera", &P::get_eventCamera)
        .Property("depth", &P::get_depth)
        .Property("finalEventMask", &P::get_finalEventMask)
        .Property("eventMask", &P::get_eventMask, &P::set_eventMask)
        .VirtualMethod("Raycast", &P::Raycast);
}
} // namespace ZazavEngine::EventSystems
