/*
 * Answers a unit's messages by 32-bit id: Handle finds the id in a sorted table and runs its entry
 * with the unit and the argument. Entries act on the unit, its team, its presentation state or the
 * camera manager, and reach the wider game through a replaceable services object. False means an
 * unknown id or an argument that Need refused; a message that finds nothing to do still counts as
 * handled. Timed changes schedule their own end on the unit's animation player. The Serialize
 * methods give the argument records their keyed form, and RegisterUnitMessageClasses installs the
 * handler.
 */
#include "game/simulation/presentation/UnitMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Renderer.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/data/LaunchConfig.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/main/GameMain.h"
#include "game/scene/FixedAnchor.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/presentation/RecordFields.h"
#include "game/simulation/presentation/UiEffectPlayer.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/presentation/UnitSequences.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;
using record_fields::Field;

namespace
{
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// The id is printed as eight hex digits with leading zeros, so 0x09B18073 reads 09B18073 and can
// be searched for in the table. snprintf cuts a line that would not fit the buffer.
void Warn(const char* text, uint32_t id)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s%08X", text, id);
    GameDebug::LogWarning(line);
}

// The argument as the entry needs it; a warning and null otherwise.
template <class T> T* Need(DataObject* argument, uint32_t id)
{
    // A cast of null gives null, so a missing argument gets the same warning as one of another
    // type. Entries whose argument is optional cast it themselves and stay silent.
    T* typed = dynamic_cast<T*>(argument);
    if (typed == nullptr)
        Warn(UnitMessages::kWrongArgumentWarning, id);
    return typed;
}

SceneCameraManager* Manager(uint32_t id)
{
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    if (manager == nullptr)
        Warn(UnitMessages::kNoCameraManagerWarning, id);
    return manager;
}

// Null both for a unit without a team and for a team that is not a Team, so callers need one
// check.
Team* TeamOf(Unit& unit)
{
    TeamBase* team = unit.GetTeam();
    return team != nullptr ? team->AsTeam() : nullptr;
}

// Close-ups and their release only for the side's roster unit.
bool IsRosterUnit(Unit& unit)
{
    Unit* roster = nullptr;
    // A false answer, a side without a roster unit and a different unit all count as no.
    return UnitMessages::Services().GetRosterUnit(unit.GetSide(), roster) && roster == &unit;
}

GameObject* AttachPoint(Unit& unit, const std::string& name)
{
    UnitEffectSpawner* spawner = unit.GetEffectSpawnerA();
    return spawner != nullptr ? spawner->FindAttachPoint(name) : nullptr;
}

void PushWithScale(CameraControl* view, float viewScale, uint32_t id)
{
    SceneCameraManager* manager = Manager(id);
    if (manager == nullptr)
        return;
    // A scale of zero or below means the message leaves the view scale alone, and the flag tells
    // the manager which case it is. Without a manager the scale is not touched either.
    if (viewScale > 0.0f)
    {
        UnitMessages::Services().SetViewScale(viewScale);
        manager->PushView(view, true);
    }
    else
        manager->PushView(view, false);
}

// The counterpart of PushWithScale, with the same rule for the scale: 0 removes the view and sets
// no scale.
void PopNamed(const std::string& name, float viewScale, uint32_t id)
{
    SceneCameraManager* manager = Manager(id);
    if (manager == nullptr)
        return;
    if (viewScale > 0.0f)
    {
        UnitMessages::Services().SetViewScale(viewScale);
        manager->RemoveViewNamed(name, true);
    }
    else
        manager->RemoveViewNamed(name, false);
}

template <class V> V* NewView(const std::string& name)
{
    // A new object is made on every call, with no search for an earlier one of that name. The same
    // name is what PopNamed later passes to take the view down.
    GameObject* go = GameObject::New(script::StringNew(name.c_str()));
    go->AddComponent<ZazavEngine::Camera>();
    V* view = go->AddComponent<V>();
    // Set up now: the camera must be known before its field of view is set.
    view->DisableCamera();
    return view;
}

void ScheduleOnUnit(Unit& unit, int32_t frame, void (*callback)(void*))
{
    AnimationPlayer* player = unit.GetAnimationPlayer();
    if (player == nullptr)
        script::RaiseNullReference("Unit: no animation player");
    // The frame is absolute, so callers add their delay to CurrentFrame. The unit travels as a
    // bare void pointer, which is why each callback casts it straight back to Unit; callbacks are
    // plain function pointers and cannot capture anything.
    player->ScheduleEvent(frame, AnimationEventCallback{callback, &unit});
}

