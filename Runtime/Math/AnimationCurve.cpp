/*
 * Evaluates and edits keyframed curves whose keys must stay sorted by time, since lookups are
 * binary searches. The caching evaluators first try the polynomial left by an earlier call; on a
 * miss they find the segment around the time, convert it to a cubic and store it with the time
 * range it answers. EvaluateWithoutCache instead wraps the time and blends the two keys directly.
 * A cache hit does not look at the keys, so changing keys or wrap modes calls for
 * InvalidateCaches, and caches owned by callers must be reset by those callers.
 */
#include "Runtime/Math/AnimationCurve.h"

#include <cmath>

// Index: component access; keyframes; search and cache; evaluation;
// editing; sub-curves and loops; explicit instantiations.

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// The three value types are packed floats: operate per component.
template <class T>
constexpr int Components()
{
    return sizeof(T) / sizeof(float);
}
template <class T>
float* Comp(T& v)
{
    return reinterpret_cast<float*>(&v);
}
template <class T>
const float* Comp(const T& v)
{
    return reinterpret_cast<const float*>(&v);
}
template <class T>
T ZeroValue()
{
    T v;
    for (int i = 0; i < Components<T>(); ++i)
        Comp(v)[i] = 0.0f;
    return v;
}
// Quaternion segments step as a whole when any component steps.
template <class T>
constexpr bool StepsWhole()
{
    return Components<T>() == 4;
}
template <class T>
bool AnyStepped(const KeyframeTpl<T>& l, const KeyframeTpl<T>& r)
{
    // A segment is shaped only by the left key's outSlope and the right key's inSlope; the other
    // two slopes belong to the neighbouring segments.
    for (int i = 0; i < Components<T>(); ++i)
        if (Comp(l.outSlope)[i] == kInfinity || Comp(r.inSlope)[i] == kInfinity)
            return true;
    return false;
}

// The polynomial is in time since cache.time, not in absolute time, so a shifted cache range needs
// no new coefficients.
template <class T>
T EvaluateCache(const AnimationCurveCacheTpl<T>& cache, float t)
{
    float d = t - cache.time;
    T r;
    for (int i = 0; i < Components<T>(); ++i)
        Comp(r)[i] = ((Comp(cache.coeff[0])[i] * d + Comp(cache.coeff[1])[i]) * d + Comp(cache.coeff[2])[i]) * d +
                     Comp(cache.coeff[3])[i];
    return r;
}

// With the upper three coefficients zero, each finite time yields the value itself. The index is
// left alone and still serves as a search hint.
template <class T>
void SetConstantCache(AnimationCurveCacheTpl<T>& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroValue<T>();
    cache.coeff[3] = value;
}

// Takes s from 0 at the left key to 1 at the right. The slopes m1 and m2 must already be
// multiplied by the segment's duration, because s has no time unit. Flat slopes with values 0 and
// 10 give 5 at s = 0.5.
float Hermite(float s, float vL, float m1, float m2, float vR)
{
    float s2 = s * s;
    float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * vL + (s3 - 2.0f * s2 + s) * m1 + (s3 - s2) * m2 +
           (3.0f * s2 - 2.0f * s3) * vR;
}

// Slopes are not tested, because an infinite slope is a legitimate step marker.
template <class T>
bool IsFiniteKey(const KeyframeTpl<T>& k)
{
    if (!std::isfinite(k.time))
        return false;
    for (int i = 0; i < Components<T>(); ++i)
        if (!std::isfinite(Comp(k.value)[i]))
            return false;
    return true;
}

