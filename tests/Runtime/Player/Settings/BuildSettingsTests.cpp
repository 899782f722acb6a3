#include <string>
#include <vector>

#include <algorithm>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Utilities/ProcessExit.h"
#include "tests/Runtime/Player/Settings/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
class BuildSettingsTest : public SettingsTest
{
protected:
    BuildSettings* Load(const std::vector<std::string>& scenes, const char* version = "5.5.1p4",
                        std::vector<FieldNode> more = {})
    {
        BuildSettings* settings = Make<BuildSettings>();
        std::vector<FieldNode> fields = {FieldNode::StringVector("scenes", scenes),
                                         FieldNode::String("m_Version", version)};
        for (FieldNode& f : more)
            fields.push_back(f);
        ReadFields(*settings, "BuildSettings", fields, 2);
        settings->AfterLoad(0);
        return settings;
    }

    static FieldNode HashNode(const std::string& name, uint8_t first)
    {
        std::vector<FieldNode> bytes;
        for (int i = 0; i < 16; ++i)
            bytes.push_back(FieldNode::Int("bytes[" + std::to_string(i) + "]", i == 0 ? first : 0, "UInt8"));
        return FieldNode::Struct(name, "Hash128", bytes);
    }
    static Hash128 MakeHash(uint8_t first)
    {
        Hash128 h;
        h.bytes[0] = first;
        return h;
    }
};

std::string Str(const CoreString& s)
{
    return std::string(s.c_str(), s.size());
}
} // namespace

TEST_F(BuildSettingsTest, SceneIndexByNameAndPath)
{
    BuildSettings* settings =
        Load({"Assets/Maps/Arena.zazav", "Assets/Other/Arena.zazav", "Assets/Menu.zazav", "Levels/Raw.scene"});
    struct Case
    {
        const char* argument;
        int index;
    } const cases[] = {
        {"arena", 0},
        {"Arena", 0},
        {"Assets/Maps/Arena.zazav", 0},
        {"ASSETS/maps/ARENA.ZAZAV", 0},
        {"Maps/Arena", 0},
        {"Other/Arena", 1},
        {"Maps/Arena.zazav", -1},
        {"menu", 2},
        {"Menu.zazav", -1},
        {"Levels/Raw", 3},
        {"raw", 3},
        {"nothing", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings->GetSceneIndex(c.argument), c.index) << c.argument;

    EXPECT_EQ(settings->GetSceneCount(), 4);
    EXPECT_EQ(Str(settings->GetScenePathAt(1)), "Assets/Other/Arena.zazav");
    EXPECT_EQ(Str(settings->GetScenePathAt(-1)), "");
    EXPECT_EQ(Str(settings->GetScenePathAt(4)), "");
    EXPECT_EQ(Str(settings->GetLevelFileName(0)), "level0");
    EXPECT_EQ(Str(settings->GetLevelFileName(3)), "level3");
    EXPECT_EQ(Str(settings->GetLevelFileName(4)), "");
}

TEST_F(BuildSettingsTest, EmptySceneList)
{
    BuildSettings* settings = Load({});
    EXPECT_EQ(settings->GetSceneIndex("level0"), -1);
    EXPECT_EQ(settings->GetSceneIndex("Assets/A.zazav"), -1);
    EXPECT_EQ(Str(settings->GetScenePathAt(0)), "");
    EXPECT_TRUE(settings->GetLevelFileNames().empty());
}

TEST_F(BuildSettingsTest, ScenePathHelpers)
{
    EXPECT_EQ(Str(SceneNameToAssetPath("Maps/Arena")), "Assets/Maps/Arena.zazav");
    EXPECT_EQ(Str(SceneNameToAssetPath("assets/x.ZAZAV")), "assets/x.ZAZAV");
    EXPECT_EQ(Str(SceneNameToAssetPath("Assets/y")), "Assets/y.zazav");
    EXPECT_EQ(Str(GetSceneShortPath("Assets/Maps/Arena.zazav")), "Maps/Arena");
    EXPECT_EQ(Str(GetSceneShortPath("assets/Arena.zazav")), "Arena");
    EXPECT_EQ(Str(GetSceneShortPath("Levels/Arena.zazav")), "Levels/Arena");
    EXPECT_EQ(Str(GetSceneShortPath("Assets/v1.2/Arena")), "v1.2/Arena");
}

TEST_F(BuildSettingsTest, VersionParsingAndOrder)
{
    auto less = [](const char* a, const char* b) {
        return IsBuildVersionLess(ParseBuildVersion(a), ParseBuildVersion(b));
    };
    EXPECT_TRUE(less("4.7.2f1", "5.0.0a1"));
    EXPECT_FALSE(less("5.0.0a1", "5.0.0a1"));
    EXPECT_FALSE(less("5.5.1p4", "5.0.0a1"));
    EXPECT_TRUE(less("5.5.1f1", "5.5.1p1"));
    EXPECT_TRUE(less("5.0.0b9", "5.0.0"));  // no release letter counts as f
    EXPECT_FALSE(less("5.0.0x", "5.0.0p9")); // x sorts last
    BuildVersion v = ParseBuildVersion("5.5.1p4");
    EXPECT_EQ(std::vector<int>(v.values, v.values + 5), (std::vector<int>{5, 5, 1, 3, 4}));

    LogCapture log;
    ParseBuildVersion("5,5");
    EXPECT_EQ(log.Count("Invalid version provided - separator (.) or end of string expected, got ,"), 1u);
    ParseBuildVersion("v5");
    EXPECT_EQ(log.Count("Invalid version provided - number digit(0 - 9) or end of string expected, got v"), 1u);
}

TEST_F(BuildSettingsTest, CurrentVersionsPassTheCheck)
{
    Load({"Assets/A.zazav"}, "5.0.0a1");
    BuildSettings* settings = Load({"Assets/A.zazav"}, "5.5.1p4");
    EXPECT_EQ(Str(settings->GetVersion()), "5.5.1p4");
}

TEST_F(BuildSettingsTest, OldVersionEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Load({"Assets/A.zazav"}, "4.7.2f1"), testing::ExitedWithCode(1), "");
}

