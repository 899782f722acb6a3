/*
 * Keeps the lists of units and teams in a fight, drives the teams each tick and answers distance
 * and side queries over the units. Register adds a unit at once, while Unregister only queues it,
 * and the next Tick takes it off the lists before the teams run. Units holds each registered unit
 * and Combatants is a second list reached through a pointer; some queries walk one, some the
 * other, and their filters differ. Most walks throw on a null entry instead of skipping it. One
 * current instance is shared through s_Instance, and Reset empties the fight's lists and gives
 * that place up.
 */
#include "game/simulation/units/UnitRegistry.h"

#include <algorithm>

#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/units/PreviewTickLoop.h"
#include "game/simulation/units/Unit.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Turns a null pointer into a NullReferenceError carrying the given text, so the callers below can
// chain straight into a call.
template <class T> T& Need(T* p, const char* what)
{
    if (p == nullptr)
        throw NullReferenceError(what);
    return *p;
}

// A unit can be gone while its pointer is still set: the script object remains but its native side
// is null.
bool IsGone(const Unit* u)
{
    return u == nullptr || u->GetNativePtr() == nullptr;
}

// Stays squared to spare a root; callers compare it with radius times radius, never with the
// radius itself.
Fixed SqrDistance(const FixedVector3& a, const FixedVector3& b)
{
    return FixedVector3::SqrMagnitude(FixedVector3::Subtract(a, b));
}

// Does nothing if the unit is not listed, and keeps the order of the remaining entries.
void RemoveFirst(std::vector<Unit*>& list, Unit* u)
{
    auto it = std::find(list.begin(), list.end(), u);
    if (it != list.end())
        list.erase(it);
}
} // namespace

// Negative means a is nearer to origin, and equal distances give 0. Both units must be non-null.
int32_t DistanceComparer::Compare(const Unit* a, const Unit* b) const
{
    Fixed da = SqrDistance(origin, Need(a, "DistanceComparer: null unit").GetPosition());
    Fixed db = SqrDistance(origin, Need(b, "DistanceComparer: null unit").GetPosition());
    return da < db ? -1 : (db < da ? 1 : 0);
}

// Both list pointers start out on the registry's own vectors. The registry constructed last
// becomes the current one.
UnitRegistry::UnitRegistry() : Combatants(&ownCombatants), AuxiliaryUnits(&ownAuxiliary)
{
    s_Instance = this;
}

UnitRegistry::~UnitRegistry()
{
    // A newer registry may have taken the place already, and it must stay reachable.
    if (s_Instance == this)
        s_Instance = nullptr;
}

UnitRegistry* UnitRegistry::get_Instance()
{
    // The constructor stores the new object in s_Instance, so the result of new needs no
    // assignment. After a Reset of the current registry this builds a fresh one.
    if (s_Instance == nullptr)
        new UnitRegistry();
    return s_Instance;
}

void UnitRegistry::Register(Unit* unit)
{
    if (std::find(Units.begin(), Units.end(), unit) != Units.end())
    {
        // A unit registered again before the next Tick takes back one queued removal and keeps its
        // slot in Units.
        RemoveFirst(PendingRemovals, unit);
        return;
    }
    EnsurePreviewHelpers(unit);
    // A unit can already be a combatant without being in Units. It then gets a warning and no
    // second entry, but still joins Units below.
    if (std::find(Combatants->begin(), Combatants->end(), unit) != Combatants->end())
        GameDebug::LogWarningWithContext(script::StringNew(kDuplicateWarning), unit);
    else
        Combatants->push_back(unit);
    Units.push_back(unit);
}

