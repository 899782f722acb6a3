// The physics raycaster through a scripted 3D query: its hits nearest
// first after what the list held, its camera's mask and depth, and nothing
// when 3D physics is absent.

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/Renderer.h"
#include "engine-api/UI/PhysicsQueryCache.h"
#include "engine-api/UI/Physics2DRaycaster.h"
#include "engine-api/UI/PhysicsRaycaster.h"
#include "tests/engine-api/UI/Events/EventFixture.h"

using namespace event_test;
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;

namespace
{
// Both sides of the scripted query: hits is what it will return, and the other fields hold the
// arguments of its latest call.
struct Query
{
    std::vector<RaycastHit> hits;
    Ray ray{};
    float maxDistance = 0;
    int32_t mask = 0;
} g_Query;

// Records and copies, without applying the mask or distance and without sorting. Any sorting found
// in the results is therefore the raycaster's own work.
script::ArrayOf<RaycastHit> ScriptedRaycastAll(Ray ray, float maxDistance, int32_t mask)
{
    g_Query.ray = ray;
    g_Query.maxDistance = maxDistance;
    g_Query.mask = mask;
    auto out = script::ArrayOf<RaycastHit>::New(int32_t(g_Query.hits.size()));
    for (size_t i = 0; i < g_Query.hits.size(); ++i)
        out[int32_t(i)] = g_Query.hits[i];
    return out;
}

class PhysicsRaycasterTest : public EventDispatchTest
{
protected:
    void SetUp() override
    {
        EventDispatchTest::SetUp();
        // The query cache is one shared object, so the earlier callback is kept and put back in
        // TearDown; otherwise the scripted query would stay in place for later tests.
        saved = UI::PhysicsQueryCache::get_Singleton().raycast3DAll;
        UI::PhysicsQueryCache::get_Singleton().raycast3DAll = &ScriptedRaycastAll;
        g_Query = Query{};
    }
    void TearDown() override
    {
        UI::PhysicsQueryCache::get_Singleton().raycast3DAll = saved;
        EventDispatchTest::TearDown();
    }
    RaycastHit HitOn(Component* collider, float distance)
    {
        RaycastHit h{};
        h.m_Distance = distance;
        // The point lies at z = distance, which lets a test check worldPosition against distance.
        h.m_Point = Vector3{0, 0, distance};
        h.m_Normal = Vector3{0, 0, -1};
        h.m_Collider = collider;
        return h;
    }
    UI::PhysicsQueryCache::RaycastAllCallback saved = nullptr;
};
} // namespace

TEST_F(PhysicsRaycasterTest, HitsNearestFirstAfterTheListsEntries)
{
    auto* camera = Alive<Camera>();
    // Depth is cut to a whole number, 3.9 to 3, and the masks are combined by a bitwise and: 0110
    // with 0011 leaves 0010.
    g_Scene.depthOf[camera] = 3.9f;
    g_Scene.cullingMaskOf[camera] = 0b0110;
    auto* raycaster = Add<PhysicsRaycaster>(Make());
    raycaster->m_EventCamera = camera;
    raycaster->set_eventMask(LayerMask{0b0011});
    EXPECT_EQ(raycaster->get_finalEventMask(), 0b0010);
    EXPECT_EQ(raycaster->get_depth(), 3);
    g_Scene.depthOf[camera] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(raycaster->get_depth(), 0); // no undefined conversion

    GameObject* far = Make();
    GameObject* near = Make();
    GameObject* mid = Make();
    // Scripted at 5, 2 and 9, so it takes sorting to get near, mid, far. The transforms stand for
    // colliders; Add links each to its game object, which is what the result must name.
    g_Query.hits = {HitOn(Add<Transform>(mid), 5), HitOn(Add<Transform>(near), 2), HitOn(Add<Transform>(far), 9)};
    auto* results = script::List<RaycastResult>::New();
    // An entry that was there before: Raycast must leave it in place and number its own hits from
    // 1.
    results->Add(RaycastResult{});
    PointerEventData* pointer = Pointer();
    pointer->position = Vector2{10, 20};
    raycaster->Raycast(pointer, results);
    EXPECT_EQ(g_Query.ray.m_Origin.x, 10.0f);
    EXPECT_EQ(g_Query.ray.m_Origin.y, 20.0f);
    EXPECT_EQ(g_Query.maxDistance, 100.0f); // far minus near
    EXPECT_EQ(g_Query.mask, 0b0010);
    ASSERT_EQ(results->get_Count(), 4);
    GameObject* expected[] = {near, mid, far};
    for (int32_t i = 0; i < 3; ++i)
    {
        const RaycastResult& r = results->get_Item(i + 1);
        EXPECT_EQ(r.m_GameObject, expected[i]);
        EXPECT_EQ(r.index, float(i + 1));
        EXPECT_EQ(r.module, raycaster);
        EXPECT_EQ(r.screenPosition.x, 10.0f);
        EXPECT_EQ(r.worldPosition.z, r.distance);
        EXPECT_EQ(r.depth, 0);
    }

    // Without 3D physics: nothing, no error.
    UI::PhysicsQueryCache::get_Singleton().raycast3DAll = nullptr;
    results->Clear();
    raycaster->Raycast(pointer, results);
    EXPECT_EQ(results->get_Count(), 0);
}

