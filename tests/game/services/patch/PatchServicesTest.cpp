// The script side of content patching: the CRC-32 of a stream against
// Python's zlib, background tasks, the patcher's reply parsing and the
// installed-content records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/services/BackgroundTask.h"
#include "game/services/Crc32.h"
#include "game/services/patch/PatchFlow.h"
#include "game/services/PatchScreen.h"
#include "game/services/PlatformPatcher.h"

// Runs the patch services without an engine. Checksums and folder sizes are taken from real files
// in a temporary folder named after the process id, while the patcher, the record store and the
// popup talk to in-memory fakes that log what they are told. Each fake's log is then compared with
// what the service under test reports about itself. Replies that a platform plug-in would send are
// passed by hand to the patcher's Callback methods, so no download takes place.
extern const char* const ZZ_PATCH_SERVER;

namespace
{
namespace fs = std::filesystem;
using namespace zz::game;

TEST(PatchCrc32, MatchesZlibOnEveryFixture)
{
    // "123456789" is the standard CRC-32 check input. Its CRC, 0xCBF43926, has the top bit set, so
    // the int32_t result is negative (-873187034) and must be cast to uint32_t before it is
    // compared.
    std::istringstream check("123456789");
    EXPECT_EQ(static_cast<uint32_t>(Crc32::ComputeStream(check)), 0xCBF43926u);
    std::istringstream empty("");
    EXPECT_EQ(Crc32::ComputeStream(empty), 0);
    // From the current position on.
    std::istringstream tail("xx123456789");
    // Skips the two x characters. The same CRC as above shows that ComputeStream neither rewinds
    // the stream nor counts bytes already passed.
    tail.seekg(2);
    EXPECT_EQ(static_cast<uint32_t>(Crc32::ComputeStream(tail)), 0xCBF43926u);

    const fs::path dir = fs::temp_directory_path() / ("zz-crc-" + std::to_string(getpid()));
    const std::string make = std::string("python3 '") + ZZ_PATCH_SERVER + "' --make-fixtures '" + dir.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ifstream crcs(dir / "crcs.txt");
    std::string name;
    // Wider than the CRC itself: the fixture list may hold unsigned values above 2147483647, which
    // an int32_t extraction would reject, ending the loop early.
    int64_t crc;
    int checked = 0;
    while (crcs >> name >> crc)
    {
        std::ifstream file(dir / name, std::ios::binary);
        // Narrowing to uint32_t and then to int32_t gives the signed form ComputeStream returns,
        // so 3421780262 in the list would be compared as -873187034.
        EXPECT_EQ(Crc32::ComputeStream(file), static_cast<int32_t>(static_cast<uint32_t>(crc))) << name;
        ++checked;
    }
    // A missing or unreadable crcs.txt makes the loop run zero times, which would pass without
    // this lower bound.
    EXPECT_GE(checked, 8);
    fs::remove_all(dir);
}

TEST(PatchBackgroundTask, ResultsAppearOnlyOnceTheFunctionReturned)
{
    // Holds the function on its thread until the test lets go, so the checks before the release
    // cannot race with its end. A Start that ran the function inline would spin here for ever.
    std::atomic<bool> release{false};
    BackgroundTask<std::string, int64_t> task("folder", [&](const std::string& arg, bool& ok) {
        while (!release)
            std::this_thread::yield();
        ok = arg == "folder";
        return int64_t{42};
    });
    task.Start();
    EXPECT_FALSE(task.Poll());
    EXPECT_FALSE(task.Ok());
    EXPECT_EQ(task.Result(), 0);
    release = true;
    // Poll has to return true before Ok and Result are read; until then they show the defaults
    // false and 0 checked above.
    while (!task.Poll())
        std::this_thread::yield();
    EXPECT_TRUE(task.Ok());
    EXPECT_EQ(task.Result(), 42);

    // The function returns normally but reports failure through ok. Poll still becomes true, so a
    // caller must look at Ok as well to tell the two outcomes apart.
    BackgroundTask<int, int> failing(1, [](const int&, bool& ok) {
        ok = false;
        return 7;
    });
    failing.Start();
    while (!failing.Poll())
        std::this_thread::yield();
    EXPECT_FALSE(failing.Ok());
}

struct FakeBackend : IPatchBackend
{
    struct Call
    {
        std::string url, path;
        int32_t crc, id;
    };
    // The logs belong to the fixture, because the patcher takes ownership of the backend and the
    // test can no longer reach it. The fixture outlives each test body's patchers, so these
    // pointers stay valid.
    std::vector<Call>* starts;
    std::vector<int32_t>* cancels;
    int* releases;
    // What Start returns; false plays a plug-in that refuses the download.
    bool answer = true;
    bool Start(PlatformPatcher&, const std::string& url, const std::string& path, int32_t crc, int32_t id) override
    {
        starts->push_back({url, path, crc, id});
        return answer;
    }
    void Cancel(int32_t id) override { cancels->push_back(id); }
    void Release() override { ++*releases; }
};

class PlatformPatcherTest : public testing::Test
{
protected:
    std::unique_ptr<PlatformPatcher> Make(bool answer = true)
    {
        auto backend = std::make_unique<FakeBackend>();
        backend->starts = &starts;
        backend->cancels = &cancels;
        backend->releases = &releases;
        backend->answer = answer;
        return std::make_unique<PlatformPatcher>(std::move(backend));
    }
    std::vector<FakeBackend::Call> starts;
    std::vector<int32_t> cancels;
    int releases = 0;
};

TEST_F(PlatformPatcherTest, RepliesOfTheCurrentRequestOnly)
{
    auto p = Make();
    p->StartDownload("http://h/a.zip", "/d/a.zip", -5);
    // The id is read back instead of assumed, since the replies below must carry exactly the
    // number the patcher chose.
    const int first = p->requestId;
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].crc, -5);
    EXPECT_EQ(starts[0].id, first);
    p->CallbackProgress(std::to_string(first) + ":0.450000");
    EXPECT_FLOAT_EQ(p->progress, 0.45f);

    p->StartDownload("http://h/b.zip", "/d/b.zip", 0);
    EXPECT_EQ(p->requestId, first + 1);
    const std::string old = std::to_string(first);
    // Finished and canceled replies consist of the bare id, so one loop can send the outdated id
    // to both handlers.
    for (auto handler : {&PlatformPatcher::CallbackFinished, &PlatformPatcher::CallbackCanceled})
        (p.get()->*handler)(old);
    p->CallbackProgress(old + ":0.990000");
    p->CallbackError(old + ":11:/d/a.zip:1 vs 2");
    p->CallbackProgress("junk:0.5");
    // 0.45 is still the first request's value: the second StartDownload did not reset progress,
    // and neither the outdated 0.99 nor the reply with an unreadable id changed it.
    EXPECT_FLOAT_EQ(p->progress, 0.45f);
    EXPECT_FALSE(p->isDone);
    EXPECT_FALSE(p->HasError());

    const std::string cur = std::to_string(p->requestId);
    p->CallbackProgress(cur + ":1.000000");
    EXPECT_FLOAT_EQ(p->progress, 1.0f);
    p->CallbackFinished(cur);
    EXPECT_TRUE(p->isDone);
    p->Cancel();
    // Cancel passes on the current id even though this request has already finished.
    EXPECT_EQ(cancels, std::vector<int32_t>{p->requestId});
    p->Close();
    EXPECT_EQ(releases, 1);
}

