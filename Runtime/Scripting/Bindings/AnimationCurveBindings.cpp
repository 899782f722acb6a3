// Native side of ZazavEngine.AnimationCurve: the managed handle object owns
// a native float curve, filled from managed keyframes and read back by key.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// SetKeys and GetKeys copy whole arrays in one go, so 3 keys are exactly 48 bytes on both sides. A
// member added to Keyframe needs the same change in the managed struct.
static_assert(sizeof(Keyframe) == 16, "keyframes cross to managed arrays byte for byte");

AnimationCurve& GetCurve(ScriptingObjectPtr self)
{
    // A null object and one whose curve was cleaned up both end in the same exception, so callers
    // get a usable reference.
    AnimationCurve* curve = self != nullptr ? static_cast<AnimationCurve*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    if (curve == nullptr)
        RaiseNullReferenceException("GetRef");
    return *curve;
}

inline bool IsFiniteBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    // Infinity and NaN are the floats whose exponent bits are all ones. 1.0f is 0x3F800000 and
    // passes; infinity is 0x7F800000 and does not.
    return (b & 0x7F800000u) != 0x7F800000u;
}

void SetKeys(AnimationCurve& curve, ScriptingArrayPtr keys)
{
    const int32_t count = ScriptingArrayLength(keys);
    // The new elements need no initial value because the copy below overwrites each of them.
    curve.keys.resize_uninitialized(size_t(count));
    if (count > 0)
        std::memcpy(curve.keys.data(), ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)),
                    size_t(count) * sizeof(Keyframe));
    // Keys with a non-finite time or value are dropped before sorting, since a NaN time would
    // break the ordering std::sort relies on. Times 2, NaN, 1 become 2, 1 here and 1, 2 after the
    // sort. Tangents are not checked.
    auto end = std::remove_if(curve.keys.begin(), curve.keys.end(), [](const Keyframe& k) {
        return !IsFiniteBits(k.time) || !IsFiniteBits(k.value);
    });
    curve.keys.resize_uninitialized(size_t(end - curve.keys.begin()));
    curve.InvalidateCaches();
    // Keys with equal times may end up in either order, as std::sort is not stable.
    std::sort(curve.keys.begin(), curve.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Evaluate works with a cache kept in the curve, which must not outlive a change to the keys.
    curve.InvalidateCaches();
}

void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    AnimationCurve* curve = static_cast<AnimationCurve*>(ScriptingObjectGetCachedPtr(self));
    // Nothing to free, so a repeated Cleanup does no harm.
    if (curve == nullptr)
        return;
    // The label has to be the one Init allocated with.
    DeleteObjectWithLabel(curve, kMemAnimation); // the key array goes with it
    // Makes later calls raise in GetCurve instead of reaching freed memory.
    ScriptingObjectSetCachedPtr(self, nullptr);
}

void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    RequireNotNull(self);
    AnimationCurve_Cleanup(self); // a second Init must not leak the first curve
    AnimationCurve* curve = NewWithLabel<AnimationCurve>(kMemAnimation);
    // Attached before the keys are filled in, so the object already owns the curve if SetKeys
    // fails, and Cleanup can free it.
    ScriptingObjectSetCachedPtr(self, curve);
    SetKeys(*curve, keys);
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    AnimationCurve& curve = GetCurve(self);
    return curve.Evaluate(time, &curve.cache);
}

int32_t AnimationCurve_get_length(ScriptingObjectPtr self) { return int32_t(GetCurve(self).GetKeyCount()); }

void AnimationCurve_INTERNAL_CALL_GetKey_Internal(ScriptingObjectPtr self, int32_t index, Keyframe* out)
{
    if (index < 0)
        RaiseIndexOutOfRangeException("GetKey");
    AnimationCurve& curve = GetCurve(self);
    // With two keys, 0 and 1 are valid and 2 raises.
    if (size_t(index) >= curve.GetKeyCount())
        RaiseIndexOutOfRangeException("GetKey");
    *out = curve.GetKey(size_t(index));
}

ScriptingArrayPtr AnimationCurve_GetKeys(ScriptingObjectPtr self)
{
    AnimationCurve& curve = GetCurve(self);
    const size_t count = curve.GetKeyCount();
    // The script gets a copy, so editing the array leaves the curve as it was.
    ScriptingArrayPtr array = ScriptingArrayNew(GetCommonScriptingClasses().keyframe, sizeof(Keyframe), int64_t(count));
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Keyframe)), curve.keys.data(),
                    count * sizeof(Keyframe));
    return array;
}
} // namespace

#define ZZ_ANIMATION_CURVE_BINDINGS(ROW)                                                                               \
    ROW("ZazavEngine.AnimationCurve::Cleanup", AnimationCurve_Cleanup)                                                 \
    ROW("ZazavEngine.AnimationCurve::Evaluate", AnimationCurve_Evaluate)                                               \
    ROW("ZazavEngine.AnimationCurve::get_length", AnimationCurve_get_length)                                           \
    ROW("ZazavEngine.AnimationCurve::GetKeys", AnimationCurve_GetKeys)                                                 \
    ROW("ZazavEngine.AnimationCurve::Init", AnimationCurve_Init)                                                       \
    ROW("ZazavEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal", AnimationCurve_INTERNAL_CALL_GetKey_Internal)

ZZ_DEFINE_BINDING_TABLE(GetAnimationCurveBindings, ZZ_ANIMATION_CURVE_BINDINGS)
