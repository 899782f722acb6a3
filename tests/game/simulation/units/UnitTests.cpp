// The unit: stat evaluation, wake-up, the tick's order, facing, visibility,
// leaving play, construction defaults and the raw snapshot.
#include <gtest/gtest.h>

#include <cstring>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "tests/game/simulation/units/UnitTestWorld.h"

namespace
{
using namespace units_test;

// Stands in for a stat bonus provider. The delegate takes a plain function and an untyped pointer,
// so Call casts self back to the spy, records which id it was asked for and answers with a fixed
// percentage. The spy must outlive each GetStat made while it is registered.
struct BonusSpy
{
    std::vector<int32_t> asked;
    int32_t percent = 0;
    static int32_t Call(void* self, int32_t stat)
    {
        auto* s = static_cast<BonusSpy*>(self);
        s->asked.push_back(stat);
        return s->percent;
    }
};

// Builds an effect with one modifier and hands out a bare pointer to it, while keep stays the
// owner. The effects sit behind unique_ptr so that growth of the vector doesn't move them: the
// unit's lists still point at the earlier ones.
StatusEffect* Effect(std::vector<std::unique_ptr<StatusEffect>>& keep, int32_t stat, int32_t amount, int32_t count = 1)
{
    keep.push_back(std::make_unique<StatusEffect>());
    keep.back()->stackCount = count;
    keep.back()->modifiers.push_back({stat, amount});
    return keep.back().get();
}

class UnitTest : public UnitWorld
{
};

// Stat 13 is held between Kind13Min and Kind13Max: with 50 and 200 set, a base of 250 reads as 200
// and a base of 10 as 50. Stats 1 and 7 come back unchanged, and a stat with no base entry reads
// as 0.
TEST_F(UnitTest, GetStatIsTheBaseClampedWithoutEffectsOrBonus)
{
    Unit* unit = MakeUnit("Hero");
    bases.bases = {{1, 40}, {7, 101}, {13, 250}};
    DataTableManager::get_Instance()->Kind13Min = 50;
    DataTableManager::get_Instance()->Kind13Max = 200;
    EXPECT_EQ(unit->GetStat(1), 40);
    EXPECT_EQ(unit->GetStat(7), 101);
    EXPECT_EQ(unit->GetStat(13), 200);
    bases.bases[13] = 10;
    EXPECT_EQ(unit->GetStat(13), 50);
    EXPECT_EQ(unit->GetStat(5), 0);
}

TEST_F(UnitTest, GetStatAppliesEffectsThenBonus)
{
    Unit* unit = MakeUnit("Hero");
    std::vector<std::unique_ptr<StatusEffect>> keep;
    bases.bases = {{13, 101}, {7, 101}};

    struct Case
    {
        // For stat 13 the amount is a percentage multiplied by the stack count. Two stacks of 25
        // add 50 percent to 101, which is 151.5 and truncates to 151; two stacks of -50 take away
        // the whole value; a zero amount changes nothing however many stacks there are.
        int32_t amount, count, expected;
    } speed[] = {{25, 2, 151}, {-50, 2, 0}, {0, 3, 101}};
    for (const Case& c : speed)
    {
        // The list is emptied for each case, otherwise the percentages of the earlier cases would
        // still apply. The effects themselves stay alive in keep.
        unit->GetEffectsB().Clear();
        unit->GetEffectsB().Add(Effect(keep, 13, c.amount, c.count));
        EXPECT_EQ(unit->GetStat(13), c.expected) << c.amount;
    }
    unit->GetEffectsB().Clear();

    BonusSpy spy;
    spy.percent = 10;
    unit->statBonus.Add(&BonusSpy::Call, &spy);
    // Ten percent on top of 101 is 111.1, yet the expected value is 112: the bonus step doesn't
    // truncate the way the effect percentage does.
    EXPECT_EQ(unit->GetStat(7), 112);
    for (int32_t stat : {0, 2, 3, 5, 8, 12, 14, 15, 16, 17})
        unit->GetStat(stat);
    unit->GetStat(13);
    // The bonus is asked with an id one above the stat: the reading of 7 arrives as 8 and that of
    // 13 as 14. The ten stats read in the loop add no entries, so they take no percentage bonus.
    EXPECT_EQ(spy.asked, (std::vector<int32_t>{8, 14}));

    // Additive stats add amount x count.
    unit->GetEffectsA().Add(Effect(keep, 3, 7, 3));
    // No base is set for stat 3, so the result is 0 + 7 x 3 = 21. The spy is still registered with
    // its 10 percent, and it leaves this stat alone.
    EXPECT_EQ(unit->GetStat(3), 21);
}

TEST_F(UnitTest, GetStatReadsEffectListsInOrderBCA)
{
    Unit* unit = MakeUnit("Hero");
    std::vector<std::unique_ptr<StatusEffect>> keep;
    bases.bases = {{13, 101}};
    unit->GetEffectsB().Add(Effect(keep, 13, 50));
    unit->GetEffectsC().Add(Effect(keep, 13, -50));
    unit->GetEffectsA().Add(Effect(keep, 13, 10));
    // 101 -> 151 -> 75 -> 82; any other order truncates differently.
    EXPECT_EQ(unit->GetStat(13), 82);

    // GetStat evaluates on demand; RefreshStats puts the evaluated value into the unit's stats
    // object. GetActionSpeedStat must then agree with stat 13.
    unit->RefreshStats();
    EXPECT_EQ(unit->GetStats()->Get(13), 82);
    EXPECT_EQ(unit->GetActionSpeedStat(), 82);
}

// Covers the wake of a complete unit and of one that lacks parts. The base name is the object name
// cut at the underscore or at the clone suffix, so both "Knight_Blue(Clone)" and "Mage(Clone)"
// lose their tails. The revert ids become -1 here; a unit that was only constructed still has them
// at zero, as ConstructionDefaults checks.
TEST_F(UnitTest, AwakeSetsLayerBaseNameAndRepairsMissingParts)
{
    Unit* full = MakeUnit("Knight_Blue(Clone)");
    EXPECT_EQ(FakeUnitScene::layers[full->get_gameObject()], 16);
    EXPECT_EQ(full->GetBaseName(), "Knight");
    EXPECT_EQ(MakeUnit("Mage(Clone)")->GetBaseName(), "Mage");
    EXPECT_EQ(game_test::CountLog(0), 0);
    EXPECT_EQ(full->GetMotor()->GetPercent(), 100);
    EXPECT_TRUE(full->IsOnStage());
    EXPECT_FALSE(full->IsOutOfPlay());
    EXPECT_EQ(full->GetFrameState().revertIds[4], -1);

    // With the first two parts left out, the wake logs one message that names the object, then
    // supplies a hit receiver and a box body owned by the unit. The box takes its width and depth
    // from the radius setting and its height from the height setting.
    Unit* bare = MakeUnit("Bare", Parts{false, false, true, true});
    ASSERT_EQ(game_test::CountLog(0), 1);
    EXPECT_EQ(game_test::Log()[0].context, bare->get_gameObject());
    EXPECT_NE(game_test::Log()[0].text.find("Bare"), std::string::npos);
    auto* box = dynamic_cast<BoxCollisionBody*>(bare->GetBodyCollider());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetOwner(), bare);
    EXPECT_EQ(box->size.x.raw, bare->bodySettings.radius);
    EXPECT_EQ(box->size.y.raw, bare->bodySettings.height);
    EXPECT_EQ(box->size.z.raw, bare->bodySettings.radius);
    EXPECT_NE(bare->GetHitReceiver(), nullptr);
    EXPECT_EQ(game_test::CountLog(2), 0);
}

