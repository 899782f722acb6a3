// The terrain collider: defaults and stored form with the old field name,
// the trigger refusal, the grid sides of tree colliders, Bullet ray casts
// onto the height field shape against the heightmap's interpolated heights,
// the shape's release on "OnTerrainChanged" 256, and the module.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;

namespace
{
// The collider's record as older data stored it.
struct OldTerrainCollider
{
    PPtr<GameObject> m_GameObject;
    PPtr<Object> m_Material;
    bool m_Enabled = true;
    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders = false;
    // The order and names here are the old stored layout itself. The same function writes the
    // bytes and describes them for the type tree, so the two cannot disagree.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads after the one-byte flag so that the following reference starts on a four-byte
        // boundary, as in the stored record.
        transfer.Align();
        transfer.Transfer(m_TerrainData, "m_TerrainData");
        transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
    }
};

// Sets up an object world with a physics manager and a live physics scene, in which terrain
// colliders are built from generated height data. MakeData makes the heights, MakeCollider puts
// them on a placed game object and builds the shape, and CastDown asks the scene what is really
// there. Tests rebuild through Create or release through the data's user messages, then look again
// at the shape, the tree actors and the rays.
class TerrainColliderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The queue is made once and not destroyed in TearDown, so later tests in the same process
        // find it and skip this.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterPhysicsModuleClasses();
        TerrainData::RegisterClass();
        Terrain::RegisterClass();
        RegisterTerrainPhysicsModuleClasses();
        FinishTestObjectWorld();
        // The context is refilled from empty, then this test's own manager takes the physics slot.
        // It is loaded by hand with AfterLoad, as it came from no file, and only then does the
        // module start.
        ClearManagerContext();
        FillManagerContext();
        m_Manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, m_Manager);
        m_Manager->AfterLoad(0);
        CreatePhysicsModule();
    }
    void TearDown() override
    {
        // Order matters through the whole teardown: game objects and their colliders go before the
        // terrain data they use, and the objects before the physics module whose scene holds their
        // shapes.
        DestroyRootHierarchies();
        // First: each destroys the base maps it built, which the sweep would meet again.
        TerrainData::DestroyAll();
        DestroyAllTestObjects();
        DestroyPhysicsModule();
        ClearManagerContext();
        EndTestObjectWorld();
    }

    // 17 x 17 samples of rolling heights, every cell's corners different.
    TerrainData* MakeData(const Vector3f& scale)
    {
        TerrainData* data = NewTestObject<TerrainData>();
        Heightmap& map = data->GetHeightmap();
        map.Resize(0);
        map.m_Scale = scale;
        // The largest possible sum is 8000 + 6000 + 5000 + 40 x 256 = 29240, so the cast to
        // int16_t cannot overflow. Some samples do fall below zero, for instance about -1600 at
        // (7, 2).
        for (int x = 0; x < map.m_Width; ++x)
            for (int z = 0; z < map.m_Height; ++z)
                map.SetSample(x, z, int16_t(8000 + 6000 * std::sin(x * 0.7f) + 5000 * std::cos(z * 1.3f) + 40 * x * z));
        // Runs once over the whole map after the last sample is written, since the errors depend
        // on the heights.
        map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
        return data;
    }

    // Builds a placed collider ready for ray casts. With null data the stored ID is 0 and Create
    // leaves the collider without a shape.
    TerrainCollider* MakeCollider(TerrainData* data, const Vector3f& position)
    {
        TerrainCollider* collider = NewTestObject<TerrainCollider>();
        collider->Reset();
        // Data and position are both set before Create, which reads them to build the shape in the
        // right place.
        collider->SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
        GameObject* go = MakeTestGameObject("Terrain", nullptr, collider);
        go->GetTransform()->SetPosition(position);
        if (data != nullptr)
            data->AddUser(go->GetInstanceID());
        // Can be called again on the same collider; several tests do so to rebuild the shape and
        // trees.
        collider->Create(nullptr);
        return collider;
    }

    // World height of the first surface below (x, z), or NaN.
    float CastDown(float x, float z)
    {
        // The ray runs from y = 1000 down to y = -1000, so what is tested must lie between. A miss
        // becomes NaN, which fails any EXPECT_NEAR instead of passing as a height.
        PxRaycastBuffer hit;
        if (!GetPhysicsScene()->raycast(PxVec3(x, 1000, z), PxVec3(0, -1, 0), 2000, hit) || !hit.hasBlock)
            return std::nanf("");
        return hit.block.position.y;
    }

    // Not owned by the fixture; the object sweep in TearDown destroys it.
    PhysicsManager* m_Manager = nullptr;
};
} // namespace

