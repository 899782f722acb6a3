/*
 * Tests boxes, spheres, rays and segments against each other and against planes, and clips
 * polygons and frustums. The functions keep no state between calls; results come back through
 * return values and caller-supplied outputs. Planes count their non-negative side as inside, so a
 * volume is rejected once it lies wholly behind one of them. Plane sets can be tested directly or
 * first packed into blocks of four, whose rounded count must then be handed to the block tests.
 * Eight-point frustum arrays share one layout: corners 0 to 3 at one end, 4 to 7 at the other,
 * with i and i + 4 joined by an edge.
 */
#include "Runtime/Math/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix4x4.h"

// Index: plane tests; optimised blocks; transformed box against sphere;
// frustum points and spheres; clipping; rays and segments.

const Vector4f kIntersectionSignVectors[12] = {
    {1, 1, 1, 1},  {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
    {1, 1, 1, 1},  {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1},
};

// The comparison is strict, so a sphere that merely touches the box does not intersect, and a zero
// radius never does.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

// Measures the box corner farthest along the normal: r is the extent's reach in that direction.
// With normal (1,0,0), distance 0, centre x = -3 and extent x = 2, the sum is -3 + 2 = -1, so the
// box is outside; with extent 3 it is 0, and touching counts as not outside.
static bool BoxOutsidePlane(const AABB& box, const Plane& p)
{
    float d = Dot(p.normal, box.center) + p.distance;
    float r = Dot(Abs(p.normal), box.extent);
    return d + r < 0.0f;
}

// Bit i of the mask selects planes[i], and the loop ends once no set bits remain, so planes above
// the highest set bit are not read. An empty mask returns true. A true result is conservative: a
// box near a corner of the volume can be outside it without being fully behind a single plane.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1) && BoxOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxOutsidePlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlaneCount(const Plane* planes, int count, const AABB& box)
{
    // Counts of 32 and up take the full mask because shifting a 32-bit value by 32 is undefined. A
    // count of 5 gives (1 << 5) - 1 = 31, the low five bits.
    uint32_t mask = count == 6 ? 63u : (count <= 0 ? 0u : (count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u));
    return IntersectAABBPlaneMask(box, planes, mask);
}

// Stores planes component by component, four to a block. The caller must provide room for the
// rounded count divided by 4 blocks, and pass the returned value, not the original count, to the
// block tests.
int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneBlock* out)
{
    if (count <= 0)
        return 0;
    int rounded = (count + 3) & ~3;
    for (int i = 0; i < rounded; ++i)
    {
        // Spare slots repeat the last plane, which cannot change the outcome. Six planes round up
        // to eight, so slots 6 and 7 hold copies of plane 5.
        const Plane& p = planes[i < count ? i : count - 1];
        OptimizedPlaneBlock& b = out[i / 4];
        b.nx[i % 4] = p.normal.x;
        b.ny[i % 4] = p.normal.y;
        b.nz[i % 4] = p.normal.z;
        b.d[i % 4] = p.distance;
    }
    return rounded;
}

