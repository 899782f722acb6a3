/*
 * Creates, copies and limits the settings of a line ribbon, and counts the strip vertices they
 * lead to. Create and Unshare construct objects in memory allocated under the object's label.
 * Unshare gives up the caller's reference to the old object when it copies, so the caller must go
 * on with the returned pointer. The two FromStartAndEnd setters rebuild the curve and gradient
 * when Transfer reads old data.
 */
#include "Runtime/Utilities/LineParameters.h"

#include <algorithm>
#include <new>

LineParameters::LineParameters(MemLabelIdentifier memLabel)
    : label(memLabel), widthMultiplier(1.0f), numCornerVertices(0), numCapVertices(0), alignment(0), textureMode(0)
{
    Reset();
}

// The base is default-constructed instead of copied, so the reference count of o isn't carried
// over.
LineParameters::LineParameters(const LineParameters& o)
    : ThreadSharedObject(), label(o.label), widthMultiplier(o.widthMultiplier), widthCurve(o.widthCurve),
      colorGradient(o.colorGradient), numCornerVertices(o.numCornerVertices), numCapVertices(o.numCapVertices),
      alignment(o.alignment), textureMode(o.textureMode)
{
}

void LineParameters::Reset()
{
    widthMultiplier = 1.0f;
    widthCurve.keys.clear(); // the buffer stays
    widthCurve.AddKey(Keyframe(0.0f, 1.0f));

    const GradientColorKey colors[2] = {{ColorRGBAf(1, 1, 1, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);

    numCornerVertices = 0;
    numCapVertices = 0;
    alignment = 0;
    textureMode = 0;
}

LineParameters* LineParameters::Create(MemLabelIdentifier memLabel)
{
    void* block = AllocateWithLabel(sizeof(LineParameters), memLabel, 16, "", __LINE__);
    return new (block) LineParameters(memLabel);
}

LineParameters* LineParameters::Unshare(LineParameters* old)
{
    if (old->GetRefCount() == 1)
        return old;
    const MemLabelIdentifier memLabel = MemLabelIdentifier(old->label);
    void* block = AllocateWithLabel(sizeof(LineParameters), memLabel, 16, "", __LINE__);
    LineParameters* copy = new (block) LineParameters(*old);
    // Comes after the copy, because once this reference is gone another holder may drop the last
    // one and destroy old.
    old->Release(memLabel);
    return copy;
}

void LineParameters::CheckConsistency()
{
    // Negated because every ordered comparison with NaN is false; a test for <= 0 would let NaN
    // through.
    if (!(widthMultiplier > 0.0f))
        widthMultiplier = 0.0f;
    numCornerVertices = std::clamp(numCornerVertices, 0, 90);
    numCapVertices = std::clamp(numCapVertices, 0, 90);
}

uint32_t LineParameters::StripVertexCount(int points, int cornerVertices, int capVertices)
{
    if (points < 2)
        return 0;
    // Two vertices per point, plus two per corner vertex at each inner point. With 5 points, 2
    // corner and 3 cap vertices: 10 + 12, then 12 + 8 for the caps, 42 in all.
    uint32_t count = 2u * uint32_t(points) + 2u * uint32_t(points - 2) * uint32_t(std::max(cornerVertices, 0));
    if (capVertices >= 1)
        count += 4u * uint32_t(capVertices) + 8u;
    return count;
}

uint32_t LineParameters::GetStripVertexCount(int points) const
{
    return StripVertexCount(points, numCornerVertices, numCapVertices);
}

void LineParameters::SetWidthsFromStartAndEnd(float startWidth, float endWidth)
{
    const float widest = std::max(startWidth, endWidth);
    // At least 1, so the divisions below are never by zero. Widths 3 and 1.5 give multiplier 3
    // with keys 1 and 0.5; widths 0.5 and 0.2 keep multiplier 1 and become the keys themselves.
    widthMultiplier = widest > 1.0f ? widest : 1.0f;
    widthCurve.keys.clear();
    widthCurve.AddKey(Keyframe(0.0f, startWidth / widthMultiplier));
    widthCurve.AddKey(Keyframe(1.0f, endWidth / widthMultiplier));
}

void LineParameters::SetColorsFromStartAndEnd(ColorRGBA32 startColor, ColorRGBA32 endColor)
{
    const ColorRGBAf a = RGBA32ToColor(startColor), b = RGBA32ToColor(endColor);
    // Alpha goes into its own keys, so the colour keys carry a fixed 1.
    const GradientColorKey colors[2] = {{ColorRGBAf(a.r, a.g, a.b, 1), 0.0f}, {ColorRGBAf(b.r, b.g, b.b, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{a.a, 0.0f}, {b.a, 1.0f}};
    colorGradient.SetColorKeys(colors, 2);
    colorGradient.SetAlphaKeys(alphas, 2);
}