TEST_F(BuildSettingsTest, OldVersionUnderAReturningExitHandlerIsRememberedAsARequest)
{
    static int s_Status = -1;
    SetProcessExitHandler([](int status) { s_Status = status; });
    LogCapture log;
    Load({"Assets/A.zazav"}, "5.5.1p4");
    EXPECT_FALSE(IsProcessExitRequested());
    Load({"Assets/A.zazav"}, "4.7.2f1");
    EXPECT_EQ(s_Status, 1);
    EXPECT_TRUE(IsProcessExitRequested());
    EXPECT_TRUE(log.Contains("Incompatible build settings."));
    ClearProcessExitRequest();
    SetProcessExitHandler(nullptr);
    EXPECT_FALSE(IsProcessExitRequested());
}

TEST_F(BuildSettingsTest, ClassAndScriptHashes)
{
    auto pair = [&](int64_t id, uint8_t hash) {
        FieldNode p = FieldNode::Struct("data", "pair", {FieldNode::Int("first", id, "Type*"), HashNode("second", hash)});
        return p;
    };
    FieldNode classes = FieldNode::Struct("runtimeClassHashes", "map", {pair(141, 7), pair(999, 9), pair(129, 5)});
    FieldNode scripts = FieldNode::Struct(
        "scriptHashes", "map",
        {FieldNode::Struct("data", "pair", {HashNode("first", 1), HashNode("second", 11)}),
         FieldNode::Struct("data", "pair", {HashNode("first", 2), HashNode("second", 22)})});
    BuildSettings* settings = Load({}, "5.5.1p4", {classes, scripts});

    EXPECT_EQ(settings->GetRuntimeClassHash(TypeOf<BuildSettings>()), MakeHash(7));
    EXPECT_EQ(settings->GetRuntimeClassHash(TypeOf<PlayerSettings>()), MakeHash(5));
    EXPECT_TRUE(settings->GetRuntimeClassHash(TypeOf<TagManager>()).IsZero());
    // An id no class has keeps its pair under the registry's placeholder.
    const TypeRecord* placeholder = TypeRegistry::FindOrCreateUnregisteredType(999);
    EXPECT_EQ(settings->GetRuntimeClassHash(placeholder), MakeHash(9));
    ASSERT_EQ(settings->GetRuntimeClassHashes().size(), 3u);
    EXPECT_EQ(settings->GetRuntimeClassHashes()[0].type, TypeOf<PlayerSettings>());

    EXPECT_EQ(settings->GetScriptHash(MakeHash(2)), MakeHash(22));
    EXPECT_EQ(settings->GetScriptHash(MakeHash(1)), MakeHash(11));
    EXPECT_TRUE(settings->GetScriptHash(MakeHash(3)).IsZero());

    // Written back: class keys as persistent ids, in field order.
    FieldNode written = WriteFields(*settings, "BuildSettings");
    EXPECT_EQ(written.version, 2);
    const FieldNode* map = written.Child("runtimeClassHashes");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->type, "map");
    ASSERT_EQ(map->children.size(), 3u);
    EXPECT_EQ(map->children[0].Child("first")->type, "Type*");
    std::vector<int64_t> ids;
    for (const FieldNode& p : map->children)
        ids.push_back(p.Child("first")->integer);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int64_t>{129, 141, 999}));
}