// Same test as BoxOutsidePlane, but the four results of a block are merged before branching. Only
// whole blocks are visited: an unrounded count of 6 would give 6 / 4 = 1 and skip planes 4 and 5.
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneBlock* blocks, int roundedCount)
{
    const Vector3f& c = box.center;
    const Vector3f& e = box.extent;
    for (int b = 0; b < roundedCount / 4; ++b)
    {
        const OptimizedPlaneBlock& p = blocks[b];
        bool outside = false;
        for (int k = 0; k < 4; ++k)
        {
            float d = p.nx[k] * c.x + p.ny[k] * c.y + p.nz[k] * c.z + p.d[k];
            float r = std::fabs(p.nx[k]) * e.x + std::fabs(p.ny[k]) * e.y + std::fabs(p.nz[k]) * e.z;
            outside |= d + r < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

// Needs unit-length normals, because the plane value is compared directly with the radius. A
// sphere that just touches a plane from behind is kept.
bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const OptimizedPlaneBlock* blocks, int roundedCount)
{
    const Vector3f& c = sphere.center;
    for (int b = 0; b < roundedCount / 4; ++b)
    {
        const OptimizedPlaneBlock& p = blocks[b];
        bool outside = false;
        for (int k = 0; k < 4; ++k)
            outside |= p.nx[k] * c.x + p.ny[k] * c.y + p.nz[k] * c.z + p.d[k] < -sphere.radius;
        if (outside)
            return false;
    }
    return true;
}

// Returns how far the point is behind the nearest of the planes it is behind, or 0 if it is behind
// none. Plane distances 5, -2 and -7 give 2, as -2 is the negative value closest to zero.
float DistanceBehindPlanes(const Vector3f& p, const Plane* planes, int count)
{
    bool any = false;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float d = planes[i].GetDistanceToPoint(p);
        if (d < 0.0f && (!any || d > largest))
        {
            largest = d;
            any = true;
        }
    }
    return any ? -largest : 0.0f;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleClass, const Sphere& sphere)
{
    // Without bit 2 the matrix is taken to have perpendicular axes of equal length, so the sphere
    // stays a sphere in box space and the exact point-to-box distance can be used there.
    if ((scaleClass & 2) == 0)
    {
        float e = scaleClass != 0 ? 1.0f / Magnitude(m.GetAxisX()) : 1.0f;
        Vector3f d = sphere.center - m.GetPosition();
        // The axes still carry the scale, so each dot product is too large by its square. With
        // scale 2 and an offset of 4 along X, the dot is 8, e is 0.5, and 8 * 0.25 gives the local
        // coordinate 2.
        Vector3f local = Vector3f(Dot(d, m.GetAxisX()), Dot(d, m.GetAxisY()), Dot(d, m.GetAxisZ())) * (e * e);
        float r = e * sphere.radius;
        return SqrDistancePointAABB(local, box) < r * r;
    }

    Vector3f d = sphere.center - m.MultiplyPoint3(box.center);
    const float r2 = sphere.radius * sphere.radius;
    // A box centre inside the sphere settles the answer before the costlier axis work.
    if (SqrMagnitude(d) < r2)
        return true;

    Vector3f axes[3], unit[3];
    float lengths[3];
    for (int j = 0; j < 3; ++j)
    {
        axes[j] = m.GetAxis(j);
        lengths[j] = Magnitude(axes[j]);
        // A collapsed axis stays a zero vector, which avoids a division by zero; on the orthogonal
        // path it then adds no distance.
        unit[j] = lengths[j] != 0.0f ? axes[j] / lengths[j] : axes[j];
    }
    float worstDot = std::max(std::max(std::fabs(Dot(unit[0], unit[1])), std::fabs(Dot(unit[1], unit[2]))),
                              std::fabs(Dot(unit[2], unit[0])));
    const bool orthogonal = worstDot <= 1e-4f;

    Vector3f normals[3];
    float halfSizes[3];
    if (orthogonal)
    {
        for (int j = 0; j < 3; ++j)
        {
            normals[j] = unit[j];
            halfSizes[j] = box.extent[j] * lengths[j];
        }
    }
    else
    {
        // Face normals of a skewed box: columns of the inverse transpose.
        Matrix4x4f basis, inverse;
        // Unit axes keep the inverse independent of scale; the real lengths come back through
        // axes[j] in halfSizes.
        basis.SetBasis(unit[0], unit[1], unit[2]);
        InvertMatrix4x4Affine(basis, inverse);
        inverse.Transpose();
        for (int j = 0; j < 3; ++j)
        {
            Vector3f n = inverse.GetAxis(j);
            float len = Magnitude(n);
            normals[j] = len > 1e-5f ? n / len : Vector3f(0, 0, 0);
            halfSizes[j] = box.extent[j] * Dot(axes[j], normals[j]);
        }
    }

    float sum = 0.0f, largest = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        // Distance from the sphere centre to the slab between two opposite faces, zero when the
        // centre lies between them.
        float dist = std::max(std::fabs(Dot(d, normals[j])) - std::fabs(halfSizes[j]), 0.0f);
        sum += dist * dist;
        largest = std::max(largest, dist);
    }
    // With perpendicular normals the squared slab distances add up to the true squared distance.
    // With skewed normals that sum can overshoot and reject a real overlap, so only the largest
    // single distance is used. It never exceeds the true distance, so this path may report a near
    // miss as a hit.
    return orthogonal ? sum < r2 : largest < sphere.radius;
}

// Sends the corners of the -1 to 1 cube through m with a perspective divide, so m must map from
// clip space to the space wanted. The first four have z = -1, and each group runs around its face
// in order.
void GetFrustumPoints(const Matrix4x4f& m, Vector3f out[8])
{
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        Vector3f p(kCorners[i & 3][0], kCorners[i & 3][1], i < 4 ? -1.0f : 1.0f);
        m.PerspectiveMultiplyPoint3(p, out[i]);
    }
}

