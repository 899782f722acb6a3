// Widget shape and placement (the corner-keeping pivot, bounds, older
// scale data, resuming), panel constraining and the half-pixel shift, the
// scroll view's reset, and the texture widgets' sheet, mesh and material
// handling.
#include <gtest/gtest.h>

#include <cmath>

#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Physics.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "tests/ui-toolkit/MaterialCopyFake.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIScrollView.h"

using namespace zz::ui;
using ZazavEngine::Bounds;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

namespace
{
// Sets sizes, positions and modes on a fake scene and compares the resulting corners, offsets,
// sheet windows and mesh quads with numbers worked out by hand. Pure calculations are called
// directly in plain tests; the rest go through WidgetShapeTest, whose set-up installs the fake
// engine calls and hooks. Those are lambdas without captures, since they are passed as plain
// function pointers, so what they record lives in static members. SetUp zeroes the counters, and
// TearDown removes the static hooks so they do not outlast a test.
struct Counts
{
    static inline int refits = 0;
    static inline int finished = 0;
    static inline int destroyed = 0;
    static inline int32_t randomPick = 0;
    static inline int springs = 0;
    static inline Vector3 springTarget{};
};

class WidgetShapeTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        Counts::refits = Counts::finished = Counts::destroyed = Counts::springs = 0;
        Counts::randomPick = 0;
        UIWidget::refitCollider = [](UIWidget*) { ++Counts::refits; };
        // The requested range is ignored, so a test has to choose a randomPick that lies inside
        // it.
        script::AddInternalCall("ZazavEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
                                +[](int32_t, int32_t) { return Counts::randomPick; });
        ui_test::MaterialCopyFake::Install();
        // The delay is ignored and the object is gone at once. Clearing its native pointer marks
        // it as destroyed, which the sheet test relies on when it checks that the shared material
        // is still alive.
        script::AddInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)",
                                +[](ZazavEngine::Object* o, float)
                                {
                                    ++Counts::destroyed;
                                    o->m_NativePtr = nullptr;
                                });
    }
    void TearDown() override
    {
        // Both hooks are static members of the toolkit's classes and would otherwise still be
        // called by tests of other fixtures.
        UIWidget::refitCollider = nullptr;
        UIPanel::springTo = nullptr;
        LayoutWorld::TearDown();
    }
    // The region holds a centre and a size: {0, 0, 100, 100} covers -50 to 50 on both axes. The
    // fields are written directly, without going through setters.
    UIPanel* ClippedPanel(ClipMode mode, Vector4 region)
    {
        UIPanel* panel = Scene::Add<UIPanel>(Scene::NewObject("Panel"));
        panel->Construct();
        panel->clipModeValue = mode;
        panel->baseClipRegion = region;
        return panel;
    }
};

TEST_F(WidgetShapeTest, APivotChangeKeepsTheBottomLeftCornerOnWholeUnits)
{
    UITexture* w = Widget<UITexture>("Pivoted");
    Position(w) = {10, 20, 3};
    w->set_height(50);
    // Copied before the pivot changes. The widget is 100 by 50 and centred on (10, 20), so this
    // corner is (-40, -5); with the pivot at the top right the position must become (-40 + 100, -5
    // + 50) = (60, 45).
    const Vector3 corner = w->worldCornerPoints()[0];
    w->set_pivot(PivotPoint::TopRight);
    EXPECT_EQ(w->get_pivot(), PivotPoint::TopRight);
    EXPECT_EQ(w->worldCornerPoints()[0].x, corner.x);
    EXPECT_EQ(w->worldCornerPoints()[0].y, corner.y);
    EXPECT_EQ(Position(w).x, 60);
    EXPECT_EQ(Position(w).y, 45);
    EXPECT_EQ(Position(w).z, 3);

    // A corner on a half unit: the position rounds halves to even.
    UITexture* odd = Widget<UITexture>("Odd");
    odd->set_width(101); // corner 0 at x -50.5
    odd->set_pivot(PivotPoint::BottomLeft);
    // Of -51 and -50 the even one is -50, so the corner itself shifts by half a unit here.
    EXPECT_EQ(Position(odd).x, -50);
}

