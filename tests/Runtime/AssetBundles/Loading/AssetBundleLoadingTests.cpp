// Bundles built as the build pipeline lays them out: serialized files from
// the fixture writer, packed by the archive fixture writer, loaded in place
// from a file or converted from memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "../../Archives/ArchiveTestSupport.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/iOSPlatform/WWWCached.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Smallest possible asset classes: a named object with one reference. Material uses its reference
// to point at a texture, which gives the tests a dependency to follow.
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        // The base goes first. The same template writes and reads, so the order of these calls is
        // the layout of the data.
        NamedObject::Transfer(t);
        t.Transfer(other, "m_Other");
    }
    PPtr<Object> other;
};
IMPLEMENT_OBJECT_SERIALIZE(Texture)

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        NamedObject::Transfer(t);
        t.Transfer(texture, "m_Texture");
    }
    PPtr<Object> texture;
};
IMPLEMENT_OBJECT_SERIALIZE(Material)

template <class T> T* Make(const char* name = "")
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name);
    return object;
}

void Assign(ConstantString& s, const char* text)
{
    s.Assign(text, kMemString);
}

// The choices a test can make about a bundle. The defaults give a valid one, so a test sets only
// what it is about.
struct BundleRecipe
{
    // Name of the one file inside the archive. Two bundles with the same value can't be loaded
    // together, so tests that need several at once give each its own.
    std::string cab = "CAB-0123456789abcdef";
    // Name the bundle is registered under and the one other bundles list as a dependency. Unlike
    // cab it may occur twice among loaded bundles.
    std::string name = "heroes";
    std::vector<std::string> dependencies;
    bool streamedScene = false;
    // When false, the object with local id 1 is left out, so the file holds assets but nothing
    // that describes them.
    bool withBundleObject = true;
    uint32_t compatibility = 1;
    bool lz4 = false;
    // Without type trees the data can be read only by classes with matching hashes, which the
    // compatibility check looks at.
    bool typeTrees = true;
};

// Sets up just enough of the runtime to load bundles: file system, object classes and persistent
// manager, in a sandbox of its own. BuildBundle writes real serialized data into a real archive,
// so the loads go through the whole path from file to object.
class BundleLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        SetSandboxRoot(scratch.Path().c_str());
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        AssetBundle::RegisterClass();
        RegisterObjectClass<Texture, NamedObject>("Texture", "", 28, false);
        RegisterObjectClass<Material, NamedObject>("Material", "", 21, false);
        RegisterExtraClasses();
        // Has to follow the registrations, which is why the hook for extra classes is called just
        // before it.
        TypeRegistry::Initialize();
        CreatePersistentManager();
    }
    // A derived fixture registers its own classes here; by the time its tests start, the type
    // registry is already built.
    virtual void RegisterExtraClasses() {}
    void TearDown() override
    {
        // Workers go first so that none of them can queue another load while the preload manager
        // is being emptied.
        BackgroundWorkers::Get().Shutdown();
        // Loads still queued integrate (and log) before the bundles go.
        if (PreloadManager* preload = GetPreloadManagerIfExists())
            preload->CompleteAll();
        StopPreloadManager();
        DestroyPreloadManager();
        // The bundles are collected first and unloaded afterwards, because unloading destroys
        // objects and must not happen during the search.
        dynamic_array<Object*> bundles(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<AssetBundle>(), bundles, false);
        for (Object* b : bundles)
            UnloadAssetBundle(static_cast<AssetBundle*>(b), true);
        // Objects that no bundle took with it go next, while the managers they may refer to still
        // exist. After that the parts are taken down roughly against the order of SetUp.
        DestroyAllTestObjects();
        GetAssetBundleManager().Clear();
        DestroyPersistentManager();
        CleanupObjectSystem();
        DestroyAssetBundleFileSystem();
        ResetCachingManagerForTests();
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
    }

    // Local ids: 1 the bundle, 2 "hero" texture, 3 "hero" material using it,
    // 4 a second "Hero" texture under the same key, 5 "icon" texture.
    Bytes BuildBundle(const BundleRecipe& recipe)
    {
        SerializedFileWriterOptions options;
        // Decides whether the file describes its own types; everything else in the writer stays at
        // its defaults.
        options.typeTrees = recipe.typeTrees;
        SerializedFileWriter w(options);
        Texture* hero = Make<Texture>("heroTex");
        Material* material = Make<Material>("heroMat");
        material->texture = PPtr<Object>(hero);
        Texture* second = Make<Texture>("secondTex");
        Texture* icon = Make<Texture>("icon");
        AssetBundle* bundle = Make<AssetBundle>(recipe.name.c_str());
        // The texture stands before the material that uses it. A range of index 0 and size 2
        // therefore loads both, with the dependency first.
        bundle->m_PreloadTable.push_back(PPtr<Object>(hero));
        bundle->m_PreloadTable.push_back(PPtr<Object>(material));
        auto add = [&](const char* key, Object* asset, int32_t index, int32_t size)
        {
            AssetBundleContainerEntry e;
            e.first = key;
            e.second.preloadIndex = index;
            e.second.preloadSize = size;
            e.second.asset = PPtr<Object>(asset);
            bundle->m_Container.push_back(e);
        };
        // A scene bundle lists only the path of its scene, without an asset or a preload range.
        if (recipe.streamedScene)
            add("Assets/Scenes/level1.zazav", nullptr, 0, 0);
        else
        {
            // Index 0 and size 2 cover the whole preload table. The second entry under the same
            // key has size 0 and so brings nothing with it.
            add("assets/prefabs/hero.prefab", material, 0, 2);
            add("assets/prefabs/hero.prefab", second, 0, 0);
            add("assets/ui/icon.png", icon, 0, 0);
        }
        bundle->m_MainAsset.asset = PPtr<Object>(material);
        bundle->m_MainAsset.preloadSize = 2;
        bundle->m_RuntimeCompatibility = recipe.compatibility;
        Assign(bundle->m_AssetBundleName, recipe.name.c_str());
        for (const std::string& d : recipe.dependencies)
        {
            bundle->m_Dependencies.emplace_back();
            Assign(bundle->m_Dependencies.back(), d.c_str());
        }
        bundle->m_IsStreamedSceneAssetBundle = recipe.streamedScene;
        if (recipe.withBundleObject)
            w.AddObject(1, *bundle);
        // These numbers are the local ids inside the file. Tests that name an object by number, as
        // the hand-written legacy bundle does with 5, follow the same scheme.
        w.AddObject(2, *hero);
        w.AddObject(3, *material);
        w.AddObject(4, *second);
        w.AddObject(5, *icon);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        w.Write(file);
        // The originals are destroyed once they are written, so an object that a test finds later
        // comes from the loaded bundle.
        for (Object* o : std::initializer_list<Object*>{hero, material, second, icon, bundle})
            DestroySingleObject(o);
        Bytes data(file.begin(), file.end());
        // Either compressed blocks or stored ones. The content is the same in both cases, and so
        // is its CRC.
        std::vector<TestBlock> blocks = recipe.lz4 ? Lz4Blocks(data, 4096) : StoredBlocks(data, 1u << 20);
        // One node spans the whole content. Its flag marks it as a serialized file; without the
        // flag the load ends with the "doesn't have serialized data" error.
        return BuildFSArchive(blocks, {TestNode{0, data.size(), kNodeHoldsSerializedFile, recipe.cab}});
    }
    std::string WriteBundle(const std::string& file, const BundleRecipe& recipe = BundleRecipe())
    {
        return scratch.Write(file, BuildBundle(recipe));
    }

    ScratchFolder scratch;
};

// CRC of the uncompressed content, which is what a load compares with the expected value. The
// archive's own bytes would give a different number as soon as blocks are compressed.
uint32_t ContentCRC(const std::string& path)
{
    ArchiveStorageReader* reader = ArchiveStorageReader::Create();
    EXPECT_EQ(reader->OpenArchive(path.c_str()), 0);
    // The total is the sum of the blocks' uncompressed sizes, and one read then covers them all.
    uint64_t total = 0;
    for (const ArchiveBlock& b : reader->GetBlocks())
        total += b.uncompressedSize;
    std::vector<uint8_t> bytes(total);
    uint64_t read = 0;
    EXPECT_TRUE(reader->ReadAt(0, total, bytes.data(), &read));
    reader->Release();
    return ComputeCRC32(bytes.data(), bytes.size());
}
} // namespace

