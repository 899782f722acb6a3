/*
 * Builds small scenes of cubes, culls them through a camera and checks which material slots become
 * depth or replacement entries, and how many jobs and draws those entries cost. Each test goes
 * through the fixture's Context, which culls first because the loop context is built on the scene
 * held by the cull results. The entry builders then read the context's node queue or its object
 * lists, and an entry leads back to its material through a node index and a slot. The last test
 * checks the finished camera depth texture and its global names.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "tests/Runtime/Camera/PassesTestSupport.h"

namespace
{
class DepthPassTest : public PassesTest
{
protected:
    // Culls `camera` and opens a loop context on its shared scene.
    RenderLoopContext& Context(Camera* camera)
    {
        camera->Cull(results);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(results.isCulled);
        CameraRenderingParameters parameters;
        parameters.worldToCamera = camera->GetWorldToCameraMatrix();
        // Kept in the fixture so that TearDown can release the loop's targets and a test can look
        // up its built-in textures.
        loop = camera->GetRenderLoop();
        return *CreateRenderLoopContext(camera, parameters, *results.GetSharedRendererScene(), *loop);
    }
    void TearDown() override
    {
        // The loop is still null when a test stops before calling Context, for example at an
        // ASSERT during its setup. The targets go before the base fixture is torn down.
        if (loop != nullptr)
            ReleaseCameraRenderLoopTargets(*loop);
        PassesTest::TearDown();
    }
    // A member rather than a local of Context, because the returned context works on the shared
    // scene held by these results.
    CameraCullResults results;
    CameraRenderLoop* loop = nullptr;
};

TEST_F(DepthPassTest, OnlyOpaqueSlotsWithAShadowCasterReachTheDepthTexture)
{
    Shader* caster = MakeShader("Test/Caster", 2, {"", "ShadowCaster"});
    Shader* transparent = MakeShader("Test/TransparentCaster", 2, {"", "ShadowCaster"}, "", true, "Transparent");
    Shader* plain = MakeShader("Test/NoCaster", 1);
    // One cube per row. A slot is drawn only if its shader has a ShadowCaster pass and its
    // effective queue is opaque; a custom queue other than -1 replaces the shader's. Row 1 loses
    // an opaque shader that way and row 5 gains a transparent one.
    struct Slot
    {
        Shader* shader;
        int customQueue;
        bool drawn;
    } slots[] = {
        {caster, -1, true},        // the shader's queue, 2000
        {caster, 3000, false},     // transparent
        {caster, 2000, true},
        {plain, -1, false},        // no shadow-caster pass
        {transparent, -1, false},  // the shader's queue, 3000
        {transparent, 2000, true}, // a transparent shader moved into the opaque queue
    };
    constexpr int kSlots = int(sizeof slots / sizeof slots[0]);
    std::vector<Material*> materials;
    for (int i = 0; i < kSlots; ++i)
    {
        Material* m = Material::CreateMaterial(slots[i].shader, 0);
        m->SetCustomRenderQueue(slots[i].customQueue);
        // The x positions run from -2.5 to 2.5 around the centre. All cubes have to survive
        // culling, or a missing entry could not be put down to the slot filter.
        MakeCube("Cube", Vector3f(float(i) - 2.5f, 0, 8), m);
        materials.push_back(m);
    }
    // Rows 4 and 5 rest on this queue: without 3000 from the shader they would not test the
    // transparent case.
    ASSERT_EQ(transparent->GetRuntimeShader()->GetSubShaderQueue(0), 3000);
    RenderLoopContext& context = Context(MakeCamera("Main"));
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    BuildDepthEntries(*context.nodeQueue, ReplacementTag(), context.parameters.worldToCamera, entries);
    std::vector<int32_t> drawn;
    for (const DepthPassEntry& e : entries)
    {
        const RenderNode& node = context.nodeQueue->GetNode(int(e.nodeIndex));
        // The way back from an entry to its material: the node index picks the node, the slot
        // picks the material within it.
        drawn.push_back(node.materials[e.materialSlot].sharedData->materialInstanceID);
        EXPECT_TRUE(e.shader == caster || e.shader == transparent);
    }
    std::vector<int32_t> expected;
    for (int i = 0; i < kSlots; ++i)
        if (slots[i].drawn)
            expected.push_back(materials[size_t(i)]->GetInstanceID());
    // Both lists are sorted because the test is about which slots are present, not about the order
    // the builder puts them in.
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);

    DepthPassStats stats;
    RenderDepthEntries(*context.nodeQueue, entries, context.parameters.worldToCamera, GetDefaultPassContext(), true,
                       &stats);
    // Rows 0, 2 and 5 of the table, handled by a single job with one draw each.
    EXPECT_EQ(stats.entries, 3);
    EXPECT_EQ(stats.jobs, 1);
    EXPECT_EQ(stats.draws, 3);
}

TEST_F(DepthPassTest, AnObjectWhoseShaderHasNoRenderTypeIsAbsentFromDepthNormals)
{
    Shader* opaque = MakeShader("Test/Opaque", 1, {}, "Opaque");
    Shader* untagged = MakeShader("Test/Untagged", 1);
    Shader* cutout = MakeShader("Test/Cutout", 1, {}, "TransparentCutout");
    // The replacement shader offers only the RenderType value Opaque. A cube is drawn if its
    // material resolves to that same value, so the cutout cube is dropped although it has a tag,
    // and the untagged one because it has none.
    Shader* normals = MakeShader("Hidden/DepthNormals", 1, {}, "Opaque");
    Material* a = Material::CreateMaterial(opaque, 0);
    Material* b = Material::CreateMaterial(untagged, 0);
    Material* c = Material::CreateMaterial(cutout, 0);
    // A material's own override counts before its shader's tag.
    Material* d = Material::CreateMaterial(untagged, 0);
    // Uses the same untagged shader as b, so the override is the only thing that can bring this
    // cube in.
    d->SetOverrideTag("RenderType", "Opaque");
    MakeCube("Overridden", Vector3f(0, 1.5f, 8), d);
    MakeCube("Tagged", Vector3f(-1, 0, 8), a);
    MakeCube("Untagged", Vector3f(0, 0, 8), b);
    MakeCube("Cutout", Vector3f(1, 0, 8), c);
    RenderLoopContext& context = Context(MakeCamera("Main"));
    dynamic_array<ReplacementPassEntry> entries(kMemTempAlloc);
    const ReplacementTag tag{normals, int(ShaderTagRegistry::GetOrCreate("RenderType"))};
    BuildReplacementEntries(*context.nodeQueue, tag, context.parameters.worldToCamera, entries);
    ASSERT_EQ(entries.size(), 2u) << "only the tag value the replacement shader has";
    std::vector<int32_t> drawn;
    for (const ReplacementPassEntry& e : entries)
    {
        const RenderNode& node = context.nodeQueue->GetNode(int(e.nodeIndex));
        drawn.push_back(node.materials[e.materialSlot].sharedData->materialInstanceID);
        // The entry carries the replacement shader, while the node still refers to the object's
        // own material.
        EXPECT_EQ(e.shader, normals);
    }
    std::sort(drawn.begin(), drawn.end());
    std::vector<int32_t> expected{a->GetInstanceID(), d->GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
    (void)b;
    DepthPassStats stats;
    // Runs the whole pass from the tag's name instead of the entries built above, and has to
    // arrive at the same two.
    RenderReplacementPass(context, normals, "RenderType", &stats);
    EXPECT_EQ(stats.entries, 2);
    EXPECT_EQ(stats.draws, 2);
}

TEST_F(DepthPassTest, EachRecordGivesOneEntryForItsOwnSlot)
{
    Shader* caster = MakeShader("Test/Caster", 2, {"", "ShadowCaster"});
    Material* m = Material::CreateMaterial(caster, 0);
    GameObject* cube = MakeCube("Cube", Vector3f(0, 0, 8), m);
    MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(2);
    // Slot 1 gets the same material as slot 0, so the two records differ only by slot. A builder
    // that went through all slots of the node for each record would give four entries instead of
    // two.
    renderer->SetMaterial(m->GetInstanceID(), 1);
    RenderLoopContext& context = Context(MakeCamera("Main"));
    BuildRenderObjectLists(context, nullptr, -1);
    ASSERT_EQ(context.opaque.size(), 2u);
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    BuildDepthEntriesFromList(context.opaque, *context.nodeQueue, ReplacementTag(), entries);
    ASSERT_EQ(entries.size(), 2u);
    // Two entries alone could both point at one slot; this rules that out.
    EXPECT_NE(entries[0].materialSlot, entries[1].materialSlot);
    // The pass object from the same list, after the context's fence: both
    // entries drawn, one job.
    DepthPassStats stats;
    DepthPass::PrepareFromList(context.opaque, context, context.depthPassFence, true, GetDefaultPassContext(), &stats);
    EXPECT_EQ(stats.entries, 2);
    EXPECT_EQ(stats.jobs, 1);
    EXPECT_EQ(stats.draws, 2);
}

TEST_F(DepthPassTest, TheCameraDepthTextureSitsInItsSlotAndIsTheGlobalOfItsName)
{
    // Marks this format as supported before the depth texture is requested, so the test does not
    // depend on the capabilities set up elsewhere.
    GetGraphicsCaps().renderTextureFormatSupport[1] = true;
    Shader* caster = MakeShader("Test/Caster", 2, {"", "ShadowCaster"});
    MakeCube("Cube", Vector3f(0, 0, 8), Material::CreateMaterial(caster, 0));
    Camera* camera = MakeCamera("Main");
    camera->SetDepthTextureMode(1);
    // The returned context is not needed here, but the call fills results and loop, which the next
    // line uses.
    Context(camera);
    RenderCameraDepthTextures(*camera, *loop, results);
    RenderTexture* depth = GetBuiltinRenderTexture(*loop, kBuiltinDepthTexture);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetName(), std::string("Camera DepthTexture"));
    EXPECT_TRUE(depth->IsCreated());
    // Mode 1 requests the depth texture alone, so the other slot has to stay empty.
    EXPECT_EQ(GetBuiltinRenderTexture(*loop, kBuiltinDepthNormalsTexture), nullptr) << "not asked for";
    const ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    // Zero counts as found, hence the comparison with >= 0. Both global names must be set once the
    // texture has been rendered.
    EXPECT_GE(globals.FindTexture(PropertyNameToID("_CameraDepthTexture")), 0);
    EXPECT_GE(globals.FindTexture(PropertyNameToID("_LastCameraDepthTexture")), 0);
}
} // namespace
