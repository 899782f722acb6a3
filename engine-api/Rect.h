/*
 * Holds an axis-aligned rectangle as a corner and a size, with edge accessors, hit tests and
 * comparisons. Moving one edge rewrites the size so that the opposite edge holds, while set_x and
 * set_y shift the whole rectangle. Contains and the plain Overlaps use the edges as stored; the
 * overload with allowInverse first passes copies of both rectangles through OrderMinMax. The
 * operators compare with plain float equality, whereas Equals goes through SameFloat.
 */
#pragma once

// ZazavEngine.Rect: x, y, width, height. x and y are the minimum corner;
// the far edges are derived (width + x, height + y), never stored. Width and
// height may be negative; only OrderMinMax normalises them.

#include "engine-api/Vector3.h"

namespace ZazavEngine
{
struct Rect
{
    // Brace initialisation depends on this order. Nothing validates the values, so negative sizes
    // and NaN are kept as given.
    float m_XMin, m_YMin, m_Width, m_Height;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static Rect New(float x, float y, float width, float height) { return Rect{x, y, width, height}; }
    static Rect New(Vector2 position, Vector2 size) { return Rect{position.x, position.y, size.x, size.y}; }
    static Rect New(const Rect& source) { return source; }
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        // (2, 3, 10, 5) is stored as corner (2, 3), size (8, 2). A maximum below the minimum gives
        // a negative size.
        return Rect{xmin, ymin, xmax - xmin, ymax - ymin};
    }

    float get_x() const { return m_XMin; }
    float get_y() const { return m_YMin; }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    float get_width() const { return m_Width; }
    float get_height() const { return m_Height; }
    // With a negative width this lies below get_xMin.
    float get_xMax() const { return m_Width + m_XMin; }
    float get_yMax() const { return m_Height + m_YMin; }
    // The width is kept, so the far edge moves too, unlike with set_xMin.
    void set_x(float v) { m_XMin = v; }
    void set_y(float v) { m_YMin = v; }
    void set_width(float v) { m_Width = v; }
    void set_height(float v) { m_Height = v; }
    // The far edge stays.
    void set_xMin(float v)
    {
        // The old values are read first because the far edge is derived from them. With x 2 and
        // width 8, setting 5 gives (8 + 2) - 5 = 5, and the far edge stays at 10.
        float w = m_Width, x0 = m_XMin;
        m_XMin = v;
        m_Width = (w + x0) - v;
    }
    void set_yMin(float v)
    {
        float h = m_Height, y0 = m_YMin;
        m_YMin = v;
        m_Height = (h + y0) - v;
    }
    // The near edge stays.
    void set_xMax(float v) { m_Width = v - m_XMin; }
    // A value below m_YMin leaves a negative height.
    void set_yMax(float v) { m_Height = v - m_YMin; }
    Vector2 get_position() const { return {m_XMin, m_YMin}; }
    Vector2 get_min() const { return {m_XMin, m_YMin}; }
    Vector2 get_size() const { return {m_Width, m_Height}; }
    Vector2 get_max() const { return {m_Width + m_XMin, m_Height + m_YMin}; }
    // Holds for negative sizes as well: x 10 with width -4 centres on 8.
    Vector2 get_center() const { return {m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f}; }

    // Lower edges inside, upper edges outside; a NaN coordinate is outside.
    bool Contains(Vector2 p) const
    {
        // With x 2 and width 8, 2 is inside and 10 is not. A zero or negative size contains no
        // point.
        return m_XMin <= p.x && p.x < m_XMin + m_Width && m_YMin <= p.y && p.y < m_YMin + m_Height;
    }
    // z is ignored.
    bool Contains(Vector3 p) const { return Contains(Vector2{p.x, p.y}); }
    // Strict: rectangles that only touch do not overlap.
    bool Overlaps(const Rect& other) const
    {
        // Spans 0 to 4 and 4 to 8 fail at 4 > 4. The test expects ordered edges, so inverted
        // rectangles need the overload below.
        return other.get_xMax() > m_XMin && other.m_XMin < get_xMax() && other.get_yMax() > m_YMin &&
               other.m_YMin < get_yMax();
    }
    bool Overlaps(const Rect& other, bool allowInverse) const
    {
        if (!allowInverse)
            return Overlaps(other);
        return OrderMinMax(*this).Overlaps(OrderMinMax(other));
    }
    static Rect OrderMinMax(Rect r)
    {
        // True when the far edge lies below the near one. NaN fails the test and leaves the axis
        // alone.
        if (r.m_XMin > r.m_XMin + r.m_Width)
        {
            // x 10 with width -4 gives edge 6, width 4 and x 6. The width must be set before
            // m_XMin is overwritten, as it needs the old corner.
            float edge = r.m_XMin + r.m_Width;
            r.m_Width = r.m_XMin - edge;
            r.m_XMin = edge;
        }
        if (r.m_YMin > r.m_YMin + r.m_Height)
        {
            float edge = r.m_YMin + r.m_Height;
            r.m_Height = r.m_YMin - edge;
            r.m_YMin = edge;
        }
        return r;
    }

    // Exact: NaN fields make two rectangles unequal.
    static bool op_Equality(const Rect& a, const Rect& b)
    {
        return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
    }
    static bool op_Inequality(const Rect& a, const Rect& b)
    {
        // The exact opposite of op_Equality: one NaN field makes this true.
        return a.m_XMin != b.m_XMin || a.m_YMin != b.m_YMin || a.m_Width != b.m_Width || a.m_Height != b.m_Height;
    }
    bool Equals(script::Object* other) const;
    bool Equals(const Rect& o) const
    {
        using vector_detail::SameFloat;
        return SameFloat(m_XMin, o.m_XMin) && SameFloat(m_YMin, o.m_YMin) && SameFloat(m_Width, o.m_Width) &&
               SameFloat(m_Height, o.m_Height);
    }
    // Note the order x, width, y, height.
    int32_t GetHashCode() const
    {
        using vector_detail::Bits;
        using vector_detail::Shl;
        // Uses the same fields as Equals, and the two must stay in step for hashed lookups.
        return Bits(m_XMin) ^ Shl(Bits(m_Width), 2) ^ (Bits(m_YMin) >> 2) ^ (Bits(m_Height) >> 1);
    }
    script::String* ToString() const;
};

inline bool operator==(const Rect& a, const Rect& b)
{
    return Rect::op_Equality(a, b);
}
inline bool operator!=(const Rect& a, const Rect& b)
{
    return Rect::op_Inequality(a, b);
}

void RegisterRect(script::ImageBuilder& image);
} // namespace ZazavEngine