TEST_F(BundleLoadingTest, PathFormsFindTheSameAssetAndLoadItsPreloads)
{
    std::string path = WriteBundle("heroes.bundle");
    AssetBundle* bundle = LoadAssetBundleFromFile(path);
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->GetName(), "heroes");
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("heroes"), bundle);

    // Four spellings of one asset: backslashes with other letter case, the stored key, and the
    // bare file name without and with its extension.
    for (const char* name : {"Assets\\Prefabs\\Hero.prefab", "assets/prefabs/hero.prefab", "hero", "hero.prefab"})
    {
        SCOPED_TRACE(name);
        Object* found = bundle->LoadAsset(name, TypeOf<Material>());
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->GetName(), "heroMat");
    }
    // A path cut off at its start is not a valid form. The range is empty, which shows as equal
    // ends.
    EXPECT_EQ(bundle->FindContainerRange("prefabs/hero").first, bundle->FindContainerRange("prefabs/hero").second);
    EXPECT_EQ(bundle->LoadAsset("nothing", nullptr), nullptr);

    // The material's texture came with it through the preload range.
    Material* material = static_cast<Material*>(bundle->LoadAsset("hero", TypeOf<Material>()));
    EXPECT_STREQ(material->texture->GetName(), "heroTex");

    // Both entries of one key, in stored order; the empty name is everything.
    dynamic_array<Object*> all(kMemTempAlloc);
    // Of the two entries under the key only the second is a texture. The material's own texture
    // was preloaded but has no entry, so it isn't returned.
    bundle->LoadAssetWithSubAssets("hero", TypeOf<Texture>(), all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->GetName(), "secondTex");
    all.clear();
    bundle->LoadAssetWithSubAssets("hero", nullptr, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->GetName(), "heroMat");
    all.clear();
    // Entries are what counts here too: "secondTex" and "icon" are listed, while "heroTex" is
    // reachable only through the material.
    bundle->LoadAssetWithSubAssets("", TypeOf<Texture>(), all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->GetName(), "secondTex");
    EXPECT_STREQ(all[1]->GetName(), "icon");
    EXPECT_STREQ(bundle->GetMainAsset()->GetName(), "heroMat");
}

TEST_F(BundleLoadingTest, SameFileTwiceAndCrcMismatchAreRefused)
{
    std::string path = WriteBundle("heroes.bundle");
    uint32_t crc = ContentCRC(path);
    {
        LogCapture log;
        // The 1 is a wrong CRC chosen on purpose. The real value is computed from the file so that
        // the message can be compared as a whole.
        EXPECT_EQ(LoadAssetBundleFromFile(path, 1), nullptr);
        char expected[256];
        std::snprintf(expected, sizeof expected,
                      "CRC Mismatch. Provided 1, calculated %x from data. Will not load AssetBundle '%s'", crc,
                      path.c_str());
        EXPECT_EQ(log.Count(expected), 1u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    }
    // The path that was just refused now loads, so the CRC failure left nothing mounted that would
    // block it.
    ASSERT_NE(LoadAssetBundleFromFile(path, crc), nullptr);

    // The same bytes under another file name. The conflict lies in the name of the file inside the
    // archive, so a different path doesn't help.
    std::string copy = scratch.Write("copy.bundle", ReadWholeFile(path));
    LogCapture log;
    EXPECT_EQ(LoadAssetBundleFromFile(copy), nullptr);
    EXPECT_EQ(log.Count("The AssetBundle '" + copy +
                        "' can't be loaded because another AssetBundle with the same files is already loaded."),
              1u);
}

TEST_F(BundleLoadingTest, BadArchivesFailWithTheirCodes)
{
    // No bundle object: refused by the runtime check, empty bundle without.
    BundleRecipe noObject;
    noObject.withBundleObject = false;
    std::string path = WriteBundle("old.bundle", noObject);
    {
        LogCapture log;
        EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
        EXPECT_TRUE(log.Contains("not compatible with this newer version of the Zazav runtime"));
    }
    AssetBundleLoadFromFileAsyncOperation* op = NewWithLabel<AssetBundleLoadFromFileAsyncOperation>(kMemAsyncOperation, path);
    op->DisableCompatibilityChecks();
    // This extra reference is balanced by the second Release below and keeps the operation
    // readable after LoadNow.
    op->AddRef();
    op->LoadNow();
    EXPECT_EQ(op->GetErrorCode(), 0);
    // An operation reports its bundle as an instance id. Going through PPtr turns the id into the
    // object, or into null when there is none.
    AssetBundle* empty = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(op->GetBundleID())));
    ASSERT_NE(empty, nullptr);
    // With the check switched off, the file without a bundle object loads as a bundle that lists
    // nothing.
    EXPECT_TRUE(empty->m_Container.empty());
    op->Release();
    op->Release();

    // No serialized file in place: code 5.
    Bytes data = PatternBytes(100, 3);
    // The node's flags are 0, so the archive is valid and yet holds nothing the loader accepts as
    // a serialized file.
    std::string raw = scratch.Write("raw.bundle", BuildFSArchive(StoredBlocks(data, 1024), {TestNode{0, 100, 0, "x"}}));
    LogCapture log;
    EXPECT_EQ(LoadAssetBundleFromFile(raw), nullptr);
    EXPECT_EQ(log.Count("The AssetBundle '" + raw + "' can't be loaded because it doesn't have serialized data."), 1u);
    EXPECT_EQ(LoadAssetBundleFromFile(scratch.File("missing")), nullptr);
}

// Each refusal of a well-formed archive, read in place from a file and
// converted from memory: its code, its whole text naming the load, logged
// once; with the checks off the incompatible ones load.
TEST_F(BundleLoadingTest, RefusedBundlesEndWithTheirCodeAndWholeText)
{
    // The recipes differ in their inner file names, so a leftover of one case couldn't pass for
    // the "same files" refusal of another.
    BundleRecipe plain;
    BundleRecipe noObject;
    noObject.withBundleObject = false;
    noObject.cab = "CAB-noobject";
    BundleRecipe bare;
    bare.typeTrees = false;
    bare.cab = "CAB-bare";
    const struct
    {
        const BundleRecipe* recipe;
        // When true, a bundle from the same recipe is loaded beforehand and occupies the inner
        // file name.
        bool loadedBefore;
        int code;
        const char* text;
    } cases[] = {
        {&plain, true, kBundleErrorFilesLoaded,
         "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded."},
        {&noObject, false, kBundleErrorIncompatible,
         "The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Zazav "
         "runtime. Rebuild the AssetBundle to fix this error."},
        {&bare, false, kBundleErrorIncompatible,
         "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. "
         "Rebuild the AssetBundle to fix this error."},
    };
    auto expected = [](const char* format, const std::string& name)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, name.c_str());
        return std::string(buffer);
    };
    // Three cases, two sources and checks on or off make twelve loads. Each round unloads what it
    // loaded, because the next one uses the same inner file names.
    for (const auto& c : cases)
        for (bool memory : {false, true})
            for (bool checks : {true, false})
            {
                SCOPED_TRACE(testing::Message() << c.text << (memory ? ", memory" : ", file") << ", checks " << checks);
                const std::string path = WriteBundle("refused.bundle", *c.recipe);
                AssetBundle* first = c.loadedBefore ? LoadAssetBundleFromFile(WriteBundle("first.bundle", *c.recipe))
                                                    : nullptr;
                ASSERT_EQ(first != nullptr, c.loadedBefore);
                // Started after the first bundle is in place, so only messages from the load under
                // test are counted.
                LogCapture log;
                AssetBundleLoadFromStreamAsyncOperation* op;
                Bytes bytes = ReadWholeFile(path);
                if (memory)
                {
                    AssetBundleLoadFromMemoryAsyncOperation* m =
                        NewWithLabel<AssetBundleLoadFromMemoryAsyncOperation>(kMemAsyncOperation);
                    if (!checks)
                        m->DisableCompatibilityChecks();
                    m->FeedAll(bytes.data(), bytes.size());
                    // A memory load finishes through the preload queue and has to be driven to its
                    // end, whereas LoadNow in the other branch returns with the file load done.
                    WaitForAssetBundleLoad(*m);
                    op = m;
                }
                else
                {
                    AssetBundleLoadFromFileAsyncOperation* f =
                        NewWithLabel<AssetBundleLoadFromFileAsyncOperation>(kMemAsyncOperation, path);
                    if (!checks)
                        f->DisableCompatibilityChecks();
                    f->LoadNow();
                    op = f;
                }
                // The files-loaded refusal does not depend on the checks.
                const bool refused = checks || c.code == kBundleErrorFilesLoaded;
                // A load from memory has no path to show, so its messages use the word "Memory"
                // instead.
                const std::string text = expected(c.text, memory ? "Memory" : path);
                EXPECT_TRUE(op->IsDone());
                EXPECT_EQ(op->GetErrorCode(), refused ? c.code : 0);
                EXPECT_EQ(op->GetErrorText(), refused ? text : "");
                EXPECT_EQ(log.Count(text), refused ? 1u : 0u);
                Object* loaded = PPtr<Object>(op->GetBundleID());
                EXPECT_EQ(loaded != nullptr, !refused);
                // The bundle isn't owned by the operation: it is looked up before the release and
                // is still valid after it.
                op->Release();
                if (loaded != nullptr)
                    UnloadAssetBundle(static_cast<AssetBundle*>(loaded), true);
                if (first != nullptr)
                    UnloadAssetBundle(first, true);
            }
}

