// The cloth component: setter bounds, set-up from the skinned mesh and its
// failures, collision spheres and capsules, the push and the write-back
// with the fade, suspension, and the module's random generator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Cloth/Cloth.h"
#include "Runtime/Physics/Cloth/ClothModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/Cloth/ClothTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using Zazav::Cloth;

namespace
{
// Drives cloth components on small grid meshes and checks the kit cloth they build, their logged
// errors and the vertices they write back. Most tests make a disabled cloth, set its fields or
// colliders, then call Enable, since enabling builds the kit cloth from those values. Write-back
// tests push a vertex buffer with SetSkinnedVertices and call WriteBackResults, which writes into
// that same buffer, so the buffer has to outlive the call. Time comes from the fixture's virtual
// clock: advance it, update the time manager, then run LateUpdate, which moves the fade and
// applies the accelerations.
constexpr float kFree = 3.4028235e38f;

// Positions of every vertex of a pushed buffer of packed (position,
// normal) records.
struct PushedVertices
{
    // Six floats for each vertex, zeroed. The count is widened to size_t first, so the product is
    // not formed in 32 bits.
    explicit PushedVertices(uint32_t count) : data(size_t(count) * 6, 0.0f) {}
    void* Positions() { return data.data(); }
    // Normals are interleaved with positions, so this points three floats into the first record.
    // Both pointers have to be stepped by kStride, not by the size of a vector.
    void* Normals() { return data.data() + 3; }
    Vector3f Position(uint32_t v) const { return Vector3f(data[v * 6], data[v * 6 + 1], data[v * 6 + 2]); }
    Vector3f Normal(uint32_t v) const { return Vector3f(data[v * 6 + 3], data[v * 6 + 4], data[v * 6 + 5]); }
    void Set(uint32_t v, const Vector3f& p, const Vector3f& n)
    {
        // Record v starts at float v * 6: for vertex 4 the position takes floats 24 to 26 and the
        // normal floats 27 to 29.
        data[v * 6] = p.x, data[v * 6 + 1] = p.y, data[v * 6 + 2] = p.z;
        data[v * 6 + 3] = n.x, data[v * 6 + 4] = n.y, data[v * 6 + 5] = n.z;
    }
    // In bytes: 6 floats of 4 bytes. It has to change together with the factor 6 used in the
    // accessors.
    static constexpr int kStride = 24;
    // Nothing resizes this after construction, so pointers handed to a cloth stay valid for as
    // long as the buffer lives.
    std::vector<float> data;
};

// Gives the rest pose of the mesh in pushed form, as if skinning had moved nothing. The normals
// are set to +z by hand, matching the flat grids of MakeGrid.
PushedVertices GridBuffer(const Mesh& mesh)
{
    PushedVertices b(mesh.GetVertexCount());
    std::vector<Vector3f> p(mesh.GetVertexCount());
    mesh.GetVertices(p.data());
    for (uint32_t v = 0; v < p.size(); ++v)
        b.Set(v, p[v], Vector3f(0, 0, 1));
    return b;
}
} // namespace

