// The cloud services' job scheduler and REST layer: one worker running jobs
// in posting order, the response-header parser, and the WWW client with its
// file receivers against a loopback Python server.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/CloudRestClient.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
// Reads the file as raw bytes. One that does not exist gives an empty string, so an expected ""
// does not tell an empty file from an absent one.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- scheduler ----

struct OrderLog
{
    // Guards order alone; the two counters are atomic and need no lock.
    std::mutex lock;
    std::vector<int> order;
    // The number of jobs running at this moment. A job that enters and finds it above zero adds
    // one to overlaps.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
};
// The scheduler is handed the address of one of these, so the job and its log must stay in place
// until the job has run.
struct OrderJob
{
    OrderLog* log;
    int value;
};
void RunOrderJob(void* data)
{
    OrderJob* job = static_cast<OrderJob*>(data);
    // fetch_add returns the value before the addition, so anything but 0 means that another job is
    // still between this line and the matching fetch_sub.
    if (job->log->inside.fetch_add(1) != 0)
        job->log->overlaps.fetch_add(1);
    // Gives up the time slice in the middle of the job, which makes an overlap far likelier to
    // show if two workers ever ran at once.
    std::this_thread::yield();
    {
        // Locked although one worker is expected: should jobs overlap after all, the test then
        // reports a count instead of corrupting the vector.
        std::lock_guard<std::mutex> guard(job->log->lock);
        job->log->order.push_back(job->value);
    }
    job->log->inside.fetch_sub(1);
}
} // namespace

