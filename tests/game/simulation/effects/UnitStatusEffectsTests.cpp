// The unit's effect lists: adding by name with refresh and eviction, the
// removal order, the tick walk, size effects, the timed tint and unknown
// names, on real fighters.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "game/data/tables/TableFileLoader.h"
#include "game/combat/abilities/AbilityWorld.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/flow/EventBus.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/PassiveEffect.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/skills/SkillSet.h"
#include "tests/game/simulation/effects/EffectsTestWorld.h"
#include "tests/game/simulation/units/UnitTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"
#include "tools/tablegen/TableGen.h"

namespace
{
using namespace units_test;
using effects_test::RecordingWorld;
using Effect = zz::game::effects::StatusEffect;

// An effect of the unit's plain kind with a name and a scripted timer.
struct NamedEffect : zz::game::StatusEffect
{
    // The base class owns kind, so it is assigned in the body. It holds the slot the effect
    // claims; which list the effect is in depends on where the test adds it.
    NamedEffect(Text n, int32_t slot) : name(std::move(n)) { kind = slot; }
    Text GetName() const override { return name; }
    void Tick() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
    bool IsActive() const override { return alive; }
    int32_t RemainingTicks() const override { return remaining; }
    // Ending is counted and leaves alive as it is, so ended tells a test that the list code
    // removed the effect.
    void End() override { ++ended; }
    Text name;
    bool alive = true;
    int32_t remaining = 10;
    int ticks = 0, ended = 0;
    std::function<void()> onTick;
};

class UnitStatusEffectsTest : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        // Table state is static, so it is reset before the tables are registered and installed.
        // The row text is then built into table files that replace the cache's content, and
        // ReloadAll comes last because it works from the files just stored.
        TableFileLoader::ResetForTests();
        RegisterDataTables();
        TableFileLoader::Install();
        // Category picks the list: 0 goes to EffectsB, 1 to EffectsC and 3 to EffectsA. The number
        // after Size_ is a size step, which Size_big lacks. Beat's Period=20 is 12 ticks, so it
        // runs on every 13th.
        auto files = zz::tablegen::BuildTableFiles(R"(
row StatusEffectRecordList Key=Guard Category=0 Duration=300 MaxStacks=3 PairCodes=[1] PairValues=[5]
row StatusEffectRecordList Key=Ward Category=1 Duration=300 MaxStacks=3
row StatusEffectRecordList Key=Glow Category=3 Duration=300 MaxStacks=1 Color=16711680
row StatusEffectRecordList Key=Fifth Category=0 Duration=300 MaxStacks=1
row StatusEffectRecordList Key=Size_2 Category=3 Duration=-1 MaxStacks=1
row StatusEffectRecordList Key=Size_0 Category=0 Duration=-1 MaxStacks=1
row StatusEffectRecordList Key=Size_-2 Category=1 Duration=-1 MaxStacks=1
row StatusEffectRecordList Key=Size_big Category=3 Duration=-1 MaxStacks=1
row StatusEffectRecordList Key=TimedTint Category=0 Duration=100 MaxStacks=1
row StatusEffectRecordList Key=Halo Category=3 Duration=300 MaxStacks=1 AssetName=Halo AssetName2=Aura
row StatusEffectRecordList Key=Beat Category=0 Duration=-1 Period=20 MaxStacks=1 StepCodes=[1] StepValues=[5] StepCodes2=[0]
)");
        TableFileLoader::Cache().clear();
        for (const auto& [name, bytes] : files)
            ASSERT_TRUE(TableFileLoader::StoreFile(Text(name.begin(), name.end()), bytes)) << name;
        TableFileLoader::ReloadAll();
        effects::StatusEffectWorld::Set(&world);
        unit = MakeUnit("Hero");
        InPlay(unit, true);
    }
    void TearDown() override
    {
        // The recording world is a member of this fixture and dies with it, so the static pointer
        // to it is cleared first. The base class takes down the units last.
        effects::StatusEffectWorld::Set(nullptr);
        StatusEffectTable::ResetInstance();
        TableFileLoader::ResetForTests();
        UnitWorld::TearDown();
    }
    // Life state 1 counts as in play; at 0 new effects are refused and the tick walk stops.
    static void InPlay(Unit* u, bool yes) { u->GetHitReceiver()->SetLifeState(yes ? 1 : 0); }
    std::vector<int32_t> PostIds() const
    {
        std::vector<int32_t> ids;
        for (const auto& p : world.posts)
            ids.push_back(p.id);
        return ids;
    }
    // The unit is its own caster and no source object holds the effect, so a repeated add counts
    // as a further application and can stack.
    Effect* Add(const char16_t* name) { return UnitStatusEffects::AddEffect(*unit, name, unit, nullptr, 0); }

    RecordingWorld world;
    Unit* unit = nullptr;
};