namespace
{
// The component lookups, the main camera, transform positions and the
// renderers' sorting, answered from the fake scene.
struct Scene2D
{
    Camera* main = nullptr;
    std::map<script::Object*, Vector3> positionOf;
    // Keyed by renderer; one without an entry reads as layer 0, order 0.
    std::map<script::Object*, std::pair<int32_t, int32_t>> sortingOf; // layer id, order
    std::vector<RaycastHit2D> hits;
    int32_t mask = 0;
} g_2D;

// The caller passes the address one pointer past the slot for the result, so the answer is written
// just before it. The first component that is of the type or derived from it wins; with no match
// null is written, so the slot does not keep an old value.
void LookUp(script::Object* go, script::Object* type, void* oneFurther)
{
    script::Object* found = nullptr;
    script::Class* klass = script::ClassFromSystemType(type);
    for (Component* c : g_Scene.components[go])
        if (script::ObjectIsInstance(c, klass))
        {
            found = c;
            break;
        }
    std::memcpy(static_cast<char*>(oneFurther) - sizeof(void*), &found, sizeof(void*));
}
// The return value carries nothing here: the component goes back through the slot that LookUp
// writes.
script::Object* GameObjectLookUp(script::Object* go, script::Object* type, void* oneFurther)
{
    LookUp(go, type, oneFurther);
    return nullptr;
}
script::Object* ComponentLookUp(script::Object* c, script::Object* type, void* oneFurther)
{
    LookUp(g_Scene.gameObjectOf[c], type, oneFurther);
    return nullptr;
}
void ResolveNothing(script::Object*, void*) {}
// Looks up the component itself and not its game object, so a component needs its own entry in
// transformOf, as PlacedCamera adds.
script::Object* ComponentTransform(script::Object* c)
{
    return g_Scene.transformOf[c];
}
Camera* MainCamera()
{
    return g_2D.main;
}
void PositionOf(script::Object* t, Vector3* out)
{
    *out = g_2D.positionOf[t];
}
int32_t SortingLayerOf(script::Object* r)
{
    return g_2D.sortingOf[r].first;
}
int32_t SortingOrderOf(script::Object* r)
{
    return g_2D.sortingOf[r].second;
}
// Keeps just the mask and hands the hits back as scripted, so a test can tell whether the
// raycaster reorders them.
script::ArrayOf<RaycastHit2D> ScriptedIntersectionAll(Ray, float, int32_t mask)
{
    g_2D.mask = mask;
    auto out = script::ArrayOf<RaycastHit2D>::New(int32_t(g_2D.hits.size()));
    for (size_t i = 0; i < g_2D.hits.size(); ++i)
        out[int32_t(i)] = g_2D.hits[i];
    return out;
}

// Builds on the 3D fixture, so both queries are scripted and both are restored, this one first.
class Physics2DRaycasterTest : public PhysicsRaycasterTest
{
protected:
    void SetUp() override
    {
        PhysicsRaycasterTest::SetUp();
        g_2D = Scene2D{};
        script::AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath", &GameObjectLookUp);
        script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &ComponentLookUp);
        script::AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType", &ResolveNothing);
        script::AddInternalCall("ZazavEngine.Camera::get_main", &MainCamera);
        script::AddInternalCall("ZazavEngine.Component::get_transform", &ComponentTransform);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_position", &PositionOf);
        script::AddInternalCall("ZazavEngine.Renderer::get_sortingLayerID", &SortingLayerOf);
        script::AddInternalCall("ZazavEngine.Renderer::get_sortingOrder", &SortingOrderOf);
        saved2D = UI::PhysicsQueryCache::get_Singleton().getRayIntersectionAll;
        UI::PhysicsQueryCache::get_Singleton().getRayIntersectionAll = &ScriptedIntersectionAll;
    }
    void TearDown() override
    {
        UI::PhysicsQueryCache::get_Singleton().getRayIntersectionAll = saved2D;
        PhysicsRaycasterTest::TearDown();
    }
    // A camera on an object of its own at the given position.
    Camera* PlacedCamera(Vector3 at)
    {
        GameObject* go = Make();
        auto* camera = Add<Camera>(go);
        // The position belongs to the transform. The camera gets a transformOf entry of its own
        // because ComponentTransform is asked with the camera, not its game object.
        g_2D.positionOf[g_Scene.transformOf[go]] = at;
        g_Scene.transformOf[camera] = g_Scene.transformOf[go];
        return camera;
    }
    // Hides the 3D helper of the same name. No distance is set, so a distance in the results has
    // to come from the camera and the point.
    RaycastHit2D HitOn(Component* collider, Vector2 point)
    {
        RaycastHit2D h{};
        h.m_Point = point;
        h.m_Normal = Vector2{0, 1};
        h.m_Collider = collider;
        return h;
    }
    UI::PhysicsQueryCache::GetRayIntersectionAllCallback saved2D = nullptr;
};
} // namespace