// Pins the order in which one tick calls the unit's companions, since each may depend on what the
// one before it left behind. The recorded trace is compared as a whole, so an added, dropped or
// swapped call fails the test.
TEST_F(UnitTest, TickRunsCompanionsInOrderAndSkipsBenchedUnits)
{
    Unit* unit = MakeUnit("Hero");
    Unit* enemy = MakeUnit("Foe");
    Record(unit);
    TeamBase t0(0, 0), t1(1, 1);
    t0.AddUnit(unit);
    t1.AddUnit(enemy);
    UnitRegistry::get_Instance()->SetTeam(&t0);
    UnitRegistry::get_Instance()->SetTeam(&t1);
    RecordingInput input;
    t0.inputSource = &input;
    unit->GetFrameState().actor.kind = 2;
    // Set to a value other than the default 100, so that the "anim.Tick 70" entry proves the
    // override reaches the animation player.
    unit->SetAnimationSpeedOverride(70);
    unit->MoveTo(V(500, 0, 0));

    unit->Tick();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"motor.Begin", "input.Step", "actor.Input", "motor.Direction",
                                                 "actor.Tick", "anim.Tick 70", "motor.Step", "skills.Tick"}));
    EXPECT_EQ(unit->GetPreviousPosition().x.raw, 500);

    // Not in battle mode 2 and on hold: no motor step, no input.
    root.mode = 1;
    root.held = true;
    Trace().clear();
    unit->Tick();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"motor.Begin", "motor.Direction", "actor.Tick", "anim.Tick 70",
                                                 "skills.Tick"}));

    // An inactive unit returns from both Tick and Interpolate before any companion is called. The
    // trace isn't cleared again after the unit is reactivated; it is still empty, so
    // "anim.Present" must come from the last Interpolate alone.
    unit->SetInactive(true);
    Trace().clear();
    unit->Tick();
    unit->Interpolate(0.5f, 0.016f);
    EXPECT_TRUE(Trace().empty());
    unit->SetInactive(false);
    unit->Interpolate(0.5f, 0.016f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"anim.Present"}));
}

