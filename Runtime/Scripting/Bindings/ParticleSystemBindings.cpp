// Native side of ZazavEngine.ParticleSystem: playback, a few settings and
// the particle copies. Every call but MainModule.GetDuration and the
// particle's current colour first completes the running particle jobs, so a
// script never sees a store a job is writing.

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleScriptAccess.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
// Passes script calls on to a particle system's playback, settings and particle arrays. Most
// functions start with SystemOf, which resolves the system first, so that a missing one raises
// without waiting, and then completes the particle jobs before it hands out the pointer. The array
// copies and the current colour resolve the system directly, while MainModule_GetDuration also
// accepts a missing one. Fetching the pointer through SystemOf is therefore what keeps a new
// setter or getter clear of running jobs.
ParticleSystem* SystemOf(ScriptingObjectPtr self)
{
    ParticleSystem* system = ManagedObjectToNative<ParticleSystem>(self);
    CompleteParticleJobs(true);
    return system;
}

// Gives null for a missing or empty array, since an empty one has no element 0 whose address could
// be taken. Callers pass the length separately, so null goes together with length 0.
ScriptParticle* Records(ScriptingArrayPtr array)
{
    return array != nullptr && ScriptingArrayLength(array) > 0
               ? static_cast<ScriptParticle*>(ScriptingArrayElementAddress(array, 0, sizeof(ScriptParticle)))
               : nullptr;
}

uint8_t ColorByte(float v)
{
    // The comparison is written so that NaN fails it and becomes 0, like a negative value. Values
    // above 1 are cut to 1, which keeps the cast below within a byte.
    const float c = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    return uint8_t(c * 255.0f + 0.5f);
}

ScriptingBool ParticleSystem_get_isPlaying(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SystemOf(self)->IsPlaying());
}
float ParticleSystem_get_duration(ScriptingObjectPtr self)
{
    return SystemOf(self)->GetMainSettings().lengthInSec;
}
// As given: a negative speed makes updates advance by 0.
void ParticleSystem_set_playbackSpeed(ScriptingObjectPtr self, float value)
{
    SystemOf(self)->GetMainSettings().simulationSpeed = value;
}
int32_t ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    // The count is capped before the cast, so a very large one cannot turn negative in the managed
    // int.
    return int32_t(std::min<size_t>(SystemOf(self)->GetParticleCount(), INT32_MAX));
}
float ParticleSystem_get_startSize(ScriptingObjectPtr self)
{
    // Reads only the curve's scalar, whatever else the curve holds.
    return SystemOf(self)->GetInitialModule().startSize.scalar;
}
void ParticleSystem_set_startSize(ScriptingObjectPtr self, float value)
{
    // The reference is kept so that SystemOf, and with it the wait for the jobs, runs only once
    // for both steps.
    MinMaxCurve& size = SystemOf(self)->GetInitialModule().startSize;
    size.scalar = value;
    // Has to follow the write, so that the polynomial form is built with the new scalar and not
    // the old one.
    size.BuildPolynomialForm();
}
void ParticleSystem_INTERNAL_get_startColor(ScriptingObjectPtr self, ColorRGBAf* out)
{
    // Only maxColor is reported, scaled from bytes to 0..1. A colour set as 0.5 is stored as 128
    // and reads back as about 0.502.
    const ColorRGBA32 c = SystemOf(self)->GetInitialModule().startColor.maxColor;
    *out = ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}
