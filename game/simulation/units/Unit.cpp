/*
 * Runs one fighter: it wires the fighter's components to a shared frame state, advances them each
 * fixed tick, smooths them each frame, and saves or restores them as a snapshot. Awake comes
 * first, because it creates the motor and receiver that BindAnimationPlayer needs; ResetForBattle
 * needs both. In a tick, input feeds the actor, the actor and animation advance, the motor moves
 * the body, and status effects expire last. Stats are recomputed from the base values and three
 * effect lists, then written into the character's stats object, from which other code reads them.
 */
#include "game/simulation/units/Unit.h"

#include <cstring>

#include "engine-api/GameObject.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/data/TextUtf.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/flow/kernel/StableHash.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/TableAccess.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/units/HitZoneSet.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
std::string Utf8(script::String* s)
{
    std::string out;
    // The length is read first and the characters are fetched only when there are some, so an
    // empty string yields an empty result.
    int32_t n = script::StringLength(s);
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        uint32_t u = c[i];
        // A high surrogate joins the unit after it: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. One at the very end has no partner and is encoded alone in three bytes.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n)
        {
            u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(c[++i]) - 0xDC00);
        }
        // The value picks the byte count, from one to four. For 0xE9 the two-byte form gives 0xC3
        // and 0xA9.
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800)
            out += static_cast<char>(0xC0 | (u >> 6)), out += static_cast<char>(0x80 | (u & 0x3F));
        else if (u < 0x10000)
            out += static_cast<char>(0xE0 | (u >> 12)), out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (u & 0x3F));
        else
            out += static_cast<char>(0xF0 | (u >> 18)), out += static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)), out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// Turns a missing part into the simulation's null-reference error, with text naming the caller,
// instead of a raw null access.
template <class T> T& Need(T* p, const char* what)
{
    if (p == nullptr)
        throw NullReferenceError(what);
    return *p;
}

// An engine object can be destroyed while its script side is still referenced, so a non-null
// pointer alone is not enough.
bool Alive(const ZazavEngine::Object* o)
{
    return o != nullptr && o->GetNativePtr() != nullptr;
}
} // namespace

Unit::Unit()
    : skillSet(UnitSkillSet::Make()), startClipName(std::make_unique<std::string>(kDefaultStartState))
{
    // All bytes zero until the wake resets the record.
    std::memset(static_cast<void*>(&state_), 0, sizeof state_);
}

Unit::~Unit() = default;

ZazavEngine::GameObject& Unit::Object()
{
    return Need(get_gameObject(), "Unit: no game object");
}

void Unit::ResetFrameState()
{
    state_.ResetIds();
    state_.motion.Reset();
    state_.hit.Reset();
}

void Unit::Awake()
{
    // The reset comes before the wiring below, which hands out pointers into this same state.
    ResetFrameState();
    onStage = true;
    ZazavEngine::GameObject& go = Object();
    go.set_layer(kLayer);

    // The unit's name is the object's name up to the first underscore, so "Knight_02" becomes
    // "Knight". The marker is erased after that cut, so one behind the underscore is already gone,
    // and only its first occurrence is removed.
    std::string name = Utf8(go.get_name());
    size_t cut = name.find('_');
    if (cut != std::string::npos)
        name.resize(cut);
    size_t marker = name.find(kBaseNameMarker);
    if (marker != std::string::npos)
        name.erase(marker, std::strlen(kBaseNameMarker));
    Name = name;

    actor = GetComponent<CharacterActor>();
    Need(actor, "Unit.Awake: no actor").SetAllowGlobalTransitions(true);
    // The actor works on the record inside state_, so that record is part of the frame state that
    // WriteState saves.
    actor->BindRecord(&state_.actor);
    attachmentGroup = GetComponent<AttachmentSet>();
    if (attachmentGroup != nullptr)
        attachmentGroup->BindActiveId(this, &state_.visualRefId);
    // A presentation set before the wake is kept; otherwise one is made, provided a maker is
    // installed.
    if (presentation == nullptr && UnitPresentationHooks::make != nullptr)
        presentation = UnitPresentationHooks::make(*this);
    // The model's spawners, when the presentation made them.
    if (CharacterModel* model = GetComponent<CharacterModel>())
    {
        // Spawners that were assigned earlier win over the model's.
        if (effectSpawnerA == nullptr)
            effectSpawnerA = model->spawnerA;
        if (effectSpawnerB == nullptr)
            effectSpawnerB = model->spawnerB;
    }

    bodyCollider = GetComponent<CollisionBody>();
    // A fighter without a body still gets one: the error is logged, and a box is built from the
    // body settings, with the radius used for both x and z.
    if (bodyCollider == nullptr)
    {
        std::string text = Utf8(go.get_name()) + kMissingColliderError;
        GameDebug::LogError(script::StringNew(text.c_str()), &go);
        bodyCollider = go.AddComponent<BoxCollisionBody>();
        Need(bodyCollider, "Unit.Awake: the collider was not added")
            .SetShape(bodySettings.centreFixed,
                      FixedVector3::FromRaw(bodySettings.radius, bodySettings.height, bodySettings.radius));
    }
    bodyCollider->SetOwner(this);

    hitReceiver = GetComponent<UnitHitReceiver>();
    if (hitReceiver == nullptr)
        hitReceiver = go.AddComponent<UnitHitReceiver>();
    Need(hitReceiver, "Unit.Awake: no hit receiver").Bind(this, &state_.hit);
    skillSet->Bind(this);

    // Only the height of the body's centre is kept, so the body stands directly over the unit's
    // position. The motor created below receives a pointer to these settings.
    bodySettings.centreFixed.x = Fixed::FromRaw(0);
    bodySettings.centreFixed.z = Fixed::FromRaw(0);
    bodySettings.centre.x = 0;
    bodySettings.centre.z = 0;

    ZazavEngine::Transform* self = get_transform();
    if (self != nullptr)
    {
        // A child that is not found gives null here; whether that is allowed is decided where the
        // child is used.
        auto child = [&](const char* n) -> ZazavEngine::GameObject*
        {
            ZazavEngine::Transform* t = self->Find(script::StringNew(n));
            return t != nullptr ? t->get_gameObject() : nullptr;
        };
        childA = child(kChildAName);
        childAView = Alive(childA) ? childA->GetComponent<UnitViewChild>() : nullptr;
        if (childAView != nullptr)
            childAView->SetAlpha(1.0f);
        childB = child(kChildBName);
        childC = child(kChildCName);
        renderRoot = self->Find(script::StringNew(kRenderRootName));
    }
    fadeActive = false;

    // The motor takes the actor, the motion state and the body settings, so all three must be
    // ready by now.
    motor = UnitMotor::Create(this, actor, &state_.motion, &bodySettings);
    // Until other targets are added, the unit's own bonus is zero percent for each stat.
    statBonus = StatBonusProvider(&Unit::GetZero, this);
}

