// The shell's transfer backend and the engine's transport over it, against
// a loopback Python server: statuses and header text, manual and automatic
// redirects, URL credentials and challenges, file URLs on their own queue,
// untrusted and trusted certificates, time-outs, bodies and upload progress,
// and a transfer torn down while it runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "platform/clock/Clock.h"
#include <cstring>
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/OperationQueue.h"
#include "platform/threads/PlatformThread.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// A buffer that also notes the threads it was fed on and what it was told.
class RecordingBuffer : public DownloadHandlerBuffer
{
public:
    size_t AppendData(const void* bytes, size_t length) override
    {
        char name[32] = {};
        PlatformGetCurrentThreadName(name, sizeof name);
        {
            std::lock_guard<std::mutex> guard(lock);
            threads.push_back(name);
        }
        return DownloadHandlerBuffer::AppendData(bytes, length);
    }
    void ReserveForLength(uint64_t length) override
    {
        reserved.store(length);
        DownloadHandlerBuffer::ReserveForLength(length);
    }
    std::string Text() const { return std::string(reinterpret_cast<const char*>(GetData()), GetDataLength()); }
    std::string FirstThread()
    {
        std::lock_guard<std::mutex> guard(lock);
        return threads.empty() ? std::string() : threads.front();
    }
    std::atomic<uint64_t> reserved{0};
    std::mutex lock;
    std::vector<std::string> threads;
};

class RecordingUpload : public UploadHandlerRaw
{
public:
    using UploadHandlerRaw::UploadHandlerRaw;
    void OnBytesSent(uint64_t total) override { sent.store(total); }
    std::atomic<uint64_t> sent{0};
};

// One transfer: the transport, its response record and its buffer.
struct Transfer
{
    TransportiPhone transport;
    StatusHelper response;
    RecordingBuffer* buffer = new RecordingBuffer();

    ~Transfer()
    {
        transport.ReleaseConnection();
        DownloadHandler::Release(buffer);
    }
    int Run(const std::string& url, int method = 0, const HeaderMap* headers = nullptr, UploadHandler* upload = nullptr,
            bool manualRedirect = false)
    {
        const int result =
            transport.Begin(url.c_str(), -1, method, nullptr, headers, upload, buffer, &response, manualRedirect);
        transport.Wait();
        return result;
    }
    std::string Header(const char* name) const
    {
        const std::string* v = HeaderHelper::GetHeader(response.GetResponseHeaders(), name);
        return v != nullptr ? *v : std::string("<none>");
    }
};

// One server for the suite: starting Python costs more than the transfers.
class WWWConnectionTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstallWWWConnectionFunctionTable();
        s_Folder = new ScratchFolder("zz-www");
        std::ofstream(s_Folder->File("target.txt")) << "the target";
        s_Server = new LocalHttpServer(s_Folder->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_Server;
        delete s_Folder;
    }
    void SetUp() override { ASSERT_TRUE(m_Server.IsRunning()) << "python3 could not start the loopback server"; }
    void TearDown() override
    {
        SetHttpTimeouts(30, 60);
        SetHttpExtraTrustedCertificates("");
    }
    static ScratchFolder* s_Folder;
    static LocalHttpServer* s_Server;
    ScratchFolder& m_Folder = *s_Folder;
    LocalHttpServer& m_Server = *s_Server;
};
ScratchFolder* WWWConnectionTest::s_Folder = nullptr;
LocalHttpServer* WWWConnectionTest::s_Server = nullptr;
} // namespace