// Tick consults the game root for the battle mode and the hold. With no root it raises instead of
// skipping the tick quietly.
TEST_F(UnitTest, TickWithoutGameRootRaises)
{
    Unit* unit = MakeUnit("Hero");
    GameRootAccess::root = nullptr;
    EXPECT_THROW(unit->Tick(), NullReferenceError);
}

// The unit faces right at x 0. An enemy up to 10 raw units behind it leaves the facing alone, and
// one at -11 turns it. The enemy's height of 900 plays no part. GetFacing changes while
// GetFacingRight stays true, so the call leaves the visible turn for later.
TEST_F(UnitTest, FaceActiveEnemyTurnsOnlyBeyondATenthBehind)
{
    Unit* unit = MakeUnit("Hero");
    Unit* enemy = MakeUnit("Foe");
    TeamBase t0(0, 0), t1(1, 1);
    t0.AddUnit(unit);
    t1.AddUnit(enemy);
    UnitRegistry::get_Instance()->SetTeam(&t0);
    UnitRegistry::get_Instance()->SetTeam(&t1);
    unit->SetFacingRight(true);

    struct Case
    {
        int32_t enemyX;
        int32_t facing;
    } cases[] = {{-10, 1}, {0, 1}, {300, 1}, {-11, 0}};
    for (const Case& c : cases)
    {
        // Puts the facing back to right before each case, so that the result doesn't depend on
        // what the case before it did.
        unit->GetMotor()->SetFacing(1, false);
        enemy->SetPosition(V(c.enemyX, 900, 0));
        unit->FaceActiveEnemy();
        EXPECT_EQ(unit->GetFacing(), c.facing) << c.enemyX;
        EXPECT_TRUE(unit->GetFacingRight()) << "no immediate turn";
    }
    // The enemy is still at -11 from the last case, where the unit would turn. The facing stays at
    // 1 now because the actor's kind is 1, so this check relies on that case coming last.
    unit->GetFrameState().actor.kind = 1;
    unit->GetMotor()->SetFacing(1, false);
    unit->FaceActiveEnemy();
    EXPECT_EQ(unit->GetFacing(), 1);
}

// Hiding has to change several things together: the stage and inactive flags, the hurtbox both in
// the frame state and on the hit receiver, and the scene objects. Show must undo it. A unit built
// without its fourth part raises instead of being half hidden without notice.
TEST_F(UnitTest, SetHiddenTogglesThePresentationAndNeedsItsParts)
{
    Unit* unit = MakeUnit("Hero");
    unit->Hide();
    EXPECT_FALSE(unit->IsOnStage());
    EXPECT_TRUE(unit->IsInactive());
    EXPECT_EQ(unit->GetFrameState().hurtboxOff, 1);
    EXPECT_FALSE(unit->GetHitReceiver()->hurtboxEnabled);
    for (auto* go : {toggled, aura, childA})
        EXPECT_FALSE(FakeUnitScene::active[go]);
    unit->Show();
    EXPECT_TRUE(unit->IsOnStage());
    EXPECT_EQ(unit->GetFrameState().hurtboxOff, 0);
    for (auto* go : {toggled, aura, childA})
        EXPECT_TRUE(FakeUnitScene::active[go]);

    Unit* bare = MakeUnit("Bare", Parts{true, true, true, false});
    EXPECT_THROW(bare->SetHidden(true), NullReferenceError);
}

// Silent suppresses the event but not the rest: gravity is switched back on even when nothing is
// posted. The loud call posts id 202 with the unit as its argument. Neither takes an ordinary unit
// out of play; with side 99 the unit ends up out of play and parented under the pool root.
TEST_F(UnitTest, RemoveFromPlayPostsUnlessSilentAndParksSide99)
{
    auto* listener = script::New<BusRecorder>();
    roots.emplace_back(listener);
    EventBus::get_Instance()->AddListener(listener);
    Unit* unit = MakeUnit("Hero");
    unit->SetGravityEnabled(false);
    unit->RemoveFromPlay(true);
    EXPECT_TRUE(listener->ids.empty());
    EXPECT_EQ(unit->GetFrameState().motion.gravityEnabled, 1);
    EXPECT_FALSE(unit->IsOutOfPlay());

    unit->RemoveFromPlay(false);
    EXPECT_EQ(listener->ids, (std::vector<int32_t>{202}));
    EXPECT_EQ(listener->arg, unit);

    unit->SetSide(99);
    unit->RemoveFromPlay(true);
    EXPECT_TRUE(unit->IsOutOfPlay());
    ASSERT_NE(UnitRegistry::PoolRoot, nullptr);
    EXPECT_EQ(FakeUnitScene::parents[unit->get_transform()], FakeUnitScene::transformOf[UnitRegistry::PoolRoot]);
    // The bus is a singleton and outlasts this test, while the listener belongs to the fixture's
    // roots. Left registered, it could be called after it is gone.
    EventBus::get_Instance()->RemoveListener(listener);
}