TEST_F(BundleLoadingTest, DependenciesLoadThroughTheirBundles)
{
    // The dependent bundle names "heroes"; its preload ids live there.
    std::string heroesPath = WriteBundle("heroes.bundle");
    AssetBundle* heroes = LoadAssetBundleFromFile(heroesPath);
    ASSERT_NE(heroes, nullptr);
    // Entry 0 is the material's and preload 0 is its texture, following the order in which
    // BuildBundle adds them.
    int32_t materialID = heroes->m_Container[0].second.asset.GetInstanceID();
    int32_t textureID = heroes->m_PreloadTable[0].GetInstanceID();
    BundleRecipe recipe;
    // Needs an inner name of its own, because "heroes" stays loaded next to it.
    recipe.cab = "CAB-ffff";
    recipe.name = "levels";
    recipe.dependencies = {"heroes"};
    AssetBundle* levels = LoadAssetBundleFromFile(WriteBundle("levels.bundle", recipe));
    ASSERT_NE(levels, nullptr);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Only the material is asked for. Its texture has to be found through the preload table of the
    // bundle that "levels" depends on.
    ids.push_back(materialID);
    GetAssetBundleManager().CollectPreloadObjects(levels, levels->m_Dependencies, ids);
    // The material's own range (texture, material) joined it, in file order.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], textureID);
    EXPECT_EQ(ids[1], materialID);
}

// A request's answer completes its preloads under the manager's read lock
// (through the dependency bundle, without taking the lock again); once the
// bundle is gone the preloads stay as they are, with a warning.
TEST_F(BundleLoadingTest, RequestAnswersItsAssetsAfterCompletingPreloads)
{
    std::string heroesPath = WriteBundle("heroes.bundle");
    AssetBundle* heroes = LoadAssetBundleFromFile(heroesPath);
    ASSERT_NE(heroes, nullptr);
    int32_t materialID = heroes->m_Container[0].second.asset.GetInstanceID();
    int32_t textureID = heroes->m_PreloadTable[0].GetInstanceID();
    BundleRecipe recipe;
    recipe.cab = "CAB-eeee";
    recipe.name = "levels";
    recipe.dependencies = {"heroes"};
    AssetBundle* levels = LoadAssetBundleFromFile(WriteBundle("levels.bundle", recipe));
    ASSERT_NE(levels, nullptr);

    AssetBundleRequestRecord request;
    request.bundleID = levels->GetInstanceID();
    request.type = TypeOf<Material>();
    // The texture comes first on purpose. With the type set to Material it has to be passed over,
    // and the second candidate is the answer.
    request.candidates.push_back(textureID);
    request.candidates.push_back(materialID);
    // Only the material is listed. That the list holds two ids after the call shows that asking
    // for the asset completed it.
    request.preloads[0].push_back(materialID);
    Object* asset = request.GetLoadedAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetInstanceID(), materialID);
    EXPECT_EQ(request.preloads[0].size(), 2u);
    dynamic_array<Object*> all(kMemTempAlloc);
    // Without a type no candidate is filtered out, so both objects are returned.
    request.type = nullptr;
    request.GetLoadedAssets(all, false);
    EXPECT_EQ(all.size(), 2u);

    AssetBundleRequestRecord stale;
    stale.bundleID = levels->GetInstanceID();
    // Any number will do: the bundle is gone before the list would be completed, so the id is
    // never looked up.
    stale.preloads[0].push_back(12345);
    // The request keeps the bundle's id and no pointer, so it can notice that the bundle is gone.
    UnloadAssetBundle(levels, false);
    LogCapture log;
    GetAssetBundleManager().CompleteRequestPreloads(stale.bundleID, stale.preloads[0]);
    EXPECT_EQ(log.Count("Asset bundle was already unloaded."), 1u);
    ASSERT_EQ(stale.preloads[0].size(), 1u);
    EXPECT_EQ(stale.preloads[0][0], 12345);
}

TEST_F(BundleLoadingTest, StreamedSceneBundlesAreFoundByName)
{
    BundleRecipe recipe;
    // The archive path checked below is made from this name without its extension, once as the
    // mount and once as the file in it.
    recipe.cab = "BuildPlayer-level1.sharedAssets";
    recipe.streamedScene = true;
    AssetBundle* scenes = LoadAssetBundleFromFile(WriteBundle("scenes.bundle", recipe));
    ASSERT_NE(scenes, nullptr);
    std::string archive, scene;
    ASSERT_TRUE(GetAssetBundleManager().FindSceneInBundles("level1", archive, scene));
    EXPECT_EQ(scene, "Assets/Scenes/level1.zazav");
    EXPECT_EQ(archive, "archive:/BuildPlayer-level1/BuildPlayer-level1");
    // A name may include folders as long as it fits the end of the stored path. "Level1" in the
    // next check fails because letter case counts.
    EXPECT_TRUE(GetAssetBundleManager().FindSceneInBundles("Scenes/level1", archive, scene));
    EXPECT_FALSE(GetAssetBundleManager().FindSceneInBundles("Level1", archive, scene));
    UnloadAssetBundle(scenes, false);
    EXPECT_FALSE(GetAssetBundleManager().FindSceneInBundles("level1", archive, scene));
}

TEST_F(BundleLoadingTest, UnloadKeepsOrDestroysObjectsAndNeverDeletesTheSourceFile)
{
    std::string path = WriteBundle("heroes.bundle");
    // The same file is loaded in both rounds, so the first unload also has to release the archive
    // completely.
    for (bool all : {false, true})
    {
        SCOPED_TRACE(all);
        AssetBundle* bundle = LoadAssetBundleFromFile(path);
        ASSERT_NE(bundle, nullptr);
        Object* material = bundle->LoadAsset("hero", TypeOf<Material>());
        ASSERT_NE(material, nullptr);
        // The ids are taken while the bundle is alive. After the unload the pointers may be
        // dangling and only a look-up by id is allowed.
        int32_t materialID = material->GetInstanceID();
        // Reading the id doesn't load the icon, so it is still unloaded when the bundle goes.
        int32_t iconID = bundle->m_Container[2].second.asset.GetInstanceID();
        UnloadAssetBundle(bundle, all);
        EXPECT_EQ(FindObjectThreadSafe(materialID, 1) != nullptr, !all);
        // References into the closed file load nothing any more.
        EXPECT_EQ(static_cast<Object*>(PPtr<Object>(iconID)), nullptr);
        EXPECT_EQ(GetAssetBundleManager().FindBundleByName("heroes"), nullptr);
        EXPECT_TRUE(FileExists(path));
        // The material outlived its bundle in the first round, so the test has to destroy it
        // itself.
        if (!all)
            DestroySingleObject(material);
    }
    // A bundle without its archive only logs.
    AssetBundle* bare = Make<AssetBundle>("bare");
    LogCapture log;
    UnloadAssetBundle(bare, false);
    EXPECT_EQ(log.Count("Resource file has already been unloaded."), 1u);
}

TEST_F(BundleLoadingTest, UnloadingAnOlderBundleKeepsTheLiveNameEntry)
{
    AssetBundle* first = LoadAssetBundleFromFile(WriteBundle("a.bundle"));
    BundleRecipe recipe;
    // The bundles share the name "heroes" but not the inner file. That is allowed, and the later
    // one takes over the name.
    recipe.cab = "CAB-second";
    AssetBundle* second = LoadAssetBundleFromFile(WriteBundle("b.bundle", recipe));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("heroes"), second);
    // Removing the first must not remove the name blindly, because the entry now belongs to the
    // second.
    UnloadAssetBundle(first, true);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("heroes"), second);
    UnloadAssetBundle(second, true);
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("heroes"), nullptr);
}

