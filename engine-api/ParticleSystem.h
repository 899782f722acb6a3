/*
 * Declares the script-facing particle system, its per-particle record and its main-module view,
 * together with tables of the engine calls behind them. A table entry pairs a static name with the
 * engine's signature text and a C++ function type, and the type that expands the table calls the
 * engine through those names. Simple accessors forward straight to the engine with the object as
 * first argument, while the shorter playback overloads fill in defaults and pass on to the longer
 * ones. The main module stores just a pointer to its system, so it reads its values from there.
 */
#pragma once

// ZazavEngine.ParticleSystem: the handle of a particle-system component.
// Playback applies one engine call to this system and, on request, to every
// system reached by walking child transforms that each carry one; the walk
// is the only managed logic here. Play and clear share one callback each for
// the process; stop and simulate capture their arguments per call.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Component.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class ParticleSystem;
// Only pointers to Transform appear in this header, so the declaration is enough; the walk in the
// source file needs the full type.
class Transform;

// clang-format off
#define ZZ_PARTICLESYSTEM_INTERNAL_CALLS(ICALL)                                                                        \
    ICALL(s_get_isPlaying, "ZazavEngine.ParticleSystem::get_isPlaying()", int32_t(ParticleSystem*))                    \
    ICALL(s_get_duration, "ZazavEngine.ParticleSystem::get_duration()", float(ParticleSystem*))                        \
    ICALL(s_set_playbackSpeed, "ZazavEngine.ParticleSystem::set_playbackSpeed(System.Single)",                         \
          void(ParticleSystem*, float))                                                                                \
    ICALL(s_get_particleCount, "ZazavEngine.ParticleSystem::get_particleCount()", int32_t(ParticleSystem*))            \
    ICALL(s_get_startSize, "ZazavEngine.ParticleSystem::get_startSize()", float(ParticleSystem*))                      \
    ICALL(s_set_startSize, "ZazavEngine.ParticleSystem::set_startSize(System.Single)", void(ParticleSystem*, float))    \
    ICALL(s_INTERNAL_get_startColor, "ZazavEngine.ParticleSystem::INTERNAL_get_startColor(ZazavEngine.Color&)",        \
          void(ParticleSystem*, Color*))                                                                               \
    ICALL(s_INTERNAL_set_startColor, "ZazavEngine.ParticleSystem::INTERNAL_set_startColor(ZazavEngine.Color&)",        \
          void(ParticleSystem*, Color*))                                                                               \
    ICALL(s_GetParticles, "ZazavEngine.ParticleSystem::GetParticles(ZazavEngine.ParticleSystem/Particle[])",           \
          int32_t(ParticleSystem*, script::Array*))                                                                    \
    ICALL(s_SetParticles, "ZazavEngine.ParticleSystem::SetParticles(ZazavEngine.ParticleSystem/Particle[],System.Int32)", \
          void(ParticleSystem*, script::Array*, int32_t))                                                              \
    ICALL(s_Internal_Play, "ZazavEngine.ParticleSystem::Internal_Play(ZazavEngine.ParticleSystem)",                    \
          int32_t(ParticleSystem*))                                                                                    \
    ICALL(s_Internal_Clear, "ZazavEngine.ParticleSystem::Internal_Clear(ZazavEngine.ParticleSystem)",                  \
          int32_t(ParticleSystem*))                                                                                    \
    ICALL(s_Internal_Stop,                                                                                             \
          "ZazavEngine.ParticleSystem::Internal_Stop(ZazavEngine.ParticleSystem,ZazavEngine.ParticleSystemStopBehavior)", \
          int32_t(ParticleSystem*, int32_t))                                                                           \
    ICALL(s_Internal_Simulate,                                                                                         \
          "ZazavEngine.ParticleSystem::Internal_Simulate(ZazavEngine.ParticleSystem,System.Single,System.Boolean,System.Boolean)", \
          int32_t(ParticleSystem*, float, int32_t, int32_t))                                                           \
// clang-format on

struct ParticleSystemParticle;
// Parameters marked & in the signature text are passed as pointers, and the colour comes back
// through the last one instead of as a return value.
#define ZZ_PARTICLE_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_INTERNAL_CALL_GetCurrentColor,                                                                             \
          "ZazavEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor(ZazavEngine.ParticleSystem,"             \
          "ZazavEngine.ParticleSystem/Particle&,ZazavEngine.Color32&)",                                                \
          void(ParticleSystem*, ParticleSystemParticle*, Color32*))
// Takes the system itself and not the module, so the module's address never goes to the engine.
#define ZZ_MAINMODULE_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_GetDuration, "ZazavEngine.ParticleSystem/MainModule::GetDuration(ZazavEngine.ParticleSystem)",             \
          float(ParticleSystem*))

// The engine receives pointers to this struct and arrays of it, so the order, types and sizes of
// the fields have to agree with its own layout. Reordering or inserting a field shifts everything
// after it.
struct ParticleSystemParticle
{
    ZZ_INTERNAL_CALLS(ZZ_PARTICLE_INTERNAL_CALLS)

