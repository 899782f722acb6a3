// LOD groups and their manager: claiming renderers with level masks,
// record moves on removal, level selection with bias, maximum level, fade
// bands, percentage and animated modes, the renderer fade, and the
// version-1 stored form.

#include <cstring>

#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Renderers/Scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "platform/clock/Clock.h"

namespace
{
// Seconds handed to the manager as the current time. No test resets it, so time only grows over a
// run.
double g_Clock = 100.0;
double TestClock()
{
    return g_Clock;
}

// A level as version 1 stored it. The fade mode sits on each level here, while the loaded group
// answers with a single mode. Field names and order form the type tree that the converting read
// works from.
struct OldLevel
{
    float height = 0.5f;
    int32_t fadeMode = 0;
    float width = 0;
    dynamic_array<LODRenderer> renderers{kMemTempAlloc};
    static const char* GetTypeString() { return "LOD"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(height, "screenRelativeHeight");
        t.Transfer(fadeMode, "fadeMode");
        t.Transfer(width, "fadeTransitionWidth");
        t.Transfer(renderers, "renderers");
    }
};

struct OldLODGroup
{
    PPtr<GameObject> gameObject;
    Vector3f point{0, 0, 0};
    float size = 2;
    dynamic_array<OldLevel> levels{kMemTempAlloc};
    bool enabled = true;
    static const char* GetTypeString() { return "LODGroup"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // Marks the layout as version 1, the form whose fade modes 1 and 2 come out swapped on
        // loading.
        t.SetVersion(1);
        t.Transfer(gameObject, "m_GameObject");
        t.Transfer(point, "m_LocalReferencePoint");
        t.Transfer(size, "m_Size");
        t.Transfer(levels, "m_LODs");
        t.Transfer(enabled, "m_Enabled");
        t.Align();
    }
};

class LODTest : public RendererSceneTest
{
protected:
    void SetUp() override
    {
        RendererSceneTest::SetUp();
        LODGroupManager::SetTimeSource(&TestClock);
    }
    void TearDown() override
    {
        // The time source is static: left in place, it would still feed g_Clock to whatever runs
        // next.
        LODGroupManager::SetTimeSource(nullptr);
        RendererSceneTest::TearDown();
    }

    // A group on its own game object with levels of the given heights.
    LODGroup* MakeGroup(const std::vector<float>& heights, const std::vector<std::vector<MeshRenderer*>>& renderers,
                        int fadeMode = 0, bool animate = false)
    {
        GameObject* go = MakeTestGameObject("Group");
        LODGroup* group = NewTestObject<LODGroup>();
        for (size_t i = 0; i < heights.size(); ++i)
        {
            LOD level;
            level.screenRelativeHeight = heights[i];
            // Heights may outnumber the renderer lists: levels past the end of the lists have no
            // renderers.
            if (i < renderers.size())
                for (MeshRenderer* r : renderers[i])
                    level.renderers.push_back(LODRenderer{PPtr<Renderer>(r->GetInstanceID())});
            group->GetLODs().push_back(level);
        }
        group->SetFadeMode(fadeMode);
        group->SetAnimateCrossFading(animate);
        // Added last, with levels and fade settings in place, because the tests read the record
        // index and the claimed renderers straight after this call.
        go->AddComponentInternal(group);
        return group;
    }

    MeshRenderer* InScene(const char* name)
    {
        MeshRenderer* r = RendererOf(MakeRendererObject(name));
        // The tests look up the scene node through the renderer's handle right after this, so the
        // pending renderers are processed first.
        Renderer::ProcessPendingRenderers(false);
        return r;
    }

    // Runs one selection for a camera at the given position and returns the level mask of one
    // record, with its fade on request. The fixture's address serves as the camera's key, so calls
    // within a test share one camera state, which animated fades need.
    uint8_t Select(LODGroupManager& m, int record, const Vector3f& from, float dt = 0, float* fade = nullptr)
    {
        // A whole second steps past the millisecond within which a repeated request gets the
        // earlier arrays back, so each call selects anew.
        g_Clock += 1.0;
        CameraLODParameters p;
        p.lodPosition = from;
        p.fieldOfView = 90; // tan(45 degrees) = 1: q = 2
        const uint8_t* masks;
        const float* fades;
        int count;
        m.ComputeCameraLOD(p, this, dt, masks, fades, count);
        if (fade != nullptr)
            *fade = fades[record];
        return masks[record];
    }
};
} // namespace

