/*
 * Keeps one team's battle counters up to date as other code reports hits, attacks and exchanges. A
 * hit closes the streak running in the other direction, and Tick closes either streak once its
 * timer has run out. A dealt streak is folded into the lasting maxima before it is cleared.
 * Running values and counters live in the block given to the constructor, while team, side and
 * window come from Bind, so Bind has to run before hits are reported.
 */
#include "game/simulation/teams/BattleStatsTracker.h"

#include <algorithm>

#include "game/scene/HitRecord.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/teams/TeamServices.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

bool SeenIdSet::TryAdd(uint64_t& set, int32_t id)
{
    // The fixed 64 is tested as well because limit can be changed: id 64 uses bit 63, and a shift
    // by 64 or more would be undefined.
    if (id <= 0 || id > limit || id > 64)
        return false;
    uint64_t bit = uint64_t{1} << (id - 1);
    if ((set & bit) != 0)
        return false;
    set |= bit;
    return true;
}

int32_t StatsEvent::Add(Handler handler)
{
    auto next = list ? std::make_shared<std::vector<Entry>>(*list) : std::make_shared<std::vector<Entry>>();
    int32_t handle = nextHandle++;
    next->push_back({handle, std::move(handler)});
    list = std::move(next);
    return handle;
}

void StatsEvent::Remove(int32_t handle)
{
    if (!list)
        return;
    auto next = std::make_shared<std::vector<Entry>>();
    for (const Entry& e : *list)
        if (e.handle != handle)
            next->push_back(e);
    list = std::move(next);
}

void StatsEvent::Raise(int32_t side, int32_t hits) const
{
    std::shared_ptr<const std::vector<Entry>> walking = list;
    if (!walking)
        return;
    for (const Entry& e : *walking)
        e.fn(side, hits);
}

void BattleStatsTracker::Bind(Team* owner)
{
    Bind(owner, owner != nullptr ? owner->GetPlayerIndex() : 0, TeamServices::Get().GetStreakWindow());
}

void BattleStatsTracker::Bind(Team* owner, int32_t teamSide, int32_t window)
{
    team = owner;
    side = teamSide;
    streakWindow = window;
}

void BattleStatsTracker::Tick()
{
    BattleStatsRunning& r = R();
    if (r.streakHits != 0)
    {
        // The timer is tested before it is lowered. With a window of 3, three ticks bring it to 2,
        // 1 and 0, and the fourth ends the streak.
        if (r.streakTimer <= 0)
            EndStreak();
        else
            --r.streakTimer;
    }
    if (r.receivedHits != 0)
    {
        if (r.receivedTimer <= 0)
            EndReceivedStreak();
        else
            --r.receivedTimer;
    }
}

void BattleStatsTracker::OnHitDealt(const HitRecord& hit, int32_t damage)
{
    BattleStatsRunning& r = R();
    // Outcome 3 neither extends the streak nor restarts its timer, yet it still adds to the
    // totals, closes the received streak and raises onHit.
    if (hit.GetOutcome() != 3)
    {
        Bump(r.streakHits);
        r.streakTimer = streakWindow;
        Sum(r.streakDamage, damage);
    }
    if (r.receivedHits != 0)
        EndReceivedStreak();
    Sum(C().totals[TeamCounters::DamageTotal], damage);
    if (hit.GetHitClass() == 1)
        Sum(C().totals[TeamCounters::DamageKind1], damage);
    if (Unit* target = Team::UnitOf(hit.targetUnit); target != nullptr && target->IsMarked())
        Sum(C().totals[TeamCounters::DamageFlagged], damage);
    onHit.Raise(side, r.streakHits);
}

void BattleStatsTracker::OnHitReceived(const HitRecord& hit)
{
    BattleStatsRunning& r = R();
    if (hit.GetOutcome() != 3)
    {
        Bump(r.receivedHits);
        r.receivedTimer = streakWindow;
    }
    if (r.streakHits != 0)
        EndStreak();
}

void BattleStatsTracker::EndStreak()
{
    BattleStatsRunning& r = R();
    TeamCounters& c = C();
    Bump(c.a);
    c.b = std::max(c.b, r.streakHits);
    c.c = std::max(c.c, r.streakDamage);
    // Raised before the reset below, because the handlers are passed the final count.
    onStreakEnded.Raise(side, r.streakHits);
    r.streakHits = 0;
    r.streakDamage = 0;
}

void BattleStatsTracker::EndReceivedStreak()
{
    onReceivedStreakEnded.Raise(side, R().receivedHits);
    R().receivedHits = 0;
}

void BattleStatsTracker::OnAttackStarted(const StatsAttack& attack)
{
    BattleStatsRunning& r = R();
    TeamCounters& c = C();
    Bump(r.attackCount);
    int32_t level = std::clamp(attack.level, 0, TeamCounters::kGroupSize - 1);
    r.lastAttackCategory = static_cast<uint8_t>(attack.category);
    uint8_t* row = attack.type == 1 ? c.groupA : attack.type == 2 ? c.groupB : attack.type == 3 ? c.groupC : nullptr;
    if (row != nullptr)
        Bump(row[level]);
    switch (attack.category)
    {
    case 0:
    case 1:
        Bump(Single(TeamCounters::CategoryA));
        break;
    case 2:
    case 3:
        Bump(Single(TeamCounters::CategoryB));
        break;
    case 4:
        Bump(Single(TeamCounters::CategoryC));
        break;
    case 5:
        Bump(Single(TeamCounters::CategoryD));
        break;
    default:
        // Skips the skillFlagged count for an unknown category; the attack count and the type row
        // have already been raised.
        return;
    }
    if (attack.skillFlagged)
        Bump(Single(TeamCounters::FlaggedAttacks));
}

void BattleStatsTracker::OnEnergySpent(int32_t amount)
{
    Sum(C().totals[TeamCounters::EnergySpent], amount);
}

void BattleStatsTracker::BumpOutcome(int32_t kind)
{
    // The outcome counters lie side by side, so kind 2 goes to Outcome1 + 1. Kind 0 counts
    // nothing.
    if (kind >= 1 && kind <= 3)
        Bump(Single(TeamCounters::Outcome1 + kind - 1));
}

void BattleStatsTracker::OnExchangeA(int32_t attackType, const ExchangeRecord& record, int32_t id)
{
    // The id is used up even if attackType is neither 1 nor 2. OnExchangeB draws on the same set.
    if (record.firstKind == 0 && SeenIdSet::TryAdd(R().seenIds, id))
    {
        if (attackType == 2)
            Bump(Single(TeamCounters::ExchangeType2));
        else if (attackType == 1)
            Bump(Single(TeamCounters::ExchangeType1));
    }
    BumpOutcome(record.secondKind);
}

void BattleStatsTracker::OnExchangeB(int32_t attackType, const ExchangeRecord& record)
{
    if (record.firstKind == 0)
        return;
    // The type is tested first so that other attacks do not use up an id. The attack count serves
    // as the id, so further exchanges of the same attack are not counted again.
    if (attackType == 3 && SeenIdSet::TryAdd(R().seenIds, R().attackCount))
        Bump(Single(TeamCounters::ExchangeType3));
    BumpOutcome(record.firstKind);
}

} // namespace zz::game