// What the bus's listeners see of the effect world's posts: the unit in its
// place and nothing in the other, on every post, even when a listener posts
// again from inside its call.
struct EffectEvents : IEventListener
{
    struct Seen
    {
        int32_t id;
        script::Object* first;
        script::Object* second;
        bool operator==(const Seen&) const = default;
    };
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        if (id != UnitStatusEffects::kAddedEvent && id != UnitStatusEffects::kAttachedEvent &&
            id != UnitStatusEffects::kRemovedEvent)
            return;
        ASSERT_EQ(args.Length(), 2);
        if (nested)
        {
            // The callback is taken out before it is called, because the inner post enters OnEvent
            // again and would otherwise start itself without end. It also runs before args is
            // read: if the inner post reused the argument array, the outer record below would show
            // the wrong unit.
            auto inner = std::exchange(nested, nullptr);
            inner();
        }
        seen.push_back({id, args[0], args[1]});
    }
    std::vector<Seen> seen;
    std::function<void()> nested;
};

// The added event 9801 carries the unit in the second place, 203 and 204 in the first. A nested
// post is recorded before the post that caused it, so the 203 for unit stands ahead of the one for
// other. The last post checks that the nesting leaves nothing behind.
TEST_F(UnitStatusEffectsTest, TheBusSeesEachPostsOwnArgumentsAcrossPostsAndNestedPosts)
{
    effects::StatusEffectWorld bus; // the world that posts on the bus
    Unit* other = MakeUnit("Other");
    EffectEvents events;
    EventBus::get_Instance()->AddListener(&events);
    bus.Post(UnitStatusEffects::kAddedEvent, unit, nullptr);
    bus.Post(UnitStatusEffects::kAttachedEvent, unit, nullptr);
    bus.Post(UnitStatusEffects::kAddedEvent, other, nullptr);
    bus.Post(UnitStatusEffects::kRemovedEvent, other, nullptr);
    // The inner post of the same event, for another unit, leaves the outer one's arguments.
    events.nested = [&] { bus.Post(UnitStatusEffects::kAttachedEvent, unit, nullptr); };
    bus.Post(UnitStatusEffects::kAttachedEvent, other, nullptr);
    bus.Post(UnitStatusEffects::kAttachedEvent, other, nullptr);
    EventBus::get_Instance()->RemoveListener(&events);
    using S = EffectEvents::Seen;
    EXPECT_EQ(events.seen, (std::vector<S>{{9801, nullptr, unit},
                                           {203, unit, nullptr},
                                           {9801, nullptr, other},
                                           {204, other, nullptr},
                                           {203, unit, nullptr},
                                           {203, other, nullptr},
                                           {203, other, nullptr}}));
}

