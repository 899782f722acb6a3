/*
 * Holds the out-of-line half of the animation script types and the functions that describe them to
 * the script runtime. The skeleton-bone helpers copy one record between its managed and native
 * layouts, the native side holding its own strings until cleanup. The event code builds an
 * AnimationEvent, checks m_Source before handing out sender data, and refuses marshalling in both
 * directions. The Register functions take an image builder and tie script names to C++ members, so
 * a member renamed or retyped in the header has to be changed here as well.
 */
#include "engine-api/Animation.h"

#include <cstdlib>
#include <cstring>

#include "engine-api/Attributes.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
// Produces a native record whose two strings belong to the caller until SkeletonBoneCleanup frees
// them. The string pointers are overwritten without a look at their old values, so a record that
// is reused goes through cleanup first.
void SkeletonBoneToNative(const SkeletonBone& managed, SkeletonBoneNative& native)
{
    native.name = script::StringToCString(managed.name);
    native.parentName = script::StringToCString(managed.parentName);
    // The byte counts come from the destination arrays: 12 for position, 16 for rotation, 12 for
    // scale with 4-byte floats. Both structs must keep the same element counts, or the copy would
    // read past the source or leave part of it behind.
    std::memcpy(native.position, managed.position, sizeof native.position);
    std::memcpy(native.rotation, managed.rotation, sizeof native.rotation);
    std::memcpy(native.scale, managed.scale, sizeof native.scale);
}

// Reads the native record without taking it over: the strings made here are new managed ones, and
// the native texts still need SkeletonBoneCleanup afterwards.
void SkeletonBoneFromNative(const SkeletonBoneNative& native, SkeletonBone& managed)
{
    // Null is tested before StringNew so that a bone without a name or parent comes back with
    // null, not with a string object.
    managed.name = native.name != nullptr ? script::StringNew(native.name) : nullptr;
    managed.parentName = native.parentName != nullptr ? script::StringNew(native.parentName) : nullptr;
    std::memcpy(managed.position, native.position, sizeof managed.position);
    std::memcpy(managed.rotation, native.rotation, sizeof managed.rotation);
    std::memcpy(managed.scale, native.scale, sizeof managed.scale);
}

// Pairs with SkeletonBoneToNative. Because the pointers end up null, a second call on the same
// record only passes null to free, which does nothing.
void SkeletonBoneCleanup(SkeletonBoneNative& native)
{
    std::free(native.name);
    std::free(native.parentName);
    native.name = nullptr;
    native.parentName = nullptr;
}

// The callbacks are overloaded, so a bare &S::OnStateEnter would be ambiguous. The four aliases
// spell out the possible signatures, and each static_cast below uses one to select the wanted
// overload.
void RegisterStateMachineBehaviour(script::ImageBuilder& image)
{
    using S = StateMachineBehaviour;
    using P = S::Playable;
    using Short = void (S::*)(Animator*, AnimatorStateInfo, int32_t);
    using Long = void (S::*)(Animator*, AnimatorStateInfo, int32_t, P);
    using MachineShort = void (S::*)(Animator*, int32_t);
    using MachineLong = void (S::*)(Animator*, int32_t, P);
    // Seven script names are registered twice, first in the form without a Playable and then in
    // the form with it, giving fourteen virtual methods. A new callback needs both entries and
    // both bodies in the header.
    image.Class<StateMachineBehaviour>("ZazavEngine", "StateMachineBehaviour")
        .Parent<ScriptableObject>()
        .VirtualMethod("OnStateEnter", static_cast<Short>(&S::OnStateEnter))
        .VirtualMethod("OnStateUpdate", static_cast<Short>(&S::OnStateUpdate))
        .VirtualMethod("OnStateExit", static_cast<Short>(&S::OnStateExit))
        .VirtualMethod("OnStateMove", static_cast<Short>(&S::OnStateMove))
        .VirtualMethod("OnStateIK", static_cast<Short>(&S::OnStateIK))
        .VirtualMethod("OnStateMachineEnter", static_cast<MachineShort>(&S::OnStateMachineEnter))
        .VirtualMethod("OnStateMachineExit", static_cast<MachineShort>(&S::OnStateMachineExit))
        .VirtualMethod("OnStateEnter", static_cast<Long>(&S::OnStateEnter))
        .VirtualMethod("OnStateUpdate", static_cast<Long>(&S::OnStateUpdate))
        .VirtualMethod("OnStateExit", static_cast<Long>(&S::OnStateExit))
        .VirtualMethod("OnStateMove", static_cast<Long>(&S::OnStateMove))
        .VirtualMethod("OnStateIK", static_cast<Long>(&S::OnStateIK))
        .VirtualMethod("OnStateMachineEnter", static_cast<MachineLong>(&S::OnStateMachineEnter))
        .VirtualMethod("OnStateMachineExit", static_cast<MachineLong>(&S::OnStateMachineExit));
}

