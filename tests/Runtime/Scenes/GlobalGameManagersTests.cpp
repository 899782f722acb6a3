// A "globalgamemanagers" file from the fixture writer loads the engine's
// managers into their slots through the persistent manager; a missing object
// or one of the wrong class fails with the slot's internal index; the asset
// file's PreloadData names what loads first; data stored under an older
// field name reads through the converting reader.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/ResourceManagerPersistence.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Objects/Managers/RecordingTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/datawriter/SerializedFileWriter.h"

// Names of the asset objects in the order their data was read.
static std::vector<std::string> g_Reads;

// The engine's script class, which the resource manager loads first; outside
// the unnamed namespace, as the engine names it.
class MonoScript : public NamedObject
{
    DECLARE_OBJECT_CLASS(MonoScript)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        // The base part reads the name, so it has to run before the name is logged.
        NamedObject::Transfer(t);
        // The same function also serves writing, which must not be logged.
        if (t.IsReading())
            g_Reads.push_back(GetName());
    }
};
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

namespace
{

// A small named asset that logs its reads as MonoScript does. The unnamed namespace keeps it apart
// from any other class called Texture in the program.
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF> void Transfer(TF& t)
    {
        NamedObject::Transfer(t);
        if (t.IsReading())
            g_Reads.push_back(GetName());
    }
    void AfterLoad(int) override { ++awakes; }
    // Counts the AfterLoad calls, so a test can show that a load woke the object exactly once.
    int awakes = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(Texture)

class GlobalGameManagersTest : public testing::Test
{
protected:
    // Order matters here: the classes are registered before the type registry is initialized, and
    // the manager slots and the persistent manager follow once the types exist. The load hooks go
    // in last, when there is a persistent manager to load through.
    void SetUp() override
    {
        CreateFileSystem();
        InitializeObjectSystem();
        RegisterCoreClasses();
        PreloadData::RegisterClass();
        RegisterObjectClass<Texture, NamedObject>("Texture", "", 27, false);
        RegisterObjectClass<MonoScript, NamedObject>("MonoScript", "", 115, false);
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        ClearManagerContext();
        FillManagerContext();
        CreatePersistentManager();
        InstallGlobalManagerLoadHooks();
        // The folder is held in an optional so that it is created here and removed at the end of
        // TearDown, after the persistent manager that read files from it is gone.
        m_Scratch.emplace("zz_ggm");
        dir = m_Scratch->Path();
    }
    void TearDown() override
    {
        // Objects go first, while their classes and the persistent manager still exist.
        DestroyAllTestObjects();
        ClearManagerContext();
        // Takes out the hooks that the resource path test installs, so they do not outlive the
        // persistent manager.
        SetResourceManagerHooks(nullptr);
        DestroyPersistentManager();
        TypeRegistry::CallCleanupClass();
        CleanupObjectSystem();
        m_Scratch.reset();
    }
    // Build settings as a build stores them (the constructor's version
    // would not load).
    static BuildSettings* MakeBuildSettings()
    {
        // Fills the object by reading a hand-made field tree, the same way stored data would reach
        // it. The scene list gives "Arena" index 1, which the load test looks up. The caller
        // destroys the object.
        BuildSettings* build = NewTestObject<BuildSettings>();
        FieldNode root =
            FieldNode::Struct("Base", "BuildSettings",
                              {FieldNode::StringVector("scenes", {"Assets/Main.zazav", "Assets/Arena.zazav"}),
                               FieldNode::String("m_Version", "5.5.1p4")});
        root.version = 2;
        RecordingTransfer read(RecordingTransfer::kRead);
        read.SetStored(root);
        read.TransferRoot(*build, "BuildSettings");
        return build;
    }
    // The seven managers stored under local id slot + 1 (build settings left
    // out or put in the player settings' place on request); written, then
    // destroyed.
    std::string WriteManagers(const char* file, bool withBuild, bool swapClasses,
                              const SerializedFileWriterOptions& options = SerializedFileWriterOptions())
    {
        SerializedFileWriter w(options);
        // Several managers get a recognizable value here, such as the width 777 or the tag id
        // 20000. The load test looks for these values to prove that the data came from the file
        // and not from a constructor.
        PlayerSettings* player = NewTestObject<PlayerSettings>();
        player->companyName = "Zazav Games";
        player->defaultScreenWidthWeb = 777;
        InputManager* input = NewTestObject<InputManager>();
        input->GetAxes().resize(2);
        input->GetAxes()[1].SetName("Thrust");
        TagManager* tags = NewTestObject<TagManager>();
        tags->RegisterTag(20000, "Enemy");
        TimeManager* time = NewTestObject<TimeManager>();
        time->SetFixedDeltaTime(0.0125f);
        BuildSettings* build = MakeBuildSettings();
        ResourceManager* resources = NewTestObject<ResourceManager>();
        RuntimeInitializeOnLoadManager* init = NewTestObject<RuntimeInitializeOnLoadManager>();
        init->m_AssemblyNames = {"Game.dll"};
        // With swapClasses the build settings are stored under the player settings' id, so the
        // loader finds an object of the wrong class there. The cast gives both branches the common
        // type Object.
        w.AddObject(kManagerPlayerSettings + 1, swapClasses ? static_cast<Object&>(*build) : *player);
        w.AddObject(kManagerInputManager + 1, *input);
        w.AddObject(kManagerTagManager + 1, *tags);
        w.AddObject(kManagerTimeManager + 1, *time);
        if (withBuild)
            w.AddObject(kManagerBuildSettings + 1, *build);
        w.AddObject(kManagerResourceManager + 1, *resources);
        w.AddObject(kManagerRuntimeInitializeOnLoadManager + 1, *init);
        std::string path = dir + "/" + file;
        EXPECT_TRUE(w.WriteToFile(path));
        // The originals are destroyed so that a later load has to create the managers from the
        // file.
        for (Object* o : std::initializer_list<Object*>{player, input, tags, time, build, resources, init})
            DestroySingleObject(o);
        return path;
    }
    std::optional<ScratchFolder> m_Scratch;
    std::string dir;
};
} // namespace