void ParticleSystem_INTERNAL_set_startColor(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    // Each channel is clamped and rounded to a byte, so brightness above 1 is lost: 2.0 is stored
    // as 255 and reads back as 1.0.
    SystemOf(self)->GetInitialModule().startColor.maxColor =
        ColorRGBA32(ColorByte(color->r), ColorByte(color->g), ColorByte(color->b), ColorByte(color->a));
}
int32_t ParticleSystem_GetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles)
{
    // SystemOf is not used here, so completing the jobs is left to GetParticles.
    ParticleSystem* system = ManagedObjectToNative<ParticleSystem>(self);
    // Must come before the array's length is read below.
    RequireNotNull(particles);
    return int32_t(GetParticles(*system, Records(particles), size_t(ScriptingArrayLength(particles))));
}
void ParticleSystem_SetParticles(ScriptingObjectPtr self, ScriptingArrayPtr particles, int32_t size)
{
    ParticleSystem* system = ManagedObjectToNative<ParticleSystem>(self);
    RequireNotNull(particles);
    // The size goes on unchanged, even if negative or larger than the array; the real length
    // travels beside it so that SetParticles can tell.
    SetParticles(*system, Records(particles), size_t(ScriptingArrayLength(particles)), size);
}
int32_t ParticleSystem_Internal_Play(ScriptingObjectPtr self)
{
    SystemOf(self)->Play(true);
    // A constant, not a measure of success; clearing, stopping and simulating return the same 1.
    return 1;
}
int32_t ParticleSystem_Internal_Clear(ScriptingObjectPtr self)
{
    SystemOf(self)->Clear();
    return 1;
}
int32_t ParticleSystem_Internal_Stop(ScriptingObjectPtr self, int32_t behavior)
{
    // The behaviour is forwarded as the raw number from the managed side.
    SystemOf(self)->Stop(behavior);
    return 1;
}
int32_t ParticleSystem_Internal_Simulate(ScriptingObjectPtr self, float t, ScriptingBool restart,
                                         ScriptingBool fixedTimeStep)
{
    SystemOf(self)->Simulate(t, ScriptingBoolToNative(restart), ScriptingBoolToNative(fixedTimeStep));
    return 1;
}
// Works from the caller's own particle copy and not from the particle store, which is why it does
// not wait for the jobs.
void Particle_INTERNAL_CALL_GetCurrentColor(ScriptingObjectPtr system, const ScriptParticle* particle,
                                            ColorRGBA32* out)
{
    *out = GetCurrentColor(*ManagedObjectToNative<ParticleSystem>(system), *particle);
}
// A missing system answers 0 instead of raising.
float MainModule_GetDuration(ScriptingObjectPtr system)
{
    // Covers both a null reference and a wrapper whose native object is gone.
    void* native = system != nullptr ? ScriptingObjectGetCachedPtr(system) : nullptr;
    // The cached pointer is an Object pointer, so it is cast back to Object first and only then
    // down to ParticleSystem; a direct cast from void would skip any base class adjustment.
    return native != nullptr ? static_cast<ParticleSystem*>(static_cast<Object*>(native))->GetMainSettings().lengthInSec
                             : 0.0f;
}
} // namespace

// Nested managed types are joined to their outer type with a slash, as in the last two rows.
#define ZZ_PARTICLESYSTEM_BINDINGS(ROW)                                                                                \
    ROW("ZazavEngine.ParticleSystem::get_isPlaying", ParticleSystem_get_isPlaying)                                     \
    ROW("ZazavEngine.ParticleSystem::get_duration", ParticleSystem_get_duration)                                       \
    ROW("ZazavEngine.ParticleSystem::set_playbackSpeed", ParticleSystem_set_playbackSpeed)                             \
    ROW("ZazavEngine.ParticleSystem::get_particleCount", ParticleSystem_get_particleCount)                             \
    ROW("ZazavEngine.ParticleSystem::get_startSize", ParticleSystem_get_startSize)                                     \
    ROW("ZazavEngine.ParticleSystem::set_startSize", ParticleSystem_set_startSize)                                     \
    ROW("ZazavEngine.ParticleSystem::INTERNAL_get_startColor", ParticleSystem_INTERNAL_get_startColor)                 \
    ROW("ZazavEngine.ParticleSystem::INTERNAL_set_startColor", ParticleSystem_INTERNAL_set_startColor)                 \
    ROW("ZazavEngine.ParticleSystem::GetParticles", ParticleSystem_GetParticles)                                       \
    ROW("ZazavEngine.ParticleSystem::SetParticles", ParticleSystem_SetParticles)                                       \
    ROW("ZazavEngine.ParticleSystem::Internal_Play", ParticleSystem_Internal_Play)                                     \
    ROW("ZazavEngine.ParticleSystem::Internal_Stop", ParticleSystem_Internal_Stop)                                     \
    ROW("ZazavEngine.ParticleSystem::Internal_Clear", ParticleSystem_Internal_Clear)                                   \
    ROW("ZazavEngine.ParticleSystem::Internal_Simulate", ParticleSystem_Internal_Simulate)                             \
    ROW("ZazavEngine.ParticleSystem/MainModule::GetDuration", MainModule_GetDuration)                                 \
    ROW("ZazavEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor", Particle_INTERNAL_CALL_GetCurrentColor)

// Generates the table from the list above, under the name other code uses to reach it.
ZZ_DEFINE_BINDING_TABLE(GetParticleSystemBindings, ZZ_PARTICLESYSTEM_BINDINGS)