TEST_F(LODTest, ClaimsRenderersWithTheirLevelMasks)
{
    MeshRenderer* a = InScene("A");
    MeshRenderer* b = InScene("B");
    LODGroup* group = MakeGroup({0.6f, 0.3f, 0.1f}, {{a}, {b}, {a}});
    // Record 0 belongs to no group, so the first group gets index 1.
    ASSERT_EQ(group->GetManagerIndex(), 1);
    const SceneNode& na = Scene().GetNode(a->GetSceneHandle());
    EXPECT_EQ(na.lodGroupIndex, 1);
    // Renderer a is listed in levels 0 and 2: 1 + 4 = 0b101.
    EXPECT_EQ(na.lodMask, 0b101u);
    EXPECT_EQ(Scene().GetNode(b->GetSceneHandle()).lodMask, 0b010u);
    uint32_t mask = 0;
    EXPECT_EQ(group->GetRendererLODMask(*a, mask), 1);
    EXPECT_EQ(mask, 0b101u);
    // Three list entries but two renderers: a is registered once, with both of its levels in one
    // mask.
    EXPECT_EQ(group->GetRegisteredRenderers().size(), 2u);

    // A second group cannot claim them.
    LogCapture log;
    LODGroup* other = MakeGroup({0.5f}, {{a}});
    EXPECT_TRUE(log.Contains("is registered with more than one LODGroup"));
    EXPECT_EQ(a->GetLODGroup(), group);
    EXPECT_TRUE(other->GetRegisteredRenderers().empty());
}

TEST_F(LODTest, DisabledGroupClaimsWithIndexZero)
{
    MeshRenderer* a = InScene("A");
    LODGroup* group = MakeGroup({0.5f}, {});
    group->GetLODs()[0].renderers.push_back(LODRenderer{PPtr<Renderer>(a->GetInstanceID())});
    // The renderer went straight into the level list, so the claim is checked after this switch. A
    // disabled group gives up its record yet still owns its renderers, whose nodes fall back to
    // index 0.
    group->SetEnabled(false);
    EXPECT_EQ(group->GetManagerIndex(), 0);
    EXPECT_EQ(a->GetLODGroup(), group);
    EXPECT_EQ(Scene().GetNode(a->GetSceneHandle()).lodGroupIndex, 0);
    // What is left is record 0, which no group owns.
    EXPECT_EQ(GetLODGroupManager()->GetRecordCount(), 1);
}

TEST_F(LODTest, DestroyingAGroupMovesTheLastRecordIntoItsSlot)
{
    MeshRenderer* a = InScene("A");
    MeshRenderer* c = InScene("C");
    LODGroup* first = MakeGroup({0.5f}, {{a}});
    MakeGroup({0.5f}, {});
    LODGroup* third = MakeGroup({0.25f}, {{c}});
    ASSERT_EQ(third->GetManagerIndex(), 3);
    // The groups hold records 1, 2 and 3. Removing 1 moves record 3 into its slot and the count
    // falls from 4 to 3, so both the moved group and the scene nodes of its renderers have to
    // learn the new index.
    DestroyTestHierarchy(first->GetGameObject());
    EXPECT_EQ(third->GetManagerIndex(), 1);
    EXPECT_EQ(GetLODGroupManager()->GetRecordCount(), 3);
    EXPECT_EQ(GetLODGroupManager()->GetRecord(1).group, third);
    EXPECT_EQ(Scene().GetNode(c->GetSceneHandle()).lodGroupIndex, 1);
    EXPECT_EQ(a->GetLODGroup(), nullptr);
    EXPECT_EQ(Scene().GetNode(a->GetSceneHandle()).lodGroupIndex, 0);
}