TEST_F(GlobalGameManagersTest, ManagersLoadIntoTheirSlots)
{
    std::string path = WriteManagers("globalgamemanagers", true, false);
    // An empty string means success; a failure returns its message as text.
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(path.c_str()).c_str()), "");
    PlayerSettings* player = static_cast<PlayerSettings*>(GetManagerFromSlot(kManagerPlayerSettings));
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->companyName.c_str(), "Zazav Games");
    EXPECT_EQ(player->defaultScreenWidthWeb, 777);
    // The manager is tied to its file now, unlike one made in memory.
    EXPECT_TRUE(player->IsPersistent());
    InputManager* input = static_cast<InputManager*>(GetManagerFromSlot(kManagerInputManager));
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetAxes().size(), 2u);
    EXPECT_EQ(input->GetAxes()[1].GetName(), "Thrust");
    BuildSettings* build = static_cast<BuildSettings*>(GetManagerFromSlot(kManagerBuildSettings));
    ASSERT_NE(build, nullptr);
    // The scene is found by its bare name, without folder, extension or case: "arena" matches
    // "Assets/Arena.zazav". Its level file name is then built from the index, giving "level1".
    EXPECT_EQ(build->GetSceneIndex("arena"), 1);
    EXPECT_STREQ(build->GetLevelFileName(1).c_str(), "level1");
    RuntimeInitializeOnLoadManager* init =
        static_cast<RuntimeInitializeOnLoadManager*>(GetManagerFromSlot(kManagerRuntimeInitializeOnLoadManager));
    ASSERT_NE(init, nullptr);
    ASSERT_EQ(init->m_AssemblyNames.size(), 1u);
    // Graphics-side managers wait for the second load.
    EXPECT_EQ(GetManagerIfExists(kManagerTagManager), nullptr);
    EXPECT_EQ(GetManagerIfExists(kManagerTimeManager), nullptr);

    // With graphics: the tag manager, then the asset file's preload list.
    SerializedFileWriter assets;
    PreloadData* preload = NewTestObject<PreloadData>();
    Texture* texture = NewTestObject<Texture>();
    texture->SetName("first");
    // The preload list refers to the texture, and both objects go into the same file, so the
    // reference can be resolved again when the file is loaded.
    preload->m_Assets.push_back(PPtr<Object>(texture));
    preload->m_Dependencies.resize(1);
    // The length 6 counts the letters of "bundle" without the terminating zero.
    SerializeTraits<ConstantString>::Assign(preload->m_Dependencies[0], "bundle", 6);
    assets.AddObject(1, *preload);
    assets.AddObject(2, *texture);
    std::string assetPath = dir + "/globalgamemanagers.assets";
    ASSERT_TRUE(assets.WriteToFile(assetPath));
    // With both objects gone from memory, the checks below can only see what was loaded from the
    // asset file.
    DestroySingleObject(preload);
    DestroySingleObject(texture);

    // One bit per slot selects the managers for this load. The first load has already filled the
    // player, input and build settings slots, so they are not asked for again.
    const uint32_t graphicsSlots =
        (1u << kManagerTagManager) | (1u << kManagerTimeManager) | (1u << kManagerResourceManager);
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(path.c_str(), assetPath.c_str(), graphicsSlots).c_str()), "");
    TagManager* tags = static_cast<TagManager*>(GetManagerFromSlot(kManagerTagManager));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->TagNameToID("Enemy"), 20000);
    TimeManager* time = static_cast<TimeManager*>(GetManagerFromSlot(kManagerTimeManager));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.0125f);
    EXPECT_NE(GetManagerFromSlot(kManagerResourceManager), nullptr);
    // The preload object is addressed by file path and local id 1. Converting the PPtr to a
    // pointer yields the object itself.
    PreloadData* loaded = static_cast<PreloadData*>(
        PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(assetPath, 1)).operator Object*());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_Assets.size(), 1u);
    ASSERT_EQ(loaded->m_Dependencies.size(), 1u);
    EXPECT_STREQ(loaded->m_Dependencies[0].c_str(), "bundle");
    Texture* first = static_cast<Texture*>(loaded->m_Assets[0].operator Object*());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "first");
    // The texture is reached both by the preload and by the pointer above, yet it may be woken
    // only once.
    EXPECT_EQ(first->awakes, 1);
}

