#pragma once

// ZazavEngine.Bounds (an axis-aligned box as centre and half size) and
// ZazavEngine.BoneWeight (the skinning weights of one vertex). The engine
// reads and writes both layouts as they stand.

#include "engine-api/Vector4.h"

namespace ZazavEngine
{
struct Bounds
{
    Vector3 center;
    Vector3 extents;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static Bounds New(Vector3 center, Vector3 size) { return Bounds{center, size * 0.5f}; }

    Vector3 get_center() const { return center; }
    void set_center(Vector3 value) { center = value; }
    Vector3 get_extents() const { return extents; }
    void set_extents(Vector3 value) { extents = value; }
    Vector3 get_size() const { return extents * 2.0f; }
    void set_size(Vector3 value) { extents = value * 0.5f; }
    Vector3 get_min() const { return center - extents; }
    Vector3 get_max() const { return center + extents; }
    void set_min(Vector3 value) { SetCorners(value, get_max()); }
    void set_max(Vector3 value) { SetCorners(get_min(), value); }
    // Corners are taken as given: a minimum past the maximum gives negative extents.
    void SetCorners(Vector3 min, Vector3 max)
    {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    void GrowToInclude(Vector3 point);
    void GrowToInclude(const Bounds& other);

    static bool op_Equality(const Bounds& a, const Bounds& b)
    {
        return Vector3::op_Equality(a.center, b.center) && Vector3::op_Equality(a.extents, b.extents);
    }
    static bool op_Inequality(const Bounds& a, const Bounds& b) { return !op_Equality(a, b); }
    bool Equals(script::Object* other) const;
    int32_t GetHashCode() const
    {
        return center.GetHashCode() ^ vector_detail::Shl(extents.GetHashCode(), 2);
    }
    script::String* ToString() const;
};

struct BoneWeight
{
    float bone0Weight, bone1Weight, bone2Weight, bone3Weight;
    int32_t bone0Index, bone1Index, bone2Index, bone3Index;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    float get_bone0Weight() const { return bone0Weight; }
    float get_bone1Weight() const { return bone1Weight; }
    float get_bone2Weight() const { return bone2Weight; }
    float get_bone3Weight() const { return bone3Weight; }
    int32_t get_bone0Index() const { return bone0Index; }
    int32_t get_bone1Index() const { return bone1Index; }
    int32_t get_bone2Index() const { return bone2Index; }
    int32_t get_bone3Index() const { return bone3Index; }

    bool Equals(script::Object* other) const;
    int32_t GetHashCode() const
    {
        using vector_detail::Bits;
        using vector_detail::Shl;
        return bone0Index ^ Shl(bone1Index, 2) ^ (bone2Index >> 2) ^ (bone3Index >> 1) ^
               Shl(Bits(bone0Weight), 5) ^ Shl(Bits(bone1Weight), 4) ^ (Bits(bone2Weight) >> 4) ^ (Bits(bone3Weight) >> 3);
    }
};

// The boxed entry point of a member for C++ callers: unboxes and forwards to
// the same member (the runtime's own serves every registered member).
template <class V, auto Member, class... A> auto OnBoxed(script::Object* boxed, A... args)
{
    V* self = static_cast<V*>(script::Unbox(boxed));
    return (self->*Member)(args...);
}

void RegisterBounds(script::ImageBuilder& image);
void RegisterBoneWeight(script::ImageBuilder& image);
} // namespace ZazavEngine
