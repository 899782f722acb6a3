// The draw call's upload plan (accept, refuse at 65000, trim or hand over
// the whole buffers), its shared quad index arrays, shader names and clip
// sharpness; the panel's queue and batch plans and its clip offset.
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIPanel.h"

namespace
{
using ui_test::EngineFakes;
using zz::ui::BatchItem;
using zz::ui::PanelQueues;
using zz::ui::QueuePolicy;
using zz::ui::UIDrawCall;
using zz::ui::UIPanel;

using DrawCallTest = ui_test::ToolkitWorld;

// Builds the regular case: three equal counts, three equal buffer lengths, and -1 in the two slots
// that follow, the first of which is the normals' length. Tests of uneven input call Plan
// directly.
zz::ui::UploadPlan PlanFor(int32_t count, int32_t buffer, int32_t meshVertices = 0)
{
    return UIDrawCall::Plan(count, count, count, buffer, buffer, buffer, -1, -1, 0, meshVertices);
}

TEST_F(DrawCallTest, UploadsTrimOnlyMostlyEmptyOrUnevenBuffers)
{
    // Four vertices fill an eighth of the 32, so the arrays are cut to size: one quad, 4 vertices
    // and 6 indices.
    const auto four = PlanFor(4, 32);
    EXPECT_TRUE(four.accepted && four.trim);
    EXPECT_EQ(four.meshVertices, 4);
    EXPECT_EQ(four.indexCount, 6);

    // 20 of 32 is over half full, so the whole buffers go up. The mesh then has 32 vertices, but
    // the indices cover only the 20 in use: 5 quads times 6 is 30.
    const auto twenty = PlanFor(20, 32, 32);
    EXPECT_FALSE(twenty.trim);
    EXPECT_FALSE(twenty.clearMesh); // same vertex count: the mesh is kept
    EXPECT_EQ(twenty.meshVertices, 32);
    EXPECT_EQ(twenty.indexCount, 30);

    // These three calls keep the 20 of 32 filling that was not trimmed above, so the one changed
    // argument is what causes the trim.
    EXPECT_TRUE(UIDrawCall::Plan(20, 20, 20, 32, 64, 32, -1, -1, 0, 32).trim);  // uneven buffers
    EXPECT_TRUE(UIDrawCall::Plan(20, 20, 20, 32, 32, 32, 16, -1, 0, 32).trim);  // normals of another length
    EXPECT_TRUE(UIDrawCall::Plan(20, 20, 20, 32, 32, 32, -1, -1, 1, 64).trim);  // queue policy with another mesh
    // Buffers smaller than the vertices, or of a damaged negative size, are
    // remade at the vertex count.
    for (int32_t buffer : {8, -4})
    {
        const auto small = PlanFor(20, buffer, 20);
        EXPECT_TRUE(small.trim) << buffer;
        EXPECT_EQ(small.meshVertices, 20) << buffer;
    }
}

TEST_F(DrawCallTest, SixtyFiveThousandVerticesAreRefused)
{
    // 64996 vertices are 16249 quads, the last whole quad below the limit, and two triangles each
    // give 32498.
    const auto below = PlanFor(64996, 65536);
    EXPECT_TRUE(below.accepted && !below.refused);
    EXPECT_EQ(below.triangleCount, 32498);
    EXPECT_EQ(below.meshVertices, 64996); // buffers above 65000 are copied
    // At the limit the input still counts as accepted, with refused set beside it. A caller has to
    // read both flags, since accepted alone does not mean that anything is drawn.
    const auto at = PlanFor(65000, 65536);
    EXPECT_TRUE(at.accepted && at.refused && at.clearMesh);
    EXPECT_EQ(at.triangleCount, 0);
    EXPECT_FALSE(PlanFor(64999, 65536).accepted); // not whole quads
    EXPECT_FALSE(PlanFor(0, 32).accepted);
    // The third count is 4 against 8 in the others; the three streams have to agree.
    EXPECT_FALSE(UIDrawCall::Plan(8, 8, 4, 32, 32, 32, -1, -1, 0, 0).accepted);
}

TEST_F(DrawCallTest, IndexArraysAreSharedPerLengthAndTheOldestOfTwelveIsDropped)
{
    script::ArrayOf<int32_t> quad = UIDrawCall::GenerateCachedIndexBuffer(4, 6);
    std::vector<int32_t> got(quad.Data(), quad.Data() + quad.Length());
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(UIDrawCall::GenerateCachedIndexBuffer(4, 6).Get(), quad.Get());
    script::ArrayOf<int32_t> twenty = UIDrawCall::GenerateCachedIndexBuffer(20, 30);
    // The fifth quad starts at vertex 16, and a quad's sixth index returns to its first corner.
    EXPECT_EQ(twenty[29], 16);
    // Eleven calls, but five quads ask for the 30 index array already held. Ten lengths are new,
    // and with the two made above that gives twelve.
    for (int32_t quads = 3; quads <= 13; ++quads) // up to the 12th length: the oldest goes
        UIDrawCall::GenerateCachedIndexBuffer(quads * 4, quads * 6);
    // This has to be asked before the four vertex array, because that request makes a new array
    // and could push this one out.
    EXPECT_EQ(UIDrawCall::GenerateCachedIndexBuffer(20, 30).Get(), twenty.Get());
    EXPECT_NE(UIDrawCall::GenerateCachedIndexBuffer(4, 6).Get(), quad.Get());
}

TEST_F(DrawCallTest, ShaderNamesAndClipParameters)
{
    // An old clip suffix is taken off before the mode's own is added, so switching modes does not
    // pile suffixes up. Mode 0 leaves this plain name as it is.
    EXPECT_EQ(UIDrawCall::ShaderNameFor("Kite/Transparent Colored", 0), "Kite/Transparent Colored");
    EXPECT_EQ(UIDrawCall::ShaderNameFor("Kite/Transparent Colored SoftClip", 2), "Kite/Transparent Colored Clip");
    EXPECT_EQ(UIDrawCall::ShaderNameFor("Kite/Transparent Colored Clip", 3), "Kite/Transparent Colored SoftClip");
    EXPECT_EQ(UIDrawCall::ShaderNameFor("Kite/Text", 1), "Kite/Transparent Colored");
    // Zero softness on x leaves the sharpness at 1000, with no division by zero; on y it is 100 /
    // 10 = 10.
    const ZazavEngine::Vector2 s = UIDrawCall::ClipSharpness({0, 0, 50, 100}, {0, 10});
    EXPECT_EQ(s.x, 1000);
    EXPECT_EQ(s.y, 10);
    // This is no plain range check: 4 is turned down while 7 passes.
    EXPECT_FALSE(UIDrawCall::PassesClipParameters(0));
    EXPECT_FALSE(UIDrawCall::PassesClipParameters(4));
    EXPECT_TRUE(UIDrawCall::PassesClipParameters(2));
    EXPECT_TRUE(UIDrawCall::PassesClipParameters(7));
}

TEST_F(DrawCallTest, PanelsChainTheirRenderQueues)
{
    // Only the draw call counts are set, so both panels chain from the default start of 3000. The
    // first takes two queues and the second goes on at 3002.
    std::vector<PanelQueues> panels(2);
    panels[0].drawCalls = 2;
    panels[1].drawCalls = 3;
    UIPanel::AssignQueues(panels);
    EXPECT_EQ(panels[0].queues, (std::vector<int32_t>{3000, 3001}));
    EXPECT_EQ(panels[1].queues, (std::vector<int32_t>{3002, 3003, 3004}));

    std::vector<PanelQueues> mixed(2);
    // The single policy gives its three draw calls one queue, 4000. The chained panel then starts
    // just above it at 4001, although its own start value is 3000.
    mixed[0] = {QueuePolicy::Single, 4000, 3, {}};
    mixed[1] = {QueuePolicy::Chained, 3000, 2, {}};
    UIPanel::AssignQueues(mixed);
    EXPECT_EQ(mixed[0].queues, (std::vector<int32_t>{4000, 4000, 4000}));
    EXPECT_EQ(mixed[1].queues, (std::vector<int32_t>{4001, 4002}));
}

TEST_F(DrawCallTest, BatchesBreakOnMaterialAndStayBelowTheDrawCallLimit)
{
    int material = 0, other = 0;
    // 64 items make 64000 vertices; one more would reach 65000, which is no longer below the
    // limit, so the last 6 start a batch.
    std::vector<BatchItem> items(70, BatchItem{&material, nullptr, nullptr, 1000}); // 70000 vertices
    EXPECT_EQ(UIPanel::PlanBatches(items), (std::vector<int32_t>{64, 6}));
    // Two halves of 65000 do not share: a draw call would refuse them.
    EXPECT_EQ(UIPanel::PlanBatches({{&material, nullptr, nullptr, 32500}, {&material, nullptr, nullptr, 32500}}),
              (std::vector<int32_t>{1, 1}));
    // The result holds item counts per batch and need not add up to the input: the item without a
    // material and the one with 65000 vertices get no batch.
    EXPECT_EQ(UIPanel::PlanBatches({{&material, nullptr, nullptr, 4},
                                    {&other, nullptr, nullptr, 4},
                                    {&other, nullptr, nullptr, 4},
                                    {nullptr, nullptr, nullptr, 4},
                                    {&other, nullptr, nullptr, 65000}}),
              (std::vector<int32_t>{1, 2}));
}

TEST_F(DrawCallTest, ClipOffsetChangesHoldCullingFor150Milliseconds)
{
    UIPanel* panel = script::New<UIPanel>();
    panel->SetClipOffset({0.001f, 0}, 5.0f);
    EXPECT_FALSE(panel->recheckVisibility);
    panel->SetClipOffset({1, 0}, 5.0f);
    EXPECT_TRUE(panel->recheckVisibility);
    // Only a later change sets a real hold, the given time plus 0.15: the next call at 10 gives
    // 10.15.
    EXPECT_FLOAT_EQ(panel->cullUntil, 0.001f); // the first change holds nothing
    EXPECT_EQ(panel->matrixFrame, -1);
    panel->SetClipOffset({2, 0}, 10.0f);
    EXPECT_FLOAT_EQ(panel->cullUntil, 10.15f);
    EXPECT_EQ(panel->get_clipOffset().x, 2);
    // The region counts as unchanged, so the hold is not pushed on to 11.15.
    panel->SetBaseClipRegion({0, 0, 300.0005f, 200}, 11.0f); // within 0.001
    EXPECT_FLOAT_EQ(panel->cullUntil, 10.15f);
}
} // namespace
