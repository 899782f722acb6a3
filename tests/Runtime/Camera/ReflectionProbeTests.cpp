/*
 * Drives the reflection probe system on the test fixture's device and checks which cube faces it
 * would render, how probes are ranked and blended, and how stored probes are read back. The
 * fixture installs a face renderer that draws nothing and appends each call to a list, so a test
 * makes probes, runs one or more frames and then inspects the list. Probe changes reach lookups
 * through the system's tables, so tests rebuild these before asking for blend factors or table
 * indices. Two plain tests check the intensity conversion and the candidate order without a world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/PassesTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
struct FaceRender
{
    int probe;
    int width;
    // One bit per cube face: 63 is all six faces at once, and a single set bit is one time-sliced
    // face.
    uint32_t mask;
};
// A global because the system takes a plain function, which cannot carry the fixture. It points at
// the running test's list and is null between tests.
std::vector<FaceRender>* g_FaceRenders = nullptr;

void RecordFaces(ReflectionProbe& probe, RenderTexture& texture, uint32_t mask)
{
    // TearDown clears only this pointer and leaves the function installed, so a render that
    // arrives outside a test is dropped here instead of writing to a dead vector.
    if (g_FaceRenders != nullptr)
        g_FaceRenders->push_back(FaceRender{probe.GetInstanceID(), texture.GetWidth(), mask});
}

class ReflectionProbeTest : public PassesTest
{
protected:
    // The levels must exist before GetCurrentMutable can hand one out, and the settings go into
    // their manager slot before a test makes its first probe.
    void SetUp() override
    {
        PassesTest::SetUp();
        quality = NewTestObject<QualitySettings>();
        quality->GetLevels() = QualitySettings::MakeDefaultLevels();
        SetManagerInSlot(kManagerQualitySettings, quality);
        quality->GetCurrentMutable().realtimeReflectionProbes = true;
        system = GetReflectionProbeSystemPtr();
        ASSERT_NE(system, nullptr);
        system->SetFaceRenderer(&RecordFaces);
        // Both limits lie above the 2048 that the clamping test expects, so it is the probe's own
        // range and not the device that brings 4096 down.
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().maxCubeMapSize = 4096;
        g_FaceRenders = &faces;
    }
    void TearDown() override
    {
        // Comes first, because the list is a member of the fixture and the rest of the teardown
        // may still touch probes.
        g_FaceRenders = nullptr;
        SetManagerInSlot(kManagerQualitySettings, nullptr);
        PassesTest::TearDown();
    }
    // Reset runs before the probe is attached, so a test starts from the default settings. A
    // disabled probe is switched off only after it has its object and position.
    ReflectionProbe* MakeProbe(const char* name, const Vector3f& position, bool enabled = true)
    {
        ReflectionProbe* probe = NewTestObject<ReflectionProbe>();
        probe->Reset();
        GameObject* go = MakeTestGameObject(name, nullptr, probe);
        go->GetTransform()->SetPosition(position);
        if (!enabled)
            probe->SetEnabled(false);
        return probe;
    }
    // One frame of the system: realtime probes get their chance to queue, the tables are rebuilt,
    // and the queue is then worked off. A render queued by the first step can therefore draw its
    // faces in the same frame.
    void Frame()
    {
        system->UpdateRealtimeProbes();
        system->RebuildTables();
        system->ProcessUpdateQueue();
    }

    QualitySettings* quality = nullptr;
    ReflectionProbeSystem* system = nullptr;
    std::vector<FaceRender> faces;
};

// Covers each branch of the curve: negative input gives 0, 0.002 lies on the linear part and gives
// 0.02584, 0.5 takes the power curve, and 2.0, above 1, uses the plain 1/2.2 power and gives about
// 1.370.
TEST(ReflectionProbeIntensity, OldFilesMoveFromLinearToGamma)
{
    struct Case
    {
        float stored, read;
    } cases[] = {
        {-1.0f, 0.0f},
        {0.0f, 0.0f},
        {0.002f, 0.002f * 12.92f},
        {0.5f, 1.055f * std::pow(0.5f, 1.0f / 2.4f) - 0.055f},
        {1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 1.0f / 2.2f)},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ConvertProbeIntensityToGamma(c.stored), c.read) << c.stored;
    // Checks the 0.5 case against a literal, so that the formula in the table is not the only
    // evidence: 1.055 * 0.7492 - 0.055 = 0.7354.
    EXPECT_NEAR(ConvertProbeIntensityToGamma(0.5f), 0.7354f, 1e-4f);
}

TEST(ReflectionProbeOrder, ImportanceThenWeightThenDistance)
{
    // Seen from the origin, the distances are 5, 1 and 3 for probes 0, 1 and 2. In the first case
    // probe 0 wins on importance 2 against 1, although it is farther away and has the smaller
    // weight. In the third the weights differ by 0.003, which counts as equal, so probe 1 at
    // distance 1 goes before probe 0 at distance 5.
    const Vector3f centers[3] = {Vector3f(5, 0, 0), Vector3f(1, 0, 0), Vector3f(3, 0, 0)};
    const Vector3f at(0, 0, 0);
    struct Case
    {
        ProbeCandidate a, b;
        bool aFirst;
    } cases[] = {
        {{0, 1.0f, 2}, {1, 9.0f, 1}, true},           // importance wins
        {{0, 2.0f, 1}, {1, 1.0f, 1}, true},           // then weight
        {{0, 1.003f, 1}, {1, 1.0f, 1}, false},        // weights within 0.00316: distance
        {{2, 1.0f, 1}, {0, 1.0f, 1}, true},           // nearer centre first
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CompareProbeCandidates(c.a, c.b, centers, at), c.aFirst) << c.a.probeIndex << c.b.probeIndex;
        // With the arguments swapped the answer must flip; a comparison that said true both ways
        // would not be a valid order for sorting.
        EXPECT_EQ(CompareProbeCandidates(c.b, c.a, centers, at), !c.aFirst);
    }
}

// Writes a probe to bytes and reads it into a fresh object, then checks that CheckConsistency
// repairs values out of range.
TEST_F(ReflectionProbeTest, TheStreamedFieldsRoundTripAndRepairsApply)
{
    ReflectionProbe* probe = MakeProbe("Probe", Vector3f(0, 0, 0));
    probe->SetMode(1);
    probe->SetResolution(64);
    probe->SetIntensityMultiplier(0.5f);
    probe->SetImportance(3);
    probe->SetBoxSize(Vector3f(1, 2, 3));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*probe, bytes, 0);
    ReflectionProbe* copy = NewTestObject<ReflectionProbe>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_EQ(copy->GetMode(), 1);
    EXPECT_EQ(copy->GetResolution(), 64);
    EXPECT_EQ(copy->GetIntensityMultiplier(), 0.5f) << "a current file is not converted";
    EXPECT_EQ(copy->GetImportance(), 3);
    EXPECT_EQ(copy->GetBoxSize().z, 3.0f);
    // After the repair a resolution of 1 becomes 2, a negative intensity becomes 0, and the far
    // clip is not below the near clip.
    copy->SetResolution(1);
    copy->SetIntensityMultiplier(-2.0f);
    copy->CheckConsistency();
    EXPECT_EQ(copy->GetResolution(), 2);
    EXPECT_EQ(copy->GetIntensityMultiplier(), 0.0f);
    EXPECT_GE(copy->GetFarClip(), copy->GetNearClip());
}

TEST_F(ReflectionProbeTest, AVersionOneFileReadsItsIntensityGammaEncoded)
{
    // One value below 1 and one above, because the conversion uses a different curve on each side.
    for (float stored : {0.5f, 2.0f})
    {
        ReflectionProbe* probe = MakeProbe("Old", Vector3f(0, 0, 0));
        probe->SetIntensityMultiplier(stored);
        // The tree is built from the current class and only its version number is changed to 1.
        // The layout still matches the bytes written below, so the version alone triggers the
        // conversion.
        TypeTree tree;
        BuildTypeTree(*probe, tree, 0);
        ASSERT_EQ(tree.Root().Node().version, 2);
        tree.Root().Node().version = 1;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(*probe, bytes, 0);
        ReflectionProbe* read = NewTestObject<ReflectionProbe>();
        MemoryCacheReader source(bytes);
        // Reads through the type tree, unlike ReadObjectFromBuffer in the round-trip test; this is
        // the path on which the stored version is seen.
        ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
        read->VirtualRedirectTransfer(transfer);
        // 0.5 must come back as 0.7354 and 2.0 as about 1.3704.
        EXPECT_NEAR(read->GetIntensityMultiplier(), stored < 1 ? 0.7354f : std::pow(2.0f, 1.0f / 2.2f), 1e-4f);
        DestroySingleObject(read);
    }
}

// A probe that renders one face a frame and refreshes continuously must complete a render every
// eight frames and start the next one on the frame after.
TEST_F(ReflectionProbeTest, TimeSlicedFacesFinishEveryEighthFrame)
{
    ReflectionProbe* probe = MakeProbe("Sliced", Vector3f(0, 0, 0));
    probe->SetMode(1);
    probe->SetRefreshMode(1);
    probe->SetTimeSlicingMode(1);
    probe->SetResolution(16);
    // The mode and refresh settings changed after the probe was registered. Taking it out and
    // adding it again makes the system register it with the new settings, which also brings the
    // full six-face update checked below.
    probe->RemoveFromManager();
    probe->AddToManager();
    std::vector<int> finished;
    for (int frame = 1; frame <= 24; ++frame)
    {
        Frame();
        // Looked at after the frame's work, so a frame number lands in the list only when the
        // render ended in that frame. An idle frame between two renders would show up as an extra
        // entry.
        if (!probe->IsRenderInProgress())
            finished.push_back(frame);
    }
    // Six face frames and two filter frames per render.
    EXPECT_EQ(finished, (std::vector<int>{8, 16, 24}));
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces[0].mask, 63u) << "the full update on enabling";
    int sliced = 0;
    for (const FaceRender& f : faces)
        if (f.mask != 63u)
        {
            // Every update other than the full one must draw exactly one face.
            EXPECT_EQ(__builtin_popcount(f.mask), 1);
            ++sliced;
        }
    // Three renders of six faces in 24 frames; the filter frames draw no face.
    EXPECT_EQ(sliced, 18);
    EXPECT_TRUE(probe->IsRealtimeTextureValid());
}

// The resolution is clamped when the probe renders: 8 is raised to 16 and 4096 lowered to 2048,
// each with one warning, while 128 passes through silently.
TEST_F(ReflectionProbeTest, ResolutionsOutsideTheRangeAreClampedWithAWarning)
{
    struct Case
    {
        int resolution, rendered;
        const char* warning;
    } cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Probe' will use this resolution instead "
                "when baking the cubemap."},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Probe' will use this resolution "
                     "instead when baking the cubemap."},
        {128, 128, nullptr},
    };
    for (const Case& c : cases)
    {
        ReflectionProbe* probe = MakeProbe("Probe", Vector3f(0, 0, 0));
        // The warnings quote this name, so the expected texts depend on it.
        probe->SetName("Probe");
        probe->SetMode(1);
        probe->SetResolution(c.resolution);
        // Made after the probe is set up, so that only messages from scheduling and rendering are
        // counted.
        LogCapture log;
        // Probes from earlier cases stay alive in this loop. The list is emptied so that the first
        // entry belongs to the current case.
        faces.clear();
        probe->ScheduleRender(2, nullptr);
        Frame();
        ASSERT_FALSE(faces.empty()) << c.resolution;
        EXPECT_EQ(faces[0].width, c.rendered);
        if (c.warning != nullptr)
            EXPECT_EQ(log.Count(c.warning), 1u) << c.resolution;
        else
            EXPECT_TRUE(log.Entries().empty());
        system->ReleaseUnusedRenderTargets();
    }
}

// Scheduling a disabled probe must log one message and leave both queues empty, so that the
// following frame draws nothing.
TEST_F(ReflectionProbeTest, ADisabledProbeQueuesNothing)
{
    ReflectionProbe* probe = MakeProbe("Off", Vector3f(0, 0, 0), false);
    probe->SetMode(1);
    LogCapture log;
    probe->ScheduleRender(0, nullptr);
    EXPECT_EQ(log.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."), 1u);
    // The sum covers the immediate and the time-sliced queue, so it does not matter which one the
    // request would have gone to.
    EXPECT_EQ(system->GetPendingImmediateCount() + system->GetPendingTimeSlicedCount(), 0);
    Frame();
    EXPECT_TRUE(faces.empty());
}

TEST_F(ReflectionProbeTest, BlendFactorsFollowOverlapAndImportance)
{
    ReflectionProbe* a = MakeProbe("A", Vector3f(-1, 0, 0));
    ReflectionProbe* b = MakeProbe("B", Vector3f(1, 0, 0));
    a->SetBoxSize(Vector3f(4, 4, 4));
    b->SetBoxSize(Vector3f(4, 4, 4));
    // GetBlendInfo works from the tables, so the new probes and box sizes count only after this
    // call.
    system->RebuildTables();
    ASSERT_EQ(system->GetCubeBoxes().size(), 2u);
    // A renderer box overlapping A by 1.5 units along x and B by 0.5.
    const Vector3f center(-0.5f, 0, 0), extents(1, 1, 1);
    ReflectionProbeBlendInfo info = system->GetBlendInfo(1, center, extents, -1, 0);
    // A spans x from -3 to 1, B from -1 to 3, and the renderer box from -1.5 to 0.5. The overlap
    // along x is 2 for A and 1.5 for B, and 2 along both y and z, so the volumes are 8 and 6 and
    // the blend is 8 / 14, about 0.571.
    const float w0 = 2.0f * 2.0f * 2.0f, w1 = 1.5f * 2.0f * 2.0f;
    EXPECT_FLOAT_EQ(info.blend, w0 / (w0 + w1));
    EXPECT_EQ(info.samples[0].boxCenter.x, -1.0f);

    // Inside one probe only, blending with the sky: the overlap share.
    const Vector3f far(-3.0f, 0, 0), small(0.5f, 0.5f, 0.5f);
    // The small box spans x from -3.5 to -2.5 and A begins at -3, so half of its volume lies
    // inside and the blend is 0.5. The other half goes to the default sample.
    info = system->GetBlendInfo(2, far, small, -1, 0);
    EXPECT_FLOAT_EQ(info.blend, 0.5f);
    EXPECT_EQ(info.samples[1].textureID, system->GetDefaultSample().samples[1].textureID);
    // Infinite extents mark the default sample, which has no box of its own.
    EXPECT_TRUE(std::isinf(info.samples[1].boxExtents.x));
    // Usage 0 takes the default.
    info = system->GetBlendInfo(0, center, extents, -1, 0);
    EXPECT_TRUE(std::isinf(info.samples[0].boxExtents.x));
}

// The render loops ask for a node's probes once a job only while no node's
// place can change the answer.
TEST_F(ReflectionProbeTest, LoopsTakeOneAnswerForAllNodesOnlyWithoutProbeBoxes)
{
    // The hooks are taken from the render loop's own table, so the test also proves that they are
    // installed.
    const auto uniform = GetRenderLoopCameraHooks().reflectionProbesUniform;
    const auto probes = GetRenderLoopCameraHooks().getObjectReflectionProbes;
    ASSERT_NE(uniform, nullptr);
    ASSERT_NE(probes, nullptr);
    system->RebuildTables();
    EXPECT_TRUE(uniform());
    RenderNode inside{}, outside{};
    // Usage 1 is packed into the node flags at the shift from which the hook reads it.
    inside.flags = outside.flags = 1u << kReflectionProbeUsageShift;
    inside.reflectionProbeIndexA = inside.reflectionProbeIndexB = -1;
    outside.reflectionProbeIndexA = outside.reflectionProbeIndexB = -1;
    // This box lies within the probe made further down, which spans x from -3 to 1; the other one
    // is at x = 40, far outside it. Without a probe both nodes must get the same pair, and with it
    // they must differ.
    inside.reflectionProbeSampleAABB = AABB(Vector3f(-1, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    outside.reflectionProbeSampleAABB = AABB(Vector3f(40, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    ReflectionProbePair a, b;
    ASSERT_TRUE(probes(inside, a));
    ASSERT_TRUE(probes(outside, b));
    EXPECT_TRUE(SameReflectionProbePair(a, b));

    ReflectionProbe* probe = MakeProbe("A", Vector3f(-1, 0, 0));
    probe->SetBoxSize(Vector3f(4, 4, 4));
    system->RebuildTables();
    ASSERT_EQ(system->GetCubeBoxes().size(), 1u);
    EXPECT_FALSE(uniform());
    ASSERT_TRUE(probes(inside, a));
    ASSERT_TRUE(probes(outside, b));
    EXPECT_FALSE(SameReflectionProbePair(a, b));

    // Disabling alone is not enough here: the box leaves the tables with the rebuild, and only
    // then may one answer serve all nodes again.
    probe->SetEnabled(false);
    system->RebuildTables();
    EXPECT_TRUE(system->GetCubeBoxes().empty());
    EXPECT_TRUE(uniform());
}

// Runs through the kinds of anchor. An enabled cube probe fixes the index and importance and
// leaves the box in place; any other live anchor moves the centre of the box to itself and fixes
// no probe.
TEST_F(ReflectionProbeTest, AnAnchorOnACubeProbeFixesThatProbeAndAnyOtherAnchorMovesTheBox)
{
    ReflectionProbe* cube = MakeProbe("Cube", Vector3f(5, 0, 0));
    cube->SetImportance(3);
    ReflectionProbe* flat = MakeProbe("Flat", Vector3f(0, 7, 0));
    flat->SetType(1);
    ReflectionProbe* disabled = MakeProbe("Disabled", Vector3f(0, 0, -4), false);
    GameObject* plain = MakeTestGameObject("Anchor");
    plain->GetTransform()->SetPosition(Vector3f(0, 0, 9));
    MakeProbe("Other", Vector3f(-5, 0, 0));
    system->RebuildTables();
    // A negative index would equal the "no probe" result and make the cube row of the table
    // meaningless.
    ASSERT_GE(cube->GetTableIndex(), 0);

    Material* material = Material::CreateMaterial(MakeShader("Test/Any", 1), 0);
    MeshRenderer* renderer = MakeCube("Renderer", Vector3f(1, 2, 3), material)->QueryComponent<MeshRenderer>();
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 2));
    struct Case
    {
        const char* what;
        // Instance ID of the anchor's Transform, not of its GameObject or probe; 0 means no
        // anchor.
        int32_t anchor;
        Vector3f center;
        int index, importance;
    } cases[] = {
        {"no anchor", 0, box.center, -1, -1},
        {"a cube probe", cube->GetGameObjectPtr()->GetTransform()->GetInstanceID(), box.center, cube->GetTableIndex(),
         3},
        {"a flat probe", flat->GetGameObjectPtr()->GetTransform()->GetInstanceID(), Vector3f(0, 7, 0), -1, -1},
        {"a probe not in the tables", disabled->GetGameObjectPtr()->GetTransform()->GetInstanceID(),
         Vector3f(0, 0, -4), -1, -1},
        {"no probe", plain->GetTransform()->GetInstanceID(), Vector3f(0, 0, 9), -1, -1},
        {"a destroyed anchor", 987654, box.center, -1, -1},
    };
    for (const Case& c : cases)
    {
        renderer->SetProbeAnchor(c.anchor);
        AABB out;
        // 99 is no expected result, so a path that failed to write the outputs would show.
        int index = 99, importance = 99;
        GetProbeSamplingBounds(*renderer, box, out, index, importance);
        EXPECT_EQ(out.center, c.center) << c.what;
        // Only the centre may move. The extents are those of the renderer, whatever the anchor.
        EXPECT_EQ(out.extent, box.extent) << c.what;
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(importance, c.importance) << c.what;
    }
}
} // namespace