// A second add in EffectsB or EffectsC applies the existing object again: Guard goes to two
// stacks, its list stays at one entry and both events are posted once more. In EffectsA the same
// name makes a new object beside the first.
TEST_F(UnitStatusEffectsTest, ANameInTheFirstTwoListsRefreshesButTheOtherListAddsAgain)
{
    Effect* guard = Add(u"Guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(Add(u"Guard"), guard);
    EXPECT_EQ(unit->GetEffectsB().Count(), 1);
    EXPECT_EQ(guard->GetStacks(), 2);
    EXPECT_EQ(PostIds(), (std::vector<int32_t>{9801, 203, 9801, 203}));
    EXPECT_EQ(world.posts[0].effect, guard);
    EXPECT_EQ(world.posts[0].unit, unit);

    Effect* ward = Add(u"Ward");
    EXPECT_EQ(Add(u"Ward"), ward);
    EXPECT_EQ(unit->GetEffectsC().Count(), 1);

    Effect* glow = Add(u"Glow");
    EXPECT_NE(Add(u"Glow"), glow);
    EXPECT_EQ(unit->GetEffectsA().Count(), 2);
    EXPECT_FLOAT_EQ(unit->baseTint.r, 1.0f);
    EXPECT_TRUE(UnitStatusEffects::HasEffect(*unit, u"Guard"));
    EXPECT_FALSE(UnitStatusEffects::HasEffect(*unit, u"Glow")); // the third list is not searched
}

TEST_F(UnitStatusEffectsTest, AFifthEffectEvictsOnlyAHeldOne)
{
    std::vector<std::unique_ptr<NamedEffect>> keep;
    for (int i = 0; i < 4; ++i)
    {
        keep.push_back(std::make_unique<NamedEffect>(Text(u"E") + char16_t(u'0' + i), 0));
        unit->GetEffectsB().Add(keep.back().get());
    }
    // No effect is held yet, as the four timers stand at 10, so the fifth is added beside them.
    ASSERT_NE(Add(u"Fifth"), nullptr);
    EXPECT_EQ(unit->GetEffectsB().Count(), 5);

    UnitStatusEffects::RemoveEffectByName(*unit, u"Fifth");
    keep[1]->remaining = -1;
    keep[2]->remaining = -1;
    // Removing Fifth has just posted its own 204, so the record is emptied before the next add.
    // The two held effects tie at -1 and the earlier one in the list goes. The eviction's 204
    // comes before the two events of the new effect.
    world.posts.clear();
    ASSERT_NE(Add(u"Fifth"), nullptr);
    EXPECT_EQ(unit->GetEffectsB().Count(), 4);
    EXPECT_EQ(keep[1]->ended, 1); // the first of the lowest
    EXPECT_EQ(keep[2]->ended, 0);
    EXPECT_EQ(PostIds(), (std::vector<int32_t>{204, 9801, 203}));
}

// The search goes through EffectsB, then EffectsA, then EffectsC. Each successful call removes one
// effect, and the inner loop picks out the one that has newly ended. The fourth call finds the
// name gone.
TEST_F(UnitStatusEffectsTest, RemoveByNameSearchesTheListsInOrder)
{
    NamedEffect a(u"Same", 3), b(u"Same", 0), c(u"Same", 1);
    unit->GetEffectsA().Add(&a);
    unit->GetEffectsB().Add(&b);
    unit->GetEffectsC().Add(&c);
    std::vector<NamedEffect*> order;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(UnitStatusEffects::RemoveEffectByName(*unit, u"Same"));
        for (NamedEffect* e : {&a, &b, &c})
            if (e->ended == 1 && std::find(order.begin(), order.end(), e) == order.end())
                order.push_back(e);
    }
    EXPECT_EQ(order, (std::vector<NamedEffect*>{&b, &a, &c}));
    EXPECT_FALSE(UnitStatusEffects::RemoveEffectByName(*unit, u"Same"));
}

// The effect leaving takes the unit out of play from inside its own tick. The walk notices this
// before it treats leaving as finished, so that effect stays in the list although it is inactive,
// and after gets no tick. The effect spent was found earlier and is still removed, which leaves
// two.
TEST_F(UnitStatusEffectsTest, TheTickWalkStopsWhenTheUnitLeavesPlayAndStillRemovesWhatItFound)
{
    NamedEffect spent(u"Spent", 0), leaving(u"Leaving", 0), after(u"After", 0);
    spent.alive = false;
    leaving.alive = false;
    leaving.onTick = [this] { InPlay(unit, false); };
    for (NamedEffect* e : {&spent, &leaving, &after})
        unit->GetEffectsB().Add(e);
    UnitStatusEffects::TickEffectList(*unit, unit->GetEffectsB());
    EXPECT_EQ(after.ticks, 0);
    EXPECT_EQ(spent.ended, 1);
    EXPECT_EQ(leaving.ended, 0);
    EXPECT_EQ(unit->GetEffectsB().Count(), 2);

    // The unit's own tick reaches the walk once the hook is in.
    InPlay(unit, true);
    UnitStatusEffects::Install();
    after.alive = false;
    leaving.onTick = nullptr;
    unit->UpdateTint();
    EXPECT_EQ(unit->GetEffectsB().Count(), 0);
    // The hook is static and would stay set for later tests, so it is cleared by hand.
    UnitEffectHooks::tickEffectList = nullptr;
}

