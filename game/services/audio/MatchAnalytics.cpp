/*
 * Routes match events to the analytics layer through one function-local static, so the pointer
 * MatchContext receives stays valid after installation.
 */
#include "game/services/audio/MatchAnalytics.h"

#include "game/services/audio/Analytics.h"

namespace zz::game
{
void AnalyticsMatchRoad::Analytics(const std::string& name, const std::string& text)
{
    zz::game::Analytics::GetTracker(8)->TrackTexts(name, text);
}

void InstallMatchAnalytics()
{
    static AnalyticsMatchRoad road;
    MatchContext::SetServices(&road);
}

} // namespace zz::game
