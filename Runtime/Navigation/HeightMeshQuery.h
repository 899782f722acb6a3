#pragma once

// Heights of the real walkable surface under a point: from the height meshes
// and terrains of the loaded navigation data. The query does not own the
// lists it is given; remove a surface before its data goes away. Reading
// (adjustHeight) may run from several jobs at once; adding and removing run
// on the main thread while no job runs.

#include <cstdint>
#include <vector>

#include "Runtime/Navigation/NavMeshData.h"

class HeightMeshQuery
{
public:
    typedef NavAIVector<HeightMeshData> HeightMeshList;
    typedef dynamic_array<HeightmapData> HeightmapList;

    HeightMeshQuery();
    virtual ~HeightMeshQuery();
    HeightMeshQuery(const HeightMeshQuery&) = delete;
    HeightMeshQuery& operator=(const HeightMeshQuery&) = delete;

    void setHeightParameters(float verticalRange, float cellSize);
    // False only when the entry could not be stored (out of memory).
    bool addSurface(int32_t surfaceId, const HeightMeshList* meshes, const HeightmapList* heightmaps);
    void removeSurface(int32_t surfaceId);
    bool adjustHeight(float* position) const;

    int surfaceCount() const { return m_Count; }
    float verticalRange() const { return m_VerticalRange; }
    float searchRadius() const { return m_Radius; }

private:
    struct Entry
    {
        int32_t id;
        const HeightMeshList* meshes;
        const HeightmapList* heightmaps;
    };
    bool meshHeight(const float* q, float& out) const;
    bool terrainHeight(const float* q, float& out) const;

    // Sorted by id; storage from the navigation entry points.
    Entry* m_Entries = nullptr;
    int m_Count = 0;
    int m_Capacity = 0;
    float m_VerticalRange = 0.0f;
    float m_Radius = 0.0f;
};
