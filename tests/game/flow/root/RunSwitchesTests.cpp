// The run's switches: the seed's text, the start file's document read back
// with the game's JSON reader, a start file that cannot be written, and a
// fixed seed that makes the engine's generator repeat its draws.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine-api/Random.h"
#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/root/RunSwitches.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// A seed is a 32-bit pattern, as the headless battle's -seed takes it:
// 4294967295 and -1 are one seed.
TEST(RunSwitchesSeed, OnlyA32BitDecimalIsASeed)
{
    struct Case
    {
        const char* text;
        std::optional<int32_t> seed;
    } cases[] = {
        {"42", 42},          {"-7", -7},         {"0", 0},       {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN}, {"4294967295", -1}, {"007", 7},
        {"4294967296", {}},  {"-2147483649", {}}, {"", {}},       {"-", {}},                  {"12a", {}},
        {" 5", {}},          {"+5", {}},          {"99999999999", {}}, {"abc", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RunSwitches::ParseSeed(c.text), c.seed) << "'" << c.text << "'";
        // The program's check refuses exactly what is no seed; unset or empty is none asked for.
        EXPECT_EQ(RunSwitches::SeedVariableError(c.text).empty(), c.seed.has_value() || *c.text == 0) << c.text;
    }
    EXPECT_EQ(RunSwitches::SeedVariableError(nullptr), "");
    EXPECT_EQ(RunSwitches::SeedVariableError("abc"),
              "ZZ_RUN_SEED: \"abc\" is not a 32-bit integer (-2147483648 to 4294967295): the battle would not replay");
}

class RunSwitchesWorld : public game_test::GameTestWorld
{
protected:
    void TearDown() override
    {
        BattleStateHash::recordPath.clear();
        RunSwitches::seedHook = nullptr;
        GameTestWorld::TearDown();
    }
};

TEST_F(RunSwitchesWorld, ABadSeedWarnsAndFixesNothing)
{
    const RunSwitches s = RunSwitches::Read("seven", nullptr, "");
    EXPECT_FALSE(s.seed.has_value());
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, std::string(RunSwitches::kBadSeedWarning) + "seven");
    EXPECT_TRUE(s.startFile.empty());
    // No switches: the generators and the hash file stay as they are.
    int hooked = 0;
    RunSwitches::seedHook = [&](uint32_t) { ++hooked; };
    s.Apply();
    EXPECT_EQ(hooked, 0);
    EXPECT_TRUE(BattleStateHash::recordPath.empty());
}

TEST_F(RunSwitchesWorld, AFixedSeedRepeatsTheEnginesDrawsAndReachesTheHook)
{
    const RunSwitches s = RunSwitches::Read("1234", "/tmp/hashes.txt", nullptr);
    std::vector<uint32_t> hooked;
    RunSwitches::seedHook = [&](uint32_t seed) { hooked.push_back(seed); };
    auto draws = [&]
    {
        s.Apply();
        std::vector<int32_t> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(ZazavEngine::Random::Range(0, 1000000));
        return out;
    };
    const std::vector<int32_t> first = draws();
    ZazavEngine::Random::Range(0, 10); // drawn in between: the seed starts over
    EXPECT_EQ(draws(), first);
    EXPECT_EQ(hooked, (std::vector<uint32_t>{1234u, 1234u}));
    EXPECT_EQ(BattleStateHash::recordPath, "/tmp/hashes.txt");
    const RunSwitches other = RunSwitches::Read("1235", nullptr, nullptr);
    other.Apply();
    std::vector<int32_t> next;
    for (int i = 0; i < 8; ++i)
        next.push_back(ZazavEngine::Random::Range(0, 1000000));
    EXPECT_NE(next, first);
}

TEST_F(RunSwitchesWorld, TheStartFileHoldsTheSeedTheEntryAndTheStartData)
{
    JsonObjectRef startData = JsonText::Deserialize(
        FromUtf8(R"({"currentEntry":0,"entries":[{"ids":[0,3,5]}],"playerName":"R\u00e9n \"x\"","progress":{"step":20}})"))
                                  .AsObject();
    const std::string path = "/tmp/zz-start-file-" + std::to_string(getpid()) + ".json";
    RunSwitches s = RunSwitches::Read("-9", nullptr, path.c_str());
    ASSERT_TRUE(s.WriteStartFile({0, 3, 5}, startData));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    const JsonObjectRef read = JsonText::Deserialize(FromUtf8(text.str())).AsObject();
    ASSERT_TRUE(read);
    EXPECT_EQ(JsonDict::GetInt(read, u"seed", 0), -9);
    const JsonArrayRef& entry = JsonDict::GetList(read, u"entry");
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->Count(), 3u);
    EXPECT_EQ(JsonDict::GetIntAt(entry.get(), 2), 5);
    // The start data comes back whole: the login's answer replays from it.
    EXPECT_EQ(JsonText::Serialize(JsonValue(JsonDict::GetDict(read, u"startData"))),
              JsonText::Serialize(JsonValue(startData)));
    // No seed: no "seed" key, the rest the same.
    EXPECT_EQ(RunSwitches::StartFileText(std::nullopt, {1, 2, 3}, nullptr), "{\"entry\":[1,2,3],\"startData\":null}\n");
}

// A start file always names the seed its battle ran with: without one
// given, the run draws one and fixes it, so the file replays.
TEST_F(RunSwitchesWorld, AStartFileWithoutAGivenSeedRecordsTheOneDrawn)
{
    const std::string path = "/tmp/zz-start-file-drawn-" + std::to_string(getpid()) + ".json";
    for (const char* seedText : {static_cast<const char*>(nullptr), "", "abc"})
    {
        const RunSwitches s = RunSwitches::Read(seedText, nullptr, path.c_str());
        ASSERT_TRUE(s.seed.has_value()) << (seedText ? seedText : "(none)");
        std::vector<uint32_t> hooked;
        RunSwitches::seedHook = [&](uint32_t seed) { hooked.push_back(seed); };
        s.Apply();
        EXPECT_EQ(hooked, std::vector<uint32_t>{static_cast<uint32_t>(*s.seed)});
        ASSERT_TRUE(s.WriteStartFile({0, 3, 5}, JsonObject::Make()));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        const JsonObjectRef read = JsonText::Deserialize(FromUtf8(text.str())).AsObject();
        ASSERT_TRUE(read);
        const JsonValue* seed = read->Find(u"seed");
        ASSERT_NE(seed, nullptr) << text.str();
        EXPECT_EQ(JsonDict::GetInt(read, u"seed", 0), *s.seed);
    }
    std::remove(path.c_str());
    // No start file: no seed is made up.
    EXPECT_FALSE(RunSwitches::Read(nullptr, nullptr, nullptr).seed.has_value());
    EXPECT_FALSE(RunSwitches::Read(nullptr, "/tmp/h.txt", "").seed.has_value());
}

TEST_F(RunSwitchesWorld, AStartFileThatCannotBeWrittenWarnsOnce)
{
    RunSwitches s = RunSwitches::Read(nullptr, nullptr, "/nonexistent-folder/start.json");
    EXPECT_FALSE(s.WriteStartFile({0, 1, 2}, JsonObject::Make()));
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, std::string(RunSwitches::kStartFileWarning) + "/nonexistent-folder/start.json");
    // None named: nothing to write, nothing said.
    EXPECT_TRUE(RunSwitches().WriteStartFile({0, 1, 2}, nullptr));
    EXPECT_EQ(game_test::CountLog(2), 1);
}
} // namespace
