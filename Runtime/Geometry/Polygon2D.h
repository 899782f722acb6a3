#pragma once

// A list of closed 2D point paths (the 2D polygon collider's shape).
// Serialized as "Polygon2D" with one field "m_Paths".

#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"

class Sprite;

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> Path;
    typedef dynamic_array<Path> Paths;

    // One square path (-1, -1), (-1, 1), (1, 1), (1, -1).
    Polygon2D();

    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t index) const { return m_Paths[index]; }
    const Paths& GetPaths() const { return m_Paths; }
    size_t GetTotalPointCount() const;

    // Index 0 on an empty list creates the first path; any other index
    // outside the list logs an error and changes nothing.
    void SetPath(int index, const Path& points);
    void SetPath(int index, const Vector2f* points, size_t count);
    void Clear() { m_Paths.clear(); }
    // Grows with empty paths or drops the last ones.
    void SetPathCount(size_t count) { m_Paths.resize_initialized(count); }
    void GenerateFromSprite(const Sprite* sprite, const Vector2f& offset, float alphaTolerance, bool detectHoles,
                            float extrude, float detail);
    // n points on an ellipse of radii r around c, clockwise from the top.
    void CreateRegularPolygon(int count, const Vector2f& radius, const Vector2f& center);
    void ReplaceNonFinitePoints();

    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    Paths m_Paths;
};

// The sprite code fills collider paths from a sprite's outline; it installs
// this provider when it starts. Without one, GenerateFromSprite leaves no path.
typedef void (*SpriteOutlinePathsProvider)(const Sprite* sprite, float alphaTolerance, bool detectHoles,
                                           Polygon2D::Paths& paths, float extrude, float detail);
void SetSpriteOutlinePathsProvider(SpriteOutlinePathsProvider provider);
