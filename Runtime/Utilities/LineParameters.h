#pragma once

// Width and colour settings of a trail or line ribbon, shared by reference
// count with the geometry jobs that read them. Only the main thread changes
// one, and only after Unshare has made it the sole holder.

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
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

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(widthMultiplier, "widthMultiplier");
        transfer.Transfer(widthCurve, "widthCurve");
        transfer.Transfer(colorGradient, "colorGradient");
        transfer.Transfer(numCornerVertices, "numCornerVertices");
        transfer.Transfer(numCapVertices, "numCapVertices");
        transfer.Transfer(alignment, "alignment");
        transfer.Transfer(textureMode, "textureMode");
    }

private:
    LineParameters(const LineParameters& other); // for Unshare
};
