/*
 * Drives the units from the engine's frame callback, running the due fixed ticks before one
 * interpolation.
 */
#include "game/simulation/units/PreviewTickLoop.h"

#include "engine-api/TimeScreen.h"
#include "game/flow/GameTime.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{

PreviewTickLoop* PreviewTickLoop::get_Instance()
{
    // A destroyed component counts as none.
    return s_Instance != nullptr && s_Instance->GetNativePtr() != nullptr ? s_Instance : nullptr;
}

float PreviewTickLoop::GetFrameTime()
{
    return ZazavEngine::Time::get_deltaTime();
}

void PreviewTickLoop::Update()
{
    FixedTicker& ticker = GameTime::GetFixedTicker();
    // A frame may consume no tick or several; the clock advances after the units, so they tick on
    // the time before it.
    while (ticker.TryConsumeTick())
    {
        UnitRegistry::get_Instance()->Tick();
        GameTime::GetSimTime().Advance();
    }
    UnitRegistry::get_Instance()->Interpolate(ticker.GetAlpha(), GetFrameTime());
}

} // namespace zz::game
