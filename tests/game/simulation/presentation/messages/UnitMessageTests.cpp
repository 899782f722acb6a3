// The unit's table of named messages on a real actor: dispatch order with
// the spawners, the timed slots, close-ups and their release, the one-tick
// simulation pause, attachment scaling and the wrong-argument warning.
#include <gtest/gtest.h>

#include <set>

#include "engine-api/Camera.h"
#include "engine-api/Transform.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameTime.h"
#include "game/flow/kernel/StableHash.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/presentation/UnitSequences.h"
#include "tests/game/combat/actor/ActorTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace actor_test;
using Engine = game_test::FakeEffectsEngine;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;

// Answers the ids it is told to and records every id it sees.
class RecordingSpawner : public UnitEffectSpawner
{
public:
    // Notes the id before deciding, so refused ids are recorded too. Returning true claims the
    // message and ends the dispatch; false passes it on.
    bool HandleMessage(uint32_t id, DataObject*) override
    {
        seen.push_back(id);
        return answers.count(id) != 0;
    }
    std::set<uint32_t> answers;
    std::vector<uint32_t> seen;
};

// Adds the recording spawner to the actor tests' script classes, under its real parent, so that
// the fake scene can create it as a component.
void RegisterMessageTestClasses(script::ImageBuilder& image)
{
    RegisterActorTestClasses(image);
    image.Class<RecordingSpawner>("", "RecordingSpawner").Parent<UnitEffectSpawner>();
}

// Stands for the battle around the unit. Tick sequences are stored and not run, and the view
// scales are listed in the order they were reported, so tests can check both after a message.
class FakeServices : public IUnitMessageServices
{
public:
    // Succeeds for both sides, but side 1 has no unit. A caller has to handle success with a null
    // unit, which one of the tests uses by clearing the roster.
    bool GetRosterUnit(int32_t side, Unit*& unit) override
    {
        unit = side == 0 ? roster : nullptr;
        return true;
    }
    void SetViewScale(float scale) override { viewScales.push_back(scale); }
    void StartTickSequence(script::IEnumerator routine) override { routines.emplace_back(routine.Get()); }
    float GetAspect() override { return aspect; }
    Unit* roster = nullptr;
    float aspect = 1136.0f / 640.0f;
    std::vector<float> viewScales;
    std::vector<script::Rooted<script::Object>> routines;
};

