/*
 * Swaps the physics module for recording hooks and checks when a mesh cooks its triangle and
 * convex collision forms, when it reuses them and when it hands them back. The hooks are plain
 * functions without state of their own, so they reach the running test's record through g_Fake,
 * which the fixture points at its own member. A test drives a mesh through loading, getters, edits
 * or release, then compares the record with the pointers cached in the mesh's collision data.
 */
#include <vector>

#include "Runtime/Math/Vector3.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
// A recording physics module: each cook answers a fresh token (or null
// while `failCooks` is set); releases are kept by kind.
struct FakeCooking
{
    std::vector<int> cookedKinds;
    std::vector<void*> releasedTriangles, releasedConvex;
    int nextToken = 1;
    bool failCooks = false;
};
FakeCooking* g_Fake = nullptr;

void* FakeCook(Mesh&, int kind)
{
    g_Fake->cookedKinds.push_back(kind);
    // The kind is noted before this check, so a failed cook still counts as an attempt.
    if (g_Fake->failCooks)
        return nullptr;
    // Counting from 1 keeps the first token off null: tokens run 16, 32, 48. They are compared as
    // addresses and must not be dereferenced.
    return reinterpret_cast<void*>(uintptr_t(g_Fake->nextToken++) * 16);
}
void FakeReleaseTriangles(void* mesh)
{
    g_Fake->releasedTriangles.push_back(mesh);
}
void FakeReleaseConvex(void* mesh)
{
    g_Fake->releasedConvex.push_back(mesh);
}

class MeshCollisionDataTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        g_Fake = &fake;
        MeshPhysicsHooks hooks;
        hooks.CookMesh = &FakeCook;
        hooks.ReleaseTriangleMesh = &FakeReleaseTriangles;
        hooks.ReleaseConvexMesh = &FakeReleaseConvex;
        SetMeshPhysicsHooks(hooks);
    }
    void TearDown() override
    {
        // The base teardown goes first, while the hooks and g_Fake still work, so a cooked form
        // released there can still reach the record.
        MeshTest::TearDown();
        SetMeshPhysicsHooks(MeshPhysicsHooks());
        g_Fake = nullptr;
    }
    FakeCooking fake;
};

TEST_F(MeshCollisionDataTest, CookingFlagsChooseWhatIsCookedAfterLoading)
{
    struct Case
    {
        int flags;
        std::vector<int> kinds; // 0 triangles, 1 convex
    };
    // Bit 4 asks for triangles and bit 2 for convex, so 6 cooks both and 1 cooks neither.
    const Case cases[] = {{6, {0, 1}}, {4, {0}}, {2, {1}}, {0, {}}, {1, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        fake.cookedKinds.clear();
        Mesh* mesh = MakeMesh(3, {0, 1, 2});
        mesh->SetMeshUsageFlags(c.flags);
        mesh->AfterReadThreaded();
        EXPECT_EQ(fake.cookedKinds, c.kinds);
        // Loading again cooks nothing that exists already.
        mesh->AfterReadThreaded();
        EXPECT_EQ(fake.cookedKinds, c.kinds);
        MeshCollisionData& data = mesh->GetCollisionCache();
        EXPECT_EQ(data.triangleMesh != nullptr, (c.flags & 4) != 0);
        EXPECT_EQ(data.convexMesh != nullptr, (c.flags & 2) != 0);
    }
}

TEST_F(MeshCollisionDataTest, GettersCookOnceAndRetryAFailedCook)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    fake.failCooks = true;
    EXPECT_EQ(mesh->GetCookedTriangleMesh(), nullptr);
    fake.failCooks = false;
    void* triangles = mesh->GetCookedTriangleMesh();
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(mesh->GetCollisionCache().GetTriangleMesh(*mesh), triangles);
    void* convex = mesh->GetCookedConvexMesh();
    EXPECT_NE(convex, triangles);
    EXPECT_EQ(mesh->GetCollisionCache().GetConvexMesh(*mesh), convex);
    // The failed cook and its retry give the two 0 entries; the repeated reads through the cache
    // add none.
    EXPECT_EQ(fake.cookedKinds, (std::vector<int>{0, 0, 1}));
}

TEST_F(MeshCollisionDataTest, AChangedMeshIsStaleOnlyWhenSomethingWasCooked)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    const Vector3f moved[3] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_FALSE(mesh->GetCollisionCache().stale);

    void* convex = mesh->GetCookedConvexMesh();
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_TRUE(mesh->GetCollisionCache().stale);
    // Stale forms are kept, not cooked again.
    EXPECT_EQ(mesh->GetCookedConvexMesh(), convex);
    EXPECT_EQ(fake.cookedKinds.size(), 1u);
}

TEST_F(MeshCollisionDataTest, ReleaseHandsEachFormBackOnce)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    void* triangles = mesh->GetCookedTriangleMesh();
    void* convex = mesh->GetCookedConvexMesh();
    MeshCollisionData& data = mesh->GetCollisionCache();
    data.MarkStale();
    data.Release();
    EXPECT_EQ(fake.releasedTriangles, std::vector<void*>{triangles});
    EXPECT_EQ(fake.releasedConvex, std::vector<void*>{convex});
    EXPECT_EQ(data.triangleMesh, nullptr);
    EXPECT_EQ(data.convexMesh, nullptr);
    EXPECT_FALSE(data.stale);
    // Both pointers are null by now, so a second release has nothing to hand back and the total
    // stays at 2.
    data.Release();
    EXPECT_EQ(fake.releasedTriangles.size() + fake.releasedConvex.size(), 2u);

    // Destroying the mesh releases what was cooked since.
    void* again = mesh->GetCookedTriangleMesh();
    DestroySingleObject(mesh);
    EXPECT_EQ(fake.releasedTriangles, (std::vector<void*>{triangles, again}));
}
} // namespace
