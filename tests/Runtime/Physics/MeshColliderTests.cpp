// Mesh colliders over the kit stand-in: shared and private kit meshes by the
// transform's scale, the refusals of concave shapes (non-kinematic body,
// trigger), rays meeting the source triangle, bodies resting on meshes, and
// no kit mesh left behind.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using namespace physx;
// Passed as the ray and sweep length, so no hit is lost to a distance limit.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a fresh object world, physics manager and physics module around each test, and gives the
// tests small builders for meshes, colliders and bodies. Tests attach components first and then
// either read the kit shape directly, query the scene, or advance it with Step. TearDown counts
// the kit's remaining meshes, so every test also checks for leaks.
class MeshColliderTest : public testing::Test
{
protected:
    // The order matters: the scoped device comes first, classes are registered between the Begin
    // and Finish calls, and the manager sits in its slot and has had AfterLoad run before the
    // physics module is created.
    void SetUp() override
    {
        m_Scope = new ScopedTestGfxDevice(device);
        // TearDown does not destroy the queue, so a later test in the same process finds it
        // already there and reuses it.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterPhysicsModuleClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        CreatePhysicsModule();
    }
    // Objects go first, while the kit is still alive to release their shapes. The mesh counts are
    // read next, because they need the SDK that DestroyPhysicsModule follows up on. The device
    // scope, created first, is deleted last.
    void TearDown() override
    {
        {
            // Swallows whatever the destruction logs; the inner block ends the capture before the
            // leak checks run.
            LogCapture quiet;
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        // Every kit mesh went with its meshes and shapes.
        EXPECT_EQ(GetPhysicsSDK() != nullptr ? GetPhysicsSDK()->getNbTriangleMeshes() : 0u, 0u);
        EXPECT_EQ(GetPhysicsSDK() != nullptr ? GetPhysicsSDK()->getNbConvexMeshes() : 0u, 0u);
        DestroyPhysicsModule();
        ClearManagerContext();
        EndTestObjectWorld();
        delete m_Scope;
    }

    // A unit cube, or a ground plane of two triangles.
    Mesh* Cube()
    {
        std::vector<Vector3f> v;
        // Bits 0, 1 and 2 of i pick the sign of x, y and z, so i = 5 gives (0.5, -0.5, 0.5). The
        // index list below and the vertex 0 checks in the tests depend on this numbering, in which
        // vertex 0 is (-0.5, -0.5, -0.5).
        for (int i = 0; i < 8; ++i)
            v.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        const std::vector<int32_t> t = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        return MakeMesh(v, t);
    }
    // The triangles share the edge from vertex 1 to vertex 2, which is the line x + z = 0. The
    // winding makes both normals point to +y: for (0, 2, 1) the edges run along +z and then +x,
    // and their cross product is +y.
    Mesh* Plane(float half)
    {
        // Two triangles facing up: (0, 2, 1) and (1, 2, 3).
        return MakeMesh({{-half, 0, -half}, {half, 0, -half}, {-half, 0, half}, {half, 0, half}}, {0, 2, 1, 1, 2, 3});
    }
    Mesh* MakeMesh(const std::vector<Vector3f>& v, const std::vector<int32_t>& t)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        // The name is part of the expected text in the refused concave collider's log message.
        mesh->SetName("Ground mesh");
        EXPECT_TRUE(mesh->SetVertices(v.data(), uint32_t(v.size())));
        EXPECT_TRUE(mesh->SetIndicesFromInt32(t.data(), uint32_t(t.size()), 0, kMeshTopologyTriangles, true));
        return mesh;
    }
    // The convex flag is set before the mesh, so the first shape is built in the right form. The
    // mesh is assigned last, by instance ID, once the collider is on its object. A Rigidbody or a
    // scale that should affect that first shape has to be in place before this call.
    MeshCollider* AddMeshCollider(GameObject* go, Mesh* mesh, bool convex)
    {
        MeshCollider* c = NewTestObject<MeshCollider>();
        c->Reset();
        c->SetConvex(convex);
        go->AddComponentInternal(c);
        c->SetMesh(mesh->GetInstanceID());
        return c;
    }
    // Tests count on Reset leaving the body non-kinematic.
    Rigidbody* AddBody(GameObject* go)
    {
        Rigidbody* body = NewTestObject<Rigidbody>();
        body->Reset();
        go->AddComponentInternal(body);
        return body;
    }
    void Step(int n)
    {
        for (int i = 0; i < n; ++i)
            manager->SimulateFixedStep();
    }

