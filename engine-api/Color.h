/*
 * Gives colours two value forms, four floats or four bytes, and turns a glyph's stored rectangles
 * into integer bounds and texture corners. Float colours pass through ToVector4 for both equality
 * and hashing, so Vector4 decides when two colours match. FromColor and ToColor carry a colour
 * between the two forms one channel at a time, alpha included. The types share no state, and the
 * static functions return new values rather than changing their arguments.
 */
#pragma once

// ZazavEngine.Color (four floats), ZazavEngine.Color32 (four bytes) and
// ZazavEngine.CharacterInfo (one glyph's metrics, filled by the font code).
// The constants and the byte conversions are exact: the game compares them.

#include "engine-api/Rect.h"
#include "engine-api/Vector4.h"

namespace ZazavEngine
{
struct Color
{
    float r, g, b, a;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static Color New(float r, float g, float b, float a) { return Color{r, g, b, a}; }
    // Without an alpha the colour is opaque.
    static Color New(float r, float g, float b) { return Color{r, g, b, 1.0f}; }
    static Color get_red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static Color get_green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static Color get_white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // The green and blue parts are 235/255 and 4/255 as floats, so this is not the pure {1, 1, 0}.
    static Color get_yellow() { return {1.0f, 0.92156863f, 0.015686275f, 1.0f}; }
    static Color get_cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static Color get_magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static Color get_gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static Color get_clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    // Nothing is clamped, here or in the other operators: red plus white gives {2, 1, 1, 2}.
    // ToByte is where a conversion brings such values back into range.
    static Color op_Addition(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
    static Color op_Subtraction(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
    static Color op_Multiply(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
    // Alpha is scaled along with the rest: white times 0.5 gives {0.5, 0.5, 0.5, 0.5}.
    static Color op_Multiply(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
    static Color op_Multiply(float d, Color x) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
    static bool op_Equality(Color x, Color y) { return Vector4::op_Equality(ToVector4(x), ToVector4(y)); }
    static bool op_Inequality(Color x, Color y) { return !op_Equality(x, y); }
    static Color Lerp(Color x, Color y, float t)
    {
        // Keeps the result between the two colours: a t of 1.5 gives y's end. A NaN fails both
        // comparisons and passes through into every channel.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static Vector4 ToVector4(Color c) { return {c.r, c.g, c.b, c.a}; }
    bool Equals(script::Object* other) const;
    int32_t GetHashCode() const { return ToVector4(*this).GetHashCode(); }
    script::String* ToString() const;
};

struct Color32
{
    uint8_t r, g, b, a;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static Color32 New(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Color32{r, g, b, a}; }
    // Clamped to [0, 1], times 255, truncated: 0.999 gives 254, a NaN 0.
    static uint8_t ToByte(float c)
    {
        // The test is written as c > 0 so that a NaN, for which it is false, takes the 0 branch
        // before the integer cast below, where a NaN has no defined result.
        c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
        return uint8_t(int32_t(c * 255.0f));
    }
    static Color32 FromColor(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
    static Color ToColor(Color32 c)
    {
        // Dividing by 255 maps 0 and 255 exactly to 0 and 1; 51 gives about 0.2.
        return {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f};
    }
    script::String* ToString() const;
};

struct CharacterInfo
{
    int32_t index;
    Rect uv;
    Rect vert;
    // get_advance drops the fraction: 7.9 gives 7.
    float width;
    int32_t size;
    int32_t style;
    bool flipped;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    int32_t get_advance() const { return int32_t(width); }
    // The lower bound is the far edge and get_maxY the near one, so minY is below maxY when the
    // height is negative: a YMin of 10 and a height of -12 give minY -2 and maxY 10. The casts cut
    // towards zero, so -2.5 becomes -2.
    int32_t get_minY() const { return int32_t(vert.m_YMin + vert.m_Height); }
    int32_t get_maxY() const { return int32_t(vert.m_YMin); }
    int32_t get_minX() const { return int32_t(vert.m_XMin); }
    int32_t get_maxX() const { return int32_t(vert.m_XMin + vert.m_Width); }
    Vector2 get_uvBottomLeftUnflipped() const { return {uv.m_XMin, uv.m_YMin}; }
    Vector2 get_uvBottomRightUnflipped() const { return {uv.m_XMin + uv.m_Width, uv.m_YMin}; }
    Vector2 get_uvTopRightUnflipped() const { return {uv.m_XMin + uv.m_Width, uv.m_YMin + uv.m_Height}; }
    Vector2 get_uvTopLeftUnflipped() const { return {uv.m_XMin, uv.m_YMin + uv.m_Height}; }
    Vector2 get_uvBottomLeft() const { return get_uvBottomLeftUnflipped(); }
    // A flipped glyph swaps its bottom-right and top-left corners while the other two stay, which
    // mirrors the texture across the diagonal joining those two.
    Vector2 get_uvBottomRight() const { return flipped ? get_uvTopLeftUnflipped() : get_uvBottomRightUnflipped(); }
    Vector2 get_uvTopRight() const { return get_uvTopRightUnflipped(); }
    Vector2 get_uvTopLeft() const { return flipped ? get_uvBottomRightUnflipped() : get_uvTopLeftUnflipped(); }
};

// The marshalled form: `flipped` widened to 32 bits.
struct CharacterInfoMarshalled
{
    int32_t index;
    Rect uv;
    Rect vert;
    float width;
    int32_t size;
    int32_t style;
    int32_t flipped;
};
CharacterInfoMarshalled MarshalCharacterInfo(const CharacterInfo& info);
CharacterInfo UnmarshalCharacterInfo(const CharacterInfoMarshalled& info);

// The texts of CharacterInfo's deprecated members.
extern const char* const kCharacterInfoUvDeprecated;
extern const char* const kCharacterInfoVertDeprecated;
extern const char* const kCharacterInfoWidthDeprecated;
extern const char* const kCharacterInfoFlippedDeprecated;

void RegisterColor(script::ImageBuilder& image);
void RegisterColor32(script::ImageBuilder& image);
void RegisterCharacterInfo(script::ImageBuilder& image);
} // namespace ZazavEngine
