// One presentation frame of six fighters on a started script runtime over
// the fake engine scene of the suites: each fighter blends its tint toward
// an effect colour, mirrors its model by facing and spawns and ends one
// tracked effect. The baseline runs the same loop on six fighters whose
// models have no materials. "ratio" is the paired median time ratio.
//
// Message dispatch: Unit.HandleMessage by id (attachment group, spawners,
// then the table's binary search) over ids that hit the table's no-op
// entries or miss it, against a switch on the same 36 ids.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/effects/VfxInstance.h"
#include "game/image/GameImage.h"
#include "game/simulation/presentation/EffectSpawners.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/Unit.h"
#include "tests/support/game/FakeEffectsEngine.h"
#include "tests/support/game/FakeMaterials.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using Materials = game_test::FakeMaterials;
using ZazavEngine::GameObject;
using ZazavEngine::Vector3;

std::vector<script::Rooted<script::Object>>& Roots()
{
    static std::vector<script::Rooted<script::Object>> roots;
    return roots;
}

// Hands out one effect object again and again: the pool's own cost is not
// what is measured here.
class ReusingVfx : public IUnitVfx
{
public:
    VfxInstance* SpawnAttached(const std::string&, GameObject*, IVfxListener*, Vector3, float) override
    {
        return effect;
    }
    void Release(VfxInstance*) override {}
    VfxInstance* effect = nullptr;
};

void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    Engine::Install(&Roots());
    Materials::Install();
    Materials::smoothDeltaTime = 1.0f / 60.0f;
}

struct Fighter
{
    Unit* unit = nullptr;
    std::unique_ptr<UnitPresentation> presentation;
    EffectSpawnerA* spawner = nullptr;
};

std::vector<Fighter> MakeFighters(bool withMaterials)
{
    std::vector<Fighter> fighters;
    for (int i = 0; i < 6; ++i)
    {
        GameObject* go = Scene::NewObject("fighter");
        Fighter f;
        f.unit = Scene::Add<Unit>(go);
        f.unit->onStage = true;
        f.unit->SetFacingRight(i % 2 == 0);
        f.unit->renderRoot = Scene::Child(go, "Model")->get_transform();
        if (withMaterials)
        {
            Materials::AddRenderer(
                go, {Materials::NewMaterial({UnitPresentation::kTintProperty}), Materials::NewMaterial({})});
            Materials::AddRenderer(Scene::Child(go, "Body"),
                                   {Materials::NewMaterial({UnitPresentation::kTintProperty})});
        }
        auto* model = Scene::Add<CharacterModel>(go);
        f.spawner = Scene::Add<EffectSpawnerA>(go);
        f.spawner->SetOwner(model);
        f.presentation = std::make_unique<UnitPresentation>(*f.unit);
        f.presentation->BuildMaterialCache();
        fighters.push_back(std::move(f));
    }
    return fighters;
}

void Frame(std::vector<Fighter>& fighters, StatusEffect& effect, bool& flip)
{
    flip = !flip;
    for (Fighter& f : fighters)
    {
        f.presentation->UpdateTint(&effect);
        f.unit->SetFacingRight(flip);
        f.presentation->ApplyScale(FixedVector3(Fixed::One, Fixed::One, Fixed::One));
        VfxInstance* e = f.spawner->Spawn("spark", "", false, false, false, 0, 1, 0);
        f.spawner->OnEffectEnded(false, e);
    }
}

void BM_PresentationFrameSixUnits(benchmark::State& state)
{
    StartRuntime();
    static ReusingVfx vfx;
    if (vfx.effect == nullptr)
        vfx.effect = Scene::Add<VfxInstance>(Scene::NewObject("spark"));
    IUnitVfx::Install(&vfx);
    static std::vector<Fighter> with = MakeFighters(true);
    static std::vector<Fighter> without = MakeFighters(false);
    StatusEffect effect;
    effect.colour = ZazavEngine::Color{1, 0, 0, 1};
    bool flip = false;
    for (auto _ : state)
        Frame(with, effect, flip);
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                Frame(with, effect, flip);
        },
        [&]
        {
            for (int i = 0; i < 100; ++i)
                Frame(without, effect, flip);
        },
        31);
    state.counters["ratio"] = ratio;
    IUnitVfx::Install(nullptr);
}
BENCHMARK(BM_PresentationFrameSixUnits);

// The same 36 ids in a switch: the answer the table gives for an argument
// the no-op entries take.
__attribute__((noinline)) bool SwitchDispatch(uint32_t id)
{
    switch (id)
    {
    case 0x0616CF02u: case 0x09B18073u: case 0x12D7E938u: case 0x1B2A6C16u: case 0x1F79345Au: case 0x21C6BA34u:
    case 0x224BFC5Cu: case 0x3FCEBEFDu: case 0x42A59FF5u: case 0x456302EAu: case 0x4688B5CEu: case 0x5157C4F0u:
    case 0x54F3EBA5u: case 0x6007A429u: case 0x66D4E423u: case 0x6CA9569Bu: case 0x6FDF7F79u: case 0x7247BFD6u:
    case 0x760193B4u: case 0x77960DBDu: case 0x8BC9479Bu: case 0x8FF04D7Bu: case 0xA102D383u: case 0xAF5928C1u:
    case 0xB2380D30u: case 0xBE0737A6u: case 0xC3141CFCu: case 0xC327257Au: case 0xCA529C69u: case 3415753111u:
    case 0xCFD59F2Au: case 0xD43C91A4u: case 0xE5D5B061u: case 0xEC1DD1ABu: case 0xF0623918u: case 0xFC2B0CDFu:
        return true;
    default:
        return false;
    }
}

std::vector<uint32_t> DispatchIds()
{
    // One in four hits a no-op entry; the rest miss the table.
    std::vector<uint32_t> ids;
    uint32_t x = 12345u;
    for (int i = 0; i < 256; ++i)
    {
        x = x * 1664525u + 1013904223u;
        ids.push_back(i % 4 == 0 ? (i % 8 == 0 ? 0x6007A429u : 0x6FDF7F79u) : x | 1u);
    }
    return ids;
}

void BM_HandleMessageById(benchmark::State& state)
{
    StartRuntime();
    static Unit* unit = Scene::Add<Unit>(Scene::NewObject("listener"));
    static const std::vector<uint32_t> ids = DispatchIds();
    int answered = 0;
    for (auto _ : state)
        for (uint32_t id : ids)
            answered += unit->HandleMessage(id, nullptr) ? 1 : 0;
    benchmark::DoNotOptimize(answered);
    double ratio = PairedRatio(
        [&]
        {
            for (int r = 0; r < 100; ++r)
                for (uint32_t id : ids)
                    answered += unit->HandleMessage(id, nullptr) ? 1 : 0;
        },
        [&]
        {
            for (int r = 0; r < 100; ++r)
                for (uint32_t id : ids)
                    answered += SwitchDispatch(id) ? 1 : 0;
        },
        31);
    benchmark::DoNotOptimize(answered);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_HandleMessageById);

} // namespace
