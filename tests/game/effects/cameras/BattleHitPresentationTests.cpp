// The battle's hit presentation over a fake engine scene, a recording effect
// asset cache and a recording audio environment: the game image installs
// it; an attack's camera effect shakes the scene camera manager when there
// is one; effects spawn on the fighter's anchor keeping their local
// placement, or at a model bone (a missing bone warns once); sounds play
// through the audio manager (-1 for an unknown name); the hit effect rows
// are read from their resource once.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/effects/SceneCameraManager.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/effects/VfxServices.h"
#include "game/effects/cameras/BattleHitPresentation.h"
#include "game/flow/GameTime.h"
#include "game/scene/AttackInfo.h"
#include "game/scene/HitResolver.h"
#include "game/services/audio/AudioManager.h"
#include "game/simulation/units/CharacterModel.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/AudioFakes.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::GameObject;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

// Builds a descriptor from ticks and a raw fixed-point strength counted in hundredths: Effect(30,
// 150) has strength 1.5, which the tests below expect as the shake's amplitude, lasting 30 / 60 =
// 0.5 seconds.
CameraEffectDescriptor Effect(int32_t ticks, int32_t strengthRaw)
{
    CameraEffectDescriptor d;
    d.kind = 1;
    d.ticks = ticks;
    d.strength = Fixed::FromRaw(strengthRaw);
    return d;
}

// Works on the shared presentation with no camera manager to begin with. A test that wants one
// calls MakeManager, so both the case with a manager and the case without can be driven in one
// body.
class HitCameraPresentationTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
    }
    void TearDown() override
    {
        // The manager is destroyed only while it is still the current instance, so a later test
        // does not find this one's. The roots go before the world they were made in is torn down.
        if (manager != nullptr && SceneCameraManager::get_Instance() == manager)
            manager->OnDestroy();
        roots.clear();
        GameTestWorld::TearDown();
    }
    // The camera is put on the object before the manager, so it is already there when Awake runs.
    // Awake is called by hand. A second call replaces the pointer, so the caller must destroy the
    // earlier manager first.
    void MakeManager()
    {
        ZazavEngine::GameObject* go = Scene::NewObject("Main Camera");
        Scene::Add<ZazavEngine::Camera>(go);
        manager = Scene::Add<SceneCameraManager>(go);
        manager->Awake();
    }
    SceneCameraManager* manager = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(HitCameraPresentationTest, TheGameImageInstallsItAndItShakesOnlyAnExistingManager)
{
    IHitPresentation& show = HitPresentation::Get();
    EXPECT_EQ(&show, &BattleHitPresentation::Shared());
    EXPECT_NE(HitFxTable::loadText, nullptr); // the rows come from the engine's resources
    EXPECT_FALSE(show.HasCameraManager());
    show.PlayCameraEffect(Effect(30, 150)); // no manager: nothing to shake

    MakeManager();
    EXPECT_TRUE(show.HasCameraManager());
    show.PlayCameraEffect(Effect(30, 150));
    EXPECT_TRUE(manager->IsShaking());
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 1.5f);
}

TEST_F(HitCameraPresentationTest, AnEffectWithoutStrengthOrTimeStartsNoShake)
{
    struct Case
    {
        int32_t ticks, strengthRaw;
        bool shakes;
        ShakeParams expected;
    };
    // Ticks count 60 to the second, so 30 gives 0.5 and 90 gives 1.5, and the decay equals the
    // amplitude in both shaking rows. Zero or negative ticks or strength start nothing, and their
    // expected values are not read.
    const Case cases[] = {
        {30, 150, true, {1.5f, 0.5f, 1.5f}},
        {90, 20, true, {0.2f, 1.5f, 0.2f}},
        {0, 150, false, {}},
        {30, 0, false, {}},
        {-5, 150, false, {}},
        {30, -150, false, {}},
    };
    for (const Case& c : cases)
    {
        ShakeParams shake;
        ASSERT_EQ(BattleHitPresentation::ShakeOf(Effect(c.ticks, c.strengthRaw), shake), c.shakes) << c.ticks;
        if (c.shakes)
        {
            EXPECT_FLOAT_EQ(shake.amplitude, c.expected.amplitude);
            EXPECT_FLOAT_EQ(shake.duration, c.expected.duration);
            EXPECT_FLOAT_EQ(shake.decay, c.expected.decay);
        }
        // Each case needs a manager that is not shaking yet. If the one shaken by the 90-tick case
        // stayed, the 0-tick case after it could find it still shaking and fail for the wrong
        // reason.
        if (manager != nullptr)
            manager->OnDestroy();
        MakeManager();
        BattleHitPresentation::Shared().PlayCameraEffect(Effect(c.ticks, c.strengthRaw));
        EXPECT_EQ(manager->IsShaking(), c.shakes) << c.ticks << " " << c.strengthRaw;
    }
    // The default exchange: an attack's descriptors start empty.
    ShakeParams none;
    EXPECT_FALSE(BattleHitPresentation::ShakeOf(AttackInfo().cameraEffect, none));
}

