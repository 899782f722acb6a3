// The launch context over the bundle's document through the native reader,
// and the address join beneath it.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "game/flow/TableAccess.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/services/LaunchContext.h"
#include "game/services/UrlUtil.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;
using game_test::CountLog;
using game_test::Log;

// Standard error into a file while alive; Text() gives what was written.
class StderrCapture
{
public:
    StderrCapture()
    {
        // Flushed before the switch so that text buffered earlier still goes to the real standard
        // error.
        std::fflush(stderr);
        m_Saved = dup(2);
        m_File = std::tmpfile();
        // Redirects descriptor 2 itself, so output is caught however it is written, not just
        // through the C stream.
        dup2(fileno(m_File), 2);
    }
    ~StderrCapture() { Stop(); }
    // Ends the capture before reading; what is written to standard error afterwards is no longer
    // collected.
    std::string Text()
    {
        Stop();
        // The redirected descriptor shares its position with m_File, so after the writes it stands
        // at the end and has to go back to the start.
        std::rewind(m_File);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_File)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    void Stop()
    {
        // Runs from Text and again from the destructor. The -1 set below makes the second call do
        // nothing, so a closed descriptor is not restored twice.
        if (m_Saved >= 0)
        {
            // Pushes buffered text into the capture file before descriptor 2 points back to the
            // original.
            std::fflush(stderr);
            dup2(m_Saved, 2);
            close(m_Saved);
            m_Saved = -1;
        }
    }
    int m_Saved = -1;
    FILE* m_File = nullptr;
};

class LaunchContextTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        GameSettings::ResetInstance();
        // Init registers the context's own address, and the tests keep their contexts on the
        // stack, so the pointer is cleared here and in TearDown.
        AppServices::SetLaunchContext(nullptr);
        LaunchContext::s_ConfigText.reset();
        std::filesystem::create_directories(GetBundlePath());
    }
    void TearDown() override
    {
        AppServices::SetLaunchContext(nullptr);
        GameSettings::ResetInstance();
        DataTableManager::ResetInstance();
        FlowWorld::TearDown();
    }
    // Replaces any earlier document. Binary mode writes the bytes unchanged, which the undecodable
    // samples need.
    void WriteDocument(const std::string& bytes)
    {
        std::ofstream(GetBundlePath() + "/LaunchContext.json", std::ios::binary) << bytes;
    }
    static std::string Doc(const std::string& members) { return "{" + members + "}"; }
    static void ExpectDefaults(const LaunchContext& c)
    {
        EXPECT_EQ(c.get_kind(), LaunchKind::Release);
        EXPECT_EQ(c.GetKindName(), "release");
        EXPECT_EQ(c.get_serverUrl(), "");
        EXPECT_EQ(c.get_serverRoot(), "");
        EXPECT_EQ(c.get_serverPath(), "");
        EXPECT_EQ(c.get_contentUrl(), "");
        // The key has no value at all here. That differs from a document which was read but omits
        // it, where kDefaultAnalyticsApiKey applies.
        EXPECT_FALSE(c.get_analyticsApiKey().has_value());
        EXPECT_FALSE(c.get_appStoreId().has_value());
    }
};

TEST_F(LaunchContextTest, MissingEmptyAndUndecodableDocumentsKeepTheDefaults)
{
    {
        StderrCapture err;
        char* text = _GetLaunchContext();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        // The text comes back as a heap copy owned by the caller, even when it is empty.
        std::free(text);
        EXPECT_NE(err.Text().find("[LaunchContext] LaunchContext.json is missing from the main bundle"),
                  std::string::npos);
    }
    {
        // 0xff and 0xfe cannot occur in UTF-8, so the file exists but does not decode; the message
        // differs from the one for an absent file.
        WriteDocument("{\"kind\": \"Review\xff\xfe\"}");
        StderrCapture err;
        char* text = _GetLaunchContext();
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        std::free(text);
        EXPECT_NE(err.Text().find("[LaunchContext] Could not read contents of LaunchContext.json "), std::string::npos);
    }
    // An empty file, and a UTF-8 lead byte with nothing after it. Both end as empty text, which
    // Init accepts without logging an error.
    for (const char* bytes : {"", "\xc3"})
    {
        WriteDocument(bytes);
        StderrCapture err;
        LaunchContext c;
        EXPECT_TRUE(c.Init());
        // Called for its side effect: it ends the capture before the checks run.
        err.Text();
        ExpectDefaults(c);
        // Loaded means that Init has finished, not that a document was found.
        EXPECT_TRUE(c.get_isLoaded());
        EXPECT_EQ(AppServices::GetLaunchContext(), &c);
        EXPECT_EQ(CountLog(0), 0);
    }
}