    // Held by value, so it outlives m_Scope, which TearDown deletes before the fixture's members
    // are destroyed.
    RecordingGfxDevice device;
    ScopedTestGfxDevice* m_Scope = nullptr;
    PhysicsManager* manager = nullptr;
};

// A scale the kit can apply itself keeps the mesh's one cooked copy and goes into the geometry's
// scale. A mirrored, non-uniform scale such as (2, -3, 4) is baked into private vertices instead,
// leaving the geometry scale at 1 and the normals flipped.
TEST_F(MeshColliderTest, TheScaleDecidesBetweenTheSharedMeshAndAPrivateOne)
{
    Mesh* mesh = Cube();
    struct Case
    {
        Vector3f scale;
        bool shared;
        Vector3f kitScale;
        bool flipped;
    };
    const Case cases[] = {
        {{2, 3, 4}, true, {2, 3, 4}, false},
        {{2, -3, 4}, false, {1, 1, 1}, true},
        {{2, 2, 2}, true, {2, 2, 2}, false},
        {{-2, -2, -2}, true, {-2, -2, -2}, false}, // uniform, even negative
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeTestGameObject("Mesh");
        // Set before the collider exists, so the shape is created for this scale and not rescaled
        // afterwards.
        go->GetTransform()->SetLocalScale(c.scale);
        MeshCollider* collider = AddMeshCollider(go, mesh, false);
        PxTriangleMeshGeometry g;
        // The y scales 3, -3, 2 and -2 differ, so printing y is enough to tell which case failed.
        ASSERT_NE(collider->GetShape(), nullptr) << c.scale.y;
        ASSERT_TRUE(collider->GetShape()->getTriangleMeshGeometry(g));
        EXPECT_EQ(collider->UsesSharedMesh(), c.shared) << c.scale.y;
        EXPECT_EQ(g.triangleMesh == mesh->GetCookedTriangleMesh(), c.shared) << c.scale.y;
        EXPECT_EQ(g.scale.scale.x, c.kitScale.x) << c.scale.y;
        EXPECT_EQ(g.scale.scale.y, c.kitScale.y) << c.scale.y;
        EXPECT_EQ(g.triangleMesh->getFlipsNormals(), c.flipped) << c.scale.y;
        if (!c.shared)
        {
            EXPECT_EQ(g.triangleMesh->getVertices()[0].y, 1.5f); // -0.5 x -3, baked in
        }
        // The mesh stays for the next case; just the object and its collider go.
        DestroyTestHierarchy(*go);
    }
}