TEST_F(TerrainColliderTest, DefaultsStoredFormAndOldFieldName)
{
    TerrainCollider* collider = NewTestObject<TerrainCollider>();
    EXPECT_TRUE(collider->m_EnableTreeColliders);
    EXPECT_EQ(collider->GetTerrainDataID(), 0);
    // The opposite of the default, so a copy that never read the field would be noticed.
    collider->m_EnableTreeColliders = false;
    ExpectObjectRoundTrips<TerrainCollider>(*collider, [](TerrainCollider& copy, RoundTripReader)
                                            { EXPECT_FALSE(copy.m_EnableTreeColliders); });

    // Its flag is false while a new collider starts at true. A false after reading can therefore
    // only come from the old name being mapped to the present field.
    OldTerrainCollider old;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "TerrainCollider");
    // Finishes the buffered write; the byte count passed to the reader below depends on it.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // Describes the old layout, so the converting reader can find each field by name instead of
    // assuming the present order.
    BuildTypeTreeOf(old, "TerrainCollider", tree, 0);
    TerrainCollider* read = NewTestObject<TerrainCollider>();
    ASSERT_TRUE(read->m_EnableTreeColliders);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    read->VirtualRedirectTransfer(transfer);
    EXPECT_FALSE(read->m_EnableTreeColliders);
}

TEST_F(TerrainColliderTest, NeverATrigger)
{
    TerrainCollider* collider = MakeCollider(nullptr, Vector3f(0, 0, 0));
    EXPECT_EQ(collider->GetShape(), nullptr); // no data, no shape
    LogCapture log;
    // Only the two requests for true log an error. Asking for false is accepted silently, and none
    // of the calls changes the flag.
    collider->SetIsTrigger(true);
    collider->SetIsTrigger(false);
    collider->SetIsTrigger(true);
    EXPECT_EQ(log.Count("TerrainColliders can no longer act as triggers since Zazav 5.0"), 2u);
    EXPECT_FALSE(collider->GetIsTrigger());
    EXPECT_FALSE(collider->SerializesIsTrigger());
}

TEST(TreeColliderGridTest, SidesOfAbout64TreesACell)
{
    // The sides follow floor(sqrt(trees / 64)) + 1: 63 trees give 0 + 1, 64 give 1 + 1, and 4096
    // give 8 + 1. No trees means no grid, hence the 0.
    for (auto [trees, side] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{63, 1}, std::pair{64, 2}, std::pair{65, 2},
                               std::pair{256, 3}, std::pair{4096, 9}, std::pair{4097, 9}})
        EXPECT_EQ(TreeColliderGridSide(trees), side) << trees;
}

