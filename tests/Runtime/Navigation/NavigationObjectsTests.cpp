// The navigation classes in an object world: their type records, the
// project's areas, the module's scene callbacks, a destroyed data, and the
// NavMeshAgent (clamps, parameters the crowd sees, placement, write-back
// and turning, and its two warnings).

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/navigation/NavTestTiles.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Both texts are searched for in the captured log: the first belongs to an enable with no surface
// loaded at all, the second to a loaded mesh that lies out of the agent's reach.
const char kNoMesh[] = "Failed to create agent because there is no valid NavMesh";
const char kTooFar[] = "Failed to create agent because it is not close enough to the NavMesh";

// Builds a fresh object world around each test and hands out floors and agents. Floors and agents
// are created as test objects and left to teardown, so a test deletes one itself only when the
// deletion is what it checks.
class NavigationWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registration has to sit between Begin and Finish, and the base classes go in before the
        // navigation module, whose types derive from NamedObject and Behaviour and from the
        // manager classes.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        RegisterNavigationModuleClasses();
        FinishTestObjectWorld();
        // The play flag is state outside the world, so its old value is kept and put back in
        // TearDown; otherwise this fixture would change the mode for tests that run after it.
        wasPlaying = GetPlayModeFlag();
        SetPlayModeFlag(true);
        // The helpers below dereference the manager without a check. A fatal failure in SetUp
        // skips the test body, while TearDown still runs.
        ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // Phase functions are installed through static calls and so outlive any one crowd.
        // Clearing each phase keeps a test's SetVelocity or ShiftMembers from running in the next
        // test.
        for (int p = 0; p < kCrowdPhaseCount; ++p)
            CrowdSystem::SetPhaseFunction(p, nullptr);
        // Hierarchies go first, then the remaining objects, then the manager slots and last the
        // world itself. The check at the end confirms that the navigation manager went away with
        // the world.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        SetPlayModeFlag(wasPlaying);
        EXPECT_EQ(GetNavMeshManagerPtr(), nullptr);
    }

    // A 2 x 2-cell floor tile over x, z 0..8 at `height`.
    NavMeshData* MakeFloor(float height = 0.0f, int column = 0)
    {
        // The column shifts the tile along x, so floors in columns 0 and 3 take different places
        // in the mesh. The height lambda captures its value by copy and therefore stays valid
        // after this call returns.
        NavMeshData* data = NewTestObject<NavMeshData>();
        data->m_NavMeshParams = {8.0f, 2.0f, 0.5f, 0.25f, 0.2f};
        NavFloorPlan plan;
        plan.tileX = column;
        plan.height = [height](float, float) { return height; };
        data->m_NavMeshTiles.emplace_back();
        data->m_NavMeshTiles.back().m_MeshData = MakeFloorTile(plan);
        return data;
    }

    // The game object is placed before it activates, so the agent joins there.
    NavMeshAgent* MakeAgent(const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1),
                            float baseOffset = 0.0f)
    {
        // The base offset is written after Reset so that Reset cannot overwrite it, and Activate
        // comes last because enabling is what makes the agent register and look for the mesh with
        // the values set here.
        GameObject* go = NewTestObject<GameObject>();
        go->SetName("Agent");
        Transform* t = NewTestObject<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        t->SetPosition(position);
        t->SetLocalScale(scale);
        NavMeshAgent* agent = NewTestObject<NavMeshAgent>();
        agent->Reset();
        agent->m_BaseOffset = baseOffset;
        go->AddComponentInternal(agent);
        go->Activate();
        return agent;
    }

    NavMeshManager& Manager() { return GetNavMeshManager(); }
    // Dereferences the crowd without a null check, so the tests call it only after they have added
    // a floor. A member lookup also needs a handle that is not -1.
    CrowdSystem& Crowd() { return *GetNavMeshManager().GetCrowd(); }

    bool wasPlaying = false;
};

