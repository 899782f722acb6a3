// The computer team brain on a real team of three: when a slot thinks, how
// the default gate and its shift move, the streak weights, the kinds, the
// member slots set-up builds, the raw state block, and the controller's
// seeding that keeps the generator off its zero seed.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "game/network/encoding/GameBinary.h"
#include "game/scene/HitRecord.h"
#include "game/simulation/brain/BrainInputController.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace
{
using namespace zz::game;

std::vector<std::string>& Warnings()
{
    // A function-local static, so the captureless warning hook can reach it; SetUp empties it for
    // each test.
    static std::vector<std::string> w;
    return w;
}

class TeamBrainTest : public teams_test::TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        // Units get their simulation ids while the object table registers. The brain's actions
        // name their units by those ids, so this comes before any brain is set up.
        WhileRegistering([this] {
            for (int32_t side = 0; side < 2; ++side)
                for (Unit* u : T(side).GetUnits())
                    u->Register();
        });
        Warnings().clear();
        BrainWorld& w = BrainWorld::Get();
        w.abilityWeights = [](Unit&, std::array<int32_t, 4>& weights) {
            // The first pair weighs slot 0's two choices (60, 40) and the second pair slot 1's
            // (100, 0). Slot 2 does not take its weights from here.
            weights = {60, 40, 100, 0};
            return true;
        };
        w.defaultRate = [](Unit&) { return 40; };
        w.warning = [](const std::string& m) { Warnings().push_back(m); };
    }
    void TearDown() override
    {
        // The hooks are global and some tests add their own, so they are dropped before the team
        // world goes away.
        BrainWorld::Reset();
        TeamWorld::TearDown();
    }
    // A controller whose three member slots can act.
    std::unique_ptr<BrainInputController> Controller(const std::string& kind, int32_t intervalRaw = 150)
    {
        auto c = BrainInputController::ForKind(T(1), kind, intervalRaw);
        for (int32_t i = 0; i < 3; ++i)
        {
            AbilityValue v;
            v.Init(0, i);
            c->SetMemberAction(i, v);
        }
        // A fixed seed makes the random choices the same on every run.
        c->Seed(7);
        c->Start();
        return c;
    }
};

// Always decides the way it is told.
class ModeBrain : public TeamBrain
{
public:
    // Raw interval 0 lets every active tick decide, so one Tick gives one decision.
    ModeBrain(int32_t mode) : TeamBrain(0), mode(mode) {}
    int32_t GetMode(int32_t) const override { return mode; }
    int32_t mode;
};

TEST_F(TeamBrainTest, ASlotActsOnTheTickAfterItsIntervalOfActiveTicks)
{
    auto c = Controller(TeamBrain::kActiveKind);
    // The raw value 150 becomes 90 ticks, three fifths of it.
    ASSERT_EQ(c->GetBrain().GetInterval(), 90);
    // Only slot 1 may act; its choices weigh (100, 0).
    c->SetMemberAction(0, AbilityValue::Initial());
    c->SetMemberAction(2, AbilityValue::Initial());
    for (int32_t t = 0; t < 90; ++t)
        c->Tick();
    // Ninety ticks only fill the counter; the decision falls on the 91st.
    EXPECT_EQ(c->GetActionCount(), 0);
    c->Tick();
    ASSERT_EQ(c->GetActionCount(), 1);
    // Slot 1 always picks choice 0 with weights (100, 0), and its two choices have kinds 2 and 3.
    EXPECT_EQ(c->GetLastAction(1).GetKind(), 2);
    EXPECT_EQ(c->GetLastAction(1).GetUnitId(), T(1).GetUnits()[0]->get_SimId());

    // A tick without an amount restarts the count.
    for (int32_t t = 0; t < 50; ++t)
        c->Tick();
    AbilityValue idle = c->GetMemberActions()[1];
    // Fifty ticks are already counted. One tick at amount 0 throws them away, so a full 90 must
    // pass again before the slot acts on the 91st.
    idle.amount = 0;
    c->SetMemberAction(1, idle);
    c->Tick();
    EXPECT_EQ(c->GetBrain().GetState().counters.Get(1), 0);
    idle.amount = 1;
    c->SetMemberAction(1, idle);
    for (int32_t t = 0; t < 90; ++t)
        c->Tick();
    EXPECT_EQ(c->GetActionCount(), 1);
    c->Tick();
    EXPECT_EQ(c->GetActionCount(), 2);

    c->Stop();
    for (int32_t t = 0; t < 200; ++t)
        c->Tick();
    EXPECT_EQ(c->GetActionCount(), 2) << "a stopped brain does not think";
}

