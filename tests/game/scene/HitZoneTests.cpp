// Hit zones over fake bodies, materials and scene lookups: switching on and
// off, the default attack, the snapshot record, contacts the exchange
// accepts or rejects, and the animation event relay.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/HitZone.h"
#include "game/simulation/units/HitZoneSet.h"
#include "game/data/actions/DataObjectKinds.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/kernel/SimRandom.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/HitFakes.h"

namespace
{
using namespace zz::game;
using game_test::FakeFighter;

// Records what a zone does to its collision body. Switches and modes are kept as lists, so a test
// can see a repeated call as well as the last value.
class FakeBody final : public IHitZoneBody
{
public:
    void SetEnabled(bool value) override { enabled.push_back(value); }
    void SetMode(int32_t value) override { modes.push_back(value); }
    void SetLayer(int32_t value) override { layer = value; }
    void BindOwner(Hurtbox* unit) override { owner = unit; }
    int32_t PrepareSnapshot() override { return 7; }
    ContactValue GetContactValue() const override { return contact; }
    void UnregisterBody() override { registered = false; }
    // The handler is kept so that a test can call it with any object, in place of a real contact.
    void SetContactHandler(std::function<void(void*)> value) override { handler = std::move(value); }
    std::vector<bool> enabled;
    std::vector<int32_t> modes;
    int32_t layer = -1;
    Hurtbox* owner = nullptr;
    ContactValue contact{{9, 8, 7}};
    bool registered = true;
    std::function<void(void*)> handler;
};

// Colours are kept in the order they were set, which shows both the tint and how often the zone
// changed it.
class FakeMaterial final : public IHitZoneMaterial
{
public:
    void SetColour(int32_t property, ZazavEngine::Color c) override
    {
        lastProperty = property;
        colours.push_back(c);
    }
    int32_t lastProperty = 0;
    std::vector<ZazavEngine::Color> colours;
};

// Side, kind and team value are different constants, so each can be recognised where it turns up
// later: 1 as the body's layer, 4 and 33 in the attack that was used.
class FakeZoneUnit final : public IHitZoneUnit
{
public:
    Hurtbox* GetHurtbox() override { return &fighter; }
    int32_t GetSide() const override { return 1; }
    int32_t GetKind() const override { return 4; }
    int32_t GetTeamAttackValue() const override { return 33; }
    // The result points into the map, whose entries keep their address when others are added.
    // Tests can therefore compare it with the address of the row. An unknown key gives null, which
    // makes the zone use its default attack.
    HitZoneAttack* FindAttackData(const std::string& key) override
    {
        auto it = attacks.find(key);
        return it == attacks.end() ? nullptr : &it->second;
    }
    FakeFighter fighter;
    std::map<std::string, HitZoneAttack> attacks;
};

// Stands in for the lookups a zone makes in its scene. The body and the material may be null, and
// the enabled flag is stored per zone, so zones without a body can still be told apart.
class FakeZoneScene final : public IHitZoneScene
{
public:
    IHitZoneBody* FindBody(HitZone&) override { return body; }
    IHitZoneMaterial* FindMaterial(HitZone&) override { return material; }
    // An object that was not entered as a part gives null, and so does a null object, since
    // neither is in the map.
    Hurtbox* FindUnitPart(void* other) override
    {
        auto it = parts.find(other);
        return it == parts.end() ? nullptr : it->second;
    }
    bool HasUnitPart(HitZone&) override { return hasPart; }
    void AddUnitPart(HitZone&, IHitZoneUnit*) override
    {
        ++partsAdded;
        // From here on the scene reports a part, which is what keeps a zone from adding a second
        // one.
        hasPart = true;
    }
    void SetEnabled(HitZone& zone, bool value) override { enabled[&zone] = value; }
    // A zone not seen before is entered as false, so zones start switched off.
    bool IsEnabled(HitZone& zone) override { return enabled[&zone]; }
    int32_t PropertyToId(const char*) override { return 42; }
    IHitZoneBody* body = nullptr;
    IHitZoneMaterial* material = nullptr;
    std::map<void*, Hurtbox*> parts;
    std::map<HitZone*, bool> enabled;
    bool hasPart = false;
    int partsAdded = 0;
};

bool SameColour(ZazavEngine::Color a, ZazavEngine::Color b)
{
    // Exact comparison works because the colours are constants handed through and not computed.
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Zones find their body and material through the installed scene, so it must be in place before a
// zone awakes. Both hooks point to members here and are cleared again in the teardown.
class HitZoneTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        HitZoneScene::Install(&scene);
        HitPresentation::Install(&show);
        SimRandomSource::Seed(5);
        scene.body = &body;
        scene.material = &material;
        HitZoneAttack slash;
        slash.info.damage = 30;
        unit.attacks["Slash"] = slash;
    }
    void TearDown() override
    {
        HitZoneScene::Install(nullptr);
        HitPresentation::Install(nullptr);
        NameHashTable::Clear();
        GameTestWorld::TearDown();
    }
    FakeZoneScene scene;
    FakeBody body;
    FakeMaterial material;
    FakeZoneUnit unit;
    game_test::RecordingHitPresentation show;
    // SetActive takes the key by pointer, so the key needs a named string; null serves when
    // switching off.
    const std::string slashKey = "Slash";
};

