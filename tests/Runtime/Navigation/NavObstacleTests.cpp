// Obstacles, the carving scheduler, off-mesh link components and the two
// navigation hooks in an object world on small floor tiles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/navigation/NavTestTiles.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The warning tests count this string in the captured log, so it has to match the runtime's
// message exactly, spelling included.
const char kMixed[] = "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to "
                      "errorneous behavior.";

// Fixture that gives each test its own object world with play mode switched on. Its members are
// public because RunSlidingCarvers, a free function, calls the Make helpers from outside.
class NavObstacleWorldTest : public testing::Test
{
public:
    void SetUp() override
    {
        // Classes are registered between Begin and Finish, the general base classes ahead of the
        // navigation module that builds on them.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        RegisterNavigationModuleClasses();
        FinishTestObjectWorld();
        // Saved ahead of the assertion below, because gtest runs TearDown even when SetUp fails
        // fatally, and TearDown writes this value back.
        wasPlaying = GetPlayModeFlag();
        SetPlayModeFlag(true);
        ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // Objects go first, while the managers they registered with still exist; then the manager
        // context, and the world itself last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        SetPlayModeFlag(wasPlaying);
    }

    // Floor tiles of 8 x 8 (2 x 2 cells) in the given columns of row 0.
    NavMeshData* MakeFloor(std::initializer_list<int> columns = {0})
    {
        NavMeshData* data = NewTestObject<NavMeshData>();
        data->m_NavMeshParams = {8.0f, 2.0f, 0.5f, 0.25f, 0.2f};
        // A tile's index in m_NavMeshTiles is its place in the list, not its column:
        // MakeFloor({5}) stores column 5 at index 0. That is why TileIsBaked takes the index and
        // the column separately.
        for (int column : columns)
        {
            NavFloorPlan plan;
            plan.tileX = column;
            data->m_NavMeshTiles.emplace_back();
            // The blob is built inside its list entry. TileIsBaked later compares buffer
            // addresses, so the list must not grow once the data has been given to the manager.
            data->m_NavMeshTiles.back().m_MeshData = MakeFloorTile(plan);
        }
        return data;
    }

    // The object comes back without having been activated, so a caller can add and set up
    // components before they are enabled.
    GameObject* MakeObject(const Vector3f& position, const char* name = "Thing")
    {
        GameObject* go = NewTestObject<GameObject>();
        go->SetName(name);
        Transform* t = NewTestObject<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        t->SetPosition(position);
        return go;
    }

    // A carving 1 x 1 x 1 box unless told otherwise.
    NavMeshObstacle* MakeObstacle(const Vector3f& position, bool carve = true, bool onlyStationary = true)
    {
        GameObject* go = MakeObject(position, "Obstacle");
        NavMeshObstacle* o = NewTestObject<NavMeshObstacle>();
        // Reset writes the component's defaults, so it has to come before the fields below or it
        // would overwrite them.
        o->Reset();
        o->m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
        o->m_Carve = carve;
        o->m_CarveOnlyStationary = onlyStationary;
        go->AddComponentInternal(o);
        // Activated last, so the obstacle is enabled with its final extents and carve settings.
        go->Activate();
        return o;
    }

    // With a given object the position is ignored and the agent goes wherever that object already
    // stands. An inactive object is activated only after the agent has been added, which enables
    // all its components together.
    NavMeshAgent* MakeAgent(const Vector3f& position, GameObject* go = nullptr)
    {
        if (go == nullptr)
            go = MakeObject(position, "Agent");
        NavMeshAgent* agent = NewTestObject<NavMeshAgent>();
        agent->Reset();
        go->AddComponentInternal(agent);
        if (!go->IsActive())
            go->Activate();
        return agent;
    }

    // Both ends are separate active objects, and the link refers to their transforms by instance
    // id. Pass activate = false to set further fields before the link is enabled and asks for its
    // connection.
    OffMeshLink* MakeLink(const Vector3f& a, const Vector3f& b, uint32_t area = 0, bool activate = true)
    {
        GameObject* sa = MakeObject(a, "Start");
        GameObject* sb = MakeObject(b, "End");
        sa->Activate();
        sb->Activate();
        GameObject* go = MakeObject(Vector3f(0, 0, 0), "Link");
        OffMeshLink* link = NewTestObject<OffMeshLink>();
        link->m_Start = PPtr<Transform>(sa->GetTransform()->GetInstanceID());
        link->m_End = PPtr<Transform>(sb->GetTransform()->GetInstanceID());
        link->m_AreaIndex = area;
        go->AddComponentInternal(link);
        if (activate)
            go->Activate();
        return link;
    }

    static Transform* TransformOf(Zazav::Component* c) { return c->GetGameObjectPtr()->GetTransform(); }

    // One frame's two hooks with the given step.
    void Frame(float dt)
    {
        // Update runs before the two obstacle steps, so carve jobs started by UpdateCarving in one
        // frame show in the mesh only after the next one. Tests that check a cut therefore need
        // two frames.
        Manager().Update(dt);
        Manager().UpdateObstacles(dt);
        Manager().UpdateCarving();
    }

