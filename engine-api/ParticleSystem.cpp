/*
 * Runs play, clear, stop and simulate on a particle system and, on request, on systems below it in
 * the transform tree. Each operation is wrapped in a script delegate that takes a system and
 * returns a bool; ForEachParticleSystem applies it to the caller and then to the children, and
 * Call picks how the delegate is run. Play, clear and two stop behaviours keep their delegates in
 * static fields that the static constructor resets, so class initialisation has to come before
 * those fields are read. The registration at the end describes the class and its nested types to
 * the script runtime.
 */
#include "engine-api/ParticleSystem.h"

#include "engine-api/GameObject.h"
#include "engine-api/Marshalling.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
namespace
{
// The captured arguments of one stop or simulate call.
class StopCapture : public script::Object
{
public:
    // Must not change once Stop has kept the delegate, because later calls reuse this same object.
    int32_t stopBehavior = 0;
    bool Invoke(ParticleSystem* ps) { return ParticleSystem::s_Internal_Stop(ps, stopBehavior) != 0; }
};
class SimulateCapture : public script::Object
{
public:
    float t = 0.0f;
    bool restart = false;
    bool fixedTimeStep = false;
    bool Invoke(ParticleSystem* ps)
    {
        // The engine call takes its flags as int32_t, so each bool goes out as 1 or 0 and the
        // answer is compared with 0.
        return ParticleSystem::s_Internal_Simulate(ps, t, restart ? 1 : 0, fixedTimeStep ? 1 : 0) != 0;
    }
};

// Needs no captured state, so a plain function pointer is enough. The signature must match the
// cast in Call, which the compiler cannot check.
bool PlayCallback(ParticleSystem* ps)
{
    return ParticleSystem::s_Internal_Play(ps) != 0;
}
bool ClearCallback(ParticleSystem* ps)
{
    return ParticleSystem::s_Internal_Clear(ps) != 0;
}

// Looked up per call: classes and methods do not outlive a runtime start.
script::Class* CallbackClass()
{
    // The slash marks a type nested in ParticleSystem. The text must equal the name registered for
    // the delegate below, or the lookup misses it.
    return script::ClassFromName(script::ClassGetImage(script::ClassOf<ParticleSystem>()), "ZazavEngine",
                                 "ParticleSystem/ParticleSystemCallback");
}

// Finds Invoke by name with one parameter, so a capture type has to register such a method. The
// capture becomes the delegate's target, which is what Call inspects.
template <class Capture> script::Delegate* BoundCallback(Capture* capture)
{
    script::Method* method = script::ClassGetMethodFromName(script::ClassOf<Capture>(), "Invoke", 1);
    return script::DelegateCreate(CallbackClass(), capture, method);
}

// Calls the callback without boxing: the callbacks of this class are called
// directly, any other through the runtime.
bool Call(script::Delegate* callback, ParticleSystem* ps)
{
    script::Object* target = callback->m_Target;
    // Comparing classes for equality is enough because both capture classes are registered as
    // sealed. It has to precede the static_cast, which verifies nothing itself.
    if (target != nullptr && script::ObjectGetClass(target) == script::ClassOf<StopCapture>())
        return static_cast<StopCapture*>(target)->Invoke(ps);
    if (target != nullptr && script::ObjectGetClass(target) == script::ClassOf<SimulateCapture>())
        return static_cast<SimulateCapture*>(target)->Invoke(ps);
    if (target == nullptr && callback->m_NativeFunction != nullptr)
        return reinterpret_cast<bool (*)(ParticleSystem*)>(const_cast<void*>(callback->m_NativeFunction))(ps);
    // The runtime hands an exception back through the last argument, so it is raised again here
    // before the result is looked at.
    void* args[] = {ps};
    script::Object* exception = nullptr;
    script::Object* result = script::DelegateInvoke(callback, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
    // The bool comes back boxed; a null result counts as false.
    return result != nullptr && *static_cast<bool*>(script::Unbox(result));
}
} // namespace

Color32 ParticleSystemParticle::GetCurrentColor(ParticleSystem* system)
{
    Color32 result{0, 0, 0, 0};
    s_INTERNAL_CALL_GetCurrentColor(system, this, &result);
    return result;
}

float ParticleSystemMainModule::get_duration()
{
    return s_GetDuration(m_ParticleSystem);
}

void MainModule_ToNative(const ParticleSystemMainModule&, ParticleSystemMainModuleNative&)
{
    // The module's one field is a script reference, so both directions raise and the cleanup below
    // has nothing to release.
    engine_api::RaiseReferenceFieldMarshal("m_ParticleSystem", "MainModule");
}
void MainModule_FromNative(const ParticleSystemMainModuleNative&, ParticleSystemMainModule&)
{
    engine_api::RaiseReferenceFieldMarshal("m_ParticleSystem", "MainModule");
}
void MainModule_Cleanup(ParticleSystemMainModuleNative&) {}

void ParticleSystem::Play(bool withChildren)
{
    script::ClassInit(script::ClassOf<ParticleSystem>()); // clears the callbacks of an earlier runtime
    if (s_PlayCallback == nullptr)
        s_PlayCallback = script::DelegateFromFunctionPointer(CallbackClass(), reinterpret_cast<const void*>(&PlayCallback));
    ForEachParticleSystem(withChildren, s_PlayCallback);
}

void ParticleSystem::Clear(bool withChildren)
{
    // Has to run before the null test: a pointer left from an earlier runtime is not null and
    // would otherwise be used again.
    script::ClassInit(script::ClassOf<ParticleSystem>());
    if (s_ClearCallback == nullptr)
        s_ClearCallback =
            script::DelegateFromFunctionPointer(CallbackClass(), reinterpret_cast<const void*>(&ClearCallback));
    ForEachParticleSystem(withChildren, s_ClearCallback);
}

void ParticleSystem::Stop(bool withChildren, int32_t stopBehavior)
{
    script::ClassInit(script::ClassOf<ParticleSystem>());
    // Behaviours 0 and 1 each have a static slot. For another value, say 2, kept is null and every
    // call makes a new capture and delegate.
    script::Delegate** kept = stopBehavior == 0   ? &s_StopEmittingAndClearCallback
                              : stopBehavior == 1 ? &s_StopEmittingCallback
                                                  : nullptr;
    if (kept != nullptr && *kept != nullptr)
        return (void)ForEachParticleSystem(withChildren, *kept);
    auto* capture = static_cast<StopCapture*>(script::ObjectNewOrRaise(script::ClassOf<StopCapture>()));
    capture->stopBehavior = stopBehavior;
    script::Delegate* callback = BoundCallback(capture);
    // Fills the slot once; the next Stop with this behaviour takes the early return above and
    // reuses this capture.
    if (kept != nullptr)
        *kept = callback;
    ForEachParticleSystem(withChildren, callback);
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    // One capture serves the whole walk and is not kept afterwards. No static callback is read
    // here, so there is no class initialisation as in Play, Clear and Stop.
    auto* capture = static_cast<SimulateCapture*>(script::ObjectNewOrRaise(script::ClassOf<SimulateCapture>()));
    capture->t = t;
    capture->restart = restart;
    capture->fixedTimeStep = fixedTimeStep;
    ForEachParticleSystem(withChildren, BoundCallback(capture));
}

bool ParticleSystem::ForEachParticleSystem(bool withChildren, script::Delegate* callback)
{
    bool result = Call(callback, this);
    if (!withChildren)
        return result;
    // The walk has to be the left operand: with result first, a true answer from this system would
    // short-circuit and skip the children.
    return ForEachParticleSystemInChildren(get_transform(), callback) || result;
}

// Goes depth first, and a true answer ends only the level it occurs on. With children A and B, and
// A1 and A2 below A, a true from A1 skips A2 and whatever lies below A1, but B is still visited; a
// true from A skips A1, A2 and B.
bool ParticleSystem::ForEachParticleSystemInChildren(Transform* transform, script::Delegate* callback)
{
    // Read once, so the indices rely on the callback leaving this transform's child list alone.
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = transform->GetChild(i);
        ParticleSystem* system = child->get_gameObject()->GetComponent<ParticleSystem>();
        if (!Object::op_Implicit(system))
            continue; // nothing below a child without a system is reached
        if (Call(callback, system))
            return true;
        // The result is dropped, which is why a true from a deeper level neither stops this loop
        // nor reaches the caller.
        ForEachParticleSystemInChildren(child, callback);
    }
    return false;
}