TEST(CloudJobScheduler, StartsOnceStopsOnceAndDrainsInPostingOrder)
{
    // Declared ahead of the log and the jobs, so it is destroyed after them. The test therefore
    // has to call Stop itself while they still exist.
    CloudJobScheduler scheduler;
    EXPECT_FALSE(scheduler.Stop()); // never started
    ASSERT_TRUE(scheduler.Start());
    EXPECT_FALSE(scheduler.Start()); // the first queue stays
    OrderLog log;
    std::vector<OrderJob> jobs;
    for (int i = 0; i < 200; ++i)
        jobs.push_back({&log, i});
    // Addresses are taken in a second loop, once the vector has its final size. Taken during
    // push_back, they would dangle after a reallocation.
    for (OrderJob& job : jobs)
        EXPECT_TRUE(scheduler.ScheduleJob(&RunOrderJob, &job));
    EXPECT_TRUE(scheduler.Stop()); // returns once all have run
    // The log is read without its lock here, which is sound because Stop has returned and no job
    // is left running.
    ASSERT_EQ(log.order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(log.order[size_t(i)], i);
    EXPECT_FALSE(scheduler.Stop());
    EXPECT_FALSE(scheduler.ScheduleJob(&RunOrderJob, &jobs[0])); // stopped: refused, not lost in a null queue
    // Started again, it takes jobs again.
    ASSERT_TRUE(scheduler.Start());
    EXPECT_TRUE(scheduler.ScheduleJob(&RunOrderJob, &jobs[0]));
    EXPECT_TRUE(scheduler.Stop()); // before the job's data goes
    EXPECT_EQ(log.order.size(), 201u);
}

TEST(CloudJobScheduler, JobsPostedFromTwoThreadsNeverOverlap)
{
    CloudJobScheduler scheduler;
    ASSERT_TRUE(scheduler.Start());
    OrderLog log;
    // The values tell the posting thread: 0 to 299 come from this one, 1000 to 1299 from the
    // other.
    std::vector<OrderJob> a(300), b(300);
    for (int i = 0; i < 300; ++i)
        a[size_t(i)] = {&log, i}, b[size_t(i)] = {&log, 1000 + i};
    std::thread other(
        [&]
        {
            for (OrderJob& job : b)
                scheduler.ScheduleJob(&RunOrderJob, &job);
        });
    for (OrderJob& job : a)
        scheduler.ScheduleJob(&RunOrderJob, &job);
    // The join has to precede Stop. A stopped scheduler refuses jobs, so a thread still posting
    // would leave fewer than 600 in the log.
    other.join();
    scheduler.Stop();
    EXPECT_EQ(log.overlaps.load(), 0);
    ASSERT_EQ(log.order.size(), 600u);
    // Each thread's own jobs keep their order.
    int lastA = -1, lastB = 999;
    // The starting values lie one below each thread's first job, 0 and 1000, so that job passes
    // too. The strict comparison also catches a job that ran twice.
    for (int v : log.order)
    {
        int& last = v < 1000 ? lastA : lastB;
        EXPECT_GT(v, last);
        last = v;
    }
}

// ---- header text ----

TEST(CloudRestHeaders, StatusAndHeadersFromTheResponseText)
{
    struct Case
    {
        const char* text;
        const char* error;
        int32_t status;
        size_t headers;
    };
    // Without an error the last status line or Status entry decides, and 200 stands in when no
    // number is found. With an error, a number at its start wins over the status line, then a
    // Status entry counts, and otherwise the status is 0. A header needs a colon followed by a
    // space, and a number too large for 32 bits ends at the maximum.
    const Case cases[] = {
        {"HTTP/1.1 204 No Content\r\n", nullptr, 204, 0},
        {"HTTP/1.1 206 Partial Content\r\n", nullptr, 206, 0},
        {"Content-Type: text/plain\r\n", nullptr, 200, 1},
        {"HTTP/1.1 200 OK\r\nX: 1\r\n", "404 Not Found", 404, 1},
        {"HTTP/1.1 200 OK\r\n", "connection refused", 0, 0},
        {"", "connection refused", 0, 0},
        // The engine's WWW: a worded error beside its status entry.
        {"Content-Length: 9\r\nStatus: HTTP/1.1 404 \r\n", "not found", 404, 2},
        {"Odd:no-space\r\n", nullptr, 200, 0},
        {"", nullptr, 200, 0},
        // A redirect's status line, then the final one.
        {"HTTP/1.1 302 Found\r\nHTTP/1.1 201 Created\r\n", nullptr, 201, 0},
        // The engine's WWW gives its status as an entry.
        {"Content-Length: 0\r\nETag: \"v2\"\r\nStatus: HTTP/1.1 304 \r\n", nullptr, 304, 3},
        {"HTTP/1.1\r\n", nullptr, 200, 0},
        {"HTTP/1.1 99999999999999999999 Big\r\n", nullptr, 2147483647, 0},
    };
    for (const Case& c : cases)
    {
        WWWRestHeaderMap headers;
        // Starts at a value no row expects, so a call that left the status alone would fail the
        // check.
        int32_t status = -1;
        ParseResponseHeaderText(c.text, headers, status, c.error);
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(headers.size(), c.headers) << c.text;
    }
    WWWRestHeaderMap headers;
    int32_t status = 0;
    // The names differ in case, yet both etag lines fall into one entry, found below under its
    // upper-case name.
    EXPECT_TRUE(ParseResponseHeaderText("etag: \"a\"\r\nEtag: \"b\"\r\ncontent-type: text/plain\r\n", headers,
                                        status, nullptr));
    EXPECT_EQ(headers["ETAG"], "\"b\""); // the later wins, the CR is gone
    EXPECT_EQ(headers["CONTENT-TYPE"], "text/plain");
    EXPECT_FALSE(ParseResponseHeaderText("\n\n", headers, status, nullptr));
}

// ---- the WWW client ----

namespace
{
// Fixture that runs the real WWW client against a local server process. One scratch folder holds
// what the server offers, the other receives downloads, and Run supplies the polling that the
// game's frame would do.
class RestClientOverWWW : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // The queue is made once and is not destroyed in TearDown, so later tests in the same
        // process find it and go on using it.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        InstallWWWConnectionFunctionTable();
        InstallWWWPlatformFunctionsIPhone();
        // This is the body that the first row of the download test expects back.
        files.Write("config.json", std::vector<uint8_t>{'{', '}'});
        server = std::make_unique<LocalHttpServer>(files.Path());
        ASSERT_TRUE(server->IsRunning()) << "python3 could not start the loopback server";
    }
    void TearDown() override
    {
        // The server is stopped while the folder it serves still exists.
        server.reset();
        DestroyFileSystem();
    }
    // Polls as the frame does until the receiver is done.
    static bool Run(WWWRestClient& client, RestDownloader& receiver)
    {
        // A request that never finishes turns into a false result after a minute instead of
        // hanging the run. The steady clock ignores changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!receiver.IsDone())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            client.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    ScratchFolder files{"zz-cloud-files"};
    ScratchFolder out{"zz-cloud-out"};
    // Declared after the folders, so it is destroyed before them even when TearDown did not get to
    // run.
    std::unique_ptr<LocalHttpServer> server;
};

struct DoneCounter : IRestDownloaderListener
{
    void OnRestDownloadDone(RestDownloader*) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST_F(RestClientOverWWW, SuccessHandsTheBodyFailureDoesNot)
{
    struct Case
    {
        const char* path;
        bool failed;
        int32_t status;
        const char* file;
    };
    // Of the 2xx codes, 206 counts as a failure because a partial body must not replace a whole
    // file. A success with an empty body, as for 204, does replace the old contents with nothing.
    const Case cases[] = {
        {"/files/config.json", false, 200, "{}"},
        {"/status/204", false, 204, ""},
        {"/status/206", true, 206, "old"},
        // Not modified: the cached file stays whole.
        {"/status/304", true, 304, "old"},
        {"/status/500", true, 500, "old"},
        {"/status/404", true, 404, "old"},
    };
    for (const Case& c : cases)
    {
        // The leading slash is skipped, so /status/204 is saved as cache/status/204.bin and the
        // rows do not share a file.
        const std::string target = out.File("cache/" + std::string(c.path + 1) + ".bin");
        RestFileDownloader receiver;
        ASSERT_TRUE(receiver.SetFilePath(target)); // makes the folders
        {
            // The stream is a temporary that closes at the end of this statement, so the old
            // contents are on disk before the request starts.
            std::ofstream(target, std::ios::binary) << "old";
        }
        DoneCounter counter;
        receiver.SetListener(&counter);
        // Declared last and so destroyed first, while the receiver and the counter that it may
        // still reach are alive.
        WWWRestClient client;
        client.SetUrl(server->URL(c.path));
        client.SetDownloader(&receiver);
        // Get reports whether the request was started. How it ended is read from the receiver and
        // the status code after Run.
        ASSERT_TRUE(client.Get()) << c.path;
        ASSERT_TRUE(Run(client, receiver)) << c.path;
        EXPECT_EQ(receiver.IsFailed(), c.failed) << c.path;
        EXPECT_EQ(client.GetStatusCode(), c.status) << c.path;
        // A failure notifies the listener just as a success does, and exactly once.
        EXPECT_EQ(counter.calls, 1) << c.path;
        EXPECT_FALSE(client.IsRunning());
        EXPECT_EQ(ReadAll(target), c.file) << c.path;
        if (!c.failed)
        {
            EXPECT_NE(client.GetResponseHeader("content-length"), nullptr) << c.path;
        }
    }
}

TEST_F(RestClientOverWWW, PostSendsTheBodyAndTheHeadersWithoutDataItIsAGet)
{
    struct EchoReceiver : RestDownloader
    {
        size_t OnData(const void* bytes, size_t count) override
        {
            // Replaces the text instead of adding to it, so the answer to the second request
            // carries nothing over from the first.
            text.assign(static_cast<const char*>(bytes), count);
            return count;
        }
        std::string text;
    };
    EchoReceiver receiver; // outlives the client, which resets it as it goes
    WWWRestClient client;
    client.SetDownloader(&receiver);
    client.SetUrl(server->URL("/echo"));
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("event_count", "1");
    client.SetRequestHeader("event_count", "3"); // replaced
    // A named variable and not a temporary, so that the bytes passed by pointer and length stay
    // valid through Run.
    const std::string body = "{\"a\":1}";
    client.SetPostData(body.data(), body.size());
    ASSERT_TRUE(client.Post());
    ASSERT_TRUE(Run(client, receiver));
    // The echo starts with the method on its own line, goes on with the headers and ends with the
    // body, hence the checks at both ends of the text.
    EXPECT_EQ(receiver.text.substr(0, 5), "POST\n");
    EXPECT_NE(receiver.text.find("event_count: 3"), std::string::npos) << receiver.text;
    EXPECT_EQ(receiver.text.find("event_count: 1"), std::string::npos) << receiver.text;
    EXPECT_EQ(receiver.text.substr(receiver.text.size() - body.size()), body);
    ASSERT_NE(client.GetRequestHeader("event_count"), nullptr);
    EXPECT_EQ(*client.GetRequestHeader("event_count"), "3");

    // Reset makes the client reusable: the receiver's done flag clears.
    client.Reset();
    EXPECT_FALSE(receiver.IsDone());
    EXPECT_EQ(client.GetStatusCode(), 0);
    client.SetPostData(nullptr, 0);
    // The address and the receiver are not set again, so this also shows that Reset keeps them.
    // With no data, Post goes out as a GET.
    ASSERT_TRUE(client.Post());
    ASSERT_TRUE(Run(client, receiver));
    EXPECT_EQ(receiver.text.substr(0, 4), "GET\n");
}

TEST_F(RestClientOverWWW, ATransportErrorEndsTheRequest)
{
    RestDownloader receiver;
    WWWRestClient client;
    client.SetDownloader(&receiver);
    // Nothing is expected to listen on this port, so the connection should be refused at once and
    // no outside network is needed.
    client.SetUrl("http://127.0.0.1:1/nothing-listens-here");
    // Starting succeeds even here. The refusal arrives later through the receiver, which Run waits
    // for.
    ASSERT_TRUE(client.Get());
    ASSERT_TRUE(Run(client, receiver));
    EXPECT_TRUE(receiver.IsFailed());
    EXPECT_FALSE(client.IsRunning());
}

// Drives the receiver without a client, by making the calls a client would make, to check its file
// handling alone.
TEST(RestFileDownloader, AFileThatCannotBeOpenedTakesNothing)
{
    CreateFileSystem();
    ScratchFolder folder("zz-cloud-file");
    RestFileDownloader receiver;
    // A folder where the file should be: the path cannot be written.
    ASSERT_TRUE(CreateDirectoryRecursive(folder.File("taken")));
    EXPECT_FALSE(receiver.SetFilePath(folder.File("taken")));
    // Zero bytes taken out of three is how the receiver says that it has no file to write to.
    EXPECT_EQ(receiver.OnData("abc", 3), 0u);
    // The receiver still becomes done, so a caller polling it does not wait for ever.
    receiver.OnSuccess();
    EXPECT_TRUE(receiver.IsDone());
    // A writable path: the bytes land, a second path closes the first file.
    ASSERT_TRUE(receiver.SetFilePath(folder.File("a/b/one.txt")));
    EXPECT_EQ(receiver.OnData("abc", 3), 3u);
    EXPECT_EQ(receiver.GetBytesWritten(), 3u);
    // The byte count belongs to the current file and starts again at zero. The first file can be
    // read in full from here on because it has been closed.
    ASSERT_TRUE(receiver.SetFilePath(folder.File("two.txt")));
    EXPECT_EQ(receiver.GetBytesWritten(), 0u);
    EXPECT_EQ(ReadAll(folder.File("a/b/one.txt")), "abc");
    EXPECT_EQ(receiver.OnData("xy", 2), 2u);
    // A failure after data has arrived closes the file but keeps the bytes already written.
    receiver.OnFailure();
    EXPECT_TRUE(receiver.IsFailed());
    EXPECT_EQ(ReadAll(folder.File("two.txt")), "xy");
    DestroyFileSystem();
}