// A start state the actor knows is entered as named. One it doesn't know, such as "Nowhere", falls
// back to "Stand", and so does a null name. The reset also registers the unit, which must then be
// in the registry exactly once.
TEST_F(UnitTest, ResetForBattleEntersTheStartOrDefaultState)
{
    Unit* unit = MakeUnit("Hero");
    unit->GetActor()->states = {"Idle", "Stand", "Taunt"};
    unit->ResetForBattle();
    EXPECT_EQ(unit->GetActor()->currentState, "Idle");
    EXPECT_EQ(UnitRegistry::get_Instance()->get_Units(), std::vector<Unit*>{unit});

    struct Case
    {
        const char* name;
        const char* entered;
    } cases[] = {{"Taunt", "Taunt"}, {"", "Idle"}, {"Nowhere", "Stand"}};
    for (const Case& c : cases)
    {
        std::string name = c.name;
        // The name is passed by address, so the local string has to live until the reset below has
        // used it.
        unit->SetStartStateName(&name);
        unit->ResetForBattle();
        EXPECT_EQ(unit->GetActor()->currentState, c.entered) << c.name;
    }
    unit->SetStartStateName(nullptr);
    unit->ResetForBattle();
    EXPECT_EQ(unit->GetActor()->currentState, "Stand");
    unit->PlayStateOrDefault(nullptr);
    EXPECT_EQ(unit->GetActor()->currentState, "Stand");
}

TEST_F(UnitTest, ResetForBattleAsksTheSceneAndProbesTheGround)
{
    Parts parts;
    parts.viewChild = true;
    // Cleared first, so that the check after MakeUnit proves this unit's creation supplied the
    // view and not an earlier one.
    view = nullptr;
    Unit* unit = MakeUnit("Hero", parts);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->alpha, 1.0f); // set by the wake
    RecordingScene scene;
    UnitSceneAccess::services = &scene;
    Trace().clear();
    unit->ResetForBattle();
    EXPECT_EQ(Trace(), (std::vector<std::string>{std::string("camera.Pop ") + Unit::kCameraViewName, "scene.Shaders",
                                                 "view.Probe"}));
    scene.camera = false; // no camera manager: no pop
    Trace().clear();
    unit->ResetForBattle();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"scene.Shaders", "view.Probe"}));
}

// A flash starts when its length is above zero and its colour differs from opaque black. Alpha is
// part of the comparison: {0, 0, 0, 1} is refused, while {0, 0, 0, 0} starts one.
TEST_F(UnitTest, AFlashNeedsALengthAndAColourOtherThanBlack)
{
    Unit* unit = MakeUnit("Hero");
    struct Case
    {
        float duration;
        ZazavEngine::Color colour;
        bool starts;
    } cases[] = {{0.2f, {1, 0, 0, 1}, true},
                 {0.0f, {1, 0, 0, 1}, false},
                 {-1.0f, {1, 0, 0, 1}, false},
                 {0.2f, {0, 0, 0, 1}, false},
                 {0.2f, {0, 0, 0, 0}, true}};
    for (const Case& c : cases)
    {
        // Both fields are set to known values before each call, so that a refused flash can be
        // seen to have changed neither: the flag stays false and the length stays 0.5.
        unit->flashActive = false;
        unit->flashDuration = 0.5f;
        unit->StartFlash(c.duration, c.colour);
        EXPECT_EQ(unit->flashActive, c.starts) << c.duration << " alpha " << c.colour.a;
        EXPECT_EQ(unit->flashDuration, c.starts ? c.duration : 0.5f);
    }
}