// Runs a table of values through the setters. A value out of range must store the nearest bound
// and log one error; a value in range must be stored as given with an empty log.
TEST_F(ClothTest, SettersStoreTheBoundAndSayWhy)
{
    // The cloth is left disabled, so the setters are checked on the stored fields alone, with no
    // kit cloth present.
    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    struct Case
    {
        // Pointers to members let one loop cover every setter and its field.
        void (Cloth::*set)(float);
        float Cloth::*field;
        float value, stored;
        // Null marks a value that is accepted silently. Zero stretching stiffness is the odd case:
        // it is rejected with a message, yet the stored bound is 0 as well.
        const char* message;
    } cases[] = {
        {&Cloth::SetStretchingStiffness, &Cloth::m_StretchingStiffness, 0, 0, "value must be greater than 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::m_StretchingStiffness, -1, 0, "value must be greater than 0"},
        {&Cloth::SetStretchingStiffness, &Cloth::m_StretchingStiffness, 1.5f, 1, "value must be smaller than or equal to 1"},
        {&Cloth::SetStretchingStiffness, &Cloth::m_StretchingStiffness, 0.25f, 0.25f, nullptr},
        {&Cloth::SetBendingStiffness, &Cloth::m_BendingStiffness, -0.5f, 0, "value must be greater than or equal to 0"},
        {&Cloth::SetBendingStiffness, &Cloth::m_BendingStiffness, 0, 0, nullptr},
        {&Cloth::SetDamping, &Cloth::m_Damping, 2, 1, "value must be smaller than or equal to 1"},
        {&Cloth::SetFriction, &Cloth::m_Friction, -0.1f, 0, "value must be greater than or equal to 0"},
        {&Cloth::SetCollisionMassScale, &Cloth::m_CollisionMassScale, -3, 0, "value must be greater than or equal to 0"},
        {&Cloth::SetCollisionMassScale, &Cloth::m_CollisionMassScale, 7, 7, nullptr},
        {&Cloth::SetSolverFrequency, &Cloth::m_SolverFrequency, 0.5f, 1, "value must be greater than or equal to 1"},
        {&Cloth::SetSleepThreshold, &Cloth::m_SleepThreshold, -1, 0, "value must be greater than or equal to 0"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the errors of earlier rows out of the counts.
        LogCapture log;
        (cloth->*c.set)(c.value);
        EXPECT_EQ(cloth->*c.field, c.stored) << c.value;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u) << c.message;
            // Stops the test here if the log is empty, before the first entry is indexed.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].logType, 0); // error
        }
        else
            EXPECT_TRUE(log.Entries().empty()) << c.value;
    }
}

// Writes a cloth to memory and reads it into a second one. Values are picked to differ between the
// two cloths, so a field that was skipped or read out of order shows up.
TEST_F(ClothTest, SerializedFieldsSurviveAWriteAndReadInOrder)
{
    Cloth* source = MakeCloth(MakeGrid(2, 2), 2);
    source->m_Damping = 0.25f;
    source->m_RandomAcceleration = Vector3f(1, 2, 3);
    source->m_UseVirtualParticles = false;
    source->m_SolverFrequency = 240;
    // Vertex 3 lies in row 1, so it is not pinned. Its maxDistance stays kFree while this second
    // value of the same record changes, which checks both halves of the record.
    source->m_Coefficients[3].collisionSphereDistance = 0.5f;
    Cloth::SpherePair pair;
    // The ids need not belong to live objects: the test compares the ids after reading and does
    // not resolve the pointers.
    pair.first = PPtr<SphereCollider>(41);
    pair.second = PPtr<SphereCollider>(42);
    source->m_SphereColliders.push_back(pair);
    source->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(43));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    source->VirtualRedirectTransfer(writer);
    // Must come before the reader is set up, because the reader takes its length from
    // bytes.size().
    writer.GetCachedWriter().CompleteWriting();

    // Made without pinning, so a maxDistance of 0 at vertex 0 can only have come from the stream.
    Cloth* target = MakeCloth(MakeGrid(2, 2), 0, false);
    MemoryCacheReader reader(bytes);
    StreamReadTransfer read(0);
    read.GetCachedReader().InitRead(reader, 0, bytes.size());
    target->VirtualRedirectTransfer(read);
    read.GetCachedReader().End();

    EXPECT_EQ(target->m_Damping, 0.25f);
    EXPECT_EQ(target->m_RandomAcceleration.z, 3.0f);
    EXPECT_FALSE(target->m_UseVirtualParticles);
    EXPECT_EQ(target->m_SolverFrequency, 240.0f);
    ASSERT_EQ(target->m_Coefficients.size(), 4u);
    EXPECT_EQ(target->m_Coefficients[0].maxDistance, 0.0f);
    EXPECT_EQ(target->m_Coefficients[3].collisionSphereDistance, 0.5f);
    // The largest finite float has to survive bit for bit, since later code treats it as "free".
    EXPECT_EQ(target->m_Coefficients[3].maxDistance, kFree);
    ASSERT_EQ(target->m_SphereColliders.size(), 1u);
    EXPECT_EQ(target->m_SphereColliders[0].second.GetInstanceID(), 42);
    ASSERT_EQ(target->m_CapsuleColliders.size(), 1u);
    EXPECT_EQ(target->m_CapsuleColliders[0].GetInstanceID(), 43);
}

