/*
 * Gives scripts their animation classes, mostly as thin wrappers over engine functions. For clips,
 * states and the Animation component, a macro list pairs each s_ function with its script
 * signature and C++ type, and the member functions forward this and their arguments to it. Bools
 * cross that boundary as int32_t and are converted in the wrappers. AnimationEvent and the bone
 * records are plain data instead, with m_Source telling which sender fields of an event apply.
 * StateMachineBehaviour supplies empty callbacks for scripts to override.
 */
#pragma once

// The types the engine's animation system looks up by name: the base of
// scripts on animator states, its sharing marker and the skeleton-bone
// record; the clip-playing Animation component with its states and clips,
// and the event record an animation hands to the function it calls.

#include "engine-api/Animator.h"
#include "engine-api/AnimatorControllerPlayable.h"
#include "engine-api/AnimatorStateInfo.h"
#include "engine-api/Behaviour.h"
#include "engine-api/HandleObject.h"
#include "engine-api/ScriptableObject.h"

namespace ZazavEngine
{
// The classes refer to one another by pointer before they are defined, and the signatures in the
// macro lists need these names too. GameObject stays incomplete in this header, which is enough
// for passing a pointer.
class Animation;
class AnimationClip;
class AnimationState;
class GameObject;

// The fixed int32_t base gives the value a known width when it is handed to s_Play and
// s_PlayDefaultAnimation. Play overloads without a mode use StopSameLayer.
enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

// Once and Clamp are two names for the value 1, so a mode read back from a state cannot tell them
// apart, and a switch cannot have a case for both.
enum class WrapMode : int32_t
{
    Once = 1,
    Loop = 2,
    PingPong = 4,
    Default = 0,
    ClampForever = 8,
    Clamp = 1,
};

// clang-format off
#define ZZ_ANIMATION_CLIP_INTERNAL_CALLS(ICALL) \
    ICALL(s_SampleAnimation, "ZazavEngine.AnimationClip::SampleAnimation(ZazavEngine.GameObject,System.Single)", \
          void(AnimationClip*, GameObject*, float)) \
    ICALL(s_get_length, "ZazavEngine.AnimationClip::get_length()", float(AnimationClip*)) \
    ICALL(s_get_frameRate, "ZazavEngine.AnimationClip::get_frameRate()", float(AnimationClip*))

// Each entry gives the member name, the script signature as text and the C++ function type. The
// INTERNAL_CALL_ entries name the Animation in their script signature; the other entries leave it
// out of the text, yet their C++ type still takes it first. Script booleans appear as int32_t in
// the C++ types, both as arguments and as results.
#define ZZ_ANIMATION_INTERNAL_CALLS(ICALL) \
    ICALL(s_get_clip, "ZazavEngine.Animation::get_clip()", AnimationClip*(Animation*)) \
    ICALL(s_set_clip, "ZazavEngine.Animation::set_clip(ZazavEngine.AnimationClip)", void(Animation*, AnimationClip*)) \
    ICALL(s_set_playAutomatically, "ZazavEngine.Animation::set_playAutomatically(System.Boolean)", \
          void(Animation*, int32_t)) \
    ICALL(s_INTERNAL_CALL_Stop, "ZazavEngine.Animation::INTERNAL_CALL_Stop(ZazavEngine.Animation)", void(Animation*)) \
    ICALL(s_Internal_RewindByName, "ZazavEngine.Animation::Internal_RewindByName(System.String)", \
          void(Animation*, script::String*)) \
    ICALL(s_INTERNAL_CALL_Rewind, "ZazavEngine.Animation::INTERNAL_CALL_Rewind(ZazavEngine.Animation)", \
          void(Animation*)) \
    ICALL(s_INTERNAL_CALL_Sample, "ZazavEngine.Animation::INTERNAL_CALL_Sample(ZazavEngine.Animation)", \
          void(Animation*)) \
    ICALL(s_get_isPlaying, "ZazavEngine.Animation::get_isPlaying()", int32_t(Animation*)) \
    ICALL(s_IsPlaying, "ZazavEngine.Animation::IsPlaying(System.String)", int32_t(Animation*, script::String*)) \
    ICALL(s_Play, "ZazavEngine.Animation::Play(System.String,ZazavEngine.PlayMode)", \
          int32_t(Animation*, script::String*, PlayMode)) \
    ICALL(s_AddClip, \
          "ZazavEngine.Animation::AddClip(ZazavEngine.AnimationClip,System.String,System.Int32,System.Int32," \
          "System.Boolean)", \
          void(Animation*, AnimationClip*, script::String*, int32_t, int32_t, int32_t)) \
    ICALL(s_PlayDefaultAnimation, "ZazavEngine.Animation::PlayDefaultAnimation(ZazavEngine.PlayMode)", \
          int32_t(Animation*, PlayMode)) \
    ICALL(s_GetState, "ZazavEngine.Animation::GetState(System.String)", AnimationState*(Animation*, script::String*)) \
    ICALL(s_GetStateAtIndex, "ZazavEngine.Animation::GetStateAtIndex(System.Int32)", \
          AnimationState*(Animation*, int32_t)) \
    ICALL(s_GetStateCount, "ZazavEngine.Animation::GetStateCount()", int32_t(Animation*))

// A new state accessor touches three places: an entry here, a wrapper in AnimationState and a line
// in RegisterAnimationState.
#define ZZ_ANIMATION_STATE_INTERNAL_CALLS(ICALL) \
    ICALL(s_set_enabled, "ZazavEngine.AnimationState::set_enabled(System.Boolean)", void(AnimationState*, int32_t)) \
    ICALL(s_get_weight, "ZazavEngine.AnimationState::get_weight()", float(AnimationState*)) \
    ICALL(s_set_weight, "ZazavEngine.AnimationState::set_weight(System.Single)", void(AnimationState*, float)) \
    ICALL(s_get_wrapMode, "ZazavEngine.AnimationState::get_wrapMode()", WrapMode(AnimationState*)) \
    ICALL(s_set_wrapMode, "ZazavEngine.AnimationState::set_wrapMode(ZazavEngine.WrapMode)", \
          void(AnimationState*, WrapMode)) \
    ICALL(s_get_time, "ZazavEngine.AnimationState::get_time()", float(AnimationState*)) \
    ICALL(s_set_time, "ZazavEngine.AnimationState::set_time(System.Single)", void(AnimationState*, float)) \
    ICALL(s_get_normalizedTime, "ZazavEngine.AnimationState::get_normalizedTime()", float(AnimationState*)) \
    ICALL(s_get_speed, "ZazavEngine.AnimationState::get_speed()", float(AnimationState*)) \
    ICALL(s_set_speed, "ZazavEngine.AnimationState::set_speed(System.Single)", void(AnimationState*, float)) \
    ICALL(s_get_length, "ZazavEngine.AnimationState::get_length()", float(AnimationState*)) \
    ICALL(s_get_clip, "ZazavEngine.AnimationState::get_clip()", AnimationClip*(AnimationState*)) \
    ICALL(s_get_name, "ZazavEngine.AnimationState::get_name()", script::String*(AnimationState*))
// clang-format on

// ZazavEngine.AnimationClip: the clip asset.
class AnimationClip : public Object
{
public:
    // The s_ functions called by the wrappers below come from this list, so a wrapper and its
    // entry have to agree on argument types.
    ZZ_INTERNAL_CALLS(ZZ_ANIMATION_CLIP_INTERNAL_CALLS)