// Index of the first key with time >= t (lower) or > t (upper).
template <class K>
int LowerBound(const K& keys, float t)
{
    int lo = 0, hi = int(keys.size());
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (keys[mid].time < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
// Differs from LowerBound only when t equals a key time: with keys at 0, 1, 2 and t = 1 this
// returns 2 and LowerBound returns 1. Sampling uses this one so that a time on a key selects the
// segment starting there.
template <class K>
int UpperBound(const K& keys, float t)
{
    int lo = 0, hi = int(keys.size());
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (!(t < keys[mid].time))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

template <class T>
KeyframeTpl<T>::KeyframeTpl(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(ZeroValue<T>()), outSlope(ZeroValue<T>())
{
}

template <class T>
AnimationCurveTpl<T>::AnimationCurveTpl()
    : keys(kMemDynamicArray), preInfinity(kCurveClamp), postInfinity(kCurveClamp), rotationOrder(kOrderZXY)
{
    // Invalidate only sets the index and an infinite start time, which makes the range test miss;
    // the remaining members are filled here so that none is left uninitialised.
    for (Cache* c : {&cache, &clampCache})
    {
        c->Invalidate();
        c->timeEnd = 0.0f;
        for (T& coeff : c->coeff)
            coeff = ZeroValue<T>();
    }
}

// Tries the hinted segment and up to two neighbours in the direction of t before falling back to a
// binary search, which makes steady playback cheap. The keys must not be empty, or rhs becomes -1.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& hint, float t, int& lhs, int& rhs) const
{
    const int count = int(keys.size());
    const int a = hint.index;
    // The hint can be older than the last edit, so its index may lie past the end of the keys.
    if (a != -1 && a >= 0 && a < count)
    {
        if (t > keys[a].time)
        {
            for (int i = 0; i < 3; ++i)
                if (a + i + 1 < count && t < keys[a + i + 1].time)
                {
                    lhs = a + i;
                    rhs = std::min(a + i + 1, count - 1);
                    return;
                }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                if (a - i >= 0 && t >= keys[a - i].time)
                {
                    lhs = a - i;
                    rhs = std::min(a - i + 1, count - 1);
                    return;
                }
        }
    }
    // With keys at 0, 1, 2, a time of 1.5 gives u = 2 and segment 1 to 2. A time of 2 gives u = 3,
    // and both indices become the last key.
    int u = UpperBound(keys, t);
    lhs = std::max(u - 1, 0); // a time before every key still gets a segment
    rhs = std::min(u, count - 1);
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& out, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& l = keys[lhs];
    const Keyframe& r = keys[rhs];
    out.index = lhs;
    // The offset moves the answered range from key time to the caller's time. With keys at 0 and 2
    // repeating, t = 5 is sampled at 1 with offset 4, so the segment is cached as 4 to 6.
    out.time = l.time + timeOffset;
    out.timeEnd = r.time + timeOffset;

    // The floor avoids dividing by zero when both indices name the last key. The cached range is
    // then empty, so it is not reused, and the polynomial returns that key's value at its start.
    float dx = r.time - l.time;
    if (dx < 1e-4f)
        dx = 1e-4f;
    const float L = 1.0f / (dx * dx);
    const bool wholeStep = StepsWhole<T>() && AnyStepped(l, r);
    for (int i = 0; i < Components<T>(); ++i)
    {
        float m1 = Comp(l.outSlope)[i], m2 = Comp(r.inSlope)[i];
        float vL = Comp(l.value)[i];
        float dy = Comp(r.value)[i] - vL;
        // Infinite slopes would turn the cubic into infinities or NaN, so a stepped component
        // holds the left value until the next key.
        if (wholeStep || m1 == kInfinity || m2 == kInfinity)
        {
            Comp(out.coeff[0])[i] = Comp(out.coeff[1])[i] = Comp(out.coeff[2])[i] = 0.0f;
            Comp(out.coeff[3])[i] = vL;
            continue;
        }
        // Hermite form rewritten as powers of the time since the left key. For dx = 2, values 0
        // and 8 and flat slopes, the coefficients are -2, 6, 0, 0, which give 4 at time 1 and 8 at
        // time 2.
        Comp(out.coeff[0])[i] = L * (m1 * dx + dx * m2 - dy - dy) / dx;
        Comp(out.coeff[1])[i] = L * (dy + 2.0f * dy - m1 * dx - m1 * dx - dx * m2);
        Comp(out.coeff[2])[i] = m1;
        Comp(out.coeff[3])[i] = vL;
    }
}

// Folds a time outside the keys back into their range according to the wrap mode on that side.
// Times inside, including the end itself, come back unchanged. Repeating and ping-pong need a
// range longer than zero, so EvaluateWithoutCache answers a single key before calling this.
template <class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (keys.empty())
        return t;
    const float begin = keys[0].time, end = keys.back().time;
    const float L = end - begin, u = t - begin;
    int mode;
    if (t < begin)
    {
        if (preInfinity == kCurveClamp)
            return begin;
        mode = preInfinity;
    }
    else if (t > end)
    {
        if (postInfinity == kCurveClamp)
            return end;
        mode = postInfinity;
    }
    else
        return t;
    if (mode == kCurvePingPong)
    {
        // The fold has a period of twice the length. With keys from 0 to 2, t = 3.5 gives v = 1.5
        // and returns 0.5, on the way back.
        float v = u - 2.0f * L * std::floor(u / (2.0f * L)) - L;
        return begin + (L - std::fabs(v));
    }
    // Floor rather than truncation keeps times before the start in range: with keys from 0 to 2, t
    // = -0.5 becomes 1.5.
    return begin + (u - L * std::floor(u / L));
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* useCache)
{
    Cache& c = useCache != nullptr ? *useCache : cache;
    if (keys.size() == 1)
        return keys[0].value;
    // The hit test comes before the key checks, so a stale cache would be trusted even if the keys
    // had changed.
    if (c.time <= t && t < c.timeEnd)
        return EvaluateCache(c, t);
    if (keys.empty())
        return ZeroValue<T>();
    const float begin = keys[0].time, end = keys.back().time;
    if (!std::isfinite(begin) || !std::isfinite(end))
        return ZeroValue<T>();

    const float L = end - begin, u = t - begin;
    const float wrapped = begin + (u - L * std::floor(u / L));
    int lhs, rhs;
    // The end time counts as outside here, unlike in WrapTime. When repeating, t = end therefore
    // wraps to the start and yields the first key's value, while EvaluateWithoutCache yields the
    // last key's.
    if (t >= end)
    {
        if (postInfinity == kCurveRepeat)
        {
            // Rounding in the wrap can land just outside the key range, so the result is clamped
            // before the search.
            float inside = std::min(std::max(begin, wrapped), end);
            FindIndexForSampling(c, inside, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, t - inside);
        }
        else if (postInfinity == kCurveClamp)
            SetConstantCache(c, end, kInfinity, keys.back().value);
        else
            return EvaluateWithoutCache(t);
    }
    else if (t < begin)
    {
        // Ping-pong and the uncached repeat bypass the cache on both sides; a time offset alone
        // could not describe a mirrored segment. The clamp range starts at a finite time before t,
        // because an infinite start would make the elapsed time infinite and its product with zero
        // NaN.
        if (preInfinity == kCurveRepeat)
        {
            FindIndexForSampling(c, wrapped, lhs, rhs);
            CalculateCacheData(c, lhs, rhs, t - wrapped);
        }
        else if (preInfinity == kCurveClamp)
            SetConstantCache(c, t - 1000.0f, begin, keys[0].value);
        else
            return EvaluateWithoutCache(t);
    }
    else
    {
        FindIndexForSampling(c, t, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluateCache(c, t);
}

// Has its own default cache because outside the keys its answers differ from those of a repeating
// Evaluate. For the same reason, one caller-owned cache should not serve both functions.
template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* useCache)
{
    Cache& c = useCache != nullptr ? *useCache : clampCache;
    if (keys.size() == 1)
        return keys[0].value;
    if (c.time <= t && t < c.timeEnd)
        return EvaluateCache(c, t);
    if (keys.empty())
        return ZeroValue<T>();
    const float begin = keys[0].time, end = keys.back().time;
    if (t > end)
        SetConstantCache(c, end, kInfinity, keys.back().value);
    else if (t < begin)
        SetConstantCache(c, t - 1000.0f, begin, keys[0].value);
    else
    {
        // A time equal to the last key arrives here too, and both indices then name that key.
        int lhs, rhs;
        FindIndexForSampling(c, t, lhs, rhs);
        CalculateCacheData(c, lhs, rhs, 0.0f);
    }
    return EvaluateCache(c, t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    if (keys.size() == 1)
        return keys[0].value;
    if (keys.empty())
        return ZeroValue<T>();
    float wrapped = WrapTime(t);
    int lhs, rhs;
    // Only the index of the member cache is read, as a hint; nothing is stored.
    FindIndexForSampling(cache, wrapped, lhs, rhs);
    const Keyframe& l = keys[lhs];
    const Keyframe& r = keys[rhs];
    float dx = r.time - l.time;
    // Both indices name the last key when the wrapped time is the end, and s would divide by zero.
    if (dx == 0.0f)
        return l.value;
    if (StepsWhole<T>() && AnyStepped(l, r))
        return l.value;
    float s = (wrapped - l.time) / dx;
    T result;
    for (int i = 0; i < Components<T>(); ++i)
    {
        float out = Comp(l.outSlope)[i], in = Comp(r.inSlope)[i];
        if (out == kInfinity || in == kInfinity)
            Comp(result)[i] = Comp(l.value)[i];
        else
            Comp(result)[i] = Hermite(s, Comp(l.value)[i], dx * out, dx * in, Comp(r.value)[i]);
    }
    return result;
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range is neutral when ranges are merged by minimum and maximum.
    if (keys.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(keys[0].time, keys.back().time);
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCaches();
    int i = LowerBound(keys, key.time);
    // The lower bound is not earlier than the new key, so failing to be later means the times are
    // equal. With keys at 0, 1, 2, adding 1 returns -1, while adding 1.5 inserts at index 2.
    if (i < int(keys.size()) && !(keys[i].time > key.time))
        return -1;
    keys.insert(keys.begin() + i, key);
    return i;
}

// Removes the half-open range from first up to but excluding last; neither bound is checked
// against the key count.
template <class T>
void AnimationCurveTpl<T>::RemoveKeys(size_t first, size_t last)
{
    keys.erase(keys.begin() + first, keys.begin() + last);
    InvalidateCaches();
}

// Compacts in place and keeps the order; w never passes i, so no unread key is overwritten.
// Resetting the caches is left to the caller, as GetSubCurve does.
template <class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    size_t w = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (IsFiniteKey(keys[i]))
            keys[w++] = keys[i];
    keys.resize_uninitialized(w);
}

// Returns the left key of the segment, or -1 at or beyond either end. An interior key time belongs
// to the segment ending there: with keys at 0, 1, 2, t = 1 gives 0.
template <class T>
int AnimationCurveTpl<T>::FindSegment(float t) const
{
    const int count = int(keys.size());
    if (count == 0 || t <= keys[0].time || t == keys.back().time || t > keys.back().time)
        return -1;
    int i = LowerBound(keys, t) - 1;
    return std::min(std::max(i, 0), count - 2);
}

// Ties go to the earlier key. An empty curve returns -1, so callers check for keys before using
// the result.
template <class T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float t) const
{
    const int count = int(keys.size());
    int p = LowerBound(keys, t);
    if (p == count)
        return count - 1;
    int q = std::max(p - 1, 0);
    return std::fabs(keys[p].time - t) < std::fabs(keys[q].time - t) ? p : q;
}

// The right key must be later than the left, since s divides by their distance. Outside the
// segment, beyond a small rounding tolerance, the nearer key's value is returned with zero slopes.
template <class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float t)
{
    const float dx = right.time - left.time;
    const float s = (t - left.time) / dx;
    if (s < -1e-5f)
        return KeyframeTpl<T>(t, left.value);
    if (s > 1.00001f)
        return KeyframeTpl<T>(t, right.value);

    KeyframeTpl<T> key;
    key.time = t;
    const bool wholeStep = StepsWhole<T>() && AnyStepped(left, right);
    const float s2 = s * s;
    // Derivatives of the four Hermite weights with respect to s; dividing by dx below turns them
    // into a slope per time unit. For dx = 2, values 0 and 8 and flat slopes, the midpoint has
    // value 4 and slope 1.5 * 8 / 2 = 6.
    const float dh00 = 6.0f * s2 - 6.0f * s, dh10 = 3.0f * s2 - 4.0f * s + 1.0f;
    const float dh11 = 3.0f * s2 - 2.0f * s, dh01 = 6.0f * s - 6.0f * s2;
    for (int i = 0; i < Components<T>(); ++i)
    {
        float vL = Comp(left.value)[i], vR = Comp(right.value)[i];
        float m1 = Comp(left.outSlope)[i], m2 = Comp(right.inSlope)[i];
        float value, slope;
        if (m1 == kInfinity || m2 == kInfinity)
        {
            value = vL;
            // An infinite slope on both sides keeps both halves of the split segment stepped.
            slope = kInfinity;
        }
        else
        {
            value = Hermite(s, vL, dx * m1, dx * m2, vR);
            slope = dx <= 1.7453293e-7f ? 5729578.0f : (dh00 * vL + dh10 * dx * m1 + dh11 * dx * m2 + dh01 * vR) / dx;
        }
        Comp(key.value)[i] = wholeStep ? vL : value;
        Comp(key.inSlope)[i] = slope;
        Comp(key.outSlope)[i] = slope;
    }
    return key;
}

// Cuts the curve to a time range and moves it so that start becomes zero. Only the keys of out are
// replaced; its wrap modes stay. Early failures leave out untouched, but the final test can return
// false after the replacement.
template <class T>
bool AnimationCurveTpl<T>::GetSubCurve(float start, float end, AnimationCurveTpl& out) const
{
    if (keys.empty() || !std::isfinite(keys[0].time) || !std::isfinite(keys.back().time))
        return false;
    const float first = keys[0].time, last = keys.back().time;
    const float s = std::min(std::max(start, first), last);
    const float e = std::min(std::max(end, first), last);
    int f = FindClosestKeyIndex(s);
    int g = FindClosestKeyIndex(e);
    if (std::fabs(s - e) <= 0.001f)
        return false;

    Keyframes result(kMemDynamicArray);
    result.reserve(size_t(g - f + 3 < 0 ? 3 : g - f + 3));

    auto keyAt = [&](float time, int closest) {
        int segment = FindSegment(time);
        if (segment < 0)
            return keys[closest];
        return InterpolateKeyframe(keys[segment], keys[segment + 1], time);
    };

    // A key close enough to the cut is reused with its own tangents, and f moves on so that the
    // copy loop does not add it twice.
    if (std::fabs(s - keys[f].time) <= 0.001f)
        result.push_back(keys[f++]);
    else
    {
        result.push_back(keyAt(s, f));
        // With keys at 0, 1, 2, 3 and a cut from 0.5 to 2.2, f moves from 0 to 1 and g from 2 to
        // 3. The loop then copies keys 1 and 2 between the two interpolated ends.
        if (s > keys[f].time)
            ++f;
    }
    Keyframe endKey;
    if (std::fabs(e - keys[g].time) <= 0.001f)
        endKey = keys[g];
    else
    {
        endKey = keyAt(e, g);
        if (e > keys[g].time)
            ++g;
    }
    for (int i = f; i < g; ++i)
        result.push_back(keys[i]);
    result.push_back(endKey);

    // Shifts by the requested start, not the clamped one: a start of -1 on a curve beginning at 0
    // puts the first key at 1.
    for (Keyframe& k : result)
        k.time -= start;
    out.keys.swap(result);
    out.StripInvalidKeys();
    out.InvalidateCaches();
    return !out.keys.empty() && std::isfinite(out.keys[0].time) && std::isfinite(out.keys.back().time);
}

template <class T>
void AnimationCurveTpl<T>::AddLoopKey(float time)
{
    if (keys.empty() || !std::isfinite(keys[0].time) || !std::isfinite(keys.back().time))
        return;
    // A copy, because inserting into the array can move its elements.
    Keyframe first = keys[0];
    AddKey(Keyframe(time, first.value, first.outSlope, first.outSlope));
    RecalculateSplineSlopeLooped(0, 0.0f);
    RecalculateSplineSlopeLooped(int(keys.size()) - 1, 0.0f);
}

template <class T>
void AnimationCurveTpl<T>::RecalculateSplineSlopeLooped(int i, float bias)
{
    const int count = int(keys.size());
    if (count < 2 || i < 0 || i >= count)
        return;
    // Neighbours wrap as if the last key repeated the first: with four keys, key 0 looks at key 2
    // and key 3 at key 1. With two keys the wrapped neighbour is the key itself, whose zero time
    // gap counts as flat.
    int prev = i == 0 ? count - 2 : i - 1;
    int next = i + 1 == count ? 1 : i + 1;
    const Keyframe& kp = keys[prev];
    const Keyframe& kn = keys[next];
    Keyframe& k = keys[i];
    float dtPrev = k.time - kp.time, dtNext = kn.time - k.time;
    for (int c = 0; c < Components<T>(); ++c)
    {
        float slopePrev = std::fabs(dtPrev) > 1e-5f ? (Comp(k.value)[c] - Comp(kp.value)[c]) / dtPrev : 0.0f;
        float slopeNext = std::fabs(dtNext) > 1e-5f ? (Comp(kn.value)[c] - Comp(k.value)[c]) / dtNext : 0.0f;
        // Bias 0 averages the two slopes, so 2 and 4 give 3; bias 1 takes only the previous slope
        // and -1 only the next.
        float slope = (1.0f + bias) / 2.0f * slopePrev + (1.0f - bias) / 2.0f * slopeNext;
        Comp(k.inSlope)[c] = slope;
        Comp(k.outSlope)[c] = slope;
    }
    InvalidateCaches();
}

template <class T>
void AnimationCurveTpl<T>::SetLinearTangents()
{
    for (size_t i = 0; i + 1 < keys.size(); ++i)
    {
        Keyframe& a = keys[i];
        Keyframe& b = keys[i + 1];
        // Both differences run backwards, so the signs cancel: 0 to 6 over two time units gives -6
        // / -2 = 3. Neighbouring keys need distinct times. The outer slopes of the first and last
        // keys are not touched.
        float dt = a.time - b.time;
        for (int c = 0; c < Components<T>(); ++c)
        {
            float slope = (Comp(a.value)[c] - Comp(b.value)[c]) / dt;
            Comp(a.outSlope)[c] = slope;
            Comp(b.inSlope)[c] = slope;
        }
    }
}

// Slopes are value per time, so they shrink as time stretches: factor 2 turns slope 6 into 3. The
// factor must be positive, as zero divides by zero time and a negative one reverses the key order.
template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    for (Keyframe& k : keys)
    {
        k.time *= factor;
        for (int c = 0; c < Components<T>(); ++c)
        {
            Comp(k.inSlope)[c] /= factor;
            Comp(k.outSlope)[c] /= factor;
        }
    }
    InvalidateCaches();
}

static int MapWrapMode(int mode)
{
    static const int kMap[5] = {kCurveRepeatUncached, kCurveClamp, kCurveRepeat, kCurveClamp, kCurvePingPong};
    return mode >= 0 && mode < 5 ? kMap[mode] : kCurveClamp;
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int wrapMode)
{
    preInfinity = MapWrapMode(wrapMode);
    // A range cached before the first key still answers by the old mode.
    InvalidateCaches();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int wrapMode)
{
    postInfinity = MapWrapMode(wrapMode);
    InvalidateCaches();
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const size_t count = curve.keys.size();
    if (count < 2)
        return;
    Quaternionf& last = curve.keys[count - 1].value;
    // A quaternion and its negative are the same rotation, but blending components between
    // opposite signs takes the long way round. Only the last key is compared with its predecessor.
    if (Dot(curve.keys[count - 2].value, last) < 0.0f)
        last = -last;
    curve.RecalculateSplineSlopeLooped(int(count) - 1, 0.0f);
}

// The header declares these instantiations extern, and the member definitions exist only here, so
// another value type would need its own entries.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
template KeyframeTpl<float> InterpolateKeyframe(const KeyframeTpl<float>&, const KeyframeTpl<float>&, float);
template KeyframeTpl<Vector3f> InterpolateKeyframe(const KeyframeTpl<Vector3f>&, const KeyframeTpl<Vector3f>&, float);
template KeyframeTpl<Quaternionf> InterpolateKeyframe(const KeyframeTpl<Quaternionf>&, const KeyframeTpl<Quaternionf>&,
                                                      float);
