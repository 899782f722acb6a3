/*
 * Turns a traced contour into a closed polygon with fewer points. The constructor finds corners,
 * splits the chords between them, pushes the points along their normals and stores the outcome in
 * initialPoints. Simplify restarts from that snapshot, so calls with different detail values do
 * not build on each other. Its mode picks either removal by cost, which works through
 * pendingIndices and the cost fields of the points, or range splitting, which only selects points
 * from the snapshot. ComputeNormal has to run before ComputeRemovalCost, which reads the convexity
 * and the neighbours' normals.
 */
#include "Runtime/Geometry/OutlinePath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

// Index: collinear clean-up and bounds; building (corners, splitting,
// extrusion); normals; simplification by vertex removal; simplification by
// splitting; clipping to the bounds.

namespace
{
// Projects p onto the line through a and b and clamps the result to the segment. A zero-length
// segment takes t = 0, which gives the distance to a without dividing by zero.
float DistanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    float cx = ax + dx * t - px, cy = ay + dy * t - py;
    return std::sqrt(cx * cx + cy * cy);
}

bool OnSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    return DistanceToSegment(p.x, p.y, a.x, a.y, b.x, b.y) <= 1e-4f;
}

// Only the signs of the step count, so (5, 1) is the same diagonal as (1, 1), direction 1. A zero
// step yields -1, which must be filtered out before the result is used as a shift count.
int Direction(int dx, int dy)
{
    // Eight directions numbered around the compass.
    static const int kTable[3][3] = {{5, 4, 3}, {6, -1, 2}, {7, 0, 1}};
    return kTable[(dx > 0) - (dx < 0) + 1][(dy > 0) - (dy < 0) + 1];
}

// Directions 7 and 0 are neighbours: the difference 7 becomes 8 - 7 = 1.
int CyclicDistance(int a, int b)
{
    int d = std::abs(a - b) % 8;
    return std::min(d, 8 - d);
}

// Recursive chord splitting between points a and b (indices modulo n).
void SplitChord(const OutlinePath::Points& p, int a, int b, std::vector<int>& kept)
{
    const int n = int(p.size());
    if (b == a || (a + 1) % n == b)
        return;
    const float dx = p[b].x - p[a].x, dy = p[b].y - p[a].y;
    float best = -1.0f;
    int bestIndex = -1;
    for (int i = (a + 1) % n; i != b; i = (i + 1) % n)
    {
        float d = std::fabs(dx * (p[i].y - p[a].y) - dy * (p[i].x - p[a].x));
        if (d > best)
        {
            best = d;
            bestIndex = i;
        }
    }
    // d is the distance from the chord times the chord's length, so the limit amounts to half a
    // pixel measured across the chord's longer axis. For a chord of (10, 0), a point one pixel off
    // scores 10 against 5 and splits it.
    if (bestIndex < 0 || best <= 0.5f * std::max(std::fabs(dx), std::fabs(dy)))
        return;
    SplitChord(p, a, bestIndex, kept);
    kept.push_back(bestIndex);
    SplitChord(p, bestIndex, b, kept);
}

// Neighbouring positive floats have neighbouring bit patterns, so the integer difference counts
// representable steps. The caller rejects zero and negative values first, which keeps the
// subtraction from overflowing.
bool WithinTenUlpsOfOne(float v)
{
    int32_t a, b;
    float one = 1.0f;
    std::memcpy(&a, &v, 4);
    std::memcpy(&b, &one, 4);
    return std::abs(a - b) <= 10;
}
} // namespace

void OutlinePath::RemoveCollinearPoints(Points& pts)
{
    // After an erase the same q is tested again, because the next point may lie on the longer
    // segment too. The two tests after the loop cover the seam between the last point and the
    // first.
    for (size_t q = 0; q + 2 < pts.size(); ++q)
        while (q + 2 < pts.size() && OnSegment(pts[q + 1], pts[q], pts[q + 2]))
            pts.erase(pts.begin() + q + 1);
    if (pts.size() >= 3 && OnSegment(pts[0], pts.back(), pts[1]))
        pts.erase(pts.begin());
    if (pts.size() >= 3 && OnSegment(pts.back(), pts[pts.size() - 2], pts[0]))
        pts.pop_back();
}

