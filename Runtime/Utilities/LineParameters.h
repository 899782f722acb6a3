#pragma once

// Width and colour settings of a trail or line ribbon, shared by reference
// count with the geometry jobs that read them. Only the main thread changes
// one, and only after Unshare has made it the sole holder.

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/ThreadSharedObject.h"

class LineParameters : public ThreadSharedObject
{
public:
    int32_t label; // allocated, copied and released under it
    float widthMultiplier;
    AnimationCurve widthCurve; // width along the line, times 0..1
    Gradient colorGradient;
    int32_t numCornerVertices;
    int32_t numCapVertices;
    int32_t alignment;
    int32_t textureMode;

    explicit LineParameters(MemLabelIdentifier memLabel);
    ~LineParameters() override {}

    // Drawing settings back to their defaults; the width curve's wrap modes
    // and rotation order and the gradient's mode stay.
    void Reset();

    // An object the caller alone references, copying when shared; the
    // caller stores the result in place of its pointer.
    static LineParameters* Unshare(LineParameters* parameters);
    static LineParameters* Create(MemLabelIdentifier memLabel);

    // The limits every owner applies after loading and edits: a multiplier
    // that is not above 0 (NaN too) becomes 0, corner and cap vertices stay
    // within 0..90.
    void CheckConsistency();

    // Vertices of a strip of `points` points (24 bytes each), what renderers
    // reserve before the line builder runs; 0 below 2 points.
    uint32_t GetStripVertexCount(int points) const;
    static uint32_t StripVertexCount(int points, int cornerVertices, int capVertices);

    // The conversions of version-1 data: a multiplier and a two-key curve
    // from the start and end widths; a two-key gradient from packed colours.
    void SetWidthsFromStartAndEnd(float startWidth, float endWidth);
    void SetColorsFromStartAndEnd(ColorRGBA32 startColor, ColorRGBA32 endColor);

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(widthMultiplier, "widthMultiplier");
        transfer.Transfer(widthCurve, "widthCurve");
        transfer.Transfer(colorGradient, "colorGradient");
        transfer.Transfer(numCornerVertices, "numCornerVertices");
        transfer.Transfer(numCapVertices, "numCapVertices");
        transfer.Transfer(alignment, "alignment");
        transfer.Transfer(textureMode, "textureMode");
        if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        {
            // Missing old fields stand in as width 1 and opaque white.
            float startWidth = 1.0f, endWidth = 1.0f;
            ColorRGBA32 startColor(255, 255, 255, 255), endColor(255, 255, 255, 255);
            transfer.Transfer(startWidth, "startWidth");
            transfer.Transfer(endWidth, "endWidth");
            transfer.Transfer(startColor, "m_StartColor");
            transfer.Transfer(endColor, "m_EndColor");
            SetWidthsFromStartAndEnd(startWidth, endWidth);
            SetColorsFromStartAndEnd(startColor, endColor);
        }
    }

private:
    LineParameters(const LineParameters& other); // for Unshare
};
