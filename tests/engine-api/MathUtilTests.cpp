// MathUtil as tables of cases, the damped step and its rest at a time
// scale of 0, Random and LayerMask forwarding to the engine, IntRange and
// the range attribute.

#include <cmath>
#include <limits>

#include "tests/engine-api/MathApiFixture.h"

using namespace math_api_test;
using test_support::FakeMath;
using ZazavEngine::MathUtil;

namespace
{
// The engine-image suite checks that every slot of the API resolves after
// start-up: the fakes stand in for the maths bindings there too.
class FakeMathBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override { test_support::InstallFakeMathBindings(); }
};
// Registered while statics are initialized, before the tests run. GoogleTest takes ownership of
// the environment, so nothing here deletes it, and calls its SetUp once ahead of the first test.
testing::Environment* const g_FakeMathEnvironment = testing::AddGlobalTestEnvironment(new FakeMathBindingsEnvironment);

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MathUtilTest : public MathApiTest
{
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

TEST_F(MathUtilTest, RoundingGoesHalfToEvenOnTheWidenedValue)
{
    // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2. Two inputs catch rounding
    // done by adding 0.5 in float: 0.49999997f would become exactly 1, and 8388609, where floats
    // are 1 apart, would become 8388610. Values out of range saturate, and NaN gives 0. 2147483520
    // is the largest float below 2^31, so it must convert exactly.
    struct Case
    {
        float in;
        int32_t out;
    } cases[] = {
        {0.5f, 0},
        {1.5f, 2},
        {2.5f, 2},
        {-0.5f, 0},
        {-1.5f, -2},
        {-2.5f, -2},
        {3.5f, 4},
        {-3.5f, -4},
        {0.49999997f, 0},
        {2.4999998f, 2},
        {-0.49999997f, 0},
        {1e10f, 2147483647},
        {-1e10f, -2147483647 - 1},
        {kNaN, 0},
        {kInf, 2147483647},
        {-kInf, -2147483647 - 1},
        {8388609.0f, 8388609},
        {2147483520.0f, 2147483520},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MathUtil::RoundToInt(c.in), c.out) << c.in;
    // -0 and +0 compare equal as floats, so the sign can only be checked in the bits.
    EXPECT_EQ(BitsOf(MathUtil::Round(-0.5f)), 0x80000000u); // -0
    EXPECT_EQ(MathUtil::Round(2.5f), 2.0f);
    EXPECT_EQ(MathUtil::Round(-2.6f), -3.0f);
    EXPECT_EQ(MathUtil::Round(0.49999997f), 0.0f);
    EXPECT_TRUE(std::isnan(MathUtil::Round(kNaN)));
}

TEST_F(MathUtilTest, IntegerConversionsSaturate)
{
    EXPECT_EQ(MathUtil::CeilToInt(3e9f), 2147483647);
    // The lowest int is written as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(MathUtil::CeilToInt(-3e9f), -2147483647 - 1);
    EXPECT_EQ(MathUtil::CeilToInt(1.0001f), 2);
    EXPECT_EQ(MathUtil::CeilToInt(-1.5f), -1);
    EXPECT_EQ(MathUtil::FloorToInt(kNaN), 0);
    EXPECT_EQ(MathUtil::CeilToInt(kNaN), 0);
    EXPECT_EQ(MathUtil::FloorToInt(-1.5f), -2);
    EXPECT_EQ(MathUtil::FloorToInt(1e20f), 2147483647);
    // The magnitude of the lowest int has no int32 value, so it comes back unchanged and still
    // negative.
    EXPECT_EQ(MathUtil::AbsInt(-2147483647 - 1), -2147483647 - 1);
    EXPECT_EQ(MathUtil::AbsInt(-5), 5);
    EXPECT_EQ(BitsOf(MathUtil::AbsFloat(-0.0f)), 0u);
    // NaN is not equal to itself, so bits are compared: the sign bit goes, the rest stays, and a
    // second pass changes nothing.
    EXPECT_EQ(BitsOf(MathUtil::AbsFloat(MathUtil::AbsFloat(-kNaN))), BitsOf(kNaN));
}

TEST_F(MathUtilTest, ComparisonsAndClamps)
{
    EXPECT_EQ(MathUtil::Sign(0.0f), 1.0f);
    EXPECT_EQ(MathUtil::Sign(-0.0f), 1.0f);
    // Every ordered comparison with NaN is false, so it ends up on the negative side, while both
    // zeros count as positive.
    EXPECT_EQ(MathUtil::Sign(kNaN), -1.0f);
    EXPECT_EQ(MathUtil::Sign(-1e-30f), -1.0f);
    // With the bounds reversed, 5 is below the minimum of 10 and is returned as 10, without a
    // further check against the maximum of 0.
    EXPECT_EQ(MathUtil::ClampInt(5, 10, 0), 10); // min tested first
    EXPECT_EQ(MathUtil::ClampInt(-5, 10, 0), 10);
    EXPECT_EQ(MathUtil::ClampFloat(5, 10, 0), 10.0f);
    EXPECT_TRUE(std::isnan(MathUtil::ClampFloat(kNaN, 0, 1)));
    EXPECT_TRUE(std::isnan(MathUtil::Clamp01(kNaN)));
    EXPECT_EQ(MathUtil::Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(MathUtil::Clamp01(7.0f), 1.0f);
    // The order of arguments matters with NaN: the comparison fails and the second argument is
    // returned, so NaN is lost in first place and kept in second.
    EXPECT_EQ(MathUtil::MinFloat(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(MathUtil::MinFloat(1.0f, kNaN)));
    EXPECT_EQ(MathUtil::MaxFloat(kNaN, 1.0f), 1.0f);
    EXPECT_EQ(MathUtil::MinInt(-3, 2), -3);
    EXPECT_EQ(MathUtil::MaxInt(-3, 2), 2);
    // Equal ends give 0 instead of a division by zero.
    EXPECT_EQ(MathUtil::InverseLerp(2, 2, 7), 0.0f);
    EXPECT_EQ(MathUtil::InverseLerp(0, 10, 15), 1.0f);
    EXPECT_EQ(MathUtil::InverseLerp(0, 10, -3), 0.0f);
    EXPECT_EQ(MathUtil::InverseLerp(0, 10, 2.5f), 0.25f);
    // The factor is clamped to 1, so 1.5 stops at the end value 4.
    EXPECT_EQ(MathUtil::Lerp(2, 4, 1.5f), 4.0f);
    // Wrap counts whole lengths downward: -1 lies in the span that starts at -3, so the result is
    // -1 + 3 = 2. For 7.5 and 2.5 exactly three lengths fit and 0 remains.
    EXPECT_EQ(MathUtil::Wrap(-1, 3), 2.0f);
    EXPECT_EQ(MathUtil::Wrap(7.5f, 2.5f), 0.0f);
    // At 0.5 the curve 3t² - 2t³ is 0.75 - 0.25 = 0.5, half of the way to 10. A factor of 2 is
    // clamped to 1.
    EXPECT_EQ(MathUtil::SmoothStep(0, 10, 0.5f), 5.0f);
    EXPECT_EQ(MathUtil::SmoothStep(0, 10, 2.0f), 10.0f);
}

TEST_F(MathUtilTest, ApproxEqualHasARelativeToleranceAndAFloor)
{
    // These bits are the smallest normal float, 2^-126.
    EXPECT_EQ(BitsOf(MathUtil::Epsilon), 0x00800000u);
    EXPECT_EQ(MathUtil::Epsilon, 1.17549435e-38f);
    // Near 1 a difference of about 5e-7 is accepted and one of 2e-6 is not; the same ratio holds
    // at 1e30. Near zero the floor takes over: 1e-38 and 2e-38 are equal although one is twice the
    // other, but 1e-37 is too far from 0. Two infinities are unequal, as their difference is NaN.
    struct Case
    {
        float a, b;
        bool equal;
    } cases[] = {
        {1.0f, 1.0000005f, true},     {1.0f, 1.000002f, false}, {1e-38f, 2e-38f, true}, {0.0f, 1e-37f, false},
        {0.0f, 0.0f, true},           {-0.0f, 0.0f, true},      {kNaN, kNaN, false},    {1.0f, kNaN, false},
        {1e30f, 1.0000005e30f, true}, {kInf, kInf, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MathUtil::ApproxEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
        // Swapping the operands must not change the answer.
        EXPECT_EQ(MathUtil::ApproxEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
    }
}

TEST_F(MathUtilTest, ArrayExtremesKeepTheEarlierElement)
{
    auto floats = [](std::initializer_list<float> values)
    {
        auto a = script::ArrayOf<float>::New(static_cast<int32_t>(values.size()));
        int32_t i = 0;
        for (float v : values)
            a[i++] = v;
        return a;
    };
    // An empty array gives 0 rather than an exception.
    EXPECT_EQ(MathUtil::MinFloatArray(floats({})), 0.0f);
    // A leading NaN stays, because no later element compares less than it. A NaN further on is
    // passed over for the same reason, as the next two cases show.
    EXPECT_TRUE(std::isnan(MathUtil::MinFloatArray(floats({kNaN, 1}))));
    EXPECT_EQ(MathUtil::MinFloatArray(floats({1, kNaN, 0})), 0.0f);
    EXPECT_EQ(MathUtil::MaxFloatArray(floats({1, kNaN, 3, 2})), 3.0f);
    EXPECT_EQ(BitsOf(MathUtil::MinFloatArray(floats({0.0f, -0.0f}))), 0u); // ties keep the first
    auto ints = script::ArrayOf<int32_t>::New(3);
    ints[0] = -4;
    ints[1] = 9;
    ints[2] = 9;
    EXPECT_EQ(MathUtil::MaxIntArray(ints), 9);
    EXPECT_EQ(MathUtil::MaxIntArray(script::ArrayOf<int32_t>::New(0)), 0);
    // A default ArrayOf is a null reference, not an empty array, and it raises.
    script::Object* e = RaisedBy([] { MathUtil::MinFloatArray(script::ArrayOf<float>()); });
    EXPECT_EQ(ClassName(e), "System.NullReferenceException");
    EXPECT_NE(RaisedBy([] { MathUtil::MaxFloatArray(script::ArrayOf<float>()); }), nullptr);
    EXPECT_NE(RaisedBy([] { MathUtil::MaxIntArray(script::ArrayOf<int32_t>()); }), nullptr);
}

TEST_F(MathUtilTest, DoubleFormsNarrowOnce)
{
    // The sine is computed in double and narrowed to float once, at the end, so the expected value
    // is built the same way.
    EXPECT_EQ(MathUtil::Sin(1.0f), static_cast<float>(std::sin(1.0)));
    EXPECT_EQ(MathUtil::Pow(2.0f, 10.0f), 1024.0f);
    // A negative base with a fractional exponent has no real result. NaN is the only value that
    // differs from itself, which is what the comparison tests.
    EXPECT_EQ(MathUtil::Pow(-8.0f, 1.0f / 3.0f) != MathUtil::Pow(-8.0f, 1.0f / 3.0f), true); // NaN
    EXPECT_EQ(MathUtil::Log(1.0f), 0.0f);
    EXPECT_EQ(MathUtil::LogBase(8.0f, 2.0f), 3.0f);
    EXPECT_EQ(BitsOf(MathUtil::LogBase(1.0f, 0.5f)), 0u); // ln 1 / ln 0.5 is -0: returned as +0
    EXPECT_EQ(MathUtil::Sqrt(2.0f), std::sqrt(2.0f));
}

TEST_F(MathUtilTest, DampTowardsReachesTheTargetAndRests)
{
    float velocity = 0;
    // Already at the target: the value is returned as it is and the velocity ends as +0, checked
    // by its bits.
    EXPECT_EQ(MathUtil::DampTowards(5, 5, velocity, 0.3f, kInf, 0.02f), 5.0f);
    EXPECT_EQ(BitsOf(velocity), 0u);

    // Moving toward a target: no overshoot, velocity carried from call to call.
    float current = 0;
    velocity = 0;
    // 200 steps of 0.02 make 4 seconds, twenty times the smoothing time, which is ample to settle.
    // The velocity is passed by reference and must be kept between calls, for each step continues
    // from it.
    for (int i = 0; i < 200; ++i)
    {
        current = MathUtil::DampTowards(current, 10, velocity, 0.2f, kInf, 0.02f);
        ASSERT_LE(current, 10.0f);
    }
    EXPECT_NEAR(current, 10.0f, 1e-3f);
    // maxSpeed bounds the change: at most maxSpeed·smoothTime away.
    velocity = 0;
    // The limit is 2.0 · 1.0 = 2, so the step heads for 2 instead of 100, and 1000 seconds are
    // enough to get there.
    float limited = MathUtil::DampTowards(0, 100, velocity, 1.0f, 2.0f, 1000.0f);
    EXPECT_NEAR(limited, 2.0f, 1e-3f);

    // A time scale of 0 gives a step of 0: at rest the velocity stays +0,
    // and the next call toward a greater target moves as from rest.
    velocity = 0;
    EXPECT_EQ(MathUtil::DampTowards(3, 3, velocity, 0.3f, kInf, 0.0f), 3.0f);
    EXPECT_EQ(BitsOf(velocity), 0u);
    // The velocity left by the zero step is used again here. Had it become NaN, this result and
    // every later one would be NaN too.
    float next = MathUtil::DampTowards(3, 4, velocity, 0.3f, kInf, 0.02f);
    EXPECT_FALSE(std::isnan(next));
    EXPECT_FALSE(std::isnan(velocity));
    float fromRest = 0;
    // Comparing bits with a call that starts from a fresh 0 shows that the zero step left no trace
    // at all.
    EXPECT_EQ(BitsOf(next), BitsOf(MathUtil::DampTowards(3, 4, fromRest, 0.3f, kInf, 0.02f)));
}

TEST_F(MathUtilTest, RandomForwardsToTheEngine)
{
    using ZazavEngine::Random;
    // The slots are checked by index, so their order in the list is part of what this test fixes.
    engine_api::InternalCallSlotList slots = Random::InternalCalls();
    ASSERT_EQ(slots.count, 6u);
    EXPECT_STREQ(slots.slots[2].fullName, "ZazavEngine.Random::RandomRangeInt(System.Int32,System.Int32)");
    EXPECT_STREQ(slots.slots[5].fullName, "ZazavEngine.Random::set_seed(System.Int32)");
    Random::set_seed(-3);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Random::set_seed");
    EXPECT_EQ(FakeMath().randomInt, -3);
    EXPECT_STREQ(slots.slots[1].fullName, "ZazavEngine.Random::Range(System.Single,System.Single)");
    // The fake keeps the seed and the integer result in one field, so this is set after the seed
    // check.
    FakeMath().randomInt = 17;
    // The int32_t braces choose the integer overload, which goes to RandomRangeInt; the float
    // overload further down goes to Range.
    EXPECT_EQ(Random::Range(int32_t{-5}, int32_t{2147483647}), 17);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Random::RandomRangeInt");
    EXPECT_EQ(FakeMath().ints[0], -5);
    EXPECT_EQ(FakeMath().ints[1], 2147483647);
    Random::Range(int32_t{9}, int32_t{3}); // reversed bounds go unchanged too
    EXPECT_EQ(FakeMath().ints[0], 9);
    EXPECT_EQ(FakeMath().ints[1], 3);

    FakeMath().randomValue = 0.25f;
    EXPECT_EQ(Random::get_value(), 0.25f);
    // The fake weights the lower bound with the value: 0.25 · 2 + 0.75 · 6 = 5.
    EXPECT_EQ(Random::Range(2.0f, 6.0f), 0.25f * 2.0f + 0.75f * 6.0f);
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Random::Range");
    EXPECT_EQ(FakeMath().floats[0], 2.0f);

    // The vector comes back through a result parameter. resultSeen holds what the fake found there
    // on entry.
    ZazavEngine::Vector3 ball = Random::get_insideUnitSphere();
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Random::INTERNAL_get_insideUnitSphere");
    EXPECT_TRUE(FakeMath().resultSeen.Equals(ZazavEngine::Vector3{0, 0, 0})); // a zeroed local
    EXPECT_TRUE(ball.Equals(FakeMath().insideSphere));
    ZazavEngine::Vector2 disc = Random::get_insideUnitCircle();
    EXPECT_EQ(FakeMath().lastCall, "ZazavEngine.Random::GetRandomUnitCircle");
    EXPECT_TRUE(disc.Equals(FakeMath().insideCircle));
}

TEST_F(MathUtilTest, LayerMasksFromNames)
{
    using ZazavEngine::LayerMask;
    auto names = [](std::initializer_list<const char*> list)
    {
        auto a = script::ArrayOf<script::String*>::New(static_cast<int32_t>(list.size()));
        int32_t i = 0;
        for (const char* n : list)
            a[i++] = n != nullptr ? script::StringNew(n) : nullptr;
        return a;
    };
    // The known names set bits 4, 5 and 31. The repeated "Water" changes nothing, since its bit is
    // combined and not added, and the unknown and null names contribute no bit. The shifts are
    // unsigned because bit 31 is the sign bit of the int32 result.
    EXPECT_EQ(LayerMask::GetMask(names({"Water", "nope", "UI", "Water", nullptr, "Top"})),
              static_cast<int32_t>((1u << 4) | (1u << 5) | (1u << 31)));
    EXPECT_EQ(FakeMath().layerNames.size(), 6u); // every name asked, in order
    EXPECT_EQ(FakeMath().layerNames[1], "nope");
    EXPECT_EQ(FakeMath().layerNames[4], "<null>"); // a null name goes as null
    EXPECT_EQ(LayerMask::GetMask(names({})), 0);
    EXPECT_EQ(LayerMask::GetMask(names({"a", "b"})), 0);
    // The result is the layer's index, 8, not the mask 1 << 8.
    EXPECT_EQ(LayerMask::NameToLayer(script::StringNew("Units")), 8);

    // A null array is reported as a named argument error here, unlike the array forms of MathUtil,
    // which raise a null reference.
    script::Object* e = RaisedBy([] { LayerMask::GetMask(script::ArrayOf<script::String*>()); });
    EXPECT_EQ(ClassName(e), "System.ArgumentNullException");
    EXPECT_EQ(Utf8(static_cast<script::ArgumentException*>(e)->get_ParamName()), "layerNames");

    // A negative value must survive the round trip, as a mask with bit 31 set is negative.
    EXPECT_EQ(LayerMask::ToInt(LayerMask::FromInt(-7)), -7);
    EXPECT_EQ(LayerMask{12}.get_value(), 12);
}

TEST_F(MathUtilTest, RangesAndTheRangeAttribute)
{
    // The end is the sum of the two numbers, so 2147483647 + 1 wraps to the lowest int without
    // raising.
    ZazavEngine::IntRange r{2147483647, 1};
    EXPECT_EQ(r.get_end(), -2147483647 - 1); // wraps
    EXPECT_EQ(ZazavEngine::IntRange::New(3, 4).get_end(), 7);

    script::Class* k = script::ClassOf<ZazavEngine::ValueRangeAttribute>();
    EXPECT_TRUE(script::ClassDerivesFrom(k, script::ClassFromName(script::GetCorlib(), "System", "Attribute")));
    // The fields are looked up by index, so their declared order, min before max, matters.
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(k, 0)), "min");
    EXPECT_STREQ(script::FieldGetName(script::ClassGetField(k, 1)), "max");
    auto* attribute = script::New<ZazavEngine::ValueRangeAttribute>();
    // The constructor is found by name and argument count and run on an existing object, through
    // the runtime.
    script::Method* ctor = script::ClassGetMethodFromName(k, ".ctor", 2);
    ASSERT_NE(ctor, nullptr);
    float lo = 1, hi = 5;
    // Value-type arguments are passed by address, so lo and hi must stay alive until the invoke
    // returns.
    void* args[] = {&lo, &hi};
    script::Object* exception = nullptr;
    script::MethodInvoke(ctor, attribute, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(attribute->min, 1.0f);
    EXPECT_EQ(attribute->max, 5.0f);
}
