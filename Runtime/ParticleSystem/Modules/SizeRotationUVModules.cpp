/*
 * Gives the size, rotation and texture-sheet modules their defaults and pulls their settings back
 * into range. Each constructor only calls Reset, so a new module and a reset one start from the
 * same values, switched off. The two by-speed modules both keep their speed range from collapsing,
 * but one moves the low end and the other the high end.
 */
#include "Runtime/ParticleSystem/Modules/RotationModules.h"
#include "Runtime/ParticleSystem/Modules/SizeModules.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"

namespace
{
// Pi / 4, which is 45 degrees in radians.
const float kQuarterTurn = 0.7853982f;

int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

// The range's low end at most the high end minus 0.001.
void LowerRangeStart(Vector2f& range)
{
    // The negated test also replaces a NaN start. A range of (5, 2) becomes (1.999, 2).
    if (!(range.x <= range.y - 0.001f))
        range.x = range.y - 0.001f;
}
} // namespace

SizeModule::SizeModule()
{
    Reset();
}

void SizeModule::Reset()
{
    enabled = false;
    ResetCurve(curve, kMinMaxCurveCurve, 1.0f);
    ResetCurve(y, kMinMaxCurveCurve, 1.0f);
    ResetCurve(z, kMinMaxCurveCurve, 1.0f);
    separateAxes = false;
}

SizeBySpeedModule::SizeBySpeedModule()
{
    Reset();
}

void SizeBySpeedModule::Reset()
{
    enabled = false;
    ResetCurve(curve, kMinMaxCurveCurve, 1.0f);
    ResetCurve(y, kMinMaxCurveCurve, 1.0f);
    ResetCurve(z, kMinMaxCurveCurve, 1.0f);
    range = Vector2f(0.0f, 1.0f);
    separateAxes = false;
}

void SizeBySpeedModule::CheckConsistency()
{
    LowerRangeStart(range);
}

RotationModule::RotationModule()
{
    Reset();
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetCurve(x, kMinMaxCurveConstant, 0.0f);
    ResetCurve(y, kMinMaxCurveConstant, 0.0f);
    // This curve is the z axis, the one used without separate axes, so x and y start at zero spin.
    ResetCurve(curve, kMinMaxCurveConstant, kQuarterTurn);
}

RotationBySpeedModule::RotationBySpeedModule()
{
    Reset();
}

void RotationBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetCurve(x, kMinMaxCurveConstant, 0.0f);
    ResetCurve(y, kMinMaxCurveConstant, 0.0f);
    ResetCurve(curve, kMinMaxCurveConstant, kQuarterTurn);
    range = Vector2f(0.0f, 1.0f);
}

void RotationBySpeedModule::CheckConsistency()
{
    // The start is kept and the end moves: (5, 2) becomes (5, 5.001). The negated test also
    // replaces a NaN end.
    if (!(range.x + 0.001f < range.y))
        range.y = range.x + 0.001f;
}

UVModule::UVModule()
{
    Reset();
}

void UVModule::Reset()
{
    enabled = false;
    tilesX = tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    randomRow = true;
    flipU = flipV = 0.0f;
    SetCurveScalar(startFrame, 0.0f);
    frameOverTime.minMaxState = kMinMaxCurveCurve;
    // Just under 1 so the last frame is not overrun: on four frames 0.9999 gives 3.9996, while 1
    // would give 4, past frame 3. CheckConsistency applies the same limit.
    frameOverTime.scalar = 0.9999f;
    SetLinearCurve(frameOverTime.maxCurve, frameOverTime.maxPolynomial);
    SetLinearCurve(frameOverTime.minCurve, frameOverTime.minPolynomial);
    // Runs last, once the mode, the scalar and both curves are set.
    frameOverTime.BuildPolynomialForm();
}

// Fractions of a cycle are cut off, so 2.7 becomes 2. Values from 2147483520 up skip the
// conversion, because int32_t cannot hold 2^31, and floats that large are already whole.
void UVModule::CheckConsistency()
{
    animationType = ClampInt(animationType, 0, 1);
    if (tilesX < 1)
        tilesX = 1;
    if (tilesY < 1)
        tilesY = 1;
    // Whole cycles only, at least one (NaN and huge values included).
    if (!(cycles >= 1.0f))
        cycles = 1.0f;
    else if (cycles < 2147483520.0f)
        cycles = float(int32_t(cycles));
    // Needs tilesY raised to at least 1 first, or the upper limit could be negative. With four
    // rows, 9 becomes 3.
    rowIndex = ClampInt(rowIndex, 0, tilesY - 1);
    ClampCurveScalar(frameOverTime, 0.0f, 0.9999f);
    ClampCurveScalar(startFrame, 0.0f, 0.9999f);
    flipU = ClampParticleValue(flipU, 0.0f, 1.0f);
    flipV = ClampParticleValue(flipV, 0.0f, 1.0f);
}
