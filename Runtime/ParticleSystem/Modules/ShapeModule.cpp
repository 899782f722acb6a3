#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

ShapeModule::ShapeModule()
{
    enabled = false;
    Reset();
}

void ShapeModule::Reset()
{
    enabled = true;
    type = ShapeModule::ConeBaseDisc;
    radius = 1.0f;
    angle = 25.0f;
    length = 5.0f;
    boxX = boxY = boxZ = 1.0f;
    arc = 360.0f;
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_MeshScale = 1.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    alignToDirection = false;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    cachedSubMeshCount = 0;
}

namespace
{
int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}
// Not greater than the limit (NaN included) becomes the limit.
float AboveOr(float v, float limit)
{
    return v > limit ? v : limit;
}
} // namespace

void ShapeModule::CheckConsistency()
{
    type = ClampInt(type, 0, 16);
    placementMode = ClampInt(placementMode, 0, 2);
    angle = ClampParticleValue(angle, 0.0f, 90.0f);
    radius = AboveOr(radius, 0.01f);
    length = AboveOr(length, 0.0f);
    boxX = AboveOr(boxX, 0.0f);
    boxY = AboveOr(boxY, 0.0f);
    boxZ = AboveOr(boxZ, 0.0f);
    arc = ClampParticleValue(arc, 0.0f, 360.0f);
    randomDirectionAmount = ClampParticleValue(randomDirectionAmount, 0.0f, 1.0f);
    sphericalDirectionAmount = ClampParticleValue(sphericalDirectionAmount, 0.0f, 1.0f);
    if (cachedSubMeshCount > 0)
        m_MeshMaterialIndex = ClampInt(m_MeshMaterialIndex, 0, cachedSubMeshCount - 1);
}
