/*
 * Implements the client's frame-stepped values. The real-time delta rounds elapsed time to
 * milliseconds and carries the remainder, the button state shifts pending bits into current and
 * previous, and the randomised defaults are drawn on construction. Only the delta behaviour is
 * registered with the image.
 */
#include "game/data/client/ClientValues.h"

#include <algorithm>
#include <cmath>

#include "engine-api/Random.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

float RealtimeDeltaBehaviour::RealTime()
{
    return clock != nullptr ? clock() : ZazavEngine::Time::get_realtimeSinceStartup();
}

void RealtimeDeltaBehaviour::ResetClock()
{
    // With Started set, the next StepAt measures from the LastTime taken here and skips its
    // first-call branch. Carry keeps its value.
    Started = true;
    Delta = 0.0f;
    LastTime = RealTime();
}

float RealtimeDeltaBehaviour::Step() { return StepAt(RealTime()); }

float RealtimeDeltaBehaviour::StepAt(float realTime)
{
    Now = realTime;
    if (!Started)
    {
        Started = true;
        LastTime = realTime;
        Delta = 0.0f;
        return 0.0f;
    }
    // Time going back (a clock reset) adds nothing.
    Carry += std::max(0.0f, realTime - LastTime);
    // Whole milliseconds, ties to even (the default rounding mode).
    const float d = std::nearbyint(Carry * 1000.0f) * 0.001f;
    Delta = d;
    // Carry may go negative: 0.0167 s rounds to 0.017 and leaves -0.0003 for the next step. The
    // uncapped d is subtracted, so after 2.5 s Delta is 1 and the other 1.5 s do not come back.
    Carry -= d;
    // The excess over a second is dropped: a long pause is not replayed.
    if (d > 1.0f)
        Delta = 1.0f;
    LastTime = Now;
    return Delta;
}

void VirtualButtonState::Reset()
{
    Axis = {0.0f, 0.0f};
    Current = 0;
    Pending = 0;
    Previous = 0;
    if (InputReset != nullptr)
        InputReset();
}

void VirtualButtonState::Step()
{
    // Previous has to take Current before Current is overwritten, or PressedBits and ReleasedBits
    // would see no change.
    Previous = Current;
    Current = Pending;
    Axis = {0.0f, 0.0f};
    if ((Current & kRight) != 0)
        Axis.x = 1.0f;
    else if ((Current & kLeft) != 0)
        Axis.x = -1.0f;
    if ((Current & kUp) != 0)
        Axis.y = 1.0f;
    else if ((Current & kDown) != 0)
        Axis.y = -1.0f;
}

namespace
{
int32_t DrawInclusive(int32_t min, int32_t max)
{
    if (RandomisedDefaults::range != nullptr)
        return RandomisedDefaults::range(min, max + 1);
    return ZazavEngine::Random::Range(min, max + 1);
}
} // namespace

RandomisedDefaults::RandomisedDefaults()
{
    // Span is drawn first because it is the upper bound of Pick; a Span of 8 asks for a Pick from
    // 0 to 8.
    Span = DrawInclusive(8, 10);
    Pick = DrawInclusive(0, Span);
}

void RegisterClientValueClasses(script::ImageBuilder& image)
{
    using R = RealtimeDeltaBehaviour;
    image.Class<R>("", "RealtimeDeltaBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(R, get_Now))
        .Method(ZZ_MEMBER(R, get_Delta))
        .Method(ZZ_MEMBER(R, ResetClock))
        .Method(ZZ_MEMBER(R, Step));
}

} // namespace zz::game
