#pragma once
// Single-precision helpers for smooth rotation paths: quaternion log and
// exp, a slerp that never flips to the shorter arc, squad with its control
// point, and an ease curve (sine-shaped ends around a constant-speed middle).
// Quaternions are the engine's (x, y, z, w); products are Hamilton's.
#include "engine-api/Quaternion.h"

namespace zz::game
{

struct QuaternionSpline
{
    using Quaternion = ZazavEngine::Quaternion;

    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    static float Dot(const Quaternion& a, const Quaternion& b);
    static float Length(const Quaternion& q);
    static Quaternion Conjugate(const Quaternion& q);
    static Quaternion Log(const Quaternion& q);
    static Quaternion Exp(const Quaternion& q);
    static Quaternion SlerpNoInvert(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1, const Quaternion& s2,
                            float t);
    static Quaternion SquadIntermediate(const Quaternion& previous, const Quaternion& current, const Quaternion& next);
    // t <= 0 gives 0 and t >= 1 gives 1 (k2 = 1 at t = 1 would divide 0 by 0).
    static float Ease(float t, float k1, float k2);
};

} // namespace zz::game