int32_t CurrentFrame(Unit& unit)
{
    AnimationPlayer* player = unit.GetAnimationPlayer();
    if (player == nullptr)
        script::RaiseNullReference("Unit: no animation player");
    return player->GetCurrentFrame();
}

// A timed change held in a revert slot: its stop at frame + frames, its
// hook on the actor. Nothing while the slot is held or frames is below 1.
bool BeginSlot(Unit& unit, int32_t slot, int32_t code, int32_t frames, void (*stop)(void*))
{
    // A held slot refuses the new change outright: it neither restarts nor extends the running
    // one. With the slot free at frame 120 and frames 30, the stop is set for frame 150.
    if (frames < 1 || unit.GetRevertHook(slot) != nullptr)
        return false;
    // The checks for the actor and the animation player both come before the hook is stored, so a
    // raise leaves the slot free.
    CharacterActor* actor = unit.GetActor();
    if (actor == nullptr)
        script::RaiseNullReference("Unit: no actor");
    ScheduleOnUnit(unit, CurrentFrame(unit) + frames, stop);
    UnitRevertHook* hook = UnitRevertHook::Create(code);
    unit.SetRevertHook(slot, hook);
    actor->AddEndHook(hook);
    return true;
}

// The entries, by id.

bool StopHurtboxOff(Unit& unit, DataObject*)
{
    unit.StopHurtboxOff();
    return true;
}

bool CameraCut(Unit& unit, DataObject* argument)
{
    constexpr uint32_t id = 0x09B18073u;
    auto* m = dynamic_cast<CameraCutMessage*>(argument);
    // A missing or mistyped argument is accepted without a warning here, and the message still
    // counts as handled.
    if (m == nullptr)
        return true;
    SceneCameraManager* manager = Manager(id);
    if (manager == nullptr)
        return true;
    CutView* view = NewView<CutView>(UnitMessages::kCutViewName);
    // The class to cut from can be replaced through cutSourceClass; FixedView is used when none is
    // set. The new view starts from the pose of the view found by that class.
    script::Class* klass = UnitMessages::cutSourceClass != nullptr ? UnitMessages::cutSourceClass
                                                                   : script::ClassOf<FixedView>();
    CameraControl* source = manager->FindView(klass);
    if (source == nullptr)
        script::RaiseNullReference("Unit: no battle view to cut from");
    Transform* t = view->get_transform();
    Transform* from = source->get_transform();
    t->set_position(from->get_position());
    t->set_rotation(from->get_rotation());
    view->SetFieldOfView(source->GetFieldOfView());
    // The step goes along the view's own forward axis, so the rotation must have been copied
    // already. From (0, 1, -10) facing (0, 0, 1), a distance of 4 gives (0, 1, -6).
    t->set_position(Vector3::op_Addition(t->get_position(), Vector3::op_Multiply(t->get_forward(), m->forwardDistance)));
    view->SetFieldOfView(m->fieldOfView);
    view->cutOnPop = true;
    view->SetTarget(unit.get_transform());
    // Pushed last, once pose, field of view and target are in place.
    PushWithScale(view, m->viewScale, id);
    return true;
}

bool SecondSwitch(Unit& unit, DataObject* argument)
{
    auto* m = Need<IntMessage>(argument, 0x12D7E938u);
    if (m == nullptr)
        return false;
    unit.StartSecondSwitch(m->value);
    return true;
}

bool VectorOverride(Unit&, DataObject* argument)
{
    auto* m = Need<VectorMessage>(argument, 0x1B2A6C16u);
    if (m == nullptr)
        return false;
    // Asked directly and not through Manager, so the override is skipped without a warning when
    // there is no camera manager.
    if (SceneCameraManager::get_Instance() != nullptr)
        UnitMessages::Services().SetVectorOverride(m->value, 1.0f);
    return true;
}

bool ReleaseCut(Unit&, DataObject* argument)
{
    auto* m = dynamic_cast<CameraCutMessage*>(argument);
    // The argument only supplies the scale. Without one the cut view is removed and the scale
    // stays as it is.
    PopNamed(UnitMessages::kCutViewName, m != nullptr ? m->viewScale : 0.0f, 0x1F79345Au);
    return true;
}

bool SignalPrimary(Unit& unit, DataObject*)
{
    Team* team = TeamOf(unit);
    // A unit without a team is an error here, while Bench simply ignores it.
    if (team == nullptr)
        script::RaiseNullReference("Unit: no team");
    team->SignalPrimary();
    return true;
}

bool BeginFreeze(Unit& unit, DataObject*)
{
    unit.BeginFreeze();
    return true;
}

