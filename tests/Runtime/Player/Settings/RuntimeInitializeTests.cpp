/*
 * Checks that methods which managed classes want called at start-up are found by name and called
 * in order, through three fake scripting functions whose handles are pointers to strings. The
 * fixture fills a manager with lists of indices, a stage or a scene-load callback walks them, and
 * the names of the invoked methods end up in g_Calls for comparison. Set-up has to install the
 * fake functions before a stage runs, and tear-down takes them out before the object world goes.
 * The last test goes further and loads several managers into their slots through replaced file
 * look-ups.
 */
#include <map>
#include <string>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "tests/Runtime/Player/Settings/SettingsTestSupport.h"

namespace
{
// The scripting bridge stand-in: classes by "assembly/namespace/name",
// methods by "class.method"; invoking records the method's name.
std::map<std::string, std::string> g_Classes;
std::vector<std::string> g_Methods;
std::vector<std::string> g_Calls;
std::vector<std::string> g_Storage; // keeps the handles' texts alive

// The handle is the address of the map's value, which stays valid while the entry exists because
// std::map nodes do not move. "Game.dll", "Game" and "Start" make the key "Game.dll/Game/Start";
// an unlisted class such as "Stripped" gives null.
void* FindClass(const char* assembly, const char* ns, const char* name)
{
    auto it = g_Classes.find(std::string(assembly) + "/" + ns + "/" + name);
    return it != g_Classes.end() ? &it->second : nullptr;
}
// klass is read without a test, so it must be a handle from FindClass that is not null. With
// "Start" and "Missing" the text "Start.Missing" matches no entry and null comes back.
void* FindMethod(void* klass, const char* name)
{
    std::string full = *static_cast<std::string*>(klass) + "." + name;
    for (std::string& m : g_Methods)
        if (m == full)
            return &m;
    return nullptr;
}
void Invoke(void* method)
{
    g_Calls.push_back(*static_cast<std::string*>(method));
}

class RuntimeInitializeTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        g_Classes = {{"ZazavEngine.dll/ZazavEngine/Boot", "Boot"}, {"Game.dll/Game/Start", "Start"}};
        g_Methods = {"Boot.Early", "Boot.Late", "Start.Init", "Start.Ready"};
        g_Calls.clear();
        RuntimeInitializeScriptingHooks hooks = {&FindClass, &FindMethod, &Invoke};
        SetRuntimeInitializeScriptingHooks(&hooks);
        manager = Make<RuntimeInitializeOnLoadManager>();
        manager->m_AssemblyNames = {"ZazavEngine.dll", "Game.dll"};
        manager->m_NamespaceNames = {"ZazavEngine", "Game"};
        manager->m_ClassInfos.resize(3);
        manager->m_ClassInfos[0].m_ClassName = "Boot";
        manager->m_ClassInfos[1].m_AssemblyNameIndex = 1;
        manager->m_ClassInfos[1].m_NamespaceIndex = 1;
        manager->m_ClassInfos[1].m_ClassName = "Start";
        manager->m_ClassInfos[2].m_ClassName = "Stripped";
        // Pairs of class index and method name. A pair's position, 0 to 5, is what the
        // execution-order lists below refer to.
        const char* methods[][2] = {{"0", "Early"}, {"0", "Late"}, {"1", "Init"}, {"1", "Ready"},
                                    {"2", "Gone"},  {"1", "Missing"}};
        for (auto& m : methods)
        {
            RuntimeInitializeMethodInfo info;
            info.m_ClassIndex = std::stoi(m[0]);
            info.m_MethodName = m[1];
            manager->m_ClassMethodInfos.push_back(info);
        }
        // Before: engine Early, the game's Init (with a stripped class, a
        // missing method and indices pointing nowhere in between).
        manager->m_BeforeZazavMethodExecutionOrders = {0};
        // Entry 4 belongs to the class FindClass does not know, 2 is Init, 5 is a method Start
        // does not have, and 99 and -1 lie outside the six entries. Only Init is left to run, and
        // the bad entries around it show that skipping one does not end the walk.
        manager->m_BeforeMethodExecutionOrders = {4, 2, 5, 99, -1};
        manager->m_AfterZazavMethodExecutionOrders = {1};
        manager->m_AfterMethodExecutionOrders = {3};
    }
    void TearDown() override
    {
        // The functions go first, so they are no longer installed while the base class destroys
        // the test's objects.
        SetRuntimeInitializeScriptingHooks(nullptr);
        SettingsTest::TearDown();
    }
    RuntimeInitializeOnLoadManager* manager = nullptr;
};
} // namespace