void Unit::BindAnimationPlayer()
{
    // Second wiring step, after Awake: the receiver and the motor must already exist, and the
    // animation player becomes mandatory from here on.
    Need(hitReceiver, "Unit: no hit receiver").BindSecond(this);
    if (attachmentGroup != nullptr)
        attachmentGroup->Collect(this);
    animationPlayer = GetComponent<AnimationPlayer>();
    Need(animationPlayer, "Unit: no animation player").SetOwner(this);
    animationPlayer->AddListener(this);
    Need(motor.get(), "Unit: no motor").SetAnimationPlayer(animationPlayer);
}

void Unit::SetStartStateName(const std::string* name)
{
    // Null and empty are different requests: at the next ResetForBattle, empty becomes
    // kDefaultStartState, while null leads to kFallbackState.
    startClipName = name != nullptr ? std::make_unique<std::string>(*name) : nullptr;
}

void Unit::PlayStateOrDefault(const std::string* name)
{
    CharacterActor& a = Need(actor, "Unit: no actor");
    if (name != nullptr && a.HasState(name))
        a.PlayClip(*name);
    else
        a.PlayClip(kFallbackState);
}

// Puts the fighter back on the ground, visible, registered and in its start clip. The actor, motor
// and animation player must be bound, or it stops with the null-reference error.
void Unit::ResetForBattle()
{
    IUnitSceneServices* scene = UnitSceneAccess::services;
    if (scene != nullptr && scene->HasCameraManager())
        scene->PopCameraToName(kCameraViewName);
    Need(motor.get(), "Unit: no motor").PlaceOnGround();
    Object().SetActive(true);
    UnitRegistry::get_Instance()->Register(this);
    // Cached materials and renderers are dropped before the presentation resets for the spawn.
    tintMaterials.clear();
    rendererList.clear();
    materialGroups.clear();
    if (presentation != nullptr)
        presentation->ResetForSpawn();
    SetToggledObjectsActive(true);
    fadeActive = false;
    if (scene != nullptr)
        scene->ApplyShaders(get_gameObject());
    CharacterActor& a = Need(actor, "Unit: no actor");
    a.SetAllowGlobalTransitions(true);
    // An empty name is replaced first, then the result is checked against the actor's states, so
    // even the default falls back when the actor lacks it.
    if (startClipName != nullptr && startClipName->empty())
        *startClipName = kDefaultStartState;
    if (startClipName == nullptr || !a.HasState(startClipName.get()))
        startClipName = std::make_unique<std::string>(kFallbackState);
    a.PlayClip(*startClipName);
    if (bodyCollider != nullptr)
        bodyCollider->set_enabled(true);
    state_.hit.lifeState = 1;
    if (childAView != nullptr && childAView->GetNativePtr() != nullptr)
        childAView->ProbeGround();
    // The speed depends on the actor's kind, which the clip just started may have changed, so it
    // is set before the player advances.
    UpdateAnimationSpeed();
    Need(animationPlayer, "Unit: no animation player").Advance(0.0f);
    RefreshStats();
    if (pendingPresentationRequest)
    {
        // Cleared before logging, so one pending request is reported once.
        pendingPresentationRequest = false;
        GameDebug::LogError(script::StringNew("Unit: a presentation request was pending at reset"), get_gameObject());
    }
}

