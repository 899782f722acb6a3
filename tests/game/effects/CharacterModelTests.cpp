// Character model assembly over a fake engine scene and a recording asset
// cache whose loads complete when the test says: slot parts and their
// materials in either arrival order, stale results, clearing, bones,
// attachments and their points, the release of everything, and weighted
// appearance picks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "game/simulation/units/CharacterModel.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Engine = game_test::FakeEffectsEngine;
using Scene = game_test::FakeUnitScene;
using ZazavEngine::GameObject;

// Loads wait until the test completes them; releases are recorded by name.
class RecordingModelCache : public ModelAssetCache
{
public:
    // One load held back by the cache. The callback already contains the slot or point it was
    // asked for, so Complete needs to supply just the object.
    struct Pending
    {
        std::string kind, name;
        std::function<void(ZazavEngine::Object*)> done;
    };
    void LoadPart(const std::string&, const std::string& name, int32_t slot, SlotLoaded done) override
    {
        // The slot travels inside the callback, because SlotLoaded wants it back together with the
        // object.
        pending.push_back({"part", name, [slot, done](ZazavEngine::Object* o) { done(slot, o); }});
    }
    void LoadSecondary(const std::string&, const std::string& name, int32_t slot, SlotLoaded done) override
    {
        pending.push_back({"secondary", name, [slot, done](ZazavEngine::Object* o) { done(slot, o); }});
    }
    void LoadAttachment(const std::string&, const std::string& name, const std::string& point,
                        PointLoaded done) override
    {
        // The cast is unchecked, so a test must complete an attachment load with a GameObject or
        // null.
        pending.push_back(
            {"attachment", name, [point, done](ZazavEngine::Object* o) { done(point, static_cast<GameObject*>(o)); }});
    }
    // Hands out the oldest parked object whose scene name equals the asset name, and takes it off
    // the list so that it cannot be handed out twice. Null means that nothing of that name is
    // parked.
    GameObject* TakePart(const std::string& name) override
    {
        takes.push_back(name);
        for (auto it = parked.begin(); it != parked.end(); ++it)
            if (Scene::names[*it] == name)
            {
                GameObject* o = *it;
                parked.erase(it);
                return o;
            }
        return nullptr;
    }
    ZazavEngine::Object* TakeSecondary(const std::string& name) override
    {
        takes.push_back(name);
        // Materials stay in the map after a take, unlike parts. The count check keeps operator[]
        // from inserting a null entry for an unknown name.
        return materials.count(name) ? materials[name] : nullptr;
    }
    void ReleasePart(GameObject* o) override { Park("part ", o); }
    void ReleaseAttachment(GameObject* o) override { Park("attachment ", o); }
    // The model is recorded but not parked, so TakePart cannot hand it out.
    void ReleaseModel(GameObject* o) override { released.push_back("model " + Scene::names[o]); }
    // Shared end of ReleasePart and ReleaseAttachment: records the return, switches the object off
    // and keeps it for a later TakePart. The lookup there goes by scene name, so test objects must
    // be named as their asset.
    void Park(const char* what, GameObject* o)
    {
        released.push_back(what + Scene::names[o]);
        Scene::active[o] = false;
        parked.push_back(o);
    }
    // Completes the pending load of that name with an object.
    void Complete(const std::string& name, ZazavEngine::Object* o)
    {
        // The first match wins, so two loads of one name complete in the order they were
        // requested.
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->name == name)
            {
                // The callback is copied out and its entry erased before the call, since the model
                // may request another load from inside it, and a push to the vector would
                // invalidate the iterator.
                auto done = it->done;
                pending.erase(it);
                done(o);
                return;
            }
        // Reached when the model never asked for this asset, or when its load was completed
        // before.
        ADD_FAILURE() << "no pending load of " << name;
    }
    std::vector<Pending> pending;
    // Objects given back and switched off, oldest first; TakePart draws from here.
    std::vector<GameObject*> parked;
    // What was given back, as kind and name in call order, and which names were asked for.
    std::vector<std::string> released, takes;
    // Filled by the tests; a material has to be here for TakeSecondary to find it once its load is
    // done.
    std::map<std::string, ZazavEngine::Object*> materials;
};

