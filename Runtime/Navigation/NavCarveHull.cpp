/*
 * Turns an obstacle's capsule or box into convex planes around the space it blocks. The shape
 * becomes a point cloud relative to the tile centre; its x and z coordinates are reduced to a
 * convex outline, simplified and pushed out by the radius. Each outline edge then gives an upright
 * plane, and planes across the shape's up direction close the top and bottom. All outlines share
 * one winding, on which the outward side of the edge normals depends.
 */
#include "Runtime/Navigation/NavCarveHull.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Navigation/NavGeometry.h"

bool CompareCarveShapes(const NavMeshCarveShape& a, const NavMeshCarveShape& b)
{
    if (a.center.x != b.center.x)
        return a.center.x < b.center.x;
    if (a.center.z != b.center.z)
        return a.center.z < b.center.z;
    if (a.center.y != b.center.y)
        return a.center.y < b.center.y;
    // Compares squared lengths: half sizes (1, 1, 1) give 3 and come before (1, 1, 0.5) with 2.25.
    return SqrMagnitude(a.extents) > SqrMagnitude(b.extents);
}

void ConvexHull2D(dynamic_array<Vector2f>& out, dynamic_array<Vector2f>& points)
{
    out.clear();
    if (points.size() == 0)
        return;
    // NaN breaks the sort's ordering; such a cloud has no hull.
    for (const Vector2f& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
    std::sort(points.begin(), points.end(),
              [](const Vector2f& a, const Vector2f& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    out.reserve(points.size() + 1);
    for (const Vector2f& p : points)
    {
        // The first pass runs from lowest to highest x and drops the last point while it does not
        // make a positive turn; zero counts too, which removes collinear points.
        while (out.size() >= 2 && CarveTurn(out[out.size() - 2], out[out.size() - 1], p) <= 0.0f)
            out.pop_back();
        out.push_back(p);
    }
    // The second pass runs back over the points. Requiring t points protects the finished first
    // chain, including the end both chains share.
    const size_t t = out.size() + 1;
    for (size_t i = points.size() - 1; i-- > 0;)
    {
        const Vector2f& p = points[i];
        while (out.size() >= t && CarveTurn(out[out.size() - 2], out[out.size() - 1], p) <= 0.0f)
            out.pop_back();
        out.push_back(p);
    }
    // The way back ends on the starting point again, so the duplicate goes. A lone point was added
    // once and leaves an empty outline.
    out.pop_back();
}

namespace
{
float SqrDistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const Vector2f ab = b - a;
    const float len2 = SqrMagnitude(ab);
    // A segment of zero length falls back to the distance from a, which avoids dividing by zero.
    float t = len2 > 0.0f ? Dot(p - a, ab) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return SqrMagnitude(a + ab * t - p);
}
} // namespace

void SimplifyPolygon(dynamic_array<Vector2f>& polygon, float tolerance)
{
    const float tol2 = tolerance * tolerance;
    size_t i = 0;
    while (polygon.size() > 2 && i < polygon.size())
    {
        const size_t n = polygon.size();
        const Vector2f& u = polygon[(i + n - 1) % n];
        const Vector2f& w = polygon[(i + 1) % n];
        if (tol2 > SqrDistanceToSegment(polygon[i], u, w))
        {
            const bool last = i == n - 1;
            // After the erase, i already names the next vertex, so it is not advanced. Later
            // vertices are measured against the neighbours that remain.
            polygon.erase(polygon.begin() + i);
            if (last)
                break;
        }
        else
            ++i;
    }
}

namespace
{
Vector2f DirectionOrZero(const Vector2f& d)
{
    const float len = std::sqrt(SqrMagnitude(d));
    return len > 1e-5f ? d / len : Vector2f(0.0f, 0.0f);
}

// The normal points out of an outline wound as ConvexHull2D leaves it. Edge (0, 0) to (0, 1) of a
// unit square gives (-1, 0, 0), and an inner point at x = 0.5 scores -0.5. A tiny edge gives a
// zero plane, which excludes nothing.
Plane EdgePlane(const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dz = b.y - a.y;
    const float len = std::sqrt(dx * dx + dz * dz);
    const Vector3f n = len > 1e-5f ? Vector3f(-dz / len, 0.0f, dx / len) : Vector3f(0.0f, 0.0f, 0.0f);
    return Plane(n, -(n.x * a.x + n.z * a.y));
}
} // namespace

bool BuildObstacleHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& center,
                       const Vector3f* points, int pointCount, float h, float r)
{
    // Cleared first, so each failing return leaves the caller with an empty set.
    planes.clear();
    if (!std::isfinite(h) || !std::isfinite(r) || !IsFinite(center) || !IsFinite(shape.bounds.min) ||
        !IsFinite(shape.bounds.max))
        return false;
    dynamic_array<Vector2f> cloud(kMemTempAlloc), outline(kMemTempAlloc), grown(kMemTempAlloc);
    cloud.reserve(size_t(pointCount));
    for (int i = 0; i < pointCount; ++i)
    {
        if (!IsFinite(points[i]))
            return false;
        cloud.push_back(Vector2f(points[i].x, points[i].z));
    }
    ConvexHull2D(outline, cloud);
    SimplifyPolygon(outline, 0.1f * r);

    const size_t n = outline.size();
    grown.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f& u = outline[(i + n - 1) % n];
        const Vector2f& v = outline[i];
        const Vector2f& w = outline[(i + 1) % n];
        const Vector2f din = DirectionOrZero(v - u), dout = DirectionOrZero(w - v);
        const Vector2f nin(-din.y, din.x), nout(-dout.y, dout.x);
        // Cosine of the change in direction: 1 is straight on, 0 a right angle, and negative a
        // sharper corner, where a single mitred point would shoot far out.
        const float k = Dot(din, dout);
        if (k < -0.00174542f)
        {
            // Sharper than about 90.1 degrees: two points cap the corner.
            const float f = std::fabs(k) * 0.75f + 0.25f;
            const Vector2f b = v + din * (f * r);
            grown.push_back(b + nin * r);
            grown.push_back(b + nout * r);
        }
        else
        {
            // Dividing the mean normal by its squared length puts both adjoining edges r further
            // out. At a square's corner, normals (-1, 0) and (0, 1) give m = (-0.5, 0.5), s = 0.5
            // and an offset of (-r, r).
            Vector2f m = (nin + nout) * 0.5f;
            const float s = SqrMagnitude(m);
            if (s > 0.0f)
                m = m / s;
            grown.push_back(v + m * r);
        }
    }
    // The 4 reserves room for the top and bottom planes added below.
    if (grown.size() < 3 || grown.size() + 4 > size_t(kCarveMaxHullPlanes))
        return false;

    planes.reserve(grown.size() + 4);
    for (size_t i = 0; i < grown.size(); ++i)
        planes.push_back(EdgePlane(grown[i], grown[(i + 1) % grown.size()]));

    // Each local axis weighted by how far it points up and by the larger
    // half extent across it.
    const Vector3f& e = shape.extents;
    // Multiplying an axis by its own y cancels its sign, so a shape turned upside down gets the
    // same up direction.
    const Vector3f V = shape.xAxis * (shape.xAxis.y * std::max(e.y, e.z)) +
                       shape.yAxis * (shape.yAxis.y * std::max(e.z, e.x)) +
                       shape.zAxis * (shape.zAxis.y * std::max(e.x, e.y));
    const float lenV = Magnitude(V);
    Vector3f up = lenV > 1e-5f ? V / lenV : Vector3f(0.0f, 0.0f, 0.0f);
    if (!(SqrMagnitude(up) > 1e-10f))
        up = Vector3f(0.0f, 1.0f, 0.0f);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (int i = 0; i < pointCount; ++i)
    {
        const float d = Dot(up, points[i]);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // Only the bottom is moved by h: with lo = 0, hi = 2 and h = 1.8, the blocked slab reaches
    // from -1.8 to 2 along up.
    planes.push_back(Plane(-up, lo - h));
    planes.push_back(Plane(up, -hi));
    // When up leans far enough, level planes from the bounds also limit the height; center.y is
    // subtracted to bring them into the tile's frame.
    if (std::fabs(up.y) <= 0.9848077f)
    {
        planes.push_back(Plane(Vector3f(0.0f, -1.0f, 0.0f), shape.bounds.min.y - center.y - h));
        planes.push_back(Plane(Vector3f(0.0f, 1.0f, 0.0f), -(shape.bounds.max.y - center.y)));
    }
    for (const Plane& p : planes)
        if (!IsFinite(p.normal) || !std::isfinite(p.distance))
        {
            planes.clear();
            return false;
        }
    return true;
}

void CarveCapsulePoints(Vector3f* out, const NavMeshCarveShape& shape, const Vector3f& center)
{
    const Vector3f p = shape.center - center;
    const Vector3f& e = shape.extents;
    const float rho = std::max(e.x, e.z);
    // Half length of the straight part. Half height 1 with radius 0.5 leaves 0.5; a capsule
    // shorter than its radius is treated as a sphere.
    const float hh = std::max(e.y - rho, 0.0f);
    const float R = rho * 1.0823922f;
    const float t = rho * 0.70710677f * 1.0823922f;
    const Vector3f& Y = shape.yAxis;
    int k = 0;
    // Eight directions give four points each, two rings per end, and the two poles bring the total
    // to 34, so out must have room for that many.
    for (int i = 0; i < 8; ++i)
    {
        const float theta = float(i) * 0.125f * 6.2831855f;
        const Vector3f u = shape.xAxis * std::cos(theta) + shape.zAxis * std::sin(theta);
        out[k++] = p + u * R - Y * hh;
        out[k++] = p + u * R + Y * hh;
        out[k++] = p + u * t - Y * (t + hh);
        out[k++] = p + u * t + Y * (t + hh);
    }
    out[k++] = p - Y * (R + hh);
    out[k++] = p + Y * (R + hh);
}

void CarveBoxPoints(Vector3f* out, const NavMeshCarveShape& shape, const Vector3f& center)
{
    const Vector3f p = shape.center - center;
    float corners[24];
    // Passes the vectors as float arrays, which relies on x, y and z lying next to each other.
    // Corner order does not matter, since the hull sorts its points.
    orientedBoxCorners(corners, &p.x, &shape.extents.x, &shape.xAxis.x, &shape.yAxis.x, &shape.zAxis.x);
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
}

bool BuildCapsuleHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& center, float h,
                      float r)
{
    Vector3f points[kCarveCapsulePointCount];
    CarveCapsulePoints(points, shape, center);
    return BuildObstacleHull(planes, shape, center, points, kCarveCapsulePointCount, h, r);
}

bool BuildBoxHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& center, float h,
                  float r)
{
    Vector3f points[kCarveBoxPointCount];
    CarveBoxPoints(points, shape, center);
    return BuildObstacleHull(planes, shape, center, points, kCarveBoxPointCount, h, r);
}
