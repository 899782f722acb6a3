// The native request's header rules, redirect accounting, states and module
// life cycle, without a connection backend.

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/ZazavWebRequest.h"
#include "tests/support/LogCapture.h"

namespace
{
// Counts this process's threads whose kernel name equals the given one. Each numeric entry under
// the task directory is one thread, and its comm file holds the name plus a newline, which getline
// strips. Linux cuts thread names at 15 characters, so a longer name could not match; "Worker
// Thread" has 13. The result is -1 when the directory cannot be opened.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    while (dirent* e = readdir(dir))
    {
        // Skips "." and "..", which are directory links and not thread ids.
        if (e->d_name[0] == '.')
            continue;
        // A thread may end between readdir and this open. The stream then fails, the line stays
        // empty and the thread is not counted.
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        count += line == name ? 1 : 0;
    }
    closedir(dir);
    return count;
}
} // namespace

TEST(HeaderHelper, SetRequestHeaderChecksNameValueAndReservedNames)
{
    // Result 0 means the header was stored, 32 that the name was refused, 33 the value and 34 a
    // reserved name. Parentheses and backslashes pass only inside a quoted string that is closed
    // again, and CR LF passes only when a space or tab follows it, as in a folded header line.
    const struct
    {
        const char* name;
        std::string value;
        int result;
    } cases[] = {
        {"Host", "x", 34},
        {"host", "x", 0}, // the reserved test is case-sensitive
        {"X-Zazav-Version", "1", 34},
        {"", "x", 32},
        {"Bad Name", "x", 32},
        {"a:b", "x", 32},
        {"caf\xc3\xa9", "x", 32},
        {"X-A", "a(b", 33},
        {"X-A", "a)b", 33},
        {"X-A", "\"a(b)\"", 0},
        {"X-A", "\"open", 33},
        {"X-A", "\"a\\\"b\"", 0}, // an escaped quote inside quotes
        {"X-A", "a\\b", 33},
        {"X-A", "\"a\\\r\"", 33}, // an escaped CR would still end the line
        {"X-A", "\"a\\\nEvil: 1\"", 33},
        {"X-A", "a\r\n b", 0},
        {"X-A", "a\r\n\tb", 0},
        {"X-A", "a\r\nb", 33},
        {"X-A", "a\nb", 33},
        {"X-A", "a\tb", 33},
        {"X-A", "a\r", 33},
        {"X-A", std::string("a\x7f", 2), 33},
        {"X-A", "\xc3\xa9", 33},
        {"X-A", "", 0},
    };
    for (const auto& c : cases)
    {
        // A new map for each case, so its size alone tells whether this one call stored anything.
        HeaderMap h;
        EXPECT_EQ(HeaderHelper::SetRequestHeader(h, c.name, c.value, true), c.result) << c.name << " " << c.value;
        EXPECT_EQ(h.size(), c.result == 0 ? 1u : 0u) << "an error leaves the map unchanged";
    }
}

// The last argument chooses between joining (false) and replacing (true). Lookup ignores case, so
// replacing through "accept" finds the entry stored as "Accept" and changes its value but not its
// spelling.
TEST(HeaderHelper, RepeatsJoinAndReplaceKeepsTheStoredName)
{
    HeaderMap h;
    EXPECT_EQ(HeaderHelper::SetRequestHeader(h, "Accept", "a", false), 0);
    EXPECT_EQ(HeaderHelper::SetRequestHeader(h, "Accept", "b", false), 0);
    EXPECT_EQ(*HeaderHelper::GetHeader(h, "accept"), "a,b");
    EXPECT_EQ(HeaderHelper::SetRequestHeader(h, "accept", "c", true), 0);
    // ASSERT and not EXPECT, because the next lines dereference begin(), which an empty map does
    // not allow.
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h.begin()->first, "Accept");
    EXPECT_EQ(h.begin()->second, "c");
}

// Of the four lines three become headers: the one without a colon is skipped without an error,
// while "Empty:" is kept with an empty value.
TEST(HeaderHelper, ParsesAStatusAndLocationBlock)
{
    const std::string block = "Status: HTTP/1.1 302 found\nLocation: /next\nno colon line\nEmpty:\n";
    HeaderMap h;
    EXPECT_EQ(HeaderHelper::ParseHeaderBlock(h, block.data(), block.size()), 0);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(*HeaderHelper::GetHeader(h, "Status"), "HTTP/1.1 302 found");
    EXPECT_EQ(*HeaderHelper::GetHeader(h, "location"), "/next");
    EXPECT_EQ(*HeaderHelper::GetHeader(h, "Empty"), "");
}