// Builds a hero with three bones, the slots body (0) and head (1), and the points hand_R (0) and
// back (1). The tests index parts and attachPoints by these numbers. Loads stay pending in the
// recording cache until a test completes them.
class CharacterModelTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Engine::Install(&roots);
        ModelAssetCache::Install(&cache);
        modelObject = Scene::NewObject("hero");
        // A layer other than 0, so that a part or attachment on layer 9 shows that the layer was
        // copied from the model.
        Scene::layers[modelObject] = 9;
        for (const char* bone : {"hips", "spine", "hand_R"})
            Scene::Child(modelObject, bone);
        Scene::active[Scene::Child(modelObject, "back")] = false; // an inactive marker
        // The children are in place before this, because FindBones and Setup look bones and points
        // up by name below the model.
        model = Scene::Add<CharacterModel>(modelObject);
        model->FindBones({"hips", "spine", "hand_R"});
        model->Setup(CharacterModelDefinition{"units", {"body", "head"}, {"hand_R", "back"}});
    }
    void TearDown() override
    {
        // The installed cache is a member of this fixture, so the global pointer has to be cleared
        // before the fixture goes away.
        ModelAssetCache::Install(nullptr);
        // One test sets this hook; left in place it would steer the draws of later tests.
        AppearanceSet::sharedRange = nullptr;
        roots.clear();
        GameTestWorld::TearDown();
    }
    // A part object named as its asset, with a skinned renderer.
    GameObject* Part(const std::string& name)
    {
        GameObject* go = Scene::NewObject(name);
        Scene::Add<ZazavEngine::SkinnedMeshRenderer>(go);
        // Starts switched off, so that an active part in a test proves that the model switched it
        // on.
        Scene::active[go] = false;
        return go;
    }
    ZazavEngine::Material* Material(const std::string& name)
    {
        auto* m = script::New<ZazavEngine::Material>();
        Scene::Keep(m);
        Scene::names[m] = name;
        return m;
    }
    // Finds the skinned renderer that Part added. The fake engine records materials, bone arrays
    // and the enabled state under this object.
    script::Object* RendererOf(GameObject* go)
    {
        return Scene::FindIn(go, script::ClassGetSystemType(script::ClassOf<ZazavEngine::SkinnedMeshRenderer>()));
    }
    ZazavEngine::Transform* T(GameObject* go) { return Scene::transformOf[go]; }

    RecordingModelCache cache;
    GameObject* modelObject = nullptr;
    CharacterModel* model = nullptr;
    std::vector<script::Rooted<script::Object>> roots;
};

TEST_F(CharacterModelTest, BonesAndAttachPointsComeFromTheHierarchy)
{
    EXPECT_EQ(model->bones.Length(), 3);
    // A second call replaces the bone array. The unknown "tail" is left out and leaves no null
    // gap, so hand_R moves up to index 1.
    model->FindBones({"hips", "tail", "hand_R"});
    ASSERT_EQ(model->bones.Length(), 2);
    EXPECT_EQ(model->bones[1], T(Scene::objectOf[Scene::children[{T(modelObject), "hand_R"}]]));
    // Both points exist, the inactive one too; an unknown name warns.
    EXPECT_EQ(model->attachPoints.size(), 2u);
    model->AddAttachPoint("wing");
    EXPECT_EQ(model->attachPoints.size(), 2u);
    // One entry for the whole test: "wing" logged it, and the missing bone above logged none at
    // this level.
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(model->IndexOfSlot("head"), 1);
    EXPECT_EQ(model->IndexOfSlot("legs"), -1);
}

