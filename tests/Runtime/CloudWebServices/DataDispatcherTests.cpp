// The data dispatcher over a scripted REST client: request bodies and their
// bookkeeping headers, retries after the configured delays, throttled runs,
// expiry, the producer's filling block, and answers that count as accepted.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/CloudWebServices/CloudClock.h"
#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/DataBlock.h"
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Math/Hash.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
// The time the code under test sees. It moves when a test changes it and is not put back between
// tests, so they work with distances from it and not with fixed times.
int64_t g_Now = 1767000000;
int64_t FakeNow()
{
    return g_Now;
}

// Records each request; answers with the scripted statuses (200 when none
// is left) when polled.
class ScriptedClient : public RestClient<WWWRestHeaderMap>
{
public:
    // A copy made at the moment of sending, so later requests that reuse the same buffer or header
    // map cannot change what a test compares.
    struct Request
    {
        std::string url, body;
        WWWRestHeaderMap headers;
        std::string Header(const char* name) const
        {
            // Looks the name up without inserting it, and the marker sets an absent header apart
            // from an empty one.
            WWWRestHeaderMap::const_iterator it = headers.find(name);
            return it != headers.end() ? it->second : std::string("<none>");
        }
    };
    // Clears the current answer and the receiver's state. The recorded requests and the remaining
    // script stay, since Post calls this every time.
    void Reset() override
    {
        status = 0;
        pending = false;
        if (m_Downloader != nullptr)
            m_Downloader->ResetState();
    }
    bool Get() override { return Post(); }
    bool Post() override
    {
        // Has to come before pending is set, because Reset clears that flag.
        Reset();
        sent.push_back({m_Url, m_Body != nullptr ? std::string(static_cast<const char*>(m_Body), m_BodyLength) : "",
                        m_RequestHeaders});
        pending = true;
        return true;
    }
    bool IsDone() override { return !pending; }
    IRestClient* GetClient() override { return this; }
    bool IsAvailable() override { return true; }
    void Update() override
    {
        if (!pending || m_Downloader == nullptr)
            return;
        // The request is marked as over and its status set before the receiver is told. The
        // callback may ask for both or post the next request at once, and clearing the flag
        // afterwards would lose that request.
        pending = false;
        status = 200;
        if (!answers.empty())
        {
            status = answers.front();
            answers.pop_front();
        }
        // The same split as in the WWW client: 200 and 204 succeed, while 206, 302 and 304 end as
        // failures.
        if (status >= 200 && status <= 204)
            m_Downloader->OnSucceeded();
        else
            m_Downloader->OnFailed();
    }
    int32_t GetStatusCode() override { return status; }

    std::vector<Request> sent;
    std::deque<int32_t> answers;
    bool pending = false;
    int32_t status = 0;

private:
    const WWWRestHeaderMap& EvaluatedResponseHeaders() override { return response; }
    WWWRestHeaderMap response;
};

