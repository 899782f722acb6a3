#pragma once

// MinMaxGradient: the particle modules' colour value: one colour, one
// gradient, a random pick between two colours or two gradients, or a random
// colour of a gradient. Serialized as "MinMaxGradient", version 2, with the
// two colours as float colours (packed in version 1).

#include <cstdint>
#include <type_traits>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4, // and every larger value
};

class ConvertingReadTransfer;

// A gradient's colour at t, by its own mode.
uint32_t EvaluateGradientAt(const Gradient& gradient, float t);

class MinMaxGradient
{
public:
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 maxColor = ColorRGBA32(255, 255, 255, 255);
    uint16_t minMaxState = kMinMaxGradientColor;

    // The table of maxGradient, and of minGradient in the two-gradient mode.
    void BuildSampleTables(OptimizedGradient tables[2]) const;

    // t: the curve parameter; r: the random factor, both in 0..1.
    ColorRGBA32 Evaluate(float t, float r) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            if (transfer.IsStoredVersionAtMost(1))
            {
                transfer.Transfer(minColor, "minColor");
                transfer.Transfer(maxColor, "maxColor");
                TransferState(transfer);
                return;
            }
        TransferFloatColor(transfer, minColor, "minColor");
        TransferFloatColor(transfer, maxColor, "maxColor");
        TransferState(transfer);
    }

private:
    template <class TransferFunction>
    static void TransferFloatColor(TransferFunction& transfer, ColorRGBA32& color, const char* name)
    {
        ColorRGBAf f(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
        transfer.Transfer(f, name);
        if constexpr (TransferFunction::IsReading())
        {
            // An absent field keeps its colour.
            const ColorRGBA32 back = ColorToRGBA32(f);
            color = back;
        }
    }
    template <class TransferFunction> void TransferState(TransferFunction& transfer)
    {
        int16_t state = int16_t(minMaxState);
        transfer.Transfer(state, "minMaxState");
        minMaxState = uint16_t(state);
        transfer.Align();
    }
};