TEST_F(BuildSettingsTest, FieldsDefaultsAndLayout)
{
    BuildSettings* fresh = Make<BuildSettings>();
    EXPECT_EQ(Str(fresh->GetVersion()), "1.6.0");
    EXPECT_TRUE(fresh->IsDebugBuild());
    EXPECT_TRUE(fresh->GetEnableDynamicBatching());
    EXPECT_TRUE(fresh->GetUsesOnMouseEvents());

    FieldNode root = WriteFields(*fresh, "BuildSettings");
    std::vector<std::string> names = root.ChildNames();
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], "scenes");
    EXPECT_EQ(names[2], "enabledVRDevices");
    EXPECT_EQ(names[13], "enableDynamicBatching");
    EXPECT_EQ(names[16], "m_Reserved10");
    EXPECT_TRUE(root.children[16].alignedAfter); // fourteen bytes, then padding
    EXPECT_EQ(names[17], "m_Version");
    EXPECT_EQ(names[21], "m_GraphicsAPIs");
    EXPECT_EQ(root.children[13].type, "bool");

    // A converting read without a field keeps its default.
    BuildSettings* read = Load({"Assets/A.zazav"}, "5.5.1p4",
                               {FieldNode::Int("isDebugBuild", 0, "bool"),
                                FieldNode::Vector("m_GraphicsAPIs", {FieldNode::Int("data", 16), FieldNode::Int("data", 8)})});
    EXPECT_FALSE(read->IsDebugBuild());
    EXPECT_TRUE(read->GetUsesOnMouseEvents());
    EXPECT_EQ(std::vector<int32_t>(read->GetGraphicsAPIs().begin(), read->GetGraphicsAPIs().end()),
              (std::vector<int32_t>{16, 8}));
}

TEST_F(BuildSettingsTest, LivesInSlotTen)
{
    EXPECT_EQ(GetBuildSettingsIfExists(), nullptr);
    BuildSettings* settings = Make<BuildSettings>();
    SetManagerInSlot(kManagerBuildSettings, settings);
    EXPECT_EQ(&GetBuildSettings(), settings);
    EXPECT_EQ(GetManagerContext().types[kManagerBuildSettings], TypeOf<BuildSettings>());
}

TEST_F(BuildSettingsTest, CoreClassesRegisterWithTheirIds)
{
    struct Expected
    {
        const char* name;
        int32_t id;
    } const classes[] = {{"GameObject", 1},      {"Component", 2},   {"LevelGameManager", 3}, {"Transform", 4},
                         {"GlobalGameManager", 6}, {"Behaviour", 8},   {"GameManager", 9},      {"EditorExtension", 18},
                         {"TagManager", 78},     {"TimeManager", 5},    {"InputManager", 13},  {"PlayerSettings", 129}, {"NamedObject", 130}, {"BuildSettings", 141},
                         {"ResourceManager", 147}, {"RuntimeInitializeOnLoadManager", 300}, {"float", 100002}};
    for (const Expected& e : classes)
    {
        const TypeRecord* type = TypeRegistry::FindTypeByName(e.name);
        ASSERT_NE(type, nullptr) << e.name;
        EXPECT_EQ(type->persistentId, e.id) << e.name;
    }
    // The global managers' slots are typed by name.
    EXPECT_EQ(GetManagerContext().types[kManagerTagManager], TypeOf<TagManager>());
    EXPECT_EQ(GetManagerContext().types[kManagerResourceManager], TypeOf<ResourceManager>());
    EXPECT_EQ(GetManagerContext().types[kManagerPlayerSettings], TypeOf<PlayerSettings>());
    EXPECT_EQ(GetManagerContext().types[kManagerTimeManager], TypeOf<TimeManager>());
    EXPECT_EQ(GetManagerContext().types[kManagerInputManager], TypeOf<InputManager>());

    // The time manager made by the registry's factory is the engine's clock
    // owner once it sits in slot 7, and leaves it when destroyed.
    TimeManager* time = Make<TimeManager>();
    SetManagerInSlot(kManagerTimeManager, time);
    EXPECT_EQ(GetTimeManagerPtr(), time);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    DestroySingleObject(time);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}