TEST_F(BundleLoadingTest, MemoryLoadsConvertWithAndWithoutWorkers)
{
    for (bool workers : {false, true})
    {
        SCOPED_TRACE(workers);
        if (workers)
            BackgroundWorkers::Get().Initialize();
        BundleRecipe recipe;
        // Compressed input makes the converter really unpack and repack instead of copying.
        recipe.lz4 = true;
        Bytes bytes = BuildBundle(recipe);
        AssetBundleLoadFromMemoryAsyncOperation* op = LoadAssetBundleFromMemoryAsync(bytes.data(), bytes.size());
        ASSERT_NE(op, nullptr);
        WaitForAssetBundleLoad(*op);
        EXPECT_EQ(op->GetErrorCode(), 0) << op->GetErrorText();
        EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
        AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(op->GetBundleID())));
        // The operation can go at this point: the bundle has been looked up and lives on without
        // it.
        op->Release();
        ASSERT_NE(bundle, nullptr);
        ASSERT_NE(bundle->LoadAsset("icon", nullptr), nullptr);
        // A copy of the path, since the bundle that holds it is destroyed before the folder is
        // checked.
        std::string folder = bundle->m_DataFolder;
        EXPECT_EQ(folder.rfind("mem:/CAB-0123456789abcdef/", 0), 0u) << folder;
        UnloadAssetBundle(bundle, true);
        // The converter's own output goes with the bundle.
        EXPECT_FALSE(IsDirectoryCreated(folder));
        // The workers stop at the end of each round, which leaves a clean start for the next one
        // and for the CRC loads below.
        BackgroundWorkers::Get().Shutdown();
    }

    // The converted content is checked against the expected CRC, whether
    // the converter recompressed it or copied it unchanged.
    for (int variant = 0; variant < 4; ++variant)
    {
        bool right = (variant & 1) != 0;
        BundleRecipe recipe;
        recipe.lz4 = (variant & 2) != 0;
        recipe.cab = "CAB-crc" + std::to_string(variant);
        std::string path = WriteBundle("crc" + std::to_string(variant), recipe);
        Bytes bytes = ReadWholeFile(path);
        SCOPED_TRACE(variant);
        uint32_t crc = ContentCRC(path);
        LogCapture log;
        AssetBundleLoadFromMemoryAsyncOperation* load =
            LoadAssetBundleFromMemoryAsync(bytes.data(), bytes.size(), right ? crc : 1);
        WaitForAssetBundleLoad(*load);
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "CRC Mismatch. Provided 1, calculated %x from data. Will not load AssetBundle 'Memory'", crc);
        EXPECT_EQ(load->GetErrorCode(), right ? 0 : int(kBundleErrorCRC));
        EXPECT_EQ(log.Count(expected), right ? 0u : 1u);
        // A wrong CRC must leave no bundle behind, while the right one must give an id.
        EXPECT_EQ(load->GetBundleID() != 0, right);
        if (Object* loaded = PPtr<Object>(load->GetBundleID()))
            UnloadAssetBundle(static_cast<AssetBundle*>(loaded), true);
        load->Release();
    }

    // Bytes that are no archive end with the decompression code.
    Bytes junk(64, 7);
    AssetBundleLoadFromMemoryAsyncOperation* op = LoadAssetBundleFromMemoryAsync(junk.data(), junk.size());
    LogCapture log;
    WaitForAssetBundleLoad(*op);
    EXPECT_NE(op->GetErrorCode(), 0);
    EXPECT_EQ(op->GetBundleID(), 0);
    op->Release();
}

TEST_F(BundleLoadingTest, MemoryLoadsCompleteThroughThePreloadQueueAndResumeTheirWaiterOnce)
{
    // Records what the callbacks see. The calls are counted and not just flagged, because a second
    // resume is the mistake this test looks for.
    struct Waiter
    {
        AsyncOperation* op = nullptr;
        Object* target = nullptr;
        int calls = 0;
        int cleanups = 0;
        bool hadBundle = false;
    };
    for (bool workers : {false, true})
    {
        SCOPED_TRACE(workers);
        if (workers)
            BackgroundWorkers::Get().Initialize();
        BundleRecipe recipe;
        recipe.lz4 = true;
        recipe.cab = workers ? "CAB-workers" : "CAB-here";
        Bytes bytes = BuildBundle(recipe);
        AssetBundleLoadFromMemoryAsyncOperation* op = LoadAssetBundleFromMemoryAsync(bytes.data(), bytes.size());
        ASSERT_NE(op, nullptr);
        // Static so that the pointer given to the callbacks stays valid even when a failed
        // assertion leaves the test with the load still pending.
        static Waiter waiter;
        waiter = Waiter();
        waiter.op = op;
        waiter.target = Make<Texture>("script");
        op->SetCoroutineCallback(
            [](Object* target, void* user) {
                Waiter& w = *static_cast<Waiter*>(user);
                w.calls++;
                // The bundle has to be available by the time the waiter is resumed, otherwise a
                // script would continue without a result.
                w.hadBundle = static_cast<AssetBundleLoadFromAsyncOperation*>(w.op)->GetBundleID() != 0;
                EXPECT_EQ(target, w.target);
            },
            waiter.target, &waiter, [](void* user) { static_cast<Waiter*>(user)->cleanups++; });
        if (!workers)
        {
            // Converted here and queued; the pipeline's reference became the
            // preload manager's. (The loading thread, once started, may have
            // taken it from the queue already.)
            EXPECT_EQ(op->GetRefCount(), 2);
            EXPECT_FALSE(op->IsDone());
            EXPECT_EQ(op->GetBundleID(), 0);
            // Conversion alone reaches 0.9; the rest is added when the main thread has made the
            // bundle.
            EXPECT_FLOAT_EQ(op->GetProgress(), 0.9f);
        }
        WaitForAssetBundleLoad(*op);
        // The worker drops its own reference after queueing, which may trail
        // the main thread's integration: let it return first.
        if (workers)
            BackgroundWorkers::Get().Shutdown();
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(op->GetErrorCode(), 0) << op->GetErrorText();
        EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
        EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
        // Only the test's reference is left, so neither the worker nor the manager still holds the
        // operation.
        EXPECT_EQ(op->GetRefCount(), 1);
        // Further frames after the end: had the load stayed in some list, the callback would be
        // called again here.
        for (int i = 0; i < 3; ++i)
            GetPreloadManager().UpdatePreloading();
        EXPECT_EQ(waiter.calls, 1);
        EXPECT_EQ(waiter.cleanups, 1);
        EXPECT_TRUE(waiter.hadBundle);
        Object* bundle = PPtr<Object>(op->GetBundleID());
        ASSERT_NE(bundle, nullptr);
        UnloadAssetBundle(static_cast<AssetBundle*>(bundle), true);
        op->Release();
        BackgroundWorkers::Get().Shutdown();
    }
}

TEST_F(BundleLoadingTest, WaitingNeverHangs)
{
    // A load that never entered the queue has nothing to drive.
    AssetBundleLoadFromCacheAsyncOperation* idle =
        NewWithLabel<AssetBundleLoadFromCacheAsyncOperation>(kMemAsyncOperation, "https://cdn.example/x", Hash128());
    WaitForAssetBundleLoad(*idle);
    EXPECT_FALSE(idle->IsDone());
    // The load was never started, so the reference that a run would have dropped is still there
    // and both are released by hand.
    idle->Release();
    idle->Release();

    // Queued after the manager stopped: dropped when the manager goes.
    GetPreloadManager();
    StopPreloadManager();
    BundleRecipe recipe;
    Bytes bytes = BuildBundle(recipe);
    AssetBundleLoadFromMemoryAsyncOperation* late = LoadAssetBundleFromMemoryAsync(bytes.data(), bytes.size());
    // Returns although nothing can take the load from the queue any more. The bundle is still
    // missing and the operation isn't done yet.
    WaitForAssetBundleLoad(*late);
    EXPECT_EQ(late->GetBundleID(), 0);
    DestroyPreloadManager();
    EXPECT_TRUE(late->IsDone());
    // Destroying the manager finished the load and gave up its reference, so only the test's own
    // remains.
    EXPECT_EQ(late->GetRefCount(), 1);
    late->Release();
}

namespace
{
std::string ReadText(const std::string& path)
{
    Bytes b = ReadWholeFile(path);
    return std::string(b.begin(), b.end());
}
} // namespace

// A download writes into the temporary folder the cache hands out, with its
// "__lock" right inside it: another process starting up and cleaning the
// temporary folders leaves it alone, and nothing is left behind once the
// download is in the cache.
// The bundle's tree carries only the flags its strings give themselves: a
// file written by the transfer rules compares equal and takes the fast
// reader.
TEST_F(BundleLoadingTest, TypeTreeFlagsOnlyWhatTheRulesGive)
{
    AssetBundle* bundle = Make<AssetBundle>("flags");
    TypeTree tree;
    // Builds the description straight from the class, without writing or loading a file.
    BuildTypeTree(*bundle, tree, 0);
    int checked = 0;
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        std::string name = it.Name();
        if (name == "first" || name == "m_AssetBundleName" || name == "m_Dependencies")
        {
            ++checked;
            EXPECT_EQ(it.Node().metaFlags & 0x4000u, 0u) << name;
        }
        if (name == "m_IsStreamedSceneAssetBundle")
        {
            EXPECT_NE(it.Node().metaFlags & 0x4000u, 0u);
        }
    }
    // Guards the loop itself: if one of the three names no longer occurred in the tree, its check
    // would be skipped without a word.
    EXPECT_EQ(checked, 3);
}

