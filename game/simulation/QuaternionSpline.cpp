/*
 * Single-precision quaternion arithmetic for following a path of rotations, with an easing curve
 * for the time along it. Squad blends two keys and their control points through three
 * SlerpNoInvert calls; SquadIntermediate derives such a control point with Multiply, Conjugate,
 * Log and Exp. No state is kept and nothing is normalised, so the angle formulas hold for unit
 * quaternions only.
 */
#include "game/simulation/QuaternionSpline.h"

#include <cmath>

namespace zz::game
{
namespace
{
constexpr float kPi = 3.1415927f;
using Q = ZazavEngine::Quaternion;
Q Make(float x, float y, float z, float w)
{
    Q q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}
} // namespace

Q QuaternionSpline::Multiply(const Q& a, const Q& b)
{
    return Make(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

float QuaternionSpline::Dot(const Q& a, const Q& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float QuaternionSpline::Length(const Q& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

Q QuaternionSpline::Conjugate(const Q& q)
{
    return Make(-q.x, -q.y, -q.z, q.w);
}

Q QuaternionSpline::Log(const Q& q)
{
    // At |w| of 1 or more, which rounding can produce, acos has no useful result, so the vector
    // part is returned as it is.
    if (std::fabs(q.w) < 1.0f)
    {
        float angle = std::acos(q.w);
        float s = std::sin(angle);
        if (std::fabs(static_cast<double>(s)) > 0.0001)
        {
            // Turns the sine-long vector part into an angle-long one: w = 0 gives angle 1.5708, s
            // = 1 and k = 1.5708.
            float k = angle / s;
            return Make(q.x * k, q.y * k, q.z * k, 0.0f);
        }
    }
    return Make(q.x, q.y, q.z, 0.0f);
}

Q QuaternionSpline::Exp(const Q& q)
{
    float angle = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    float s = std::sin(angle), c = std::cos(angle);
    if (std::fabs(static_cast<double>(s)) > 0.0001)
    {
        float k = s / angle;
        return Make(q.x * k, q.y * k, q.z * k, c);
    }
    return Make(q.x, q.y, q.z, c);
}

Q QuaternionSpline::SlerpNoInvert(const Q& a, const Q& b, float t)
{
    float d = Dot(a, b);
    if (static_cast<double>(d) + 1.0 > 0.00001)
    {
        float r, m;
        // Nearly equal inputs are blended linearly, as sin(angle) would be a divisor close to 0.
        if (1.0 - static_cast<double>(d) > 0.00001)
        {
            float angle = std::acos(d);
            float s = std::sin(angle);
            r = std::sin((1.0f - t) * angle) / s;
            m = std::sin(t * angle) / s;
        }
        else
        {
            r = 1.0f - t;
            m = t;
        }
        return Make(a.x * r + b.x * m, a.y * r + b.y * m, a.z * r + b.z * m, a.w * r + b.w * m);
    }
    float v = std::sin((1.0f - t) * kPi / 2.0f);
    float u = std::sin(t * kPi / 2.0f);
    return Make(a.x * v - a.y * u, a.y * v + a.x * u, a.z * v - a.w * u, a.w * v + a.z * u);
}

Q QuaternionSpline::Squad(const Q& q1, const Q& q2, const Q& s1, const Q& s2, float t)
{
    // The outer weight is 0 at t = 0 and t = 1 and 0.5 at t = 0.5, so the curve meets q1 and q2
    // and only leans towards s1 and s2 between them.
    return SlerpNoInvert(SlerpNoInvert(q1, q2, t), SlerpNoInvert(s1, s2, t), 2.0f * t * (1.0f - t));
}

Q QuaternionSpline::SquadIntermediate(const Q& previous, const Q& current, const Q& next)
{
    // The conjugate equals the inverse only at unit length.
    Q inverse = Conjugate(current);
    Q l1 = Log(Multiply(inverse, previous));
    Q l2 = Log(Multiply(inverse, next));
    Q sum = Make((l1.x + l2.x) * -0.25f, (l1.y + l2.y) * -0.25f, (l1.z + l2.z) * -0.25f, (l1.w + l2.w) * -0.25f);
    return Multiply(current, Exp(sum));
}

float QuaternionSpline::Ease(float t, float k1, float k2)
{
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    // e and f are the lengths of the two sine ends and total is the whole path, so the result ends
    // at 1. With k1 = 0.25 and k2 = 0.75, e and f are 0.159 and total is 0.818; t = 0.5 gives
    // 0.409 / 0.818 = 0.5.
    float e = 2.0f * k1 / kPi;
    float f = 2.0f * (1.0f - k2) / kPi;
    float total = e + k2 - k1 + f;
    float s;
    if (t < k1)
        s = k1 * (2.0f / kPi) * (std::sin((t / k1) * kPi / 2.0f - kPi / 2.0f) + 1.0f);
    else if (t < k2)
        s = e + t - k1;
    else
        s = e + k2 - k1 + (1.0f - k2) * (2.0f / kPi) * std::sin(((t - k2) / (1.0f - k2)) * kPi / 2.0f);
    return s / total;
}

} // namespace zz::game