// A fighter in the middle of its Jab state with two recording spawners. The timed messages need
// that running state: they schedule events on its animation player and hang their revert hooks on
// the actor.
class UnitMessageTest : public ActorWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterMessageTestClasses); }
    void SetUp() override
    {
        ActorWorld::SetUp();
        Engine::Install(&roots);
        UnitMessages::SetServices(&services);
        GameTime::GetSimTime().SetPaused(false);
        f = MakeFighter("Hero");
        set = Reference(SetScript{"Base", {"Idle", "Jab"}, {}, {}}, {Text(u"idle"), Text(u"jab")});
        ASSERT_TRUE(f.actor->SetStateSets(&set, nullptr));
        f.unit->hitReceiver = FakeUnitScene::Add<UnitHitReceiver>(f.unit->get_gameObject());
        f.unit->animationPlayer = f.player;
        f.actor->PlayClip(u"Idle");
        ASSERT_TRUE(f.actor->EnterState(f.actor->FindState(u"Jab"), 0));
        // The frame at which all messages of a test arrive, as nothing here advances the player.
        // Expected event frames are written as this plus the message's count.
        now = static_cast<AnimationPlayer*>(f.player)->GetCurrentFrame();
        spawnerA = FakeUnitScene::Add<RecordingSpawner>(f.unit->get_gameObject());
        spawnerB = FakeUnitScene::Add<RecordingSpawner>(f.unit->get_gameObject());
        f.unit->SetEffectSpawnerA(spawnerA);
        f.unit->SetEffectSpawnerB(spawnerB);
        // The unit is its own side's roster unit by default, which the close-up messages require
        // before they do anything.
        services.roster = f.unit;
    }
    void TearDown() override
    {
        // Only tests that called MakeManager have a manager to take down.
        if (manager != nullptr && SceneCameraManager::get_Instance() == manager)
            manager->OnDestroy();
        UnitMessages::SetServices(nullptr);
        GameTime::GetSimTime().SetPaused(false);
        ActorWorld::TearDown();
    }
    void MakeManager()
    {
        GameObject* go = FakeUnitScene::NewObject("Main Camera");
        FakeUnitScene::Add<ZazavEngine::Camera>(go);
        manager = FakeUnitScene::Add<SceneCameraManager>(go);
        manager->Awake();
    }
    // Registers the point with the first spawner, under the same name as the object; messages then
    // find it by that name.
    GameObject* AddAttachPoint(const std::string& name)
    {
        GameObject* point = FakeUnitScene::Child(f.unit->get_gameObject(), name);
        spawnerA->attachPoints.emplace_back(name, point);
        return point;
    }
    // Lists the frames in the order the events are held, which in these tests is the order of
    // scheduling: a later message for an earlier frame still comes second.
    std::vector<int32_t> EventFrames()
    {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < f.player->GetTimedEvents().Count(); ++i)
            frames.push_back(f.player->GetTimedEvents().ElementAt(i)->frame);
        return frames;
    }
    // Counts entries of type 2, the warnings, whose text contains the given part.
    static int Warnings(const std::string& part)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(part) != std::string::npos;
        return n;
    }

    FakeServices services;
    Fighter f;
    ActionStateSetReference set;
    int32_t now = 0;
    RecordingSpawner* spawnerA = nullptr;
    RecordingSpawner* spawnerB = nullptr;
    SceneCameraManager* manager = nullptr;
};

TEST_F(UnitMessageTest, SpawnersAnswerFirstAndUnknownIdsAreNotHandled)
{
    constexpr uint32_t groundProjected = 0x8FA18DE0u;
    spawnerA->answers = {groundProjected};
    // The first spawner claims the id, so neither the second spawner nor the table gets it.
    EXPECT_TRUE(f.unit->HandleMessage(groundProjected, nullptr));
    EXPECT_EQ(spawnerA->seen, (std::vector<uint32_t>{groundProjected}));
    EXPECT_TRUE(spawnerB->seen.empty());

    // Both spawners see a table id before the table answers it.
    EXPECT_TRUE(f.unit->HandleMessage(0x6007A429u, nullptr));
    EXPECT_EQ(spawnerB->seen, (std::vector<uint32_t>{0x6007A429u}));
    // Neither spawner answers and the table has no such id, so the caller is told that nobody
    // handled it.
    EXPECT_FALSE(f.unit->HandleMessage(0x12345678u, nullptr));

    // By name: the message hash of the name.
    EXPECT_EQ(MessageHash(u"abc"), 0xFCA7748Fu);
    spawnerA->answers = {MessageHash(u"abc")};
    // The overload taking a name hashes it and dispatches the id, so a spawner that knows just the
    // number answers.
    EXPECT_TRUE(f.unit->HandleMessage(u"abc", nullptr));

    // 36 distinct ids.
    std::set<uint32_t> ids;
    for (const auto& e : UnitMessages::Table())
        ids.insert(e.id);
    // The set folds equal ids together, so a table entry that reused an id would make this count
    // too low.
    EXPECT_EQ(ids.size(), 36u);
}

