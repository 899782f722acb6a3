// The player's model: construction, the profile parse field by field, the
// character list (bad ids skipped), counters and the bonus preferences.
#include <gtest/gtest.h>

#include "engine-api/PlayerPrefs.h"
#include "game/data/json/JsonText.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/session/SessionManager.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/MatchRoadFixture.h"

namespace
{
using namespace zz::game;

// Gives the primary and the secondary context fixed, distinct ids, 11 and 22. The tests reach them
// through bonus markers: a marker equal to 11 counts towards the effective amount, one equal to 22
// is only stored, and another value such as 33 matches neither.
class ContextIds : public SessionManagerServices
{
public:
    int64_t PrimaryContextId() override { return 11; }
    int64_t SecondaryContextId() override { return 22; }
};

class SessionManagerTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        game_test::MatchRoadTables::Install();
        // The services are passed as the address of a fixture member, so TearDown sets them back
        // to null before the fixture and its ids are destroyed.
        SessionManager::SetServices(&ids);
    }
    void TearDown() override
    {
        SessionManager::SetServices(nullptr);
        game_test::MatchRoadTables::Reset();
        FlowWorld::TearDown();
    }
    // Hands back an owning reference. The tests pass .get() of the temporary, which lives until
    // the end of the full expression, so the raw pointer is good for that one call only.
    static JsonObjectRef Json(std::u16string_view text) { return JsonParser::Parse(text).AsObject(); }
    static int Warnings(const std::string& text)
    {
        int n = 0;
        // Counts the log entries of type 2 that contain the text; the condition adds 1 or 0, so a
        // repeated warning counts each time.
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }
    ContextIds ids;
};

TEST_F(SessionManagerTest, AFreshModelHasItsDefaultsAndTheSingletonIsRebuiltAfterReset)
{
    SessionManager* m = GetSessionManager();
    EXPECT_EQ(m->GetLevel(), 1);
    EXPECT_EQ(m->GetTargetGoal(), 1);
    EXPECT_EQ(m->GetCurrentEntryIndex(), 0);
    EXPECT_EQ(m->GetSelection().ids, (std::array<int32_t, 3>{-1, -1, -1}));
    ASSERT_NE(m->GetBattleRewards(), nullptr);
    const BattleRewardSummary& r = *m->GetBattleRewards();
    EXPECT_EQ((std::array<int32_t, 4>{r.currencyGained, r.progressGained, r.slotIndex, r.outcome}),
              (std::array<int32_t, 4>{0, 0, -1, 0}));
    // Characters are indexed by their id, so with 256 of them 255 is the last valid index and 256
    // throws.
    ASSERT_EQ(m->GetCharacterCount(), 256);
    EXPECT_EQ(m->GetCharacter(255).GetCharacterId(), 255);
    EXPECT_THROW(m->GetCharacter(256), IndexOutOfRangeError);
    EXPECT_TRUE(m->GetBattleSetUpFlag());
    EXPECT_EQ(m->GetEntry(0), nullptr);
    EXPECT_EQ(GetSessionManager(), m);
    SessionManager::ResetInstance();
    EXPECT_NE(SessionManager::InstanceIfExists(), m);
}

TEST_F(SessionManagerTest, TheProfileParseFillsTheModelAndKeepsWhatTheAnswerLacks)
{
    // Another player's model, as a profile screen builds it.
    SessionManager m(Json(uR"({"playerId":"p-1","playerName":"Ann","currentEntry":1,
        "profile":{"valueA":3,"valueB":9,"level":4,"baseAmount":100,"walletFirstA":10,"walletSecondA":20,
                   "bonus":{"primary":{"marker":11,"amount":5}}},
        "characters":{"0":{"count":2,"pieces":3},"5":{"count":1}},
        "entries":[{"ids":[0,3,5]},{"kind":1,"ids":[5,3,0],"counterA":1,"counterB":2}],
        "progress":{"step":13}})")
                         .get());
    EXPECT_EQ(m.GetPlayerId(), "p-1");
    EXPECT_EQ(m.GetPlayerName(), "Ann");
    // No second id: the player id stands in.
    EXPECT_EQ(m.GetAltId(), "p-1");
    EXPECT_EQ(m.GetLevel(), 4);
    EXPECT_EQ(m.GetValueA(), 3);
    EXPECT_EQ(m.GetValueB(), 9);
    // The base amount 100 plus the bonus of 5, which counts because its marker 11 is the primary
    // context id.
    EXPECT_EQ(m.GetEffectiveAmount(), 105);
    EXPECT_EQ(m.GetWallet().GetFirstBalance(), 10);
    EXPECT_EQ(m.GetWallet().GetSecondBalance(), 20);
    // The answer's "count" becomes the level and its "pieces" the count, so character 0 ends with
    // level 2 and count 3.
    EXPECT_EQ(m.GetCharacter(0).GetLevel(), 2);
    EXPECT_EQ(m.GetCharacter(0).get_Count(), 3);
    EXPECT_EQ(m.GetCharacter(5).GetLevel(), 1);
    EXPECT_EQ(m.CountOwnedCharacters(), 2);
    ASSERT_EQ(m.GetEntries().size(), 2u);
    // currentEntry 1 picks the second entry, and the selection takes over its ids in the same
    // order, 5, 3, 0.
    EXPECT_EQ(m.GetCurrentEntry()->get_First(), 5);
    EXPECT_TRUE(m.GetCurrentEntry()->Contains(3));
    EXPECT_EQ(m.GetSelection().ids, (std::array<int32_t, 3>{5, 3, 0}));
    EXPECT_EQ(m.GetProgressStep(), 13);
    EXPECT_TRUE(m.IsPastStep12());
    EXPECT_FALSE(m.IsAtMaxRank());
    // Another player's model has no battle rewards.
    EXPECT_EQ(m.GetBattleRewards(), nullptr);

    // A partial answer changes only what it names.
    m.ParseProfile(Json(uR"({"altId":"second","profile":{"level":6}})").get());
    EXPECT_EQ(m.GetPlayerId(), "p-1");
    EXPECT_EQ(m.GetAltId(), "second");
    EXPECT_EQ(m.GetLevel(), 6);
    // The new answer does have a profile dictionary, only without valueA or the wallet, so values
    // are kept field by field and not per dictionary.
    EXPECT_EQ(m.GetValueA(), 3);
    EXPECT_EQ(m.GetWallet().GetFirstBalance(), 10);
    EXPECT_EQ(m.GetProgressStep(), 13);
    m.SetProgressStep(game_test::MatchRoadTables::kLastStep);
    EXPECT_TRUE(m.IsAtMaxRank());
}

