#pragma once
// The scene set-up's unit services over the battle's real registry: every
// fighter is a new game object named after its character row, with the
// action-state actor (the data's battle fighter set, "BattleFighter_Actions":
// attacks that spawn their movers at frame events, a guard, reactions; the
// built-in script below when the data has none), the clip player, a
// hurtbox of the collision world that follows the unit, a hit receiver and
// the unit itself; it fights as the entry's character: TeamEntry::model, when
// set, is the session's CharacterData (it must outlive the battle), else a
// fresh one is made from the character table by the entry's id. A team's
// value is its configuration: Team::SetUp with it, then ResetGauges.
// Teams are the registry's, the roster the current game root's. Clearing
// destroys the fighters' objects and forgets every wrapper.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/SceneSetupServices.h"
#include "game/simulation/units/UnitRegistry.h"
#include "game/simulation/units/data/CharacterDataView.h"

namespace zz::game
{
class ActionSet;
class BoxCollisionBody;
class CharacterData;
class Team;
class Unit;

// The children and spawner a fighter's object is made with, for a scene
// whose transforms cannot find children by name.
struct FighterParts
{
    ZazavEngine::GameObject* viewPoint = nullptr;
    ZazavEngine::GameObject* aura = nullptr;
    UnitEffectSpawner* spawner = nullptr;
    BoxCollisionBody* hurtbox = nullptr;
};

// A fighter of the set-up.
class BattleUnit final : public IBattleUnit
{
public:
    explicit BattleUnit(Unit* unit, FighterParts parts = {}) : unit_(unit), parts_(parts) {}
    ~BattleUnit();

    bool IsLive() const override;
    void SetSlot(int32_t slot) override;
    void SetSide(int32_t side) override;
    int32_t GetSide() const override;
    void BindComponents() override;
    void SetUpView() override;
    void SetEntry(const TeamEntry& entry) override;
    void BuildAbilities() override;
    void InitAnimation() override;
    // Facing 0 or less turns left, anything else right.
    void SetPositionAndFacing(const FixedVector3& position, int32_t facing) override;
    void Activate() override;
    void Show() override;
    void Hide() override;
    void ClearPending() override;

    Unit* GetUnit() const { return unit_; }
    const CharacterData* GetCharacter() const { return character_; }
    int32_t GetSlot() const { return slot_; }

private:
    Unit* unit_;
    FighterParts parts_;
    int32_t slot_ = -1;
    std::shared_ptr<CharacterData> ownCharacter_;
    const CharacterData* character_ = nullptr;
    std::unique_ptr<CharacterDataView> view_;
};

class BattleTeam final : public IBattleTeam
{
public:
    explicit BattleTeam(Team* team, class BattleUnits& owner) : team_(team), owner_(owner) {}
    void AddUnit(IBattleUnit* unit) override;
    // The team's configuration: its set-up (health) and fresh gauges.
    void SetTeamValue(int32_t value) override;
    IBattleUnit* GetPrimaryUnit() override;
    std::vector<IBattleUnit*> GetReserveUnits() override;
    Team* GetTeam() const { return team_; }

private:
    Team* team_;
    BattleUnits& owner_;
};

// Makes a fighter's object from its character row.
class FighterFactory final : public IUnitFactory
{
public:
    static constexpr const char* kActionSetName = "SampleFighter_Actions";
    // The data's fighter set, and the prefix of its clip-length parameters
    // (frames; "Clip.Strike" 30).
    static constexpr const char* kDataActionSetPath = "actions/battlefighter_actions";
    static constexpr const char16_t* kClipParameterPrefix = u"Clip.";
    // The hurtbox: on the layer the movers meet, around the unit's body.
    static constexpr int32_t kHurtboxLayer = 3;
    static constexpr const char* kUnknownCharacterWarning = "FighterFactory: no character row for id ";
    bool HasCharacterData(const UnitSpawnRecord& record) override;
    ZazavEngine::GameObject* Instantiate(const UnitSpawnRecord& record) override;
    // The parts of the object made last (once).
    FighterParts TakeParts();
    // The sample action set's script text.
    static std::string ActionScript();
    // The states every fighter has, in the script's order.
    static const std::vector<std::string>& StateNames();
    // Shapes the body as the unit's hurtbox: it follows the unit, its size
    // the unit's body settings.
    static void ShapeHurtbox(BoxCollisionBody& body, Unit* unit);
    // The clips a set's "Clip." parameters name, as value states of the
    // player's headless animation (nothing for a player with an engine one).
    static int32_t AddDataClips(Unit& unit, const ActionSet& set);

private:
    FighterParts last_;
};

class BattleUnits final : public IBattleUnits
{
public:
    static constexpr const char* kUnknownKeyWarning = "BattleUnits: no character for unit key ";
    static constexpr const char* kTeamSetUpWarning = "BattleUnits: the team cannot be set up: ";

    BattleUnits();
    ~BattleUnits() override;

    IBattleTeam* GetTeam(int32_t side) override;
    void LookUpEntry(const TeamEntry& entry, int64_t key) override;
    IBattleUnit* CreateUnit(const TeamEntry& entry) override;
    bool HasRoster() override;
    void SetRosterUnit(int32_t slot, IBattleUnit* unit) override;
    IBattleUnit* GetRosterUnit(int32_t slot) override;
    void ClearUnits() override;
    void ResetCollision() override;

    // The wrapper of a unit this set-up made, or null.
    IBattleUnit* Find(const Unit* unit) const;
    // The unit behind a set-up fighter, or null.
    static Unit* UnitOf(IBattleUnit* unit);
    const std::vector<std::unique_ptr<BattleUnit>>& GetUnits() const { return units_; }

    // The running program's services: these units, the factory on the
    // registry; the other services stay as installed.
    static BattleUnits& Instance();
    static void Install();
    // The first fighter made fills the mover pool (the engine copies the
    // movers); off for a scene without the engine's copies.
    static inline bool fillsMoverPool = true;
    // Called with each fighter made: the running program gives it its
    // character model (the presentation; it reads the fighter only).
    static inline void (*modelHook)(Unit& unit) = nullptr;

private:
    FighterFactory factory_;
    std::vector<std::unique_ptr<BattleUnit>> units_;
    std::map<Team*, std::unique_ptr<BattleTeam>> teams_;
};

} // namespace zz::game