void OutlinePath::SetSize(int w, int h)
{
    width = w;
    height = h;
    ComputeBounds();
}

void OutlinePath::ComputeBounds()
{
    OutlineBounds b = {FLT_MAX, FLT_MAX, FLT_MIN, FLT_MIN};
    for (const OutlinePoint& p : points)
    {
        b.minX = std::min(b.minX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxX = std::max(b.maxX, p.x);
        b.maxY = std::max(b.maxY, p.y);
    }
    // Extrusion can push points outside the texture; clamping stops the box at its edges, so a
    // minimum of -0.5 becomes 0.
    auto clamp = [](float v, float limit) { return v < 0.0f ? 0.0f : std::min(v, limit); };
    b.minX = clamp(b.minX, float(width));
    b.maxX = clamp(b.maxX, float(width));
    b.minY = clamp(b.minY, float(height));
    b.maxY = clamp(b.maxY, float(height));
    bounds = b;
}

OutlinePath::OutlinePath(const dynamic_array<Vector2f>& traced, int w, int h, char s, float a, float extrude)
    : width(w), height(h), sign(s), area(a)
{
    const int n = int(traced.size());
    points.reserve(traced.size());
    for (const Vector2f& v : traced)
        points.push_back(OutlinePoint(v.x, v.y));
    if (n >= 3)
    {
        // Corners: a turn of more than one step, or a third direction since
        // the last corner.
        std::vector<int> corners;
        int runDirection = -1;
        unsigned seen = 0;
        for (int i = 0; i < n; ++i)
        {
            const OutlinePoint& p = points[i];
            const OutlinePoint& q = points[(i + 1) % n];
            int dx = int(std::lround(q.x - p.x)), dy = int(std::lround(q.y - p.y));
            if (dx == 0 && dy == 0)
                continue;
            int dir = Direction(dx, dy);
            if (runDirection < 0)
            {
                runDirection = dir;
                seen = 1u << dir;
                continue;
            }
            seen |= 1u << dir;
            // Steps 0, 0, 2 put a corner at the start of the 2, which is two compass steps away.
            // Steps 0, 1, 0, 7 also give one there: 7 is next to 0 but is the third direction
            // seen. The step after the turning one opens the new run.
            if (CyclicDistance(dir, runDirection) > 1 || __builtin_popcount(seen) >= 3)
            {
                corners.push_back(i);
                runDirection = -1;
                seen = 0;
            }
        }

        std::vector<int> kept;
        for (size_t c = 0; c < corners.size(); ++c)
        {
            int from = corners[c], to = corners[(c + 1) % corners.size()];
            SplitChord(points, from, to, kept);
            // A corner is added only as the end of a chord, so it appears once; the last chord
            // wraps round to the first corner.
            kept.push_back(to);
        }
        Points reduced(points.get_memory_label());
        reduced.reserve(kept.size());
        for (int i : kept)
            reduced.push_back(points[i]);
        points.swap(reduced);

        // All normals are computed before any point moves, since each depends on its neighbours'
        // unshifted positions.
        for (int i = 0; i < int(points.size()); ++i)
            ComputeNormal(i);
        for (OutlinePoint& p : points)
        {
            p.x += p.normalX * extrude;
            p.y += p.normalY * extrude;
        }
    }
    ComputeBounds();
    initialPoints = points;
}

void OutlinePath::ComputeNormal(int i)
{
    const int n = int(points.size());
    if (n < 3)
        return;
    const OutlinePoint& a = points[(i + n - 1) % n];
    const OutlinePoint& b = points[(i + 1) % n];
    OutlinePoint& p = points[i];

    auto unit = [](float x, float y, float& ox, float& oy) {
        float len = std::sqrt(x * x + y * y);
        if (len <= 1e-5f)
            ox = oy = 0.0f;
        else
        {
            ox = x / len;
            oy = y / len;
        }
    };
    float lenPrev = std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y));
    float lenNext = std::sqrt((b.x - p.x) * (b.x - p.x) + (b.y - p.y) * (b.y - p.y));
    float px = 0, py = 0, nx = 0, ny = 0;
    // Each edge (dx, dy) contributes the unit vector (dy, -dx), so long and short edges count
    // equally. For a = (0, 0), p = (4, 0), b = (4, 3) these are (0, -1) and (1, 0), and the normal
    // is about (0.71, -0.71).
    if (lenPrev > 1e-5f)
    {
        px = (p.y - a.y) / lenPrev;
        py = (a.x - p.x) / lenPrev;
    }
    if (lenNext > 1e-5f)
    {
        nx = (b.y - p.y) / lenNext;
        ny = (p.x - b.x) / lenNext;
    }
    unit(px + nx, py + ny, p.normalX, p.normalY);

    // Twice the signed area of the triangle; the same three points give 4 * 0 - 3 * 4 = -12 and so
    // -1. When k is 0 the direction from a to b decides: +1 if b.y is larger, or if y is equal and
    // b.x is smaller.
    float k = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    float ay_by = a.y - b.y;
    bool convex = k > 0.0f || (k == 0.0f && ((ay_by == 0.0f && b.x - a.x < 0.0f) || (ay_by != 0.0f && ay_by < 0.0f)));
    p.convexity = convex ? 1 : -1;
}

