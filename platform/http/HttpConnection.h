#pragma once

// The URL-loading connection the shell's transfer backend runs on, over
// libcurl: one request, its redirects, authentication challenges and the
// delegate calls the backend expects (response, data, upload progress,
// failure, completion). A connection runs on the thread that calls Run, to
// its end; Cancel may come from any thread, and no delegate call starts
// after it. Certificates are checked against the system's CA store;
// connection and low-speed time-outs are the request's own, else defaults.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> HttpHeaderList;

struct HttpRequest
{
    std::string url;
    std::string method = "GET";
    HttpHeaderList headers; // sent in this order
    std::vector<uint8_t> body;
    // A redirect from https to plain http is refused unless this is set.
    // Redirects go only to http and https whatever it says.
    bool allowInsecureRedirect = false;
    // This request's time-outs in seconds; 0 or less takes the process
    // default (SetHttpTimeouts) as it stands when the request runs.
    long connectTimeoutSeconds = 0;
    long lowSpeedSeconds = 0;
};

struct HttpResponse
{
    // False for a file URL: no status line, no header fields.
    bool isHTTP = true;
    int64_t statusCode = 200;
    // -1 when the response announces none.
    int64_t expectedContentLength = -1;
    // In arrival order; a field sent twice is one entry, values joined by ", ".
    HttpHeaderList headers;
    std::string url;

    const std::string* Header(const char* name) const;
};

enum HttpChallengeAnswer
{
    kHttpChallengeCancel,
    kHttpChallengeUseCredential,
    // Go on without a credential: the challenge's response is delivered.
    kHttpChallengeContinueWithoutCredential,
};

class HttpConnectionDelegate
{
public:
    // A redirect response with its absolute target. True follows it (the
    // redirect's body is dropped); false ends the connection here without
    // further delegate calls.
    virtual bool WillSendRequest(const std::string& targetURL, const HttpResponse& redirectResponse) = 0;
    virtual void DidReceiveResponse(const HttpResponse& response) = 0;
    virtual void DidReceiveData(const uint8_t* bytes, size_t length) = 0;
    virtual void DidSendBodyData(int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) = 0;
    virtual void DidFailWithError(int64_t code, const std::string& description) = 0;
    virtual void DidFinishLoading() = 0;
    // A server asked for credentials (server trust is the system's own
    // check and never comes here). `host` is the challenging server as
    // "host:port" (HttpAuthorityOf). A credential given is sent only to
    // that host and port, never after a redirect to another.
    virtual HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string& host, std::string& user,
                                                                  std::string& password) = 0;

protected:
    ~HttpConnectionDelegate() = default;
};

class HttpConnection
{
public:
    HttpConnection(HttpRequest request, HttpConnectionDelegate* delegate);
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Performs the request on the calling thread until it has finished,
    // failed or been cancelled.
    void Run();
    void Cancel() { m_Cancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }

private:
    HttpRequest m_Request;
    HttpConnectionDelegate* m_Delegate;
    std::atomic<bool> m_Cancelled{false};
};

// Error codes the connection reports (the URL-loading system's numbering).
enum : int64_t
{
    kHttpErrorUnknown = -1,
    kHttpErrorCancelled = -999,
    kHttpErrorBadURL = -1000,
    kHttpErrorTimedOut = -1001,
    kHttpErrorUnsupportedURL = -1002,
    kHttpErrorCannotFindHost = -1003,
    kHttpErrorCannotConnectToHost = -1004,
    kHttpErrorNetworkConnectionLost = -1005,
    kHttpErrorTooManyRedirects = -1007,
    kHttpErrorUserCancelledAuthentication = -1012,
    kHttpErrorInsecureRedirect = -1022,
    kHttpErrorFileDoesNotExist = -1100,
    kHttpErrorSecureConnectionFailed = -1200,
    kHttpErrorServerCertificateUntrusted = -1202,
};

// "host:port" of a URL in lower case, the port filled in from the scheme
// when the URL has none; "" for a URL without a host.
std::string HttpAuthorityOf(const std::string& url);

// The system's short text for a status code ("not found" for 404).
const char* HttpLocalizedStringForStatusCode(int64_t status);

// The default time-outs of later requests that set none of their own:
// connecting, and a body that moves less than one byte a second for that
// long. Defaults 30 s and 60 s.
void SetHttpTimeouts(long connectSeconds, long lowSpeedSeconds);
// A PEM file of certificates trusted besides the system's (empty: none).
void SetHttpExtraTrustedCertificates(const std::string& pemPath);