bool Fade(Unit& unit, DataObject* argument)
{
    auto* m = Need<FadeSpec>(argument, 0x3FCEBEFDu);
    if (m == nullptr)
        return false;
    // Checked after the argument, so a wrong argument is reported even where fades are switched
    // off.
    if (!UnitMessages::Services().FadesAllowed())
        return true;
    if (UnitPresentation* p = PresentationOf(unit); p != nullptr)
    {
        // StartFade takes no argument, so the spec and its flag must be in place before the call.
        // The message is copied, and a later fade overwrites it.
        p->fadeSpec = *m;
        p->hasFadeSpec = true;
        p->StartFade();
    }
    return true;
}

bool EndFreeze(Unit& unit, DataObject*)
{
    unit.EndFreeze();
    return true;
}

bool OverlaysVisible(Unit& unit, DataObject* argument)
{
    auto* m = Need<BoolMessage>(argument, 0x456302EAu);
    if (m == nullptr)
        return false;
    if (UnitPresentation* p = PresentationOf(unit); p != nullptr)
        p->SetOverlaysVisible(m->value);
    return true;
}

bool TeamsFlagOn(Unit& unit, DataObject*)
{
    // Only the flag is set here; its counterpart TeamsFlagOff also posts an event.
    UnitRegistry::get_Instance()->SetTeamsFlagA(true, unit.GetTeam());
    return true;
}

bool VariantChange(Unit& unit, DataObject* argument)
{
    auto* m = Need<VariantMessage>(argument, 0x5157C4F0u);
    if (m == nullptr)
        return false;
    // When slot 3 is held or frames is below 1, neither selection is made, since no stop would be
    // scheduled to undo it.
    if (!BeginSlot(unit, 3, UnitRevertHook::kVariants, m->frames,
                   [](void* u) { static_cast<Unit*>(u)->StopVariantValues(); }))
        return true;
    // The two selections are independent: a message may carry one, both or none, and one stop ends
    // the change.
    if (m->selectA)
        unit.SelectVariantA(m->valueA);
    if (m->selectB)
        unit.SelectVariantB(m->valueB);
    return true;
}

bool ScreenEffect(Unit&, DataObject* argument)
{
    auto* m = Need<ScreenEffectMessage>(argument, 0x54F3EBA5u);
    if (m == nullptr)
        return false;
    // A duration of zero or less starts nothing, yet the message counts as handled.
    if (m->duration > 0.0f)
        UnitMessages::Services().StartScreenEffect(*m);
    return true;
}

// Two ids in the table lead here, so that they are accepted and not reported as unknown.
bool Nothing(Unit&, DataObject*)
{
    return true;
}

bool PlaceOpponent(Unit& unit, DataObject* argument)
{
    auto* m = Need<NameMessage>(argument, 0x66D4E423u);
    if (m == nullptr)
        return false;
    // The point is looked up on this unit, but the unit moved is the opposing side's primary one.
    // If the point, its marker, the team or that unit is missing, nothing moves.
    GameObject* point = AttachPoint(unit, m->name);
    if (!Live(point))
        return true;
    auto* marker = point->GetComponent<PositionMarker>();
    if (!Live(marker))
        return true;
    TeamBase* team = UnitRegistry::get_Instance()->GetTeam(MatchSides::GetOpposingSide(unit.GetSide()));
    Team* opposing = team != nullptr ? team->AsTeam() : nullptr;
    if (opposing == nullptr || opposing->GetPrimaryUnit() == nullptr)
        return true;
    // The marker supplies the position, not the attach point's own transform.
    opposing->GetPrimaryUnit()->SetPosition(marker->GetWorldPosition());
    return true;
}

bool Bench(Unit& unit, DataObject*)
{
    if (unit.GetTeam() != nullptr)
        Team::BenchUnit(&unit);
    return true;
}

bool SceneSound(Unit&, DataObject* argument)
{
    constexpr uint32_t id = 0x7247BFD6u;
    auto* m = Need<SceneSoundMessage>(argument, id);
    if (m == nullptr)
        return false;
    SceneCameraManager* manager = Manager(id);
    // Without a manager the sound is dropped; Manager has already warned with this id.
    if (manager != nullptr)
        manager->PlayCue(SoundCue{m->first, m->second, m->option, m->third, m->sound});
    return true;
}

