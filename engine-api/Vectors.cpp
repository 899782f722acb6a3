// The vector types' out-of-line members: indexers, exact equality with any
// object, text forms, the two engine calls of Vector3, and registration.

#include <cmath>

#include "engine-api/ValueText.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Being noreturn, it lets the indexers end in a default case with no return value after it.
[[noreturn]] void BadIndex(const char* message)
{
    script::RaiseCorlib("System", "IndexOutOfRangeException", message);
}

template <class V> bool EqualsBoxed(const V& self, script::Object* other)
{
    // The class must be exactly V, and it is checked before Unbox because the cast below reads the
    // payload as a V. A boxed Vector2 therefore never equals a Vector3, even one with z = 0.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<V>())
        return false;
    // The dereferenced argument picks the typed overload of Equals, the exact component
    // comparison; passing the object itself would lead back here.
    return self.Equals(*static_cast<const V*>(script::Unbox(other)));
}
} // namespace

// --- Vector2 -----------------------------------------------------------------

float Vector2::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0:
        return x;
    case 1:
        return y;
    default:
        // Negative indexes arrive here too, since the switch tests for exact values.
        BadIndex("Invalid Vector2 index!");
    }
}

void Vector2::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0:
        x = value;
        break;
    case 1:
        y = value;
        break;
    default:
        // Nothing has been written at this point, so a bad index leaves the vector as it was.
        BadIndex("Invalid Vector2 index!");
    }
}

bool Vector2::Equals(script::Object* other) const
{
    return EqualsBoxed(*this, other);
}
script::String* Vector2::ToString() const
{
    // Two floats are read from &x, that is x and then y: (1, 2.5) becomes (1.0, 2.5).
    return engine_api::FormatFloatList(&x, 2);
}
script::String* Vector2::ToString(script::String* format) const
{
    // The format applies to each component separately, and the brackets and comma stay: with F2,
    // (1, 2.5) becomes (1.00, 2.50).
    return engine_api::FormatFloatList(&x, 2, format);
}

// --- Vector3 -----------------------------------------------------------------

float Vector3::Angle(Vector3 from, Vector3 to)
{
    // Rounding can push the dot product of two unit vectors a little past 1 or -1, where acos
    // returns NaN, hence the clamp. A vector too short to normalise becomes zero, so the dot
    // product is 0 and the angle comes out at about 90.
    float d = MathUtil::ClampFloat(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f);
    // acos gives radians from 0 to pi, so the result carries no direction: perpendicular vectors
    // give 1.5707964 * 57.29578, about 90, and opposite ones about 180.
    return std::acos(d) * 57.29578f;
}

float Vector3::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    default:
        BadIndex("Invalid Vector3 index!");
    }
}

void Vector3::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0:
        x = value;
        break;
    case 1:
        y = value;
        break;
    case 2:
        z = value;
        break;
    default:
        BadIndex("Invalid Vector3 index!");
    }
}

// t goes to the engine as given: the binding clamps it.
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    // The slot takes non-const pointers, so it gets the addresses of locals; whatever the engine
    // writes through them, the caller's vectors keep their values.
    Vector3 from = a;
    Vector3 to = b;
    // Zeroed so that the function returns a defined value even if the call writes nothing.
    Vector3 result{};
    s_INTERNAL_CALL_Slerp(&from, &to, t, &result);
    return result;
}

void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal)
{
    // This is the public entry for scripts, while the function it calls is registered as private.
    // All three arguments are references, so changes reach the caller's variables.
    Internal_OrthoNormalize3(normal, tangent, binormal);
}

void Vector3::Internal_OrthoNormalize3(Vector3& normal, Vector3& tangent, Vector3& binormal)
{
    // Unlike in Slerp, no copies are made: the engine gets the addresses of the caller's own
    // vectors.
    s_INTERNAL_CALL_Internal_OrthoNormalize3(&normal, &tangent, &binormal);
}

bool Vector3::Equals(script::Object* other) const
{
    // The operators' tolerance plays no part in this comparison.
    return EqualsBoxed(*this, other);
}
script::String* Vector3::ToString() const
{
    // One decimal hides small differences: components of 0.01 and 0.02 both print as 0.0, so
    // vectors that print alike may still be unequal.
    return engine_api::FormatFloatList(&x, 3);
}
script::String* Vector3::ToString(script::String* format) const
{
    return engine_api::FormatFloatList(&x, 3, format);
}

// --- Vector4 -----------------------------------------------------------------