TEST_F(WidgetShapeTest, BoundsAreLocalOrInAnotherSpace)
{
    UITexture* w = Widget<UITexture>("Measured");
    Position(w) = {10, 0, 0};
    w->set_height(50);
    // Without another transform the bounds are in the widget's own space: its position of 10 does
    // not show, and the extents are half of 100 by 50.
    Bounds local = w->ComputeBounds();
    EXPECT_EQ(local.center.x, 0);
    EXPECT_EQ(local.extents.x, 50);
    EXPECT_EQ(local.extents.y, 25);
    UITexture* other = Widget<UITexture>("Other");
    Position(other) = {4, -5, 0};
    // In the other widget's space the centre is the difference of the positions, (10 - 4, 0 + 5) =
    // (6, 5); the extents stay the same.
    Bounds relative = w->ComputeBounds(other->transformRef());
    EXPECT_EQ(relative.center.x, 6);
    EXPECT_EQ(relative.center.y, 5);
    EXPECT_EQ(relative.extents.x, 50);
    EXPECT_EQ(w->localSpan().x, 100);
    EXPECT_EQ(w->localSpan().y, 50);
}

TEST_F(WidgetShapeTest, OlderScaleDataBecomesTheSizeAndRefitsABox)
{
    UITexture* w = Widget<UITexture>("Old");
    Scene::scales[w->transformRef()] = {-120.4f, 60.6f, 1};
    EXPECT_FALSE(w->hasBoxShape());
    // The sign is dropped and the result rounded: -120.4 becomes 120 and 60.6 becomes 61.
    w->ConvertOldScale();
    EXPECT_EQ(w->get_width(), 120);
    EXPECT_EQ(w->get_height(), 61);
    auto* box = Scene::Add<ZazavEngine::BoxCollider>(w->get_gameObject());
    EXPECT_TRUE(w->hasBoxShape());
    w->ConvertOldScale(); // the box is fitted to the converted size
    EXPECT_EQ(Scene::boxSizes[box].x, 120);
    EXPECT_EQ(Scene::boxSizes[box].y, 60); // the drawn rectangle: an odd height stops a pixel short

    // Pausing leaves the flag alone; resuming is what marks the content as changed.
    w->contentChanged = false;
    w->OnApplicationPause(true);
    EXPECT_FALSE(w->contentChanged);
    w->OnApplicationPause(false);
    EXPECT_TRUE(w->contentChanged);
}

TEST_F(WidgetShapeTest, ConstrainOffsetsKeepContentInsideTheClipArea)
{
    UIPanel* panel = ClippedPanel(ClipMode::HardClip, {0, 0, 100, 100});
    struct Case
    {
        ClipMode mode;
        Vector2 min, max;
        float x, y;
    };
    // The area runs from -50 to 50. In the first row the content's right edge at 80 must come back
    // to 50, giving -30. A soft edge narrows the area to -46 to 46, giving 80 - 46 = 34. In the
    // third row the bottom at -70 must rise by 20 to reach -50.
    const Case cases[] = {
        {ClipMode::HardClip, {60, -10}, {80, 10}, -30, 0},
        {ClipMode::SoftEdgeClip, {60, -10}, {80, 10}, -34, 0},    // off the 4-pixel soft edge
        {ClipMode::HardClip, {-100, -70}, {100, -40}, 0, 20},     // wider than the area: centred is inside
        {ClipMode::ConstrainOnly, {-60, -60}, {-40, -40}, 10, 10}, // both low edges out
    };
    for (const Case& c : cases)
    {
        panel->clipModeValue = c.mode;
        const Vector3 o = panel->ComputeConstrainOffset(c.min, c.max);
        EXPECT_EQ(o.x, c.x) << int(c.mode);
        EXPECT_EQ(o.y, c.y) << int(c.mode);
        EXPECT_EQ(o.z, 0);
    }
}