    void SampleAnimation(GameObject* go, float time) { s_SampleAnimation(this, go, time); }
    float get_length() { return s_get_length(this); }
    float get_frameRate() { return s_get_frameRate(this); }
};

// ZazavEngine.AnimationState: the managed twin of one native state; its
// first field is the state's address, null once the state is gone.
class AnimationState : public HandleObject
{
public:
    // Nothing is cached on this side: each getter asks the engine again, so two reads of the same
    // property can differ if the state moved on in between.
    ZZ_INTERNAL_CALLS(ZZ_ANIMATION_STATE_INTERNAL_CALLS)

    void set_enabled(bool on) { s_set_enabled(this, on ? 1 : 0); }
    float get_weight() { return s_get_weight(this); }
    void set_weight(float w) { s_set_weight(this, w); }
    WrapMode get_wrapMode() { return s_get_wrapMode(this); }
    void set_wrapMode(WrapMode mode) { s_set_wrapMode(this, mode); }
    float get_time() { return s_get_time(this); }
    void set_time(float t) { s_set_time(this, t); }
    float get_normalizedTime() { return s_get_normalizedTime(this); }
    float get_speed() { return s_get_speed(this); }
    void set_speed(float s) { s_set_speed(this, s); }
    float get_length() { return s_get_length(this); }
    AnimationClip* get_clip() { return s_get_clip(this); }
    script::String* get_name() { return s_get_name(this); }
};

// ZazavEngine.Animation: plays named clips directly.
class Animation : public Behaviour
{
public:
    // The bool wrappers translate in both directions: arguments are sent as 1 or 0, and any
    // nonzero result counts as true.
    ZZ_INTERNAL_CALLS(ZZ_ANIMATION_INTERNAL_CALLS)