    NavMeshManager& Manager() { return GetNavMeshManager(); }
    // The scheduler exists only once navigation data has been added; before that GetCarving
    // returns null and this must not be called.
    NavMeshCarving& Carving() { return *Manager().GetCarving(); }

    // Whether the tile at (x, 0) of surface 1 is the baked blob of `data`.
    bool TileIsBaked(NavMeshData& data, int tileIndex = 0, int x = 0)
    {
        // An uncut tile points straight into the blob held by the data asset, while a cut tile has
        // a buffer of its own, so comparing addresses tells them apart. A missing tile counts as
        // not baked.
        const dtMeshTile* tile = Manager().GetNavMesh()->findTile(1, x, 0);
        return tile != nullptr && tile->data == data.m_NavMeshTiles[size_t(tileIndex)].m_MeshData.data();
    }

    bool wasPlaying = false;
};

// ---- the obstacle component ----

TEST_F(NavObstacleWorldTest, DefaultsAndConsistencyClamps)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(100, 0, 100), false);
    // Undoes the values MakeObstacle set, so the checks below see the component's own defaults.
    o->Reset();
    EXPECT_EQ(o->m_Shape, 1);
    EXPECT_EQ(o->m_Extents, Vector3f(0.5f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(o->m_MoveThreshold, 0.1f);
    EXPECT_FALSE(o->m_Carve);
    EXPECT_TRUE(o->m_CarveOnlyStationary);
    EXPECT_FLOAT_EQ(o->m_TimeToStationary, 0.5f);

    struct Case
    {
        int shape;
        Vector3f extents;
        float threshold, time;
        int wantShape;
        Vector3f wantExtents;
        float wantThreshold, wantTime;
    };
    const float nan = NAN;
    // Row one: shape 7 falls back to 0, extents of 0 and -1 rise to 1e-5 while the valid 2 stays,
    // and a negative threshold becomes 0. Row two: non-finite extents take the default of their
    // own axis, 0.5 for x and 1.0 for y, and a NaN threshold or time becomes 0. Row three: only
    // the negative shape changes.
    const Case cases[] = {
        {7, Vector3f(0, -1, 2), -1.0f, 0.0f, 0, Vector3f(1e-5f, 1e-5f, 2), 0.0f, 0.0f},
        {1, Vector3f(nan, INFINITY, 1), nan, nan, 1, Vector3f(0.5f, 1.0f, 1), 0.0f, 0.0f},
        {-1, Vector3f(3, 3, 3), 0.3f, 2.0f, 0, Vector3f(3, 3, 3), 0.3f, 2.0f},
    };
    for (const Case& c : cases)
    {
        o->m_Shape = c.shape;
        o->m_Extents = c.extents;
        o->m_MoveThreshold = c.threshold;
        o->m_TimeToStationary = c.time;
        o->CheckConsistency();
        EXPECT_EQ(o->m_Shape, c.wantShape) << c.shape;
        EXPECT_EQ(o->m_Extents, c.wantExtents) << c.shape;
        EXPECT_EQ(o->m_MoveThreshold, c.wantThreshold) << c.shape;
        EXPECT_EQ(o->m_TimeToStationary, c.wantTime) << c.shape;
    }
}

// The oldest stored layout of an obstacle: an upright cylinder given by radius and height. It sets
// no version and carries the live class's type name, so the reader takes it for an early form of
// the same type.
struct ObstacleVersion1
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    float radius = 0.4f, height = 3.0f;
    Vector3f center{0.25f, 9.0f, -0.5f};
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        // Pads the stream after the one-byte flag so that the following fields start aligned; the
        // live class has to find them at the same offsets.
        t.Align();
        t.Transfer(radius, "m_Radius");
        t.Transfer(height, "m_Height");
        t.Transfer(center, "m_Center");
    }
};

// The second layout, with a shape and a full size in place of half extents. It stores no centre,
// so whatever centre the test sees comes from the conversion.
struct ObstacleVersion2
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    int32_t shape = 1;
    Vector3f size{2.0f, 4.0f, 6.0f};
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        t.Transfer(shape, "m_Shape");
        t.Transfer(size, "m_Size");
    }
};

// The link layout in which the area was still stored as m_NavMeshLayer.
struct LinkVersion2
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    uint32_t layer = 2;
    static const char* GetTypeString() { return "OffMeshLink"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        t.Transfer(layer, "m_NavMeshLayer");
    }
};

// Writes the old struct to memory, builds a type tree from the same struct, then lets the live
// object read the bytes through that tree. Since one Transfer method produces both the bytes and
// the tree, the two cannot disagree.
template <class Old> void ReadConverting(Object& object, Old& old, const char* type)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, type);
    // Flushes the cached writer; the size and contents of the buffer are used right after this.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, type, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    object.VirtualRedirectTransfer(transfer);
}

