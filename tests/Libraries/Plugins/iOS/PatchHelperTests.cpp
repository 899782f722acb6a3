// The content-patch downloader against the loopback patch server (plain and
// TLS): messages to "PlatformPatcher" in order on the main thread, the CRC
// and free-space checks, unpacking, the registry and cancelling, and one
// clear error for each hostile answer or archive.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Libraries/Plugins/iOS/PatchHelper.h"
#include "game/network/web/WwwRequest.h"
#include "tests/support/game/RecordingPatchHost.h"
#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "game/services/PlatformPatcher.h"
#include "platform/http/HttpConnection.h"
#include "platform/threads/PlatformThread.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

extern const char* const ZZ_PATCH_SERVER;

namespace patch_test
{
namespace fs = std::filesystem;

struct Message
{
    std::string method, text;
    bool onMain;
};
std::vector<Message> g_Messages;
zz::game::PlatformPatcher* g_Patcher = nullptr;

bool Record(GameObject& target, const char* method, const char* text)
{
    if (target.GetName() != std::string(PatchHelper::kReceiver))
        return true;
    g_Messages.push_back({method, text, PlatformCurrentThreadIsMain()});
    if (g_Patcher)
    {
        const std::string m = method;
        if (m == "CallbackProgress")
            g_Patcher->CallbackProgress(text);
        else if (m == "CallbackError")
            g_Patcher->CallbackError(text);
        else if (m == "CallbackFinished")
            g_Patcher->CallbackFinished(text);
        else if (m == "CallbackCanceled")
            g_Patcher->CallbackCanceled(text);
    }
    return true;
}

// Standard error (where the plug-in log goes too) into a file while alive.
class ErrCapture
{
public:
    ErrCapture()
    {
        std::fflush(stderr);
        m_Saved = dup(2);
        m_File = std::tmpfile();
        dup2(fileno(m_File), 2);
    }
    ~ErrCapture() { Text(); }
    std::string Text()
    {
        if (m_Saved >= 0)
        {
            std::fflush(stderr);
            dup2(m_Saved, 2);
            close(m_Saved);
            m_Saved = -1;
            std::rewind(m_File);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, m_File)) > 0)
                m_Text.append(buf, n);
            std::fclose(m_File);
        }
        return m_Text;
    }

private:
    int m_Saved = -1;
    FILE* m_File = nullptr;
    std::string m_Text;
};

class PatchHelperTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Dir = fs::temp_directory_path() / ("zz-patch-" + std::to_string(getpid()));
        fs::remove_all(s_Dir);
        const std::string make = std::string("python3 '") + ZZ_PATCH_SERVER + "' --make-fixtures '" +
                                 (s_Dir / "www").string() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::ifstream crcs(s_Dir / "www/crcs.txt");
        std::string name;
        int64_t crc;
        while (crcs >> name >> crc)
            s_Crcs[name] = static_cast<int32_t>(static_cast<uint32_t>(crc));
        s_Server = new LocalHttpServer((s_Dir / "www").string(), false, ZZ_PATCH_SERVER, true);
        ASSERT_TRUE(s_Server->IsRunning());
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        s_Server = nullptr;
        fs::remove_all(s_Dir);
    }
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        FinishTestObjectWorld();
        CreateRuntimeSceneManager();
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
        MakeTestGameObject(PatchHelper::kReceiver);
        SetSendScriptMessageFunction(&Record);
        DispatchScriptMessages();
        g_Messages.clear();
        fs::remove_all(s_Dir / "out");
        PatchHelper::SetFreeSpaceQuery(nullptr);
    }
    void TearDown() override
    {
        g_Patcher = nullptr;
        PatchHelper::WaitForDownloads();
        PatchHelper::SetFreeSpaceQuery(nullptr);
        PatchHelper::SetTimeoutSeconds(0);
        DispatchScriptMessages();
        SetSendScriptMessageFunction(nullptr);
        DestroyRootHierarchies();
        DestroyRuntimeSceneManager();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    static std::string Out(const std::string& rel) { return (s_Dir / "out" / rel).string(); }
    static std::string Url(const std::string& path) { return s_Server->URL(path); }
    // Runs one download to its end and gives its messages.
    std::vector<Message> Download(const std::string& path, const std::string& to, int32_t crc, int seq = 1)
    {
        _StartPatchDownload(Url(path).c_str(), to.c_str(), crc, seq);
        PatchHelper::WaitForDownloads();
        return Drain();
    }
    std::vector<Message> Drain()
    {
        DispatchScriptMessages();
        std::vector<Message> out = g_Messages;
        g_Messages.clear();
        return out;
    }
    static std::vector<std::string> Methods(const std::vector<Message>& ms)
    {
        std::vector<std::string> out;
        for (const auto& m : ms)
            out.push_back(m.method);
        return out;
    }
    static size_t CountOf(const std::vector<Message>& ms, const char* method)
    {
        size_t n = 0;
        for (const auto& m : ms)
            n += m.method == method;
        return n;
    }

    static fs::path s_Dir;
    static std::map<std::string, int32_t> s_Crcs;
    static LocalHttpServer* s_Server;
};
fs::path PatchHelperTest::s_Dir;
std::map<std::string, int32_t> PatchHelperTest::s_Crcs;
LocalHttpServer* PatchHelperTest::s_Server = nullptr;

