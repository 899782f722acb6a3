/*
 * Each getter passes its field and a short label through Record, which logs the label and then
 * returns a copy. A test sets the fields, runs the code that builds the summary and compares calls
 * with the expected order.
 */
#pragma once
// A session manager for the summary: fixed answers, and the order in which
// they were asked.
#include <string>
#include <vector>

#include "game/data/small/SmallRecords.h"

namespace zz::game::testing {

class RecordingSessionSummarySource final : public ISessionSummarySource {
public:
    int32_t level = 12;
    Text name = u"Mira";
    int32_t rank = 3;
    int32_t effectiveAmount = 450;
    Text region = u"north";
    // Mutable because the getters that log into it are const.
    mutable std::vector<std::string> calls;

    int32_t GetPlayerLevel() const override { return Record("level", level); }
    Text GetPlayerName() const override { return Record("name", name); }
    int32_t GetPlayerRank() const override { return Record("rank", rank); }
    int32_t GetEffectiveAmount() const override { return Record("amount", effectiveAmount); }
    Text GetRegionName() const override { return Record("region", region); }

private:
    template <class T>
    T Record(const char* what, const T& value) const {
        calls.emplace_back(what);
        return value;
    }
};

} // namespace zz::game::testing