// Does nothing once a game root or a preview loop exists, so in a preview the first registered
// unit sets up the scene and later ones find the loop in place.
void UnitRegistry::EnsurePreviewHelpers(Unit* unit)
{
    if (GameRootAccess::root != nullptr || PreviewTickLoop::get_Instance() != nullptr)
        return;
    // A fighter scene opened on its own: a tick loop and a flat ground.
    auto* helper = script::New<ZazavEngine::GameObject>();
    helper->Construct(script::StringNew(kSceneHelperName));
    helper->AddComponent<PreviewTickLoop>();
    auto* ground = script::New<ZazavEngine::GameObject>();
    ground->Construct(script::StringNew(kGroundName));
    ZazavEngine::Transform* from = unit != nullptr ? unit->get_transform() : nullptr;
    ZazavEngine::Transform* to = ground->get_transform();
    if (from != nullptr && to != nullptr)
        to->set_position(from->get_position());
    // Its top face sits a hair under the unit's feet.
    if (auto* box = ground->AddComponent<ZazavEngine::BoxCollider>())
    {
        // With a height of 0 the top face lies at the centre's height, 0.01 below the ground
        // object's position; 100 by 100 reaches 50 units to each side.
        box->set_center(ZazavEngine::Vector3{0.0f, -0.01f, 0.0f});
        box->set_size(ZazavEngine::Vector3{100.0f, 0.0f, 100.0f});
    }
}

// Only queues the unit, so lists being walked are not changed under the loop. Until the next Tick
// the queries can still return it.
void UnitRegistry::Unregister(Unit* unit)
{
    PendingRemovals.push_back(unit);
}

void UnitRegistry::SetTeam(TeamBase* team)
{
    int32_t index = Need(team, "UnitRegistry.SetTeam: no team").GetIndex();
    // Fills the gap with empty slots: index 2 on an empty list makes three, of which 0 and 1 stay
    // null. Tick throws on a null slot, so they must be filled before it runs.
    while (static_cast<int32_t>(Teams.size()) <= index)
        Teams.push_back(nullptr);
    Teams[static_cast<size_t>(index)] = team;
}

// Empties the slot without erasing it, so the other teams keep their indices.
void UnitRegistry::ClearTeam(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(Teams.size()))
        Teams[static_cast<size_t>(index)] = nullptr;
}

TeamBase* UnitRegistry::GetTeam(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(Teams.size()))
        return nullptr;
    return Teams[static_cast<size_t>(index)];
}

Unit* UnitRegistry::GetActiveUnit(int32_t index) const
{
    TeamBase* team = GetTeam(index);
    return team != nullptr ? team->GetActiveUnit() : nullptr;
}

// Returns null if there is no factory, no character data, no live object or no Unit component. The
// object is detached from its parent before the record is applied, and the scene services get it
// last, fully set up. Nothing here puts the unit on the registry's lists.
Unit* UnitRegistry::CreateUnit(const UnitSpawnRecord& record)
{
    if (factory == nullptr || !factory->HasCharacterData(record))
        return nullptr;
    ZazavEngine::GameObject* object = factory->Instantiate(record);
    if (object == nullptr || object->GetNativePtr() == nullptr)
        return nullptr;
    if (ZazavEngine::Transform* t = object->get_transform())
        t->SetParent(nullptr);
    Unit* unit = object->GetComponent<Unit>();
    if (unit == nullptr)
        return nullptr;
    factory->Apply(record, *unit);
    if (UnitSceneAccess::services != nullptr)
        UnitSceneAccess::services->TakeObject(object);
    return unit;
}

// Puts the unit out of play and files its object in the pool. The registry's lists are not
// touched, so taking the unit off them is a separate step.
void UnitRegistry::ParkUnitObject(Unit* unit)
{
    Unit& u = Need(unit, "UnitRegistry.ParkUnitObject: no unit");
    u.SetLifeState(0);
    ZazavEngine::GameObject* object = u.get_gameObject();
    // Units sharing a poolKey share one list; a unit without one gets a list under its own object.
    const void* key = u.poolKey != nullptr ? u.poolKey : static_cast<const void*>(object);
    std::vector<ZazavEngine::GameObject*>& list = UnitPool[key];
    if (list.capacity() < 8)
        list.reserve(8);
    list.push_back(object);
    // The root is made on first use and again if its native side is gone. DontDestroyOnLoad lets
    // it and the objects parked under it outlive a scene change.
    if (PoolRoot == nullptr || PoolRoot->GetNativePtr() == nullptr)
    {
        PoolRoot = script::New<ZazavEngine::GameObject>();
        PoolRoot->Construct(script::StringNew(kPoolRootName));
        PoolRoot->set_isStatic(true);
        PoolRoot->SetActive(true);
        ZazavEngine::Object::DontDestroyOnLoad(PoolRoot);
    }
    if (ZazavEngine::Transform* t = u.get_transform())
        t->SetParent(PoolRoot->get_transform());
}

