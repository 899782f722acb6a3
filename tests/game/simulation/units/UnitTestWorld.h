/*
 * Sets up a clean simulation world for each test and builds units whose companions log their
 * calls. The recording classes override what a unit calls on them and mostly append to one shared
 * trace, so a test can compare the order of work across companions with a single list. UnitWorld
 * points process-wide registries, lookups and roots at its own members in SetUp and detaches them
 * in TearDown, before those members are destroyed. MakeUnit assembles and wakes a unit; Record can
 * then replace its motor and skill set with recording ones.
 */
#pragma once
// The units' suites on the script runtime: a fake engine scene, a base-stat
// table, a game root view and recording companions that trace their calls.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data/actions/ActionSet.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/units/PreviewTickLoop.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"

namespace units_test
{
using namespace zz::game;
using game_test::FakeUnitScene;

// The static inside an inline function is one list for all source files that include this header.
// It lasts as long as the process, so UnitWorld clears it for each test.
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

class RecordingActor : public CharacterActor
{
public:
    void TickWithTests() override { Trace().push_back("actor.Tick"); }
    void ReceiveInput(const std::vector<int32_t>&) override { Trace().push_back("actor.Input"); }
    void RestoreReferences() override { Trace().push_back("actor.Restore"); }
    // Two states per chain, told apart by address.
    std::vector<const ActorState*> GetStateChain(const std::string& name) override
    {
        // Two states the chain's readers may look into.
        static const auto first = std::make_shared<ActionDef>(u"ChainA");
        // Being static, the two definitions outlive the call, so the raw pointers returned stay
        // valid and have the same addresses each time. The chain is the same whatever name is
        // asked for; only the trace shows the name.
        static const auto second = std::make_shared<ActionDef>(u"ChainB");
        Trace().push_back("actor.Chain " + name);
        return {first.get(), second.get()};
    }
};

class RecordingPlayer : public AnimationPlayer
{
public:
    // The speed is part of the entry, so a test sees the rate the player was ticked with as well
    // as the call.
    void Tick() override { Trace().push_back("anim.Tick " + std::to_string(secondSpeedPercent)); }
    void Present(float) override { Trace().push_back("anim.Present"); }
    // The frame number is the whole saved state. Writing and reading must handle the same single
    // int32, or whatever follows in the stream would be read from the wrong place.
    void WriteState(GameBinaryWriter& w) override { w.WriteInt32(frame); }
    void ReadState(GameBinaryReader& r) override { frame = r.ReadInt32(); }
    int32_t frame = 0;
};

// The overrides do not call the base, so these steps leave a trace but move nothing.
class RecordingMotor : public UnitMotor
{
public:
    using UnitMotor::UnitMotor;
    void BeginTick() override { Trace().push_back("motor.Begin"); }
    void UpdateInputDirection() override { Trace().push_back("motor.Direction"); }
    void Step() override { Trace().push_back("motor.Step"); }
};

class RecordingSkills : public UnitSkillSet
{
public:
    void Tick() override { Trace().push_back("skills.Tick"); }
};

class RecordingInput : public UnitInputSource
{
public:
    void Step() override { Trace().push_back("input.Step"); }
};

class FakeRoot : public IGameRootView
{
public:
    int32_t GetBattleMode() const override { return mode; }
    bool IsHeld() const override { return held; }
    int32_t mode = 2;
    bool held = false;
};

class FakeBases : public ICharacterBaseLookup
{
public:
    // Asks count first because operator[] would insert an entry for a missing stat; a missing stat
    // has the base 0.
    int32_t GetBaseStat(int32_t, int32_t stat, int32_t) override { return bases.count(stat) ? bases[stat] : 0; }
    bool GetRecordKey(int32_t, std::string& key) override
    {
        key = "Hero";
        return true;
    }
    std::map<int32_t, int32_t> bases;
};

// Holds the stats by value, so the pointer from GetStats is good only as long as this object
// lives. The fixture keeps each one until the test ends.
class FakeCharacter : public IUnitCharacterData
{
public:
    explicit FakeCharacter(int32_t id = 1) : stats(id) {}
    CharacterStats* GetStats() override { return &stats; }
    int32_t GetCharacterId() const override { return stats.GetCharacterId(); }
    int32_t GetKindBit() const override { return kindBit; }
    CharacterStats stats;
    int32_t kindBit = 0;
};

class RecordingViewChild : public UnitViewChild
{
public:
    void ProbeGround() override { Trace().push_back("view.Probe"); }
};

// Scene services that trace what the unit asks of them.
class RecordingScene : public IUnitSceneServices
{
public:
    bool HasCameraManager() const override { return camera; }
    // Reports success for any name, so the caller follows its normal path.
    bool PopCameraToName(const std::string& name) override
    {
        Trace().push_back("camera.Pop " + name);
        return true;
    }
    void ApplyShaders(ZazavEngine::GameObject*) override { Trace().push_back("scene.Shaders"); }
    // Only notes the object and leaves it in the scene, so a test can still inspect it afterwards.
    void TakeObject(ZazavEngine::GameObject* o) override { taken.push_back(o); }
    bool camera = true;
    std::vector<ZazavEngine::GameObject*> taken;
};

// A preview loop with a fixed frame time.
class FixedFrameLoopBase : public PreviewTickLoop
{
public:
    float GetFrameTime() override { return 0.05f; }
};

// A bus listener recording ids and first arguments.
class BusRecorder : public script::Object, public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        // ids grows with each event, while arg keeps only the latest first argument and becomes
        // null when an event carries none.
        arg = args.Length() > 0 ? args[0] : nullptr;
    }
    std::vector<int32_t> ids;
    script::Object* arg = nullptr;
};