    AnimationClip* get_clip() { return s_get_clip(this); }
    void set_clip(AnimationClip* clip) { s_set_clip(this, clip); }
    void set_playAutomatically(bool on) { s_set_playAutomatically(this, on ? 1 : 0); }
    void Stop() { s_INTERNAL_CALL_Stop(this); }
    void Rewind(script::String* name) { s_Internal_RewindByName(this, name); }
    void Rewind() { s_INTERNAL_CALL_Rewind(this); }
    void Sample() { s_INTERNAL_CALL_Sample(this); }
    bool get_isPlaying() { return s_get_isPlaying(this) != 0; }
    bool IsPlaying(script::String* name) { return s_IsPlaying(this, name) != 0; }
    // Backs the script indexer, so looking up a state by name in brackets and calling GetState
    // give the same answer.
    AnimationState* get_Item(script::String* name) { return GetState(name); }
    // Without a name the request goes to PlayDefaultAnimation, whereas the overloads that take a
    // name go to s_Play.
    bool Play() { return PlayDefaultAnimation(PlayMode::StopSameLayer); }
    bool Play(PlayMode mode) { return PlayDefaultAnimation(mode); }
    bool Play(script::String* name) { return Play(name, PlayMode::StopSameLayer); }
    bool Play(script::String* name, PlayMode mode) { return s_Play(this, name, mode) != 0; }
    // Stands for the whole clip by passing the widest possible frame range, INT32_MIN to
    // INT32_MAX, with no added loop frame.
    void AddClip(AnimationClip* clip, script::String* name) { AddClip(clip, name, INT32_MIN, INT32_MAX, false); }
    void AddClip(AnimationClip* clip, script::String* name, int32_t first, int32_t last)
    {
        AddClip(clip, name, first, last, false);
    }
    // The other two overloads end up here, making this the one place where a clip is handed to the
    // engine. A call with range 10 to 20 and no flag arrives as first 10, last 20 and a final 0.
    void AddClip(AnimationClip* clip, script::String* name, int32_t first, int32_t last, bool addLoopFrame)
    {
        s_AddClip(this, clip, name, first, last, addLoopFrame ? 1 : 0);
    }
    bool PlayDefaultAnimation(PlayMode mode) { return s_PlayDefaultAnimation(this, mode) != 0; }
    AnimationState* GetState(script::String* name) { return s_GetState(this, name); }
    // The enumerator passes indices from 0 up to GetStateCount() - 1; the index is forwarded
    // without a range check here.
    AnimationState* GetStateAtIndex(int32_t index) { return s_GetStateAtIndex(this, index); }
    int32_t GetStateCount() { return s_GetStateCount(this); }

    // Animation.Enumerator: asks the count afresh on every step.
    class Enumerator : public script::Object
    {
    public:
        Animation* m_Outer = nullptr;
        // Starts one before the first state, because MoveNext advances before it compares.
        int32_t m_CurrentIndex = -1;

        ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

