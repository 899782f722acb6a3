// The bundle cache: one template per name, callbacks now or on arrival,
// pools per kind, unloading, bundle names and bone paths.
#include "game/services/assets/BundleAssetCache.h"
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::BundleAssetCache;
using zz::game::NodeRef;

// Fixture that plays the bundle server: a test asks the cache for something, then lets the
// matching download arrive or fail, and the manager's tick passes the result on to the cache.
class BundleAssetCacheTest : public AssetTest
{
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        env.platform = 8;
        // The manager and the model services are in place before the cache is first asked for,
        // since the cache loads its bundles through the one and rigs models with the other.
        zz::game::AssetManager::GetAssetManager();
        zz::game::SetCharacterModelServices(&models);
        cache = &BundleAssetCache::Instance();
    }
    void TearDown() override
    {
        // The cache goes first, while the environment, the manager and the model services it works
        // with still exist.
        BundleAssetCache::DestroyInstance();
        zz::game::SetCharacterModelServices(nullptr);
        AssetTest::TearDown();
    }
    // Finishes the download whose address ends with the bundle name.
    void Arrive(const std::string& bundleName, std::shared_ptr<FakeBundle> bundle)
    {
        // The bundle is moved into the first pending match, so the name should fit just one
        // download. If it fits none, nothing arrives and only the tick runs.
        for (auto& d : env.downloads)
            if (!d->done && d->url.ends_with(bundleName + ".bundle"))
            {
                d->done = true;
                d->bundle = std::move(bundle);
            }
        env.now += 0.1;
        zz::game::AssetManager::Instance()->Tick();
    }
    void Fail(const std::string& bundleName)
    {
        // Each pending match ends with an error and no bundle. The clock stands still here; the
        // tick alone is enough to deliver the failure.
        for (auto& d : env.downloads)
            if (!d->done && d->url.ends_with(bundleName + ".bundle"))
            {
                d->done = true;
                d->error = "404";
            }
        zz::game::AssetManager::Instance()->Tick();
    }
    std::shared_ptr<FakeBundle> ModelBundle(const std::string& name)
    {
        auto b = std::make_shared<FakeBundle>(name);
        auto root = std::make_shared<FakeNode>(name);
        // Gives the tree Hips, Hips/Spine and Prop, from which the tests expect exactly these bone
        // paths. The parts asset is found under the model's name plus "_parts", the slot
        // definition under "slots".
        root->AddChild("Hips")->AddChild("Spine");
        root->AddChild("Prop");
        b->mainAsset = root;
        b->assets[name + "_parts"] = std::make_shared<FakeObject>(name + "_parts", "ModelPartNames");
        b->assets["slots"] = std::make_shared<FakeObject>("slots", "ModelSlotDefinition");
        return b;
    }
    std::shared_ptr<FakeBundle> PartBundle(const std::string& name)
    {
        auto b = std::make_shared<FakeBundle>(name);
        // The source node gets the suffix "_src", so a test can tell that an instance was renamed
        // to the part name and did not keep the name of its source.
        b->mainAsset = std::make_shared<FakeNode>(name + "_src");
        return b;
    }
    FakeCharacterModels models;
    BundleAssetCache* cache = nullptr;
    std::vector<std::string> calls;
};

TEST_F(BundleAssetCacheTest, HoldersAreInactiveAndKeptAcrossScenes)
{
    ASSERT_EQ(env.created.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        // The holders are created in the order of kHolderNames, which is why other tests can
        // address them by index.
        EXPECT_EQ(env.created[size_t(i)]->Name(), BundleAssetCache::kHolderNames[i]);
        EXPECT_FALSE(env.created[size_t(i)]->ActiveSelf());
    }
    EXPECT_EQ(env.kept.size(), 6u);
}

