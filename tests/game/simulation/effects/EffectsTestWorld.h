/*
 * Lets effect code run without real units or a scene: queries get simple canned answers, and
 * commands are written to lists that a test reads afterwards. EffectsWorld installs the recording
 * world as the current StatusEffectWorld, fills its gauge and offers helpers to create, apply and
 * tick an effect from a table row. Units and objects are bare addresses, so code under test may
 * compare them and pass them on but must not read through them.
 */
#pragma once
// A recording effect world and the table rows the effect tests load.
#include <map>
#include <string>
#include <vector>

#include "game/scene/Gauge.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/effects/StatusEffect.h"
#include "tests/game/data/tables/TableRowsFixture.h"

namespace effects_test
{
using namespace zz::game;
using zz::game::effects::StatusEffect;
using zz::game::effects::StatusEffectWorld;

// Units are only compared and handed back here: distinct addresses do.
inline Unit* FakeUnit(int index)
{
    // Eight slots, so the index must stay within 0..7. No Unit is ever built in this storage; only
    // the address has meaning.
    alignas(16) static unsigned char storage[8][16];
    return reinterpret_cast<Unit*>(storage[index]);
}
inline ZazavEngine::GameObject* FakeObject(int index)
{
    alignas(16) static unsigned char storage[8][16];
    return reinterpret_cast<ZazavEngine::GameObject*>(storage[index]);
}

// The calls list mixes several commands in the order they came, so a test can check their
// sequence; heals, energy, hits and posts have lists of their own.
struct RecordingWorld : StatusEffectWorld
{
    struct Post
    {
        int32_t id;
        Unit* unit;
        StatusEffect* effect;
    };
    std::vector<std::string> warnings, calls;
    std::vector<Post> posts;
    std::vector<HitTemplate> hits;
    std::vector<int32_t> heals, energy, third;
    std::vector<ZazavEngine::GameObject*> dead;
    Gauge health;
    bool hasTeam = true;
    int visuals = 0;

    bool IsAlive(const Unit* u) const override { return u != nullptr; }
    // An object lives until the test puts it in dead, whereas a unit counts as alive whenever it
    // isn't null.
    bool IsAlive(const ZazavEngine::GameObject* o) const override
    {
        return o != nullptr && std::find(dead.begin(), dead.end(), o) == dead.end();
    }
    // The inverse of UnitById: FakeUnit(3) gives 3 and 3 gives FakeUnit(3). Null or a foreign
    // address gives -1, which UnitById turns back into null.
    int16_t ObjectId(const Unit* u) const override
    {
        for (int16_t i = 0; i < 8; ++i)
            if (FakeUnit(i) == u)
                return i;
        return -1;
    }
    Unit* UnitById(int16_t id) const override { return id < 0 ? nullptr : FakeUnit(id); }
    bool HasTeam(const Unit*) const override { return hasTeam; }
    // All three getters return the same gauge, so a change to it shows up as health, energy and
    // third gauge at once.
    const Gauge* HealthGauge(Unit*) const override { return &health; }
    const Gauge* EnergyGauge(Unit*) const override { return &health; }
    const Gauge* ThirdGauge(Unit*) const override { return &health; }
    void Heal(Unit*, int32_t amount) override { heals.push_back(amount); }
    void AddEnergy(Unit*, int32_t amount) override { energy.push_back(amount); }
    void AddThirdGauge(Unit*, int32_t amount) override { third.push_back(amount); }
    void SetCategoryValue(Unit*, int32_t value) override { calls.push_back("category " + std::to_string(value)); }
    // Keeps a copy, so the record holds the template as it was at the moment of the call.
    void ApplyHit(Unit*, const HitTemplate& hit, void*) override { hits.push_back(hit); }
    bool RemoveEffectByNameA(Unit*, const Text& name) override
    {
        calls.push_back("removeA " + TableTextUtf8(name));
        return true;
    }
    bool RemoveEffectByNameB(Unit*, const Text& name) override
    {
        calls.push_back("removeB " + TableTextUtf8(name));
        return true;
    }
    void EndOtherEffectsA(Unit*, const effects::StatusEffect*) override { calls.push_back("endOthersA"); }
    void EndOtherEffectsB(Unit*, const effects::StatusEffect*) override { calls.push_back("endOthersB"); }
    void* AttachVisual(Unit*, const Text& name, const Text&) override
    {
        calls.push_back("attach " + TableTextUtf8(name));
        // Alternates between slots 7 and 6, so two visuals attached in a row have different
        // addresses while the third gets slot 7 again.
        return FakeObject(7 - (visuals++ % 2));
    }
    bool IsVisualAlive(const void* visual) const override { return visual != nullptr; }
    void DetachVisual(Unit*, void*) override { calls.push_back("detach"); }
    void Post(int32_t id, Unit* unit, StatusEffect* effect) override { posts.push_back({id, unit, effect}); }
    void Warn(const std::string& text) override { warnings.push_back(text); }
};

class EffectsWorld : public TableRowsFixture
{
protected:
    void SetUp() override
    {
        TableRowsFixture::SetUp();
        StatusEffectWorld::Set(&world);
        Gauge::ResetHandles();
        // The gauge must be allocated and initialised before an effect asks for it; its 500s serve
        // all three gauge getters.
        world.health.Allocate();
        world.health.Init(500, 500);
    }
    void TearDown() override
    {
        StatusEffectWorld::Set(nullptr);
        TableRowsFixture::TearDown();
    }
    const StatusEffectRecord* Row(const char16_t* key) const { return StatusEffectTable::get_Instance()->Get(key); }
    // The effect has already been applied when it is returned, so whatever Apply recorded is in
    // world before the first tick.
    StatusEffect* Applied(const char16_t* key, ZazavEngine::GameObject* source = nullptr)
    {
        StatusEffect* e = StatusEffect::Create(Row(key));
        e->Apply(FakeUnit(0), FakeUnit(1), source);
        return e;
    }
    // Ticks n times without asking in between whether the effect has ended, so a test can also run
    // past the end.
    static void TickN(StatusEffect* e, int n)
    {
        for (int i = 0; i < n; ++i)
            e->Tick();
    }

    // GoogleTest builds a new fixture for each test, so the lists start empty every time.
    RecordingWorld world;
};

} // namespace effects_test