TEST_F(HitZoneTest, SwitchingOnTintsYellowAndOffTwiceDoesNothingTheSecondTime)
{
    HitZone zone;
    zone.Awake(); // off already: nothing to switch
    EXPECT_TRUE(body.enabled.empty());
    // Awake switches nothing here but does connect the contact handler, without which no hit could
    // reach the zone.
    ASSERT_TRUE(static_cast<bool>(body.handler));
    zone.Bind(&unit);
    EXPECT_EQ(body.layer, 1);
    EXPECT_EQ(body.owner, &unit.fighter);

    // The zone is armed first to show that switching it on clears that state.
    zone.SetArmed(true);
    zone.SetActive(true, &slashKey);
    EXPECT_FALSE(zone.IsArmed());
    EXPECT_EQ(zone.GetAttackData(), &unit.attacks["Slash"]);
    EXPECT_TRUE(scene.IsEnabled(zone));
    EXPECT_EQ(body.enabled, std::vector<bool>{true});
    EXPECT_EQ(body.modes.back(), 2);
    ASSERT_EQ(material.colours.size(), 1u);
    EXPECT_TRUE(SameColour(material.colours[0], ZazavEngine::Color{1, 0.92156863f, 0.015686275f, 1}));
    EXPECT_EQ(material.lastProperty, 42);

    zone.SetActive(false, nullptr);
    zone.SetActive(false, nullptr);
    // The second switch-off reaches neither the body nor the material: one true and one false, and
    // two colours in all.
    EXPECT_EQ(body.enabled, (std::vector<bool>{true, false}));
    ASSERT_EQ(material.colours.size(), 2u);
    EXPECT_TRUE(SameColour(material.colours[1], HitZone::kOffColour));
}

// The scene's flag does not depend on a body, while the tint does: the material is available here
// and still gets no colour.
TEST_F(HitZoneTest, WithoutABodyOnlyTheFlagSwitchesAndUnknownKeysUseTheDefault)
{
    scene.body = nullptr;
    HitZone zone;
    zone.Awake();
    zone.Bind(&unit);
    const std::string unknown = "Kick";
    zone.SetActive(true, &unknown);
    EXPECT_TRUE(scene.IsEnabled(zone));
    EXPECT_TRUE(material.colours.empty());
    ASSERT_NE(zone.GetAttackData(), nullptr);
    // The marker is how the default attack is told from one found in the unit's table.
    EXPECT_EQ(zone.GetAttackData()->fallbackMarker, 1);
    zone.SetBodyEnabled(true); // no body: nothing
    EXPECT_EQ(scene.partsAdded, 0);
}

// Enabling needs a unit part on the zone. The first call adds it, and the second finds it and adds
// none.
TEST_F(HitZoneTest, TheBodyIsEnabledWithAUnitPartOnce)
{
    HitZone zone;
    zone.Awake();
    zone.Bind(&unit);
    zone.SetBodyEnabled(true);
    zone.SetBodyEnabled(true);
    EXPECT_EQ(scene.partsAdded, 1);
    // The body's mode is 3 while it is enabled and 2 after it is disabled.
    EXPECT_EQ(body.modes.back(), 3);
    zone.SetBodyEnabled(false);
    EXPECT_EQ(body.modes.back(), 2);
    EXPECT_EQ(zone.RunBodyHook(), 7);
    zone.UnregisterBody();
    EXPECT_FALSE(body.registered);
}

