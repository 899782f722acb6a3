// Quaternion and Matrix4x4: products and rotation, comparison, the Euler
// conversions and their wrap, the engine calls and the values they are
// handed, element access and its errors, point transforms, equality.

#include <cmath>
#include <type_traits>

#include "tests/engine-api/MathApiFixture.h"

using namespace math_api_test;
using test_support::FakeMath;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

namespace
{
// The two empty fixtures share the set-up of MathApiTest and exist to group the tests under
// separate suite names.
class RotationTest : public MathApiTest
{
};
class MatrixTest : public MathApiTest
{
};

// Each element holds its flat index plus one, so a value tells where it came from: 13 can only be
// flat 12, which is m03.
Matrix4x4 Counting()
{
    Matrix4x4 m;
    // Steps through the named fields as if they were an array from m00 on. This needs sixteen
    // floats in a row without padding, which the size of 64 asserted in the first test confirms.
    for (int i = 0; i < 16; ++i)
        (&m.m00)[i] = static_cast<float>(i + 1);
    return m;
}
} // namespace

TEST_F(RotationTest, TheTypesArePlainRecordsInFieldOrder)
{
    // Checked at compile time: 4 floats of 4 bytes make 16, and 16 floats make 64, which leaves no
    // room for padding or a virtual table pointer.
    static_assert(std::is_trivially_copyable_v<Quaternion> && sizeof(Quaternion) == 16);
    static_assert(std::is_trivially_copyable_v<Matrix4x4> && sizeof(Matrix4x4) == 64);
    script::Class* q = script::ClassOf<Quaternion>();
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(q, 3)), "w");
    script::Class* m = script::ClassOf<Matrix4x4>();
    ASSERT_EQ(script::ClassGetFieldCount(m), 16);
    // Column-major: flat index 1 is row 1 of column 0, 12 is row 0 of column 3.
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(m, 1)), "m10");
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(m, 12)), "m03");
    // Field offsets count from the start of a boxed object, so the header size is added to 12
    // elements times 4 bytes, which is 48.
    EXPECT_EQ(script::FieldGetOffset(script::ClassGetField(m, 12)), script::kObjectHeaderSize + 48u);
}