TEST_F(CharacterModelTest, ALaterPartMakesTheEarlierOneStale)
{
    // Both calls return the slot index. The second does not cancel the first load, so both are
    // pending, and the model has to tell the results apart when they arrive.
    EXPECT_EQ(model->SetPart("body", "armourA", ""), 0);
    EXPECT_EQ(model->SetPart("body", "armourB", ""), 0);
    EXPECT_FALSE(model->IsLoaded());
    GameObject* a = Part("armourA");
    GameObject* b = Part("armourB");
    cache.Complete("armourA", a);
    // The outdated part goes straight back to the cache, and the slot stays empty until the wanted
    // one arrives.
    EXPECT_EQ(cache.released, std::vector<std::string>{"part armourA"});
    EXPECT_EQ(model->parts[0], nullptr);
    cache.Complete("armourB", b);
    EXPECT_EQ(model->parts[0], b);
    EXPECT_TRUE(model->IsLoaded());
    // Installed: under the model, active, on its layer, on its bone array.
    EXPECT_EQ(Scene::parents[T(b)], T(modelObject));
    EXPECT_TRUE(Scene::active[b]);
    EXPECT_EQ(Scene::layers[b], 9);
    // Compared by identity: the renderer uses the model's own bone array, not a copy.
    EXPECT_EQ(Engine::boneArrays[RendererOf(b)], model->bones.Get());
    EXPECT_TRUE(Engine::enabled[RendererOf(b)]);
}

TEST_F(CharacterModelTest, APartThatArrivesBeforeItsMaterialWaitsInTheCache)
{
    ZazavEngine::Material* m = Material("skinM");
    cache.materials["skinM"] = m;
    // Asking for a part with a material queues two loads, and the slot is loaded when both are in.
    model->SetPart("head", "faceA", "skinM");
    GameObject* a = Part("faceA");
    cache.Complete("faceA", a);
    // The part cannot be shown without its material, so it is parked in the cache under its name.
    EXPECT_EQ(cache.released, std::vector<std::string>{"part faceA"});
    EXPECT_EQ(model->parts[1], nullptr);
    EXPECT_FALSE(model->IsLoaded());
    cache.Complete("skinM", m);
    // The very object parked above comes back: the arriving material made the model take the part
    // by name.
    EXPECT_EQ(model->parts[1], a);
    EXPECT_TRUE(Scene::active[a]);
    EXPECT_EQ(Engine::materialsSet[RendererOf(a)], m);
    EXPECT_TRUE(model->IsLoaded());

    // The other order: the material first, then the part installs the pair.
    ZazavEngine::Material* n = Material("skinN");
    cache.materials["skinN"] = n;
    model->SetPart("body", "coatA", "skinN");
    // Nothing can be installed yet; the part's arrival below fetches this material from the cache.
    cache.Complete("skinN", n);
    GameObject* coat = Part("coatA");
    cache.Complete("coatA", coat);
    EXPECT_EQ(model->parts[0], coat);
    EXPECT_EQ(Engine::materialsSet[RendererOf(coat)], n);
}

TEST_F(CharacterModelTest, AnEmptyAssetClearsTheSlotAndAnUnknownSlotWarns)
{
    model->SetPart("body", "armourA", "");
    GameObject* a = Part("armourA");
    cache.Complete("armourA", a);
    // An empty asset name gives the old part back and starts no load, hence -1 although the slot
    // exists.
    EXPECT_EQ(model->SetPart("body", "", ""), -1);
    EXPECT_EQ(model->parts[0], nullptr);
    EXPECT_EQ(model->partNames[0], "");
    EXPECT_EQ(cache.released, std::vector<std::string>{"part armourA"});
    EXPECT_EQ(model->SetPart("tail", "x", ""), -1);
    // The single entry is for the unknown "tail"; clearing a slot logs nothing at this level.
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_TRUE(cache.pending.empty());
}