namespace
{
// The names given here are the ones lookups use at run time: CallbackClass depends on the
// delegate's name and BoundCallback on "Invoke". Renaming one means changing both places.
void RegisterParticleSystemRecords(script::ImageBuilder& image)
{
    image.Delegate<bool(ParticleSystem*)>("ZazavEngine", "ParticleSystem/ParticleSystemCallback");
    image.Class<StopCapture>("ZazavEngine", "ParticleSystem/StopCapture")
        .Sealed()
        .Field("stopBehavior", &StopCapture::stopBehavior)
        .Method("Invoke", &StopCapture::Invoke);
    image.Class<SimulateCapture>("ZazavEngine", "ParticleSystem/SimulateCapture")
        .Sealed()
        .Field("t", &SimulateCapture::t)
        .Field("restart", &SimulateCapture::restart)
        .Field("fixedTimeStep", &SimulateCapture::fixedTimeStep)
        .Method("Invoke", &SimulateCapture::Invoke);
    using Particle = ParticleSystemParticle;
    // Lists the fields in the order the struct declares them; a field added there needs an entry
    // here to be visible to scripts.
    image.ValueType<Particle>("ZazavEngine", "ParticleSystem/Particle")
        .Field("m_Position", &Particle::m_Position, script::kFieldPrivate)
        .Field("m_Velocity", &Particle::m_Velocity, script::kFieldPrivate)
        .Field("m_AnimatedVelocity", &Particle::m_AnimatedVelocity, script::kFieldPrivate)
        .Field("m_InitialVelocity", &Particle::m_InitialVelocity, script::kFieldPrivate)
        .Field("m_AxisOfRotation", &Particle::m_AxisOfRotation, script::kFieldPrivate)
        .Field("m_Rotation", &Particle::m_Rotation, script::kFieldPrivate)
        .Field("m_AngularVelocity", &Particle::m_AngularVelocity, script::kFieldPrivate)
        .Field("m_StartSize", &Particle::m_StartSize, script::kFieldPrivate)
        .Field("m_StartColor", &Particle::m_StartColor, script::kFieldPrivate)
        .Field("m_RandomSeed", &Particle::m_RandomSeed, script::kFieldPrivate)
        .Field("m_Lifetime", &Particle::m_Lifetime, script::kFieldPrivate)
        .Field("m_StartLifetime", &Particle::m_StartLifetime, script::kFieldPrivate)
        .Field("m_EmitAccumulator0", &Particle::m_EmitAccumulator0, script::kFieldPrivate)
        .Field("m_EmitAccumulator1", &Particle::m_EmitAccumulator1, script::kFieldPrivate)
        .Property("startColor", nullptr, &Particle::set_startColor)
        .Method("GetCurrentColor", &Particle::GetCurrentColor);
    using M = ParticleSystemMainModule;
    // The constructor is bound to the static New, which returns the struct by value.
    image.ValueType<M>("ZazavEngine", "ParticleSystem/MainModule")
        .Field("m_ParticleSystem", &M::m_ParticleSystem, script::kFieldPrivate)
        .Method(".ctor", &M::New)
        .Property("duration", &M::get_duration);
}
} // namespace