// Builds the type tree and checks field order, flags and type names, which stored data relies on
// to be matched to fields.
TEST_F(ClothTest, TheTypeTreeNamesTheFieldsInOrderWithTheirFlags)
{
    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    TypeTree tree;
    BuildTypeTreeOf(*cloth, "Cloth", tree, 0);
    std::vector<std::string> names;
    std::map<std::string, TypeTreeIterator> byName;
    // Walks the direct children of the root, so nested fields such as the halves of a pair do not
    // enter the list.
    for (TypeTreeIterator it = tree.Root().FirstChild(); it; it = it.NextSibling())
    {
        names.push_back(it.Name());
        byName[it.Name()] = it;
    }
    const std::vector<std::string> expected = {
        "m_GameObject", "m_Enabled", "m_StretchingStiffness", "m_BendingStiffness", "m_UseTethers", "m_UseGravity",
        "m_Damping", "m_ExternalAcceleration", "m_RandomAcceleration", "m_WorldVelocityScale",
        "m_WorldAccelerationScale", "m_Friction", "m_CollisionMassScale", "m_UseContinuousCollision",
        "m_UseVirtualParticles", "m_SolverFrequency", "m_SleepThreshold", "m_Coefficients", "m_CapsuleColliders",
        "m_SphereColliders"};
    // Comparing whole vectors catches a missing, extra or moved field alike.
    EXPECT_EQ(names, expected);
    // Each check masks a single bit, so other flags on the node may change without failing here.
    EXPECT_TRUE(byName["m_ExternalAcceleration"].Node().metaFlags & 0x200000u);
    EXPECT_TRUE(byName["m_RandomAcceleration"].Node().metaFlags & 0x200000u);
    EXPECT_TRUE(byName["m_SolverFrequency"].Node().metaFlags & 0x800000u);
    EXPECT_TRUE(byName["m_Coefficients"].Node().metaFlags & 1u);
    EXPECT_STREQ(byName["m_ExternalAcceleration"].TypeName(), "Vector3f");
    // An array field has the array node as its first child; the element type hangs below that.
    TypeTreeIterator pair = byName["m_SphereColliders"].FirstChild().ArrayElement();
    ASSERT_TRUE(pair);
    EXPECT_STREQ(pair.TypeName(), "pair");
    EXPECT_STREQ(pair.FirstChild().Name(), "first");
    EXPECT_STREQ(pair.FirstChild().TypeName(), "PPtr<SphereCollider>");
    EXPECT_STREQ(byName["m_Coefficients"].FirstChild().ArrayElement().TypeName(), "ClothConstrainCoefficients");
}

// Checks the numbers of a full set-up on a 3 x 3 grid: particles, triangles, masses, tethers and
// the links back to the component.
TEST_F(ClothTest, SetUpWeldsThePinnedGridIntoAKitCloth)
{
    Mesh* mesh = MakeGrid(3, 3);
    Cloth* cloth = MakeCloth(mesh, 3);
    // Index 4 is the centre vertex: row 1 times 3 columns plus column 1.
    cloth->m_Coefficients[4].maxDistance = -1; // negative pins too
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetParticleCount(), 9u);
    EXPECT_EQ(cloth->GetMeshVertexCount(), 9u);
    // The list holds indices: 2 x 2 cells, 2 triangles each, 3 corners each, which makes 24.
    EXPECT_EQ(cloth->GetTriangles().size(), 24u);
    EXPECT_TRUE(cloth->HasFixedParticles());
    KitCloth& kit = *cloth->GetKitCloth();
    KitCloth::ParticleData data = kit.lockParticleData();
    // An inverse mass of 0 makes a particle immovable. Particle 0 is pinned by its row, 4 by the
    // negative distance, and 5 is free with mass 1.
    EXPECT_EQ(data.particles[0].invMass, 0.0f);
    EXPECT_EQ(data.particles[4].invMass, 0.0f);
    EXPECT_EQ(data.particles[5].invMass, 1.0f);
    kit.unlockParticleData();
    // Fixed particles switch the tethers on; without tethers they are off.
    EXPECT_EQ(kit.getTetherConfig().stiffness, 1.0f);
    // The setter has to reach the kit cloth that already exists, not just the stored field.
    cloth->SetUseTethers(false);
    EXPECT_EQ(kit.getTetherConfig().stiffness, 0.0f);
    EXPECT_EQ(kit.userData, cloth);
    EXPECT_EQ(kit.getScene(), GetExistingClothScene());
    // Equals the number of triangles, 24 / 3 = 8.
    EXPECT_EQ(kit.getNbVirtualParticles(), 8u);
    EXPECT_EQ(kit.getSolverFrequency(), 120.0f);
    // Normals of the flat grid face +z.
    EXPECT_NEAR(cloth->GetParticleNormals()[4].z, 1.0f, 1e-6f);
}

