/*
 * Checks how curves and gradients are evaluated, edited and serialized. A curve keeps its keys
 * sorted by time and remembers the last segment in a cache, so many tests evaluate first and then
 * read the cache's time range to see which path was taken. Evaluation without the cache serves as
 * the reference for the cached paths. The gradient tests set keys, evaluate them and compare the
 * packed table with values worked out by hand. A small recording object stands in for a
 * serializer, to pin the order of the fields and what happens on reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"

namespace
{
// Has two roles below: as a cache's start time it marks the cache as invalid, and as a key's slope
// it makes the segment hold its value instead of blending.
const float kInf = std::numeric_limits<float>::infinity();

// Goes through AddKey, which refuses a second key at the same time; its result is ignored here, so
// such a key would be dropped silently.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve c;
    for (const Keyframe& k : keys)
        c.AddKey(k);
    return c;
}

// Records the field names a Transfer visits, descending into the value
// types; arrays record their element type once.
struct RecordingTransfer
{
    std::vector<std::string> names;
    // Set by a test to make the Transfer under test take its loading path; the recorder itself
    // changes no values.
    bool reading = false;
    bool IsReading() const { return reading; }

    template <class T>
    void Transfer(T& value, const char* name, uint32_t = 0)
    {
        names.push_back(name);
        // Plain numbers have no Transfer member and stop here. Structured values are entered after
        // their own name is stored, so a parent comes before its fields.
        if constexpr (requires { value.Transfer(*this); })
            value.Transfer(*this);
    }
    // This overload is more specialised, so arrays pick it over the general one. It adds one
    // "data" entry per element.
    template <class T>
    void Transfer(dynamic_array<T>& array, const char* name, uint32_t = 0)
    {
        names.push_back(std::string(name) + "[]");
        for (T& element : array)
            Transfer(element, "data");
    }
};
} // namespace

TEST(AnimationCurve, EmptyAndSingleKey)
{
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    // An empty curve gives an inverted range, first greater than second, which no real curve can
    // produce.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);
    EXPECT_EQ(empty.preInfinity, kCurveClamp);
    EXPECT_EQ(empty.rotationOrder, 4);

    AnimationCurve one = MakeCurve({Keyframe(1.0f, 3.0f)});
    // Kept for comparison: with one key the value does not depend on time, even for NaN, so
    // evaluation must leave the cache alone.
    AnimationCurve::Cache before = one.cache;
    for (float t : {-10.0f, 1.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        EXPECT_EQ(one.Evaluate(t), 3.0f);
        EXPECT_EQ(one.EvaluateClamp(t), 3.0f);
    }
    EXPECT_EQ(one.cache.time, before.time);
    EXPECT_EQ(one.clampCache.time, kInf);

    // An infinite key time leaves no finite segment to interpolate in, and the result is 0 rather
    // than NaN.
    AnimationCurve nonFinite = MakeCurve({Keyframe(0.0f, 1.0f), Keyframe(kInf, 2.0f)});
    EXPECT_EQ(nonFinite.Evaluate(0.5f), 0.0f);
}

TEST(AnimationCurve, CachedMatchesUncachedInside)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 0.0f, 0.0f, 2.0f), Keyframe(1.0f, 1.0f, -1.0f, 0.5f),
                                  Keyframe(2.5f, -1.0f, 0.0f, 0.0f), Keyframe(3.0f, 4.0f, 3.0f, 3.0f)});
    // The step 1/16 is exact in binary, so the times do not drift. Moving forward reuses the cache
    // within a segment and refreshes it at each key; the last key's time is left out because
    // wrapping applies there.
    for (float t = 0.0f; t < 3.0f; t += 0.0625f)
    {
        float cached = c.Evaluate(t);
        EXPECT_NEAR(cached, c.EvaluateWithoutCache(t), 1e-5f) << t;
        EXPECT_NEAR(c.EvaluateClamp(t), cached, 1e-5f) << t;
    }
    // Key values are hit exactly at their times.
    EXPECT_EQ(c.EvaluateWithoutCache(1.0f), 1.0f);
    EXPECT_NEAR(c.Evaluate(2.5f), -1.0f, 1e-6f);
    // Hermite with zero slopes at the midpoint of a rising segment.
    AnimationCurve flat = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
    // With zero slopes only the weight 3s² - 2s³ remains: 0.75 - 0.25 = 0.5 at s = 0.5, and 0.1875
    // - 0.03125 = 0.15625 at s = 0.25.
    EXPECT_EQ(flat.EvaluateWithoutCache(0.5f), 0.5f);
    EXPECT_NEAR(flat.EvaluateWithoutCache(0.25f), 0.15625f, 1e-7f);
}

TEST(AnimationCurve, SteppedKeyHolds)
{
    // The infinite out slope on the left key makes the whole segment hold 1 until the next key's
    // time is reached.
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 1.0f, 0.0f, kInf), Keyframe(1.0f, 5.0f)});
    EXPECT_EQ(c.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(c.EvaluateWithoutCache(0.5f), 1.0f);
    // Clamping keeps t = 1, the last key's time, from wrapping round to the first key.
    c.postInfinity = kCurveClamp;
    EXPECT_EQ(c.Evaluate(1.0f), 5.0f);
    // A key inserted into a stepped segment takes the held value and stays stepped itself.
    Keyframe mid = InterpolateKeyframe(c.keys[0], c.keys[1], 0.5f);
    EXPECT_EQ(mid.value, 1.0f);
    EXPECT_EQ(mid.inSlope, kInf);
}

TEST(AnimationCurve, RepeatShiftsTheCache)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 2.0f, 0.0f, 0.0f)});
    c.preInfinity = c.postInfinity = kCurveRepeat;
    float inside = c.EvaluateWithoutCache(0.25f);
    // Time 1.25 wraps to 0.25, but the cached range is stored as 1 to 2, shifted by the period.
    // Later calls in that period can then be compared with the cache without wrapping first.
    EXPECT_NEAR(c.Evaluate(1.25f), inside, 1e-6f);
    EXPECT_EQ(c.cache.time, 1.0f);
    EXPECT_EQ(c.cache.timeEnd, 2.0f);
    EXPECT_NEAR(c.Evaluate(-0.75f), inside, 1e-6f);
    EXPECT_EQ(c.cache.time, -1.0f);
    EXPECT_EQ(c.cache.timeEnd, 0.0f);
    // Mode 3 repeats without touching the cache.
    c.postInfinity = kCurveRepeatUncached;
    // Clears the range left by the calls above, so an infinite time afterwards shows that this
    // mode wrote nothing.
    c.InvalidateCaches();
    EXPECT_NEAR(c.Evaluate(2.25f), inside, 1e-6f);
    EXPECT_EQ(c.cache.time, kInf);
}

TEST(AnimationCurve, ClampAndPingPong)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 3.0f), Keyframe(2.0f, 7.0f, 1.0f, 1.0f)});
    EXPECT_EQ(c.Evaluate(-5.0f), 3.0f);
    // Before the first key the cache covers a constant stretch from 1000 units before the asked
    // time up to that key: -5 - 1000 = -1005. After the last key it runs to infinity.
    EXPECT_EQ(c.cache.time, -1005.0f);
    EXPECT_EQ(c.cache.timeEnd, 0.0f);
    EXPECT_EQ(c.Evaluate(9.0f), 7.0f);
    EXPECT_EQ(c.cache.time, 2.0f);
    EXPECT_EQ(c.cache.timeEnd, kInf);
    EXPECT_EQ(c.EvaluateClamp(-3.0f), 3.0f);
    EXPECT_EQ(c.clampCache.time, -1003.0f);

    c.SetPreInfinity(4); // ping-pong; also invalidates the caches
    c.SetPostInfinity(4);
    float at1 = c.EvaluateWithoutCache(1.0f);
    // The keys span 0 to 2, so the mirrored period is 4. Time 3 is one past the end and reflects
    // to 1, 5 is 1 after a full period, and -1 reflects at the start.
    for (float t : {3.0f, 5.0f, -1.0f})
    {
        EXPECT_EQ(c.WrapTime(t), 1.0f) << t;
        EXPECT_EQ(c.Evaluate(t), at1) << t;
    }
    EXPECT_EQ(c.WrapTime(0.5f), 0.5f);
}

TEST(AnimationCurve, HintedSearch)
{
    AnimationCurve c;
    for (int i = 0; i < 10; ++i)
        c.AddKey(Keyframe(float(i), float(i * i)));
    AnimationCurve::Cache hint;
    hint.Invalidate();
    int lhs, rhs;
    for (float t : {0.0f, 0.5f, 3.2f, 8.999f, 9.0f, 42.0f})
    {
        // The hint may only speed up the search. No hint (-1), a correct one and a wrong one must
        // all give the same pair.
        for (int h : {-1, 0, 2, 5, 9})
        {
            hint.index = h;
            c.FindIndexForSampling(hint, t, lhs, rhs);
            // For t = 3.2 the pair is 3 and 4. From the last key on, both indices are 9, so
            // neither passes the end of the array.
            int expected = std::min(int(std::floor(t)), 9);
            EXPECT_EQ(lhs, expected) << t << " hint " << h;
            EXPECT_EQ(rhs, std::min(expected + 1, 9));
        }
    }
}

TEST(AnimationCurve, EditingOperations)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
    // Fills the cache first, so that the check for an invalidated cache further down means
    // something.
    c.Evaluate(0.5f);
    EXPECT_EQ(c.AddKey(Keyframe(1.0f, 9.0f)), -1);
    EXPECT_EQ(c.keys.size(), 2u);
    EXPECT_EQ(c.keys[1].value, 1.0f);
    EXPECT_EQ(c.cache.time, kInf); // invalidated all the same
    // The key is inserted in time order and its index returned. The keys are now (0, 0), (0.5, 2)
    // and (1, 1), which the checks below rely on.
    EXPECT_EQ(c.AddKey(Keyframe(0.5f, 2.0f)), 1);

    // A time on the first or last key lies in no segment, so both ends return -1.
    EXPECT_EQ(c.FindSegment(0.0f), -1);
    EXPECT_EQ(c.FindSegment(1.0f), -1);
    EXPECT_EQ(c.FindSegment(0.75f), 1);
    EXPECT_EQ(c.FindSegment(0.25f), 0);
    // Time 0.7 is 0.2 from the middle key and 0.3 from the last one; at 0.8 this turns round.
    // Times outside the range give the nearest end key.
    EXPECT_EQ(c.FindClosestKeyIndex(0.7f), 1);
    EXPECT_EQ(c.FindClosestKeyIndex(0.8f), 2);
    EXPECT_EQ(c.FindClosestKeyIndex(5.0f), 2);
    EXPECT_EQ(c.FindClosestKeyIndex(-5.0f), 0);

    // Each slope is the rise over the time to the neighbour: (2 - 0) / 0.5 = 4, then (1 - 2) / 0.5
    // = -2.
    c.SetLinearTangents();
    EXPECT_EQ(c.keys[0].outSlope, 4.0f);
    EXPECT_EQ(c.keys[1].inSlope, 4.0f);
    EXPECT_EQ(c.keys[1].outSlope, -2.0f);

    // Slopes are value per time, so doubling the times must halve them to keep the shape: -2
    // becomes -1.
    c.ScaleTime(2.0f);
    EXPECT_EQ(c.keys[2].time, 2.0f);
    EXPECT_EQ(c.keys[1].outSlope, -1.0f);

    // The NaN value is what gets this key removed; the first key must survive with its infinite
    // slope, leaving three of four.
    c.AddKey(Keyframe(3.0f, std::numeric_limits<float>::quiet_NaN()));
    c.keys[0].inSlope = kInf; // slopes may be infinite
    c.StripInvalidKeys();
    EXPECT_EQ(c.keys.size(), 3u);

    // The end index is exclusive, so this removes just key 0 and the key at time 1 moves to the
    // front.
    c.RemoveKeys(0, 1);
    EXPECT_EQ(c.keys.size(), 2u);
    EXPECT_EQ(c.keys[0].time, 1.0f);

    // The setters translate the given mode into another stored code, so the two numberings must
    // not be mixed. Mode 4 is stored as 0, while 3, 8 and -1 end up as 2, the same as mode 1.
    struct
    {
        int mode, stored;
    } wraps[] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {8, 2}, {-1, 2}};
    for (auto w : wraps)
    {
        c.SetPreInfinity(w.mode);
        c.SetPostInfinity(w.mode);
        EXPECT_EQ(c.preInfinity, w.stored);
        EXPECT_EQ(c.postInfinity, w.stored);
    }
}

TEST(AnimationCurve, SubCurve)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f),
                                  Keyframe(2.0f, 0.0f, -1.0f, -1.0f)});
    AnimationCurve out;
    // A range of 0.0004 is too short to form a curve, so the call fails and the output holds no
    // keys.
    EXPECT_FALSE(c.GetSubCurve(0.5f, 0.5004f, out));
    EXPECT_TRUE(out.keys.empty());
    // Cuts new keys at both ends, keeps the original key at 1 and moves all times back by 0.5. The
    // cut keys need matching slopes too, or the comparison between the keys below would fail.
    ASSERT_TRUE(c.GetSubCurve(0.5f, 1.5f, out));
    ASSERT_EQ(out.keys.size(), 3u);
    EXPECT_EQ(out.keys[0].time, 0.0f);
    EXPECT_EQ(out.keys[1].time, 0.5f);
    EXPECT_EQ(out.keys[2].time, 1.0f);
    EXPECT_NEAR(out.keys[0].value, c.EvaluateWithoutCache(0.5f), 1e-6f);
    EXPECT_NEAR(out.keys[2].value, c.EvaluateWithoutCache(1.5f), 1e-6f);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f)
        EXPECT_NEAR(out.EvaluateWithoutCache(t), c.EvaluateWithoutCache(t + 0.5f), 1e-5f) << t;

    ASSERT_TRUE(c.GetSubCurve(-3.0f, 1.0f, out)); // clamped start, times shifted by the argument
    EXPECT_EQ(out.keys.size(), 2u);
    EXPECT_EQ(out.keys[0].time, 3.0f);
    AnimationCurve empty;
    EXPECT_FALSE(empty.GetSubCurve(0.0f, 1.0f, out));
}

TEST(AnimationCurve, LoopKey)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 1.0f), Keyframe(1.0f, 3.0f)});
    // The added key repeats the first key's value at time 2. Smoothing across the seam then gives
    // a slope of 2 at the first key and -2 at the last.
    c.AddLoopKey(2.0f);
    ASSERT_EQ(c.keys.size(), 3u);
    EXPECT_EQ(c.keys[2].value, 1.0f);
    // Key 0 wraps to key 1 (count - 2) as its predecessor.
    EXPECT_EQ(c.keys[0].outSlope, 0.5f * (1.0f - 3.0f) / (0.0f - 1.0f) + 0.5f * 2.0f);
    // The last key wraps to key 1 as its successor.
    EXPECT_EQ(c.keys[2].inSlope, 0.5f * (1.0f - 3.0f) / 1.0f + 0.5f * (3.0f - 1.0f) / (1.0f - 2.0f));
    c.AddLoopKey(2.0f); // already there
    EXPECT_EQ(c.keys.size(), 3u);
}

TEST(AnimationCurve, VectorAndQuaternionCurves)
{
    AnimationCurveVec3 v;
    v.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    KeyframeTpl<Vector3f> k(1.0f, Vector3f(1, 2, 3));
    v.AddKey(k);
    // Vector components step one by one: x and z blend to 0.5 and 1.5 while y holds 0.
    v.keys[0].outSlope.y = kInf; // only y steps
    Vector3f mid = v.EvaluateClamp(0.5f);
    EXPECT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.y, 0.0f);
    EXPECT_EQ(mid.z, 1.5f);
    EXPECT_EQ(v.EvaluateWithoutCache(0.5f), mid);

    AnimationCurveQuat q;
    q.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    q.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 1, 0)));
    EXPECT_NEAR(q.EvaluateClamp(0.5f).z, 0.5f, 1e-6f); // not normalised
    q.keys[0].outSlope.x = kInf; // one stepped component steps all four
    // Writing to keys directly does not tell the curve anything, and the cache still holds the
    // blended segment from the evaluation at the same time.
    q.InvalidateCaches();
    EXPECT_EQ(q.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> ik = InterpolateKeyframe(q.keys[0], q.keys[1], 0.5f);
    EXPECT_EQ(ik.value, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(ik.inSlope.x, kInf);
    EXPECT_NE(ik.inSlope.z, kInf);

    AnimationCurveQuat flip;
    flip.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    flip.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, -1)));
    // q and -q are the same rotation, but blending between them would pass through zero. The
    // second key is negated so that both lie on the same side.
    EnsureQuaternionContinuity(flip);
    EXPECT_EQ(flip.keys[1].value, Quaternionf(0, 0, 0, 1));
}

TEST(AnimationCurve, InterpolateKeyframeSlopes)
{
    Keyframe a(0.0f, 0.0f, 0.0f, 0.0f), b(2.0f, 2.0f, 0.0f, 0.0f);
    // At s = 0.5 the blend weight is 0.5, so the value is 2 * 0.5 = 1. The weight's slope, 6s -
    // 6s², is 1.5 there; times the rise 2 and over the length 2 it stays 1.5.
    Keyframe k = InterpolateKeyframe(a, b, 1.0f);
    EXPECT_EQ(k.value, 1.0f);
    EXPECT_NEAR(k.inSlope, 1.5f, 1e-6f); // dh01 = 1.5 at s = 0.5, over dx = 2: 3*vR/... = 1.5
    // Outside the segment there is no extrapolation: the nearer key's value is taken, here with a
    // flat slope.
    Keyframe before = InterpolateKeyframe(a, b, -1.0f);
    EXPECT_EQ(before.value, 0.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    Keyframe after = InterpolateKeyframe(a, b, 3.0f);
    EXPECT_EQ(after.value, 2.0f);
    // Keys this close would give a slope of about 1.5e8, but the result is the fixed finite value
    // below.
    Keyframe close(1e-8f, 1.0f);
    EXPECT_EQ(InterpolateKeyframe(a, close, 0.5e-8f).inSlope, 5729578.0f);
}

TEST(AnimationCurve, TransferVisitsSerializedOrder)
{
    AnimationCurve c = MakeCurve({Keyframe(0.0f, 1.0f)});
    c.Evaluate(0.0f);
    RecordingTransfer t;
    c.Transfer(t);
    // The order and spelling of these names are part of the serialized form, so renaming or moving
    // a field in Transfer must fail here.
    std::vector<std::string> expected = {"m_Curve[]", "data", "time", "value", "inSlope", "outSlope",
                                         "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"};
    EXPECT_EQ(t.names, expected);
    // A finite time makes the cache look valid, so only the reading path can have set it back to
    // infinity.
    c.cache.time = 0.0f;
    t.reading = true;
    c.Transfer(t);
    EXPECT_EQ(c.cache.time, kInf); // caches do not survive a read
}

TEST(Gradient, DefaultsAndKeySetters)
{
    Gradient g;
    EXPECT_EQ(g.keys[0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(g.keys[2], ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(g.colorTimes[1], 65535);
    EXPECT_EQ(g.numColorKeys, 2);

    // A single key is stored twice, at both ends of the range, and its own time 0.3 is ignored.
    // Its alpha of 0 is ignored too, since colour and alpha keys share the byte array but are set
    // separately.
    GradientColorKey one = {ColorRGBAf(1.0f, 0.5f, 0.0f, 0.0f), 0.3f};
    g.SetColorKeys(&one, 1);
    EXPECT_EQ(g.numColorKeys, 2);
    EXPECT_EQ(g.keys[1].r, 255);
    EXPECT_EQ(g.keys[1].g, 128);
    EXPECT_EQ(g.keys[1].a, 255); // alpha bytes untouched
    EXPECT_EQ(g.colorTimes[0], 0);
    EXPECT_EQ(g.colorTimes[1], 65535);

    GradientColorKey ten[10];
    for (int i = 0; i < 10; ++i)
        ten[i] = {ColorRGBAf(i / 10.0f, 0, 0), 1.0f - i / 10.0f};
    // Only the first eight of the ten keys are taken, and then sorted. Their times fall from 1.0
    // to 0.3, so the eighth, with red 0.7, comes first.
    g.SetColorKeys(ten, 10);
    EXPECT_EQ(g.numColorKeys, 8);
    for (int i = 0; i + 1 < 8; ++i)
        EXPECT_LE(g.colorTimes[i], g.colorTimes[i + 1]);
    EXPECT_EQ(g.keys[0].r, NormalizedToByte(0.7f)); // sorted: the eighth key first
    EXPECT_EQ(g.colorTimes[0], uint16_t(0.3f * 65535.0f + 0.5f));

    // Equal times keep their order.
    GradientAlphaKey alphas[3] = {{0.2f, 0.5f}, {0.4f, 0.5f}, {1.0f, 0.0f}};
    g.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(g.keys[0].a, 255);
    EXPECT_EQ(g.keys[1].a, NormalizedToByte(0.2f));
    EXPECT_EQ(g.keys[2].a, NormalizedToByte(0.4f));
}

TEST(Gradient, EvaluateAndOptimizedTable)
{
    Gradient g;
    GradientColorKey colors[2] = {{ColorRGBAf(0, 0, 0), 0.0f}, {ColorRGBAf(1, 1, 1), 1.0f}};
    GradientAlphaKey alphas[3] = {{1.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, 1.0f}};
    g.SetColorKeys(colors, 2);
    g.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(g.Evaluate(0.5f), ColorRGBA32(127, 127, 127, 1)); // the 8-bit blend falling by 255 ends one off
    EXPECT_EQ(g.Evaluate(0.25f).a, 128);

    OptimizedGradient table;
    // Colour and alpha times are merged into one list without duplicates, 0, 0.5 and 1, then
    // padded to four by repeating the last. The reciprocal of a half-wide span is about 2.
    g.BuildOptimized(table);
    EXPECT_EQ(table.count, 4); // 0, 0.5, 1 and one pad
    EXPECT_EQ(table.times[0], 0.0f);
    EXPECT_EQ(table.times[1], 32768 / 65535.0f); // the alpha key at 0.5 rounds to 32768
    EXPECT_EQ(table.times[2], 1.0f);
    EXPECT_EQ(table.times[3], 1.0f);
    EXPECT_EQ(table.colors[1].a, 0);
    EXPECT_NEAR(table.reciprocals[1], 2.0f, 1e-4f);

    g.mode = kGradientFixed;
    // Fixed mode takes the next key instead of blending: colour from the key at 1, alpha from the
    // key at 0.5.
    EXPECT_EQ(g.Evaluate(0.25f), ColorRGBA32(255, 255, 255, 0));
    g.BuildOptimized(table);
    // In this mode the table times sit one 16-bit step lower, so the first is 0 - 1/65535.
    EXPECT_FLOAT_EQ(table.times[0], -1.5259022e-05f);

    RecordingTransfer t;
    g.Transfer(t);
    // Eight keys give two names each, then come eight colour times, eight alpha times and three
    // single fields. The groups therefore start at 0, 16, 24 and 32.
    ASSERT_EQ(t.names.size(), 8u * 2 + 8 + 8 + 3);
    EXPECT_EQ(t.names[0], "key0");
    EXPECT_EQ(t.names[1], "rgba");
    EXPECT_EQ(t.names[16], "ctime0");
    EXPECT_EQ(t.names[24], "atime0");
    EXPECT_EQ(t.names[32], "m_Mode");
    EXPECT_EQ(t.names[34], "m_NumAlphaKeys");
    // Counts outside 2 to 8 are pulled back into that range on reading, which keeps loaded data
    // within the eight-entry arrays.
    g.numColorKeys = 1;
    g.numAlphaKeys = 200;
    t.reading = true;
    g.Transfer(t);
    EXPECT_EQ(g.numColorKeys, 2);
    EXPECT_EQ(g.numAlphaKeys, 8);
}