TEST_F(LODTest, SelectionWalksThresholdsFromTheMaximumLevel)
{
    LODGroupManager& m = *GetLODGroupManager();
    LODGroup* group = MakeGroup({0.5f, 0.25f, 0.1f}, {});
    int r = group->GetManagerIndex();
    // Size 1: thresholds 2, 4, 10; metric 2 x distance.
    struct Case
    {
        float distance;
        uint8_t mask;
    };
    // Distance 1.5 gives 3, past 2 but below 4: level 1, mask 0x2. Distance 4 gives 8, below 10:
    // level 2. Distance 5 gives exactly 10, which no longer counts as below the last threshold, so
    // no level is selected.
    for (const Case& c : {Case{0.5f, 0x1}, Case{1.5f, 0x2}, Case{4.0f, 0x4}, Case{5.0f, 0x0}})
        EXPECT_EQ(Select(m, r, Vector3f(0, 0, c.distance)), c.mask) << c.distance;
    m.SetMaximumLODLevel(2);
    // The metric is 1, which would pick level 0, but the walk starts at level 2 and 1 is below its
    // threshold of 10.
    EXPECT_EQ(Select(m, r, Vector3f(0, 0, 0.5f)), 0x4);
    // The group has levels 0 to 2, so a walk from 3 finds none, however near the camera is.
    m.SetMaximumLODLevel(3);
    EXPECT_EQ(Select(m, r, Vector3f(0, 0, 0.5f)), 0x0);
    m.SetMaximumLODLevel(0);
    m.SetLODBias(2.0f); // the metric halves
    // Distance 1.5 gave 3 and level 1 before. Halved to 1.5 it is below 2, so level 0 is selected.
    EXPECT_EQ(Select(m, r, Vector3f(0, 0, 1.5f)), 0x1);
}

TEST_F(LODTest, SecondRequestWithinAMillisecondReturnsTheSameArrays)
{
    LODGroupManager& m = *GetLODGroupManager();
    LODGroup* group = MakeGroup({0.5f, 0.25f}, {});
    int r = group->GetManagerIndex();
    EXPECT_EQ(Select(m, r, Vector3f(0, 0, 0.5f)), 0x1);
    CameraLODParameters p;
    p.lodPosition = Vector3f(0, 0, 1.5f);
    p.fieldOfView = 90;
    const uint8_t* masks;
    const float* fades;
    int count;
    // Half a millisecond after the last request. Distance 1.5 would select level 1, yet the mask
    // of the earlier request comes back. The purge that follows keeps a state this young.
    g_Clock += 0.0005;
    m.ComputeCameraLOD(p, this, 0, masks, fades, count);
    EXPECT_EQ(masks[r], 0x1);
    m.PurgeIdleCameras();
    EXPECT_EQ(m.GetCameraStateCount(), 1);
    g_Clock += 0.6;
    m.PurgeIdleCameras();
    EXPECT_EQ(m.GetCameraStateCount(), 0);
}

// Without a test clock, selections are timed on the platform clock the host
// drives: frames a vsync apart keep a camera's state however long each takes
// on the wall clock, and a camera left for longer than the fade drops it.
TEST_F(LODTest, TheDefaultClockIsThePlatformsSecondsSinceStartUp)
{
    VirtualClock platform(100.0);
    SetPlatformClock(&platform);
    // Takes back the test clock that SetUp installed, so that the platform clock set above is the
    // one read.
    LODGroupManager::SetTimeSource(nullptr);
    LODGroupManager& m = *GetLODGroupManager();
    MakeGroup({0.5f, 0.25f}, {});
    CameraLODParameters p;
    p.lodPosition = Vector3f(0, 0, 0.5f);
    p.fieldOfView = 90;
    const uint8_t* masks;
    const float* fades;
    int count;
    for (int frame = 0; frame < 60; ++frame)
    {
        // Sixty frames add up to a second, twice the 0.5 s fade. The state lasts because each
        // frame's request renews it before the purge.
        platform.Advance(1.0 / 60);
        m.ComputeCameraLOD(p, this, 1.0f / 60, masks, fades, count);
        m.PurgeIdleCameras();
        ASSERT_EQ(m.GetCameraStateCount(), 1) << frame;
    }
    platform.Advance(0.6);
    m.PurgeIdleCameras();
    EXPECT_EQ(m.GetCameraStateCount(), 0);
    SetPlatformClock(nullptr);
}

