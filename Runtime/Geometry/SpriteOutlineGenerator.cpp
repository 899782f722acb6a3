/*
 * Turns the alpha channel of a pixel buffer into polygon paths and, from those, a triangle list.
 * Generate thresholds the pixels into a bit grid, grows it on request and marks the corners of set
 * pixels in builtCorners, which it copies to workingCorners. TraceNextOutline uses up
 * workingCorners: it walks one boundary, and EraseOutline flips the interior so that holes, and
 * islands inside them, turn up as the next set corners. The queries and Triangulate read the
 * finished outlines, so Generate has to run first.
 */
#include "Runtime/Geometry/SpriteOutlineGenerator.h"

#include <algorithm>
#include <cmath>

#include "platform/tess/Tessellator.h"

// Index: bit grids; pixel and corner grids; tracing and erasing;
// generation; copies, bounds and triangulation.

void BitGrid::Resize(int width, int height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    // Rounded up to whole words: 5 by 7 cells need 35 bits, so two words.
    size_t words = (size_t(m_Width) * size_t(m_Height) + 31) / 32;
    m_Bits.clear();
    m_Bits.resize_initialized(words, 0u);
}

void BitGrid::Set(int x, int y, bool value)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    if (value)
        m_Bits[i / 32] |= 1u << (i % 32);
    else
        m_Bits[i / 32] &= ~(1u << (i % 32));
}

void BitGrid::Toggle(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i / 32] ^= 1u << (i % 32);
}

bool BitGrid::FindFirstSet(int& x, int& y) const
{
    for (size_t w = 0; w < m_Bits.size(); ++w)
        if (m_Bits[w] != 0)
        {
            // The lowest bit of a word is its first cell, so the trailing zero count yields
            // row-major order. That count is undefined for zero, hence the test above.
            size_t i = w * 32 + size_t(__builtin_ctz(m_Bits[w]));
            x = int(i % size_t(m_Width));
            y = int(i / size_t(m_Width));
            return true;
        }
    return false;
}

namespace
{
// Neighbours in clockwise order with y pointing down. The tracer steps through them modulo 8, so
// another order would break the walk.
const int kOffsets[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};

int OffsetIndex(int dx, int dy)
{
    for (int i = 0; i < 8; ++i)
        if (kOffsets[i][0] == dx && kOffsets[i][1] == dy)
            return i;
    return 0;
}
} // namespace

