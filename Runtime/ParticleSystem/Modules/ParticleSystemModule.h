#pragma once

// The base of every particle module: the `enabled` flag and the header every
// module block starts with ("enabled", then alignment to 4). The system calls
// the modules' operations by type; only the destructor is virtual. Helpers
// the module transfers, resets and checks share.

#include <cstdint>
#include <type_traits>

#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"

class ParticleSystemModule
{
public:
    ParticleSystemModule() = default;
    virtual ~ParticleSystemModule() = default;

    template <class TransferFunction> void TransferHeader(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }

    bool enabled = false;
};

// Type-tree meta flag of vector values ("range").
enum : uint32_t
{
    kParticleVectorValueFlag = 0x200000
};

// Only the converting reader sees older layouts.
template <class TransferFunction>
constexpr bool kIsConvertingRead = std::is_same_v<TransferFunction, ConvertingReadTransfer>;

// A value not a number counts as below the range.
inline float ClampParticleValue(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}
inline float AtLeast(float value, float low)
{
    return value >= low ? value : low;
}

inline void SetCurveScalar(MinMaxCurve& curve, float scalar)
{
    curve.scalar = scalar;
    curve.BuildPolynomialForm();
}
inline void ClampCurveScalar(MinMaxCurve& curve, float low, float high)
{
    SetCurveScalar(curve, ClampParticleValue(curve.scalar, low, high));
}
// A fresh default curve (constant 1) in the given mode, fast form built.
inline void ResetCurve(MinMaxCurve& curve, int16_t mode, float scalar)
{
    curve = MinMaxCurve();
    curve.minMaxState = mode;
    SetCurveScalar(curve, scalar);
}

// A scalar field of older data; false (value untouched) when absent.
template <class T> bool ReadStoredScalar(ConvertingReadTransfer& transfer, T& value, const char* name)
{
    ConversionFunction* conversion = nullptr;
    const int result = transfer.BeginField(name, SerializeTraits<T>::GetTypeString(), &conversion, 0);
    if (result == 0)
        return false;
    if (result < 0)
    {
        if (conversion != nullptr)
            conversion(&value, transfer);
    }
    else
        transfer.ReadAtCurrent(value);
    transfer.EndField();
    return true;
}

// A curve older data stored as a plain float becomes that constant; an
// absent field leaves the curve alone.
inline bool ReadCurveStoredAsFloat(ConvertingReadTransfer& transfer, MinMaxCurve& curve, const char* name)
{
    float value = curve.scalar;
    if (!ReadStoredScalar(transfer, value, name))
        return false;
    curve.minMaxState = kMinMaxCurveConstant;
    SetCurveScalar(curve, value);
    return true;
}
