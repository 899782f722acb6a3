#pragma once

// The least of the terrain manager's interface that the height query uses;
// the terrain module implements it and publishes it in the ITerrainManager
// slot (Runtime/Objects/ModuleInterfaces.h).

class Object;
struct Vector3f;

class ITerrainManager
{
public:
    virtual ~ITerrainManager();
    // False for a null object or one that is not terrain data, and for a
    // point outside the heightmap; else the world height at the point.
    virtual bool HeightAt(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                          float& outHeight) = 0;
};