bool CloseUp(Unit& unit, DataObject* argument)
{
    constexpr uint32_t id = 0x760193B4u;
    auto* m = dynamic_cast<CloseUpCameraMessage*>(argument);
    // The manager is asked for last, so its warning appears only for a message that would
    // otherwise be shown. A unit other than the side's roster unit is ignored silently.
    if (!unit.handlerFlag || m == nullptr || !IsRosterUnit(unit) || Manager(id) == nullptr)
        return true;
    GameObject* anchor = AttachPoint(unit, m->attachName);
    // The name is built from the side alone, so ReleaseCloseUp can build it again without keeping
    // a pointer to the view.
    CloseUpView* view = NewView<CloseUpView>(UnitMessages::ViewNameOf(unit.GetSide()));
    if (!Live(anchor))
        script::RaiseNullReference("Unit: no close-up attach point");
    Transform* t = view->get_transform();
    // The view hangs on the attach point and follows it. The local values set below are relative
    // to that point, so the parent has to be set first.
    t->SetParent(anchor->get_transform());
    // A negative x scale means the unit is drawn mirrored. The view then gets the message's yaw
    // about the y axis, for example 180 to look the opposite way; otherwise it keeps the anchor's
    // direction.
    if (unit.onStage && unit.get_transform()->get_localScale().x < 0.0f)
        t->set_localRotation(Quaternion::Euler(0.0f, m->mirroredYaw, 0.0f));
    else
        t->set_localRotation(Quaternion::get_identity());
    t->set_localPosition(Vector3{0, 0, 0});
    t->set_localScale(Vector3{1, 1, 1});
    view->SetFieldOfView(UnitMessages::kCloseUpFieldOfView);
    view->cutOnPop = true;
    // The aspect is a quotient of floats, so it is compared within 0.001 and not for equality. On
    // a match the view moves along the anchor's z by distance43; on other screens it stays at the
    // anchor.
    if (std::fabs(UnitMessages::Services().GetAspect() - UnitMessages::kFourThirds) < 0.001f)
        t->set_localPosition(Vector3{0, 0, m->distance43});
    if (m->areaSwitch)
    {
        // Starts from a fresh AreaParams, so whatever the message does not carry keeps its
        // default. The four area values go into the fog colour in order, the two extra ones are
        // the fog's start and end.
        view->area = AreaParams();
        view->area.fogColor = FogColor{m->area[0], m->area[1], m->area[2], m->area[3]};
        view->area.fogStart = m->areaExtra[0];
        view->area.fogEnd = m->areaExtra[1];
        view->area.fogEnabled = true;
        view->hasArea = true;
    }
    PushWithScale(view, m->viewScale, id);
    return true;
}

bool Knockback(Unit& unit, DataObject* argument)
{
    auto* m = Need<FixedVectorMessage>(argument, 0x77960DBDu);
    if (m == nullptr)
        return false;
    // A motor of another kind gives null as well and raises just like a missing one.
    auto* motor = dynamic_cast<ArenaMotor*>(unit.GetMotor());
    if (motor == nullptr)
        script::RaiseNullReference("Unit: no arena motor");
    // The raw fixed-point values are passed over as they are, with no trip through float that
    // could round them.
    motor->SetKnockback(FixedVector3::FromRaw(m->value.x.raw, m->value.y.raw, m->value.z.raw), 0);
    return true;
}

bool ReleaseCloseUp(Unit& unit, DataObject* argument)
{
    // Checked first, so that a unit off the roster cannot take down the close-up of its side's
    // roster unit.
    if (!IsRosterUnit(unit))
        return true;
    auto* m = dynamic_cast<CloseUpCameraMessage*>(argument);
    PopNamed(UnitMessages::ViewNameOf(unit.GetSide()), m != nullptr ? m->viewScale : 0.0f, 0x8BC9479Bu);
    return true;
}

bool ToggleChildren(Unit& unit, DataObject* argument)
{
    auto* m = Need<BoolMessage>(argument, 0x8FF04D7Bu);
    if (m == nullptr)
        return false;
    // Children A and C are required and checked before anything is switched, so a raise leaves
    // both unchanged. Child B is optional.
    if (!Live(unit.childA) || !Live(unit.childC))
        script::RaiseNullReference("Unit: no child A or C");
    unit.childA->SetActive(m->value);
    unit.childC->SetActive(m->value);
    if (Live(unit.childB))
        unit.childB->SetActive(m->value);
    // The search is by type and not limited to this unit: overlays belonging to other objects are
    // switched too. Their renderers are turned on or off, the overlay objects themselves are left
    // as they are.
    auto found = Object::FindObjectsOfType(engine_api::TypeOfArgument<StageOverlay>());
    for (int32_t i = 0; found.Get() != nullptr && i < found.Length(); ++i)
    {
        auto* component = dynamic_cast<ZazavEngine::Component*>(found[i]);
        if (!Live(component))
            continue;
        auto renderers = component->GetComponentsInChildren<ZazavEngine::Renderer>();
        for (int32_t r = 0; renderers.Get() != nullptr && r < renderers.Length(); ++r)
            renderers[r]->set_enabled(m->value);
        if (auto* own = component->GetComponent<ZazavEngine::Renderer>(); Live(own))
            own->set_enabled(m->value);
    }
    return true;
}

