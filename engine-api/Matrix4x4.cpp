/*
 * Implements the checked element access, comparison, hashing and text form of the matrix, and
 * registers it with the script runtime. Row, column and two-index access all reduce to a flat
 * index and end in the single-index get_Item or set_Item, where the range check sits. Inverse and
 * TRS hand the work to the engine through pointers to local copies. Equality and hashing both go
 * through GetColumn, which keeps them in step with each other.
 */
#include "engine-api/Matrix4x4.h"

#include "engine-api/ValueText.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Never returns, so the code after a range check runs only with an index in 0..15.
[[noreturn]] void BadIndex()
{
    script::RaiseCorlib("System", "IndexOutOfRangeException", "Invalid matrix index!");
}
} // namespace

float Matrix4x4::get_Item(int32_t index) const
{
    // Only the flat index is tested, not row and column apart: row 5, column 0 is flat 5 and reads
    // m11.
    if (index < 0 || index > 15)
        BadIndex();
    // Relies on the sixteen fields being declared column by column with nothing in between; index
    // 14 is m23. Reordering the fields would change the meaning of every index.
    return (&m00)[index];
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        BadIndex();
    (&m00)[index] = value;
}

Vector4 Matrix4x4::GetColumn(int32_t i) const
{
    // A base in range is 0, 4, 8 or 12, so only the first read can raise: i = 4 gives 16 and fails
    // there. The multiplication wraps, so i = 1073741824 gives base 0 and reads column 0.
    int32_t base = FlatIndex(0, i);
    Vector4 v;
    v.x = get_Item(base);
    v.y = get_Item(static_cast<int32_t>(static_cast<uint32_t>(base) + 1u));
    v.z = get_Item(static_cast<int32_t>(static_cast<uint32_t>(base) + 2u));
    v.w = get_Item(static_cast<int32_t>(static_cast<uint32_t>(base) + 3u));
    return v;
}

void Matrix4x4::SetRow(int32_t i, Vector4 v)
{
    // The order of the stores is visible when one raises. With i = 4 the first three land in m01,
    // m02 and m03, then flat 16 raises.
    set_Item(i, v.x);
    set_Item(FlatIndex(i, 1), v.y);
    set_Item(FlatIndex(i, 2), v.z);
    set_Item(FlatIndex(i, 3), v.w);
}

Matrix4x4 Matrix4x4::Inverse(Matrix4x4 m)
{
    // Starts as all zeros, and the engine fills it through the pointer. Since m is passed by
    // value, the engine works on a copy and the caller's matrix stays as it was.
    Matrix4x4 result{};
    s_INTERNAL_CALL_Inverse(&m, &result);
    return result;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    Matrix4x4 result{};
    // The three inputs are this call's own copies, so their addresses are valid for the call and
    // the caller's values cannot change.
    s_INTERNAL_CALL_TRS(&position, &rotation, &scale, &result);
    return result;
}

// Column by column with the 4-vector's exact equality.
bool Matrix4x4::Equals(const Matrix4x4& o) const
{
    // Stops at the first column that differs.
    for (int32_t c = 0; c < 4; ++c)
        if (!GetColumn(c).Equals(o.GetColumn(c)))
            return false;
    return true;
}

bool Matrix4x4::Equals(script::Object* other) const
{
    // The class must match exactly before the unboxed data is read as a matrix; null or another
    // boxed type is simply unequal.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Matrix4x4>())
        return false;
    return Equals(*static_cast<const Matrix4x4*>(script::Unbox(other)));
}

int32_t Matrix4x4::GetHashCode() const
{
    using vector_detail::Shl;
    // The shifts make the position of a column count. Column hashes 1, 1, 4 and 2 combine as 1 ^ 4
    // ^ 1 ^ 1 = 5. The hash must use nothing that Equals ignores, or equal matrices could hash
    // differently.
    return GetColumn(0).GetHashCode() ^ Shl(GetColumn(1).GetHashCode(), 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
           (GetColumn(3).GetHashCode() >> 1);
}

// Row by row, one row a line, five decimals.
script::String* Matrix4x4::ToString() const
{
    // Storage runs by column but the text runs by row, so the elements are reordered first:
    // values[3] is m03, which is flat 12 in memory. The array length must match the sixteen
    // placeholders.
    float values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            values[4 * r + c] = E(r, c);
    return engine_api::FormatFloats("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n"
                                    "{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                    "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                                    "{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                                    values, 16);
}

void RegisterMatrix4x4(script::ImageBuilder& image)
{
    using M = Matrix4x4;
    script::ClassBuilder b = image.ValueType<M>("ZazavEngine", "Matrix4x4");
    // Fields are listed in their memory order, column by column.
    b.Field(ZZ_MEMBER(M, m00))
        .Field(ZZ_MEMBER(M, m10))
        .Field(ZZ_MEMBER(M, m20))
        .Field(ZZ_MEMBER(M, m30))
        .Field(ZZ_MEMBER(M, m01))
        .Field(ZZ_MEMBER(M, m11))
        .Field(ZZ_MEMBER(M, m21))
        .Field(ZZ_MEMBER(M, m31))
        .Field(ZZ_MEMBER(M, m02))
        .Field(ZZ_MEMBER(M, m12))
        .Field(ZZ_MEMBER(M, m22))
        .Field(ZZ_MEMBER(M, m32))
        .Field(ZZ_MEMBER(M, m03))
        .Field(ZZ_MEMBER(M, m13))
        .Field(ZZ_MEMBER(M, m23))
        .Field(ZZ_MEMBER(M, m33));
    // Overloaded names need a cast to pick one member. Only the Equals that takes an object is
    // registered; the typed one serves C++ callers.
    b.Method(ZZ_MEMBER(M, get_identity))
        .Method("get_Item", static_cast<float (M::*)(int32_t) const>(&M::get_Item))
        .Method("set_Item", static_cast<void (M::*)(int32_t, float)>(&M::set_Item))
        .Method("get_Item", static_cast<float (M::*)(int32_t, int32_t) const>(&M::get_Item))
        .Method("set_Item", static_cast<void (M::*)(int32_t, int32_t, float)>(&M::set_Item))
        .Method(ZZ_MEMBER(M, GetColumn))
        .Method(ZZ_MEMBER(M, SetRow))
        .Method("op_Multiply", static_cast<M (*)(const M&, const M&)>(&M::op_Multiply))
        .Method("op_Multiply", static_cast<Vector4 (*)(const M&, Vector4)>(&M::op_Multiply))
        .Method(ZZ_MEMBER(M, MultiplyPoint))
        .Method(ZZ_MEMBER(M, MultiplyPointAffine))
        .Method(ZZ_MEMBER(M, MultiplyVector))
        .Method(ZZ_MEMBER(M, Inverse))
        .Method(ZZ_MEMBER(M, get_inverse))
        .Method(ZZ_MEMBER(M, TRS))
        .Method(ZZ_MEMBER(M, SetTRS))
        .Method("Equals", static_cast<bool (M::*)(script::Object*) const>(&M::Equals))
        .Method(ZZ_MEMBER(M, GetHashCode))
        .Method(ZZ_MEMBER(M, ToString));
}
} // namespace ZazavEngine