// A reply reads id:code:path:message, and only the first three colons separate fields. In the
// first case the message therefore keeps its own colons, "bad entry: ../x: refused". With no
// message field, or a code such as x1 that is not a number, the error becomes 13 with an empty
// path and the whole reply as its message.
TEST_F(PlatformPatcherTest, ErrorRepliesKeepColonsOrBecome13)
{
    const struct
    {
        const char* tail; // after "id:"
        int32_t code;
        const char* path;
        const char* message; // "" = the whole reply
    } cases[] = {
        {"12:/d/a.zip:bad entry: ../x: refused", 12, "/d/a.zip", "bad entry: ../x: refused"},
        {"14:/d/a.zip:Not enough disk space! Current: 1; Required: 2", 14, "/d/a.zip",
         "Not enough disk space! Current: 1; Required: 2"},
        {"13:/d/a.zip", 13, "", ""},
        {"x1:/d/a.zip:msg", 13, "", ""},
    };
    for (const auto& c : cases)
    {
        auto p = Make();
        p->StartDownload("u", "/d/a.zip", 0);
        const std::string reply = std::to_string(p->requestId) + ":" + c.tail;
        p->CallbackError(reply);
        EXPECT_EQ(p->errorCode, c.code) << reply;
        EXPECT_EQ(p->errorPath, c.path) << reply;
        EXPECT_EQ(p->errorMessage, *c.message ? std::string(c.message) : reply) << reply;
        // A new start clears the result.
        p->StartDownload("u", "/d/a.zip", 0);
        EXPECT_FALSE(p->HasError());
        EXPECT_TRUE(p->errorMessage.empty());
    }
    auto p = Make();
    p->StartDownload("u", "p", 0);
    p->CallbackCanceled(std::to_string(p->requestId));
    // A cancel reply is recorded as error code 16 and leaves isDone false, so waiting on isDone
    // alone would miss it.
    EXPECT_EQ(p->errorCode, 16);
    EXPECT_FALSE(p->isDone);
}

