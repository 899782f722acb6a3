// Rays, sweeps and overlaps of single geometries. Rays and sphere sweeps
// are solved in closed form (a sphere swept against a shape is a ray
// against the shape grown by the radius); capsule and box sweeps and the
// overlaps go through Bullet's GJK on the same shapes the world simulates.

#include "platform/physics/PxPhysicsKit.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace physx
{
namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Entry of a ray into a solid: t and the outward normal there; t = 0 and
// normal -dir when the origin is inside.
struct RayEntry
{
    // Infinity lets any first hit win the t < out.t tests, so mesh and height field rays need a
    // fresh entry passed in.
    float t = kInf;
    PxVec3 normal;
    bool inside = false;
    PxU32 face = 0xFFFFFFFFu; // the triangle of a triangle mesh
};

// The types with no closed form for growing or for a closest point. Sphere queries against them
// skip the short path and go on to BulletConvex.
bool IsMesh(const PxGeometryHolder& g)
{
    return g.getType() == PxGeometryType::eCONVEXMESH || g.getType() == PxGeometryType::eTRIANGLEMESH ||
           g.getType() == PxGeometryType::eHEIGHTFIELD;
}

// The ray against one triangle from its front side (a, b, c wound
// anticlockwise seen from the front): t, or false.
bool RayTriangle(const PxVec3& o, const PxVec3& d, const PxVec3& a, const PxVec3& b, const PxVec3& c, float& t,
                 PxVec3& normal)
{
    const PxVec3 e1 = b - a, e2 = c - a;
    const PxVec3 n = e1.cross(e2);
    // Drops back faces, rays along the plane and triangles without area, whose normal is zero. It
    // also ensures that n has a length to divide by below.
    if (!(n.dot(d) < 0))
        return false;
    // Solves for the weights u and v of b and c together with t. For a = (0,0,0), b = (1,0,0), c =
    // (0,1,0), a ray from (0.25, 0.25, 2) along -z has det 1, u = v = 0.25 and t = 2.
    const PxVec3 p = d.cross(e2);
    const float det = e1.dot(p);
    if (std::fabs(det) < 1e-20f)
        return false;
    const float inv = 1.0f / det;
    const PxVec3 s = o - a;
    const float u = s.dot(p) * inv;
    if (u < 0 || u > 1)
        return false;
    const PxVec3 q = s.cross(e1);
    const float v = d.dot(q) * inv;
    // u and v each at least 0 and together at most 1 keep the point inside, edges included.
    if (v < 0 || u + v > 1)
        return false;
    t = e2.dot(q) * inv;
    if (t < 0)
        return false;
    normal = n * (1.0f / n.magnitude());
    return true;
}

// A ray against a mesh's triangles in the shape's pose: the nearest front
// face; a convex mesh whose inside holds the origin is met at once.
bool RayMesh(const PxVec3& o, const PxVec3& d, const PxGeometryHolder& g, const PxTransform& pose, RayEntry& out)
{
    const bool convex = g.getType() == PxGeometryType::eCONVEXMESH;
    const PxMeshScale& scale = convex ? g.convexMesh().scale : g.triangleMesh().scale;
    const PxVec3* v = convex ? g.convexMesh().convexMesh->getVertices() : g.triangleMesh().triangleMesh->getVertices();
    const PxU32* tri = convex ? g.convexMesh().convexMesh->getTriangles() : g.triangleMesh().triangleMesh->getTriangles();
    const PxU32 n = convex ? g.convexMesh().convexMesh->getNbTriangles() : g.triangleMesh().triangleMesh->getNbTriangles();
    // A negative scale on an odd number of axes turns the winding over, as
    // does a mesh cooked to flip its normals.
    const float det = scale.scale.x * scale.scale.y * scale.scale.z;
    bool flip = det < 0;
    if (!convex && g.triangleMesh().triangleMesh->getFlipsNormals())
        flip = !flip;
    // The ray goes into the shape's frame but is not scaled; the vertices are. So t stays a world
    // distance, and normals taken from scaled triangles need only the pose's rotation.
    const PxVec3 lo = pose.q.rotateInv(o - pose.p), ld = pose.q.rotateInv(d);
    bool hit = false, inside = convex;
    for (PxU32 i = 0; i < n; ++i)
    {
        PxVec3 a = scale.transform(v[tri[3 * i]]), b = scale.transform(v[tri[3 * i + 1]]),
               c = scale.transform(v[tri[3 * i + 2]]);
        // Swapping two corners restores the front side. A scale of (-1, 1, 1) mirrors and needs
        // it; (-1, -1, 1) is a mere half turn and does not.
        if (flip)
            std::swap(b, c);
        // The origin is inside a convex mesh unless it lies in front of some face. The winding
        // must be corrected before this test.
        if (convex && (b - a).cross(c - a).dot(lo - a) > 0)
            inside = false;
        float t = 0;
        PxVec3 normal;
        // The strict comparison keeps the earlier triangle when two are hit at the same t, as on a
        // shared edge.
        if (RayTriangle(lo, ld, a, b, c, t, normal) && t < out.t)
        {
            out.t = t;
            out.normal = pose.q.rotate(normal);
            out.face = convex ? 0xFFFFFFFFu : i; // hull triangles are no source faces
            hit = true;
        }
    }
    // Replaces any hit from the loop, since an origin inside the hull meets it at distance 0.
    if (inside)
    {
        out = {0, -d, true};
        return true;
    }
    return hit;
}

// A ray against a height field: the cells under the ray's path, walked in
// order from where it enters the grid, each cell's two triangles split by
// its flag and holes left out; the first cell hit holds the nearest hit.
// Face index 2 x (row x (columns - 1) + column) + the triangle of the cell.
bool RayHeightField(const PxVec3& o, const PxVec3& d, const PxHeightFieldGeometry& g, const PxTransform& pose,
                    RayEntry& out)
{
    const PxHeightField& field = *g.heightField;
    const int rows = int(field.getNbRows()), columns = int(field.getNbColumns());
    const PxVec3 lo = pose.q.rotateInv(o - pose.p), ld = pose.q.rotateInv(d);
    // In cell units along the grid.
    const float gx = lo.x / g.rowScale, gz = lo.z / g.columnScale;
    // Only the grid axes are scaled, not t, so a t found in cell units is still a distance along
    // the real ray.
    const float dx = ld.x / g.rowScale, dz = ld.z / g.columnScale;
    // The stretch of the ray above the grid. Starting at 0 leaves out what lies behind the origin.
    float t0 = 0, t1 = kInf;
    auto clip = [&](float origin, float dir, float extent)
    {
        // A ray that does not move along this axis stays in or out for its whole length, and
        // dividing by 0 is avoided.
        if (dir == 0)
            return origin >= 0 && origin <= extent;
        float a = (0 - origin) / dir, b = (extent - origin) / dir;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    // With 5 rows, an origin at gx = -2 and dx = 1 narrows the stretch to t from 2 to 6. An empty
    // stretch misses.
    if (!clip(gx, dx, float(rows - 1)) || !clip(gz, dz, float(columns - 1)))
        return false;
    // The triangles below are wound to face up the height axis for positive scales; a mirroring
    // scale turns them over.
    const bool flip = g.rowScale * g.heightScale * g.columnScale < 0;
    auto point = [&](int r, int c)
    {
        return PxVec3(float(r) * g.rowScale, field.getHeight(PxU32(r), PxU32(c)) * g.heightScale,
                      float(c) * g.columnScale);
    };
    auto cellHit = [&](int r, int c)
    {
        const PxHeightFieldSample& first = field.getSample(PxU32(r), PxU32(c));
        const PxVec3 a = point(r, c), b = point(r + 1, c), dd = point(r, c + 1), e = point(r + 1, c + 1);
        PxVec3 tri[2][3];
        // The flag picks the diagonal: from a to e when set, otherwise from b to dd. Both orders
        // keep the same facing.
        if (first.tessFlag())
        {
            tri[0][0] = a, tri[0][1] = dd, tri[0][2] = e;
            tri[1][0] = a, tri[1][1] = e, tri[1][2] = b;
        }
        else
        {
            tri[0][0] = a, tri[0][1] = dd, tri[0][2] = b;
            tri[1][0] = b, tri[1][1] = dd, tri[1][2] = e;
        }
        const uint8_t materials[2] = {first.materialIndex0, first.materialIndex1};
        bool hit = false;
        for (int k = 0; k < 2; ++k)
        {
            // Only the low seven bits take part in the comparison, so the top bit does not hide a
            // hole.
            if ((materials[k] & 0x7F) == kPxHeightFieldHoleMaterial)
                continue;
            float t = 0;
            PxVec3 normal;
            const PxVec3& p1 = flip ? tri[k][2] : tri[k][1];
            const PxVec3& p2 = flip ? tri[k][1] : tri[k][2];
            if (RayTriangle(lo, ld, tri[k][0], p1, p2, t, normal) && t < out.t)
            {
                out.t = t;
                out.normal = pose.q.rotate(normal);
                // With 5 columns, the second triangle of row 2, column 3 gives 2 x (2 x 4 + 3) + 1
                // = 23.
                out.face = PxU32(2 * (r * (columns - 1) + c) + k);
                hit = true;
            }
        }
        return hit;
    };
    // Clamped because an entry exactly on the far edge floors to one cell too many: with 4 cells,
    // 4.0 must give cell 3.
    auto cellOf = [](float v, int cells) { return std::clamp(int(std::floor(v)), 0, cells - 1); };
    int r = cellOf(gx + dx * t0, rows - 1), c = cellOf(gz + dz * t0, columns - 1);
    const int stepR = dx > 0 ? 1 : -1, stepC = dz > 0 ? 1 : -1;
    // The ray's t at the next row and column lines.
    float nextR = dx != 0 ? (float(stepR > 0 ? r + 1 : r) - gx) / dx : kInf;
    // From gz = 0.25 with dz = 0.5 the first line is met at t = 1.5, and a further one follows
    // every 2. Infinity means that axis has no line to cross.
    float nextC = dz != 0 ? (float(stepC > 0 ? c + 1 : c) - gz) / dz : kInf;
    const float deltaR = dx != 0 ? std::fabs(1.0f / dx) : kInf, deltaC = dz != 0 ? std::fabs(1.0f / dz) : kInf;
    for (int steps = 0; steps <= rows + columns; ++steps)
    {
        if (cellHit(r, c))
            return true;
        // A hit within a neighbour on the shared line would be this cell's.
        if (std::min(nextR, nextC) > t1)
            return false;
        // Steps over whichever line comes first. On a tie the column goes first and the row
        // follows at the same t.
        if (nextR < nextC)
        {
            r += stepR;
            nextR += deltaR;
        }
        else
        {
            c += stepC;
            nextC += deltaC;
        }
        // Past the last cell there are no samples to read, so this must come before the next
        // cellHit.
        if (r < 0 || r >= rows - 1 || c < 0 || c >= columns - 1)
            return false;
    }
    return false;
}

PxVec3 Normalised(const PxVec3& v, const PxVec3& fallback)
{
    const float len = v.magnitude();
    // Too short a vector has no usable direction, and dividing by its length would blow up, so the
    // fallback stands in.
    return len > 1e-12f ? v * (1.0f / len) : fallback;
}

bool RaySphere(const PxVec3& o, const PxVec3& d, const PxVec3& c, float r, RayEntry& out)
{
    const PxVec3 m = o - c;
    // Negative inside the sphere and 0 on it; both count as a hit at once.
    const float cterm = m.dot(m) - r * r;
    if (cterm <= 0)
    {
        out = {0, -d, true};
        return true;
    }
    // The quadratic is solved with a leading factor of 1, so d must be a unit vector. From
    // (-5,0,0) along +x to a unit sphere at the origin, cterm = 24, b = -5 and disc = 1, so t = 4.
    const float b = m.dot(d);
    if (b > 0)
        return false;
    const float disc = b * b - cterm;
    if (disc < 0)
        return false;
    // The smaller root is the entry. The origin is known to be outside, so a value below 0 can
    // only be rounding.
    const float t = std::max(0.0f, -b - std::sqrt(disc));
    out = {t, Normalised(m + d * t, -d), false};
    return true;
}

PxVec3 ClosestOnSegment(const PxVec3& p, const PxVec3& a, const PxVec3& b)
{
    const PxVec3 ab = b - a;
    const float len2 = ab.dot(ab);
    // A segment of no length answers a, without dividing by zero.
    float s = len2 > 0 ? (p - a).dot(ab) / len2 : 0.0f;
    s = std::clamp(s, 0.0f, 1.0f);
    return a + ab * s;
}

bool RayCapsule(const PxVec3& o, const PxVec3& d, const PxVec3& a, const PxVec3& b, float r, RayEntry& out)
{
    // Once the origin is known to be outside, the entry is the nearest of the hits on the side and
    // the two end spheres.
    const PxVec3 closest = ClosestOnSegment(o, a, b);
    if ((o - closest).dot(o - closest) <= r * r)
    {
        out = {0, -d, true};
        return true;
    }
    RayEntry best;
    bool found = false;
    // The cylinder's side.
    const PxVec3 ab = b - a;
    const float len2 = ab.dot(ab);
    if (len2 > 0)
    {
        const PxVec3 axis = ab * (1.0f / std::sqrt(len2));
        const PxVec3 m = o - a;
        // With the part along the axis removed, the side becomes a circle of radius r. For a
        // segment from (-1,0,0) to (1,0,0), r = 0.5, a ray from (0,3,0) along -y has qa = 1, qb =
        // -3, qc = 8.75 and t = 2.5.
        const PxVec3 dp = d - axis * d.dot(axis);
        const PxVec3 mp = m - axis * m.dot(axis);
        const float qa = dp.dot(dp), qb = mp.dot(dp), qc = mp.dot(mp) - r * r;
        // A ray along the axis can enter only through an end sphere.
        if (qa > 1e-12f)
        {
            const float disc = qb * qb - qa * qc;
            if (disc >= 0)
            {
                const float t = (-qb - std::sqrt(disc)) / qa;
                // A negative root may mean the origin is within the endless cylinder but beyond an
                // end; the spheres settle that case.
                if (t >= 0)
                {
                    const PxVec3 p = o + d * t;
                    const float s = (p - a).dot(axis);
                    // Keeps the hit only between the two ends, since the quadratic knows nothing
                    // of the cylinder's length.
                    if (s >= 0 && s * s <= len2)
                    {
                        best = {t, Normalised(p - (a + axis * s), -d), false};
                        found = true;
                    }
                }
            }
        }
    }
    RayEntry e;
    for (const PxVec3& c : {a, b})
        if (RaySphere(o, d, c, r, e) && e.t < best.t)
        {
            best = e;
            found = true;
        }
    if (found)
        out = best;
    return found;
}

bool RayBox(const PxVec3& o, const PxVec3& d, const PxVec3& he, RayEntry& out)
{
    if (std::fabs(o.x) <= he.x && std::fabs(o.y) <= he.y && std::fabs(o.z) <= he.z)
    {
        out = {0, -d, true};
        return true;
    }
    // The ray is inside the box where its stretches between the three pairs of faces overlap: the
    // latest entry to the earliest exit.
    float tNear = -kInf, tFar = kInf;
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i)
    {
        // Parallel to this pair of faces, so it either misses altogether or the pair sets no
        // limit.
        if (std::fabs(d[i]) < 1e-20f)
        {
            if (o[i] < -he[i] || o[i] > he[i])
                return false;
            continue;
        }
        float t1 = (-he[i] - o[i]) / d[i], t2 = (he[i] - o[i]) / d[i];
        // Moving up an axis enters through its lower face, with normal -1. When the two t come out
        // reversed the ray moves down and enters the upper face.
        float s = -1;
        if (t1 > t2)
        {
            std::swap(t1, t2);
            s = 1;
        }
        // The last face entered gives the normal. With half extents 1, a ray from (-3, 0.5, 0)
        // along +x enters at t = 2 with normal (-1, 0, 0).
        if (t1 > tNear)
        {
            tNear = t1;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar || tFar < 0)
            return false;
    }
    if (axis < 0 || tNear < 0)
        return false;
    PxVec3 n;
    n[axis] = sign;
    out = {tNear, n, false};
    return true;
}

// A ray against a box grown by r with rounded edges and corners, in the
// box's frame.
bool RayRoundedBox(const PxVec3& o, const PxVec3& d, const PxVec3& he, float r, RayEntry& out)
{
    // The rounded box is the union of three boxes, each grown along one axis, and a capsule round
    // each of the 12 edges, whose ends round the corners. The nearest entry into any part is the
    // entry into the whole.
    RayEntry best;
    bool found = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        PxVec3 grown = he;
        grown[axis] += r;
        RayEntry e;
        if (RayBox(o, d, grown, e) && e.t < best.t)
        {
            best = e;
            found = true;
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // u and v are the other two axes, and the bits of k choose their signs: k = 1 is the edge
        // at +u, -v.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int k = 0; k < 4; ++k)
        {
            PxVec3 a, b;
            a[u] = b[u] = (k & 1) ? he[u] : -he[u];
            a[v] = b[v] = (k & 2) ? he[v] : -he[v];
            a[axis] = -he[axis];
            b[axis] = he[axis];
            RayEntry e;
            if (RayCapsule(o, d, a, b, r, e) && e.t < best.t)
            {
                best = e;
                found = true;
            }
        }
    }
    if (found)
        out = best;
    return found;
}

PxVec3 ClampToBox(const PxVec3& p, const PxVec3& he)
{
    return PxVec3(std::clamp(p.x, -he.x, he.x), std::clamp(p.y, -he.y, he.y), std::clamp(p.z, -he.z, he.z));
}

void CapsuleEnds(const PxCapsuleGeometry& c, const PxTransform& pose, PxVec3& a, PxVec3& b)
{
    // The capsule lies along its own X axis, so a standing one needs a pose that turns it.
    const PxVec3 axis = pose.q.rotate(PxVec3(c.halfHeight, 0, 0));
    a = pose.p - axis;
    b = pose.p + axis;
}

// Closest point of a geometry's surface or inside to p, in world space.
PxVec3 ClosestPoint(const PxGeometryHolder& g, const PxTransform& pose, const PxVec3& p)
{
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE:
    {
        const PxVec3 off = p - pose.p;
        const float len = off.magnitude();
        // A point already inside is its own closest point, which also avoids dividing by a zero
        // length.
        return len <= g.sphere().radius ? p : pose.p + off * (g.sphere().radius / len);
    }
    case PxGeometryType::eCAPSULE:
    {
        PxVec3 a, b;
        CapsuleEnds(g.capsule(), pose, a, b);
        const PxVec3 c = ClosestOnSegment(p, a, b);
        const PxVec3 off = p - c;
        const float len = off.magnitude();
        return len <= g.capsule().radius ? p : c + off * (g.capsule().radius / len);
    }
    case PxGeometryType::eBOX:
        return pose.transform(ClampToBox(pose.getInverse().transform(p), g.box().halfExtents));
    // Meshes have no answer here, so callers keep them out with IsMesh first.
    default:
        return p;
    }
}

