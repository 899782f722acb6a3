#include "Runtime/Utilities/LineParameters.h"

#include <new>

LineParameters::LineParameters(MemLabelIdentifier memLabel)
    : label(memLabel), widthMultiplier(1.0f), numCornerVertices(0), numCapVertices(0), alignment(0), textureMode(0)
{
    Reset();
}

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
    old->Release(memLabel);
    return copy;
}
