#pragma once
// BattleStatsTracker (alias HitTracker): what a side's fighter does and
// suffers during a battle, counted into the statistics block of its team's
// frame state: hits and streaks dealt and received, damage totals, attacks
// by type and level, skills, projectile contacts and exchange outcomes.
// Counters of 8 bits wrap. Three events (side, hits) reach the HUD; adding
// or removing a handler replaces the whole list, so a raise under way walks
// the list it started with. Raising allocates nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/simulation/teams/TeamFrameState.h"

namespace zz::game
{

class HitRecord;
class Team;

// SeenIdSet: ids 1..64 in a 64-bit set, each counted once.
struct SeenIdSet
{
    static inline int32_t limit = 64;
    // False for 0, for ids above the limit and for ids already in the set.
    static bool TryAdd(uint64_t& set, int32_t id);
};

// The attack a fighter starts, as the statistics read it.
struct StatsAttack
{
    int32_t type = 0;     // 1, 2 or 3 (looked up in the tables by the caller)
    int32_t level = 0;    // clamped to 0..10
    int32_t category = 0; // 0..5
    bool skillFlagged = false;
};

// An exchange: its first and second kind (0 none, else 1, 2 or 3).
struct ExchangeRecord
{
    int32_t firstKind = 0;
    int32_t secondKind = 0;
};

class StatsEvent
{
public:
    using Handler = std::function<void(int32_t side, int32_t hits)>;

    // A handle for Remove.
    int32_t Add(Handler handler);
    void Remove(int32_t handle);
    void Raise(int32_t side, int32_t hits) const;
    int32_t Count() const { return list ? static_cast<int32_t>(list->size()) : 0; }

private:
    struct Entry
    {
        int32_t handle;
        Handler fn;
    };
    std::shared_ptr<const std::vector<Entry>> list;
    int32_t nextHandle = 1;
};

class BattleStatsTracker
{
public:
    explicit BattleStatsTracker(BattleStatsBlock* block) : block(block) {}

    StatsEvent onHit;
    StatsEvent onStreakEnded;
    StatsEvent onReceivedStreakEnded;

    // Side and streak window from the team and the tables.
    void Bind(Team* team);
    // Sets side and window directly (the team binds through here).
    void Bind(Team* team, int32_t side, int32_t window);
    void Tick();

    void OnHitDealt(const HitRecord& hit, int32_t damage);
    void OnHitReceived(const HitRecord& hit);
    void OnAttackStarted(const StatsAttack& attack);
    void OnSkillUsed() { Bump(Single(TeamCounters::Skills)); }
    void OnEnergySpent(int32_t amount);
    void OnProjectileContact() { Bump(Single(TeamCounters::ProjectileContacts)); }
    void OnExchangeA(int32_t attackType, const ExchangeRecord& record, int32_t id);
    void OnExchangeB(int32_t attackType, const ExchangeRecord& record);
    void OnExchangeC() { Bump(Single(TeamCounters::ExchangeC)); }

    int32_t GetStreakTimer() const { return R().streakTimer; }
    void SetStreakTimer(int32_t v) { R().streakTimer = v; }
    int32_t GetStreakHits() const { return R().streakHits; }
    void SetStreakHits(int32_t v) { R().streakHits = static_cast<uint8_t>(v); }
    int32_t GetReceivedTimer() const { return R().receivedTimer; }
    void SetReceivedTimer(int32_t v) { R().receivedTimer = v; }
    int32_t GetReceivedHits() const { return R().receivedHits; }
    void SetReceivedHits(int32_t v) { R().receivedHits = static_cast<uint8_t>(v); }
    int32_t GetStreakDamage() const { return R().streakDamage; }
    void SetStreakDamage(int32_t v) { R().streakDamage = v; }
    int32_t GetLastAttackCategory() const { return R().lastAttackCategory; }
    void SetLastAttackCategory(int32_t v) { R().lastAttackCategory = static_cast<uint8_t>(v); }
    int32_t GetAttackCount() const { return R().attackCount; }
    void SetAttackCount(int32_t v) { R().attackCount = static_cast<uint8_t>(v); }

    Team* GetTeam() const { return team; }
    int32_t GetSide() const { return side; }
    int32_t GetStreakWindow() const { return streakWindow; }
    const BattleStatsBlock& GetBlock() const { return *block; }

    Team* team = nullptr;
    int32_t side = 0;
    int32_t streakWindow = 0;

private:
    BattleStatsRunning& R() { return block->running; }
    const BattleStatsRunning& R() const { return block->running; }
    TeamCounters& C() { return block->counters; }
    uint8_t& Single(int32_t i) { return C().singles[i]; }
    static void Bump(uint8_t& counter) { counter = static_cast<uint8_t>(counter + 1); }
    static void Sum(int32_t& total, int32_t amount)
    {
        total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(amount));
    }
    void BumpOutcome(int32_t kind);
    void EndStreak();
    void EndReceivedStreak();

    BattleStatsBlock* block;
};
using HitTracker = BattleStatsTracker;

} // namespace zz::game
