// The timed input executor: sequences land at their exact ticks, one queued
// entry per frame, the turning tap, the target-loss checks and the range
// classes.
#include "tests/game/combat/autoinput/AutoInputTestWorld.h"

#include <map>

namespace
{
using namespace autoinput_test;

class ExecutorTest : public AutoInputWorld
{
protected:
    AutoInputExecutor& X() { return controller->GetExecutor(); }
    // Runs one frame per tick from the current tick through last and
    // records the first ticks at which each bit of mask was set and cleared.
    std::map<int32_t, std::pair<int32_t, int32_t>> PlayUntil(int32_t last, int32_t mask)
    {
        std::map<int32_t, std::pair<int32_t, int32_t>> seen;
        int32_t before = controller->word;
        for (; world.tick <= last; ++world.tick)
        {
            X().Run();
            int32_t now = controller->word;
            for (int32_t bit = 1; bit <= mask; bit <<= 1)
            {
                if ((mask & bit) == 0)
                    continue;
                if ((now & bit) && !(before & bit) && seen[bit].first == 0)
                    seen[bit].first = world.tick;
                if (!(now & bit) && (before & bit) && seen[bit].second == 0)
                    seen[bit].second = world.tick;
            }
            before = now;
        }
        return seen;
    }
};

TEST_F(ExecutorTest, SequencesLandAtTheirTicksWhenRunEveryFrame)
{
    world.tick = 100;
    ASSERT_EQ(controller->GetDashDelay(), 20);
    EXPECT_TRUE(X().ChordAttack());
    EXPECT_EQ(controller->moveLockFrames, 20);
    EXPECT_EQ(controller->actionLockFrames, 20);
    auto seen = PlayUntil(160, 96);
    EXPECT_EQ(seen[64], std::make_pair(122, 142));
    EXPECT_EQ(seen[32], std::make_pair(128, 148));
    EXPECT_TRUE(X().Run()); // nothing left: finished

    struct Case
    {
        const char* name;
        bool (*start)(AutoInputExecutor&);
        int32_t mask, pressed, released;
    };
    const Case cases[] = {
        {"HoldLong", [](AutoInputExecutor& x) { return x.HoldLong(); }, 16, 2, 50},
        {"HoldShort", [](AutoInputExecutor& x) { return x.HoldShort(); }, 16, 2, 30},
        {"TapAttack B", [](AutoInputExecutor& x) { x.TapAttack(true); return true; }, 32, 22, 28},
        {"TapAttack A", [](AutoInputExecutor& x) { x.TapAttack(false); return true; }, 64, 22, 28},
        {"UseSkillSlot 2", [](AutoInputExecutor& x) { return x.UseSkillSlot(2); }, 1024, 22, 28},
    };
    for (const Case& c : cases)
    {
        world.tick = 1000;
        EXPECT_TRUE(c.start(X())) << c.name;
        auto s = PlayUntil(1060, c.mask);
        EXPECT_EQ(s[c.mask], std::make_pair(1000 + c.pressed, 1000 + c.released)) << c.name;
    }
}

TEST_F(ExecutorTest, EntriesDueInOneTickTakeOneFrameEach)
{
    world.tick = 5;
    X().Schedule(32, 5, true);
    X().Schedule(64, 5, true);
    X().Schedule(32, 5, false);
    EXPECT_FALSE(X().Run());
    EXPECT_EQ(controller->word, 32);
    EXPECT_FALSE(X().Run());
    EXPECT_EQ(controller->word, 96);
    EXPECT_FALSE(X().Run());
    EXPECT_EQ(controller->word, 64);
    EXPECT_TRUE(X().Run()); // done: Stop clears the word
    EXPECT_EQ(controller->word, 0);
}

TEST_F(ExecutorTest, SkillSlotsOutsideZeroToThreeScheduleNothing)
{
    for (int32_t slot : {4, -1})
    {
        EXPECT_TRUE(X().UseSkillSlot(slot));
        EXPECT_FALSE(X().IsBusy()) << slot;
        EXPECT_EQ(X().GetMode(), 0);
    }
    EXPECT_TRUE(X().UseSkillSlot(3));
    EXPECT_EQ(X().GetQueueLength(), 2u);
    EXPECT_TRUE(X().IsModeTwo());
}

TEST_F(ExecutorTest, TurningTapTowardATargetBehind)
{
    Place(own, 0, 0, true);
    Place(foe, -200, 0);
    X().SetChaseLimit(1e6f);
    X().SetTarget(foe, true);
    controller->word = 4; // already holding left
    X().TurnToTarget();
    EXPECT_EQ(X().GetStepIndex(), -1);

    controller->word = 0;
    world.tick = 10;
    X().TurnToTarget();
    EXPECT_EQ(X().GetStepIndex(), 0);
    auto seen = PlayUntil(30, 4);
    EXPECT_EQ(seen[4], std::make_pair(12, 18));

    // In battle kind 1 the clearing form turns even while holding, clearing the directions first.
    world.battleKind = 1;
    X().ClearSequences();
    controller->word = 4 | 1 | 32;
    X().TurnToTargetClearing();
    EXPECT_EQ(controller->word, 32);
    EXPECT_EQ(X().GetStepIndex(), 0);
}

TEST_F(ExecutorTest, TargetIsLostWhenInactiveFinishedOrBeyondTheChaseLimit)
{
    EXPECT_FALSE(X().CheckTargetLost()); // no target
    Place(foe, 300, 400);
    // Chase limit 0 outside kind 1: any distance drops the target.
    X().SetTarget(foe, true);
    EXPECT_TRUE(X().CheckTargetLost());
    EXPECT_EQ(X().GetTargetObject(), nullptr);
    EXPECT_EQ(X().GetTargetUnit(), nullptr);
    // Squared ground distance 25 against limits on either side.
    X().SetChaseLimit(25.5f);
    X().SetTarget(foe, true);
    EXPECT_FALSE(X().CheckTargetLost());
    X().SetChaseLimit(24.5f);
    EXPECT_TRUE(X().CheckTargetLost());
    // Battle kind 1 never drops for distance.
    world.battleKind = 1;
    X().SetTarget(foe, false);
    EXPECT_FALSE(X().CheckTargetLost());
    // An inactive object is lost there too.
    game_test::FakeUnitScene::active[foe->get_gameObject()] = false;
    EXPECT_TRUE(X().CheckTargetLost());
}

TEST_F(ExecutorTest, RangeClasses)
{
    Place(own, 0, 0, true);
    struct Case
    {
        Float3 d;
        float extra;
        int32_t expected;
    };
    const Case cases[] = {
        {F(4.4f, 0), 0, -1},   {F(1.0f, 0.6f), 0, 3}, {F(1.0f, 0.4f), 0, 0},
        {F(0, 1.3f), 0, -1},   {F(0, 1.3f), 0.2f, 3}, {F(-2.6f, 0.6f), 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X().RangeClass(c.d, c.extra), c.expected) << c.d.x << "," << c.d.z;
}

TEST_F(ExecutorTest, BackOffSteersAwayInsideTheRange)
{
    Place(own, 0, 0, true);
    EXPECT_TRUE(X().BackOffFrom(F(4.4f, 0), 0)); // out of range: done
    controller->word = 8 | 64;
    EXPECT_FALSE(X().BackOffFrom(F(1.0f, 0.3f), 0));
    EXPECT_EQ(controller->word, 64 | 1 | 4); // point ahead and up: left and up
    EXPECT_FALSE(X().BackOffFrom(F(0.0f, -0.3f), 0));
    EXPECT_EQ(controller->word, 64 | 2 | 4); // equal x, facing right: left
}

TEST_F(ExecutorTest, StopAndResetClearWhatTheySay)
{
    X().SetTarget(foe, true);
    X().UseSkillSlot(0);
    controller->word = 7;
    X().Stop();
    EXPECT_EQ(controller->word, 0);
    EXPECT_FALSE(X().IsBusy());
    EXPECT_EQ(X().GetTargetObject(), foe); // Stop keeps the target
    X().Reset();
    EXPECT_EQ(X().GetTargetObject(), nullptr);
    // A new target stops what runs for the old one.
    X().SetTarget(own, false);
    X().PressForTicks(32);
    X().SetTarget(foe, false);
    EXPECT_FALSE(X().IsBusy());
}

} // namespace