TEST_F(HitZoneTest, ASnapshotRestoresTheKeyAndTheFlag)
{
    // The snapshot stores the key as a hash, so the name must be registered before it can be read
    // back as text.
    NameHashTable::Register(u"Slash");
    HitZone zone;
    zone.Awake();
    zone.Bind(&unit);
    zone.SetActive(true, &slashKey);
    MemoryStream stream(16);
    GameBinaryWriter writer(stream);
    zone.WriteState(writer);
    // Four bytes for the hash of the key and one for the flag.
    EXPECT_EQ(stream.Position(), 5u);

    zone.SetActive(false, nullptr);
    HitZone copy;
    copy.Awake();
    copy.Bind(&unit);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    copy.ReadState(reader);
    EXPECT_EQ(copy.GetAttackKey(), "Slash");
    EXPECT_TRUE(scene.IsEnabled(copy));
    // The stream carries the key and not the attack itself. The attack is looked up again in the
    // unit's table, which is why the copy was bound first.
    copy.ResolveAttack();
    EXPECT_EQ(copy.GetAttackData(), &unit.attacks["Slash"]);
}

// A contact that finds no unit part, or that the exchange refuses, leaves the zone on for the next
// one. The first accepted hit switches it off, so one switch-on lands at most one hit.
TEST_F(HitZoneTest, AContactHitsOnceThroughTheExchange)
{
    HitZone zone;
    zone.Awake();
    zone.Bind(&unit);
    FakeFighter victim, rejected;
    rejected.invulnerable = true;
    // The integers are there for their addresses, which act as the objects that touch the zone.
    int victimObject = 0, rejectedObject = 0, bareObject = 0;
    scene.parts[&victimObject] = &victim;
    scene.parts[&rejectedObject] = &rejected;
    zone.SetActive(true, &slashKey);

    body.handler(&bareObject);   // no unit part
    body.handler(&rejectedObject); // refused by the exchange
    body.handler(nullptr);
    EXPECT_TRUE(scene.IsEnabled(zone));
    EXPECT_TRUE(rejected.received.empty());

    // An attacker that is not its team's active unit is refused too.
    unit.fighter.active = false;
    body.handler(&victimObject);
    EXPECT_TRUE(victim.received.empty());
    unit.fighter.active = true;

    body.handler(&victimObject);
    ASSERT_EQ(victim.received.size(), 1u);
    EXPECT_EQ(victim.received[0].GetDisplayWeight(), 30);
    // The contact fills in the unit's own row and not a copy: owner, source, kind, team value and
    // the body's contact value are all found there afterwards.
    const HitZoneAttack& used = unit.attacks["Slash"];
    EXPECT_EQ(used.info.owner, &unit.fighter);
    EXPECT_EQ(used.info.sourceObject, &zone);
    EXPECT_EQ(used.kindValue, 4);
    EXPECT_EQ(used.teamValue, 33);
    EXPECT_EQ(used.contactValue[0], 9);
    EXPECT_FALSE(scene.IsEnabled(zone)); // off after the hit
}

// ---- The set of one fighter's zones.

class HitZoneSetTest : public HitZoneTest
{
protected:
    void SetUp() override
    {
        HitZoneTest::SetUp();
        // Each zone its own body, so both can be told apart.
        scene.body = nullptr;
        // Neither zone has a body here, so these tests read their state from the scene's flag for
        // each zone.
        left.Awake();
        right.Awake();
        set.Add(&left, "Left");
        set.Add(&right, "Right");
        set.Add(&left, "Again"); // a zone is listed once
        auto owned = std::make_unique<FakeZoneUnit>();
        owned->attacks["Slash"].info.damage = 30;
        // The set takes over the unit with the move below. The plain pointer is taken before that
        // and stays valid as long as the set keeps the unit.
        fighter = owned.get();
        set.Bind(std::move(owned));
    }
    HitZone left, right;
    // The set holds plain pointers to the zones. Being declared after them, it is destroyed before
    // them.
    HitZoneSet set;
    FakeZoneUnit* fighter = nullptr;
};

TEST_F(HitZoneSetTest, ZonesSwitchByNameAndAMoveLeavesNoneOn)
{
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(set.Find("Right"), &right);
    // The second entry of the same zone was dropped whole: it neither adds to the count nor gives
    // the zone another name.
    EXPECT_EQ(set.Find("Again"), nullptr);
    // Binding the set binds its zones to the same unit.
    EXPECT_EQ(left.unit, fighter);

    EXPECT_TRUE(set.SetActive("Right", true, &slashKey));
    EXPECT_FALSE(scene.IsEnabled(left));
    EXPECT_TRUE(scene.IsEnabled(right));
    EXPECT_EQ(right.GetAttackData(), &fighter->attacks["Slash"]);
    EXPECT_FALSE(set.SetActive("Tail", true, &slashKey)); // warned, nothing changes
    EXPECT_EQ(set.ActiveCount(), 1);

    set.SetActive("Left", true, &slashKey);
    set.SwitchAllOff();
    EXPECT_EQ(set.ActiveCount(), 0);
}