bool SpriteOutlineGenerator::TraceNextOutline(dynamic_array<Vector2f>& points, char& sign, float& area)
{
    const size_t maxSteps = size_t(workingCorners.GetWidth() + 1) * size_t(workingCorners.GetHeight() + 1) * 4 + 8;
    for (;;)
    {
        points.clear();
        int sx, sy;
        if (!workingCorners.FindFirstSet(sx, sy))
            return false;
        // A start corner set from the beginning lies on an outer boundary; one that appeared
        // through the flipping in EraseOutline lies on a hole.
        sign = builtCorners.Get(sx, sy) ? '+' : '-';

        // Moore-neighbour tracing, clockwise in pixel rows.
        int px = sx - 1, py = sy, cx = sx, cy = sy;
        double sum = 0.0;
        for (size_t step = 0; step < maxSteps; ++step)
        {
            points.push_back(Vector2f(float(cx), float(cy)));
            // The search begins just after the corner the walk came from, at first the left
            // neighbour, which is clear because the start is the first set corner in row order.
            // With k = 8 the previous corner itself comes last, so a dead end is walked back.
            int from = OffsetIndex(px - cx, py - cy);
            int nx = 0, ny = 0;
            bool found = false;
            for (int k = 1; k <= 8; ++k)
            {
                const int* o = kOffsets[(from + k) % 8];
                if (workingCorners.Get(cx + o[0], cy + o[1]))
                {
                    nx = cx + o[0];
                    ny = cy + o[1];
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
            // Shoelace term, added before the closing test so that the last edge counts. With y
            // down a clockwise walk is positive: (0,0), (2,0), (2,2), (0,2) gives 4.
            sum += 0.5 * (double(cx) * ny - double(cy) * nx);
            if (nx == sx && ny == sy)
                break;
            px = cx;
            py = cy;
            cx = nx;
            cy = ny;
        }
        area = float(sum);
        EraseOutline(points);
        // A lone pixel has area 1 and is dropped, two by two pixels reach 4 and stay. Holes are
        // traced through their clear corners, so a 4 by 4 pixel gap has 3 by 3 corners and area 4.
        if (std::fabs(area) < 4.0f)
            continue;
        // Outer boundaries leave with positive orientation and holes with negative; the non-zero
        // winding rule in Triangulate needs this to keep holes open.
        if ((area < 0.0f && sign == '+') || (area > 0.0f && sign == '-'))
            std::reverse(points.begin(), points.end());
        area = std::fabs(area);
        return true;
    }
}

// Even-odd fill between each row crossing and the start column: the inside
// of the outline flips (so the corners of its holes become set), then the
// outline's own corners are cleared.
void SpriteOutlineGenerator::EraseOutline(const dynamic_array<Vector2f>& pts)
{
    const size_t n = pts.size();
    if (n == 0)
        return;
    const int a = int(pts[0].x);
    int c = int(pts[n - 1].y);
    size_t i = 0;
    while (i < n)
    {
        // Takes one run of points on row y, with c as the row before it. xEnd follows steps to the
        // right when coming from above and to the left when coming from below.
        const int y = int(pts[i].y);
        int xEnd = int(pts[i].x);
        size_t j = i + 1;
        for (; j < n && int(pts[j].y) == y; ++j)
        {
            int step = int(pts[j].x) - int(pts[j - 1].x);
            if ((step > 0 && c < y) || (step < 0 && c > y))
                xEnd = int(pts[j].x);
        }
        const int nextRow = int(pts[j < n ? j : 0].y);
        // A run left towards the side it came from is a top or bottom edge, and two flips cancel.
        // For a 5 by 5 corner square at the origin, rows 0 and 4 cancel while rows 1 to 3 flip
        // columns 0 to 3 once.
        const int toggles = nextRow == c ? 2 : 1;
        for (int t = 0; t < toggles; ++t)
            for (int x = std::min(xEnd, a); x < std::max(xEnd, a); ++x)
                workingCorners.Toggle(x, y);
        c = y;
        i = j;
    }
    for (const Vector2f& p : pts)
        workingCorners.Set(int(p.x), int(p.y), false);
}

void SpriteOutlineGenerator::Generate(const uint8_t* pixels, int width, int height, int alphaTolerance,
                                      bool detectHoles, int dilation, int simplificationMode, float detail,
                                      float extrude)
{
    outlines.clear();
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);

    BitGrid grid;
    grid.Resize(m_Width, m_Height);
    bool any = false;
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x)
            if (pixels[(size_t(y) * size_t(m_Width) + size_t(x)) * 4 + 3] > alphaTolerance)
            {
                grid.Set(x, y, true);
                any = true;
            }

    // With no set pixel the distances would stay at their seed, and a dilation that large would
    // fill the grid.
    if (dilation != 0 && any)
    {
        // City-block distance to the nearest set pixel, two passes.
        dynamic_array<int> dist(size_t(m_Width) * size_t(m_Height), kMemTempAlloc);
        auto at = [&](int x, int y) -> int& { return dist[size_t(y) * size_t(m_Width) + size_t(x)]; };
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x)
            {
                // Width plus height exceeds any distance within the grid, so it means not reached
                // yet.
                int d = grid.Get(x, y) ? 0 : m_Width + m_Height;
                if (y > 0)
                    d = std::min(d, at(x, y - 1) + 1);
                if (x > 0)
                    d = std::min(d, at(x - 1, y) + 1);
                at(x, y) = d;
            }
        // Distances are final in this pass, so pixels can be marked at once; dist, not grid, is
        // read, so marked pixels do not spread further.
        for (int y = m_Height - 1; y >= 0; --y)
            for (int x = m_Width - 1; x >= 0; --x)
            {
                int d = at(x, y);
                if (y + 1 < m_Height)
                    d = std::min(d, at(x, y + 1) + 1);
                if (x + 1 < m_Width)
                    d = std::min(d, at(x + 1, y) + 1);
                at(x, y) = d;
                if (d <= dilation)
                    grid.Set(x, y, true);
            }
    }

    builtCorners.Resize(m_Width + 1, m_Height + 1);
    for (int y = 0; y < m_Height; ++y)
        for (int x = 0; x < m_Width; ++x)
            if (grid.Get(x, y))
            {
                builtCorners.Set(x, y, true);
                builtCorners.Set(x + 1, y, true);
                builtCorners.Set(x, y + 1, true);
                builtCorners.Set(x + 1, y + 1, true);
            }
    workingCorners = builtCorners;

    const bool automatic = detail < 0.0f;
    float netArea = 0.0f;
    dynamic_array<Vector2f> traced(kMemTempAlloc);
    char sign;
    float area;
    while (TraceNextOutline(traced, sign, area))
    {
        // A skipped hole is already erased, so islands inside it are still found. In automatic
        // mode a hole must cover a quarter of the sprite, 1024 for 64 by 64 pixels.
        if (sign == '-' && (!detectHoles || (automatic && area < float(m_Width) * float(m_Height) * 0.25f)))
            continue;
        outlines.push_back(OutlinePath(traced, m_Width, m_Height, sign, area, extrude));
        netArea += sign == '+' ? area : -area;
    }

    if (automatic)
    {
        // Outer paths count points minus two, the triangles of a simple polygon; a hole counts
        // two. A net area of 1024 over n = 10 gives a detail of about 0.958.
        float n = 0.0f;
        for (const OutlinePath& o : outlines)
            n += o.sign == '-' ? 2.0f : float(o.points.size()) - 2.0f;
        detail = n > 0.0f ? 1.0f - 0.00040690103f * netArea / n : 1.0f;
        detail = std::max(std::min(detail, 1.0f), 0.0f);
    }
    for (OutlinePath& o : outlines)
    {
        o.Simplify(simplificationMode, detail);
        for (OutlinePoint& p : o.points)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

OutlinePath SpriteOutlineGenerator::GetOutlineCopy(size_t index) const
{
    OutlinePath copy = outlines[index];
    OutlinePath::RemoveCollinearPoints(copy.points);
    return copy;
}

bool SpriteOutlineGenerator::GetBoundsRect(float& x, float& y, float& width, float& height) const
{
    if (outlines.empty())
        return false;
    OutlineBounds b = outlines[0].bounds;
    for (const OutlinePath& o : outlines)
    {
        b.minX = std::min(b.minX, o.bounds.minX);
        b.minY = std::min(b.minY, o.bounds.minY);
        b.maxX = std::max(b.maxX, o.bounds.maxX);
        b.maxY = std::max(b.maxY, o.bounds.maxY);
    }
    x = b.minX;
    y = b.minY;
    width = b.maxX - x;
    height = b.maxY - y;
    return true;
}

void SpriteOutlineGenerator::Triangulate(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices,
                                         int flags) const
{
    if (outlines.empty())
        return;
    vertices.clear();
    indices.clear();

    Tessellator tess;
    OutlinePath::Points cleaned(kMemTempAlloc);
    for (const OutlinePath& o : outlines)
    {
        cleaned = o.points;
        OutlinePath::RemoveCollinearPoints(cleaned);
        // The stride steps over whole OutlinePoint records, of which the tessellator reads x and
        // y.
        if (!cleaned.empty())
            tess.AddContour(2, &cleaned[0].x, int(sizeof(OutlinePoint)), int(cleaned.size()));
    }
    if (!tess.Tessellate(kTessWindingNonZero, kTessPolygons, 3, 2, nullptr))
        return;

    const float* v = tess.GetVertices();
    const int* elements = tess.GetElements();
    for (int t = 0; t < tess.GetElementCount(); ++t)
        for (int k = 0; k < 3; ++k)
        {
            const float* p = v + 2 * elements[3 * t + k];
            size_t found = vertices.size();
            for (size_t i = 0; i < vertices.size(); ++i)
                if (std::fabs(vertices[i].x - p[0]) <= 1e-5f && std::fabs(vertices[i].y - p[1]) <= 1e-5f)
                {
                    found = i;
                    break;
                }
            if (found == vertices.size())
            {
                // Index 65535 is the last that fits, so a 65537th vertex ends the list.
                if (vertices.size() > 0xFFFF)
                {
                    // No 16-bit index left: drop the unfinished triangle.
                    indices.resize_uninitialized(indices.size() - size_t(k));
                    return;
                }
                vertices.push_back(Vector2f(p[0], p[1]));
            }
            indices.push_back(uint16_t(found));
        }
    if (flags & 1)
        for (Vector2f& p : vertices)
            p = Vector2f(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f));
}