TEST_F(PlatformPatcherTest, WithoutABackendOrAPlugInNothingWaitsForEver)
{
    // With a null backend the request counts as done at once, whereas a backend that refuses to
    // start gives error 13. Either way the caller sees an end without any reply.
    PlatformPatcher none(nullptr);
    none.StartDownload("u", "p", 0);
    EXPECT_TRUE(none.isDone);
    auto refused = Make(false);
    refused->StartDownload("u", "p", 0);
    EXPECT_EQ(refused->errorCode, 13);
    // No plug-in linked into this program: the real backend cannot start.
    auto real = PlatformPatcher::Create();
    real->StartDownload("u", "p", 0);
    EXPECT_EQ(real->errorCode, 13);
}

struct MapStore : IPatchRecordStore
{
    std::map<std::string, std::string> values;
    int saves = 0;
    bool HasKey(const std::string& k) override { return values.count(k) > 0; }
    std::string GetString(const std::string& k) override { return values[k]; }
    void SetString(const std::string& k, const std::string& v) override { values[k] = v; }
    void DeleteKey(const std::string& k) override { values.erase(k); }
    void Save() override { ++saves; }
};

// Global because RecordError is a plain function and has no object to keep its log in.
std::vector<std::string> g_RecordErrors;
void RecordError(const std::string& m) { g_RecordErrors.push_back(m); }