// SetRedirectLimit answers 0 or 29, and OnResponseStatus answers 0 or, once a redirect goes past
// the limit, 18. The limit may be changed after redirects were followed, so a new value is also
// checked against the count so far.
TEST(RedirectHelper, LimitsAndCounting)
{
    RedirectHelper r;
    EXPECT_EQ(r.GetRedirectLimit(), 32);
    EXPECT_EQ(r.SetRedirectLimit(129), 29);
    EXPECT_EQ(r.GetRedirectLimit(), 32) << "a refused limit keeps the old one";
    EXPECT_EQ(r.SetRedirectLimit(128), 0);
    // A negative limit means unlimited and is stored as -1, whatever the value was.
    EXPECT_EQ(r.SetRedirectLimit(-7), 0);
    EXPECT_EQ(r.GetRedirectLimit(), -1);
    // 200 is more than the largest limit that can be set, 128, so this passes only if the count is
    // not checked at all. It also leaves a count of 200 for the refused limit of 5 below.
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(r.OnResponseStatus(301), 0) << "unlimited";
    EXPECT_EQ(r.SetRedirectLimit(5), 29) << "below the redirects already followed";

    // With a limit of 0 the first redirect already fails. 304 and 306 are in the 3xx range but are
    // not counted as redirects.
    RedirectHelper none;
    EXPECT_EQ(none.SetRedirectLimit(0), 0);
    for (int status : {200, 304, 306, 100, 404})
        EXPECT_EQ(none.OnResponseStatus(status), 0) << status;
    EXPECT_EQ(none.GetRedirectCount(), 0) << "only redirects count";
    EXPECT_EQ(none.OnResponseStatus(301), 18);

    // The limit is the number of redirects allowed: with 2, the first and second pass and the
    // third is refused.
    RedirectHelper two;
    EXPECT_EQ(two.SetRedirectLimit(2), 0);
    EXPECT_EQ(two.OnResponseStatus(307), 0);
    EXPECT_EQ(two.OnResponseStatus(308), 0);
    EXPECT_EQ(two.OnResponseStatus(302), 18);

    for (int status : {302, 303})
        EXPECT_TRUE(RedirectHelper::ChangesMethodToGet(status));
    // 301 keeps the request method here, unlike 302 and 303.
    for (int status : {301, 307, 308, 200})
        EXPECT_FALSE(RedirectHelper::ChangesMethodToGet(status));
}

