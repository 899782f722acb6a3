#pragma once
// The battle's directory of units and teams and the driver of their passes:
// Tick (pending removals, the teams' ticks, the sweep of destroyed units),
// PostTick, Interpolate and the nearest-unit queries. Registrations and
// removals are queued and applied at the next tick; passes walk by index.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/simulation/kernel/FixedVector.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class Unit;
class TeamBase;

// The unit's record as the battle set-up hands it over.
struct UnitSpawnRecord
{
    int32_t characterId = -1;
    int32_t secondNumber = 0;
};

// What CreateUnit asks of the tables and the asset loader.
class IUnitFactory
{
public:
    virtual ~IUnitFactory() = default;
    // False when the record has no character data.
    virtual bool HasCharacterData(const UnitSpawnRecord& record) = 0;
    // The character's game object, or null.
    virtual ZazavEngine::GameObject* Instantiate(const UnitSpawnRecord& record) = 0;
    // The stats row's value on the model and the character row's values on the unit.
    virtual void Apply(const UnitSpawnRecord&, Unit&) {}
};

// Orders units by squared distance from an origin.
struct DistanceComparer
{
    FixedVector3 origin;
    int32_t Compare(const Unit* a, const Unit* b) const;
};

class UnitRegistry
{
public:
    static constexpr const char* kSceneHelperName = "UnitSceneHelper";
    static constexpr const char* kGroundName = "UnitPreviewGround";
    static constexpr const char* kPoolRootName = "UnitPool";
    static constexpr const char* kDuplicateWarning = "UnitRegistry: unit already among the combatants";
    static constexpr const char* kRoundStartState = "RoundStart";
    static constexpr const char* kDumpTickLabel = "UnitRegistry tick ";
    static constexpr const char* kDumpUnitsLabel = "units ";
    static constexpr const char* kDumpObjectsLabel = " scene units ";

    UnitRegistry();
    ~UnitRegistry();
    UnitRegistry(const UnitRegistry&) = delete;
    UnitRegistry& operator=(const UnitRegistry&) = delete;

    static UnitRegistry* get_Instance();
    static UnitRegistry* InstanceIfExists() { return s_Instance; }

    void Register(Unit* unit);
    void Unregister(Unit* unit);
    std::vector<Unit*>& get_Units() { return Units; }
    std::vector<Unit*>& get_Combatants() { return *Combatants; }
    void set_Combatants(std::vector<Unit*>* list) { Combatants = list; }
    std::vector<Unit*>& get_AuxiliaryUnits() { return *AuxiliaryUnits; }
    void set_AuxiliaryUnits(std::vector<Unit*>* list) { AuxiliaryUnits = list; }
    const std::vector<Unit*>& get_PendingRemovals() const { return PendingRemovals; }
    void SetTeam(TeamBase* team);
    void ClearTeam(int32_t index);
    TeamBase* GetTeam(int32_t index) const;
    const std::vector<TeamBase*>& get_Teams() const { return Teams; }
    Unit* GetActiveUnit(int32_t index) const;
    static Unit* CreateUnit(const UnitSpawnRecord& record);
    static void ParkUnitObject(Unit* unit);
    static void ResetModel(ZazavEngine::GameObject* object);
    void Reset();

    void Tick();
    void PostTick();
    void Interpolate(float alpha, float deltaTime);

    Unit* FindNearestCombatant(const FixedVector3& position, Fixed radius) const;
    Unit* FindNearestAuxiliary(const FixedVector3& position, Fixed radius) const;
    void CollectCombatantsWithin(std::vector<Unit*>& results, const FixedVector3& position, Fixed radius) const;
    std::vector<Unit*>& GetCombatantsWithin(const FixedVector3& position, Fixed radius);
    std::vector<Unit*> NewCombatantsWithin(const FixedVector3& position, Fixed radius) const;
    std::vector<Unit*>& GetOpponents(int32_t side);
    std::vector<Unit*> GetOpponentsByDistance(int32_t side, const FixedVector3& position) const;
    std::vector<Unit*> GetOpponentsWithin(int32_t side, const FixedVector3& position, Fixed radius) const;
    Unit* FindNearestOpponent(int32_t side, const FixedVector3& position, Fixed radius) const;
    Unit* FindNearestBySide(int32_t mode, int32_t side, const FixedVector3& position, Fixed radius) const;
    int32_t CountActiveCombatants() const;
    Unit* GetHighestLevelCombatant() const;

    void AttachTeamInputs();
    void ApplyRosterEntries();
    void ResetUnitSkills();
    void ClearCombatantStatusEffects();
    void ResetActors();
    void RestoreStartStates();
    void PlayRoundStartClips();
    void AttachStateTracking();
    void DetachStateTracking();
    void SetTeamsFlagA(bool value, TeamBase* team);
    void SetTeamsFlagB(bool value, Unit* unit);
    void StartTeamInputs();
    void BeginTeamInputs();
    void EndTeamInputs();
    void RemoveTeamTrio(int32_t t);
    void DumpState(std::string& text, int32_t depth) const;

    // A stable sort by squared distance, ties in list order: the same order
    // on every device.
    static void SortByDistance(std::vector<Unit*>& list, const FixedVector3& origin);

    // The tables and asset loader CreateUnit uses; null gives no unit.
    static inline IUnitFactory* factory = nullptr;
    // The shared counter StartTeamInputs adds to the team index.
    static inline int32_t inputCounter = 0;
    static inline std::map<const void*, std::vector<ZazavEngine::GameObject*>> UnitPool;
    static inline ZazavEngine::GameObject* PoolRoot = nullptr;

    std::vector<Unit*> Units;
    std::vector<Unit*> PendingRemovals;
    std::vector<TeamBase*> Teams;
    std::vector<Unit*>* Combatants;
    std::vector<Unit*>* AuxiliaryUnits;

private:
    void EnsurePreviewHelpers(Unit* unit);

    std::vector<Unit*> ownCombatants;
    std::vector<Unit*> ownAuxiliary;
    std::unique_ptr<std::vector<Unit*>> withinResults;
    std::unique_ptr<std::vector<Unit*>> opponentResults;
    static inline UnitRegistry* s_Instance = nullptr;
};

} // namespace zz::game