// The other process of the test below: it cleans the temporary folders of
// the sandbox it is given and exits non-zero when the held lock went.
constexpr const char* kCleanerSandbox = "ZZ_CLEANER_SANDBOX";
// Both variables are set only for the process started by the test further down, and tell it which
// sandbox to clean and which lock file to look for.
constexpr const char* kCleanerLock = "ZZ_CLEANER_LOCK";

TEST_F(BundleLoadingTest, TempFolderCleanerProcess)
{
    const char* sandbox = getenv(kCleanerSandbox);
    const char* lock = getenv(kCleanerLock);
    // In an ordinary run the variables are missing and the test has nothing to do, so it is
    // skipped and doesn't fail.
    if (sandbox == nullptr || lock == nullptr)
        GTEST_SKIP() << "runs only as the cleaner started by DownloadInProgressSurvivesAnotherProcessesClean";
    SetSandboxRoot(sandbox);
    CleanCachingTempFolder();
    // A failed expectation makes the process exit with a non-zero code, and that code is how the
    // starting test learns the outcome.
    EXPECT_TRUE(std::filesystem::exists(lock));
}

TEST_F(BundleLoadingTest, DownloadInProgressSurvivesAnotherProcessesClean)
{
    namespace fs = std::filesystem;
    SetCacheTimeForTests(1700000000);
    const std::string url = "https://cdn.example/locked.bundle";
    Hash128 hash;
    hash.bytes[0] = 9;
    BundleRecipe recipe;
    recipe.lz4 = true;
    Bytes bytes = BuildBundle(recipe);
    AssetBundleLoadFromStreamAsyncOperation* download =
        NewWithLabel<AssetBundleLoadFromStreamAsyncOperation>(kMemAsyncOperation);
    download->SetName(url);
    // Setting a cache name is what sends the converted output to a folder on disk instead of
    // memory.
    download->SetCacheName(Cache::GetBundleFolderName(url, hash));
    // All but the last byte: the conversion (on its own thread) has made its
    // temporary folder and holds the lock, and the download is not done.
    const std::string temp = GetCachePath("Temp", false);
    ASSERT_FALSE(temp.empty());
    // Holding back one byte keeps the download open for as long as the other process needs.
    const size_t fed = bytes.size() - 1;
    ASSERT_TRUE(download->FeedData(bytes.data(), fed));
    std::vector<std::string> children;
    std::string lockPath;
    // The folder is made on the conversion's own thread, so its appearance is polled for up to
    // about five seconds.
    for (int i = 0; i < 500 && lockPath.empty(); ++i)
    {
        // The list is rebuilt in each pass, so at the end it shows the folder's state at the
        // moment the lock file was found.
        children.clear();
        if (fs::is_directory(temp))
            for (const fs::directory_entry& e : fs::directory_iterator(temp))
                children.push_back(e.path().string());
        if (children.size() == 1 && fs::is_regular_file(children[0] + "/__lock"))
            lockPath = children[0] + "/__lock";
        else
            usleep(10000);
    }
    // One folder, with "__lock" right inside it.
    ASSERT_FALSE(lockPath.empty());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(fs::path(children[0]).filename().string().size(), 32u);

    // The cleaner is this binary started afresh: a forked copy of this
    // process would inherit locks that its other threads held at the fork.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.push_back(*e);
    environment.push_back(std::string(kCleanerSandbox) + "=" + scratch.Path());
    environment.push_back(std::string(kCleanerLock) + "=" + lockPath);
    // These pointers lead into the strings above, so that vector must not change any more. The
    // list ends with a null pointer, as execve requires.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Restricts the new process to the one cleaner test.
    std::string filter = "--gtest_filter=BundleLoadingTest.TempFolderCleanerProcess";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0)
    {
        // The timer survives exec. A cleaner that hangs is ended by a signal after a minute and
        // then fails the WIFEXITED check instead of blocking the wait.
        alarm(60);
        execve(self, argv, envp.data());
        // Reached only if execve fails; the code 127 then fails the exit status check.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // And flock(1) from a third process sees the lock held.
    EXPECT_NE(std::system(("flock -n -x '" + lockPath + "' true").c_str()), 0);

    // The missing byte completes the archive, so the conversion can finish and the folder can move
    // into the cache.
    ASSERT_TRUE(download->FeedData(bytes.data() + fed, bytes.size() - fed));
    ASSERT_TRUE(download->FinishData()) << download->GetErrorText();
    download->CompleteNow();
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(download->GetBundleID())));
    download->Release();
    ASSERT_NE(bundle, nullptr);
    // The temporary folder was moved as a whole, so not even its lock file is left behind.
    EXPECT_TRUE(fs::is_empty(temp));
    UnloadAssetBundle(bundle, true);
    SetCacheTimeForTests(0);
}

// Without a temporary folder the download is not cached: it warns and
// converts into memory instead.
TEST_F(BundleLoadingTest, DownloadWithoutATemporaryFolderWarnsAndLoadsFromMemory)
{
    const std::string url = "https://cdn.example/blocked.bundle";
    Hash128 hash;
    hash.bytes[0] = 7;
    BundleRecipe recipe;
    recipe.lz4 = true;
    Bytes bytes = BuildBundle(recipe);
    // Asked for with false, so the path is only computed and the folder isn't created yet.
    const std::string temp = GetCachePath("Temp", false);
    // Creates the cache root, because the blocking file is written right inside it.
    ASSERT_FALSE(GetCachePath("", true).empty());
    const std::string blocker = "a file where the folder belongs";
    // A plain file now has the folder's name, so no folder can be made there or below it.
    ASSERT_TRUE(WriteBytesToFile(blocker.data(), blocker.size(), temp));

    LogCapture log;
    AssetBundleLoadFromStreamAsyncOperation* download =
        NewWithLabel<AssetBundleLoadFromStreamAsyncOperation>(kMemAsyncOperation);
    download->SetName(url);
    download->SetCacheName(Cache::GetBundleFolderName(url, hash));
    ASSERT_TRUE(download->FeedData(bytes.data(), bytes.size()));
    ASSERT_TRUE(download->FinishData()) << download->GetErrorText();
    download->CompleteNow();
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(download->GetBundleID())));
    download->Release();
    EXPECT_EQ(log.Count("Couldn't create temporary cache directory '" + temp + "'!"), 1u);
    ASSERT_NE(bundle, nullptr);
    // The bundle works as usual but isn't marked as cached, and no entry appears under the name it
    // would have had.
    EXPECT_FALSE(bundle->m_Cached);
    EXPECT_NE(bundle->LoadAsset("icon", nullptr), nullptr);
    EXPECT_FALSE(std::filesystem::exists(GetCachingManager().GetCurrentCache().GetFolderPath(
        Cache::GetBundleFolderName(url, hash), false)));
    UnloadAssetBundle(bundle, true);
}