bool Gravity(Unit& unit, DataObject* argument)
{
    auto* m = Need<BoolMessage>(argument, 0xA102D383u);
    if (m == nullptr)
        return false;
    unit.SetGravityEnabled(m->value);
    return true;
}

bool UiEffect(Unit& unit, DataObject* argument)
{
    auto* m = Need<UiEffectMessage>(argument, 0xAF5928C1u);
    if (m == nullptr)
        return false;
    // An empty effect name is a valid message that shows nothing.
    if (!m->effectName.empty())
        UnitMessages::Services().StartUiEffect(unit, *m);
    return true;
}

bool FirstSwitch(Unit& unit, DataObject* argument)
{
    auto* m = Need<IntMessage>(argument, 0xB2380D30u);
    if (m == nullptr)
        return false;
    // The message's value is the length in frames, not what the switch is set to, which is 1. Slot
    // 4 is separate from the variants' slot 3, so both changes can run together. The switch is set
    // only if the slot was taken.
    if (BeginSlot(unit, 4, UnitRevertHook::kFirstSwitch, m->value,
                  [](void* u) { static_cast<Unit*>(u)->StopFirstSwitch(); }))
        unit.SetFirstSwitch(1);
    return true;
}

bool StartTeamTimer(Unit& unit, DataObject*)
{
    Team* team = TeamOf(unit);
    if (team == nullptr)
        script::RaiseNullReference("Unit: no team");
    team->StartTimer();
    return true;
}

bool AddEffect(Unit& unit, DataObject* argument)
{
    auto* m = Need<NameMessage>(argument, 0xC3141CFCu);
    if (m == nullptr)
        return false;
    UnitStatusEffects::AddEffect(unit, WidenAscii(m->name), &unit, nullptr, 0);
    return true;
}

bool MaterialSwap(Unit& unit, DataObject* argument)
{
    auto* m = Need<MaterialSwapSpec>(argument, 0xC327257Au);
    if (m == nullptr)
        return false;
    UnitSequences::StartMaterialSwap(unit, *m);
    return true;
}

bool ThirdSwitch(Unit& unit, DataObject* argument)
{
    auto* m = Need<IntMessage>(argument, 0xCA529C69u);
    if (m == nullptr)
        return false;
    unit.StartThirdSwitch(Unit::DelayRecord{m->value});
    return true;
}

bool HurtboxOff(Unit& unit, DataObject* argument)
{
    // This id is written in decimal here and in the table; the warning prints it as CB984197.
    auto* m = Need<IntMessage>(argument, 3415753111u);
    if (m == nullptr)
        return false;
    unit.StartHurtboxOff(Unit::DelayRecord{m->value});
    return true;
}

bool AttachmentScale(Unit& unit, DataObject* argument)
{
    auto* m = Need<AttachmentScaleMessage>(argument, 0xCFD59F2Au);
    if (m == nullptr)
        return false;
    UnitPresentation* p = PresentationOf(unit);
    if (p == nullptr)
        return true;
    p->scaledAttachment = AttachPoint(unit, m->attachName);
    p->scaleTo = m->to;
    // Without a length the target scale is applied at once and no event is scheduled. A missing
    // attach point is then passed over.
    if (m->frames < 1)
    {
        if (Live(p->scaledAttachment))
        {
            auto v = FixedVector3::ToVector3(p->scaleTo);
            p->scaledAttachment->get_transform()->set_localScale(Vector3{v.x, v.y, v.z});
        }
        return true;
    }
    p->scaleFrom = m->from;
    // The change is kept as absolute frames: 20 frames started at frame 200 run from 200 to 220.
    // An update is scheduled for the end frame itself.
    p->scaleStartFrame = CurrentFrame(unit);
    p->scaleEndFrame = p->scaleStartFrame + m->frames;
    ScheduleOnUnit(unit, p->scaleEndFrame,
                   [](void* u)
                   {
                       // The presentation is looked up again when the event fires, since the one
                       // found above may no longer be there.
                       if (UnitPresentation* q = PresentationOf(*static_cast<Unit*>(u)); q != nullptr)
                           q->UpdateAttachmentScale();
                   });
    return true;
}

