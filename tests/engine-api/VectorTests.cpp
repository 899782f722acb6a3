// Vector2, Vector3 and Vector4: layout, normalisation, approximate and exact
// equality, interpolation, angles, hashes, indexers, the two engine calls,
// the order of operations and allocation.

#include <cmath>
#include <type_traits>

#include "tests/engine-api/MathApiFixture.h"

using namespace math_api_test;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

namespace
{
// Pins the arithmetic of the three vector types down to the bit, since callers can depend on
// results such as a rounded sum or a signed zero. The tests build small vectors whose outcome sits
// on a threshold or a rounding boundary, then compare bit patterns, boxed copies, raised
// exceptions or recorded engine calls. Boxing, invocation and the object counter come from the
// shared fixture, as does the fake maths binding that notes its last call. The tests are
// independent of each other; within one, the order counts where a recorded call or an object count
// is read.
class VectorTest : public MathApiTest
{
};

// Compares bit patterns instead of floats, so +0 and -0 count as different and a NaN matches a NaN
// of the same bits. A plain float comparison would do the opposite in both cases.
void ExpectBits(Vector3 v, Vector3 expected)
{
    EXPECT_EQ(BitsOf(v.x), BitsOf(expected.x));
    EXPECT_EQ(BitsOf(v.y), BitsOf(expected.y));
    EXPECT_EQ(BitsOf(v.z), BitsOf(expected.z));
}
} // namespace

TEST_F(VectorTest, TheTypesArePlainRecordsInFieldOrder)
{
    static_assert(std::is_trivially_copyable_v<Vector2> && sizeof(Vector2) == 8);
    static_assert(std::is_trivially_copyable_v<Vector3> && sizeof(Vector3) == 12);
    static_assert(std::is_trivially_copyable_v<Vector4> && sizeof(Vector4) == 16);
    const char* names[] = {"x", "y", "z", "w"};
    const char* types[] = {"Vector2", "Vector3", "Vector4"};
    // The type index also gives the component count: t = 0 is Vector2 with two fields, t = 2 is
    // Vector4 with four.
    for (int t = 0; t < 3; ++t)
    {
        script::Class* k = script::ClassFromName(engine, "ZazavEngine", types[t]);
        ASSERT_NE(k, nullptr) << types[t];
        EXPECT_TRUE(script::ClassIsValueType(k));
        ASSERT_EQ(script::ClassGetFieldCount(k), t + 2);
        for (int f = 0; f < t + 2; ++f)
        {
            script::Field* field = script::ClassGetField(k, f);
            EXPECT_STREQ(script::FieldGetName(field), names[f]);
            // Field offsets are counted from the start of a boxed object, so the header comes
            // first: z, at f = 2, lies 8 bytes past it.
            EXPECT_EQ(script::FieldGetOffset(field), script::kObjectHeaderSize + 4u * f);
            EXPECT_EQ(script::TypeGetKind(script::FieldGetType(field)), script::kTypeR4);
        }
    }
}

// The length must be strictly greater than 1e-5 for a division to take place; otherwise the result
// is the zero vector. A NaN length fails that comparison too, so {NaN, 1, 0} gives zero instead of
// spreading the NaN.
TEST_F(VectorTest, NormalisingKeepsAwayFromTinyAndNaNLengths)
{
    const float nan = std::nanf("");
    struct Case
    {
        Vector3 in;
        Vector3 out;
    } cases[] = {
        {{3e-6f, 0, 0}, {0, 0, 0}},     {{2e-5f, 0, 0}, {1, 0, 0}},
        {{1e-5f, 0, 0}, {0, 0, 0}}, // a length of exactly the threshold
        {{nan, 1, 0}, {0, 0, 0}},       {{0, 0, 0}, {0, 0, 0}},
        {{0, -3, 4}, {0, -0.6f, 0.8f}},
    };
    // Squaring 1e-5 and taking the root must come back to the same float, or the threshold case in
    // the table would test a value slightly to one side of it.
    EXPECT_EQ(BitsOf(Vector3::Magnitude({1e-5f, 0, 0})), 0x3727C5ACu);
    for (const Case& c : cases)
    {
        ExpectBits(Vector3::Normalize(c.in), c.out);
        ExpectBits(c.in.get_normalized(), c.out);
        // The member form changes its own object, so it works on a copy and leaves the table entry
        // as it was.
        Vector3 inPlace = c.in;
        inPlace.Normalize();
        ExpectBits(inPlace, c.out);
    }
    // A division per component, not a multiplication by the reciprocal.
    Vector3 v{1.0f, 3.0f, 7.0f};
    float m = v.get_magnitude();
    // Multiplying by 1/m would round twice and could differ in the last bit, which the bitwise
    // comparison would show.
    ExpectBits(Vector3::Normalize(v), {1.0f / m, 3.0f / m, 7.0f / m});
    Vector2 two{3e-6f, 0};
    two.Normalize();
    EXPECT_EQ(BitsOf(two.x), 0u);
    Vector2 unit{0, 2e-5f};
    unit.Normalize();
    EXPECT_EQ(unit.y, 1.0f);
}