        void Construct(Animation* outer)
        {
            // Setting the index here as well as in the initialiser lets Construct put the
            // enumerator at its start whatever it held before. The outer Animation must not be
            // null, as the other methods use it unchecked.
            m_Outer = outer;
            m_CurrentIndex = -1;
        }
        bool MoveNext()
        {
            // With two states the index goes from -1 to 0, then 1, and both calls return true; the
            // third call reaches 2 and returns false. If the count grows to 3 before that third
            // call, index 2 is visited too. Removing states during a loop can shift the ones not
            // yet visited.
            const int32_t count = m_Outer->GetStateCount();
            ++m_CurrentIndex;
            return m_CurrentIndex < count;
        }
        // Meaningful only after MoveNext has returned true. Before the first step it would ask for
        // index -1, and after the last for an index equal to the count or beyond.
        AnimationState* get_Current() { return m_Outer->GetStateAtIndex(m_CurrentIndex); }
        // Leaves m_Outer alone, so the next MoveNext starts again at the first state of the same
        // Animation.
        void Reset() { m_CurrentIndex = -1; }
    };
    Enumerator* GetEnumerator();
};

// ZazavEngine.AnimationEvent: what an animation hands to the function it
// calls. Source 0 none, 1 an Animation's state, 2 an Animator's clip.
class AnimationEvent : public script::Object
{
public:
    // These texts are logged by the matching getters when m_Source has the wrong value; the
    // getters still return afterwards.
    static constexpr const char* kNotFiredByAnimation =
        "AnimationEvent was not fired by an Animation component: it has no animationState.";
    static constexpr const char* kNotFiredByAnimator =
        "AnimationEvent was not fired by an Animator: it has no animatorStateInfo.";
    static constexpr const char* kNotFiredByAnimatorClip =
        "AnimationEvent was not fired by an Animator: it has no animatorClipInfo.";

    // The fields from here to m_AnimatorClipInfo are registered one by one in
    // RegisterAnimationEvent, so a field added or renamed here needs its line there.
    float m_Time = 0.0f;
    script::String* m_FunctionName = nullptr;
    // Backs both data and stringParameter: a value set through one is read back through the other.
    script::String* m_StringParameter = nullptr;
    Object* m_ObjectReferenceParameter = nullptr;
    float m_FloatParameter = 0.0f;
    int32_t m_IntParameter = 0;
    int32_t m_MessageOptions = 0;
    // Decides which of the three fields below carries meaning: with 1 it is m_StateSender, with 2
    // the two Animator records. No setter is offered here, and Construct puts it back to 0.
    int32_t m_Source = 0;
    // Null until a sender is stored, so code that skips the source check must expect null.
    AnimationState* m_StateSender = nullptr;
    AnimatorStateInfo m_AnimatorStateInfo{};
    AnimatorClipInfo m_AnimatorClipInfo{};

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static AnimationEvent* New();
    // Assigns all eleven fields, so running it on a used event clears everything that event
    // carried.
    void Construct();
    script::String* get_data() { return m_StringParameter; }
    void set_data(script::String* v) { m_StringParameter = v; }
    script::String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(script::String* v) { m_StringParameter = v; }
    script::String* get_functionName() { return m_FunctionName; }
    void set_functionName(script::String* v) { m_FunctionName = v; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float v) { m_FloatParameter = v; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t v) { m_IntParameter = v; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(Object* v) { m_ObjectReferenceParameter = v; }
    float get_time() { return m_Time; }
    void set_time(float v) { m_Time = v; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t v) { m_MessageOptions = v; }
    // At most one of these two tests can be true, since both compare the same field; with source 0
    // neither is.
    bool get_firedByAnimation() { return m_Source == 1; }
    bool get_firedByAnimator() { return m_Source == 2; }
    // Each logs an error when the event came from elsewhere; the stored
    // value either way.
    AnimationState* get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // (hash of functionName) * 33 + (hash of time), wrapping.
    int32_t GetHashCode() override;
    // Never copied into native memory: both directions raise.
    [[noreturn]] static void MarshalToNative(const AnimationEvent* managed, void* native);
    // The noreturn mark lets the compiler drop whatever follows a call, so the raise in the body
    // must never come back to its caller.
    [[noreturn]] static void MarshalFromNative(const void* native, AnimationEvent* managed);
};

// ZazavEngine.StateMachineBehaviour. The engine finds a script's overrides
// by name, in the script's class and its bases up to this one; the bodies
// here do nothing.
class StateMachineBehaviour : public ScriptableObject
{
public:
    using Playable = Experimental::Director::AnimatorControllerPlayable;