// Accepts null and gone objects, which lets Reset and RemoveTeamTrio pass on whatever they hold.
void UnitRegistry::ResetModel(ZazavEngine::GameObject* object)
{
    if (object == nullptr || object->GetNativePtr() == nullptr)
        return;
    if (CharacterModel* model = object->GetComponent<CharacterModel>())
        model->Reset();
}

void UnitRegistry::Reset()
{
    // Pooled objects hang under the root, so their models are reset only while the root is alive;
    // the pool's lists are dropped either way.
    if (PoolRoot != nullptr && PoolRoot->GetNativePtr() != nullptr)
        for (auto& entry : UnitPool)
            for (ZazavEngine::GameObject* o : entry.second)
                ResetModel(o);
    UnitPool.clear();
    for (Unit* u : Units)
    {
        Unit& unit = Need(u, "UnitRegistry.Reset: null unit");
        unit.Deactivate();
        ResetModel(unit.get_gameObject());
    }
    Units.clear();
    Teams.clear();
    // A null entry is tolerated here, unlike in Units above.
    for (Unit* u : PendingRemovals)
        ResetModel(u != nullptr ? u->get_gameObject() : nullptr);
    PendingRemovals.clear();
    Combatants->clear();
    // These vectors are handed out by reference, so a caller still holding one sees it go empty.
    if (withinResults)
        withinResults->clear();
    if (opponentResults)
        opponentResults->clear();
    if (s_Instance == this)
        s_Instance = nullptr;
}

// Queued removals come first, so the teams tick without the units that have left. Units whose
// native side is gone are swept after the teams.
void UnitRegistry::Tick()
{
    for (size_t i = 0; i < PendingRemovals.size(); ++i)
    {
        Unit* u = PendingRemovals[i];
        RemoveFirst(Units, u);
        // A null entry stops the tick before the queue is cleared.
        if (u == nullptr)
            throw NullReferenceError("UnitRegistry.Tick: null pending removal");
        RemoveFirst(*Combatants, u);
    }
    PendingRemovals.clear();
    for (size_t t = 0; t < Teams.size(); ++t)
        Need(Teams[t], "UnitRegistry.Tick: no team").Tick();
    // An entry moved into slot k by a removal is looked at next tick.
    for (size_t k = 0; k < Units.size(); ++k)
        if (IsGone(Units[k]))
            Units.erase(Units.begin() + static_cast<std::ptrdiff_t>(k));
}

void UnitRegistry::PostTick()
{
    for (size_t t = 0; t < Teams.size(); ++t)
        Need(Teams[t], "UnitRegistry.PostTick: no team").PostTick();
}

void UnitRegistry::Interpolate(float alpha, float deltaTime)
{
    for (size_t i = 0; i < Units.size(); ++i)
        Need(Units[i], "UnitRegistry.Interpolate: null unit").Interpolate(alpha, deltaTime);
}

// Starts from the squared radius and narrows it with each hit: for radius 5 the limit is 25, a
// unit at distance 4 lowers it to 16, one at 3 to 9. The strict comparison leaves out a unit
// exactly at the radius, and of equally near units the first listed wins.
Unit* UnitRegistry::FindNearestCombatant(const FixedVector3& position, Fixed radius) const
{
    Fixed best = Fixed::Multiply(radius, radius);
    Unit* result = nullptr;
    const std::vector<Unit*>& list = *Combatants;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Unit& u = Need(list[i], "UnitRegistry: null combatant");
        if (u.IsOutOfPlay())
            continue;
        Fixed d = SqrDistance(position, u.GetPosition());
        if (d < best)
            best = d, result = &u;
    }
    return result;
}

// Same search over AuxiliaryUnits, but units out of play count too.
Unit* UnitRegistry::FindNearestAuxiliary(const FixedVector3& position, Fixed radius) const
{
    Fixed best = Fixed::Multiply(radius, radius);
    Unit* result = nullptr;
    const std::vector<Unit*>& list = *AuxiliaryUnits;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Unit& u = Need(list[i], "UnitRegistry: null unit");
        Fixed d = SqrDistance(position, u.GetPosition());
        if (d < best)
            best = d, result = &u;
    }
    return result;
}

