// The physics module's interface for other modules: its life cycle through
// the module callbacks, collider shape records, collider collection, body
// state, and the managed-collision hook.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The module is created on top of the object world and manager that PhysicsTest builds, and
// TearDown takes the two apart in the opposite order. Tests reach the module through `physics`,
// which is valid only until the module is destroyed.
class PhysicsModuleTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        CreatePhysicsModule();
        physics = GetIPhysics();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use `physics`
        // without checking it again. TearDown still runs.
        ASSERT_NE(physics, nullptr);
    }
    void TearDown() override
    {
        DestroyPhysicsModule();
        PhysicsTest::TearDown();
    }
    CapsuleCollider* Capsule(GameObject* go, float radius, float height, int direction)
    {
        CapsuleCollider* capsule = NewTestObject<CapsuleCollider>();
        // Reset comes before the setters, because it writes the defaults and would otherwise
        // overwrite the radius, height and direction asked for. The capsule joins the object only
        // once it has its final values.
        capsule->Reset();
        capsule->SetRadius(radius);
        capsule->SetHeight(height);
        capsule->SetDirection(direction);
        go->AddComponentInternal(capsule);
        return capsule;
    }
    IPhysics* physics = nullptr;
};

// Turns v by q without building a matrix; q must have unit length. With t = 2 (u x v) the result
// is v + w t + u x t. For a quarter turn about X, q = (0.7071, 0, 0, 0.7071) and v = (0, 1, 0)
// give t = (0, 0, 1.4142), and the sum (0, 1, 0) + (0, 0, 1) + (0, -1, 0) is (0, 0, 1).
Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    // v + 2 w (u x v) + 2 u x (u x v)
    const Vector3f u(q.x, q.y, q.z);
    auto cross = [](const Vector3f& a, const Vector3f& b)
    { return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); };
    const Vector3f t = cross(u, v) * 2.0f;
    return v + t * q.w + cross(u, t);
}

TEST_F(PhysicsModuleTest, TheModuleCallbacksCreateAndClearTheInterface)
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    EXPECT_TRUE(registry.initializeModule.IsRegistered(&CreatePhysicsModule));
    EXPECT_TRUE(registry.cleanupModule.IsRegistered(&DestroyPhysicsModule));
    // SetUp has already created the module, so the test starts by destroying it. From here the
    // fixture's `physics` is stale, which is why the checks below ask GetIPhysics() again.
    DestroyPhysicsModule();
    EXPECT_EQ(GetIPhysics(), nullptr);
    // Created again so that the fixture's TearDown finds a module to destroy, as after the other
    // tests.
    CreatePhysicsModule();
    EXPECT_NE(GetIPhysics(), nullptr);
    // Registering again adds nothing.
    const uint32_t count = registry.initializeModule.GetCount();
    RegisterPhysicsModuleCallbacks();
    EXPECT_EQ(registry.initializeModule.GetCount(), count);
}

TEST_F(PhysicsModuleTest, ShapeRecordsOfThePrimitiveColliders)
{
    // One record serves all the calls below, so each successful call has to overwrite what the
    // previous shape left in it.
    ColliderShapeData shape;
    // Capsule 0.5 / 3 along Z under a unit transform: Y of the record turned to Z.
    GameObject* c = MakeTestGameObject("Capsule");
    Capsule(c, 0.5f, 3, 2);
    ASSERT_TRUE(physics->GetColliderShapeData(c->QueryComponent<CapsuleCollider>(), shape));
    EXPECT_EQ(shape.kind, ColliderShapeData::kCapsule);
    // The size of a capsule record is diameter, height, diameter in the capsule's own frame: 2 x
    // 0.5 = 1 across and 3 along Y. The direction shows only in the rotation.
    EXPECT_NEAR(shape.size.x, 1, 1e-5f);
    EXPECT_NEAR(shape.size.y, 3, 1e-5f);
    EXPECT_NEAR(shape.size.z, 1, 1e-5f);
    // Turning the record's Y axis and looking at where it lands accepts any rotation that lays the
    // capsule along Z, whatever its spin about that axis.
    const Vector3f up = Rotate(shape.rotation, Vector3f(0, 1, 0));
    EXPECT_NEAR(up.z, 1, 1e-5f);
    EXPECT_EQ(shape.mesh, nullptr);

    // A box: the transformed centre and twice the world half extents.
    GameObject* b = MakeBox("Box", Vector3f(1, 2, 3), Vector3f(2, 4, 6), false);
    b->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
    BoxCollider* box = b->QueryComponent<BoxCollider>();
    // The centre is in local space and is scaled before the position is added: x = 1 + 2 x 1 = 3.
    // The size scales the same way, 2 x 2 = 4 along X, while Y keeps its 4.
    box->SetCenter(Vector3f(1, 0, 0));
    ASSERT_TRUE(physics->GetColliderShapeData(box, shape));
    EXPECT_EQ(shape.kind, ColliderShapeData::kBox);
    EXPECT_NEAR(shape.position.x, 3, 1e-5f);
    EXPECT_NEAR(shape.size.x, 4, 1e-5f);
    EXPECT_NEAR(shape.size.y, 4, 1e-5f);
    EXPECT_EQ(shape.collider, box);

    // A sphere: the diameter of its largest scale on every axis.
    GameObject* s = MakeTestGameObject("Sphere");
    // The largest scale by magnitude is the negative one, so the expected diameter of 3 needs the
    // sign dropped; a plain maximum would pick 2.
    s->GetTransform()->SetLocalScale(Vector3f(1, -3, 2));
    SphereCollider* sphere = NewTestObject<SphereCollider>();
    sphere->Reset();
    s->AddComponentInternal(sphere);
    ASSERT_TRUE(physics->GetColliderShapeData(sphere, shape));
    EXPECT_EQ(shape.kind, ColliderShapeData::kSphere);
    EXPECT_NEAR(shape.size.x, 3, 1e-5f); // radius 0.5 x 3, twice
    EXPECT_NEAR(shape.size.z, 3, 1e-5f);

    // A null component and a component that is no collider, here a rigid body, are both answered
    // with false.
    EXPECT_FALSE(physics->GetColliderShapeData(nullptr, shape));
    GameObject* d = MakeBox("Body", Vector3f(0, 0, 0), Vector3f(1, 1, 1), true);
    EXPECT_FALSE(physics->GetColliderShapeData(d->QueryComponent<Rigidbody>(), shape));
}

