// The diagnostics the game's image routes: the snapshot check's mismatch
// counts reach the crash reporter as custom keys; a launch configuration
// that does not read says why in the game log.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/data/LaunchConfig.h"
#include "game/simulation/CrashReporting.h"
#include "game/simulation/kernel/FrameState.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

class KeyRecorder final : public ICrashReporter
{
public:
    void SetCustomKey(const std::string& key, const std::string& value) override { keys[key] = value; }
    void LogNonFatal(const std::string&, const std::string&) override {}
    std::map<std::string, std::string> keys;
};

class ImageDiagnosticsTest : public game_test::GameTestWorld
{
};

TEST_F(ImageDiagnosticsTest, TheSnapshotChecksMismatchCountsAreCrashReportKeys)
{
    KeyRecorder recorder;
    ICrashReporter* previous = CrashReporting::Set(&recorder);
    FrameStateBlock::CompareAll();
    CrashReporting::Set(previous);
    ASSERT_EQ(recorder.keys.size(), 2u);
    EXPECT_EQ(recorder.keys["FrameStateMismatchA"], std::to_string(FrameStateBlock::MismatchA()));
    EXPECT_EQ(recorder.keys["FrameStateMismatchB"], std::to_string(FrameStateBlock::MismatchB()));
}

TEST_F(ImageDiagnosticsTest, AnUnreadableLaunchConfigurationIsLoggedAsAnError)
{
    for (const char16_t* text : {u"{", u"not json", u""})
    {
        game_test::Log().clear();
        EXPECT_FALSE(LaunchConfig::LoadFromText(text));
        ASSERT_EQ(game_test::CountLog(0), 1);
        EXPECT_EQ(game_test::Log()[0].text.rfind("LaunchConfig: ", 0), 0u) << game_test::Log()[0].text;
    }
    LaunchConfig::Reset();
}

} // namespace
