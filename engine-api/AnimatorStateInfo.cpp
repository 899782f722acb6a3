/*
 * Answers name and tag queries on animator records, converts transition records between their
 * managed and native layouts, and registers the record types with the script image. The records
 * hold hashes instead of text, so each query hashes the given string through
 * Animator::StringToHash and compares integers. That makes the queries depend on the engine call
 * behind StringToHash being bound.
 */
#include "engine-api/AnimatorStateInfo.h"

#include "engine-api/Animator.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
bool AnimatorStateInfo::IsName(script::String* name) const
{
    // Hashed once and reused, since each StringToHash is an engine call. A match on any of the
    // three hashes is enough, so a short name and a full path are both accepted.
    const int32_t h = Animator::StringToHash(name);
    return h == m_FullPath || h == m_Name || h == m_Path;
}

bool AnimatorStateInfo::IsTag(script::String* tag) const
{
    return Animator::StringToHash(tag) == m_Tag;
}

bool AnimatorTransitionInfo::IsName(script::String* name) const
{
    // The second hash is computed only when the first comparison fails.
    return Animator::StringToHash(name) == m_Name || Animator::StringToHash(name) == m_FullPath;
}

bool AnimatorTransitionInfo::IsOtherName(script::String* name) const
{
    // Only the user name hash counts here; IsName covers the other two.
    return Animator::StringToHash(name) == m_UserName;
}

// Copies field by field because the flag is one byte in the managed record and 32 bits in the
// native one, so the two are not interchangeable in memory.
void AnimatorTransitionInfoToNative(const AnimatorTransitionInfo& managed, AnimatorTransitionInfoNative& native)
{
    native.fullPath = managed.m_FullPath;
    native.userName = managed.m_UserName;
    native.name = managed.m_Name;
    native.normalizedTime = managed.m_NormalizedTime;
    native.anyState = managed.m_AnyState;
    native.transitionType = managed.m_TransitionType;
}

void AnimatorTransitionInfoFromNative(const AnimatorTransitionInfoNative& native, AnimatorTransitionInfo& managed)
{
    managed.m_FullPath = native.fullPath;
    managed.m_UserName = native.userName;
    managed.m_Name = native.name;
    managed.m_NormalizedTime = native.normalizedTime;
    // Reduced to 0 or 1 before narrowing: a plain cast to uint8_t would turn 256 into 0 and lose a
    // set flag.
    managed.m_AnyState = native.anyState != 0 ? 1 : 0;
    managed.m_TransitionType = native.transitionType;
}

void RegisterAnimatorStateInfo(script::ImageBuilder& image)
{
    using S = AnimatorStateInfo;
    // The fields are listed in the order the struct declares them; keep both in step when adding
    // one.
    image.ValueType<S>("ZazavEngine", "AnimatorStateInfo")
        .Field("m_Name", &S::m_Name, script::kFieldPrivate)
        .Field("m_Path", &S::m_Path, script::kFieldPrivate)
        .Field("m_FullPath", &S::m_FullPath, script::kFieldPrivate)
        .Field("m_NormalizedTime", &S::m_NormalizedTime, script::kFieldPrivate)
        .Field("m_Length", &S::m_Length, script::kFieldPrivate)
        .Field("m_Speed", &S::m_Speed, script::kFieldPrivate)
        .Field("m_SpeedMultiplier", &S::m_SpeedMultiplier, script::kFieldPrivate)
        .Field("m_Tag", &S::m_Tag, script::kFieldPrivate)
        .Field("m_Loop", &S::m_Loop, script::kFieldPrivate)
        .Property("fullPathHash", &S::get_fullPathHash)
        .Property("pathHash", &S::get_pathHash)
        .Property("nameHash", &S::get_nameHash)
        .Property("normalizedTime", &S::get_normalizedTime)
        .Property("length", &S::get_length)
        .Property("speed", &S::get_speed)
        .Property("speedMultiplier", &S::get_speedMultiplier)
        .Property("tagHash", &S::get_tagHash)
        .Property("loop", &S::get_loop)
        .Method("IsName", &S::IsName)
        .Method("IsTag", &S::IsTag);

    using T = AnimatorTransitionInfo;
    // Entry and exit have no fields of their own: they are bits 2 and 4 of m_TransitionType, so a
    // value of 6 reports both and 1 reports neither.
    image.ValueType<T>("ZazavEngine", "AnimatorTransitionInfo")
        .Field("m_FullPath", &T::m_FullPath, script::kFieldPrivate)
        .Field("m_UserName", &T::m_UserName, script::kFieldPrivate)
        .Field("m_Name", &T::m_Name, script::kFieldPrivate)
        .Field("m_NormalizedTime", &T::m_NormalizedTime, script::kFieldPrivate)
        .Field("m_AnyState", &T::m_AnyState, script::kFieldPrivate)
        .Field("m_TransitionType", &T::m_TransitionType, script::kFieldPrivate)
        .Property("fullPathHash", &T::get_fullPathHash)
        .Property("nameHash", &T::get_nameHash)
        .Property("userNameHash", &T::get_userNameHash)
        .Property("normalizedTime", &T::get_normalizedTime)
        .Property("anyState", &T::get_anyState)
        .Property("entry", &T::get_entry)
        .Property("exit", &T::get_exit)
        .Method("IsName", &T::IsName)
        .Method("IsOtherName", &T::IsOtherName);

    using C = AnimatorClipInfo;
    // The clip's instance ID is registered as a private field without a property, so only the
    // weight is offered publicly.
    image.ValueType<C>("ZazavEngine", "AnimatorClipInfo")
        .Field("m_ClipInstanceID", &C::m_ClipInstanceID, script::kFieldPrivate)
        .Field("m_Weight", &C::m_Weight, script::kFieldPrivate)
        .Property("weight", &C::get_weight);
}
} // namespace ZazavEngine