void OutlinePath::Simplify(int mode, float detail)
{
    points = initialPoints;
    pendingIndices.clear();
    const int n = int(points.size());
    if (n > 4)
    {
        // Higher detail leaves fewer points: 0.25 with 20 points gives a target of 15, and
        // negative values act like 0.
        int target = int((detail < 0.0f ? 1.0f : 1.0f - std::min(detail, 1.0f)) * float(n));
        if (mode == kOutlineSimplifyVertexRemoval)
            SimplifyByRemoval(target);
        else
            SimplifyBySplitting(target);
    }
    // The box dates from the last ComputeBounds, not from this call, so points that removal
    // shifted outwards are cut back to the earlier extent.
    if (mode == kOutlineSimplifyVertexRemoval && sign == '+')
        ClipToBounds();
}

void OutlinePath::ComputeRemovalCost(int i)
{
    const int n = int(points.size());
    OutlinePoint& p = points[i];
    const OutlinePoint& a = points[(i + n - 1) % n];
    const OutlinePoint& b = points[(i + 1) % n];
    p.removalCost = -1.0f;
    p.removalShift = 0.0f;
    if (p.convexity > 0)
    {
        // Dropping a +1 point joins its neighbours directly, so the cost is twice the area of the
        // triangle they form with it.
        float k = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (k >= 0.0f)
            p.removalCost = k;
        return;
    }
    if (n <= 4)
        return;
    float dotN = a.normalX * b.normalX + a.normalY * b.normalY;
    if (dotN <= 0.0f || WithinTenUlpsOfOne(dotN))
        return;
    // Finds the distance s at which a and b, each moved by s along its normal, lie on one line
    // with p: f*s*s - g*s + h = 0. With a = (-2, 0), b = (2, 0), p = (0, -1) and normals (-0.6,
    // -0.8) and (0.6, -0.8), f is -0.96, g is 2 and h is 4. The roots are about -3.33 and 1.25,
    // and s = 1.25 moves a to (-2.75, -1) and b to (2.75, -1).
    const float f = a.normalY * b.normalX - b.normalY * a.normalX;
    const float g = a.normalY * (a.x - b.x) - (a.y - b.y) * a.normalX +
                    ((b.normalX - a.normalX) * (p.y - a.y) - (b.normalY - a.normalY) * (p.x - a.x));
    const float h = (a.x - b.x) * (p.y - a.y) - (a.y - b.y) * (p.x - a.x);
    float s;
    // Without a usable quadratic term, dividing by 2f would blow up, so g*s = h is solved instead.
    if (std::fabs(f) < 1e-5f)
    {
        if (std::fabs(g) <= 1e-5f)
            return;
        s = h / g;
    }
    else
    {
        float disc = g * g - 4.0f * f * h;
        if (disc < 0.0f)
            return;
        float root = std::sqrt(disc);
        float r1 = (g + root) / (2.0f * f), r2 = (g - root) / (2.0f * f);
        // Takes the smaller of two positive roots; otherwise only the larger can pass the check
        // below, which also turns away NaN.
        s = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    }
    if (!(s >= 0.0f))
        return;
    const OutlinePoint& a2 = points[(i + n - 2) % n];
    const OutlinePoint& b2 = points[(i + 2) % n];
    float apx = a.x + s * a.normalX, apy = a.y + s * a.normalY;
    float bpx = b.x + s * b.normalX, bpy = b.y + s * b.normalY;
    // Sums the signed, doubled areas of four triangles between the old and new outline, on the
    // same scale as the cost of a +1 point. The second neighbours come in because moving a and b
    // also turns the edges leading to them.
    float cost = (b.y - p.y) * (bpx - p.x) - (p.x - b.x) * (p.y - bpy);
    cost += (p.x - apx) * (a.y - apy) - (apx - a.x) * (apy - p.y);
    cost += (apx - a2.x) * (a.y - a2.y) - (a2.x - a.x) * (a2.y - apy);
    cost += (b.y - bpy) * (b2.x - bpx) - (bpx - b.x) * (bpy - b2.y);
    p.removalCost = cost;
    p.removalShift = s;
}

