// The colliders' script reset against the renderer's bounds and the
// sprite's outline, through fake renderer queries.

#include <cmath>

#include "Runtime/Physics2D/Physics2DRendererQueries.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"

namespace
{
// The queries are plain function pointers and can't capture anything, so the fakes read their
// answers from these globals. SetUp restores all three before each test.
AABB g_Bounds;
bool g_HasRenderer = false;
std::vector<std::vector<Vector2f>> g_Outline;

// The bounds are written even when the answer is false, so a caller has to go by the return value.
bool FakeBounds(GameObject&, AABB& out)
{
    out = g_Bounds;
    return g_HasRenderer;
}
// An empty outline reports failure, which sends the polygon's reset on to the renderer bounds.
bool FakeOutline(GameObject&, std::vector<std::vector<Vector2f>>& out)
{
    out = g_Outline;
    return !g_Outline.empty();
}

class ColliderReset2DTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        Physics2DRendererQueries q;
        q.rendererLocalBounds = &FakeBounds;
        q.spriteOutline = &FakeOutline;
        SetPhysics2DRendererQueries(q);
        g_HasRenderer = true;
        // The second vector holds half sizes: the bounds run from -2 to 4 in x and from 1.5 to 2.5
        // in y.
        g_Bounds = AABB(Vector3f(1, 2, 0), Vector3f(3, 0.5f, 0.1f));
        g_Outline.clear();
    }
    void TearDown() override
    {
        // The fakes are removed before the base fixture tears down, so no later test reaches them.
        SetPhysics2DRendererQueries(Physics2DRendererQueries());
        Physics2DTest::TearDown();
    }
};

TEST_F(ColliderReset2DTest, KindsFitTheRendererBounds)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), -1);
    box->ResetInEditMode();
    EXPECT_EQ(box->m_Size, Vector2f(6, 1));
    EXPECT_EQ(box->m_Offset, Vector2f(1, 2));
    ASSERT_EQ(box->GetFixtures().size(), 1u); // rebuilt at the new size
    // This point is within the fitted box but outside the default unit box, so it proves that the
    // fixture was rebuilt along with the fields.
    EXPECT_TRUE(box->OverlapPoint(Vector2f(3.5f, 2)));

    CapsuleCollider2D* capsule = Make<CapsuleCollider2D>("capsule", Vector3f(0, 0, 0), -1);
    capsule->ResetInEditMode();
    EXPECT_EQ(capsule->m_Size, Vector2f(6, 1));
    EXPECT_EQ(capsule->m_Offset, Vector2f(1, 2));

    CircleCollider2D* circle = Make<CircleCollider2D>("circle", Vector3f(0, 0, 0), -1);
    circle->ResetInEditMode();
    // The radius is the larger half size, max(3, 0.5).
    EXPECT_EQ(circle->m_Radius, 3.0f);
    EXPECT_EQ(circle->m_Offset, Vector2f(1, 2));

    EdgeCollider2D* edge = Make<EdgeCollider2D>("edge", Vector3f(0, 0, 0), -1);
    edge->ResetInEditMode();
    ASSERT_EQ(edge->m_Points.size(), 2u);
    // The edge runs level through the centre, from 1 - 3 to 1 + 3 at y = 2.
    EXPECT_EQ(edge->m_Points[0], Vector2f(-2, 2));
    EXPECT_EQ(edge->m_Points[1], Vector2f(4, 2));

    PolygonCollider2D* polygon = Make<PolygonCollider2D>("polygon", Vector3f(0, 0, 0), -1);
    polygon->ResetInEditMode();
    ASSERT_EQ(polygon->m_Paths.size(), 1u);
    ASSERT_EQ(polygon->m_Paths[0].size(), 5u);
    EXPECT_NEAR(polygon->m_Paths[0][0].x, 1.0f, 1e-5f); // straight above the centre
    EXPECT_NEAR(polygon->m_Paths[0][0].y, 5.0f, 1e-5f); // at radius max(3, 0.5)
}

TEST_F(ColliderReset2DTest, EdgeCasesOfTheBounds)
{
    // A thin renderer: the edge takes the unit segment; tiny radii clamp.
    g_Bounds = AABB(Vector3f(7, 7, 0), Vector3f(0.00001f, 0.00001f, 1));
    EdgeCollider2D* edge = Make<EdgeCollider2D>("edge", Vector3f(0, 0, 0), -1);
    const Vector2f three[3] = {{9, 9}, {9, 8}, {8, 8}};
    // Three other points are set first, so that the two found after the reset can only come from
    // it.
    edge->SetPoints(three, 3);
    edge->ResetInEditMode();
    ASSERT_EQ(edge->m_Points.size(), 2u);
    // The fallback segment ignores the bounds' centre at (7, 7).
    EXPECT_EQ(edge->m_Points[0], Vector2f(-0.5f, 0));
    CircleCollider2D* circle = Make<CircleCollider2D>("circle", Vector3f(0, 0, 0), -1);
    circle->ResetInEditMode();
    EXPECT_EQ(circle->m_Radius, 0.0001f);

    // No renderer, or bounds of zero extent: the others keep what they have,
    // the polygon becomes the unit pentagon at the origin.
    for (bool renderer : {false, true})
    {
        g_HasRenderer = renderer;
        g_Bounds = AABB(Vector3f(5, 5, 0), Vector3f(0, 0, 0));
        BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), -1);
        box->ResetInEditMode();
        EXPECT_EQ(box->m_Size, Vector2f(1, 1)) << renderer;
        EXPECT_EQ(box->m_Offset, Vector2f(0, 0)) << renderer;
        PolygonCollider2D* polygon = Make<PolygonCollider2D>("polygon", Vector3f(0, 0, 0), -1);
        // With the paths cleared, whatever is found afterwards was made by the reset.
        polygon->m_Paths.clear();
        polygon->ResetInEditMode();
        ASSERT_EQ(polygon->m_Paths.size(), 1u) << renderer;
        // A top point at y = 1 shows that the centre (5, 5) isn't used when the extent is zero;
        // using it would give 6.
        EXPECT_NEAR(polygon->m_Paths[0][0].y, 1.0f, 1e-6f) << renderer;
        EXPECT_FALSE(polygon->GetFixtures().empty()) << renderer;
    }
}

TEST_F(ColliderReset2DTest, PolygonTakesTheSpriteOutlineFirst)
{
    // Valid renderer bounds are still set here, so equal paths prove that the outline takes
    // precedence, with every path kept in order.
    g_Outline = {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{5, 5}, {6, 5}, {6, 6}}};
    PolygonCollider2D* polygon = Make<PolygonCollider2D>("polygon", Vector3f(0, 0, 0), -1);
    polygon->ResetInEditMode();
    EXPECT_EQ(polygon->m_Paths, g_Outline);
    EXPECT_TRUE(polygon->OverlapPoint(Vector2f(1, 1)));
}
} // namespace