TEST_F(Physics2DRaycasterTest, TheCameraComesFromTheObjectElseTheMainOne)
{
    // No camera anywhere: nothing, and the documented stand-ins.
    auto* raycaster = Add<Physics2DRaycaster>(Make());
    EXPECT_EQ(raycaster->get_eventCamera(), nullptr);
    EXPECT_EQ(raycaster->get_depth(), 16777215);
    // -1 has all bits set: without a camera no layer is masked out.
    EXPECT_EQ(raycaster->get_finalEventMask(), -1);
    GameObject* target = Make();
    // A hit is waiting, so the empty result comes from the missing camera.
    g_2D.hits = {HitOn(Add<Transform>(target), Vector2{1, 2})};
    auto* results = script::List<RaycastResult>::New();
    raycaster->Raycast(Pointer(), results);
    EXPECT_EQ(results->get_Count(), 0);

    // The main camera stands in; a camera on the object wins over it.
    g_2D.main = PlacedCamera(Vector3{0, 0, -10});
    // The same raycaster that found none above finds it now, so the failed lookup was not kept.
    EXPECT_EQ(raycaster->get_eventCamera(), g_2D.main);
    GameObject* own = Make();
    auto* onOwn = Add<Physics2DRaycaster>(own);
    // Added after the raycaster and with a main camera present: the lookup happens on request and
    // prefers the object's own camera.
    auto* ownCamera = Add<Camera>(own);
    EXPECT_EQ(onOwn->get_eventCamera(), ownCamera);
}

TEST_F(Physics2DRaycasterTest, HitsKeepTheQuerysOrderAndTheirRenderersSorting)
{
    Camera* camera = PlacedCamera(Vector3{0, 0, -10});
    // 1100 and 0110 leave 0100, the mask the query must receive.
    g_Scene.cullingMaskOf[camera] = 0b1100;
    auto* raycaster = Add<Physics2DRaycaster>(Make());
    raycaster->m_EventCamera = camera;
    raycaster->set_eventMask(LayerMask{0b0110});
    GameObject* drawn = Make();
    auto* renderer = Add<Renderer>(drawn);
    g_2D.sortingOf[renderer] = {7, 3};
    // Without a renderer the result's layer and order stay 0, while drawn passes on 7 and 3.
    GameObject* bare = Make();
    // Far before near: the 2D query's order stands.
    g_2D.hits = {HitOn(Add<Transform>(bare), Vector2{6, 8}), HitOn(Add<Transform>(drawn), Vector2{0, 0})};
    auto* results = script::List<RaycastResult>::New();
    results->Add(RaycastResult{});
    PointerEventData* pointer = Pointer();
    pointer->position = Vector2{4, 5};
    raycaster->Raycast(pointer, results);
    EXPECT_EQ(g_2D.mask, 0b0100);
    ASSERT_EQ(results->get_Count(), 3);
    const RaycastResult& first = results->get_Item(1);
    EXPECT_EQ(first.m_GameObject, bare);
    EXPECT_FLOAT_EQ(first.distance, std::sqrt(36.0f + 64.0f + 100.0f)); // from the camera to (6, 8, 0)
    EXPECT_EQ(first.sortingLayer, 0);
    EXPECT_EQ(first.sortingOrder, 0);
    EXPECT_EQ(first.index, 1.0f);
    // The 2D normal (0, 1) keeps its y and gains a z of 0.
    EXPECT_EQ(first.worldNormal.y, 1.0f);
    EXPECT_EQ(first.worldNormal.z, 0.0f);
    const RaycastResult& second = results->get_Item(2);
    EXPECT_EQ(second.m_GameObject, drawn);
    EXPECT_FLOAT_EQ(second.distance, 10.0f);
    EXPECT_EQ(second.sortingLayer, 7);
    EXPECT_EQ(second.sortingOrder, 3);
    EXPECT_EQ(second.index, 2.0f);
    EXPECT_EQ(second.depth, 0);
    EXPECT_EQ(second.screenPosition.x, 4.0f);

    // Without 2D physics: nothing, no error.
    UI::PhysicsQueryCache::get_Singleton().getRayIntersectionAll = nullptr;
    results->Clear();
    raycaster->Raycast(pointer, results);
    EXPECT_EQ(results->get_Count(), 0);
}