// Fixture around a real dispatcher, scheduler and archive folder, with the network and the clock
// replaced. SaveBlock puts a block on disk, Drain lets the worker finish its jobs, and Tick hands
// over the scripted answer, so a test decides exactly when each step happens.
class Dispatching : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        SetCloudClock(&FakeNow);
        archive = scratch.File("ArchivedEvents");
        // The archive folder must exist before Init receives its path, and the scheduler must run,
        // because it refuses jobs otherwise.
        ASSERT_TRUE(CreateDirectoryRecursive(archive));
        ASSERT_TRUE(scheduler.Start());
        dispatcher.SetRestClient(&client);
        ASSERT_TRUE(dispatcher.Init(archive, buffer, sizeof buffer, &scheduler));
        // Nothing connects to these addresses. They are there to be compared with what the
        // scripted client recorded.
        config.jsonUrl = "http://cloud.invalid/json";
        config.linesUrl = "http://cloud.invalid/lines";
    }
    void TearDown() override
    {
        // Halted before its scheduler stops, so that it posts no further jobs to it.
        dispatcher.Halt();
        scheduler.Stop();
        SetCloudClock(nullptr);
        DestroyFileSystem();
    }
    // A block on disk as the producer leaves it.
    std::string SaveBlock(const std::string& header, const std::vector<std::string>& texts,
                          const std::string& selector = "", int64_t created = 0)
    {
        const int64_t saved = g_Now;
        // The block takes its age from the clock, so the clock is turned back until Save is done
        // and then restored. Zero means that the block is made now.
        if (created != 0)
            g_Now = created;
        DataBlock block;
        block.folder = archive;
        block.sessionHeader = header;
        block.selector = selector;
        for (const std::string& t : texts)
        {
            QueuedEventRecord* e = NewEventRecord(t);
            block.AddEvent(e);
            ReleaseEventRecord(e);
        }
        EXPECT_TRUE(block.Save());
        g_Now = saved;
        return block.name;
    }
    void Drain()
    {
        // Stop returns when the posted jobs have run, which makes it a way to wait for the worker.
        // Start then opens the scheduler for the next ones.
        scheduler.Stop();
        scheduler.Start();
    }
    // Jobs and frames until nothing moves.
    void Pump(int frames = 50)
    {
        // A round runs the waiting jobs, then lets Tick deliver one answer, which may post new
        // jobs. The last Drain runs what the final Tick posted. The clock stands still here, so a
        // dispatcher waiting for a delay stays waiting however many rounds there are.
        for (int i = 0; i < frames; ++i)
        {
            Drain();
            dispatcher.Tick();
        }
        Drain();
    }
    std::set<std::string> Folders()
    {
        std::set<std::string> names;
        GetFolderContents(archive, names, kFolderContentsRelativeToBase, archive);
        return names;
    }

    ScratchFolder scratch{"zz-cloud-dispatch"};
    std::string archive;
    char buffer[2048];
    CloudJobScheduler scheduler;
    ScriptedClient client;
    // Declared after the buffer, the scheduler and the client, so it is destroyed before the
    // things it was given to use.
    DataDispatcher dispatcher;
    DispatchConfig config;
};

// Writes the hash of a body in the form the data_block_id header uses, to compare with what was
// sent.
std::string HashHex(const std::string& body)
{
    uint64_t a = 0, b = 0;
    const Hash128Pair h = ComputeHash128(body.data(), body.size(), &a, &b);
    std::string out;
    char digits[4];
    for (uint64_t half : {h.first, h.second})
        for (int i = 0; i < 8; ++i)
        {
            // The lowest byte of a half comes first, so 0x0123456789abcdef is written as
            // efcdab8967452301.
            std::snprintf(digits, sizeof digits, "%02x", unsigned((half >> (8 * i)) & 0xFF));
            out += digits;
        }
    return out;
}
} // namespace

TEST_F(Dispatching, TheInitialConfigurationSendsOneEventPerRequestThenDeletesTheFolder)
{
    SaveBlock("{\"s\":1}", {"{\"e\":1}", "{\"e\":2}", "{\"e\":3}"});
    ASSERT_TRUE(dispatcher.Run(&config));
    Pump();
    ASSERT_EQ(client.sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const ScriptedClient::Request& r = client.sent[i];
        EXPECT_EQ(r.url, config.jsonUrl);
        // The saved text goes into the body as it is, and the session header is repeated in each
        // of the three requests.
        EXPECT_EQ(r.body, "{\"header\":{\"s\":1},\"events\":[{\"e\":" + std::to_string(i + 1) + "}]}");
        EXPECT_EQ(r.Header("event_count"), "1");
        // The event and retry counts start afresh for each request, while continuous_request goes
        // on from 1 to 3 as one request follows the last without a wait.
        EXPECT_EQ(r.Header("data_retry_count"), "1");
        EXPECT_EQ(r.Header("continuous_request"), std::to_string(i + 1));
        EXPECT_EQ(r.Header("expired_session_dropped"), "0");
        EXPECT_EQ(r.Header("data_block_id"), HashHex(r.body));
        EXPECT_EQ(r.Header("Accept"), "*/*");
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
    }
    EXPECT_TRUE(Folders().empty());
    EXPECT_TRUE(dispatcher.IsIdle());
}

