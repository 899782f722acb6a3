// The post-effect base over the recording engine: the device check and its
// depth bit, re-enabling, the material checks loud and quiet, the retired
// shader check, and the drawing helpers' quads and point-mesh grids.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game/effects/image/AntialiasingEffect.h"
#include "game/effects/image/CameraPostEffect.h"
#include "game/effects/image/PostEffectDrawHelper.h"
#include "tests/game/effects/image/ImageEffectTestWorld.h"

namespace
{
using namespace zz::game;
using game_test::RecordingImageEngine;
using E = RecordingImageEngine;
using ZazavEngine::Material;
using ZazavEngine::Object;

// The fixture puts the bare base class on the test camera, so the checks run without any
// particular effect's shaders or settings.
class CameraPostEffectTest : public game_test::ImageEffectTestWorld
{
protected:
    void SetUp() override
    {
        ImageEffectTestWorld::SetUp();
        effect = AddEffect<CameraPostEffect>();
        // The label is the object's name in log lines, which lets the tests search the log for
        // "Effect".
        E::labels[effect] = "Effect";
    }
    CameraPostEffect* effect = nullptr;
};

TEST_F(CameraPostEffectTest, TheDeviceCheckKeepsSupportAndSetsOnlyTheDepthBitWhenAsked)
{
    // Each row sets up a device, states what the effect asks for, and gives the results. Format 1
    // is the depth format and format 2 the half-float one, as the rows that leave them out show.
    struct Case
    {
        const char* name;
        bool imageEffects;
        std::set<int32_t> formats;
        int32_t level;
        bool computeShaders;
        bool depth, halfFloat;
        bool passes;
        // The mode starts at 2, so a passing check with depth asked gives 2 | 1 = 3. A failing
        // check leaves 2, even when depth was asked.
        int32_t depthMode; // the camera's after the check, from 2
        // The hdr answer follows format 2 whether or not half floats were asked for, and even when
        // the check fails. Compute needs both compute shaders and level 50; level 45 is not
        // enough.
        bool hdr, compute;
    } cases[] = {
        {"full support, no depth", true, {0, 1, 2, 7}, 30, false, false, false, true, 2, true, false},
        {"full support, depth", true, {0, 1, 2, 7}, 30, false, true, false, true, 3, true, false},
        {"compute at level 50", true, {0, 1, 2, 7}, 50, true, false, false, true, 2, true, true},
        {"compute below level 50", true, {0, 1, 2, 7}, 45, true, false, false, true, 2, true, false},
        {"no image effects", false, {0, 1, 2, 7}, 30, false, true, false, false, 2, true, false},
        {"depth asked, no depth format", true, {0, 2, 7}, 30, false, true, false, false, 2, true, false},
        {"depth format missing, not asked", true, {0, 2, 7}, 30, false, false, false, true, 2, true, false},
        {"half floats asked, none", true, {0, 1, 7}, 30, false, false, true, false, 2, false, false},
        {"half floats missing, not asked", true, {0, 1, 7}, 30, false, false, false, true, 2, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        E::imageEffects = c.imageEffects;
        E::formats = c.formats;
        E::shaderLevel = c.level;
        E::computeShaders = c.computeShaders;
        E::depthModes[cameraComponent] = 2;
        // A failed case switches the effect off, so the recorded enabled states are cleared to
        // keep that from reaching the next row.
        game_test::FakeEffectsEngine::enabled.clear();
        effect->effectSupported = false; // every check starts afresh
        EXPECT_EQ(effect->VerifySupport(c.depth, c.halfFloat), c.passes);
        EXPECT_EQ(effect->effectSupported, c.passes);
        EXPECT_EQ(Enabled(effect), c.passes);
        EXPECT_EQ(E::depthModes[cameraComponent], c.depthMode);
        EXPECT_EQ(effect->hdrTexturesSupported, c.hdr);
        EXPECT_EQ(effect->SupportsComputeEffects(), c.compute);
    }
}

TEST_F(CameraPostEffectTest, ReenablingAfterMarkUnsupportedSupportsTheEffectBeforeTheNextCheck)
{
    effect->MarkUnsupported();
    EXPECT_FALSE(Enabled(effect));
    EXPECT_FALSE(effect->effectSupported);
    // OnEnable alone restores effectSupported; VerifySupport is not called in between.
    effect->OnEnable();
    EXPECT_TRUE(effect->effectSupported);
}

TEST_F(CameraPostEffectTest, AcquireMaterialKeepsAMatchOrMakesOneAndSwitchesOffWithoutAShader)
{
    ZazavEngine::Shader* a = E::NewShader("A");
    ZazavEngine::Shader* b = E::NewShader("B");
    Material* made = effect->AcquireMaterial(a, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(E::shaderOf[made], a);
    EXPECT_EQ(E::hideFlags[made], 52);
    // Passing the current material back with the same shader returns that very material, so
    // callers can ask on each frame without making new ones.
    EXPECT_EQ(effect->AcquireMaterial(a, made), made);
    EXPECT_EQ(E::madeMaterials.size(), 1u) << "a matching material makes nothing";
    Material* other = effect->AcquireMaterial(b, made);
    EXPECT_NE(other, made);
    EXPECT_EQ(E::shaderOf[other], b);
    // AcquireMaterial returns a new material for another shader but leaves the old one alive, so
    // disposing of it is not part of this call.
    EXPECT_TRUE(Object::op_Implicit(made)) << "the old material is not destroyed here";

    // Without a shader the result is null even though a material was passed in. The effect is
    // switched off, yet effectSupported stays true, which is why PrepareResources below still
    // answers true.
    EXPECT_EQ(effect->AcquireMaterial(nullptr, made), nullptr);
    EXPECT_FALSE(Enabled(effect));
    EXPECT_TRUE(effect->effectSupported) << "a missing shader keeps effectSupported";
    EXPECT_EQ(Logged(3, std::string(CameraPostEffect::kMissingShaderLead) + "Effect"), 1);
    EXPECT_TRUE(effect->PrepareResources()) << "the base check warns and answers effectSupported";
    EXPECT_EQ(Logged(2, "Effect"), 1);
}

TEST_F(CameraPostEffectTest, AnUnsupportedShaderSwitchesOffLoudlyButNotQuietly)
{
    ZazavEngine::Shader* bad = E::NewShader("Bad", false);
    // The quiet calls come first because the loud one clears both the enabled state and
    // effectSupported, after which their being untouched could not be shown.
    EXPECT_EQ(effect->AcquireMaterialQuiet(bad, nullptr), nullptr);
    EXPECT_TRUE(Enabled(effect));
    EXPECT_TRUE(effect->effectSupported);
    EXPECT_TRUE(game_test::Log().empty());
    // Quiet covers only an unsupported shader, which leaves the log empty. A missing one still
    // writes a level 3 line.
    EXPECT_EQ(effect->AcquireMaterialQuiet(nullptr, nullptr), nullptr);
    EXPECT_TRUE(Enabled(effect)) << "the quiet form logs a missing shader and switches nothing off";
    EXPECT_EQ(Logged(3, "Effect"), 1);

    EXPECT_EQ(effect->AcquireMaterial(bad, nullptr), nullptr);
    EXPECT_FALSE(Enabled(effect));
    EXPECT_FALSE(effect->effectSupported);
    EXPECT_EQ(Logged(3, "Bad"), 1) << "the line names the shader";
    EXPECT_TRUE(E::madeMaterials.empty());
}

// The answer is false for both shaders, so callers learn nothing from it. The difference is in
// effectSupported, which a supported shader leaves true and an unsupported one clears.
TEST_F(CameraPostEffectTest, TheRetiredShaderCheckAnswersFalseAndMarksOnlyUnsupportedShaders)
{
    ZazavEngine::Shader* good = E::NewShader("Good");
    EXPECT_FALSE(effect->CheckRetiredShader(good));
    EXPECT_TRUE(effect->effectSupported);
    EXPECT_EQ(Logged(3, "Good"), 1);
    EXPECT_FALSE(effect->CheckRetiredShader(E::NewShader("Old", false)));
    EXPECT_FALSE(effect->effectSupported);
}

TEST_F(CameraPostEffectTest, AnUnsupportedDeviceCopiesTheFrame)
{
    auto* aa = AddEffect<AntialiasingEffect>();
    // The required shader and the default technique's shader are both supplied, so the missing
    // image effects are what the check trips over.
    aa->shaderPlainC = E::NewShader("C");
    aa->shaderEdgeTuned = E::NewShader("E");
    E::imageEffects = false;
    aa->OnRenderImage(source, destination);
    // The effect disables itself during this frame but must still fill the destination, hence the
    // plain copy.
    EXPECT_EQ(FrameCalls(), (std::vector<std::string>{"blit src dst"}));
    EXPECT_FALSE(Enabled(aa));
    EXPECT_EQ(Logged(2, CameraPostEffect::kAutoDisabledTail), 1);
}

// The pixels of a w x h target whose centres the recorded quads cover.
std::set<std::pair<int, int>> Covered(int w, int h)
{
    std::set<std::pair<int, int>> out;
    // Four vertices make one quad. The q + 3 bound skips an incomplete last quad and gives an
    // empty set when nothing was drawn.
    for (size_t q = 0; q + 3 < E::glVertices.size(); q += 4)
    {
        const auto& a = E::glVertices[q];
        // Vertices 0 and 2 are opposite corners. The test below needs the first to be the lower in
        // both x and y; a quad wound from another corner would count as covering nothing.
        const auto& c = E::glVertices[q + 2];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Pixel centres are compared in 0 to 1 space: column 0 of 64 has its centre at 0.5
                // / 64 = 0.0078, so an edge strip one pixel wide, 0 to 0.0156, covers it and not
                // column 1.
                const float px = (float(x) + 0.5f) / float(w), py = (float(y) + 0.5f) / float(h);
                if (px > a.x && px < c.x && py > a.y && py < c.y)
                    out.insert({x, y});
            }
    }
    return out;
}

TEST_F(CameraPostEffectTest, TheEdgeFrameCoversExactlyTheBorderPixels)
{
    ZazavEngine::RenderTexture* target = E::NewRenderTexture("target", 64, 32);
    Material* white = effect->AcquireMaterial(E::NewShader("White"), nullptr);
    E::calls.clear();
    PostEffectDrawHelper::DrawEdgeFrame(target, white);
    const std::set<std::pair<int, int>> covered = Covered(64, 32);
    // The border of 64 x 32 has 2 * 64 + 2 * 32 - 4 = 188 pixels; the set counts a corner once
    // even if two strips cover it. With the check below, the count proves that no border pixel is
    // missed and no inner one touched.
    EXPECT_EQ(covered.size(), 188u);
    for (const auto& [x, y] : covered)
        EXPECT_TRUE(x == 0 || x == 63 || y == 0 || y == 31) << x << "," << y;
    // Four quads of four vertices, one for each side.
    ASSERT_EQ(E::glVertices.size(), 16u);
    for (const auto& v : E::glVertices)
        EXPECT_FLOAT_EQ(v.z, 0.1f);
    // Per quad the texture coordinates (0,1), (1,1), (1,0), (0,0).
    EXPECT_EQ(E::glVertices[1].u, 1.0f);
    EXPECT_EQ(E::glVertices[1].v, 1.0f);
    EXPECT_EQ(E::glVertices[3].u, 0.0f);
    EXPECT_EQ(E::glVertices[3].v, 0.0f);
    EXPECT_EQ(E::calls, (std::vector<std::string>{"active target", "push", "ortho", "pass M(White) 0", "begin 7",
                                                   "end", "pop"}));

    // With no passes the target is still made active and the matrix pushed, so the pop must follow
    // all the same. Only the pass, begin and end calls disappear.
    E::passCounts[E::shaderOf[white]] = 0;
    E::calls.clear();
    E::glVertices.clear();
    effect->DrawEdgeFrame(target, white);
    EXPECT_EQ(E::calls, (std::vector<std::string>{"active target", "push", "ortho", "pop"}));
    EXPECT_TRUE(E::glVertices.empty());
}

TEST_F(CameraPostEffectTest, TheScreenQuadFillsItsRectangleWithEveryPass)
{
    ZazavEngine::RenderTexture* target = E::NewRenderTexture("target", 64, 32);
    Material* m = effect->AcquireMaterial(E::NewShader("Two", true, 2), nullptr);
    // The rectangle is the middle half of the target in both directions. Both of the shader's
    // passes must draw it, which gives two quads and eight vertices.
    PostEffectDrawHelper::DrawScreenQuad(0.25f, 0.75f, 0.25f, 0.75f, source, target, m);
    EXPECT_EQ(E::texturesSet[m][PostEffectDrawHelper::kMainTexture], source);
    EXPECT_EQ(E::CountCalls("pass M(Two)"), 2);
    ASSERT_EQ(E::glVertices.size(), 8u);
    // Only the first pass's quad is kept, so the coverage measured below is that of a single pass.
    E::glVertices.resize(4);
    const std::set<std::pair<int, int>> covered = Covered(64, 32);
    EXPECT_EQ(covered.size(), 32u * 16u);
    // The set orders by x and then y, so its first and last entries are opposite corners: 0.25 *
    // 64 = 16 and 0.25 * 32 = 8, up to 0.75 * 64 - 1 = 47 and 0.75 * 32 - 1 = 23.
    EXPECT_EQ(*covered.begin(), std::make_pair(16, 8));
    EXPECT_EQ(*covered.rbegin(), std::make_pair(47, 23));
}

// The grids are reached through static calls, so these tests need the recording engine but no
// effect on the camera.
class PointMeshGridTest : public game_test::ImageEffectTestWorld
{
};

TEST_F(PointMeshGridTest, QuadGridsSplitAtTheMeshCapacityAndTriangleGridsFitOneMesh)
{
    // 160 x 120 is 19200 cells. The first mesh takes 10833 quads, or 64998 indices at six a quad,
    // and the second takes the remaining 8367. Triangles need three vertices and three indices a
    // cell, 57600 of each, and stay in one mesh.
    auto quads = QuadMeshGrid::AcquireMeshes(160, 120);
    ASSERT_EQ(quads.Length(), 2);
    const auto& first = E::meshes[quads[0]];
    const auto& second = E::meshes[quads[1]];
    EXPECT_EQ(first.vertices.size(), 10833u * 4u);
    EXPECT_EQ(first.indices.size(), 10833u * 6u);
    EXPECT_EQ(second.vertices.size(), 8367u * 4u);
    EXPECT_EQ(second.uv.size(), 8367u * 4u);
    EXPECT_EQ(second.uv2.size(), 8367u * 4u);
    EXPECT_EQ(E::hideFlags[quads[0]], 52);
    // A quad at base b: (b, b+1, b+2) and (b+1, b+2, b+3).
    EXPECT_EQ(std::vector<int32_t>(second.indices.begin() + 6, second.indices.begin() + 12),
              (std::vector<int32_t>{4, 5, 6, 5, 6, 7}));
    // The first cell of the second mesh is cell 10833: column 113 of row 67.
    EXPECT_FLOAT_EQ(second.uv2[0].x, 113.0f / 160.0f);
    // Cell numbers run on across meshes instead of restarting: 67 * 160 + 113 = 10833. A restart
    // would place the second mesh's points over the first's.
    EXPECT_FLOAT_EQ(second.uv2[0].y, 67.0f / 120.0f);
    EXPECT_EQ(QuadMeshGrid::AcquireMeshes(160, 120).Get(), quads.Get()) << "the same grid is kept";

    auto tris = TriangleMeshGrid::AcquireMeshes(160, 120);
    ASSERT_EQ(tris.Length(), 1);
    EXPECT_EQ(E::meshes[tris[0]].vertices.size(), 19200u * 3u);
    EXPECT_EQ(E::meshes[tris[0]].indices.size(), 19200u * 3u);
}

TEST_F(PointMeshGridTest, TheCacheIsKeyedBySidesAndAReplacedGridsMeshesAreDestroyed)
{
    // Both grids have 19200 cells, so a cache keyed by the cell count alone would hand back the
    // wide layout for the tall request.
    auto wide = QuadMeshGrid::AcquireMeshes(160, 120);
    ZazavEngine::Mesh* old = wide[0];
    auto tall = QuadMeshGrid::AcquireMeshes(120, 160);
    EXPECT_NE(tall.Get(), wide.Get()) << "the same cell count in other sides is another grid";
    // Acquiring the tall grid destroys the wide one's meshes, so a caller must not keep using
    // meshes from an earlier call with other sides.
    EXPECT_FALSE(Object::op_Implicit(old));
    // Index 4 * 130 is the first vertex of cell 130, and 130 = 1 * 120 + 10 puts it in row 1,
    // column 10.
    EXPECT_FLOAT_EQ(E::meshes[tall[0]].uv2[4 * 130].x, 10.0f / 120.0f) << "cell 130 is column 10 of 120";

    QuadMeshGrid::Release();
    EXPECT_FALSE(QuadMeshGrid::HasLiveMeshes());
    auto again = QuadMeshGrid::AcquireMeshes(120, 160);
    EXPECT_TRUE(QuadMeshGrid::HasLiveMeshes());
    // The second mesh is destroyed, not the first, so a cache that looks only at the first mesh
    // would fail here.
    ZazavEngine::Object::DestroyImmediate(again[1]);
    EXPECT_NE(QuadMeshGrid::AcquireMeshes(120, 160).Get(), again.Get()) << "a destroyed mesh rebuilds the grid";
}

TEST_F(PointMeshGridTest, CellsSitAtTheirGridPlaces)
{
    // Eight cells fit one mesh with 32 vertices. Cell 5 is column 1 of row 1, so x = -1 + 2 * 1 /
    // 4 = -0.5, y = -1 + 2 * 1 / 2 = 0, and uv2 is (1 / 4, 1 / 2).
    auto grid = QuadMeshGrid::AcquireMeshes(4, 2);
    ASSERT_EQ(grid.Length(), 1);
    const auto& m = E::meshes[grid[0]];
    ASSERT_EQ(m.vertices.size(), 32u);
    struct Cell
    {
        int n;
        float x, y, u, v;
    } cells[] = {{0, -1.0f, -1.0f, 0.0f, 0.0f}, {5, -0.5f, 0.0f, 0.25f, 0.5f}, {7, 0.5f, 0.0f, 0.75f, 0.5f}};
    for (const Cell& c : cells)
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(c.n);
            // All four vertices of a cell share one position and one uv2, so as built the quad has
            // no area.
            const auto& p = m.vertices[size_t(4 * c.n + k)];
            EXPECT_FLOAT_EQ(p.x, c.x);
            EXPECT_FLOAT_EQ(p.y, c.y);
            EXPECT_FLOAT_EQ(p.z, 1.0f);
            EXPECT_FLOAT_EQ(m.uv2[size_t(4 * c.n + k)].x, c.u);
            EXPECT_FLOAT_EQ(m.uv2[size_t(4 * c.n + k)].y, c.v);
        }
    // The first uv set is what tells a cell's vertices apart: vertex 1 has u = 1 and vertex 2 has
    // v = 1.
    EXPECT_EQ(m.uv[1].x, 1.0f);
    EXPECT_EQ(m.uv[2].y, 1.0f);
}

TEST_F(PointMeshGridTest, GridsWithoutCellsOrWithTooManyGiveNoMeshesAndOneWarningEach)
{
    // 65536 * 32768 is 2147483648, one more than a 32-bit signed integer holds, so the size must
    // be refused without trusting a wrapped product. The other pairs have a zero or negative side.
    const std::pair<int32_t, int32_t> bad[] = {{0, 120}, {160, 0}, {65536, 32768}, {-4, 2}};
    for (const auto& [w, h] : bad)
    {
        game_test::Log().clear();
        EXPECT_EQ(QuadMeshGrid::AcquireMeshes(w, h).Length(), 0);
        EXPECT_EQ(TriangleMeshGrid::AcquireMeshes(w, h).Length(), 0);
        // Two warnings a pair, one from the quad grid and one from the triangle grid.
        EXPECT_EQ(game_test::CountLog(2), 2) << w << " x " << h;
    }
    EXPECT_TRUE(E::meshes.empty());
}

TEST_F(PointMeshGridTest, TheDrawHelperOnACameraOnlyLogs)
{
    auto* helper = AddEffect<PostEffectDrawHelper>();
    helper->OnRenderImage(source, destination);
    // Not even a copy is recorded, so the destination stays unwritten; the helper is meant to be
    // used through its static drawing calls.
    EXPECT_TRUE(E::calls.empty());
    EXPECT_EQ(Logged(3, "should not be called"), 1);
}
} // namespace
