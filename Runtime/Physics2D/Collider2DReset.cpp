// The colliders' script reset: each kind fits itself to the bounds of the
// game object's renderer (the polygon first to its sprite's outline).

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DRendererQueries.h"

namespace
{
// Filled by SetPhysics2DRendererQueries; both of its function pointers are tested for null before
// a call.
Physics2DRendererQueries g_Queries;

bool BoundsOf(const Collider2D& c, AABB& out)
{
    return c.GetGameObjectPtr() != nullptr && GetRenderer2DLocalBounds(c.GetGameObject(), out);
}

// Fields changed outside the setters: a registered collider rebuilds.
void Rebuild(Collider2D& c)
{
    if (c.IsRegistered())
        c.Recreate(true, nullptr);
}

// Walks clockwise from the top in 72 degree steps, turned into radians by the last factor. With
// radius 1 around (0, 0) the first point is (0, 1) and the second about (0.951, 0.309).
std::vector<Vector2f> Pentagon(float radius, const Vector2f& centre)
{
    std::vector<Vector2f> points;
    for (int i = 0; i < 5; ++i)
    {
        const float a = float(i) * 72.0f * 0.017453292f;
        points.push_back(Vector2f(centre.x + radius * std::sin(a), centre.y + radius * std::cos(a)));
    }
    return points;
}
} // namespace

void SetPhysics2DRendererQueries(const Physics2DRendererQueries& queries)
{
    g_Queries = queries;
}

bool GetRenderer2DLocalBounds(GameObject& go, AABB& out)
{
    if (g_Queries.rendererLocalBounds == nullptr || !g_Queries.rendererLocalBounds(go, out))
        return false;
    const Vector3f& e = out.extent;
    // Only an extent of zero on all three axes counts as no bounds; a flat one such as (2, 0, 0)
    // still passes.
    return !(e.x == 0 && e.y == 0 && e.z == 0);
}

bool GetSpritePhysicsOutline(GameObject& go, std::vector<std::vector<Vector2f>>& out)
{
    // Cleared first, so paths left by the caller can't pass for an outline when the query adds
    // none.
    out.clear();
    return g_Queries.spriteOutline != nullptr && g_Queries.spriteOutline(go, out) && !out.empty();
}

void BoxCollider2D::ResetInEditMode()
{
    AABB b;
    if (!BoundsOf(*this, b))
        return;
    // Extents are half sizes: an extent of (1.5, 0.5) gives a size of (3, 1).
    m_Size = Vector2f(2.0f * b.extent.x, 2.0f * b.extent.y);
    m_Offset = Vector2f(b.center.x, b.center.y);
    Rebuild(*this);
}

void CapsuleCollider2D::ResetInEditMode()
{
    AABB b;
    if (!BoundsOf(*this, b))
        return;
    m_Size = Vector2f(2.0f * b.extent.x, 2.0f * b.extent.y);
    m_Offset = Vector2f(b.center.x, b.center.y);
    Rebuild(*this);
}

void CircleCollider2D::ResetInEditMode()
{
    AABB b;
    if (!BoundsOf(*this, b))
        return;
    // The longer half size wins, so an extent of (0.5, 2) gives radius 2.
    m_Radius = std::clamp(std::max(b.extent.x, b.extent.y), 0.0001f, 1000000.0f);
    m_Offset = Vector2f(b.center.x, b.center.y);
    Rebuild(*this);
}

void EdgeCollider2D::ResetInEditMode()
{
    AABB b;
    if (!BoundsOf(*this, b))
        return;
    const Vector2f narrow[2] = {Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)};
    const Vector2f across[2] = {Vector2f(b.center.x - b.extent.x, b.center.y),
                                Vector2f(b.center.x + b.extent.x, b.center.y)};
    // Bounds with almost no width would put both ends on nearly the same point, so a unit segment
    // around the local origin replaces them.
    if (b.extent.x < 0.00005025f)
    {
        m_Points.assign(narrow, narrow + 2);
        Rebuild(*this);
    }
    else
        SetPoints(across, 2);
}

void PolygonCollider2D::ResetInEditMode()
{
    GameObject* go = GetGameObjectPtr();
    Polygon2DPaths outline;
    AABB b;
    if (go != nullptr && GetSpritePhysicsOutline(*go, outline))
        m_Paths = outline;
    else if (BoundsOf(*this, b))
    {
        // The centre goes into the points themselves, as m_Offset isn't touched here. A radius of
        // 0, possible when only z has extent, becomes 1.
        const float r = std::max(b.extent.x, b.extent.y);
        m_Paths.assign(1, Pentagon(r > 0.0f ? r : 1.0f, Vector2f(b.center.x, b.center.y)));
    }
    else
        m_Paths.assign(1, Pentagon(1.0f, Vector2f(0, 0)));
    Rebuild(*this);
}