// The sort is stable, so equally distant units keep their list order and the result is repeatable
// for the same input.
void UnitRegistry::SortByDistance(std::vector<Unit*>& list, const FixedVector3& origin)
{
    DistanceComparer comparer{origin};
    std::stable_sort(list.begin(), list.end(),
                     [&](const Unit* a, const Unit* b) { return comparer.Compare(a, b) < 0; });
}

// Appends to results but sorts the whole vector, so entries the caller left in it are mixed in by
// distance.
void UnitRegistry::CollectCombatantsWithin(std::vector<Unit*>& results, const FixedVector3& position,
                                           Fixed radius) const
{
    Fixed limit = Fixed::Multiply(radius, radius);
    const std::vector<Unit*>& list = *Combatants;
    for (size_t i = 0; i < list.size(); ++i)
    {
        Unit& u = Need(list[i], "UnitRegistry: null combatant");
        if (!u.IsOutOfPlay() && SqrDistance(position, u.GetPosition()) < limit)
            results.push_back(&u);
    }
    SortByDistance(results, position);
}

// Returns a buffer shared by all calls: the next call overwrites it. Use NewCombatantsWithin for a
// result that must last or when calls are nested.
std::vector<Unit*>& UnitRegistry::GetCombatantsWithin(const FixedVector3& position, Fixed radius)
{
    if (!withinResults)
        withinResults = std::make_unique<std::vector<Unit*>>();
    withinResults->clear();
    CollectCombatantsWithin(*withinResults, position, radius);
    return *withinResults;
}

std::vector<Unit*> UnitRegistry::NewCombatantsWithin(const FixedVector3& position, Fixed radius) const
{
    std::vector<Unit*> results;
    CollectCombatantsWithin(results, position, radius);
    return results;
}

// Walks Units, not Combatants, and gives the result in list order without sorting. The buffer is
// reused by the next call but is separate from the one of GetCombatantsWithin.
std::vector<Unit*>& UnitRegistry::GetOpponents(int32_t side)
{
    if (!opponentResults)
        opponentResults = std::make_unique<std::vector<Unit*>>();
    opponentResults->clear();
    for (size_t i = 0; i < Units.size(); ++i)
    {
        Unit& u = Need(Units[i], "UnitRegistry: null unit");
        if (u.GetSide() != side && !u.IsOutOfPlay())
            opponentResults->push_back(&u);
    }
    return *opponentResults;
}

// Has no distance limit and returns a vector of its own, nearest first.
std::vector<Unit*> UnitRegistry::GetOpponentsByDistance(int32_t side, const FixedVector3& position) const
{
    std::vector<Unit*> results;
    for (size_t i = 0; i < Units.size(); ++i)
    {
        Unit& u = Need(Units[i], "UnitRegistry: null unit");
        if (u.GetSide() != side && !u.IsOutOfPlay())
            results.push_back(&u);
    }
    SortByDistance(results, position);
    return results;
}

// A unit exactly at the radius is left out, while FindNearestOpponent accepts it.
std::vector<Unit*> UnitRegistry::GetOpponentsWithin(int32_t side, const FixedVector3& position, Fixed radius) const
{
    Fixed limit = Fixed::Multiply(radius, radius);
    std::vector<Unit*> results;
    for (size_t i = 0; i < Units.size(); ++i)
    {
        Unit& u = Need(Units[i], "UnitRegistry: null unit");
        if (u.GetSide() != side && !u.IsOutOfPlay() && SqrDistance(position, u.GetPosition()) < limit)
            results.push_back(&u);
    }
    SortByDistance(results, position);
    return results;
}

Unit* UnitRegistry::FindNearestOpponent(int32_t side, const FixedVector3& position, Fixed radius) const
{
    Fixed best = Fixed::Multiply(radius, radius);
    Unit* result = nullptr;
    for (size_t i = 0; i < Units.size(); ++i)
    {
        Unit& u = Need(Units[i], "UnitRegistry: null unit");
        if (u.GetSide() == side || u.IsOutOfPlay())
            continue;
        Fixed d = SqrDistance(position, u.GetPosition());
        // Unlike the other nearest searches this accepts equality. With radius 5 a unit at
        // distance 5 passes (25 <= 25), and a later unit at the same distance replaces it.
        if (d <= best)
            best = d, result = &u;
    }
    return result;
}