TEST(PatchRecordsTest, RecordsRoundTripAndBadOnesReadAsNone)
{
    MapStore store;
    PatchRecords::Save(store, {"bundle.zip", -123, 5242880});
    // The stored form is name;patch;crc;size, with the CRC written as a signed number.
    EXPECT_EQ(store.values["bundle.zip"], "bundle.zip;patch;-123;5242880");
    EXPECT_EQ(store.saves, 1);
    PatchRecord back;
    ASSERT_TRUE(PatchRecords::Load(store, "bundle.zip", back));
    EXPECT_EQ(back, (PatchRecord{"bundle.zip", -123, 5242880}));
    // The name is checked by itself, so this holds whether or not operator== compares it.
    EXPECT_EQ(back.name, "bundle.zip");

    g_RecordErrors.clear();
    const struct
    {
        const char* value;
        bool logged;
    } bad[] = {{"a;m;1", false}, {"a;m;x;5", true}, {"a;m;1;5.5", true}, {"a;m;99999999999;5", true}};
    for (const auto& b : bad)
    {
        store.values["k"] = b.value;
        PatchRecord r;
        EXPECT_FALSE(PatchRecords::Load(store, "k", r, &RecordError)) << b.value;
    }
    EXPECT_EQ(g_RecordErrors.size(), 3u);
    PatchRecord r;
    EXPECT_FALSE(PatchRecords::Load(store, "missing", r));

    // 9000000000 is beyond 32 bits, so the size has to stay 64-bit both when it is written and
    // when it is read.
    PatchRecords::SetStoredSize(store, "/dl/folder", 9000000000, true);
    EXPECT_EQ(PatchRecords::GetStoredSize(store, "/dl/folder"), 9000000000);
    EXPECT_EQ(PatchRecords::GetStoredSize(store, "/nowhere"), 0);
    // Digits followed by letters are rejected as a whole: the size reads as 0, not 12, and the
    // error callback is called a fourth time.
    store.values["/dl/folder"] = "12kb";
    EXPECT_EQ(PatchRecords::GetStoredSize(store, "/dl/folder", &RecordError), 0);
    EXPECT_EQ(g_RecordErrors.size(), 4u);
}
} // namespace

namespace
{
using zz::game::IUiScreenManager;
using zz::game::PatchScreen;
using zz::game::UiScreen;

// Keeps an open screen as it is, the way the screen manager does.
struct RecordingScreens : IUiScreenManager
{
    std::map<std::string, std::vector<std::any>> open;
    // Addresses only, so the test can tell whether two popups passed the very same callback
    // object.
    std::vector<const Setup*> setups;
    std::vector<std::string> closes;
    UiScreen* ShowScreen(const std::string& name, const Setup& setup, const std::vector<std::any>& args) override
    {
        setups.push_back(&setup);
        // emplace leaves an existing entry alone, so a second show under the same name keeps the
        // first popup's arguments.
        open.emplace(name, args);
        // The map entry's address stands in for a screen and serves only for comparison. Map nodes
        // do not move, so it stays the same until the entry is erased.
        return reinterpret_cast<UiScreen*>(&open[name]);
    }
    void CloseScreen(const std::string& name) override
    {
        closes.push_back(name);
        open.erase(name);
    }
};

TEST(PatchScreenPopup, SixArgumentsOnePopupAndNoManagerNoCrash)
{
    zz::game::SetUiScreenManager(nullptr);
    EXPECT_EQ(PatchScreen::ShowPopup("m", "a", nullptr, "b", nullptr, 1), nullptr);
    PatchScreen::ClosePopup();

    RecordingScreens screens;
    // The global manager now points at a local object, so it is set back to null at the end,
    // before that object goes away.
    zz::game::SetUiScreenManager(&screens);
    int pressed = 0;
    UiScreen* first = PatchScreen::ShowPopup("Download 5 MB?", "OK", [&] { pressed += 1; }, "Later",
                                             [&] { pressed += 10; }, 2);
    UiScreen* second = PatchScreen::ShowPopup("other", "x", nullptr, "y", nullptr, 0);
    EXPECT_EQ(first, second);
    ASSERT_EQ(screens.open.size(), 1u);
    // Refers into the map entry, so it is valid only until ClosePopup erases that entry.
    const auto& args = screens.open[PatchScreen::kPopupScreenName];
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(std::any_cast<std::string>(args[0]), "Download 5 MB?");
    EXPECT_EQ(std::any_cast<std::string>(args[1]), "OK");
    // any_cast matches the stored type exactly: the slots must hold std::function<void()>,
    // std::string and int32_t, not a lambda or a string literal. The two buttons add 1 and 10, so
    // 11 means each ran once.
    std::any_cast<std::function<void()>>(args[2])();
    EXPECT_EQ(std::any_cast<std::string>(args[3]), "Later");
    std::any_cast<std::function<void()>>(args[4])();
    EXPECT_EQ(pressed, 11);
    EXPECT_EQ(std::any_cast<int32_t>(args[5]), 2);
    // One set-up callback for every popup.
    ASSERT_EQ(screens.setups.size(), 2u);
    EXPECT_EQ(screens.setups[0], screens.setups[1]);

    PatchScreen::ClosePopup();
    EXPECT_EQ(screens.closes, std::vector<std::string>{PatchScreen::kPopupScreenName});
    PatchScreen::ShowPopup("new", "x", nullptr, "y", nullptr, 0);
    // Once the popup is closed the name is free again, so this time the new text is taken.
    EXPECT_EQ(std::any_cast<std::string>(screens.open[PatchScreen::kPopupScreenName][0]), "new");
    zz::game::SetUiScreenManager(nullptr);
}
} // namespace

