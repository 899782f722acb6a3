// The content patching flow on a recording host: the states a run walks,
// the codes that end it, the size question, wiping downloaded content, the
// configuration retries and the download walk over a fake patch backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"
#include "game/services/patch/PatchFlow.h"
#include "tests/game/network/web/WebTestSupport.h"
#include "tests/support/game/RecordingPatchHost.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace zz::game
{
namespace
{
namespace fs = std::filesystem;

// Holds the scripted web, a recording host and the list of visited states. Answers are queued with
// web.Add in the order the flow will ask for them, then Run drives the web and the flow until the
// flow ends. visited grows over every run of a test, so it must be cleared before a later run is
// compared.
class PatchFlowTest : public testing::Test
{
protected:
    PatchFlowTest() : host(m_Scratch.Path() + "/downloads/Desktop") {}

    // Runs frames until the flow finishes (or the limit), noting the states;
    // frames take a millisecond, so folder measurements on the pool finish.
    void Run(PatchFlow& flow, int frames = 3000)
    {
        for (int i = 0; i < frames && !flow.IsFinished(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            web.Frame(0.1);
            flow.Update();
            // Only the state standing after a frame is noted, and repeats are folded into one, so
            // a state entered and left within one Update does not show. -1 means no current state,
            // as while the size question is open.
            const int32_t id = flow.currentState != nullptr ? flow.currentState->Id() : -1;
            if (visited.empty() || visited.back() != id)
                visited.push_back(id);
        }
        // The frames after the end: the finished phases' own work, and a
        // download walk that goes on to its end after a failed entry.
        for (int i = 0; i < frames; ++i)
        {
            // The state is found by id whether or not it is current. If its walk never started,
            // the loop ends after one frame.
            auto& download = static_cast<DownloadState&>(*flow.GetState(DownloadState::kId));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            web.Frame(0.1);
            flow.Update();
            if (!download.IsRoutineRunning())
                break;
        }
    }
    // extra goes in unchanged before the closing brace, so it has to begin with a comma.
    std::string StatusJson(int code, const std::string& extra = "")
    {
        return "{\"status\":" + std::to_string(code) + ",\"config\":\"cfg\",\"store\":\"http://store.test/app\"" +
               extra + "}";
    }

    // Must stay above host: members are initialised in declaration order, and host's constructor
    // argument reads this path.
    ScratchFolder m_Scratch{"zz-patch-flow"};
    test::WebFixture web;
    RecordingHost host;
    std::vector<int32_t> visited;
};
} // namespace

TEST_F(PatchFlowTest, AWholeRunWalksTheStatesInstallsTheEntriesAndLoadsTheData)
{
    host.contentUrl = "http://server.test/status";
    host.account = "A17";
    host.localVersion = "3";
    // One answer for each request, in the order they are sent: status, version file, manifest.
    // Local version 3 against the server's 4 makes this an upgrade.
    web.Add(StatusJson(0));
    web.Add(VersionJson("4", "m1"));
    web.Add(ManifestJson({{"data_tables.zip", 100}, {"art.zip", 200}}));
    auto flow = PatchFlow::Create(host);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(host.objects, std::vector<std::string>{PatchFlow::kObjectName});
    Run(*flow);
    EXPECT_TRUE(flow->IsSucceeded());
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 3, 4, 5, 6}));
    EXPECT_EQ(flow->Context().resultCode, 0);
    // Requests: no-cache parameter unless the address has a query, the account after it.
    ASSERT_EQ(web.urls.size(), 3u);
    EXPECT_EQ(web.urls[0], "http://server.test/status?nocache=0.25&account=A17");
    EXPECT_EQ(web.urls[1], "http://content.test/root/version.json?nocache=0.25&account=A17");
    EXPECT_EQ(host.configTexts, std::vector<std::string>{"cfg"});
    EXPECT_EQ(host.patchUrls, (std::vector<std::string>{"http://content.test/root/Desktop/data_tables.zip",
                                                         "http://content.test/root/Desktop/art.zip"}));
    EXPECT_EQ(host.working, std::vector<bool>{true});
    EXPECT_EQ(host.savedVersion, "4");
    EXPECT_EQ(host.contentVersion, "4");
    EXPECT_EQ(host.patcherReleases, 1);
    EXPECT_EQ(host.dataLoads, 1);
    EXPECT_FALSE(host.patched); // lowered once the data is loaded
    EXPECT_TRUE(host.sleepAllowed);
    // The record ends in the size the manifest gave, 100. The second run below relies on such
    // records to skip its entries.
    EXPECT_EQ(host.store.values["data_tables.zip"], "data_tables.zip;patch;7;100");
    // This key keeps the version the run started from, while the saved version has moved on to 4.
    EXPECT_EQ(host.store.values[PatchFlow::kLocalVersionKey], "3");
    // The install folder's size is recorded; every unpacked file is kept out of backups.
    EXPECT_TRUE(host.store.values.count(host.downloads));
    EXPECT_EQ(host.noBackup.size(), 3u); // 1 file after the first entry, 2 after the second
    // A second run with the same records and folder sizes downloads nothing.
    host.patchUrls.clear();
    web.Add(StatusJson(0));
    // The marker repeats the first run's: a different one would wipe the folder whose size the
    // records are checked against.
    web.Add(VersionJson("4", "m1"));
    web.Add(ManifestJson({{"data_tables.zip", 100}, {"art.zip", 200}}));
    visited.clear();
    flow->Restart();
    Run(*flow);
    EXPECT_TRUE(flow->IsSucceeded());
    EXPECT_TRUE(host.patchUrls.empty());
}