bool OutlinePath::EdgeCrossesOutline(float ax, float ay, float bx, float by, const int* skipEdges,
                                     int skipCount) const
{
    const int n = int(points.size());
    const double ex = double(bx) - ax, ey = double(by) - ay;
    for (int e = 0; e < n; ++e)
    {
        if (std::find(skipEdges, skipEdges + skipCount, e) != skipEdges + skipCount)
            continue;
        const OutlinePoint& p = points[e];
        const OutlinePoint& q = points[(e + 1) % n];
        auto same = [](float x0, float y0, const OutlinePoint& o) { return x0 == o.x && y0 == o.y; };
        // Adjoining edges meet the tested segment at a shared end, which is not a crossing. The
        // comparison is exact, so it relies on unmodified copies of the coordinates.
        if (same(ax, ay, p) || same(ax, ay, q) || same(bx, by, p) || same(bx, by, q))
            continue;
        const double fx = double(q.x) - p.x, fy = double(q.y) - p.y;
        const double denom = ex * fy - ey * fx;
        if (std::fabs(denom) <= 1e-5)
            continue;
        const double wx = double(p.x) - ax, wy = double(p.y) - ay;
        const double t = (wx * fy - wy * fx) / denom;
        const double u = (wx * ey - wy * ex) / denom;
        // t runs along the tested segment and u along edge e; both ends are included, so mere
        // contact counts.
        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0)
            return true;
    }
    return false;
}