TEST_F(GlobalGameManagersTest, MissingOrWrongManagerNamesTheInternalIndex)
{
    std::string missing = WriteManagers("missing", false, false);
    // The message carries the slot number, not the local id in the file, which is one higher: slot
    // 10 is stored under id 11.
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(missing.c_str()).c_str()),
              "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built "
              "with mismatching\r\neditor and platform support versions.");
    // After a failed load the slot must be empty, so nobody picks up a manager that was not read.
    EXPECT_EQ(GetManagerIfExists(kManagerBuildSettings), nullptr);

    std::string wrong = WriteManagers("wrong", true, true);
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(wrong.c_str()).c_str()),
              "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built "
              "with mismatching\r\neditor and platform support versions.");
    // An object of the wrong class must not end up in the slot, where callers cast without
    // checking.
    EXPECT_EQ(GetManagerIfExists(kManagerPlayerSettings), nullptr);

    std::string assetPath = dir + "/none.assets";
    // The mask 0 asks for no managers, so the build settings absent from that file do not matter.
    // The asset file was never written, which leaves the preload data as the one thing to fail on.
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(missing.c_str(), assetPath.c_str(), 0).c_str()),
              "PreloadData is missing. It should always be there.");
}

// A file of an older build: big-endian, with the player settings' bundle
// identifier under its old name; the stored tree differs from the class's,
// so the converting reader maps the old name to the field.
TEST_F(GlobalGameManagersTest, OldFieldNameReadsThroughTheConvertingReader)
{
    SerializedFileWriterOptions options;
    options.bigEndian = true;
    PlayerSettings* player = NewTestObject<PlayerSettings>();
    player->bundleIdentifier = "com.zazav.old";
    player->productName = "Arena";
    dynamic_array<uint8_t> data(kMemTempAlloc);
    // The bytes are taken in the machine's own order first; they are swapped further down, once
    // there is a tree that describes them.
    WriteObjectToBuffer(*player, data, kReadWriteFromSerializedFile);
    TypeTree tree;
    BuildTypeTree(*player, tree, 0);
    TypeTreeIterator field = FindByPath(tree.Root(), "bundleIdentifier");
    ASSERT_FALSE(field.IsNull());
    // Only the tree carries field names, so renaming the node makes the data look old without
    // touching a byte of it.
    tree.SetName(field, "iPhoneBundleIdentifier");
    // Swapping needs the type of each field to know how wide it is, which the tree provides. The
    // raw bytes then match the big-endian file they are written into.
    ASSERT_TRUE(SwapObjectDataByTree(tree, data.data(), data.size()));
    DestroySingleObject(player);

    std::string path = dir + "/old";
    SerializedFileWriter w(options);
    // Raw bytes have no object to ask for its class, so the class id and the renamed tree are
    // handed over explicitly.
    w.AddRawObject(kManagerPlayerSettings + 1, 129, data, &tree);
    // The other managers of the first load are stored as well, so that the load does not stop at a
    // missing one before the old field can be checked.
    InputManager* input = NewTestObject<InputManager>();
    BuildSettings* build = MakeBuildSettings();
    RuntimeInitializeOnLoadManager* init = NewTestObject<RuntimeInitializeOnLoadManager>();
    w.AddObject(kManagerInputManager + 1, *input);
    w.AddObject(kManagerBuildSettings + 1, *build);
    w.AddObject(kManagerRuntimeInitializeOnLoadManager + 1, *init);
    ASSERT_TRUE(w.WriteToFile(path));
    DestroySingleObject(input);
    DestroySingleObject(build);
    DestroySingleObject(init);

    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(path.c_str()).c_str()), "");
    PlayerSettings* loaded = static_cast<PlayerSettings*>(GetManagerFromSlot(kManagerPlayerSettings));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->bundleIdentifier.c_str(), "com.zazav.old");
    // A field whose name did not change must come through the same conversion intact.
    EXPECT_STREQ(loaded->productName.c_str(), "Arena");
    EXPECT_NE(GetManagerFromSlot(kManagerBuildSettings), nullptr);
}