void RegisterParticleSystem(script::ImageBuilder& image)
{
    using P = ParticleSystem;
    // The builder is held in a variable so that the nested types can be registered between
    // creating the class and adding its members.
    script::ClassBuilder system = image.Class<P>("ZazavEngine", "ParticleSystem");
    RegisterParticleSystemRecords(image); // nested: after their declaring class, before its members
    // A null getter, as for playbackSpeed, registers a property that can only be set. Overloaded
    // methods need the static_cast to select which member function is meant.
    system.Parent<Component>()
        .Sealed()
        .StaticConstructor(+[] {
            P::s_PlayCallback = nullptr; // a new runtime starts without them
            P::s_ClearCallback = nullptr;
            P::s_StopEmittingAndClearCallback = nullptr;
            P::s_StopEmittingCallback = nullptr;
        })
        .Static("s_PlayCallback", &P::s_PlayCallback, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_ClearCallback", &P::s_ClearCallback, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_StopEmittingAndClearCallback", &P::s_StopEmittingAndClearCallback,
                script::kFieldPrivate | script::kFieldStatic)
        .Static("s_StopEmittingCallback", &P::s_StopEmittingCallback, script::kFieldPrivate | script::kFieldStatic)
        .Property("isPlaying", &P::get_isPlaying)
        .Property("duration", &P::get_duration)
        .Property("playbackSpeed", nullptr, &P::set_playbackSpeed)
        .Property("particleCount", &P::get_particleCount)
        .Property("startSize", &P::get_startSize, &P::set_startSize)
        .Property("startColor", &P::get_startColor, &P::set_startColor)
        .Property("main", &P::get_main)
        .Method("GetParticles", &P::GetParticles)
        .Method("SetParticles", &P::SetParticles)
        .Method("Play", static_cast<void (P::*)()>(&P::Play))
        .Method("Play", static_cast<void (P::*)(bool)>(&P::Play))
        .Method("Stop", static_cast<void (P::*)()>(&P::Stop))
        .Method("Stop", static_cast<void (P::*)(bool, int32_t)>(&P::Stop))
        .Method("Clear", static_cast<void (P::*)()>(&P::Clear))
        .Method("Clear", static_cast<void (P::*)(bool)>(&P::Clear))
        .Method("Simulate", static_cast<void (P::*)(float, bool, bool)>(&P::Simulate))
        .Method("Simulate", static_cast<void (P::*)(float, bool, bool, bool)>(&P::Simulate))
        .Method("ForEachParticleSystem", &P::ForEachParticleSystem, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("ForEachParticleSystemInChildren", &P::ForEachParticleSystemInChildren,
                script::kMethodPrivate | script::kMethodHideBySig);
}
} // namespace ZazavEngine
