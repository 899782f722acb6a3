#pragma once

// Outlines of a sprite's visible pixels: marks pixels above an alpha
// tolerance, optionally grows them, traces every boundary of the corner grid
// (outer outlines and holes), simplifies, extrudes, clips and rounds them.
// Coordinates are pixels: x to the right, y along the pixel rows.

#include <cstdint>

#include "Runtime/Geometry/OutlinePath.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"

// One bit per cell, row-major; reads outside are clear, writes outside ignored.
class BitGrid
{
public:
    void Resize(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool Get(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return false;
        size_t i = size_t(x) + size_t(y) * size_t(m_Width);
        return (m_Bits[i / 32] >> (i % 32)) & 1u;
    }
    void Set(int x, int y, bool value);
    void Toggle(int x, int y);
    // First set cell in row-major order; false when none.
    bool FindFirstSet(int& x, int& y) const;

private:
    int m_Width = 0;
    int m_Height = 0;
    dynamic_array<uint32_t> m_Bits;
};

class SpriteOutlineGenerator
{
public:
    dynamic_array<OutlinePath> outlines;
    BitGrid builtCorners;
    BitGrid workingCorners;

    // pixels: 4 bytes each, alpha in the fourth byte, rows of width pixels.
    void Generate(const uint8_t* pixels, int width, int height, int alphaTolerance, bool detectHoles, int dilation,
                  int simplificationMode, float detail, float extrude);
    // One outline from the working corners; false when no corner is left.
    bool TraceNextOutline(dynamic_array<Vector2f>& points, char& sign, float& area);

    OutlinePath GetOutlineCopy(size_t index) const;
    bool GetBoundsRect(float& x, float& y, float& width, float& height) const;
    // Bit 0 of flags rounds the output vertices to whole pixels.
    void Triangulate(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices, int flags) const;

private:
    void EraseOutline(const dynamic_array<Vector2f>& points);
    int m_Width = 0;
    int m_Height = 0;
};
