/*
 * Gives scripts a curve whose data lives in the engine: each operation passes the object itself
 * through a static slot, and no keyframe is kept on this side. Both constructors go through one
 * init call and the finalizer through cleanup, with evaluation and key reads in between.
 */
#pragma once

// ZazavEngine.AnimationCurve: a handle object owning a native curve that its
// bindings fill from keyframes and read back.

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/ValueRecords.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class AnimationCurve;
// Each row ties a slot to its managed signature and to the C++ type it is called through. The two
// have to agree: Keyframe& in the string is Keyframe* in the type, and instance methods take the
// curve first.
#define ZZ_ANIMATION_CURVE_INTERNAL_CALLS(ICALL)                                                                       \
    ICALL(s_Init, "ZazavEngine.AnimationCurve::Init(ZazavEngine.Keyframe[])", void(AnimationCurve*, script::Array*))   \
    ICALL(s_Cleanup, "ZazavEngine.AnimationCurve::Cleanup()", void(AnimationCurve*))                                   \
    ICALL(s_Evaluate, "ZazavEngine.AnimationCurve::Evaluate(System.Single)", float(AnimationCurve*, float))            \
    ICALL(s_get_length, "ZazavEngine.AnimationCurve::get_length()", int32_t(AnimationCurve*))                          \
    ICALL(s_INTERNAL_CALL_GetKey_Internal,                                                                             \
          "ZazavEngine.AnimationCurve::INTERNAL_CALL_GetKey_Internal(ZazavEngine.AnimationCurve,System.Int32,ZazavEngine.Keyframe&)", \
          void(AnimationCurve*, int32_t, Keyframe*))                                                                   \
    ICALL(s_GetKeys, "ZazavEngine.AnimationCurve::GetKeys()", script::Array*(AnimationCurve*))

class AnimationCurve : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_ANIMATION_CURVE_INTERNAL_CALLS)
    ~AnimationCurve() override { engine_api::FinalizeFromCollector(*this); }

    // Without keyframes the init call gets null, not an empty array.
    void Construct() { s_Init(this, nullptr); }
    void ConstructWithKeys(script::ArrayOf<Keyframe> keys) { s_Init(this, keys.Get()); }
    float Evaluate(float time) { return s_Evaluate(this, time); }
    int32_t get_length() { return s_get_length(this); }
    Keyframe GetKey_Internal(int32_t index)
    {
        // The engine fills this through the pointer; zeroing it first keeps the result defined
        // even if nothing is written.
        Keyframe key{};
        s_INTERNAL_CALL_GetKey_Internal(this, index, &key);
        return key;
    }
    Keyframe get_Item(int32_t index) { return GetKey_Internal(index); }
    script::ArrayOf<Keyframe> get_keys() { return script::ArrayOf<Keyframe>(s_GetKeys(this)); }
    void Finalize()
    {
        // The second callback is empty because this class has no further step to add.
        engine_api::RunHandleFinalizer([&] { s_Cleanup(this); }, [] {});
    }
};

void RegisterAnimationCurve(script::ImageBuilder& image);
} // namespace ZazavEngine
