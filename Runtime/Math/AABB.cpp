/*
 * Moves axis-aligned boxes between spaces and tests them for distance, overlap and containment.
 * Boxes come either as centre and half-size or as minimum and maximum corners. A rotated box is
 * refitted to the axes, so it encloses the original and can grow.
 */
#include "Runtime/Math/AABB.h"

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

const AABB AABB::zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Bits 0, 1 and 2 of the index pick the positive side in x, y and z: corner 5 is +x, -y, +z.
void AABB::GetVertices(Vector3f out[8]) const
{
    for (int k = 0; k < 8; ++k)
        out[k] = Vector3f(center.x + ((k & 1) ? extent.x : -extent.x), center.y + ((k & 2) ? extent.y : -extent.y),
                          center.z + ((k & 4) ? extent.z : -extent.z));
}

AABB TransformAABB(const AABB& box, const Matrix4x4f& m)
{
    AABB r;
    r.center = m.MultiplyPoint3(box.center);
    // Absolute values add up the largest reach along each axis without visiting corners. A quarter
    // turn about z takes half-sizes (1, 2, 3) to (2, 1, 3). Translation moves only the centre.
    for (int row = 0; row < 3; ++row)
        r.extent[row] = std::fabs(m.Get(row, 0)) * box.extent.x + std::fabs(m.Get(row, 1)) * box.extent.y +
                        std::fabs(m.Get(row, 2)) * box.extent.z;
    return r;
}

AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m)
{
    Vector3f corners[8];
    box.GetVertices(corners);
    MinMaxAABB result;
    for (const Vector3f& c : corners)
        result.Encapsulate(m.MultiplyPoint3(c));
    return result.ToAABB();
}

MinMaxAABB TransformMinMaxAABBSlow(const MinMaxAABB& box, const Matrix4x4f& m)
{
    MinMaxAABB result;
    for (int k = 0; k < 8; ++k)
    {
        Vector3f c((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 4) ? box.max.z : box.min.z);
        result.Encapsulate(m.MultiplyPoint3(c));
    }
    return result;
}

static AABB RotateBox(const Matrix3x3f& r, const Vector3f& center, const Vector3f& extent)
{
    AABB out;
    out.center = r.MultiplyVector3(center);
    for (int row = 0; row < 3; ++row)
        out.extent[row] = std::fabs(r.Get(row, 0)) * extent.x + std::fabs(r.Get(row, 1)) * extent.y +
                          std::fabs(r.Get(row, 2)) * extent.z;
    return out;
}

AABB TransformAABBTR(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    AABB out = RotateBox(r, box.center, box.extent);
    out.center += position;
    return out;
}

AABB InverseTransformAABBTR(const AABB& box, const Vector3f& position, const Quaternionf& rotation)
{
    Matrix3x3f r;
    // The conjugate undoes a rotation only for a unit quaternion. The position must come off
    // before rotating, the reverse of TransformAABBTR.
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    return RotateBox(r, box.center - position, box.extent);
}

// Axes on which the point lies within the box add nothing, so inside gives 0. For a box of
// half-size 1 at the origin, point (4, 5, 0) gives 9 + 16 = 25.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float lo = box.center[i] - box.extent[i], hi = box.center[i] + box.extent[i];
        if (p[i] < lo)
            sum += (lo - p[i]) * (lo - p[i]);
        else if (p[i] > hi)
            sum += (p[i] - hi) * (p[i] - hi);
    }
    return sum;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // Boxes that merely touch do not intersect here. The negated comparison also rejects NaN.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.center[i] - b.center[i]) < a.extent[i] + b.extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.center[i] - b.center[i]) <= a.extent[i] + b.extent[i]))
            return false;
    return true;
}

// Asks whether a lies inside b; shared faces count, so a box contains itself.
bool IsAABBContainedInAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(a.center[i] - a.extent[i] >= b.center[i] - b.extent[i] &&
              a.center[i] + a.extent[i] <= b.center[i] + b.extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || a.max[i] < b.min[i])
            return false;
    return true;
}

// Leaves out untouched when the boxes are apart. Touching boxes succeed with zero thickness: x
// ranges 0 to 2 and 2 to 5 give 2 to 2.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out->min = Max(a.min, b.min);
    out->max = Min(a.max, b.max);
    return true;
}
