#pragma once
// The match flow's analytics events (the match's start, the battle's end
// and result, the connection's result code) into the analytics layer:
// each event name with its text is tracker 8's two-text event. Every other
// service of the match road keeps its default.
#include <string>

#include "game/flow/match/MatchContext.h"

namespace zz::game
{
class AnalyticsMatchRoad : public MatchRoadServices
{
public:
    void Analytics(const std::string& name, const std::string& text) override;
};

// Makes it the match road's services (the game's start-up, once).
void InstallMatchAnalytics();

} // namespace zz::game