// A ray against geometry g grown by r: the sweep of a sphere of radius r.
bool GrownRay(const PxVec3& o, const PxVec3& d, const PxGeometryHolder& g, const PxTransform& pose, float r,
              RayEntry& out)
{
    switch (g.getType())
    {
    case PxGeometryType::eSPHERE:
        return RaySphere(o, d, pose.p, g.sphere().radius + r, out);
    case PxGeometryType::eCAPSULE:
    {
        PxVec3 a, b;
        CapsuleEnds(g.capsule(), pose, a, b);
        return RayCapsule(o, d, a, b, g.capsule().radius + r, out);
    }
    case PxGeometryType::eHEIGHTFIELD:
        // Solved for plain rays only; a radius would need the surface grown.
        return r == 0 && RayHeightField(o, d, g.heightField(), pose, out);
    case PxGeometryType::eCONVEXMESH:
    case PxGeometryType::eTRIANGLEMESH:
        // Grown meshes are swept by GJK instead.
        return r == 0 && RayMesh(o, d, g, pose, out);
    case PxGeometryType::eBOX:
    {
        // Solved in the box's frame, with the normal turned back afterwards. Both changes keep
        // lengths, so t needs no conversion.
        const PxVec3 lo = pose.q.rotateInv(o - pose.p), ld = pose.q.rotateInv(d);
        RayEntry local;
        const bool hit =
            r > 0 ? RayRoundedBox(lo, ld, g.box().halfExtents, r, local) : RayBox(lo, ld, g.box().halfExtents, local);
        if (hit)
            out = {local.t, pose.q.rotate(local.normal), local.inside};
        return hit;
    }
    default:
        return false;
    }
}