TEST_F(TerrainColliderTest, RayCastsMeetTheHeightmapsInterpolatedHeights)
{
    // All three scales differ and the origin is off zero on each axis, so swapped axes or a
    // forgotten offset cannot pass.
    const Vector3f scale(2, 40, 3);
    const Vector3f origin(1000, -5, 30);
    TerrainData* data = MakeData(scale);
    TerrainCollider* collider = MakeCollider(data, origin);
    ASSERT_NE(collider->GetShape(), nullptr);
    // Building the shape registers the collider with the heightmap, which can then rebuild it when
    // the heights change.
    EXPECT_EQ(data->GetHeightmap().CountUsers(), 1u);
    // The kit's height field geometry, its heights scale.y / 32766 a unit.
    ASSERT_EQ(collider->GetShape()->getGeometryType(), PxGeometryType::eHEIGHTFIELD);
    const PxHeightFieldGeometry geometry = collider->GetShape()->getGeometry().heightField();
    EXPECT_EQ(geometry.heightField, data->GetHeightmap().GetPhysicsHeightField());
    EXPECT_EQ(geometry.heightScale, scale.y / 32766.0f);
    // Rows run along x and columns along z.
    EXPECT_EQ(geometry.rowScale, scale.x);
    EXPECT_EQ(geometry.columnScale, scale.z);
    EXPECT_EQ(geometry.heightField->getNbRows(), 17u);
    const Heightmap& map = data->GetHeightmap();
    // 0.004 world units here, a little over three height steps of 40 / 32766.
    const float tolerance = 1e-4f * scale.y;
    int checked = 0;
    for (int x = 0; x < 16; x += 3)
        for (int z = 0; z < 16; z += 5)
        {
            // Samples, and both sides of each cell's diagonal.
            for (auto [a, b] : {std::pair{0.0f, 0.0f}, std::pair{0.25f, 0.75f}, std::pair{0.75f, 0.25f}})
            {
                // 17 samples span 16 cells, hence the division by 16. For x = 3 and a = 0.25 this
                // is u = 0.203125, while the ray goes down at 1000 + 3.25 x 2 = 1006.5.
                const float u = (float(x) + a) / 16.0f, w = (float(z) + b) / 16.0f;
                const float want = origin.y + map.GetInterpolatedHeight(u, w);
                const float got = CastDown(origin.x + (float(x) + a) * scale.x, origin.z + (float(z) + b) * scale.z);
                EXPECT_NEAR(got, want, tolerance) << x << " " << z << " " << a << " " << b;
                ++checked;
            }
        }
    // x takes 0, 3, 6, 9, 12, 15 and z takes 0, 5, 10, 15, with three points in each cell. The
    // count guards against loops that check nothing.
    EXPECT_EQ(checked, 6 * 4 * 3);
    // A negative sample stays solid (no hole) and below the origin.
    data->GetHeightmap().SetSample(8, 8, -3000);
    data->GetHeightmap().AfterLoad(); // rebuilds the field, then this collider
    ASSERT_NE(collider->GetShape(), nullptr);
    // The expected height is -5 - 3000 x 40 / 32766, about -8.66. The ray sits exactly on the
    // changed sample, so no neighbour is blended in.
    EXPECT_NEAR(CastDown(origin.x + 8 * scale.x, origin.z + 8 * scale.z), origin.y - 3000 * scale.y / 32766, tolerance);
}

TEST_F(TerrainColliderTest, DestructionMessageReleasesTheShapeOtherFlagsDoNot)
{
    TerrainData* data = MakeData(Vector3f(1, 10, 1));
    TerrainCollider* collider = MakeCollider(data, Vector3f(0, 0, 0));
    ASSERT_NE(collider->GetShape(), nullptr);
    // The argument is a change flag; 8 stands for a change that does not concern the shape's
    // existence.
    data->NotifyUsers(8);
    EXPECT_NE(collider->GetShape(), nullptr);
    data->NotifyUsers(256);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // Releasing the shape also ends the collider's registration with the heightmap, and the ray
    // below shows that the scene has lost it too.
    EXPECT_EQ(data->GetHeightmap().CountUsers(), 0u);
    EXPECT_TRUE(std::isnan(CastDown(5, 5)));
}

TEST_F(TerrainColliderTest, ModuleAddsAColliderWithTheData)
{
    CreateTerrainPhysicsModule();
    ASSERT_NE(GetITerrainPhysics(), nullptr);
    TerrainData* data = MakeData(Vector3f(1, 10, 1));
    GameObject* go = MakeTestGameObject("Terrain");
    // Works on a game object that already exists and builds the shape at once, without a separate
    // Create.
    GetITerrainPhysics()->CreateTerrainCollider(*go, data);
    TerrainCollider* collider = go->QueryComponent<TerrainCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetTerrainDataID(), data->GetInstanceID());
    EXPECT_NE(collider->GetShape(), nullptr);
    DestroyTerrainPhysicsModule();
    EXPECT_EQ(GetITerrainPhysics(), nullptr);
}