TEST_F(CharacterModelTest, AnAttachmentIsRecordedInItsPointAndReplacedOrRemovedThere)
{
    model->SetAttachment("hand_R", "sword");
    GameObject* sword = Part("sword");
    GameObject* hilt = Scene::Child(sword, "hilt");
    cache.Complete("sword", sword);
    // A reference into the vector, valid because this test adds no further attach point.
    AttachPoint& hand = model->attachPoints[0];
    EXPECT_EQ(hand.instance, sword);
    EXPECT_EQ(Scene::parents[T(sword)], hand.point);
    EXPECT_EQ(Scene::layers[sword], 9);
    // The layer goes down to children as well; the hilt was never handed to the model by itself.
    EXPECT_EQ(Scene::layers[hilt], 9);
    // The same asset again: nothing to load.
    model->SetAttachment("hand_R", "sword");
    EXPECT_TRUE(cache.pending.empty());
    // Another asset: the point gives its old one back first.
    model->SetAttachment("hand_R", "axe");
    GameObject* axe = Part("axe");
    cache.Complete("axe", axe);
    EXPECT_EQ(hand.instance, axe);
    EXPECT_EQ(cache.released, std::vector<std::string>{"attachment sword"});
    // Removal finds it; removing from an empty point does nothing.
    model->SetAttachment("hand_R", "");
    EXPECT_EQ(hand.instance, nullptr);
    model->SetAttachment("hand_R", "");
    model->SetAttachment("back", "");
    EXPECT_EQ(cache.released, (std::vector<std::string>{"attachment sword", "attachment axe"}));
}

TEST_F(CharacterModelTest, ReleaseAllGivesBackPartsAttachmentsAndTheModel)
{
    model->SetPart("body", "armourA", "");
    cache.Complete("armourA", Part("armourA"));
    model->SetAttachment("back", "cape");
    cache.Complete("cape", Part("cape"));
    model->ReleaseAll();
    // The order is part of the check: parts, then attachments, and the model itself last.
    EXPECT_EQ(cache.released, (std::vector<std::string>{"part armourA", "attachment cape", "model hero"}));
    EXPECT_EQ(model->parts[0], nullptr);
    EXPECT_EQ(model->attachPoints[1].instance, nullptr);
}

TEST_F(CharacterModelTest, WithoutAnAssetCacheShippedPartsArriveAsNamedCopies)
{
    // With no cache installed the model falls back to the engine's resources and finishes the load
    // within SetPart, so no Complete call follows here.
    ModelAssetCache::Install(nullptr);
    GameObject* armour = Part("armourA");
    GameObject* cape = Part("cape");
    ZazavEngine::Material* gold = Material("gold");
    // The resource path is the category given to Setup, a slash and the asset name.
    Engine::resources["units/armourA"] = armour;
    Engine::resources["units/cape"] = cape;
    Engine::resources["units/gold"] = gold;
    EXPECT_EQ(model->SetPart("body", "armourA", "gold"), 0);
    ASSERT_TRUE(model->IsLoaded());
    GameObject* copy = model->parts[0];
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, armour);
    // The copy carries the plain asset name, so it can still be matched by name.
    EXPECT_EQ(Scene::names[copy], "armourA");
    // The part is copied, but the material is the shipped one itself.
    EXPECT_EQ(Engine::materialsSet[RendererOf(copy)], gold);
    model->SetAttachment("back", "cape");
    ASSERT_NE(model->attachPoints[1].instance, nullptr);
    EXPECT_NE(model->attachPoints[1].instance, cape);
    // Not shipped: never arrives, the slot stays pending.
    model->SetPart("head", "helm", "");
    EXPECT_FALSE(model->IsLoaded());
    EXPECT_EQ(model->parts[1], nullptr);
}

