#pragma once

// Keyframed curves of float, Vector3f and Quaternionf values: cubic Hermite
// segments, one cached segment per evaluation path, wrap modes before the
// first and after the last key. Serialized as "AnimationCurve": "m_Curve"
// (the keys), "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"; the
// caches are not serialized.
//
// A curve is not synchronised; Evaluate and EvaluateClamp write the cache
// they use, so concurrent evaluations must each pass a cache of their own.

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"

template <class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;  // used by the segment ending here; +infinity marks a step
    T outSlope; // used by the segment starting here; +infinity marks a step

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue);
    KeyframeTpl(float inTime, const T& inValue, const T& in, const T& out)
        : time(inTime), value(inValue), inSlope(in), outSlope(out)
    {
    }

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Vector and quaternion keys mark their value nodes as vectors.
        constexpr uint32_t flags = std::is_same_v<T, float> ? 0u : 0x200000u;
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value", flags);
        transfer.Transfer(inSlope, "inSlope", flags);
        transfer.Transfer(outSlope, "outSlope", flags);
    }
};

template <class T>
struct AnimationCurveCacheTpl
{
    int32_t index;  // left key of the segment; a search hint
    float time;     // start of the range answered (inclusive)
    float timeEnd;  // end of the range (exclusive)
    T coeff[4];     // cubic, quadratic, linear, constant

    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
};

// Stored wrap modes.
enum CurveWrapMode
{
    kCurvePingPong = 0,
    kCurveRepeat = 1,
    kCurveClamp = 2,
    kCurveRepeatUncached = 3, // any value other than 0-2 acts so
};

template <class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef AnimationCurveCacheTpl<T> Cache;
    typedef dynamic_array<Keyframe> Keyframes;

    Cache cache;
    Cache clampCache;
    Keyframes keys;
    int32_t preInfinity;
    int32_t postInfinity;
    int32_t rotationOrder; // stored for the animation system only

    // Empty, clamped both ways, rotation order 4, caches invalidated.
    AnimationCurveTpl();

    T Evaluate(float time, Cache* useCache = nullptr);
    // Clamped to the first and last key; the curve needs at least one key.
    T EvaluateClamp(float time, Cache* useCache = nullptr);
    T EvaluateWithoutCache(float time) const;

    std::pair<float, float> GetRange() const;
    int AddKey(const Keyframe& key); // -1 when a key has that time
    void RemoveKeys(size_t first, size_t last);
    void StripInvalidKeys();
    void FindIndexForSampling(const Cache& hint, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& out, int lhs, int rhs, float timeOffset) const;
    float WrapTime(float time) const;
    int FindSegment(float time) const;
    int FindClosestKeyIndex(float time) const;
    bool GetSubCurve(float start, float end, AnimationCurveTpl& out) const;
    void AddLoopKey(float time);
    void RecalculateSplineSlopeLooped(int keyIndex, float bias);
    void SetLinearTangents();
    void ScaleTime(float factor);
    // Engine wrap modes 0-4 map to the stored values 3, 2, 1, 2, 0; others to 2.
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    void InvalidateCaches()
    {
        cache.Invalidate();
        clampCache.Invalidate();
    }

    size_t GetKeyCount() const { return keys.size(); }
    const Keyframe& GetKey(size_t i) const { return keys[i]; }

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keys, "m_Curve", 1);
        transfer.Transfer(preInfinity, "m_PreInfinity", 1);
        transfer.Transfer(postInfinity, "m_PostInfinity", 1);
        transfer.Transfer(rotationOrder, "m_RotationOrder", 1);
        if constexpr (requires { transfer.IsReading(); })
            if (transfer.IsReading())
                InvalidateCaches();
    }
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;
typedef KeyframeTpl<float> Keyframe;

// A key on the segment from left to right at time t (value and slope).
template <class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time);

// Negates the last key when it lies on the far side of the previous one.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);

extern template struct KeyframeTpl<float>;
extern template struct KeyframeTpl<Vector3f>;
extern template struct KeyframeTpl<Quaternionf>;
extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