TEST_F(NavObstacleWorldTest, OlderFormsConvert)
{
    NavMeshObstacle* o = NewTestObject<NavMeshObstacle>();
    ObstacleVersion1 v1;
    ReadConverting(*o, v1, "NavMeshObstacle");
    EXPECT_EQ(o->m_Shape, 0);
    // Radius 0.4 gives x and z, and height 3 is halved to 1.5. The stored centre height of 9 is
    // dropped for half the height, 1.5, while x and z of the centre are kept.
    EXPECT_EQ(o->m_Extents, Vector3f(0.4f, 1.5f, 0.4f));
    EXPECT_EQ(o->m_Center, Vector3f(0.25f, 1.5f, -0.5f));
    // Old data carved on every move, so the conversion sets false here although a new component
    // starts with true.
    EXPECT_FALSE(o->m_CarveOnlyStationary);

    struct Case
    {
        int32_t shape;
        Vector3f extents;
        float centreY;
    };
    // The size is (2, 4, 6) in both cases. A box halves every axis to (1, 2, 3) and keeps its
    // centre at height 0. Shape 0 halves only the height, giving (2, 2, 6), and lifts the centre
    // by that half height, 2.
    for (const Case& c : {Case{1, Vector3f(1, 2, 3), 0.0f}, Case{0, Vector3f(2, 2, 6), 2.0f}})
    {
        NavMeshObstacle* o2 = NewTestObject<NavMeshObstacle>();
        ObstacleVersion2 v2;
        v2.shape = c.shape;
        ReadConverting(*o2, v2, "NavMeshObstacle");
        EXPECT_EQ(o2->m_Extents, c.extents) << c.shape;
        EXPECT_EQ(o2->m_Center.y, c.centreY) << c.shape;
        EXPECT_FALSE(o2->m_CarveOnlyStationary);
    }

    OffMeshLink* link = NewTestObject<OffMeshLink>();
    LinkVersion2 l2;
    ReadConverting(*link, l2, "OffMeshLink");
    EXPECT_EQ(link->m_AreaIndex, 2u);
}

TEST_F(NavObstacleWorldTest, ScaledExtentsAndWorldBounds)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(0, 0, 0), false);
    Transform* t = TransformOf(o);
    o->m_Shape = 0;
    o->m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    t->SetLocalScale(Vector3f(2, 1, 3));
    // Scaling gives 0.5 * 2 = 1.0 along x and 0.5 * 3 = 1.5 along z; a capsule has one radius, so
    // the larger value is used for both.
    EXPECT_EQ(o->GetScaledExtents(), Vector3f(1.5f, 1.0f, 1.5f));

    // An upright capsule of scaled extents (1, 3, 1), then lying along x.
    o->m_Extents = Vector3f(1.0f, 3.0f, 1.0f);
    t->SetLocalScale(Vector3f(1, 1, 1));
    NavMeshCarveShape shape;
    o->BuildCarveShape(shape);
    EXPECT_NEAR(shape.bounds.max.x, 1.0f, 1e-5f);
    EXPECT_NEAR(shape.bounds.max.y, 3.0f, 1e-5f);
    EXPECT_NEAR(shape.bounds.max.z, 1.0f, 1e-5f);
    // The half angle is 45 degrees, so this is a quarter turn about z. It lays the capsule's
    // height along x, and the 3 and the 1 change places in the bounds.
    t->SetRotation(Quaternionf(0, 0, std::sin(0.7853982f), std::cos(0.7853982f)));
    o->BuildCarveShape(shape);
    EXPECT_NEAR(shape.bounds.max.x, 3.0f, 1e-5f);
    EXPECT_NEAR(shape.bounds.max.y, 1.0f, 1e-5f);
    EXPECT_NEAR(shape.bounds.min.x, -3.0f, 1e-5f);
}

TEST_F(NavObstacleWorldTest, ATurnCountsByItsSweepAgainstTheThreshold)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(0, 0, 0), false);
    o->m_Extents = Vector3f(1.0f, 0.0f, 0.0f); // scaled half extents of length 1
    o->TakeSnapshot();
    // A half angle of 0.05 makes a turn of 0.1 radians. At the half extents' length of 1 that
    // sweeps about 0.1, which lies between the two thresholds tried below.
    TransformOf(o)->SetRotation(Quaternionf(0, std::sin(0.05f), 0, std::cos(0.05f)));
    EXPECT_EQ(o->GetDirtyFlags(), 2u);
    EXPECT_TRUE(o->HasMoved(0.05f));
    EXPECT_FALSE(o->HasMoved(0.2f));
    // The new snapshot clears the dirty flags, and without a flag even a threshold of zero reports
    // no move.
    o->TakeSnapshot();
    EXPECT_FALSE(o->HasMoved(0.0f)) << "no dirty flag, no move";
}