void Unit::SetCharacterData(IUnitCharacterData* data)
{
    characterData = data;
    // Null data also drops the stats; RefreshStats then returns at once and the old stats object
    // keeps its last values.
    stats = data != nullptr ? data->GetStats() : nullptr;
    RefreshStats();
    if (get_gameObject() != nullptr)
        toggledObjects = GetComponent<ToggledObjectsHolder>();
}

void Unit::SetUpSkills()
{
    IUnitCharacterData& data = Need(characterData, "Unit.SetUpSkills: no character data");
    UnitSkillSet& skills = Need(skillSet.get(), "Unit: no skill set");
    const UnitRecord* record = CharacterTable::get_Instance()->Get(data.GetCharacterId());
    if (record == nullptr)
    {
        // Without a table record the skill set is set up empty, and the lists from an earlier
        // character are no longer handed over.
        skills.SetUp(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    const bool kindBit = record->get_KindBit();
    // The skill set receives addresses of these member lists, so they are cleared and refilled in
    // place rather than built as locals.
    skillList1.clear();
    for (const Text& key : record->get_SkillListKeys())
        skillList1.push_back({ToUtf8(key), data.GetAbilityLevel(key)});
    skillList2.clear();
    // The kind bit selects one of two layouts: with it set, slots 0 to 3 fill the second list;
    // without it, slot 6 may supply a single extra entry. Slots that yield nothing are left out,
    // so the second list can be shorter than four.
    if (kindBit)
        for (int32_t n = 0; n < 4; ++n)
        {
            SkillEntry e;
            if (data.GetAbilitySlotEntry(n, e))
                skillList2.push_back(e);
        }
    specialEntry = SkillEntry{ToUtf8(record->get_ExtraSkillKey()), 1};
    // With the kind bit set the slot is never asked, so sixthEntry keeps its old content and is
    // not passed on.
    bool hasSixth = !kindBit && data.GetAbilitySlotEntry(6, sixthEntry);
    // The table keeps one row per ability key; the level picks no other row.
    const LinkedRecord* row = AbilityTable::get_Instance()->Get(record->get_BaseAbilityKey());
    skills.SetUp(&skillList1, kindBit ? &skillList2 : nullptr, &specialEntry, hasSixth ? &sixthEntry : nullptr, nullptr,
                 row);
}

namespace
{
// Shared null handling for the getters below: no character data and no table record both give
// null.
const UnitRecord* CharacterRecordOf(const IUnitCharacterData* data)
{
    return data != nullptr ? CharacterTable::get_Instance()->Get(data->GetCharacterId()) : nullptr;
}
} // namespace

bool Unit::HasCharacterRecord() const { return CharacterRecordOf(characterData) != nullptr; }

int32_t Unit::GetCategoryValue() const
{
    const UnitRecord* record = CharacterRecordOf(characterData);
    return record != nullptr ? record->get_Category() : 0;
}

const Text* Unit::GetLinkedKey() const
{
    const UnitRecord* record = CharacterRecordOf(characterData);
    return record != nullptr ? &record->get_LinkedKey() : nullptr;
}

// Reads the neighbouring character record, not the unit's own: for id 10, kind bit 1 uses record
// 11 and its special ability, and any other value uses record 9 and its skill list. A missing
// neighbour raises the null-reference error. In the list case the chains are joined in key order.
std::vector<const ActorState*> Unit::GetStateChains() const
{
    IUnitCharacterData& data = Need(characterData, "Unit.GetStateChains: no character data");
    CharacterActor& a = Need(actor, "Unit: no actor");
    const int32_t b = data.GetCharacterId();
    CharacterTable* table = CharacterTable::get_Instance();
    if (data.GetKindBit() == 1)
        return a.GetStateChain(
            ToUtf8(Need(table->Get(b + 1), "Unit.GetStateChains: no character record").get_SpecialAbilityKey()));
    std::vector<const ActorState*> chains;
    for (const Text& key : Need(table->Get(b - 1), "Unit.GetStateChains: no character record").get_SkillListKeys())
    {
        std::vector<const ActorState*> chain = a.GetStateChain(ToUtf8(key));
        chains.insert(chains.end(), chain.begin(), chain.end());
    }
    return chains;
}

int32_t Unit::GetZero(void*, int32_t)
{
    return 0;
}

// Applies one list's modifiers for a single stat in list order, each amount multiplied by its
// effect's stack count. Stat 13 is scaled by percent and the others are added to.
int32_t Unit::ApplyEffectModifiers(const StatusEffectList& list, int32_t stat, int32_t value)
{
    int32_t v = value;
    for (int32_t e = 0; e < list.Count(); ++e)
    {
        const StatusEffect& effect = Need(list.Get(e), "Unit: null status effect");
        const int32_t n = effect.stackCount;
        for (size_t m = 0; m < effect.modifiers.size(); ++m)
        {
            const StatModifier& mod = effect.modifiers[m];
            if (mod.stat != stat)
                continue;
            // 32-bit wrap, truncation toward zero.
            int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(mod.amount) * static_cast<uint32_t>(n));
            if (stat == 13)
            {
                // For stat 13 the modifiers compound: -10 with 2 stacks turns 100 into 80, and a
                // following +10 turns that into 88, not 90.
                int32_t factor = static_cast<int32_t>(static_cast<uint32_t>(scaled) + 100u);
                v = static_cast<int32_t>(static_cast<uint32_t>(factor) * static_cast<uint32_t>(v)) / 100;
            }
            else
            {
                // Other stats take the plain sum: 5 with 3 stacks raises 40 to 55.
                v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(scaled));
            }
        }
    }
    return v;
}

