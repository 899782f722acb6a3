// The widget geometry buffer (panel-space copy, plane normal and tangent,
// the streams it writes), the game's stand-in of it, the root's scaling
// styles and the orthographic camera's size formula.
#include <cmath>

#include "engine-api/Matrix4x4.h"
#include "game/screens/kit/KitImage.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIRoot.h"

namespace
{
using ui_test::EngineFakes;
using zz::ui::GrowableList;
using zz::ui::ScalingStyle;
using zz::ui::UIGeometry;
using zz::ui::UIOrthographicCamera;
using zz::ui::UIRoot;
using namespace ZazavEngine;

using GeometryTest = ui_test::ToolkitWorld;

// The translation sits in the last column (m03, m13), so the matrix multiplies column vectors: a
// point (x, y) comes out as (x + 10, y + 20) for Translation(10, 20).
ZazavEngine::Matrix4x4 Translation(float x, float y)
{
    Matrix4x4 m = Matrix4x4::get_identity();
    m.m03 = x, m.m13 = y;
    return m;
}

void AddQuad(UIGeometry* g)
{
    // Unit square in the z = 0 plane, walked round its edge from the origin. Each corner adds one
    // entry to all three streams, since writing needs a coordinate for each vertex.
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 1, 0}, Vector3{1, 0, 0}})
    {
        g->verts->Add(p);
        g->uvs->Add({p.x, p.y});
        g->cols->Add({255, 0, 0, 255});
    }
}

TEST_F(GeometryTest, TransformsIntoPanelSpaceWithThePlanesNormalAndTangent)
{
    UIGeometry* g = UIGeometry::New();
    // With no vertices there is nothing to transform, so even an applied matrix leaves
    // HasTransformed false.
    g->ApplyTransform(Matrix4x4::get_identity());
    EXPECT_FALSE(g->HasTransformed());
    AddQuad(g);
    EXPECT_FALSE(g->HasTransformed());
    g->ApplyTransform(Translation(10, 20));
    EXPECT_TRUE(g->HasTransformed());
    // Vertex 2 is the corner (1, 1, 0), so the offset (10, 20) takes it to (11, 21).
    EXPECT_EQ(g->mRtpVerts->buffer[2].x, 11);
    EXPECT_EQ(g->mRtpVerts->buffer[2].y, 21);
    EXPECT_EQ(g->mRtpNormal.z, -1);
    EXPECT_EQ(g->mRtpTan.x, 1);
    EXPECT_EQ(g->mRtpTan.w, -1);
    // Five source vertices now stand against four transformed ones; the stale copy is recognised
    // by that difference until ApplyTransform runs again.
    g->verts->Add({5, 5, 5});
    EXPECT_FALSE(g->HasTransformed()); // counts differ

    // A 90-degree turn about z: the tangent follows the x axis.
    Matrix4x4 turn = Matrix4x4::get_identity();
    // The first column is (0, 1), so the x axis turns onto y and the tangent's y becomes 1. The z
    // axis is untouched, which keeps the normal at -1.
    turn.m00 = 0, turn.m01 = -1, turn.m10 = 1, turn.m11 = 0;
    g->ApplyTransform(turn);
    EXPECT_NEAR(g->mRtpTan.y, 1, 1e-6);
    EXPECT_NEAR(g->mRtpNormal.z, -1, 1e-6);
}

TEST_F(GeometryTest, WritesEqualStreamsAndFaultsOnShortCoordinates)
{
    UIGeometry* g = UIGeometry::New();
    AddQuad(g);
    g->ApplyTransform(Matrix4x4::get_identity());
    auto* v = GrowableList<Vector3>::New();
    auto* u = GrowableList<Vector2>::New();
    auto* c = GrowableList<Color32>::New();
    // Null normal and tangent streams are allowed and simply left out.
    g->WriteToBuffers(v, u, c, nullptr, nullptr);
    EXPECT_EQ(v->size, 4);
    EXPECT_EQ(u->size, 4);
    EXPECT_EQ(c->size, 4);
    auto* n = GrowableList<Vector3>::New();
    auto* t = GrowableList<Vector4>::New();
    // The geometry holds a single normal and a single tangent, yet each stream gets one entry per
    // vertex, hence 4.
    g->WriteToBuffers(v, u, c, n, t);
    EXPECT_EQ(n->size, 4);
    EXPECT_EQ(t->size, 4);

    // Only the count is cut; the buffer keeps its slots. Four vertices against three coordinates
    // must raise instead of writing streams of unequal length.
    g->uvs->size = 3;
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([&] { g->WriteToBuffers(v, u, c, nullptr, nullptr); })),
              "System.IndexOutOfRangeException");
}