TEST_F(WidgetShapeTest, ConstrainingMovesTheTargetAtOnceOrBySpring)
{
    UIPanel* panel = ClippedPanel(ClipMode::HardClip, {0, 0, 100, 100});
    UITexture* content = Widget<UITexture>("Content");
    ZazavEngine::Transform* t = content->transformRef();
    // Bounds::New takes a centre and a full size, so this box covers -10 to 10 and needs no move;
    // the call then reports false.
    Bounds inside = Bounds::New({0, 0, 0}, {20, 20, 0});
    EXPECT_FALSE(panel->ConstrainToBounds(t, inside, true));
    EXPECT_EQ(Position(content).x, 0);

    // This box spans 60 to 80, so the offset is -30.
    Bounds out = Bounds::New({70, 0, 0}, {20, 20, 0});
    EXPECT_TRUE(panel->ConstrainToBounds(t, out, true));
    EXPECT_EQ(Position(content).x, -30);
    // The caller's bounds are moved along with the target, from 70 to 40. That is why they are
    // built anew before the later calls; the shifted box would already be inside.
    EXPECT_EQ(out.center.x, 40);

    // Without a spring the gentle form moves at once too; with one it eases there.
    const auto installed = UIPanel::springTo;
    UIPanel::springTo = nullptr;
    Position(content) = {0, 0, 0};
    out = Bounds::New({70, 0, 0}, {20, 20, 0});
    EXPECT_TRUE(panel->ConstrainToBounds(t, out, false));
    EXPECT_EQ(Position(content).x, -30);
    UIPanel::springTo = [](ZazavEngine::Transform*, Vector3 to, float strength)
    {
        ++Counts::springs;
        Counts::springTarget = to;
        // The result carries the strength check back to the panel: a strength other than 13 is
        // reported as false.
        return strength == 13.0f;
    };
    Position(content) = {0, 0, 0};
    out = Bounds::New({70, 0, 0}, {20, 20, 0});
    EXPECT_TRUE(panel->ConstrainToBounds(t, out, false));
    EXPECT_EQ(Counts::springs, 1);
    EXPECT_EQ(Counts::springTarget.x, -30);
    // The fake spring records its goal without moving anything, so the target must still be where
    // it started.
    EXPECT_EQ(Position(content).x, 0);
    UIPanel::springTo = installed;

    // The widget form measures the target's widgets in the panel's space.
    Position(content) = {80, 0, 0};
    // The content is 100 wide and centred on 80, so it spans 30 to 130. Bringing 130 back to 50
    // takes -80, which puts it at 0, where it fills the area exactly.
    EXPECT_TRUE(panel->ConstrainToBounds(t, true));
    EXPECT_EQ(Position(content).x, 0);
}