int32_t Unit::GetStat(int32_t stat)
{
    // Starts from the base, never from the stored value; otherwise each refresh would apply the
    // effects again on top of the last result.
    int32_t v = Need(stats, "Unit.GetStat: no stats").GetBase(stat);
    // The list order is part of the result, because stat 13 truncates after each modifier: 15
    // scaled by 110 and then 50 percent gives 8, but 7 the other way round.
    v = ApplyEffectModifiers(trackedSetB, stat, v);
    v = ApplyEffectModifiers(trackedSetC, stat, v);
    v = ApplyEffectModifiers(trackedSetA, stat, v);
    v = ApplyStatBonus(&statBonus, stat, v);
    return ClampStat(stat, v);
}

void Unit::RefreshStats()
{
    if (stats == nullptr)
        return;
    stats->Recompute(*this);
    // The team refreshes after the new values are stored, so it can read them.
    if (team != nullptr)
        team->RefreshStatsAndFlags();
}

int32_t Unit::CountEffectsOfKind(int32_t kind) const
{
    int32_t n = 0;
    for (const StatusEffectList* list : {&trackedSetB, &trackedSetC, &trackedSetA})
        for (int32_t i = 0; i < list->Count(); ++i)
            n += list->Get(i)->kind == kind ? 1 : 0;
    return n;
}

void Unit::Tick()
{
    if (state_.inactive != 0)
        return;
    // The placement is saved before anything moves, giving Interpolate the start point of this
    // tick's motion.
    SavePrevious();
    UnitMotor& m = Need(motor.get(), "Unit: no motor");
    m.BeginTick();
    // Input arrives before the actor runs its tests, so a command can take effect in the same
    // tick.
    FeedInput();
    m.UpdateInputDirection();
    Need(actor, "Unit: no actor").TickWithTests();
    // The actor's tick may have changed its kind, so the speed is set again before the animation
    // advances. This call also checks the animation player that the next line uses directly.
    UpdateAnimationSpeed();
    animationPlayer->Tick();
    // Movement needs an active object and battle mode 2; in other modes the actor, animation,
    // effects and skills still run.
    if (Object().get_activeInHierarchy() && GameRootAccess::Require().GetBattleMode() == 2)
    {
        // Gravity once per tick for every unit that moves, before the move
        // reads the vertical speed.
        m.ApplyGravity();
        m.Step();
    }
    UpdateTint();
    Need(skillSet.get(), "Unit: no skill set").Tick();
}

void Unit::FeedInput()
{
    if (team == nullptr)
        return;
    UnitInputSource* source = team->GetInputSource();
    if (source == nullptr)
        return;
    if (GameRootAccess::root != nullptr && GameRootAccess::root->IsHeld())
        return;
    // Teammates share one input source, so only the active unit may step it; otherwise it would
    // advance several times per tick.
    if (team->GetActiveUnit() != this)
        return;
    source->Step();
    // The facing is corrected before the events reach the actor, so they are handled with the
    // fighter already turned.
    FaceActiveEnemy();
    CharacterActor& a = Need(actor, "Unit: no actor");
    a.ReceiveInput(source->GetEvents());
    // The word reaches the tests after the event list (the direction tests
    // read it there).
    a.Signal(source->GetWord());
}

void Unit::UpdateAnimationSpeed()
{
    int32_t kind = Need(actor, "Unit: no actor").GetKind();
    // Kind 2 uses the unit's own percent and kind 1 the stored stat 13; other kinds, or kind 1
    // without stats, play at 100.
    int32_t percent = kind == 2 ? animationSpeedPercent : kind == 1 ? (stats != nullptr ? stats->Get(13) : 100) : 100;
    Need(animationPlayer, "Unit: no animation player").SetSecondSpeedPercent(percent);
}

