/*
 * Checks how global managers are loaded from data files into numbered slots, and how the slots
 * behave when a load fails or a manager dies. A map from path and local id to instance id plays
 * the part of the files, and hook functions record what the loader asks for. The fixture registers
 * fake classes under the class names of the slots and only then fills the manager context, which
 * finds the types by those names. In the manager file, an object's local id is its slot number
 * plus one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// Stand-ins for the managers of other modules, registered under the slots'
// class names so the loads can be driven from here.
template <int N>
class FakeManager : public GlobalGameManager
{
    // Each N yields a separate C++ class and so a type of its own; the number used is that of the
    // slot the class fills.
    DECLARE_OBJECT_CLASS(FakeManager)
public:
    using GlobalGameManager::GlobalGameManager;
};

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData)
public:
    using NamedObject::NamedObject;
    // Instance ids that FakePreloadAssets hands to the loader.
    std::vector<int32_t> assets;
};

// A named object that is no manager and no PreloadData, used where the loader must reject the
// class.
class PlainAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(PlainAsset)
public:
    using NamedObject::NamedObject;
};

namespace
{
// The fake persistent manager: (path, local id) -> instance id of a live object.
std::map<std::pair<std::string, int64_t>, int32_t> g_Files;
std::vector<std::pair<std::string, int64_t>> g_Asked;
std::vector<int32_t> g_LoadedIDs;
// Answer of FakeLoadFile: 0 stands for success, and the failure test uses 1.
int g_LoadFileResult = 0;
std::vector<std::string> g_LoadedFiles;

int32_t FakeInstanceID(const char* path, int64_t localID)
{
    // Recorded before the lookup, so misses show up too and the last entry tells where a load
    // stopped.
    g_Asked.emplace_back(path, localID);
    auto it = g_Files.find(std::make_pair(std::string(path), localID));
    return it != g_Files.end() ? it->second : 0;
}
void FakeLoadIDs(const int32_t* ids, size_t count)
{
    // Replaces the earlier ids, so only the latest request can be checked.
    g_LoadedIDs.assign(ids, ids + count);
}
int FakeLoadFile(const char* path)
{
    g_LoadedFiles.push_back(path);
    return g_LoadFileResult;
}
void FakePreloadAssets(Object* preload, dynamic_array<int32_t>& out)
{
    // The cast relies on the loader having checked the class before it calls this hook.
    for (int32_t id : static_cast<PreloadData*>(preload)->assets)
        out.push_back(id);
}

const char* const kGGM = "globalgamemanagers";
const char* const kAssets = "globalgamemanagers.assets";

class GameManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Base classes are registered ahead of the classes that name them. All registration comes
        // before TypeRegistry::Initialize, and the context is filled after it.
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        TagManager::RegisterClass();
        // The registered name ties a fake to its slot; the C++ class name plays no part.
        RegisterObjectClass<FakeManager<0>, GlobalGameManager>("PlayerSettings", "", 129, false);
        RegisterObjectClass<FakeManager<1>, GlobalGameManager>("InputManager", "", 13, false);
        RegisterObjectClass<FakeManager<10>, GlobalGameManager>("BuildSettings", "", 141, false);
        RegisterObjectClass<FakeManager<6>, GlobalGameManager>("GraphicsSettings", "", 30, false);
        RegisterObjectClass<FakeManager<11>, GlobalGameManager>("QualitySettings", "", 47, false);
        RegisterObjectClass<FakeManager<19>, GlobalGameManager>("RuntimeInitializeOnLoadManager", "", 300, false);
        RegisterObjectClass<FakeManager<7>, GlobalGameManager>("TimeManager", "", 5, false);
        RegisterObjectClass<PreloadData, NamedObject>("PreloadData", "", 150, false);
        RegisterObjectClass<PlainAsset, NamedObject>("PlainAsset", "", 301, false);
        TypeRegistry::Initialize();
        ClearManagerContext();
        FillManagerContext();
        g_Files.clear();
        g_Asked.clear();
        g_LoadedIDs.clear();
        g_LoadedFiles.clear();
        g_LoadFileResult = 0;
        GlobalManagerLoadHooks hooks = {&FakeInstanceID, &FakeLoadIDs, &FakeLoadFile, &FakePreloadAssets};
        SetGlobalManagerLoadHooks(&hooks);
    }
    void TearDown() override
    {
        SetGlobalManagerLoadHooks(nullptr);
        // Objects are destroyed while the manager context and the object system still exist.
        DestroyAllTestObjects();
        ClearManagerContext();
        CleanupObjectSystem();
    }

    template <class T>
    T* Make()
    {
        return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Stores an object in the fake file under a local id.
    template <class T>
    T* Store(const char* path, int64_t localID)
    {
        T* object = Make<T>();
        // Storing under a key already in use replaces the entry, which lets a test swap a wrong
        // object for the right one.
        g_Files[std::make_pair(std::string(path), localID)] = object->GetInstanceID();
        return object;
    }
    // Local ids are slot plus one, so slots 0, 1, 10, 6, 11 and 19 become ids 1, 2, 11, 7, 12 and
    // 20.
    void StoreTheSixManagers()
    {
        Store<FakeManager<0>>(kGGM, 1);
        Store<FakeManager<1>>(kGGM, 2);
        Store<FakeManager<10>>(kGGM, 11);
        Store<FakeManager<6>>(kGGM, 7);
        Store<FakeManager<11>>(kGGM, 12);
        Store<FakeManager<19>>(kGGM, 20);
    }
};

std::string FailureText(const char* className, int slot)
{
    return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
           ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
           "versions.";
}
} // namespace

TEST_F(GameManagerTest, ContextTypesFollowTheRegisteredClassNames)
{
    ManagerContext& context = GetManagerContext();
    EXPECT_EQ(context.types[kManagerPlayerSettings], TypeOf<FakeManager<0>>());
    EXPECT_EQ(context.types[kManagerTagManager], TypeOf<TagManager>());
    EXPECT_EQ(context.types[kManagerTimeManager], TypeOf<FakeManager<7>>());
    // No class is registered under this slot's name, so its type stays null.
    EXPECT_EQ(context.types[kManagerAudioManager], nullptr);
    EXPECT_EQ(context.types[kManagerNavMeshSettings], nullptr);
    EXPECT_STREQ(GetManagerSlotClassName(19), "RuntimeInitializeOnLoadManager");
    EXPECT_STREQ(GetManagerSlotClassName(28), "");
    EXPECT_EQ(GetManagerFromSlot(-1), nullptr);
    EXPECT_EQ(GetManagerFromSlot(28), nullptr);
    SetManagerInSlot(40, nullptr); // ignored, no crash
    EXPECT_FALSE(ManagerSlotIsSet(3));
}

TEST_F(GameManagerTest, GlobalAndLevelManagersAreNamedAfterTheirClass)
{
    TagManager* tags = Make<TagManager>();
    EXPECT_STREQ(tags->GetName(), "TagManager");
    EXPECT_TRUE(tags->Is<GlobalGameManager>());
    EXPECT_TRUE(tags->Is<GameManager>());
    EXPECT_FALSE(tags->Is<LevelGameManager>());
    EXPECT_TRUE(TypeOf<GameManager>()->abstractClass);
    // An abstract class has no factory, so it can serve as a base but not be created by type.
    EXPECT_EQ(TypeOf<GameManager>()->factory, nullptr);
    EXPECT_EQ(TypeOf<LevelGameManager>()->persistentId, 3);
    EXPECT_EQ(TypeOf<GlobalGameManager>()->persistentId, 6);
}

TEST_F(GameManagerTest, NoGraphicsLoadFillsTheSixSlotsInOrder)
{
    StoreTheSixManagers();
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(kGGM).c_str()), "");
    for (int slot : {0, 1, 10, 6, 11, 19})
    {
        // Stops the test on a null slot, because the next line dereferences the manager.
        ASSERT_NE(GetManagerFromSlot(slot), nullptr) << slot;
        EXPECT_TRUE(GetManagerFromSlot(slot)->Is(GetManagerContext().types[slot])) << slot;
    }
    std::vector<int64_t> localIDs;
    for (auto& asked : g_Asked)
        localIDs.push_back(asked.second);
    // The requests follow the loader's own order, which is not ascending: slot 10 comes before
    // slot 6.
    EXPECT_EQ(localIDs, (std::vector<int64_t>{1, 2, 11, 7, 12, 20}));
    EXPECT_FALSE(ManagerSlotIsSet(kManagerTagManager));
}

TEST_F(GameManagerTest, NoGraphicsLoadStopsAtTheFirstBadSlot)
{
    struct Case
    {
        const char* what;
        int badSlot;
        const char* className;
    } const cases[] = {
        {"missing", 0, "PlayerSettings"},
        {"wrong manager", 6, "GraphicsSettings"},
        {"not a manager", 10, "BuildSettings"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case has to empty the slots and records
        // itself.
        ClearManagerContext();
        g_Files.clear();
        g_Asked.clear();
        StoreTheSixManagers();
        auto key = std::make_pair(std::string(kGGM), int64_t(c.badSlot) + 1);
        // Three ways to spoil one slot: no object at all, a manager of another class, and an
        // object that is no manager.
        if (std::string(c.what) == "missing")
            g_Files.erase(key);
        else if (std::string(c.what) == "wrong manager")
            g_Files[key] = Make<FakeManager<11>>()->GetInstanceID(); // a QualitySettings at path id 7
        else
            g_Files[key] = Make<PlainAsset>()->GetInstanceID();

        CoreString error = LoadGlobalManagersNoGraphics(kGGM);
        EXPECT_EQ(std::string(error.c_str()), FailureText(c.className, c.badSlot));
        // The mistyped object is not kept; later slots are not tried.
        EXPECT_EQ(GetManagerFromSlot(c.badSlot), nullptr);
        EXPECT_EQ(g_Asked.back().second, c.badSlot + 1);
        // This slot is the last of the six in load order, so it stays empty after a failure at any
        // of the earlier ones.
        EXPECT_FALSE(ManagerSlotIsSet(kManagerRuntimeInitializeOnLoadManager));
    }
    // In the GraphicsSettings case the slots tried before it stay filled.
    ClearManagerContext();
    StoreTheSixManagers();
    g_Files[std::make_pair(std::string(kGGM), int64_t(7))] = Make<FakeManager<11>>()->GetInstanceID();
    LoadGlobalManagersNoGraphics(kGGM);
    EXPECT_TRUE(ManagerSlotIsSet(0));
    EXPECT_TRUE(ManagerSlotIsSet(1));
    EXPECT_TRUE(ManagerSlotIsSet(10));
    // The load runs 0, 1, 10, 6, 11, 19. It fails at 6, so slot 11 stays empty although its object
    // is in the file.
    EXPECT_FALSE(ManagerSlotIsSet(11));
}

TEST_F(GameManagerTest, WithGraphicsLoadsTheMaskedSlotsThenThePreloadData)
{
    StoreTheSixManagers();
    TagManager* tags = Store<TagManager>(kGGM, 3);
    // Slot 7 holds something that is not a TimeManager: the slot stays null.
    Store<FakeManager<11>>(kGGM, 8);
    PreloadData* preload = Store<PreloadData>(kAssets, 1);
    // No objects with these ids are needed, since the hook only records them.
    preload->assets = {42, 44};

    CoreString error = LoadGlobalManagersWithGraphics(kGGM, kAssets, 0xffffffffu);
    EXPECT_EQ(std::string(error.c_str()), "");
    EXPECT_EQ(GetManagerFromSlot(kManagerTagManager), tags);
    EXPECT_EQ(&GetTagManager(), tags);
    // A wrong class is no error in this load, unlike in the one without graphics: the error text
    // above is empty.
    EXPECT_EQ(GetManagerFromSlot(kManagerTimeManager), nullptr);
    EXPECT_TRUE(ManagerSlotIsSet(kManagerGraphicsSettings));
    EXPECT_EQ(g_LoadedIDs, (std::vector<int32_t>{42, 44}));
    EXPECT_EQ(g_LoadedFiles, (std::vector<std::string>{kAssets}));
    // Slots whose class is not registered are never asked for.
    for (auto& asked : g_Asked)
    {
        if (asked.first == kGGM)
        {
            EXPECT_NE(asked.second, kManagerAudioManager + 1);
        }
    }

    // A mask without the tag manager's bit leaves that slot alone.
    SetManagerInSlot(kManagerTagManager, nullptr);
    // Each slot has one bit in the mask. The tag manager is still in the file, so an empty slot
    // proves that the mask was obeyed.
    LoadGlobalManagersWithGraphics(kGGM, kAssets, ~(1u << kManagerTagManager));
    EXPECT_EQ(GetManagerFromSlot(kManagerTagManager), nullptr);
}

TEST_F(GameManagerTest, WithGraphicsFailures)
{
    StoreTheSixManagers();
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(kGGM, kAssets, ~0u).c_str()),
              "PreloadData is missing. It should always be there.");
    // An object of another class at local id 1 counts as missing.
    Store<PlainAsset>(kAssets, 1);
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(kGGM, kAssets, ~0u).c_str()),
              "PreloadData is missing. It should always be there.");
    Store<PreloadData>(kAssets, 1);
    // The right preload object is now in place, so the load gets as far as the asset file, which
    // reports failure.
    g_LoadFileResult = 1;
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(kGGM, kAssets, ~0u).c_str()),
              "PlayerInitEngineGraphics: Loading game manager assets failed");
    // Managers still went into their slots.
    EXPECT_TRUE(ManagerSlotIsSet(kManagerPlayerSettings));
}

TEST_F(GameManagerTest, WithoutAPersistentManagerNothingLoads)
{
    SetGlobalManagerLoadHooks(nullptr);
    // Without hooks no object can be found. This load fails at its first required slot, while the
    // one with graphics tolerates missing managers and fails at the preload data.
    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics(kGGM).c_str()), FailureText("PlayerSettings", 0));
    EXPECT_EQ(std::string(LoadGlobalManagersWithGraphics(kGGM, kAssets, ~0u).c_str()),
              "PreloadData is missing. It should always be there.");
}

TEST_F(GameManagerTest, DestroyingAManagerClearsEverySlotHoldingIt)
{
    FakeManager<7>* time = Make<FakeManager<7>>();
    SetManagerInSlot(kManagerTimeManager, time);
    // The same object sits in two slots, so destroying it must clear both and not stop at the
    // first match.
    SetManagerInSlot(kManagerDelayedCallManager, time);
    TagManager* tags = Make<TagManager>();
    SetManagerInSlot(kManagerTagManager, tags);
    DestroySingleObject(time);
    EXPECT_EQ(GetManagerFromSlot(kManagerTimeManager), nullptr);
    EXPECT_EQ(GetManagerFromSlot(kManagerDelayedCallManager), nullptr);
    EXPECT_EQ(GetManagerFromSlot(kManagerTagManager), tags);
    DestroySingleObject(tags);
    EXPECT_EQ(GetTagManagerIfExists(), nullptr);
}