TEST_F(UnitMessageTest, AWrongOrMissingRequiredArgumentWarnsOnceAndChangesNothing)
{
    // A valid message of a type that none of these entries accept. The cases mix it with null, so
    // a wrong type and a missing argument are shown to be refused alike.
    BoolMessage wrong;
    struct Case
    {
        uint32_t id;
        DataObject* argument;
    };
    for (const Case& c : std::vector<Case>{{0x12D7E938u, &wrong},
                                           {0x12D7E938u, nullptr},
                                           {0xB2380D30u, &wrong},
                                           {0x5157C4F0u, nullptr},
                                           {0x77960DBDu, &wrong},
                                           {0xD43C91A4u, &wrong},
                                           {0xFC2B0CDFu, nullptr}})
    {
        // Emptied per case, so the count of one belongs to this message and not to the sum so far.
        game_test::Log().clear();
        EXPECT_FALSE(f.unit->HandleMessage(c.id, c.argument)) << std::hex << c.id;
        EXPECT_EQ(Warnings(UnitMessages::kWrongArgumentWarning), 1) << std::hex << c.id;
    }
    // Checked once after all cases: no refused message may have scheduled an event, thrown a
    // switch or started a routine.
    EXPECT_TRUE(EventFrames().empty());
    EXPECT_EQ(f.unit->GetSecondSwitch(), 0);
    EXPECT_EQ(f.unit->GetFirstSwitch(), 0);
    EXPECT_TRUE(services.routines.empty());
}

TEST_F(UnitMessageTest, TimedSlotsNeedAFrameAndIgnoreASecondMessageWhileHeld)
{
    IntMessage frames;
    VariantMessage variant;
    // Frames 0: nothing.
    EXPECT_TRUE(f.unit->HandleMessage(0xB2380D30u, &frames));
    EXPECT_TRUE(f.unit->HandleMessage(0x5157C4F0u, &variant));
    EXPECT_TRUE(EventFrames().empty());
    EXPECT_EQ(f.unit->GetRevertHook(3), nullptr);
    EXPECT_EQ(f.unit->GetRevertHook(4), nullptr);

    frames.value = 6;
    variant.frames = 4;
    EXPECT_TRUE(f.unit->HandleMessage(0xB2380D30u, &frames));
    EXPECT_TRUE(f.unit->HandleMessage(0x5157C4F0u, &variant));
    // Each timed message takes its own slot, 4 for the switch and 3 for the variants, and adds an
    // end hook to the actor, which makes two.
    EXPECT_EQ(f.unit->GetFirstSwitch(), 1);
    ASSERT_NE(f.unit->GetRevertHook(4), nullptr);
    EXPECT_EQ(f.unit->GetRevertHook(4)->code, UnitRevertHook::kFirstSwitch);
    ASSERT_NE(f.unit->GetRevertHook(3), nullptr);
    EXPECT_EQ(f.unit->GetRevertHook(3)->code, UnitRevertHook::kVariants);
    EXPECT_EQ(f.actor->GetEndHooks().Count(), 2);

    // Held: a second message schedules nothing more.
    frames.value = 20;
    // Reported as handled although it changes nothing. Had it been scheduled, now + 20 would stand
    // in the list below.
    EXPECT_TRUE(f.unit->HandleMessage(0xB2380D30u, &frames));
    EXPECT_EQ(EventFrames(), (std::vector<int32_t>{now + 6, now + 4}));

    // The switch's scheduled stop clears it and frees its slot.
    f.player->GetTimedEvents().ElementAt(0)->Fire();
    EXPECT_EQ(f.unit->GetFirstSwitch(), 0);
    EXPECT_EQ(f.unit->GetRevertHook(4), nullptr);
}