TEST_F(BundleLoadingTest, DownloadsAreStoredInTheCacheAndLoadFromIt)
{
    SetCacheTimeForTests(1700000000);
    // The query is not part of the cache name; only the last path part and the version hash are.
    const std::string url = "https://cdn.example/heroes.bundle?v=3";
    Hash128 hash;
    hash.bytes[0] = 5;
    BundleRecipe recipe;
    recipe.lz4 = true;
    Bytes bytes = BuildBundle(recipe);

    // A download fed in two pieces is converted into the cache.
    AssetBundleLoadFromStreamAsyncOperation* download = NewWithLabel<AssetBundleLoadFromStreamAsyncOperation>(kMemAsyncOperation);
    download->SetName(url);
    download->SetCacheName(Cache::GetBundleFolderName(url, hash));
    // The cut at 100 bytes lies anywhere in the archive, so the decoder has to carry its state
    // from one call to the next.
    ASSERT_TRUE(download->FeedData(bytes.data(), 100));
    ASSERT_TRUE(download->FeedData(bytes.data() + 100, bytes.size() - 100));
    ASSERT_TRUE(download->FinishData()) << download->GetErrorText();
    // Converted, not yet a bundle.
    EXPECT_FLOAT_EQ(download->GetProgress(), 0.9f);
    EXPECT_FALSE(download->IsDone());
    // Integrates on this thread, without the preload queue.
    download->CompleteNow();
    EXPECT_FLOAT_EQ(download->GetProgress(), 1.0f);
    EXPECT_TRUE(download->IsDone());
    EXPECT_EQ(download->GetRefCount(), 1);
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(download->GetBundleID())));
    download->Release();
    ASSERT_NE(bundle, nullptr);
    // Copied because the path is still needed after the bundle has been unloaded, in the checks up
    // to the end of the test.
    std::string folder = bundle->m_DataFolder;
    EXPECT_TRUE(bundle->m_Cached);
    EXPECT_EQ(folder,
              GetCachingManager().GetCurrentCache().GetFolderPath(Cache::GetBundleFolderName(url, hash), false));
    EXPECT_EQ(ReadText(folder + "/__info"), "-1\n1700000000\n1\n__data\n");
    EXPECT_FALSE(FileExists(folder + "/__lock"));
    // In use for as long as the bundle is loaded, so that evicting or cleaning can't take the data
    // away from under it.
    EXPECT_TRUE(GetCachingManager().GetCurrentCache().IsInUse(folder));
    ASSERT_NE(bundle->LoadAsset("icon", nullptr), nullptr);
    UnloadAssetBundle(bundle, true);
    // Handed back to the cache, not deleted.
    EXPECT_TRUE(FileExists(folder + "/__data"));
    EXPECT_FALSE(GetCachingManager().GetCurrentCache().IsInUse(folder));

    // A hit touches the entry; another version misses without an error. The
    // look-up runs on a worker, or here without workers; either way the load
    // ends in the preload manager's queue.
    SetCacheTimeForTests(1700000100);
    const struct
    {
        bool sameVersion;
        bool workers;
    } cases[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const auto& c : cases)
    {
        bool sameVersion = c.sameVersion;
        SCOPED_TRACE(testing::Message() << "same version " << sameVersion << ", workers " << c.workers);
        if (c.workers)
            BackgroundWorkers::Get().Initialize();
        // One changed byte gives another version and with it another folder name, so nothing is
        // found.
        Hash128 other = hash;
        if (!sameVersion)
            other.bytes[1] = 9;
        AssetBundleLoadFromCacheAsyncOperation* load =
            NewWithLabel<AssetBundleLoadFromCacheAsyncOperation>(kMemAsyncOperation, url, other);
        load->StartCacheLoad();
        if (!c.workers)
        {
            // Queued with the preload manager, which holds a reference until
            // the main thread has integrated it.
            EXPECT_EQ(load->GetRefCount(), 2);
            EXPECT_FALSE(load->IsDone());
        }
        WaitForAssetBundleLoad(*load);
        // Joining the workers here makes sure that a worker's own reference is gone before the
        // count is checked.
        BackgroundWorkers::Get().Shutdown();
        EXPECT_TRUE(load->IsDone());
        EXPECT_EQ(load->GetStatus(), int32_t(kPreloadDone));
        EXPECT_EQ(load->GetRefCount(), 1);
        // A miss is not a failure: the code is 0 as for a hit, and only the absent bundle tells
        // them apart.
        EXPECT_EQ(load->GetErrorCode(), 0);
        Object* loaded = PPtr<Object>(load->GetBundleID());
        load->Release();
        EXPECT_EQ(loaded != nullptr, sameVersion);
        if (loaded != nullptr)
        {
            // The info file was rewritten with the new time, which moves the entry back in the
            // order of eviction.
            EXPECT_EQ(ReadText(folder + "/__info"), "-1\n1700000100\n1\n__data\n");
            UnloadAssetBundle(static_cast<AssetBundle*>(loaded), true);
        }
    }

    // A damaged "__info" is a miss that deletes the copy.
    WriteBytesToFile("5\n1\n1\n__data\n", 13, folder + "/__info");
    AssetBundleLoadFromCacheAsyncOperation* load = NewWithLabel<AssetBundleLoadFromCacheAsyncOperation>(kMemAsyncOperation, url, hash);
    load->StartCacheLoad();
    WaitForAssetBundleLoad(*load);
    EXPECT_EQ(load->GetBundleID(), 0);
    load->Release();
    // The whole folder is gone, data included, so the next download can take its place.
    EXPECT_FALSE(IsDirectoryCreated(folder));
    SetCacheTimeForTests(0);
}

namespace
{
// The oldest bundle layout: paths map straight to assets.
struct LegacyEntry
{
    std::string first;
    PPtr<Object> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(first, "first");
        // A string can have any length; the padding brings the reference after it to a multiple of
        // four bytes.
        t.Align();
        t.Transfer(second, "second");
    }
};
// A type of its own rather than a plain vector, so that the traits below can describe it as a
// "map" without affecting other vectors.
struct LegacyMap : std::vector<LegacyEntry>
{
};
} // namespace
template <> struct SerializeTraits<LegacyMap>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef LegacyEntry value_type;
    static const char* GetTypeString() { return "map"; }
    static void Resize(LegacyMap& c, size_t n) { c.resize(n); }
};
namespace
{
class LegacyBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(LegacyBundle)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        // The old layout has no version of its own, which the type tree records as 1.
        t.SetVersion(1);
        NamedObject::Transfer(t);
        // The names have to match those in today's bundle class, because the reader pairs stored
        // fields with its own by name.
        t.Transfer(container, "m_Container");
        t.Transfer(mainAsset, "m_MainAsset");
    }
    LegacyMap container;
    PPtr<Object> mainAsset;
};
IMPLEMENT_OBJECT_SERIALIZE(LegacyBundle)
} // namespace

TEST_F(BundleLoadingTest, OldestLayoutLoadsWithEmptyPreloadRanges)
{
    // The class is needed only to build a type tree. Its number is unused elsewhere; the object
    // itself is stored under 142 further down.
    RegisterObjectClass<LegacyBundle, NamedObject>("LegacyBundle", "", 9999, false);
    // Initialised once more so that the class added after SetUp is known before an object of it is
    // made.
    TypeRegistry::Initialize();
    LegacyBundle* legacy = Make<LegacyBundle>("old");
    TypeTree tree;
    BuildTypeTree(*legacy, tree, 0);
    DestroySingleObject(legacy);
    // Name "old", one entry "assets/icon.png" -> (0, 5), main asset (0, 5).
    dynamic_array<uint8_t> raw(kMemTempAlloc);
    // Writes the lowest byte first.
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            raw.push_back(uint8_t(v >> (8 * i)));
    };
    // Length, characters, then zeros up to a multiple of four. "old" takes 4 + 3 + 1 = 8 bytes,
    // and the path with its 15 characters takes 4 + 15 + 1 = 20.
    auto text = [&](const std::string& s)
    {
        u32(uint32_t(s.size()));
        for (char c : s)
            raw.push_back(uint8_t(c));
        while (raw.size() % 4 != 0)
            raw.push_back(0);
    };
    // Twelve bytes: a 32-bit file index, where 0 means the same file, and a 64-bit local id in two
    // halves, the low one first.
    auto pptr = [&](uint32_t file, uint64_t path)
    {
        u32(file);
        u32(uint32_t(path));
        u32(uint32_t(path >> 32));
    };
    text("old");
    // The number of entries in the map; exactly one pair follows.
    u32(1);
    text("assets/icon.png");
    pptr(0, 5);
    pptr(0, 5);

    SerializedFileWriter w;
    // The bytes go in under the bundle's class id but with the old tree, so the reader has to
    // convert them field by field.
    w.AddRawObject(1, 142, raw, &tree);
    Texture* icon = Make<Texture>("icon");
    w.AddObject(5, *icon);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);
    DestroySingleObject(icon);
    Bytes data(file.begin(), file.end());
    std::string path =
        scratch.Write("old.bundle", BuildFSArchive(StoredBlocks(data, 1u << 20),
                                                   {TestNode{0, data.size(), kNodeHoldsSerializedFile, "CAB-old"}}));

    AssetBundleLoadFromFileAsyncOperation* op = NewWithLabel<AssetBundleLoadFromFileAsyncOperation>(kMemAsyncOperation, path);
    // The old layout has no compatibility number. It reads as 0 and would be refused with the
    // checks on.
    op->DisableCompatibilityChecks();
    op->AddRef();
    op->LoadNow();
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(op->GetBundleID())));
    op->Release();
    op->Release();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    ASSERT_EQ(bundle->m_Container.size(), 1u);
    // The old pair had no preload range, so the converted entry has an empty one and the asset is
    // loaded on its own.
    EXPECT_EQ(bundle->m_Container[0].second.preloadSize, 0);
    Object* found = bundle->LoadAsset("icon", nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetName(), "icon");
    // The main asset was stored as a bare reference as well and has to lead to the same object.
    EXPECT_EQ(bundle->GetMainAsset(), found);
}

TEST_F(BundleLoadingTest, DestroyedBundleLeavesTheRegistry)
{
    AssetBundle* bundle = Make<AssetBundle>("loose");
    bundle->m_AssetBundleName.Assign("loose", kMemString);
    // Registered by hand, since no load does it here.
    GetAssetBundleManager().RegisterBundle(bundle);
    ASSERT_EQ(GetAssetBundleManager().FindBundleByName("loose"), bundle);
    DestroySingleObject(bundle);
    // Destroying the object without unloading it must clear its entry too, or the registry would
    // return a dangling pointer.
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("loose"), nullptr);
}

// ---- bundles that stream in through a download ----