TEST_F(PatchHelperTest, ArchiveDownloadsUnpacksAndReportsInOrder)
{
    ErrCapture err;
    const std::string to = Out("bundles/content.zip");
    auto ms = Download("/files/content.zip", to, s_Crcs["content.zip"], 7);
    const std::string log = err.Text();
    ASSERT_FALSE(ms.empty());
    EXPECT_EQ(ms.back().method, "CallbackFinished");
    EXPECT_EQ(ms.back().text, "7");
    EXPECT_EQ(CountOf(ms, "CallbackError"), 0u);
    // Transfer progress rises to 0.9; then 0.9 after the CRC; then 0.9 + 0.1 i / 5; then 1.0.
    std::vector<std::string> tail;
    double last = 0;
    bool inTransfer = true;
    for (const auto& m : ms)
    {
        EXPECT_TRUE(m.onMain);
        if (m.method != "CallbackProgress")
            continue;
        ASSERT_EQ(m.text.rfind("7:", 0), 0u) << m.text;
        const double p = std::stod(m.text.substr(2));
        if (inTransfer && p >= 0.9 - 1e-9)
            inTransfer = false;
        if (inTransfer)
        {
            EXPECT_GT(p, last);
            last = p;
        }
        else
            tail.push_back(m.text.substr(2));
    }
    EXPECT_EQ(tail, (std::vector<std::string>{"0.900000", "0.900000", "0.900000", "0.920000", "0.940000", "0.960000",
                                              "0.980000", "1.000000"}));
    // "0.900000" three times: the last transfer chunk, after the CRC, after entry 0.
    EXPECT_EQ(fs::file_size(Out("bundles/data/deep/more.bin")), 300000u);
    EXPECT_TRUE(fs::exists(to)); // the archive stays
    EXPECT_NE(log.find("addHelper 7"), std::string::npos);
    EXPECT_NE(log.find("removeHelper 7"), std::string::npos);
    EXPECT_NE(log.find("Downloading bundle: " + Url("/files/content.zip") + " to " + to), std::string::npos);
    EXPECT_NE(log.find("Finished downloading: " + Url("/files/content.zip")), std::string::npos);
    EXPECT_NE(log.find("Finished unzipping from " + to + " to " + Out("bundles")), std::string::npos);
    EXPECT_EQ(PatchHelper::getHelper(7), nullptr);
}