TEST_F(TeamBrainTest, TheDefaultRateGatesChanceChoicesAndEveryRollOccurs)
{
    // Interval 0: every active tick decides. Each tick starts at shift 0;
    // the roll is read off a copy of the generator.
    std::set<int32_t> rolls;
    auto c = BrainInputController::ForKind(T(1), TeamBrain::kBaseKind, 0);
    AbilityValue v;
    v.Init(0, 0);
    c->SetMemberAction(0, v);
    c->Seed(0); // the battle seed may be 0; the brain's never is
    c->Start();
    ASSERT_EQ(c->GetBrain().GetDefaultRate(), 40);
    for (int32_t t = 0; t < 3000; ++t)
    {
        // Without this the previous decision's shift would move the gate; at 0 the default rate is
        // the plain 40.
        c->GetBrain().GetState().shift = 0;
        // Rolling on a copy shows the coming roll without advancing the brain's own generator.
        SimRandom copy = c->GetBrain().GetState().random;
        // The upper bound is excluded, so rolls run from 1 to 100.
        const int32_t r = static_cast<int32_t>(copy.Range(1, 101));
        rolls.insert(r);
        const int32_t before = c->GetActionCount();
        c->Tick();
        ASSERT_EQ(c->GetActionCount(), before + 1) << t;
        const bool defaulted = c->GetLastAction(0).GetKind() == TeamBrain::kDefaultKind;
        // Rolls 1 to 40 give the default and 41 to 100 a weighted choice, which makes the rate an
        // exact percentage.
        ASSERT_EQ(defaulted, r <= 40) << "roll " << r;
        ASSERT_EQ(c->GetBrain().GetState().shift, defaulted ? 1 : -1);
    }
    // Together with the lowest and highest checks below, this shows that each value from 1 to 100
    // came up and nothing else.
    EXPECT_EQ(rolls.size(), 100u);
    EXPECT_EQ(*rolls.begin(), 1);
    EXPECT_EQ(*rolls.rbegin(), 100);

    // The zero seed the brain starts with reaches far fewer rolls.
    SimRandom zero(0);
    std::set<int64_t> zeroRolls;
    for (int32_t i = 0; i < 3000; ++i)
        zeroRolls.insert(zero.Range(1, 101));
    EXPECT_LT(zeroRolls.size(), 100u);
    for (int32_t seed : {0, -1, 12345})
        for (int32_t player = 0; player < 2; ++player)
            EXPECT_NE(BrainInputController::SeedFor(seed, player), 0);
    // This seed and 0x9E3779B9 add up to 0 in wrapping 32-bit arithmetic; for player 0 the result
    // is 1 instead of the forbidden 0.
    EXPECT_EQ(BrainInputController::SeedFor(static_cast<int32_t>(0u - 0x9E3779B9u), 0), 1);
    // The same battle seed gives the two players different generators, so their brains do not
    // mirror each other.
    EXPECT_NE(BrainInputController::SeedFor(5, 0), BrainInputController::SeedFor(5, 1));
}