// Creates the unit directly, without MakeUnit, so the values checked are those of construction
// before any wake or character data. That is why there are no stats, the level is 0 and the action
// speed reads as a neutral 100.
TEST_F(UnitTest, ConstructionDefaults)
{
    Unit* unit = script::New<Unit>();
    roots.emplace_back(unit);
    EXPECT_EQ(unit->get_Name(), "");
    EXPECT_EQ(unit->get_TeamSlot(), 0);
    EXPECT_EQ(unit->flashDuration, 0.5f);
    EXPECT_EQ(unit->GetAnimationSpeedOverride(), 100);
    EXPECT_TRUE(unit->handlerFlag);
    EXPECT_TRUE(unit->turnSetting.enabled);
    EXPECT_EQ(unit->baseTint.a, 1.0f);
    EXPECT_EQ(unit->baseTint.r + unit->baseTint.g + unit->baseTint.b, 0.0f);
    EXPECT_EQ(unit->GetEffectsA().Capacity(), 3);
    EXPECT_EQ(unit->GetEffectsB().Capacity(), 5);
    EXPECT_EQ(unit->GetEffectsC().Capacity(), 3);
    EXPECT_EQ(unit->GetEffectsA().Count() + unit->GetEffectsB().Count() + unit->GetEffectsC().Count(), 0);
    EXPECT_TRUE(unit->tintMaterials.empty() && unit->rendererList.empty() && unit->materialGroups.empty() &&
                unit->pendingEntries.empty());
    EXPECT_EQ(*unit->GetStartStateName(), Unit::kDefaultStartState);
    EXPECT_EQ(unit->GetTrackId(), -1);
    UnitFrameState zero;
    // The frame state is copied into snapshots as raw bytes, so the comparison is by bytes too:
    // padding must start at zero as well as the fields. Otherwise equal states could give
    // different snapshots.
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&zero, &unit->GetFrameState(), sizeof zero), 0);
    EXPECT_EQ(unit->GetStats(), nullptr);
    EXPECT_EQ(unit->GetLevel(), 0);
    EXPECT_EQ(unit->GetActionSpeedStat(), 100);
}

// A hook gets a track id when it is constructed inside WhileRegistering. Null and a hook
// constructed outside it both give -1, so callers can't tell the two apart by the id.
TEST_F(UnitTest, GetObjectIdOfNullUnregisteredAndRegistered)
{
    EXPECT_EQ(Unit::GetObjectId(nullptr), -1);
    UnitRevertHook loose;
    EXPECT_EQ(Unit::GetObjectId(&loose), -1);
    std::vector<std::unique_ptr<UnitRevertHook>> hooks;
    WhileRegistering(
        [&]
        {
            for (int i = 0; i < 8; ++i)
                hooks.push_back(std::make_unique<UnitRevertHook>());
        });
    EXPECT_GE(hooks[7]->GetTrackId(), 0);
    EXPECT_EQ(Unit::GetObjectId(hooks[7].get()), hooks[7]->GetTrackId());
}

TEST_F(UnitTest, SnapshotRoundTripsByteForByte)
{
    Unit* unit = MakeUnit("Hero");
    std::unique_ptr<UnitRevertHook> made;
    // The hook must be created while registration is on. Without a valid track id the snapshot
    // would have nothing from which to find it again.
    WhileRegistering([&] { made = std::make_unique<UnitRevertHook>(); });
    UnitRevertHook& hook = *made;
    ASSERT_GE(hook.GetTrackId(), 0);
    unit->SetRevertHook(2, &hook);
    unit->MoveTo(V(120, 30, -4));
    unit->GetFrameState().auxValue = 77;
    unit->GetFrameState().motion.velocity = V(5, 6, 7);
    static_cast<RecordingPlayer*>(unit->GetAnimationPlayer())->frame = 9;
    // A pointer can't be kept in a byte snapshot, so the references are turned into ids before the
    // write. ReadState resolves them again: slot 2 comes back as the same hook and the unused slot
    // 0 as null.
    unit->StoreReferenceIds();

    MemoryStream first(1024);
    {
        GameBinaryWriter writer(first);
        unit->WriteState(writer);
    }
    const size_t written = first.Position();
    // The layout is 48 bytes of transform, then the frame state block, then 4 more bytes. A field
    // added to the frame state changes the block and with it the size of each snapshot.
    EXPECT_EQ(written, size_t{48 + UnitFrameState::BlockSize + 4});
    EXPECT_EQ(std::memcmp(first.GetBuffer() + 48, &unit->GetFrameState(), UnitFrameState::BlockSize), 0);

    // Change it all, then read the snapshot back.
    unit->MoveTo(V(0, 0, 0));
    unit->GetFrameState().auxValue = 1;
    // Removed on purpose, so that finding the hook in slot 2 later can be credited to the read.
    unit->SetRevertHook(2, nullptr);
    static_cast<RecordingPlayer*>(unit->GetAnimationPlayer())->frame = 0;
    first.SetPosition(0);
    {
        GameBinaryReader reader(first);
        unit->ReadState(reader);
    }
    EXPECT_EQ(unit->GetPosition().x.raw, 120);
    EXPECT_EQ(unit->GetRevertHook(2), &hook);
    EXPECT_EQ(unit->GetRevertHook(0), nullptr);

    // Writing the restored unit again and comparing the bytes also covers values that have no
    // check of their own, such as auxValue and the velocity: anything the read lost or altered
    // would show up here.
    MemoryStream second(1024);
    {
        GameBinaryWriter writer(second);
        unit->WriteState(writer);
    }
    ASSERT_EQ(second.Position(), written);
    EXPECT_EQ(std::memcmp(second.GetBuffer(), first.GetBuffer(), written), 0);
}