TEST_F(PatchHelperTest, CrcAndPathRules)
{
    // Python's zlib.crc32 of every fixture is what the download computes.
    ASSERT_EQ(static_cast<uint32_t>(s_Crcs["check.txt"]), 0xCBF43926u);
    const struct
    {
        const char* path;
        const char* to;
        int32_t crc;
        const char* unpacked; // file the unpack writes, or ""
    } cases[] = {
        {"/files/check.txt", "plain/check.txt", static_cast<int32_t>(0xCBF43926u), ""},
        {"/files/plain.bin", "plain/any.bin", 0, ""},                     // CRC 0: any content
        {"/files/content.zip", "caps/CONTENT.ZIP", 0, "caps/top.txt"},    // case ignored
        {"/files/content.zip", "in.zip/folder/c", 0, "in.zip/folder/top.txt"}, // ".zip" in a folder
        {"/nolength/content.zip", "nolen/c.zip", s_Crcs["content.zip"], "nolen/top.txt"},
    };
    for (const auto& c : cases)
    {
        auto ms = Download(c.path, Out(c.to), c.crc);
        ASSERT_FALSE(ms.empty()) << c.path;
        EXPECT_EQ(ms.back().method, "CallbackFinished") << c.to;
        EXPECT_EQ(CountOf(ms, "CallbackError"), 0u) << c.to;
        EXPECT_EQ(ms[ms.size() - 2].text, "1:1.000000") << c.to;
        EXPECT_TRUE(fs::exists(Out(c.to))) << c.to;
        if (*c.unpacked)
        {
            EXPECT_TRUE(fs::exists(Out(c.unpacked))) << c.to;
        }
        if (std::string(c.path).rfind("/nolength/", 0) == 0)
        {
            // No length, no fraction: the first progress is the one after the CRC.
            EXPECT_EQ(ms[0].text, "1:0.900000");
        }
    }
}

namespace
{
long VmSizeKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

size_t TaskCount()
{
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        n += entry.is_directory();
    return n;
}
} // namespace

