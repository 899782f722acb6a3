// Bounds and BoneWeight: growing, exact equality with any object, text form
// and registration.

#include "engine-api/Bounds.h"


#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// a is the corner: a NaN in b wins.
inline float MinOf(float a, float b) { return a < b ? a : b; }
// As in MinOf, a comparison with NaN is false and picks b. MaxOf(3, NaN) is therefore NaN, while
// MaxOf(NaN, 3) is 3: a NaN point spoils the box, but a NaN corner is replaced by the point.
inline float MaxOf(float a, float b) { return a > b ? a : b; }

} // namespace

// Works on corners and converts back to centre and half size through SetCorners. On x, centre 0
// and extent 1 with a point at 3 give corners -1 and 3, so extent 2 and centre 1.
void Bounds::GrowToInclude(Vector3 point)
{
    // Both corners are read before SetCorners overwrites the fields they are derived from.
    const Vector3 lo = get_min(), hi = get_max();
    SetCorners(Vector3{MinOf(lo.x, point.x), MinOf(lo.y, point.y), MinOf(lo.z, point.z)},
               Vector3{MaxOf(hi.x, point.x), MaxOf(hi.y, point.y), MaxOf(hi.z, point.z)});
}

void Bounds::GrowToInclude(const Bounds& other)
{
    // Without the copy, the first call could change the second corner. With this as other, centre
    // 0 and extent -1, it would leave centre 1 and extent 0, and the second corner would be 1
    // instead of -1.
    const Bounds copy = other; // other may be this
    GrowToInclude(copy.center - copy.extents);
    GrowToInclude(copy.center + copy.extents);
}

bool Bounds::Equals(script::Object* other) const
{
    // The exact class is required before unboxing, because the static_cast that follows checks
    // nothing.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Bounds>())
        return false;
    const Bounds& o = *static_cast<const Bounds*>(script::Unbox(other));
    // Goes through Vector3::Equals, while op_Equality uses Vector3::op_Equality, so a change to
    // one comparison does not reach the other.
    return center.Equals(o.center) && extents.Equals(o.extents);
}

script::String* Bounds::ToString() const
{
    // Each vector boxed, so that it writes its own text form.
    auto args = script::ArrayOf<script::Object*>::New(2);
    args[0] = script::Box(script::ClassOf<Vector3>(), &center);
    args[1] = script::Box(script::ClassOf<Vector3>(), &extents);
    // The placeholders index args, so centre must stay at 0 and extents at 1.
    return ZazavString::Format("Center: {0}, Extents: {1}", args);
}

bool BoneWeight::Equals(script::Object* other) const
{
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<BoneWeight>())
        return false;
    const BoneWeight& o = *static_cast<const BoneWeight*>(script::Unbox(other));
    // Compared slot by slot: the same bones and weights in a different order count as unequal.
    if (bone0Index != o.bone0Index || bone1Index != o.bone1Index || bone2Index != o.bone2Index ||
        bone3Index != o.bone3Index)
        return false;
    const Vector4 mine{bone0Weight, bone1Weight, bone2Weight, bone3Weight};
    const Vector4 theirs{o.bone0Weight, o.bone1Weight, o.bone2Weight, o.bone3Weight};
    // The Equals of Vector4 used here takes an object, so one side is boxed; the other stays a
    // plain local.
    return mine.Equals(script::Box(script::ClassOf<Vector4>(), &theirs));
}

// GrowToInclude is overloaded, so the casts pick which of the two member functions each entry
// means.
void RegisterBounds(script::ImageBuilder& image)
{
    using B = Bounds;
    image.ValueType<B>("ZazavEngine", "Bounds")
        .Field(ZZ_MEMBER(B, center))
        .Field(ZZ_MEMBER(B, extents))
        .Method(".ctor", &B::New)
        .Method(ZZ_MEMBER(B, get_center))
        .Method(ZZ_MEMBER(B, set_center))
        .Method(ZZ_MEMBER(B, get_extents))
        .Method(ZZ_MEMBER(B, set_extents))
        .Method(ZZ_MEMBER(B, get_size))
        .Method(ZZ_MEMBER(B, set_size))
        .Method(ZZ_MEMBER(B, get_min))
        .Method(ZZ_MEMBER(B, set_min))
        .Method(ZZ_MEMBER(B, get_max))
        .Method(ZZ_MEMBER(B, set_max))
        .Method(ZZ_MEMBER(B, SetCorners))
        .Method("GrowToInclude", static_cast<void (B::*)(Vector3)>(&B::GrowToInclude))
        .Method("GrowToInclude", static_cast<void (B::*)(const Bounds&)>(&B::GrowToInclude))
        .Method(ZZ_MEMBER(B, op_Equality))
        .Method(ZZ_MEMBER(B, op_Inequality))
        .Method(ZZ_MEMBER(B, Equals))
        .Method(ZZ_MEMBER(B, GetHashCode))
        .Method(ZZ_MEMBER(B, ToString));
}

void RegisterBoneWeight(script::ImageBuilder& image)
{
    using W = BoneWeight;
    image.ValueType<W>("ZazavEngine", "BoneWeight")
        .Field(ZZ_MEMBER(W, bone0Weight))
        .Field(ZZ_MEMBER(W, bone1Weight))
        .Field(ZZ_MEMBER(W, bone2Weight))
        .Field(ZZ_MEMBER(W, bone3Weight))
        .Field(ZZ_MEMBER(W, bone0Index))
        .Field(ZZ_MEMBER(W, bone1Index))
        .Field(ZZ_MEMBER(W, bone2Index))
        .Field(ZZ_MEMBER(W, bone3Index))
        .Method(ZZ_MEMBER(W, get_bone0Weight))
        .Method(ZZ_MEMBER(W, get_bone1Weight))
        .Method(ZZ_MEMBER(W, get_bone2Weight))
        .Method(ZZ_MEMBER(W, get_bone3Weight))
        .Method(ZZ_MEMBER(W, get_bone0Index))
        .Method(ZZ_MEMBER(W, get_bone1Index))
        .Method(ZZ_MEMBER(W, get_bone2Index))
        .Method(ZZ_MEMBER(W, get_bone3Index))
        .Method(ZZ_MEMBER(W, Equals))
        .Method(ZZ_MEMBER(W, GetHashCode));
}
} // namespace ZazavEngine