TEST_F(NavObstacleWorldTest, SmartResetFitsRendererBoundsAndRefusesUnknownShapes)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(0, 0, 0), false);
    // The bounds source is a global hook, so it has to be set back to null below or later tests
    // would inherit it.
    SetNavMeshObstacleBoundsSource([](GameObject&, Vector3f& c, Vector3f& e) {
        c = Vector3f(0.12345f, 1.0f, 0.0f);
        e = Vector3f(0.3f, 1.2f, 0.7f);
        return true;
    });
    o->m_Shape = 0;
    o->SmartReset();
    // The centre is rounded to three decimals, 0.12345 to 0.123. Shape 0 then takes the larger
    // horizontal extent, 0.7, for x and z alike, whereas the box further down keeps its own 0.3.
    EXPECT_NEAR(o->m_Center.x, 0.123f, 1e-6f);
    EXPECT_NEAR(o->m_Extents.x, 0.7f, 1e-6f);
    EXPECT_NEAR(o->m_Extents.y, 1.2f, 1e-6f);
    EXPECT_NEAR(o->m_Extents.z, 0.7f, 1e-6f);
    o->m_Shape = 1;
    o->SmartReset();
    EXPECT_NEAR(o->m_Extents.x, 0.3f, 1e-6f);
    // With no source to ask, SmartReset falls back to a unit cube.
    SetNavMeshObstacleBoundsSource(nullptr);
    o->SmartReset();
    EXPECT_EQ(o->m_Extents, Vector3f(0.5f, 0.5f, 0.5f));

    LogCapture log;
    // An unknown shape is reported once and the extents stay as they were; SmartReset does not
    // repair the shape the way CheckConsistency does.
    o->m_Shape = 7;
    o->m_Extents = Vector3f(2, 2, 2);
    o->SmartReset();
    EXPECT_EQ(log.Count("Unknown NavMeshObstacle shape"), 1u);
    EXPECT_EQ(o->m_Extents, Vector3f(2, 2, 2));
}

TEST_F(NavObstacleWorldTest, AVelocityOfNaNKeepsThePreviousOne)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(0, 0, 0), false);
    EXPECT_EQ(o->SupportedMessageMask(), 32u);
    o->OnDidVelocityChange(Vector3f(1, 0, 2));
    // One non-finite component rejects the whole vector, whichever axis it is on; the good
    // components are not merged in.
    o->OnDidVelocityChange(Vector3f(NAN, 0, 0));
    o->OnDidVelocityChange(Vector3f(0, INFINITY, 0));
    EXPECT_EQ(o->GetVelocity(), Vector3f(1, 0, 2));
}

TEST_F(NavObstacleWorldTest, MovingStopsCarvingUntilItStoodStillLongEnough)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(4, 0.5f, 4));
    Transform* t = TransformOf(o);
    // A new obstacle carves at its first update, without first waiting out the stationary time.
    o->UpdateCarveState(0.1f);
    EXPECT_TRUE(o->IsCarving());
    t->SetPosition(Vector3f(4.5f, 0.5f, 4));
    o->UpdateCarveState(0.1f);
    EXPECT_TRUE(o->IsMoving());
    // Creeping within a tenth of the threshold counts as standing still.
    for (int frame = 0; frame < 4; ++frame)
    {
        // Each step is 0.001, below a tenth of the 0.1 threshold, so the timer keeps running. Four
        // steps of 0.125 s add up to exactly 0.5 s, which is not yet more than m_TimeToStationary.
        // The step is a power of two, so the sum has no rounding error.
        t->SetPosition(Vector3f(4.5f + 0.001f * float(frame + 1), 0.5f, 4));
        o->UpdateCarveState(0.125f);
        EXPECT_TRUE(o->IsMoving()) << frame;
    }
    // A move beyond it starts the timer again.
    t->SetPosition(Vector3f(4.6f, 0.5f, 4));
    // From 4.504 to 4.6 is 0.096: less than the full threshold, but far more than a tenth of it.
    // While the obstacle is moving the smaller limit counts, so the wait starts over.
    o->UpdateCarveState(0.125f);
    for (int frame = 0; frame < 4; ++frame)
    {
        o->UpdateCarveState(0.125f);
        EXPECT_TRUE(o->IsMoving()) << frame;
    }
    // The fifth still update brings the time to 0.625 s, past the limit.
    o->UpdateCarveState(0.125f);
    EXPECT_FALSE(o->IsMoving()) << "stationary once more than 0.5 s passed";
    EXPECT_TRUE(o->IsCarving());

    // Without carving only while stationary, every move is a new shape.
    o->m_CarveOnlyStationary = false;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Read before the move, so the check proves one update raises the version by exactly one.
        // The steps of at least 0.2 all exceed the 0.1 threshold.
        const int32_t version = o->GetShapeVersion();
        t->SetPosition(Vector3f(5.0f + 0.2f * float(frame), 0.5f, 4));
        o->UpdateCarveState(0.1f);
        EXPECT_EQ(o->GetShapeVersion(), version + 1);
        EXPECT_TRUE(o->IsCarving());
    }
}

// ---- the carving scheduler and hook 53 ----

