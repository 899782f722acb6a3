#pragma once

// AnimationState: one clip as the Animation component plays it: its own
// unwrapped and wrapped time, speed, wrap mode, weight, layer and fade, and
// the cursor of its clip-event walk. Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimationClip.h"

class Animation;

// The wrapped time of t inside [start, stop] for a wrap mode (0 default,
// 1 once, 2 loop, 4 ping-pong, 8 clamp forever). A range of no length
// wraps loop and ping-pong times to its start.
float WrapTime(float t, float start, float stop, int mode);

// floor as the state arithmetic takes it: truncation of x for x >= 0, of
// x - 0.99999994 below.
double FloorCycle(double x);

class AnimationState
{
public:
    enum : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kQueued = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOut = 0x20,
        kDestroyNext = 0x40,
        kHasEvents = 0x80,
        kClone = 0x100,
        kCursorSeek = 0x200,
        kCursorNone = 0x400,
        kCursorMask = kCursorSeek | kCursorNone,
    };
    enum : uint32_t
    {
        kDirtyRebind = 1,
        kDirtySort = 2,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void InitState(const char* name, AnimationClip* clip, int wrapMode, bool isClone, double now);
    // The clip went away (null) or changed: range and event flag again.
    void OnClipChanged(AnimationClip* clip);

    void SetEnabled(bool on);
    void SetTime(double t);
    void SetWrapMode(int mode);
    void SetSpeed(float s);
    void SetWeight(float w) { m_Weight = w; }
    void StopState();
    void StartFade(bool stopWhenDone, float target, float length);
    bool StepFade(bool snap, float dt);
    bool UpdateFade(float dt);
    // One step of an enabled state; true when it stopped.
    bool AdvanceTime(double now, Animation& owner);
    bool WalkEvents(bool forward, Animation& owner, bool reversed, float target, float base, double timeBase);
    void Rewind();

    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    float GetWeight() const { return m_Weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float t) { m_WrappedTime = t; }
    double GetTime() const { return m_Time; }
    float GetNormalizedTime() const { return float(m_Time / m_RangeStop); }
    void SetNormalizedTime(float t) { SetTime(double(t) * m_RangeStop); }
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    int GetWrapMode() const { return m_WrapMode; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetLength() const { return m_RangeStop; }
    float GetRangeStart() const { return m_RangeStart; }
    float GetStopTime() const { return m_StopTime; }
    AnimationClip* GetClip() const { return m_Clip; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    uint16_t GetFlags() const { return m_Flags; }
    int GetEventCursor() const { return m_EventCursor; }
    bool ShouldUse() const { return m_Clip != nullptr && IsEnabled() && m_Weight > 0.0001f; }

    // Owner bookkeeping.
    uint16_t m_Flags = 0;
    uint32_t m_DirtyBits = 3;
    void** m_Curves = nullptr; // one curve per bound slot of the owner, or null
    float m_StopFrameTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::string m_ParentName;
    void* m_MixingTransforms = nullptr; // no operation of this system adds any

    // The GC handle of the state's managed twin (none: 0xFFFFFFFF); the
    // scripting module keeps it and clears the twin when the state goes.
    uint32_t m_ManagedHandle = 0xFFFFFFFFu;
    typedef void (*DestroyHook)(AnimationState& state);
    static void SetDestroyHook(DestroyHook hook);

    void SetCurves(void** curves, bool owns);
    void FreeCurves();

private:
    friend class Animation;
    void RecomputeStopTime();
    void SetRange(AnimationClip* clip);

    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeLength = 0.0f;
    float m_FadeTarget = 0.0f;
    int32_t m_EventCursor = -1;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_RangeStart = 0.0f;
    float m_RangeStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    ClipStateNode m_ClipNode;
    std::string m_Name;
};