// Runs a new flow on a new host for each row. Rows that fail at a later step need good answers for
// the steps before it: the manifest row first gets a good status and a good version file.
TEST_F(PatchFlowTest, EachFailureEndsTheRunWithItsCode)
{
    struct Row
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> answers; // body, error
        bool acceptConfig;
        int32_t dataLoadState;
        int32_t code;
    };
    // A request meant to fail gets two error answers, so that a second attempt fails too. An
    // unknown status and a refused configuration share code 4, so only the row's text tells them
    // apart in a report.
    const Row rows[] = {
        {"status request", {{"", "404 Not Found"}, {"", "404 Not Found"}}, true, 1, 3},
        {"unknown status", {{"{\"status\":9}", ""}}, true, 1, 4},
        {"refused configuration", {{"{\"status\":0,\"config\":\"x\"}", ""}}, false, 1, 4},
        {"version request", {{"{\"status\":0}", ""}, {"", "500"}, {"", "500"}}, true, 1, 8},
        {"manifest request", {{"{\"status\":0}", ""}, {VersionJson("1", ""), ""}, {"", "500"}, {"", "500"}}, true, 1, 9},
        {"empty manifest", {{"{\"status\":0}", ""}, {VersionJson("1", ""), ""}, {ManifestJson({}), ""}}, true, 1, 10},
        {"data load", {{"{\"status\":0}", ""}, {VersionJson("1", ""), ""}, {ManifestJson({{"a.zip", 1}}), ""}}, true,
         2, LoadDataState::kDataLoadFailed},
    };
    for (const Row& r : rows)
    {
        RecordingHost h(m_Scratch.Path() + "/rows");
        h.contentUrl = "http://server.test/status";
        h.acceptConfig = r.acceptConfig;
        h.dataLoadState = r.dataLoadState;
        for (const auto& [body, error] : r.answers)
            web.Add(body, error);
        auto flow = PatchFlow::Create(h);
        Run(*flow);
        EXPECT_TRUE(flow->IsFinished()) << r.what;
        EXPECT_FALSE(flow->IsSucceeded()) << r.what;
        EXPECT_EQ(flow->phase, PatchFlow::kEnded) << r.what;
        EXPECT_EQ(flow->Context().resultCode, r.code) << r.what;
        EXPECT_TRUE(h.sleepAllowed) << r.what;
        // The rows share web: answers left over or a request still open would leak into the next
        // row.
        web.script.clear();
        WwwRequest::AbortAll();
    }
}