namespace
{
using zz::game::DownloadState;

class PatchFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = fs::temp_directory_path() / ("zz-folder-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id would add its files to the sizes
        // measured here.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir / "dl/deep");
    }
    void TearDown() override { fs::remove_all(m_Dir); }
    void Write(const std::string& rel, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are on file
        // before the next call measures them. The parent folder must already exist.
        std::ofstream(m_Dir / rel, std::ios::binary) << bytes;
    }
    fs::path m_Dir;
};

TEST_F(PatchFolderTest, FolderSizeLeavesArchivesOutAndMissingFails)
{
    Write("dl/a.txt", "12345");
    Write("dl/deep/b.bin", std::string(1000, 'x'));
    Write("dl/kept.zip", std::string(400, 'z'));
    bool ok = false;
    // 5 bytes in a.txt plus 1000 in the subfolder make 1005; the 400 bytes of kept.zip are not
    // counted.
    EXPECT_EQ(DownloadState::TryGetFolderSize((m_Dir / "dl").string(), ok), 1005);
    EXPECT_TRUE(ok);
    // Run the way the walk does: on a pool thread, polled.
    zz::game::BackgroundTask<std::string, int64_t> task((m_Dir / "dl").string(), &DownloadState::TryGetFolderSize);
    task.Start();
    while (!task.Poll())
        std::this_thread::yield();
    EXPECT_TRUE(task.Ok());
    EXPECT_EQ(task.Result(), 1005);

    // ok is still true from the first call, so the check below shows that the function itself sets
    // it to false.
    EXPECT_EQ(DownloadState::TryGetFolderSize((m_Dir / "wiped").string(), ok), 0);
    EXPECT_FALSE(ok);
}

TEST_F(PatchFolderTest, KeptArchiveNeedsItsLengthAndCrc)
{
    Write("dl/c.zip", "123456789");
    const std::string path = (m_Dir / "dl/c.zip").string();
    const int32_t crc = static_cast<int32_t>(0xCBF43926u);
    EXPECT_TRUE(DownloadState::IsArchiveReusable(path, {"c.zip", crc, 9}));
    // The file has 9 bytes, so a recorded length of 10 rules it out even though the CRC matches.
    EXPECT_FALSE(DownloadState::IsArchiveReusable(path, {"c.zip", crc, 10}));
    EXPECT_FALSE(DownloadState::IsArchiveReusable(path, {"c.zip", crc + 1, 9}));
    EXPECT_FALSE(DownloadState::IsArchiveReusable(path, {"c.zip", 0, 9})); // crc 0 only for a CRC of 0
    // Length 0 and CRC 0 are what an empty file would have; a missing file must not pass for one.
    EXPECT_FALSE(DownloadState::IsArchiveReusable((m_Dir / "dl/none.zip").string(), {"none.zip", 0, 0}));
}
} // namespace