void Unit::UpdateTint()
{
    // The effects' own expiry first (with the status effects), then the
    // tint: the last effect of list B, else of list C, is the tint effect.
    if (UnitEffectHooks::tickEffectList != nullptr)
    {
        // Expiry runs before the effect below is picked, so one that ends in this tick no longer
        // tints the unit.
        UnitEffectHooks::tickEffectList(*this, trackedSetB);
        UnitEffectHooks::tickEffectList(*this, trackedSetC);
        UnitEffectHooks::tickEffectList(*this, trackedSetA);
    }
    // List A never supplies the tint, and with B and C both empty the presentation receives null.
    StatusEffect* effect = nullptr;
    if (trackedSetB.Count() > 0)
        effect = trackedSetB.Get(trackedSetB.Count() - 1);
    else if (trackedSetC.Count() > 0)
        effect = trackedSetC.Get(trackedSetC.Count() - 1);
    if (presentation != nullptr)
        presentation->UpdateTint(effect);
}

bool Unit::HandleMessage(TextView name, DataObject* argument) { return HandleMessage(MessageHash(name), argument); }

// Offers the message to each part in turn, and the first that accepts it ends the search. Order
// matters when two parts know the same id.
bool Unit::HandleMessage(uint32_t id, DataObject* argument)
{
    // An argument of another type is passed as null by the cast, so the attachment set has to
    // decide by the id as well.
    if (attachmentGroup != nullptr &&
        attachmentGroup->HandleMessage(id, dynamic_cast<const AttachmentMessage*>(argument)))
        return true;
    if (effectSpawnerA != nullptr && effectSpawnerA->HandleMessage(id, argument))
        return true;
    if (effectSpawnerB != nullptr && effectSpawnerB->HandleMessage(id, argument))
        return true;
    // A hit-zone event ends here even when it fails: its false is returned and the message table
    // is not tried.
    if (hitZones != nullptr && id == HitZoneSet::MessageId())
        return hitZones->HandleMessage(argument);
    return UnitMessageTable::handle != nullptr && UnitMessageTable::handle(*this, id, argument);
}

void Unit::PlayFinish(const FinishInfo* info)
{
    if (presentation != nullptr)
        presentation->PlayFinish(info);
}

void Unit::Deactivate()
{
    if (presentation != nullptr)
        presentation->Deactivate();
    onStage = false;
}

void Unit::FaceActiveEnemy()
{
    // In kind 1 the fighter keeps its facing.
    if (Need(actor, "Unit: no actor").GetKind() == 1)
        return;
    TeamBase* enemyTeam = UnitRegistry::get_Instance()->GetTeam(MatchSides::GetOpposingSide(side));
    Unit* enemy = Need(enemyTeam, "Unit.FaceActiveEnemy: no opposing team").GetActiveUnit();
    // The forward vector has only an x part, so height and depth differences do not affect the
    // test.
    FixedVector3 forward = GetFacingRight() ? FixedVector3::FromRaw(100, 0, 0) : FixedVector3::FromRaw(-100, 0, 0);
    FixedVector3 towards = FixedVector3::Subtract(Need(enemy, "Unit: no active enemy").GetPosition(), GetPosition());
    Fixed d = FixedVector3::Dot(forward, towards);
    // A negative product means the enemy is behind. It must pass the Fixed::Tenth margin before
    // the fighter turns, so two fighters at nearly the same x do not flip back and forth. With
    // forward at 1 and the enemy 2 to the left, the product is -2 and the facing switches.
    if (Fixed::LessThan(d, Fixed::FromRaw(-Fixed::Tenth.raw)))
        SetFacing(GetFacingRight() ? 0 : 1, false);
}

void Unit::Interpolate(float alpha, float deltaTime)
{
    if (state_.inactive != 0)
        return;
    // Runs per rendered frame and blends between the placement saved by Tick and the current one;
    // alpha is the share of the way between them.
    FixedTransform::Interpolate(alpha);
    Need(animationPlayer, "Unit: no animation player").Present(deltaTime);
    TurnTowardFacing(deltaTime);
    UpdateFlash();
    if (presentation != nullptr)
        presentation->UpdateView();
}

void Unit::TurnTowardFacing(float deltaTime)
{
    if (!turnSetting.enabled)
        return;
    ZazavEngine::Transform* t = get_transform();
    if (t == nullptr)
        return;
    // Only the visible rotation turns here; the facing that the simulation uses has already
    // changed.
    ZazavEngine::Vector3 look = GetFacing() == 1 ? ZazavEngine::Vector3{1, 0, 0} : ZazavEngine::Vector3{-1, 0, 0};
    ZazavEngine::Quaternion target = ZazavEngine::Quaternion::LookRotation(look);
    // Each frame covers a share of the remaining angle, so the turn starts fast and eases out: a
    // rate of 10 and a frame of 0.02 seconds cover a fifth of what is left.
    t->set_rotation(ZazavEngine::Quaternion::Slerp(t->get_rotation(), target, bodySettings.turnRate * deltaTime));
}

