// The native request's send job over the shell's connection backend against
// a loopback server: redirects by status, bodies and methods across hops,
// the headers every request carries, and answers that end it with a code.

#include <gtest/gtest.h>

#include <string>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/ZazavWebRequest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/http/LocalHttpServer.h"

namespace
{
// The web request module and the server are set up once for the suite, while each exchange uses a
// request of its own, made and released inside Run. Tests compare the returned Outcome and so
// never touch a released request.
class SendJob : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The connection functions are installed before the module starts. The graphics callback
        // is then fired by hand, as no engine start-up does it in this test.
        InstallWWWConnectionFunctionTable();
        InitializeWebRequestModule();
        GetGlobalCallbacks().initializedGraphics.Invoke();
        s_Server = new LocalHttpServer(".", false, ZZ_REDIRECT_SERVER, false);
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the module is shut down, the reverse of the set-up.
        delete s_Server;
        ShutdownWebRequestModule();
    }

    // Values copied out of a request before its last reference goes. `url` and `method` are those
    // after any redirects, and `exchanges` counts the responses: one followed redirect gives 2.
    struct Outcome
    {
        uint32_t result;
        int32_t state;
        std::string body;
        std::string url;
        int32_t method;
        size_t exchanges;
    };

    // Sends and waits; `body` null sends none, `download` false none.
    static Outcome Run(const std::string& path, int method, const char* body, const char* contentType,
                       bool download = true, int redirectLimit = 32)
    {
        ZazavWebRequest* r = CreateWebRequest();
        EXPECT_NE(r, nullptr);
        r->SetUrl(s_Server->URL(path));
        r->SetMethod(method);
        EXPECT_EQ(r->SetRedirectLimit(redirectLimit), 0);
        if (body != nullptr)
        {
            // The length excludes the terminating zero, so only the text itself is sent.
            UploadHandlerRaw* upload = new UploadHandlerRaw(body, std::char_traits<char>::length(body));
            if (contentType != nullptr)
                upload->SetContentType(contentType);
            EXPECT_EQ(r->SetUploadHandler(upload), 0);
            // Drops the test's own reference; the request holds another from SetUploadHandler.
            UploadHandler::Release(upload);
        }
        DownloadHandlerBuffer* buffer = download ? new DownloadHandlerBuffer() : nullptr;
        if (buffer != nullptr)
        {
            r->SetDownloadHandler(buffer);
            // `buffer` is still read further down. That works because the request's reference
            // keeps it alive until the final Release.
            DownloadHandler::Release(buffer);
        }
        // Taken before Send, so the request outlives the creator's reference however quickly the
        // job ends.
        r->AddRef(); // kept to read back
        EXPECT_EQ(r->Send(), 0);
        r->Release(); // the creator's reference may go at once
        r->WaitForCompletion();
        Outcome o{r->GetResult(), r->GetState(), "", r->GetUrl(), r->GetMethod(), r->GetResponses().size()};
        // A failed request leaves `body` empty, whatever part of an answer had arrived.
        if (buffer != nullptr && r->GetState() == ZazavWebRequest::kStateDone)
        {
            o.body.assign(reinterpret_cast<const char*>(buffer->GetData()), size_t(buffer->GetDataLength()));
            EXPECT_EQ(r->GetDownloadedBytes(), o.body.size());
        }
        // Gives up the last reference held here; neither `r` nor `buffer` may be used after it.
        r->Release();
        return o;
    }

    static LocalHttpServer* s_Server;
};
LocalHttpServer* SendJob::s_Server = nullptr;
} // namespace

TEST_F(SendJob, RedirectsKeepOrDropMethodAndBodyByStatus)
{
    // An ASSERT, so that a server that did not start ends the test here instead of failing every
    // case.
    ASSERT_TRUE(s_Server->IsRunning());
    const struct
    {
        int status;
        const char* method; // what the final exchange was
        const char* body;
    } cases[] = {
        {307, "POST", "payload"},
        {308, "POST", "payload"},
        {302, "GET", ""},
        {303, "GET", ""},
    };
    for (const auto& c : cases)
    {
        const std::string path = "/r/" + std::to_string(c.status) + "?to=/echo";
        // Each case begins as a POST with a body. 307 and 308 repeat both at the new address,
        // while 302 and 303 go on as a GET with no body.
        const Outcome o = Run(path, ZazavWebRequest::kPost, "payload", "application/json");
        EXPECT_EQ(o.result, 0u) << c.status;
        EXPECT_EQ(o.state, ZazavWebRequest::kStateDone);
        // The redirect answer and the final echo.
        EXPECT_EQ(o.exchanges, 2u);
        EXPECT_EQ(o.url, s_Server->URL("/echo"));
        EXPECT_NE(o.body.find(std::string("method ") + c.method + "\n"), std::string::npos) << c.status << o.body;
        // The newline is part of the match: for a dropped body the text sought is "body " directly
        // followed by a line end, which "body payload" does not contain.
        EXPECT_NE(o.body.find(std::string("body ") + c.body + "\n"), std::string::npos) << c.status << o.body;
        EXPECT_NE(o.body.find("X-Zazav-Version 5.5.1p4\n"), std::string::npos) << o.body;
    }
}