bool SimPause(Unit&, DataObject* argument)
{
    auto* m = Need<IntMessage>(argument, 0xD43C91A4u);
    if (m == nullptr)
        return false;
    // A request made while the simulation is already paused is dropped, not queued or added to the
    // running pause.
    if (!GameTime::GetSimTime().IsPaused())
        UnitMessages::Services().StartTickSequence(UnitSequences::CreateSimPause(m->value));
    return true;
}

bool Hold(Unit&, DataObject* argument)
{
    auto* m = Need<BoolMessage>(argument, 0xE5D5B061u);
    if (m == nullptr)
        return false;
    // With no battle services installed the message does nothing and still counts as handled.
    if (UnitBattleAccess::services != nullptr)
        UnitBattleAccess::services->SetHeld(m->value);
    return true;
}

bool TeamsFlagOff(Unit& unit, DataObject*)
{
    UnitRegistry::get_Instance()->SetTeamsFlagA(false, unit.GetTeam());
    // Posted after the flag is cleared, so listeners of event 211 already find the new state.
    EventBus::get_Instance()->Post(211, EventBus::EmptyArgs());
    return true;
}

bool EffectToTargets(Unit& unit, DataObject* argument)
{
    auto* m = Need<EffectRequestMessage>(argument, 0xF0623918u);
    if (m == nullptr)
        return false;
    UnitStatusEffects::AddEffectToTargets(unit, EffectRequest{WidenAscii(m->name), m->side, m->selection, m->value,
                                                               m->chance});
    return true;
}

bool Mover(Unit& unit, DataObject* argument)
{
    auto* m = Need<MoverMessage>(argument, 0xFC2B0CDFu);
    if (m == nullptr)
        return false;
    // Both offsets are in the unit's local space and are summed before the one conversion: (1, 0,
    // 0) and (0, 2, 0) give the local point (1, 2, 0).
    FixedVector3 position = unit.LocalToWorld(m->offsetA + m->offsetB);
    Unit::SpawnMover(&unit, &unit, m->moverName, position, m->snap, m->target);
    return true;
}

// Rows must stay in ascending order of id, because Handle searches by halving. A new row goes in
// its sorted place, and the size changes here and in the type Table returns.
constexpr std::array<UnitMessages::Entry, 36> kTable{{
    {0x0616CF02u, &StopHurtboxOff},  {0x09B18073u, &CameraCut},       {0x12D7E938u, &SecondSwitch},
    {0x1B2A6C16u, &VectorOverride},  {0x1F79345Au, &ReleaseCut},      {0x21C6BA34u, &SignalPrimary},
    {0x224BFC5Cu, &BeginFreeze},     {0x3FCEBEFDu, &Fade},            {0x42A59FF5u, &EndFreeze},
    {0x456302EAu, &OverlaysVisible}, {0x4688B5CEu, &TeamsFlagOn},     {0x5157C4F0u, &VariantChange},
    {0x54F3EBA5u, &ScreenEffect},    {0x6007A429u, &Nothing},         {0x66D4E423u, &PlaceOpponent},
    {0x6CA9569Bu, &Bench},           {0x6FDF7F79u, &Nothing},         {0x7247BFD6u, &SceneSound},
    {0x760193B4u, &CloseUp},         {0x77960DBDu, &Knockback},       {0x8BC9479Bu, &ReleaseCloseUp},
    {0x8FF04D7Bu, &ToggleChildren},  {0xA102D383u, &Gravity},         {0xAF5928C1u, &UiEffect},
    {0xB2380D30u, &FirstSwitch},     {0xBE0737A6u, &StartTeamTimer},  {0xC3141CFCu, &AddEffect},
    {0xC327257Au, &MaterialSwap},    {0xCA529C69u, &ThirdSwitch},     {3415753111u, &HurtboxOff},
    {0xCFD59F2Au, &AttachmentScale}, {0xD43C91A4u, &SimPause},        {0xE5D5B061u, &Hold},
    {0xEC1DD1ABu, &TeamsFlagOff},    {0xF0623918u, &EffectToTargets}, {0xFC2B0CDFu, &Mover},
}};

// Checked at compile time, so a row out of order does not build. Ids have to be unique as well: of
// two equal ones the search reaches only the first.
static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const UnitMessages::Entry& a, const UnitMessages::Entry& b) { return a.id < b.id; }));

