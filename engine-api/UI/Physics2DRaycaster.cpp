/*
 * Turns the pointer's screen position into a ray from the event camera, runs the 2D query held in
 * the shared physics query cache, and appends one record per hit to the caller's list. The camera
 * choice and the layer mask are inherited, so the 2D and 3D raycasters settle them by the same
 * rules. Without a live camera, a bound query or a hit, the list stays as it was.
 */
#include "engine-api/UI/Physics2DRaycaster.h"

#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/PhysicsQueryCache.h"
#include "engine-api/UI/PointerEventData.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
void Physics2DRaycaster::Raycast(PointerEventData* eventData, script::List<RaycastResult>* resultAppendList)
{
    Camera* camera = get_eventCamera();
    if (!Object::op_Implicit(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3{eventData->position.x, eventData->position.y, 0});
    const float distance = camera->get_farClipPlane() - camera->get_nearClipPlane();
    UI::PhysicsQueryCache& queries = UI::PhysicsQueryCache::get_Singleton();
    // An unbound query is a null function pointer, so this test has to come before the call.
    if (queries.getRayIntersectionAll == nullptr)
        return;
    script::ArrayOf<RaycastHit2D> hits = queries.getRayIntersectionAll(ray, distance, get_finalEventMask());
    // The array reference itself may be null, so the length is read only after that check.
    const int32_t n = hits.Get() != nullptr ? hits.Length() : 0;
    if (n == 0)
        return;
    const Vector3 eye = camera->get_transform()->get_position();
    for (int32_t i = 0; i < n; ++i)
    {
        const RaycastHit2D& hit = hits[i];
        auto* collider = static_cast<Component*>(hit.m_Collider);
        GameObject* go = collider != nullptr ? collider->get_gameObject() : nullptr;
        Renderer* renderer = Object::op_Implicit(go) ? go->GetComponent<Renderer>() : nullptr;
        RaycastResult result{};
        result.m_GameObject = go;
        result.module = this;
        const Vector3 point{hit.m_Point.x, hit.m_Point.y, 0};
        // The hit point lies on the plane z = 0, so the distance is measured in 3D from the
        // camera: an eye at (0, 0, -12) and a hit at (3, 4) give 13.
        result.distance = Vector3::Distance(eye, point);
        result.worldPosition = point;
        result.worldNormal = Vector3{hit.m_Normal.x, hit.m_Normal.y, 0};
        result.screenPosition = eventData->position;
        result.index = static_cast<float>(resultAppendList->get_Count());
        // A hit without a live renderer keeps layer 0 and order 0 from the value-initialised
        // record.
        if (Object::op_Implicit(renderer))
        {
            result.sortingLayer = renderer->get_sortingLayerID();
            result.sortingOrder = renderer->get_sortingOrder();
        }
        resultAppendList->Add(result);
    }
}

void RegisterPhysics2DRaycaster(script::ImageBuilder& image)
{
    image.Class<Physics2DRaycaster>("ZazavEngine.EventSystems", "Physics2DRaycaster")
        .Parent<PhysicsRaycaster>()
        .Attribute<ComponentMenuAttribute>([]() -> script::Object* {
            auto* menu = script::New<ComponentMenuAttribute>();
            menu->Construct(script::StringNew("Event/Physics 2D Raycaster"));
            return menu;
        })
        .VirtualMethod("Raycast", &Physics2DRaycaster::Raycast);
}
} // namespace ZazavEngine::EventSystems