void Unit::UpdateFlash()
{
    if (flashActive)
    {
        SimTime& sim = GameTime::GetSimTime();
        // Nothing is added while the simulation is paused, so a flash does not run out during a
        // pause.
        flashElapsed += sim.IsPaused() ? 0.0f : GameTime::TickSeconds;
        if (flashElapsed > flashDuration)
        {
            flashActive = false;
            // Restoring the base tint on the materials is the presentation's.
        }
    }
}

void Unit::StartFlash(float duration, ZazavEngine::Color colour)
{
    // Written as a negation so that a NaN duration is rejected along with zero and negative ones.
    if (!(duration > 0.0f))
        return;
    // Black counts as no flash, and a flash already running goes on undisturbed.
    if (ZazavEngine::Color::op_Equality(colour, ZazavEngine::Color::get_black()))
        return;
    flashActive = true;
    flashDuration = duration;
    flashElapsed = 0.0f;
}

void Unit::SetInactive(bool inactive)
{
    // The inactive flag is what Tick and Interpolate test, so an inactive unit neither simulates
    // nor draws. hurtboxOff mirrors the receiver's switch in the saved frame state.
    state_.inactive = inactive ? 1 : 0;
    UnitHitReceiver& receiver = Need(hitReceiver, "Unit: no hit receiver");
    if (inactive)
    {
        receiver.DisableHurtbox();
        state_.hurtboxOff = 1;
    }
    else
    {
        receiver.EnableHurtbox();
        state_.hurtboxOff = 0;
    }
    SetHidden(inactive);
}

void Unit::SetHidden(bool hidden)
{
    // Spawner A, child A and the holder are required: a fighter prefab
    // carries all three.
    ToggledObjectsHolder& holder = Need(toggledObjects, "Unit.SetHidden: no toggled-objects holder");
    for (ZazavEngine::GameObject* o : holder.objects)
        if (Alive(o))
            o->SetActive(!hidden);
    ZazavEngine::GameObject* point =
        Need(effectSpawnerA, "Unit.SetHidden: no effect spawner").FindAttachPoint(kSpawnerAttachPoint);
    Need(point, "Unit.SetHidden: the effect spawner has no attach point").SetActive(!hidden);
    Need(childA, "Unit.SetHidden: no view child").SetActive(!hidden);
    if (Alive(childB))
        childB->SetActive(!hidden);
}

void Unit::Show()
{
    SetInactive(false);
    onStage = true;
}

void Unit::Hide()
{
    onStage = false;
    // Effects are purged and the stats refreshed before the unit goes inactive, so a benched
    // fighter does not keep modifiers that should have ended.
    ResetTint();
    SetInactive(true);
}

void Unit::ResetTint()
{
    auto purge = [](StatusEffectList& list)
    {
        // Walks from the end, because RemoveAt moves later entries down and a forward walk would
        // skip the one after each removal.
        for (int32_t i = list.Count() - 1; i >= 0; --i)
            if (!list.Get(i)->survivesPurge)
                list.RemoveAt(i);
    };
    purge(trackedSetA);
    baseTint = ZazavEngine::Color{0, 0, 0, 1};
    purge(trackedSetB);
    purge(trackedSetC);
    // Only after all three lists are purged, so the stored stats lose the removed modifiers in a
    // single pass.
    RefreshStats();
}

void Unit::SetToggledObjectsActive(bool active)
{
    if (toggledObjects == nullptr)
        return;
    for (ZazavEngine::GameObject* o : toggledObjects->objects)
        if (Alive(o))
            o->SetActive(active);
}

// With keep null nothing matches, so the whole list is emptied.
void Unit::ClearEffectList(StatusEffectList& list, const StatusEffect* keep)
{
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list.Get(i) != keep)
            list.RemoveAt(i);
}

// Unlike ResetTint, this does not call RefreshStats itself, so stored stats may still include the
// removed effects until the next refresh.
void Unit::ClearStatusEffects(bool keepSurvivors)
{
    for (StatusEffectList* list : {&trackedSetA, &trackedSetB, &trackedSetC})
        for (int32_t i = list->Count() - 1; i >= 0; --i)
            if (!keepSurvivors || !list->Get(i)->survivesPurge)
                list->RemoveAt(i);
}

ZazavEngine::Vector3 Unit::GetViewPosition()
{
    // The view child is preferred; when it is missing or destroyed, the unit's own transform
    // stands in.
    ZazavEngine::Transform* t = Alive(childA) ? childA->get_transform() : get_transform();
    return Need(t, "Unit.GetViewPosition: no transform").get_position();
}

void Unit::SetEffectSpawnerA(UnitEffectSpawner* spawner)
{
    effectSpawnerA = spawner;
}

int32_t Unit::GetFacing() const
{
    return Need(motor.get(), "Unit: no motor").GetFacing();
}

