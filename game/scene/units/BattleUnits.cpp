/*
 * Builds the fighters of a battle, wraps them and their teams for the scene set-up, and tears both
 * down again. CreateUnit puts the factory on the registry, which gives back a unit; the wrapper
 * then takes over the parts the factory remembered while making the object. The set-up drives that
 * wrapper through side, components, character, skills and animation. Wrappers live in the
 * BattleUnits instance and are found again by their unit's pointer, so roster and team lookups
 * give null for units made elsewhere. ClearUnits ends the life of both kinds of wrapper.
 */
#include "game/scene/units/BattleUnits.h"

#include <algorithm>
#include <exception>

#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "game/combat/actor/ActionStateActor.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/combat/animation/AnimationView.h"
#include "game/data/TextUtf.h"
#include "game/data/models/CharacterData.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/GameDebug.h"
#include "game/flow/TableAccess.h"
#include "game/flow/root/GameRoot.h"
#include "game/simulation/units/HitZoneSet.h"
#include "game/scene/MoverPool.h"
#include "game/scene/units/BattleHitZones.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/AttachmentSet.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/data/CharacterDataView.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// An engine object can be destroyed while its script-side object is still there, so a pointer that
// is not null is not enough: the native half has to exist too.
bool Alive(const ZazavEngine::Object* o)
{
    return o != nullptr && o->GetNativePtr() != nullptr;
}

void Warn(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}

// Null for a null unit, a unit without an actor yet, and an actor of another type, so callers need
// one test only.
ActionStateActor* StateActorOf(Unit* unit)
{
    return unit != nullptr ? dynamic_cast<ActionStateActor*>(unit->GetActor()) : nullptr;
}

// The data's fighter set; null when the data folder has none.
ActionSetAsset* DataActionSet()
{
    auto* asset = ZazavEngine::Resources::Load<ActionSetAsset>(script::StringNew(FighterFactory::kDataActionSetPath));
    return ZazavEngine::Object::op_Implicit(asset) ? asset : nullptr;
}

// The zones the data's fighter set names (none without the set).
const std::vector<HitZoneBox>& DataZones()
{
    static const std::vector<HitZoneBox> none;
    static std::vector<HitZoneBox> zones;
    static const ActionSetAsset* read = nullptr;
    ActionSetAsset* asset = DataActionSet();
    if (asset == nullptr)
        return none;
    if (asset == read)
        return zones;
    zones.clear();
    try
    {
        if (std::shared_ptr<ActionSet> set = ActionSetCache::Instance().GetOrLoad(asset))
            zones = BattleHitZones::FromActionSet(*set);
    }
    catch (const std::exception& e)
    {
        Warn(std::string("FighterFactory: the fighters' action set does not load: ") + e.what());
    }
    // Set after a failed load as well: the zones then stay empty, and the same asset is neither
    // tried nor warned about again for the next fighter.
    read = asset;
    return zones;
}

// The built-in fallback, made on first use and kept for the rest of the run, so its address may be
// handed to any number of actors.
const ActionStateSetReference& SampleSet()
{
    static const ActionStateSetReference reference = []
    {
        ActionStateSetReference r;
        r.clips.emplace(); // a clip list with no clips of its own
        ActionSetSource source;
        source.Name = FromUtf8(FighterFactory::kActionSetName);
        source.ScriptA = FromUtf8(FighterFactory::ActionScript());
        r.source = std::move(source);
        return r;
    }();
    return reference;
}
} // namespace

// ---- The fighter's object.

const std::vector<std::string>& FighterFactory::StateNames()
{
    // Idle and walk, the character rows' two attacks and their skill.
    static const std::vector<std::string> names = {"Idle", "Walk", "Strike", "Shot", "Burst"};
    return names;
}

