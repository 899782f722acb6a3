/*
 * Stands in for the world around a projectile, so a test can set up units and definitions and then
 * read back what was asked of it. AddUnit makes a unit with its UnitInfo and a contact token.
 * Queries by unit pointer read the info map, while UnitOfContact turns a token back into its unit.
 * Calls that act on the world, such as DeliverHit, StartEffect or ReportBlocked, append to a list
 * or raise a counter. Units and status effects live in deques, because their raw pointers are
 * handed out and must stay valid as more are added.
 */
#pragma once
// The projectile's world as a recording fake: units are plain fixed
// transforms with a height, side and life; contacts are tokens mapped to
// them; status effects are small simulation objects naming their target.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/combat/projectiles/ProjectileWorld.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/Mover.h"
#include "game/scene/ProjectileDefinition.h"
#include "game/simulation/SimObjectTable.h"

namespace game_test
{
using namespace zz::game;

// Holds the arguments of one AddStatusEffect call. Nothing is written or read as state, and every
// instance gives -1 as its id, so effects are told apart by address.
class FakeStatusEffect final : public ISimObject
{
public:
    int16_t get_SimId() const override { return -1; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    FixedTransform* target = nullptr;
    std::string key;
    FixedTransform* source = nullptr;
    Mover* sourceObject = nullptr;
    bool credited = false;
};

class FakeProjectileWorld final : public IProjectileWorld
{
public:
    struct UnitInfo
    {
        bool alive = true;
        Fixed height = Fixed::Zero;
        int32_t side = 0;
        bool blocking = false;
        std::string name;
        std::set<std::string> bones;
        bool facesRight = true;
    };