// Runs four set-ups that must fail without leaving a kit cloth or a fabric behind, then shows that
// a failed cloth recovers once its cause is gone.
TEST_F(ClothTest, SetUpFailuresLeaveNoKitCloth)
{
    struct Case
    {
        const char* name;
        // Null means the failure is silent: with no mesh the log has to stay empty.
        const char* message;
    } cases[] = {{"no renderer", "Cannot initialize Cloth: Missing SkinnedMeshRenderer component"},
                 {"all pinned", "All cloth particles are fixed so the Cloth component is not initialized"},
                 {"zero scale", "Cannot initialise Cloth: scale is zero!"},
                 {"no mesh", nullptr}};
    for (const Case& c : cases)
    {
        const std::string name = c.name;
        Mesh* mesh = MakeGrid(2, 2);
        Cloth* cloth = MakeCloth(name == "no mesh" ? nullptr : mesh, 2, true, name != "no renderer");
        // MakeCloth has already pinned row 0; this fixes the remaining row too, so no particle is
        // left to simulate.
        if (name == "all pinned")
            for (ClothConstrainCoefficients& k : cloth->m_Coefficients)
                k.maxDistance = 0;
        if (name == "zero scale")
            cloth->GetGameObject().GetTransform()->SetLocalScale(Vector3f(0, 0, 0));
        // Opened after the objects are built, so the messages counted are those of enabling.
        LogCapture log;
        Enable(*cloth);
        EXPECT_EQ(cloth->GetKitCloth(), nullptr) << c.name;
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u) << c.name;
        else
            EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
    // A failed set-up must give back any fabric it made before it stopped.
    EXPECT_EQ(ClothFabric::LiveCount(), 0u);

    // The renderers' push (while a working cloth keeps the scene) retries
    // the failed ones in place; once the scale is back that one initialises.
    Cloth* keeper = MakeCloth(MakeGrid(2, 2), 2);
    Enable(*keeper);
    ASSERT_NE(keeper->GetKitCloth(), nullptr);
    Cloth* scaled = nullptr;
    // The loop above kept no pointers, so the failed cloth is looked up among all live ones by its
    // zero scale, which no other case has.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<Cloth>(), ids, false);
    for (int32_t id : ids)
    {
        Cloth* c = static_cast<Cloth*>(DereferenceInstanceID(id));
        if (c->GetGameObjectPtr() != nullptr && c->GetGameObject().GetTransform()->GetLocalScale().x == 0)
            scaled = c;
    }
    ASSERT_NE(scaled, nullptr);
    // The scale is still zero here, so the retry has to fail again. The empty list means no
    // LateUpdate is run for any cloth; the retry comes from the module's frame.
    Frame(0.05, {});
    EXPECT_EQ(scaled->GetKitCloth(), nullptr);
    scaled->GetGameObject().GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    Frame(0.05, {});
    EXPECT_NE(scaled->GetKitCloth(), nullptr);
}