TEST_F(UnitMessageTest, CloseUpSitsUnderItsAnchorAndMovesOutOnA4To3Screen)
{
    MakeManager();
    GameObject* anchor = AddAttachPoint("Head");
    CloseUpCameraMessage m;
    m.attachName = "Head";
    m.distance43 = -2.5f;
    m.areaSwitch = true;
    m.area = {0.1f, 0.2f, 0.3f, 1.0f};
    m.areaExtra = {5.0f, 9.0f};
    struct Case
    {
        float aspect;
        float z;
    };
    // The wide screen, 1136 / 640 = 1.775, leaves the camera on its anchor. On 1024 / 768 = 1.333
    // the message's 4:3 distance applies and moves it to z -2.5.
    for (const Case& c : std::vector<Case>{{1136.0f / 640.0f, 0.0f}, {1024.0f / 768.0f, -2.5f}})
    {
        services.aspect = c.aspect;
        ASSERT_TRUE(f.unit->HandleMessage(0x760193B4u, &m));
        auto* view = dynamic_cast<CloseUpView*>(manager->GetTopView());
        ASSERT_NE(view, nullptr);
        ZazavEngine::Transform* t = view->get_transform();
        // Hung under the anchor's transform, the view follows the head, and its local position is
        // then just the offset.
        EXPECT_EQ(t->get_parent(), anchor->get_transform());
        EXPECT_EQ(Engine::localPositions[t].z, c.z);
        EXPECT_EQ(Engine::localPositions[t].x, 0.0f);
        EXPECT_FLOAT_EQ(Engine::fieldOfView[view->camera], UnitMessages::kCloseUpFieldOfView);
        EXPECT_TRUE(view->cutOnPop);
        ASSERT_NE(view->GetArea(), nullptr);
        EXPECT_FLOAT_EQ(view->GetArea()->fogEnd, 9.0f);
        EXPECT_TRUE(view->GetArea()->fogEnabled);
        EXPECT_EQ(game_test::Utf8(view->get_gameObject()->get_name()), UnitMessages::ViewNameOf(0));
    }
    EXPECT_TRUE(services.viewScales.empty()); // view scale 0: pushed without it
    int32_t count = manager->GetViewCount();

    // Its release pops the side's view, with the view scale when one is given.
    m.viewScale = 1.5f;
    // The release is sent with the same payload. The scale was 0 for the pushes and nothing was
    // reported; now 1.5 is reported once, together with the pop.
    EXPECT_TRUE(f.unit->HandleMessage(0x8BC9479Bu, &m));
    EXPECT_EQ(manager->GetViewCount(), count - 1);
    EXPECT_EQ(services.viewScales, (std::vector<float>{1.5f}));
}

TEST_F(UnitMessageTest, CloseUpsOfAnotherThanTheRosterUnitOrWithoutPayloadDoNothing)
{
    MakeManager();
    AddAttachPoint("Head");
    CloseUpCameraMessage m;
    m.attachName = "Head";
    int32_t count = manager->GetViewCount();
    // No unit on the roster: neither the close-up nor its release may touch the camera stack.
    services.roster = nullptr;
    EXPECT_TRUE(f.unit->HandleMessage(0x760193B4u, &m));
    EXPECT_TRUE(f.unit->HandleMessage(0x8BC9479Bu, &m));
    services.roster = f.unit;
    BoolMessage other;
    // Unlike the entries with a required argument, this one still answers true on a wrong payload
    // and simply pushes no view.
    EXPECT_TRUE(f.unit->HandleMessage(0x760193B4u, &other));
    f.unit->handlerFlag = false;
    EXPECT_TRUE(f.unit->HandleMessage(0x760193B4u, &m));
    // One count covers all four messages, each of which had its own reason to do nothing.
    EXPECT_EQ(manager->GetViewCount(), count);
}

TEST_F(UnitMessageTest, SimulationPauseCoversExactlyOneTickWhateverItsCount)
{
    // A long count, the shortest and zero must all behave the same, so the value in the message
    // has no effect on the length of the pause.
    for (int32_t count : {30, 1, 0})
    {
        IntMessage m;
        m.value = count;
        services.routines.clear();
        ASSERT_TRUE(f.unit->HandleMessage(0xD43C91A4u, &m));
        ASSERT_EQ(services.routines.size(), 1u);
        script::IEnumerator routine(services.routines[0].Get());
        SimTime& sim = GameTime::GetSimTime();
        // The routine takes three steps: the first waits with the simulation still running, the
        // second pauses it for the coming tick, and the third resumes it and ends. A stop right
        // after the message would pause in the middle of the current tick.
        ASSERT_TRUE(routine.MoveNext());
        EXPECT_FALSE(sim.IsPaused());
        EXPECT_EQ(routine.Current(), nullptr); // resumed at the next due tick
        ASSERT_TRUE(routine.MoveNext());
        EXPECT_TRUE(sim.IsPaused());
        EXPECT_EQ(routine.Current(), nullptr);
        // While paused, a second message starts nothing.
        EXPECT_TRUE(f.unit->HandleMessage(0xD43C91A4u, &m));
        EXPECT_EQ(services.routines.size(), 1u);
        EXPECT_FALSE(routine.MoveNext());
        EXPECT_FALSE(sim.IsPaused());
    }
}