TEST_F(BundleAssetCacheTest, AModelRequestedTwiceBeforeArrivalCallsBothBackOnce)
{
    cache->LoadModel("hero", [&](const std::string& n) { calls.push_back("a " + n); });
    cache->LoadModel("hero", [&](const std::string& n) { calls.push_back("b " + n); });
    EXPECT_EQ(env.downloads.size(), 1u);
    // The second request joins the first: one download and one held bundle, yet both callbacks are
    // kept and run in order of request.
    EXPECT_EQ(cache->bundles.size(), 1u);
    Arrive("models/hero", ModelBundle("hero"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a hero", "b hero"}));
    EXPECT_TRUE(cache->IsModelLoaded("hero"));
    // Once the template has been made from the bundle, the download itself is given up.
    EXPECT_TRUE(env.downloads[0]->disposed);
    const auto& t = cache->models.at("hero");
    // The template is inactive and parked under holder 1, apart from the released models, which go
    // under holder 0.
    EXPECT_FALSE(t.templateObject->ActiveSelf());
    EXPECT_EQ(t.templateObject->Parent(), cache->holders[1].get());
    // Paths start below the root, so "hero" does not appear, and a parent comes before its
    // children.
    EXPECT_EQ(t.bonePaths, (std::vector<std::string>{"Hips", "Hips/Spine", "Prop"}));
    // Loaded: at once.
    cache->LoadModel("hero", [&](const std::string& n) { calls.push_back("c " + n); });
    EXPECT_EQ(calls.back(), "c hero");
}

TEST_F(BundleAssetCacheTest, SpawnedModelsAreRiggedBoundAndPooledUnderTheirKey)
{
    // The lookup uses the name of the cloned parts asset, hence the "(Clone)" ending; the two
    // names come back in the "named" call below.
    models.names["hero_parts(Clone)"] = {"Sword", "Shield"};
    cache->LoadModel("hero", nullptr);
    Arrive("models/hero", ModelBundle("hero"));
    auto data = std::make_shared<FakeBundle>("d");
    data->mainAsset = std::make_shared<FakeObject>("heroData", "ModelDataAsset");
    cache->LoadModelData("heroData", nullptr);
    Arrive("models/heroData", data);

    NodeRef a = cache->SpawnModel("hero", "heroData", "");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Name(), "hero");
    EXPECT_TRUE(a->ActiveSelf());
    // The order matters: bones first, then body parts, named parts and slots, and the data is
    // bound last. The empty second data name shows up as "-".
    EXPECT_EQ(models.Parts(*a).calls,
              (std::vector<std::string>{"primary Hips,Hips/Spine,Prop", "secondary Hips,Hips/Spine,Prop", "body parts",
                                        "named Sword,Shield", "slots slots(Clone)", "bind heroData -"}));
    cache->ReleaseModel(a);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_EQ(a->Parent(), cache->holders[0].get());
    // The pool hands back the same instance, without a parent again, and binds the data anew, so
    // the second data name given here replaces the earlier none.
    NodeRef again = cache->SpawnModel("hero", "heroData", "heroData");
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(models.Parts(*a).calls.back(), "bind heroData heroData");
    // Without a loaded template there is nothing to copy, and the result is null.
    EXPECT_EQ(cache->SpawnModel("nobody", "", ""), nullptr);
}

TEST_F(BundleAssetCacheTest, SlotPartsComeFromThePoolInsideTheCallInactive)
{
    // "HelmetA" contains Helmet, which puts "head/" after the owner prefix: the bundle asked for
    // is knight/head/HelmetA.
    cache->LoadSlotPart("knight/", "HelmetA", 1,
                        [&](int32_t slot, const NodeRef& n)
                        { calls.push_back(std::to_string(slot) + " " + (n ? n->Name() : "-")); });
    EXPECT_TRUE(calls.empty());
    Arrive("knight/head/HelmetA", PartBundle("HelmetA"));
    ASSERT_EQ(calls, std::vector<std::string>{"1 HelmetA"});
    NodeRef first = cache->SpawnSlotPart("HelmetA");
    // Slot parts are handed out inactive, unlike models and socket props, so the caller has to
    // activate them.
    EXPECT_FALSE(first->ActiveSelf());
    cache->ReleaseSlotPart(first);
    NodeRef got;
    cache->LoadSlotPart("knight/", "HelmetA", 0, [&](int32_t, const NodeRef& n) { got = n; });
    EXPECT_EQ(got, first); // inside the call
    EXPECT_FALSE(got->ActiveSelf());
    EXPECT_EQ(got->Parent(), cache->holders[2].get());
    EXPECT_EQ(env.downloads.size(), 1u);
    // Three parts were handed out: on arrival, by SpawnSlotPart and from the pool. The count of 3
    // shows that a reused part is refreshed too.
    EXPECT_EQ(models.refreshed.size(), 3u);
}

TEST_F(BundleAssetCacheTest, SocketPropGivenBackComesBackActiveUnderItsPoolHolder)
{
    NodeRef prop;
    // The owner is an opaque value that comes back unchanged with the prop. The prefix "knight_f/"
    // is looked up as "knight_m/", which is the name that has to arrive.
    cache->LoadSocketProp("knight_f/", "Lantern", std::string("owner"),
                          [&](const std::any& o, const NodeRef& n)
                          {
                              calls.push_back(std::any_cast<std::string>(o));
                              prop = n;
                          });
    Arrive("knight_m/Lantern", PartBundle("Lantern"));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"owner"});
    EXPECT_TRUE(prop->ActiveSelf());
    EXPECT_EQ(prop->Name(), "Lantern");
    cache->ReleaseSocketProp(prop);
    EXPECT_FALSE(prop->ActiveSelf());
    NodeRef again = cache->SpawnSocketProp("Lantern");
    EXPECT_EQ(again, prop);
    EXPECT_TRUE(again->ActiveSelf());
    // A reused prop is active yet still a child of its pool holder; taking it from the pool does
    // not detach it.
    EXPECT_EQ(again->Parent(), cache->holders[4].get());
}