TEST_F(NavObstacleWorldTest, ACutShowsFromTheNextFrameAndTheBakedTileComesBack)
{
    NavMeshData* floor = MakeFloor();
    Manager().AddDataForOwner(1, floor);
    NavMeshObstacle* o = MakeObstacle(Vector3f(4, 0.5f, 4));
    Frame(0.1f);
    EXPECT_TRUE(TileIsBaked(*floor)) << "frame N: jobs only started";
    EXPECT_EQ(Carving().GetTileJobs().size(), 1u);
    Frame(0.1f);
    EXPECT_FALSE(TileIsBaked(*floor)) << "frame N + 1: the cut tile is in";
    EXPECT_TRUE(Manager().GetObstacles()[0].crowdHandle == -1) << "carved, not avoided";
    float centre[3] = {4, 0, 4}, ext[3] = {0.2f, 1, 0.2f}, nearest[3];
    // The search box reaches 0.2 from the obstacle's centre, well inside its half width of 0.5, so
    // a zero reference means the floor there is really gone.
    EXPECT_EQ(Manager().GetNavMesh()->findNearestPoly(centre, ext, nearest), 0u);

    o->GetGameObjectPtr()->Deactivate(0);
    Frame(0.1f); // schedules the baked tile's return
    Frame(0.1f);
    EXPECT_TRUE(TileIsBaked(*floor));
    // Putting the baked tile back must not mark it dirty again, or the scheduler would rebuild it
    // every frame.
    EXPECT_TRUE(Carving().GetTileJobs().empty());
}

TEST_F(NavObstacleWorldTest, TwoShapesOverOneTileAreCutTogether)
{
    Manager().AddDataForOwner(1, MakeFloor());
    MakeObstacle(Vector3f(2, 0.5f, 2));
    NavMeshObstacle* b = MakeObstacle(Vector3f(6, 0.5f, 6));
    Frame(0.1f);
    Frame(0.1f);
    // With the stationary rule on, the move below would stop b from carving, and the job would
    // hold one shape instead of two.
    b->m_CarveOnlyStationary = false;
    TransformOf(b)->SetPosition(Vector3f(6, 0.5f, 5));
    Manager().UpdateObstacles(0.1f);
    Manager().UpdateCarving();
    ASSERT_EQ(Carving().GetTileJobs().size(), 1u);
    // Only b moved, yet its tile is cut from the baked blob again, so the job must also carry the
    // shape that stood still.
    EXPECT_EQ(Carving().GetTileJobs()[0].shapes.size(), 2u);
    Manager().Update(0.1f);
}

TEST_F(NavObstacleWorldTest, ANeighbourTileIsRebuiltWithinItsCarveBox)
{
    // Tile 0 spans x 0..8; its carve box reaches 8 + 1.415 r.
    struct Case
    {
        float gap;
        size_t jobs;
    };
    for (const Case& c : {Case{1.4f, 2u}, Case{1.5f, 1u}})
    {
        Manager().AddDataForOwner(1, MakeFloor({0, 1}));
        // The box's near side lies at 8 + gap / 2. With r = 0.5 the carve box of tile 0 ends at
        // 8.7075, so a gap of 1.4 puts the side at 8.7 and both tiles are rebuilt, while 1.5 puts
        // it at 8.75 and only tile 1 is.
        NavMeshObstacle* o = MakeObstacle(Vector3f(8.0f + c.gap * 0.5f + 0.5f, 0.5f, 4));
        Manager().UpdateObstacles(0.1f);
        Manager().UpdateCarving();
        EXPECT_EQ(Carving().GetTileJobs().size(), c.jobs) << c.gap;
        Manager().Update(0.0f);
        o->GetGameObjectPtr()->Deactivate(0);
        Frame(0.0f); // the place it left is rebuilt before the data goes
        Manager().RemoveDataOfOwner(1);
    }
}

TEST_F(NavObstacleWorldTest, DataLoadedUnderACarvingObstacleIsCutAtTheNextHook)
{
    // Column 5 covers x 40 to 48, far from the obstacle at x 4.
    NavMeshData* first = MakeFloor({5});
    Manager().AddDataForOwner(1, first); // makes the scheduler
    MakeObstacle(Vector3f(4, 0.5f, 4));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(Carving().GetTileJobs().empty()) << "the obstacle stands on no tile";
    NavMeshData* second = MakeFloor({0});
    Manager().AddDataForOwner(2, second);
    // The obstacle does not move after this, so the newly added surface itself has to be queued
    // for carving; no change of shape would bring the cut about.
    EXPECT_EQ(Carving().GetPendingSurfaceCount(), 1u);
    Frame(0.1f);
    ASSERT_EQ(Carving().GetTileJobs().size(), 1u);
    EXPECT_EQ(Carving().GetTileJobs()[0].shapes.size(), 1u);
    Frame(0.1f);
    const dtMeshTile* tile = Manager().GetNavMesh()->findTile(2, 0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->data, second->m_NavMeshTiles[0].m_MeshData.data());
}

