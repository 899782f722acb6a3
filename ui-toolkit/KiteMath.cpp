#include "ui-toolkit/KiteMath.h"

#include <cmath>

#include "engine-api/MathUtil.h"

namespace zz::ui
{
using ZazavEngine::Color;
using ZazavEngine::MathUtil;
using ZazavEngine::Rect;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}
float NearestEven(float v)
{
    return std::nearbyint(v);
}
} // namespace

int32_t KiteMath::WrapIndex(int32_t value, int32_t max)
{
    if (max < 1)
        return 0;
    // The same as adding or subtracting max until it fits, without the loop.
    const int32_t r = value % max;
    return r < 0 ? r + max : r;
}

float KiteMath::WrapAngle(float angle)
{
    // An infinite angle would never leave the loops, a huge one only after
    // ages: those are reduced first.
    if (!std::isfinite(angle))
        return angle;
    if (std::fabs(angle) > 1.0e6f)
        angle = std::fmod(angle, 360.0f);
    while (angle > 180.0f)
        angle -= 360.0f;
    while (angle < -180.0f)
        angle += 360.0f;
    return angle;
}

float KiteMath::Fraction(float value)
{
    return value - std::floor(value);
}

int32_t KiteMath::HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 15;
}

char16_t KiteMath::HexDigitChar(int32_t value)
{
    if (value > 15)
        return u'F';
    if (value >= 10)
        return static_cast<char16_t>(value + 55);
    return static_cast<char16_t>(value + 48);
}

std::string KiteMath::FormatHex24(int32_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const uint32_t v = static_cast<uint32_t>(value) & 0xFFFFFFu;
    std::string out(6, '0');
    for (int i = 0; i < 6; ++i)
        out[5 - i] = kDigits[(v >> (4 * i)) & 0xF];
    return out;
}

int32_t KiteMath::PackColor(Color c)
{
    // Not clamped: a channel outside 0..1 spills into its neighbours.
    auto channel = [](float f) { return static_cast<uint32_t>(MathUtil::RoundToInt(f * 255.0f)); };
    const uint32_t packed = (channel(c.r) << 24) | (channel(c.g) << 16) | (channel(c.b) << 8) | channel(c.a);
    return static_cast<int32_t>(packed);
}

Color KiteMath::UnpackColorUnsigned(uint32_t packed)
{
    constexpr float kInv = 0.00392156886f;
    return Color{float((packed >> 24) & 0xFF) * kInv, float((packed >> 16) & 0xFF) * kInv,
                 float((packed >> 8) & 0xFF) * kInv, float(packed & 0xFF) * kInv};
}

Color KiteMath::UnpackColor(int32_t packed)
{
    return UnpackColorUnsigned(static_cast<uint32_t>(packed));
}

std::string KiteMath::FormatBinary(int32_t value, int32_t bits)
{
    // Only 32 bits exist: a larger count from outside would only grow zeros.
    bits = bits < 0 ? 0 : (bits > 32 ? 32 : bits);
    std::string out;
    for (int32_t i = bits - 1; i >= 0; --i)
    {
        if (i + 1 == 8 || i + 1 == 16 || i + 1 == 24)
            out += ' ';
        out += i < 32 && ((static_cast<uint32_t>(value) >> i) & 1u) != 0 ? '1' : '0';
    }
    return out;
}

Rect KiteMath::RectToTexCoords(Rect r, int32_t width, int32_t height)
{
    if (width == 0 || height == 0)
        return r;
    const float w = float(width), h = float(height);
    return Rect::MinMaxRect(r.get_xMin() / w, 1.0f - r.get_yMax() / h, r.get_xMax() / w, 1.0f - r.get_yMin() / h);
}