// Effect prefabs by pool key.
class PrefabAssets : public VfxAssetCache
{
public:
    // The key is recorded before the lookup, so failed loads show up in loads too; tests use that
    // to tell "asked and not found" from "not asked at all". An unknown key gives null.
    VfxResourceEntryPtr LoadResource(const std::string& key) override
    {
        loads.push_back(key);
        auto it = prefabs.find(key);
        if (it == prefabs.end())
            return nullptr;
        auto e = std::make_shared<VfxResourceEntry>();
        e->asset = it->second;
        e->key = key;
        return e;
    }
    void ForgetResource(const VfxResourceEntryPtr&) override {}
    // Answers at once with no bundle, so a caller waiting for the callback is not left hanging.
    void LoadBundle(const std::string&, BundleLoaded done) override { done(nullptr); }
    void UnloadBundle(const VfxBundleRecordPtr&, bool) override {}
    std::map<std::string, GameObject*> prefabs;
    std::vector<std::string> loads;
};

// Reports no particle systems of an effect's own and a fixed length of one second, so effects can
// be spawned without any engine particles behind them.
class NoParticles : public VfxParticleSystems
{
public:
    bool HasOwn(GameObject*) override { return false; }
    float MaxDuration(GameObject*) override { return 1.0f; }
    void Play(GameObject*, float) override {}
    void Stop(GameObject*) override {}
};

// Runs as the fake engine's hook for added components and wakes exactly the VfxInstance class. The
// unit, model and receiver that SetUp adds pass through here as well and are left alone.
void AwakeVfx(script::Object* c)
{
    if (script::ObjectGetClass(c) == script::ClassOf<VfxInstance>())
        static_cast<VfxInstance*>(c)->Awake();
}

// The engine keeps the world placement when parenting: the local values
// change, here to a marker the presentation must overwrite.
void ParentKeepingWorld(Transform* t, Transform* parent, int32_t worldStays)
{
    Scene::parents[t] = parent;
    if (worldStays != 0)
    {
        // These markers differ from what Prefab sets (scale 2, a turn about y), so a test that
        // reads the prefab's values afterwards knows they were put back after the parenting or not
        // disturbed by it.
        Engine::localPositions[t] = Vector3{-99, -99, -99};
        Engine::localRotations[t] = ZazavEngine::Quaternion{1, 0, 0, 0};
        Scene::scales[t] = Vector3{7, 7, 7};
    }
}

