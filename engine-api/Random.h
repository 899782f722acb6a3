#pragma once

// ZazavEngine.Random: the engine's one global generator. Every operation is
// an engine call; nothing here keeps state. set_seed restarts the sequence.

#include "engine-api/Vector3.h"

namespace ZazavEngine
{
#define ZZ_RANDOM_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_get_value, "ZazavEngine.Random::get_value()", float())                                                     \
    ICALL(s_Range, "ZazavEngine.Random::Range(System.Single,System.Single)", float(float, float))                      \
    ICALL(s_RandomRangeInt, "ZazavEngine.Random::RandomRangeInt(System.Int32,System.Int32)",                           \
          int32_t(int32_t, int32_t))                                                                                   \
    ICALL(s_INTERNAL_get_insideUnitSphere, "ZazavEngine.Random::INTERNAL_get_insideUnitSphere(ZazavEngine.Vector3&)",  \
          void(Vector3*))                                                                                              \
    ICALL(s_GetRandomUnitCircle, "ZazavEngine.Random::GetRandomUnitCircle(ZazavEngine.Vector2&)", void(Vector2*))    \
    ICALL(s_set_seed, "ZazavEngine.Random::set_seed(System.Int32)", void(int32_t))

class Random : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_RANDOM_INTERNAL_CALLS)

    static float get_value() { return s_get_value(); }
    static void set_seed(int32_t seed) { s_set_seed(seed); }
    // The float form is the binding itself.
    static float Range(float min, float max) { return s_Range(min, max); }
    // [min, max) for min < max, (max, min] for min > max, min for min == max.
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max) { return s_RandomRangeInt(min, max); }
    static Vector3 get_insideUnitSphere()
    {
        Vector3 result{};
        s_INTERNAL_get_insideUnitSphere(&result);
        return result;
    }
    static Vector2 get_insideUnitCircle()
    {
        Vector2 result{};
        s_GetRandomUnitCircle(&result);
        return result;
    }
};

void RegisterRandom(script::ImageBuilder& image);
} // namespace ZazavEngine