TEST_F(WWWConnectionTest, SuccessfulGetCompletesTheBuffer)
{
    Transfer t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.Run(m_Server.URL("/files/target.txt")), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    // clang-format off
    EXPECT_NE(log.find("You are using download over http. Currently zazav adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https."),
              std::string::npos);
    // clang-format on
    EXPECT_TRUE(t.transport.IsFinished());
    EXPECT_EQ(t.response.GetStatusCode(), 200);
    EXPECT_EQ(t.Header("Status"), "HTTP/1.1 200 no error");
    EXPECT_EQ(t.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(t.buffer->Text(), "the target");
    EXPECT_EQ(t.buffer->reserved.load(), 10u);
    EXPECT_TRUE(t.buffer->IsDone()) << "a WWW download is completed by the transport";
    EXPECT_EQ(t.buffer->FirstThread(), "WebOperationQue");
    EXPECT_EQ(t.transport.GetErrorText(), "");
    t.transport.Wait(); // a wait after the end returns at once
}

TEST_F(WWWConnectionTest, ErrorStatusReportsTheErrorAndStillDeliversTheBody)
{
    Transfer t;
    t.Run(m_Server.URL("/status/404"));
    EXPECT_EQ(t.transport.GetErrorText(), "not found");
    EXPECT_EQ(t.response.GetStatusCode(), 404);
    EXPECT_EQ(t.Header("Status"), "HTTP/1.1 404 not found");
    EXPECT_EQ(t.Header("X-Test"), "yes");
    EXPECT_EQ(t.buffer->Text(), "status body");
}

TEST_F(WWWConnectionTest, ManualRedirectReportsTheAbsoluteTargetAndStops)
{
    Transfer t;
    // Blocking: Begin returns when the transfer is over.
    EXPECT_EQ(t.transport.Begin(m_Server.URL("/redirect-len").c_str(), -1, 0, nullptr, nullptr, nullptr, t.buffer,
                                &t.response, true),
              0);
    EXPECT_TRUE(t.transport.IsFinished());
    EXPECT_EQ(t.response.GetStatusCode(), 302);
    EXPECT_EQ(t.Header("Location"), m_Server.URL("/files/target.txt"));
    EXPECT_EQ(t.buffer->Text(), "") << "a redirect's body is not delivered";
    EXPECT_EQ(t.buffer->reserved.load(), 0u) << "a 3xx announces no length";
    EXPECT_FALSE(t.buffer->IsDone());

    Transfer followed;
    followed.Run(m_Server.URL("/redirect"));
    EXPECT_EQ(followed.response.GetStatusCode(), 200);
    EXPECT_EQ(followed.Header("Location"), "<none>") << "only the target's response";
    EXPECT_EQ(followed.buffer->Text(), "the target");
}

TEST_F(WWWConnectionTest, URLCredentialsAnswerOneChallengeAndKeepTheQuery)
{
    const std::string base = "http://ann:pw%201@127.0.0.1:" + std::to_string(m_Server.Port());
    Transfer t;
    t.Run(base + "/auth?round=1");
    EXPECT_EQ(t.response.GetStatusCode(), 200);
    EXPECT_EQ(t.buffer->Text(), "welcome round=1");

    Transfer counted;
    counted.Run(m_Server.URL("/challenges"));
    EXPECT_EQ(counted.buffer->Text(), "1") << "sent without credentials first";

    Transfer refused;
    refused.Run(base + "/always-auth");
    EXPECT_EQ(refused.transport.GetErrorText(), "The operation couldn't be completed. (cancelled)");
    EXPECT_EQ(refused.response.GetStatusCode(), -1012);
    EXPECT_EQ(refused.buffer->Text(), "") << "the second challenge is cancelled";

    Transfer anonymous;
    anonymous.Run(m_Server.URL("/auth"));
    EXPECT_EQ(anonymous.response.GetStatusCode(), -1012) << "no credentials: the challenge is cancelled";
}

TEST_F(WWWConnectionTest, FileURLsRunOnTheFileQueueWithoutHeaderText)
{
    Transfer t;
    t.Run("file://" + m_Folder.File("target.txt"));
    EXPECT_EQ(t.response.GetStatusCode(), 200);
    EXPECT_TRUE(t.response.GetResponseHeaders().empty());
    EXPECT_EQ(t.buffer->Text(), "the target");
    EXPECT_EQ(t.buffer->FirstThread(), "FileOperationQu");
    EXPECT_TRUE(t.buffer->IsDone());

    Transfer missing;
    missing.Run("file://" + m_Folder.File("absent.txt"));
    EXPECT_EQ(missing.response.GetStatusCode(), -1100);
    EXPECT_FALSE(missing.transport.GetErrorText().empty());

    EXPECT_EQ(GetWWWWebOperationQueue().name(), "com.zazav.WebOperationQueue");
    EXPECT_EQ(GetWWWFileOperationQueue().name(), "com.zazav.FileOperationQueue");
    EXPECT_EQ(GetWWWWebOperationQueue().maxConcurrentOperationCount(), 5 * GetProcessorCount());
    EXPECT_EQ(GetWWWFileOperationQueue().maxConcurrentOperationCount(), GetProcessorCount());
}

TEST_F(WWWConnectionTest, BodiesMethodsAndUploadProgress)
{
    RecordingUpload* upload = new RecordingUpload("hello", 5);
    HeaderMap headers;
    headers["X-Game"] = "zazav";
    Transfer t;
    t.Run(m_Server.URL("/echo"), 1, &headers, upload);
    const std::string echo = t.buffer->Text();
    EXPECT_EQ(echo.substr(0, 5), "POST\n");
    EXPECT_NE(echo.find("Content-Length: 5"), std::string::npos);
    EXPECT_NE(echo.find("X-Game: zazav"), std::string::npos);
    EXPECT_EQ(echo.substr(echo.size() - 5), "hello");
    EXPECT_EQ(upload->sent.load(), 5u);
    UploadHandler::Release(upload);

    Transfer custom;
    custom.Run(m_Server.URL("/echo"), 7);
    EXPECT_EQ(custom.buffer->Text().substr(0, 8), "unknown\n") << "method number 7 sends \"unknown\"";

    Transfer noLength;
    noLength.Run(m_Server.URL("/nolength"));
    EXPECT_EQ(noLength.buffer->Text(), "streamed without a length");
    EXPECT_EQ(noLength.buffer->reserved.load(), 0u);

    // A raw handler without a body cannot be read: the transport refuses.
    UploadHandlerRaw* empty = new UploadHandlerRaw(nullptr, 0);
    Transfer refused;
    EXPECT_EQ(refused.transport.Begin(m_Server.URL("/echo").c_str(), -1, 1, nullptr, nullptr, empty, refused.buffer,
                                      &refused.response, false),
              17);
    UploadHandler::Release(empty);
}

TEST_F(WWWConnectionTest, UntrustedCertificateFailsUntilTrusted)
{
    LocalHttpServer tls(m_Folder.Path(), true);
    ASSERT_TRUE(tls.IsRunning()) << "openssl or python3 could not start the TLS server";
    Transfer untrusted;
    testing::internal::CaptureStderr();
    untrusted.Run(tls.URL("/files/target.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("You are using download over http"), std::string::npos);
    EXPECT_EQ(untrusted.response.GetStatusCode(), -1202);
    EXPECT_EQ(untrusted.transport.GetErrorText(), "The certificate for this server is invalid.");
    EXPECT_EQ(untrusted.buffer->Text(), "");

    SetHttpExtraTrustedCertificates(tls.CertificatePath());
    Transfer trusted;
    trusted.Run(tls.URL("/files/target.txt"));
    EXPECT_EQ(trusted.response.GetStatusCode(), 200);
    EXPECT_EQ(trusted.buffer->Text(), "the target");
}

TEST_F(WWWConnectionTest, StalledBodyEndsByTimeOutKeepingWhatArrived)
{
    SetHttpTimeouts(5, 1);
    Transfer t;
    t.Run(m_Server.URL("/slow"));
    EXPECT_EQ(t.response.GetStatusCode(), -1001);
    EXPECT_EQ(t.transport.GetErrorText(), "The request timed out.");
    EXPECT_EQ(t.buffer->Text(), "0");
    EXPECT_TRUE(t.buffer->IsDone());
}

// The transport's own low-speed time-out reaches its request: with the
// default at 60 s the stall still ends by time-out after one second (the
// server would close the stalled body after 30 s, a lost connection).
TEST_F(WWWConnectionTest, ATransportsOwnLowSpeedTimeOutWinsOverTheDefault)
{
    SetHttpTimeouts(5, 60);
    Transfer t;
    t.transport.SetLowSpeedSeconds(1);
    t.Run(m_Server.URL("/slow"));
    EXPECT_EQ(t.response.GetStatusCode(), -1001);
    EXPECT_EQ(t.transport.GetErrorText(), "The request timed out.");
}

TEST_F(WWWConnectionTest, ReleasingARunningTransferStopsItsCallbacks)
{
    Transfer t;
    t.transport.Begin(m_Server.URL("/slow").c_str(), -1, 0, nullptr, nullptr, nullptr, t.buffer, &t.response, false);
    for (int i = 0; i < 500 && t.buffer->GetDataLength() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(t.buffer->Text(), "0");
    t.transport.Abort();
    EXPECT_TRUE(t.transport.IsFinished());
    t.transport.ReleaseConnection();
    EXPECT_FALSE(t.transport.HasConnection());
    EXPECT_EQ(t.transport.GetAbortResult(), 17);
    EXPECT_EQ(t.transport.Begin("http://127.0.0.1:1/", -1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, false), 17);
}

// ---- the download object over the same backend ----

namespace
{
iPhoneWWW* Download(const std::string& url, const char* post = nullptr, const HeaderMap& headers = HeaderMap())
{
    return static_cast<iPhoneWWW*>(CreateWWW(url.c_str(), post, post != nullptr ? std::strlen(post) : 0, headers,
                                             false, Hash128(), 0));
}

std::string Body(WWW* www)
{
    return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
}
} // namespace

TEST_F(WWWConnectionTest, DownloadStampsTheEngineVersionOnHttpURLsOnly)
{
    HeaderMap headers;
    headers["X-Zazav-Version"] = "mine";
    WWW* http = Download(m_Server.URL("/echo"), nullptr, headers);
    http->BlockUntilDone();
    EXPECT_TRUE(http->IsDone());
    EXPECT_NE(Body(http).find("X-Zazav-Version: 5.5.1p4"), std::string::npos) << Body(http);
    EXPECT_EQ(Body(http).substr(0, 4), "GET\n");
    EXPECT_EQ(http->GetError(), nullptr);
    WWW::Release(http);

    // The test is on the first four bytes, case-sensitive.
    WWW* upper = Download("HTTP://127.0.0.1:" + std::to_string(m_Server.Port()) + "/echo", nullptr, headers);
    upper->BlockUntilDone();
    EXPECT_NE(Body(upper).find("X-Zazav-Version: mine"), std::string::npos) << Body(upper);
    WWW::Release(upper);
}

TEST_F(WWWConnectionTest, DownloadProgressUploadProgressAndErrors)
{
    WWW* empty = Download(m_Server.URL("/echo"), "");
    empty->BlockUntilDone();
    EXPECT_EQ(Body(empty).substr(0, 4), "GET\n") << "a POST with an empty body is sent as GET";
    WWW::Release(empty);

    WWW* post = Download(m_Server.URL("/echo"), "payload");
    post->BlockUntilDone();
    EXPECT_EQ(Body(post).substr(0, 5), "POST\n");
    EXPECT_EQ(post->GetUploadProgress(), 1.0f);
    EXPECT_EQ(post->GetProgress(), 1.0f);
    EXPECT_EQ(post->GetETA(), 0.0);
    EXPECT_EQ(post->GetType(), 1);
    EXPECT_STREQ(post->GetUrl(), m_Server.URL("/echo").c_str());
    EXPECT_NE(post->GetResponseHeaders().find("Status: HTTP/1.1 200 no error\r\n"), std::string::npos);
    WWW::Release(post);

    WWW* missing = Download(m_Server.URL("/status/404"));
    missing->BlockUntilDone();
    ASSERT_NE(missing->GetError(), nullptr);
    EXPECT_STREQ(missing->GetError(), "not found");
    EXPECT_EQ(Body(missing), "status body") << "the body stays readable";
    WWW::Release(missing);
}

TEST_F(WWWConnectionTest, DownloadProgressFollowsTheAnnouncedLength)
{
    SetHttpTimeouts(5, 1);
    iPhoneWWW* slow = Download(m_Server.URL("/slow"));
    for (int i = 0; i < 500 && slow->GetPartialSize() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FLOAT_EQ(slow->GetProgress(), 0.001f) << "1 of the announced 1000 bytes";
    EXPECT_EQ(slow->GetExpectedLength(), 1000u);
    EXPECT_FALSE(slow->IsDone());
    // Destroying it while it runs cuts the transfer off instead of waiting.
    WWW::Release(slow);

    iPhoneWWW* unannounced = Download(m_Server.URL("/nolength"));
    unannounced->BlockUntilDone();
    EXPECT_EQ(unannounced->GetExpectedLength(), 0u);
    EXPECT_EQ(unannounced->GetProgress(), 1.0f);
    EXPECT_EQ(Body(unannounced), "streamed without a length");
    WWW::Release(unannounced);
}

TEST(EstimateRemainingTime, CountsAtLeastATenthOfASecond)
{
    const double now = GetTimeSinceStartup();
    EXPECT_EQ(EstimateRemainingTime(200, 100, now), 0.0);
    // 100 bytes in (at least) 0.1 s: 1000 bytes/s, 900 left.
    EXPECT_NEAR(EstimateRemainingTime(100, 1000, now), 0.9, 0.05);
}

namespace
{
std::string Encoded(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += char(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A connection's calls, answering every challenge with one credential: the
// connection itself must keep that credential to the host that asked.
class PermissiveDelegate : public HttpConnectionDelegate
{
public:
    bool WillSendRequest(const std::string&, const HttpResponse&) override { return true; }
    void DidReceiveResponse(const HttpResponse& r) override { status = r.statusCode; }
    void DidReceiveData(const uint8_t* bytes, size_t length) override
    {
        body.append(reinterpret_cast<const char*>(bytes), length);
    }
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFailWithError(int64_t code, const std::string& description) override
    {
        error = code;
        errorText = description;
    }
    void DidFinishLoading() override { finished = true; }
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string& host, std::string& user,
                                                          std::string& password) override
    {
        hosts.push_back(host);
        user = "ann";
        password = "pw 1";
        return kHttpChallengeUseCredential;
    }
    int64_t status = 0, error = 0;
    bool finished = false;
    std::string body, errorText;
    std::vector<std::string> hosts;
};
} // namespace

// A redirect goes only to http and https: a local file, another protocol or
// a data URL ends the transfer with an error naming the scheme, and nothing
// of the target is read.
TEST_F(WWWConnectionTest, RedirectsGoOnlyToHttpAndHttps)
{
    std::ofstream(m_Folder.File("secret.txt")) << "local secret";
    const struct
    {
        std::string target;
        const char* scheme;
    } cases[] = {{"file:///etc/hostname", "file"},
                 {"file://" + m_Folder.File("secret.txt"), "file"},
                 {"ftp://127.0.0.1/x", "ftp"},
                 {"data:text/plain,local%20secret", "data"},
                 {"gopher://127.0.0.1:70/", "gopher"}};
    for (const auto& c : cases)
    {
        Transfer t;
        t.Run(m_Server.URL("/redirect-to?to=" + Encoded(c.target)));
        EXPECT_EQ(t.response.GetStatusCode(), kHttpErrorUnsupportedURL) << c.target;
        EXPECT_NE(t.transport.GetErrorText().find(std::string("\"") + c.scheme + "\""), std::string::npos)
            << t.transport.GetErrorText();
        EXPECT_EQ(t.buffer->Text(), "") << c.target;
        EXPECT_TRUE(t.transport.IsFinished());
    }
    // Another http host is followed as before.
    LocalHttpServer other(m_Folder.Path());
    ASSERT_TRUE(other.IsRunning());
    Transfer followed;
    followed.Run(m_Server.URL("/redirect-to?to=" + Encoded(other.URL("/files/secret.txt"))));
    EXPECT_EQ(followed.response.GetStatusCode(), 200);
    EXPECT_EQ(followed.buffer->Text(), "local secret");
}

// Credentials go to the host and port they were given for: not to the other
// port a redirect leads to after a 401, whether it asks or not.
TEST_F(WWWConnectionTest, CredentialsStayWithTheirHostAndPort)
{
    LocalHttpServer other(m_Folder.Path());
    ASSERT_TRUE(other.IsRunning());
    const std::string base = "http://ann:pw%201@127.0.0.1:" + std::to_string(m_Server.Port());

    Transfer echoed;
    echoed.Run(base + "/auth-redirect?to=" + Encoded(other.URL("/echo")));
    EXPECT_EQ(echoed.response.GetStatusCode(), 200);
    EXPECT_EQ(echoed.buffer->Text().substr(0, 4), "GET\n");
    EXPECT_EQ(echoed.buffer->Text().find("Authorization"), std::string::npos) << echoed.buffer->Text();

    // The other port's own challenge is not answered with this URL's
    // credentials.
    Transfer challenged;
    challenged.Run(base + "/auth-redirect?to=" + Encoded(other.URL("/auth")));
    EXPECT_EQ(challenged.response.GetStatusCode(), kHttpErrorUserCancelledAuthentication);

    // A delegate that answers every challenge: the answer to the first port
    // is still not sent to the second.
    PermissiveDelegate permissive;
    HttpRequest request;
    request.url = m_Server.URL("/auth-redirect?to=" + Encoded(other.URL("/echo")));
    HttpConnection(request, &permissive).Run();
    EXPECT_TRUE(permissive.finished);
    EXPECT_EQ(permissive.hosts, std::vector<std::string>{"127.0.0.1:" + std::to_string(m_Server.Port())});
    EXPECT_EQ(permissive.body.find("Authorization"), std::string::npos) << permissive.body;
    EXPECT_EQ(HttpAuthorityOf("HTTP://Example.COM/x"), "example.com:80");
    EXPECT_EQ(HttpAuthorityOf("https://example.com:8443/"), "example.com:8443");
}

// From https a redirect to plain http is refused unless the request allows it.
TEST_F(WWWConnectionTest, HttpsToHttpRedirectIsRefusedUnlessAllowed)
{
    LocalHttpServer tls(m_Folder.Path(), true);
    ASSERT_TRUE(tls.IsRunning()) << "openssl or python3 could not start the TLS server";
    SetHttpExtraTrustedCertificates(tls.CertificatePath());
    const std::string url = tls.URL("/redirect-to?to=" + Encoded(m_Server.URL("/files/target.txt")));
    Transfer t;
    t.Run(url);
    EXPECT_EQ(t.response.GetStatusCode(), kHttpErrorInsecureRedirect);
    EXPECT_NE(t.transport.GetErrorText().find("Redirect from https to http refused"), std::string::npos);
    EXPECT_EQ(t.buffer->Text(), "");

    PermissiveDelegate allowed;
    HttpRequest request;
    request.url = url;
    request.allowInsecureRedirect = true;
    HttpConnection(request, &allowed).Run();
    EXPECT_EQ(allowed.error, 0) << allowed.errorText;
    EXPECT_EQ(allowed.body, "the target");
}

// A script's "Content-Length" gives way to the body's own: one header.
TEST_F(WWWConnectionTest, OneContentLengthTheBodysOwn)
{
    RecordingUpload* upload = new RecordingUpload("hello", 5);
    HeaderMap headers;
    headers["Content-Length"] = "999";
    Transfer t;
    t.Run(m_Server.URL("/echo"), 1, &headers, upload);
    const std::string echo = t.buffer->Text();
    size_t count = 0;
    for (size_t at = echo.find("Content-Length"); at != std::string::npos; at = echo.find("Content-Length", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << echo;
    EXPECT_NE(echo.find("Content-Length: 5\n"), std::string::npos) << echo;
    EXPECT_EQ(echo.substr(echo.size() - 5), "hello");
    UploadHandler::Release(upload);
}