TEST_F(TeamBrainTest, DefaultsRaiseTheShiftAndAChanceChoiceTurnsItNegative)
{
    auto brain = std::make_unique<ModeBrain>(TeamBrain::kModeDefault);
    // The controller takes ownership on the next line; this raw pointer stays valid for as long as
    // c lives.
    ModeBrain* b = brain.get();
    BrainInputController c(T(1), std::move(brain));
    AbilityValue v;
    v.Init(0, 0);
    c.SetMemberAction(0, v);
    c.Start();
    for (int32_t t = 0; t < 3; ++t)
        c.Tick();
    EXPECT_EQ(c.GetActionCount(), 3);
    EXPECT_EQ(c.GetLastAction(0).GetKind(), TeamBrain::kDefaultKind);
    EXPECT_EQ(b->GetState().shift, 3);
    // A positive shift halves the rate once per step: 40, 20, 10, 5. Repeated defaults thus make
    // the next default less likely.
    EXPECT_EQ(b->ApplyShift(40), 5);

    b->UpdateStreak(0, 1, true);
    // A chance choice does not count down from 3 but jumps straight to -1.
    EXPECT_EQ(b->GetState().shift, -1);
    // A negative shift doubles the rate instead: 40 becomes 80.
    EXPECT_EQ(b->ApplyShift(40), 80);
    b->UpdateStreak(0, 0, true);
    // Another doubling would give 160, more than a percentage can hold.
    EXPECT_EQ(b->ApplyShift(40), 100) << "capped at 100";
    b->UpdateStreak(0, -1, false);
    // A default after chance choices restarts the shift at 1, and choice -1 also clears the slot's
    // streak.
    EXPECT_EQ(b->GetState().shift, 1);
    EXPECT_EQ(b->GetState().streaks.Get(0), 0);
}

TEST_F(TeamBrainTest, StreaksShiftWeightTowardsTheOtherChoice)
{
    TeamBrain b(0);
    b.BaseWeights(0) = {60, 40};
    struct Case
    {
        int32_t streak;
        int32_t w0, w1;
    } cases[] = {{0, 60, 40}, {1, 30, 70}, {2, 15, 85}, {-1, 80, 20}, {-2, 90, 10}, {33, 30, 70}};
    for (const Case& c : cases)
    {
        // Each case starts from the base weights, so halvings do not pile up from one case to the
        // next.
        b.GetState().streaks.Set(0, c.streak);
        b.UpdateWeights(0);
        EXPECT_EQ(b.GetCurrentWeights(0)[0], c.w0) << c.streak;
        EXPECT_EQ(b.GetCurrentWeights(0)[1], c.w1) << c.streak;
    }
    struct Step
    {
        int32_t before, choice, after;
    } steps[] = {{-3, 0, 1}, {2, 0, 3}, {0, 1, -1}, {-2, 1, -3}, {4, 1, -1}, {5, 7, 5}};
    // The same choice again moves the streak one further from zero; the other choice restarts it
    // at 1 or -1, so 4 becomes -1 and not 3. An index that is neither choice, such as 7, leaves it
    // alone.
    for (const Step& s : steps)
    {
        b.GetState().streaks.Set(1, s.before);
        b.UpdateStreak(1, s.choice, false);
        EXPECT_EQ(b.GetState().streaks.Get(1), s.after) << s.before << " " << s.choice;
    }
}

TEST_F(TeamBrainTest, KindsByName)
{
    // Interval 0 rules out waiting as the reason for no action; the kind itself never acts.
    auto passive = Controller(TeamBrain::kPassiveKind, 0);
    for (int32_t t = 0; t < 500; ++t)
        passive->Tick();
    EXPECT_EQ(passive->GetActionCount(), 0) << "not even the default action";

    BrainInputController onlyDefault(T(1), std::make_unique<TeamBrainDefault>(0));
    AbilityValue v;
    v.Init(0, 0);
    onlyDefault.SetMemberAction(0, v);
    onlyDefault.Start();
    onlyDefault.Tick();
    ASSERT_EQ(onlyDefault.GetActionCount(), 1);
    EXPECT_EQ(onlyDefault.GetLastAction(0).GetKind(), TeamBrain::kDefaultKind);

    // Create reports an unknown name with null, while ForKind puts a built-in brain in its place.
    EXPECT_EQ(TeamBrain::Create("no such brain", 150), nullptr);
    auto unknown = BrainInputController::ForKind(T(1), "no such brain", 0);
    EXPECT_EQ(unknown->GetBrain().GetMode(0), TeamBrain::kModeChance);
    // The interval passed in was 0, yet the replacement brain keeps its own 90 ticks.
    EXPECT_EQ(unknown->GetBrain().GetInterval(), 90) << "the built-in brain";
    for (const char* kind : {TeamBrain::kProgressKind, TeamBrain::kActiveKind, TeamBrain::kActiveBKind})
    {
        auto b = TeamBrain::Create(kind, 150);
        ASSERT_NE(b, nullptr) << kind;
        EXPECT_EQ(b->GetMode(2), TeamBrain::kModeAlways) << kind;
    }
}

