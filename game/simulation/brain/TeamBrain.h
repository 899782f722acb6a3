#pragma once
// TeamBrain: the choices of a computer-controlled team. Three member slots:
// slots 0 and 1 each pick between two actions of the main fighter (kinds
// 0/1 and 2/3), slot 2 between the (at most two) support units (kind 4);
// kind 5 is the main fighter's default action. It thinks on the simulation
// tick, draws every chance from its own SimRandom and keeps its whole
// decision state in one 64-byte block that snapshots copy raw, so the same
// seed makes the same choices everywhere. It acts through the callback its
// input controller sets. Think allocates nothing. Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/data/sim/AbilityValue.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{
class GameBinaryReader;
class GameBinaryWriter;
class Team;
class Unit;

struct SlotTriple
{
    int32_t values[3] = {0, 0, 0};
    int32_t Get(int32_t slot) const { return slot >= 0 && slot < 3 ? values[slot] : 0; }
    void Set(int32_t slot, int32_t value)
    {
        if (slot >= 0 && slot < 3)
            values[slot] = value;
    }
};

// The brain configuration row of the battle's stage.
struct BrainConfiguration
{
    std::string name;
    std::vector<int32_t> thresholds;
    int32_t defaultRateOverride = -1; // negative: none
};

// What the brain reads of the data and the battle; each entry has a
// default that does the least, the features that own them install theirs.
struct BrainWorld
{
    // The main fighter's four ability weights; false unless its record has
    // four keys and four values.
    bool (*abilityWeights)(Unit& unit, std::array<int32_t, 4>& weights) = nullptr;
    int32_t (*defaultRate)(Unit& unit) = nullptr;
    // The configuration row named by the battle set-up's stage key, or null.
    const BrainConfiguration* (*configuration)() = nullptr;
    int32_t (*localPlayerIndex)() = nullptr;
    // The event watcher's current progress id; false without one.
    bool (*currentProgress)(int32_t& id) = nullptr;
    // The progress table's order number of an id, -1 when unknown.
    int32_t (*progressOrder)(int32_t id) = nullptr;
    void (*warning)(const std::string& message) = nullptr;

    static BrainWorld& Get();
    static void Reset();
};

// The decision state, written and read raw.
struct BrainStateBlock
{
    uint8_t active = 0;
    uint8_t padding[3] = {0, 0, 0}; // kept 0
    SlotTriple counters;
    SlotTriple streaks;
    int32_t shift = 0;
    SimRandom random{0};
};
static_assert(sizeof(BrainStateBlock) == 64 && std::is_trivially_copyable_v<BrainStateBlock>);
static_assert(offsetof(BrainStateBlock, counters) == 4 && offsetof(BrainStateBlock, streaks) == 16 &&
              offsetof(BrainStateBlock, shift) == 28 && offsetof(BrainStateBlock, random) == 32);

class TeamBrain
{
public:
    static constexpr int32_t kSupportKind = 4;
    static constexpr int32_t kDefaultKind = 5;
    static constexpr int32_t kSupportWeight = 50;
    static constexpr int32_t kModeDefault = 0;
    static constexpr int32_t kModeAlways = 1;
    static constexpr int32_t kModeChance = 2;
    // Kind names the roster gives.
    static constexpr const char* kBaseKind = "Brain";
    static constexpr const char* kPassiveKind = "BrainPassive";
    static constexpr const char* kProgressKind = "BrainProgress";
    static constexpr const char* kActiveKind = "BrainActive";
    static constexpr const char* kActiveBKind = "BrainActiveB";

    using Callback = void (*)(void* context, const AbilityValue& action, int32_t slot);

    // The think interval as a raw fixed-point number of seconds.
    explicit TeamBrain(int32_t intervalRaw);
    virtual ~TeamBrain() = default;

    // The brain of a kind name; null for an unknown name.
    static std::unique_ptr<TeamBrain> Create(const std::string& kind, int32_t intervalRaw);

    virtual void Seed(int32_t seed) { state.random.Seed(seed); }
    virtual void SetUp(Team& team);
    virtual void RebindUnits();
    virtual void SetCallback(Callback callback, void* context);
    virtual void Start(const AbilityValue* memberActions);
    virtual void Stop() { state.active = 0; }
    virtual void Resume() { state.active = 1; }
    virtual void Think();
    virtual int32_t GetMode(int32_t slot) const;
    virtual int32_t PickChoice(int32_t slot);
    std::array<AbilityValue, 7> GetAllActions() const;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    int32_t ApplyShift(int32_t value) const;

    int32_t GetInterval() const { return interval; }
    bool IsActive() const { return state.active != 0; }
    const BrainStateBlock& GetState() const { return state; }
    BrainStateBlock& GetState() { return state; }
    int32_t GetDefaultRate() const { return defaultRate; }
    void SetDefaultRate(int32_t rate) { defaultRate = rate; }
    const int32_t* GetCurrentWeights(int32_t slot) const { return current[slot].data(); }
    std::array<int32_t, 2>& BaseWeights(int32_t slot) { return base[slot]; }
    AbilityValue& Choice(int32_t slot, int32_t c) { return choices[slot][c]; }
    AbilityValue& DefaultAction() { return defaultAction; }
    void UpdateWeights(int32_t slot);
    void UpdateStreak(int32_t slot, int32_t choice, bool chance);

protected:
    int32_t WeightedPick(int32_t slot);
    const BrainConfiguration* configuration = nullptr;

private:
    void Default(int32_t slot);
    void Choose(int32_t slot, bool chance);
    void BumpShift() { state.shift = state.shift < 0 ? 1 : fixed_detail::AddWrap(state.shift, 1); }

    Team* team = nullptr;
    const AbilityValue* memberActions = nullptr;
    int32_t interval;
    std::array<std::array<int32_t, 2>, 3> base{};
    std::array<std::array<int32_t, 2>, 3> current{};
    std::array<std::array<AbilityValue, 2>, 3> choices{};
    int32_t defaultRate = 0;
    AbilityValue defaultAction{};
    Callback callback = nullptr;
    void* callbackContext = nullptr;
    BrainStateBlock state;
};

class TeamBrainPassive : public TeamBrain
{
public:
    using TeamBrain::TeamBrain;
    int32_t GetMode(int32_t) const override { return kModeAlways; }
    int32_t PickChoice(int32_t) override { return -1; }
};

class TeamBrainProgress : public TeamBrain
{
public:
    using TeamBrain::TeamBrain;
    int32_t GetMode(int32_t) const override { return kModeAlways; }
    int32_t PickChoice(int32_t slot) override;
};

class TeamBrainActive : public TeamBrain
{
public:
    using TeamBrain::TeamBrain;
    int32_t GetMode(int32_t) const override { return kModeAlways; }
};

class TeamBrainActiveB : public TeamBrain
{
public:
    using TeamBrain::TeamBrain;
    int32_t GetMode(int32_t) const override { return kModeAlways; }
};

// Only ever the default action.
class TeamBrainDefault : public TeamBrain
{
public:
    using TeamBrain::TeamBrain;
    int32_t GetMode(int32_t) const override { return kModeDefault; }
    int32_t PickChoice(int32_t) override { return 0; }
};

} // namespace zz::game