TEST_F(PatchFlowTest, LargeDownloadsAskFirstWithRoundedUpMegabytes)
{
    struct Row
    {
        int64_t bytes;
        bool asks;
        const char* megabytes;
    };
    // Five megabytes are 5 * 1048576 = 5242880 bytes. 5242876 lies four bytes below and rounds up
    // to 5; 5242881 lies one byte above and becomes 6. One byte less than the first asking size,
    // 5242875, starts at once, as does a size of 0.
    const Row rows[] = {{5242875, false, ""}, {5242876, true, "5"}, {5242881, true, "6"}, {0, false, ""}};
    for (const Row& r : rows)
    {
        RecordingHost h(m_Scratch.Path() + "/size");
        auto flow = PatchFlow::Create(h);
        auto& manifest = static_cast<ManifestState&>(*flow->GetState(ManifestState::kId));
        manifest.DecideDownload(r.bytes);
        if (!r.asks)
        {
            EXPECT_TRUE(h.popups.empty()) << r.bytes;
            EXPECT_EQ(h.working, std::vector<bool>{true});
            ASSERT_NE(flow->currentState, nullptr);
            EXPECT_EQ(flow->currentState->Id(), DownloadState::kId);
            continue;
        }
        ASSERT_EQ(h.popups.size(), 1u) << r.bytes;
        EXPECT_EQ(h.popups[0], std::string(PatchFlow::kSizeQuestionKey) + "|{size}|" + r.megabytes);
        EXPECT_EQ(h.working, std::vector<bool>{false});
        // While the question is open there is no current state and work is reported as off; the
        // button's callback turns it on and enters the download without a frame in between.
        EXPECT_EQ(flow->currentState, nullptr);
        h.first(); // download
        EXPECT_EQ(h.working, (std::vector<bool>{false, true}));
        EXPECT_EQ(flow->currentState->Id(), DownloadState::kId);
        EXPECT_EQ(h.popupCloses, 1);
    }
}

TEST_F(PatchFlowTest, ADowngradeOrAChangedMarkerWipesTheDownloadedContent)
{
    struct Row
    {
        std::optional<std::string> local;
        const char* remote;
        const char* storedTag; // null: none stored
        const char* marker;
        bool wiped;
    };
    // Two separate causes wipe: a local version above the server's, or a marker unlike the stored
    // tag. A tag that was never stored compares like an empty one, so on a first run marker m
    // wipes and an empty marker does not.
    const Row rows[] = {
        {"5", "4", "m", "m", true},       // downgrade
        {"4", "5", "m", "m", false},      // upgrade, same tag
        {"4", "4", "m", "n", true},       // changed marker
        {"x", "1", "m", "m", false},      // not numbers: never a downgrade
        {std::nullopt, "1", nullptr, "m", true}, // first run: no tag stored
        {std::nullopt, "1", nullptr, "", false},
    };
    for (const Row& r : rows)
    {
        const std::string downloads = m_Scratch.Path() + "/wipe/Desktop";
        fs::create_directories(downloads + "/sub");
        std::ofstream(downloads + "/kept.bin") << "x";
        std::ofstream(downloads + "/sub/inner.bin") << "y";
        RecordingHost h(downloads);
        h.localVersion = r.local;
        if (r.storedTag != nullptr)
            h.store.values["PatchResetTag_tag"] = r.storedTag;
        auto flow = PatchFlow::Create(h);
        // The check below gets its reply directly, with no run before it, so the local version it
        // compares is put into the context by hand.
        flow->context.localInfo.reset();
        if (r.local)
        {
            PatchVersionInfo local;
            local.version = FromUtf8(*r.local);
            flow->context.localInfo = local;
        }
        auto& check = static_cast<VersionCheckState&>(*flow->GetState(VersionCheckState::kId));
        const std::string reply = VersionJson(r.remote, r.marker);
        check.OnSuccess(&reply);
        EXPECT_EQ(!fs::exists(downloads + "/kept.bin"), r.wiped) << r.remote << " " << r.marker;
        EXPECT_EQ(!fs::exists(downloads + "/sub"), r.wiped);
        EXPECT_TRUE(fs::exists(downloads)); // the folder itself stays
        // The reply's marker is the stored tag afterwards, wiped or not, so the same marker does
        // not wipe again on the next run. In the last row an absent key would also read as empty
        // here.
        EXPECT_EQ(h.store.values["PatchResetTag_tag"], r.marker);
        EXPECT_EQ(flow->currentState->Id(), ManifestState::kId);
        // Removed so that files kept by one row cannot be mistaken for the next row's.
        fs::remove_all(m_Scratch.Path() + "/wipe");
    }
}

TEST_F(PatchFlowTest, WithoutAContentRootOrAServerTheBuiltInDataLoads)
{
    host.contentUrl = "http://server.test/status";
    host.contentRoot.clear();
    web.Add(StatusJson(0));
    auto flow = PatchFlow::Create(host);
    Run(*flow);
    EXPECT_TRUE(flow->IsSucceeded());
    // With no content root the run goes from the status answer to the data load, passing over
    // version check, manifest and download.
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(host.versionFileDeletes, 1);
    // Both launch addresses empty: straight to the data.
    RecordingHost none(m_Scratch.Path() + "/none");
    auto idle = PatchFlow::Create(none);
    visited.clear();
    Run(*idle);
    EXPECT_TRUE(idle->IsSucceeded());
    EXPECT_EQ(visited, std::vector<int32_t>{6});
    // A flow that runs already: no second one.
    none.markerExists = true;
    EXPECT_EQ(PatchFlow::Create(none), nullptr);
}