TEST(PanelShiftTest, HalfAPixelOnlyWhereThePlatformSamplesCorners)
{
    // Both axes divide by the one size passed, with opposite signs. The calls below show that a
    // second argument of 0 gives no shift, and that a size of 0 does too instead of dividing by
    // it.
    const Vector3 s = UIPanel::HalfPixelShift(1334, 1);
    EXPECT_FLOAT_EQ(s.x, -1.0f / 1334);
    EXPECT_FLOAT_EQ(s.y, 1.0f / 1334);
    EXPECT_EQ(UIPanel::HalfPixelShift(1334, 0).x, 0);
    EXPECT_EQ(UIPanel::HalfPixelShift(0, 1).y, 0);
    struct Case
    {
        int32_t platform, shaderLevel;
        bool shifts;
    };
    // Platform 7 depends on the shader level, shifting at 30 but not at 40, while 2 and 10 shift
    // even at 50.
    const Case cases[] = {{2, 50, true}, {10, 50, true}, {7, 30, true}, {7, 40, false}, {8, 20, false}, {11, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(UIPanel::NeedsHalfPixelOffset(c.platform, c.shaderLevel), c.shifts) << c.platform;
}

TEST(TextureRectTest, NaNFillRegionsFromBundlesDrawNoNaN)
{
    const float nan = std::nanf("");
    // The region holds the minimum x and y, then the maximum x and y. With both x fractions read
    // as 0, the left and right edges fall on -120 / 2 = -60 and the rectangle has no width; the
    // top is -60 + 120 = 60.
    const Vector4 d = UITexture::DrawRectFor({0.5f, 0.5f}, 120, 120, 0, 0, {nan, 0, nan, 1});
    for (float edge : {d.x, d.y, d.z, d.w})
        EXPECT_TRUE(std::isfinite(edge));
    EXPECT_EQ(d.x, -60); // a NaN fraction counts as 0
    EXPECT_EQ(d.z, -60);
    EXPECT_EQ(d.w, 60);
}

TEST(ScrollCentreTest, DragAmountsShowTheEndsOfTheContent)
{
    const Vector4 clip{0.4f, -0.4f, 100, 100};
    const Vector3 min{-200, -150, 0}, max{200, 150, 0};
    struct Case
    {
        float x, y;
        bool soft;
        float cx, cy;
    };
    // The content is 400 by 300 and half the window is 50, so the left end centres at -200 + 50 =
    // -150 and the top at 150 - 50 = 100. The vertical amount counts from the top down. A soft
    // edge widens the content by 4: -204 + 50 = -154 and 154 - 50 = 104. The clip's own centre of
    // 0.4 does not show in the results.
    const Case cases[] = {
        {0, 0, false, -150, 100}, // left and top ends
        {1, 1, false, 150, -100}, // right and bottom ends
        {0.5f, 0.5f, false, 0, 0},
        {0, 0, true, -154, 104}, // 4 pixels beyond the content under a soft edge
    };
    for (const Case& c : cases)
    {
        const DragCentre d = UIScrollView::CentreFor(clip, min, max, c.soft, {4, 4}, c.x, c.y);
        EXPECT_TRUE(d.moves);
        EXPECT_EQ(d.x, c.cx) << c.x << " " << c.soft;
        EXPECT_EQ(d.y, c.cy) << c.y << " " << c.soft;
    }
    // Content without width gives no centre to move to, so the caller is told not to move.
    EXPECT_FALSE(UIScrollView::CentreFor(clip, {5, -1, 0}, {5, 1, 0}, false, {4, 4}, 0, 0).moves);
}

TEST_F(WidgetShapeTest, AResetShowsTheContentsStartOnlyOnALiveView)
{
    UIPanel* panel = ClippedPanel(ClipMode::HardClip, {0, 0, 100, 100});
    auto* view = Scene::Add<UIScrollView>(panel->get_gameObject());
    UITexture* content = Widget<UITexture>("Content", panel->get_gameObject());
    content->set_width(400);
    content->set_height(300);

    view->set_enabled(false);
    // Set by hand so that a reset which wrongly ran on the disabled view would show up as a
    // cleared flag.
    view->boundsValid = true;
    view->ResetPosition();
    EXPECT_TRUE(view->boundsValid);
    EXPECT_EQ(Position(panel).x, 0);

    view->set_enabled(true);
    view->ResetPosition();
    // The centre for the left end is -200 + 50 = -150. The panel moves by the opposite amount,
    // 150, and the clip offset takes -150, so the window stays in place while the content slides
    // under it.
    EXPECT_EQ(Position(panel).x, 150); // the left end at the window's left edge
    EXPECT_EQ(Position(panel).y, 0);   // horizontal only
    EXPECT_EQ(panel->get_clipOffset().x, -150);
    EXPECT_EQ(panel->get_clipOffset().y, 0);
    // The live reset also marks the bounds as out of date, so they are not reused from before the
    // move.
    EXPECT_FALSE(view->boundsValid);
}

TEST_F(WidgetShapeTest, SheetsCopyTheirMaterialPickRandomFramesAndReportTheEnd)
{
    ZazavEngine::GameObject* go = Scene::NewObject("Sheet");
    auto* texture = Scene::Add<UITexture>(go);
    texture->Construct();
    auto* sheet = Scene::Add<TextureSheetAnimation>(go);
    auto* shared = Live<ZazavEngine::Material>();
    // The material has to be in place before Awake, because that is where it is copied.
    texture->materialValue = shared;
    sheet->copyMaterial = true;
    sheet->useFinishCallbacks = true;
    sheet->Awake();
    ASSERT_EQ(sheet->target, texture);
    EXPECT_EQ(ui_test::MaterialCopyFake::copies, 1);
    EXPECT_TRUE(sheet->ownsMaterial);
    EXPECT_NE(texture->get_material(), shared);
    // One frame of the 2 x 2 sheet covers half the texture's width.
    EXPECT_EQ(texture->uvRect.m_Width, 0.5f);
    sheet->SetMaterial(shared, true); // a second copy replaces the first
    EXPECT_EQ(ui_test::MaterialCopyFake::copies, 2);
    EXPECT_EQ(Counts::destroyed, 1);
    // Two copies have been made and two destroyed by now, so none is left over.
    sheet->SetMaterial(shared, false); // the copy goes, the shared material stays
    EXPECT_EQ(texture->get_material(), shared);
    EXPECT_EQ(Counts::destroyed, 2);
    EXPECT_FALSE(sheet->ownsMaterial);
    // The sheet destroys only what it owns. It now holds the shared material, so the count stays
    // at 2 and the material survives.
    sheet->OnDestroy();
    EXPECT_EQ(Counts::destroyed, 2);
    EXPECT_TRUE(ZazavEngine::Object::op_Implicit(shared));

    Counts::randomPick = 3; // the last frame of the 2 x 2 sheet
    // Frame 3 is column 3 % 2 = 1 and row 3 / 2 = 1, so both minimum corners are at half the
    // texture.
    sheet->ShowRandomFrame();
    EXPECT_EQ(texture->uvRect.m_XMin, 0.5f);
    EXPECT_EQ(texture->uvRect.m_YMin, 0.5f);
    EXPECT_EQ(texture->uvRect.m_Width, 0.5f);

    sheet->AddFinishCallback(EventDelegate::NewCallback(+[] { ++Counts::finished; }));
    sheet->RunFinishCallbacks();
    EXPECT_EQ(Counts::finished, 1);

    // With finish callbacks off, adding one only warns.
    auto* quiet = Scene::Add<TextureSheetAnimation>(Scene::NewObject("Quiet"));
    // Read beforehand, so earlier warnings do not matter. The refused add and the removal of null
    // account for one more each.
    const int warnings = game_test::CountLog(2);
    quiet->AddFinishCallback(EventDelegate::NewCallback(+[] { ++Counts::finished; }));
    quiet->RemoveFinishCallback(nullptr);
    EXPECT_EQ(game_test::CountLog(2), warnings + 2);
    quiet->RunFinishCallbacks();
    EXPECT_EQ(Counts::finished, 1);
}

TEST_F(WidgetShapeTest, MeshQuadsFitTheWidgetAndDrawAsTheyAre)
{
    UIMeshTexture* w = Widget<UIMeshTexture>("Mesh");
    // Four corners and two triangles that share the edge from 0 to 2 make one quad of 41 by 30,
    // which the widget then takes as its size. The empty braces mean there are no vertex colours.
    const MeshQuads quads = MeshQuads::Build({{0, 0, 0}, {0, 30, 0}, {41, 30, 0}, {41, 0, 0}},
                                             {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {}, {0, 1, 2, 2, 3, 0}, false, false,
                                             1);
    w->UseQuads(quads);
    EXPECT_EQ(w->get_width(), 41);
    EXPECT_EQ(w->get_height(), 30);
    auto* positions = GrowableList<Vector3>::New();
    auto* uvs = GrowableList<Vector2>::New();
    auto* colors = GrowableList<ZazavEngine::Color32>::New();
    w->color = ZazavEngine::Color{1, 0, 0, 0.5f}; // not applied to mesh quads
    w->BuildGeometry(positions, uvs, colors);
    ASSERT_EQ(positions->size, 4);
    EXPECT_EQ(positions->buffer[2].x, 41);
    EXPECT_EQ(uvs->buffer[2].y, 1);
    // Without vertex colours the quad is white and opaque; the widget's half-transparent red must
    // not leak in.
    EXPECT_EQ(colors->buffer[0].g, 255);
    EXPECT_EQ(colors->buffer[0].a, 255);

    UIMeshTexture* empty = Widget<UIMeshTexture>("Empty");
    // Geometry is appended to the caller's lists. A widget without quads adds nothing, so the 4
    // positions of the first widget remain.
    empty->BuildGeometry(positions, uvs, colors);
    EXPECT_EQ(positions->size, 4);
}

// Static because the mesh fakes below are lambdas without captures and read the current data from
// here at call time.
struct MeshData
{
    static inline std::vector<Vector3> vertices;
    static inline std::vector<int32_t> triangles;
};

TEST_F(WidgetShapeTest, AMeshIsConvertedAgainWhenItsConversionChanges)
{
    using ZazavEngine::Mesh;
    script::AddInternalCall("ZazavEngine.Mesh::get_canAccess()", +[](Mesh*) { return int32_t(1); });
    // Just the vertex channel is reported as present, so the conversion has to manage without
    // texture coordinates or colours.
    script::AddInternalCall("ZazavEngine.Mesh::HasChannel(ZazavEngine.Mesh/InternalShaderChannel)",
                            +[](Mesh*, int32_t channel) { return int32_t(channel == Mesh::kVertices ? 1 : 0); });
    script::AddInternalCall("ZazavEngine.Mesh::GetAllocArrayFromChannelImpl(ZazavEngine.Mesh/InternalShaderChannel,"
                            "ZazavEngine.Mesh/InternalVertexChannelType,System.Int32)",
                            +[](Mesh*, int32_t, int32_t, int32_t) -> script::Array*
                            {
                                // A new array is returned per call, so a conversion that changes
                                // its copy cannot disturb the source data used by the next one.
                                auto a = script::ArrayOf<Vector3>::New(int32_t(MeshData::vertices.size()));
                                for (size_t i = 0; i < MeshData::vertices.size(); ++i)
                                    a[int32_t(i)] = MeshData::vertices[i];
                                return a.Get();
                            });
    script::AddInternalCall("ZazavEngine.Mesh::GetTrianglesImpl(System.Int32)",
                            +[](Mesh*, int32_t)
                            {
                                auto a = script::ArrayOf<int32_t>::New(int32_t(MeshData::triangles.size()));
                                for (size_t i = 0; i < MeshData::triangles.size(); ++i)
                                    a[int32_t(i)] = MeshData::triangles[i];
                                return a;
                            });
    // A quad lying in the x-z plane.
    MeshData::vertices = {{0, 0, 0}, {0, 0, 30}, {41, 0, 30}, {41, 0, 0}};
    MeshData::triangles = {0, 1, 2, 2, 3, 0};
    UIMeshTexture* w = Widget<UIMeshTexture>("Mesh");
    w->set_mesh(Live<Mesh>());
    EXPECT_EQ(w->get_width(), 41);
    EXPECT_EQ(w->get_height(), 2); // flat: the widget's minimum
    // The 30 units along z become the height. No mesh is set again, so the change of the setting
    // itself must trigger the conversion.
    w->set_swapYZ(true);
    EXPECT_EQ(w->get_height(), 30);
    // Scaling applies on top of the swap: 41 x 2 = 82 and 30 x 2 = 60.
    w->set_meshScale(2);
    EXPECT_EQ(w->get_width(), 82);
    EXPECT_EQ(w->get_height(), 60);
    ASSERT_TRUE(w->quadColors);
    EXPECT_EQ(w->quadColors[0].r, 255); // no colours: white
    // Removing the mesh must also drop the converted quads, or the widget would go on drawing the
    // old shape.
    w->set_mesh(nullptr);
    EXPECT_EQ(w->quadPositions.Length(), 0);
}
} // namespace