TEST_F(TeamBrainTest, ProgressGatesTheChoicesByTheStagesThresholds)
{
    // Static, like progress below, because the hooks are captureless lambdas and can't hold
    // references to locals.
    static BrainConfiguration config{"stage", {10, 20, 30}, -1};
    static int32_t progress = 0;
    BrainWorld& w = BrainWorld::Get();
    w.configuration = []() -> const BrainConfiguration* { return &config; };
    w.currentProgress = [](int32_t& id) {
        id = progress;
        return true;
    };
    // Progress ids serve as their own order, so the cases can be compared directly with the
    // thresholds 10, 20 and 30.
    w.progressOrder = [](int32_t id) { return id; };
    TeamBrainProgress b(0);
    b.SetUp(T(1));
    for (int32_t i = 0; i < 3; ++i)
        b.UpdateWeights(i);
    // Slot 1 weighs (100, 0): a weighted pick there is 0; slot 2 (50, 50).
    struct Case
    {
        int32_t progress;
        int32_t slot0, slot1;
        bool slot2None;
    } cases[] = {{5, -1, -1, true}, {10, 0, -1, true}, {15, 0, -1, true}, {20, 0, 1, true},
                 {25, 0, 0, true},  {30, 0, 0, false}, {40, 0, 0, false}};
    // Each slot stays closed (-1) below its threshold, gives one fixed choice exactly on it and
    // picks by weight above it. Slot 1 shows all three: -1 at 15, then 1 at 20 although that
    // choice weighs 0, then 0 at 25.
    for (const Case& c : cases)
    {
        progress = c.progress;
        // Above its threshold slot 0 may pick either choice by its 60 to 40 weights, so the
        // table's 0 then means just "some choice"; at 10 and below the value is exact.
        if (c.slot0 >= 0 && c.progress != 10)
            EXPECT_GE(b.PickChoice(0), 0) << c.progress;
        else
            EXPECT_EQ(b.PickChoice(0), c.slot0) << c.progress;
        EXPECT_EQ(b.PickChoice(1), c.slot1) << c.progress;
        EXPECT_EQ(b.PickChoice(2) == -1, c.slot2None) << c.progress;
    }
    progress = 30;
    // At its own threshold slot 2 also gives a fixed choice, despite its even weights.
    EXPECT_EQ(b.PickChoice(2), 1);
}

TEST_F(TeamBrainTest, SetUpBuildsTheMemberSlotsAndTakesTwoSupports)
{
    // A fourth member is one support too many. It is left out of the slots, and the single warning
    // checked below reports it.
    T(1).AddUnit(MakeMember("U13", 0));
    TeamBrain b(150);
    b.SetUp(T(1));
    ASSERT_EQ(Warnings().size(), 1u);
    const auto& units = T(1).GetUnits();
    const auto all = b.GetAllActions();
    const int16_t main = units[0]->get_SimId();
    // Two actions for each of the three slots, then the default action last. Slot 2's pair shares
    // kind 4 and differs by unit, one support each; the main unit owns the rest.
    const int32_t kinds[7] = {0, 1, 2, 3, 4, 4, 5};
    const int16_t owners[7] = {main, main, main, main, units[1]->get_SimId(), units[2]->get_SimId(), main};
    for (int32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(all[i].GetKind(), kinds[i]) << i;
        EXPECT_EQ(all[i].GetUnitId(), owners[i]) << i;
        EXPECT_EQ(all[i].GetAmount(), 1) << i;
    }
    // The two supports weigh the same, 50 each, while slot 0 keeps the 60 and 40 of the ability
    // hook.
    EXPECT_EQ(b.BaseWeights(2)[0], 50);
    EXPECT_EQ(b.BaseWeights(0)[1], 40);
    EXPECT_EQ(b.GetDefaultRate(), 40);

    // The local player's rate comes from the stage's override.
    static BrainConfiguration config{"stage", {}, 15};
    BrainWorld::Get().configuration = []() -> const BrainConfiguration* { return &config; };
    // The override counts for the local player's team, so index 1 has to match the team set up
    // below; otherwise the hook's 40 would stand.
    BrainWorld::Get().localPlayerIndex = [] { return 1; };
    TeamBrain local(150);
    local.SetUp(T(1));
    EXPECT_EQ(local.GetDefaultRate(), 15);
}