TEST_F(LODTest, FadeBandsPercentageAndAnimatedFadeOut)
{
    LODGroupManager& m = *GetLODGroupManager();
    LODGroup* band = MakeGroup({0.5f, 0.25f}, {}, 1);
    band->GetLODs()[0].fadeTransitionWidth = 0.5f;
    // The width was written straight into the level list. Switching the group off and on makes its
    // record again with the new band, and the index is read only after that.
    band->SetEnabled(false);
    band->SetEnabled(true);
    int r = band->GetManagerIndex();
    // Level 0: threshold 2, band 2 - 1 / (0.5 + 0.5 x 0.5) = 2/3.
    float fade = 0;
    // The metric 2 x 0.9 = 1.8 lies in the band from 1.333 to 2, so levels 0 and 1 are both
    // selected. The fade is the part of the band still ahead: 0.2 / 0.667 = 0.3.
    EXPECT_EQ(Select(m, r, Vector3f(0, 0, 0.9f), 0, &fade), 0x3);
    EXPECT_NEAR(fade, (2.0f - 1.8f) / (2.0f / 3.0f), 1e-5f);

    LODGroup* percent = MakeGroup({0.5f, 0.25f, 0.1f}, {}, 2);
    int p = percent->GetManagerIndex();
    // Mode 2 selects a single level and reports how far the metric is through its range, here from
    // 1 to the threshold 2: 1.5 gives 0.5.
    EXPECT_EQ(Select(m, p, Vector3f(0, 0, 0.75f), 0, &fade), 0x1);
    EXPECT_NEAR(fade, (1.5f - 1.0f) / (2.0f - 1.0f), 1e-6f);

    LODGroup* animated = MakeGroup({0.5f, 0.25f}, {}, 1, true);
    int a = animated->GetManagerIndex();
    // The camera's first look at distance 1.5 lands on level 1 at once, with no fade from another
    // level.
    EXPECT_EQ(Select(m, a, Vector3f(0, 0, 1.5f), 0.125f), 0x2);
    // Past the last threshold the last level fades out over 0.5 s.
    EXPECT_EQ(Select(m, a, Vector3f(0, 0, 10), 0.125f, &fade), 0x6);
    EXPECT_FLOAT_EQ(fade, 1.0f);
    // Each step of 0.125 s is a quarter of the fade. Three more steps still show both bits, and
    // the one after them ends the fade, leaving bit 2, which lies past the group's two levels.
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(Select(m, a, Vector3f(0, 0, 10), 0.125f), 0x6) << step;
    EXPECT_EQ(Select(m, a, Vector3f(0, 0, 10), 0.125f), 0x4);
}

TEST_F(LODTest, RendererFadeFromBothMasks)
{
    // The first mask holds the renderer's levels, the second the selected ones. With a single
    // level selected the fade comes back negated. A renderer in both selected levels, or three
    // selected bits, gives 0.
    EXPECT_FLOAT_EQ(CalculateLODFade(0x1, 0x1, 0.3f), -0.3f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0x3, 0x3, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0x1, 0x7, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0x1, 0x3, 0.3f), 0.3f);
    // The renderer on the farther of the two levels gets the complement: 1 - 0.3 = 0.7.
    EXPECT_FLOAT_EQ(CalculateLODFade(0x2, 0x3, 0.3f), 0.7f);
    // Between two levels the result keeps 0.0001 away from 0, 0.5 and 1: exactly 0.5 goes down to
    // 0.4999, and anything just above it goes up to 0.5001 or more.
    EXPECT_FLOAT_EQ(CalculateLODFade(0x1, 0x3, 0.5f), 0.4999f);
    EXPECT_GE(CalculateLODFade(0x1, 0x3, 0.5000001f), 0.5001f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0x1, 0x3, 0.0f), 0.0001f);
    EXPECT_FLOAT_EQ(CalculateLODFade(0x1, 0x3, 1.0f), 0.9999f);
}

TEST_F(LODTest, MovingUpdatesThePointAndScalingTheThresholds)
{
    LODGroup* group = MakeGroup({0.5f}, {});
    LODGroupManager& m = *GetLODGroupManager();
    int r = group->GetManagerIndex();
    Transform* t = group->GetGameObject().GetTransform();
    t->SetPosition(Vector3f(3, 0, 0));
    EXPECT_FLOAT_EQ(m.GetRecord(r).worldReferencePoint.x, 3.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(r).thresholds[0], 2.0f);
    // The largest component by absolute value counts: 1 x 4 gives world size 4, and the threshold
    // becomes 4 / 0.5 = 8.
    t->SetLocalScale(Vector3f(1, -4, 2));
    EXPECT_FLOAT_EQ(m.GetRecord(r).worldSize, 4.0f);
    EXPECT_FLOAT_EQ(m.GetRecord(r).thresholds[0], 8.0f);
}