// The inactive flag travels in the snapshot, but restoring it isn't enough: ReadState must also
// switch the scene objects off again, or the unit would be flagged inactive and still be visible.
TEST_F(UnitTest, SnapshotWithTheInactiveFlagHidesTheUnitAgain)
{
    Unit* unit = MakeUnit("Hero");
    unit->SetInactive(true);
    MemoryStream stream(1024);
    {
        GameBinaryWriter writer(stream);
        unit->WriteState(writer);
    }
    unit->SetInactive(false);
    // Confirms the objects are on just before the read, so that finding them off afterwards proves
    // ReadState did it.
    ASSERT_TRUE(FakeUnitScene::active[childA]);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    unit->ReadState(reader);
    EXPECT_TRUE(unit->IsInactive());
    EXPECT_FALSE(FakeUnitScene::active[childA]);
    EXPECT_FALSE(FakeUnitScene::active[toggled]);
    Trace().clear();
    unit->Interpolate(0.5f, 0.016f);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(UnitTest, SnapshotNeedsTheAttachmentGroup)
{
    Unit* unit = MakeUnit("Hero", Parts{true, true, false, true});
    MemoryStream stream(1024);
    GameBinaryWriter writer(stream);
    EXPECT_THROW(unit->WriteState(writer), NullReferenceError);
}

// Gives each way a creation can fail its own id: a negative id has no character data, and id 1 has
// data but no object. Other ids look in the map, which yields null for an id that was never
// entered. The factory doesn't own the objects.
class TestFactory : public IUnitFactory
{
public:
    bool HasCharacterData(const UnitSpawnRecord& r) override { return r.characterId >= 0; }
    ZazavEngine::GameObject* Instantiate(const UnitSpawnRecord& r) override
    {
        return r.characterId == 1 ? nullptr : objects[r.characterId];
    }
    std::map<int32_t, ZazavEngine::GameObject*> objects;
};

// Each missing piece gives null, not an error: no data (-1), no object (1), an object without a
// unit on it (2) and, at the end, no factory at all. With id 3 the unit already on the object is
// returned, and the object is passed to the scene services.
TEST_F(UnitTest, CreateUnitGivesNullWithoutDataObjectOrUnit)
{
    TestFactory factory;
    UnitRegistry::factory = &factory;
    factory.objects[2] = FakeUnitScene::NewObject("Plain");
    Unit* made = MakeUnit("Hero");
    factory.objects[3] = made->get_gameObject();
    EXPECT_EQ(UnitRegistry::CreateUnit({-1, 0}), nullptr);
    EXPECT_EQ(UnitRegistry::CreateUnit({1, 0}), nullptr);
    EXPECT_EQ(UnitRegistry::CreateUnit({2, 0}), nullptr);
    RecordingScene scene;
    UnitSceneAccess::services = &scene;
    EXPECT_EQ(UnitRegistry::CreateUnit({3, 0}), made);
    EXPECT_EQ(scene.taken, std::vector<ZazavEngine::GameObject*>{made->get_gameObject()}); // only the made one
    // The registry holds a plain pointer to the local factory, which would dangle once the test
    // returns. Clearing it also sets up the last check.
    UnitRegistry::factory = nullptr;
    EXPECT_EQ(UnitRegistry::CreateUnit({3, 0}), nullptr);
}

} // namespace

namespace
{
using namespace units_test;

class BodyLinkTest : public UnitWorld
{
};

TEST_F(BodyLinkTest, TheUnitLinkDrivesTheUnitsBodyItself)
{
    Unit* unit = MakeUnit("Hero");
    CollisionBody* body = unit->GetBodyCollider();
    ASSERT_NE(body, nullptr);
    // The link finds the body itself: one object, one id.
    ICollisionBody* found = unit->FindBody();
    // The cast matters: a pointer to the interface part may differ in address from one to the
    // whole body, so both sides are compared as ICollisionBody pointers.
    ASSERT_EQ(found, static_cast<ICollisionBody*>(body));
    EXPECT_TRUE(found->IsAlive());
    EXPECT_EQ(found->get_SimId(), body->get_SimId());

    // No behaviour: the layer falls back to the collision world's default.
    CollisionWorld world;
    EXPECT_EQ(UnitBehaviourLink::GetCollisionWorld(), &world);
    // Given a layer of its own first, so that the change to the default is caused by the link
    // below.
    body->SetLayer(CollisionLayer{5});
    UnitBehaviourLink behaviourLink(unit);
    behaviourLink.SetBehaviour(nullptr);
    EXPECT_EQ(body->GetLayer(), CollisionWorld::kDefaultLayer);

    found->SetValue(1);
    EXPECT_EQ(body->GetSide(), 1);
    // Layers run from 0 to 7. The top one is accepted, 8 and -1 raise, and a refused call must
    // leave the earlier layer in place.
    found->SetLayer(7);
    EXPECT_EQ(body->GetLayer(), 7);
    EXPECT_THROW(found->SetLayer(8), IndexOutOfRangeError);
    EXPECT_THROW(found->SetLayer(-1), IndexOutOfRangeError);
    EXPECT_EQ(body->GetLayer(), 7);

    // The old interface pointer is still asked whether the body is alive, so a destroyed body has
    // to answer false and not vanish from memory at once. A new search no longer finds it.
    FakeUnitScene::Destroy(body);
    EXPECT_FALSE(found->IsAlive());
    EXPECT_EQ(unit->FindBody(), nullptr);
}

} // namespace