// A relative location replaces what follows the last slash of the path, and the query goes too:
// "c" against "/a/b?q=1" gives "/a/c". A base without a path gets a slash first, and "//o/p" takes
// over the scheme of the base.
TEST(RedirectHelper, NativeResolution)
{
    const struct
    {
        const char* url;
        const char* location;
        const char* expected;
    } cases[] = {
        {"http://h:1/a/b?q=1", "/c", "http://h:1/c"},
        {"http://h:1/a/b?q=1", "c", "http://h:1/a/c"},
        {"http://h:1", "c", "http://h:1/c"},
        {"https://h/a", "//o/p", "https://o/p"},
        {"http://h/a", "ftp://x/y", "ftp://x/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveRedirectNatively(c.url, c.location), c.expected) << c.location;
}

// Walks the module through its life in order: refused before initialization, no queue until the
// graphics callback, one request that fails, then shutdown. The steps share global state, so their
// order matters.
TEST(ZazavWebRequest, ModuleLifeCycleAndRequestStates)
{
    {
        LogCapture log;
        EXPECT_EQ(CreateWebRequest(), nullptr);
        EXPECT_EQ(log.Count(kWebRequestNotInitializedError), 1u);
    }
    InitializeWebRequestModule();
    EXPECT_EQ(GetWebRequestJobQueue(), nullptr) << "no workers before graphics start";
    // Other code may already run threads of this name, so the checks compare with this count. It
    // has to be taken before the callback below starts the workers.
    const int before = CountThreadsNamed("Worker Thread");
    GetGlobalCallbacks().initializedGraphics.Invoke();
    ASSERT_NE(GetWebRequestJobQueue(), nullptr);
    EXPECT_EQ(GetJobQueueWorkerCount(*GetWebRequestJobQueue()), 16u);
    EXPECT_STREQ(GetJobQueueName(*GetWebRequestJobQueue()), "ZazavWebRequestJobs");
    // The workers name themselves as they start.
    for (int i = 0; i < 10000 && CountThreadsNamed("Worker Thread") - before < 16; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountThreadsNamed("Worker Thread") - before, 16);

    ZazavWebRequest* r = CreateWebRequest();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetState(), ZazavWebRequest::kStateCreated);
    EXPECT_EQ(r->GetMethod(), ZazavWebRequest::kGet);
    EXPECT_EQ(r->GetRedirects().GetRedirectLimit(), 32);
    EXPECT_EQ(r->GetDownloadProgress(), 0.0f);
    EXPECT_EQ(GetLiveWebRequestCount(), 1u);
    // No connection backend: the only exchange fails at once.
    r->SetUrl("http://127.0.0.1:9/none");
    // Send answers 0 because the request was accepted. The failure shows only in the state and the
    // result, once WaitForCompletion has returned.
    EXPECT_EQ(r->Send(), 0);
    r->WaitForCompletion();
    EXPECT_EQ(r->GetState(), ZazavWebRequest::kStateFailed);
    EXPECT_EQ(r->GetResult(), uint32_t(kWebRequestTransferFailed));
    EXPECT_EQ(r->GetDownloadProgress(), 1.0f);
    EXPECT_EQ(r->GetUploadProgress(), 1.0f);
    // A finished request cannot be used again: a second send, a new upload handler and a new URL
    // are each refused, the first two with codes and the URL with false.
    EXPECT_EQ(r->Send(), 35);
    UploadHandlerRaw* body = new UploadHandlerRaw("x", 1);
    EXPECT_EQ(r->SetUploadHandler(body), 31);
    // The refused handler was not taken over, so the test gives up its own reference.
    UploadHandler::Release(body);
    EXPECT_FALSE(r->SetUrl("http://other"));
    EXPECT_EQ(*HeaderHelper::GetHeader(r->GetRequestHeaders(), "X-Zazav-Version"), "5.5.1p4");
    // Gives up the test's reference; r must not be used after this line.
    r->Release();
    // The worker that ran the exchange drops its own reference after the
    // completion it signalled: wait for it.
    for (int i = 0; i < 10000 && GetLiveWebRequestCount() != 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(GetLiveWebRequestCount(), 0u);

    ShutdownWebRequestModule();
    EXPECT_EQ(GetWebRequestJobQueue(), nullptr);
    EXPECT_FALSE(IsWebRequestModuleInitialized());
    EXPECT_EQ(CountThreadsNamed("Worker Thread"), before) << "the workers are joined";
    // Fires the callback once more to show that shutdown removed the hook: a hook left behind
    // would create a queue again.
    GetGlobalCallbacks().initializedGraphics.Invoke();
    EXPECT_EQ(GetWebRequestJobQueue(), nullptr) << "the graphics hook goes with the module";
}

namespace
{
// Both are written and read across the test thread and the queue's worker, hence atomic.
std::atomic<bool> g_ResolverRelease{false};
std::atomic<int> g_ResolverCalls{0};
// Holds its job until g_ResolverRelease is set, after counting the call so that a test can tell it
// has begun. The result joins both inputs with a bar, which shows that they arrived unchanged.
bool BlockingResolver(const std::string& url, const std::string& location, std::string& result)
{
    g_ResolverCalls.fetch_add(1);
    while (!g_ResolverRelease.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result = url + "|" + location;
    return true;
}
bool FailingResolver(const std::string&, const std::string&, std::string&)
{
    return false;
}
} // namespace

// The job queue has to exist before the first resolution, and the resolver is swapped between
// calls to cover success, failure and a wait cut short.
TEST(RedirectHelper, ResolutionRunsOnTheJobQueueAndAnAbortEndsTheWait)
{
    CreateJobQueue();
    SetRedirectResolver(&BlockingResolver);
    g_ResolverRelease = true;
    EXPECT_EQ(RedirectHelper::ResolveRedirectUrl("http://a/b", "/c"), "http://a/b|/c");
    SetRedirectResolver(&FailingResolver);
    EXPECT_EQ(RedirectHelper::ResolveRedirectUrl("http://a/b", "/c"), "") << "a failed resolution is empty";

    // The resolver never finishes until released: the abort ends the wait.
    SetRedirectResolver(&BlockingResolver);
    // Both are reset before the thread starts. The first resolution left the count at 1, and with
    // that value the loop below would end before the new job had begun.
    g_ResolverRelease = false;
    g_ResolverCalls = 0;
    std::atomic<bool> abort{false};
    bool aborted = false;
    // Starts as something other than the empty string, so the check below proves that the aborted
    // call returned one.
    std::string result = "unset";
    std::thread worker([&] { result = RedirectHelper::ResolveRedirectUrl("http://a/b", "/c", &abort, &aborted); });
    // Waits until the resolver is running, so the abort meets a wait in progress and not a job
    // still in the queue.
    while (g_ResolverCalls.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    abort = true;
    // aborted and result are plain variables written by the thread, so they may be read only after
    // the join.
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(result, "");
    // The job still runs to its end and frees what it shares.
    g_ResolverRelease = true;
    // The flag is set before the queue is destroyed because the blocked resolver loops until it
    // sees it, and nothing else ends that loop.
    DestroyJobQueue();
    SetRedirectResolver(nullptr);
}