// Sets up one fighter named "hero" with a view child, two bones, a model and a hit receiver. The
// tests call their own show object directly, except the last one, which installs it so that
// HitResolver reaches it.
class BattleHitPresentationTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        Engine::onAdded = &AwakeVfx;
        script::AddInternalCall("ZazavEngine.Transform::SetParent(ZazavEngine.Transform,System.Boolean)",
                                &ParentKeepingWorld);
        VfxServices::Install(&assets, &particles);
        VfxInstance::Enabled = true;
        // The simulation time is shared state, so the tick is set to 0 for each test instead of
        // carrying on from whatever ran before.
        GameTime::GetSimTime().tick = 0;
        SetAudioEnvironment(&audioEnv);
        AudioManager::ResetInstance();
        // With no loader the table cannot read the real resource, so a test sees just the rows it
        // supplies. The loader is kept here because TearDown has to put it back for the tests that
        // expect it installed.
        savedLoad = HitFxTable::loadText;
        HitFxTable::loadText = nullptr;
        HitFxTable::Instance().Clear();

        unitObject = Scene::NewObject("hero");
        view = Scene::Child(unitObject, Unit::kChildAName);
        chest = Scene::Child(unitObject, "Rig/Spine/Chest");
        hand = Scene::Child(unitObject, "Rig/Arm/HandL");
        model = Scene::Add<CharacterModel>(unitObject);
        // Only the chest is in the model's bone map. The hand is left out on purpose of the
        // lookup: a test can reach it by name only after adding it as an attach point.
        model->boneMapA.AddPaths({"Rig/Spine/Chest"});
        unit = Scene::Add<Unit>(unitObject);
        unit->Name = "hero";
        unit->childA = view;
        // The presentation is handed the receiver, not the unit, and gets to the fighter through
        // owner. The unit points back at the receiver, so both links are set.
        receiver = Scene::Add<UnitHitReceiver>(unitObject);
        receiver->owner = unit;
        unit->hitReceiver = receiver;
        // Cleared last, so that anything logged while the fighter was built does not count towards
        // a test's warnings.
        game_test::Log().clear();
    }
    void TearDown() override
    {
        // The pool goes first, while the asset cache and particle services it was given are still
        // installed. Both services and the audio environment are members of this fixture, so the
        // globals must let go of them before it is destroyed.
        VfxPool::DestroyInstance();
        VfxServices::Install(nullptr, nullptr);
        AudioManager::ResetInstance();
        SetAudioEnvironment(nullptr);
        HitFxTable::Instance().Clear();
        HitFxTable::loadText = savedLoad;
        roots.clear();
        GameTestWorld::TearDown();
    }
    // Registers a prefab under the pool's key, so "slash" is loaded as "Vfx/slash". The rotation
    // is of unit length (0.36 + 0.64 = 1), and together with scale 2 it is easy to tell from the
    // identity and from the parenting markers.
    GameObject* Prefab(const std::string& name, Vector3 local)
    {
        GameObject* go = Scene::NewObject(name);
        Engine::localPositions[Scene::transformOf[go]] = local;
        Engine::localRotations[Scene::transformOf[go]] = ZazavEngine::Quaternion{0, 0.6f, 0, 0.8f};
        Scene::scales[Scene::transformOf[go]] = Vector3{2, 2, 2};
        assets.prefabs[std::string(VfxPool::kKeyPrefix) + name] = go;
        return go;
    }
    // The effects spawned under an object (their transforms' parent).
    std::vector<GameObject*> EffectsUnder(GameObject* parent)
    {
        // Matching the parent alone is not enough, as bones and the view child hang under the
        // fighter too. The "(Clone)" in the name picks out spawned instances.
        std::vector<GameObject*> found;
        for (auto& [t, p] : Scene::parents)
            if (p == Scene::transformOf[parent] &&
                Scene::names[Scene::objectOf[t]].find("(Clone)") != std::string::npos)
                found.push_back(Scene::objectOf[t]);
        return found;
    }
    // Starts the audio manager and loads one bank holding the named clips, each one second long
    // with its own hash counted from 1. Sounds outside this list stay unknown to the manager.
    void StartAudio(std::vector<std::string> clips)
    {
        AudioManager::Init();
        std::vector<AssetRef> assetsOfBank;
        int32_t hash = 1;
        for (const std::string& c : clips)
            assetsOfBank.push_back(zz::game::test::ClipAsset(c, 1.0f, hash++));
        AudioManager::get_Instance()->LoadSoundBank("battle", nullptr, true);
        // The fake environment does not finish loads by itself. The newest request is the bank
        // just asked for, and completing it hands over the clips.
        audioEnv.Complete(audioEnv.requests.size() - 1, std::move(assetsOfBank));
    }
    int Warnings() { return game_test::CountLog(2); }
    // Warnings with the text (the pool's first-use warning aside).
    int Warnings(const char* part)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    BattleHitPresentation show;
    PrefabAssets assets;
    NoParticles particles;
    zz::game::test::RecordingAudioEnvironment audioEnv;
    std::optional<std::string> (*savedLoad)(const std::string&) = nullptr;
    GameObject* unitObject = nullptr;
    GameObject* view = nullptr;
    GameObject* chest = nullptr;
    GameObject* hand = nullptr;
    CharacterModel* model = nullptr;
    Unit* unit = nullptr;
    UnitHitReceiver* receiver = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