TEST_F(BundleAssetCacheTest, UnloadAllKeepsHeldInstancesAndDropsTemplates)
{
    cache->PreloadSlotPart("k/", "BodyA", nullptr);
    Arrive("k/body/BodyA", PartBundle("BodyA"));
    // One instance stays with the test and the other goes back to the pool, so the unload can be
    // checked against both.
    NodeRef held = cache->SpawnSlotPart("BodyA");
    NodeRef pooled = cache->SpawnSlotPart("BodyA");
    cache->ReleaseSlotPart(pooled);
    // Own references to the template and the handle are kept because UnloadAll removes them from
    // the cache, and they are examined afterwards.
    auto templ = cache->slotParts.at("BodyA");
    auto handle = cache->bundles.at(0);
    cache->UnloadAll();
    EXPECT_TRUE(held->Alive());
    EXPECT_FALSE(templ->Alive());
    EXPECT_TRUE(cache->bundles.empty());
    EXPECT_EQ(zz::game::AssetManager::loadedBundles().count(handle->Name()), 0u);
    // The pool survives UnloadAll; once it is cleared nothing is left to spawn.
    EXPECT_EQ(cache->SpawnSlotPart("BodyA"), pooled);
    cache->ReleaseSlotPart(pooled);
    // Reset also destroys what is in the pool. The template went with UnloadAll, so the next spawn
    // gives null.
    cache->Reset();
    EXPECT_FALSE(pooled->Alive());
    EXPECT_EQ(cache->SpawnSlotPart("BodyA"), nullptr);
}

TEST_F(BundleAssetCacheTest, SlotMaterialsAreCopiedNamedAndForgottenWhenDestroyed)
{
    auto b = std::make_shared<FakeBundle>("m");
    // The source is called "src", while the cached material carries the requested name.
    b->mainAsset = std::make_shared<FakeMaterial>("src", "Toon");
    zz::game::MaterialRef got;
    cache->LoadSlotMaterial("k/", "FaceRed", 2,
                            [&](int32_t slot, const zz::game::MaterialRef& m)
                            {
                                calls.push_back(std::to_string(slot));
                                got = m;
                            });
    Arrive("k/face/FaceRed", b);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Name(), "FaceRed");
    EXPECT_EQ(cache->GetSlotMaterial("FaceRed"), got);
    // The test still holds a reference, so the pointer is not null. The cache has to notice that
    // the object was destroyed, and then reports the material as not loaded.
    env.Destroy(got);
    EXPECT_EQ(cache->GetSlotMaterial("FaceRed"), nullptr);
    EXPECT_FALSE(cache->IsSlotMaterialLoaded("FaceRed"));
}