TEST_F(VectorTest, EqualityOperatorsCompareTheSquaredDistanceWithTheThreshold)
{
    // The exact bits matter because the cases with 1e-5 below land on this value, where one step
    // up or down would flip the answer.
    EXPECT_EQ(BitsOf(ZazavEngine::vector_detail::kEqualityEpsilon), 0x2EDBE6FEu);
    Vector3 zero{0, 0, 0};
    // The squared distance is 2.5e-11 + 2.5e-11 = 5e-11, below the threshold of about 1e-10, so
    // the vectors count as equal.
    EXPECT_TRUE(zero == Vector3({5e-6f, 5e-6f, 0}));
    EXPECT_FALSE(zero != Vector3({5e-6f, 5e-6f, 0}));
    EXPECT_FALSE(zero == Vector3({1e-5f, 0, 0})); // rounds to the threshold itself
    EXPECT_TRUE(zero != Vector3({1e-5f, 0, 0}));
    EXPECT_TRUE(Vector2({0, 0}) == Vector2({5e-6f, 5e-6f}));
    EXPECT_TRUE(Vector2({0, 0}) != Vector2({1e-5f, 0}));
    EXPECT_TRUE(Vector4({0, 0, 0, 0}) == Vector4({0, 0, 5e-6f, 5e-6f}));
    EXPECT_TRUE(Vector4({0, 0, 0, 0}) != Vector4({0, 0, 0, 1e-5f}));

    // NaN: neither operator holds, not even against itself; the exact test of
    // a boxed identical copy does.
    Vector3 n{std::nanf(""), 1, 2};
    // Because both operators are false for NaN, != can't be written as the negation of ==; each
    // needs its own comparison with the threshold.
    EXPECT_FALSE(n == n);
    EXPECT_FALSE(n != n);
    EXPECT_FALSE(n == zero);
    EXPECT_FALSE(n != zero);
    EXPECT_TRUE(n.Equals(Boxed(n)));
    Vector4 n4{0, 0, 0, std::nanf("")};
    EXPECT_FALSE(n4 == n4);
    EXPECT_FALSE(n4 != n4);
    EXPECT_TRUE(n4.Equals(Boxed(n4)));
}