TEST_F(SendJob, ContentTypeFromTheUploadHandlerOrOctetStream)
{
    EXPECT_NE(Run("/echo", ZazavWebRequest::kPost, "{}", "application/json").body.find("Content-Type application/json\n"),
              std::string::npos);
    // With no content type set on the handler, the request falls back to octet-stream.
    EXPECT_NE(Run("/echo", ZazavWebRequest::kPost, "ab", nullptr).body.find("Content-Type application/octet-stream\n"),
              std::string::npos);
    // The version header is sent on a plain GET too, with no body or upload handler.
    EXPECT_NE(Run("/echo", ZazavWebRequest::kGet, nullptr, nullptr).body.find("X-Zazav-Version 5.5.1p4\n"),
              std::string::npos);
}

// The 302 turns the POST into a GET, whose answer has nowhere to go. That is worth one message but
// is no failure, so the result stays 0.
TEST_F(SendJob, AGetRedirectWithoutDownloadHandlerWarns)
{
    LogCapture log;
    const Outcome o = Run("/r/302?to=/echo", ZazavWebRequest::kPost, "x", nullptr, false);
    EXPECT_EQ(o.result, 0u);
    EXPECT_EQ(o.method, ZazavWebRequest::kGet);
    EXPECT_EQ(log.Count("Redirect to " + s_Server->URL("/echo") + " expects a GET, but DownloadHandler is not set"),
              1u);
}

TEST_F(SendJob, BadAnswersEndTheRequestWithACode)
{
    const struct
    {
        // Without a `to` part the redirect names no target. The ftp and file targets are refused
        // for their scheme, and the last two paths break the answer itself.
        const char* path;
        // A limit of 0 makes the very first redirect one too many; /loop uses up all 32.
        int limit;
        uint32_t result;
    } cases[] = {
        {"/r/302", 32, kWebRequestNoRedirectLocation},
        {"/r/301?to=/echo", 0, kWebRequestRedirectLimitExceeded},
        {"/loop", 32, kWebRequestRedirectLimitExceeded},
        {"/r/302?to=ftp://127.0.0.1/x", 32, kWebRequestRedirectRefused},
        {"/r/302?to=file:///etc/passwd", 32, kWebRequestRedirectRefused},
        {"/garbage", 32, kWebRequestTransferFailed},
        {"/reset", 32, kWebRequestTransferFailed},
    };
    for (const auto& c : cases)
    {
        const Outcome o = Run(c.path, ZazavWebRequest::kGet, nullptr, nullptr, true, c.limit);
        EXPECT_EQ(o.result, c.result) << c.path;
        EXPECT_EQ(o.state, ZazavWebRequest::kStateFailed) << c.path;
    }
    // A refused connection.
    ZazavWebRequest* r = CreateWebRequest();
    // Expects nothing to listen on port 1 of the loopback address, so the connection fails before
    // any response.
    r->SetUrl("http://127.0.0.1:1/none");
    // As in Run, an extra reference keeps the request readable after the creator's is dropped.
    r->AddRef();
    r->Send();
    r->Release();
    r->WaitForCompletion();
    EXPECT_EQ(r->GetResult(), uint32_t(kWebRequestTransferFailed));
    r->Release();
}

TEST_F(SendJob, AnErrorStatusIsAFinishedExchange)
{
    const Outcome o = Run("/r/404", ZazavWebRequest::kGet, nullptr, nullptr);
    // A 404 is still a complete answer, so the request ends as done, not failed.
    EXPECT_EQ(o.state, ZazavWebRequest::kStateDone);
    EXPECT_EQ(o.exchanges, 1u);
}
