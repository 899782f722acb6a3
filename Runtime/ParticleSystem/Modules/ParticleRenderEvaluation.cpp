// The render-time work of the colour, size and texture-sheet modules: they
// tint, scale and animate the render copies of the particle values, never
// the stored ones.

#include <algorithm>
#include <cmath>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ColorModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleColor.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/SizeModules.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"

namespace
{
// Rounds a count up to a whole group of four: 5 becomes 8, 8 stays 8 and 0 stays 0. Loops that run
// to Blocks(n) also touch the padding, so the arrays passed in need room up to that multiple.
size_t Blocks(size_t n)
{
    return (n + 3) / 4 * 4;
}

// Scratch of n rounded up to four floats: on the stack below 2000 bytes.
class Scratch
{
public:
    // m_Data may point into the object's own m_Stack, so a Scratch is used where it is declared
    // and must outlive the pointer taken from it. Its floats start uninitialised.
    explicit Scratch(size_t n) : m_Heap(kMemTempAlloc)
    {
        const size_t count = Blocks(n);
        // A padded count of 496 floats takes 1984 bytes and stays on the stack; 500 floats take
        // exactly 2000 and go to the temporary heap array.
        if (count * sizeof(float) < 2000)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    float* data() { return m_Data; }
    float& operator[](size_t i) { return m_Data[i]; }

private:
    float m_Stack[500];
    dynamic_array<float> m_Heap;
    float* m_Data;
};

void NormalizedAges(const float* agePercent, size_t n, float* t)
{
    for (size_t i = 0; i < Blocks(n); ++i)
        t[i] = agePercent[i] * 0.01f;
}

// t = clamp(|v + a| * scale + offset, 0, 1); NaN speeds give 0.
void SpeedParameters(const float* const v[3], const float* const a[3], const Vector2f& range, size_t n, float* t)
{
    const ScaleOffset so = RangeToScaleOffset(range);
    for (size_t i = 0; i < Blocks(n); ++i)
    {
        const float x = v[0][i] + a[0][i], y = v[1][i] + a[1][i], z = v[2][i] + a[2][i];
        const float p = std::sqrt(x * x + y * y + z * z) * so.scale + so.offset;
        t[i] = p > 0.0f ? std::fmin(p, 1.0f) : 0.0f;
    }
}

// lifetime is the time left, so the result grows from 0 at the start to 1 at the end: 2 left of 5
// gives 0.6. A start lifetime of 0 gives 0 instead of a division by zero.
float LifeParameter(float lifetime, float startLifetime)
{
    return startLifetime != 0.0f ? (startLifetime - lifetime) / startLifetime : 0.0f;
}

uint32_t TintByte(uint32_t colour, const ColorRGBA32& g)
{
    ColorRGBA32 c;
    c.SetUInt32(colour);
    // Adding 1 to the gradient byte lets a shift do the division: 255 leaves x unchanged, as x *
    // 256 >> 8 is x, 0 gives 0, and 128 by 127 gives 64.
    auto mul = [](uint8_t x, uint8_t y) { return uint8_t((uint32_t(x) * (uint32_t(y) + 1u)) >> 8); };
    return ColorRGBA32(mul(c.r, g.r), mul(c.g, g.g), mul(c.b, g.b), mul(c.a, g.a)).GetUInt32();
}

// The curve of each processed axis: its own with separate axes, else x's.
void ScaleSizes(MinMaxCurve* curves[3], bool separate, bool perAxis, const float* t, const uint32_t* seeds,
                uint32_t offset, size_t n, float* const sizes[3])
{
    Scratch factor(n);
    const int axes = perAxis ? 3 : 1;
    // Without perAxis only sizes[0] is scaled, even when the axes have separate curves.
    for (int axis = 0; axis < axes; ++axis)
    {
        MinMaxCurve& curve = *curves[separate ? axis : 0];
        EvaluateCurveOverParticles(curve, t, seeds, offset, factor.data(), n);
        // Negative curve values count as 0, so a factor can shrink a size to nothing but not flip
        // its sign.
        for (size_t i = 0; i < Blocks(n); ++i)
            sizes[axis][i] *= std::fmax(factor[i], 0.0f);
    }
}

// v - floor(v), in [0, 1) for negative values too.
float Fraction(float v)
{
    // For a tiny negative v such as -1e-9 the difference rounds to exactly 1.0 in float, so the
    // next line turns that into 0 to keep the range half open.
    const float f = v - std::floor(v);
    return f < 1.0f ? f : 0.0f;
}
} // namespace

// ---- colour ----

void ColorModule::Update(const float* agePercent, const uint32_t* seeds, size_t n, uint32_t* colours) const
{
    Scratch t(n);
    NormalizedAges(agePercent, n, t.data());
    ApplyGradientOverParticles(gradient, t.data(), seeds, kRandomOffset, colours, n);
}

uint32_t ColorModule::ApplyToParticle(uint32_t colour, uint32_t seed, float lifetime, float startLifetime) const
{
    // The seed gets the same kRandomOffset that Update passes on, so the one-particle path and the
    // batch path key their random choice alike.
    const ColorRGBA32 g =
        gradient.Evaluate(LifeParameter(lifetime, startLifetime), RandomFromSeed(seed + kRandomOffset));
    return TintByte(colour, g);
}

void ColorBySpeedModule::Update(const float* const velocity[3], const float* const animatedVelocity[3],
                                const uint32_t* seeds, size_t n, uint32_t* colours) const
{
    Scratch t(n);
    SpeedParameters(velocity, animatedVelocity, range, n, t.data());
    ApplyGradientOverParticles(gradient, t.data(), seeds, kRandomOffset, colours, n);
}

uint32_t ColorBySpeedModule::ApplyToParticle(uint32_t colour, uint32_t seed, const float velocity[3]) const
{
    const ScaleOffset so = RangeToScaleOffset(range);
    // Only the velocity passed in counts here; an animated velocity has to be added by the caller
    // if it should matter.
    const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    float t = speed * so.scale + so.offset;
    // fmin drops a NaN operand, so a NaN position ends at 1 here, while SpeedParameters turns it
    // into 0.
    t = t < 0.0f ? 0.0f : std::fmin(t, 1.0f);
    return TintByte(colour, gradient.Evaluate(t, RandomFromSeed(seed + kRandomOffset)));
}

// ---- size ----

void SizeModule::Update(size_t n, const uint32_t* seeds, const float* agePercent, float* const sizes[3], bool perAxis)
{
    Scratch t(n);
    NormalizedAges(agePercent, n, t.data());
    MinMaxCurve* curves[3] = {&curve, &y, &z};
    ScaleSizes(curves, separateAxes, perAxis, t.data(), seeds, kRandomOffset, n, sizes);
}

void SizeModule::ApplyToParticle(uint32_t seed, float lifetime, float startLifetime, bool perAxis, float size[3])
{
    const float t = LifeParameter(lifetime, startLifetime);
    // One random factor serves all axes, so a random curve scales them from the same draw.
    const float r = RandomFromSeed(seed + kRandomOffset);
    MinMaxCurve* curves[3] = {&curve, &y, &z};
    for (int axis = 0; axis < (perAxis ? 3 : 1); ++axis)
        size[axis] *= std::fmax(curves[separateAxes ? axis : 0]->Evaluate(t, r), 0.0f);
}

void SizeBySpeedModule::Update(size_t n, const uint32_t* seeds, const float* const velocity[3],
                               const float* const animatedVelocity[3], float* const sizes[3], bool perAxis)
{
    Scratch t(n);
    SpeedParameters(velocity, animatedVelocity, range, n, t.data());
    MinMaxCurve* curves[3] = {&curve, &y, &z};
    ScaleSizes(curves, separateAxes, perAxis, t.data(), seeds, kRandomOffset, n, sizes);
}

void SizeBySpeedModule::ApplyToParticle(uint32_t seed, const float velocity[3], bool perAxis, float size[3])
{
    const ScaleOffset so = RangeToScaleOffset(range);
    const float speed = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    float t = speed * so.scale + so.offset;
    t = t < 0.0f ? 0.0f : std::fmin(t, 1.0f);
    const float r = RandomFromSeed(seed + kRandomOffset);
    MinMaxCurve* curves[3] = {&curve, &y, &z};
    for (int axis = 0; axis < (perAxis ? 3 : 1); ++axis)
    {
        MinMaxCurve& c = *curves[separateAxes ? axis : 0];
        // A constant curve is its scalar at any speed, so the evaluation is skipped. The
        // comparison below also turns a NaN value into 0.
        const float value = c.minMaxState == kMinMaxCurveConstant ? c.scalar : c.Evaluate(t, r);
        size[axis] *= value > 0.0f ? value : 0.0f;
    }
}

// ---- texture sheet ----

void UVModule::Update(size_t n, const uint32_t* seeds, const float* agePercent, float* out)
{
    const size_t end = Blocks(n);
    const float C = cycles;
    const bool singleRow = animationType == 1;
    // Height of one row as a share of the sheet, in effect 1 / tilesY: a 4 by 2 sheet gives 4 * (1
    // / 8) = 0.5.
    const float h = float(tilesX) * (1.0f / float(tilesX * tilesY));
    const bool constant =
        frameOverTime.minMaxState == kMinMaxCurveConstant && startFrame.minMaxState == kMinMaxCurveConstant;
    // With both curves constant neither age nor seed matters, and one value serves all particles.
    // A random row rules this out, because it differs by seed.
    if (constant && !(singleRow && randomRow))
    {
        // Whole cycles drop out: start 0.25, 2 cycles and frame 0.5 give 1.25, hence 0.25. In row
        // 1 of a sheet with h = 0.5 that becomes 0.5 + 0.125 = 0.625.
        float v = Fraction(startFrame.scalar + C * frameOverTime.scalar);
        if (singleRow)
            v = float(rowIndex) * h + v * h;
        for (size_t i = 0; i < end; ++i)
            out[i] = v;
        return;
    }
    Scratch t(n), zero(n), S(n);
    NormalizedAges(agePercent, n, t.data());
    // The start frame is sampled at time 0 for every particle, so it does not drift with age; only
    // the seed can vary it.
    for (size_t i = 0; i < end; ++i)
        zero[i] = 0.0f;
    EvaluateCurveOverParticles(startFrame, zero.data(), seeds, kStartFrameOffset, S.data(), n);
    // out first holds the raw frame-over-time values, which the loop below reads and replaces in
    // place.
    EvaluateCurveOverParticles(frameOverTime, t.data(), seeds, kFrameOverTimeOffset, out, n);
    for (size_t i = 0; i < end; ++i)
    {
        const float v = Fraction(S[i] + C * out[i]);
        if (!singleRow)
            out[i] = v;
        else
        {
            // A random row depends on the seed and not on the age, so ageing alone does not move a
            // particle to another row.
            const float row =
                randomRow ? std::floor(float(tilesY) * RandomFromSeed(seeds[i] + kRandomRowOffset)) : float(rowIndex);
            out[i] = row * h + v * h;
        }
    }
}
