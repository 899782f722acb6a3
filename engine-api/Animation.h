#pragma once

// The types the engine's animation system looks up by name: the base of
// scripts on animator states, its sharing marker and the skeleton-bone record.

#include "engine-api/Animator.h"
#include "engine-api/AnimatorControllerPlayable.h"
#include "engine-api/AnimatorStateInfo.h"
#include "engine-api/ScriptableObject.h"

namespace ZazavEngine
{
// ZazavEngine.StateMachineBehaviour. The engine finds a script's overrides
// by name, in the script's class and its bases up to this one; the bodies
// here do nothing.
class StateMachineBehaviour : public ScriptableObject
{
public:
    using Playable = Experimental::Director::AnimatorControllerPlayable;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t, Playable) {}
    virtual void OnStateMachineEnter(Animator*, int32_t) {}
    virtual void OnStateMachineEnter(Animator*, int32_t, Playable) {}
    virtual void OnStateMachineExit(Animator*, int32_t) {}
    virtual void OnStateMachineExit(Animator*, int32_t, Playable) {}
};

// ZazavEngine.SharedBetweenAnimatorsAttribute.
class SharedBetweenAnimatorsAttribute : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ZazavEngine.SkeletonBone: two texts, then position, rotation and scale.
struct SkeletonBone
{
    static constexpr const char* kTransformModifiedObsolete =
        "transformModified is no longer used and has been deprecated.";

    script::String* name;
    script::String* parentName;
    float position[3];
    float rotation[4];
    float scale[3];

    // Obsolete (an error to use): reads 0, ignores what is written.
    int32_t get_transformModified() const { return 0; }
    void set_transformModified(int32_t) {}
};
// The native form: same order and widths, texts as new zero-terminated UTF-8
// strings (null stays null).
struct SkeletonBoneNative
{
    char* name;
    char* parentName;
    float position[3];
    float rotation[4];
    float scale[3];
};
void SkeletonBoneToNative(const SkeletonBone& managed, SkeletonBoneNative& native);
void SkeletonBoneFromNative(const SkeletonBoneNative& native, SkeletonBone& managed);
// Frees both texts and clears the pointers.
void SkeletonBoneCleanup(SkeletonBoneNative& native);

void RegisterStateMachineBehaviour(script::ImageBuilder& image);
void RegisterSharedBetweenAnimatorsAttribute(script::ImageBuilder& image);
void RegisterSkeletonBone(script::ImageBuilder& image);
} // namespace ZazavEngine