// An event's text is turned into a payload by the registry, and the set reads the zone, the switch
// and the step from it. The step becomes the attack key.
TEST_F(HitZoneSetTest, FrameEventsCarryTheZoneTheSwitchAndTheStep)
{
    HitZoneSet::RegisterMessageKind();
    HitZoneSet::RegisterMessageKind(); // once in the registry
    int rows = 0;
    for (const DataObjectKind& row : DataObjectRegistry::Rows())
        rows += row.Name == HitZoneSet::kMessageKind ? 1 : 0;
    // Registering the kind a second time must not add a second row.
    EXPECT_EQ(rows, 1);
    const Text onText = u"zone:Left,on:True,step:Slash", offText = u"zone:Left,on:False", emptyText = u"on:True";
    DataObjectPtr on = DataObjectRegistry::Create(HitZoneSet::kMessageKind, &onText);
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(set.HandleMessage(on.get()));
    EXPECT_TRUE(scene.IsEnabled(left));
    EXPECT_EQ(left.GetAttackKey(), "Slash");

    DataObjectPtr off = DataObjectRegistry::Create(HitZoneSet::kMessageKind, &offText);
    // Switching off needs no step, just as the direct call takes a null key.
    EXPECT_TRUE(set.HandleMessage(off.get()));
    EXPECT_FALSE(scene.IsEnabled(left));

    // No zone named, another kind's payload, or none: refused.
    DataObjectPtr empty = DataObjectRegistry::Create(HitZoneSet::kMessageKind, &emptyText);
    BoxData other;
    // The casts give the three pointers one common type, which the braced list needs.
    for (DataObject* bad : {empty.get(), static_cast<DataObject*>(&other), static_cast<DataObject*>(nullptr)})
        EXPECT_FALSE(set.HandleMessage(bad));
    EXPECT_EQ(set.ActiveCount(), 0);
}

TEST_F(HitZoneSetTest, TheSnapshotHoldsEveryZoneInListOrderAndFindsTheAttacksAgain)
{
    const std::string kick = "Kick"; // the fighter has no row for it
    // The missing row makes the left zone use the default attack, the case checked at the end.
    set.SetActive("Left", true, &kick);
    set.SetActive("Right", true, &slashKey);
    MemoryStream stream(32);
    GameBinaryWriter writer(stream);
    set.WriteState(writer);
    // Two zones of 5 bytes each, with no count or names in between. The reading set must therefore
    // list the same zones in the same order.
    EXPECT_EQ(stream.Position(), 10u);

    set.SwitchAllOff();
    // Switching off leaves the key in place, so it is cleared here; Kick can then only come from
    // the stream.
    left.attackKey.clear();
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    set.ReadState(reader);
    EXPECT_EQ(left.GetAttackKey(), "Kick");
    EXPECT_EQ(right.GetAttackKey(), "Slash");
    EXPECT_EQ(set.ActiveCount(), 2);
    EXPECT_EQ(right.GetAttackData(), &fighter->attacks["Slash"]);
    // A zone that was on with the default attack lands it after the read as
    // it would have without: the restored tick must not drop the hit.
    ASSERT_NE(left.GetAttackData(), nullptr);
    EXPECT_EQ(left.GetAttackData()->fallbackMarker, 1);
}

// The four values reach the handler in their order, and a relay without a handler drops them
// without an error.
TEST(AnimationEventRelayTest, HandsTheFourValuesOnInOrder)
{
    AnimationEventRelay relay;
    relay.Relay({1, 2, 3, 4}); // no handler: nothing
    std::vector<int64_t> seen;
    relay.handler = [&](int32_t a, int32_t b, int64_t c, int32_t d) { seen = {a, b, c, d}; };
    // The third value, 2 to the power of 40, does not fit in 32 bits and would be lost if it were
    // narrowed on the way.
    relay.Relay({1, 2, int64_t(1) << 40, 4});
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, int64_t(1) << 40, 4}));
}

} // namespace
