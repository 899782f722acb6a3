/*
 * Ties a unit record, a behaviour and a collision body together through bare pointers it never
 * frees, and carries the state record that snapshots copy. Attach comes first, since it stores the
 * unit, finds the body and sets it up from the behaviour. SetState then asks the unit for a start,
 * Activate starts the behaviour and stamps the tick, and Release shuts both down. The collision
 * world and the start switch are shared by all links. Calls that need an absent part raise the
 * null-reference error.
 */
#include "game/network/link/UnitBehaviourLink.h"

#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
bool g_SuppressStart = false;
ICollisionWorld* g_World = nullptr;
} // namespace

void UnitBehaviourLink::SetCollisionWorld(ICollisionWorld* world)
{
    g_World = world;
}
ICollisionWorld* UnitBehaviourLink::GetCollisionWorld()
{
    return g_World;
}
bool UnitBehaviourLink::GetSuppressStart()
{
    return g_SuppressStart;
}
void UnitBehaviourLink::SetSuppressStart(bool value)
{
    g_SuppressStart = value;
}

IUnitRecord& UnitBehaviourLink::Unit() const
{
    if (unit_ == nullptr)
        throw NullReferenceError("UnitBehaviourLink: no unit attached");
    return *unit_;
}
IUnitBehaviour& UnitBehaviourLink::Behaviour() const
{
    if (behaviour_ == nullptr)
        throw NullReferenceError("UnitBehaviourLink: no behaviour");
    return *behaviour_;
}
ICollisionBody& UnitBehaviourLink::Body() const
{
    if (body_ == nullptr)
        throw NullReferenceError("UnitBehaviourLink: no collision body");
    return *body_;
}

void UnitBehaviourLink::Attach(IUnitRecord* unit, IUnitBehaviour* behaviour)
{
    unit_ = unit;
    SetBehaviour(behaviour);
}

void UnitBehaviourLink::SetBehaviour(IUnitBehaviour* behaviour)
{
    behaviour_ = behaviour;
    // The body is looked up afresh on every change of behaviour; without an owner or a found body
    // the next line raises, with the new behaviour already stored.
    body_ = owner_ != nullptr ? owner_->FindBody() : nullptr;
    ICollisionBody& body = Body();
    // Without a behaviour there is no value to give; the layer falls back.
    if (behaviour_ != nullptr)
        body.SetValue(behaviour_->GetBodyValue());
    body.SetLayer(GetLayer());
}

int32_t UnitBehaviourLink::GetLayer()
{
    if (behaviour_ != nullptr)
        return behaviour_->GetLayer();
    // A link with no behaviour needs the world, so SetCollisionWorld must run before a null
    // behaviour is attached.
    if (g_World == nullptr)
        throw NullReferenceError("UnitBehaviourLink: no collision world");
    return g_World->GetDefaultLayer();
}

int32_t UnitBehaviourLink::GetBodyValue()
{
    return Behaviour().GetBodyValue();
}
PairValue UnitBehaviourLink::GetPairValue()
{
    return Behaviour().GetPairValue();
}

bool UnitBehaviourLink::IsActive()
{
    // Any nonzero forcedActive wins without asking the behaviour. A unit is required here, while
    // IsBehaviourActive answers false with nothing attached.
    if (Unit().forcedActive != 0)
        return true;
    return behaviour_ != nullptr && behaviour_->IsActive();
}

bool UnitBehaviourLink::IsBehaviourActive()
{
    return behaviour_ != nullptr && behaviour_->IsActive();
}

void UnitBehaviourLink::SetState(const LinkState& state)
{
    // The state is kept even while starts are suppressed; clearing the switch later does not
    // replay the skipped request.
    state_ = state;
    if (!g_SuppressStart)
        Unit().RequestStart(*this);
}