// The effect goes from the receiver to its owner's anchor, which is the view child. The position,
// rotation and scale read back are those of the prefab and not the markers ParentKeepingWorld
// writes.
TEST_F(BattleHitPresentationTest, AnAnchorEffectIsParentedToTheViewChildKeepingItsLocalPlacement)
{
    Prefab("slash", Vector3{0, 1.5f, 0.25f});
    EXPECT_EQ(unit->GetAnchor(), view);
    show.SpawnOnAnchor(*receiver, u"slash");
    std::vector<GameObject*> spawned = EffectsUnder(view);
    ASSERT_EQ(spawned.size(), 1u);
    Transform* t = Scene::transformOf[spawned[0]];
    Vector3 p = Engine::localPositions[t];
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 1.5f);
    EXPECT_EQ(p.z, 0.25f);
    EXPECT_EQ(Engine::localRotations[t].y, 0.6f);
    EXPECT_EQ(Engine::localRotations[t].w, 0.8f);
    EXPECT_EQ(Scene::scales[t].x, 2.0f);
}

TEST_F(BattleHitPresentationTest, NoAnchorEffectWithoutANameAnchorOrPrefab)
{
    Prefab("slash", Vector3{0, 1, 0});
    show.SpawnOnAnchor(*receiver, u"");
    EXPECT_TRUE(assets.loads.empty()); // no lookup for an empty name
    show.SpawnOnAnchor(*receiver, u"missing");
    EXPECT_EQ(assets.loads, std::vector<std::string>{"Vfx/missing"});
    EXPECT_TRUE(EffectsUnder(view).empty());

    Scene::Destroy(view); // the anchor gone: nothing spawns, nothing loads
    show.SpawnOnAnchor(*receiver, u"slash");
    unit->childA = nullptr;
    show.SpawnOnAnchor(*receiver, u"slash");
    // Still just the one load of "Vfx/missing", although "slash" does have a prefab: the anchor is
    // checked before anything is loaded, both when it has been destroyed and when it is null.
    EXPECT_EQ(assets.loads.size(), 1u);
    EXPECT_TRUE(EffectsUnder(unitObject).empty());
}

// A bone is asked for by the last part of its path: "Chest" finds "Rig/Spine/Chest" through the
// model's map, while "HandL" is found through the spawner's attach points.
TEST_F(BattleHitPresentationTest, ABoneEffectSpawnsAtTheModelBoneOrAnAttachPointAndAMissingBoneWarnsOnce)
{
    Prefab("spark", Vector3{0, 0, 0});
    auto* spawner = Scene::Add<UnitEffectSpawner>(unitObject);
    spawner->attachPoints.push_back({"HandL", hand});
    unit->effectSpawnerA = spawner;

    show.SpawnAtBone(*receiver, u"spark", u"Chest");
    EXPECT_EQ(EffectsUnder(chest).size(), 1u);
    show.SpawnAtBone(*receiver, u"spark", u"HandL");
    EXPECT_EQ(EffectsUnder(hand).size(), 1u);
    EXPECT_EQ(Warnings("no bone"), 0);

    // Asked twice on purpose: the missing bone costs the warning once, but both effects are still
    // shown, on the fighter itself.
    show.SpawnAtBone(*receiver, u"spark", u"Tail");
    show.SpawnAtBone(*receiver, u"spark", u"Tail");
    EXPECT_EQ(EffectsUnder(unitObject).size(), 2u); // on the fighter's own object
    EXPECT_EQ(Warnings("no bone"), 1);
    EXPECT_NE(game_test::Log().back().text.find("no bone Tail on hero"), std::string::npos);

    // No effect: no lookup and no bone to miss.
    show.SpawnAtBone(*receiver, u"", u"Horn");
    // "Horn" has not been warned about before, so looking it up would have raised the count to 2.
    EXPECT_EQ(Warnings("no bone"), 1);
}