// Writes three sections: the states, the links and the self links. For "Strike" the links section
// gets "[Idle]", "Target Strike", "Trigger Strike", then "[Strike]", "Target Idle", "Trigger End";
// Idle itself is skipped there and gets its own trigger in the last section, so it can be started
// again from idle.
std::string FighterFactory::ActionScript()
{
    std::string text = "==actions==\n";
    for (const std::string& s : StateNames())
        text += "[" + s + "]\n";
    // From idle every action can start; each one ends back in idle.
    text += "==links==\n";
    for (const std::string& s : StateNames())
        if (s != "Idle")
            text += "[Idle]\nTarget " + s + "\nTrigger " + s + "\n[" + s + "]\nTarget Idle\nTrigger End\n";
    text += "==selflinks==\n[Idle]\nTrigger Idle\n";
    return text;
}

bool FighterFactory::HasCharacterData(const UnitSpawnRecord& record)
{
    if (CharacterTable::get_Instance()->Get(record.characterId) != nullptr)
        return true;
    Warn(kUnknownCharacterWarning + std::to_string(record.characterId));
    return false;
}

// Null when the id has no character row. Otherwise the object is complete on return, and the
// pieces the wrapper needs later wait in last_ until TakeParts collects them.
ZazavEngine::GameObject* FighterFactory::Instantiate(const UnitSpawnRecord& record)
{
    const UnitRecord* row = CharacterTable::get_Instance()->Get(record.characterId);
    if (row == nullptr)
        return nullptr;
    auto* go = script::New<ZazavEngine::GameObject>();
    go->Construct(script::StringNew(ToUtf8(row->get_Key()).c_str()));
    // The actor and the player first: the unit's wake looks them up.
    go->AddComponent<AnimationPlayer>();
    go->AddComponent<ActionStateActor>();
    auto* hurtbox = go->AddComponent<BoxCollisionBody>();
    go->AddComponent<UnitHitReceiver>();
    go->AddComponent<AttachmentSet>();
    go->AddComponent<ToggledObjectsHolder>();
    // The view point the unit shows and hides, the aura its effects hang on.
    auto child = [&](const char* name)
    {
        auto* c = script::New<ZazavEngine::GameObject>();
        c->Construct(script::StringNew(name));
        // False keeps the child's local placement, so it sits at the fighter's own point instead
        // of holding its world position.
        c->get_transform()->SetParent(go->get_transform(), false);
        return c;
    };
    // Emptied first, so that no part of an earlier fighter can remain among this one's.
    last_ = {};
    last_.viewPoint = child(Unit::kChildAName);
    last_.aura = child(Unit::kSpawnerAttachPoint);
    last_.spawner = go->AddComponent<UnitEffectSpawner>();
    if (last_.spawner != nullptr)
        last_.spawner->attachPoints.push_back({Unit::kSpawnerAttachPoint, last_.aura});
    last_.hurtbox = hurtbox;
    // The unit is added after the parts it works with, and the hurtbox is shaped only now because
    // it needs the unit as its owner.
    Unit* unit = go->AddComponent<Unit>();
    if (hurtbox != nullptr)
        ShapeHurtbox(*hurtbox, unit);
    // The zones after the hurtbox: their bodies take the next slots.
    if (unit != nullptr)
        BattleHitZones::AddZones(*go, *unit, DataZones());
    return go;
}

void FighterFactory::ShapeHurtbox(BoxCollisionBody& body, Unit* unit)
{
    const UnitBodySettings settings;
    body.SetLayer(static_cast<CollisionLayer>(kHurtboxLayer));
    body.SetSideFilter(OtherSides);
    if (unit != nullptr)
        body.SetOwner(unit);
    // No offset and a scale of one: the fixed-point values count hundredths, so 100 is 1.0.
    body.SetTransform(FixedVector3::Zero(), FixedVector3::FromRaw(100, 100, 100));
    // From the feet up: the centre is half the height above the unit's point.
    body.SetShape(settings.centreFixed + FixedVector3::FromRaw(0, settings.height / 2, 0),
                  FixedVector3::FromRaw(2 * settings.radius, settings.height, 2 * settings.radius));
}