TEST_F(LODTest, VersionOneFadeModesAreSwapped)
{
    struct Case
    {
        int stored, loaded;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 1}, Case{0, 0}})
    {
        OldLODGroup old;
        old.levels.resize_initialized(2, OldLevel());
        // Only level 0 carries the mode under test. Level 1 keeps 0, so the group's mode has to
        // come from the first level.
        old.levels[0].fadeMode = c.stored;
        old.levels[1].height = 0.125f;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(old, "LODGroup");
        writer.GetCachedWriter().CompleteWriting();
        TypeTree tree;
        // The tree describes the old layout, version included. The converting read below walks
        // this tree to find each field in the bytes.
        BuildTypeTreeOf(old, "LODGroup", tree, 0);
        LODGroup* group = NewTestObject<LODGroup>();
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
        group->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(group->GetFadeMode(), c.loaded);
        ASSERT_EQ(group->GetLODs().size(), 2u);
        EXPECT_FLOAT_EQ(group->GetLODs()[1].screenRelativeHeight, 0.125f);
        EXPECT_FLOAT_EQ(group->GetSize(), 2.0f);
        DestroySingleObject(group);
    }
}

TEST_F(LODTest, ConsistencyKeepsEightLevelsAndSmartResetAddsThree)
{
    LODGroup* group = NewTestObject<LODGroup>();
    group->SmartReset();
    ASSERT_EQ(group->GetLODs().size(), 3u);
    EXPECT_FLOAT_EQ(group->GetLODs()[1].screenRelativeHeight, 0.3f);
    // Three levels plus seven make ten. The check cuts them to eight, the number of bits in the
    // uint8_t masks that a selection returns.
    for (int i = 0; i < 7; ++i)
        group->GetLODs().push_back(LOD());
    group->CheckConsistency();
    EXPECT_EQ(group->GetLODs().size(), 8u);
}

TEST_F(LODTest, LocalBoundsEncloseEveryLevelsMeshesInTheGroupsSpace)
{
    GameObject* a = MakeRendererObject("A", Vector3f(10, 0, 0));
    GameObject* b = MakeRendererObject("B", Vector3f(-4, 2, 0));
    LODGroup* group = MakeGroup({0.5f, 0.25f}, {{RendererOf(a)}, {RendererOf(b), RendererOf(a)}});
    group->GetGameObject().GetTransform()->SetPosition(Vector3f(1, 0, 0));
    MinMaxAABB box = group->CalculateLocalBounds();
    // Unit cubes at x 10 and -4 (y 2), seen from x = 1.
    EXPECT_FLOAT_EQ(box.min.x, -5.5f);
    // In x: -4 - 0.5 - 1 = -5.5 and 10 + 0.5 - 1 = 9.5. In y the box runs from A's -0.5 to B's 2 +
    // 0.5.
    EXPECT_FLOAT_EQ(box.max.x, 9.5f);
    EXPECT_FLOAT_EQ(box.max.y, 2.5f);
    EXPECT_FLOAT_EQ(box.min.y, -0.5f);
}

TEST_F(LODTest, TheQualityLevelGivesTheBiasAndMaximumLevel)
{
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->Reset();
    quality->GetLevels()[1].lodBias = 2.5f;
    quality->GetLevels()[1].maximumLODLevel = 1;
    SetQualitySettings(quality);
    // Applying the level pushes its bias and maximum level into the manager that already exists.
    quality->SetCurrentIndex(1, false);
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetLODBias(), 2.5f);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 1);

    // A manager made after the level was applied takes the current level.
    DestroyLODGroupManager();
    CreateLODGroupManager();
    EXPECT_FLOAT_EQ(GetLODGroupManager()->GetLODBias(), 2.5f);
    EXPECT_EQ(GetLODGroupManager()->GetMaximumLODLevel(), 1);
    SetQualitySettings(nullptr);
}