// The terrain manager's new terrain objects get their collider through the
// hook the module installs while it runs, and none without it.
TEST_F(TerrainColliderTest, ANewTerrainObjectGetsItsColliderWhileTheModuleRuns)
{
    CreateTerrainManager();
    TerrainData* data = MakeData(Vector3f(1, 10, 1));
    // The module runs first and is then absent, so the second pass also proves that destroying it
    // removes its hook. Both terrain objects share the same data.
    for (bool module : {true, false})
    {
        if (module)
            CreateTerrainPhysicsModule();
        GameObject* go = GetTerrainManager()->CreateTerrainGameObject(data);
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), "Terrain");
        Terrain* terrain = go->QueryComponent<Terrain>();
        ASSERT_NE(terrain, nullptr);
        EXPECT_EQ(terrain->GetTerrainDataID(), data->GetInstanceID());
        TerrainCollider* collider = go->QueryComponent<TerrainCollider>();
        EXPECT_EQ(collider != nullptr, module);
        if (collider != nullptr)
        {
            EXPECT_EQ(collider->GetTerrainDataID(), data->GetInstanceID());
            EXPECT_NE(collider->GetShape(), nullptr);
        }
        if (module)
            DestroyTerrainPhysicsModule();
    }
    // No data: a collider without a shape.
    CreateTerrainPhysicsModule();
    GameObject* empty = GetTerrainManager()->CreateTerrainGameObject(nullptr);
    ASSERT_NE(empty->QueryComponent<TerrainCollider>(), nullptr);
    EXPECT_EQ(empty->QueryComponent<TerrainCollider>()->GetShape(), nullptr);
    // Torn down in reverse order of creation: first the module with its hook, then the manager.
    DestroyTerrainPhysicsModule();
    DestroyTerrainManager();
}