float Vector4::get_Item(int32_t index) const
{
    switch (index)
    {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    case 3:
        return w;
    default:
        BadIndex("Invalid Vector4 index!");
    }
}

void Vector4::set_Item(int32_t index, float value)
{
    switch (index)
    {
    case 0:
        x = value;
        break;
    case 1:
        y = value;
        break;
    case 2:
        z = value;
        break;
    case 3:
        w = value;
        break;
    default:
        // Only 0 to 3 are valid; as in the shorter vectors, the write is skipped when the index is
        // refused.
        BadIndex("Invalid Vector4 index!");
    }
}

bool Vector4::Equals(script::Object* other) const
{
    return EqualsBoxed(*this, other);
}
script::String* Vector4::ToString() const
{
    // The count of 4 takes in w, the last field. Vector4 has no overload that accepts a format.
    return engine_api::FormatFloatList(&x, 4);
}

// --- Registration ------------------------------------------------------------

void RegisterVector2(script::ImageBuilder& image)
{
    using V = Vector2;
    // The constructor row is a function that returns the new value; the unary plus turns the
    // lambda into a plain function pointer. Overloaded names are cast to one exact signature,
    // because the bare name would be ambiguous. The typed Equals has no row, so scripts reach it
    // through the object overload.
    image.ValueType<V>("ZazavEngine", "Vector2")
        .Field(ZZ_MEMBER(V, x))
        .Field(ZZ_MEMBER(V, y))
        .Method(
            ".ctor", +[](float x, float y) { return V::New(x, y); })
        .Method(ZZ_MEMBER(V, get_zero))
        .Method(ZZ_MEMBER(V, get_one))
        .Method(ZZ_MEMBER(V, get_up))
        .Method(ZZ_MEMBER(V, get_right))
        .Method(ZZ_MEMBER(V, op_Addition))
        .Method(ZZ_MEMBER(V, op_Subtraction))
        .Method(ZZ_MEMBER(V, op_UnaryNegation))
        .Method("op_Multiply", static_cast<V (*)(V, float)>(&V::op_Multiply))
        .Method("op_Multiply", static_cast<V (*)(float, V)>(&V::op_Multiply))
        .Method(ZZ_MEMBER(V, op_Division))
        .Method(ZZ_MEMBER(V, op_Equality))
        .Method(ZZ_MEMBER(V, op_Inequality))
        .Method(ZZ_MEMBER(V, Dot))
        .Method(ZZ_MEMBER(V, Scale))
        .Method(ZZ_MEMBER(V, Lerp))
        .Method(ZZ_MEMBER(V, get_magnitude))
        .Method(ZZ_MEMBER(V, get_sqrMagnitude))
        .Method(ZZ_MEMBER(V, Normalize))
        .Method(ZZ_MEMBER(V, get_Item))
        .Method(ZZ_MEMBER(V, set_Item))
        .Method(ZZ_MEMBER(V, FromVector3))
        .Method(ZZ_MEMBER(V, ToVector3))
        .Method("Equals", static_cast<bool (V::*)(script::Object*) const>(&V::Equals))
        .Method(ZZ_MEMBER(V, GetHashCode))
        .Method("ToString", static_cast<script::String* (V::*)() const>(&V::ToString))
        .Method("ToString", static_cast<script::String* (V::*)(script::String*) const>(&V::ToString));
}