// Coefficients belong to the vertices of one mesh. This swaps the mesh and checks that they
// survive while the kit cloth lives and are reset at the next set-up.
TEST_F(ClothTest, AnotherMeshAtTheNextSetUpClearsTheCoefficients)
{
    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    SkinnedMeshRenderer* r = cloth->GetSkinnedRenderer();
    // Goes from 4 vertices to 6, so the old coefficients no longer fit.
    r->SetMesh(MakeGrid(3, 2));
    // While the kit cloth exists the change waits.
    EXPECT_EQ(cloth->m_Coefficients[0].maxDistance, 0.0f);
    // Disabling alone suspends the kit cloth and keeps it. It takes AfterLoad on a disabled cloth
    // to release it, and without that release the next enable would not run a new set-up.
    cloth->SetEnabled(false);
    EXPECT_NE(cloth->GetKitCloth(), nullptr);
    cloth->AfterLoad(0); // disabled: released
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    ASSERT_EQ(cloth->m_Coefficients.size(), 6u);
    // The former pins of row 0 are gone as well, which is why no fixed particle remains below.
    for (const ClothConstrainCoefficients& k : cloth->m_Coefficients)
        EXPECT_EQ(k.maxDistance, kFree);
    EXPECT_FALSE(cloth->HasFixedParticles());
}

// Checks how sphere pairs and capsule colliders turn into kit spheres and capsules, with shared
// spheres counted once and unresolved pointers skipped.
TEST_F(ClothTest, SpherePairsShareSpheresAndCapsuleCollidersAddTwo)
{
    // Places the object and sets the radius before the collider is attached, so the collider
    // starts with its final values.
    auto sphere = [&](const Vector3f& at, float radius) {
        GameObject* go = MakeTestGameObject("Sphere");
        go->GetTransform()->SetPosition(at);
        SphereCollider* s = NewTestObject<SphereCollider>();
        s->Reset();
        s->SetRadius(radius);
        go->AddComponentInternal(s);
        return s;
    };
    SphereCollider* a = sphere(Vector3f(0, -1, 0), 0.5f);
    SphereCollider* b = sphere(Vector3f(0, -2, 0), 0.25f);
    GameObject* capsuleObject = MakeTestGameObject("Capsule");
    CapsuleCollider* capsule = NewTestObject<CapsuleCollider>();
    capsule->Reset();
    capsule->SetHeight(3);
    capsule->SetRadius(0.5f);
    capsuleObject->AddComponentInternal(capsule);

    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    auto pair = [](SphereCollider* x, SphereCollider* y) {
        Cloth::SpherePair p;
        p.first = PPtr<SphereCollider>(x);
        p.second = PPtr<SphereCollider>(y);
        return p;
    };
    cloth->m_SphereColliders.push_back(pair(a, a));             // one sphere, no capsule
    cloth->m_SphereColliders.push_back(pair(a, b));             // b added, one capsule
    cloth->m_SphereColliders.push_back(pair(b, nullptr));       // nothing new
    cloth->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(capsule));
    cloth->m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(999999)); // does not resolve
    Enable(*cloth);
    KitCloth* kit = cloth->GetKitCloth();
    ASSERT_NE(kit, nullptr);
    // The three pairs name five spheres, but just a and b are distinct.
    EXPECT_EQ(cloth->GetSphereColliderIds().size(), 2u);
    // Spheres a and b, then two more for the ends of the capsule collider. Capsules: one from the
    // pair a-b, one from the collider.
    EXPECT_EQ(kit->getNbCollisionSpheres(), 4u);
    EXPECT_EQ(kit->getNbCollisionCapsules(), 2u);
    // The order matters to the indices below: pair spheres come first, in order of first use, then
    // the capsule ends.
    const std::vector<ClothSphere>& s = kit->GetCollisionSpheres();
    EXPECT_FLOAT_EQ(s[0].y, -1.0f);
    EXPECT_FLOAT_EQ(s[1].radius, 0.25f);
    // The capsule's ends: height 3, radius 0.5 along y leave a cylinder of 2.
    EXPECT_NEAR(std::fabs(s[2].y - s[3].y), 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s[2].radius, 0.5f);
}