// Root holds Child, which holds Hidden, each with one box. Child is active but its collider is
// disabled; Hidden is inactive but its collider is enabled. Each flag therefore lets in exactly
// one more box, and Root's own always counts: 1 with neither flag, 2 with either, 3 with both.
// Hidden is still found when Child's disabled collider is left out.
TEST_F(PhysicsModuleTest, CollidersInChildrenSkipInactiveObjectsAndDisabledCollidersUnlessAsked)
{
    GameObject* root = MakeBox("Root", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject* child = MakeBox("Child", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false, root);
    GameObject* hidden = MakeBox("Hidden", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false, child);
    child->QueryComponent<BoxCollider>()->SetEnabled(false);
    hidden->Deactivate(0);
    struct Case
    {
        bool inactive, disabled;
        size_t count;
    };
    for (const Case& c : {Case{false, false, 1}, Case{false, true, 2}, Case{true, false, 2}, Case{true, true, 3}})
    {
        // A new array for each case keeps the results of one query out of the next count.
        dynamic_array<Collider*> found(kMemTempAlloc);
        physics->GetCollidersInChildren(*root, c.inactive, c.disabled, found);
        EXPECT_EQ(found.size(), c.count) << c.inactive << c.disabled;
    }
}

TEST_F(PhysicsModuleTest, BodyStateGravityAndCapsuleHeight)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 0, 0), Vector3f(1, 1, 1), true);
    Rigidbody& body = *go->QueryComponent<Rigidbody>();
    RigidbodyState in;
    in.position = Vector3f(1, 2, 3);
    // A quarter turn about Y, already of unit length, so it can be compared after the round trip
    // without normalising.
    in.rotation = Quaternionf(0, 0.70710678f, 0, 0.70710678f);
    in.velocity = Vector3f(4, 5, 6);
    in.angularVelocity = Vector3f(0, 1, 0);
    physics->SetRigidbodyState(body, in);
    RigidbodyState out;
    physics->GetRigidbodyState(body, out);
    EXPECT_NEAR(out.position.y, 2, 1e-5f);
    EXPECT_NEAR(out.rotation.y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(out.velocity.z, 6, 1e-5f);
    EXPECT_NEAR(out.angularVelocity.y, 1, 1e-5f);
    EXPECT_NEAR(physics->GetRigidbodyVelocity(body).x, 4, 1e-5f);
    EXPECT_FALSE(physics->IsRigidbodyKinematic(body));
    // The body turns kinematic only after the velocities have been read back, so those checks are
    // made on a dynamic body.
    body.SetIsKinematic(true);
    EXPECT_TRUE(physics->IsRigidbodyKinematic(body));
    m_Manager->SetGravity(Vector3f(0, -3, 0));
    EXPECT_EQ(physics->GetGravity().y, -3);
    EXPECT_EQ(physics->GetInstanceID(&body), body.GetInstanceID());
    // A null object has the instance ID 0.
    EXPECT_EQ(physics->GetInstanceID(nullptr), 0);

    CapsuleCollider* capsule = Capsule(MakeTestGameObject("Capsule"), 0.5f, 2, 1);
    physics->SetCapsuleHeight(*capsule, 4);
    EXPECT_EQ(capsule->GetHeight(), 4);
}

