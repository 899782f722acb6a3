/*
 * Puts itself in place as the global crash reporter on construction and restores the earlier one
 * on destruction, keeping keys and messages as text in between.
 */
#pragma once
// A crash reporter that records its calls, installed for a test's lifetime.
#include <string>
#include <vector>

#include "game/simulation/CrashReporting.h"

namespace game_test
{

class RecordingCrashReporter : public zz::game::ICrashReporter
{
public:
    RecordingCrashReporter() { previous_ = zz::game::CrashReporting::Set(this); }
    // Nested reporters must be destroyed in reverse order, or a dead one is installed again.
    ~RecordingCrashReporter() override { zz::game::CrashReporting::Set(previous_); }
    void SetCustomKey(const std::string& key, const std::string& value) override { keys.push_back(key + "=" + value); }
    void LogNonFatal(const std::string& message, const std::string&) override { records.push_back(message); }

    std::vector<std::string> keys;
    std::vector<std::string> records;

private:
    zz::game::ICrashReporter* previous_ = nullptr;
};

} // namespace game_test
