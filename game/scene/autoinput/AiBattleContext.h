#pragma once
// AiBattleContext: what one automatic player's behaviour nodes ask of the
// battle, tick by tick, in the simulation's fixed-point numbers: the
// distance between the two leading units, the room behind its own leader,
// both teams' ability slots; and the moves and ability queueing it does for
// its team. AiIntent is the ability the player chose and how far it got;
// FixedRange a min-max pair its nodes draw random values from.
//
// TeamAbilitySlots is what this context reads of a team's skill slots (the
// combat layer's team skill slots implement it); AutoInputButtons is the
// small interface it needs of the automatic input's button table, not built
// yet. A team whose skill slots are not ability slots answers as a team
// with every slot empty. Main thread only.
#include <cstdint>
#include <vector>

#include "game/data/sim/AbilityValue.h"
#include "game/scene/Gauge.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{
class FixedTransform;
class Team;
class Unit;
struct RaycastHitF;

// A team's ability slots: values 0-2 are the selectable slots, 3 the fourth
// value outside the selection; one queued and one active slot (-1 none).
class TeamAbilitySlots : public TeamSkillSlots
{
public:
    static constexpr int32_t kValueCount = 4;
    static constexpr int32_t kNoQueuedKind = 6;

    virtual AbilityValue GetValue(int32_t index) const = 0;
    virtual int32_t GetQueuedSlot() const = 0;
    virtual int32_t GetActiveSlot() const = 0;
    // The holder's own check of a slot (the team may use it now).
    virtual bool CheckSlot(int32_t slot) const = 0;
    // Queues the slot when nothing is queued and the team may use it.
    virtual bool QueueSlot(int32_t slot) = 0;

    AbilityValue GetFourth() const { return GetValue(3); }
    bool HasQueued() const { return static_cast<uint32_t>(GetQueuedSlot()) <= 2u; }
    bool HasActive() const { return static_cast<uint32_t>(GetActiveSlot()) <= 2u; }
    bool CanQueue(int32_t slot) const { return !HasQueued() && CheckSlot(slot); }
    int32_t GetQueuedKind() const { return HasQueued() ? GetValue(GetQueuedSlot()).GetKind() : kNoQueuedKind; }
};

// The automatic input's button table: presses an entry for a team.
class AutoInputButtons
{
public:
    static constexpr int32_t kMoveEntryA = 3;
    static constexpr int32_t kMoveEntryB = 5;
    virtual ~AutoInputButtons() = default;
    virtual bool Press(Team& team, int32_t entry) = 0;
    // The installed table, or null (presses then fail).
    static AutoInputButtons* Get() { return installed; }
    static void Install(AutoInputButtons* table) { installed = table; }

private:
    static inline AutoInputButtons* installed = nullptr;
};

struct AiIntent
{
    static constexpr int32_t kChosen = 0;
    static constexpr int32_t kQueued = 1;
    int32_t kind = 0;
    int32_t slot = 0;
    int32_t state = 0;

    void SetChosen(int32_t k, int32_t s)
    {
        kind = k;
        slot = s;
        state = kChosen;
    }
    void SetQueued(int32_t k, int32_t s)
    {
        kind = k;
        slot = s;
        state = kQueued;
    }
};

struct FixedRange
{
    Fixed min;
    Fixed max;

    void Set(int32_t a, int32_t b)
    {
        min = Fixed::FromRaw(a);
        max = Fixed::FromRaw(b);
    }
    // Uniform from min up to but excluding max (the engine's integer range).
    Fixed Pick() const;
};

class AiBattleContext
{
public:
    static constexpr int32_t kRayMask = 8193; // layers 0 and 13
    static constexpr int32_t kRayDistanceRaw = 99900;
    static constexpr int32_t kSpecialKind = 5;
    using Raycaster = bool (*)(const FixedVector3& origin, const FixedVector3& direction, RaycastHitF& hit,
                               Fixed maxDistance, int32_t layerMask);

    AiBattleContext(Team& own, Team& enemy);

    int32_t GetOwnPlayerIndex() const;
    int32_t GetEnemyPlayerIndex() const;
    int32_t GetLeaderDistance() const;
    // The raw fixed-point distance of two placements; 0 when one is missing.
    static int32_t DistanceBetween(const FixedTransform* a, const FixedTransform* b);
    int32_t GetRoomBehind() const;
    bool HasQueuedSlot() const { return ownSlots != nullptr && ownSlots->HasQueued(); }
    bool HasActiveSlot() const { return ownSlots != nullptr && ownSlots->HasActive(); }
    bool IsQueuedSlot(int32_t n) const { return ownSlots != nullptr && ownSlots->GetQueuedSlot() == n; }
    bool IsActiveSlot(int32_t n) const { return ownSlots != nullptr && ownSlots->GetActiveSlot() == n; }
    bool CanQueueSlot(int32_t n) const { return ownSlots != nullptr && ownSlots->CanQueue(n); }
    bool HasFourth() const;
    bool IsFourthOfKind(int32_t k) const;
    bool IsFourthKind5() const { return IsFourthOfKind(kSpecialKind); }
    int32_t FindKind5Slot() const;
    int32_t GetEnemyQueuedKind() const;
    GaugeView GetTeamStateB(bool ownSide) const;

    bool PressForward();
    bool PressBackward();
    bool QueueSlot(int32_t n);
    bool PickRandomSlot(const std::vector<int32_t>& candidates, AiIntent& intent);
    bool PickUsableSlot(AiIntent& intent);
    bool PickUsableChargedSlot(AiIntent& intent);

    // The simulation ray the room behind is measured with (tests swap it).
    static void SetRaycaster(Raycaster ray);

    Team* own;
    Team* enemy;
    Unit* ownLeader;
    Unit* enemyLeader;
    TeamAbilitySlots* ownSlots;
    TeamAbilitySlots* enemySlots;

private:
    AbilityValue ValueOf(int32_t index) const;
    bool PressMove(bool forward);
    std::vector<int32_t> candidates; // reused by the picks
};

} // namespace zz::game
