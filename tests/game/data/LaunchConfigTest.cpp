// The launch configuration, its switches and the build and resource version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/data/BuildVersion.h"
#include "game/data/LaunchConfig.h"
#include "game/data/LaunchSwitches.h"

namespace zz::game {
namespace {

// Reads the switches in number order, so index 0 is Switch1 and index 8 is Switch9. One vector
// comparison then checks the changed switches together with those that had to stay as they were.
std::vector<bool> All(const LaunchSwitches& s) {
    return {s.get_Switch1(), s.get_Switch2(), s.get_Switch3(), s.get_Switch4(), s.get_Switch5(),
            s.get_Switch6(), s.get_Switch7(), s.get_Switch8(), s.get_Switch9()};
}

// Writes each service call into one list, so a test can compare both which calls were made and
// their order. IsPlaying leaves no entry and just answers with the field, which a test can change
// between calls.
struct RecordingServices : ILaunchServices {
    std::vector<std::string> calls;
    bool playing = true;
    void PreloadUiPrefabs() override { calls.push_back("preload"); }
    void CoroutineHost() override { calls.push_back("coroutines"); }
    // The flag decides the recorded word: "texts read" for true, "texts" for false. The argument
    // is thereby checked along with the call.
    void EnsureBuiltInTextTable(bool isPlaying) override { calls.push_back(isPlaying ? "texts read" : "texts"); }
    void GetUiScreenManager() override { calls.push_back("screens"); }
    bool IsPlaying() override { return playing; }
    // Keeps at most the first 12 characters of the message behind an "error " prefix. Tests can
    // recognise an error report without depending on its full wording.
    void LogException(const std::string& m) override { calls.push_back("error " + m.substr(0, 12)); }
};

class LaunchConfigTest : public ::testing::Test {
protected:
    // The configuration is reached through static members, so it would outlive a test. Resetting
    // before and after keeps one test's document from being current in the next, whatever order
    // they run in.
    void SetUp() override { LaunchConfig::ResetForTests(); }
    void TearDown() override { LaunchConfig::ResetForTests(); }
};

TEST_F(LaunchConfigTest, SwitchDefaultsNodeReadsAndTheLaunchOptions) {
    LaunchSwitches s;
    EXPECT_EQ(All(s), (std::vector<bool>{true, true, true, true, true, true, false, false, true}));
    s.set_Switch7(true);
    s.set_Switch8(true);
    s.set_Switch9(false);
    s.set_Switch2(false);
    // A null node is a no-op, not a reset: the four values just set all survive. Compare the empty
    // node below, which puts switches 7 to 9 back to false, false, true.
    s.FromNode(nullptr);
    EXPECT_EQ(All(s), (std::vector<bool>{true, false, true, true, true, true, true, true, false}));
    DataNode empty;
    s.FromNode(&empty); // the three keys absent: their defaults; 1-6 untouched
    EXPECT_EQ(All(s), (std::vector<bool>{true, false, true, true, true, true, false, false, true}));
    DataNode node;
    // A switch may arrive as the text "True" or as a real boolean; both forms are read here.
    DataNode::SetValue(node, LaunchSwitches::switch7Key, Text(u"True"));
    DataNode::SetValue(node, LaunchSwitches::switch9Key, false);
    s.FromNode(&node);
    EXPECT_TRUE(s.get_Switch7());
    EXPECT_FALSE(s.get_Switch9());

    // Switches 1 and 6 are changed because FromNode leaves them alone. Only the reset from the
    // launch options brings all nine back.
    s.set_Switch1(false);
    s.set_Switch6(false);
    s.ResetFromLaunchOptions(); // no store yet: the defaults
    EXPECT_EQ(All(s), (std::vector<bool>{true, true, true, true, true, true, false, false, true}));

    FlagTextSection f;
    EXPECT_TRUE(f.IsTextEmpty());
    DataNode fn;
    // Only flag B and the text are present in the node, so flag A shows what an absent key reads
    // as: false.
    DataNode::SetValue(fn, FlagTextSection::flagBKey, true);
    DataNode::SetValue(fn, FlagTextSection::textKey, Text(u"hi"));
    f.FromNode(&fn);
    EXPECT_TRUE(f.get_FlagB());
    EXPECT_FALSE(f.get_FlagA());
    EXPECT_FALSE(f.IsTextEmpty());
    // A null node keeps the text read before, the same rule as for the switches.
    f.FromNode(nullptr);
    EXPECT_EQ(f.get_Text(), u"hi");
}

// Both booleans are written as the text "True". The second mode is left out, so the load test also
// sees the result for an absent key.
constexpr const char16_t* kDocument =
    uR"({"launch":{"contentUrl":"https://cdn.example/zazav","altMode":"True","switches":{"plainAbilityNames":"True"},"endpoints":{"api":"https://api.example","socket":"wss://ws.example"}}})";

TEST_F(LaunchConfigTest, LoadDefaultsAndReset) {
    // Before anything is loaded the getters differ: the mode answers false, while asking for the
    // content address throws. Callers need LoadFromText or EnsureDefaults first.
    EXPECT_EQ(LaunchConfig::get_Instance(), nullptr);
    EXPECT_FALSE(LaunchConfig::get_AltMode());
    EXPECT_THROW(LaunchConfig::get_ContentUrl(), InvalidOperationError);

    ASSERT_TRUE(LaunchConfig::LoadFromText(kDocument));
    EXPECT_TRUE(LaunchConfig::get_IsLoaded());
    EXPECT_EQ(LaunchConfig::get_ContentUrl(), Text(u"https://cdn.example/zazav"));
    EXPECT_TRUE(LaunchConfig::get_AltMode());
    EXPECT_FALSE(LaunchConfig::get_SecondMode());
    EXPECT_TRUE(LaunchConfig::get_Section().get_Switch7());
    EXPECT_EQ(LaunchConfig::get_Endpoints().get_SocketAddress(), u"wss://ws.example");
    // Keeps the current pointer so the check after EnsureDefaults can tell an untouched
    // configuration from a new one with equal values.
    LaunchConfig* loaded = LaunchConfig::get_Instance();
    LaunchConfig::EnsureDefaults(); // a configuration is current: nothing changes
    EXPECT_EQ(LaunchConfig::get_Instance(), loaded);
    EXPECT_TRUE(LaunchConfig::get_AltMode());

    LaunchConfig::Reset();
    EXPECT_FALSE(LaunchConfig::get_IsLoaded());
    LaunchConfig::EnsureDefaults();
    EXPECT_TRUE(LaunchConfig::get_IsLoaded());
    // With defaults in place the content address no longer throws but is an optional without a
    // value, whereas the endpoint address is an empty text.
    EXPECT_FALSE(LaunchConfig::get_ContentUrl().has_value());
    EXPECT_FALSE(LaunchConfig::get_AltMode());
    EXPECT_FALSE(LaunchConfig::get_Section().get_Switch7()); // reset from the (empty) options
    EXPECT_EQ(LaunchConfig::get_Endpoints().get_ApiAddress(), u"");
}

TEST_F(LaunchConfigTest, ABadDocumentIsReportedAndNotLoaded) {
    RecordingServices services;
    LaunchConfig::SetServices(&services);
    struct Case { const char* what; const char16_t* text; };
    // The first text breaks off inside the JSON. The second is valid JSON but has no endpoints
    // section, so parsing succeeds and the failure comes from the content.
    for (Case c : std::vector<Case>{
             {"unparsable", u"{\"launch\": {\"contentUrl\": "},
             {"no endpoints", uR"({"launch":{"contentUrl":"x","altMode":"True"}})"},
         }) {
        SCOPED_TRACE(c.what);
        // The recorder is shared by both cases. Without clearing it, the second case would count
        // two reports.
        services.calls.clear();
        EXPECT_FALSE(LaunchConfig::LoadFromText(c.text));
        // A failed load still leaves an instance behind, so a non-null instance does not mean a
        // usable configuration. get_IsLoaded is what tells the two apart.
        ASSERT_NE(LaunchConfig::get_Instance(), nullptr);
        EXPECT_FALSE(LaunchConfig::get_IsLoaded());
        EXPECT_EQ(services.calls.size(), 1u);
        // rfind with position 0 can match only at the start, so a result of 0 means the entry
        // begins with "error".
        EXPECT_EQ(services.calls[0].rfind("error", 0), 0u);
    }
    // The unparsable text left nothing filled in.
    EXPECT_FALSE(LaunchConfig::LoadFromText(u"not json"));
    EXPECT_FALSE(LaunchConfig::get_ContentUrl().has_value());
    EXPECT_FALSE(LaunchConfig::get_AltMode());
    EXPECT_FALSE(LaunchConfig::get_SecondMode());
}

TEST_F(LaunchConfigTest, TypedOptionReads) {
    EXPECT_EQ(LaunchConfig::GetInt(u"n", 7), 7); // no store
    LaunchConfig::EnsureDefaults();
    // EnsureDefaults has to come first: it makes the option store available, and the reads below
    // look into the map assigned here.
    auto& options = *LaunchConfig::get_LaunchOptions();
    options = {{u"spaced", u" 42 "}, {u"bad", u"4x"}, {u"neg", u"\t-17"}, {u"big", u"2147483648"}, {u"min", u"-2147483648"},
               {u"empty", u""}, {u"sign", u"+"}, {u"t1", u"TRUE"}, {u"t2", u"1"}, {u"t3", u"yes"}, {u"t4", u"tRuE"},
               {u"dotted", u"İtrue"}, {u"url", u"a b/ü"}};
    struct IntCase { const char16_t* key; int32_t expected; };
    // Surrounding spaces and tabs are skipped and a sign is accepted, so "\t-17" gives -17. A
    // partly numeric text, a lone sign, an empty text or an absent key gives the fallback -1.
    // 2147483648 is one above the int32 maximum and also falls back, while -2147483648 is the
    // minimum and is read.
    for (IntCase c : std::vector<IntCase>{{u"spaced", 42}, {u"bad", -1}, {u"neg", -17}, {u"big", -1}, {u"min", INT32_MIN}, {u"empty", -1}, {u"sign", -1}, {u"none", -1}})
        EXPECT_EQ(LaunchConfig::GetInt(c.key, -1), c.expected) << std::string(c.key, c.key + 3);
    // "true" in any mix of upper and lower case and "1" count as true. Other text that is present,
    // such as "yes", gives false even when the fallback is true; the fallback is used only for an
    // absent key.
    EXPECT_TRUE(LaunchConfig::GetBool(u"t1", false));
    EXPECT_TRUE(LaunchConfig::GetBool(u"t2", false));
    EXPECT_FALSE(LaunchConfig::GetBool(u"t3", true));
    EXPECT_TRUE(LaunchConfig::GetBool(u"t4", false));
    EXPECT_FALSE(LaunchConfig::GetBool(u"dotted", true));
    EXPECT_TRUE(LaunchConfig::GetBool(u"none", true));
    EXPECT_EQ(LaunchConfig::GetString(u"none", u"d"), u"d");
    // The space becomes "+", the slash "%2F", and ü is escaped as its two UTF-8 bytes, C3 and BC.
    EXPECT_EQ(LaunchConfig::GetEscapedString(u"url", u""), u"a+b%2F%C3%BC");
}

TEST_F(LaunchConfigTest, InitServicesPreloadsOnce) {
    RecordingServices services;
    LaunchConfig::SetServices(&services);
    LaunchConfig::InitServices();
    LaunchConfig::InitServices();
    // Only the first call preloads. The other three steps run on every call while playing, in the
    // same order.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"preload", "coroutines", "texts read", "screens", "coroutines", "texts read", "screens"}));
    services.calls.clear();
    services.playing = false;
    LaunchConfig::InitServices();
    // When not playing, just the text table is ensured, and it is told so through the false
    // argument.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"texts"}));
}

class BuildVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildVersion::ResetForTests();
        // The process id in the folder name keeps test processes running at the same time out of
        // each other's version file.
        dir_ = std::filesystem::temp_directory_path() / ("zz_version_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        WritablePath::SetFolder(dir_.string());
    }
    void TearDown() override {
        BuildVersion::ResetForTests();
        WritablePath::SetFolder("");
        std::filesystem::remove_all(dir_);
    }
    // Installs a loader that answers only for the version resource path and reports no asset
    // otherwise. The document is captured by value, so the loader stays usable after the argument
    // is gone.
    void Ship(const std::u16string& document) {
        BuildVersion::s_LoadTextAsset = [document](const Text& path) -> std::optional<Text> {
            if (path != BuildVersion::VersionResourcePath) return std::nullopt;
            return document;
        };
    }
    std::filesystem::path dir_;
};

TEST_F(BuildVersionTest, TheShippedDocumentGivesCodeNameAndTexts) {
    EXPECT_EQ(BuildVersion::Load(), u"Zazav.0"); // no asset: the built-in texts
    EXPECT_EQ(BuildVersion::get_DisplayText(), u"Version 0 (unknown) Zazav");
    Ship(uR"({"version":{"code":"120","time":"12/19/2026 10:00:00","name":"Spring"}})");
    // The returned text is name, dot, code. The display text below uses the same record but adds
    // the time in brackets.
    EXPECT_EQ(BuildVersion::Load(), u"Spring.120");
    EXPECT_EQ(BuildVersion::get_VersionCode(), 120);
    EXPECT_EQ(BuildVersion::get_DisplayText(), u"Version 120 (12/19/2026 10:00:00) Spring");
    // A code with a letter in it is not read as 12: the whole number becomes 0.
    Ship(uR"({"version":{"code":"12a","name":"X"}})");
    BuildVersion::Load();
    EXPECT_EQ(BuildVersion::get_VersionCode(), 0);
    Ship(u"{broken");
    // A damaged shipped document throws, unlike an absent one, which falls back to the built-in
    // texts.
    EXPECT_ANY_THROW(BuildVersion::Load());
    EXPECT_EQ(BuildVersionRecord(u"1", 0, u"n").TimeText, u"01/01/1970 00:00:00");
}

TEST_F(BuildVersionTest, ResourceVersionFromTheLocalFile) {
    Ship(uR"({"version":{"code":"120","name":"Spring"}})");
    BuildVersion::Load();
    BuildVersion::DeleteVersionFile(); // none there: nothing happens
    // Without a local file the resource version is the shipped code.
    EXPECT_EQ(BuildVersion::get_ResourceVersion(), 120);

    // The resource version has already been settled as 120 above. The reset makes the next request
    // look at the file written below.
    BuildVersion::ResetForTests();
    Ship(uR"({"version":{"code":"120","name":"Spring"}})");
    BuildVersion::Load();
    BuildVersionRecord written(u"135", 0, u"");
    BuildVersion::WriteVersionFile(written);
    EXPECT_TRUE(std::filesystem::exists(dir_ / BuildVersion::VersionFileName));
    BuildVersionRecord back;
    ASSERT_TRUE(BuildVersion::ReadVersionFile(back));
    EXPECT_EQ(back.CodeText, u"135");
    EXPECT_EQ(back.TimeText, written.TimeText);
    EXPECT_EQ(BuildVersion::get_ResourceVersion(), 135);
    // The file still says 135, so getting 140 shows that the value set here wins over it.
    BuildVersion::SetResourceVersion(u"140");
    EXPECT_EQ(BuildVersion::get_ResourceVersion(), 140); // never read again

    // One file parses but holds a code that is not a number, the other is cut off. Both end at the
    // shipped code 120 instead of failing the caller.
    for (const char* file : {R"({"resource":{"code":"v2"}})", "{cut"}) {
        SCOPED_TRACE(file);
        BuildVersion::ResetForTests();
        Ship(uR"({"version":{"code":"120"}})");
        BuildVersion::Load();
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the version is requested.
        std::ofstream(dir_ / BuildVersion::VersionFileName) << file;
        EXPECT_EQ(BuildVersion::get_ResourceVersion(), 120);
    }
    BuildVersion::DeleteVersionFile();
    BuildVersionRecord none;
    EXPECT_FALSE(BuildVersion::ReadVersionFile(none));
}

} // namespace
} // namespace zz::game
