// The automatic input's battle context over two real teams: slot picks and
// queue checks on scripted ability slots, the leaders' distance and the
// room behind, the move presses by facing, and the random ranges.
#include <gtest/gtest.h>

#include <deque>
#include <utility>

#include "game/scene/HitRecord.h"
#include "game/scene/autoinput/AiBattleContext.h"
#include "game/scene/autoinput/AutoInputRandom.h"
#include "engine-api/Random.h"
#include "game/simulation/collision/CollisionShapes.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace
{
using namespace zz::game;

// Scripted rolls, used up from the front. They are globals because FakeRange is registered as a
// plain function and cannot carry state of its own.
std::deque<int32_t> g_Rolls;
std::vector<std::pair<int32_t, int32_t>> g_RangeCalls;
// Records the bounds and returns the next scripted roll, or min when none is left. A roll is not
// checked against the bounds, so a test must script values that fit the range it expects.
int32_t FakeRange(int32_t min, int32_t max)
{
    g_RangeCalls.emplace_back(min, max);
    if (g_Rolls.empty())
        return min;
    int32_t r = g_Rolls.front();
    g_Rolls.pop_front();
    return r;
}

struct RayCall
{
    FixedVector3 origin, direction;
    int32_t maxRaw = 0, mask = 0;
};
std::vector<RayCall> g_Rays;
bool g_RayHits = false;
FixedVector3 g_HitPoint;
// Logs the arguments of the call and touches the hit record only when a hit is scripted, so a miss
// leaves it as the caller passed it in.
bool FakeRay(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDistance, int32_t mask)
{
    g_Rays.push_back({o, d, maxDistance.raw, mask});
    if (g_RayHits)
        hit.point = g_HitPoint;
    return g_RayHits;
}

// An ability holder whose answers are plain fields. Queueing still goes through the inherited
// CanQueue, so a test steers it with the allowed flags and the queued slot instead of replacing
// the rule.
class ScriptedSlots : public TeamAbilitySlots
{
public:
    AbilityValue GetValue(int32_t i) const override { return values[i]; }
    int32_t GetQueuedSlot() const override { return queued; }
    int32_t GetActiveSlot() const override { return active; }
    // There are four values but just three flags, so the slot must be 0 to 2; index 3 would read
    // past the array.
    bool CheckSlot(int32_t slot) const override { return allowed[slot]; }
    bool QueueSlot(int32_t slot) override
    {
        if (!CanQueue(slot))
            return false;
        queued = slot;
        return true;
    }
    AbilityValue values[4];
    bool allowed[3] = {true, true, true};
    // -1 stands for no slot, here and in active.
    int32_t queued = -1;
    int32_t active = -1;
};

// Builds a filled value, as opposed to a default one, which counts as empty. The ready argument
// goes into amount, which the charged pick looks at.
AbilityValue Ability(int32_t kind, int32_t ready = 0)
{
    AbilityValue v;
    v.unitId = 0;
    v.kind = kind;
    v.amount = ready;
    return v;
}

// Accepts each press and notes the player index with the entry, so the order of presses can be
// compared as one list.
class RecordingButtons : public AutoInputButtons
{
public:
    bool Press(Team& team, int32_t entry) override
    {
        presses.emplace_back(team.GetPlayerIndex(), entry);
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> presses;
};

// Puts a scripted ability holder on both teams and replaces dice, ray and buttons with recording
// functions. A test sets up slots, rolls or hits, calls the context for team 0 against team 1, and
// then reads what was recorded.
class AiBattleContextTest : public teams_test::TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        // A roll travels from rangeInt to the engine's Random::Range, and from there through this
        // registered call to FakeRange. Both hooks are needed for the scripted rolls to arrive.
        script::AddInternalCall("ZazavEngine.Random::RandomRangeInt(System.Int32,System.Int32)", &FakeRange);
        AutoInputRandom::rangeInt = [](int32_t a, int32_t b) { return ZazavEngine::Random::Range(a, b); };
        // The recording globals outlive a fixture, so leftovers of an earlier test are dropped
        // here.
        g_Rolls.clear();
        g_RangeCalls.clear();
        g_Rays.clear();
        g_RayHits = false;
        AiBattleContext::SetRaycaster(&FakeRay);
        for (int32_t side = 0; side < 2; ++side)
        {
            auto s = std::make_unique<ScriptedSlots>();
            // The team takes over ownership below. The raw pointer is kept for scripting and is
            // valid only as long as the team holds on to this object.
            slots[side] = s.get();
            T(side).skillSlots = std::move(s);
        }
        AutoInputButtons::Install(&buttons);
    }
    void TearDown() override
    {
        // The hooks are static while the buttons belong to the fixture, so they must be unhooked
        // before the fixture is destroyed.
        AutoInputButtons::Install(nullptr);
        AiBattleContext::SetRaycaster(nullptr);
        AutoInputRandom::rangeInt = nullptr;
        TeamWorld::TearDown();
    }
    AiBattleContext Context() { return AiBattleContext(T(0), T(1)); }

    ScriptedSlots* slots[2] = {};
    RecordingButtons buttons;
};

