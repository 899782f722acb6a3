#pragma once

// ZazavEngine.AnimatorStateInfo, AnimatorTransitionInfo and AnimatorClipInfo:
// the records the engine fills about an Animator's states, transitions and
// clips; the managed side only reads them.

#include <cstdint>

namespace script
{
class ImageBuilder;
class String;
} // namespace script

namespace ZazavEngine
{
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_pathHash() const { return m_Path; }
    int32_t get_nameHash() const { return m_Name; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    float get_speed() const { return m_Speed; }
    float get_speedMultiplier() const { return m_SpeedMultiplier; }
    int32_t get_tagHash() const { return m_Tag; }
    bool get_loop() const { return m_Loop != 0; }
    // The name's hash against the third, then the first, then the second.
    bool IsName(script::String* name) const;
    bool IsTag(script::String* tag) const;
};

struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    uint8_t m_AnyState;
    int32_t m_TransitionType;

    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    bool get_anyState() const { return m_AnyState != 0; }
    bool get_entry() const { return (m_TransitionType & 2) != 0; }
    bool get_exit() const { return (m_TransitionType & 4) != 0; }
    bool IsName(script::String* name) const;
    bool IsOtherName(script::String* name) const;
};

// The native form: the flag is 32 bits wide.
struct AnimatorTransitionInfoNative
{
    int32_t fullPath;
    int32_t userName;
    int32_t name;
    float normalizedTime;
    int32_t anyState;
    int32_t transitionType;
};
void AnimatorTransitionInfoToNative(const AnimatorTransitionInfo& managed, AnimatorTransitionInfoNative& native);
void AnimatorTransitionInfoFromNative(const AnimatorTransitionInfoNative& native, AnimatorTransitionInfo& managed);

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;

    float get_weight() const { return m_Weight; }
};

// Registers the three records.
void RegisterAnimatorStateInfo(script::ImageBuilder& image);
} // namespace ZazavEngine