// Mode 1 looks at the given side, 2 at the other sides, 3 at both; other modes find nothing. Units
// out of play are not skipped, and in modes 1 and 3 a unit standing at the position itself is a
// match at distance 0.
Unit* UnitRegistry::FindNearestBySide(int32_t mode, int32_t side, const FixedVector3& position, Fixed radius) const
{
    if (mode < 1 || mode > 3)
        return nullptr;
    Fixed best = Fixed::Multiply(radius, radius);
    Unit* result = nullptr;
    for (size_t i = 0; i < Units.size(); ++i)
    {
        Unit& u = Need(Units[i], "UnitRegistry: null unit");
        if (mode == 1 && u.GetSide() != side)
            continue;
        if (mode == 2 && u.GetSide() == side)
            continue;
        Fixed d = SqrDistance(position, u.GetPosition());
        if (d < best)
            best = d, result = &u;
    }
    return result;
}

int32_t UnitRegistry::CountActiveCombatants() const
{
    int32_t n = 0;
    // Null and gone entries are skipped here rather than thrown on, since Tick's sweep does not
    // cover Combatants.
    for (const Unit* u : *Combatants)
        if (!IsGone(u) && !u->IsOutOfPlay())
            ++n;
    return n;
}

Unit* UnitRegistry::GetHighestLevelCombatant() const
{
    // Starting at -1 lets a level 0 unit win. Levels 3, 5, 5 give the second unit, as a tie does
    // not replace it; units out of play take part.
    int32_t best = -1;
    Unit* result = nullptr;
    for (Unit* u : *Combatants)
    {
        int32_t level = Need(u, "UnitRegistry: null combatant").GetLevel();
        if (level > best)
            best = level, result = u;
    }
    return result;
}

void UnitRegistry::AttachTeamInputs()
{
    for (size_t i = 0; i < Teams.size(); ++i)
    {
        TeamBase& team = Need(Teams[i], "UnitRegistry: no team");
        IBattleSetupView* setup = GameRootAccess::battleSetup;
        // The handler is looked up by the team's own index, not by its slot. Without a battle
        // setup, or without a handler for this team, the default input is attached.
        ISkillHandler* handler = setup != nullptr ? setup->GetSkillHandler(team.GetIndex()) : nullptr;
        if (handler != nullptr)
            team.AttachInput(handler);
        else
            team.AttachDefaultInput();
        team.skillSlots = TeamSkillSlots::Make(team);
    }
}

// Offers each entry to each unit of the team, in entry order: three units and two entries make six
// calls. Teams without entries are left alone.
void UnitRegistry::ApplyRosterEntries()
{
    IBattleSetupView* setup = GameRootAccess::battleSetup;
    for (size_t i = 0; i < Teams.size(); ++i)
    {
        TeamBase& team = Need(Teams[i], "UnitRegistry: no team");
        const std::vector<RosterEntry>* entries = setup != nullptr ? setup->GetRosterEntries(team.GetIndex()) : nullptr;
        if (entries == nullptr || entries->empty())
            continue;
        for (Unit* u : team.units)
            for (const RosterEntry& e : *entries)
                Need(u, "UnitRegistry: null unit").ApplyRosterEntry(e);
    }
}

void UnitRegistry::ResetUnitSkills()
{
    // A unit without a skills object throws just as a null unit does.
    for (size_t i = 0; i < Units.size(); ++i)
        Need(Need(Units[i], "UnitRegistry: null unit").GetSkills(), "no skills").ResetSkills();
}

void UnitRegistry::ClearCombatantStatusEffects()
{
    for (Unit* u : *Combatants)
        Need(u, "UnitRegistry: null combatant").ClearStatusEffects(false);
}

void UnitRegistry::ResetActors()
{
    for (size_t i = 0; i < Units.size(); ++i)
        Need(Units[i], "UnitRegistry: null unit").ResetActor();
    // Queued units are covered as well. One that is still in Units gets ResetActor twice.
    for (size_t i = 0; i < PendingRemovals.size(); ++i)
        Need(PendingRemovals[i], "UnitRegistry: null unit").ResetActor();
}

void UnitRegistry::RestoreStartStates()
{
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").RestoreStartStates();
}