Rect KiteMath::RectToPixels(Rect r, int32_t width, int32_t height, bool round)
{
    const float w = float(width), h = float(height);
    float xMin = w * r.get_xMin(), xMax = w * r.get_xMax();
    float yMin = h * (1.0f - r.get_yMax()), yMax = h * (1.0f - r.get_yMin());
    if (round)
        xMin = NearestEven(xMin), xMax = NearestEven(xMax), yMin = NearestEven(yMin), yMax = NearestEven(yMax);
    return Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

Rect KiteMath::RoundRect(Rect r)
{
    return Rect::MinMaxRect(NearestEven(r.get_xMin()), NearestEven(r.get_yMin()), NearestEven(r.get_xMax()),
                            NearestEven(r.get_yMax()));
}

Rect KiteMath::SnapTexCoords(Rect r, int32_t width, int32_t height)
{
    return RectToTexCoords(RoundRect(RectToPixels(r, width, height, true)), width, height);
}

Vector2 KiteMath::ConstrainOffset(Vector2 cMin, Vector2 cMax, Vector2 aMin, Vector2 aMax)
{
    auto axis = [](float c0, float c1, float a0, float a1)
    {
        const float excess = (c1 - c0) - (a1 - a0);
        if (excess > 0.0f)
            a0 -= excess, a1 += excess;
        float offset = 0.0f;
        if (c0 < a0)
            offset += a0 - c0;
        if (c1 > a1)
            offset -= c1 - a1;
        return offset;
    };
    return Vector2{axis(cMin.x, cMax.x, aMin.x, aMax.x), axis(cMin.y, cMax.y, aMin.y, aMax.y)};
}

int32_t KiteMath::SpringSteps(float deltaTime)
{
    const float dt = deltaTime < 1.0f ? deltaTime : 1.0f;
    const float ms = NearestEven(dt * 1000.0f);
    // NaN or a negative step moves nothing.
    return ms > 0.0f ? static_cast<int32_t>(ms) : 0;
}

namespace
{
// (d - 1) / ln f and d for one damping step; strength 0 (f = 1) takes the
// limit ms, and f at or below 0 stops at once.
void DampingTerms(float strength, float deltaTime, float& d, float& q)
{
    const int32_t ms = KiteMath::SpringSteps(deltaTime);
    const float f = 1.0f - strength * 0.001f;
    if (f <= 0.0f)
    {
        d = ms > 0 ? 0.0f : 1.0f;
        q = 0.0f;
        return;
    }
    d = static_cast<float>(std::pow(double(f), double(ms)));
    const float lnF = static_cast<float>(std::log(double(f)));
    q = lnF == 0.0f ? float(ms) : (d - 1.0f) / lnF;
}
} // namespace

Vector3 KiteMath::DampenVelocity(Vector3& v, float strength, float deltaTime)
{
    float d, q;
    DampingTerms(strength, deltaTime, d, q);
    const Vector3 displacement{v.x * q * 0.06f, v.y * q * 0.06f, v.z * q * 0.06f};
    v = Vector3{v.x * d, v.y * d, v.z * d};
    return displacement;
}

Vector2 KiteMath::DampenVelocity(Vector2& v, float strength, float deltaTime)
{
    float d, q;
    DampingTerms(strength, deltaTime, d, q);
    const Vector2 displacement{v.x * q * 0.06f, v.y * q * 0.06f};
    v = Vector2{v.x * d, v.y * d};
    return displacement;
}

float KiteMath::SpringFactor(float strength, float deltaTime)
{
    const int32_t ms = SpringSteps(deltaTime);
    const float t = Clamp01(strength * 0.001f);
    float value = 0.0f;
    for (int32_t i = 0; i < ms; ++i)
        value = value + (1.0f - value) * t;
    return value;
}

float KiteMath::SpringInterpolate(float from, float to, float strength, float deltaTime)
{
    const int32_t ms = SpringSteps(deltaTime);
    const float t = Clamp01(strength * 0.001f);
    for (int32_t i = 0; i < ms; ++i)
        from = from + (to - from) * t;
    return from;
}

Vector2 KiteMath::SpringInterpolate(Vector2 from, Vector2 to, float strength, float deltaTime)
{
    return Vector2::Lerp(from, to, SpringFactor(strength, deltaTime));
}

Vector3 KiteMath::SpringInterpolate(Vector3 from, Vector3 to, float strength, float deltaTime)
{
    return Vector3::Lerp(from, to, SpringFactor(strength, deltaTime));
}

ZazavEngine::Quaternion KiteMath::SpringInterpolate(ZazavEngine::Quaternion from, ZazavEngine::Quaternion to,
                                                    float strength, float deltaTime)
{
    return ZazavEngine::Quaternion::Slerp(from, to, SpringFactor(strength, deltaTime));
}

float KiteMath::StepAngleTowards(float from, float to, float maxAngle)
{
    float diff = WrapAngle(to - from);
    if (std::fabs(diff) > maxAngle)
        diff = diff < 0.0f ? -maxAngle : maxAngle;
    return from + diff;
}

float KiteMath::DistanceToSegment(Vector2 p, Vector2 a, Vector2 b)
{
    const Vector2 ab{b.x - a.x, b.y - a.y};
    const float lengthSq = ab.x * ab.x + ab.y * ab.y;
    auto distance = [](Vector2 u, Vector2 w)
    {
        const float dx = u.x - w.x, dy = u.y - w.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    if (lengthSq == 0.0f)
        return distance(p, a);
    const float t = ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSq;
    if (t < 0.0f)
        return distance(p, a);
    if (t > 1.0f)
        return distance(p, b);
    return distance(p, Vector2{a.x + ab.x * t, a.y + ab.y * t});
}

float KiteMath::DistanceToQuad(const Vector2 (&points)[4], Vector2 pos)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector2 pi = points[i], pj = points[j];
        if ((pi.y > pos.y) != (pj.y > pos.y) && pos.x < (pj.x - pi.x) * (pos.y - pi.y) / (pj.y - pi.y) + pi.x)
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    float best = -1.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float d = DistanceToSegment(pos, points[k], points[(k + 1) % 4]);
        if (best < 0.0f || d < best)
            best = d;
    }
    return best;
}

Vector2 KiteMath::PivotToOffset(PivotPoint pivot)
{
    switch (pivot)
    {
    case PivotPoint::TopLeft: return {0.0f, 1.0f};
    case PivotPoint::Top: return {0.5f, 1.0f};
    case PivotPoint::TopRight: return {1.0f, 1.0f};
    case PivotPoint::Left: return {0.0f, 0.5f};
    case PivotPoint::Center: return {0.5f, 0.5f};
    case PivotPoint::Right: return {1.0f, 0.5f};
    case PivotPoint::BottomLeft: return {0.0f, 0.0f};
    case PivotPoint::Bottom: return {0.5f, 0.0f};
    case PivotPoint::BottomRight: return {1.0f, 0.0f};
    }
    return {0.0f, 0.0f};
}

PivotPoint KiteMath::OffsetToPivot(Vector2 o)
{
    const int column = o.x == 0.0f ? 0 : (o.x == 1.0f ? 2 : 1);
    const int row = o.y == 1.0f ? 0 : (o.y == 0.0f ? 2 : 1);
    return static_cast<PivotPoint>(row * 3 + column);
}
} // namespace zz::ui