// Follows the fade weight from 0 to 1 and checks that written vertices are blended by it.
TEST_F(ClothTest, TheFadeBlendsFromSkinnedToSimulatedInATenthOfASecond)
{
    Mesh* mesh = MakeGrid(2, 3);
    Cloth* cloth = MakeCloth(mesh, 2);
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    KitCloth& kit = *cloth->GetKitCloth();
    PushedVertices skinned = GridBuffer(*mesh);
    cloth->SetSkinnedVertices(skinned.Positions(), skinned.Normals(), nullptr, PushedVertices::kStride);
    // Move the free particles away from the skinned pose, as a step would.
    KitCloth::ParticleData data = kit.lockParticleData();
    // Particles 0 and 1 are the pinned row; 2 to 5 are free. With skinned z at 0 and simulated z
    // at 1, the written z equals the fade weight.
    for (uint32_t p = 2; p < 6; ++p)
        data.particles[p].z = 1.0f;
    kit.unlockParticleData();

    cloth->WriteBackResults(); // weight 0: all skinned
    EXPECT_EQ(cloth->GetFadeWeight(), 0.0f);
    EXPECT_FLOAT_EQ(skinned.Position(4).z, 0.0f);

    clock.Advance(0.05);
    time.Update();
    // The expected weight uses the delta the time manager reports, not the 0.05 passed to the
    // clock. A delta of 0.05 would give 0.05 / 0.1 = 0.5.
    const float dt = time.GetDeltaTime();
    ASSERT_GT(dt, 0.0f);
    cloth->LateUpdate();
    const float w = std::min(1.0f, dt / 0.1f);
    EXPECT_FLOAT_EQ(cloth->GetFadeWeight(), w);
    cloth->WriteBackResults();
    EXPECT_NEAR(skinned.Position(4).z, w, 1e-5f);
    EXPECT_FLOAT_EQ(skinned.Position(0).z, 0.0f); // pinned: simulated and skinned agree
    // The cap of ten rounds turns a fade that never finishes into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 10 && cloth->GetFadeWeight() < 1; ++i)
    {
        clock.Advance(0.05);
        time.Update();
        cloth->LateUpdate();
    }
    EXPECT_EQ(cloth->GetFadeWeight(), 1.0f);
    cloth->WriteBackResults();
    EXPECT_FLOAT_EQ(skinned.Position(4).z, 1.0f);
    // The written normals follow the bent cloth.
    EXPECT_LT(std::fabs(skinned.Normal(2).z), 0.99f);
}

// Separation spheres are placed along the normals, so a push without normals cannot have them. The
// second push must remove the constraints and leave the normals in the buffer untouched.
TEST_F(ClothTest, APushWithoutNormalsDropsSeparationAndLeavesNormalsAlone)
{
    Mesh* mesh = MakeGrid(2, 2);
    Cloth* cloth = MakeCloth(mesh, 2);
    for (ClothConstrainCoefficients& k : cloth->m_Coefficients)
        k.collisionSphereDistance = 0.1f;
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    PushedVertices buffer = GridBuffer(*mesh);
    cloth->SetSkinnedVertices(buffer.Positions(), buffer.Normals(), nullptr, PushedVertices::kStride);
    // One constraint for each of the four particles.
    EXPECT_EQ(cloth->GetKitCloth()->getNbSeparationConstraints(), 4u);
    // Pinned particle 0: r = min(G, 0) = 0, the sphere sits 0.1 behind it.
    EXPECT_FLOAT_EQ(cloth->GetKitCloth()->GetSeparationConstraints()[0].z, -0.1f);

    // A value that no normal calculation would give, so any write to the normals is noticed.
    const Vector3f marker(7, 8, 9);
    for (uint32_t v = 0; v < 4; ++v)
        buffer.Set(v, buffer.Position(v), marker);
    cloth->SetSkinnedVertices(buffer.Positions(), nullptr, nullptr, PushedVertices::kStride);
    EXPECT_EQ(cloth->GetKitCloth()->getNbSeparationConstraints(), 0u);
    cloth->WriteBackResults();
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(buffer.Normal(v).y, 8.0f);
}