TEST_F(RotationTest, ProductsRotateByTheRightFactorFirst)
{
    // h is both the sine and the cosine of 45 degrees, half the turn, so {0, h, 0, h} is a
    // rotation of 90 degrees about y. It takes +x to -z.
    const float h = 0.7071068f;
    Quaternion aroundY{0, h, 0, h};
    Vector3 turned = aroundY * Vector3{1, 0, 0};
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);

    Quaternion identity = Quaternion::get_identity();
    Vector3 v{1.5f, -2.25f, 3.0f};
    // Compared exactly, not within a tolerance: with x, y and z at zero and w at one, the products
    // leave nothing to round.
    Vector3 same = identity * v;
    EXPECT_EQ(same.x, v.x);
    EXPECT_EQ(same.y, v.y);
    EXPECT_EQ(same.z, v.z);
    Quaternion q{0.1f, -0.2f, 0.3f, 0.9273618f};
    EXPECT_TRUE((identity * q).Equals(Boxed(q)));

    // (a·b)·v turns by b first, then by a.
    Quaternion aroundX{h, 0, 0, h};
    Vector3 composed = (aroundX * aroundY) * Vector3{1, 0, 0};
    Vector3 stepwise = aroundX * (aroundY * Vector3{1, 0, 0});
    EXPECT_NEAR(composed.x, stepwise.x, 1e-6f);
    EXPECT_NEAR(composed.y, stepwise.y, 1e-6f);
    EXPECT_NEAR(composed.z, stepwise.z, 1e-6f);

    // The written order of each component, bit for bit.
    Quaternion a{0.3f, -0.1f, 0.7f, 0.2f};
    Quaternion b{-0.6f, 0.5f, 0.05f, 0.4f};
    Quaternion p = a * b;
    // Float addition is not associative, so another grouping of the same four products may differ
    // in the last bit. Comparing bits pins the grouping for x and w; a tolerance would let a
    // rearrangement through.
    EXPECT_EQ(BitsOf(p.x), BitsOf(((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y));
    EXPECT_EQ(BitsOf(p.w), BitsOf(((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z));
}

TEST_F(RotationTest, InequalityComparesTheDotProductWithTheThreshold)
{
    // This is 17 steps below 1.0 (0x3F800000), about 0.999999. Two quaternions count as different
    // when their dot product does not exceed it.
    EXPECT_EQ(BitsOf(Quaternion::kDifferenceThreshold), 0x3F7FFFEFu);
    Quaternion q{0, 0.7071068f, 0, 0.7071068f};
    Quaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    EXPECT_TRUE(q != minusQ); // the same rotation, dot -1
    EXPECT_FALSE(q != q);
    EXPECT_FALSE(Quaternion::get_identity() != Quaternion::get_identity());
    // The dot product is about 0.707, well below the threshold.
    EXPECT_TRUE(Quaternion::get_identity() != q);
    // A NaN makes the dot product NaN, and an ordered comparison with NaN is false. The operator
    // therefore answers "not different" whichever side the NaN is on.
    Quaternion n{std::nanf(""), 0, 0, 1};
    EXPECT_FALSE(n != q);
    EXPECT_FALSE(q != n);
    EXPECT_EQ(Quaternion::Dot({1, 2, 3, 4}, {5, 6, 7, 8}), 70.0f);
}

TEST_F(RotationTest, EulerHandsTheBindingRadians)
{
    // The three arguments are degrees. 90 becomes 1.5707964 radians, bits 0x3FC90FDB, and the
    // zeros must stay positive zeros, which a comparison by value would not show.
    Quaternion r = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad");
    EXPECT_EQ(BitsOf(FakeMath().vectors[0].x), 0u);
    EXPECT_EQ(BitsOf(FakeMath().vectors[0].y), 0x3FC90FDBu);
    EXPECT_EQ(BitsOf(FakeMath().vectors[0].z), 0u);
    // The fake answers with the identity whatever the angles are, so this shows only that its
    // result is passed back; the conversion is checked on the recorded vector.
    EXPECT_TRUE(r.Equals(Boxed(Quaternion::get_identity())));
    Quaternion::Euler(Vector3{180, -45, 30});
    EXPECT_EQ(FakeMath().vectors[0].x, 180.0f * 0.017453292f);
    EXPECT_EQ(FakeMath().vectors[0].y, -45.0f * 0.017453292f);
    EXPECT_EQ(FakeMath().vectors[0].z, 30.0f * 0.017453292f);
}

TEST_F(RotationTest, EulerAnglesWrapEachComponentOnce)
{
    // The fake hands back radians; the degrees are formed here.
    FakeMath().eulerRadians = {-0.003f / 57.29578f, -0.01f / 57.29578f, 359.999f / 57.29578f};
    Quaternion q{0.1f, 0.2f, 0.3f, 0.9273618f};
    // The getter hands q to the engine, turns the radians it gets back into degrees and wraps each
    // one. The -0.01 lies below the lower limit and gains 360, the 359.999 lies above the upper
    // limit and loses 360, and the -0.003 lies between the limits and stays.
    Vector3 e = q.get_eulerAngles();
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad");
    EXPECT_TRUE(FakeMath().quaternions[0].Equals(Boxed(q)));
    EXPECT_NEAR(e.x, -0.003f, 1e-6f); // just below zero stays negative
    EXPECT_NEAR(e.y, 359.99f, 1e-4f);
    EXPECT_NEAR(e.z, -0.001f, 1e-4f);

    struct Case
    {
        float in, out;
    } cases[] = {
        {-0.005729578f, -0.005729578f}, // the lower limit itself stays
        {-0.0057296f, -0.0057296f + 360.0f},
        {359.99426f, 359.99426f}, // the upper limit itself stays
        {359.9943f, 359.9943f - 360.0f},
        {-350.0f, 10.0f},
        {700.0f, 340.0f}, // once only
        {45.0f, 45.0f},
    };
    // Each case goes in through x alone. Both limits are exclusive, and at most one turn is added
    // or removed: 700 becomes 340, and a value two turns out would still be out of range.
    for (const Case& c : cases)
    {
        Vector3 w = Quaternion::Internal_MakePositive({c.in, 0, 0});
        EXPECT_EQ(BitsOf(w.x), BitsOf(c.out)) << c.in;
    }
    // NaN is neither below the lower limit nor above the upper one, so it passes through
    // unchanged.
    EXPECT_TRUE(std::isnan(Quaternion::Internal_MakePositive({std::nanf(""), 0, 0}).x));
    EXPECT_EQ(BitsOf(Quaternion::kLowerWrapLimit), 0xBBBBBF2Fu);
    EXPECT_EQ(BitsOf(Quaternion::kUpperWrapLimit), 0x43B3FF44u);
}

TEST_F(RotationTest, EngineCallsGetCopiesAndUnclampedT)
{
    Vector3 axis{0, 2, 0};
    // The axis of length 2 reaches the engine as given, not normalized, and the angle stays in
    // degrees, unlike the angles of Euler.
    Quaternion aa = Quaternion::AngleAxis(90.0f, axis);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_AngleAxis");
    EXPECT_EQ(FakeMath().t, 90.0f);
    EXPECT_EQ(FakeMath().vectors[0].y, 2.0f);
    // The binding receives the address of a copy, so whatever the native side does through that
    // pointer cannot change the caller's axis.
    EXPECT_NE(FakeMath().addresses[0], &axis);
    EXPECT_TRUE(aa.Equals(Boxed(Quaternion{1, 2, 3, 4})));

    Quaternion::LookRotation({0, 0, 5});
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_LookRotation");
    EXPECT_EQ(FakeMath().vectors[0].z, 5.0f);
    EXPECT_TRUE(FakeMath().vectors[1].Equals(Boxed(Vector3{0, 1, 0}))); // the default upwards
    Quaternion::LookRotation({1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(FakeMath().vectors[1].z, 1.0f);

    Quaternion a{0, 0, 0, 1};
    Quaternion b{0, 1, 0, 0};
    // A t of 2 arrives as 2, and the -1 for Lerp below arrives as -1: nothing on this side limits
    // t to the range from 0 to 1.
    Quaternion s = Quaternion::Slerp(a, b, 2.0f);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_Slerp");
    EXPECT_EQ(FakeMath().t, 2.0f);
    EXPECT_TRUE(s.Equals(Boxed(b)));
    Quaternion::Lerp(a, b, -1.0f);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_Lerp");
    EXPECT_EQ(FakeMath().t, -1.0f);
    EXPECT_NE(FakeMath().addresses[0], &a);

    // The input is not of unit length. The expected result negates x, y and z and keeps w, with no
    // division by the squared length.
    Quaternion inv = Quaternion::Inverse({1, 2, 3, 4});
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Quaternion::INTERNAL_CALL_Inverse");
    EXPECT_TRUE(inv.Equals(Boxed(Quaternion{-1, -2, -3, 4})));
}

TEST_F(RotationTest, EqualityAndHashFollowTheFourVectorRule)
{
    // Negative and positive zero are equal as floats, so the differing sign bit of w does not
    // matter here.
    Quaternion q{1, 0, 0, -0.0f};
    EXPECT_TRUE(q.Equals(Boxed(Quaternion{1, 0, 0, 0})));
    // The same four numbers in another type are not equal: the boxed object's class is checked
    // before its values.
    EXPECT_FALSE(q.Equals(Boxed(Vector4{1, 0, 0, 0})));
    Quaternion n{std::nanf(""), 0, 0, 1};
    // Component equality treats NaN as equal to NaN, unlike the operator for floats, so a
    // quaternion always equals its own copy.
    EXPECT_TRUE(n.Equals(Boxed(n)));
    // Zero components add nothing, and w enters shifted right by one: the bits of 1.0, 0x3F800000,
    // become 0x1FC00000.
    EXPECT_EQ(static_cast<uint32_t>(Quaternion({0, 0, 0, 1}).GetHashCode()), 0x1FC00000u);
    EXPECT_EQ(Quaternion({1, 2, 3, 4}).GetHashCode(), Vector4({1, 2, 3, 4}).GetHashCode());
    EXPECT_EQ(Utf8(Quaternion::get_identity().ToString()), "(0.0, 0.0, 0.0, 1.0)");
    EXPECT_EQ(Utf8(Quaternion::get_identity().ToString(script::StringNew("F2"))), "(0.00, 0.00, 0.00, 1.00)");
}

TEST_F(MatrixTest, ElementsAreColumnMajor)
{
    Matrix4x4 m = Counting();
    EXPECT_EQ(m.get_Item(12), m.m03); // the x translation
    // The flat index is row + 4 * column: row 0 of column 3 is 12 and holds 13, while row 3 of
    // column 0 is 3 and holds 4.
    EXPECT_EQ(m.get_Item(0, 3), 13.0f);
    EXPECT_EQ(m.get_Item(3, 0), 4.0f);
    // Row 1 of column 2 is 1 + 4 * 2 = 9, so the indexer and the named field m12 must see the same
    // write.
    m.set_Item(1, 2, 99.0f);
    EXPECT_EQ(m.get_Item(9), 99.0f);
    EXPECT_EQ(m.m12, 99.0f);
    Vector4 c = Counting().GetColumn(1);
    EXPECT_TRUE(c.Equals(Boxed(Vector4{5, 6, 7, 8})));
    Matrix4x4 id = Matrix4x4::get_identity();
    // The diagonal sits at flat 0, 5, 10 and 15, the multiples of five.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(id.get_Item(i), (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST_F(MatrixTest, IndexErrorsComeFromTheFlatAccesses)
{
    Matrix4x4 m = Counting();
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int,
    // so its negation would give the list a second type.
    for (int32_t bad : {16, -1, 100, -2147483647 - 1})
    {
        script::Object* e = RaisedBy([&] { (void)m.get_Item(bad); });
        EXPECT_EQ(ClassName(e), "System.IndexOutOfRangeException") << bad;
        EXPECT_EQ(MessageOf(e), "Invalid matrix index!");
        EXPECT_NE(RaisedBy([&] { m.set_Item(bad, 0.0f); }), nullptr) << bad;
    }
    // The row-and-column form checks nothing of its own: row -1, column 1 is flat 3.
    EXPECT_EQ(m.get_Item(-1, 1), 4.0f);
    // Row 0 of column 4 is flat 16, the first index past the end.
    EXPECT_NE(RaisedBy([&] { (void)m.get_Item(0, 4); }), nullptr);

    // GetColumn raises before returning anything.
    Vector4 out{7, 7, 7, 7};
    // The assignment never takes place because the call raises first, so out keeps its four
    // sevens.
    EXPECT_NE(RaisedBy([&] { out = m.GetColumn(4); }), nullptr);
    EXPECT_TRUE(out.Equals(Boxed(Vector4{7, 7, 7, 7})));
    EXPECT_NE(RaisedBy([&] { out = m.GetColumn(-1); }), nullptr);

    // SetRow(4) stores flat 4, 8 and 12, then raises at 16.
    Matrix4x4 row = Counting();
    // Flat 4, 8 and 12 are row 0 of columns 1 to 3. The raise undoes nothing, so a caller that
    // catches it is left with a partly changed matrix.
    script::Object* e = RaisedBy([&] { row.SetRow(4, {-1, -2, -3, -4}); });
    EXPECT_EQ(ClassName(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(row.get_Item(4), -1.0f);
    EXPECT_EQ(row.get_Item(8), -2.0f);
    EXPECT_EQ(row.get_Item(12), -3.0f);
    EXPECT_EQ(row.get_Item(0), 1.0f);
    EXPECT_EQ(row.get_Item(15), 16.0f);
    Matrix4x4 ok = Counting();
    ok.SetRow(2, {-1, -2, -3, -4});
    EXPECT_EQ(ok.get_Item(2, 0), -1.0f);
    EXPECT_EQ(ok.get_Item(2, 3), -4.0f);
}

TEST_F(MatrixTest, ProductsAndTransformsSumInTheWrittenOrder)
{
    Matrix4x4 a = Counting();
    // Two entries off the diagonal are enough to make the order of the factors matter; with a
    // plain identity both products would equal a.
    Matrix4x4 b = Matrix4x4::get_identity();
    b.m03 = 2;
    b.m10 = 0.5f;
    Matrix4x4 ab = a * b;
    Matrix4x4 ba = b * a;
    EXPECT_FALSE(ab.Equals(Boxed(ba))); // not commutative
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
        {
            // E takes the row first, then the column. The four products are added from left to
            // right, and the comparison by bits holds the operator to that grouping.
            float expected =
                ((a.E(r, 0) * b.E(0, k) + a.E(r, 1) * b.E(1, k)) + a.E(r, 2) * b.E(2, k)) + a.E(r, 3) * b.E(3, k);
            EXPECT_EQ(BitsOf(ab.E(r, k)), BitsOf(expected));
        }
    EXPECT_TRUE((Matrix4x4::get_identity() * a).Equals(Boxed(a)));

    Vector4 v{1, -2, 3, 0.5f};
    Vector4 mv = a * v;
    EXPECT_EQ(BitsOf(mv.y), BitsOf(((a.m10 * v.x + a.m11 * v.y) + a.m12 * v.z) + a.m13 * v.w));

    // With the bottom row (0, 0, 0, 1) the point forms agree; MultiplyVector
    // ignores the translation; MultiplyPoint divides by w.
    Matrix4x4 affine = Counting();
    affine.m30 = affine.m31 = affine.m32 = 0;
    affine.m33 = 1;
    Vector3 p{0.5f, -1.25f, 2.0f};
    Vector3 p1 = affine.MultiplyPoint(p);
    Vector3 p2 = affine.MultiplyPointAffine(p);
    EXPECT_EQ(BitsOf(p1.x), BitsOf(p2.x));
    EXPECT_EQ(BitsOf(p1.z), BitsOf(p2.z));
    // The translation is added to the finished sum of three products. Placing it elsewhere in the
    // sum could round differently and fail the comparison.
    EXPECT_EQ(BitsOf(p2.x), BitsOf(affine.m03 + ((affine.m00 * p.x + affine.m01 * p.y) + affine.m02 * p.z)));
    Vector3 d = affine.MultiplyVector(p);
    EXPECT_EQ(BitsOf(d.x), BitsOf((affine.m00 * p.x + affine.m01 * p.y) + affine.m02 * p.z));
    Matrix4x4 projective = Matrix4x4::get_identity();
    projective.m33 = 2;
    // With m33 at 2, w comes out as 2, so (4, 6, 8) is halved to (2, 3, 4).
    Vector3 half = projective.MultiplyPoint({4, 6, 8});
    EXPECT_TRUE(half.Equals(Vector3{2, 3, 4}));
    projective.m33 = 0;
    EXPECT_TRUE(std::isinf(projective.MultiplyPoint({4, 6, 8}).x)); // unchecked
}

TEST_F(MatrixTest, InverseAndTrsGoToTheEngine)
{
    Matrix4x4 a = Counting();
    // The counting matrix has no inverse, its rows being evenly spaced, yet the result is the
    // identity because the fake supplies it. The checks concern what is sent and returned, not the
    // arithmetic.
    Matrix4x4 inv = Matrix4x4::Inverse(a);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse");
    EXPECT_TRUE(FakeMath().matrix.Equals(a));
    EXPECT_NE(FakeMath().addresses[0], &a);
    EXPECT_TRUE(inv.Equals(Matrix4x4::get_identity()));

    Matrix4x4 m = Counting();
    // The matrix starts with counting values, so elements left over would show: flat 3 held 4 and
    // must become 0. The position's x lands at flat 12, and the y scale of 5 at flat 5.
    m.SetTRS({1, 2, 3}, {0, 0, 0, 1}, {4, 5, 6});
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Matrix4x4::INTERNAL_CALL_TRS");
    EXPECT_TRUE(FakeMath().vectors[1].Equals(Vector3{4, 5, 6}));
    EXPECT_EQ(m.get_Item(12), 1.0f); // all 16 elements replaced
    EXPECT_EQ(m.get_Item(3), 0.0f);
    EXPECT_EQ(m.get_Item(15), 1.0f);
    EXPECT_EQ(m.get_Item(5), 5.0f);
}

TEST_F(MatrixTest, EqualityHashAndText)
{
    Matrix4x4 a = Counting();
    // The NaN is copied along with the matrix, so equality has to accept it; b then differs from a
    // only in m33.
    a.m21 = std::nanf("");
    EXPECT_TRUE(a.Equals(Boxed(a))); // NaN in the same place
    Matrix4x4 b = a;
    b.m33 = 0;
    EXPECT_FALSE(a.Equals(Boxed(b)));
    EXPECT_FALSE(a.Equals(Boxed(Vector4{})));
    Matrix4x4 id = Matrix4x4::get_identity();
    int32_t h0 = Vector4({1, 0, 0, 0}).GetHashCode();
    int32_t h1 = Vector4({0, 1, 0, 0}).GetHashCode();
    int32_t h2 = Vector4({0, 0, 1, 0}).GetHashCode();
    int32_t h3 = Vector4({0, 0, 0, 1}).GetHashCode();
    // The hash joins the hashes of the four columns, each shifted differently so that equal
    // columns do not simply cancel. The columns of the identity are the four unit vectors above.
    EXPECT_EQ(id.GetHashCode(), h0 ^ ZazavEngine::vector_detail::Shl(h1, 2) ^ (h2 >> 2) ^ (h3 >> 1));
    // The text runs row by row although storage runs by column. Tabs separate the elements, and
    // each row ends in a newline, the last one included.
    EXPECT_EQ(Utf8(id.ToString()), "1.00000\t0.00000\t0.00000\t0.00000\n"
                                   "0.00000\t1.00000\t0.00000\t0.00000\n"
                                   "0.00000\t0.00000\t1.00000\t0.00000\n"
                                   "0.00000\t0.00000\t0.00000\t1.00000\n");
    // Row 0 reads flat 0, 4, 8 and 12, hence 1, 5, 9 and 13. The first 32 characters are its four
    // numbers and three tabs.
    EXPECT_EQ(Utf8(Counting().ToString()).substr(0, 32), "1.00000\t5.00000\t9.00000\t13.00000");
}