// Cuts a slice out of a frustum: a and b are fractions along the four side edges, 0 at corners 0
// to 3 and 1 at corners 4 to 7.
void LerpFrustumPoints(const Vector3f in[8], float a, float b, Vector3f out[8])
{
    // Both ends are read for each result, so the temporary lets in and out be the same array.
    Vector3f tmp[8];
    for (int i = 0; i < 4; ++i)
    {
        tmp[i] = Lerp(in[i], in[i + 4], a);
        tmp[i + 4] = Lerp(in[i], in[i + 4], b);
    }
    for (int i = 0; i < 8; ++i)
        out[i] = tmp[i];
}

// Writes the apex first, then the four base corners in order around the base. The half width is
// distance / cotangent, so distance 10 and cotangent 2 give 5; cotangent must not be zero.
void GetPyramidPoints(const Matrix4x4f& m, float distance, float cotangent, Vector3f out[5])
{
    out[0] = m.GetPosition();
    float h = distance / cotangent;
    out[1] = m.MultiplyPoint3(Vector3f(-h, -h, distance));
    out[2] = m.MultiplyPoint3(Vector3f(h, -h, distance));
    out[3] = m.MultiplyPoint3(Vector3f(h, h, distance));
    out[4] = m.MultiplyPoint3(Vector3f(-h, h, distance));
}

void CalculateFrustumSliceBoundingSphere(const Vector3f points[8], Vector3f& center, float& radius)
{
    const Vector3f& a = points[0];
    const Vector3f& b = points[3];
    const Vector3f& c = points[5];
    const Vector3f& d = points[7];

    // Points 5 and 7 are opposite corners of the far face, so their midpoint is its centre. In a
    // frustum symmetric about its axis the corners of the other face are equally far from it,
    // which is why testing some of them is enough.
    Vector3f candidate = (c + d) * 0.5f;
    float r = Magnitude(c - candidate);
    if (SqrMagnitude(a - candidate) <= r * r && SqrMagnitude(b - candidate) <= r * r)
    {
        center = candidate;
        radius = r;
        return;
    }
    candidate = (a + b) * 0.5f;
    r = Magnitude(a - candidate);
    if (SqrMagnitude(c - candidate) <= r * r && SqrMagnitude(d - candidate) <= r * r)
    {
        center = candidate;
        radius = r;
        return;
    }
    // Reached when neither simpler sphere encloses the four sample points; this one passes through
    // all of them.
    CircumsphereOfFourPoints(a, b, c, d, center, radius);
}

// Solves |v - center|^2 = radius^2 for four points. Expanded, this is linear in the centre and in
// radius^2 - |center|^2, so Cramer's rule gives each as a ratio of determinants. The points must
// not be coplanar, since detA is then zero.
void CircumsphereOfFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              Vector3f& center, float& radius)
{
    const Vector3f* p[4] = {&p0, &p1, &p2, &p3};
    Matrix4x4f a, dx, dy, dz, c;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& v = *p[i];
        float s = SqrMagnitude(v);
        // Row i of five matrices: the coordinates with a 1, the same with the squared length
        // replacing x, y or z in turn, and the squared length followed by the coordinates.
        const float rows[5][4] = {
            {v.x, v.y, v.z, 1.0f}, {s, v.y, v.z, 1.0f}, {v.x, s, v.z, 1.0f}, {v.x, v.y, s, 1.0f}, {s, v.x, v.y, v.z}};
        Matrix4x4f* mats[5] = {&a, &dx, &dy, &dz, &c};
        for (int k = 0; k < 5; ++k)
            for (int col = 0; col < 4; ++col)
                mats[k]->Get(i, col) = rows[k][col];
    }
    float detA = a.GetDeterminant();
    double scale = 0.5 / double(detA);
    center = Vector3f(float(dx.GetDeterminant() * scale), float(dy.GetDeterminant() * scale),
                      float(dz.GetDeterminant() * scale));
    // Having the squared length in the first column rather than the last flips the determinant's
    // sign, hence the subtraction.
    radius = std::sqrt(SqrMagnitude(center) - c.GetDeterminant() / detA);
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// Walks the edges and emits the part on the non-negative side, keeping vertex order. The out array
// needs room for kMaxClipVertices and must not overlap in, whose vertices are still read after
// output starts. Crossing points are also appended to intersections when it is given; that array
// is not cleared here.
bool ClipPolygonAgainstPlane(const Vector3f* in, int count, const Plane& plane, Vector3f* out, int& outCount,
                             dynamic_array<Vector3f>* intersections)
{
    outCount = 0;
    if (count <= 2)
        return false;
    auto emit = [&](const Vector3f& v) {
        if (outCount < kMaxClipVertices)
            out[outCount++] = v;
    };
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        bool aInside = plane.GetDistanceToPoint(a) >= 0.0f;
        bool bInside = plane.GetDistanceToPoint(b) >= 0.0f;
        if (aInside && bInside)
            emit(b);
        else if (aInside != bInside)
        {
            Vector3f hit;
            // An edge almost parallel to the plane can fail this test even though its ends fall on
            // different sides; no crossing point is then emitted.
            if (IntersectSegmentPlane(a, b, plane, &hit))
            {
                emit(hit);
                if (intersections != nullptr)
                    intersections->push_back(hit);
            }
            if (bInside)
                emit(b);
        }
    }
    return outCount > 0;
}