TEST_F(TerrainColliderTest, TreesGetTheirPrefabsBoxesInGridActorsWithThePrefabsLayer)
{
    // Play mode is global state. The old value is kept so that later tests see it unchanged.
    const bool playing = GetPlayModeFlag();
    SetPlayModeFlag(true);
    // The prefab, far from the terrain: a box of height 1 standing on its
    // root, and a mesh collider the trees cannot take.
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    GameObject* prefab = MakeTestGameObject("TreePrefab", nullptr, box);
    // Keeps the prefab's own box out of the way of the rays cast over the terrain.
    prefab->GetTransform()->SetPosition(Vector3f(-500, 0, 0));
    box->SetCenter(Vector3f(0, 0.5f, 0));
    // A layer other than the terrain's makes the filter checks below meaningful.
    prefab->SetLayer(5);
    MeshCollider* mesh = NewTestObject<MeshCollider>();
    mesh->Reset();
    prefab->AddComponentInternal(mesh);

    const Vector3f scale(2, 40, 3);
    TerrainData* data = MakeData(scale);
    TreeStore& trees = data->GetTreeDatabase();
    trees.m_TreePrototypes.resize(1);
    trees.m_TreePrototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
    TreeInstance tree;
    // Different width and height scales show which factor is applied to which axis.
    tree.widthScale = 2;
    tree.heightScale = 3;
    // Positions are fractions of the terrain's size. The second tree lies on the far z edge, where
    // 1.0 must still fall into the last grid cell and not beyond it.
    for (Vector3f p : {Vector3f(0.25f, 1, 0.25f), Vector3f(0.75f, 1, 1.0f), Vector3f(0.5f, 1, 0.5f)})
    {
        tree.position = p;
        trees.m_TreeInstances.push_back(tree);
    }
    LogCapture log;
    const Vector3f origin(100, 0, 0);
    TerrainCollider* collider = MakeCollider(data, origin);
    ASSERT_NE(collider->GetShape(), nullptr);
    // One warning per unsupported collider per creation (tree positions above the terrain's highest point).
    log.Clear();
    // A second Create replaces the earlier trees instead of adding to them: there is still one
    // actor with three shapes afterwards.
    collider->Create(nullptr);
    EXPECT_EQ(log.Count("TerrainCollider: MeshCollider is not supported on terrain at the moment."), 1u);
    ASSERT_EQ(collider->GetTreeActors().size(), 1u); // 3 trees: a 1 x 1 grid
    const Vector3f size = data->GetHeightmap().GetSize();
    // Each tree's box: half extents (1, 1.5, 1), standing on the tree's point.
    for (const TreeInstance& t : trees.m_TreeInstances)
    {
        const float top = CastDown(origin.x + size.x * t.position.x, origin.z + size.z * t.position.z);
        // The box centre is 0.5 x 3 = 1.5 above the tree's point and its half height is 1.5, so
        // the top is 3 up.
        EXPECT_NEAR(top, origin.y + size.y * t.position.y + 3, 1e-3f);
    }
    // One slot more than expected, so that an extra shape would change the returned count.
    PxShape* shapes[4] = {};
    ASSERT_EQ(collider->GetTreeActors()[0]->getShapes(shapes, 4), 3u);
    const PxFilterData terrain = collider->GetShape()->getSimulationFilterData();
    // The low eight bits of word0 carry the layer. They are replaced with the prefab's 5 while the
    // remaining bits come from the terrain.
    EXPECT_EQ(shapes[0]->getSimulationFilterData().word0, (terrain.word0 & ~0xFFu) | 5u);
    EXPECT_EQ(shapes[0]->getQueryFilterData().word0 & 0xFFu, 5u);
    EXPECT_EQ(shapes[0]->getSimulationFilterData().word2, terrain.word2);
    // Shared user data means that a hit on a tree leads to the same object as a hit on the
    // terrain.
    EXPECT_EQ(shapes[0]->userData, collider->GetShape()->userData);

    // Moving the terrain moves the trees with it.
    collider->GetGameObject().GetTransform()->SetPosition(origin + Vector3f(0, 10, 0));
    const TreeInstance& first = trees.m_TreeInstances[0];
    EXPECT_NEAR(CastDown(origin.x + size.x * first.position.x, origin.z + size.z * first.position.z),
                10 + size.y * first.position.y + 3, 1e-3f);

    // The data's destruction message takes the trees too.
    data->NotifyUsers(256);
    EXPECT_TRUE(collider->GetTreeActors().empty());
    SetPlayModeFlag(playing);
}

TEST_F(TerrainColliderTest, KitFailuresReleaseTheTreesAndKeepTheHeightField)
{
    const bool playing = GetPlayModeFlag();
    SetPlayModeFlag(true);
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    GameObject* prefab = MakeTestGameObject("TreePrefab", nullptr, box);
    prefab->GetTransform()->SetPosition(Vector3f(-500, 0, 0));
    TerrainData* data = MakeData(Vector3f(1, 10, 1));
    TreeStore& trees = data->GetTreeDatabase();
    trees.m_TreePrototypes.resize(1);
    trees.m_TreePrototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
    // 80 trees over the whole terrain: a 2 x 2 grid, every cell used.
    TreeInstance tree;
    tree.widthScale = tree.heightScale = 1;
    // Nine trees in each row, at steps of one eighth from edge to edge; the last row has eight. 80
    // trees give floor(sqrt(1.25)) + 1 = 2 cells a side.
    for (int i = 0; i < 80; ++i)
    {
        tree.position = Vector3f(float(i % 9) / 8.0f, 0, float(i / 9) / 8.0f);
        trees.m_TreeInstances.push_back(tree);
    }
    TerrainCollider* collider = MakeCollider(data, Vector3f(0, 0, 0));
    ASSERT_EQ(collider->GetTreeActors().size(), 4u);

    struct Case
    {
        const char* name;
        // How many creations succeed before the next one fails, with -1 for no limit. With 3
        // actors the terrain's and two tree actors are made; with 30 shapes the terrain's and 29
        // tree boxes are.
        int actorsBefore, shapesBefore; // the terrain's own actor and shape first
        // The actor and shape messages differ only in the capital of "Trees", so matching the text
        // also tells which failure path ran.
        const char* message;
    } cases[] = {
        {"first tree actor", 1, -1, "Could not create tree colliders. Maybe there are more trees than PhysX can handle?"},
        {"third tree actor", 3, -1, "Could not create tree colliders. Maybe there are more trees than PhysX can handle?"},
        {"first tree shape", -1, 1, "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?"},
        {"a later tree shape", -1, 30,
         "Could not create tree colliders. Maybe there are more Trees than PhysX can handle?"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Armed only around Create and switched off straight after, because any later object made
        // by the test would be counted as well.
        PxSetObjectCreationFailsForTesting(c.actorsBefore, c.shapesBefore, -1);
        collider->Create(nullptr);
        PxSetObjectCreationFailsForTesting(-1, -1, -1);
        EXPECT_EQ(log.Count(c.message), 1u) << c.name;
        // Every tree actor made so far is gone; the terrain still collides.
        EXPECT_TRUE(collider->GetTreeActors().empty()) << c.name;
        ASSERT_NE(collider->GetShape(), nullptr) << c.name;
        // The terrain's actor and the prefab's own box.
        EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 2u) << c.name;
        EXPECT_FALSE(std::isnan(CastDown(8.5f, 8.5f))) << c.name;
    }
    // Without the failure the trees come back.
    collider->Create(nullptr);
    // A failed attempt leaves nothing behind that would block the next Create.
    EXPECT_EQ(collider->GetTreeActors().size(), 4u);
    SetPlayModeFlag(playing);
}