TEST_F(PatchFlowTest, AnAvailableUpdateCanBeLaterAndMaintenanceWaits)
{
    host.contentUrl = "http://server.test/status";
    web.Add(StatusJson(7));
    auto flow = PatchFlow::Create(host);
    // Five frames are enough for the status answer and the popup. The flow then waits for a
    // button, so more frames would only run into the limit.
    Run(*flow, 5);
    EXPECT_FALSE(flow->IsFinished());
    ASSERT_TRUE(host.first && host.second);
    host.first(); // the store; the popup stays
    EXPECT_EQ(host.opened, std::vector<std::string>{"http://store.test/app"});
    EXPECT_EQ(host.popupCloses, 0);
    host.second(); // later: patching skipped, the data loads
    EXPECT_EQ(flow->currentState->Id(), LoadDataState::kId);
    Run(*flow);
    EXPECT_TRUE(flow->IsSucceeded());

    RecordingHost m(m_Scratch.Path() + "/maintenance");
    m.contentUrl = "http://server.test/status";
    web.Add("{\"status\":5,\"start\":100,\"end\":200}");
    auto waiting = PatchFlow::Create(m);
    Run(*waiting, 10);
    EXPECT_FALSE(waiting->IsFinished());
    // The notice's values come from the start and end fields of the reply. The flow stays
    // unfinished after it, unlike a run that ends with a code.
    EXPECT_EQ(m.notices, std::vector<std::string>{"patch_maintenance|{start}|100|{end}|200"});
}

TEST_F(PatchFlowTest, ARefusedConfigurationIsTriedThreeTimesThenNoticed)
{
    // With serverUrl instead of contentUrl the answers are plain texts that go to the host as
    // configurations. Each refusal leads to another request, so three answers are queued; after
    // the third the run ends with a single notice and code 4.
    host.serverUrl = "http://server.test/config?v=1";
    host.acceptConfig = false;
    for (int i = 0; i < 3; ++i)
        web.Add("bad config");
    auto flow = PatchFlow::Create(host);
    Run(*flow);
    EXPECT_EQ(flow->Context().resultCode, 4);
    EXPECT_EQ(host.configTexts.size(), 3u);
    EXPECT_EQ(host.notices, std::vector<std::string>{PatchFlow::kConfigErrorKey});
    // The address has a query already: no no-cache parameter.
    EXPECT_EQ(web.urls[0], "http://server.test/config?v=1");
}

TEST_F(PatchFlowTest, AFailedEntryStopsTheWalkButKeepsWhatWasInstalled)
{
    host.contentUrl = "http://server.test/status";
    web.Add(StatusJson(0));
    web.Add(VersionJson("2", "m"));
    // The folder in an entry's name is its install folder below downloads, and sizes are recorded
    // by folder, so one and two get keys of their own. The third archive is the one that breaks.
    web.Add(ManifestJson({{"one/a.zip", 1}, {"two/b.zip", 1}, {"bad.zip", 1}, {"four/d.zip", 1}, {"five/e.zip", 1}}));
    auto flow = PatchFlow::Create(host);
    Run(*flow);
    EXPECT_EQ(flow->phase, PatchFlow::kEnded);
    EXPECT_EQ(flow->Context().resultCode, 12);
    EXPECT_EQ(flow->Context().errorDetail, "broken: archive");
    EXPECT_EQ(host.patchUrls.size(), 3u); // four and five never started
    EXPECT_EQ(host.patcherReleases, 1);
    EXPECT_FALSE(host.store.values.count("bad.zip"));
    EXPECT_TRUE(host.store.values.count(host.downloads + "/one"));
    EXPECT_TRUE(host.store.values.count(host.downloads + "/two"));
    // A broken run never makes the server's version the local one.
    EXPECT_TRUE(host.savedVersion.empty());
    EXPECT_TRUE(host.contentVersion.empty());
    auto& download = static_cast<DownloadState&>(*flow->GetState(DownloadState::kId));
    // The count includes the failed entry: two installed plus the broken third, out of five.
    EXPECT_EQ(download.Current(), 3);
    EXPECT_EQ(download.Total(), 5);
}
} // namespace zz::game