TEST_F(Dispatching, LineFormatAndTheDirectAddressOfTypeThree)
{
    config.format = 2;
    // Zero lifts the limit, so the whole block goes out in one request.
    config.maxEventsPerRequest = 0;
    SaveBlock("{\"s\":2}", {"first", "", "second"});
    ASSERT_TRUE(dispatcher.Run(&config));
    Pump();
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(client.sent[0].url, config.linesUrl);
    EXPECT_EQ(client.sent[0].body, "{\"common\":{\"s\":2}}\nfirst\nsecond\n");
    // An empty event leaves an empty line on disk, which loads as nothing.
    EXPECT_EQ(client.sent[0].Header("event_count"), "2");
    // In memory it is skipped in the body but counted.
    std::vector<QueuedEventRecord*> events = {NewEventRecord("a"), NewEventRecord(""), NewEventRecord("b")};
    // The last argument says how many events to take from the front. Three give a and b, while two
    // give a alone, because the empty one uses up a place. An empty session header leaves the
    // header key out.
    EXPECT_EQ(DataDispatcher::JsonBody(config, "", events, 3), "{\"events\":[a,b]}");
    EXPECT_EQ(DataDispatcher::JsonBody(config, "{}", events, 2), "{\"header\":{},\"events\":[a]}");
    DispatchConfig keys = config;
    // A quote in the configured key has to be escaped, or the common line would not be valid JSON.
    keys.commonKey = "odd\"key";
    EXPECT_EQ(DataDispatcher::LineBody(keys, "{}", events, 3), "{\"odd\\\"key\":{}}\na\nb\n");
    for (QueuedEventRecord* e : events)
        ReleaseEventRecord(e);

    // In the selector the type stands before the bar and the address after it. Such a block sends
    // the bare event text, one event per request, even with the limit lifted above.
    SaveBlock("", {"alone", "next"}, "3|http://direct.invalid/in");
    // The dispatcher is running but has found nothing more to do. Kick makes it look at the
    // archive again.
    dispatcher.Kick();
    Pump();
    ASSERT_EQ(client.sent.size(), 3u);
    EXPECT_EQ(client.sent[1].url, "http://direct.invalid/in");
    EXPECT_EQ(client.sent[1].body, "alone");
    EXPECT_EQ(client.sent[2].body, "next");
    EXPECT_TRUE(Folders().empty());
}

TEST_F(Dispatching, FailuresWaitForTheNextConfiguredDelayTheLastRepeats)
{
    config.retryDelays = {1, 2, 30, 60, 120, 300};
    SaveBlock("", {"e"});
    // Seven scripted failures. With the script used up, the eighth request is answered with 200.
    for (int i = 0; i < 7; ++i)
        client.answers.push_back(500);
    ASSERT_TRUE(dispatcher.Run(&config));
    Drain();
    // The first failure already waits for the second entry, 2 and not 1. From the fifth one on,
    // the last entry, 300, is used again and again.
    const int32_t expected[] = {2, 30, 60, 120, 300, 300, 300};
    for (int failure = 0; failure < 7; ++failure)
    {
        dispatcher.Tick(); // the answer: a failure
        ASSERT_EQ(dispatcher.GetRetryDelay(), expected[failure]) << failure;
        // One second short of the delay nothing may be sent. The single second added further down
        // makes it due, which pins the limit exactly.
        g_Now += expected[failure] - 1;
        dispatcher.Tick();
        Drain();
        EXPECT_EQ(client.sent.size(), size_t(failure + 1)) << "retried early";
        g_Now += 1;
        dispatcher.Tick();
        Drain();
        ASSERT_EQ(client.sent.size(), size_t(failure + 2));
        // The first send counts as 1, so the request after the first failure carries 2.
        EXPECT_EQ(client.sent.back().Header("data_retry_count"), std::to_string(failure + 2));
        EXPECT_EQ(client.sent.back().body, client.sent.front().body);
    }
    Pump(); // the eighth answer is a success
    EXPECT_TRUE(Folders().empty());
    // A success clears the delay, so a later failure does not start from 300.
    EXPECT_EQ(dispatcher.GetRetryDelay(), 0);
}