TEST_F(LaunchContextTest, ReadsTheMembersAndBuildsTheAddresses)
{
    LaunchContext::s_ConfigText = "1.4.7";
    // Mixed case in the kind, a slash at the end of the root and {kind} used twice each exercise a
    // rule: names match without case, the join adds no second slash, and every placeholder is
    // replaced, with the kind in lower case.
    WriteDocument(Doc("\"kind\": \"dEvElOp\", \"serverRoot\": \"http://127.0.0.1:8080/\", \"serverPath\": \"game\","
                      "\"contentUrl\": \"http://cdn/{kind}/{config}/{kind}\", \"analyticsApiKey\": \"k-1\","
                      "\"appStoreId\": \"id42\""));
    // The document has no language member; the context takes it from the settings.
    GameSettings::get_Instance()->set_language(GameLanguage::German);
    LaunchContext c;
    ASSERT_TRUE(c.Init());
    EXPECT_EQ(c.get_kind(), LaunchKind::Develop);
    EXPECT_EQ(c.GetKindName(), "develop");
    EXPECT_EQ(c.get_serverUrl(), std::string("http://127.0.0.1:8080/game") + LaunchContext::kServerSuffix);
    EXPECT_EQ(c.get_contentUrl(), "http://cdn/develop/1.4.7/develop");
    EXPECT_EQ(c.get_analyticsApiKey(), "k-1");
    EXPECT_EQ(c.get_appStoreId(), "id42");
    EXPECT_EQ(c.get_language(), GameLanguage::German);
    // Reading the language above is what logs this one warning, which ends with the language's
    // name.
    ASSERT_EQ(CountLog(2), 1);
    EXPECT_EQ(Log().back().text, std::string(LaunchContext::kLanguageWarningPrefix) + "German");

    // Missing optional members take their defaults; the kind may be its number.
    WriteDocument(Doc("\"kind\": \"2\", \"serverPath\": \"/only\", \"contentUrl\": \"plain\""));
    LaunchContext second;
    ASSERT_TRUE(second.Init());
    EXPECT_EQ(second.get_kind(), LaunchKind::Review);
    EXPECT_EQ(second.get_contentUrl(), "plain");
    // Without a root the path stands alone, its leading slash kept, and the suffix still follows.
    EXPECT_EQ(second.get_serverUrl(), std::string("/only") + LaunchContext::kServerSuffix);
    EXPECT_EQ(second.get_analyticsApiKey(), LaunchContext::kDefaultAnalyticsApiKey);
    EXPECT_FALSE(second.get_appStoreId().has_value());
    // The latest context to run Init replaces the one registered before.
    EXPECT_EQ(AppServices::GetLaunchContext(), &second);
}

TEST_F(LaunchContextTest, ABadDocumentLogsOneErrorAndStartUpGoesOn)
{
    const char* documents[] = {
        "{\"kind\": \"Release\", \"serverPath\": ",                   // cut short
        "{\"kind\": \"Nightly\", \"serverPath\": \"p\"}",             // unknown kind
        "{\"kind\": \"Release\", \"serverRoot\": \"http://h\"}",      // no server path
    };
    for (const char* doc : documents)
    {
        // Cleared for each document so that the count of one error belongs to this document alone.
        Log().clear();
        WriteDocument(doc);
        LaunchContext c;
        ASSERT_TRUE(c.Init()) << doc;
        // Nothing is kept from a rejected document: the third one has a good serverRoot, yet the
        // root stays empty.
        ExpectDefaults(c);
        EXPECT_TRUE(c.get_isLoaded());
        EXPECT_EQ(AppServices::GetLaunchContext(), &c);
        ASSERT_EQ(CountLog(0), 1) << doc;
        for (const auto& e : Log())
            if (e.type == 0)
            {
                // rfind with position 0 can match only at the start, so this tests for a prefix;
                // details may follow it.
                EXPECT_EQ(e.text.rfind(LaunchContext::kDocumentError, 0), 0u) << e.text;
            }
    }
}

TEST_F(LaunchContextTest, TheRunsDocumentReadsBack)
{
    // Set before the document is written and read; the content address below must contain it.
    LaunchContext::s_ConfigText = "2.0.1";
    ASSERT_TRUE(LaunchContextDocument().WriteInto(GetBundlePath()));
    LaunchContext c;
    ASSERT_TRUE(c.Init());
    EXPECT_EQ(CountLog(0), 0);
    EXPECT_EQ(c.get_kind(), LaunchKind::Develop);
    EXPECT_EQ(c.get_serverUrl(), std::string("http://127.0.0.1:8080/game") + LaunchContext::kServerSuffix);
    EXPECT_EQ(c.get_contentUrl(), "http://127.0.0.1:8080/content/develop/2.0.1/");
    EXPECT_EQ(c.get_analyticsApiKey(), LaunchContext::kDefaultAnalyticsApiKey);
}

// The context is read from a document but cannot be written to a node, not even an empty one.
TEST_F(LaunchContextTest, WriteToNodeAlwaysFails)
{
    LaunchContext c;
    DataNode node;
    EXPECT_THROW(c.WriteToNode(node), NotSupportedError);
}

class UrlUtilTest : public flow_test::FlowWorld
{
};

TEST_F(UrlUtilTest, JoinsWithExactlyOneSlash)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* joined;
    } cases[] = {
        {"http://h/", "api", "http://h/api"},
        {"http://h//", "/api", "http://h/api"},
        {"http://h", "api", "http://h/api"},
        {"http://h", "//api", "http://h//api"},
        {"http://h///", "", "http://h/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlUtil::Join(c.first, c.second), c.joined) << c.first << " + " << c.second;
    std::string second = "path";
    EXPECT_EQ(UrlUtil::Join(nullptr, &second), "path");
    EXPECT_EQ(UrlUtil::Join(std::string(), second), "path");
    // A null and an empty first part each return the second unchanged and log one warning, hence
    // two.
    EXPECT_EQ(CountLog(2), 2);
    std::string first = "x";
    EXPECT_THROW(UrlUtil::Join(&first, nullptr), NullReferenceError);
    // The number is how many slashes the result ends with, so "x" gains two here, while "a///"
    // with 0 loses its three.
    EXPECT_EQ(UrlUtil::TrimTrailingSlashes(&first, 2), "x//");
    std::string slashes = "a///";
    EXPECT_EQ(UrlUtil::TrimTrailingSlashes(&slashes, 0), "a");
}
} // namespace