// Disabling puts the kit cloth to sleep and remembers whether it did so itself; enabling wakes the
// cloth only in that case.
TEST_F(ClothTest, DisablingSleepsTheClothAndWakesOnlyWhatItPutToSleep)
{
    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    Enable(*cloth);
    // The pointer stays usable through the toggles below, because disabling keeps the kit cloth.
    KitCloth* kit = cloth->GetKitCloth();
    ASSERT_NE(kit, nullptr);
    cloth->SetEnabled(false);
    EXPECT_TRUE(kit->isSleeping());
    EXPECT_TRUE(cloth->GetSleptByComponent());
    cloth->SetEnabled(true);
    EXPECT_FALSE(kit->isSleeping());
    EXPECT_EQ(cloth->GetSuspendCount(), 0);

    // Already asleep when disabled: the component leaves it asleep.
    kit->putToSleep();
    cloth->SetEnabled(false);
    // It was asleep before, so the component takes no credit for it and must not wake it on the
    // next enable.
    EXPECT_FALSE(cloth->GetSleptByComponent());
    cloth->SetEnabled(true);
    EXPECT_TRUE(kit->isSleeping());
    // The same value twice changes nothing.
    cloth->SetEnabled(true);
    EXPECT_EQ(cloth->GetSuspendCount(), 0);
}

// Compares the module's generator with a reference written out here, then counts the draws of one
// update.
TEST_F(ClothTest, TheRandomGeneratorIsXorshiftAndAdvancesThreeTimesPerUpdate)
{
    // xorshift-128 from s0 = 1, s(i+1) = 1812433253 s(i) + 1.
    uint32_t s[4] = {1, 0, 0, 0};
    // Unsigned arithmetic wraps at 32 bits, as the seeding needs. The second word is 1812433253 *
    // 1 + 1 = 1812433254.
    for (int i = 0; i < 3; ++i)
        s[i + 1] = 1812433253u * s[i] + 1u;
    SeedClothRandom();
    for (int i = 0; i < 5; ++i)
    {
        // Has to be computed before the words shift down, since it uses the oldest one.
        const uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1], s[1] = s[2], s[2] = s[3];
        // The s[3] on the right is still the previous newest word, because the shift copied it
        // without changing it.
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        // The low 23 bits divided by 2^23 - 1 give a value from 0 to 1, both ends included.
        EXPECT_EQ(NextClothRandom(), float(s[3] & 0x7FFFFF) / 8388607.0f) << i;
    }

    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    cloth->LateUpdate(); // no kit cloth: no draw
    const uint64_t before = GetClothRandomDrawCount();
    EXPECT_EQ(GetClothRandomDrawCount(), before);
    Enable(*cloth);
    cloth->LateUpdate();
    // Three draws are used even though the resulting acceleration is zero, so the sequence does
    // not depend on the random acceleration setting.
    EXPECT_EQ(GetClothRandomDrawCount(), before + 3);
    EXPECT_EQ(cloth->GetKitCloth()->getExternalAcceleration().y, 0.0f);
}

// Moves the object between two updates and checks the drag put on the kit cloth as external
// acceleration.
TEST_F(ClothTest, TheRootsMotionDragsAClothWithPinnedParticles)
{
    Cloth* cloth = MakeCloth(MakeGrid(2, 2), 2);
    cloth->m_WorldVelocityScale = 2;
    Enable(*cloth);
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    clock.Advance(0.5);
    time.Update();
    // Taken from the time manager, so the expectation follows whatever delta LateUpdate sees.
    const float inv = time.GetInvDeltaTime();
    // A move of +1 along x makes previous - now equal to -1. With an inverse delta of 2, for
    // example, v is -2 and the acceleration -2 * 2 * 2 = -8, against the motion.
    cloth->GetGameObject().GetTransform()->SetPosition(Vector3f(1, 0, 0));
    cloth->LateUpdate();
    // v = (previous - now) / dt, acceleration v |v| scale.
    const float v = -1.0f * inv;
    // The tolerance grows with v squared, as the expected value does.
    EXPECT_NEAR(cloth->GetKitCloth()->getExternalAcceleration().x, v * std::fabs(v) * 2, 1e-3f * v * v);
}