// While refused, the collider has no shape but stays counted as a dependent of the body, which
// lets a later kinematic switch create the shape or take it away.
TEST_F(MeshColliderTest, AConcaveColliderRefusesANonKinematicBodyUntilItTurnsKinematic)
{
    GameObject* go = MakeTestGameObject("Body");
    Rigidbody* body = AddBody(go);
    LogCapture log;
    MeshCollider* collider = AddMeshCollider(go, Cube(), false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(body->GetDependentMeshColliderCount(), 1u);
    EXPECT_TRUE(log.Entries().empty()); // deferred to the step
    // Two steps and a single expected entry: the complaint is raised once, not repeated every
    // step.
    Step(2);
    const std::string text =
        "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Zazav 5.\nIf you want to use "
        "a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
    ASSERT_EQ(log.Entries().size(), 1u);
    // rfind with position 0 matches at the start alone, so this is a prefix test; the mesh name
    // comes later in the message.
    EXPECT_EQ(log.Entries()[0].message.rfind(text, 0), 0u) << log.Entries()[0].message;
    EXPECT_NE(log.Entries()[0].message.find("Mesh name \"Ground mesh\""), std::string::npos);

    body->SetIsKinematic(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getActor(), static_cast<PxRigidActor*>(body->GetActor()));
    body->SetIsKinematic(false);
    EXPECT_EQ(collider->GetShape(), nullptr);

    // A convex one lives on any body.
    GameObject* other = MakeTestGameObject("Convex body");
    AddBody(other);
    EXPECT_NE(AddMeshCollider(other, Cube(), true)->GetShape(), nullptr);
}

// The rule holds from both sides. A concave collider refuses to become a trigger, and a convex
// trigger refuses to become concave; each refusal keeps the old value and logs once, giving the
// two messages counted at the end.
TEST_F(MeshColliderTest, ConcaveCollidersAreNeverTriggers)
{
    GameObject* go = MakeTestGameObject("Mesh");
    MeshCollider* collider = AddMeshCollider(go, Cube(), false);
    LogCapture log;
    collider->SetIsTrigger(true);
    EXPECT_FALSE(collider->GetIsTrigger());
    collider->SetConvex(true);
    collider->SetIsTrigger(true);
    EXPECT_TRUE(collider->GetIsTrigger());
    collider->SetConvex(false);
    EXPECT_TRUE(collider->GetConvex());
    EXPECT_EQ(log.Count("Triggers on concave MeshColliders are not supported"), 2u);
}

TEST_F(MeshColliderTest, RaysMeetTheSourceTriangleAndTheHull)
{
    GameObject* ground = MakeTestGameObject("Ground");
    AddMeshCollider(ground, Plane(5), false);
    RaycastHit hit;
    // (1, 2, 3) covers x + z > 0.
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(2, 5, 1), Vector3f(0, -1, 0), hit, -1, 0, kInf));
    EXPECT_EQ(hit.m_FaceIndex, 1);
    EXPECT_NEAR(hit.m_Distance, 5, 1e-4f);
    EXPECT_NEAR(hit.m_Normal.y, 1, 1e-5f);
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(-2, 5, -1), Vector3f(0, -1, 0), hit, -1, 0, kInf));
    EXPECT_EQ(hit.m_FaceIndex, 0);
    // From below, the ground's back faces let the ray through.
    EXPECT_FALSE(PhysicsQuery::Raycast(Vector3f(0, -5, 0.5f), Vector3f(0, 1, 0), hit, -1, 0, kInf));

    GameObject* hull = MakeTestGameObject("Hull");
    // Well outside the ground's 5 unit half size, so casts at x = 20 can meet the hull alone.
    hull->GetTransform()->SetPosition(Vector3f(20, 0, 0));
    hull->GetTransform()->SetLocalScale(Vector3f(1, 2, 1));
    AddMeshCollider(hull, Cube(), true);
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(20, 5, 0), Vector3f(0, -1, 0), hit, -1, 0, kInf));
    EXPECT_NEAR(hit.m_Point.y, 1.0f, 1e-4f); // the scaled hull's top
    // A hull has no source triangle to report, hence -1.
    EXPECT_EQ(hit.m_FaceIndex, -1);
    // A sphere swept onto the hull by the kit's GJK.
    ASSERT_TRUE(PhysicsQuery::CapsuleCast(Vector3f(20, 5, 0), Vector3f(20, 5, 0), 0.25f, Vector3f(0, -1, 0), hit, kInf,
                                          -1, 0));
    // The sweep starts at y = 5 and stops when the sphere's underside touches the top at y = 1: 5
    // - 0.25 - 1 = 3.75. Both capsule ends are the same point, which makes it a sphere.
    EXPECT_NEAR(hit.m_Distance, 3.75f, 1e-3f);
}