TEST_F(GeometryTest, TheGamesGeometryStandInIsTheToolkitsBuffer)
{
    auto geometry = zz::game::MakeWidgetGeometry();
    AddQuad(geometry->Get());
    EXPECT_TRUE(geometry->HasVertices());
    zz::game::WidgetMatrix m{};
    // In a flat array of 16 the diagonal lies at 0, 5, 10 and 15. The value-initialised matrix is
    // all zero, so without these ones it would not be an identity.
    m[0] = m[5] = m[10] = m[15] = 1;
    m[12] = 3; // column-major translation
    geometry->ApplyTransform(m);
    auto* v = GrowableList<Vector3>::New();
    auto* u = GrowableList<Vector2>::New();
    auto* c = GrowableList<Color32>::New();
    geometry->WriteToBuffers(v, u, c, nullptr, nullptr);
    ASSERT_EQ(v->size, 4);
    // Vertex 0 is the origin, so its x of 3 comes from the translation alone.
    EXPECT_EQ(v->buffer[0].x, 3);
    geometry->Clear();
    EXPECT_FALSE(geometry->HasVertices());
}

TEST_F(GeometryTest, RootStylesGiveTheirHeightsAndScales)
{
    UIRoot* root = script::New<UIRoot>();
    // A new root keeps the height between 320 and 1536: 2048 is lowered to 1536, 240 is raised to
    // 320, and 1080 passes unchanged. The pixel scale is that height over the real one, 1536 /
    // 2048 = 0.75.
    EXPECT_EQ(root->EffectiveHeight(2732, 2048), 1536);
    EXPECT_FLOAT_EQ(root->PixelScaleFor(2048), 0.75f);
    EXPECT_EQ(root->EffectiveHeight(320, 240), 320);
    EXPECT_NEAR(root->PixelScaleFor(240), 1.3333f, 1e-4);
    EXPECT_EQ(root->EffectiveHeight(1920, 1080), 1080);
    EXPECT_FLOAT_EQ(root->ScaleFor(1920, 1080), 2.0f / 1080);
    EXPECT_EQ(root->EffectiveHeight(1, 1), 320); // a height of 1 counts as 2
    // The height 1 is first taken as 2, so the scale is 320 / 2 = 160.
    EXPECT_FLOAT_EQ(root->PixelScaleFor(1), 160.0f);
    EXPECT_EQ(root->EffectiveHeight(750, 1334), 1334); // the run's drawable: one unit a pixel

    root->heightMode = ScalingStyle::ManualHeightWide;
    // The 16:9 screen below gets the plain 720. On this 4:3 screen the height grows by the ratio
    // of the aspects, (16/9) / (4/3) = 4/3, and 720 * 4/3 = 960.
    EXPECT_EQ(root->EffectiveHeight(2048, 1536), 960);
    EXPECT_FLOAT_EQ(root->ScaleFor(2048, 1536), 2.0f / 960);
    EXPECT_EQ(root->EffectiveHeight(1920, 1080), 720);
    EXPECT_FLOAT_EQ(root->WideAspectFactor(0, 0), 1.0f); // no screen: no factor
    root->heightMode = ScalingStyle::ManualHeight;
    EXPECT_NEAR(root->PixelScaleFor(1080), 0.6666667f, 1e-6);
    root->heightMode = ScalingStyle(9); // unknown styles scale as style 0
    EXPECT_EQ(root->EffectiveHeight(1920, 1080), 1080);

    // get_effectiveHeight takes no size and reads the screen, here the fake one, so it must agree
    // with EffectiveHeight(2048, 1536) above.
    EngineFakes::screenWidth = 2048, EngineFakes::screenHeight = 1536;
    root->heightMode = ScalingStyle::ManualHeightWide;
    EXPECT_EQ(root->get_effectiveHeight(), 960);
}

TEST_F(GeometryTest, TheOrthographicCameraFollowsItsFormula)
{
    // A full viewport on 1536 pixels under a lossy scale of 2/768: the
    // formula's size is 2 (the formula holds over the example's 1).
    EXPECT_FLOAT_EQ(UIOrthographicCamera::SizeFor(0, 1, 1536, 2.0f / 768), 2.0f);
    EXPECT_FLOAT_EQ(UIOrthographicCamera::SizeFor(0, 1, 1334, 2.0f / 1334), 1.0f);
    // Half the pixel height times the viewport's vertical span times the scale: 500 * (1 - 0.5) *
    // 1 = 250.
    EXPECT_FLOAT_EQ(UIOrthographicCamera::SizeFor(0.5f, 1, 1000, 1), 250.0f);
}
} // namespace