TEST_F(NavigationWorldTest, TypeRecordsAndManagerSlots)
{
    struct Case
    {
        const TypeRecord* type;
        int32_t id;
        const TypeRecord* base;
    };
    // Each row pairs a type with its persistent id and direct base. The ids are written as
    // literals so that renumbering a type fails here. The two settings classes differ in their
    // base: one belongs to a level, the other is global.
    const Case cases[] = {
        {TypeOf<NavMeshData>(), 238, TypeOf<NamedObject>()},
        {TypeOf<NavMeshSettings>(), 196, TypeOf<LevelGameManager>()},
        {TypeOf<NavMeshProjectSettings>(), 126, TypeOf<GlobalGameManager>()},
        {TypeOf<NavMeshAgent>(), 195, TypeOf<Behaviour>()},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type->persistentId, c.id) << c.type->className;
        EXPECT_EQ(c.type->baseType, c.base) << c.type->className;
        // A factory must be present, which means the type can be created from its record alone.
        EXPECT_NE(c.type->factory, nullptr) << c.type->className;
    }
    EXPECT_STREQ(GetManagerSlotClassName(kManagerNavMeshSettings), "NavMeshSettings");
    EXPECT_STREQ(GetManagerSlotClassName(kManagerNavMeshProjectSettings), "NavMeshProjectSettings");
}

TEST_F(NavigationWorldTest, ResetAreasAndTheirCosts)
{
    NavMeshProjectSettings* areas = NewTestObject<NavMeshProjectSettings>();
    // A name is given to area 5 before Reset to show that Reset rewrites the built-in areas 0 to 2
    // and leaves a project's own areas as they were.
    areas->m_Areas[5].name = "Mud";
    areas->Reset();
    EXPECT_EQ(areas->m_Areas[0].name, "Walkable");
    EXPECT_EQ(areas->m_Areas[1].name, "Not Walkable");
    EXPECT_EQ(areas->m_Areas[2].name, "Jump");
    EXPECT_EQ(areas->m_Areas[5].name, "Mud");
    const float expected[] = {1.0f, 1.0f, 2.0f};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(areas->GetAreaCost(i), expected[i]);
    // Index 31 is the last valid area and costs 1 by default. Index 32 is past the end: it logs
    // one error and returns 0 instead of reading beyond the array.
    EXPECT_EQ(areas->GetAreaCost(31), 1.0f);
    LogCapture log;
    EXPECT_EQ(areas->GetAreaCost(32), 0.0f);
    EXPECT_EQ(log.Count("Index out of bounds"), 1u);
}

