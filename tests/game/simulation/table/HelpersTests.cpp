/*
 * Checks small helpers against values worked out by hand: fog settings, quaternion curves, dates
 * and frame rates. The tests share no fixture; each builds its inputs and compares the results,
 * with a tolerance where the arithmetic rounds. Most checks stand alone, but the frame-rate test
 * feeds one object step by step, so its later numbers depend on the earlier calls. The edges get
 * the most attention: inactive settings, opposite rotations, unreadable dates and a zero time
 * step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/AreaParams.h"
#include "game/simulation/PlatformUtil.h"
#include "game/simulation/QuaternionSpline.h"

using namespace zz::game;
using Q = ZazavEngine::Quaternion;

namespace
{
Q Make(float x, float y, float z, float w)
{
    Q q;
    q.x = x, q.y = y, q.z = z, q.w = w;
    return q;
}
// Compares component by component, so q and -q count as different although they describe the same
// rotation.
void ExpectNear(const Q& a, const Q& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}
// Sets the flag on, but with an alpha of 0 the settings still count as inactive.
AreaParams Active(float a, float start, float end)
{
    AreaParams p;
    p.fogEnabled = true;
    p.fogColor = {0.2f, 0.4f, 0.6f, a};
    p.fogStart = start;
    p.fogEnd = end;
    return p;
}
} // namespace

TEST(AreaParamsTest, BlendReplacesInactiveSettingsByTheDefault)
{
    AreaParams first = Active(0.8f, 10, 20), off, result;
    // The weight belongs to the first argument: 1 gives all of it and 0 gives all of the second.
    AreaParams::Blend(first, off, result, 1.0f);
    EXPECT_TRUE(result.fogEnabled);
    EXPECT_FLOAT_EQ(result.fogColor.a, 0.8f);
    EXPECT_FLOAT_EQ(result.fogStart, 10);
    AreaParams::Blend(first, off, result, 0.0f);
    EXPECT_FALSE(result.fogEnabled);
    EXPECT_EQ(result.fogColor.a, 0.0f);
    // An inactive side is blended as the default distances 30 and 60, so at one half the start is
    // (10 + 30) / 2 = 20.
    EXPECT_EQ(result.fogStart, 30);
    EXPECT_EQ(result.fogEnd, 60);
    AreaParams::Blend(first, off, result, 0.5f);
    EXPECT_FLOAT_EQ(result.fogStart, 20);
    EXPECT_TRUE(Active(0.0f, 1, 2).IsInactive());

    // Both inactive: the default copied in (flag off, alpha 0, distances kept).
    result = Active(0.5f, 5, 6);
    AreaParams::Blend(off, Active(0.0f, 1, 2), result, 0.3f);
    EXPECT_FALSE(result.fogEnabled);
    EXPECT_EQ(result.fogColor.a, 0.0f);
    EXPECT_EQ(result.fogStart, 5);
}

TEST(AreaParamsTest, CopyFromAndDump)
{
    AreaParams target = Active(0.5f, 5, 6);
    AreaParams source = Active(0.9f, 100, 200);
    source.fogEnabled = false;
    // The source is switched off, so its distances are not taken over: the target's alpha drops to
    // 0 and its start stays 5 instead of becoming 100.
    target.CopyFrom(source);
    EXPECT_EQ(target.fogColor.a, 0.0f);
    EXPECT_EQ(target.fogStart, 5);
    EXPECT_FLOAT_EQ(target.fogColor.r, 0.2f);
    std::string text;
    target.Dump(text, 1);
    // Inactive settings add no text.
    EXPECT_EQ(text, "");
    Active(1, 5, 6).Dump(text, 1);
    EXPECT_EQ(text, "  Fog: 5 - 6\n");
}

TEST(QuaternionSplineTest, LogExpAndSlerpEnds)
{
    Q id = Make(0, 0, 0, 1);
    ExpectNear(QuaternionSpline::Log(id), Make(0, 0, 0, 0));
    ExpectNear(QuaternionSpline::Exp(Make(0, 0, 0, 0)), id);
    // With sine and cosine both at the root of one half, b is a quarter turn about y.
    float h = std::sqrt(0.5f);
    Q a = id, b = Make(0, h, 0, h);
    ExpectNear(QuaternionSpline::SlerpNoInvert(a, b, 0), a);
    ExpectNear(QuaternionSpline::SlerpNoInvert(a, b, 1), b);
    ExpectNear(QuaternionSpline::Exp(QuaternionSpline::Log(b)), b);
    // Nearly equal: the plain blend, not normalised.
    Q c = Make(0, 0.000001f, 0, 1);
    Q m = QuaternionSpline::SlerpNoInvert(a, c, 0.5f);
    // Half of 0.000001, as a straight blend gives.
    EXPECT_FLOAT_EQ(m.y, 0.0000005f);
    // Opposite: a at 0, the perpendicular p at 1.
    Q o = Make(0.6f, 0, 0, 0.8f), neg = Make(-0.6f, 0, 0, -0.8f);
    ExpectNear(QuaternionSpline::SlerpNoInvert(o, neg, 0), o);
    // The inputs are exact opposites, so no single arc joins them. The end point has a dot product
    // of 0 with o and is not the second argument.
    ExpectNear(QuaternionSpline::SlerpNoInvert(o, neg, 1), Make(0, 0.6f, -0.8f, 0));
    EXPECT_FLOAT_EQ(QuaternionSpline::Length(Make(0, 3, 0, 4)), 5);
    // A constant path's control point is the point itself.
    ExpectNear(QuaternionSpline::SquadIntermediate(b, b, b), b);
    ExpectNear(QuaternionSpline::Squad(a, b, a, b, 1), b);
}

TEST(QuaternionSplineTest, EaseCurve)
{
    EXPECT_NEAR(QuaternionSpline::Ease(0.5f, 0.25f, 0.75f), 0.5f, 1e-6f);
    EXPECT_EQ(QuaternionSpline::Ease(0, 0.25f, 0.75f), 0.0f);
    EXPECT_EQ(QuaternionSpline::Ease(1, 0.25f, 1.0f), 1.0f); // k2 = 1 at t = 1
    EXPECT_EQ(QuaternionSpline::Ease(-1, 0.25f, 0.75f), 0.0f);
    // Starts from the curve's value at 0, so the loop shows that it rises at every hundredth,
    // across both joins at 0.25 and 0.75.
    float previous = 0;
    for (int i = 1; i < 100; ++i)
    {
        float v = QuaternionSpline::Ease(i / 100.0f, 0.25f, 0.75f);
        EXPECT_GT(v, previous) << i;
        previous = v;
    }
}

TEST(PlatformUtilTest, EpochConversions)
{
    EXPECT_EQ(PlatformUtil::FromUnixSeconds(0), (UtcDateTime{1970, 1, 1, 0, 0, 0}));
    EXPECT_EQ(PlatformUtil::FromUnixSeconds(86400), (UtcDateTime{1970, 1, 2, 0, 0, 0}));
    EXPECT_EQ(PlatformUtil::FromUnixSeconds(951782400), (UtcDateTime{2000, 2, 29, 0, 0, 0}));
    // Times before 1970 round down to the previous day, so -1 is the last second of 1969.
    EXPECT_EQ(PlatformUtil::FromUnixSeconds(-1), (UtcDateTime{1969, 12, 31, 23, 59, 59}));
    // About 34,800 years in seconds: refused with an error, not wrapped into a wrong date.
    EXPECT_THROW(PlatformUtil::FromUnixSeconds(int64_t(1) << 40), ArgumentError);
    struct Case
    {
        const char* text;
        int32_t offset;
        uint32_t expected;
    } cases[] = {
        {"1970-01-01 00:01:00", 0, 60},
        {"1970-01-01 00:01:00", 60, 0},
        {"1970-01-01 00:01:00", 120, 0},
        {"  1970 - 01 - 01   00 : 01  ", 0, 60},
        {"01/01/1970 00:01:00", 0, 60},
        {"1970/01/02", 0, 86400},
        {"2000-02-29T12:00:00", 0, 951825600},
        {"2001-02-29", 0, 0},
        {"hello", 0, 0},
        {"", 0, 0},
        {"1970-01-01 25:00", 0, 0},
        {"1970-01-01 00:01:00 x", 0, 0},
    };
    // The offset is in seconds and is subtracted: 60 - 60 gives 0, and 60 - 120 stops at 0 because
    // the result is unsigned. Text that cannot be read also gives 0, so 0 alone does not tell a
    // failure from the epoch.
    for (const Case& c : cases)
        EXPECT_EQ(PlatformUtil::ParseToUnix(c.text, c.offset), c.expected) << c.text << " " << c.offset;
    EXPECT_EQ(PlatformUtil::FormatUtc(PlatformUtil::FromUnixSeconds(61)), "1970/01/01 00:01:01");
    // The clock moves, so there is just a lower bound to check.
    EXPECT_GT(PlatformUtil::UnixNow(), 1700000000u);
}

TEST(FpsStatsTest, RecordsRoundedRatesAndRefusesAZeroDelta)
{
    FpsStats s;
    EXPECT_EQ(s.RecordDelta(1.0f / 30), 30);
    EXPECT_EQ(s.min, 30);
    EXPECT_EQ(s.max, 30);
    EXPECT_EQ(s.current, 30);
    EXPECT_EQ(s.sum, 30);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.get_Average(), 30);
    // A zero step would mean dividing by zero. It answers 0 and leaves the count as it was.
    EXPECT_EQ(s.RecordDelta(0.0f), 0);
    EXPECT_EQ(s.count, 1);
    // Halves go to the even neighbour: 30.5 falls to 30 while 31.5 rises to 32.
    EXPECT_EQ(FpsStats::RoundToInt(30.5f), 30);
    EXPECT_EQ(FpsStats::RoundToInt(31.5f), 32);
    EXPECT_EQ(FpsStats::RoundToInt(-0.5f), 0);
    EXPECT_EQ(s.RecordDelta(0.04f), 25);
    EXPECT_EQ(s.RecordDelta(1.0f / 60), 60);
    // The average covers the three accepted samples: (30 + 25 + 60) / 3 = 38.3, rounded to 38.
    EXPECT_EQ(s.get_Average(), 38);
    EXPECT_EQ(s.ToString(), "FPS min 25 max 60 avg 38");
    s.Reset();
    // With no samples the average is 0, and max goes back to -1, below any real rate.
    EXPECT_EQ(s.get_Average(), 0);
    EXPECT_EQ(s.max, -1);
}
