// A "globalgamemanagers" file from the fixture writer loads its managers
// into their slots through the persistent manager; a missing object or one
// of the wrong class fails with the slot's internal index; the asset file's
// PreloadData names what loads first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/serialized/SerializedFileWriter.h"

namespace
{
// Stand-ins for two settings managers of the player layer: a field each.
#define ZZ_TEST_MANAGER(Name, Id)                                                                                      \
    class Name : public GlobalGameManager                                                                              \
    {                                                                                                                  \
        DECLARE_OBJECT_CLASS(Name)                                                                                     \
        DECLARE_OBJECT_SERIALIZE()                                                                                     \
    public:                                                                                                            \
        using GlobalGameManager::GlobalGameManager;                                                                    \
        template <class TF>                                                                                            \
        void Transfer(TF& t)                                                                                           \
        {                                                                                                              \
            GlobalGameManager::Transfer(t);                                                                            \
            t.Transfer(value, "m_Value");                                                                              \
        }                                                                                                              \
        int32_t value = 0;                                                                                             \
    };                                                                                                                 \
    IMPLEMENT_OBJECT_SERIALIZE(Name)
ZZ_TEST_MANAGER(PlayerSettings, 129)
ZZ_TEST_MANAGER(BuildSettings, 141)
#undef ZZ_TEST_MANAGER

class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    template <class TF>
    void Transfer(TF& t)
    {
        NamedObject::Transfer(t);
    }
    void AfterLoad(int) override { ++awakes; }
    int awakes = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(Texture)

template <class T>
T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class GlobalGameManagersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        TagManager::RegisterClass();
        PreloadData::RegisterClass();
        RegisterObjectClass<PlayerSettings, GlobalGameManager>("PlayerSettings", "", 129, false);
        RegisterObjectClass<BuildSettings, GlobalGameManager>("BuildSettings", "", 141, false);
        RegisterObjectClass<Texture, NamedObject>("Texture", "", 27, false);
        TypeRegistry::Initialize();
        ClearManagerContext();
        FillManagerContext();
        CreatePersistentManager();
        InstallGlobalManagerLoadHooks();
        char name[] = "/tmp/zz_ggm_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        dynamic_array<Object*> live(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Object>(), live, false);
        for (Object* o : live)
            DestroySingleObject(o);
        ClearManagerContext();
        DestroyPersistentManager();
        CleanupObjectSystem();
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    // Managers stored under local id slot + 1; written, then destroyed.
    std::string WriteManagers(const char* file, bool withBuild, bool swapClasses)
    {
        SerializedFileWriter w;
        PlayerSettings* player = Make<PlayerSettings>();
        player->value = 7;
        BuildSettings* build = Make<BuildSettings>();
        build->value = 9;
        TagManager* tags = Make<TagManager>();
        tags->RegisterTag(20000, "Enemy");
        w.AddObject(kManagerPlayerSettings + 1, swapClasses ? static_cast<Object&>(*build) : *player);
        w.AddObject(kManagerTagManager + 1, *tags);
        if (withBuild)
            w.AddObject(kManagerBuildSettings + 1, *build);
        std::string path = dir + "/" + file;
        EXPECT_TRUE(w.WriteToFile(path));
        DestroySingleObject(player);
        DestroySingleObject(build);
        DestroySingleObject(tags);
        return path;
    }
    std::string dir;
};
} // namespace

TEST_F(GlobalGameManagersTest, ManagersLoadIntoTheirSlots)
{
    std::string path = WriteManagers("globalgamemanagers", true, false);
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(path.c_str()).c_str()), "");
    PlayerSettings* player = static_cast<PlayerSettings*>(GetManagerFromSlot(kManagerPlayerSettings));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->value, 7);
    EXPECT_TRUE(player->IsPersistent());
    BuildSettings* build = static_cast<BuildSettings*>(GetManagerFromSlot(kManagerBuildSettings));
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->value, 9);

    // With graphics: the tag manager, then the asset file's preload list.
    SerializedFileWriter assets;
    PreloadData* preload = Make<PreloadData>();
    Texture* texture = Make<Texture>();
    texture->SetName("first");
    preload->m_Assets.push_back(PPtr<Object>(texture));
    preload->m_Dependencies.resize(1);
    SerializeTraits<ConstantString>::Assign(preload->m_Dependencies[0], "bundle", 6);
    assets.AddObject(1, *preload);
    assets.AddObject(2, *texture);
    std::string assetPath = dir + "/globalgamemanagers.assets";
    ASSERT_TRUE(assets.WriteToFile(assetPath));
    DestroySingleObject(preload);
    DestroySingleObject(texture);

    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(path.c_str(), assetPath.c_str(), 1u << kManagerTagManager)
                              .c_str()),
              "");
    TagManager* tags = static_cast<TagManager*>(GetManagerFromSlot(kManagerTagManager));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->TagNameToID("Enemy"), 20000);
    PreloadData* loaded = static_cast<PreloadData*>(
        PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(assetPath, 1)).operator Object*());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_Assets.size(), 1u);
    ASSERT_EQ(loaded->m_Dependencies.size(), 1u);
    EXPECT_STREQ(loaded->m_Dependencies[0].c_str(), "bundle");
    Texture* first = static_cast<Texture*>(loaded->m_Assets[0].operator Object*());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "first");
    EXPECT_EQ(first->awakes, 1);
}

TEST_F(GlobalGameManagersTest, MissingOrWrongManagerNamesTheInternalIndex)
{
    std::string missing = WriteManagers("missing", false, false);
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(missing.c_str()).c_str()),
              "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built "
              "with mismatching\r\neditor and platform support versions.");
    EXPECT_EQ(GetManagerIfExists(kManagerBuildSettings), nullptr);

    std::string wrong = WriteManagers("wrong", true, true);
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(wrong.c_str()).c_str()),
              "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built "
              "with mismatching\r\neditor and platform support versions.");
    EXPECT_EQ(GetManagerIfExists(kManagerPlayerSettings), nullptr);

    std::string assetPath = dir + "/none.assets";
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(missing.c_str(), assetPath.c_str(), 0).c_str()),
              "PreloadData is missing. It should always be there.");
}

// Writes the fuzz target's seed files when ZZ_WRITE_FUZZ_SEEDS names a folder.
TEST_F(GlobalGameManagersTest, FuzzSeeds)
{
    const char* out = std::getenv("ZZ_WRITE_FUZZ_SEEDS");
    if (out == nullptr)
        GTEST_SKIP();
    int n = 0;
    for (uint32_t version : {9u, 14u, 15u, 17u})
        for (bool big : {false, true})
            for (bool trees : {false, true})
            {
                SerializedFileWriterOptions o;
                o.version = version;
                o.bigEndian = big;
                o.typeTrees = trees;
                SerializedFileWriter w(o);
                TagManager* tags = Make<TagManager>();
                tags->RegisterTag(20000, "Enemy");
                PreloadData* preload = Make<PreloadData>();
                preload->m_Assets.push_back(PPtr<Object>(tags));
                preload->SetName("seed");
                w.AddObject(1, *preload);
                w.AddObject(3, *tags);
                w.AddExternal("library/zazav default resources");
                char name[256];
                std::snprintf(name, sizeof(name), "%s/seed_v%u_%s_%s", out, version, big ? "be" : "le",
                              trees ? "trees" : "plain");
                ASSERT_TRUE(w.WriteToFile(name));
                DestroySingleObject(tags);
                DestroySingleObject(preload);
                ++n;
            }
    EXPECT_EQ(n, 16);
}