// Returns the number of clips added. It is 0 when the unit has no player or the player's animation
// is not a value view. A state that already exists is kept, so a second call with the same set
// adds nothing.
int32_t FighterFactory::AddDataClips(Unit& unit, const ActionSet& set)
{
    // The unit may not have bound its player yet; the component on the object is used then.
    AnimationPlayer* player = unit.GetAnimationPlayer() != nullptr ? unit.GetAnimationPlayer() : unit.GetComponent<AnimationPlayer>();
    auto* view = player != nullptr ? dynamic_cast<ValueAnimationView*>(player->GetAnimation()) : nullptr;
    if (view == nullptr)
        return 0;
    const TextView prefix(kClipParameterPrefix);
    int32_t added = 0;
    for (const auto& parameter : set.ActionParameters())
    {
        // A parameter counts only with some name after the prefix and at least one frame; the size
        // test comes first so that the prefix comparison has enough characters.
        if (parameter == nullptr || parameter->Name.size() <= prefix.size() ||
            TextView(parameter->Name).substr(0, prefix.size()) != prefix || parameter->Value < 1)
            continue;
        const std::string name = ToUtf8(TextView(parameter->Name).substr(prefix.size()));
        if (view->GetState(name) != nullptr)
            continue;
        // A clip of n frames lasts n - 1 ticks.
        view->AddState(name, static_cast<float>(parameter->Value - 1) / 60.0f);
        ++added;
    }
    return added;
}

// Hands the parts over and forgets them, so a second call without a new object gives empty parts.
FighterParts FighterFactory::TakeParts()
{
    FighterParts parts = last_;
    last_ = {};
    return parts;
}

// ---- A fighter.

BattleUnit::~BattleUnit() = default;

// Accepts a wrapper without a unit; the setters below use unit_ directly and need a real one.
bool BattleUnit::IsLive() const
{
    return unit_ != nullptr && unit_->IsLive();
}

void BattleUnit::SetSlot(int32_t slot)
{
    slot_ = slot;
    unit_->set_TeamSlot(slot);
    unit_->SetRosterSlot(slot);
}

void BattleUnit::SetSide(int32_t side)
{
    unit_->SetSide(side);
    if (parts_.hurtbox != nullptr && Alive(parts_.hurtbox))
        parts_.hurtbox->SetSide(side);
    // The zones' bodies take the side too: a fighter never strikes its own.
    if (unit_->hitZones != nullptr)
        unit_->hitZones->Bind(nullptr);
}

int32_t BattleUnit::GetSide() const
{
    return unit_->GetSide();
}

// Can be called more than once: each step first checks whether its link is already there and fills
// only what is absent. The unit comes first, since its actor can be looked up only after its wake.
void BattleUnit::BindComponents()
{
    // The engine wakes behaviours as they are added; a scene without that
    // leaves it to here. Either way each runs once.
    if (unit_->GetActor() == nullptr)
        unit_->Awake();
    if (ActionStateActor* actor = StateActorOf(unit_))
    {
        // An actor without a player has not woken yet. One that has woken but points at another
        // unit, or at none, is only given this unit.
        if (actor->GetPlayer() == nullptr)
            actor->Awake();
        else if (actor->GetUnit() != unit_)
            actor->SetUnit(unit_);
    }
    // Stands in for the lookup by child name where the scene's transforms cannot do it.
    if (unit_->childA == nullptr)
        unit_->childA = parts_.viewPoint;
    if (unit_->GetEffectSpawnerA() == nullptr)
        unit_->SetEffectSpawnerA(parts_.spawner);
    if (unit_->GetAnimationPlayer() == nullptr)
        unit_->BindAnimationPlayer();
}

void BattleUnit::SetUpView()
{
    unit_->ResetTint();
    unit_->SetToggledObjectsActive(true);
}

// The model pointer is cast without a check, so it must really point at a CharacterData. The unit
// receives a plain pointer to the view, which this wrapper owns; the wrapper therefore has to
// outlive the unit's use of its character.
void BattleUnit::SetEntry(const TeamEntry& entry)
{
    if (entry.model != nullptr)
        character_ = static_cast<const CharacterData*>(entry.model);
    else
    {
        ownCharacter_ = std::make_shared<CharacterData>(entry.characterId);
        character_ = ownCharacter_.get();
    }
    view_ = std::make_unique<CharacterDataView>(*character_);
    unit_->SetCharacterData(view_.get());
}