void RegisterVector3(script::ImageBuilder& image)
{
    using V = Vector3;
    // Scale and Normalize have two rows each, a static one that returns a new vector and a member
    // one that changes the vector itself; the casts tell them apart. Slerp and OrthoNormalize are
    // bound to the C++ wrappers, not to the engine slots.
    image.ValueType<V>("ZazavEngine", "Vector3")
        .Field(ZZ_MEMBER(V, x))
        .Field(ZZ_MEMBER(V, y))
        .Field(ZZ_MEMBER(V, z))
        .Method(".ctor", static_cast<V (*)(float, float, float)>(&V::New))
        .Method(".ctor", static_cast<V (*)(float, float)>(&V::New))
        .Method(ZZ_MEMBER(V, Set))
        .Method(ZZ_MEMBER(V, get_zero))
        .Method(ZZ_MEMBER(V, get_one))
        .Method(ZZ_MEMBER(V, get_forward))
        .Method(ZZ_MEMBER(V, get_back))
        .Method(ZZ_MEMBER(V, get_up))
        .Method(ZZ_MEMBER(V, get_down))
        .Method(ZZ_MEMBER(V, get_left))
        .Method(ZZ_MEMBER(V, get_right))
        .Method(ZZ_MEMBER(V, op_Addition))
        .Method(ZZ_MEMBER(V, op_Subtraction))
        .Method(ZZ_MEMBER(V, op_UnaryNegation))
        .Method("op_Multiply", static_cast<V (*)(V, float)>(&V::op_Multiply))
        .Method("op_Multiply", static_cast<V (*)(float, V)>(&V::op_Multiply))
        .Method(ZZ_MEMBER(V, op_Division))
        .Method(ZZ_MEMBER(V, op_Equality))
        .Method(ZZ_MEMBER(V, op_Inequality))
        .Method(ZZ_MEMBER(V, Dot))
        .Method(ZZ_MEMBER(V, Cross))
        .Method("Scale", static_cast<V (*)(V, V)>(&V::Scale))
        .Method("Scale", static_cast<void (V::*)(V)>(&V::Scale))
        .Method(ZZ_MEMBER(V, Min))
        .Method(ZZ_MEMBER(V, Max))
        .Method(ZZ_MEMBER(V, Lerp))
        .Method(ZZ_MEMBER(V, Magnitude))
        .Method(ZZ_MEMBER(V, get_magnitude))
        .Method(ZZ_MEMBER(V, SqrMagnitude))
        .Method(ZZ_MEMBER(V, get_sqrMagnitude))
        .Method(ZZ_MEMBER(V, Distance))
        .Method("Normalize", static_cast<V (*)(V)>(&V::Normalize))
        .Method("Normalize", static_cast<void (V::*)()>(&V::Normalize))
        .Method(ZZ_MEMBER(V, get_normalized))
        .Method(ZZ_MEMBER(V, Angle))
        .Method(ZZ_MEMBER(V, get_Item))
        .Method(ZZ_MEMBER(V, set_Item))
        .Method(ZZ_MEMBER(V, Slerp))
        .Method(ZZ_MEMBER(V, OrthoNormalize))
        .Method(ZZ_MEMBER(V, Internal_OrthoNormalize3), script::kMethodPrivate | script::kMethodHideBySig)
        .Method("Equals", static_cast<bool (V::*)(script::Object*) const>(&V::Equals))
        .Method(ZZ_MEMBER(V, GetHashCode))
        .Method("ToString", static_cast<script::String* (V::*)() const>(&V::ToString))
        .Method("ToString", static_cast<script::String* (V::*)(script::String*) const>(&V::ToString));
}

void RegisterVector4(script::ImageBuilder& image)
{
    using V = Vector4;
    // Both constructors are New overloads, and the two-argument one leaves z and w at 0.
    // op_Multiply and ToString need no cast here, since Vector4 declares just one of each.
    image.ValueType<V>("ZazavEngine", "Vector4")
        .Field(ZZ_MEMBER(V, x))
        .Field(ZZ_MEMBER(V, y))
        .Field(ZZ_MEMBER(V, z))
        .Field(ZZ_MEMBER(V, w))
        .Method(".ctor", static_cast<V (*)(float, float, float, float)>(&V::New))
        .Method(".ctor", static_cast<V (*)(float, float)>(&V::New))
        .Method(ZZ_MEMBER(V, Set))
        .Method(ZZ_MEMBER(V, get_zero))
        .Method(ZZ_MEMBER(V, op_Subtraction))
        .Method(ZZ_MEMBER(V, op_Multiply))
        .Method(ZZ_MEMBER(V, op_Division))
        .Method(ZZ_MEMBER(V, op_Equality))
        .Method(ZZ_MEMBER(V, op_Inequality))
        .Method(ZZ_MEMBER(V, Dot))
        .Method(ZZ_MEMBER(V, SqrMagnitude))
        .Method(ZZ_MEMBER(V, get_sqrMagnitude))
        .Method(ZZ_MEMBER(V, get_Item))
        .Method(ZZ_MEMBER(V, set_Item))
        .Method(ZZ_MEMBER(V, FromVector3))
        .Method(ZZ_MEMBER(V, ToVector3))
        .Method(ZZ_MEMBER(V, FromVector2))
        .Method(ZZ_MEMBER(V, ToVector2))
        .Method("Equals", static_cast<bool (V::*)(script::Object*) const>(&V::Equals))
        .Method(ZZ_MEMBER(V, GetHashCode))
        .Method(ZZ_MEMBER(V, ToString));
}
} // namespace ZazavEngine
