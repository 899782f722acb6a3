#pragma once
// The match road's neighbours recorded: crash keys, analytics, session
// errors and a fixed user id; the random range answers from a queue (the
// low end when empty).
#include <deque>
#include <string>
#include <vector>

#include "game/flow/match/MatchContext.h"

namespace game_test
{
class RecordingMatchServices : public zz::game::MatchRoadServices
{
public:
    void SetCrashKey(const std::string& key, const std::string& value) override { crashKeys.push_back(key + "=" + value); }
    void Analytics(const std::string& name, const std::string& value) override { analytics.push_back(name + " " + value); }
    int32_t GuideLineupId(int32_t) override { return lineupId; }
    std::string Localize(const std::string& key) override { return "L:" + key; }
    int32_t RandomRange(int32_t min, int32_t max) override
    {
        ranges.push_back({min, max});
        if (randoms.empty())
            return min;
        int32_t v = randoms.front();
        randoms.pop_front();
        return v;
    }
    void HandleSessionError(bool a, bool b, const std::string& message) override
    {
        sessionErrors.push_back(std::string(a ? "1" : "0") + (b ? "1" : "0") + " " + message);
    }
    bool UnlimitedRounds() override { return unlimited; }
    std::string CurrentUserId() override { return userId; }

    std::vector<std::string> crashKeys;
    std::vector<std::string> analytics;
    std::vector<std::string> sessionErrors;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::deque<int32_t> randoms;
    int32_t lineupId = -1;
    bool unlimited = false;
    std::string userId = "me";
};
} // namespace game_test