bool OutlinePath::RemoveOnePoint()
{
    const int n = int(points.size());
    if (n < 5)
        return false;
    // A rejected candidate is marked -1, so the next search picks another and n attempts are
    // enough.
    for (int attempt = 0; attempt < n; ++attempt)
    {
        int best = -1;
        float bestCost = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const OutlinePoint& p = points[i];
            if (p.removalCost < 0.0f)
                continue;
            float c = p.removalCost + p.accumulatedCost;
            if (best < 0 || c < bestCost)
            {
                best = i;
                bestCost = c;
            }
        }
        if (best < 0)
            return false;

        const int ia = (best + n - 1) % n, ib = (best + 1) % n;
        const int ia2 = (best + n - 2) % n, ib2 = (best + 2) % n;
        OutlinePoint& cand = points[best];
        const bool concave = cand.convexity < 0;
        bool crosses;
        if (concave)
        {
            const float s = cand.removalShift;
            const OutlinePoint& a = points[ia];
            const OutlinePoint& b = points[ib];
            float apx = a.x + s * a.normalX, apy = a.y + s * a.normalY;
            float bpx = b.x + s * b.normalX, bpy = b.y + s * b.normalY;
            // The edges being replaced do not count.
            const int skip[4] = {ia2, ia, best, ib};
            crosses = EdgeCrossesOutline(points[ia2].x, points[ia2].y, apx, apy, skip, 4) ||
                      EdgeCrossesOutline(apx, apy, bpx, bpy, skip, 4) ||
                      EdgeCrossesOutline(bpx, bpy, points[ib2].x, points[ib2].y, skip, 4);
            if (!crosses)
            {
                points[ia].x = apx;
                points[ia].y = apy;
                points[ib].x = bpx;
                points[ib].y = bpy;
            }
        }
        else
        {
            const int skip[2] = {ia, best};
            crosses = EdgeCrossesOutline(points[ia].x, points[ia].y, points[ib].x, points[ib].y, skip, 2);
        }
        if (crosses)
        {
            cand.removalCost = -1.0f;
            continue;
        }

        const float cost = cand.removalCost;
        // The neighbours inherit the cost, which makes further removals at the same place dearer.
        // This must precede the erase, which shifts the indices.
        points[ia].accumulatedCost += cost;
        points[ib].accumulatedCost += cost;
        if (concave)
        {
            // Since a and b have moved, the edges of their outer neighbours changed as well; after
            // a +1 removal only a and b get a new edge.
            pendingIndices.push_back(ia2);
            pendingIndices.push_back(ia);
            pendingIndices.push_back(ib);
            pendingIndices.push_back(ib2);
        }
        else
        {
            pendingIndices.push_back(ia);
            pendingIndices.push_back(ib);
        }
        points.erase(points.begin() + best);
        size_t w = 0;
        for (size_t k = 0; k < pendingIndices.size(); ++k)
        {
            int idx = pendingIndices[k];
            if (idx == best)
                continue; // the removed point itself
            // Renumbers for the shortened array: with best = 4, the entries 2, 3, 5, 6 become 2,
            // 3, 4, 5.
            pendingIndices[w++] = idx > best ? idx - 1 : idx;
        }
        pendingIndices.resize_uninitialized(w);
        return true;
    }
    return false;
}

void OutlinePath::SimplifyByRemoval(int target)
{
    target = std::max(target, 5);
    for (int i = 0; i < int(points.size()); ++i)
        pendingIndices.push_back(i);
    while (int(points.size()) > target)
    {
        // Pending normals are all refreshed before any cost, because a cost reads the normals of
        // both neighbours.
        for (int i : pendingIndices)
            ComputeNormal(i);
        for (int i : pendingIndices)
            ComputeRemovalCost(i);
        pendingIndices.clear();
        if (!RemoveOnePoint())
            break;
    }
    pendingIndices.clear();
}

namespace
{
struct Range
{
    int start, end, weight, candidate;
    // The standard heap functions keep the largest element in front, so the range with the most
    // edges is split first, not the one that deviates most.
    bool operator<(const Range& o) const { return weight < o.weight; }
};

float SqrDist(const OutlinePoint& a, const OutlinePoint& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}
} // namespace