void RegisterSharedBetweenAnimatorsAttribute(script::ImageBuilder& image)
{
    // The parent is passed as a class handle here, since the C++ type derives from plain
    // script::Object and has no C++ attribute base to name as a template argument.
    image.Class<SharedBetweenAnimatorsAttribute>("ZazavEngine", "SharedBetweenAnimatorsAttribute")
        .Parent(AttributeBaseClass());
}

void RegisterSkeletonBone(script::ImageBuilder& image)
{
    using B = SkeletonBone;
    // The float groups are registered with the maths value types they are.
    image.ValueType<SkeletonBone>("ZazavEngine", "SkeletonBone")
        .Field("name", &B::name)
        .Field("parentName", &B::parentName)
        .Property("transformModified", &B::get_transformModified, &B::set_transformModified)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object* {
            // The attribute is supplied as a function that builds it, not as a finished object.
            // The true argument makes script use of the property a compile error instead of a
            // warning.
            return script::ObsoleteAttribute::New(SkeletonBone::kTransformModifiedObsolete, true);
        });
}
} // namespace ZazavEngine

namespace ZazavEngine
{
// Each call allocates a separate enumerator, so nested loops over one Animation keep their own
// positions. Construct has to run before the object is returned, because MoveNext and get_Current
// go through m_Outer, which is null until then.
Animation::Enumerator* Animation::GetEnumerator()
{
    auto* e = script::New<Enumerator>();
    e->Construct(this);
    return e;
}

// The C++ way to make an event. It runs the same Construct that RegisterAnimationEvent binds to
// the script constructor, so both routes give the same starting values.
AnimationEvent* AnimationEvent::New()
{
    auto* e = script::New<AnimationEvent>();
    e->Construct();
    return e;
}

// The two texts get string objects instead of null, which lets GetHashCode work on a fresh event.
// m_Source 0 means no sender, so get_firedByAnimation and get_firedByAnimator both answer false.
void AnimationEvent::Construct()
{
    m_Time = 0.0f;
    m_FunctionName = script::StringNew("");
    m_StringParameter = script::StringNew("");
    m_ObjectReferenceParameter = nullptr;
    m_FloatParameter = 0.0f;
    m_IntParameter = 0;
    m_MessageOptions = 0;
    m_Source = 0;
    m_StateSender = nullptr;
    m_AnimatorStateInfo = AnimatorStateInfo{};
    m_AnimatorClipInfo = AnimatorClipInfo{};
}

AnimationState* AnimationEvent::get_animationState()
{
    // A mismatch is only logged, then the stored sender is returned. For an event still as
    // Construct left it, that means one error and a null result, so callers check
    // get_firedByAnimation first or handle null.
    if (m_Source != 1)
        Debug::LogError(script::StringNew(kNotFiredByAnimation));
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    // Source 2 is the value behind get_firedByAnimator. With 0 or 1 the caller gets the error and
    // whatever the field holds, which is a value-initialised AnimatorStateInfo after Construct.
    if (m_Source != 2)
        Debug::LogError(script::StringNew(kNotFiredByAnimator));
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    // Tests the same source value as get_animatorStateInfo, since an Animator event carries both
    // records; only the logged message differs.
    if (m_Source != 2)
        Debug::LogError(script::StringNew(kNotFiredByAnimatorClip));
    return m_AnimatorClipInfo;
}

// Only the function name and time take part, so setting either one changes the hash of an event
// already used as a key. With a name hash of 10 and time 1.0f, whose bits are 1065353216, the
// result is 10 * 33 + 1065353216 = 1065353546.
int32_t AnimationEvent::GetHashCode()
{
    // set_functionName accepts null, so the check has to come before the name is dereferenced
    // below.
    if (m_FunctionName == nullptr)
        script::RaiseNullReference(nullptr);
    // The float's bit pattern is taken through memcpy because reading it through an int32_t
    // pointer would break the aliasing rules. The sum then runs in uint32_t, where overflow wraps;
    // signed overflow would be undefined.
    int32_t timeBits;
    std::memcpy(&timeBits, &m_Time, sizeof timeBits);
    return int32_t(uint32_t(m_FunctionName->GetHashCode()) * 33u + uint32_t(timeBits));
}

namespace
{
// The event holds the state that sent it: it is never copied to native memory.
constexpr const char* kEventNotMarshallable =
    "Cannot marshal field 'm_StateSender' of type 'AnimationEvent': Reference type field marshaling is not supported.";
} // namespace

// The parameters are unnamed because neither is read: the call raises before any byte is copied,
// so the destination stays as it was.
void AnimationEvent::MarshalToNative(const AnimationEvent*, void*)
{
    script::RaiseMarshalDirective(kEventNotMarshallable);
}

void AnimationEvent::MarshalFromNative(const void*, AnimationEvent*)
{
    script::RaiseMarshalDirective(kEventNotMarshallable);
}

void RegisterAnimationClip(script::ImageBuilder& image)
{
    // The numbers are written out again here, not taken from the C++ enums, so a change to
    // PlayMode or WrapMode in the header must be repeated in these lists.
    image.Enum<PlayMode>("ZazavEngine", "PlayMode").Constant("StopSameLayer", 0).Constant("StopAll", 4);
    image.Enum<WrapMode>("ZazavEngine", "WrapMode")
        .Constant("Once", 1)
        .Constant("Loop", 2)
        .Constant("PingPong", 4)
        .Constant("Default", 0)
        .Constant("ClampForever", 8)
        .Constant("Clamp", 1);

    using C = AnimationClip;
    // length and frameRate are registered with a getter alone, which makes them read-only to
    // scripts.
    image.Class<C>("ZazavEngine", "AnimationClip")
        .Parent<Object>()
        .Sealed()
        .Method("SampleAnimation", &C::SampleAnimation)
        .Property("length", &C::get_length)
        .Property("frameRate", &C::get_frameRate);
}

void RegisterAnimationState(script::ImageBuilder& image)
{

    using S = AnimationState;
    // m_Ptr is not declared in AnimationState itself but reaches it through the HandleObject base.
    // set_enabled is registered as a plain method because the class has no matching getter to form
    // a property with.
    image.Class<S>("ZazavEngine", "AnimationState")
        .Sealed()
        .Field("m_Ptr", &S::m_Ptr, script::kFieldPrivate)
        .Method("set_enabled", &S::set_enabled)
        .Property("weight", &S::get_weight, &S::set_weight)
        .Property("wrapMode", &S::get_wrapMode, &S::set_wrapMode)
        .Property("time", &S::get_time, &S::set_time)
        .Property("normalizedTime", &S::get_normalizedTime)
        .Property("speed", &S::get_speed, &S::set_speed)
        .Property("length", &S::get_length)
        .Property("clip", &S::get_clip)
        .Property("name", &S::get_name);
}

void RegisterAnimation(script::ImageBuilder& image)
{

    using A = Animation;
    // Either lookup can give null, and the tests below then leave out just that interface; the
    // classes and their methods are registered all the same.
    script::Class* enumerable = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerable");
    script::Class* enumerator = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerator");
    script::ClassBuilder animation = image.Class<A>("ZazavEngine", "Animation").Parent<Behaviour>().Sealed();
    if (enumerable != nullptr)
        animation.Implements(enumerable);
    using E = A::Enumerator;
    // The slash marks Enumerator as nested inside Animation. Both builders are kept in variables
    // because the optional Implements calls interrupt the chains.
    script::ClassBuilder nested = image.Class<E>("ZazavEngine", "Animation/Enumerator").Sealed();
    if (enumerator != nullptr)
        nested.Implements(enumerator);
    // Construct becomes the script constructor through the name .ctor together with the
    // special-name flags, which is how the runtime tells a constructor from an ordinary method.
    nested.Field("m_Outer", &E::m_Outer, script::kFieldPrivate)
        .Field("m_CurrentIndex", &E::m_CurrentIndex, script::kFieldPrivate)
        .Method(".ctor", &E::Construct,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName)
        .Property("Current", &E::get_Current)
        .VirtualMethod("MoveNext", &E::MoveNext)
        .VirtualMethod("Reset", &E::Reset);
    // The casts choose between overloads that share a script name. GetStateAtIndex and
    // GetStateCount are public in C++ but private to scripts, which walk the states through
    // GetEnumerator instead.
    animation.Property("clip", &A::get_clip, &A::set_clip)
        .Method("set_playAutomatically", &A::set_playAutomatically)
        .Method("Stop", static_cast<void (A::*)()>(&A::Stop))
        .Method("Rewind", static_cast<void (A::*)(script::String*)>(&A::Rewind))
        .Method("Rewind", static_cast<void (A::*)()>(&A::Rewind))
        .Method("Sample", &A::Sample)
        .Property("isPlaying", &A::get_isPlaying)
        .Method("IsPlaying", &A::IsPlaying)
        .Property("Item", &A::get_Item)
        .Method("Play", static_cast<bool (A::*)()>(&A::Play))
        .Method("Play", static_cast<bool (A::*)(PlayMode)>(&A::Play))
        .Method("Play", static_cast<bool (A::*)(script::String*)>(&A::Play))
        .Method("Play", static_cast<bool (A::*)(script::String*, PlayMode)>(&A::Play))
        .Method("AddClip", static_cast<void (A::*)(AnimationClip*, script::String*)>(&A::AddClip))
        .Method("AddClip", static_cast<void (A::*)(AnimationClip*, script::String*, int32_t, int32_t)>(&A::AddClip))
        .Method("AddClip",
                static_cast<void (A::*)(AnimationClip*, script::String*, int32_t, int32_t, bool)>(&A::AddClip))
        .Method("PlayDefaultAnimation", &A::PlayDefaultAnimation)
        .Method("GetState", &A::GetState)
        .Method("GetStateAtIndex", &A::GetStateAtIndex, script::kMethodPrivate)
        .Method("GetStateCount", &A::GetStateCount, script::kMethodPrivate)
        .VirtualMethod("GetEnumerator", &A::GetEnumerator);
}

void RegisterAnimationEvent(script::ImageBuilder& image)
{

    using V = AnimationEvent;
    // Fields are listed in the order the class declares them. The properties data and
    // stringParameter share m_StringParameter, while the sender properties have no setter, so
    // scripts can read where an event came from but not assign it through them.
    image.Class<V>("ZazavEngine", "AnimationEvent")
        .Sealed()
        .Field("m_Time", &V::m_Time, script::kFieldPrivate)
        .Field("m_FunctionName", &V::m_FunctionName, script::kFieldPrivate)
        .Field("m_StringParameter", &V::m_StringParameter, script::kFieldPrivate)
        .Field("m_ObjectReferenceParameter", &V::m_ObjectReferenceParameter, script::kFieldPrivate)
        .Field("m_FloatParameter", &V::m_FloatParameter, script::kFieldPrivate)
        .Field("m_IntParameter", &V::m_IntParameter, script::kFieldPrivate)
        .Field("m_MessageOptions", &V::m_MessageOptions, script::kFieldPrivate)
        .Field("m_Source", &V::m_Source, script::kFieldPrivate)
        .Field("m_StateSender", &V::m_StateSender, script::kFieldPrivate)
        .Field("m_AnimatorStateInfo", &V::m_AnimatorStateInfo, script::kFieldPrivate)
        .Field("m_AnimatorClipInfo", &V::m_AnimatorClipInfo, script::kFieldPrivate)
        .Method(".ctor", &V::Construct,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName)
        .Property("data", &V::get_data, &V::set_data)
        .Property("stringParameter", &V::get_stringParameter, &V::set_stringParameter)
        .Property("floatParameter", &V::get_floatParameter, &V::set_floatParameter)
        .Property("intParameter", &V::get_intParameter, &V::set_intParameter)
        .Property("objectReferenceParameter", &V::get_objectReferenceParameter, &V::set_objectReferenceParameter)
        .Property("functionName", &V::get_functionName, &V::set_functionName)
        .Property("time", &V::get_time, &V::set_time)
        .Property("messageOptions", &V::get_messageOptions, &V::set_messageOptions)
        .Property("firedByAnimation", &V::get_firedByAnimation)
        .Property("firedByAnimator", &V::get_firedByAnimator)
        .Property("animationState", &V::get_animationState)
        .Property("animatorStateInfo", &V::get_animatorStateInfo)
        .Property("animatorClipInfo", &V::get_animatorClipInfo)
        .VirtualMethod("GetHashCode", &V::GetHashCode);
}
} // namespace ZazavEngine
