// The widget base and the texture widgets on objects with no engine object
// behind them: size rules and aspect policies, the once-per-frame dirty
// walk, alpha through a panel, the geometry dropped when alpha falls, the
// placed size, and texture snapping, sheet frames and the mirror's alpha.
#include <vector>

#include "engine-api/Material.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIPanel.h"

namespace
{
using ui_test::EngineFakes;
using namespace zz::ui;
using ZazavEngine::Vector2;
using ZazavEngine::Vector4;

class WidgetTest : public ui_test::ToolkitWorld
{
protected:
    UITexture* Texture()
    {
        UITexture* w = Live<UITexture>();
        w->Construct();
        return w;
    }
    // The widget's panel-space matrix counts as computed this frame (no transform behind it).
    void Placed(UIWidget* w)
    {
        w->toPanelMatrix = ZazavEngine::Matrix4x4::get_identity();
        w->matrixFrame = EngineFakes::frame;
    }
};

TEST_F(WidgetTest, SizesKeepTheirMinimumAndAspectPolicy)
{
    UITexture* w = Texture();
    w->set_width(1);
    EXPECT_EQ(w->get_width(), 2);
    w->set_width(300);
    w->set_height(100);
    EXPECT_FLOAT_EQ(w->aspectRatio, 3.0f);

    w->aspectPolicy = AspectPolicy::WidthDrives;
    w->aspectRatio = 2;
    w->set_height(40); // ignored
    EXPECT_EQ(w->get_height(), 100);
    w->set_width(200);
    EXPECT_EQ(w->get_height(), 100);
    w->set_width(500);
    EXPECT_EQ(w->get_height(), 250);

    // A NaN or huge size from a bundle becomes the minimum, no crash.
    w->aspectPolicy = AspectPolicy::Free;
    w->SetSize(Vector2{NAN, 1e30f});
    EXPECT_EQ(w->get_width(), 2);
    EXPECT_EQ(w->get_height(), 2);
}

TEST_F(WidgetTest, TwoDirtyWalksInAFrameVisitTheChildrenOnce)
{
    UITexture* parent = Texture();
    UITexture* child = Texture();
    parent->childRects->Add(child);
    parent->MarkDirty(true);
    EXPECT_TRUE(child->contentChanged);
    child->contentChanged = false;
    parent->MarkDirty(true);
    EXPECT_FALSE(child->contentChanged); // same frame: not walked again
    ++EngineFakes::frame;
    parent->MarkDirty(true);
    EXPECT_TRUE(child->contentChanged);
}

TEST_F(WidgetTest, AlphaMultipliesThroughThePanel)
{
    UIPanel* panel = Live<UIPanel>();
    panel->Construct();
    panel->parentResolved = true; // no rectangle above the panel
    panel->set_alpha(0.5f);
    UITexture* w = Texture();
    w->parentResolved = true;
    w->parentCache = panel;
    w->set_alpha(0.5f);
    EXPECT_FLOAT_EQ(w->ComputeEffectiveAlpha(EngineFakes::frame), 0.25f);
    panel->set_alpha(NAN); // refused
    EXPECT_FLOAT_EQ(panel->get_alpha(), 0.5f);
    panel->set_alpha(7); // clamped
    EXPECT_FLOAT_EQ(panel->get_alpha(), 1.0f);
}

TEST_F(WidgetTest, AFadedWidgetDropsItsVerticesOnce)
{
    UITexture* w = Texture();
    w->parentResolved = true;
    w->shaderValue = Live<ZazavEngine::Shader>();
    w->hasStarted = true;
    Placed(w);
    EXPECT_TRUE(w->RefreshGeometry(EngineFakes::frame));
    EXPECT_EQ(w->meshData->verts->size, 4);
    EXPECT_FALSE(w->RefreshGeometry(EngineFakes::frame)); // unchanged

    ++EngineFakes::frame;
    Placed(w);
    w->set_alpha(0.0005f);
    EXPECT_TRUE(w->RefreshGeometry(EngineFakes::frame)); // the panel drops the old vertices
    EXPECT_FALSE(w->hasGeometry());
    EXPECT_FALSE(w->RefreshGeometry(EngineFakes::frame));
    EXPECT_FALSE(w->hasGeometry());
}

TEST_F(WidgetTest, PlacedSizesRoundCentredAxesToEven)
{
    int32_t w, h;
    UIWidget::PlacedSize(101, 51, Vector2{0.5f, 0.5f}, 2, 2, w, h);
    EXPECT_EQ(w, 100); // the right anchor rebases at x + 100
    EXPECT_EQ(h, 50);
    UIWidget::PlacedSize(101, 1, Vector2{0, 0}, 2, 2, w, h);
    EXPECT_EQ(w, 101);
    EXPECT_EQ(h, 2);
}

TEST_F(WidgetTest, TexturesSnapToEvenPixelsAndDrawShortOfOddOnes)
{
    EXPECT_EQ(UITexture::SnappedSize(255), 256);
    EXPECT_EQ(UITexture::SnappedSize(128), 128);
    const Vector4 d = UITexture::DrawRectFor(Vector2{0, 0}, 256, 128, 255, 128, Vector4{0, 0, 1, 1});
    EXPECT_FLOAT_EQ(d.z, 256.0f - 256.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.w, 128.0f);
    const Vector4 half = UITexture::DrawRectFor(Vector2{0, 0}, 100, 100, 0, 0, Vector4{0.5f, 0, 1, 1});
    EXPECT_FLOAT_EQ(half.x, 50.0f);
}

TEST_F(WidgetTest, SheetsPlayTheirRowsFromTheTopThenTheBottomBand)
{
    SheetPlayback once;
    once.columns = 4, once.rows = 4, once.playOnce = true;
    once.Start();
    std::vector<int32_t> frames;
    for (int32_t shown; once.Step(shown);)
        frames.push_back(shown);
    std::vector<int32_t> expected;
    for (int32_t f = 4; f < 16; ++f)
        expected.push_back(f);
    for (int32_t f = 0; f < 4; ++f)
        expected.push_back(f);
    EXPECT_EQ(frames, expected);

    SheetPlayback looping;
    looping.columns = 4, looping.rows = 4, looping.holdFrames = 3;
    looping.Start();
    std::vector<int32_t> shownFrames;
    for (int i = 0; i < 20; ++i)
    {
        int32_t shown;
        looping.Step(shown);
        shownFrames.push_back(shown);
    }
    // ... 15, 0, 1, 2, 3 then three held steps before 4.
    const std::vector<int32_t> tail(shownFrames.begin() + 12, shownFrames.begin() + 20);
    EXPECT_EQ(tail, (std::vector<int32_t>{0, 1, 2, 3, -1, -1, -1, 4}));

    SheetPlayback oneRow;
    oneRow.columns = 3, oneRow.rows = 1, oneRow.playOnce = true;
    oneRow.Start();
    int32_t shown;
    EXPECT_FALSE(oneRow.Step(shown));
    EXPECT_EQ(shown, -1);

    // Bundle values below 1 count as 1 and divide nothing by zero.
    SheetPlayback bad;
    bad.columns = 0, bad.rows = -5, bad.playOnce = true;
    bad.Start();
    EXPECT_EQ(bad.columns, 1);
    EXPECT_FALSE(bad.Step(shown));
    const Vector2 cell = TextureSheetAnimation::CellSizeFor(0, -3, Vector2{1, 1}, Vector2{0, 0});
    EXPECT_EQ(cell.x, 1.0f);
    EXPECT_EQ(cell.y, 1.0f);
    SheetPlayback still;
    still.framesPerSecond = 0;
    EXPECT_FALSE(still.Plays());
}

TEST_F(WidgetTest, FramesMapRowsFromTheTopBand)
{
    const Vector2 cell = TextureSheetAnimation::CellSizeFor(4, 4, Vector2{1, 1}, Vector2{0, 0});
    EXPECT_FLOAT_EQ(TextureSheetAnimation::FramePosition(0, 4, 4, cell, {}).y, 0.0f); // bottom band
    EXPECT_FLOAT_EQ(TextureSheetAnimation::FramePosition(4, 4, 4, cell, {}).y, 0.75f);
    EXPECT_FLOAT_EQ(TextureSheetAnimation::FramePosition(5, 4, 4, cell, {}).x, 0.25f);
}

TEST_F(WidgetTest, TheMirrorShowsFromAlmostOpaque)
{
    EXPECT_TRUE(MirrorShows(250.0f / 255.0f, true));
    EXPECT_FALSE(MirrorShows(249.0f / 255.0f, true));
    EXPECT_FALSE(MirrorShows(1.0f, false));
}
} // namespace