void UnitBehaviourLink::Activate(void* starter)
{
    Behaviour().Start(starter);
    // Stamped after Start returns, so the behaviour still sees the previous tick while starting,
    // and a throwing Start leaves it unchanged.
    Unit().activationTick = GameTime::GetSimTime().GetTick();
}

void UnitBehaviourLink::Release(void* argument)
{
    // The callback runs first and so still sees the old phase and the body as it was.
    if (onReleased != nullptr)
        onReleased(onReleasedContext);
    Unit().phase = 2;
    // The body is optional here: a missing or destroyed one is skipped, so Stop is still reached.
    if (body_ != nullptr && body_->IsAlive())
        body_->SetEnabled(false);
    Behaviour().Stop(argument);
}

void UnitBehaviourLink::EnableBody()
{
    Body().SetEnabled(true);
}
void UnitBehaviourLink::DisableBody()
{
    Body().SetEnabled(false);
}

void UnitBehaviourLink::ResetBody()
{
    ICollisionBody& body = Body();
    // The table may hold the body through another of its bases (a body that
    // is also a tracked component): find that entry by the body's id.
    ISimObject* tracked = SimObjectTable::Get(body.get_SimId());
    // With several bases the same object can have different addresses, so the entry is cast to the
    // body's type before comparing. An entry of another object under that id stays registered.
    if (tracked != nullptr && dynamic_cast<ICollisionBody*>(tracked) == &body)
        SimObjectTable::Unregister(tracked);
    body.SetRegistrationIndex(-1);
}

void UnitBehaviourLink::WriteState(GameBinaryWriter& writer) const
{
    // The 32 bytes go out as they lie in memory, so the field order is the format and the writer
    // must sit on a memory stream.
    writer.WriteRaw(state_);
}

void UnitBehaviourLink::ReadState(GameBinaryReader& reader)
{
    // Unlike SetState, this replaces the state without asking the unit to start.
    reader.ReadRaw(state_);
}

uint8_t UnitBehaviourLink::GetPhase() const
{
    return Unit().phase;
}
void UnitBehaviourLink::SetPhase(uint8_t value)
{
    Unit().phase = value;
}
uint8_t UnitBehaviourLink::GetMode() const
{
    return Unit().mode;
}
void UnitBehaviourLink::SetMode(uint8_t value)
{
    Unit().mode = value;
}
uint8_t UnitBehaviourLink::GetFlagA() const
{
    return Unit().flagA;
}
void UnitBehaviourLink::SetFlagA(uint8_t value)
{
    Unit().flagA = value;
}
uint8_t UnitBehaviourLink::GetFlagB() const
{
    return Unit().flagB;
}
void UnitBehaviourLink::SetFlagB(uint8_t value)
{
    Unit().flagB = value;
}
uint8_t UnitBehaviourLink::GetFlagC() const
{
    return Unit().flagC;
}
void UnitBehaviourLink::SetFlagC(uint8_t value)
{
    Unit().flagC = value;
}
uint8_t UnitBehaviourLink::GetFlagD() const
{
    return Unit().flagD;
}
void UnitBehaviourLink::SetFlagD(uint8_t value)
{
    Unit().flagD = value;
}
void UnitBehaviourLink::SetForcedActive(uint8_t value)
{
    Unit().forcedActive = value;
}
int32_t UnitBehaviourLink::GetActivationTick() const
{
    return Unit().activationTick;
}
bool UnitBehaviourLink::IsModeTwo() const
{
    return Unit().mode == 2;
}
bool UnitBehaviourLink::IsStateThree() const
{
    return Unit().GetStateNumber() == 3;
}
void UnitBehaviourLink::ForwardToBody(int32_t operation)
{
    Body().ForwardFromUnit(operation);
}

void UnitBehaviourLink::SetReleasedCallback(ReleasedCallback callback, void* context)
{
    // Only one callback is held, and null turns it off.
    onReleased = callback;
    onReleasedContext = context;
}

} // namespace zz::game