// Bullet's own shapes: the world's box margin is kept off here, so casts
// meet the exact surfaces.
std::unique_ptr<btConvexShape> BulletConvex(const PxGeometryHolder& g)
{
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        auto box = std::make_unique<btBoxShape>(
            btVector3(g.box().halfExtents.x, g.box().halfExtents.y, g.box().halfExtents.z));
        box->setMargin(0);
        return box;
    }
    case PxGeometryType::eSPHERE:
        return std::make_unique<btSphereShape>(g.sphere().radius);
    case PxGeometryType::eCAPSULE:
        // Bullet takes the whole distance between the end centres, so a half height of 0.5 becomes
        // 1.
        return std::make_unique<btCapsuleShapeX>(g.capsule().radius, 2.0f * g.capsule().halfHeight);
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& c = g.convexMesh();
        auto hull = std::make_unique<btConvexHullShape>();
        for (PxU32 i = 0; i < c.convexMesh->getNbVertices(); ++i)
        {
            const PxVec3 p = c.scale.transform(c.convexMesh->getVertices()[i]);
            // False puts off the bounds until all points are in, and recalcLocalAabb then works
            // them out once.
            hull->addPoint(btVector3(p.x, p.y, p.z), false);
        }
        hull->recalcLocalAabb();
        hull->setMargin(0);
        return hull;
    }
    default:
        // A triangle mesh is no convex shape: it takes part in rays only.
        return nullptr;
    }
}

