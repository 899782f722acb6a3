#pragma once

// A terrain manager stand-in until the terrain module lands: a flat or
// sloped height field of a given size from each terrain's position,
// published in the engine's slot while it lives.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Navigation/TerrainHeight.h"
#include "Runtime/Objects/ModuleInterfaces.h"

class FakeTerrainManager : public ITerrainManager
{
public:
    FakeTerrainManager() : m_Previous(SetITerrainManager(this)) {}
    ~FakeTerrainManager() override { SetITerrainManager(m_Previous); }

    // Heights: position.y + slopeX × (x - position.x), over [0, size] in x and z.
    float size = 10.0f;
    float slopeX = 0.0f;
    // Answered instead when set (for -0.0 and other exact values).
    bool useFixed = false;
    float fixedHeight = 0.0f;
    int calls = 0;
    Object* lastObject = reinterpret_cast<Object*>(1);

    bool HeightAt(Object* terrainData, const Vector3f& position, const Vector3f& point, float& outHeight) override
    {
        ++calls;
        lastObject = terrainData;
        float u = point.x - position.x, v = point.z - position.z;
        if (u < 0.0f || u > size || v < 0.0f || v > size)
            return false;
        outHeight = useFixed ? fixedHeight : position.y + slopeX * u;
        return true;
    }

private:
    ITerrainManager* m_Previous;
};
