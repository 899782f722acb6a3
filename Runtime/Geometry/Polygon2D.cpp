/*
 * Stores the collider's point paths and fills them from a caller's array, a sprite outline or a
 * regular polygon. The two generators discard the existing paths first. Sprite outlines come
 * through one provider pointer shared by all polygons, so it has to be set before
 * GenerateFromSprite can produce points.
 */
#include "Runtime/Geometry/Polygon2D.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
SpriteOutlinePathsProvider g_OutlineProvider = nullptr;
}

void SetSpriteOutlinePathsProvider(SpriteOutlinePathsProvider provider)
{
    g_OutlineProvider = provider;
}

Polygon2D::Polygon2D()
{
    Path& square = m_Paths.emplace_back();
    square.reserve(4);
    square.push_back(Vector2f(-1.0f, -1.0f));
    square.push_back(Vector2f(-1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, 1.0f));
    square.push_back(Vector2f(1.0f, -1.0f));
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& p : m_Paths)
        total += p.size();
    return total;
}

void Polygon2D::SetPath(int index, const Path& points)
{
    SetPath(index, points.data(), points.size());
}

void Polygon2D::SetPath(int index, const Vector2f* points, size_t count)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back();
    if (index < 0 || size_t(index) >= m_Paths.size())
    {
        WriteLogMessage("Failed setting path. Index is out of bounds.", 0, "", 31, kLogModeError);
        return;
    }
    Path& path = m_Paths[size_t(index)];
    // Assigning a path to itself is skipped, since the source would be the very storage being
    // rewritten.
    if (path.data() == points && points != nullptr)
        return;
    path.assign(points, points + count);
}

void Polygon2D::GenerateFromSprite(const Sprite* sprite, const Vector2f& offset, float alphaTolerance,
                                   bool detectHoles, float extrude, float detail)
{
    m_Paths.clear();
    if (g_OutlineProvider != nullptr)
        g_OutlineProvider(sprite, alphaTolerance, detectHoles, m_Paths, extrude, detail);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (Vector2f& p : path)
            p += offset;
}

void Polygon2D::CreateRegularPolygon(int count, const Vector2f& radius, const Vector2f& center)
{
    m_Paths.clear();
    Path& path = m_Paths.emplace_back();
    // A count of zero or less leaves one empty path, not an empty list.
    if (count <= 0)
        return;
    path.reserve(size_t(count));
    const float step = 6.2831855f / float(count);
    float theta = 0.0f;
    // Sine drives x and cosine drives y, so k = 0 lands at the top. Four points with radius 1
    // around the origin come out near (0, 1), (1, 0), (0, -1), (-1, 0).
    for (int k = 0; k < count; ++k, theta += step)
        path.push_back(Vector2f(center.x + radius.x * std::sin(theta), center.y + radius.y * std::cos(theta)));
}

void Polygon2D::ReplaceNonFinitePoints()
{
    for (Path& path : m_Paths)
        for (Vector2f& p : path)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                p = Vector2f(0.0f, 0.0f);
}