// Scales are in hundredths, so 100 is 1.00. A step of 2 is worth 20%, and the two Size_2 effects
// multiply, 1.20 x 1.20 = 1.44, instead of adding up to 1.40. With Size_-2 the exact 1.152 is cut
// to 1.15. A number that cannot be read leaves the scale alone.
TEST_F(UnitStatusEffectsTest, SizeEffectsMultiplyAndABadNumberWarnsOnce)
{
    EXPECT_EQ(UnitStatusEffects::GetSizeScale(*unit).raw, 100);
    Add(u"Size_0");
    EXPECT_EQ(UnitStatusEffects::GetSizeScale(*unit).raw, 100);
    Add(u"Size_2");
    Add(u"Size_2");
    EXPECT_EQ(UnitStatusEffects::GetSizeScale(*unit).raw, 144);
    EXPECT_EQ(unit->GetScale().x.raw, 144);
    Add(u"Size_-2");
    EXPECT_EQ(UnitStatusEffects::GetSizeScale(*unit).raw, 115); // 1.44 x 0.80
    world.warnings.clear();
    Add(u"Size_big");
    EXPECT_EQ(UnitStatusEffects::GetSizeScale(*unit).raw, 115);
    EXPECT_FALSE(world.warnings.empty());
    UnitStatusEffects::ClearAllEffects(*unit);
    EXPECT_EQ(unit->GetScale().x.raw, 100);
}

// The check for play comes before the name lookup, so out of play even Nope returns null without a
// warning.
TEST_F(UnitStatusEffectsTest, UnknownNamesWarnAndUnitsOutOfPlayAreIgnored)
{
    EXPECT_EQ(Add(u"Nope"), nullptr);
    ASSERT_EQ(world.warnings.size(), 1u);
    EXPECT_NE(world.warnings[0].find("Nope"), std::string::npos);
    InPlay(unit, false);
    world.warnings.clear();
    EXPECT_EQ(Add(u"Guard"), nullptr);
    EXPECT_EQ(Add(u"Nope"), nullptr);
    EXPECT_TRUE(world.warnings.empty());
    EXPECT_EQ(unit->GetEffectsB().Count(), 0);
}

// 120 ticks become 200 hundredths, the reverse of the usual conversion, and 0 becomes -1, which is
// permanent. Neither add posts 9801 or 203; the one 204 comes from removing the first tint to make
// way for the second.
TEST_F(UnitStatusEffectsTest, TheTimedTintReplacesItselfWithoutEvents)
{
    Effect* first = UnitStatusEffects::AddTimedTintEffect(*unit, 120, 1, 0, 0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDuration(), 200);
    Effect* second = UnitStatusEffects::AddTimedTintEffect(*unit, 0, 0, 1, 0, 1);
    EXPECT_EQ(second->GetDuration(), -1);
    EXPECT_EQ(unit->GetEffectsB().Count(), 1);
    EXPECT_EQ(PostIds(), (std::vector<int32_t>{204}));
}

// 21474836 gives 35791393.3, cut to 35791393, and the next value gives exactly 35791395. INT32_MAX
// would give about 3579 million, so the result is capped at INT32_MAX, while INT32_MIN becomes the
// permanent -1.
TEST_F(UnitStatusEffectsTest, AVeryLongTimedTintStaysLong)
{
    // durationValue x 100 / 60 passes int32 above 21474836: saturated, not wrapped negative.
    struct Case
    {
        int32_t value, duration;
    } cases[] = {{60, 100}, {21474836, 35791393}, {21474837, 35791395}, {INT32_MAX, INT32_MAX}, {INT32_MIN, -1}};
    for (const Case& c : cases)
    {
        Effect* e = UnitStatusEffects::AddTimedTintEffect(*unit, c.value, 1, 0, 0, 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetDuration(), c.duration) << c.value;
    }
}