TEST_F(NavObstacleWorldTest, AReusedEntryMarksOnlyItsNewShape)
{
    Manager().AddDataForOwner(1, MakeFloor({0, 1}));
    NavMeshObstacle* a = MakeObstacle(Vector3f(4, 0.5f, 4));
    Frame(0.1f);
    Frame(0.1f);
    a->GetGameObjectPtr()->Deactivate(0);
    // The entry's old bounds are dirty; the new obstacle reuses its index.
    EXPECT_EQ(Carving().GetDirtyBoundsCount(), 1u);
    MakeObstacle(Vector3f(12, 0.5f, 4));
    Manager().UpdateObstacles(0.1f);
    // The new obstacle has taken over handle 0, the one just given up. The old bounds must survive
    // that, or tile 0 would keep its hole.
    EXPECT_EQ(Manager().GetObstacles()[0].carveHandle, 0);
    Manager().UpdateCarving();
    EXPECT_EQ(Carving().GetTileJobs().size(), 2u) << "old place on tile 0, new on tile 1";
    Frame(0.1f);
    Manager().UpdateObstacles(0.1f);
    Manager().UpdateCarving();
    // Both places were handled once, and nothing is left dirty to start further jobs.
    EXPECT_TRUE(Carving().GetTileJobs().empty());
}

TEST_F(NavObstacleWorldTest, AMovingCarverIsAvoidedByTheCrowdInstead)
{
    NavMeshData* floor = MakeFloor();
    Manager().AddDataForOwner(1, floor);
    NavMeshObstacle* o = MakeObstacle(Vector3f(4, 0.5f, 4));
    // The velocity is set by message and not worked out from the movement, so the crowd obstacle
    // below must show exactly 5.
    o->OnDidVelocityChange(Vector3f(5, 0, 0));
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_FALSE(TileIsBaked(*floor));
    // A move of 0.5 exceeds the threshold, so the obstacle gives up its carve handle and gets a
    // crowd handle within the same frame.
    TransformOf(o)->SetPosition(Vector3f(4.5f, 0.5f, 4));
    Frame(0.1f);
    const NavMeshObstacleSlot& slot = Manager().GetObstacles()[0];
    ASSERT_NE(slot.crowdHandle, -1);
    EXPECT_EQ(slot.carveHandle, -1);
    const CrowdObstacle& co = Manager().GetCrowd()->GetObstacle(slot.crowdHandle);
    EXPECT_EQ(co.kind, kCrowdObstacleBox);
    EXPECT_FLOAT_EQ(co.centre[0], 4.5f);
    EXPECT_FLOAT_EQ(co.velocity[0], 5.0f);
    Frame(0.1f);
    EXPECT_TRUE(TileIsBaked(*floor)) << "the cut went the frame after";
    // Six more frames of 0.1 s take the standing time past the 0.5 s limit, and the two handles
    // change over again.
    for (int frame = 0; frame < 6; ++frame)
        Frame(0.1f);
    EXPECT_EQ(Manager().GetObstacles()[0].crowdHandle, -1) << "still for 0.6 s: carving again";
    EXPECT_NE(Manager().GetObstacles()[0].carveHandle, -1);
}

TEST_F(NavObstacleWorldTest, ANonFiniteObstacleNeitherCarvesNorReachesTheCrowd)
{
    Manager().AddDataForOwner(1, MakeFloor());
    // Carving is off so that the obstacle first has a crowd handle; the NaN position must then
    // take it away, not merely prevent a new one.
    NavMeshObstacle* o = MakeObstacle(Vector3f(4, 0.5f, 4), false);
    Frame(0.1f);
    ASSERT_NE(Manager().GetObstacles()[0].crowdHandle, -1);
    TransformOf(o)->SetPosition(Vector3f(NAN, 0, 4));
    Frame(0.1f);
    EXPECT_EQ(Manager().GetObstacles()[0].crowdHandle, -1);
    EXPECT_EQ(Manager().GetObstacles()[0].carveHandle, -1);
}

TEST_F(NavObstacleWorldTest, WithoutDataHook53StillUpdatesObstacles)
{
    NavMeshObstacle* o = MakeObstacle(Vector3f(4, 0.5f, 4));
    const int32_t version = o->GetShapeVersion();
    // The hooks are called directly because Frame goes through UpdateCarving, while this test
    // wants the path a world without navigation data takes.
    NavigationAgentsHook();
    NavigationObstaclesHook();
    EXPECT_EQ(o->GetShapeVersion(), version + 1) << "the forced update ran";
    EXPECT_EQ(Manager().GetCarving(), nullptr);
}

TEST_F(NavObstacleWorldTest, AnAgentAndAnObstacleOnOneObjectAreWarnedOnce)
{
    Manager().AddDataForOwner(1, MakeFloor());
    LogCapture log;
    GameObject* go = MakeObject(Vector3f(2, 0, 2));
    NavMeshObstacle* o = NewTestObject<NavMeshObstacle>();
    o->Reset();
    go->AddComponentInternal(o);
    // This call adds the agent and then activates the object, so the obstacle and the agent become
    // enabled together.
    MakeAgent(Vector3f(2, 0, 2), go);
    EXPECT_EQ(log.Count(kMixed), 1u);
    MakeAgent(Vector3f(6, 0, 6));
    EXPECT_EQ(log.Count(kMixed), 1u);
}