TEST_F(SessionManagerTest, CharacterIdsOutsideTheArrayOrWithoutARowAreSkippedWithAWarning)
{
    SessionManager m;
    EXPECT_TRUE(m.ParseCharacterList(Json(uR"({"256":{"count":4},"-1":{"count":4},"x":{"count":1},
        "9":{"count":2},"3":{"count":7}})")
                                         .get()));
    // The good id 3 is applied although bad ones stand beside it: a skipped id does not end the
    // parse, which still returns true.
    EXPECT_EQ(m.GetCharacter(3).GetLevel(), 7);
    EXPECT_EQ(m.GetCharacter(9).GetLevel(), 0);
    // The three are 256, one past the last index, -1, below the first, and "x", which is not a
    // number.
    EXPECT_EQ(Warnings(SessionManager::kBadCharacterIdWarning), 3);
    // Id 9 lies inside the array but has no table row. It gets its own message with the id at the
    // end, and its level stays 0.
    EXPECT_EQ(Warnings(SessionManager::kMissingCharacterWarning + std::string("9")), 1);
    EXPECT_FALSE(m.ParseCharacterList(Json(u"{}").get()));
}

TEST_F(SessionManagerTest, CountersKeepTheirValuesOnAnEmptyDictionaryAndNeverReadIndexZero)
{
    SessionManager m;
    EXPECT_FALSE(m.ParseCounters(Json(u"{}").get()));
    ASSERT_TRUE(m.GetIndexedCounters().has_value());
    size_t length = m.GetIndexedCounters()->size();
    ASSERT_GE(length, 1u);
    // A null dictionary throws, while an empty one just returns false.
    EXPECT_THROW(m.ParseCounters(nullptr), NullReferenceError);
    // The size is read from the model, so the test does not depend on the table's length; an index
    // equal to it is the first one outside.
    EXPECT_THROW(m.GetArrayValue(static_cast<int32_t>(length)), IndexOutOfRangeError);
    EXPECT_TRUE(m.ParseCounters(Json(uR"({"0":5})").get()));
    // The dictionary was not empty, so the parse returned true, yet the 5 under key 0 is not taken
    // over.
    EXPECT_EQ(m.GetArrayValue(0), 0);
}

TEST_F(SessionManagerTest, BonusPreferencesFollowTheContextIds)
{
    SessionManager m;
    m.SetPlayerId("p-2");
    int32_t v = 0;
    EXPECT_FALSE(m.TryGetBonusPref(11, v));
    // v started at 0, so the -1 shows that a failed lookup writes its out value too.
    EXPECT_EQ(v, -1);
    struct Case
    {
        int64_t marker;
        int32_t expectPrimary;
        int32_t expectSecondary; // -1: not written
        int32_t effective;
    };
    // Marker on the primary id, on the secondary id, on neither.
    for (const Case& c : {Case{11, 6, -1, 106}, Case{22, 0, 6, 100}, Case{33, 0, -1, 100}})
    {
        SCOPED_TRACE(c.marker);
        // Without this the secondary value 6 stored by the marker 22 case would still be found in
        // the marker 33 case, which expects none.
        ZazavEngine::PlayerPrefs::DeleteAll();
        // Base 100 and bonus 6: marker 11 gives 106, while marker 22 stores the 6 under the
        // secondary id and leaves the effective amount at 100.
        m.SetAmounts(100, c.marker, 6, 0, 0);
        EXPECT_TRUE(m.TryGetBonusPref(11, v));
        EXPECT_EQ(v, c.expectPrimary);
        // The primary value is written in all three cases, as 0 when the marker is not its own;
        // the secondary one is written only for marker 22.
        EXPECT_EQ(m.TryGetBonusPref(22, v), c.expectSecondary != -1);
        EXPECT_EQ(v, c.expectSecondary);
        EXPECT_EQ(m.GetEffectiveAmount(), c.effective);
    }
}

} // namespace