void UnitRegistry::PlayRoundStartClips()
{
    // Static, so the pointer handed to the units stays valid after this method returns.
    static const std::string name = kRoundStartState;
    for (TeamBase* t : Teams)
        Need(Need(t, "UnitRegistry: no team").primaryUnit, "no primary unit").PlayStateOrDefault(&name);
}

// The units are switched first and the teams refreshed afterwards, so the refresh meets units that
// are all attached; DetachStateTracking keeps the same order.
void UnitRegistry::AttachStateTracking()
{
    for (size_t i = 0; i < Units.size(); ++i)
        Need(Units[i], "UnitRegistry: null unit").AttachStateTracking();
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").RefreshStateTracking();
}

void UnitRegistry::DetachStateTracking()
{
    for (size_t i = 0; i < Units.size(); ++i)
        Need(Units[i], "UnitRegistry: null unit").DetachStateTracking();
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").RefreshStateTracking();
}

void UnitRegistry::SetTeamsFlagA(bool value, TeamBase* team)
{
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").SetFlagA(value, team);
}

void UnitRegistry::SetTeamsFlagB(bool value, Unit* unit)
{
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").SetFlagB(value, unit);
}

void UnitRegistry::StartTeamInputs()
{
    // Each team gets its slot number plus inputCounter: with a counter of 10, slots 0 and 1 get 10
    // and 11. The counter is not advanced here.
    for (size_t i = 0; i < Teams.size(); ++i)
        Need(Teams[i], "UnitRegistry: no team").StartInput(static_cast<int32_t>(i) + inputCounter);
}

void UnitRegistry::BeginTeamInputs()
{
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").BeginInput();
}

void UnitRegistry::EndTeamInputs()
{
    for (TeamBase* t : Teams)
        Need(t, "UnitRegistry: no team").EndInput();
}

// Relies on Units holding three units per team in a row. Team 1 removes slots 5, 4 and 3, from the
// back so that an erase does not shift those still due. Later trios then move down by three, so t
// counts trios in the list as it is now.
void UnitRegistry::RemoveTeamTrio(int32_t t)
{
    for (int32_t k = 2; k >= 0; --k)
    {
        size_t index = static_cast<size_t>(3 * t + k);
        // The highest slot is tested first, so a trio that is not complete throws before anything
        // is removed.
        if (index >= Units.size())
            throw IndexOutOfRangeError("UnitRegistry.RemoveTeamTrio: no such unit");
        Unit* u = Units[index];
        Units.erase(Units.begin() + static_cast<std::ptrdiff_t>(index));
        RemoveFirst(*Combatants, u);
        ResetModel(u != nullptr ? u->get_gameObject() : nullptr);
    }
}

// Appends to text. The registry's own count stands beside the number of Unit objects the engine
// finds, so the two can be compared.
void UnitRegistry::DumpState(std::string& text, int32_t depth) const
{
    text += kDumpTickLabel;
    text += std::to_string(GameTime::GetSimTime().GetTick());
    text += "\n";
    text += StringUtil::Indent(depth);
    text += kDumpUnitsLabel;
    text += std::to_string(Units.size());
    text += kDumpObjectsLabel;
    auto found = ZazavEngine::Object::FindObjectsOfType(engine_api::TypeOfArgument<Unit>());
    text += std::to_string(found.Length());
    text += "\n";
    // The names of each unit's view child and render root, each once.
    std::vector<std::string> names;
    // A null or gone object gives an empty name, which the print loop skips; characters outside
    // ASCII become '?'.
    auto nameOf = [](ZazavEngine::Object* o)
    {
        std::string out;
        script::String* s = o != nullptr && o->GetNativePtr() != nullptr ? o->get_name() : nullptr;
        int32_t n = script::StringLength(s);
        const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
        for (int32_t i = 0; i < n; ++i)
            out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
        return out;
    };
    for (Unit* u : Units)
    {
        if (u == nullptr)
            continue;
        for (const std::string& n : {nameOf(u->childA), nameOf(u->GetRenderRoot())})
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
    }
    for (const std::string& n : names)
    {
        if (n.empty())
            continue;
        text += StringUtil::Indent(depth + 1);
        text += n;
        text += "\n";
    }
}

} // namespace zz::game