// ---- off-mesh link components ----

TEST_F(NavObstacleWorldTest, ALinksConnectionFollowsItsFields)
{
    Manager().AddDataForOwner(1, MakeFloor());
    dtNavMesh* mesh = Manager().GetNavMesh();
    struct Case
    {
        uint32_t area;
        bool activated;
        float cost;
        bool connected;
        uint32_t flags;
        float wantCost;
    };
    // The flags are one bit shifted by the area: area 0 gives 1 and area 3 gives 8. A link that is
    // not activated still connects, but with flags 0. A negative cost is stored as -1, meaning no
    // override. Area 1, and the areas 40 and 0x120 (288), get no connection at all.
    const Case cases[] = {
        {0, true, -5.0f, true, 1u, -1.0f}, {3, true, 3.5f, true, 8u, 3.5f}, {0, false, 1.0f, true, 0u, 1.0f},
        {1, true, -1.0f, false, 0u, 0.0f}, {40, true, -1.0f, false, 0u, 0.0f}, {0x120, true, 2.0f, false, 0u, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Left inactive so that m_Activated and the cost are set before the link is enabled and
        // its connection is built.
        OffMeshLink* link = MakeLink(Vector3f(1, 0, 1), Vector3f(7, 0, 7), c.area, false);
        link->m_Activated = c.activated;
        link->m_CostOverride = c.cost;
        link->GetGameObjectPtr()->Activate();
        Manager().Update(0.0f);
        EXPECT_EQ(link->GetConnectionRef() != 0, c.connected) << c.area;
        if (!c.connected)
            continue;
        const NavOffMeshConnection* record = mesh->offMeshConnectionByRef(link->GetConnectionRef());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->flags, c.flags) << c.area;
        EXPECT_EQ(record->costModifier, c.wantCost) << c.area;
        EXPECT_EQ(record->userId, uint32_t(link->GetInstanceID()));
        EXPECT_FLOAT_EQ(link->GetCachedRadius(), 0.5f);
    }
}

TEST_F(NavObstacleWorldTest, AnAutoUpdatedLinkRebuildsOnlyBeyondItsRadius)
{
    Manager().AddDataForOwner(1, MakeFloor());
    OffMeshLink* link = MakeLink(Vector3f(1, 0, 1), Vector3f(7, 0, 7));
    link->m_AutoUpdatePositions = true;
    Manager().Update(0.0f);
    const uint64_t first = link->GetConnectionRef();
    ASSERT_NE(first, 0u);
    Transform* start = ResolveOffMeshLinkEnd(link->m_Start);
    // A shift of 0.4 stays within the connection's radius of 0.5, so the reference is kept.
    start->SetPosition(Vector3f(1.4f, 0, 1));
    Manager().Update(0.0f);
    EXPECT_EQ(link->GetConnectionRef(), first);
    // This is only 0.2 beyond the last position but 0.6 from the place the connection was built
    // at, and the latter is what counts. Slow drift therefore cannot escape a rebuild.
    start->SetPosition(Vector3f(1.6f, 0, 1));
    Manager().Update(0.0f);
    EXPECT_NE(link->GetConnectionRef(), first);
    EXPECT_NE(link->GetConnectionRef(), 0u);
    // A reference from before the rebuild must resolve to null and not to the new connection.
    EXPECT_EQ(Manager().GetNavMesh()->offMeshConnectionByRef(first), nullptr);

    // An end that is no transform: no connection, no crash.
    link->m_End = PPtr<Transform>(link->GetInstanceID());
    // An end that does not resolve never counts as moved, so the rebuild has to be asked for.
    link->MarkForRebuild();
    Manager().Update(0.0f);
    EXPECT_EQ(link->GetConnectionRef(), 0u);
    EXPECT_FALSE(link->HasEndpointMoved());
}

TEST_F(NavObstacleWorldTest, ALinkEnabledWithoutAMeshWaitsUntilEnabledAgain)
{
    OffMeshLink* link = MakeLink(Vector3f(1, 0, 1), Vector3f(7, 0, 7));
    // Without a mesh the end positions are still cached, but no connection results.
    link->Rebuild();
    EXPECT_EQ(link->GetConnectionRef(), 0u);
    EXPECT_EQ(link->GetCachedStart(), Vector3f(1, 0, 1));
    Manager().AddDataForOwner(1, MakeFloor());
    // Loading data does not make the link try again; only the disable and enable below does.
    Manager().Update(0.0f);
    EXPECT_EQ(link->GetConnectionRef(), 0u);
    link->GetGameObjectPtr()->Deactivate(0);
    link->GetGameObjectPtr()->Activate();
    Manager().Update(0.0f);
    EXPECT_NE(link->GetConnectionRef(), 0u);
    // The last surface's unload takes the connection away.
    Manager().RemoveDataOfOwner(1);
    EXPECT_EQ(link->GetConnectionRef(), 0u);
}

