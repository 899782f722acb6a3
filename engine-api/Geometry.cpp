// Rect, Plane, Ray and the hit records: text forms, exact equality with any
// object, marshalling and registration.

#include "engine-api/Marshalling.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/RaycastHit.h"
#include "engine-api/Rect.h"
#include "engine-api/ValueText.h"
#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// Equality for a boxed value. The null test stands first so that the class is read only from a
// real object, and the class must be exactly Rect: a boxed value of another type is unequal even
// if it holds the same four floats.
bool Rect::Equals(script::Object* other) const
{
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Rect>())
        return false;
    // Unboxing is valid only because the class was matched above; the comparison itself is left to
    // the overload taking a Rect.
    return Equals(*static_cast<const Rect*>(script::Unbox(other)));
}

// "(x:0.00, y:0.00, width:0.00, height:0.00)"
script::String* Rect::ToString() const
{
    // The array order must follow the placeholders {0} to {3}, and the 4 passed below must equal
    // its length. The last two are the width and height, not the far edges: values 1, 2, 3.5 and 4
    // give "(x:1.00, y:2.00, width:3.50, height:4.00)".
    const float values[] = {m_XMin, m_YMin, m_Width, m_Height};
    return engine_api::FormatFloats("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", values, 4);
}

// "Origin: (0.0, 0.0, 0.0), Dir: (0.0, 0.0, 1.0)"
script::String* Ray::ToString() const
{
    // The two vectors are turned into text first, so their own ToString decides the number of
    // decimals and the format string needs only {0} and {1}.
    auto args = script::ArrayOf<script::Object*>::New(2);
    args[0] = m_Origin.ToString();
    args[1] = m_Direction.ToString();
    return ZazavEngine::ZazavString::Format("Origin: {0}, Dir: {1}", args);
}

// Conversion is refused because m_Collider holds a reference to a script object. Both parameters
// are unnamed since neither is read or written; the error names the field and the type.
void RaycastHit_ToNative(const RaycastHit&, RaycastHitNative&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Collider", "RaycastHit");
}
// The way back is refused for the same reason as the way out.
void RaycastHit_FromNative(const RaycastHitNative&, RaycastHit&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Collider", "RaycastHit");
}
// Has nothing to release, because the conversions above raise instead of filling a native record.
void RaycastHit_Cleanup(RaycastHitNative&) {}
// The 2D record carries a collider reference too, so it follows the same pattern with its own type
// name in the error.
void RaycastHit2D_ToNative(const RaycastHit2D&, RaycastHit2DNative&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Collider", "RaycastHit2D");
}
void RaycastHit2D_FromNative(const RaycastHit2DNative&, RaycastHit2D&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Collider", "RaycastHit2D");
}
// Empty for the same reason as the 3D cleanup.
void RaycastHit2D_Cleanup(RaycastHit2DNative&) {}

void RegisterRect(script::ImageBuilder& image)
{
    using R = Rect;
    // Describes the struct to the script runtime. The three constructors share the name ".ctor"
    // and differ by signature: casts select the first two New overloads, while the copying one is
    // wrapped in a lambda whose leading + turns it into a plain function pointer. Properties given
    // one accessor, such as position and center, can be read but not set from here. Overloads of
    // Contains, Overlaps and Equals need the casts, because the bare name would be ambiguous.
    image.ValueType<R>("ZazavEngine", "Rect")
        .Field("m_XMin", &R::m_XMin, script::kFieldPrivate)
        .Field("m_YMin", &R::m_YMin, script::kFieldPrivate)
        .Field("m_Width", &R::m_Width, script::kFieldPrivate)
        .Field("m_Height", &R::m_Height, script::kFieldPrivate)
        .Method(".ctor", static_cast<R (*)(float, float, float, float)>(&R::New))
        .Method(".ctor", static_cast<R (*)(Vector2, Vector2)>(&R::New))
        .Method(
            ".ctor", +[](R source) { return R::New(source); })
        .Method(ZZ_MEMBER(R, MinMaxRect))
        .Property("x", &R::get_x, &R::set_x)
        .Property("y", &R::get_y, &R::set_y)
        .Property("xMin", &R::get_xMin, &R::set_xMin)
        .Property("yMin", &R::get_yMin, &R::set_yMin)
        .Property("xMax", &R::get_xMax, &R::set_xMax)
        .Property("yMax", &R::get_yMax, &R::set_yMax)
        .Property("width", &R::get_width, &R::set_width)
        .Property("height", &R::get_height, &R::set_height)
        .Property("position", &R::get_position)
        .Property("min", &R::get_min)
        .Property("max", &R::get_max)
        .Property("size", &R::get_size)
        .Property("center", &R::get_center)
        .Method("Contains", static_cast<bool (R::*)(Vector2) const>(&R::Contains))
        .Method("Contains", static_cast<bool (R::*)(Vector3) const>(&R::Contains))
        .Method("Overlaps", static_cast<bool (R::*)(const R&) const>(&R::Overlaps))
        .Method("Overlaps", static_cast<bool (R::*)(const R&, bool) const>(&R::Overlaps))
        .Method(ZZ_MEMBER(R, OrderMinMax))
        .Method(ZZ_MEMBER(R, op_Equality))
        .Method(ZZ_MEMBER(R, op_Inequality))
        .Method("Equals", static_cast<bool (R::*)(script::Object*) const>(&R::Equals))
        .Method(ZZ_MEMBER(R, GetHashCode))
        .Method(ZZ_MEMBER(R, ToString));
}