// Declares the fakes that live as script objects, with the class each one derives from. The
// recording motor, skills and similar helpers are plain C++ objects and need no entry.
inline void RegisterUnitTestClasses(script::ImageBuilder& image)
{
    image.Class<BusRecorder>("", "BusRecorder")
        .Implements<IEventListener>()
        .VirtualMethod("OnEvent", &BusRecorder::OnEvent);
    image.Class<RecordingActor>("", "RecordingActor").Parent<CharacterActor>();
    image.Class<RecordingPlayer>("", "RecordingPlayer").Parent<AnimationPlayer>();
    image.Class<RecordingViewChild>("", "RecordingViewChild").Parent<UnitViewChild>();
    image.Class<FixedFrameLoopBase>("", "FixedFrameLoop").Parent<PreviewTickLoop>();
}

class UnitWorld : public game_test::GameTestWorld
{
protected:
    // Runs once before the first test of a suite, so the image with the extra classes is chosen
    // before any SetUp uses it.
    static void SetUpTestSuite() { UseTestImage(&RegisterUnitTestClasses); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        FakeUnitScene::Install(&roots);
        SimObjectTable::Teardown();
        DataTableManager::ResetInstance();
        // Stat 13 is clamped to this range, so a wide one keeps the clamp out of tests that are
        // not about it.
        DataTableManager::get_Instance()->Kind13Min = 0;
        DataTableManager::get_Instance()->Kind13Max = 100000;
        CharacterStats::SetBaseLookup(&bases);
        // Deleting null is harmless, so this works whether or not an earlier test left a registry
        // behind.
        delete UnitRegistry::InstanceIfExists();
        UnitRegistry::UnitPool.clear();
        UnitRegistry::PoolRoot = nullptr;
        PreviewTickLoop::ClearInstance();
        GameRootAccess::root = &root;
        EventBus::Reset();
        Trace().clear();
    }
    void TearDown() override
    {
        delete UnitRegistry::InstanceIfExists();
        UnitRegistry::UnitPool.clear();
        UnitRegistry::PoolRoot = nullptr;
        PreviewTickLoop::ClearInstance();
        GameRootAccess::root = nullptr;
        // SetUp installs no scene services; this covers a test that put in its own.
        UnitSceneAccess::services = nullptr;
        CharacterStats::SetBaseLookup(nullptr);
        DataTableManager::ResetInstance();
        EventBus::Reset();
        SimObjectTable::Teardown();
        // The rooted script objects are released only after the registry, the pool and the object
        // table have dropped their pointers to them.
        roots.clear();
        GameTestWorld::TearDown();
    }

