// Components added from code fit the renderer's bounds (colliders, the
// character controller, a joint's anchor) and a mesh collider takes the
// MeshFilter's mesh, through the queries the renderers' side installs.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRendererQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
// What the fake queries report for one game object. A mesh of 0 stands for no mesh, the same
// answer an object without an entry gets.
struct FakeRenderer
{
    AABB bounds;
    bool staticBatch = false;
    int32_t mesh = 0;
};
// Shared at namespace scope because the query lambdas capture nothing. The keys are object
// addresses, so entries must not outlive the objects of their test.
std::map<const GameObject*, FakeRenderer> g_Renderers;

class RendererFitTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        PhysicsRendererQueries q;
        // An object without an entry has no renderer: the query returns false and leaves `out`
        // untouched.
        q.rendererLocalBounds = [](GameObject& go, AABB& out) {
            auto it = g_Renderers.find(&go);
            if (it == g_Renderers.end())
                return false;
            out = it->second.bounds;
            return true;
        };
        q.rendererDrawsStaticBatch = [](GameObject& go) {
            auto it = g_Renderers.find(&go);
            return it != g_Renderers.end() && it->second.staticBatch;
        };
        q.meshFilterMesh = [](GameObject& go) {
            auto it = g_Renderers.find(&go);
            return it != g_Renderers.end() ? it->second.mesh : 0;
        };
        SetPhysicsRendererQueries(q);
    }
    void TearDown() override
    {
        // Empty queries replace the fakes before the map is cleared and the world ends, so nothing
        // set up here reaches other fixtures.
        SetPhysicsRendererQueries(PhysicsRendererQueries());
        g_Renderers.clear();
        PhysicsTest::TearDown();
    }
    // Registers bounds only. A test that wants a static batch or a mesh sets it on the entry
    // before adding the component, because the fit reads it during the add.
    GameObject* Drawn(const char* name, const AABB& bounds)
    {
        GameObject* go = MakeTestGameObject(name);
        g_Renderers[go].bounds = bounds;
        return go;
    }
    // Goes through the engine's own path for adding a component by type ID. NewTestObject with
    // AddComponentInternal, as MakeBox uses, leaves the defaults to an explicit Reset.
    template <class T> T* Add(GameObject* go)
    {
        return static_cast<T*>(AddComponentUnchecked(*go, TypeOf<T>()->persistentId));
    }
};

// Centre and half extents: the box runs from (-0.5, -1, -0.75) to (1.5, 3, 0.25). The centre is
// off the origin and the extents all differ, so a swapped axis or a forgotten centre shows.
const AABB kBounds(Vector3f(0.5f, 1, -0.25f), Vector3f(1, 2, 0.5f));

TEST_F(RendererFitTest, PrimitiveCollidersFitTheRendererBoundsOrTakeTheirDefaults)
{
    GameObject* drawn = Drawn("Drawn", kBounds);
    BoxCollider* box = Add<BoxCollider>(drawn);
    // Twice the half extents (1, 2, 0.5).
    EXPECT_EQ(box->GetSize(), Vector3f(2, 4, 1));
    EXPECT_EQ(box->GetCenter(), kBounds.center);
    SphereCollider* sphere = Add<SphereCollider>(Drawn("Sphere", kBounds));
    // The sphere takes the largest half extent, 2 along Y.
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 2);
    EXPECT_EQ(sphere->GetCenter(), kBounds.center);
    CapsuleCollider* capsule = Add<CapsuleCollider>(Drawn("Capsule", kBounds));
    // The capsule stands along Y: its radius is the larger of the X and Z half extents, max(1,
    // 0.5) = 1, and its height is 2 x 2 = 4.
    EXPECT_FLOAT_EQ(capsule->GetRadius(), 1);
    EXPECT_FLOAT_EQ(capsule->GetHeight(), 4);
    EXPECT_EQ(capsule->GetCenter(), kBounds.center);
    EXPECT_EQ(capsule->GetDirection(), 1);

    // No renderer, or bounds of zero extents: the plain defaults.
    GameObject* bare = MakeTestGameObject("Bare");
    // The centre is away from the origin on purpose: the collider's centre must still come out as
    // zero, so flat bounds are ignored as a whole.
    GameObject* flat = Drawn("Flat", AABB(Vector3f(3, 3, 3), Vector3f(0, 0, 0)));
    for (GameObject* go : {bare, flat})
    {
        BoxCollider* b = Add<BoxCollider>(go);
        EXPECT_EQ(b->GetSize(), Vector3f(1, 1, 1));
        EXPECT_EQ(b->GetCenter(), Vector3f(0, 0, 0));
    }
    CapsuleCollider* plain = Add<CapsuleCollider>(MakeTestGameObject("Plain capsule"));
    EXPECT_FLOAT_EQ(plain->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(plain->GetHeight(), 1);
}