TEST_F(Dispatching, RefusalsAreAcceptedTimeOutsAndThrottlesAreRetried)
{
    struct Case
    {
        int32_t status;
        bool retried;
    };
    // A 4xx answer means that sending again would not help, so the block is dropped as if
    // accepted. The exceptions are 408 and 429, which are retried like 5xx and 3xx.
    const Case cases[] = {{404, false}, {400, false}, {499, false}, {408, true}, {429, true}, {503, true}, {302, true}};
    for (const Case& c : cases)
    {
        client.sent.clear();
        client.answers = {c.status};
        SaveBlock("", {"x"});
        // The first row starts the dispatcher. It stays running for the others, which just need to
        // be told of the new block.
        if (dispatcher.GetState() != DataDispatcher::kStateRunning)
            ASSERT_TRUE(dispatcher.Run(&config));
        else
            dispatcher.Kick();
        // The first Drain sends the request, Tick delivers the answer, and the second Drain runs
        // the deletion, if there is one.
        Drain();
        dispatcher.Tick();
        Drain();
        EXPECT_EQ(dispatcher.GetRetryDelay() != 0, c.retried) << c.status;
        EXPECT_EQ(Folders().empty(), !c.retried) << c.status;
        if (c.retried)
        {
            EXPECT_EQ(dispatcher.GetRetryDelay(), 60) << c.status; // none configured
            g_Now += 60;
            Pump();
            EXPECT_TRUE(Folders().empty()) << c.status;
        }
    }
}

TEST_F(Dispatching, TheTwentyFirstRequestInARowWaitsTheContinuousDelay)
{
    std::vector<std::string> events;
    for (int i = 0; i < 21; ++i)
        events.push_back("{\"n\":" + std::to_string(i) + "}");
    SaveBlock("", events);
    ASSERT_TRUE(dispatcher.Run(&config));
    // Sixty rounds would be enough for 21 requests, so stopping at 20 is due to the limit and not
    // to a lack of frames.
    Pump(60);
    ASSERT_EQ(client.sent.size(), 20u);
    EXPECT_EQ(client.sent.back().Header("continuous_request"), "20");
    EXPECT_EQ(dispatcher.GetRetryDelay(), config.continuousDelaySeconds);
    // Once the wait is over the count of requests in a row begins at 1 again, and the last event
    // goes out.
    g_Now += config.continuousDelaySeconds;
    Pump();
    ASSERT_EQ(client.sent.size(), 21u);
    EXPECT_EQ(client.sent.back().Header("continuous_request"), "1");
    EXPECT_TRUE(Folders().empty());
}

TEST_F(Dispatching, TheProducersFillingBlockEndsTheSearch)
{
    const std::string older = SaveBlock("", {"later"}, "", g_Now - 10);
    DataBlock filling;
    filling.folder = archive;
    filling.name = "1000.00000000"; // lists before the older block
    ASSERT_TRUE(CreateDirectoryRecursive(archive + "/" + filling.name));
    // Tells the dispatcher that the producer is still writing this block. The search ends there
    // instead of passing over it, so the older block behind it stays unsent as well.
    dispatcher.OnBlockOpened(&filling);
    ASSERT_TRUE(dispatcher.Run(&config));
    Pump();
    EXPECT_TRUE(client.sent.empty());
    EXPECT_EQ(Folders().count(older), 1u);
}

TEST_F(Dispatching, AnExpiredBlockGoesUnsentAndTheNextRequestSaysSo)
{
    config.expirySeconds = 100;
    // At 200 seconds this block is past the limit of 100, while the next one, at 5, is well within
    // it.
    SaveBlock("", {"stale"}, "", g_Now - 200);
    SaveBlock("", {"fresh"}, "", g_Now - 5);
    ASSERT_TRUE(dispatcher.Run(&config));
    Pump();
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(client.sent[0].body, "{\"events\":[fresh]}");
    // The dropped block is reported by the next request that does go out, here the one for the
    // fresh block.
    EXPECT_EQ(client.sent[0].Header("expired_session_dropped"), "1");
    EXPECT_TRUE(Folders().empty());
}

TEST_F(Dispatching, BlocksThatDoNotLoadOrCarryTheMarkerAreDeleted)
{
    ASSERT_TRUE(CreateDirectoryRecursive(archive + "/123.deadbeef")); // neither "e" nor "s"
    const std::string marked = SaveBlock("", {"sent before"});
    // An empty file named d marks a block as sent already. Its events must not go out twice, so
    // only the deletion is left to do.
    std::ofstream(archive + "/" + marked + "/d").close();
    ASSERT_TRUE(dispatcher.Run(&config));
    Pump();
    EXPECT_TRUE(client.sent.empty());
    EXPECT_TRUE(Folders().empty());
    EXPECT_TRUE(dispatcher.GetDeleteFailures().empty());
}