namespace
{
// Stands in for the shell's connection backend: serves one body in small
// chunks from its own thread, as a slow network would.
struct ChunkedConnection
{
    // Where the received data goes. It has to outlive the thread, which is why destroying the
    // connection joins the thread first.
    TransportiPhone* transport;
    Bytes body;
    std::thread thread;
    // Set by the serving thread as its last step and polled from outside, hence atomic.
    std::atomic<bool> done{false};
};
// Set by a test before it starts a download. The connection takes a copy, so the next body can be
// prepared without disturbing a running one.
Bytes g_ServedBody;
// The download being served; once half the body went out, the server waits
// for the archive header to be read, so the rest can be sized by it.
std::atomic<WWW*> g_Serving{nullptr};

void* ChunkedCreate(TransportiPhone* transport, const char*, const HttpHeaderList*, const char*)
{
    ChunkedConnection* c = new ChunkedConnection();
    c->transport = transport;
    c->body = g_ServedBody;
    return c;
}
void ChunkedStart(void* connection, const void*, size_t, bool)
{
    ChunkedConnection* c = static_cast<ChunkedConnection*>(connection);
    c->thread = std::thread([c] {
        // No length announced: the buffer learns it from the archive header.
        c->transport->OnResponse(200, 0, "Status: HTTP/1.1 200 no error\n");
        const size_t half = c->body.size() / 2;
        // Pieces of 97 bytes fit no block or header size, so the cuts fall in the middle of
        // structures.
        for (size_t at = 0; at < c->body.size(); at += 97)
        {
            const size_t n = std::min<size_t>(97, c->body.size() - at);
            c->transport->OnData(c->body.data() + at, n, 0);
            // True for just one piece, the one that crosses the middle. With 1000 bytes that is
            // the piece from 485 to 582.
            if (at < half && at + n >= half)
                for (int i = 0; i < 2000; i++)
                {
                    // May still be null at first: the thread starts with the download, while the
                    // test stores the pointer only after the creating call has returned.
                    WWW* www = g_Serving.load();
                    if (www != nullptr && WWW::GetStreamSizeHint(www) != 0)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
        }
        c->transport->OnFinished();
        // Set after OnFinished, so whoever sees it can rely on having all data and the end of the
        // transfer.
        c->done.store(true);
    });
}
bool ChunkedIsDone(void* connection)
{
    return static_cast<ChunkedConnection*>(connection)->done.load();
}
void ChunkedWait(void* connection)
{
    ChunkedConnection* c = static_cast<ChunkedConnection*>(connection);
    // A stalled connection never started a thread, and joining one that doesn't exist would be an
    // error.
    if (c->thread.joinable())
        c->thread.join();
}
void ChunkedAbort(void*) {}
void ChunkedDestroy(void* connection)
{
    // The thread still uses the connection, so it has to end before the memory is freed.
    ChunkedWait(connection);
    delete static_cast<ChunkedConnection*>(connection);
}
const WWWConnectionFunctions kChunked = {&ChunkedCreate, &ChunkedStart, &ChunkedIsDone,
                                         &ChunkedWait,   &ChunkedAbort, &ChunkedDestroy};
} // namespace

TEST_F(BundleLoadingTest, DownloadedBundleDecodesWhileArrivingAndIntegratesNextFrame)
{
    InstallWWWConnectionFunctions(kChunked);
    BundleRecipe recipe;
    recipe.lz4 = true;
    g_ServedBody = BuildBundle(recipe);
    // At 97 bytes a piece, more than 900 bytes mean at least ten pieces, so decoding really
    // happens while data arrives.
    ASSERT_GT(g_ServedBody.size(), 900u) << "several chunks";

    WWW* www = CreateWWW("https://cdn.example/heroes.bundle", nullptr, 0, HeaderMap(), false, Hash128(), 0);
    // From here on the server can see the size hint and goes on with the second half.
    g_Serving.store(www);
    www->BlockUntilDone();
    // Cleared before the download is released, so the server can't be left with a dangling
    // pointer.
    g_Serving.store(nullptr);
    ASSERT_NE(www->GetAssetBundleStream(), nullptr) << "recognised as a bundle from its first bytes";
    EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetExpectedLength(), g_ServedBody.size())
        << "the length came from the archive header";
    EXPECT_EQ(www->GetSize(), g_ServedBody.size());
    // The last bytes arrived; the frame's hook integrates.
    WWWBundleStreamIntegrateAll();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(WWWBundleStreamListedCount(), 0);
    const int32_t id = WWWGetAssetBundleInstanceID(www);
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(id)));
    ASSERT_NE(bundle, nullptr);
    EXPECT_NE(bundle->LoadAsset("icon", nullptr), nullptr);
    EXPECT_EQ(www->GetError(), nullptr);
    // The bundle has been handed out by now and stays loaded when the download goes.
    WWW::Release(www);
    UnloadAssetBundle(bundle, true);

    // A stream that fails (the download ends half-way) leaves the list at
    // once and reports its error with the URL.
    g_ServedBody = BuildBundle(recipe);
    g_ServedBody.resize(g_ServedBody.size() / 2);
    LogCapture log;
    // The served pointer stays null this time, so the server's wait in the middle runs out after
    // about two seconds and then goes on.
    WWW* broken = CreateWWW("https://cdn.example/broken.bundle", nullptr, 0, HeaderMap(), false, Hash128(), 0);
    broken->BlockUntilDone();
    ASSERT_NE(broken->GetAssetBundleStream(), nullptr);
    EXPECT_EQ(WWWBundleStreamListedCount(), 0);
    EXPECT_TRUE(broken->IsDone());
    ASSERT_NE(broken->GetError(), nullptr);
    EXPECT_NE(std::string(broken->GetError()).find(" URL: https://cdn.example/broken.bundle"), std::string::npos)
        << broken->GetError();
    WWW::Release(broken);
    // Puts back an empty table so that later tests don't get the fake connections.
    InstallWWWConnectionFunctions(WWWConnectionFunctions());
}

namespace
{
// Serves the whole body at once from its own thread; a stalled connection
// never answers.
void WholeStart(void* connection, const void*, size_t, bool)
{
    ChunkedConnection* c = static_cast<ChunkedConnection*>(connection);
    c->thread = std::thread([c] {
        // This time the length is announced, so the download knows it without reading the archive
        // header.
        c->transport->OnResponse(200, c->body.size(), "Status: HTTP/1.1 200 no error\n");
        c->transport->OnData(c->body.data(), c->body.size(), 0);
        c->transport->OnFinished();
        c->done.store(true);
    });
}
// Starts no thread and reports nothing, so the done flag stays false for good.
void StalledStart(void*, const void*, size_t, bool) {}
const WWWConnectionFunctions kWhole = {&ChunkedCreate, &WholeStart,   &ChunkedIsDone,
                                       &ChunkedWait,   &ChunkedAbort, &ChunkedDestroy};
const WWWConnectionFunctions kStalled = {&ChunkedCreate, &StalledStart, &ChunkedIsDone,
                                         &ChunkedWait,   &ChunkedAbort, &ChunkedDestroy};
} // namespace