const Collision* g_Built = nullptr;
// Keeps the address of the record it was given and returns the address of g_Built, a non-null
// pointer that the test can tell apart from any other result.
void* RecordingBuilder(const Collision& collision)
{
    g_Built = &collision;
    return &g_Built;
}

TEST_F(PhysicsModuleTest, ACollisionIsMadeManagedByTheInstalledBuilderOnly)
{
    Collision record;
    // With no builder installed the conversion gives null.
    EXPECT_EQ(physics->ConvertCollision(record), nullptr);
    SetManagedCollisionBuilder(&RecordingBuilder);
    EXPECT_EQ(physics->ConvertCollision(record), &g_Built);
    EXPECT_EQ(g_Built, &record);
    // The builder is set through a free function and not through the fixture, so the test takes it
    // out itself before later tests run.
    SetManagedCollisionBuilder(nullptr);
    EXPECT_EQ(physics->ConvertCollision(record), nullptr);
}
} // namespace

namespace
{
// The ground height straight below (x, z), or NaN when the ray meets none.
float HeightBelow(float x, float z, physx::PxVec3* normal = nullptr)
{
    physx::PxRaycastBuffer hit;
    // The ray starts at y = 50 and is 100 long, so it finds ground between 50 and -50. A miss
    // returns NaN, which fails every EXPECT_NEAR, so a missing surface cannot pass for height 0.
    // `normal` is written only on a hit.
    if (!GetPhysicsScene()->raycast(physx::PxVec3(x, 50, z), physx::PxVec3(0, -1, 0), 100, hit) || !hit.hasBlock)
        return std::nanf("");
    if (normal != nullptr)
        *normal = hit.block.normal;
    return hit.block.position.y;
}

TEST_F(PhysicsModuleTest, AHeightFieldBecomesUpFacingCellsSplitByTheirFlagWithHolesLeftOut)
{
    // 3 x 3 samples, x along rows (2 apart), z along columns (3 apart).
    // Cell (0, 0) is a saddle: only its far corner (1, 1) is raised to 2, so
    // its centre is 0 on the default diagonal and 1 on the flagged one.
    HeightFieldSample samples[9];
    // Samples are stored row by row, so index 4 = 1 x 3 + 1 is row 1, column 1. The stored height
    // 4 becomes 2 under the geometry's height scale of 0.5.
    samples[4].height = 4;
    HeightFieldDesc desc;
    desc.rows = 3;
    desc.columns = 3;
    desc.samples = samples;
    physx::PxPhysics* sdk = GetPhysicsSDK();
    physx::PxMaterial* material = sdk->createMaterial(0.5f, 0.5f, 0);
    // Live fields are counted against this starting value, so fields made elsewhere do not disturb
    // the reference checks.
    const physx::PxU32 fieldsBefore = sdk->getNbHeightFields();

    struct Case
    {
        const char* name;
        uint8_t firstMaterial0, firstMaterial1; // cell (0, 0)
        uint8_t holeMaterial;                   // both triangles of cell (1, 1)
        float centre;                           // height at cell (0, 0)'s centre
        // A 3 x 3 grid has 2 x 2 cells of two triangles each, 8 in all; the hole removes both
        // triangles of one cell and leaves 6.
        uint32_t triangles;
        bool holed;
    } cases[] = {
        {"default diagonal", 0, 0, 0, 0.0f, 8, false},
        {"flagged diagonal", HeightFieldDesc::kTessellationFlag | 3, 3, 0, 1.0f, 8, false},
        {"hole", 0, 0, HeightFieldDesc::kHoleMaterial, 0.0f, 6, true},
    };
    // Cell (0, 1) split by its flag along (0, 1)-(1, 2): its triangle away
    // from the raised corner is flat.
    samples[1].materialIndex0 = HeightFieldDesc::kTessellationFlag;
    // Every case rewrites all four material values it varies, so nothing carries over from the
    // case before. The flag on sample 1 stays set throughout.
    for (const Case& c : cases)
    {
        samples[0].materialIndex0 = c.firstMaterial0;
        samples[0].materialIndex1 = c.firstMaterial1;
        // Sample 4 is both the raised corner and the owner of cell (1, 1). Only its materials
        // change here, so the hole leaves the height at that corner as it was.
        samples[4].materialIndex0 = c.holeMaterial;
        samples[4].materialIndex1 = c.holeMaterial;
        auto* field = static_cast<physx::PxHeightField*>(physics->CreateHeightField(desc));
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->getNbRows(), 3u) << c.name;
        // The field stores heights unscaled; the scales belong to the geometry that uses it.
        EXPECT_EQ(field->getHeight(1, 1), 4.0f) << c.name;
        EXPECT_EQ(field->getSample(0, 0).tessFlag(), c.firstMaterial0 != 0) << c.name;
        EXPECT_EQ(field->getCollisionMesh().getNbTriangles(), c.triangles) << c.name;
        physx::PxRigidStatic* actor = sdk->createRigidStatic(physx::PxTransform());
        physx::PxShape* shape =
            actor->createShape(physx::PxHeightFieldGeometry(field, 0, 0.5f, 2, 3), *material,
                               physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE);
        ASSERT_NE(shape, nullptr) << c.name;
        EXPECT_EQ(shape->getGeometryType(), physx::PxGeometryType::eHEIGHTFIELD) << c.name;
        EXPECT_EQ(shape->getGeometry().heightField().rowScale, 2.0f) << c.name;
        GetPhysicsScene()->addActor(*actor);
        physics->ReleaseHeightField(field); // the shape keeps its own reference
        EXPECT_EQ(sdk->getNbHeightFields(), fieldsBefore + 1) << c.name;

        // This is the middle of cell (0, 0), which spans 2 by 3. The default diagonal joins two
        // corners of height 0 and gives 0; the flagged one joins heights 0 and 2 and gives 1.
        EXPECT_NEAR(HeightBelow(1, 1.5f), c.centre, 1e-4f) << c.name;
        // Along the raised corner's edges the diagonal does not matter.
        EXPECT_NEAR(HeightBelow(2, 1.5f), 1.0f, 1e-4f) << c.name;
        physx::PxVec3 n;
        // In cell (0, 1) this point lies a quarter along x and five sixths along z, on the flat
        // side of the flagged diagonal. Split the other way, the surface there would stand at
        // about 0.33, so the check also proves the flag on sample 1.
        EXPECT_NEAR(HeightBelow(0.5f, 5.5f, &n), 0.0f, 1e-4f) << c.name;
        EXPECT_GT(n.y, 0.99f) << c.name;
        // A point inside cell (1, 1) but off both of its diagonals, so the ray does not run down a
        // triangle edge.
        const float hole = HeightBelow(3.2f, 4.5f);
        EXPECT_EQ(std::isnan(hole), c.holed) << c.name << " " << hole;
        // Releasing the actor drops its shape and with it the last reference to the field, so the
        // count returns to its start.
        actor->release();
        EXPECT_EQ(sdk->getNbHeightFields(), fieldsBefore) << c.name;
    }

