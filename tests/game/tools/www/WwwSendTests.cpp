// WwwRequest::Send against our loopback server: retries, time-outs on a
// skewed clock, cancels and the at-least-one-attempt rule.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/data/TextUtf.h"
#include "game/network/web/WwwRequest.h"
#include "tests/support/http/LocalHttpServer.h"

namespace
{
using namespace zz::game;

// Runs web requests against a local HTTP server while the test steps the coroutine host by hand.
// Send puts a request in flight, PumpUntil calls Update until a condition holds, and the callback
// and the log sink write into the fixture's delivered and warnings for the tests to check. The
// host's clock is the steady clock plus skew, so raising skew makes seconds pass at once, while
// PumpUntil's own limit stays on real time. The host, the log sink and the request list outlive a
// test, so TearDown resets them.
double RealNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What the callback last reported. status starts as Error, so it says something only once calls is
// above zero.
struct Delivered
{
    int calls = 0;
    WwwResult status = WwwResult::Error;
    std::string text;
};

class WwwSendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        // Reads skew on each call, so a test that raises it moves the host's time at once.
        CoroutineHost::Instance().SetClock([this] { return RealNow() + skew; });
        SetWebLogSink([this](const std::string& m) { warnings.push_back(m); });
    }
    void TearDown() override
    {
        // A request still pending holds a callback that captures this fixture, so it must be
        // dropped before the fixture goes.
        WwwRequest::AbortAll();
        CoroutineHost::Instance().SetClock(nullptr);
        SetWebLogSink(nullptr);
    }
    std::shared_ptr<WwwRequest> Send(const std::string& path, int attempts, float timeout = 5.0f)
    {
        auto request = WwwRequest::Create();
        request->url = server.URL(path);
        request->attempts = attempts;
        request->timeout = timeout;
        WwwRequest::Send<WwwTextResponse>(
            request,
            [this](WwwResult status, WwwTextResponse& result)
            {
                ++delivered.calls;
                delivered.status = status;
                delivered.text = ToUtf8(result.text);
            },
            nullptr);
        return request;
    }
    // Tests done before the first Update, so a condition that already holds costs no step. Returns
    // false when the real seconds run out.
    template <class F> bool PumpUntil(F done, double seconds = 20.0)
    {
        const double end = RealNow() + seconds;
        while (!done())
        {
            if (RealNow() > end)
                return false;
            CoroutineHost::Instance().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int Count(const std::string& part) const
    {
        int n = 0;
        // Each find adds 0 or 1, so a message counts once however often it holds the part.
        for (const std::string& w : warnings)
            n += w.find(part) != std::string::npos;
        return n;
    }

    // Static because it runs while the fixture's members are still being built. mkdtemp fills in
    // the X's in place, hence the writable array.
    static std::string Scratch()
    {
        char templ[] = "/tmp/zz-tools-www-XXXXXX";
        const char* dir = mkdtemp(templ);
        return dir ? dir : "/tmp";
    }

    LocalHttpServer server{Scratch(), false, ZZ_TOOLS_TEST_SERVER, false};
    double skew = 0;
    std::vector<std::string> warnings;
    Delivered delivered;
};

TEST_F(WwwSendTest, AnErrorIsRetriedThenDeliveredOnceAsFailed)
{
    Send("/status/500", 3);
    ASSERT_TRUE(PumpUntil([&] { return delivered.calls > 0; }));
    // Further updates after the delivery would bring out a second callback.
    for (int i = 0; i < 20; ++i)
        CoroutineHost::Instance().Update();
    EXPECT_EQ(delivered.calls, 1);
    EXPECT_EQ(delivered.status, WwwResult::Error);
    // One warning for each of the three attempts, plus a last one whose wording is left open.
    ASSERT_EQ(warnings.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(warnings[i].find("attempt " + std::to_string(i + 1) + " failed"), std::string::npos) << warnings[i];
    EXPECT_EQ(WwwRequest::ActiveCount(), 0);
}

TEST_F(WwwSendTest, TimeOutsAreRetriedAndTheLastOneIsDelivered)
{
    // The first attempt stalls; the clock jumps past the time-out.
    auto request = Send("/once-slow/a", 2);
    // Once its first byte is in, the server has taken this attempt as the stalled one.
    ASSERT_TRUE(PumpUntil([&] { return request->Download() != nullptr && !request->Download()->Bytes().empty(); }));
    // Six seconds exceed the default time-out of five.
    skew += 6.0;
    ASSERT_TRUE(PumpUntil([&] { return delivered.calls > 0; }));
    EXPECT_EQ(delivered.status, WwwResult::Success);
    EXPECT_EQ(delivered.text, "ok");
    EXPECT_EQ(Count("timed out"), 1);
    EXPECT_EQ(warnings.size(), 1u);

    // Clears the first half's results, so the counts below belong to the second request alone.
    delivered = {};
    warnings.clear();
    Send("/slow", 1);
    CoroutineHost::Instance().Update();
    skew += 6.0;
    ASSERT_TRUE(PumpUntil([&] { return delivered.calls > 0; }));
    EXPECT_EQ(delivered.status, WwwResult::TimedOut);
    EXPECT_EQ(delivered.text, "");
    EXPECT_EQ(Count("timed out"), 1);
    EXPECT_EQ(WwwRequest::ActiveCount(), 0);
}

TEST_F(WwwSendTest, ACancelEndsWithoutCallbackAndLeavesThePendingList)
{
    auto request = Send("/slow", 2);
    CoroutineHost::Instance().Update();
    EXPECT_EQ(WwwRequest::ActiveCount(), 1);
    WwwRequest::Abort(request);
    for (int i = 0; i < 5; ++i)
        CoroutineHost::Instance().Update();
    EXPECT_EQ(WwwRequest::ActiveCount(), 0);
    EXPECT_EQ(delivered.calls, 0);
    EXPECT_EQ(request->Download(), nullptr);
}

TEST_F(WwwSendTest, NoAttemptsStillMakesOneAndNoRequestRaises)
{
    auto request = Send("/status/404", 0);
    // Send raises the count in the request itself, before any Update has run.
    EXPECT_EQ(request->attempts, 1);
    ASSERT_TRUE(PumpUntil([&] { return delivered.calls > 0; }));
    EXPECT_EQ(delivered.status, WwwResult::Error); // a real try, not a success without download
    EXPECT_THROW(WwwRequest::Send<WwwTextResponse>(nullptr, nullptr, nullptr), std::invalid_argument);

    // Without a callback the request still ends and leaves the list.
    auto silent = WwwRequest::Create();
    silent->url = server.URL("/status/200");
    WwwRequest::Send<WwwTextResponse>(silent, nullptr, nullptr);
    // With no callback to count, the empty list is the sign that the request has ended.
    ASSERT_TRUE(PumpUntil([&] { return WwwRequest::ActiveCount() == 0; }));
    EXPECT_EQ(silent->Download(), nullptr);
}
} // namespace
