/*
 * Checks the life of a WwwRequest on the scripted downloads of WebFixture: first wait, time-out,
 * retries, decoding of the answer and abort. Each test queues answers, starts a request whose
 * callbacks write into an Outcome, and moves the virtual clock frame by frame. The results seen
 * are 0 for failure, 1 for success and 2 for a time-out.
 */
#include <gtest/gtest.h>

#include "game/data/TextUtf.h"
#include "tests/game/network/web/WebTestSupport.h"

namespace zz::game {
namespace {

using test::WebFixture;

struct Outcome {
    int calls = 0;
    // Starts at -1, a value none of the asserted results use, so an unfinished request cannot pass
    // for a failed one.
    int result = -1;
    std::string text;
    int started = 0;
};

// The callbacks hold o by reference, so it has to outlive the request or the request must be
// aborted.
std::shared_ptr<WwwRequest> StartRequest(Outcome& o, float timeout = 10.0f, int attempts = 1)
{
    auto r = WwwRequest::Create();
    r->url = "http://127.0.0.1:1/x";
    r->timeout = timeout;
    r->attempts = attempts;
    WwwRequest::Start(
        r,
        [&o](int32_t result, WwwTextResponse& response) {
            ++o.calls;
            o.result = result;
            o.text = ToUtf8(response.text);
        },
        [&o] { ++o.started; });
    return r;
}

TEST(WwwRequest, StartedAfterFirstWaitAndTimedOutAfterTimeout)
{
    WebFixture f;
    auto pending = f.Add("", "", false);
    Outcome o;
    StartRequest(o);
    // Elapsed time runs 2.9, 3.1, 9.9, 10.1, which brackets the 3 second first wait and the 10
    // second limit from both sides.
    f.Frame(2.9);
    EXPECT_EQ(o.started, 0);
    f.Frame(0.2);
    EXPECT_EQ(o.started, 1);
    f.Frame(6.8);
    EXPECT_EQ(o.calls, 0);
    f.Frame(0.2);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.started, 1);
    EXPECT_EQ(WwwRequest::ActiveCount(), 0);
}

TEST(WwwRequest, ShortTimeoutsAdjustFirstWaitWithWarnings)
{
    struct Case {
        float timeout;
        float wantTimeout;
        float wantFirstWait;
        size_t warnings;
    };
    // In both short cases the first wait ends up as half the time-out. For 0.5 the time-out is
    // first raised to 1.0 and the wait then set to 0.5, hence two warnings.
    for (Case c : {Case{2.0f, 2.0f, 1.0f, 1}, Case{0.5f, 1.0f, 0.5f, 2}, Case{10.0f, 10.0f, 3.0f, 0}}) {
        WebFixture f;
        f.Add("", "", false);
        Outcome o;
        auto r = StartRequest(o, c.timeout);
        EXPECT_EQ(r->timeout, c.wantTimeout);
        EXPECT_EQ(r->FirstWait(), c.wantFirstWait);
        EXPECT_EQ(f.warnings.size(), c.warnings) << c.timeout;
    }
}

TEST(WwwRequest, FailingAttemptsWarnEachAndCompleteOnce)
{
    WebFixture f;
    for (int i = 0; i < 3; ++i)
        f.Add("", "refused " + std::to_string(i));
    Outcome o;
    StartRequest(o, 10.0f, 3);
    // More frames than tries, so a repeated completion would be caught by the call count.
    for (int i = 0; i < 5; ++i)
        f.Frame(0.01);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, 0);
    // The caller gets the error of the last try; the earlier ones show up just as warnings.
    EXPECT_EQ(o.text, "refused 2");
    int attemptWarnings = 0;
    for (const std::string& w : f.warnings)
        attemptWarnings += w.find("attempt") != std::string::npos;
    EXPECT_EQ(attemptWarnings, 3);
    EXPECT_EQ(f.urls.size(), 3u);
}

TEST(WwwRequest, RetryAfterFailureCanSucceedAndEmptyErrorIsSuccess)
{
    WebFixture f;
    f.Add("", "reset");
    f.Add("fine", "");
    Outcome o;
    StartRequest(o, 10.0f, 3);
    f.Frame();
    f.Frame();
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.text, "fine");
}

TEST(WwwRequest, ByteOrderMarksAreDropped)
{
    struct Case {
        std::string body;
        std::string want;
    };
    // The UTF-16 bodies contain zero bytes, so they need the explicit length 6; a plain literal
    // would be cut at the first zero. They cover both byte orders.
    for (const Case& c : {Case{"\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"}, Case{std::string("\xFF\xFEh\0i\0", 6), "hi"},
                          Case{std::string("\xFE\xFF\0h\0i", 6), "hi"}, Case{"plain", "plain"}}) {
        WebFixture f;
        f.Add(c.body);
        Outcome o;
        StartRequest(o);
        f.Frame();
        EXPECT_EQ(o.text, c.want);
    }
}

TEST(WwwRequest, AbortAllRunsNoCallback)
{
    WebFixture f;
    f.Add("", "", false);
    f.Add("", "", false);
    Outcome a, b;
    StartRequest(a);
    StartRequest(b);
    EXPECT_EQ(WwwRequest::ActiveCount(), 2);
    WwwRequest::AbortAll();
    EXPECT_EQ(WwwRequest::ActiveCount(), 0);
    // Twenty seconds passes both the first wait and the time-out, so a surviving request would
    // have run a callback by now.
    f.Frame(20);
    EXPECT_EQ(a.calls + b.calls + a.started + b.started, 0);
}

TEST(WwwRequest, TimeOutCountsTheHostClockNotFrames)
{
    // The host clock is real time: many frames without time passing never
    // time out, one frame past the limit does.
    WebFixture f;
    f.Add("", "", false);
    Outcome o;
    StartRequest(o);
    for (int i = 0; i < 1000; ++i)
        f.Frame(0.0);
    EXPECT_EQ(o.calls, 0);
    // This lands exactly on the limit, 110 - 100 = 10, and already counts as timed out.
    f.Frame(10.0);
    EXPECT_EQ(o.result, 2);
}

} // namespace
} // namespace zz::game
