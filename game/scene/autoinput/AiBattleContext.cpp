/*
 * Gives automatic input its view of a fight from one team's side, with distances, slots and gauges
 * to read and moves or slots to press. Leaders and slots are looked up once in the constructor and
 * kept as borrowed pointers, so a later change of primary unit does not show here. Slot picks
 * filter slots 0 to 2 into the shared candidates list, then PickRandomSlot draws one and fills the
 * intent.
 */
#include "game/scene/autoinput/AiBattleContext.h"

#include "game/scene/autoinput/AutoInputRandom.h"
#include "game/simulation/collision/CollisionShapes.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
namespace
{
// Shared by all contexts, so SetRaycaster changes the ray for every one of them; null restores the
// collider registry's ray.
AiBattleContext::Raycaster g_Ray = &QueryColliderRegistry::Raycast;

TeamAbilitySlots* AbilitySlotsOf(Team& team)
{
    // Null when the team's slots are of another type; the slot queries then answer as if empty.
    return dynamic_cast<TeamAbilitySlots*>(team.GetSkillSlots());
}
} // namespace

Fixed FixedRange::Pick() const
{
    return Fixed::FromRaw(AutoInputRandom::Range(min.raw, max.raw));
}

AiBattleContext::AiBattleContext(Team& ownTeam, Team& enemyTeam)
    : own(&ownTeam), enemy(&enemyTeam), ownLeader(ownTeam.GetPrimaryUnit()), enemyLeader(enemyTeam.GetPrimaryUnit()),
      ownSlots(AbilitySlotsOf(ownTeam)), enemySlots(AbilitySlotsOf(enemyTeam))
{
    // Slots 0 to 2 are the only candidates, so the picks need no further allocation.
    candidates.reserve(3);
}

void AiBattleContext::SetRaycaster(Raycaster ray)
{
    g_Ray = ray != nullptr ? ray : &QueryColliderRegistry::Raycast;
}

int32_t AiBattleContext::GetOwnPlayerIndex() const
{
    return own->GetPlayerIndex();
}

int32_t AiBattleContext::GetEnemyPlayerIndex() const
{
    return enemy->GetPlayerIndex();
}

int32_t AiBattleContext::GetLeaderDistance() const
{
    return DistanceBetween(ownLeader, enemyLeader);
}

// In raw fixed-point units. A missing side gives 0, the same as two units on one spot.
int32_t AiBattleContext::DistanceBetween(const FixedTransform* a, const FixedTransform* b)
{
    if (a == nullptr || b == nullptr)
        return 0;
    return FixedVector3::Magnitude(FixedVector3::Subtract(b->GetPosition(), a->GetPosition())).raw;
}

// Casts a ray from the leader against its facing. 0 also means that nothing was hit within the
// ray's length, so it does not prove a wall close behind.
int32_t AiBattleContext::GetRoomBehind() const
{
    if (ownLeader == nullptr)
        return 0;
    FixedVector3 origin = ownLeader->GetPosition();
    FixedVector3 direction = FixedVector3::Normalized(FixedVector3::Negate(ownLeader->GetForward()));
    RaycastHitF hit;
    if (!g_Ray(origin, direction, hit, Fixed::FromRaw(kRayDistanceRaw), kRayMask))
        return 0;
    return FixedVector3::Magnitude(FixedVector3::Subtract(hit.point, origin)).raw;
}

AbilityValue AiBattleContext::ValueOf(int32_t index) const
{
    return ownSlots != nullptr ? ownSlots->GetValue(index) : AbilityValue{};
}

bool AiBattleContext::HasFourth() const
{
    return !ValueOf(3).IsEmpty();
}

bool AiBattleContext::IsFourthOfKind(int32_t k) const
{
    AbilityValue v = ValueOf(3);
    return !v.IsEmpty() && v.GetKind() == k;
}

int32_t AiBattleContext::FindKind5Slot() const
{
    for (int32_t i = 0; i < 3; ++i)
    {
        AbilityValue v = ValueOf(i);
        if (!v.IsEmpty() && v.GetKind() == kSpecialKind)
            return i;
    }
    return -1;
}

int32_t AiBattleContext::GetEnemyQueuedKind() const
{
    return enemySlots != nullptr ? enemySlots->GetQueuedKind() : TeamAbilitySlots::kNoQueuedKind;
}

GaugeView AiBattleContext::GetTeamStateB(bool ownSide) const
{
    return (ownSide ? own : enemy)->GetStateB();
}

bool AiBattleContext::PressMove(bool forward)
{
    AutoInputButtons* table = AutoInputButtons::Get();
    if (table == nullptr || ownLeader == nullptr)
        return false;
    bool facing1 = ownLeader->GetFacingRight();
    // The entries stand for fixed directions, not for forward and back: entry A serves forward
    // while facing right and backward while facing left, and entry B the other two cases.
    int32_t entry = facing1 == forward ? AutoInputButtons::kMoveEntryA : AutoInputButtons::kMoveEntryB;
    return table->Press(*own, entry);
}

bool AiBattleContext::PressForward()
{
    return PressMove(true);
}

bool AiBattleContext::PressBackward()
{
    return PressMove(false);
}

bool AiBattleContext::QueueSlot(int32_t n)
{
    return ownSlots != nullptr && ownSlots->QueueSlot(n);
}

bool AiBattleContext::PickRandomSlot(const std::vector<int32_t>& list, AiIntent& intent)
{
    if (list.empty())
        return false;
    // The upper bound is the list size, so this relies on Range leaving its upper end out.
    int32_t index = list[static_cast<size_t>(AutoInputRandom::Range(0, static_cast<int32_t>(list.size())))];
    AbilityValue v = ValueOf(index);
    // The intent is written only after this check, so a failed pick leaves it untouched.
    if (v.IsEmpty())
        return false;
    intent.slot = index;
    intent.kind = v.GetKind();
    return true;
}

bool AiBattleContext::PickUsableSlot(AiIntent& intent)
{
    candidates.clear();
    for (int32_t i = 0; i < 3; ++i)
    {
        AbilityValue v = ValueOf(i);
        if (!v.IsEmpty() && v.GetKind() != kSpecialKind && CanQueueSlot(i))
            candidates.push_back(i);
    }
    return PickRandomSlot(candidates, intent);
}

bool AiBattleContext::PickUsableChargedSlot(AiIntent& intent)
{
    candidates.clear();
    for (int32_t i = 0; i < 3; ++i)
    {
        AbilityValue v = ValueOf(i);
        // Goes by the ready count where PickUsableSlot asks CanQueueSlot, so the two can offer
        // different slots.
        if (!v.IsEmpty() && v.GetKind() != kSpecialKind && v.GetReadyCount() != 0)
            candidates.push_back(i);
    }
    return PickRandomSlot(candidates, intent);
}

} // namespace zz::game
