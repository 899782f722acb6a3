/*
 * Pins the results of the fixed-point vectors and the rotation matrix: lengths, products,
 * normalising, stepping toward a target, rotating, and the text and binary forms. Components are
 * raw hundredths, so V(100, 0, 0) is a vector of length one. Several cases exist to fix the place
 * where precision is lost or a square wraps, since functions with similar names round at different
 * points. The last test writes a vector to a byte stream, rewinds it and reads it back.
 */
#include <gtest/gtest.h>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game {
namespace {

Fixed R(int32_t raw) { return Fixed::FromRaw(raw); }
FixedVector3 V(int32_t x, int32_t y, int32_t z) { return FixedVector3::FromRaw(x, y, z); }

TEST(FixedVector3, LengthsAndProducts) {
    EXPECT_EQ(FixedVector3::Magnitude(V(300, 400, 0)).raw, 500);
    EXPECT_EQ(FixedVector3::Magnitude(V(1, 1, 0)).raw, 1);
    // 70000^2 wraps in 32 bits before the root.
    EXPECT_EQ(FixedVector3::Magnitude(V(70000, 0, 0)).raw, 24597);
    // The coarse length divides each square by 100 before summing, so small components vanish: 5 *
    // 5 / 100 is 0. For (300, 400, 0) the sum is 900 + 1600 = 2500, and the root of 2500 * 100 is
    // 500.
    EXPECT_EQ(FixedVector3::MagnitudeCoarse(V(300, 400, 0)).raw, 500);
    EXPECT_EQ(FixedVector3::MagnitudeCoarse(V(5, 0, 0)).raw, 0);
    // SqrMagnitude divides each square on its own, 49 / 100 = 0 three times. Dot sums first, 147 /
    // 100 = 1, so the two cannot be exchanged even for equal arguments.
    EXPECT_EQ(FixedVector3::SqrMagnitude(V(7, 7, 7)).raw, 0);
    EXPECT_EQ(FixedVector3::Dot(V(7, 7, 7), V(7, 7, 7)).raw, 1);
    EXPECT_EQ(FixedVector3::Cross(FixedVector3::Right(), FixedVector3::Up()), FixedVector3::Forward());
    EXPECT_EQ(FixedVector3::Distance(V(100, 0, 0), V(400, 400, 0)).raw, 500);
    EXPECT_EQ(FixedVector3::Angle(FixedVector3::Right(), FixedVector3::Up()), 90);
    EXPECT_EQ(FixedVector2::Magnitude({R(300), R(400)}).raw, 500);
    EXPECT_EQ(FixedVector2::DotPrecise({R(7), R(7)}, {R(7), R(7)}).raw, 0);
    EXPECT_EQ(FixedVector2::Dot({R(150), R(0)}, {R(150), R(0)}).raw, 225);
}

TEST(FixedVector3, Normalisation) {
    // A zero vector has no direction, so it stays zero and nothing is divided by its length.
    EXPECT_EQ(FixedVector3::Normalized(FixedVector3::Zero()), FixedVector3::Zero());
    EXPECT_EQ(FixedVector3::Normalized(V(0, 0, 200)), V(0, 0, 100));
    // The length of (1, 1, 0) is truncated to 1, so each component becomes 1 * 100 / 1 = 100 and
    // the result is longer than one unit.
    EXPECT_EQ(FixedVector3::Normalized(V(1, 1, 0)), V(100, 100, 0));
    FixedVector3 v = V(300, 0, 400);
    EXPECT_EQ(v.Normalize(), V(60, 0, 80));
    EXPECT_EQ(FixedVector2::Normalized({R(0), R(0)}), FixedVector2(R(0), R(0)));
}

TEST(FixedVector3, Moves) {
    // The distance is 500 and the step 100, so the vector moves a fifth of the way: 300 * 100 /
    // 500 = 60. A step that covers the whole distance lands exactly on the target.
    EXPECT_EQ(FixedVector3::MoveTowards(FixedVector3::Zero(), V(300, 400, 0), R(100)), V(60, 80, 0));
    EXPECT_EQ(FixedVector3::MoveTowards(FixedVector3::Zero(), V(300, 400, 0), R(500)), V(300, 400, 0));
    EXPECT_EQ(FixedVector3::MoveMagnitude(R(200), R(500), R(100)).raw, 300);
    EXPECT_EQ(FixedVector3::MoveMagnitude(R(500), R(200), R(100)).raw, 400);
    EXPECT_EQ(FixedVector3::MoveMagnitude(R(200), R(250), R(100)).raw, 250);
    EXPECT_EQ(FixedVector3::Lerp(V(0, 0, 0), V(200, 400, -200), R(50)), V(100, 200, -100));
    // Dividing by zero gives the zero vector, in line with the scalar type.
    EXPECT_EQ(FixedVector3::DivideByInt(V(7, -7, 5), 0), V(0, 0, 0));
    EXPECT_EQ(FixedVector3::MultiplyByInt(V(7, -7, 5), 3), V(21, -21, 15));
    FixedVector3 m = V(-3, -2147483647 - 1, 4);
    EXPECT_EQ(m.Abs(), V(3, -2147483647 - 1, 4));  // MinValue stays itself
}

TEST(FixedVector3, RotateTowards) {
    // With a zero vector on either side there is no angle to turn through, so the current vector
    // comes back unchanged.
    EXPECT_EQ(FixedVector3::RotateTowards(FixedVector3::Zero(), V(100, 0, 0), 10, R(100)), FixedVector3::Zero());
    EXPECT_EQ(FixedVector3::RotateTowards(V(100, 0, 0), FixedVector3::Zero(), 10, R(100)), V(100, 0, 0));
    // A quarter turn reached in one step, length kept.
    EXPECT_EQ(FixedVector3::RotateTowards(V(100, 0, 0), V(0, 100, 0), 90, R(0)), V(0, 100, 0));
    // Toward the exact opposite it turns (about Up for a horizontal vector).
    FixedVector3 half = FixedVector3::RotateTowards(V(100, 0, 0), V(-100, 0, 0), 90, R(0));
    EXPECT_EQ(half, V(0, 0, -100));
    EXPECT_EQ(FixedVector3::RotateTowards(V(100, 0, 0), V(-100, 0, 0), 180, R(0)), V(-100, 0, 0));
    // A vertical vector turns about Right.
    FixedVector3 up = FixedVector3::RotateTowards(V(0, 100, 0), V(0, -100, 0), 90, R(0));
    EXPECT_FALSE(up == V(0, 100, 0));
    // Halfway between up and down the vector must be horizontal; which horizontal direction it
    // takes is left open.
    EXPECT_EQ(up.y.raw, 0);
}

TEST(FixedMatrix3, AxisAngle) {
    FixedMatrix3 m{};
    m.FromAxisAngle(FixedVector3::Forward(), 90);
    EXPECT_EQ(m.Transform(V(100, 0, 0)), V(0, 100, 0));
    FixedMatrix3 identity{};
    // The axis is not of unit length, but at angle 0 it drops out and the identity must be exact.
    identity.FromAxisAngle(V(37, -12, 90), 0);
    EXPECT_EQ(identity, FixedMatrix3::Identity());
    FixedMatrix3 a = FixedMath::AxisAngle(FixedVector3::Up(), -90);
    FixedMatrix3 b = FixedMath::AxisAngle(FixedVector3::Up(), 270);
    EXPECT_EQ(a, b);
    FixedMatrix3 t = a;
    t.Transpose();
    EXPECT_FALSE(t == a);
    t.Transpose();
    EXPECT_EQ(t, a);
    // TransformByMatrix turns the other way from Transform: this matrix takes X to (0, 100, 0),
    // while TransformByMatrix gives (0, -100, 0). Multiplying by R(-100), which is -1.00, flips
    // the sign for the comparison.
    EXPECT_EQ(FixedVector3::TransformByMatrix(V(100, 0, 0), m), m.Transform(V(100, 0, 0)) * R(-100));
}

TEST(FixedVector3, AccessTextAndBinary) {
    FixedVector3 v = V(1, 2, 3);
    // Item with one argument reads a component and with two writes it; an index outside 0 to 2
    // throws in both forms.
    EXPECT_EQ(v.Item(2).raw, 3);
    v.Item(0, R(9));
    EXPECT_EQ(v.x.raw, 9);
    EXPECT_THROW(v.Item(3), InvalidOperationError);
    EXPECT_THROW(v.Item(-1, R(0)), InvalidOperationError);
    EXPECT_EQ(FixedVector3::Parse(TextView(u"1.00|2.00|3.00")), V(100, 200, 300));
    // Too few parts give the zero vector, but a part that is not a number throws.
    EXPECT_EQ(FixedVector3::Parse(TextView(u"1|2")), FixedVector3::Zero());
    EXPECT_THROW(FixedVector3::Parse(static_cast<NullableText>(nullptr)), NullReferenceError);
    EXPECT_THROW(FixedVector3::Parse(TextView(u"1|x|2")), FormatError);
    FixedVector3 w = V(-5, 2147483647, -2147483647 - 1);
    EXPECT_EQ(FixedVector3::Parse(FixedVector3::ToString(w)), w);
    // The field form prints raw hundredths, so 1.5 appears as 150, unlike the text that
    // FixedVector3::Parse reads.
    EXPECT_EQ(FixedVector3Field(1.5f, -0.25f, 0).ToString(), u"150|-25|0");
    EXPECT_TRUE(FixedVector3Field(1.5f, -0.25f, 0).Equals(V(150, -25, 0)));
    Float3 f = FixedVector3::ToVector3(V(150, -5, 0));
    EXPECT_EQ(f.x, 150.0f * 0.01f);

    // Twelve bytes hold exactly three 32-bit components, written low byte first: -2 becomes FE FF
    // FF FF.
    MemoryStream stream(12);
    GameBinaryWriter writer(stream);
    FixedVector3::Write(V(-2, 0x01020304, 7), writer);
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 7, 0, 0, 0}));
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    FixedVector3 back;
    FixedVector3::Read(back, reader);
    EXPECT_EQ(back, V(-2, 0x01020304, 7));
    // A short read leaves the vector as it was.
    stream.SetPosition(4);
    FixedVector3 kept = V(1, 1, 1);
    EXPECT_THROW(FixedVector3::Read(kept, reader), IndexOutOfRangeError);
    EXPECT_EQ(kept, V(1, 1, 1));
}

} // namespace
} // namespace zz::game