TEST_F(AiBattleContextTest, PickUsableSlotSkipsEmptyKind5AndRefusedSlots)
{
    AiBattleContext ctx = Context();
    // Three distinct values that the picks here would not produce together, so any write to the
    // intent by a failed pick shows.
    AiIntent intent{7, 9, 4};
    // Every slot empty or of kind 5: no pick and the intent untouched.
    slots[0]->values[1] = Ability(5);
    EXPECT_FALSE(ctx.PickUsableSlot(intent));
    EXPECT_EQ(intent.kind, 7);
    EXPECT_EQ(intent.slot, 9);
    EXPECT_EQ(intent.state, 4);
    // Without candidates the pick gives up before it rolls, so no random number is used up.
    EXPECT_TRUE(g_RangeCalls.empty());

    // One candidate is always picked, whatever the roll range.
    slots[0]->values[2] = Ability(3);
    ASSERT_TRUE(ctx.PickUsableSlot(intent));
    EXPECT_EQ(intent.slot, 2);
    EXPECT_EQ(intent.kind, 3);
    // The upper bound is the number of candidates and is exclusive, so with one candidate the roll
    // can only be 0.
    EXPECT_EQ(g_RangeCalls.back(), std::make_pair(0, 1));

    // Two candidates in slot order; the roll picks among them. A slot the
    // holder refuses is no candidate, nor is any while one is queued.
    slots[0]->values[0] = Ability(2);
    // The roll is an index into the candidates, not a slot number: the candidates are slots 0 and
    // 2, so roll 1 picks slot 2.
    g_Rolls = {1};
    ASSERT_TRUE(ctx.PickUsableSlot(intent));
    EXPECT_EQ(intent.slot, 2);
    EXPECT_EQ(g_RangeCalls.back(), std::make_pair(0, 2));
    // Slot 0 is now the only candidate, and with the rolls used up FakeRange returns the minimum,
    // 0.
    slots[0]->allowed[2] = false;
    ASSERT_TRUE(ctx.PickUsableSlot(intent));
    EXPECT_EQ(intent.slot, 0);
    slots[0]->queued = 1;
    EXPECT_FALSE(ctx.PickUsableSlot(intent));
}

TEST_F(AiBattleContextTest, ChargedPickNeedsReadinessButNoQueueCheck)
{
    AiBattleContext ctx = Context();
    slots[0]->queued = 0; // a queued slot does not stop the charged pick
    // Slot 0 has readiness 0 and slot 2 is of kind 5, so slot 1 is left. Once its readiness drops
    // to 0 as well, nothing can be picked.
    slots[0]->values[0] = Ability(1, 0);
    slots[0]->values[1] = Ability(1, 2);
    slots[0]->values[2] = Ability(5, 3);
    AiIntent intent;
    ASSERT_TRUE(ctx.PickUsableChargedSlot(intent));
    EXPECT_EQ(intent.slot, 1);
    slots[0]->values[1] = Ability(1, 0);
    EXPECT_FALSE(ctx.PickUsableChargedSlot(intent));
}

TEST_F(AiBattleContextTest, PickRandomSlotRefusesAnEmptyValueAndNoCandidates)
{
    AiBattleContext ctx = Context();
    AiIntent intent{1, 1, 1};
    EXPECT_FALSE(ctx.PickRandomSlot({}, intent));
    // Slot 2 is named as a candidate, but its value is empty, so the pick fails and the intent
    // keeps slot 1.
    EXPECT_FALSE(ctx.PickRandomSlot({2}, intent));
    EXPECT_EQ(intent.slot, 1);
    intent.SetQueued(4, 2);
    EXPECT_EQ(intent.state, AiIntent::kQueued);
    intent.SetChosen(4, 2);
    EXPECT_EQ(intent.state, AiIntent::kChosen);
}