// A resource path finds its object in the loaded resource manager; its
// dependencies load before it, scripts first: the stored class of an object
// not yet in memory comes from the persistent manager.
TEST_F(GlobalGameManagersTest, ResourcePathLoadsThroughThePersistentManager)
{
    // The resource manager reaches stored objects through these hooks. TearDown removes them.
    InstallResourceManagerPersistenceHooks();
    SerializedFileWriter w;
    ResourceManager* resources = NewTestObject<ResourceManager>();
    Texture* logo = NewTestObject<Texture>();
    logo->SetName("logo");
    Texture* detail = NewTestObject<Texture>();
    detail->SetName("detail");
    MonoScript* script = NewTestObject<MonoScript>();
    script->SetName("script");
    resources->AddResource("textures/logo", logo->GetInstanceID());
    // The script is listed second on purpose: loading it first cannot then be explained by the
    // list order.
    const int32_t deps[] = {detail->GetInstanceID(), script->GetInstanceID()};
    resources->AddDependencies(logo->GetInstanceID(), deps, 2);
    w.AddObject(kManagerResourceManager + 1, *resources);
    w.AddObject(100, *logo);
    w.AddObject(101, *detail);
    w.AddObject(102, *script);
    std::string path = dir + "/globalgamemanagers";
    ASSERT_TRUE(w.WriteToFile(path));
    // None of the four may stay in memory, or the lookups below would find the live objects
    // instead of reading the file.
    for (Object* o : std::initializer_list<Object*>{resources, logo, detail, script})
        DestroySingleObject(o);
    SerializedFileWriter assets;
    // An empty preload object is enough, but it has to be there: the load fails without one.
    PreloadData* preload = NewTestObject<PreloadData>();
    assets.AddObject(1, *preload);
    std::string assetPath = dir + "/globalgamemanagers.assets";
    ASSERT_TRUE(assets.WriteToFile(assetPath));
    DestroySingleObject(preload);

    EXPECT_EQ(
        std::string(
            LoadGlobalManagersWithGraphics(path.c_str(), assetPath.c_str(), 1u << kManagerResourceManager).c_str()),
        "");
    ResourceManager* loaded = GetResourceManagerIfExists();
    ASSERT_NE(loaded, nullptr);
    // The lookup ignores case, as the resource was added under "textures/logo". The result is a
    // pair of iterators, and an equal pair means that nothing was found.
    ResourceManager::Range range = loaded->GetPathRange("Textures/Logo");
    ASSERT_NE(range.first, range.second);
    int32_t id = range.first->second.GetInstanceID();
    // The stored reference has been mapped to the id that the persistent manager gives to local id
    // 100 of this file.
    EXPECT_EQ(id, GetPersistentManager()->InstanceIDForPathAndLocalID(path, 100));
    EXPECT_EQ(GetPersistentManager()->SerializedTypeOfObject(id), TypeOf<Texture>());

    // Drops whatever earlier steps logged, so that the list holds the reads of the preload alone.
    g_Reads.clear();
    loaded->PreloadDependencies(id);
    // Only the dependencies are read, script first. The logo is absent from the list because it is
    // loaded by the pointer access that follows.
    EXPECT_EQ(g_Reads, (std::vector<std::string>{"script", "detail"}));
    Texture* object = static_cast<Texture*>(range.first->second.operator Object*());
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "logo");
    // An unknown path gives an empty range, so both iterators are equal.
    EXPECT_EQ(GetResourceManager().GetPathRange("textures/none").first,
              GetResourceManager().GetPathRange("textures/none").second);
}

