/*
 * Checks how the root of an avatar's skeleton is found in a Transform hierarchy, and that a new
 * playback buffer starts empty. Skeleton nodes are matched by the CRC of their path below the
 * root, so TestSkeleton turns readable paths into node, path and name tables, and the tests
 * compare these with small trees of test objects. The fixture opens an object world around each
 * search test; the playback test runs without one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
uint32_t Crc(const std::string& text)
{
    return ComputeCRC32(text.data(), text.size());
}

// A skeleton block: nodes by (parent, path below the root), name ids beside.
struct TestSkeleton
{
    // Holds at most eight entries. The skeleton refers to arrays inside this same object, so the
    // object must outlive every use of it.
    TestSkeleton(std::initializer_list<std::pair<int, const char*>> entries)
    {
        skeleton.m_Count = uint32_t(entries.size());
        int i = 0;
        for (const auto& [parent, path] : entries)
        {
            nodes[i].m_ParentId = parent;
            ids[i] = Crc(path);
            // The name is the last path segment: "Hips/Spine" is stored under the name "Spine",
            // and "Hips" is its own name.
            const char* slash = std::strrchr(path, '/');
            names[i] = Crc(slash != nullptr ? slash + 1 : path);
            ++i;
        }
        skeleton.m_Node = nodes;
        skeleton.m_ID = ids;
    }
    zuzuvoz::Skeleton skeleton;
    zuzuvoz::Node nodes[8];
    uint32_t ids[8] = {};
    uint32_t names[8] = {};
};

class AvatarRootSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    static Transform* T(GameObject* go) { return go->GetTransform(); }
};

TEST_F(AvatarRootSearchTest, PathStatesChainWithSlashes)
{
    const uint32_t hips = AvatarChildPathState(kAvatarEmptyPathState, "Hips");
    // A path state is the CRC before its final inversion. That lets a child continue from its
    // parent's state, and ~ turns it into the finished value.
    EXPECT_EQ(~hips, Crc("Hips"));
    EXPECT_EQ(~AvatarChildPathState(hips, "Spine"), Crc("Hips/Spine"));
}

TEST_F(AvatarRootSearchTest, HierarchyMatchFindsTheRootAndStopsEarly)
{
    GameObject* x = MakeTestGameObject("X");
    GameObject* root = MakeTestGameObject("Root", x);
    GameObject* hips = MakeTestGameObject("Hips", root);
    MakeTestGameObject("Spine", hips);
    TestSkeleton avatar{{-1, ""}, {0, "Hips"}, {1, "Hips/Spine"}};

    // X's only child is "Root", a path the skeleton lacks, so X scores 0. Root matches both "Hips"
    // and "Hips/Spine" and scores 2.
    EXPECT_EQ(MatchSkeletonBelow(*T(x), avatar.skeleton, 0, kAvatarEmptyPathState), 0);
    EXPECT_EQ(MatchSkeletonBelow(*T(root), avatar.skeleton, 0, kAvatarEmptyPathState), 2);
    EXPECT_EQ(FindAvatarRoot(avatar.skeleton, avatar.names, T(x), true), T(root));
}

TEST_F(AvatarRootSearchTest, TiesGoToTheFirstListedAndNoMatchGivesNull)
{
    GameObject* top = MakeTestGameObject("Top");
    GameObject* first = MakeTestGameObject("A", top);
    MakeTestGameObject("Hips", first);
    GameObject* second = MakeTestGameObject("B", top);
    MakeTestGameObject("Hips", second);
    TestSkeleton avatar{{-1, ""}, {0, "Hips"}};
    // A and B both have one matching "Hips" child, so sibling order decides, whichever way the
    // flag is set.
    EXPECT_EQ(FindAvatarRoot(avatar.skeleton, avatar.names, T(top), true), T(first));
    EXPECT_EQ(FindAvatarRoot(avatar.skeleton, avatar.names, T(top), false), T(first));

    TestSkeleton stranger{{-1, ""}, {0, "Pelvis"}};
    EXPECT_EQ(FindAvatarRoot(stranger.skeleton, stranger.names, T(top), true), nullptr);
    EXPECT_EQ(FindAvatarRoot(stranger.skeleton, stranger.names, T(top), false), nullptr);
}

TEST_F(AvatarRootSearchTest, ChildrenAreTriedRoundRobin)
{
    GameObject* parent = MakeTestGameObject("P");
    MakeTestGameObject("Leg", parent);
    MakeTestGameObject("Arm", parent);
    // The search starts at child 1, "Arm", fails there and wraps round to child 0.
    const AvatarChildMatch fromSecond = FindChildByPathId(*T(parent), kAvatarEmptyPathState, Crc("Leg"), 1);
    ASSERT_NE(fromSecond.child, nullptr);
    EXPECT_EQ(fromSecond.child, T(parent)->GetChild(0));
    EXPECT_EQ(FindChildByPathId(*T(parent), kAvatarEmptyPathState, Crc("Neck"), 0).child, nullptr);

    // Skeleton nodes are counted, not children: "Leg" is listed twice, so two children give 3.
    TestSkeleton avatar{{-1, ""}, {0, "Leg"}, {0, "Arm"}, {0, "Leg"}};
    EXPECT_EQ(CountChildNameMatches(*T(parent), avatar.skeleton, avatar.names), 3);
}

TEST(AvatarPlaybackTest, StaysEmptyAndFreesOnlyItself)
{
    AvatarPlayback* playback = AvatarPlayback::Create(kMemAnimation);
    EXPECT_TRUE(playback->GetFrames().empty());
    // Unset frame numbers read -1, because 0 would be a real frame.
    EXPECT_EQ(playback->GetFrameCapacity(), -1);
    EXPECT_EQ(playback->GetStartFrame(), -1);
    EXPECT_EQ(playback->GetStopFrame(), -1);
    EXPECT_EQ(playback->GetCursorFrame(), -1);
    EXPECT_EQ(playback->GetAllocator().GetLabel(), kMemAnimation);
    AvatarPlayback::Destroy(playback);
    AvatarPlayback::Destroy(nullptr);
}
} // namespace