TEST_F(VectorTest, ExactEqualityTakesOnlyABoxOfTheSameType)
{
    Vector3 v{1, -0.0f, 2};
    EXPECT_TRUE(v.Equals(Boxed(Vector3{1, 0.0f, 2}))); // +0 equals -0
    // 2.0000002f is the next float above 2. Operator == would accept so small a difference, but
    // the boxed comparison has no tolerance.
    EXPECT_FALSE(v.Equals(Boxed(Vector3{1, 0, 2.0000002f})));
    // The first three components agree, so it is the class of the box that decides here.
    EXPECT_FALSE(v.Equals(Boxed(Vector4{1, 0, 2, 0})));
    EXPECT_FALSE(v.Equals(static_cast<script::Object*>(nullptr)));
    EXPECT_FALSE(v.Equals(script::StringNew("(1, 0, 2)")));
    EXPECT_TRUE(Vector2({1, 2}).Equals(Boxed(Vector2{1, 2})));
    EXPECT_FALSE(Vector2({1, 2}).Equals(Boxed(Vector3{1, 2, 0})));
    EXPECT_FALSE(Vector4({1, 2, 3, 4}).Equals(Boxed(Vector4{1, 2, 3, 5})));
    // The managed Equals takes the same route through the runtime's invoke.
    script::Method* equals = script::ClassGetMethodFromName(script::ClassOf<Vector3>(), "Equals", 1);
    ASSERT_NE(equals, nullptr);
    script::Object* box = Boxed(Vector3{1, 0, 2});
    void* args[] = {box};
    script::Object* exception = nullptr;
    // For a value type the runtime takes the address of the bare fields as the instance, hence &v,
    // while the argument is a boxed object.
    script::Object* result = script::MethodInvoke(equals, &v, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // The invoke hands back its bool as a boxed object, so it has to be unboxed before it is read.
    EXPECT_TRUE(*static_cast<bool*>(script::Unbox(result)));
}

TEST_F(VectorTest, LerpClampsAndNeverExtrapolates)
{
    Vector3 a{1.1f, -2.3f, 0.7f};
    Vector3 b{3.3f, 9.1f, -0.2f};
    // A factor of 1.5 is cut to 1, so both calls must agree to the bit.
    ExpectBits(Vector3::Lerp(a, b, 1.5f), Vector3::Lerp(a, b, 1.0f));
    ExpectBits(Vector3::Lerp(a, b, 1.0f), a + (b - a)); // which need not be b
    ExpectBits(Vector3::Lerp(a, b, -1.0f), a);
    // A NaN factor passes through the clamp, as it is neither below 0 nor above 1, and reaches
    // each component.
    Vector3 nanT = Vector3::Lerp(a, b, std::nanf(""));
    EXPECT_TRUE(std::isnan(nanT.x) && std::isnan(nanT.y) && std::isnan(nanT.z));
    // Subtract, multiply, add in that order.
    float t = 0.3f;
    ExpectBits(Vector3::Lerp(a, b, t), {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
    // With the factor cut to 1 this is 0 + 10 * 1 = 10 and 10 + (-10) * 1 = 0; unclamped it would
    // give 20 and -10.
    Vector2 l = Vector2::Lerp({0, 10}, {10, 0}, 2.0f);
    EXPECT_EQ(l.x, 10.0f);
    EXPECT_EQ(l.y, 0.0f);
}

TEST_F(VectorTest, AngleIsInDegreesAndZeroVectorsGiveNinety)
{
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180.0f);
    // A zero vector normalises to zero, so the dot product is 0 and its arc cosine is 90 degrees.
    // No special case for missing directions is involved.
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {0, 0, 0}), 90.0f);
    EXPECT_EQ(Vector3::Angle({0, 0, 0}, {0, 0, 0}), 90.0f);
    EXPECT_EQ(Vector3::Angle({2, 0, 0}, {0, 0, 5}), 90.0f);
    EXPECT_EQ(Vector3::Angle({1, 0, 0}, {3, 0, 0}), 0.0f);
    // The single-precision arc cosine of the clamped dot product.
    Vector3 a{1, 0, 0};
    Vector3 b{1, 1e-4f, 0};
    float d = Vector3::Dot(Vector3::Normalize(a), Vector3::Normalize(b));
    // The expected value repeats the steps in single precision, with 57.29578 turning radians into
    // degrees. A double-precision arc cosine could round to different bits.
    EXPECT_EQ(BitsOf(Vector3::Angle(a, b)), BitsOf(std::acos(d) * 57.29578f));
    // A dot product just above 1 from rounding is clamped, never NaN.
    Vector3 c{0.6f, 0.8f, 0};
    EXPECT_FALSE(std::isnan(Vector3::Angle(c, c)));
}