TEST_F(NavObstacleWorldTest, AnAgentOnARebuiltLinkGoesOnAlongItsNewConnection)
{
    Manager().AddDataForOwner(1, MakeFloor());
    OffMeshLink* link = MakeLink(Vector3f(1, 0, 1), Vector3f(7, 0, 7));
    link->m_AutoUpdatePositions = true;
    NavMeshAgent* agent = MakeAgent(Vector3f(1, 0, 1));
    Manager().Update(0.0f);
    const uint64_t first = link->GetConnectionRef();
    agent->SetCurrentOffMeshConnection(first);
    ASSERT_EQ(agent->GetCurrentOffMeshConnection(), first);
    // The end moves by 1, beyond the radius of 0.5, which forces a new connection while the agent
    // still holds the old reference.
    ResolveOffMeshLinkEnd(link->m_End)->SetPosition(Vector3f(7, 0, 6));
    Manager().Update(0.0f);
    EXPECT_NE(link->GetConnectionRef(), first);
    EXPECT_EQ(agent->GetCurrentOffMeshConnection(), link->GetConnectionRef());
}
} // namespace

namespace
{
TEST_F(NavObstacleWorldTest, ACutUnderAnAgentMovesItToTheEdgeOfTheHole)
{
    Manager().AddDataForOwner(1, MakeFloor());
    NavMeshAgent* agent = MakeAgent(Vector3f(4, 0, 4));
    MakeObstacle(Vector3f(4, 0.5f, 4));
    // More than the two frames a cut needs, leaving time for the agent to be moved and its
    // transform written back.
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.1f);
    const Vector3f p = TransformOf(agent)->GetPosition();
    // Half the box plus the agents' radius the mesh was baked for.
    EXPECT_NEAR(std::hypot(p.x - 4.0f, p.z - 4.0f), 1.0f, 0.02f);
}
} // namespace

namespace
{
// Three tiles, two obstacles re-carved every frame as they slide, and an
// agent written back beside them; the tiles' bytes after ten frames.
std::vector<std::vector<uint8_t>> RunSlidingCarvers(NavObstacleWorldTest& test)
{
    NavMeshManager& manager = GetNavMeshManager();
    manager.AddDataForOwner(1, test.MakeFloor({0, 1, 2}));
    // Carving on every move, not only while stationary; otherwise the sliding obstacles would
    // hardly cut at all.
    NavMeshObstacle* a = test.MakeObstacle(Vector3f(3, 0.5f, 3), true, false);
    NavMeshObstacle* b = test.MakeObstacle(Vector3f(12, 0.5f, 5), true, false);
    test.MakeAgent(Vector3f(20, 0, 4));
    for (int frame = 0; frame < 10; ++frame)
    {
        a->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(3.0f + 0.5f * float(frame), 0.5f, 3));
        // This one slides from 12 to 8.4, where its box reaches x 7.9 and so crosses from tile 1
        // into tile 0.
        b->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(12.0f - 0.4f * float(frame), 0.5f, 5));
        manager.Update(0.1f);
        manager.UpdateObstacles(0.1f);
        manager.UpdateCarving();
    }
    // Takes in the jobs started by the tenth frame, so that the bytes read below include the last
    // cuts.
    manager.Update(0.1f);
    std::vector<std::vector<uint8_t>> tiles;
    for (int x = 0; x < 3; ++x)
    {
        const dtMeshTile* tile = manager.GetNavMesh()->findTile(1, x, 0);
        tiles.emplace_back();
        // The bytes are copied because the tiles go away with the data below. A missing tile
        // leaves an empty entry, which the caller checks for.
        if (tile != nullptr)
            tiles.back().assign(tile->data, tile->data + tile->dataSize);
    }
    // The carvers are switched off and the owner's data removed so that a second run in the same
    // world can add its floor under owner 1 again.
    a->GetGameObjectPtr()->Deactivate(0);
    b->GetGameObjectPtr()->Deactivate(0);
    manager.RemoveDataOfOwner(1);
    return tiles;
}

TEST_F(NavObstacleWorldTest, CarvingOnWorkersCutsTheSameTilesAsAlone)
{
    // This run comes before the job queue exists and serves as the reference for the run with
    // workers.
    const std::vector<std::vector<uint8_t>> alone = RunSlidingCarvers(*this);
    CreateJobQueue();
    const std::vector<std::vector<uint8_t>> workers = RunSlidingCarvers(*this);
    // Destroyed ahead of the assertions, so a failing one cannot leave the queue running for later
    // tests.
    DestroyJobQueue();
    ASSERT_EQ(alone.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(alone[i].empty()) << i;
        // Compared byte for byte: the cut tiles must not depend on the order in which workers
        // finish their jobs.
        EXPECT_TRUE(alone[i] == workers[i]) << "tile " << i;
    }
}
} // namespace