TEST_F(TerrainColliderTest, TreeCapsulesAndSpheresStandAlongTheirAxisScaledByTheTree)
{
    const bool playing = GetPlayModeFlag();
    SetPlayModeFlag(true);
    // An upright trunk 4 high (radius 0.5) on its root, and a sphere crown
    // of radius 1 at 5, on a child turned a quarter about z: the capsule's
    // direction still reads in its own axes.
    CapsuleCollider* trunk = NewTestObject<CapsuleCollider>();
    trunk->Reset();
    GameObject* prefab = MakeTestGameObject("TreePrefab", nullptr, trunk);
    prefab->GetTransform()->SetPosition(Vector3f(-500, 0, 0));
    // Direction 1 is the capsule's y axis. The height includes the round ends, so a centre at 2
    // makes the trunk reach from 0 to 4.
    trunk->SetDirection(1);
    trunk->SetHeight(4);
    trunk->SetRadius(0.5f);
    trunk->SetCenter(Vector3f(0, 2, 0));
    SphereCollider* crown = NewTestObject<SphereCollider>();
    crown->Reset();
    GameObject* top = MakeTestGameObject("Crown", prefab, crown);
    top->GetTransform()->SetLocalPosition(Vector3f(3, 5, 0));
    crown->SetRadius(1);

    TerrainData* data = MakeData(Vector3f(2, 10, 3));
    TreeStore& trees = data->GetTreeDatabase();
    trees.m_TreePrototypes.resize(1);
    trees.m_TreePrototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 1, 0.5f); // above the terrain's highest point
    // With 2 and 3 the results tell apart scaling by width, by height and by the larger of both.
    tree.widthScale = 2;
    tree.heightScale = 3;
    trees.m_TreeInstances.push_back(tree);
    const Vector3f origin(100, 0, 0);
    TerrainCollider* collider = MakeCollider(data, origin);
    ASSERT_EQ(collider->GetTreeActors().size(), 1u);
    const Vector3f size = data->GetHeightmap().GetSize();
    // The tree's point: the middle of the terrain in x and z, at its full height.
    const Vector3f base = origin + Vector3f(size.x * 0.5f, size.y, size.z * 0.5f);
    // Trunk: centre 2 x 3 = 6 up, whole height 4 x 3 = 12, so its top is 12 up.
    EXPECT_NEAR(CastDown(base.x, base.z), base.y + 12, 1e-3f);
    // Crown: 3 x 2 = 6 along x and 5 x 3 = 15 up, radius 1 x max(2, 3) = 3.
    EXPECT_NEAR(CastDown(base.x + 6, base.z), base.y + 15 + 3, 1e-3f);
    SetPlayModeFlag(playing);
}