TEST_F(AiBattleContextTest, SlotQueriesOnBothTeams)
{
    AiBattleContext ctx = Context();
    EXPECT_EQ(ctx.GetOwnPlayerIndex(), 0);
    EXPECT_EQ(ctx.GetEnemyPlayerIndex(), 1);
    // 6 is the answer when the enemy has no queued slot.
    EXPECT_EQ(ctx.GetEnemyQueuedKind(), 6);
    slots[1]->values[2] = Ability(4);
    slots[1]->queued = 2;
    EXPECT_EQ(ctx.GetEnemyQueuedKind(), 4);
    slots[1]->queued = 3; // the fourth value is never a queued slot
    EXPECT_EQ(ctx.GetEnemyQueuedKind(), 6);

    EXPECT_FALSE(ctx.HasQueuedSlot());
    EXPECT_FALSE(ctx.HasActiveSlot());
    slots[0]->active = 2;
    EXPECT_TRUE(ctx.HasActiveSlot());
    EXPECT_TRUE(ctx.IsActiveSlot(2));
    // Slot 1 has an empty value and slot 2 is active, yet queueing succeeds: neither stands in its
    // way. The queued slot does, so slot 0 is refused afterwards.
    EXPECT_TRUE(ctx.QueueSlot(1));
    EXPECT_TRUE(ctx.HasQueuedSlot());
    EXPECT_TRUE(ctx.IsQueuedSlot(1));
    EXPECT_FALSE(ctx.QueueSlot(0));
    EXPECT_FALSE(ctx.CanQueueSlot(0));

    EXPECT_FALSE(ctx.HasFourth());
    EXPECT_FALSE(ctx.IsFourthKind5());
    slots[0]->values[3] = Ability(5);
    EXPECT_TRUE(ctx.HasFourth());
    EXPECT_TRUE(ctx.IsFourthKind5());
    EXPECT_FALSE(ctx.IsFourthOfKind(2));
    // The fourth value is of kind 5 but lies outside this search, which covers the first three
    // slots. With slots 1 and 2 both matching, the lower index is returned.
    EXPECT_EQ(ctx.FindKind5Slot(), -1);
    slots[0]->values[1] = Ability(5);
    slots[0]->values[2] = Ability(5);
    EXPECT_EQ(ctx.FindKind5Slot(), 1);
}

TEST_F(AiBattleContextTest, TeamsWithoutAbilitySlotsAnswerAsEmpty)
{
    // This destroys the scripted holders, so the fixture's slots pointers must not be used in the
    // rest of the test.
    T(0).skillSlots.reset();
    T(1).skillSlots.reset();
    AiBattleContext ctx = Context();
    AiIntent intent{1, 1, 1};
    EXPECT_FALSE(ctx.PickUsableSlot(intent));
    EXPECT_FALSE(ctx.QueueSlot(0));
    EXPECT_FALSE(ctx.HasFourth());
    EXPECT_EQ(ctx.GetEnemyQueuedKind(), 6);
    EXPECT_EQ(ctx.FindKind5Slot(), -1);
}

TEST_F(AiBattleContextTest, DistancesAreFixedPointRaws)
{
    Unit* a = T(0).GetPrimaryUnit();
    Unit* b = T(1).GetPrimaryUnit();
    a->MoveTo(FixedVector3::FromRaw(100, 0, 0));
    // The offsets are 300 in x and 400 in y, so the distance is sqrt(300² + 400²) = 500 raw, which
    // is 5 units.
    b->MoveTo(FixedVector3::FromRaw(400, 400, 0));
    a->SetFacingRight(true);
    AiBattleContext ctx = Context();
    EXPECT_EQ(ctx.GetLeaderDistance(), 500);

    // Nothing behind: 0, not the ray's reach.
    EXPECT_EQ(ctx.GetRoomBehind(), 0);
    ASSERT_EQ(g_Rays.size(), 1u);
    EXPECT_EQ(g_Rays[0].mask, 8193);
    EXPECT_EQ(g_Rays[0].maxRaw, 99900);
    // Raw -100 is a direction of length 1 along negative x.
    EXPECT_EQ(g_Rays[0].direction.x.raw, -100); // behind a leader facing right
    EXPECT_EQ(g_Rays[0].origin.x.raw, 100);

    g_RayHits = true;
    g_HitPoint = FixedVector3::FromRaw(-250, 0, 0);
    // The room is the distance from the leader to the hit point: 100 - (-250) = 350. After the
    // turn, behind means positive x, and 175 - 100 gives 75.
    EXPECT_EQ(ctx.GetRoomBehind(), 350);
    a->SetFacingRight(false);
    g_HitPoint = FixedVector3::FromRaw(175, 0, 0);
    EXPECT_EQ(ctx.GetRoomBehind(), 75);
    EXPECT_EQ(g_Rays.back().direction.x.raw, 100);
}