// Grows bounds rather than resetting it, so the caller must initialise it. The vertices of all
// polygons lie back to back, and polygonCounts says how many belong to each.
void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* polygonCounts, int polygonCount,
                                     const Plane& clipPlane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    Vector3f clipped[kMaxClipVertices];
    for (int p = 0; p < polygonCount; ++p)
    {
        int n = polygonCounts[p];
        int outCount = 0;
        // Clipping comes before projection because the perspective divide is only meaningful for
        // points on the proper side of the viewer. The return value can be ignored, as outCount is
        // 0 when nothing remains.
        ClipPolygonAgainstPlane(vertices, n, clipPlane, clipped, outCount, nullptr);
        vertices += n;
        for (int i = 0; i < outCount; ++i)
        {
            Vector3f projected;
            m.PerspectiveMultiplyPoint3(clipped[i], projected);
            bounds.Encapsulate(projected);
        }
    }
    // Only x and y are limited to the -1 to 1 screen range; z keeps its full extent.
    bounds.min.x = std::max(bounds.min.x, -1.0f);
    bounds.min.y = std::max(bounds.min.y, -1.0f);
    bounds.max.x = std::min(bounds.max.x, 1.0f);
    bounds.max.y = std::min(bounds.max.y, 1.0f);
}

namespace
{
// Holds its vertices inline, so clipping a polygon needs no allocation of its own.
struct ClipPoly
{
    Vector3f v[kMaxClipVertices];
    int count;
};
} // namespace