TEST_F(UnitMessageTest, AttachmentScalingSetsAtOnceOrRunsUntilItsEndFrame)
{
    // The scaling's start and end frames are kept in the presentation, which this fixture does not
    // create by itself.
    f.unit->presentation = std::make_unique<UnitPresentation>(*f.unit);
    UnitPresentation* p = PresentationOf(*f.unit);
    GameObject* sword = AddAttachPoint("Sword");
    ZazavEngine::Transform* t = sword->get_transform();
    AttachmentScaleMessage m;
    m.attachName = "Sword";
    m.from = FixedVector3(Fixed::One, Fixed::One, Fixed::One);
    m.to = FixedVector3(Fixed::FromInt(3), Fixed::FromInt(3), Fixed::FromInt(3));
    // With no frames given the target is set immediately, 3 on each axis, and no end frame is
    // recorded.
    EXPECT_TRUE(f.unit->HandleMessage(0xCFD59F2Au, &m));
    EXPECT_FLOAT_EQ(FakeUnitScene::scales[t].x, 3.0f);
    EXPECT_EQ(p->scaleEndFrame, 0);

    m.frames = 10;
    EXPECT_TRUE(f.unit->HandleMessage(0xCFD59F2Au, &m));
    // A count of 10 records the range from now to now + 10 and schedules one event at its end.
    EXPECT_EQ(p->scaleStartFrame, now);
    EXPECT_EQ(p->scaleEndFrame, now + 10);
    EXPECT_EQ(EventFrames(), (std::vector<int32_t>{now + 10}));
    // Its event lands on the scaling's step; the player's frame is still
    // the start, so the end frame has not come and the scaling runs on.
    f.player->GetTimedEvents().ElementAt(0)->Fire();
    EXPECT_FLOAT_EQ(FakeUnitScene::scales[t].x, 1.0f);
    EXPECT_EQ(p->scaleEndFrame, now + 10);
}

TEST_F(UnitMessageTest, SimulationEntriesReachTheUnitTheBusAndTheBattle)
{
    IntMessage delay;
    delay.value = 8;
    EXPECT_TRUE(f.unit->HandleMessage(0x12D7E938u, &delay));
    // The two switches take different values from the same kind of message: the second becomes 1,
    // the third becomes 2.
    EXPECT_EQ(f.unit->GetSecondSwitch(), 1);
    EXPECT_TRUE(f.unit->HandleMessage(0xCA529C69u, &delay));
    EXPECT_EQ(f.unit->GetThirdSwitch(), 2);
    EXPECT_TRUE(f.unit->HandleMessage(3415753111u, &delay));
    EXPECT_TRUE(f.unit->IsHurtboxOff());
    // Needs no argument and ends the hurtbox-off state directly, without waiting for the scheduled
    // frame.
    EXPECT_TRUE(f.unit->HandleMessage(0x0616CF02u, nullptr));
    EXPECT_FALSE(f.unit->IsHurtboxOff());
    // The three delayed messages each left an event at now + 8, and turning the hurtbox back on
    // early did not remove the one already scheduled.
    EXPECT_EQ(EventFrames(), (std::vector<int32_t>{now + 8, now + 8, now + 8}));
}

} // namespace