void Unit::SetFacing(int32_t facing, bool immediate)
{
    // A turn at once goes through the motor's Face; otherwise only the
    // motion state's facing changes and the placement follows at the step.
    UnitMotor& m = Need(motor.get(), "Unit: no motor");
    if (immediate)
        m.Face(facing, true);
    else
        m.SetFacing(facing, false);
}

void Unit::StopMotion()
{
    Need(motor.get(), "Unit: no motor").StopMotion();
}

void Unit::SetGravityEnabled(bool enabled)
{
    Need(motor.get(), "Unit: no motor").SetGravityEnabled(enabled);
}

void Unit::SetSavedPlacement(const FixedVector3& position, uint8_t facing)
{
    // The placement is kept as well as applied, so RestorePlacement and ResetVerticalPosition can
    // return to it later.
    savedFacing = facing;
    savedPosition = position;
    RestorePlacement();
}

void Unit::RestorePlacement()
{
    Need(motor.get(), "Unit: no motor").Face(savedFacing);
    SetPosition(savedPosition);
}

void Unit::ResetVerticalPosition()
{
    FixedVector3 p = GetPosition();
    // Only the height goes back to the saved one; x and z stay where the fighter is.
    SetPosition(FixedVector3(p.x, savedPosition.y, p.z));
}

int32_t Unit::GetDataFlag() const
{
    return characterData != nullptr ? characterData->GetKindBit() : 0;
}

ICollisionBody* Unit::FindBody()
{
    return CollisionBody::IsLive(bodyCollider) ? bodyCollider : nullptr;
}

bool Unit::IsActive() const
{
    return team != nullptr && team->GetActiveUnit() == this;
}

UnitInputSource* Unit::GetInputSource() const
{
    return Need(team, "Unit: no team").GetInputSource();
}

std::string Unit::GetDisplayName()
{
    // Prefers the character's record key, then the game object's name, then a fixed text, so it
    // works before any character data is set.
    if (stats != nullptr)
        return stats->GetRecordKey();
    ZazavEngine::GameObject* go = get_gameObject();
    return go != nullptr ? Utf8(go->get_name()) : std::string(kFallbackDisplayName);
}

void Unit::SetTeam(TeamBase* value, int32_t index)
{
    team = value;
    // With a null team the side keeps its last value, so a unit taken off its team still reports
    // the old side.
    if (value != nullptr)
        side = value->GetPlayerIndex();
    indexInTeam = index;
}

void Unit::OnHit(int32_t code, script::Object* source)
{
    // Units that are not active ignore hits. Passing this test also proves the team is not null,
    // which the last call relies on.
    if (!IsActive())
        return;
    Need(actor, "Unit: no actor").OnHit(code, source);
    Need(skillSet.get(), "Unit: no skill set").OnHit(code, source);
    team->OnUnitHit(this, code, source);
}

void Unit::ResetActor()
{
    CharacterActor& a = Need(actor, "Unit.ResetActor: no actor");
    a.DetachStartListeners();
    a.ClearDelayedActions();
}

void Unit::RemoveFromPlay(bool silent)
{
    // Undoes what a move may have left behind, switched-off gravity or a changed scale, so the
    // unit comes back in a normal state.
    SetGravityEnabled(true);
    SetScale(FixedVector3(Fixed::One, Fixed::One, Fixed::One));
    if (presentation != nullptr)
        presentation->LeavePlay();
    tintMaterials.clear();
    rendererList.clear();
    materialGroups.clear();
    if (!silent)
    {
        auto args = script::ArrayOf<script::Object*>::New(1);
        args[0] = this;
        EventBus::get_Instance()->Post(GameEventId::UnitLeftPlay, args);
    }
    // Only a unit without a side is parked; one that still has a side is left where it is.
    if (side == CollisionBody::NoSide)
        UnitRegistry::ParkUnitObject(this);
}

void Unit::PostUnitEvent(script::Object* object)
{
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = object;
    EventBus::get_Instance()->Post(GameEventId::UnitEvent, args);
}

void Unit::SetRevertHook(int32_t slot, UnitRevertHook* hook)
{
    // The bounds-checked access throws on a bad slot before the id array is written. Pointer and
    // id must change together, since a snapshot stores the id and RestoreReferences finds the hook
    // from it.
    revertHooks.at(static_cast<size_t>(slot)) = hook;
    state_.revertIds[slot] = GetObjectId(hook);
}

// ReadState must take the parts in exactly this order, as nothing here marks where one ends. The
// hit zones come last and only when the unit has them, so the reading unit must match in that too.
void Unit::WriteState(GameBinaryWriter& writer)
{
    FixedTransform::WriteState(writer);
    state_.Write(writer);
    Need(animationPlayer, "Unit.WriteState: no animation player").WriteState(writer);
    Need(hitReceiver, "Unit.WriteState: no hit receiver").WriteState(writer);
    Need(attachmentGroup, "Unit.WriteState: no attachment group").Write(writer);
    // The actor's hook and alias lists: without them a restored fighter
    // keeps the hooks of the tick it was restored on.
    Need(actor, "Unit.WriteState: no actor").WriteState(writer);
    if (hitZones != nullptr)
    {
        // The hooks run before the records are written, so whatever they change is included; their
        // sum is not needed here.
        hitZones->RunBodyHooks();
        hitZones->WriteState(writer);
    }
}

