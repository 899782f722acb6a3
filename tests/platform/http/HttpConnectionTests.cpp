// The libcurl connection against the loopback test server: each request's
// own time-outs, whatever the process defaults and other requests use.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http/HttpConnection.h"
#include "tests/support/http/LocalHttpServer.h"

namespace
{
// The transfer runs on its own thread while the test reads these results, so the three fields are
// atomic. A failure of 0 means that no error has been reported.
class Recorder final : public HttpConnectionDelegate
{
public:
    bool WillSendRequest(const std::string&, const HttpResponse&) override { return true; }
    void DidReceiveResponse(const HttpResponse&) override {}
    void DidReceiveData(const uint8_t*, size_t length) override { received += length; }
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFailWithError(int64_t code, const std::string&) override { failure = code; }
    void DidFinishLoading() override { finished = true; }
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string&, std::string&, std::string&) override
    {
        return kHttpChallengeCancel;
    }

    std::atomic<int64_t> failure{0};
    std::atomic<bool> finished{false};
    std::atomic<size_t> received{0};
};

// One request of /slow (one byte of 1000, then nothing) on its own thread.
struct SlowTransfer
{
    SlowTransfer(const LocalHttpServer& server, long lowSpeedSeconds)
    {
        HttpRequest request;
        request.url = server.URL("/slow");
        request.lowSpeedSeconds = lowSpeedSeconds;
        connection = std::make_unique<HttpConnection>(request, &recorder);
        // Started last, when the recorder, the connection and the flag are all in place. The
        // thread keeps a pointer to this object, so a SlowTransfer must stay where it was built.
        thread = std::thread([this] {
            connection->Run();
            // Set only after Run has returned, so a test that sees it true reads final values from
            // the recorder.
            over = true;
        });
    }
    // Cancel has to come before join: a patient transfer would otherwise hold the test until its
    // 60 s limit.
    ~SlowTransfer()
    {
        connection->Cancel();
        thread.join();
    }
    // Polls every 20 ms and gives up at the limit, so a transfer that never ends fails the test
    // instead of hanging it.
    bool WaitOver(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!over && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return over;
    }

    Recorder recorder;
    std::unique_ptr<HttpConnection> connection;
    std::atomic<bool> over{false};
    std::thread thread;
};

class HttpConnectionTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.IsRunning()) << "python3 could not start the loopback server"; }
    // The time-outs are process-wide and one test lowers the second to 1 s, so they are put back
    // for whatever runs next.
    void TearDown() override { SetHttpTimeouts(30, 60); }
    LocalHttpServer server{"."};
};
} // namespace

TEST_F(HttpConnectionTest, ARequestsOwnLowSpeedTimeOutEndsOnlyThatRequest)
{
    SetHttpTimeouts(30, 60);
    SlowTransfer patient(server, 0); // the default: 60 s
    SlowTransfer hasty(server, 1);
    ASSERT_TRUE(hasty.WaitOver(std::chrono::seconds(30)));
    EXPECT_EQ(hasty.recorder.failure.load(), kHttpErrorTimedOut);
    // The one byte did arrive, so the time-out came from the stall after it and not from a failed
    // connection.
    EXPECT_EQ(hasty.recorder.received.load(), 1u);
    EXPECT_FALSE(patient.over) << "the other request keeps its own time-out";
    EXPECT_EQ(patient.recorder.failure.load(), 0);
}

TEST_F(HttpConnectionTest, ARequestsOwnTimeOutHoldsOverTheProcessDefault)
{
    SetHttpTimeouts(30, 1);
    // The reverse case: the default is now 1 s, which the request with 0 takes, while this one
    // brings its own 60 s.
    SlowTransfer patient(server, 60);
    SlowTransfer defaulted(server, 0);
    ASSERT_TRUE(defaulted.WaitOver(std::chrono::seconds(30)));
    EXPECT_EQ(defaulted.recorder.failure.load(), kHttpErrorTimedOut);
    // Past the default by a margin, the request with its own longer limit runs on.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(patient.over);
    EXPECT_EQ(patient.recorder.failure.load(), 0);
}