    // Switches for the optional components of a unit; turning one off shows how the unit behaves
    // without that companion.
    struct Parts
    {
        bool collider = true;
        bool receiver = true;
        bool attachments = true;
        bool presentation = true; // spawner A, child A, holder
        // Has an effect only together with presentation, because child A is created there.
        bool viewChild = false;   // child A's component
    };

    // A fighter object woken as the engine does, with recording companions.
    Unit* MakeUnit(const std::string& name) { return MakeUnit(name, Parts{}); }
    // The companions go onto the object before the Unit, so they are already there when Awake
    // runs. The effect spawner is added after that and has to be handed over explicitly.
    Unit* MakeUnit(const std::string& name, Parts parts)
    {
        ZazavEngine::GameObject* go = FakeUnitScene::NewObject(name);
        FakeUnitScene::Add<RecordingActor>(go);
        FakeUnitScene::Add<RecordingPlayer>(go);
        if (parts.collider)
            FakeUnitScene::Add<BoxCollisionBody>(go);
        if (parts.receiver)
            FakeUnitScene::Add<UnitHitReceiver>(go);
        if (parts.attachments)
            FakeUnitScene::Add<AttachmentSet>(go);
        if (parts.presentation)
        {
            childA = FakeUnitScene::Child(go, Unit::kChildAName);
            if (parts.viewChild)
                view = FakeUnitScene::Add<RecordingViewChild>(childA);
            auto* holder = FakeUnitScene::Add<ToggledObjectsHolder>(go);
            toggled = FakeUnitScene::NewObject("Prop");
            holder->objects.push_back(toggled);
        }
        auto* unit = FakeUnitScene::Add<Unit>(go);
        unit->Awake();
        unit->BindAnimationPlayer();
        if (parts.presentation)
        {
            auto* spawner = FakeUnitScene::Add<UnitEffectSpawner>(go);
            // The object and its attach point use the same name, which ties the aura to the entry
            // in the spawner's list.
            aura = FakeUnitScene::NewObject(Unit::kSpawnerAttachPoint);
            spawner->attachPoints.push_back({Unit::kSpawnerAttachPoint, aura});
            unit->SetEffectSpawnerA(spawner);
        }
        // The unit receives a plain pointer, and the fixture owns the character data behind it.
        characters.push_back(std::make_unique<FakeCharacter>());
        unit->SetCharacterData(characters.back().get());
        return unit;
    }
    // Swaps in recording motor and skills.
    void Record(Unit* unit)
    {
        // The new motor works on the unit's own motion state and body settings through their
        // addresses, so it must not outlive the unit. It also needs the actor, so call this after
        // MakeUnit.
        unit->motor = std::make_unique<RecordingMotor>(100, unit, unit->GetActor(), &unit->GetFrameState().motion,
                                                       &unit->bodySettings);
        unit->skillSet = std::make_unique<RecordingSkills>();
        // A fresh skill set has no owner yet, so it is bound to the unit here.
        unit->skillSet->Bind(unit);
    }
    // Runs f while the object table registers (its start-up hooks).
    static void WhileRegistering(std::function<void()> f)
    {
        // The hook captures nothing, so the function is kept in a static where the hook can reach
        // it.
        static std::function<void()> s_Body;
        s_Body = std::move(f);
        SimObjectTable::Hook hook = [](void*) { s_Body(); };
        SimObjectTable::AddHook(SimHookStage::StartServices, hook);
        SimObjectTable::Init();
        // Removed again so that a later Init does not run the function a second time.
        SimObjectTable::RemoveHook(SimHookStage::StartServices, hook);
    }
    // Takes raw fixed-point numbers and does not scale them.
    static FixedVector3 V(int32_t x, int32_t y, int32_t z) { return FixedVector3::FromRaw(x, y, z); }

    std::vector<script::Rooted<script::Object>> roots;
    std::vector<std::unique_ptr<FakeCharacter>> characters;
    FakeBases bases;
    FakeRoot root;
    // These four describe the unit most recently made with the part in question; making a unit
    // without it leaves the former pointer in place.
    ZazavEngine::GameObject* childA = nullptr;
    RecordingViewChild* view = nullptr;
    ZazavEngine::GameObject* toggled = nullptr;
    ZazavEngine::GameObject* aura = nullptr;
};

} // namespace units_test