    Vector3 m_Position;
    Vector3 m_Velocity;
    Vector3 m_AnimatedVelocity;
    Vector3 m_InitialVelocity;
    Vector3 m_AxisOfRotation;
    Vector3 m_Rotation;
    Vector3 m_AngularVelocity;
    Vector3 m_StartSize;
    // The stored start colour; GetCurrentColor asks the engine instead of returning this field.
    Color32 m_StartColor;
    uint32_t m_RandomSeed;
    float m_Lifetime;
    float m_StartLifetime;
    float m_EmitAccumulator0;
    float m_EmitAccumulator1;

    // Changes this record only. To reach a system, the record has to be handed over in an array
    // through SetParticles.
    void set_startColor(Color32 value) { m_StartColor = value; }
    // The system is an argument because the record holds no link to the one it came from.
    Color32 GetCurrentColor(ParticleSystem* system);
};

struct ParticleSystemMainModule
{
    ZZ_INTERNAL_CALLS(ZZ_MAINMODULE_INTERNAL_CALLS)

    ParticleSystem* m_ParticleSystem;
    // Stores the pointer unchecked; it is first used when get_duration passes it to the engine.
    static ParticleSystemMainModule New(ParticleSystem* system) { return ParticleSystemMainModule{system}; }
    float get_duration();
};
// A reference field: neither direction can be marshalled.
struct ParticleSystemMainModuleNative
{
    // Neither marshalling function writes this, as both raise; it gives the native form its shape.
    void* m_ParticleSystem;
};
void MainModule_ToNative(const ParticleSystemMainModule& managed, ParticleSystemMainModuleNative& native);
void MainModule_FromNative(const ParticleSystemMainModuleNative& native, ParticleSystemMainModule& managed);
void MainModule_Cleanup(ParticleSystemMainModuleNative& native);

// Adds no instance fields: state is asked of the engine on each call, and the data members below
// are static delegates shared by all systems.
class ParticleSystem : public Component
{
public:
    ZZ_INTERNAL_CALLS(ZZ_PARTICLESYSTEM_INTERNAL_CALLS)

    bool get_isPlaying() { return s_get_isPlaying(this) != 0; }
    float get_duration() { return s_get_duration(this); }
    void set_playbackSpeed(float value) { s_set_playbackSpeed(this, value); }
    int32_t get_particleCount() { return s_get_particleCount(this); }
    float get_startSize() { return s_get_startSize(this); }
    void set_startSize(float value) { s_set_startSize(this, value); }
    Color get_startColor()
    {
        // Starts at zero so that the value is defined before the engine writes through the
        // pointer.
        Color result{0, 0, 0, 0};
        s_INTERNAL_get_startColor(this, &result);
        return result;
    }
    // The engine gets the address of the by-value parameter, so the pointer is good only until
    // this call returns.
    void set_startColor(Color value) { s_INTERNAL_set_startColor(this, &value); }
    // Builds a new view each time; since a view is just the pointer, all views of one system read
    // the same state.
    ParticleSystemMainModule get_main() { return ParticleSystemMainModule::New(this); }
    // The caller provides the array; none is allocated here.
    int32_t GetParticles(script::ArrayOf<ParticleSystemParticle> particles) { return s_GetParticles(this, particles.Get()); }
    void SetParticles(script::ArrayOf<ParticleSystemParticle> particles, int32_t size)
    {
        // The engine gets size as given, separately from the array's own length.
        s_SetParticles(this, particles.Get(), size);
    }

    void Play() { Play(true); }
    void Play(bool withChildren);
    // Behaviour 1 is the one whose delegate is kept in s_StopEmittingCallback, so repeated plain
    // stops share it.
    void Stop() { Stop(true, 1); }
    void Stop(bool withChildren, int32_t stopBehavior);
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    // Leaving out the last argument means a fixed time step.
    void Simulate(float t, bool withChildren, bool restart) { Simulate(t, withChildren, restart, true); }
    void Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep);

    // Returns true if the callback did so for this system or, with children, for a direct child
    // that was visited. Results from deeper levels are not reported.
    bool ForEachParticleSystem(bool withChildren, script::Delegate* callback);
    // Starts with the children of transform; a system on transform itself is not visited, so
    // ForEachParticleSystem calls that one first. transform must not be null.
    static bool ForEachParticleSystemInChildren(Transform* transform, script::Delegate* callback);

    // The shared play and clear callbacks, made on first use.
    static inline script::Delegate* s_PlayCallback = nullptr;
    // Reset by the static constructor, so it may be read only after ClassInit has run, as Clear
    // does.
    static inline script::Delegate* s_ClearCallback = nullptr;
    // Stop's callbacks of the two stop behaviours, made once per runtime:
    // a stopped effect allocates nothing.
    static inline script::Delegate* s_StopEmittingAndClearCallback = nullptr;
    // Holds the delegate for behaviour 1, the field above the one for behaviour 0; other values
    // have no slot.
    static inline script::Delegate* s_StopEmittingCallback = nullptr;
};

// Registers the nested types as well, so they need no call of their own.
void RegisterParticleSystem(script::ImageBuilder& image);
} // namespace ZazavEngine