TEST_F(TeamBrainTest, TheStateBlockRoundTripsRaw)
{
    auto c = Controller(TeamBrain::kBaseKind, 0);
    for (int32_t t = 0; t < 20; ++t)
        c->Tick();
    MemoryStream stream(64 + 8);
    // Starting at offset 8 shows that the block is written at the stream's current position. It
    // takes 64 bytes, so the end is at 72.
    stream.SetPosition(8);
    {
        GameBinaryWriter w(stream);
        c->Write(w);
    }
    EXPECT_EQ(stream.Position(), 72u);
    const BrainStateBlock saved = c->GetBrain().GetState();
    // Moves counters, streaks and generator on, so the comparison after Read can't pass just
    // because nothing changed.
    for (int32_t t = 0; t < 20; ++t)
        c->Tick();
    stream.SetPosition(8);
    GameBinaryReader r(stream);
    c->Read(r);
    // Compares every byte of the block, the generator's state included.
    EXPECT_EQ(std::memcmp(&c->GetBrain().GetState(), &saved, sizeof saved), 0);
    // Replaying from the restored block repeats the same choices.
    std::vector<int32_t> first, second;
    for (auto* out : {&first, &second})
    {
        stream.SetPosition(8);
        // Both passes start from the same restored block, so any state that steers choices but is
        // not saved would make them differ.
        c->Read(r);
        for (int32_t t = 0; t < 30; ++t)
        {
            c->Tick();
            // Packs two kinds into one number, for example 1 and 4 into 14; the kinds are single
            // digits, so pairs do not collide.
            out->push_back(c->GetLastAction(0).GetKind() * 10 + c->GetLastAction(2).GetKind());
        }
    }
    EXPECT_EQ(first, second);
}

} // namespace

namespace
{
// Table values at the int32 limits: no overflow (the sanitizer build checks),
// and the results the 64-bit products and wrapped sums give.
TEST_F(TeamBrainTest, IntervalsWeightsAndStreaksAtTheInt32Limits)
{
    struct Interval
    {
        int32_t raw, ticks;
    } intervals[] = {{150, 90}, {INT32_MAX, 1288490188}, {INT32_MIN, -1288490188}, {35791395, 21474837}, {-1, 0}};
    for (const Interval& i : intervals)
        EXPECT_EQ(TeamBrain(i.raw).GetInterval(), i.ticks) << i.raw;

    // A slot whose interval is the largest never acts, however long it thinks.
    auto c = Controller(TeamBrain::kActiveKind, INT32_MAX);
    for (int32_t t = 0; t < 200; ++t)
        c->Tick();
    EXPECT_EQ(c->GetActionCount(), 0);

    TeamBrain b(0);
    // Two weights of INT32_MAX add up to 0xFFFFFFFE, which still fits in 32 unsigned bits.
    b.BaseWeights(0) = {INT32_MAX, INT32_MAX};
    for (int32_t streak : {1, -1, INT32_MIN, INT32_MAX})
    {
        b.GetState().streaks.Set(0, streak);
        b.UpdateWeights(0); // the moved share is added back in wrapping 32-bit sums
        const auto w = b.GetCurrentWeights(0);
        // Whatever share moves, one side loses what the other gains, so the unsigned sum stays the
        // same even when a weight wraps negative.
        EXPECT_EQ(static_cast<uint32_t>(w[0]) + static_cast<uint32_t>(w[1]), 0xFFFFFFFEu) << streak;
    }
    b.GetState().streaks.Set(1, INT32_MAX);
    b.UpdateStreak(1, 0, false);
    // One more pick of choice 0 wraps the count from the largest value to the smallest, so the
    // streak's sign flips.
    EXPECT_EQ(b.GetState().streaks.Get(1), INT32_MIN);
    b.GetState().streaks.Set(1, INT32_MIN);
    b.UpdateStreak(1, 1, true);
    // The mirror case: counting down for choice 1 wraps from the smallest value to the largest.
    EXPECT_EQ(b.GetState().streaks.Get(1), INT32_MAX);
}
} // namespace