TEST_F(RuntimeInitializeTest, StagesRunEngineMethodsFirstAndSkipWhatIsMissing)
{
    manager->RunStage(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Boot.Early", "Start.Init"}));
    g_Calls.clear();
    manager->RunStage(RuntimeInitializeOnLoadManager::kAfterSceneAwake);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Boot.Late", "Start.Ready"}));

    // A class index that points nowhere is skipped too.
    g_Calls.clear();
    // Entry 0 is Early and there are just three classes, so index 7 is out of range and only the
    // game's Init remains.
    manager->m_ClassMethodInfos[0].m_ClassIndex = 7;
    manager->RunStage(RuntimeInitializeOnLoadManager::kBeforeSceneAwake);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Start.Init"}));
}

TEST_F(RuntimeInitializeTest, OnlyTheFirstSceneLoadRunsTheMethods)
{
    TypeRegistry::CallInitializeClass(); // registers the two scene-load handlers
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_TRUE(callbacks.beforeAwakeOfLoadedScene.IsRegistered(&RuntimeInitializeOnLoadManager::OnSceneLoadedBeforeAwake));
    alignas(16) char queueStorage[64] = {};
    AwakeQueue& queue = *reinterpret_cast<AwakeQueue*>(queueStorage);

    // Without a manager in slot 19 nothing runs.
    callbacks.beforeAwakeOfLoadedScene.Invoke(1, queue, 2);
    EXPECT_TRUE(g_Calls.empty());

    // The handlers look the manager up through its slot: the same arguments that ran nothing above
    // now run both stages.
    SetManagerInSlot(kManagerRuntimeInitializeOnLoadManager, manager);
    callbacks.beforeAwakeOfLoadedScene.Invoke(1, queue, 2);
    callbacks.afterAwakeOfLoadedScene.Invoke(1, queue, 2);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Boot.Early", "Start.Init", "Boot.Late", "Start.Ready"}));
    // Later loads (single or additive) run nothing.
    g_Calls.clear();
    callbacks.beforeAwakeOfLoadedScene.Invoke(2, queue, 0);
    callbacks.afterAwakeOfLoadedScene.Invoke(2, queue, 1);
    EXPECT_TRUE(g_Calls.empty());

    // Clean-up has to unregister both handlers. The fixture's tear-down calls it once more, so a
    // second call must do no harm.
    TypeRegistry::CallCleanupClass();
    EXPECT_FALSE(callbacks.beforeAwakeOfLoadedScene.IsRegistered(&RuntimeInitializeOnLoadManager::OnSceneLoadedBeforeAwake));
    EXPECT_FALSE(callbacks.afterAwakeOfLoadedScene.IsRegistered(&RuntimeInitializeOnLoadManager::OnSceneLoadedAfterAwake));
}

TEST_F(RuntimeInitializeTest, FieldsRoundTrip)
{
    FieldNode root = WriteFields(*manager, "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(root.version, 1);
    EXPECT_EQ(root.ChildNames(),
              (std::vector<std::string>{"m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                                        "m_BeforeZazavMethodExecutionOrders", "m_AfterZazavMethodExecutionOrders",
                                        "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"}));
    const FieldNode& info = root.Child("m_ClassInfos")->children.at(1);
    EXPECT_EQ(info.type, "ClassInfo");
    EXPECT_EQ(info.ChildNames(), (std::vector<std::string>{"m_AssemblyNameIndex", "m_NamespaceIndex", "m_ClassName",
                                                           "m_NumOfMethods", "m_MethodIndex", "m_IsZazavClass"}));
    // The last field is m_IsZazavClass, and the alignment after it belongs to the stored layout as
    // much as the field order does.
    EXPECT_TRUE(info.children.back().alignedAfter);
    EXPECT_EQ(root.Child("m_ClassMethodInfos")->children.at(0).type, "ClassMethodInfo");

    RuntimeInitializeOnLoadManager* copy = Make<RuntimeInitializeOnLoadManager>();
    RecordingTransfer read(RecordingTransfer::kRead);
    read.SetStored(root);
    read.TransferRoot(*copy, "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(std::string(copy->m_ClassInfos[1].m_ClassName.c_str()), "Start");
    EXPECT_EQ(copy->m_BeforeMethodExecutionOrders.size(), 5u);
    // Running a stage on the copy shows that the indices still fit together after reading: entry 1
    // leads to Boot.Late, entry 3 to Start.Ready.
    copy->RunStage(RuntimeInitializeOnLoadManager::kAfterSceneAwake);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Boot.Late", "Start.Ready"}));
}

// A "globalgamemanagers" built from stored fields: the fake persistent
// manager makes each object and reads it, and the managers land in their
// slots (slots whose classes do not exist yet are skipped).
TEST_F(RuntimeInitializeTest, GlobalGameManagersFixtureFillsTheSlots)
{
    CreateKeyNameMap();
    static std::map<int64_t, int32_t> ids;
    ids.clear();
    // The local id is the slot plus one: the build settings have id 11 and internal index 10, and
    // the manager in slot 19 has id 20.
    struct Stored
    {
        int64_t localID;
        const TypeRecord* type;
    } const file[] = {{1, TypeOf<PlayerSettings>()},
                      {2, TypeOf<InputManager>()},
                      {11, TypeOf<BuildSettings>()},
                      {20, TypeOf<RuntimeInitializeOnLoadManager>()}};
    // Instance ids go up in twos, so local ids 1, 2, 11 and 20 become 2, 4, 6 and 8.
    int32_t next = 2;
    for (const Stored& s : file)
    {
        persistent.stored[next] = s.type;
        ids[s.localID] = next;
        next += 2;
    }
    GlobalManagerLoadHooks hooks = {
        [](const char* path, int64_t localID) -> int32_t {
            // 0 stands for no such object; it is the answer for any other path and for an unlisted
            // id.
            auto it = ids.find(localID);
            return std::string(path) == "globalgamemanagers" && it != ids.end() ? it->second : 0;
        },
        nullptr, nullptr, nullptr};
    SetGlobalManagerLoadHooks(&hooks);
    // Objects are read as they load: the build settings carry a scene list.
    Object* build = DereferenceInstanceID(ids[11]);
    ASSERT_NE(build, nullptr);
    // Filling the object ahead of the managers' load works because the load then meets this same
    // object under its id instead of making another, as the slot check below confirms.
    ReadFields(*static_cast<BuildSettings*>(build), "BuildSettings",
               {FieldNode::StringVector("scenes", {"Assets/Main.zazav"}), FieldNode::String("m_Version", "5.5.1p4")},
               2);
    build->AfterLoad(2);

    EXPECT_EQ(std::string(LoadGlobalManagersNoGraphics("globalgamemanagers").c_str()), "");
    EXPECT_TRUE(GetManagerFromSlot(kManagerPlayerSettings)->Is<PlayerSettings>());
    EXPECT_EQ(GetManagerFromSlot(kManagerBuildSettings), build);
    // A scene is found by its bare name, whatever the case and without folder or extension: "main"
    // gives the index of "Assets/Main.zazav".
    EXPECT_EQ(GetBuildSettings().GetSceneIndex("main"), 0);
    EXPECT_EQ(std::string(GetBuildSettings().GetLevelFileName(0).c_str()), "level0");
    EXPECT_TRUE(GetManagerFromSlot(kManagerRuntimeInitializeOnLoadManager)->Is<RuntimeInitializeOnLoadManager>());
    EXPECT_TRUE(GetManagerFromSlot(kManagerInputManager)->Is<InputManager>());
    EXPECT_EQ(&GetInputManager(), GetManagerFromSlot(kManagerInputManager));
    // Classes that do not exist yet leave their slots untyped and unloaded.
    EXPECT_EQ(GetManagerFromSlot(kManagerGraphicsSettings), nullptr);
    EXPECT_EQ(GetManagerContext().types[kManagerGraphicsSettings], nullptr);

    // The player settings stored where the build settings belong: refused.
    ClearManagerContext();
    // Local id 11 now leads to instance id 2, a PlayerSettings object. The load has to notice the
    // wrong class, report the index and leave the slot empty.
    ids[11] = ids[1];
    EXPECT_NE(std::string(LoadGlobalManagersNoGraphics("globalgamemanagers").c_str()).find(
                  "Failed to load BuildSettings (internal index #10)."),
              std::string::npos);
    EXPECT_EQ(GetManagerFromSlot(kManagerBuildSettings), nullptr);
    SetGlobalManagerLoadHooks(nullptr);
    dynamic_array<Object*> live(kMemTempAlloc);
    // The input managers are gathered first and destroyed after the search, while the key-name map
    // still exists.
    Object::FindAllDerivedObjects(TypeOf<InputManager>(), live, false);
    for (Object* o : live)
        DestroySingleObject(o);
    DestroyKeyNameMap();
}