// Adds nothing of its own: it takes the base interface's bodies, which is what runs until other
// services are installed.
class DefaultServices final : public IUnitMessageServices
{
};
} // namespace

// Records.

void CloseUpCameraMessage::Serialize(KeyValueArchive& a)
{
    // The keys are the data's format, so renaming one breaks the reading of data already written
    // with it. Names go through Field, which converts between narrow strings and the archive's
    // text; other types go to the archive directly.
    Field(a, u"attach", attachName);
    KeyValueArchive::SerializeField(a, u"viewScale", viewScale);
    KeyValueArchive::SerializeField(a, u"area", areaSwitch);
    KeyValueArchive::SerializeField(a, u"area0", area[0]);
    KeyValueArchive::SerializeField(a, u"area1", area[1]);
    KeyValueArchive::SerializeField(a, u"area2", area[2]);
    KeyValueArchive::SerializeField(a, u"area3", area[3]);
    // area4 and area5 land in areaExtra, not in the area array, and CloseUp reads them as fog
    // start and end.
    KeyValueArchive::SerializeField(a, u"area4", areaExtra[0]);
    KeyValueArchive::SerializeField(a, u"area5", areaExtra[1]);
    KeyValueArchive::SerializeField(a, u"distance43", distance43);
    KeyValueArchive::SerializeField(a, u"mirroredYaw", mirroredYaw);
}

void CameraCutMessage::Serialize(KeyValueArchive& a)
{
    // Keys need not match the members: fov fills fieldOfView and forward fills forwardDistance.
    KeyValueArchive::SerializeField(a, u"fov", fieldOfView);
    KeyValueArchive::SerializeField(a, u"forward", forwardDistance);
    KeyValueArchive::SerializeField(a, u"viewScale", viewScale);
}

void IntMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"value", value);
}

void BoolMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"value", value);
}

void NameMessage::Serialize(KeyValueArchive& a)
{
    Field(a, u"name", name);
}

void VectorMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"value", value);
}

void FixedVectorMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"value", value);
}

void VariantMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"frames", frames);
    KeyValueArchive::SerializeField(a, u"selectA", selectA);
    KeyValueArchive::SerializeField(a, u"valueA", valueA);
    KeyValueArchive::SerializeField(a, u"selectB", selectB);
    KeyValueArchive::SerializeField(a, u"valueB", valueB);
}

void ScreenEffectMessage::Serialize(KeyValueArchive& a)
{
    Field(a, u"effect", effectName);
    KeyValueArchive::SerializeField(a, u"duration", duration);
    KeyValueArchive::SerializeField(a, u"colour", colour);
}

void SceneSoundMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"first", first);
    KeyValueArchive::SerializeField(a, u"second", second);
    KeyValueArchive::SerializeField(a, u"option", option);
    KeyValueArchive::SerializeField(a, u"third", third);
    Field(a, u"sound", sound);
}

void UiEffectMessage::Serialize(KeyValueArchive& a)
{
    Field(a, u"effect", effectName);
    KeyValueArchive::SerializeField(a, u"position", position);
    KeyValueArchive::SerializeField(a, u"scale", scale);
}

void AttachmentScaleMessage::Serialize(KeyValueArchive& a)
{
    KeyValueArchive::SerializeField(a, u"from", from);
    KeyValueArchive::SerializeField(a, u"to", to);
    Field(a, u"attach", attachName);
    KeyValueArchive::SerializeField(a, u"frames", frames);
}

void EffectRequestMessage::Serialize(KeyValueArchive& a)
{
    Field(a, u"name", name);
    KeyValueArchive::SerializeField(a, u"side", side);
    KeyValueArchive::SerializeField(a, u"selection", selection);
    KeyValueArchive::SerializeField(a, u"value", value);
    KeyValueArchive::SerializeField(a, u"chance", chance);
}

void MoverMessage::Serialize(KeyValueArchive& a)
{
    Field(a, u"mover", moverName);
    KeyValueArchive::SerializeField(a, u"offsetA", offsetA);
    KeyValueArchive::SerializeField(a, u"offsetB", offsetB);
    KeyValueArchive::SerializeField(a, u"snap", snap);
}

void FadeSpec::Serialize(KeyValueArchive& a)
{
    Field(a, u"shader", shaderName);
    Field(a, u"anchor", anchorName);
    KeyValueArchive::SerializeField(a, u"duration", duration);
    KeyValueArchive::SerializeField(a, u"colour", colour);
    Field(a, u"texture", texturePath);
    KeyValueArchive::SerializeField(a, u"start", startValue);
    KeyValueArchive::SerializeField(a, u"direction", direction);
    KeyValueArchive::SerializeField(a, u"valueC", valueC);
    KeyValueArchive::SerializeField(a, u"switch", switchOn);
    KeyValueArchive::SerializeField(a, u"heightOffset", heightOffset);
    KeyValueArchive::SerializeField(a, u"valueD", valueD);
}