// The hash is the exclusive or of the raw component bits, with y shifted left by two, z right by
// two and the w of Vector4 right by one. Right shifts copy the sign bit: 0xBF800000 becomes
// 0xEFE00000, where a logical shift would give 0x2FE00000.
TEST_F(VectorTest, HashCodesFollowTheShiftedPatterns)
{
    struct Case
    {
        Vector3 v;
        uint32_t hash;
    } cases[] = {
        {{0, 0, 0}, 0u},
        {{1, 0, 0}, 0x3F800000u},
        {{0, 1, 0}, 0xFE000000u},  // shifted left by two, cut to 32 bits
        {{0, 0, -1}, 0xEFE00000u}, // arithmetic shift of 0xBF800000
        {{1, 1, 1}, 0x3F800000u ^ 0xFE000000u ^ 0x0FE00000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(c.v.GetHashCode()), c.hash) << c.v.x << " " << c.v.y << " " << c.v.z;
    EXPECT_EQ(static_cast<uint32_t>(Vector2({0, 1}).GetHashCode()), 0xFE000000u);
    EXPECT_EQ(static_cast<uint32_t>(Vector4({0, 0, 0, -1}).GetHashCode()), 0xDFC00000u);
    // +0 and -0 are equal yet hash apart.
    Vector3 negativeZero{-0.0f, 0, 0};
    EXPECT_TRUE(negativeZero.Equals(Boxed(Vector3{0, 0, 0})));
    // The raw bits of -0 are 0x80000000, so its hash carries the sign bit, while the hash of the
    // zero vector is 0.
    EXPECT_NE(negativeZero.GetHashCode(), Vector3({0, 0, 0}).GetHashCode());
}

TEST_F(VectorTest, IndexersRaiseOutsideTheirComponents)
{
    Vector3 v{1, 2, 3};
    EXPECT_EQ(v.get_Item(0), 1.0f);
    EXPECT_EQ(v.get_Item(2), 3.0f);
    v.set_Item(1, 9.0f);
    EXPECT_EQ(v.y, 9.0f);
    script::Object* e = RaisedBy([&] { (void)v.get_Item(3); });
    EXPECT_EQ(ClassName(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(MessageOf(e), "Invalid Vector3 index!");
    EXPECT_EQ(ClassName(RaisedBy([&] { v.set_Item(-1, 0.0f); })), "System.IndexOutOfRangeException");
    Vector4 four{1, 2, 3, 4};
    e = RaisedBy([&] { four.set_Item(-1, 7.0f); });
    EXPECT_EQ(MessageOf(e), "Invalid Vector4 index!");
    // The index has to be checked before anything is stored, so a refused write leaves all four
    // components alone.
    EXPECT_TRUE(four.Equals(Boxed(Vector4{1, 2, 3, 4}))); // unchanged
    EXPECT_EQ(four.get_Item(3), 4.0f);
    EXPECT_NE(RaisedBy([&] { (void)four.get_Item(4); }), nullptr);
    Vector2 two{1, 2};
    EXPECT_EQ(MessageOf(RaisedBy([&] { (void)two.get_Item(2); })), "Invalid Vector2 index!");
    // The smallest int is spelled as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_NE(RaisedBy([&] { two.set_Item(-2147483647 - 1, 0.0f); }), nullptr);
}

TEST_F(VectorTest, SumsOfProductsAreNeverFused)
{
    // x1·x2 rounds away 2^-24 that a fused multiply-add would keep.
    const float a = 1.0f + 0x1p-12f;
    // a * a is exactly 1 + 2^-11 + 2^-24. The last term is half a step at this size, and the tie
    // rounds to the even neighbour, which is b.
    const float b = 1.0f + 0x1p-11f;
    // Guards the test itself: if a fused multiply-add also gave 0 for these inputs, the checks
    // below would prove nothing.
    ASSERT_NE(std::fma(a, a, -b), 0.0f) << "the inputs must tell the two apart";
    EXPECT_EQ(Vector3::Dot({a, -1.0f, 0.0f}, {a, b, 0.0f}), 0.0f);
    EXPECT_EQ(Vector2::Dot({a, -1.0f}, {a, b}), 0.0f);
    EXPECT_EQ(Vector4::Dot({0.0f, 0.0f, a, -1.0f}, {0.0f, 0.0f, a, b}), 0.0f);
    EXPECT_EQ(Vector3::SqrMagnitude({a, 0.0f, 0.0f}) - b, 0.0f);
    // Left to right: ((x + y) + z), not x + (y + z).
    Vector3 big{1e8f, -1e8f, 1.0f};
    // (1e8 - 1e8) + 1 is 1. Grouped from the right, -1e8 + 1 rounds back to -1e8, since floats of
    // that size are 8 apart, and the sum would be 0.
    EXPECT_EQ(Vector3::Dot(big, {1, 1, 1}), 1.0f);
    Vector3 order{1.0f, 1e8f, -1e8f};
    // The mirror case: 1 + 1e8 rounds to 1e8, so the left-to-right sum loses the 1 and ends at 0.
    EXPECT_EQ(Vector3::Dot(order, {1, 1, 1}), 0.0f);
    EXPECT_EQ(Vector4::Dot({1e8f, -1e8f, 0, 1}, {1, 1, 1, 1}), 1.0f);
}

TEST_F(VectorTest, ComponentOperations)
{
    Vector3 a{1, 2, 3};
    Vector3 b{4, 5, 6};
    ExpectBits(Vector3::Cross(a, b), {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4});
    ExpectBits(Vector3::Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    ExpectBits(Vector3::Scale(a, b), {4, 10, 18});
    Vector3 s = a;
    s.Scale(b);
    ExpectBits(s, {4, 10, 18});
    const float nan = std::nanf("");
    // a NaN in either place yields b.
    ExpectBits(Vector3::Min({nan, 1, 5}, {2, nan, 4}), {2, nan, 4});
    // A component of the first vector is taken only if it compares greater, so y takes the NaN of
    // the second vector and x its 2.
    ExpectBits(Vector3::Max({nan, 1, 5}, {2, nan, 4}), {2, nan, 5});
    // The difference is (0, 3, 4), so the length is exactly 5 and a plain comparison suffices.
    EXPECT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
    // Division by zero follows floating-point rules and gives infinities; it raises no exception.
    ExpectBits(a / 0.0f, {INFINITY, INFINITY, INFINITY});
    ExpectBits(-a, {-1, -2, -3});
    ExpectBits(2.0f * a, a * 2.0f);
    Vector3 set{};
    set.Set(7, 8, 9);
    ExpectBits(set, {7, 8, 9});
    ExpectBits(Vector3::New(1, 2), {1, 2, 0});
    Vector3 up = Vector2{1, 2}.ToVector3();
    ExpectBits(up, {1, 2, 0});
    Vector4 four = Vector4::FromVector2({1, 2});
    EXPECT_TRUE(four.Equals(Boxed(Vector4{1, 2, 0, 0})));
    EXPECT_TRUE(Vector4::FromVector3(a).Equals(Boxed(Vector4{1, 2, 3, 0})));
    ExpectBits(Vector4::ToVector3({1, 2, 3, 4}), a);
    Vector2 dropped = Vector2::FromVector3(a);
    EXPECT_EQ(dropped.x, 1.0f);
    EXPECT_EQ(dropped.y, 2.0f);
    EXPECT_EQ(Vector2::Dot({1, 2}, {3, 4}), 11.0f);
    EXPECT_EQ(Vector2({3, 4}).get_magnitude(), 5.0f);
    EXPECT_EQ(Vector4({1, 2, 3, 4}).get_sqrMagnitude(), 30.0f);
    EXPECT_TRUE((Vector4({4, 6, 8, 10}) / 2.0f).Equals(Boxed(Vector4{2, 3, 4, 5})));
    EXPECT_TRUE((Vector4({1, 2, 3, 4}) * 2.0f - Vector4({1, 1, 1, 1})).Equals(Boxed(Vector4{1, 3, 5, 7})));
}

TEST_F(VectorTest, SlerpAndOrthoNormalizeGoToTheEngine)
{
    using test_support::FakeMath;
    Vector3 a{1, 0, 0};
    Vector3 b{0, 1, 0};
    Vector3 r = Vector3::Slerp(a, b, 2.5f);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Vector3::INTERNAL_CALL_Slerp");
    EXPECT_EQ(FakeMath().t, 2.5f); // unclamped: the binding clamps
    ExpectBits(FakeMath().vectors[0], a);
    ExpectBits(FakeMath().vectors[1], b);
    EXPECT_NE(FakeMath().addresses[0], &a); // copies, not the caller's values
    // The result buffer has to be cleared before the engine call, because the fake records what it
    // holds on entry.
    ExpectBits(FakeMath().resultSeen, {0, 0, 0});
    // The fake answers with a linear mix of its inputs, here (-1.5, 2.5, 0), which shows that the
    // factor arrived unclamped and the result was copied back.
    ExpectBits(r, {1.0f * (1.0f - 2.5f) + 0.0f * 2.5f, 0.0f * (1.0f - 2.5f) + 1.0f * 2.5f, 0.0f});

    Vector3 normal{0, 3, 0};
    Vector3 tangent{2, 0, 0};
    Vector3 binormal{0, 0, 4};
    Vector3::OrthoNormalize(normal, tangent, binormal);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3");
    EXPECT_EQ(FakeMath().addresses[0], &normal); // the references themselves
    EXPECT_EQ(FakeMath().addresses[1], &tangent);
    EXPECT_EQ(FakeMath().addresses[2], &binormal);
    // The engine writes through the references, so the caller's own vectors hold the unit-length
    // results afterwards.
    ExpectBits(normal, {0, 1, 0});
    ExpectBits(binormal, {0, 0, 1});
}

TEST_F(VectorTest, OperationsAllocateNothingButTheTextForms)
{
    Vector3 a{1.5f, -2.0f, 0.75f};
    Vector3 b{0.5f, 4.0f, -1.0f};
    size_t before = script::GCObjectCount();
    // Each result is added to this sum, which is checked at the end, so the work in the loop can't
    // be dropped as unused.
    float sink = 0;
    for (int i = 0; i < 1000; ++i)
    {
        Vector3 c = Vector3::Lerp(a, b, 0.25f) + Vector3::Cross(a, b) * 0.5f;
        c.Normalize();
        sink += Vector3::Dot(c, a) + Vector3::Angle(a, b) + Vector3::Distance(a, b) + c.get_Item(i % 3);
        sink += (a == b) ? 1.0f : 0.0f;
        // This Equals takes the vector itself instead of an object, so no box is created; the
        // boxed form would raise the object count.
        sink += static_cast<float>(c.GetHashCode() & 1) + (c.Equals(b) ? 1.0f : 0.0f);
        Vector2 d = Vector2::Lerp({1, 2}, {3, 4}, 0.5f);
        d.Normalize();
        sink += d.x + Vector4::Dot({1, 2, 3, 4}, {4, 3, 2, 1});
        // The other value types and the scalar maths.
        ZazavEngine::Quaternion q{0, 0.7071068f, 0, 0.7071068f};
        sink += ((q * q) * a).x + ZazavEngine::Quaternion::Dot(q, q) + ((q != q) ? 1.0f : 0.0f);
        ZazavEngine::Matrix4x4 m = ZazavEngine::Matrix4x4::get_identity();
        m.SetRow(1, {1, 2, 3, 4});
        sink += (m * m).MultiplyPoint(a).y + m.MultiplyPointAffine(b).z + m.MultiplyVector(a).x + m.GetColumn(2).w;
        sink += static_cast<float>(m.GetHashCode() & 1) + (m.Equals(m) ? 1.0f : 0.0f);
        ZazavEngine::Rect r = ZazavEngine::Rect::OrderMinMax({0, 0, -4, 4});
        sink += (r.Contains(Vector2{-1, 1}) ? 1.0f : 0.0f) + (r.Overlaps({1, 1, 2, 2}, true) ? 1.0f : 0.0f);
        ZazavEngine::Plane plane = ZazavEngine::Plane::New(Vector3{0, 2, 0}, Vector3{0, 1, 0});
        float enter = 0;
        // The distance is added only on a hit, after Raycast has had the chance to fill it in.
        sink += plane.Raycast(ZazavEngine::Ray::New({0, 5, 0}, {0, -1, 0}), enter) ? enter : 0.0f;
        float velocity = 0;
        sink += ZazavEngine::MathUtil::DampTowards(0, 1, velocity, 0.2f, 10, 0.02f) +
                static_cast<float>(ZazavEngine::MathUtil::RoundToInt(2.5f)) + ZazavEngine::MathUtil::Sin(0.5f) +
                ZazavEngine::MathUtil::SmoothStep(0, 1, 0.3f) + ZazavEngine::MathUtil::Wrap(-1, 3);
    }
    // Must be read before the first ToString, which creates a string and so raises the count.
    EXPECT_EQ(script::GCObjectCount(), before);
    EXPECT_NE(sink, 0.0f);
    // One decimal place is the default, so 0.75 appears as 0.8.
    EXPECT_EQ(Utf8(a.ToString()), "(1.5, -2.0, 0.8)");
    EXPECT_GT(script::GCObjectCount(), before);
}

TEST_F(VectorTest, TextFormsListTheComponentsInOrder)
{
    // The sign of a negative zero is dropped in the text.
    EXPECT_EQ(Utf8(Vector2({1, -0.0f}).ToString()), "(1.0, 0.0)");
    EXPECT_EQ(Utf8(Vector3({1, 2, 3}).ToString()), "(1.0, 2.0, 3.0)");
    EXPECT_EQ(Utf8(Vector4({1, 2, 3, std::nanf("")}).ToString()), "(1.0, 2.0, 3.0, NaN)");
    EXPECT_EQ(Utf8(Vector3({0.125f, 2, -INFINITY}).ToString(script::StringNew("F3"))), "(0.125, 2.000, -Infinity)");
    EXPECT_EQ(Utf8(Vector2({1234.5f, 0.1f}).ToString(script::StringNew("G"))), "(1234.5, 0.1)");
    EXPECT_EQ(Utf8(Vector2({1234.5f, 1}).ToString(script::StringNew("N1"))), "(1,234.5, 1.0)");
    // The exponent is written with at least three digits, as .NET does for the e format, unlike
    // the two digits of printf.
    EXPECT_EQ(Utf8(Vector2({1234.5f, 1}).ToString(script::StringNew("e2"))), "(1.23e+003, 1.00e+000)");
    EXPECT_EQ(ClassName(RaisedBy(
                  [] {
                      Vector3({1, 2, 3}).ToString(script::StringNew("Q"));
                  })),
              "System.FormatException");
}
