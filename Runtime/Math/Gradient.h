#pragma once

// Colour ramp of 2-8 colour keys and 2-8 alpha keys. Key times are 16-bit,
// 0..65535 standing for 0..1. Serialized as "Gradient": "key0".."key7",
// "ctime0".."ctime7", "atime0".."atime7", "m_Mode", "m_NumColorKeys",
// "m_NumAlphaKeys".

#include <cstdint>

#include "Runtime/Math/Color.h"

struct GradientColorKey
{
    ColorRGBAf color; // alpha ignored
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// The particle system's lookup table.
struct OptimizedGradient
{
    ColorRGBA32 colors[16];
    float times[16];
    float reciprocals[16]; // 1/(times[i] - times[i - 1]); entry 0 unused (0)
    int32_t count;         // a multiple of four
};

enum GradientMode
{
    kGradientBlend = 0,
    kGradientFixed = 1, // a time takes the first key at or after it
};

class Gradient
{
public:
    enum
    {
        kMaxKeys = 8
    };

    // rgb of entry i belong to colour key i, the alpha byte to alpha key i.
    ColorRGBA32 keys[kMaxKeys];
    uint16_t colorTimes[kMaxKeys];
    uint16_t alphaTimes[kMaxKeys];
    uint8_t numColorKeys;
    uint8_t numAlphaKeys;
    int32_t mode;

    // Opaque white at 0 and 1 for colour and alpha, mode 0.
    Gradient();

    // At most eight keys are used; fewer than two repeat the first at 0 and 1.
    void SetColorKeys(const GradientColorKey* colorKeys, int count);
    void SetAlphaKeys(const GradientAlphaKey* alphaKeys, int count);
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    // Bit-exact 8-bit evaluation shared by the line and trail renderers and
    // the particle modules: blend in mode 0, step to the next key otherwise.
    ColorRGBA32 Evaluate(float time) const
    {
        ColorRGBA32 c;
        c.SetUInt32(EvaluateRGBA32(time));
        return c;
    }
    uint32_t EvaluateRGBA32(float time) const;
    // Four lanes at once; each lane gives what EvaluateRGBA32 gives.
    void EvaluateBlend4(const float times[4], uint32_t out[4]) const;
    void EvaluateFixed4(const float times[4], uint32_t out[4]) const;
    void BuildOptimized(OptimizedGradient& out) const;

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                        "key4", "key5", "key6", "key7"};
        static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                              "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                              "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < kMaxKeys; ++i)
        {
            PackedColorField key{keys[i]};
            transfer.Transfer(key, kKeyNames[i], 1);
        }
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(colorTimes[i], kColorTimeNames[i], 1);
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimeNames[i], 1);
        transfer.Transfer(mode, "m_Mode", 1);
        transfer.Transfer(numColorKeys, "m_NumColorKeys", 1);
        transfer.Transfer(numAlphaKeys, "m_NumAlphaKeys", 1);
        // The stream form is 72 bytes: what follows a gradient starts aligned.
        if constexpr (requires { transfer.Align(); })
            transfer.Align();
        if constexpr (requires { transfer.IsReading(); })
            if (transfer.IsReading())
            {
                ValidateColorKeys();
                ValidateAlphaKeys();
            }
    }
};

// Four times (0..1) at once, by the gradient's mode.
void EvaluateGradientFour(const Gradient& gradient, const float times[4], ColorRGBA32 out[4]);