    // Descriptions that make no field.
    HeightFieldDesc bad = desc;
    // A single row makes no cells. Each case below starts again from `desc`, so only the value it
    // changes can cause the refusal.
    bad.rows = 1;
    EXPECT_EQ(physics->CreateHeightField(bad), nullptr);
    bad = desc;
    bad.samples = nullptr;
    EXPECT_EQ(physics->CreateHeightField(bad), nullptr);
    bad = desc;
    bad.format = 2;
    EXPECT_EQ(physics->CreateHeightField(bad), nullptr);
    bad = desc;
    bad.rows = 1u << 13;
    // 8192 x 2049 = 16,785,408 samples, just above 16,777,216. The array holds only nine, so the
    // size has to be refused before any sample is read.
    bad.columns = (1u << 11) + 1; // past 2^24 samples
    EXPECT_EQ(physics->CreateHeightField(bad), nullptr);
    // A geometry of no field, or of a zero or non-finite scale, makes no shape.
    auto* field = static_cast<physx::PxHeightField*>(physics->CreateHeightField(desc));
    // The field itself is valid, so the last two shapes below can fail only because of their
    // scale.
    ASSERT_NE(field, nullptr);
    physx::PxRigidStatic* actor = sdk->createRigidStatic(physx::PxTransform());
    EXPECT_EQ(actor->createShape(physx::PxHeightFieldGeometry(nullptr, 0, 1, 1, 1), *material, 3), nullptr);
    EXPECT_EQ(actor->createShape(physx::PxHeightFieldGeometry(field, 0, 0, 1, 1), *material, 3), nullptr);
    EXPECT_EQ(actor->createShape(physx::PxHeightFieldGeometry(field, 0, 1, std::nanf(""), 1), *material, 3), nullptr);
    actor->release();
    physics->ReleaseHeightField(field);
    // One release is enough to bring the count back, which shows that the refused shapes kept no
    // reference to the field.
    EXPECT_EQ(sdk->getNbHeightFields(), fieldsBefore);
    material->release();
}
} // namespace