// A failure is reported and swallowed, so one character's bad skill data does not stop the set-up
// of the others.
void BattleUnit::BuildAbilities()
{
    try
    {
        unit_->SetUpSkills();
    }
    catch (const std::exception& e)
    {
        Warn(std::string("BattleUnit: the skills of ") + unit_->GetBaseName() + " are not set up: " + e.what());
    }
}

// An actor that already has a default set goes straight to its transitions. Otherwise the data's
// set is used when it loads, and the built-in one when the asset is absent or its load fails. If
// the actor refuses the set, the transitions are not made.
void BattleUnit::InitAnimation()
{
    ActionStateActor* actor = StateActorOf(unit_);
    if (actor == nullptr)
        return;
    if (actor->GetDefaultSet() == nullptr)
    {
        // Static so that the reference given to the actor is still valid after this call; fighters
        // set up from the data share it.
        static ActionStateSetReference data;
        ActionSetAsset* asset = DataActionSet();
        const ActionStateSetReference* reference = &SampleSet();
        if (asset != nullptr)
        {
            std::shared_ptr<ActionSet> set;
            try
            {
                set = ActionSetCache::Instance().GetOrLoad(asset);
            }
            catch (const std::exception& e)
            {
                Warn(std::string("BattleUnit: the fighters' action set does not load: ") + e.what());
            }
            if (set != nullptr)
            {
                // The clips first: the player makes its tracks as the set loads.
                FighterFactory::AddDataClips(*unit_, *set);
                data = ActionStateSetReference{};
                data.clips.emplace();
                data.asset = asset;
                reference = &data;
            }
        }
        if (!actor->SetStateSets(reference, nullptr))
            return;
    }
    actor->InitTransitions();
}

void BattleUnit::SetPositionAndFacing(const FixedVector3& position, int32_t facing)
{
    unit_->SetSavedPlacement(position, facing > 0 ? 1 : 0);
}

void BattleUnit::Activate()
{
    unit_->ResetForBattle();
}

void BattleUnit::Show()
{
    unit_->Show();
}

void BattleUnit::Hide()
{
    unit_->Hide();
}

void BattleUnit::ClearPending()
{
    unit_->pendingEntries.clear();
    if (ActionStateActor* actor = StateActorOf(unit_))
        actor->ClearPending();
}

// ---- A team.

void BattleTeam::AddUnit(IBattleUnit* unit)
{
    if (Unit* u = BattleUnits::UnitOf(unit))
        team_->AddUnit(u);
}

// The steps run in this order inside one try: a throw from any of them skips the rest and ends as
// a warning.
void BattleTeam::SetTeamValue(int32_t value)
{
    try
    {
        team_->SetUp(value);
        // The special command is ready only with the leader's ability row.
        team_->LoadAbilityRow();
        team_->ResetGauges();
    }
    catch (const std::exception& e)
    {
        Warn(std::string(BattleUnits::kTeamSetUpWarning) + e.what());
    }
}

IBattleUnit* BattleTeam::GetPrimaryUnit()
{
    return owner_.Find(team_->GetPrimaryUnit());
}

// Partners without a wrapper here are left out, so the list can be shorter than the team's.
std::vector<IBattleUnit*> BattleTeam::GetReserveUnits()
{
    std::vector<IBattleUnit*> out;
    for (Unit* u : team_->GetPartnerUnits())
        if (IBattleUnit* b = owner_.Find(u))
            out.push_back(b);
    return out;
}

// ---- The registry, the tables and the roster.

BattleUnits::BattleUnits() = default;

// Takes the factory off the registry only if it is still this one, which would otherwise be left
// pointing at a destroyed member.
BattleUnits::~BattleUnits()
{
    if (UnitRegistry::factory == &factory_)
        UnitRegistry::factory = nullptr;
}

IBattleUnit* BattleUnits::Find(const Unit* unit) const
{
    if (unit == nullptr)
        return nullptr;
    for (const auto& b : units_)
        if (b->GetUnit() == unit)
            return b.get();
    return nullptr;
}

Unit* BattleUnits::UnitOf(IBattleUnit* unit)
{
    auto* b = dynamic_cast<BattleUnit*>(unit);
    return b != nullptr ? b->GetUnit() : nullptr;
}