// The result tells three outcomes apart: a positive id for a sound that plays, 0 when there is no
// audio manager, and -1 when there is one but the name is empty or in no bank.
TEST_F(BattleHitPresentationTest, SoundsPlayThroughTheAudioManagerAndAnUnknownNameIsMinusOne)
{
    EXPECT_EQ(show.PlaySound(*receiver, u"hit_light"), 0); // no audio manager: nothing plays
    StartAudio({"hit_light"});
    int32_t id = show.PlaySound(*receiver, u"hit_light");
    EXPECT_GT(id, 0);
    EXPECT_TRUE(AudioManager::get_Instance()->IsSoundPlaying(id));
    EXPECT_EQ(show.PlaySound(*receiver, u"hit_heavy"), -1);
    EXPECT_EQ(show.PlaySound(*receiver, u""), -1);
}

TEST_F(BattleHitPresentationTest, TheRowsAreReadFromTheResourceOnTheFirstLookup)
{
    int reads = 0;
    // The loader is a plain function pointer, so the lambda below can capture nothing and has to
    // reach the text and the counter through statics.
    static std::string text;
    text = "# key\tsound\teffect\tbone\r\n"
           "hero\thit_blade\tspark\tHandL\r\n"
           "\n"
           "too\tfew\n"
           "\tno\tkey\there\n"
           "h\xC3\xA9ros\thit_\xE2\x99\xAA\t\t\n";
    static int* counter = nullptr;
    // Set again on each run, as it points at a local of this call.
    counter = &reads;
    HitFxTable::loadText = [](const std::string& path) -> std::optional<std::string>
    {
        ++*counter;
        return path == HitFxTable::kResourcePath ? std::optional<std::string>(text) : std::nullopt;
    };
    const HitFxRow* row = show.FindHitFx(u"hero");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->soundName, u"hit_blade");
    EXPECT_EQ(row->effectName, u"spark");
    EXPECT_EQ(row->boneName, u"HandL");
    // The file's UTF-8 is turned into UTF-16 on reading: the bytes C3 A9 in the key become the
    // single unit 00E9, so a lookup with a UTF-16 name finds the row.
    const HitFxRow* accented = show.FindHitFx(u"h\u00e9ros");
    ASSERT_NE(accented, nullptr);
    EXPECT_EQ(accented->soundName, u"hit_\u266a");
    EXPECT_TRUE(accented->effectName.empty());
    EXPECT_EQ(show.FindHitFx(u"too"), nullptr);
    EXPECT_EQ(show.FindHitFx(u"nobody"), nullptr);
    // Four lookups, two of them without a result, and one read: a name that is not found does not
    // make the table read the resource again.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(Warnings(), 2); // lines 4 and 5
}

TEST_F(BattleHitPresentationTest, AHitOfTypeOneShowsTheRowsEffectAtItsBoneAndPlaysItsSound)
{
    // HitResolver goes through the installed presentation, so this test's own is put in place and
    // the shared one restored at the end. Use EXPECT and not ASSERT in between: a failed ASSERT
    // returns early and would leave a pointer to a destroyed fixture.
    HitPresentation::Install(&show);
    Prefab("spark", Vector3{0, 0, 0});
    // The last field is empty, so the row names no bone and the effect falls back to the default
    // one, which on this fighter is the chest.
    HitFxTable::Instance().Load("hero\thit_blade\tspark\t\n");
    StartAudio({"hit_blade", "hit_light"});
    HitResolver::PlayHitTypeOneFeedback(*receiver);
    EXPECT_EQ(EffectsUnder(chest).size(), 1u); // the default bone
    EXPECT_EQ(AudioManager::get_Instance()->ActivePlayers().size(), 1u);
    EXPECT_EQ(Warnings("hit sound"), 0);

    // Another fighter without a row: no effect, the default sound.
    unit->Name = "villain";
    // Rows are found by the unit's Name at the time of the hit, so renaming it is enough to lose
    // the row. The effect count stays at 1 while a second player starts for the default sound.
    HitResolver::PlayHitTypeOneFeedback(*receiver);
    EXPECT_EQ(EffectsUnder(chest).size(), 1u);
    EXPECT_EQ(AudioManager::get_Instance()->ActivePlayers().size(), 2u);
    EXPECT_EQ(Warnings("hit sound"), 0);

    // A sound the banks do not have: the exchange's warning.
    HitFxTable::Instance().Add(u"villain", HitFxRow{u"", u"", u"hit_none"});
    HitResolver::PlayHitTypeOneFeedback(*receiver);
    EXPECT_EQ(Warnings("hit sound"), 1);
    HitPresentation::Install(&BattleHitPresentation::Shared());
}
} // namespace
