/*
 * Puts the velocity modules' settings back to their defaults and pulls stored values into range.
 * The constructors in the header run the Reset methods, so a new module starts from these values;
 * the CheckConsistency methods edit the settings in place.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModules.h"

void VelocityModule::Reset()
{
    enabled = false;
    SetCurveScalar(x, 0.0f);
    SetCurveScalar(y, 0.0f);
    SetCurveScalar(z, 0.0f);
    inWorldSpace = false;
}

void InheritVelocityModule::Reset()
{
    enabled = false;
    m_Mode = kInitial;
    SetCurveScalar(m_Curve, 0.0f);
}

void InheritVelocityModule::CheckConsistency()
{
    ClampCurveScalar(m_Curve, -100000.0f, 100000.0f);
}

void ForceModule::Reset()
{
    SetCurveScalar(x, 0.0f);
    SetCurveScalar(y, 0.0f);
    SetCurveScalar(z, 0.0f);
    inWorldSpace = false;
    randomizePerFrame = false;
}

void ClampVelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    dampen = 1.0f;
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = ClampParticleValue(dampen, 0.0f, 1.0f);
    // A negative limit becomes 0, while a larger scalar stays as set.
    SetCurveScalar(x, AtLeast(x.scalar, 0.0f));
    SetCurveScalar(y, AtLeast(y.scalar, 0.0f));
    SetCurveScalar(z, AtLeast(z.scalar, 0.0f));
    SetCurveScalar(magnitude, AtLeast(magnitude.scalar, 0.0f));
}
