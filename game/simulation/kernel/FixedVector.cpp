/*
 * Turns fixed-point vectors into text, binary and rotated forms, and builds the 3x3 matrices used
 * for rotation. FixedMath::AxisAngle fills a matrix through FromAxisAngle, and RotateTowards
 * applies it to a unit vector before restoring a length. Matrix storage order matters throughout:
 * Transform reads the nine entries by column, TransformByMatrix by row. Functions here keep no
 * state between calls.
 */
#include "game/simulation/kernel/FixedVector.h"

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

Text FixedVector2::ToString(FixedVector2 v) { return Fixed::ToString(v.x) + u'|' + Fixed::ToString(v.y); }

Fixed FixedVector3::Item(int32_t i) const {
    switch (i) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    default: throw InvalidOperationError("FixedVector3 index must be 0, 1 or 2");
    }
}

void FixedVector3::Item(int32_t i, Fixed value) {
    switch (i) {
    case 0: x = value; break;
    case 1: y = value; break;
    case 2: z = value; break;
    default: throw InvalidOperationError("FixedVector3 index must be 0, 1 or 2");
    }
}

void FixedVector3::Write(const FixedVector3& v, GameBinaryWriter& writer) {
    writer.WriteInt32(v.x.raw);
    writer.WriteInt32(v.y.raw);
    writer.WriteInt32(v.z.raw);
}

void FixedVector3::Read(FixedVector3& v, GameBinaryReader& reader) {
    // Named locals fix the read order, which C++ would leave unspecified for calls placed directly
    // in an argument list.
    int32_t rx = reader.ReadInt32();
    int32_t ry = reader.ReadInt32();
    int32_t rz = reader.ReadInt32();
    v = FromRaw(rx, ry, rz);
}

Text FixedVector3::ToString(FixedVector3 v) {
    return Fixed::ToString(v.x) + u'|' + Fixed::ToString(v.y) + u'|' + Fixed::ToString(v.z);
}

FixedVector3 FixedVector3::Parse(NullableText text) {
    // Null is an error here, whereas text with the wrong number of pieces quietly yields Zero.
    if (text == nullptr) throw NullReferenceError("FixedVector3.Parse of a null text");
    return Parse(TextView(*text));
}

FixedVector3 FixedVector3::Parse(TextView text) {
    size_t a = text.find(Separators[0]);
    if (a == TextView::npos) return Zero();
    size_t b = text.find(Separators[0], a + 1);
    // Exactly two separators must exist. For "1|2|3", a is 1 and b is 3, so the middle piece has
    // length 3 - 1 - 1 = 1; "1|2" and "1|2|3|4" both return Zero.
    if (b == TextView::npos || text.find(Separators[0], b + 1) != TextView::npos) return Zero();
    Fixed px = Fixed::Parse(text.substr(0, a));
    Fixed py = Fixed::Parse(text.substr(a + 1, b - a - 1));
    Fixed pz = Fixed::Parse(text.substr(b + 1));
    return {px, py, pz};
}

// This multiplies by the transpose of what FixedMatrix3::Transform applies, so a rotation turns
// the opposite way. With axis z, sine 1 and cosine 0, m[1] is 1 and m[3] is -1: (1,0,0) becomes
// (0,-1,0) here but (0,1,0) through Transform.
FixedVector3 FixedVector3::TransformByMatrix(FixedVector3 v, const FixedMatrix3& mat) {
    const Fixed* m = mat.m;
    return {v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[3] + v.y * m[4] + v.z * m[5],
            v.x * m[6] + v.y * m[7] + v.z * m[8]};
}

