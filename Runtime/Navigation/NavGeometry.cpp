/*
 * Answers distance, containment, clipping and overlap queries on points, segments, triangles and
 * convex polygons. Points are three packed floats, and polygons are runs of them with an implicit
 * closing edge. The planar tests read x and z and ignore y, which serves only as height. No state
 * is kept between calls, so results go straight to the caller's buffers and references. The
 * segment clip and the convex point test depend on one winding, with the interior where ez * wx -
 * ex * wz is positive, e.g. (0,0), (0,1), (1,1), (1,0) in x,z; the overlap test takes either.
 */
#include "Runtime/Navigation/NavGeometry.h"

#include <cmath>

namespace
{
inline float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void Sub3(float* out, const float* a, const float* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void Mad3(float* out, const float* a, const float* d, float s)
{
    out[0] = a[0] + d[0] * s;
    out[1] = a[1] + d[1] * s;
    out[2] = a[2] + d[2] * s;
}
inline void Copy3(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}
} // namespace

// Classifies p by the region of the triangle it projects to: corners and edges are tried first,
// each returning early, and the interior is what remains. The later tests reuse the dot products
// of the earlier ones, so the order matters.
void closestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c)
{
    float ab[3], ac[3], ap[3], bp[3], cp[3];
    Sub3(ab, b, a);
    Sub3(ac, c, a);
    Sub3(ap, p, a);
    float d1 = Dot3(ab, ap), d2 = Dot3(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return Copy3(out, a);
    Sub3(bp, p, b);
    float d3 = Dot3(ab, bp), d4 = Dot3(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return Copy3(out, b);
    float vc = d1 * d4 - d3 * d2;
    // d3 equals d1 minus the squared length of ab, so d1 / (d1 - d3) is the fraction along ab.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return Mad3(out, a, ab, d1 / (d1 - d3));
    Sub3(cp, p, c);
    float d5 = Dot3(ab, cp), d6 = Dot3(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return Copy3(out, c);
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return Mad3(out, a, ac, d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        float bc[3];
        Sub3(bc, c, b);
        return Mad3(out, b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // va, vb and vc are the unnormalised weights of a, b and c; dividing by their sum makes them
    // add up to 1.
    float denom = 1.0f / (va + vb + vc);
    float v = vb * denom, w = vc * denom;
    out[0] = a[0] + ab[0] * v + ac[0] * w;
    out[1] = a[1] + ab[1] * v + ac[1] * w;
    out[2] = a[2] + ab[2] * v + ac[2] * w;
}

// Clips the segment against each edge line, narrowing [tmin, tmax]. segMin and segMax name the
// entry and exit edges; -1 means that end was not clipped. After a false return the outputs hold
// partial results.
bool intersectSegmentPolygon2D(const float* p0, const float* p1, const float* verts, int count, float& tmin,
                               float& tmax, int& segMin, int& segMax)
{
    tmin = 0.0f;
    tmax = 1.0f;
    segMin = segMax = -1;
    float d[3];
    Sub3(d, p1, p0);
    for (int j = 0; j < count; ++j)
    {
        const float* vj = &verts[j * 3];
        const float* vn = &verts[((j + 1) % count) * 3];
        float e[3], w[3];
        Sub3(e, vn, vj);
        Sub3(w, p0, vj);
        float n = e[2] * w[0] - e[0] * w[2];
        float den = d[2] * e[0] - d[0] * e[2];
        // A segment parallel to the edge never crosses its line: it misses if it lies outside,
        // otherwise this edge sets no limit.
        if (std::fabs(den) < 1e-8f)
        {
            if (n < 0.0f)
                return false;
            continue;
        }
        float t = n / den;
        // Negative den means crossing inwards. From x = -1 to 3 at z = 0.5 through the unit
        // square, edge 0 gives -1 / -4 = 0.25 as entry and edge 2 gives 2 / 4 = 0.5 as exit.
        if (den < 0.0f)
        {
            if (t > tmin)
            {
                tmin = t;
                segMin = j;
                if (tmin > tmax)
                    return false;
            }
        }
        else
        {
            if (t < tmax)
            {
                tmax = t;
                segMax = j;
                if (tmax < tmin)
                    return false;
            }
        }
    }
    return true;
}

float segmentDistanceSqr2D(const float* p, const float* a, const float* b, float& t)
{
    float dx = b[0] - a[0], dz = b[2] - a[2];
    float l = dx * dx + dz * dz;
    t = 0.0f;
    // A zero-length segment keeps t at 0, so the distance is measured to a.
    if (l > 0.0f)
    {
        t = ((p[0] - a[0]) * dx + (p[2] - a[2]) * dz) / l;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    float x = a[0] + t * dx - p[0], z = a[2] + t * dz - p[2];
    return x * x + z * z;
}

float segmentDistanceSqr3D(const float* p, const float* a, const float* b, float& t)
{
    float d[3], ap[3];
    Sub3(d, b, a);
    Sub3(ap, p, a);
    float l = Dot3(d, d);
    t = 0.0f;
    if (l > 0.0f)
    {
        t = Dot3(ap, d) / l;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    float q[3];
    Mad3(q, a, d, t);
    Sub3(q, q, p);
    return Dot3(q, q);
}

// Solves for p in x,z as a + u * (c - a) + v * (b - a), then blends the heights with the same
// weights. Either winding works, and height is written only on success.
bool triangleHeightAt(const float* p, const float* a, const float* b, const float* c, float& height)
{
    float e0x = c[0] - a[0], e0z = c[2] - a[2];
    float e1x = b[0] - a[0], e1z = b[2] - a[2];
    float e2x = p[0] - a[0], e2z = p[2] - a[2];
    float d00 = e0x * e0x + e0z * e0z, d01 = e0x * e1x + e0z * e1z, d02 = e0x * e2x + e0z * e2z;
    float d11 = e1x * e1x + e1z * e1z, d12 = e1x * e2x + e1z * e2z;
    float k = 1.0f / (d00 * d11 - d01 * d01);
    float u = (d11 * d02 - d01 * d12) * k;
    float v = (d00 * d12 - d01 * d02) * k;
    // The slack is in weight units, so it grows with the triangle; it keeps points on a shared
    // edge from falling between two neighbours.
    if (v >= -1e-4f && u >= -1e-4f && u + v <= 1.0001f)
    {
        height = a[1] + u * (c[1] - a[1]) + v * (b[1] - a[1]);
        return true;
    }
    return false;
}

// Points exactly on an edge count as inside, because only a strictly negative side rejects.
bool pointInConvexPolygon(const float* p, const float* verts, int count)
{
    for (int j = 0; j < count; ++j)
    {
        const float* vj = &verts[j * 3];
        const float* vi = &verts[((j + 1) % count) * 3];
        if ((vi[2] - vj[2]) * (p[0] - vj[0]) < (vi[0] - vj[0]) * (p[2] - vj[2]))
            return false;
    }
    return true;
}

// Both output arrays need count entries. Entry j belongs to the edge starting at vertex j, so the
// first pass fills the last entry. Inside is decided by crossing parity, which needs neither
// convexity nor a given winding.
bool polygonEdgeDistances(const float* p, const float* verts, int count, float* outDistSqr, float* outT)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++)
    {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // The first condition also guarantees that the two z values differ, so the division is
        // never by zero.
        if (((vi[2] > p[2]) != (vj[2] > p[2])) && (p[0] < (vj[0] - vi[0]) * (p[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
        outDistSqr[j] = segmentDistanceSqr2D(p, vj, vi, outT[j]);
    }
    return inside;
}

// Needs at least one vertex, since the first one seeds the range. The axis need not be unit
// length; the range scales with it.
void projectPolygon(const float* axis, const float* verts, int count, float& outMin, float& outMax)
{
    outMin = outMax = axis[0] * verts[0] + axis[2] * verts[2];
    for (int i = 1; i < count; ++i)
    {
        float d = axis[0] * verts[i * 3] + axis[2] * verts[i * 3 + 2];
        outMin = d < outMin ? d : outMin;
        outMax = d > outMax ? d : outMax;
    }
}

namespace
{
bool SeparatedOnEdgesOf(const float* edges, int edgeCount, const float* polyA, int countA, const float* polyB,
                        int countB)
{
    for (int j = 0; j < edgeCount; ++j)
    {
        const float* va = &edges[j * 3];
        const float* vb = &edges[((j + 1) % edgeCount) * 3];
        // The edge's perpendicular in x,z, left unnormalised, so the tolerance below is scaled by
        // the edge length.
        float axis[3] = {vb[2] - va[2], 0.0f, -(vb[0] - va[0])};
        float aMin, aMax, bMin, bMax;
        projectPolygon(axis, polyA, countA, aMin, aMax);
        projectPolygon(axis, polyB, countB, bMin, bMax);
        // Polygons that merely touch count as separated: with unit squares sharing the side x = 1,
        // bMin = 1 exceeds 1 - 1e-4.
        if (bMin > aMax - 1e-4f || bMax < aMin + 1e-4f)
            return true;
    }
    return false;
}
} // namespace

bool convexPolygonsOverlap2D(const float* polyA, int countA, const float* polyB, int countB)
{
    if (countA <= 0 || countB <= 0)
        return false;
    // Both polygons' edges must be tried, as the separating direction may belong to just one of
    // them.
    if (SeparatedOnEdgesOf(polyA, countA, polyA, countA, polyB, countB))
        return false;
    return !SeparatedOnEdgesOf(polyB, countB, polyA, countA, polyB, countB);
}

// Writes 24 floats. Bits 0, 1 and 2 of the corner number choose the positive side along axisX,
// axisY and axisZ, so corner 5 is +x, -y, +z and corners i and 7 - i are opposite.
void orientedBoxCorners(float* out, const float* centre, const float* halfExtents, const float* axisX,
                        const float* axisY, const float* axisZ)
{
    for (int i = 0; i < 8; ++i)
    {
        float sx = (i & 1) ? halfExtents[0] : -halfExtents[0];
        float sy = (i & 2) ? halfExtents[1] : -halfExtents[1];
        float sz = (i & 4) ? halfExtents[2] : -halfExtents[2];
        for (int a = 0; a < 3; ++a)
            out[i * 3 + a] = centre[a] + sx * axisX[a] + sy * axisY[a] + sz * axisZ[a];
    }
}