TEST_F(BundleAssetCacheTest, FailedBundlesAndWrongKindsStillCallBackWithNone)
{
    int partCalls = 0;
    // Starts as a real node, so the null check below can only pass if the callback really handed
    // over null.
    NodeRef part = std::make_shared<FakeNode>("sentinel");
    cache->LoadSlotPart("k/", "ArmA", 0,
                        [&](int32_t, const NodeRef& n)
                        {
                            ++partCalls;
                            part = n;
                        });
    Fail("k/arm/ArmA");
    EXPECT_EQ(partCalls, 1);
    EXPECT_EQ(part, nullptr);

    bool modelCalled = false;
    auto wrong = std::make_shared<FakeBundle>("w");
    // The bundle loads well but its main asset is a material where a node is needed. The caller is
    // still told, one error is logged and no model is registered.
    wrong->mainAsset = std::make_shared<FakeMaterial>("notAModel", "Toon");
    cache->LoadModel("ghost", [&](const std::string&) { modelCalled = true; });
    Arrive("models/ghost", wrong);
    EXPECT_TRUE(modelCalled);
    EXPECT_FALSE(cache->IsModelLoaded("ghost"));
    EXPECT_EQ(env.errors.size(), 1u);

    zz::game::MaterialRef mat = std::make_shared<FakeMaterial>("sentinel", "x");
    auto notMaterial = std::make_shared<FakeBundle>("n");
    // The reverse case: a node where a material is needed gives the callback a null material.
    notMaterial->mainAsset = std::make_shared<FakeNode>("node");
    cache->LoadSlotMaterial("k/", "LegA", 3, [&](int32_t, const zz::game::MaterialRef& m) { mat = m; });
    Arrive("k/leg/LegA", notMaterial);
    EXPECT_EQ(mat, nullptr);
}

TEST_F(BundleAssetCacheTest, AnEmptySecondDataNameBindsNone)
{
    cache->LoadModel("hero", nullptr);
    Arrive("models/hero", ModelBundle("hero"));
    auto data = std::make_shared<FakeBundle>("d");
    data->mainAsset = std::make_shared<FakeObject>("d1", "ModelDataAsset");
    cache->LoadModelData("d1", nullptr);
    Arrive("models/d1", data);
    NodeRef a = cache->SpawnModel("hero", "d1", "");
    EXPECT_EQ(models.Parts(*a).calls.back(), "bind d1 -");
    // A data name that was never loaded binds as "-", just like an empty one, and does not keep
    // the second name from being bound.
    NodeRef b = cache->SpawnModel("hero", "missing", "d1");
    EXPECT_EQ(models.Parts(*b).calls.back(), "bind - d1");
}

TEST(BundleAssetCacheNamesTest, SlotPrefixAndSocketPropNames)
{
    struct Case
    {
        std::string owner, name, prefix;
    };
    // The prefix is the owner, then "alt/" if the name has "_alt", then the folder of the first
    // matching kind. "Helmet_alt" gives k/alt/head/, and a name without a kind keeps the bare
    // owner.
    for (const Case& c : std::vector<Case>{
             {"k/", "HelmetA", "k/head/"},
             {"k/", "WeaponBody", "k/body/"}, // Body comes before Weapon in the order
             {"k/", "Helmet_alt", "k/alt/head/"},
             {"k/", "plain", "k/"},
             {"k/", "helmet", "k/"}, // case-sensitive
         })
        EXPECT_EQ(BundleAssetCache::SlotPrefix(c.owner, c.name), c.prefix) << c.name;
    EXPECT_EQ(BundleAssetCache::SlotPartBundleName("k/", "ArmB"), "k/arm/ArmB");
    // Several rewrites meet here: the dot becomes a slash, "_f" becomes "_m", the "alt/" part is
    // dropped and "_red" becomes "_base".
    EXPECT_EQ(BundleAssetCache::SocketPropBundleName("hero.knight_f/alt/_red/", "Lamp"), "hero/knight_m/_base/Lamp");
    EXPECT_EQ(BundleAssetCache::ModelBundleName("hero"), "models/hero");
}

} // namespace
} // namespace game_test

namespace game_test
{
namespace
{

TEST_F(BundleAssetCacheTest, ADroppedCacheIsNotCalledBack)
{
    bool called = false;
    cache->LoadModel("late", [&](const std::string&) { called = true; });
    // The load is still pending when the cache goes. Arrive needs only the manager, so the
    // download completes normally and just the cache's callback must stay silent.
    BundleAssetCache::DestroyInstance();
    Arrive("models/late", ModelBundle("late"));
    EXPECT_FALSE(called);
    // DestroyInstance left the fixture's pointer dangling, so it is set to a newly made cache.
    cache = &BundleAssetCache::Instance();
}

} // namespace
} // namespace game_test
