#pragma once

// Colours. ColorRGBAf: four floats, linear 0..1 by convention, serialized as
// "ColorRGBA" with "r", "g", "b", "a". ColorRGBA32: four bytes r, g, b, a in
// memory order (one little-endian word with red in the low byte),
// serialized as "ColorRGBA" with one "unsigned int" field "rgba".

#include <cstdint>
#include <cstring>

struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
    ColorRGBAf operator+(const ColorRGBAf& c) const { return ColorRGBAf(r + c.r, g + c.g, b + c.b, a + c.a); }
    ColorRGBAf operator*(float s) const { return ColorRGBAf(r * s, g * s, b * s, a * s); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // The packed word as stored: red in the low byte.
    uint32_t GetUInt32() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    void SetUInt32(uint32_t v)
    {
        r = uint8_t(v);
        g = uint8_t(v >> 8);
        b = uint8_t(v >> 16);
        a = uint8_t(v >> 24);
    }
    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }
};

// The packed colour as a "ColorRGBA" node of version 2: one "rgba" word
// whose four bytes keep their stored r, g, b, a order in files of either
// byte order. A reader of the other byte order reverses the word; it is
// reversed back here.
struct PackedColorField
{
    ColorRGBA32& color;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> static bool ReadsSwappedWords(TransferFunction& transfer)
    {
        if constexpr (requires { TransferFunction::kSwaps; })
            return TransferFunction::kSwaps;
        else if constexpr (requires {
                               transfer.GetCachedReader();
                               transfer.ConvertEndianess();
                           })
            return transfer.ConvertEndianess();
        else
            return false;
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (requires { transfer.SetVersion(2); })
            transfer.SetVersion(2);
        uint32_t rgba = color.GetUInt32();
        transfer.Transfer(rgba, "rgba");
        if (ReadsSwappedWords(transfer))
            rgba = __builtin_bswap32(rgba);
        color.SetUInt32(rgba);
    }
};

// Each channel clamped to 0..1 (NaN becomes 0), times 255, plus 0.5, truncated.
inline uint8_t NormalizedToByte(float v)
{
    float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint8_t(c * 255.0f + 0.5f);
}
inline ColorRGBA32 ColorToRGBA32(const ColorRGBAf& c)
{
    return ColorRGBA32(NormalizedToByte(c.r), NormalizedToByte(c.g), NormalizedToByte(c.b), NormalizedToByte(c.a));
}
inline ColorRGBAf RGBA32ToColor(const ColorRGBA32& c)
{
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of 22 colour names (any
// letter case). Out is opaque white first; false leaves it so.
bool ParseHtmlColor(const char* text, ColorRGBA32& out);

// The player settings' colour space, or -1 without player settings. The
// player's start-up installs the provider and removes it at shutdown.
typedef int (*ActiveColorSpaceProvider)();
void SetActiveColorSpaceProvider(ActiveColorSpaceProvider provider);
int GetActiveColorSpace();
