// The physics raycaster through a scripted 3D query: its hits nearest
// first after what the list held, its camera's mask and depth, and nothing
// when 3D physics is absent.

#include <cmath>
#include <limits>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/UI/PhysicsQueryCache.h"
#include "engine-api/UI/PhysicsRaycaster.h"
#include "tests/engine-api/UI/Events/EventFixture.h"

using namespace event_test;
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;

namespace
{
struct Query
{
    std::vector<RaycastHit> hits;
    Ray ray{};
    float maxDistance = 0;
    int32_t mask = 0;
} g_Query;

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
    g_Query.hits = {HitOn(Add<Transform>(mid), 5), HitOn(Add<Transform>(near), 2), HitOn(Add<Transform>(far), 9)};
    auto* results = script::List<RaycastResult>::New();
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