namespace
{
using zz::ui::MeshQuads;
using ZazavEngine::Color32;
using ZazavEngine::Vector3;

TEST(MeshQuadsTest, TrianglePairsBecomeUncrossedQuads)
{
    const std::vector<Vector3> square{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    MeshQuads one = MeshQuads::Build(square, {}, {}, {0, 1, 2, 2, 3, 0, 7, 8, 9}, false, false, 2.0f);
    ASSERT_EQ(one.positions.size(), 4u); // the last three indices are ignored
    EXPECT_EQ(one.positions[2].x, 2.0f);
    EXPECT_EQ(one.colors[0].r, 255); // no colours: white
    EXPECT_EQ(one.texCoords[3].x, 0.0f);
    int32_t w, h;
    one.Extent(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);

    // Corners that would cross are put in a non-crossing order.
    const std::vector<Vector3> bow{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    MeshQuads fixed = MeshQuads::Build(bow, {}, {}, {0, 1, 2, 0, 1, 3}, false, false, 1.0f);
    EXPECT_EQ(fixed.positions[1].x, 0.0f);
    EXPECT_EQ(fixed.positions[1].y, 1.0f);
    EXPECT_EQ(fixed.positions[2].x, 1.0f);
    EXPECT_EQ(fixed.positions[2].y, 1.0f);

    // A pair without a fourth index, or with one outside the mesh, is a zero quad.
    MeshQuads broken = MeshQuads::Build(square, {}, {Color32{1, 2, 3, 4}}, {0, 1, 2, 2, 1, 0, 0, 1, 2, 99, 2, 0},
                                        true, true, 1.0f);
    ASSERT_EQ(broken.positions.size(), 8u);
    for (const Vector3& p : broken.positions)
        EXPECT_EQ(p.x + p.y + p.z, 0.0f);
}
} // namespace