TEST_F(AiBattleContextTest, MovePressesFollowTheLeadersFacing)
{
    AiBattleContext ctx = Context();
    Unit* a = T(0).GetPrimaryUnit();
    a->SetFacingRight(true);
    EXPECT_TRUE(ctx.PressForward());
    EXPECT_TRUE(ctx.PressBackward());
    a->SetFacingRight(false);
    EXPECT_TRUE(ctx.PressForward());
    EXPECT_TRUE(ctx.PressBackward());
    using P = std::pair<int32_t, int32_t>;
    // The entries belong to a fixed direction, not to forward or backward: 3 is forward when
    // facing right and backward when facing left, and 5 is the reverse.
    EXPECT_EQ(buttons.presses, (std::vector<P>{{0, 3}, {0, 5}, {0, 5}, {0, 3}}));
    AutoInputButtons::Install(nullptr);
    EXPECT_FALSE(ctx.PressForward());
}

TEST_F(AiBattleContextTest, FixedRangeDrawsRawsFromMinUpToMax)
{
    FixedRange r;
    r.Set(100, 300);
    // A roll becomes the raw value unchanged, so 299 is 2.99 units. It is also the highest
    // possible draw, since the bounds are passed on as they are and the upper one is exclusive.
    g_Rolls = {299, 100};
    EXPECT_EQ(r.Pick().raw, 299);
    EXPECT_EQ(r.Pick().raw, 100);
    EXPECT_EQ(g_RangeCalls, (std::vector<std::pair<int32_t, int32_t>>{{100, 300}, {100, 300}}));
}

// The automatic input's own generator: the engine's range contracts, and a
// seed that repeats its sequence.
TEST(AutoInputRandomTest, RangesKeepTheEngineContractAndASeedRepeatsItsSequence)
{
    // Seeds the generator, checks the bounds of the draws and returns the integer ones for
    // comparison. The float draws are checked but not returned, though they advance the same
    // sequence in each run.
    auto draw = [](int32_t seed)
    {
        AutoInputRandom::Seed(seed);
        std::vector<int32_t> out;
        for (int i = 0; i < 64; ++i)
        {
            // The first bound is included and the second is not, even when they are reversed:
            // Range(0, 3) gives 0 to 2, while Range(3, 0) gives 1 to 3.
            const int32_t up = AutoInputRandom::Range(0, 3), down = AutoInputRandom::Range(3, 0);
            // The span of these bounds is 2^32 - 1, too large for an int32, so the range has to be
            // worked out in a wider or unsigned type.
            const int32_t wide = AutoInputRandom::Range(INT32_MIN, INT32_MAX);
            const float f = AutoInputRandom::Range(0.0f, 1.0f), g = AutoInputRandom::Range(1.0f, 0.0f);
            EXPECT_TRUE(up >= 0 && up < 3) << up;
            EXPECT_TRUE(down > 0 && down <= 3) << down;
            EXPECT_LT(wide, INT32_MAX);
            EXPECT_TRUE(f >= 0.0f && f < 1.0f) << f;
            EXPECT_TRUE(g > 0.0f && g <= 1.0f) << g;
            out.insert(out.end(), {up, down, wide});
        }
        // Equal bounds leave an empty range; the bound itself is returned.
        EXPECT_EQ(AutoInputRandom::Range(5, 5), 5);
        EXPECT_EQ(AutoInputRandom::Range(2.5f, 2.5f), 2.5f);
        return out;
    };
    const std::vector<int32_t> first = draw(9);
    EXPECT_EQ(draw(9), first);
    EXPECT_NE(draw(10), first);
    // Every value of a small range comes up.
    AutoInputRandom::Seed(1);
    // Seeding with a constant makes the 60 draws the same in each run, so this check cannot fail
    // by chance now and then.
    bool seen[3] = {};
    for (int i = 0; i < 60; ++i)
        seen[AutoInputRandom::Range(0, 3)] = true;
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

} // namespace
