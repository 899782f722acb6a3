/*
 * Describes axis-aligned boxes in two forms and declares the transforms, distance and overlap
 * tests on them. The corner form suits gathering points: it starts inverted, Encapsulate grows it,
 * and ToAABB turns it into the centre form once IsValid confirms that it holds something. The
 * constructor from AABB goes the other way through GetMin and GetMax.
 */
#pragma once

// Axis-aligned boxes: AABB by centre and half-size (serialized as
// "m_Center", "m_Extent"), MinMaxAABB by corners (empty: min +inf, max -inf).

#include <limits>

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
struct Quaternionf;

struct AABB
{
    Vector3f center;
    Vector3f extent;

    AABB() = default;
    constexpr AABB(const Vector3f& c, const Vector3f& e) : center(c), extent(e) {}

    Vector3f GetMin() const { return center - extent; }
    Vector3f GetMax() const { return center + extent; }
    // Corner k: +extent on x for bit 0, y for bit 1, z for bit 2.
    void GetVertices(Vector3f out[8]) const;
    bool IsZero() const { return extent == Vector3f(0, 0, 0) && center == Vector3f(0, 0, 0); }

    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }

    static const AABB zero;
};

struct MinMaxAABB
{
    Vector3f min;
    Vector3f max;

    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& inMin, const Vector3f& inMax) : min(inMin), max(inMax) {}
    explicit MinMaxAABB(const AABB& box) : min(box.GetMin()), max(box.GetMax()) {}

    void Init()
    {
        // Inverted infinities are neutral for Min and Max, so the first encapsulated point becomes
        // both corners without a special case.
        const float inf = std::numeric_limits<float>::infinity();
        min = Vector3f(inf, inf, inf);
        max = Vector3f(-inf, -inf, -inf);
    }
    void Encapsulate(const Vector3f& p)
    {
        min = Min(min, p);
        max = Max(max, p);
    }
    // A box around a single point is valid because equal corners pass; a NaN corner fails its
    // comparison.
    bool IsValid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
    // Corners 0 and 4 on an axis give centre 2 and half-size 2. Check IsValid first: on an empty
    // box the opposite infinities add up to a NaN centre.
    AABB ToAABB() const { return AABB((min + max) * 0.5f, (max - min) * 0.5f); }
};

AABB TransformAABB(const AABB& box, const Matrix4x4f& m);
AABB TransformAABBSlow(const AABB& box, const Matrix4x4f& m);
MinMaxAABB TransformMinMaxAABBSlow(const MinMaxAABB& box, const Matrix4x4f& m);
AABB TransformAABBTR(const AABB& box, const Vector3f& position, const Quaternionf& rotation);
AABB InverseTransformAABBTR(const AABB& box, const Vector3f& position, const Quaternionf& rotation);

float SqrDistancePointAABB(const Vector3f& p, const AABB& box);
bool IntersectAABBAABB(const AABB& a, const AABB& b);          // strict
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b); // touching counts
bool IsAABBContainedInAABB(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// Out untouched when the boxes do not intersect.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB* out);
