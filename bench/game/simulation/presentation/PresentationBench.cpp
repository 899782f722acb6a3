// One presentation frame of six fighters on a started script runtime over
// the fake engine scene of the suites: each fighter blends its tint toward
// an effect colour, mirrors its model by facing and spawns and ends one
// tracked effect. The baseline runs the same loop on six fighters whose
// models have no materials. "ratio" is the paired median time ratio.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/effects/VfxInstance.h"
#include "game/image/GameImage.h"
#include "game/simulation/presentation/EffectSpawners.h"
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

} // namespace