// Writes the fuzz target's seed files when ZZ_WRITE_FUZZ_SEEDS names a folder.
TEST_F(GlobalGameManagersTest, FuzzSeeds)
{
    const char* out = std::getenv("ZZ_WRITE_FUZZ_SEEDS");
    // Without the variable the test is skipped, so a normal run writes no files.
    if (out == nullptr)
        GTEST_SKIP();
    int n = 0;
    // Four versions, two byte orders, and with or without type trees make 4 x 2 x 2 = 16 files,
    // which the count at the end confirms.
    for (uint32_t version : {9u, 14u, 15u, 17u})
        for (bool big : {false, true})
            for (bool trees : {false, true})
            {
                SerializedFileWriterOptions o;
                o.version = version;
                o.bigEndian = big;
                o.typeTrees = trees;
                SerializedFileWriter w(o);
                TagManager* tags = NewTestObject<TagManager>();
                tags->RegisterTag(20000, "Enemy");
                PreloadData* preload = NewTestObject<PreloadData>();
                // The preload object refers to the tag manager stored beside it, so each seed
                // contains a reference between two objects as well as an external file entry.
                preload->m_Assets.push_back(PPtr<Object>(tags));
                preload->SetName("seed");
                w.AddObject(1, *preload);
                w.AddObject(3, *tags);
                w.AddExternal("library/zazav default resources");
                char name[256];
                // The name spells out the combination, for example "seed_v17_be_trees", so no file
                // overwrites another. A folder path too long for the buffer would be cut off.
                std::snprintf(name, sizeof(name), "%s/seed_v%u_%s_%s", out, version, big ? "be" : "le",
                              trees ? "trees" : "plain");
                ASSERT_TRUE(w.WriteToFile(name));
                // Both objects are made anew for each file and destroyed here, so they do not pile
                // up over the loop.
                DestroySingleObject(tags);
                DestroySingleObject(preload);
                ++n;
            }
    EXPECT_EQ(n, 16);
}