void OutlinePath::SimplifyBySplitting(int target)
{
    const Points& src = initialPoints;
    const int n = int(src.size());
    auto farthestFrom = [&](int from) {
        int best = 0;
        float bestD = -1.0f;
        for (int i = 0; i < n; ++i)
        {
            float d = SqrDist(src[i], src[from]);
            if (d >= bestD)
            {
                bestD = d;
                best = i;
            }
        }
        return best;
    };
    const int f1 = farthestFrom(0);
    const int f2 = farthestFrom(f1);

    auto makeRange = [&](int s, int e) {
        Range r = {s, e, 0, -1};
        if (s == e)
            return r;
        // Counts the edges from s to e. Adjacent points give weight 1 and no candidate, and such a
        // range never enters the heap.
        r.weight = 1;
        float bestD = -1.0f;
        for (int i = (s + 1) % n; i != e; i = (i + 1) % n)
        {
            ++r.weight;
            float d = DistanceToSegment(src[i].x, src[i].y, src[s].x, src[s].y, src[e].x, src[e].y);
            if (d >= bestD)
            {
                bestD = d;
                r.candidate = i;
            }
        }
        return r;
    };

    std::vector<char> keep(size_t(n), 0);
    keep[size_t(f1)] = keep[size_t(f2)] = 1;
    std::vector<Range> heap;
    for (Range r : {makeRange(f1, f2), makeRange(f2, f1)})
        if (r.candidate >= 0)
        {
            heap.push_back(r);
            std::push_heap(heap.begin(), heap.end());
        }
    // Two points are already kept and each pass adds one, so a target of 15 takes 13 passes.
    // Targets below 5 take two passes, for at most four points.
    const int passes = target < 5 ? 2 : target - 2;
    for (int pass = 0; pass < passes && !heap.empty(); ++pass)
    {
        std::pop_heap(heap.begin(), heap.end());
        Range r = heap.back();
        heap.pop_back();
        keep[size_t(r.candidate)] = 1;
        if (pass + 1 == passes)
            break;
        for (Range sub : {makeRange(r.start, r.candidate), makeRange(r.candidate, r.end)})
            if (sub.candidate >= 0)
            {
                heap.push_back(sub);
                std::push_heap(heap.begin(), heap.end());
            }
    }
    Points result(points.get_memory_label());
    // Scanning by index restores the outline order, which the heap does not follow.
    for (int i = 0; i < n; ++i)
        if (keep[size_t(i)])
            result.push_back(src[i]);
    points.swap(result);
}

void OutlinePath::ClipToBounds()
{
    // Sutherland-Hodgman against x >= minX, x <= maxX, y >= minY, y <= maxY.
    for (int side = 0; side < 4; ++side)
    {
        const int n = int(points.size());
        if (n == 0)
            return;
        const bool vertical = side < 2; // boundary line x = bound
        const float bound = side == 0 ? bounds.minX : side == 1 ? bounds.maxX : side == 2 ? bounds.minY : bounds.maxY;
        auto inside = [&](const OutlinePoint& p) {
            float v = vertical ? p.x : p.y;
            return (side % 2 == 0) ? v >= bound : v <= bound;
        };
        auto crossing = [&](const OutlinePoint& p, const OutlinePoint& q) {
            OutlinePoint r = p;
            double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
            if (vertical)
            {
                r.x = bound;
                // With bound 0, p = (-2, 4) and q = (2, 8), y becomes 4 + 4 / 4 * 2 = 6. The
                // normal and cost fields stay those of p.
                r.y = dx != 0.0 ? float(p.y + dy / dx * (double(bound) - p.x)) : p.y;
            }
            else
            {
                r.y = bound;
                r.x = dx != 0.0 && dy != 0.0 ? float(p.x + dx / dy * (double(bound) - p.y)) : p.x;
            }
            return r;
        };
        Points out(points.get_memory_label());
        out.reserve(size_t(n) * 2);
        for (int i = 0; i < n; ++i)
        {
            const OutlinePoint& p = points[i];
            const OutlinePoint& q = points[(i + 1) % n];
            bool pi = inside(p), qi = inside(q);
            // An edge emits its end q but not its start p, which the edge before it has already
            // handled. Each side then works on the output of the previous one.
            if (pi && qi)
                out.push_back(q);
            else if (pi)
                out.push_back(crossing(p, q));
            else if (qi)
            {
                out.push_back(crossing(p, q));
                out.push_back(q);
            }
        }
        points.swap(out);
    }
}