TEST_F(NavigationWorldTest, SceneLoadsAddTheirDataAndUnloadsTakeItAway)
{
    // Different columns keep the two tiles from sharing a place, so the surface count reflects the
    // loads alone.
    NavMeshData* first = MakeFloor(0.0f, 0);
    NavMeshData* second = MakeFloor(0.0f, 3);
    NavMeshSettings* active = NewTestObject<NavMeshSettings>();
    active->m_NavMeshData = PPtr<NavMeshData>(first->GetInstanceID());
    NavMeshSettings* additive = NewTestObject<NavMeshSettings>();
    additive->m_NavMeshData = PPtr<NavMeshData>(second->GetInstanceID());
    // The single load below passes an empty queue, so the manager slot is the one place from which
    // it can take its settings.
    SetManagerInSlot(kManagerNavMeshSettings, active);
    EXPECT_TRUE(active->HasNavMeshData());

    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    AwakeQueue none;
    callbacks.beforeAwakeOfLoadedScene.Invoke(7, none, 0); // a single load: the active settings
    EXPECT_EQ(Manager().GetSurfaceCount(), 1);
    AwakeQueue loaded;
    // An additive load reads the settings from its own queue. Were it to use the slot, it would
    // find the first data again and the surface count would stay at 1.
    loaded.Add(*additive);
    callbacks.beforeAwakeOfLoadedScene.Invoke(8, loaded, 1); // additive: its own settings
    EXPECT_EQ(Manager().GetSurfaceCount(), 2);
    EXPECT_EQ(Manager().GetSurfaceDataInstanceID(0), first->GetInstanceID());
    EXPECT_EQ(Manager().GetSurfaceDataInstanceID(1), second->GetInstanceID());
    AwakeQueue nothing;
    callbacks.beforeAwakeOfLoadedScene.Invoke(9, nothing, 1); // additive without settings: nothing
    // Scene numbers act as owners: 7 and 8 hold data, while 9 brought none and must not be
    // recorded.
    EXPECT_EQ(Manager().GetOwnerCount(), 2u);

    callbacks.sceneUnloaded.Invoke(7);
    EXPECT_EQ(Manager().GetSurfaceCount(), 1);
    // Capturing starts before the last unload because removing the final surface also takes down
    // the mesh, and that must happen without a message.
    LogCapture log;
    callbacks.sceneUnloaded.Invoke(8);
    EXPECT_EQ(Manager().GetNavMesh(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(NavigationWorldTest, ADestroyedDataLeavesTheMeshAndTheRegistry)
{
    NavMeshData* data = MakeFloor();
    // Two owners of the same data share one surface, hence a count of 1. Destroying the data has
    // to drop the surface and both owner entries together.
    Manager().AddDataForOwner(1, data);
    Manager().AddDataForOwner(2, data);
    ASSERT_EQ(Manager().GetSurfaceCount(), 1);
    DestroySingleObject(data);
    EXPECT_EQ(Manager().GetSurfaceCount(), 0);
    EXPECT_EQ(Manager().GetOwnerCount(), 0u);
    EXPECT_EQ(Manager().GetNavMesh(), nullptr);
    Manager().RemoveDataOfOwner(1); // the scenes going later change nothing
}

TEST_F(NavigationWorldTest, AgentClampsAndTheParametersTheCrowdSees)
{
    // The lambdas capture nothing, so they convert to plain function pointers. The check receives
    // the agent as well as the crowd parameters because some corrections are visible only in the
    // agent's own fields.
    struct Case
    {
        const char* name;
        void (*set)(NavMeshAgent&);
        void (*check)(const NavMeshAgent&, const CrowdMemberParams&);
    };
    // The crowd's priority runs the other way from the agent's and comes out as 99 minus the
    // clamped value: 150 is clamped to 99 and gives 0, while 0 gives 99.
    const Case cases[] = {
        {"priority 150", [](NavMeshAgent& a) { a.avoidancePriority = 150; },
         [](const NavMeshAgent& a, const CrowdMemberParams& p) {
             EXPECT_EQ(a.avoidancePriority, 99);
             EXPECT_EQ(p.priority, 0);
         }},
        {"priority 0", [](NavMeshAgent& a) { a.avoidancePriority = 0; },
         [](const NavMeshAgent&, const CrowdMemberParams& p) { EXPECT_EQ(p.priority, 99); }},
        {"no avoidance", [](NavMeshAgent& a) { a.m_ObstacleAvoidanceType = 0; },
         [](const NavMeshAgent&, const CrowdMemberParams& p) {
             EXPECT_EQ(p.updateFlags, kCrowdUpdateTraverseLinks | kCrowdUpdateBraking | kCrowdUpdateRepath);
             EXPECT_EQ(p.avoidanceType, 0);
         }},
        {"defaults", [](NavMeshAgent&) {},
         [](const NavMeshAgent&, const CrowdMemberParams& p) {
             EXPECT_EQ(p.updateFlags, 0x0F);
             EXPECT_EQ(p.priority, 49);
             EXPECT_EQ(p.maxSpeed, 3.5f);
             EXPECT_EQ(p.areaMask, 0xFFFFFFFFu);
         }},
        {"negative and huge", [](NavMeshAgent& a) {
             a.m_Speed = 2e15f;
             a.m_Acceleration = -1.0f;
             a.m_Radius = 0.0f;
             a.m_StoppingDistance = -3.0f;
         },
         [](const NavMeshAgent& a, const CrowdMemberParams& p) {
             EXPECT_EQ(p.maxSpeed, 1e15f);
             EXPECT_EQ(p.maxAcceleration, 0.0f);
             EXPECT_EQ(a.m_Radius, 1e-5f);
             EXPECT_EQ(p.stoppingDistance, 0.0f);
         }},
        {"NaN and infinities take the defaults", [](NavMeshAgent& a) {
             a.m_Speed = NAN;
             a.m_Radius = NAN;
             a.m_Height = INFINITY;
             a.m_BaseOffset = -INFINITY;
             a.m_AngularSpeed = NAN;
             a.m_Acceleration = INFINITY;
         },
         [](const NavMeshAgent& a, const CrowdMemberParams& p) {
             EXPECT_EQ(p.maxSpeed, 3.5f);
             EXPECT_EQ(p.radius, 0.5f);
             EXPECT_EQ(p.height, 2.0f);
             EXPECT_EQ(a.m_BaseOffset, 0.0f);
             EXPECT_EQ(a.m_AngularSpeed, 120.0f);
             EXPECT_TRUE(std::isfinite(p.maxAcceleration));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavMeshAgent* agent = NewTestObject<NavMeshAgent>();
        agent->Reset();
        c.set(*agent);
        // CheckConsistency corrects the agent's fields first, and BuildCrowdParameters then reads
        // them. The agent has no game object here, so its sizes reach the parameters unscaled.
        agent->CheckConsistency();
        CrowdMemberParams params;
        agent->BuildCrowdParameters(params);
        c.check(*agent, params);
        DestroySingleObject(agent);
    }
}

TEST_F(NavigationWorldTest, AnAgentEnabledBeforeAnyDataJoinsSilentlyWhenItLoads)
{
    // The capture must exist before MakeAgent, since the warning is logged while the game object
    // activates.
    LogCapture log;
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    EXPECT_EQ(log.Count(kNoMesh), 1u);
    // Registration with the manager and membership in the crowd are separate: the agent has list
    // place 0 but no crowd handle, which is what lets a later load find it.
    EXPECT_EQ(agent->GetCrowdHandle(), -1);
    EXPECT_EQ(agent->GetManagerIndex(), 0);
    log.Clear();
    // Adding data makes the manager try its registered agents again. The log was cleared just
    // before, so the empty check covers this second attempt only.
    Manager().AddDataForOwner(1, MakeFloor());
    EXPECT_GE(agent->GetCrowdHandle(), 0);
    EXPECT_TRUE(log.Entries().empty());
    // The last unload takes every member away.
    Manager().RemoveDataOfOwner(1);
    EXPECT_EQ(agent->GetCrowdHandle(), -1);
}

TEST_F(NavigationWorldTest, AnAgentFarFromTheMeshIsWarnedOnceAndStaysRegistered)
{
    Manager().AddDataForOwner(1, MakeFloor());
    LogCapture log;
    NavMeshAgent* stray = MakeAgent(Vector3f(2, 100, 2));
    EXPECT_EQ(log.Count(kTooFar), 1u);
    // One entry in total means that the failed placement is reported once and brings no second
    // message along.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    EXPECT_EQ(stray->GetCrowdHandle(), -1);
    EXPECT_EQ(stray->GetManagerIndex(), 0);
    NavMeshAgent* near = MakeAgent(Vector3f(3, 0, 3));
    // Handle 0 shows that the failed agent used up no crowd slot, although it still counts among
    // the two registered agents.
    EXPECT_EQ(near->GetCrowdHandle(), 0);
    EXPECT_EQ(Manager().GetAgents().size(), 2u);
    // Disabling removes the member and the registration; the last agent
    // takes the freed list place.
    stray->SetEnabled(false);
    EXPECT_EQ(near->GetManagerIndex(), 0);
    near->SetEnabled(false);
    EXPECT_EQ(near->GetCrowdHandle(), -1);
    EXPECT_TRUE(Manager().GetAgents().empty());
}

TEST_F(NavigationWorldTest, ScaleSizesTheMemberAndALaterScaleUpdatesIt)
{
    Manager().AddDataForOwner(1, MakeFloor());
    // The radius is scaled by the larger of x and z, and the height by y. Scale (2, 3, 1) gives a
    // radius of 2 * 0.5 = 1 and a height of 3 * 2 = 6.
    NavMeshAgent* agent = MakeAgent(Vector3f(4, 0, 4), Vector3f(2, 3, 1));
    ASSERT_GE(agent->GetCrowdHandle(), 0);
    const CrowdMember& m = Crowd().GetMember(agent->GetCrowdHandle());
    EXPECT_FLOAT_EQ(m.params.radius, 2.0f * 0.5f);
    EXPECT_FLOAT_EQ(m.params.height, 3.0f * 2.0f);
    // No Update runs before the next read, so the scale change itself must reach the member. Now z
    // is the larger side: the radius becomes 4 * 0.5 = 2 and the height 0.5 * 2 = 1.
    agent->GetGameObjectPtr()->GetTransform()->SetLocalScale(Vector3f(1, 0.5f, 4));
    const CrowdMember& later = Crowd().GetMember(agent->GetCrowdHandle());
    EXPECT_FLOAT_EQ(later.params.radius, 4.0f * 0.5f);
    EXPECT_FLOAT_EQ(later.params.height, 0.5f * 2.0f);
}

TEST_F(NavigationWorldTest, TheBaseOffsetStartsTheMemberBelowAndTheWriteBackPutsTheTransformAbove)
{
    Manager().AddDataForOwner(1, MakeFloor(4.0f));
    // The transform is at 5.5 with an offset of 1, so the search starts at 4.5 and the member
    // settles on the floor at 4. The write-back adds the offset again and leaves the transform at
    // 5, not at its old 5.5.
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 5.5f, 2), Vector3f(1, 1, 1), 1.0f);
    ASSERT_GE(agent->GetCrowdHandle(), 0);
    EXPECT_NEAR(Crowd().GetMember(agent->GetCrowdHandle()).position[1], 4.0f, 1e-4f);
    Manager().Update(0.1f);
    const Vector3f p = agent->GetGameObjectPtr()->GetTransform()->GetPosition();
    EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    EXPECT_NEAR(p.x, 2.0f, 1e-4f);
    // Moving the transform moves the member to the new base point.
    agent->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(6, 5, 6));
    EXPECT_NEAR(Crowd().GetMember(agent->GetCrowdHandle()).position[0], 6.0f, 1e-4f);
}

// A crowd phase is a plain function pointer and cannot capture, so the test passes the wanted
// velocity through this global.
float g_Velocity[3] = {0, 0, 0};

// Writes only the members whose handles are in the given slice; the other slices are left to their
// own calls.
void SetVelocity(CrowdJobContext& context, int, int slice)
{
    const CrowdSlice& s = context.slices[slice];
    for (int32_t k = 0; k < s.count; ++k)
        for (int i = 0; i < 3; ++i)
            s.members[s.handles[k]].velocity[i] = g_Velocity[i];
}

TEST_F(NavigationWorldTest, AnAgentTurnsTowardItsVelocityAtItsAngularSpeed)
{
    Manager().AddDataForOwner(1, MakeFloor());
    NavMeshAgent* agent = MakeAgent(Vector3f(4, 0, 4));
    ASSERT_GE(agent->GetCrowdHandle(), 0);
    // Replacing phase 7 fixes the velocity to a known value, so the heading depends on the turning
    // rule and not on steering.
    CrowdSystem::SetPhaseFunction(7, &SetVelocity);
    Transform* t = agent->GetGameObjectPtr()->GetTransform();

    g_Velocity[0] = 0.03f; // 0.0009 < 0.001: too slow to turn
    Manager().Update(0.1f);
    EXPECT_FLOAT_EQ(agent->GetHeading(), 0.0f);

    g_Velocity[0] = 2.0f; // along +x, 90 degrees to the left of +z
    Manager().Update(0.1f);
    // The default angular speed of 120 degrees per second over 0.1 s allows 12 degrees, which is
    // 0.20944 radians.
    EXPECT_NEAR(agent->GetHeading(), 0.20944f, 1e-5f);
    // The quarter turn needs 7.5 steps of 12 degrees. The many extra frames show that the heading
    // stops at the target instead of passing it or swinging around it.
    for (int frame = 0; frame < 100; ++frame)
        Manager().Update(0.1f);
    EXPECT_NEAR(agent->GetHeading(), 1.5707964f, 1e-5f);
    const Quaternionf q = t->GetRotation();
    // A rotation about y by an angle a has y = sin(a/2) and w = cos(a/2), so the 90-degree heading
    // is checked with half of it, 0.7853982.
    EXPECT_NEAR(q.y, std::sin(0.7853982f), 1e-5f);
    EXPECT_NEAR(q.w, std::cos(0.7853982f), 1e-5f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
}
// Unlike SetVelocity this ignores the slice and moves every active member by 1 along x, so the
// exact distances expected below need it to run once per step.
void ShiftMembers(CrowdJobContext& context, int, int)
{
    for (int32_t k = 0; k < context.activeMemberCount; ++k)
        context.members[context.activeMembers[k]].position[0] += 1.0f;
}

TEST(NavigationWriteBack, JobRunsGrowTowardTheLast)
{
    struct Case
    {
        int agents;
        std::vector<int32_t> sizes;
    };
    // The sizes match cuts at agents * i / jobs, rounded down: 25 agents in 3 jobs are cut at 8,
    // 16 and 25, giving 8, 8 and 9. No agents still yield one empty job.
    const Case cases[] = {{9, {9}}, {10, {5, 5}}, {25, {8, 8, 9}}, {0, {0}}};
    for (const Case& c : cases)
    {
        int32_t sizes[16];
        const int n = NavMeshManager::SplitWriteBackJobs(c.agents, sizes);
        EXPECT_EQ(std::vector<int32_t>(sizes, sizes + n), c.sizes) << c.agents;
    }
    int32_t sizes[16];
    // Sixteen is the most jobs returned here, and it fills the array exactly. The share is 12.5,
    // so the first job gets 12 and the last, from 187 to 200, gets 13.
    EXPECT_EQ(NavMeshManager::SplitWriteBackJobs(200, sizes), 16);
    EXPECT_EQ(sizes[0], 12);
    EXPECT_EQ(sizes[15], 13);
}

TEST_F(NavigationWorldTest, AnAgentBelowAnotherIsWrittenAfterItsParent)
{
    Manager().AddDataForOwner(1, MakeFloor());
    // The child registers first, so list order alone would write it first.
    NavMeshAgent* child = MakeAgent(Vector3f(4, 0, 2));
    NavMeshAgent* parent = MakeAgent(Vector3f(2, 0, 2));
    Transform* ct = child->GetGameObjectPtr()->GetTransform();
    Transform* pt = parent->GetGameObjectPtr()->GetTransform();
    ASSERT_TRUE(ct->SetParent(pt));
    for (int p = 0; p < kCrowdPhaseCount; ++p)
        CrowdSystem::SetPhaseFunction(p, nullptr);
    // With the other phases set to null, the shift alone accounts for the movement, exactly 1
    // along x for both members.
    CrowdSystem::SetPhaseFunction(8, &ShiftMembers);
    Manager().Update(0.1f);
    EXPECT_NEAR(pt->GetPosition().x, 3.0f, 1e-5f);
    // Order shows in this number: the child written first would stand at 5 and then be carried to
    // 6 by its parent's step from 2 to 3.
    EXPECT_NEAR(ct->GetPosition().x, 5.0f, 1e-5f);
    // A transform moved from outside relocates its member, but the positions written here come
    // from the crowd. Taking them for outside moves would feed the parent's step back into the
    // child's member.
    EXPECT_NEAR(Crowd().GetMember(child->GetCrowdHandle()).position[0], 5.0f, 1e-5f)
        << "the agent does not hear its own write";
}
TEST_F(NavigationWorldTest, AFrameWithoutTimeStepsNoCrowdAndMovesNoTransform)
{
    Manager().AddDataForOwner(1, MakeFloor());
    NavMeshAgent* agent = MakeAgent(Vector3f(2, 0, 2));
    Transform* t = agent->GetGameObjectPtr()->GetTransform();
    for (int p = 0; p < kCrowdPhaseCount; ++p)
        CrowdSystem::SetPhaseFunction(p, nullptr);
    CrowdSystem::SetPhaseFunction(8, &ShiftMembers);
    // Both ways into a frame are tried with no elapsed time: the hook, which takes the time
    // manager's step, and a direct Update.
    NavigationAgentsHook(); // the time manager's step is 0 here
    Manager().Update(0.0f);
    EXPECT_EQ(t->GetPosition().x, 2.0f);
    // The member is checked as well as the transform, since a skipped write-back alone would leave
    // the crowd already shifted.
    EXPECT_EQ(Crowd().GetMember(agent->GetCrowdHandle()).position[0], 2.0f);
    // The same setup moves once time passes, which proves that the shift was installed and that
    // the zero step was what held it back.
    Manager().Update(0.1f);
    EXPECT_NEAR(t->GetPosition().x, 3.0f, 1e-5f);
}
} // namespace