// Side 0 gives the caster, 1 the given unit, 2 both with the caster first and 3 no one. The order
// counts, since vectors are compared.
TEST_F(UnitStatusEffectsTest, SelectionZeroTakesTheCasterAndTheGivenTarget)
{
    Unit* other = MakeUnit("Foe");
    struct Case
    {
        int32_t side;
        std::vector<Unit*> expected;
    };
    for (const Case& c : std::vector<Case>{{0, {unit}}, {1, {other}}, {2, {unit, other}}, {3, {}}})
        EXPECT_EQ(UnitStatusEffects::SelectTargets(unit, other, c.side, 0, 0), c.expected) << c.side;
}

// The skill feature's hooks carry an area rule's effect to real fighters.
TEST_F(UnitStatusEffectsTest, AnAreaRuleHoldsItsEffectOnTheSelectedFighters)
{
    Unit* other = MakeUnit("Foe");
    InPlay(other, true);
    SkillSet::Install();
    PassiveRecord record;
    record.set_TriggerKind(0);
    record.set_TargetSearchA(2); // the caster and the given unit
    record.set_EffectKey(u"Guard");
    PassiveEffect rule(&record);
    rule.Fire(unit, other);
    EXPECT_TRUE(UnitStatusEffects::HasEffect(*unit, u"Guard"));
    EXPECT_TRUE(UnitStatusEffects::HasEffect(*other, u"Guard"));
    EXPECT_EQ(UnitStatusEffects::FindEffect(*other, u"Guard")->GetSlot(), 0);
    // RemoveTarget takes the effect from one fighter while the rule still runs, and End then takes
    // it from the caster. Calling End first would leave RemoveTarget nothing to show.
    rule.RemoveTarget(other);
    EXPECT_FALSE(UnitStatusEffects::HasEffect(*other, u"Guard"));
    rule.End();
    EXPECT_FALSE(UnitStatusEffects::HasEffect(*unit, u"Guard"));
    // The factory and the hooks are static, so they are cleared here and do not reach later tests.
    UnitSkillSet::factory = nullptr;
    AbilityWorld::Reset();
    SkillSlotLookup::Reset();
    AreaEffectHooks::selectTargets = nullptr;
    AreaEffectHooks::applyEffect = nullptr;
    AreaEffectHooks::removeEffect = nullptr;
}

struct BusEvents : script::Object, IEventListener
{
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        if (id != 9801 && id != 203 && id != 204)
            return;
        ids.push_back(id);
        // Records where the unit arrived: 0 or 1 for its place, -1 when both arguments are null
        // and -2 when there are not exactly two.
        unitSlot.push_back(args.Length() == 2 ? (args[0] != nullptr ? 0 : args[1] != nullptr ? 1 : -1) : -2);
    }
    std::vector<int32_t> ids, unitSlot;
};

// Without a test world the unit's effect events reach the event bus.
TEST_F(UnitStatusEffectsTest, EffectEventsReachTheEventBusWithTheUnitInItsSlot)
{
    // Without the recorder the default world takes over, and its posts go to the event bus.
    // TearDown clears the pointer anyway, so nothing has to be put back.
    effects::StatusEffectWorld::Set(nullptr);
    BusEvents events;
    EventBus::get_Instance()->AddListener(&events);
    Add(u"Guard");
    UnitStatusEffects::RemoveEffectByName(*unit, u"Guard");
    EventBus::get_Instance()->RemoveListener(&events);
    EXPECT_EQ(events.ids, (std::vector<int32_t>{9801, 203, 204}));
    EXPECT_EQ(events.unitSlot, (std::vector<int32_t>{1, 0, 0}));
}