// Nobody waits on the downloads in the running game: each finished thread
// must give back its stack by itself. A held (unjoined) thread keeps its
// whole stack mapped, so downloads one after another grow the address space
// by a stack each.
TEST_F(PatchHelperTest, AFinishedDownloadHoldsNoThread)
{
    pthread_attr_t attr;
    size_t stack = 0;
    ASSERT_EQ(pthread_getattr_default_np(&attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    ASSERT_GT(stack, 0u);

    constexpr int kDownloads = 24;
    const size_t tasks = TaskCount();
    long before = 0;
    for (int i = 0; i < kDownloads; ++i)
    {
        const int seq = 100 + i;
        _StartPatchDownload(Url("/files/check.txt").c_str(), Out("held/" + std::to_string(i)).c_str(),
                            s_Crcs["check.txt"], seq);
        // The helper leaves the registry as its thread ends.
        for (int t = 0; t < 1000 && PatchHelper::getHelper(seq) != nullptr; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(PatchHelper::getHelper(seq), nullptr) << i;
        for (int t = 0; t < 400 && TaskCount() > tasks; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto ms = Drain();
        ASSERT_FALSE(ms.empty());
        EXPECT_EQ(ms.back().method, "CallbackFinished") << i;
        if (i == 1)
            before = VmSizeKiB(); // after the first stacks are cached
    }
    const long grown = VmSizeKiB() - before;
    EXPECT_LT(grown, static_cast<long>(stack / 1024) * 6) << "KiB grown over " << kDownloads - 2 << " downloads";
}

TEST_F(PatchHelperTest, EachHostileAnswerEndsWithOneErrorAndNoFile)
{
    const struct
    {
        const char* path;
        int32_t crc;
        const char* code;
        const char* messagePart;
    } cases[] = {
        {"/status/404", 0, "13", "404"},
        {"/status/500", 0, "13", "500"},
        {"/files/missing.zip", 0, "13", "404"},
        {"/cut/plain.bin", 0, "13", ""},
        {"/stall/plain.bin", 0, "13", "timed out"},
        {"/files/plain.bin", 12345, "11", " vs 12345"},
        {"/files/dotdot.zip", 0, "12", "../escape.txt"},
        {"/files/inner-dotdot.zip", 0, "12", "escape.txt"},
        {"/files/absolute.zip", 0, "12", "zz-absolute-escape.txt"},
        {"/files/link.zip", 0, "12", "symbolic link"},
        {"/files/damaged.zip", s_Crcs["damaged.zip"], "12", ""},
    };
    PatchHelper::SetTimeoutSeconds(1);
    int seq = 100;
    for (const auto& c : cases)
    {
        ErrCapture err;
        const std::string to = Out("hostile/" + std::to_string(seq) + "/p.zip");
        auto ms = Download(c.path, to, c.crc, seq);
        const std::string log = err.Text();
        ASSERT_EQ(CountOf(ms, "CallbackError"), 1u) << c.path;
        EXPECT_EQ(CountOf(ms, "CallbackFinished"), 0u) << c.path;
        const std::string& text = ms.back().text;
        EXPECT_EQ(ms.back().method, "CallbackError") << c.path;
        const std::string head = std::to_string(seq) + ":" + c.code + ":" + to + ":";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        EXPECT_NE(text.find(c.messagePart, head.size()), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(to)) << c.path; // deleted
        EXPECT_FALSE(fs::exists(Out("hostile/escape.txt"))) << c.path;
        EXPECT_FALSE(fs::exists(s_Dir / "out/escape.txt")) << c.path;
        EXPECT_TRUE(log.find("Error") != std::string::npos || log.find("CRC mismatch") != std::string::npos)
            << c.path; // a logged reason
        if (std::string(c.code) == "11")
        {
            EXPECT_NE(log.find("CRC mismatch: " + std::to_string(static_cast<uint32_t>(s_Crcs["plain.bin"])) +
                               " vs 12345"),
                      std::string::npos);
        }
        ++seq;
    }
    EXPECT_FALSE(fs::exists("/tmp/zz-absolute-escape.txt"));
}

TEST_F(PatchHelperTest, FreeSpaceMustExceedWhatIsNeeded)
{
    const uint64_t size = fs::file_size(s_Dir / "www/plain.bin");
    PatchHelper::SetFreeSpaceQuery([size](const std::string&, uint64_t& free, std::string&) {
        free = size; // equal is not enough
        return true;
    });
    auto ms = Download("/files/plain.bin", Out("space/plain.bin"), 0);
    ASSERT_EQ(Methods(ms), std::vector<std::string>{"CallbackError"});
    EXPECT_EQ(ms[0].text, "1:14:" + Out("space/plain.bin") + ":Not enough disk space! Current: " +
                              std::to_string(size) + "; Required: " + std::to_string(size));
    EXPECT_FALSE(fs::exists(Out("space/plain.bin")));

    // The archive fits, its big entry does not: the error ends the run.
    PatchHelper::SetFreeSpaceQuery([](const std::string&, uint64_t& free, std::string&) {
        free = 100000;
        return true;
    });
    ms = Download("/files/content.zip", Out("space/c.zip"), 0, 2);
    ASSERT_EQ(CountOf(ms, "CallbackError"), 1u);
    EXPECT_EQ(ms.back().text, "2:14:" + Out("space/c.zip") + ":Not enough disk space! Current: 100000; Required: 300000");
    EXPECT_EQ(CountOf(ms, "CallbackFinished"), 0u);
    EXPECT_FALSE(fs::exists(Out("space/top.txt")));

    // An unreadable file system does not stop the download.
    PatchHelper::SetFreeSpaceQuery([](const std::string&, uint64_t&, std::string& error) {
        error = "no attributes";
        return false;
    });
    ms = Download("/files/plain.bin", Out("space/ok.bin"), 0, 3);
    ASSERT_FALSE(ms.empty());
    EXPECT_EQ(ms.back().method, "CallbackFinished");
}

TEST_F(PatchHelperTest, RegistryAndCancelling)
{
    // Holds state 2 until cancelled: the body stalls half way.
    _StartPatchDownload(Url("/stall/plain.bin").c_str(), Out("cancel/a.bin").c_str(), 0, 5);
    auto first = PatchHelper::getHelper(5);
    ASSERT_NE(first, nullptr);
    // A second start under the same number starts nothing.
    _StartPatchDownload(Url("/files/check.txt").c_str(), Out("cancel/b.txt").c_str(), 0, 5);
    EXPECT_EQ(PatchHelper::getHelper(5), first);
    EXPECT_EQ(PatchHelper::initWithPath_fromUrl_withCrc_withSequence("x", "y", 0, 5), nullptr);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (first->state != 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(first->state, 2);
    _CancelPatchDownload(77); // nobody: sends nothing
    auto early = Drain();
    for (const auto& m : early)
        EXPECT_EQ(m.method, "CallbackProgress");
    _CancelPatchDownload(5);
    PatchHelper::WaitForDownloads();
    auto ms = Drain();
    ASSERT_FALSE(ms.empty());
    EXPECT_EQ(ms.back().method, "CallbackCanceled");
    EXPECT_EQ(ms.back().text, "5");
    EXPECT_EQ(CountOf(ms, "CallbackCanceled"), 1u);
    EXPECT_EQ(CountOf(ms, "CallbackError"), 0u);
    EXPECT_EQ(CountOf(ms, "CallbackFinished"), 0u);
    EXPECT_FALSE(fs::exists(Out("cancel/b.txt")));
    EXPECT_TRUE(fs::exists(Out("cancel/a.bin"))); // partial file stays
    EXPECT_EQ(PatchHelper::getHelper(5), nullptr);

    // Outside state 2 a cancel does nothing.
    auto idle = PatchHelper::initWithPath_fromUrl_withCrc_withSequence(Out("cancel/c"), Url("/files/check.txt"), 0, 6);
    ASSERT_NE(idle, nullptr);
    _CancelPatchDownload(6);
    EXPECT_FALSE(idle->cancelDownload());
    EXPECT_TRUE(PatchHelper::removeHelper(6));
    EXPECT_FALSE(PatchHelper::removeHelper(6));
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PatchHelperTest, TlsDownloadChecksTheCertificate)
{
    const fs::path root = s_Dir / "www";
    LocalHttpServer tls(root.string(), true, ZZ_PATCH_SERVER, true);
    ASSERT_TRUE(tls.IsRunning());
    auto run = [&](int seq) {
        _StartPatchDownload(tls.URL("/files/content.zip").c_str(), Out("tls/" + std::to_string(seq) + "/c.zip").c_str(),
                            s_Crcs["content.zip"], seq);
        PatchHelper::WaitForDownloads();
        return Drain();
    };
    auto ms = run(1); // self-signed, not trusted
    ASSERT_EQ(CountOf(ms, "CallbackError"), 1u);
    EXPECT_EQ(ms.back().text.rfind("1:13:", 0), 0u) << ms.back().text;
    SetHttpExtraTrustedCertificates(tls.CertificatePath());
    ms = run(2);
    SetHttpExtraTrustedCertificates("");
    ASSERT_FALSE(ms.empty());
    EXPECT_EQ(ms.back().method, "CallbackFinished");
    EXPECT_TRUE(fs::exists(Out("tls/2/top.txt")));
}
TEST_F(PatchHelperTest, ThePatcherReadsTheRealPlugInsReplies)
{
    auto patcher = zz::game::PlatformPatcher::Create();
    g_Patcher = patcher.get();
    auto frames = [&] {
        // The frame loop: replies are delivered, then the patcher looked at.
        for (int i = 0; i < 2000 && !patcher->isDone && !patcher->HasError(); ++i)
        {
            DispatchScriptMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PatchHelper::WaitForDownloads();
        DispatchScriptMessages();
    };
    patcher->StartDownload(Url("/files/content.zip"), Out("flow/content.zip"), s_Crcs["content.zip"]);
    frames();
    EXPECT_TRUE(patcher->isDone);
    EXPECT_FALSE(patcher->HasError());
    EXPECT_FLOAT_EQ(patcher->progress, 1.0f);
    EXPECT_TRUE(fs::exists(Out("flow/data/table.txt")));

    patcher->StartDownload(Url("/files/dotdot.zip"), Out("flow2/d.zip"), 0);
    frames();
    EXPECT_EQ(patcher->errorCode, 12);
    EXPECT_EQ(patcher->errorPath, Out("flow2/d.zip"));
    EXPECT_NE(patcher->errorMessage.find("../escape.txt"), std::string::npos) << patcher->errorMessage;
    EXPECT_FALSE(patcher->isDone);
    patcher->Close();
    g_Patcher = nullptr;
}

// The content patching flow against the loopback server: the real requests,
// the real plug-in downloading, checking and unpacking, the records and the
// folder sizes; a second run fetches nothing; a hostile archive ends the run
// with its code, writes nothing outside and records no new version.
class PluginPatchHost : public zz::game::RecordingHost
{
public:
    using RecordingHost::RecordingHost;
    std::unique_ptr<zz::game::PlatformPatcher> CreatePatcher() override
    {
        auto patcher = zz::game::PlatformPatcher::Create();
        g_Patcher = patcher.get();
        return patcher;
    }
};

std::string ServerManifest(const std::vector<std::string>& names, const std::map<std::string, int32_t>& crcs,
                           const fs::path& www)
{
    zz::game::PatchManifest manifest;
    for (const std::string& name : names)
    {
        zz::game::PatchManifestEntry e;
        e.name = zz::game::FromUtf8(name);
        e.size = int64_t(fs::file_size(www / name));
        e.crc = crcs.at(name);
        manifest.Entries().Add(e.name, e);
    }
    zz::game::JsonDataNodeSerializer s;
    return zz::game::ToUtf8(s.ToText(manifest, zz::game::ManifestState::kRootName, false));
}

TEST_F(PatchHelperTest, TheFlowPatchesFromTheLoopbackServer)
{
    const fs::path www = s_Dir / "www";
    std::ofstream(www / "status.json") << "{\"status\":0,\"config\":\"cfg\"}";
    std::ofstream(www / "version.json") << zz::game::VersionJson("12", "release-a");
    std::ofstream(www / "manifest.json") << ServerManifest({"content.zip", "dirs.zip"}, s_Crcs, www);
    PluginPatchHost host(Out("flow-run/Desktop"));
    host.contentUrl = Url("/files/status.json");
    host.contentRoot = Url("/files/");
    auto run = [&](zz::game::PatchFlow& flow) {
        for (int i = 0; i < 4000 && !flow.IsFinished(); ++i)
        {
            zz::game::CoroutineHost::Instance().Update();
            DispatchScriptMessages();
            flow.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 500; ++i) // the walk's own end after a failure
        {
            DispatchScriptMessages();
            flow.Update();
            auto& d = static_cast<zz::game::DownloadState&>(*flow.GetState(zz::game::DownloadState::kId));
            if (!d.IsRoutineRunning())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        PatchHelper::WaitForDownloads();
        g_Patcher = nullptr;
    };
    auto flow = zz::game::PatchFlow::Create(host);
    run(*flow);
    ASSERT_TRUE(flow->IsSucceeded()) << flow->Context().resultCode << " " << flow->Context().errorDetail;
    EXPECT_TRUE(fs::exists(Out("flow-run/Desktop/data/table.txt")));
    EXPECT_TRUE(fs::is_directory(Out("flow-run/Desktop/only/inner")));
    EXPECT_EQ(host.savedVersion, "12");
    EXPECT_EQ(host.store.values.count("content.zip"), 1u);
    bool ok = false;
    EXPECT_EQ(host.store.values[Out("flow-run/Desktop")],
              std::to_string(zz::game::DownloadState::TryGetFolderSize(Out("flow-run/Desktop"), ok)));
    EXPECT_FALSE(CountOf(g_Messages, "CallbackError"));

    // The same version again: nothing to fetch, the content stays.
    g_Messages.clear();
    flow->Restart();
    run(*flow);
    EXPECT_TRUE(flow->IsSucceeded());
    EXPECT_EQ(CountOf(g_Messages, "CallbackFinished"), 0u);

    // A new version whose archive climbs out of its folder.
    std::ofstream(www / "version.json") << zz::game::VersionJson("13", "release-a");
    std::ofstream(www / "manifest.json") << ServerManifest({"content.zip", "dotdot.zip"}, s_Crcs, www);
    host.savedVersion.clear();
    flow->Restart();
    run(*flow);
    EXPECT_EQ(flow->phase, zz::game::PatchFlow::kEnded);
    EXPECT_EQ(flow->Context().resultCode, 12);
    EXPECT_FALSE(fs::exists(Out("flow-run/escape.txt")));
    EXPECT_FALSE(fs::exists(s_Dir / "escape.txt"));
    EXPECT_TRUE(host.savedVersion.empty());
    EXPECT_EQ(host.store.values.count("dotdot.zip"), 0u);
    EXPECT_EQ(host.store.values.count("content.zip"), 1u); // installed before stays recorded
    zz::game::WwwRequest::AbortAll();
}
} // namespace patch_test