TEST_F(RendererFitTest, ABoxOnAStaticBatchQueuesTheWarningOnce)
{
    GameObject* go = Drawn("Batched", kBounds);
    g_Renderers[go].staticBatch = true;
    LogCapture log;
    // Reports are counted from here, so any that were already waiting do not matter.
    const size_t before = m_Manager->GetDeferredReportCount();
    // The fit's setters give the active object's box its shape: it warns,
    // and a second fit unlinks the report before it tests again.
    BoxCollider* box = Add<BoxCollider>(go);
    EXPECT_EQ(m_Manager->GetDeferredReportCount(), before + 1);
    box->SmartReset();
    EXPECT_EQ(m_Manager->GetDeferredReportCount(), before + 1);
    // The queued report reaches the log during the step. Two fits came before it, yet the text
    // must appear once.
    Step();
    EXPECT_EQ(log.Count("BoxColliders created at Runtime does not work well with Statically Combined meshes.\n"
                        "Statically Combined meshes cannot be expected to have the same size as the original Mesh.\n"
                        "Please either add the BoxColliders in the Editor or avoid setting the GameObject to Static. "
                        "Scene hierarchy path \"Batched\""),
              1u);
    g_Renderers[go].staticBatch = false;
    // With the batch flag gone, the new fit queues nothing and the count is back at its start.
    box->SmartReset();
    EXPECT_EQ(m_Manager->GetDeferredReportCount(), before);
}

TEST_F(RendererFitTest, TheControllerAndAJointsAnchorFollowTheTopOfTheBounds)
{
    // With kBounds the radius is max(0.5 + 1, -0.25 + 0.5) = 1.5 and the height is 2 x (1 + 2) =
    // 6.
    CharacterController* controller = Add<CharacterController>(Drawn("Walker", kBounds));
    // radius = max(c.x + e.x, c.z + e.z), height = 2 (c.y + e.y)
    EXPECT_FLOAT_EQ(controller->GetRadius(), 1.5f);
    EXPECT_FLOAT_EQ(controller->GetHeight(), 6);
    CharacterController* plain = Add<CharacterController>(MakeTestGameObject("Plain walker"));
    EXPECT_FLOAT_EQ(plain->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(plain->GetHeight(), 2);

    GameObject* hanging = Drawn("Hanging", kBounds);
    // Both hinges get a body first, so the renderer's bounds are the only difference between the
    // two objects.
    Add<Rigidbody>(hanging);
    Zazav::HingeJoint* hinge = Add<Zazav::HingeJoint>(hanging);
    // The anchor takes only the top of the bounds, y = 1 + 2 = 3; the centre's x and z are not
    // carried over.
    EXPECT_EQ(hinge->GetAnchor(), Vector3f(0, 3, 0));
    GameObject* bareBody = MakeTestGameObject("Bare body");
    Add<Rigidbody>(bareBody);
    EXPECT_EQ(Add<Zazav::HingeJoint>(bareBody)->GetAnchor(), Vector3f(0, 0, 0));
}

TEST_F(RendererFitTest, AMeshColliderTakesTheFilterMeshUnlessItHasOne)
{
    GameObject* go = Drawn("Filtered", kBounds);
    g_Renderers[go].mesh = 4242;
    MeshCollider* collider = Add<MeshCollider>(go);
    EXPECT_EQ(collider->GetMesh(), 4242);
    collider->SetMesh(77);
    // The filter's mesh changes after the collider got its own, so a Reset that asked the filter
    // again would give 4343 and not 77.
    g_Renderers[go].mesh = 4343;
    collider->Reset();
    EXPECT_EQ(collider->GetMesh(), 77);
    // Without an entry the filter query answers 0, and the collider is left with no mesh.
    EXPECT_EQ(Add<MeshCollider>(MakeTestGameObject("Unfiltered"))->GetMesh(), 0);
}
} // namespace
