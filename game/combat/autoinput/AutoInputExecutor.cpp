/*
 * Sets button bits on the owner's word at chosen ticks and keeps the fighter facing its target.
 * The attack, hold and press operations only queue entries; Run or RunSteps must then be called
 * each frame to play them. One such call applies at most one due entry, advances the two-step turn
 * tap, picks a new turn if none is under way and last checks whether the target is lost. Stop
 * resets the queue, the tap and the mode together with the word.
 */
#include "game/combat/autoinput/AutoInputExecutor.h"

#include "engine-api/GameObject.h"
#include "game/combat/autoinput/AutoInputController.h"
#include "game/scene/Gauge.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game::combat
{
namespace
{
constexpr float kNear = 0.1f;

int32_t ActorKind(Unit* u)
{
    CharacterActor* actor = u != nullptr ? u->GetActor() : nullptr;
    return actor != nullptr ? actor->GetKind() : -1;
}

// The health view's state query: the team's health gauge is empty.
bool TeamFinished(Unit* u)
{
    auto* team = dynamic_cast<Team*>(u->GetTeam());
    if (team == nullptr)
        return false;
    GaugeView health = team->GetStateA();
    return health.gauge != nullptr && health.GetValue() <= 0;
}
} // namespace

void ScheduledInputQueue::push_back(const ScheduledInput& item)
{
    // A full ring is doubled and unrolled from head, because the wrap depends on the size. With 16
    // entries and head 5, slots 5 to 15 and then 0 to 4 move to 0 to 15, and the new one goes to
    // 16.
    if (count == items.size())
    {
        std::vector<ScheduledInput> grown(items.size() * 2);
        for (size_t i = 0; i < count; ++i)
            grown[i] = items[(head + i) % items.size()];
        items.swap(grown);
        head = 0;
    }
    items[(head + count) % items.size()] = item;
    ++count;
}

ScheduledInput ScheduledInputQueue::pop_front()
{
    ScheduledInput item = items[head];
    head = (head + 1) % items.size();
    --count;
    return item;
}

Unit* AutoInputExecutor::GetUnit() const
{
    return owner->GetUnit();
}

Float3 AutoInputExecutor::OwnPosition() const
{
    Unit* u = GetUnit();
    return u != nullptr ? FixedVector3::ToVector3(u->GetPosition()) : Float3{};
}

bool AutoInputExecutor::FacesRight() const
{
    Unit* u = GetUnit();
    return u == nullptr || u->GetFacingRight();
}

void AutoInputExecutor::PressForTicks(int32_t mask)
{
    // Stop comes first, so the press replaces whatever was playing. At tick 100 the press is due
    // at 100 and the release at 110.
    Stop();
    int32_t t = Now();
    Schedule(mask, t, true);
    Schedule(mask, t + kPressTicks, false);
}

void AutoInputExecutor::ClearSequences()
{
    // Unlike Stop, this leaves the word alone, so bits already set stay set.
    stepIndex = -1;
    queue.clear();
    current.applied = true;
    mode = 0;
}

void AutoInputExecutor::Reset()
{
    queue.clear();
    stepIndex = -1;
    targetObject = nullptr;
    targetUnit = nullptr;
    current = ScheduledInput{0, false, 0, true};
    mode = 0;
}

void AutoInputExecutor::Stop()
{
    // The word is cleared because the queued releases are dropped too; a pressed key would
    // otherwise stay down. The target is kept.
    owner->word = 0;
    current.applied = true;
    queue.clear();
    stepIndex = -1;
    mode = 0;
}

bool AutoInputExecutor::CheckDashState()
{
    if (!owner->GetDashFeature())
        return true;
    int32_t kind = ActorKind(GetUnit());
    if (kind == 2 || kind == 4)
    {
        owner->SetDashMode(true);
        return true;
    }
    return false;
}

void AutoInputExecutor::SetTarget(Unit* object, bool withUnit)
{
    // Replacing a target by another, or by null, stops the inputs in play; taking a first target
    // does not.
    if (targetObject != nullptr && object != targetObject)
        Stop();
    targetObject = object;
    stepIndex = -1;
    targetUnit = withUnit ? object : nullptr;
}

bool AutoInputExecutor::Run()
{
    if (owner->level == 0)
    {
        targetObject = nullptr;
        Stop();
        return true;
    }
    return Play();
}

bool AutoInputExecutor::RunSteps()
{
    return Play();
}

bool AutoInputExecutor::Play()
{
    if (queue.empty() && current.applied && stepIndex < 0)
    {
        Stop();
        return true;
    }
    int32_t now = Now();
    // The next entry is taken only once the current one is applied, so entries play in queue order
    // and one not yet due holds back those behind it.
    if (current.applied && !queue.empty())
        current = queue.pop_front();
    // One queued entry per call: entries due in one tick take a frame each.
    if (now >= current.tick && !current.applied)
    {
        owner->SetBits(current.mask, current.press);
        current.applied = true;
    }
    if ((stepIndex == 0 || stepIndex == 1) && now >= twoStep[stepIndex].tick)
    {
        const ScheduledInput& step = twoStep[stepIndex];
        if (stepIndex == 1 || !owner->IsHeld(step.mask))
            owner->SetBits(step.mask, step.press);
        stepIndex = stepIndex == 0 ? 1 : -1;
    }
    if (stepIndex == -1)
        ChooseTurn();
    return CheckTargetLost();
}

void AutoInputExecutor::ChooseTurn()
{
    stepIndex = -1;
    if (IAutoInputWorld::Get().GetBattleKind() == 1)
        TurnToTargetClearing();
    else
        TurnToTarget();
}

int32_t AutoInputExecutor::TurnKey(bool checkHeld) const
{
    // Both callers have checked that targetObject is set. With the own x at 5, the target at 3 and
    // the fighter facing right, d.x is -2 and the answer is kLeft. checkHeld rules out a key
    // already down, since the tap's release would let go of it.
    Float3 d = Sub(FixedVector3::ToVector3(targetObject->GetPosition()), OwnPosition());
    bool right = FacesRight();
    Float3 f{right ? 1.0f : -1.0f, 0.0f, 0.0f};
    float ahead = Dot(f, d);
    if (ahead >= 0.0f && Abs(d.x) <= kNear)
        return 0;
    if (d.x < -kNear && right && (!checkHeld || !owner->IsHeld(kLeft)))
        return kLeft;
    if (d.x > kNear && !right && (!checkHeld || !owner->IsHeld(kRight)))
        return kRight;
    return 0;
}

void AutoInputExecutor::WriteTwoStep(int32_t key)
{
    int32_t now = Now();
    twoStep[0] = {now + 2, true, key, false};
    twoStep[1] = {now + 8, false, key, false};
    stepIndex = 0;
}

void AutoInputExecutor::TurnToTarget()
{
    // At index 1 the release is still due, and a new tap would overwrite it.
    if (targetObject == nullptr || stepIndex > 0)
        return;
    int32_t key = TurnKey(true);
    if (key != 0)
        WriteTwoStep(key);
}

void AutoInputExecutor::TurnToTargetClearing()
{
    if (targetObject == nullptr || stepIndex > 0)
        return;
    int32_t key = TurnKey(false);
    if (key == 0)
        return;
    owner->SetBits(kDirections, false);
    WriteTwoStep(key);
}

void AutoInputExecutor::DropTarget()
{
    targetObject = nullptr;
    targetUnit = nullptr;
    Stop();
}

bool AutoInputExecutor::CheckTargetLost()
{
    if (targetObject == nullptr)
    {
        stepIndex = -1;
        return false;
    }
    ZazavEngine::GameObject* go = targetObject->get_gameObject();
    if (go == nullptr || !go->get_activeInHierarchy())
    {
        DropTarget();
        return true;
    }
    Unit* u = targetUnit != nullptr ? targetUnit : targetObject;
    if (TeamFinished(u))
    {
        DropTarget();
        return true;
    }
    if (IAutoInputWorld::Get().GetBattleKind() == 1)
        return false;
    Unit* own = GetUnit();
    if (own == nullptr)
        return false;
    FixedVector3 a = own->GetPosition(), b = targetObject->GetPosition();
    float dx = Fixed::ToFloat(b.x) - Fixed::ToFloat(a.x);
    float dz = Fixed::ToFloat(b.z) - Fixed::ToFloat(a.z);
    // chaseLimit is compared with a squared distance over x and z: offsets of 3 and 4 give 25,
    // which a limit of 25 still keeps.
    if (dx * dx + dz * dz > chaseLimit)
    {
        DropTarget();
        return true;
    }
    return false;
}

void AutoInputExecutor::Tap(int32_t mask, int32_t first, int32_t second)
{
    Schedule(mask, first, true);
    Schedule(mask, second, false);
}

void AutoInputExecutor::LockBoth()
{
    int32_t f = owner->GetDashDelay();
    owner->LockActions(f);
    owner->LockMovement(f);
}

bool AutoInputExecutor::ChordAttack()
{
    Stop();
    int32_t t = Now(), f = owner->GetDashDelay();
    // With tick 100 and delay 20, A goes down at 122 and B at 128, A comes up at 142 and B at 148,
    // so both are down for 14 ticks.
    Schedule(kAttackA, t + f + 2, true);
    Schedule(kAttackB, t + f + 8, true);
    Schedule(kAttackA, t + f + 22, false);
    Schedule(kAttackB, t + f + 28, false);
    LockBoth();
    return true;
}

bool AutoInputExecutor::UseSkillSlot(int32_t slot)
{
    // The cast turns a negative slot into a large number, so one test rejects it and those above
    // 3. Slot 2 presses 256 << 2, which is 1024. There is no Stop here, so the tap queues behind
    // pending entries.
    if (static_cast<uint32_t>(slot) > 3u)
        return true;
    int32_t t = Now(), f = owner->GetDashDelay();
    Tap(kSkill0 << slot, t + f + 2, t + f + 8);
    LockBoth();
    mode = 2;
    return true;
}

void AutoInputExecutor::TapAttack(bool useB)
{
    Stop();
    int32_t t = Now(), f = owner->GetDashDelay();
    Tap(useB ? kAttackB : kAttackA, t + f + 2, t + f + 8);
    LockBoth();
}

bool AutoInputExecutor::HoldLong()
{
    Stop();
    int32_t t = Now();
    Tap(kHold, t + 2, t + 50);
    return true;
}

bool AutoInputExecutor::HoldShort()
{
    Stop();
    int32_t t = Now();
    Tap(kHold, t + 2, t + 30);
    return true;
}

bool AutoInputExecutor::ChooseSkillSlot(int32_t& slot)
{
    slot = -1;
    owner->RollSkillChance(); // drawn, though its outcome changes nothing
    return false;
}

int32_t AutoInputExecutor::RangeClass(Float3 point, float extra) const
{
    Float3 d = Sub(point, OwnPosition());
    // -1 is out of range; within it, 3 means close along x but off along z. With extra 0, offsets
    // x 1 and z 0.8 give 3, while x 3 and z 0.8 give 0.
    if (Abs(d.z) > extra + 1.2f || Abs(d.x) > 4.3f)
        return -1;
    Float3 f{FacesRight() ? 1.0f : -1.0f, 0.0f, 0.0f};
    if (Abs(Dot(f, d)) >= 2.5f)
        return 0;
    if (Abs(d.z) > 0.5f)
        return 3;
    return 0;
}

bool AutoInputExecutor::TryHoldTarget(Unit* object, bool release)
{
    if (ActorKind(GetUnit()) != 2)
        return false;
    if (release)
    {
        targetObject = nullptr;
        return false;
    }
    if (object == nullptr)
        return false;
    int32_t c = RangeClass(FixedVector3::ToVector3(object->GetPosition()), 0.0f);
    if (c >= 0 && c <= 3)
    {
        targetObject = object;
        return true;
    }
    return false;
}

bool AutoInputExecutor::BackOffFrom(Float3 point, float extra)
{
    int32_t c = RangeClass(point, extra);
    if (c < 0 || c > 3)
        return true;
    Float3 own = OwnPosition();
    // Old directions go first so that no opposite key stays down. With the point at x 6 and the
    // own x at 5 it presses left; at equal x it presses the side behind the fighter.
    owner->SetBits(kDirections, false);
    owner->SetBits(point.z > own.z ? kUp : kDown, true);
    if (point.x > own.x)
        owner->SetBits(kLeft, true);
    else if (point.x < own.x)
        owner->SetBits(kRight, true);
    else
        owner->SetBits(FacesRight() ? kLeft : kRight, true);
    return false;
}

void AutoInputExecutor::AbortStep()
{
    owner->word = 0;
}

} // namespace zz::game::combat