FixedVector3 FixedVector3::RotateTowards(FixedVector3 current, FixedVector3 target, int32_t maxDegrees,
                                         Fixed maxMagnitudeDelta) {
    // A zero vector has no direction and would put a zero length into the divisions below. Current
    // then comes back with its length unchanged too.
    if (IsZero(current) || IsZero(target)) return current;
    Fixed cm = Magnitude(current);
    Fixed tm = Magnitude(target);
    FixedVector3 cu = Divide(current, cm);
    FixedVector3 tu = Divide(target, tm);
    Fixed d = Dot(cu, tu);
    int32_t angle = FixedMath::Acos(d.raw);
    FixedVector3 axis = Cross(cu, tu);
    // Opposite directions have no cross product to turn about; any axis
    // perpendicular to cu reaches the target. Nearly parallel ones keep the
    // zero axis (no turn) rather than turn away from the target.
    if (IsZero(axis) && angle >= 90) {
        if (cu.y == Fixed::Zero) {
            axis = Up();
        } else {
            // The cross product with Up is (-z, 0, x), perpendicular to cu. For cu = (0.60, 0.80,
            // 0) it is (0, 0, 0.60), which normalises to (0, 0, 1).
            axis = Normalized(Cross(cu, Up()));
            if (IsZero(axis)) axis = Right();  // cu is vertical
        }
    }
    FixedMatrix3 m = FixedMath::AxisAngle(axis, maxDegrees < angle ? maxDegrees : angle);
    FixedVector3 r = m.Transform(cu);
    // Length moves separately from direction: going from 2.00 towards 5.00 with a delta of 1.00
    // gives 3.00.
    Fixed s = MoveMagnitude(cm, tm, maxMagnitudeDelta);
    return Multiply(r, s);
}

FixedMatrix3& FixedMatrix3::FromAxisAngle(const FixedVector3& axis, int32_t degrees) {
    Fixed s = FixedMath::Sin(degrees), c = FixedMath::Cos(degrees);
    Fixed t = Fixed::One - c;
    Fixed x = axis.x, y = axis.y, z = axis.z;
    Fixed xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
    Fixed xs = x * s, ys = y * s, zs = z * s;
    m[0] = t * xx + c;
    // The sine terms carry opposite signs in m[1] and m[3], and likewise in the other two mirrored
    // pairs. Swapping the signs would reverse the direction of the turn.
    m[1] = t * xy + zs;
    m[2] = t * zx - ys;
    m[3] = t * xy - zs;
    m[4] = t * yy + c;
    m[5] = t * yz + xs;
    m[6] = t * zx + ys;
    m[7] = t * yz - xs;
    m[8] = t * zz + c;
    return *this;
}

FixedMatrix3 FixedMatrix3::Transpose() {
    // Only the three mirrored pairs move; the diagonal stays. Afterwards Transform gives what
    // TransformByMatrix gave before, and a second call restores the matrix.
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
    return *this;
}

Text FixedMatrix3::ToString() const {
    Text out = u"[";
    for (int i = 0; i < 9; ++i) {
        // Semicolons separate groups of three in storage order, so each group printed is a column
        // of the matrix, not a row.
        if (i != 0) out += (i % 3 == 0) ? u"; " : u", ";
        out += Fixed::ToString(m[i]);
    }
    out += u']';
    return out;
}

FixedMatrix3 FixedMatrix3::Identity() {
    FixedMatrix3 r{};
    r.m[0] = r.m[4] = r.m[8] = Fixed::One;
    return r;
}

void FixedMath::AxisAngle(FixedMatrix3& matrix, const FixedVector3& axis, int32_t degrees) {
    matrix.FromAxisAngle(axis, degrees);
}

FixedMatrix3 FixedMath::AxisAngle(const FixedVector3& axis, int32_t degrees) {
    FixedMatrix3 m{};
    m.FromAxisAngle(axis, degrees);
    return m;
}

Text FixedVector3Field::ToString() const {
    // A component of 1.50 prints as 150, so this is not the form that FixedVector3::Parse expects.
    Text out = DecimalText(x);
    out += u'|';
    out += DecimalText(y);
    out += u'|';
    out += DecimalText(z);
    return out;
}

} // namespace zz::game