// The wrapper is made on first request and kept under the team's pointer, so repeated calls give
// the same one until ClearUnits. Null when there is no registry or no team of this kind on the
// side.
IBattleTeam* BattleUnits::GetTeam(int32_t side)
{
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    TeamBase* base = registry != nullptr ? registry->GetTeam(side) : nullptr;
    Team* team = base != nullptr ? base->AsTeam() : nullptr;
    if (team == nullptr)
        return nullptr;
    std::unique_ptr<BattleTeam>& slot = teams_[team];
    if (!slot)
        slot = std::make_unique<BattleTeam>(team, *this);
    return slot.get();
}

// Only warns: the row is looked up by the entry's character id, while the message names the key.
void BattleUnits::LookUpEntry(const TeamEntry& entry, int64_t key)
{
    if (CharacterTable::get_Instance()->Get(entry.characterId) == nullptr)
        Warn(kUnknownKeyWarning + std::to_string(key));
}

IBattleUnit* BattleUnits::CreateUnit(const TeamEntry& entry)
{
    // The fighters' movers exist before the battle's registration hands out
    // their pool and table ids (the pool is filled once).
    if (fillsMoverPool)
        MoverPool::PrewarmDefault();
    // The factory is swapped in for this one call and the former one put back, also when no unit
    // comes out.
    IUnitFactory* previous = UnitRegistry::factory;
    UnitRegistry::factory = &factory_;
    Unit* unit = UnitRegistry::CreateUnit(UnitSpawnRecord{entry.characterId, entry.packedHigh});
    UnitRegistry::factory = previous;
    if (unit == nullptr)
        return nullptr;
    units_.push_back(std::make_unique<BattleUnit>(unit, factory_.TakeParts()));
    // Runs after the wrapper is stored, so Find already knows the unit inside the hook.
    if (modelHook != nullptr)
        modelHook(*unit);
    return units_.back().get();
}

bool BattleUnits::HasRoster()
{
    return GameRoot::GetRoster() != nullptr;
}

// A null or foreign fighter resolves to a null unit, which empties the slot.
void BattleUnits::SetRosterUnit(int32_t slot, IBattleUnit* unit)
{
    if (GameRoot* root = GameRoot::GetRoster())
        root->SetRosterUnit(slot, UnitOf(unit));
}

IBattleUnit* BattleUnits::GetRosterUnit(int32_t slot)
{
    GameRoot* root = GameRoot::GetRoster();
    return root != nullptr ? Find(root->GetRosterUnit(slot)) : nullptr;
}

// The order matters: the roster is cleaned while Find can still recognise this set-up's units, and
// the wrappers go last because the loop over them reaches the objects to destroy. Fighter and team
// pointers handed out before are invalid afterwards.
void BattleUnits::ClearUnits()
{
    if (GameRoot* root = GameRoot::GetRoster())
        for (int32_t slot = 0; slot < 2; ++slot)
            if (Find(root->GetRosterUnit(slot)) != nullptr)
                root->SetRosterUnit(slot, nullptr);
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists())
    {
        // Reset lets go of the instance; the next battle makes a new one.
        registry->Reset();
        delete registry;
    }
    for (const auto& b : units_)
    {
        Unit* unit = b->GetUnit();
        if (unit != nullptr && unit->IsLive() && Alive(unit->get_gameObject()))
            ZazavEngine::Object::Destroy(unit->get_gameObject());
    }
    units_.clear();
    teams_.clear();
}

void BattleUnits::ResetCollision()
{
    CollisionWorld::Reset();
    CollisionWorld::SetRegistrationOpen(false);
}

BattleUnits& BattleUnits::Instance()
{
    // Never destroyed: fighters still held at exit keep their characters,
    // whose tables may already be gone.
    static BattleUnits* units = new BattleUnits();
    return *units;
}

void BattleUnits::Install()
{
    SceneSetupServices services = SceneSetupServices::Get();
    services.units = &Instance();
    SceneSetupServices::Install(services);
    BattleHitZones::Install();
}

} // namespace zz::game