void RegisterRay(script::ImageBuilder& image)
{
    // New has no cast here, unlike in Rect, so adding a second overload would make this line
    // ambiguous. Both properties are read-only.
    image.ValueType<Ray>("ZazavEngine", "Ray")
        .Field("m_Origin", &Ray::m_Origin, script::kFieldPrivate)
        .Field("m_Direction", &Ray::m_Direction, script::kFieldPrivate)
        .Method(".ctor", &Ray::New)
        .Property("origin", &Ray::get_origin)
        .Property("direction", &Ray::get_direction)
        .Method(ZZ_MEMBER(Ray, GetPoint))
        .Method(ZZ_MEMBER(Ray, ToString));
}

void RegisterPlane(script::ImageBuilder& image)
{
    using P = Plane;
    // Registers two ways to build a plane, told apart by taking two or three vectors; the casts
    // choose between them.
    image.ValueType<P>("ZazavEngine", "Plane")
        .Field("m_Normal", &P::m_Normal, script::kFieldPrivate)
        .Field("m_Distance", &P::m_Distance, script::kFieldPrivate)
        .Method(".ctor", static_cast<P (*)(Vector3, Vector3)>(&P::New))
        .Method(".ctor", static_cast<P (*)(Vector3, Vector3, Vector3)>(&P::New))
        .Property("normal", &P::get_normal)
        .Property("distance", &P::get_distance)
        .Method(ZZ_MEMBER(P, GetDistanceToPoint))
        .Method(ZZ_MEMBER(P, Raycast));
}

void RegisterRaycastHit(script::ImageBuilder& image)
{
    using H = RaycastHit;
    // m_FaceID and m_UV are described as fields without a property of their own, so scripts see
    // the point, normal, distance and collider through accessors.
    image.ValueType<H>("ZazavEngine", "RaycastHit")
        .Field("m_Point", &H::m_Point, script::kFieldPrivate)
        .Field("m_Normal", &H::m_Normal, script::kFieldPrivate)
        .Field("m_FaceID", &H::m_FaceID, script::kFieldPrivate)
        .Field("m_Distance", &H::m_Distance, script::kFieldPrivate)
        .Field("m_UV", &H::m_UV, script::kFieldPrivate)
        .Field("m_Collider", &H::m_Collider, script::kFieldPrivate)
        .Property("point", &H::get_point)
        .Property("normal", &H::get_normal)
        .Property("distance", &H::get_distance)
        .Property("collider", &H::get_collider);
}

void RegisterRaycastHit2D(script::ImageBuilder& image)
{
    using H = RaycastHit2D;
    // Here the exposed accessors include fraction, while m_Centroid and m_Distance are described
    // as private fields only.
    image.ValueType<H>("ZazavEngine", "RaycastHit2D")
        .Field("m_Centroid", &H::m_Centroid, script::kFieldPrivate)
        .Field("m_Point", &H::m_Point, script::kFieldPrivate)
        .Field("m_Normal", &H::m_Normal, script::kFieldPrivate)
        .Field("m_Distance", &H::m_Distance, script::kFieldPrivate)
        .Field("m_Fraction", &H::m_Fraction, script::kFieldPrivate)
        .Field("m_Collider", &H::m_Collider, script::kFieldPrivate)
        .Property("point", &H::get_point)
        .Property("normal", &H::get_normal)
        .Property("fraction", &H::get_fraction)
        .Property("collider", &H::get_collider);
}
} // namespace ZazavEngine