btTransform ToBtPose(const PxTransform& t)
{
    // Only position and rotation travel in the pose; mesh scale has already been applied to the
    // hull's points.
    return btTransform(btQuaternion(t.q.x, t.q.y, t.q.z, t.q.w), btVector3(t.p.x, t.p.y, t.p.z));
}

PxVec3 FromBtVec(const btVector3& v)
{
    return PxVec3(float(v.x()), float(v.y()), float(v.z()));
}

// Signed distance between two convex geometries (negative: penetration),
// with the witness point on the second and the normal towards the first.
bool GjkDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb,
                 float& distance, PxVec3& pointOnB, PxVec3& normal)
{
    btVoronoiSimplexSolver simplex;
    // GJK alone measures separated shapes; this solver supplies the depth once they overlap.
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(&a, &b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector out;
    detector.getClosestPoints(input, out, nullptr);
    if (!out.m_hasResult)
        return false;
    distance = float(out.m_distance);
    pointOnB = FromBtVec(out.m_pointInWorld);
    normal = FromBtVec(out.m_normalOnBInWorld);
    return true;
}

float Extent(const PxBounds3& b)
{
    return (b.maximum - b.minimum).magnitude();
}
} // namespace

namespace PxGeometryQuery
{
bool raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose,
             float maxDist, PxRaycastHit& hit)
{
    RayEntry e;
    const PxGeometryHolder g(geometry);
    // A radius of 0 makes the grown ray a plain one. The direction must be a unit vector, since t
    // is compared with maxDist as a distance.
    if (!GrownRay(origin, unitDir, g, pose, 0, e) || !(e.t <= maxDist))
        return false;
    hit.distance = e.t;
    hit.position = origin + unitDir * e.t;
    hit.normal = e.normal;
    hit.u = hit.v = 0;
    hit.faceIndex = e.face;
    hit.flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    return true;
}

