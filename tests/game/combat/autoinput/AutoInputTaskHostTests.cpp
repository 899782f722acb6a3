// The tree's view of the controller: per-frame tasks finish on their
// answer or when the controller is not active, the waiting tasks wait, and
// the word reaches the team's input holder each frame.
#include "tests/game/combat/autoinput/AutoInputTestWorld.h"

#include "game/combat/autoinput/AutoInputTaskHost.h"

namespace
{
using namespace autoinput_test;

class TaskHostTest : public AutoInputWorld
{
protected:
    void SetUp() override
    {
        AutoInputWorld::SetUp();
        host = game_test::FakeUnitScene::Add<AutoInputTaskHost>(game_test::FakeUnitScene::NewObject("Tree"));
        host->SetController(controller.get());
        host->SetFinish([this](bool ok) { finished.push_back(ok); });
    }
    AutoInputTaskHost* host = nullptr;
    std::vector<bool> finished;
};

TEST_F(TaskHostTest, AtLevelZeroEveryPerFrameTaskSucceedsInItsFirstFrame)
{
    battleServices.level = 0;
    controller->PreUpdate();
    ASSERT_FALSE(controller->IsActive());
    using Task = script::Object* (AutoInputTaskHost::*)();
    const Task tasks[] = {&AutoInputTaskHost::FollowTarget, &AutoInputTaskHost::Approach,
                          &AutoInputTaskHost::WalkToMarker, &AutoInputTaskHost::WalkRoute,
                          &AutoInputTaskHost::Run,          &AutoInputTaskHost::RunSteps,
                          &AutoInputTaskHost::ChordAttack,  &AutoInputTaskHost::TapAttackA,
                          &AutoInputTaskHost::TapAttackB,   &AutoInputTaskHost::HoldLong,
                          &AutoInputTaskHost::HoldShort,    &AutoInputTaskHost::UseSkillSlot};
    for (Task t : tasks)
        (host->*t)();
    host->Tick(0.0f); // entry frame: nothing runs yet
    host->Tick(0.0f);
    EXPECT_EQ(finished, std::vector<bool>(std::size(tasks), true));
}

TEST_F(TaskHostTest, WaitingTasksWaitForTheirAnswer)
{
    world.fighting = false;
    controller->word = 12;
    host->WaitActive(); // clears the word on entry
    EXPECT_EQ(controller->word, 0);
    for (int i = 0; i < 3; ++i)
        host->Tick(0.0f);
    EXPECT_TRUE(finished.empty());
    world.fighting = true;
    host->Tick(0.0f);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(controller->IsActive());

    // An active controller keeps a route task running until it is done.
    finished.clear();
    Place(own, 0, 0);
    host->WalkToMarker(); // no marker: done at once
    host->WalkRoute();    // no waypoint ahead: runs right, done
    host->Tick(0.0f);
    host->Tick(0.0f);
    EXPECT_EQ(finished, (std::vector<bool>{true, true}));
    EXPECT_EQ(controller->word, 8);
}

TEST_F(TaskHostTest, ApproachResetsTheWaypointMarksOnEntry)
{
    LevelObject o;
    o.waypoint = true;
    o.point = F(5.0f, 0.0f);
    world.objects = {o};
    controller->GetLevelMap().Scan();
    controller->GetLevelMap().MarkWaypointUsed(o.point);
    host->WalkRoute();
    EXPECT_TRUE(controller->GetLevelMap().GetWaypoints()[0].used);
    host->Approach();
    EXPECT_FALSE(controller->GetLevelMap().GetWaypoints()[0].used);
}

TEST_F(TaskHostTest, TheWordReachesTheTeamsInputHolderEachFrame)
{
    const int32_t player = own->GetTeam()->GetPlayerIndex();
    PlayerInputList::Get(player).Clear();
    controller->word = 8 | 32;
    host->Tick(0.0f);
    EXPECT_EQ(PlayerInputList::Get(player).Bits(), 40u);
    PlayerInputList::Get(player).Clear();
    controller->SetEnabled(false);
    controller->word = 8;
    host->Tick(0.0f);
    EXPECT_EQ(PlayerInputList::Get(player).Bits(), 0u); // a disabled controller drives nothing
}

} // namespace