// The fighter's snapshot carries its effects: restored, they act on the same
// ticks and weigh on the same stats, and what came after the snapshot goes
// back to the pool without acting.
TEST_F(UnitStatusEffectsTest, ARestoredFighterAppliesTheSameEffectsOnTheSameTicks)
{
    // Fighters by their table ids, as the battle has them.
    struct TableWorld : RecordingWorld
    {
        // Both overrides go past RecordingWorld to the base class, so the ids written to the
        // snapshot lead back to the registered fighter.
        int16_t ObjectId(const Unit* u) const override { return StatusEffectWorld::ObjectId(u); }
        Unit* UnitById(int16_t id) const override { return StatusEffectWorld::UnitById(id); }
    } ids;
    effects::StatusEffectWorld::Set(&ids);
    UnitStatusEffects::Install();
    WhileRegistering([this] { unit->Register(); });
    ASSERT_GE(unit->get_SimId(), 0);

    Add(u"Guard");
    Add(u"Guard");
    Add(u"Beat");
    // Blue replaces the row's red, so the blue tint checked after the restore cannot have come
    // from the row.
    Add(u"Glow")->SetTint(0, 0, 1, 1);
    auto tick = [this]
    {
        for (StatusEffectList* list : {&unit->GetEffectsB(), &unit->GetEffectsC(), &unit->GetEffectsA()})
            UnitStatusEffects::TickEffectList(*unit, *list);
    };
    auto run = [&]
    {
        std::vector<int> at;
        for (int t = 0; t < 60; ++t)
        {
            const size_t before = ids.energy.size();
            tick();
            if (ids.energy.size() != before)
                at.push_back(t);
        }
        return at;
    };
    // After 25 ticks Beat has run once, on the 13th, and is due on the 26th. In run that is index
    // 0, followed by 13, 26, 39 and 52, the five runs asserted below. A restore that started the
    // period afresh would give 12, 25, 38 and 51 instead.
    for (int t = 0; t < 25; ++t)
        tick();
    // The fighter's own state and the effects in use, as a battle's snapshot has them.
    auto save = [](MemoryStream& stream)
    {
        // The fighters' state and the effects share one stream, so restore has to read them in the
        // order they are written here.
        SimObjectTable::WriteState(stream);
        GameBinaryWriter writer(stream);
        UnitStatusEffects::WriteAllLists(writer);
    };
    auto restore = [](MemoryStream& stream)
    {
        SimObjectTable::ReadState(stream);
        GameBinaryReader reader(stream);
        UnitStatusEffects::ReadAllLists(reader);
    };
    MemoryStream stream(4096);
    save(stream);
    // Guard's pair for code 1 weighs on this stat, so removing Guard changes it, and restoring
    // both stacks has to bring back this value.
    const int32_t stat = unit->GetStat(1);
    const std::vector<int> first = run();
    ASSERT_EQ(first.size(), 5u); // every 13 ticks

    // The unit is moved away from the snapshot in both directions: Ward is added, Guard and Glow
    // are removed. Guard is still there to remove, since its 300 is 180 ticks and 85 have passed.
    Add(u"Ward");
    UnitStatusEffects::RemoveEffectByName(*unit, u"Guard");
    UnitStatusEffects::RemoveEffectByName(*unit, u"Glow");
    EXPECT_NE(unit->GetStat(1), stat);
    const int32_t pooled = Effect::PooledCount();
    const size_t energyBefore = ids.energy.size();
    restore(stream);
    EXPECT_EQ(ids.energy.size(), energyBefore); // nothing acted while reading
    ASSERT_EQ(unit->GetEffectsB().Count(), 2);
    EXPECT_EQ(unit->GetEffectsB().Get(0)->GetName(), Text(u"Guard"));
    EXPECT_EQ(unit->GetEffectsB().Get(1)->GetName(), Text(u"Beat"));
    EXPECT_EQ(unit->GetEffectsC().Count(), 0);
    ASSERT_EQ(unit->GetEffectsA().Count(), 1);
    auto* guard = dynamic_cast<Effect*>(unit->GetEffectsB().Get(0));
    auto* glow = dynamic_cast<Effect*>(unit->GetEffectsA().Get(0));
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->GetStacks(), 2);
    EXPECT_EQ(guard->GetTarget(), unit);
    EXPECT_FLOAT_EQ(glow->GetTint()[2], 1.0f);
    EXPECT_EQ(Effect::PooledCount(), pooled - 1); // two came out of the pool, Ward went back
    EXPECT_EQ(unit->GetStat(1), stat);
    EXPECT_EQ(run(), first);

    UnitEffectHooks::tickEffectList = nullptr;
    // The local world ids is about to be destroyed, before TearDown runs, so the static pointer
    // has to leave it here.
    effects::StatusEffectWorld::Set(&world);
}