bool overlap(const PxGeometry& geometry0, const PxTransform& pose0, const PxGeometry& geometry1,
             const PxTransform& pose1)
{
    const PxGeometryHolder g0(geometry0), g1(geometry1);
    if (g0.getType() == PxGeometryType::eSPHERE && !IsMesh(g1))
    {
        // A sphere overlaps when the other shape's closest point is within its radius. Comparing
        // squares saves a root, and touching counts.
        const PxVec3 c = ClosestPoint(g1, pose1, pose0.p) - pose0.p;
        return c.dot(c) <= g0.sphere().radius * g0.sphere().radius;
    }
    std::unique_ptr<btConvexShape> a = BulletConvex(g0), b = BulletConvex(g1);
    // Triangle meshes and height fields have no convex form, so a pair with one of them answers
    // false.
    if (!a || !b)
        return false;
    float distance = 0;
    PxVec3 point, normal;
    return GjkDistance(*a, ToBtPose(pose0), *b, ToBtPose(pose1), distance, point, normal) && distance <= 0;
}

bool sweep(const PxVec3& unitDir, float distance, const PxGeometry& geometry0, const PxTransform& pose0,
           const PxGeometry& geometry1, const PxTransform& pose1, PxSweepHit& hit, PxHitFlags hitFlags, float inflation)
{
    // Also turns away NaN. A distance of 0 is allowed and finds shapes that already touch.
    if (!(distance >= 0))
        return false;
    const PxGeometryHolder g0(geometry0), g1(geometry1);
    // Nothing lies beyond the two shapes' bounds: clip the cast to them.
    const PxBounds3 b0 = getWorldBounds(geometry0, pose0, 1.0f), b1 = getWorldBounds(geometry1, pose1, 1.0f);
    // Centres 10 apart with bounds 2 and 3 across give a reach of 16, so a cast of 1000 shrinks to
    // 16. This also makes an endless cast finite before the end pose is worked out from it.
    const float reach = (pose1.p - pose0.p).magnitude() + Extent(b0) + Extent(b1) + 1.0f;
    distance = std::min(distance, reach);
    hit.faceIndex = 0xFFFFFFFFu;
    hit.flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    const bool mtd = (hitFlags & PxHitFlag::eMTD) != 0;

    // A capsule without a straight part is a sphere, so it can use the closed form too.
    const bool sphere0 = (g0.getType() == PxGeometryType::eSPHERE ||
                          (g0.getType() == PxGeometryType::eCAPSULE && g0.capsule().halfHeight == 0)) &&
                         !IsMesh(g1);
    if (sphere0)
    {
        const float r =
            (g0.getType() == PxGeometryType::eSPHERE ? g0.sphere().radius : g0.capsule().radius) + inflation;
        RayEntry e;
        if (!GrownRay(pose0.p, unitDir, g1, pose1, r, e) || !(e.t <= distance))
            return false;
        // The shapes overlap at the start. The entry's normal is merely against the motion, so a
        // way out is taken from the closest point instead.
        if (e.inside)
        {
            const PxVec3 q = ClosestPoint(g1, pose1, pose0.p);
            const PxVec3 off = pose0.p - q;
            const float len = off.magnitude();
            hit.position = q;
            hit.normal = len > 1e-6f ? off * (1.0f / len) : -unitDir;
            // With eMTD the depth is given as a negative distance: radius 0.5 with the centre 0.2
            // from the surface gives -0.3.
            hit.distance = mtd ? -(r - len) : 0.0f;
            return true;
        }
        const PxVec3 centre = pose0.p + unitDir * e.t;
        hit.distance = e.t;
        hit.normal = e.normal;
        // The ray followed the sphere's centre, so the contact lies one radius back along the
        // normal.
        hit.position = centre - e.normal * r;
        return true;
    }

    std::unique_ptr<btConvexShape> a = BulletConvex(g0), b = BulletConvex(g1);
    if (!a || !b)
        return false;
    if (inflation > 0)
        a->setMargin(a->getMargin() + inflation);
    const btTransform from = ToBtPose(pose0), target = ToBtPose(pose1);
    float d0 = 0;
    PxVec3 point, normal;
    // Overlap is settled before the cast, which measures travel up to a first contact and so
    // expects shapes that start apart.
    if (GjkDistance(*a, from, *b, target, d0, point, normal) && d0 <= 0)
    {
        hit.position = point;
        hit.normal = Normalised(normal, -unitDir);
        hit.distance = mtd ? d0 : 0.0f;
        return true;
    }
    // Only the origin moves; the rotation stays as it was for the whole sweep.
    btTransform to = from;
    to.setOrigin(from.getOrigin() + btVector3(unitDir.x, unitDir.y, unitDir.z) * distance);
    btVoronoiSimplexSolver simplex;
    btGjkConvexCast caster(a.get(), b.get(), &simplex);
    btConvexCast::CastResult result;
    // The target is given twice because the second shape stands still.
    if (!caster.calcTimeOfImpact(from, to, target, target, result) || result.m_fraction > 1)
        return false;
    // The fraction is of the clipped distance: 0.25 of 8 is a hit at 2.
    hit.distance = float(result.m_fraction) * distance;
    hit.normal = Normalised(FromBtVec(result.m_normal), -unitDir);
    // Callers slide and push along the normal, so it must face against the motion whichever way
    // the caster gave it.
    if (hit.normal.dot(unitDir) > 0)
        hit.normal = -hit.normal;
    hit.position = FromBtVec(result.m_hitPoint);
    return true;
}
} // namespace PxGeometryQuery
} // namespace physx
