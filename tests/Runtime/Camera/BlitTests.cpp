/*
 * Checks the full-screen and cubemap drawing helpers by counting the draws that reach the
 * fixture's device and capturing the messages they log. Tests make their shaders by name, and
 * several first call a helper before its shader exists, to pin down the refusal, then create the
 * shader and repeat the call. Draw counts add up within a test unless it resets them, so the order
 * of calls matters to the numbers expected. The last test runs the image filter chain with a
 * recording callback and compares the count of taken temporary buffers before and after.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "tests/Runtime/Camera/PassesTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class BlitTest : public PassesTest
{
protected:
    // Makes a square target without depth. The size, dimension and mip settings go in before
    // Create, which builds the texture from them. The cubemap tests pass dimension 4.
    RenderTexture* MakeTarget(int size, int dimension = 2, bool mips = false)
    {
        RenderTexture* t = NewTestObject<RenderTexture>();
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDimension(dimension);
        t->SetMipMap(mips);
        t->SetDepthFormat(0);
        EXPECT_TRUE(t->Create());
        return t;
    }
};

TEST_F(BlitTest, APassOutsideTheMaterialIsRefusedAndMinusOneDrawsEveryPass)
{
    Material* material = Material::CreateMaterial(MakeShader("Test/TwoPasses", 2), 0);
    material->SetName("Twice");
    RenderTexture* target = MakeTarget(16);
    ShaderPassContext& context = GetDefaultPassContext();
    LogCapture log;
    // With two passes the valid indices are 0 and 1, so 2 is the first one past the end. The later
    // -3 shows that -1 alone among negatives means every pass.
    ImageFilters::BlitWithMaterial(context, target, target, material, 2, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(log.Count("Invalid pass number (2) for Graphics.Blit (Material \"Twice\" with 2 passes)"), 1u);
    EXPECT_EQ(device.immediateDraws, 0);
    ImageFilters::BlitWithMaterial(context, nullptr, target, material, -3, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(log.Count("Invalid pass number (-3) for Graphics.Blit (Material \"Twice\" with 2 passes)"), 1u);
    EXPECT_EQ(device.immediateDraws, 0);

    ImageFilters::BlitWithMaterial(context, nullptr, target, material, -1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    // Both refusals left the count at 0, so these two draws are one for each pass of the material.
    // The single pass 1 below then brings it to 3.
    EXPECT_EQ(device.immediateDraws, 2);
    EXPECT_EQ(device.quadTargets.back(), target);
    ImageFilters::BlitWithMaterial(context, nullptr, target, material, 1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(device.immediateDraws, 3);
}

TEST_F(BlitTest, APlainBlitNeedsTheCopyShaderAndThenDraws)
{
    RenderTexture* target = MakeTarget(16);
    ShaderPassContext& context = GetDefaultPassContext();
    {
        // This capture ends with its block; the one below starts empty, so its check for no
        // entries is not upset by the message expected here.
        LogCapture log;
        ImageFilters::Blit(context, nullptr, target);
        EXPECT_EQ(log.Count("Unable to use Blit. Shader is not yet initialized!"), 1u);
        EXPECT_EQ(device.immediateDraws, 0);
    }
    // Creating a shader of this name is enough for the next Blit to work: the earlier failure is
    // not remembered, and the copy material is found on a later call.
    MakeShader("Hidden/BlitCopy", 1);
    LogCapture log;
    ImageFilters::Blit(context, target, nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(device.immediateDraws, 1);
    ASSERT_NE(ImageFilters::GetBlitCopyMaterial(), nullptr);
    // The copy-depth material is still missing: InitBlitMaterials says so.
    ImageFilters::InitBlitMaterials();
    EXPECT_EQ(log.Count("Unable to use Blit. Shader is not yet initialized!"), 1u);
}

TEST_F(BlitTest, MultiTapRefusesMoreOffsetsThanAQuadHasTextureSets)
{
    Material* material = Material::CreateMaterial(MakeShader("Test/Taps", 1), 0);
    RenderTexture* target = MakeTarget(16);
    Vector2f offsets[9];
    LogCapture log;
    // Nine is one more than the limit. The call must return false before it draws, while eight,
    // the limit itself, goes through in one draw.
    EXPECT_FALSE(ImageFilters::BlitMultiTap(GetDefaultPassContext(), target, target, material, 9, offsets, -1));
    EXPECT_EQ(device.immediateDraws, 0);
    EXPECT_TRUE(log.Contains("at most 8 offsets"));
    EXPECT_TRUE(ImageFilters::BlitMultiTap(GetDefaultPassContext(), target, target, material, 8, offsets, -1));
    EXPECT_EQ(device.immediateDraws, 1);
}

TEST_F(BlitTest, CubemapBlendClampsItsWeightAndDrawsSixFacesPerLevel)
{
    EXPECT_FALSE(CubemapBlend(nullptr, nullptr, MakeTarget(8, 4), 0.5f)) << "no shader yet";
    MakeShader("Hidden/CubeBlend", 1);
    RenderTexture* single = MakeTarget(8, 4, false);
    // The weight 1.5 is clamped to 1, which is read back below from the blend material's _value.
    ASSERT_TRUE(CubemapBlend(single, single, single, 1.5f));
    EXPECT_EQ(device.immediateDraws, 6) << "a target without mips takes level 0 only";
    Material* blend = GetCubeBlendMaterial();
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->GetFloat(PropertyNameToID("_value")), 1.0f);
    RenderTexture* mipped = MakeTarget(8, 4, true);
    // Reset so that the next count stands alone: 6 faces times 4 levels gives 24. The sources have
    // no mips, so the number of levels follows the target.
    device.immediateDraws = 0;
    ASSERT_TRUE(CubemapBlend(single, single, mipped, -2.0f));
    EXPECT_EQ(device.immediateDraws, 6 * 4) << "levels 8, 4, 2, 1";
    // Read through the pointer fetched after the first blend: both calls use the same material,
    // and -2 is clamped to 0.
    EXPECT_EQ(blend->GetFloat(PropertyNameToID("_value")), 0.0f);
}

TEST_F(BlitTest, CubemapFilterNeedsBothMaterialsAndFinishesOnTheLastFace)
{
    RenderTexture* s = MakeTarget(8, 4, true);
    RenderTexture* d = MakeTarget(8, 4, true);
    // The result has three values: -1 when the materials are missing, 0 when the work asked for is
    // done but the cube is not finished, and 1 when it is. The mask 63 has bits 0 to 5 set, one
    // for each face.
    EXPECT_EQ(CubemapFilter(s, d, 1, 63, 1, 1, false), -1);
    MakeShader("Hidden/CubeCopy", 1);
    MakeShader("Hidden/CubeBlur", 1);
    // Level 1 of face 0 only: blurred into D, copied back; not the last face.
    EXPECT_EQ(CubemapFilter(s, d, 1, 1, 1, 1, false), 0);
    EXPECT_EQ(device.immediateDraws, 2);
    device.immediateDraws = 0;
    // With face 5 the copy of the 1x1 level finishes the cube.
    EXPECT_EQ(CubemapFilter(s, d, 1, 63, 1, 3, false), 1);
}

// A filter that draws nothing and only notes its source and destination. The user pointer is the
// entry's behaviour, so that field must point to a vector of exactly this type that lives through
// Run.
void RecordFilter(void* user, RenderTexture* source, RenderTexture* destination)
{
    auto* seen = static_cast<std::vector<std::pair<RenderTexture*, RenderTexture*>>*>(user);
    seen->emplace_back(source, destination);
}

TEST_F(BlitTest, OneImageFilterDrawsStraightFromTheSourceIntoTheFinalTarget)
{
    // Temporaries are screen-sized: the current camera's pixel rectangle.
    GetRenderManagerPtr()->SetCurrentCamera(MakeCamera("Main"));
    ImageFilters::ImageFilterState state;
    // Counted before the first temporary is taken, so an equal count after Run means that the
    // source handed in through state.first was given back too.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    RenderTexture* first = ImageFilters::GetTempTexture(true, false, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), std::string("ImageEffects Temp"));
    RenderTexture* final = MakeTarget(16);
    state.first = first;
    std::vector<std::pair<RenderTexture*, RenderTexture*>> seen;
    ImageFilters::ImageFilterEntry entry;
    entry.function = &RecordFilter;
    entry.behaviour = &seen;
    state.regular.push_back(entry);
    ImageFilters::Run(state, GetDefaultPassContext(), final, 0, false, false, false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, first);
    EXPECT_EQ(seen[0].second, final);
    EXPECT_EQ(state.lastFinal, final);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken) << "the regular list gives its sources back";
    EXPECT_EQ(state.first, nullptr);

    // Two filters go through one temporary, which is given back.
    seen.clear();
    first = ImageFilters::GetTempTexture(true, false, 1);
    state.first = first;
    // Run cleared state.first but kept the regular list, so the source is set again and this entry
    // becomes the second one.
    state.regular.push_back(entry);
    ImageFilters::Run(state, GetDefaultPassContext(), final, 0, false, false, false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, first);
    // The first filter's destination is the second one's source, so the two are chained through
    // the temporary and only the last writes to the final target.
    EXPECT_EQ(seen[0].second, seen[1].first);
    EXPECT_NE(seen[0].second, final);
    EXPECT_EQ(seen[1].second, final);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken);
}
} // namespace