// The effect pool's side: prefabs by key, no particle systems.
struct PrefabAssets : VfxAssetCache, VfxParticleSystems
{
    // An unknown key gives null. For a known one the entry is new on each call, but its asset is
    // the registered prefab itself and not a copy.
    VfxResourceEntryPtr LoadResource(const std::string& key) override
    {
        auto it = prefabs.find(key);
        if (it == prefabs.end())
            return nullptr;
        auto e = std::make_shared<VfxResourceEntry>();
        e->asset = it->second;
        e->key = key;
        return e;
    }
    void ForgetResource(const VfxResourceEntryPtr&) override {}
    void LoadBundle(const std::string&, BundleLoaded) override {}
    void UnloadBundle(const VfxBundleRecordPtr&, bool) override {}
    bool HasOwn(ZazavEngine::GameObject*) override { return false; }
    float MaxDuration(ZazavEngine::GameObject*) override { return 0.0f; }
    void Play(ZazavEngine::GameObject*, float) override {}
    void Stop(ZazavEngine::GameObject*) override {}
    std::map<std::string, ZazavEngine::GameObject*> prefabs;
};

// Without a test world an effect's visual comes from the effect pool, under
// the target's attach point, and goes back to the pool at the effect's end.
TEST_F(UnitStatusEffectsTest, EffectVisualsComeFromTheEffectPoolUnderTheAttachPoint)
{
    game_test::FakeEffectsEngine::Install(&roots);
    PrefabAssets assets;
    VfxServices::Install(&assets, &assets);
    // The key is the pool's prefix plus the row's AssetName.
    assets.prefabs[std::string(VfxPool::kKeyPrefix) + "Halo"] = FakeUnitScene::NewObject("Halo");
    Unit* lit = MakeUnit("Lit");
    InPlay(lit, true);
    effects::StatusEffectWorld::Set(nullptr);

    Effect* halo = UnitStatusEffects::AddEffect(*lit, u"Halo", lit, nullptr, 0);
    ASSERT_NE(halo, nullptr);
    auto* visual = static_cast<VfxInstance*>(halo->GetVisual());
    ASSERT_NE(visual, nullptr);
    // The row's AssetName2=Aura names the attach point, so the visual's parent has to be the
    // transform of aura.
    auto* at = FakeUnitScene::transformOf[visual->get_gameObject()];
    EXPECT_EQ(FakeUnitScene::parents[at], FakeUnitScene::transformOf[aura]);
    VfxTemplate* templ = visual->GetTemplate();
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(templ->GetInUse().size(), 1u);
    // Applied again, the effect keeps the visual it has.
    halo->Apply(lit, lit, nullptr);
    EXPECT_EQ(halo->GetVisual(), visual);
    EXPECT_EQ(templ->GetInUse().size(), 1u);

    EXPECT_TRUE(UnitStatusEffects::RemoveEffectByName(*lit, u"Halo"));
    // The instance moves from in use to free: it is kept for another effect and not destroyed.
    EXPECT_TRUE(templ->GetInUse().empty());
    EXPECT_EQ(templ->GetFree().size(), 1u);

    // The pool is taken down while its services are still installed. The services are then cleared
    // because assets is a local object and must not stay referenced after the test.
    VfxPool::DestroyInstance();
    VfxServices::Install(nullptr, nullptr);
    effects::StatusEffectWorld::Set(&world);
}

} // namespace