TEST_F(CharacterModelTest, EnvironmentGoesToLivePartsOnlyWhenALibraryIsThere)
{
    model->ReapplyEnvironment(); // no library: nothing to call
    // Static, so that the lambda can reach it without a capture; cleared for the case that the
    // test runs again in one process.
    static std::vector<GameObject*> applied;
    applied.clear();
    CharacterModel::applyEnvironment = [](GameObject* part) { applied.push_back(part); };
    model->SetPart("body", "armourA", "");
    GameObject* a = Part("armourA");
    cache.Complete("armourA", a);
    model->ReapplyEnvironment();
    CharacterModel::applyEnvironment = nullptr;
    // Just the body: the head slot is empty and must not reach the hook as null.
    EXPECT_EQ(applied, std::vector<GameObject*>{a});
}

TEST_F(CharacterModelTest, ModelEventsGoToTheirMapKeyedByTheNameHash)
{
    EXPECT_FALSE(model->RaiseEventA(nullptr)); // no combat handling installed
    struct Call
    {
        BonePathMap* map;
        uint32_t key;
    };
    static std::vector<Call> calls;
    calls.clear();
    BonePathMap::eventHandler = [](BonePathMap& map, uint32_t key, script::Object*) {
        calls.push_back({&map, key});
        return true;
    };
    // Recomputes the expected key apart from the tested code: start with the constant, then add
    // each character and multiply by the constant, wrapping at 32 bits.
    auto hash = [](const std::string& text) {
        uint32_t h = 741237989u;
        for (char c : text)
            h = (h + static_cast<uint32_t>(c)) * 741237989u;
        return h;
    };
    EXPECT_TRUE(model->RaiseEventA(nullptr));
    EXPECT_TRUE(model->RaiseEventB(nullptr));
    EXPECT_TRUE(model->boneMapA.RaiseEvent("", nullptr));
    // Taken out before the assertions, since a failing ASSERT leaves the test at once and the
    // handler would stay installed.
    BonePathMap::eventHandler = nullptr;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].map, &model->boneMapA);
    EXPECT_EQ(calls[0].key, hash(CharacterModel::kEventA));
    EXPECT_EQ(calls[1].map, &model->boneMapB);
    EXPECT_EQ(calls[1].key, hash(CharacterModel::kEventB));
    // The empty name runs no round of the hash, so its key is the start value.
    EXPECT_EQ(calls[2].key, 741237989u);
}

TEST_F(CharacterModelTest, WeightedAppearancePicks)
{
    GameObject* setObject = Scene::NewObject("knightSet");
    auto* set = Scene::Add<AppearanceSet>(setObject);
    set->category = "knights";
    // The weights 0, 2 and 1 add up to 3. The plates are named after their weight, not their
    // index: plate0, plate2, plate1.
    for (float w : {0.0f, 2.0f, 1.0f})
        set->Add(AppearanceVariant{w, {{"body", "plate" + std::to_string(int(w)), "", false}}});
    struct Case
    {
        // Index 1 covers draws from 0 up to but not including 2, and index 2 starts at exactly 2.
        // Index 0 has no weight and is not picked even for a draw of 0.
        float draw;
        int32_t index;
    } cases[] = {{0.0f, 1}, {1.99f, 1}, {2.0f, 2}, {2.5f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(set->PickIndex(c.draw), c.index) << c.draw;
    static float draw = 2.5f;
    AppearanceSet::sharedRange = [](float, float max)
    {
        // The upper end handed to the random source is the sum of the weights, 0 + 2 + 1.
        EXPECT_FLOAT_EQ(max, 3.0f);
        return draw;
    };
    set->ApplyRandom(*model);
    EXPECT_EQ(model->category, "knights");
    EXPECT_EQ(model->appearanceName, "knightSet");
    // The variant has one part with an empty material name, so a single load is queued.
    ASSERT_EQ(cache.pending.size(), 1u);
    // A draw of 2.5 lies past the first two weights and picks index 2, which is named plate1.
    EXPECT_EQ(cache.pending[0].name, "plate1");
}

} // namespace