// Appends a point set, not polygons: the corners of the frustum clipped to the box, each followed
// by its projection against direction onto the box boundary. Points shared by several faces appear
// repeatedly. If nothing of the frustum is inside, out is left as it was.
void ClipFrustumToBoxAndExtrude(const Vector3f frustum[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out)
{
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // Normals point into the box, so the kept side is the non-negative one.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -box.min.y), Plane(Vector3f(0, -1, 0), box.max.y),
        Plane(Vector3f(1, 0, 0), -box.min.x), Plane(Vector3f(-1, 0, 0), box.max.x),
        Plane(Vector3f(0, 0, 1), -box.min.z), Plane(Vector3f(0, 0, -1), box.max.z),
    };

    // Six faces plus one polygon of crossing points per plane (five at most).
    const int kMaxPolys = 11;
    dynamic_array<ClipPoly> current(kMemTempAlloc), next(kMemTempAlloc);
    current.reserve(kMaxPolys);
    next.reserve(kMaxPolys);
    for (const auto& face : kFaces)
    {
        ClipPoly& p = current.emplace_back();
        p.count = 4;
        for (int k = 0; k < 4; ++k)
            p.v[k] = frustum[face[k]];
    }

    dynamic_array<Vector3f> crossings(kMemTempAlloc);
    for (int plane = 0; plane < 6; ++plane)
    {
        next.clear();
        crossings.clear();
        for (const ClipPoly& p : current)
        {
            ClipPoly& q = next.emplace_back();
            if (!ClipPolygonAgainstPlane(p.v, p.count, planes[plane], q.v, q.count, &crossings))
                next.pop_back();
        }
        // The crossing points close the hole cut by this plane, so later planes can clip the new
        // face too. After the last plane no cap is needed, as its points are already vertices of
        // the clipped faces.
        if (plane < 5 && !crossings.empty() && int(next.size()) < kMaxPolys)
        {
            ClipPoly& q = next.emplace_back();
            q.count = std::min(int(crossings.size()), int(kMaxClipVertices));
            for (int k = 0; k < q.count; ++k)
                q.v[k] = crossings[k];
        }
        current.swap(next);
        if (current.empty())
            return;
    }

    size_t total = 0;
    for (const ClipPoly& p : current)
        total += size_t(p.count);
    out.reserve(out.size() + total * 2);

    const Vector3f ray = -direction;
    for (const ClipPoly& p : current)
        for (int k = 0; k < p.count; ++k)
        {
            const Vector3f& point = p.v[k];
            out.push_back(point);
            float tEnter = -1e30f, tExit = 1e30f;
            bool miss = false;
            // Slab test: each axis narrows the range of t in which the ray is inside the box. For
            // y from 0 to 10, a point at y = 4 and ray (0,1,0), t runs from -4 to 6; the start is
            // raised to 0 and the point is pushed to y = 10.
            for (int axis = 2; axis >= 0 && !miss; --axis)
            {
                // A ray parallel to this pair of faces never crosses them, so it only matters
                // whether the point lies between them; this also avoids dividing by almost zero.
                if (std::fabs(ray[axis]) <= 1e-10f)
                {
                    miss = point[axis] < box.min[axis] || point[axis] > box.max[axis];
                    continue;
                }
                float t1 = (box.min[axis] - point[axis]) / ray[axis];
                float t2 = (box.max[axis] - point[axis]) / ray[axis];
                if (t1 > t2)
                    std::swap(t1, t2);
                tEnter = std::max(tEnter, t1);
                tExit = std::min(tExit, t2);
            }
            tEnter = std::max(tEnter, 0.0f);
            if (miss || tEnter > tExit)
                continue;
            out.push_back(point + ray * (tExit < 0.0f ? tEnter : tExit));
        }
}

// The value in t is measured in lengths of ray.direction. It is left untouched for a near-parallel
// ray but is written even when the plane is behind the origin, so use it only after a true result.
// An origin exactly on the plane returns false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t)
{
    float den = Dot(ray.direction, plane.normal);
    if (std::fabs(den) <= 1e-6f)
        return false;
    *t = (-Dot(plane.normal, ray.origin) - plane.distance) / den;
    return *t > 0.0f;
}

// Both end points count as hits, and point is written only on success. Going from y = 3 to y = -1
// against the plane y = 0 gives m = -4 and t = -3 / -4 = 0.75.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* point)
{
    Vector3f d = p1 - p0;
    // Not normalised by segment length, so very short segments are rejected along with
    // near-parallel ones.
    float m = Dot(d, plane.normal);
    if (std::fabs(m) <= 1e-6f)
        return false;
    float t = (-Dot(p0, plane.normal) - plane.distance) / m;
    if (t < 0.0f || t > 1.0f)
        return false;
    *point = p0 + d * t;
    return true;
}

// Möller–Trumbore test: u and v are the hit's weights along e1 and e2, and the hit is inside when
// both are non-negative and sum to at most 1. Only the size of det is checked, so triangles are
// hit from either side. Passing null for t is allowed.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t)
{
    Vector3f e1 = b - a, e2 = c - a;
    Vector3f p = Cross(ray.direction, e2);
    float det = Dot(e1, p);
    if (std::fabs(det) < 1e-6f)
        return false;
    Vector3f s = ray.origin - a;
    float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    Vector3f q = Cross(s, e1);
    float v = Dot(ray.direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    float hit = Dot(e2, q) / det;
    if (hit < 0.0f)
        return false;
    if (t != nullptr)
        *t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return IntersectRayTriangle(ray, a, b, c, nullptr);
}

Vector3f ClosestPointOnSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    Vector3f dir = b - a;
    float length = Magnitude(dir);
    if (length > 1e-5f)
        dir /= length;
    // The unit direction makes s a real distance, clamped to the segment's ends. For a segment too
    // short to normalise, s is at most its tiny length, so the result stays practically at a.
    float s = std::min(std::max(Dot(p - a, dir), 0.0f), length);
    return a + dir * s;
}