void MaterialSwapSpec::Serialize(KeyValueArchive& a)
{
    Field(a, u"path", path);
    KeyValueArchive::SerializeField(a, u"hold", holdTicks);
    KeyValueArchive::SerializeField(a, u"fadeIn", fadeIn);
    KeyValueArchive::SerializeField(a, u"fadeInTicks", fadeInTicks);
    KeyValueArchive::SerializeField(a, u"fadeOut", fadeOut);
    KeyValueArchive::SerializeField(a, u"fadeOutTicks", fadeOutTicks);
}

// Services.

bool IUnitMessageServices::GetRosterUnit(int32_t side, Unit*& roster)
{
    // False means there is no game root, and roster is left untouched. True with a null roster
    // means the side has no team or no primary unit, so callers must check both.
    if (GameRootAccess::root == nullptr)
        return false;
    TeamBase* team = UnitRegistry::get_Instance()->GetTeam(side);
    Team* t = team != nullptr ? team->AsTeam() : nullptr;
    roster = t != nullptr ? t->GetPrimaryUnit() : nullptr;
    return true;
}

void IUnitMessageServices::StartUiEffect(Unit& unit, const UiEffectMessage& message)
{
    UiEffectPlayer::AddTo(unit, message.effectName, message.position, message.scale);
}

void IUnitMessageServices::StartTickSequence(script::IEnumerator routine)
{
    // Runs through the battle flow's frame routines, unlike StartFrameSequence, which starts a
    // coroutine on GameMain.
    BattleFlowHooks::Main().StartFrameRoutine(routine);
}

void IUnitMessageServices::StartFrameSequence(script::IEnumerator routine)
{
    // Without a GameMain the routine is dropped and never runs.
    if (GameMain* main = GameMain::get_Instance(); main != nullptr)
        main->StartCoroutine(routine);
}

float IUnitMessageServices::GetAspect()
{
    int32_t h = ZazavEngine::Screen::get_height();
    // A height of zero gives 0 in place of a division by zero. The cast to float comes before the
    // division: 1024 by 768 gives about 1.333, where whole numbers would give 1.
    return h != 0 ? static_cast<float>(ZazavEngine::Screen::get_width()) / static_cast<float>(h) : 0.0f;
}

bool IUnitMessageServices::FadesAllowed()
{
    return LaunchConfig::get_Section().get_Switch3();
}

// The table.

const std::array<UnitMessages::Entry, 36>& UnitMessages::Table()
{
    return kTable;
}

bool UnitMessages::Handle(Unit& unit, uint32_t id, DataObject* argument)
{
    // Finds the first row whose id is not below the wanted one, which may be a higher id or the
    // end, hence both checks. An id of 0x10000000 lands on 0x12D7E938 and is refused.
    auto it = std::lower_bound(kTable.begin(), kTable.end(), id, [](const Entry& e, uint32_t v) { return e.id < v; });
    if (it == kTable.end() || it->id != id)
        return false;
    return it->run(unit, argument);
}

std::string UnitMessages::ViewNameOf(int32_t side)
{
    // CloseUp and ReleaseCloseUp both take the name from here, so it must give the same text for
    // the same side.
    return std::string(kCloseUpViewName) + std::to_string(side);
}

IUnitMessageServices& UnitMessages::Services()
{
    static DefaultServices s_Default;
    // The pointer is read on each call, so newly installed services take effect with the next
    // message, and resetting it to null brings the default back.
    return services != nullptr ? *services : s_Default;
}

void UnitMessages::Install()
{
    UnitMessageTable::handle = &UnitMessages::Handle;
}

void RegisterUnitMessageClasses(script::ImageBuilder& image)
{
    image.Class<StageOverlay>("", "StageOverlay").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<CloseUpView>("", "CloseUpView").Parent<CameraControl>();
    image.Class<CutView>("", "CutView").Parent<CameraControl>();
    image.Class<FinishCameraView>("", "FinishCameraView").Parent<CameraControl>();
    image.Class<OverlayColour>("", "OverlayColour").Parent<ZazavEngine::MonoBehaviour>();
    // Registering the classes also connects Handle to the unit's message table, so one call sets
    // up both.
    UnitMessages::Install();
}

} // namespace zz::game