void Unit::ReadState(GameBinaryReader& reader)
{
    FixedTransform::ReadState(reader);
    state_.Read(reader);
    Need(animationPlayer, "Unit.ReadState: no animation player").ReadState(reader);
    Need(hitReceiver, "Unit.ReadState: no hit receiver").ReadState(reader);
    Need(attachmentGroup, "Unit.ReadState: no attachment group").Read(reader);
    Need(actor, "Unit.ReadState: no actor").ReadState(reader);
    if (hitZones != nullptr)
        hitZones->ReadState(reader);
    // References are rebuilt only when every part has been read, because they depend on the
    // restored ids and flags.
    RestoreReferences();
}

void Unit::RestoreReferences()
{
    SetHidden(state_.inactive != 0);
    for (int32_t i = 0; i < kRevertSlots; ++i)
    {
        int16_t id = state_.revertIds[i];
        // A negative id stands for an empty slot. An id whose object is not a revert hook also
        // ends as null through the cast.
        revertHooks[static_cast<size_t>(i)] = id < 0 ? nullptr : dynamic_cast<UnitRevertHook*>(SimObjectTable::Get(id));
    }
    // The stored stats are recomputed from the base and the effect lists instead of being taken
    // from the snapshot.
    RefreshStats();
    Need(actor, "Unit: no actor").RestoreReferences();
    Need(attachmentGroup, "Unit: no attachment group").Restore();
}

std::string Unit::DescribeStateObject() const
{
    return "Unit \"" + Name + "\" (id " + std::to_string(get_SimId()) + ", side " + std::to_string(side) + ")";
}

// Names the field at a byte offset of the unit's snapshot, for reports about differing states. The
// branches follow the write order, so a change in layout must be repeated here.
std::string Unit::DescribeStateField(int32_t offset) const
{
    static const char* const kTransform[] = {"previousPosition", "position", "scale"};
    constexpr int32_t transform = static_cast<int32_t>(sizeof(FixedTransformState));
    if (offset < 0)
        return {};
    // Three vectors of three 4-byte numbers fill the first 36 bytes: offset 16 gives 16 / 12 = 1
    // and 4 / 4 = 1, so "transform.position.y".
    if (offset < 36)
        return std::string("transform.") + kTransform[offset / 12] + "." + "xyz"[offset % 12 / 4];
    if (offset < transform)
        return offset < 40 ? "transform.facingRight" : "transform.reserved";
    if (offset < transform + UnitFrameState::BlockSize)
        return "frameState." + UnitFrameState::FieldAt(offset - transform);
    return "after the frame state (animation player, hit receiver, attachments, actor lists), byte " +
           std::to_string(offset - transform - UnitFrameState::BlockSize);
}

void Unit::StoreReferenceIds()
{
    // Rebuilds the saved ids from the live pointers, the reverse of what RestoreReferences does.
    for (int32_t i = 0; i < kRevertSlots; ++i)
        state_.revertIds[i] = GetObjectId(revertHooks[static_cast<size_t>(i)]);
}

// Enters the unit and its parts into state tracking. The actor, animation player, receiver and
// attachment set must all be present, so Awake and BindAnimationPlayer come first.
void Unit::AttachStateTracking()
{
    trackedSetB.AttachTracking();
    trackedSetC.AttachTracking();
    trackedSetA.AttachTracking();
    CharacterActor& a = Need(actor, "Unit: no actor");
    a.ClearHookLists();
    Need(animationPlayer, "Unit: no animation player").ClearLists();
    Register();
    Need(hitReceiver, "Unit: no hit receiver").RegisterCollider();
    Need(attachmentGroup, "Unit: no attachment group").AssignIds();
    skillSet->Register();
    // Taken last, so the ids are read as they stand after the registrations above.
    StoreReferenceIds();
}

// Gives back in the same order what AttachStateTracking registered, then clears the three effect
// lists with nothing to keep.
void Unit::DetachStateTracking()
{
    Unregister();
    Need(hitReceiver, "Unit: no hit receiver").ReleaseCollider();
    Need(attachmentGroup, "Unit: no attachment group").ReleaseIds();
    skillSet->Release();
    ClearEffectsC(nullptr);
    ClearEffectsA(nullptr);
    ClearEffectsB(nullptr);
}

} // namespace zz::game

namespace zz::game
{
bool Unit::IsLive() const
{
    // The engine's own test also reports a destroyed object as not live; the cast is needed
    // because this method is const.
    return ZazavEngine::Object::op_Implicit(const_cast<Unit*>(this));
}
} // namespace zz::game