TEST_F(MeshColliderTest, BodiesComeToRestOnMeshes)
{
    GameObject* ground = MakeTestGameObject("Ground");
    AddMeshCollider(ground, Plane(10), false);
    // A box onto the triangles, a hull onto a box.
    GameObject* box = MakeTestGameObject("Box");
    box->GetTransform()->SetPosition(Vector3f(0, 2, 0));
    AddBody(box);
    BoxCollider* shape = NewTestObject<BoxCollider>();
    shape->Reset();
    box->AddComponentInternal(shape);
    GameObject* hull = MakeTestGameObject("Hull");
    // Four units to the side of the box but still over the ground, so the two bodies fall and
    // settle independently.
    hull->GetTransform()->SetPosition(Vector3f(4, 3, 0));
    Rigidbody* hullBody = AddBody(hull);
    AddMeshCollider(hull, Cube(), true);
    EXPECT_GT(hullBody->GetMass(), 0);
    Step(150);
    // Both shapes reach 0.5 below their centre, so at rest on y = 0 the centre sits at 0.5, give
    // or take contact tolerance.
    EXPECT_NEAR(box->GetTransform()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(hull->GetTransform()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_LT(std::fabs(hullBody->GetVelocity().y), 0.05f);
}

TEST_F(MeshColliderTest, TheModuleDescribesMeshCollidersAndInflationRebuildsOnlyForANewSkin)
{
    IPhysics* physics = GetIPhysics();
    ColliderShapeData shape;
    GameObject* empty = MakeTestGameObject("No mesh");
    MeshCollider* none = NewTestObject<MeshCollider>();
    none->Reset();
    empty->AddComponentInternal(none);
    // A collider with no mesh assigned has nothing to describe, so the query reports failure.
    EXPECT_FALSE(physics->GetColliderShapeData(none, shape));

    Mesh* mesh = Cube();
    GameObject* go = MakeTestGameObject("Mesh");
    go->GetTransform()->SetLocalScale(Vector3f(2, 3, 4));
    MeshCollider* collider = AddMeshCollider(go, mesh, true);
    ASSERT_TRUE(physics->GetColliderShapeData(collider, shape));
    EXPECT_EQ(shape.kind, ColliderShapeData::kMesh);
    EXPECT_EQ(shape.mesh, mesh);
    EXPECT_EQ(shape.size.z, 4);
    EXPECT_EQ(physics->GetMeshColliderMeshID(*collider), mesh->GetInstanceID());

    // Inflated hulls are private; the same skin width again keeps the shape.
    collider->SetInflateMesh(true);
    collider->SetSkinWidth(0.05f);
    PxShape* inflated = collider->GetShape();
    ASSERT_NE(inflated, nullptr);
    EXPECT_FALSE(collider->UsesSharedMesh());
    collider->SetSkinWidth(0.05f);
    EXPECT_EQ(collider->GetShape(), inflated);
    PxConvexMeshGeometry g;
    ASSERT_TRUE(collider->GetShape()->getConvexMeshGeometry(g));
    // Vertex 0 may lie on either side in z, so its magnitude is compared: 0.5 x 4 = 2, plus the
    // 0.05 skin.
    EXPECT_NEAR(std::fabs(g.convexMesh->getVertices()[0].z), 2.05f, 1e-4f); // 0.5 x 4, pushed out by the skin
}
// The collider starts at scale 1 on the shared mesh, then gets a mirrored scale that needs baking.
// Baking has to read the vertices, so it fails, logs both messages and leaves the previous shape
// in place.
TEST_F(MeshColliderTest, UnreadableMeshesCannotTakeABakedScaleAndADeletedMeshTakesTheShape)
{
    Mesh* mesh = Cube();
    mesh->SetIsReadable(false);
    GameObject* go = MakeTestGameObject("Mesh");
    MeshCollider* collider = AddMeshCollider(go, mesh, false);
    PxShape* shared = collider->GetShape();
    ASSERT_NE(shared, nullptr); // the shared mesh needs no readable copy
    LogCapture log;
    go->GetTransform()->SetLocalScale(Vector3f(2, -3, 4));
    EXPECT_EQ(log.Count("This MeshCollider requires the mesh to be marked as readable in order to be usable with the "
                        "given transform."),
              1u);
    EXPECT_EQ(log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u);
    EXPECT_EQ(collider->GetShape(), shared);

    // The same mesh again rebuilds nothing; after a change it does.
    go->GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    // Fetched after the scale change, since that change may itself have replaced the shape.
    PxShape* before = collider->GetShape();
    collider->SetMesh(mesh->GetInstanceID());
    EXPECT_EQ(collider->GetShape(), before);
    // Clears the way for the next SetMesh to rebuild although the instance ID is unchanged.
    collider->MarkMeshModified();
    collider->SetMesh(mesh->GetInstanceID());
    EXPECT_NE(collider->GetShape(), nullptr);

    // The mesh going away releases the shape.
    DestroySingleObject(mesh);
    EXPECT_EQ(collider->GetShape(), nullptr);
}
} // namespace
