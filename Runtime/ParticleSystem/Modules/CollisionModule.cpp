/*
 * Sets the collision settings to their defaults and brings out-of-range values back within limits.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

void CollisionModule::Reset()
{
    enabled = false;
    type = kPlanes;
    collisionMode = kCollision3D;
    SetCurveScalar(m_Dampen, 0.0f);
    SetCurveScalar(m_Bounce, 1.0f);
    SetCurveScalar(m_EnergyLossOnCollision, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWith.m_Bits = 0xFFFFFFFFu;
    maxCollisionShapes = 256;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWithDynamic = true;
    interiorCollisions = true;
}

void CollisionModule::CheckConsistency()
{
    ClampCurveScalar(m_Dampen, 0.0f, 1.0f);
    ClampCurveScalar(m_Bounce, 0.0f, 2.0f);
    ClampCurveScalar(m_EnergyLossOnCollision, 0.0f, 1.0f);
    maxKillSpeed = AtLeast(maxKillSpeed, 0.0f);
    // Needs maxKillSpeed clamped first: a minimum of 5 with a maximum of -1 ends as 0 and 0. The
    // negated test also replaces a NaN minimum.
    if (!(minKillSpeed <= maxKillSpeed))
        minKillSpeed = maxKillSpeed;
    radiusScale = AtLeast(radiusScale, 0.01f);
    if (maxCollisionShapes < 0)
        maxCollisionShapes = 0;
}
