/*
 * Steps one playing clip: it turns elapsed global time into unwrapped and wrapped clip time, fires
 * the clip events passed on the way and moves the blend weight along its fade. AdvanceTime drives
 * this, calling WalkEvents for the stretches of clip time covered and then UpdateFade, whose true
 * result means the state stopped itself. The walk keeps its place in m_EventCursor and two flag
 * bits: kCursorSeek alone asks for a new search, neither bit means the cursor is valid, and both
 * mean a handler paused the state. Handlers may call the setters during a walk, so members are
 * read again after each event.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}
} // namespace

double FloorCycle(double x)
{
    return x >= 0.0 ? std::trunc(x) : std::trunc(x - 0.99999994);
}

// A time inside [start, stop) comes back unchanged in every mode. Outside it, modes 1 and 8 clamp,
// 2 and 4 fold the time back, and any other mode returns it as it is.
float WrapTime(float t, float start, float stop, int mode)
{
    if (t >= stop)
    {
        if (mode == 1 || mode == 8)
            return stop;
    }
    else if (t >= start)
        return t;
    else if (mode == 1 || mode == 8)
        return start;
    const float len = stop - start;
    const float a = t - start;
    if (mode == 2)
    {
        // The negated test also catches a NaN length, and it keeps the division below from a zero
        // divisor.
        if (!(len > 0.0f))
            return start;
        // With range 1 to 3, t = 6 gives a = 5, floor(5 / 2) = 2 and 1 + (5 - 4) = 2. A t equal to
        // stop gives start.
        return start + (a - len * std::floor(a / len));
    }
    if (mode == 4)
    {
        if (!(len > 0.0f))
            return start;
        // A full swing lasts 2 * len. With range 0 to 2, t = 3 gives 2 - |3 - 2| = 1 on the way
        // back, and t = 4 gives 0 again.
        return start + (len - std::fabs(a - 2.0f * len * std::floor(a / (2.0f * len)) - len));
    }
    return t;
}

namespace
{
AnimationState::DestroyHook g_DestroyHook = nullptr;
}

void AnimationState::SetDestroyHook(DestroyHook hook)
{
    g_DestroyHook = hook;
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    // The hook runs first, while the state's clip link and curves are still in place for it to
    // look at.
    if (m_ManagedHandle != 0xFFFFFFFFu && g_DestroyHook != nullptr)
        g_DestroyHook(*this);
    if (m_ClipNode.IsLinked())
        ClipStateList::Remove(m_ClipNode);
    FreeCurves();
}

// The old array goes before the new one is stored, so curves must not be the array this state
// already owns. With owns set it must come from new[], as FreeCurves uses delete[].
void AnimationState::SetCurves(void** curves, bool owns)
{
    FreeCurves();
    m_Curves = curves;
    if (owns)
        m_Flags |= kOwnsCurves;
    else
        m_Flags &= ~kOwnsCurves;
}

void AnimationState::FreeCurves()
{
    // Frees the array of pointers only; the curves they point to are left alone.
    if ((m_Flags & kOwnsCurves) != 0)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_Flags &= ~kOwnsCurves;
}

// Caches the clip's range and whether it has events. The clip must not be null, and the stop time
// has to be recomputed afterwards because it is taken from the range.
void AnimationState::SetRange(AnimationClip* clip)
{
    std::pair<float, float> range = clip->GetClipRange();
    m_RangeStart = range.first;
    m_RangeStop = range.second;
    if (clip->GetEvents().empty())
        m_Flags &= ~kHasEvents;
    else
        m_Flags |= kHasEvents;
}

void AnimationState::InitState(const char* name, AnimationClip* clip, int wrapMode, bool isClone, double now)
{
    m_Clip = clip;
    if (isClone)
        m_Flags |= kClone;
    if (clip != nullptr)
    {
        SetRange(clip);
        if (!m_ClipNode.IsLinked())
        {
            m_ClipNode.state = this;
            clip->GetStateUsers().PushBack(m_ClipNode);
        }
    }
    m_Name = name != nullptr ? name : "";
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_WrappedTime = 0.0f;
    m_FadeLength = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastGlobalTime = now;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    // Every other flag is dropped, so the state starts disabled and not fading. This must follow
    // SetRange, which has just set or cleared kHasEvents.
    m_Flags = uint16_t((m_Flags & (kOwnsCurves | kHasEvents | kClone)) | kCursorSeek);
    // Needs the range and m_Speed in place, since the stop time is chosen from both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f, m_RangeStart, m_RangeStop, m_WrapMode);
    m_DirtyBits = 3;
}

void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip == nullptr)
    {
        m_Clip = nullptr;
        ClipStateList::Remove(m_ClipNode);
        m_Flags &= ~kHasEvents;
    }
    else
    {
        // m_Clip is not reassigned: a non-null clip is taken to be the one already held, with new
        // contents.
        SetRange(clip);
        RecomputeStopTime();
    }
    m_DirtyBits |= kDirtyRebind;
}

// Modes 0 and 1 end at the edge that playback runs towards, so a negative speed ends at the range
// start. The other modes never end by themselves.
void AnimationState::RecomputeStopTime()
{
    if (m_WrapMode == 0 || m_WrapMode == 1)
        m_StopTime = m_Speed >= 0.0f ? m_RangeStop : m_RangeStart;
    else
        m_StopTime = m_Speed >= 0.0f ? kInf : -kInf;
}

void AnimationState::SetEnabled(bool on)
{
    // Restarting the clock here keeps the time spent disabled out of the next step. Enabling a
    // state that is already enabled leaves its clock alone.
    if (on && !IsEnabled())
        m_LastGlobalTime = GetAnimationCurrentTime();
    if (on)
        m_Flags |= kEnabled;
    else
        m_Flags &= ~kEnabled;
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(float(t), m_RangeStart, m_RangeStop, m_WrapMode);
    // The cursor belonged to the old time, so the next walk must search for its first event again.
    m_Flags = uint16_t((m_Flags & ~kCursorMask) | kCursorSeek);
}

void AnimationState::Rewind()
{
    SetTime(0.0);
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(float(m_Time), m_RangeStart, m_RangeStop, mode);
    RecomputeStopTime();
}

void AnimationState::SetSpeed(float s)
{
    // Both bits are set by WalkEvents when a handler brought the speed to 0. The cursor then still
    // points at the event that has just fired.
    const bool bothBits = (m_Flags & kCursorMask) == kCursorMask;
    if (bothBits)
    {
        if (s != 0.0f)
        {
            int dir = s > 0.0f ? 1 : -1;
            const float len = m_RangeStop - m_RangeStart;
            if (m_WrapMode == 4 && len > 0.0f)
            {
                // Odd ping-pong cycles run backwards through the clip. With range 0 to 2 and time
                // 3, k is FloorCycle(1.5) = 1, so a positive speed moves the cursor down.
                const double k = FloorCycle((m_Time - m_RangeStart) / len);
                if (std::fmod(std::fabs(k), 2.0) == 1.0)
                    dir = -dir;
            }
            // Steps past the fired event, so that resuming does not fire it a second time.
            m_EventCursor += dir;
            m_Flags &= ~kCursorMask;
        }
    }
    else if (Sign(s) != Sign(m_Speed))
        m_Flags = uint16_t((m_Flags & ~kCursorMask) | kCursorSeek);
    m_Speed = s;
    m_EffectiveSpeed = s;
    RecomputeStopTime();
}

void AnimationState::StopState()
{
    // A queued state that was playing is marked for removal by its owner; the state does not
    // delete itself. The test must come before kEnabled is cleared below.
    if ((m_Flags & (kEnabled | kQueued)) == (kEnabled | kQueued))
        m_Flags |= kDestroyNext;
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f, m_RangeStart, m_RangeStop, m_WrapMode);
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kCursorNone);
    m_Flags |= kCursorSeek;
}

void AnimationState::StartFade(bool stopWhenDone, float target, float length)
{
    // Weight units per second: from 0 to 1 over 0.5 s gives 2. Lengths up to 0.001 s get a huge
    // rate instead of a division by almost zero.
    float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A fade already heading for the same target keeps its rate if that is faster, so repeating
    // the request cannot slow it down.
    if ((m_Flags & kFading) != 0 && std::fabs(m_FadeTarget - target) < 0.0001f &&
        std::fabs(m_FadeSpeed) > std::fabs(speed))
        speed = m_FadeSpeed;
    // With the weight already at its target the rate would be 0 and the fade would never end; a
    // large rate ends it on the next step of ordinary length.
    if (std::fabs(speed) < 0.0001f)
        speed = 100000.0f;
    m_FadeSpeed = speed;
    m_FadeTarget = target;
    m_Flags &= ~(kFading | kStopWhenFaded | kAutoFadeOut);
    m_Flags |= kFading;
    if (stopWhenDone)
        m_Flags |= kStopWhenFaded;
}

bool AnimationState::StepFade(bool snap, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    bool reached = snap;
    // The weight must pass the target, not just meet it, before the fade counts as done; it is
    // then set to the target exactly.
    if (!snap)
        reached = (m_FadeSpeed > 0.0f && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight < m_FadeTarget);
    if (!reached)
        return false;
    m_Weight = m_FadeTarget;
    m_Flags &= ~(kFading | kAutoFadeOut);
    if ((m_Flags & kStopWhenFaded) != 0)
    {
        // StopState rewinds the wrapped time, so the pose time of the last frame is saved first.
        // Only this path returns true.
        m_StopFrameTime = m_WrappedTime;
        StopState();
        return true;
    }
    return false;
}

bool AnimationState::UpdateFade(float dt)
{
    bool stopped = false;
    if ((m_Flags & kAutoFadeOut) == 0 && m_WrapMode <= 1)
    {
        // Despite its name, this is how far the time has run past the point where the fade-out
        // should begin. With stop time 2, fade length 0.3 and time 1.8 it is about 0.1.
        const double remaining = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeLength)
                                                 : (double(m_StopTime) + m_FadeLength) - m_Time;
        if (remaining > 0.0)
        {
            StartFade(true, 0.0f, m_FadeLength);
            // Set after StartFade, which clears it. It keeps the automatic fade from being started
            // again on every step.
            m_Flags |= kAutoFadeOut;
            stopped = StepFade(m_FadeLength == 0.0f, float(remaining));
        }
    }
    if ((m_Flags & kFading) != 0)
        stopped = StepFade(false, dt);
    return stopped;
}

bool AnimationState::AdvanceTime(double now, Animation& owner)
{
    const float dt = float(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    // The time step follows the effective speed, but fades below run on plain dt, so a paused
    // state still fades.
    const float delta = dt * m_EffectiveSpeed;
    if (delta == 0.0f)
        return UpdateFade(dt);

    m_Time += delta;
    const float candidate = m_WrappedTime + delta;
    const float before = m_WrappedTime;
    const float start = m_RangeStart;
    const float stop = m_RangeStop;
    const float len = stop - start;
    const bool forward = m_EffectiveSpeed >= 0.0f;
    const bool events = (m_Flags & kHasEvents) != 0 && m_Clip != nullptr;
    const int eventCount = m_Clip != nullptr ? int(m_Clip->GetEvents().size()) : 0;
    float wrapped = candidate;

    switch (m_WrapMode)
    {
    case 0:
        if (events)
            WalkEvents(forward, owner, false, candidate, start, start);
        break;
    case 1:
    case 8:
        // Clamps the running m_Time rather than the candidate, so m_Time may go on past the range
        // while the pose holds at its edge.
        wrapped = std::fmin(std::fmax(float(m_Time), start), stop);
        if (events)
            WalkEvents(forward, owner, false, float(m_Time), start, start);
        break;
    case 2:
        if (!(len > 0.0f))
        {
            wrapped = start;
            break;
        }
        if (candidate >= stop)
        {
            wrapped = float(start + (m_Time - start) - len * FloorCycle((m_Time - start) / len));
            // The unwrapped time at which the cycle before the current one began. With range 0 to
            // 2 and m_Time 5, wrapped is 1 and T is 2.
            const double T = m_Time - (double(wrapped) - start) - len;
            // The first walk finishes the old cycle. The second starts at event 0 and runs only if
            // no handler interrupted the first.
            if (events && WalkEvents(forward, owner, false, stop, start, T))
            {
                m_EventCursor = 0;
                m_Flags &= ~kCursorMask;
                WalkEvents(forward, owner, false, wrapped, start, T + len);
            }
        }
        else if (candidate < start)
        {
            wrapped = float(start + (m_Time - start) - len * FloorCycle((m_Time - start) / len));
            // Unwrapped time of the start edge being crossed backwards. With range 0 to 2 and
            // m_Time -0.5, wrapped is 1.5 and T is 0.
            const double T = m_Time + (double(stop) - wrapped);
            if (events && WalkEvents(forward, owner, false, start, start, T))
            {
                m_EventCursor = eventCount - 1;
                m_Flags &= ~kCursorMask;
                WalkEvents(forward, owner, false, wrapped, start, T - len);
            }
        }
        else if (events)
            WalkEvents(forward, owner, false, candidate, start, m_Time - (double(candidate) - start));
        break;
    case 4:
    {
        if (!(len > 0.0f))
        {
            wrapped = start;
            break;
        }
        const float t = float(m_Time);
        wrapped = start + len - std::fabs((t - start) - 2.0f * len * std::floor((t - start) / (2.0f * len)) - len);
        if (!events)
            break;
        const double oldK = FloorCycle((m_Time - delta - start) / len);
        const double newK = FloorCycle((m_Time - start) / len);
        const bool newEven = std::fmod(std::fabs(newK), 2.0) == 0.0;
        // The direction through the clip in the new cycle: even cycles follow the playing
        // direction, odd ones run against it.
        const bool pass = newEven ? forward : !forward;
        if (oldK == newK)
            WalkEvents(pass, owner, false, wrapped, start, m_Time - (double(wrapped) - start));
        else if (!pass)
        {
            const double T = m_Speed >= 0.0f ? m_Time - (double(stop) - wrapped) : m_Time + (double(stop) - wrapped);
            if (WalkEvents(true, owner, m_Speed < 0.0f, stop, stop, T))
            {
                const AnimationEventList& list = m_Clip->GetEvents();
                // An event exactly on the turning point has fired in the walk towards it, so the
                // walk back starts one further in. With a single event that gives -1, which ends
                // the walk at once.
                m_EventCursor = (!list.empty() && list[list.size() - 1].time == stop) ? eventCount - 2 : eventCount - 1;
                m_Flags &= ~kCursorMask;
                WalkEvents(false, owner, m_Speed >= 0.0f, wrapped, start, T);
            }
        }
        else
        {
            const double T = m_Speed >= 0.0f ? m_Time - (double(wrapped) - start) : m_Time + (double(wrapped) - start);
            if (WalkEvents(false, owner, m_Speed >= 0.0f, start, start, T))
            {
                const AnimationEventList& list = m_Clip->GetEvents();
                // The same rule at the start edge: an event lying on it is skipped on the way up.
                m_EventCursor = (!list.empty() && list[0].time == start) ? 1 : 0;
                m_Flags &= ~kCursorMask;
                WalkEvents(true, owner, m_Speed < 0.0f, wrapped, stop, T);
            }
        }
        break;
    }
    default:
        LogErrorF("%s", "Unknown wrapMode");
        break;
    }
    // A handler that moved the wrapped time wins; its value must not be overwritten by the one
    // worked out before the events fired.
    if (m_WrappedTime == before)
        m_WrappedTime = wrapped;
    return UpdateFade(dt);
}

// Fires events from the cursor up to and including target. True means the walk ran its course;
// false means a handler dropped the clip or moved the cursor, and the caller must not walk a
// second stretch.
bool AnimationState::WalkEvents(bool forward, Animation& owner, bool reversed, float target, float base,
                                double timeBase)
{
    if (m_Clip == nullptr)
        return true;
    AnimationEventList& events = m_Clip->GetEvents();
    const int count = int(events.size());
    if ((m_Flags & kCursorMask) == kCursorSeek)
    {
        // Forward takes the first event at or after the wrapped time, backward the last at or
        // before it.
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count; ++i)
                if (events[i].time >= m_WrappedTime)
                {
                    found = i;
                    break;
                }
        }
        else
            for (int i = count - 1; i >= 0; --i)
                if (events[i].time <= m_WrappedTime)
                {
                    found = i;
                    break;
                }
        if (found >= 0)
        {
            m_EventCursor = found;
            m_Flags &= ~kCursorMask;
        }
        else
            m_Flags = uint16_t((m_Flags & ~kCursorMask) | kCursorNone);
    }
    if (m_EventCursor < 0)
        return true;
    const int startSign = Sign(m_EffectiveSpeed);
    // The list size is read anew each time because a handler may change the clip's events.
    while (m_EventCursor < int(m_Clip->GetEvents().size()))
    {
        AnimationEvent& event = m_Clip->GetEvents()[m_EventCursor];
        const float t = event.time;
        if ((forward && t > target) || (!forward && t < target))
            return true;
        const float wrappedBefore = m_WrappedTime;
        FireAnimationEvent(event, owner, this);
        // The handler may have destroyed the clip, and the event list with it.
        if (m_Clip == nullptr)
            return false;
        // A seek request here came from the handler. If the direction is unchanged or the time was
        // moved, it chose a new position and the walk ends.
        if ((m_Flags & kCursorMask) == kCursorSeek)
        {
            if (Sign(m_EffectiveSpeed) == startSign || m_WrappedTime != wrappedBefore)
                return false;
            // The handler reversed the direction: go on from the event's time.
            m_Time = reversed ? -(double(t) - base) + timeBase : (double(t) - base) + timeBase;
            m_WrappedTime = t;
            // At speed 0 both bits park the cursor on this event until SetSpeed gets a nonzero
            // speed. Otherwise the cursor turns back to the neighbour on the side the walk came
            // from.
            if (m_EffectiveSpeed == 0.0f)
                m_Flags |= kCursorMask;
            else
            {
                m_EventCursor += forward ? -1 : 1;
                m_Flags &= ~kCursorMask;
            }
            return false;
        }
        m_EventCursor += forward ? 1 : -1;
        if (m_EventCursor < 0)
            return true;
    }
    return true;
}
