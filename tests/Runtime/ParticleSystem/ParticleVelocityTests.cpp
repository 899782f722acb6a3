#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/ParticleSystem.h"

TEST(ParticleVelocityModule, ProceduralMoveAndBoundsOfAConstantVelocity)
{
    // A particle at the end of a 2 s life (inverse 0.5) under a constant
    // velocity of 3 on x has moved 6.
    ParticleArrays p;
    p.reserve(4);
    p.resize(1);
    for (int a = 0; a < 3; ++a)
        p.position[a][0] = p.velocity[a][0] = p.animatedVelocity[a][0] = 0.0f;
    p.randomSeed[0] = 5;
    p.agePercent[0] = 100.0f;
    p.inverseStartLifetime[0] = 0.5f;
    p.fillToMultipleOfFour();
    VelocityModule velocity;
    velocity.enabled = true;
    SetCurveScalar(velocity.x, 3.0f);
    SetCurveScalar(velocity.y, 0.0f);
    SetCurveScalar(velocity.z, 0.0f);
    const float none[9] = {};
    velocity.UpdateProcedural(p, none, false);
    EXPECT_NEAR(p.position[0][0], 6.0f, 1e-4f);
    EXPECT_NEAR(p.position[1][0], 0.0f, 1e-6f);

    Vector3f lo, hi;
    velocity.CalculateProceduralBounds(lo, hi, Matrix4x4f::identity, 2.0f);
    EXPECT_NEAR(hi.x, 6.0f, 1e-4f);
    EXPECT_NEAR(lo.y, 0.0f, 1e-6f);
}