#include "game/data/models/CharacterData.h"
#include "game/simulation/units/data/CharacterDataView.h"

namespace
{
using namespace units_test;

class CharacterDataUnitTest : public UnitWorld
{
};

// The unit uses the model's stats object itself, not a copy, so a refresh through the unit is
// visible in the model. The level comes from the model too.
TEST_F(CharacterDataUnitTest, AUnitFightsWithTheModelsOwnStats)
{
    Unit* unit = MakeUnit("Hero");
    auto data = std::make_unique<CharacterData>(9000); // no row: a minimal model
    CharacterDataView view(*data);
    data->SetLevel(6);
    bases.bases = {{7, 40}};
    unit->SetCharacterData(&view);
    EXPECT_EQ(unit->GetStats(), &data->get_Stats());
    EXPECT_EQ(data->get_Stats().Get(7), 40); // written back by RefreshStats
    EXPECT_EQ(unit->GetLevel(), 6);
    EXPECT_EQ(unit->GetDataFlag(), 0);
    EXPECT_EQ(view.GetCharacterId(), 9000);
    // The stats stay with the unit when the model goes.
    data.reset();
    EXPECT_EQ(unit->GetStat(7), 40);
}
} // namespace

#include "tests/support/game/CharacterTablesFixture.h"

namespace
{
using namespace units_test;

class CapturingSkills : public UnitSkillSet
{
public:
    void SetUp(const std::vector<SkillEntry>* a, const std::vector<SkillEntry>* b, const SkillEntry* c,
               const SkillEntry* d, const SkillEntry* e, const void* r) override
    {
        fifth = e;
        row = static_cast<const zz::game::LinkedRecord*>(r);
        list1 = a ? *a : std::vector<SkillEntry>{};
        hasList2 = b != nullptr;
        special = c ? c->key : "<none>";
        sixth = d ? d->key : "<none>";
        ++calls;
    }
    std::vector<SkillEntry> list1;
    bool hasList2 = false;
    std::string special, sixth;
    const void* fifth = nullptr;
    const zz::game::LinkedRecord* row = nullptr;
    int calls = 0;
};

class TableUnitTest : public UnitWorld
{
protected:
    // The base fixture is set up first and the tables are installed over it; TearDown goes the
    // other way round. Ids 0 and 2 have character rows and 1 has none, which the state chain test
    // uses to look at both neighbours.
    void SetUp() override
    {
        UnitWorld::SetUp();
        game_test::CharacterTableRows rows;
        for (auto [id, text] : {std::pair{101, "Slash"}, {102, "Guard"}, {105, "Nova"}})
            rows.abilities.get_Rows().push_back(game_test::AbilityRow(id, text));
        zz::game::UnitRecord r =
            game_test::UnitRow({.id = 0, .key = "Knight", .abilityKeys = {"Slash", "Guard"}, .specialKey = "Nova"});
        r.set_Stat1(101); // stat 7
        r.set_Stat5(120); // stat 13
        for (const char* k : {"Slash", "Guard"})
            r.get_SkillListKeys().push_back(game_test::U(k));
        r.set_ExtraSkillKey(game_test::U("Rush"));
        r.set_BaseAbilityKey(game_test::U("Guard"));
        r.set_PushStrength(70);
        r.set_PushResistance(25);
        rows.units.get_Rows().push_back(r);
        // The character after the knight: its special ability names the
        // primary's chain.
        rows.units.get_Rows().push_back(game_test::UnitRow({.id = 2, .key = "Squire", .specialKey = "Nova"}));
        game_test::CharacterTablesFixture::Install(rows);
    }
    void TearDown() override
    {
        game_test::CharacterTablesFixture::Reset();
        UnitWorld::TearDown();
    }
};

TEST_F(TableUnitTest, StatsAndSkillListsComeFromTheCharacterRow)
{
    Unit* unit = MakeUnit("Knight");
    CharacterStats::SetBaseLookup(nullptr); // the character table from here
    CharacterData data(0);
    CharacterDataView view(data);
    unit->SetCharacterData(&view);
    EXPECT_EQ(unit->GetStat(7), 101);
    EXPECT_EQ(unit->GetStat(13), 120);
    EXPECT_EQ(unit->GetStat(2), 0);
    EXPECT_EQ(unit->GetDisplayName(), "Knight");

    auto skills = std::make_unique<CapturingSkills>();
    // Ownership moves to the unit on the next line, so the bare pointer is taken first to read the
    // recording afterwards.
    CapturingSkills* seen = skills.get();
    unit->skillSet = std::move(skills);
    unit->SetUpSkills();
    ASSERT_EQ(seen->list1.size(), 2u);
    EXPECT_EQ(seen->list1[0].key, "Slash");
    EXPECT_EQ(seen->list1[1].key, "Guard");
    EXPECT_FALSE(seen->hasList2);
    EXPECT_EQ(seen->special, "Rush"); // the extra skill, level 1
    EXPECT_EQ(seen->sixth, "Nova");   // slot 6 holds the special ability
    EXPECT_EQ(seen->fifth, nullptr);
    ASSERT_NE(seen->row, nullptr); // the row of the character's ability key
    EXPECT_EQ(seen->row->get_Id(), 102u);

    // With the table as the source of base stats, an id without a row raises as soon as the data
    // is set. In the earlier test id 9000 had no row either, but there the fixture's lookup
    // supplied the bases.
    CharacterData missing(77);
    CharacterDataView none(missing);
    EXPECT_THROW(unit->SetCharacterData(&none), IndexOutOfRangeError); // no such character row
}

// The motor's pushes compare the pusher's strength with the other's
// resistance: both come from the character row, 0 without one.
TEST_F(TableUnitTest, PushValuesComeFromTheCharacterRow)
{
    // Three cases: a row with push values, a row that sets none, and no row at all. The last two
    // both read as 0, and the push getters don't raise for the missing row.
    CharacterData knight(0), squire(2), missing(77);
    CharacterDataView withPush(knight), withoutPush(squire), none(missing);
    EXPECT_EQ(withPush.GetPushStrength(), 70);
    EXPECT_EQ(withPush.GetPushResistance(), 25);
    EXPECT_EQ(withoutPush.GetPushStrength(), 0);
    EXPECT_EQ(withoutPush.GetPushResistance(), 0);
    EXPECT_EQ(none.GetPushStrength(), 0);
    EXPECT_EQ(none.GetPushResistance(), 0);
}

// For character 1, kind 1 looks at record 2, whose special ability gives one chain request, and
// kind 0 looks at record 0, whose two abilities give one each. A missing neighbour raises, as does
// a unit without character data.
TEST_F(TableUnitTest, StateChainsFollowTheNeighbouringCharacterRows)
{
    Unit* unit = MakeUnit("Knight");
    struct Case
    {
        int32_t id, kindBit;
        std::vector<std::string> asked;
    };
    // Kind 1 reads the record after its own, kind 0 the one before.
    for (const Case& c : {Case{1, 1, {"actor.Chain Nova"}}, Case{1, 0, {"actor.Chain Slash", "actor.Chain Guard"}}})
    {
        FakeCharacter data(c.id);
        data.kindBit = c.kindBit;
        unit->characterData = &data;
        Trace().clear();
        std::vector<const ActorState*> chains = unit->GetStateChains();
        EXPECT_EQ(Trace(), c.asked);
        // The recording actor answers each request with two chains, so two requests must give
        // four: the results are gathered, not replaced.
        EXPECT_EQ(chains.size(), 2 * c.asked.size()); // every chain appended
    }
    FakeCharacter lone(4); // no record 3
    unit->characterData = &lone;
    EXPECT_THROW(unit->GetStateChains(), NullReferenceError);
    unit->characterData = nullptr;
    EXPECT_THROW(unit->GetStateChains(), NullReferenceError);
}
} // namespace

namespace
{
using namespace units_test;

class UnitWriteTest : public UnitWorld
{
};

// The stream has room for the 48-byte transform and 100 bytes more, less than the frame state
// block needs. The block is refused as a whole: the position stays at 48, and the transform
// already written can still be read back, with z at 5.
TEST_F(UnitWriteTest, ABlockPastTheBufferIsTheIndexErrorAndKeepsWhatWasWritten)
{
    Unit* unit = MakeUnit("Hero");
    unit->MoveTo(V(3, 4, 5));
    MemoryStream stream(48 + 100);
    GameBinaryWriter writer(stream);
    EXPECT_THROW(unit->WriteState(writer), IndexOutOfRangeError);
    EXPECT_EQ(stream.Position(), 48u);
    EXPECT_EQ(stream.Length(), 148u);
    FixedTransformState written;
    std::memcpy(&written, stream.GetBuffer(), sizeof written);
    EXPECT_EQ(written.position.z.raw, 5);
}
} // namespace