// The bundle behind the managed assetBundle property: none while the
// download runs or when its body is no bundle; the streamed bundle once
// (and again) when done; a cached download's from its cache load.
TEST_F(BundleLoadingTest, DownloadedBundleIsAnsweredOnlyOnceTheDownloadIsDone)
{
    BundleRecipe recipe;
    recipe.lz4 = true;
    g_ServedBody = BuildBundle(recipe);

    InstallWWWConnectionFunctions(kStalled);
    WWW* stalled = CreateWWW("https://cdn.example/stalled.bundle", nullptr, 0, HeaderMap(), false, Hash128(), 0);
    // Nothing arrives on this connection, so the checks below can't be overtaken by a finished
    // download.
    EXPECT_FALSE(stalled->IsDone());
    EXPECT_EQ(GetDownloadedBundle(stalled), nullptr);
    EXPECT_EQ(GetDownloadedBundleInstanceID(stalled), 0);
    WWW::Release(stalled);
    EXPECT_EQ(GetDownloadedBundle(nullptr), nullptr);

    InstallWWWConnectionFunctions(kWhole);
    WWW* www = CreateWWW("https://cdn.example/heroes.bundle", nullptr, 0, HeaderMap(), false, Hash128(), 0);
    www->BlockUntilDone();
    ASSERT_TRUE(www->IsDone());
    AssetBundle* bundle = GetDownloadedBundle(www);
    ASSERT_NE(bundle, nullptr);
    // Asking again must not integrate a second time: the stream is used up and the archive is
    // already mounted.
    EXPECT_EQ(GetDownloadedBundle(www), bundle) << "integrated once, answered again";
    EXPECT_EQ(GetDownloadedBundleInstanceID(www), bundle->GetInstanceID());
    EXPECT_NE(bundle->LoadAsset("icon", nullptr), nullptr);
    WWW::Release(www);
    UnloadAssetBundle(bundle, true);

    const char text[] = "plain text, not an archive";
    // One less than the array's size, which leaves out the closing zero.
    g_ServedBody.assign(text, text + sizeof text - 1);
    WWW* plain = CreateWWW("https://cdn.example/readme.txt", nullptr, 0, HeaderMap(), false, Hash128(), 0);
    plain->BlockUntilDone();
    ASSERT_TRUE(plain->IsDone());
    EXPECT_EQ(plain->GetAssetBundleStream(), nullptr);
    EXPECT_EQ(GetDownloadedBundle(plain), nullptr);
    WWW::Release(plain);
    InstallWWWConnectionFunctions(WWWConnectionFunctions());

    // A cached download whose bundle is in the cache: nothing until the
    // preload manager integrated its cache load, then the cached bundle.
    const std::string url = "https://cdn.example/cached.bundle";
    Hash128 hash;
    hash.bytes[0] = 3;
    Bytes bytes = BuildBundle(recipe);
    // Fills the cache the way a real download would, so the cached request below finds a complete
    // entry.
    AssetBundleLoadFromStreamAsyncOperation* store =
        NewWithLabel<AssetBundleLoadFromStreamAsyncOperation>(kMemAsyncOperation);
    store->SetName(url);
    store->SetCacheName(Cache::GetBundleFolderName(url, hash));
    ASSERT_TRUE(store->FeedData(bytes.data(), bytes.size()));
    ASSERT_TRUE(store->FinishData()) << store->GetErrorText();
    store->CompleteNow();
    Object* stored = PPtr<Object>(store->GetBundleID());
    store->Release();
    ASSERT_NE(stored, nullptr);
    // The loaded copy has to go, because the same files can't be mounted twice. The entry on disk
    // stays.
    UnloadAssetBundle(static_cast<AssetBundle*>(stored), true);

    WWW* cached = CreateWWWCached(url.c_str(), hash, 0);
    EXPECT_FALSE(cached->IsDone());
    EXPECT_EQ(GetDownloadedBundle(cached), nullptr);
    // The preload manager's thread performs it, the main thread integrates.
    for (int i = 0; i < 5000 && !cached->IsDone(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(cached->IsDone());
    AssetBundle* fromCache = GetDownloadedBundle(cached);
    ASSERT_NE(fromCache, nullptr);
    EXPECT_TRUE(fromCache->m_Cached);
    EXPECT_EQ(static_cast<WWWCached*>(cached)->GetDownload(), nullptr) << "a hit downloads nothing";
    // Taken by the caller: releasing the download keeps it loaded.
    WWW::Release(cached);
    // Looked up by id and compared, so the check would also notice a bundle that had been
    // destroyed.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(fromCache->GetInstanceID())), fromCache);
    UnloadAssetBundle(fromCache, true);
}

TEST_F(BundleLoadingTest, ABundleWithoutTypeTreesNeedsTheClassHashesOfThisPlayer)
{
    // The writer stores a non-zero hash per class; without build settings
    // the player knows every class by the zero hash.
    BundleRecipe recipe;
    // No type trees, so the class hashes are all the loader can go by.
    recipe.typeTrees = false;
    std::string path = WriteBundle("bare.bundle", recipe);
    {
        LogCapture log;
        EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
        EXPECT_EQ(log.Count("The AssetBundle '" + path +
                            "' could not be loaded because it contains run-time classes of incompatible version. "
                            "Rebuild the AssetBundle to fix this error."),
                  1u);
    }
    // The refusal unloaded the bundle's files: without the checks the same
    // archive loads, its assets read through the classes as they are.
    AssetBundleLoadFromFileAsyncOperation* op =
        NewWithLabel<AssetBundleLoadFromFileAsyncOperation>(kMemAsyncOperation, path);
    // Skips the comparison of hashes. The data can still be read because the same classes wrote
    // it.
    op->DisableCompatibilityChecks();
    op->AddRef();
    op->LoadNow();
    EXPECT_EQ(op->GetErrorCode(), 0);
    AssetBundle* bundle = static_cast<AssetBundle*>(static_cast<Object*>(PPtr<Object>(op->GetBundleID())));
    ASSERT_NE(bundle, nullptr);
    // Loading an asset shows more than the error code does: the data behind the bundle is readable
    // too.
    Object* icon = bundle->LoadAsset("icon", nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->GetName(), "icon");
    op->Release();
    op->Release();
}

namespace
{
// Stands in for the script component class: what the check looks at is
// the class name and its persistent id.
class ScriptStandIn : public NamedObject
{
    DECLARE_OBJECT_CLASS(ScriptStandIn)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    // Adds no fields, since only the type entry in the file matters to the test.
    template <class TF> void Transfer(TF& t) { NamedObject::Transfer(t); }
};
IMPLEMENT_OBJECT_SERIALIZE(ScriptStandIn)

class ScriptBundleLoadingTest : public BundleLoadingTest
{
protected:
    void RegisterExtraClasses() override
    {
        // The name and the number 114 are what make the loader treat this class as a script.
        RegisterObjectClass<ScriptStandIn, NamedObject>("MonoBehaviour", "", 114, false);
    }
};
} // namespace

TEST_F(ScriptBundleLoadingTest, AScriptTypeWithoutItsScriptHashIsRefusedWithTheScriptText)
{
    ScriptStandIn* script = Make<ScriptStandIn>("hero");
    AssetBundle* bundle = Make<AssetBundle>("scripts");
    AssetBundleContainerEntry e;
    e.first = "assets/hero.asset";
    e.second.asset = PPtr<Object>(script);
    bundle->m_Container.push_back(e);
    // A valid value, so the general compatibility check passes and the one on script types is
    // reached.
    bundle->m_RuntimeCompatibility = 1;
    Assign(bundle->m_AssetBundleName, "scripts");
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    // The order matters for the message: the bundle's own type has no tree either, but the script
    // text is the expected one.
    w.AddObject(2, *script); // its type before the bundle's
    w.AddObject(1, *bundle);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);
    DestroySingleObject(script);
    DestroySingleObject(bundle);
    Bytes data(file.begin(), file.end());
    std::string path = scratch.Write(
        "scripts.bundle", BuildFSArchive(StoredBlocks(data, 1u << 20),
                                         {TestNode{0, data.size(), kNodeHoldsSerializedFile, "CAB-5c71975"}}));
    LogCapture log;
    EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
    EXPECT_EQ(log.Count("The AssetBundle '" + path +
                        "' could not be loaded because it references scripts that are not compatible with the "
                        "currently loaded ones. Rebuild the AssetBundle to fix this error."),
              1u);
}

// A file that is missing or damaged ends the synchronous load at once with no
// bundle and exactly one error naming it (a layer below may add its own
// message about what it could not read); the same path loads once it is a
// bundle again: the failure left nothing registered or mounted.
TEST_F(BundleLoadingTest, MissingOrDamagedFilesEndWithNullAndOneError)
{
    Bytes good = BuildBundle(BundleRecipe());
    // Starts out like a good archive and then ends early, so the error shows up only when the data
    // is read or laid out.
    Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    Bytes badHeader = good;
    // One wrong byte at the very start, so the file isn't taken for an archive of this kind.
    badHeader[0] = 'X';
    Bytes noBlocks = good;
    // The first 64 bytes stay as they are and the rest is overwritten. The file keeps its length
    // and its opening bytes, but the content makes no sense.
    std::fill(noBlocks.begin() + 64, noBlocks.end(), uint8_t(0xEE));
    struct Case
    {
        const char* name;
        const Bytes* bytes; // null: no file at all
    };
    const Bytes empty;
    const Case cases[] = {
        {"missing", nullptr},      {"empty", &empty},           {"bad-signature", &badHeader},
        {"truncated", &truncated}, {"damaged-body", &noBlocks},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = c.bytes ? scratch.Write(std::string(c.name) + ".bundle", *c.bytes)
                                         : scratch.File(std::string(c.name) + ".bundle");
        LogCapture log;
        EXPECT_EQ(LoadAssetBundleFromFile(path), nullptr);
        size_t naming = 0;
        // Counts only errors that contain the path; messages of lower layers about their own
        // trouble are let through.
        for (const LogCapture::Entry& e : log.Entries())
            naming += e.logType == kLogTypeError && e.message.find(path) != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, 1u);
        if (c.bytes == nullptr)
        {
            EXPECT_EQ(log.Count("Unable to open archive file: " + path), 1u);
        }
        // The failure left nothing behind: a real bundle at the same path loads.
        scratch.Write(std::string(c.name) + ".bundle", good);
        // Any mount, registration or cached state left by the failed load would make this one
        // fail.
        AssetBundle* bundle = LoadAssetBundleFromFile(path);
        ASSERT_NE(bundle, nullptr);
        UnloadAssetBundle(bundle, true);
    }
}