    // Add units before using their pointers in queries, and change the defaults afterwards through
    // Info. Side is 1 unless given, whereas a bare UnitInfo starts at side 0.
    FixedTransform* AddUnit(const std::string& name, FixedVector3 at, int32_t side = 1)
    {
        units.emplace_back();
        FixedTransform* u = &units.back();
        u->MoveTo(at);
        u->BeginStep();
        info[u].name = name;
        info[u].side = side;
        // One allocated byte gives each unit a unique address to use as its engine object. The
        // pointer serves only as a map key here and must not be dereferenced.
        tokens.push_back(std::make_unique<char>());
        auto* token = reinterpret_cast<ZazavEngine::GameObject*>(tokens.back().get());
        contacts[token] = u;
        tokenOf[u] = token;
        return u;
    }
    // A unit that was not made by AddUnit yields null, and the lookup leaves a null entry behind.
    ZazavEngine::GameObject* Contact(FixedTransform* u) { return tokenOf[u]; }
    UnitInfo& Info(FixedTransform* u) { return info[u]; }

    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    bool AnyWarningHas(const std::string& part) const
    {
        for (const auto& w : warnings)
            if (w.find(part) != std::string::npos)
                return true;
        return false;
    }
    const ProjectileDefinition* FindDefinition(const std::string& key) override
    {
        for (const auto& d : definitions)
            if (d.name == key)
                return &d;
        return nullptr;
    }
    const ProjectileDefinition* FindDefinitionById(int32_t id) override
    {
        for (const auto& d : definitions)
            if (d.id == id)
                return &d;
        return nullptr;
    }
    // Looking up an unknown pointer, null included, creates a default entry, so it counts as
    // alive, at height zero and on side 0 instead of failing.
    bool IsAlive(FixedTransform* u) override { return info[u].alive; }
    Fixed HeightOf(FixedTransform* u) override { return info[u].height; }
    int32_t SideOf(FixedTransform* u) override { return info[u].side; }
    bool FacesRight(FixedTransform* u) override { return info[u].facesRight; }
    std::string NameOf(const FixedTransform* u) override { return info[const_cast<FixedTransform*>(u)].name; }
    const void* FindBone(FixedTransform* u, const std::string& bone) override
    {
        // The result is the address of the name stored in the set, so it is non-null only for a
        // listed bone and stays valid until that name is erased.
        return info[u].bones.count(bone) != 0 ? &*info[u].bones.find(bone) : nullptr;
    }
    FixedTransform* FindNearest(int32_t group, int32_t side, const FixedVector3& at, Fixed radius) override
    {
        // Logged before the search, so a search that finds nothing is recorded too.
        searches.push_back(group);
        FixedTransform* best = nullptr;
        for (auto& u : units)
        {
            // Group 1 and 2 stand for the units of sides 1 and 2.
            if (!info[&u].alive || (group == 0 ? info[&u].side == side : info[&u].side != group))
                continue;
            // A unit exactly at the radius still counts.
            if (FixedVector3::Distance(u.GetPosition(), at) > radius)
                continue;
            // The strict comparison keeps the earlier added unit on a tie. For distances 5, 3 and
            // 3 the second unit wins.
            if (best == nullptr ||
                FixedVector3::Distance(u.GetPosition(), at) < FixedVector3::Distance(best->GetPosition(), at))
                best = &u;
        }
        return best;
    }
    FixedTransform* UnitOfContact(ZazavEngine::GameObject* other) override
    {
        auto it = contacts.find(other);
        return it == contacts.end() ? nullptr : it->second;
    }
    bool IsBlocking(FixedTransform* u) override { return info[u].blocking; }
    void ReportBlocked(FixedTransform* u) override { blocked.push_back(u); }
    HitTemplate* FindHitTemplate(FixedTransform*, const std::string& name) override
    {
        // Each listed name gives the same token address, so templates can't be told apart by
        // pointer; only null against non-null carries meaning.
        return hitNames.count(name) != 0 ? reinterpret_cast<HitTemplate*>(&hitToken) : nullptr;
    }
    int32_t TargetMode(const HitTemplate*) override { return targetMode; }
    void DeliverHit(Mover& p, FixedTransform* u) override
    {
        hits.push_back(u);
        // The count on the mover is raised here, so code that reads hitCount after a delivery sees
        // the hit.
        ++p.hitCount;
    }
    ISimObject* AddStatusEffect(FixedTransform* u, const std::string& key, FixedTransform* source, Mover* object,
                                bool credited) override
    {
        effects.emplace_back();
        FakeStatusEffect& e = effects.back();
        e.target = u, e.key = key, e.source = source, e.sourceObject = object, e.credited = credited;
        return &e;
    }
    FixedTransform* EffectTarget(ISimObject* e) override { return static_cast<FakeStatusEffect*>(e)->target; }
    void RemoveEffectSource(ISimObject* e, Mover& p) override
    {
        auto* effect = static_cast<FakeStatusEffect*>(e);
        // Only the mover that is the recorded source is cleared, but the call is logged either
        // way, so sourcesLetGo may hold an effect whose source is still set.
        if (effect->sourceObject == &p)
            effect->sourceObject = nullptr;
        sourcesLetGo.push_back(effect);
    }
    Fixed GroundHeight(const FixedVector3&) override { return ground; }
    void* StartEffect(const std::string& name, Mover&, bool) override
    {
        started.push_back(name);
        // Every effect shares this one non-null handle, so releases are only counted, not matched
        // to a start.
        return &hitToken;
    }
    void ReleaseEffect(void*) override { ++released; }
    void PlaySound(const ProjectileDefinition&, bool launch, Mover&) override { sounds.push_back(launch); }
    void ShakeCamera(float, float, int32_t) override { ++shakes; }
    // What every mover counts as its child projectiles.
    std::vector<Mover*> childMovers;
    void PrepareChild(Mover& m) override { children.push_back(&m); }
    void ChildMovers(Mover& m, std::vector<Mover*>& out) override
    {
        // The asking mover is left out, so a test can put all movers in one list and each sees
        // only the others.
        for (Mover* c : childMovers)
            if (c != &m)
                out.push_back(c);
    }
    FixedVector3 TransformPosition(Mover&) override { return transformPosition; }
    void ReleaseResource(Mover& m) override { resourcesReleased.push_back(m.GetResourceEntry()); }
    // No engine objects here: the fixed positions only.
    void Place(Mover& m, const FixedVector3& at) override
    {
        m.MoveTo(at);
        m.BeginStep();
    }

    std::deque<FixedTransform> units;
    std::map<FixedTransform*, UnitInfo> info;
    std::vector<std::unique_ptr<char>> tokens;
    std::map<ZazavEngine::GameObject*, FixedTransform*> contacts;
    std::map<FixedTransform*, ZazavEngine::GameObject*> tokenOf;
    // Lookups return pointers into this vector, so fill it before the first one; a later push_back
    // may move the elements.
    std::vector<ProjectileDefinition> definitions;
    std::set<std::string> hitNames;
    int32_t targetMode = 0;
    int hitToken = 0;
    // Negative by default, so the ground lies below height zero until a test raises it.
    Fixed ground = Fixed::FromRaw(-1000000);

    std::vector<std::string> warnings;
    std::vector<int32_t> searches;
    std::vector<FixedTransform*> blocked;
    std::vector<FixedTransform*> hits;
    std::deque<FakeStatusEffect> effects;
    std::vector<FakeStatusEffect*> sourcesLetGo;
    std::vector<std::string> started;
    std::vector<bool> sounds;
    std::vector<Mover*> children;
    int32_t released = 0;
    int32_t shakes = 0;
    FixedVector3 transformPosition;
    // Holding shared pointers keeps each released entry alive for inspection after its mover drops
    // it.
    std::vector<std::shared_ptr<ResourceEntry>> resourcesReleased;
};

} // namespace game_test