    // The callbacks have empty bodies instead of being pure virtual, so a subclass defines just
    // those it needs. In C++, overriding one form of a name hides the form with the other
    // parameter list, unless the subclass adds a using declaration.
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    // The extra Playable parameter is what separates this overload from the one before it, and the
    // other callbacks follow the same pairing. Registration keeps both under one script name.
    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    // The machine-level callbacks take no AnimatorStateInfo, so they need their own two signature
    // aliases in RegisterStateMachineBehaviour.
    virtual void OnStateMachineEnter(Animator*, int32_t) {}
    virtual void OnStateMachineEnter(Animator*, int32_t, Playable) {}
    virtual void OnStateMachineExit(Animator*, int32_t) {}
    virtual void OnStateMachineExit(Animator*, int32_t, Playable) {}
};

// ZazavEngine.SharedBetweenAnimatorsAttribute.
class SharedBetweenAnimatorsAttribute : public script::Object
{
public:
    // A pure marker: the type has no data of its own, so its presence on a class is all it can
    // tell.
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ZazavEngine.SkeletonBone: two texts, then position, rotation and scale.
struct SkeletonBone
{
    // Passed to the ObsoleteAttribute that RegisterSkeletonBone attaches to transformModified.
    static constexpr const char* kTransformModifiedObsolete =
        "transformModified is no longer used and has been deprecated.";

    // The members have no default values, so a bone declared without an initialiser holds
    // indeterminate pointers. Set both texts, to null if need be, before calling
    // SkeletonBoneToNative.
    script::String* name;
    script::String* parentName;
    // Ten floats in groups of 3, 4 and 3. The order and counts mirror SkeletonBoneNative, on which
    // the block copies between the two rely.
    float position[3];
    float rotation[4];
    float scale[3];

    // Obsolete (an error to use): reads 0, ignores what is written.
    int32_t get_transformModified() const { return 0; }
    // Present so the registered property has both accessors; the bone is unchanged by a write.
    void set_transformModified(int32_t) {}
};
// The native form: same order and widths, texts as new zero-terminated UTF-8
// strings (null stays null).
struct SkeletonBoneNative
{
    // After SkeletonBoneToNative these are heap strings owned by the record. SkeletonBoneCleanup
    // releases them with free, so never point them at literals or at storage owned elsewhere if
    // the record will be cleaned up.
    char* name;
    char* parentName;
    float position[3];
    float rotation[4];
    float scale[3];
};
// The usual sequence is to convert, use the native record, read it back with
// SkeletonBoneFromNative if it may have changed, and finish with SkeletonBoneCleanup. Copying the
// struct copies just the pointers, so only one of the copies may be cleaned up.
void SkeletonBoneToNative(const SkeletonBone& managed, SkeletonBoneNative& native);
void SkeletonBoneFromNative(const SkeletonBoneNative& native, SkeletonBone& managed);
// Frees both texts and clears the pointers.
void SkeletonBoneCleanup(SkeletonBoneNative& native);

// Some of these cover more than their name says: RegisterAnimationClip also adds the PlayMode and
// WrapMode enums, and RegisterAnimation also adds the nested Enumerator class.
void RegisterStateMachineBehaviour(script::ImageBuilder& image);
void RegisterAnimationClip(script::ImageBuilder& image);
void RegisterAnimationState(script::ImageBuilder& image);
void RegisterAnimation(script::ImageBuilder& image);
void RegisterAnimationEvent(script::ImageBuilder& image);
void RegisterSharedBetweenAnimatorsAttribute(script::ImageBuilder& image);
void RegisterSkeletonBone(script::ImageBuilder& image);
} // namespace ZazavEngine
