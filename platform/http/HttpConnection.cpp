/*
 * Carries out one URL request with libcurl and tells a delegate how it goes. Run loops over hops:
 * each gets a fresh curl handle and a Hop record, which the header, data and progress callbacks
 * fill while the transfer blocks. At the end of the headers the record decides whether the body is
 * delivered, dropped for a redirect or credential retry, or the transfer stopped. Run reads those
 * decisions before curl's own result, then loops again or ends. Default time-outs and the extra
 * certificate path are process-wide, guarded by one mutex and copied when Run starts.
 */
#include "platform/http/HttpConnection.h"

#include <curl/curl.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// Guards the three settings below. Hold it only to copy or assign them, since transfers on other
// threads take it at their start.
std::mutex g_SettingsLock;
long g_ConnectTimeout = 30;
long g_LowSpeedTime = 60;
std::string g_ExtraCertificates;

void GlobalInit()
{
    static std::once_flag once;
    // Connections may start on several threads at once; call_once makes the later ones wait until
    // libcurl's global set-up has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsRedirectStatus(int64_t s)
{
    // Other 3xx codes, such as 300 and 304, are not followed even with a Location field; their
    // response goes to the delegate like any other.
    return s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix differs at its terminating zero, so it gives false without
    // reading past the end.
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string Trim(const std::string& s)
{
    // Narrows the half-open range [b, e) from both sides. Line ends are cut only at the tail,
    // where curl leaves them: " text/html\r\n" becomes "text/html", and an all-blank string
    // becomes empty.
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// The target of a redirect, made absolute against the URL that answered.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    std::string result;
    CURLU* u = curl_url();
    if (u == nullptr)
        return location;
    char* full = nullptr;
    // Setting a relative URL on a handle that already holds one resolves it against that one: path
    // "/dir/a" with location "b" gives "/dir/b". When a step fails the location comes back as
    // received, and the scheme check in EndHeaders still applies to it.
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK)
        result = full;
    else
        result = location;
    curl_free(full);
    curl_url_cleanup(u);
    return result;
}

// The scheme of an absolute URL in lower case ("" when it has none).
std::string SchemeOf(const std::string& url)
{
    size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    // The scan must stop on a colon and the text must begin with a letter. "HTTPS:" gives "https",
    // while "/login" stops at once and "a/b:c" stops at the slash, so both give "".
    if (i == 0 || i >= url.size() || url[i] != ':' || !std::isalpha(static_cast<unsigned char>(url[0])))
        return "";
    std::string scheme = url.substr(0, i);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// Turns a failed transfer into the code and text for DidFailWithError. Transfers that a callback
// stopped on purpose are sorted out in Run before this is called, so their write or abort errors
// do not end up here.
void MapCurlError(CURLcode code, int64_t& error, std::string& text)
{
    switch (code)
    {
    // Both limits set in Run end here: the connect time-out and the low-speed time-out.
    case CURLE_OPERATION_TIMEDOUT:
        error = kHttpErrorTimedOut;
        text = "The request timed out.";
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
        error = kHttpErrorUnsupportedURL;
        text = "unsupported URL";
        return;
    case CURLE_URL_MALFORMAT:
        error = kHttpErrorBadURL;
        text = "bad URL";
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
        error = kHttpErrorCannotFindHost;
        text = "A server with the specified hostname could not be found.";
        return;
    case CURLE_COULDNT_CONNECT:
        error = kHttpErrorCannotConnectToHost;
        text = "Could not connect to the server.";
        return;
    // In all four cases the exchange broke off part-way, so they share one code.
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        error = kHttpErrorNetworkConnectionLost;
        text = "The network connection was lost.";
        return;
    case CURLE_PEER_FAILED_VERIFICATION:
        error = kHttpErrorServerCertificateUntrusted;
        text = "The certificate for this server is invalid.";
        return;
    case CURLE_SSL_CONNECT_ERROR:
        error = kHttpErrorSecureConnectionFailed;
        text = "An SSL error has occurred and a secure connection to the server cannot be made.";
        return;
    case CURLE_FILE_COULDNT_READ_FILE:
        error = kHttpErrorFileDoesNotExist;
        text = "The requested URL was not found on this server.";
        return;
    default:
        error = kHttpErrorUnknown;
        text = curl_easy_strerror(code);
        return;
    }
}

// One request of a connection (the first one, a followed redirect or the
// answer to a challenge) and what the callbacks learn while it runs.
struct Hop
{
    HttpConnection* connection = nullptr;
    HttpConnectionDelegate* delegate = nullptr;
    std::string url;
    bool isFile = false;
    bool allowInsecureRedirect = false;
    // The credential the delegate gave during this hop. Run copies it out, because the record is
    // gone before the next hop starts.
    std::string user, password;

    HttpResponse response;
    bool headersDone = false;
    bool responseDelivered = false;
    // What the end of the headers decided.
    bool dropBody = false;
    bool follow = false;
    std::string followURL;
    bool retryWithCredential = false;
    bool challengeCancelled = false;
    bool stoppedByDelegate = false;
    // A redirect that is not followed: the error's code and text.
    int64_t refusedCode = 0;
    std::string refused;
    // Highest upload count already reported in this hop; Run also uses it to see whether the end
    // of the upload was told.
    int64_t lastSent = 0;

    void StartResponse()
    {
        // Starting from a blank record keeps fields of an interim response out of the final one.
        // The URL has to be set again because the reset clears it.
        response = HttpResponse();
        response.url = url;
        headersDone = false;
    }

    void AddHeaderLine(const std::string& line)
    {
        // A status line opens a new response. The number after the first space is the code, so
        // "HTTP/1.1 404 Not Found" gives 404; without a space it is 0.
        if (StartsWithNoCase(line, "HTTP/"))
        {
            StartResponse();
            const size_t space = line.find(' ');
            response.statusCode = space != std::string::npos ? std::atoll(line.c_str() + space + 1) : 0;
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return;
        const std::string name = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        // Names match without regard to case and the first spelling stays. Two Accept fields with
        // values "a" and "b" become one entry "a, b", so Header can return a single value.
        for (auto& h : response.headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
            {
                h.second += ", " + value;
                return;
            }
        response.headers.emplace_back(name, value);
    }

    // The blank line after a response's fields: decides what the body is for.
    bool EndHeaders()
    {
        headersDone = true;
        const int64_t status = response.statusCode;
        if (status >= 100 && status < 200)
        {
            // An interim response such as 100 is not the answer. It is discarded and the transfer
            // goes on, since the real status line is still to come.
            StartResponse();
            return true;
        }
        if (const std::string* length = response.Header("Content-Length"))
            response.expectedContentLength = std::atoll(length->c_str());
        const std::string* location = response.Header("Location");
        if (IsRedirectStatus(status) && location != nullptr)
        {
            const std::string target = ResolveLocation(url, *location);
            // The delegate is asked before the scheme checks, so a target it accepts can still be
            // refused below. A false answer ends the whole connection without an error call.
            if (!delegate->WillSendRequest(target, response))
            {
                stoppedByDelegate = true;
                return false;
            }
            // Followed only to http and https (never to a local file or
            // another protocol), and from https only to https unless the
            // request allows it. Nothing of a refused target is read.
            const std::string scheme = SchemeOf(target);
            if (scheme != "http" && scheme != "https")
            {
                refusedCode = kHttpErrorUnsupportedURL;
                refused = "Redirect to a \"" + (scheme.empty() ? std::string("(none)") : scheme) +
                          "\" URL refused: only http and https redirects are followed.";
                return false;
            }
            // The scheme compared is that of the current hop, not of the first request, so a chain
            // from http to https and back to http is stopped at the last step.
            if (scheme == "http" && SchemeOf(url) == "https" && !allowInsecureRedirect)
            {
                refusedCode = kHttpErrorInsecureRedirect;
                refused = "Redirect from https to http refused: the request does not allow an insecure redirect.";
                return false;
            }
            follow = true;
            followURL = target;
            // The body is read and thrown away instead of aborting, so curl ends with CURLE_OK and
            // Run reaches its follow step. The redirect response itself is never passed to
            // DidReceiveResponse.
            dropBody = true;
            return true;
        }
        if (status == 401 && response.Header("WWW-Authenticate") != nullptr)
        {
            std::string u, p;
            // Called on the thread that is inside curl_easy_perform, so the transfer waits until
            // the delegate has answered.
            const HttpChallengeAnswer answer = delegate->DidReceiveAuthenticationChallenge(HttpAuthorityOf(url), u, p);
            if (answer == kHttpChallengeUseCredential)
            {
                user = u;
                password = p;
                retryWithCredential = true;
                dropBody = true;
                return true;
            }
            if (answer == kHttpChallengeCancel)
            {
                challengeCancelled = true;
                return false;
            }
        }
        // Reached by ordinary responses, redirects without a Location field, and a 401 that the
        // delegate chose to accept without a credential.
        DeliverResponse();
        return true;
    }

    void DeliverResponse()
    {
        // Tells OnData and Run that the response has gone out, so it is not delivered a second
        // time.
        responseDelivered = true;
        delegate->DidReceiveResponse(response);
    }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    Hop& hop = *static_cast<Hop*>(user);
    const size_t n = size * count;
    // Returning a count other than the one received makes curl abort the transfer. Run finds the
    // reason in the flags, not in curl's error code.
    if (hop.connection->IsCancelled())
        return 0;
    if (hop.isFile)
        return n; // file transfers report no header fields
    // The data curl passes is not zero-terminated, so the string is built from its length.
    const std::string line(data, n);
    if (line == "\r\n" || line == "\n")
        return hop.EndHeaders() ? n : 0;
    hop.AddHeaderLine(line);
    return n;
}

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    Hop& hop = *static_cast<Hop*>(user);
    const size_t n = size * count;
    if (hop.connection->IsCancelled())
        return 0;
    // Without header fields there is no blank line to trigger delivery, so the first block of a
    // file does it. This keeps the response ahead of the data.
    if (hop.isFile && !hop.responseDelivered)
    {
        hop.response.isHTTP = false;
        hop.DeliverResponse();
    }
    // Claiming the bytes as used lets a redirect's or challenge's body run to its end without
    // reaching the delegate.
    if (hop.dropBody)
        return n;
    if (n > 0)
        hop.delegate->DidReceiveData(reinterpret_cast<const uint8_t*>(data), n);
    // The delegate may have cancelled during the call above; checking again stops the transfer
    // before another block arrives.
    return hop.connection->IsCancelled() ? 0 : n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    Hop& hop = *static_cast<Hop*>(user);
    // curl calls this also while no data is moving, so a cancel is noticed during a stalled
    // connection; a non-zero result aborts the transfer.
    if (hop.connection->IsCancelled())
        return 1;
    // curl repeats the call with unchanged counts. Only growth is passed on, so the reported
    // totals rise within one hop; a new hop counts from zero again.
    if (ulnow > hop.lastSent)
    {
        hop.lastSent = ulnow;
        hop.delegate->DidSendBodyData(ulnow, ultotal);
    }
    return 0;
}
} // namespace

const std::string* HttpResponse::Header(const char* name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name) == 0)
            return &h.second;
    return nullptr;
}

HttpConnection::HttpConnection(HttpRequest request, HttpConnectionDelegate* delegate)
    : m_Request(std::move(request)), m_Delegate(delegate)
{
}

void HttpConnection::Run()
{
    GlobalInit();
    long connectTimeout, lowSpeedTime;
    std::string extraCertificates;
    {
        // Copied together under the lock, so one run uses the same defaults on all its hops, even
        // if a setter is called meanwhile.
        std::lock_guard<std::mutex> guard(g_SettingsLock);
        connectTimeout = g_ConnectTimeout;
        lowSpeedTime = g_LowSpeedTime;
        extraCertificates = g_ExtraCertificates;
    }
    if (m_Request.connectTimeoutSeconds > 0)
        connectTimeout = m_Request.connectTimeoutSeconds;
    if (m_Request.lowSpeedSeconds > 0)
        lowSpeedTime = m_Request.lowSpeedSeconds;
    // Working copies: a redirect may change the URL, the method and the body, while m_Request
    // keeps what the caller asked for.
    std::string url = m_Request.url;
    std::string method = m_Request.method;
    std::vector<uint8_t> body = m_Request.body;
    // A credential answered a challenge of this host and port; it is sent
    // to that origin only.
    std::string user, password, credentialAuthority;
    const int kMaxHops = 16;

    for (int hopIndex = 0;; ++hopIndex)
    {
        if (IsCancelled())
            return;
        // Credential retries count as hops too. Indexes 0 to 15 are performed, so one request can
        // be followed by at most 15 redirects or retries before this error.
        if (hopIndex >= kMaxHops)
        {
            m_Delegate->DidFailWithError(kHttpErrorTooManyRedirects, "too many HTTP redirects");
            return;
        }
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
        {
            m_Delegate->DidFailWithError(kHttpErrorUnknown, "out of memory");
            return;
        }
        Hop hop;
        hop.connection = this;
        hop.delegate = m_Delegate;
        hop.url = url;
        hop.isFile = StartsWithNoCase(url, "file:");
        hop.allowInsecureRedirect = m_Request.allowInsecureRedirect;
        hop.StartResponse();

        curl_slist* headers = nullptr;
        for (const auto& h : m_Request.headers)
            headers = curl_slist_append(headers, (h.first + ": " + h.second).c_str());
        // The body goes in one piece, without waiting for a 100 Continue.
        headers = curl_slist_append(headers, "Expect:");

        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // curl must not follow redirects by itself: the delegate's consent, the scheme rules and
        // the choice of credential are applied between hops by this class.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Only the first request may be a file URL; a followed redirect is
        // http or https (checked before it is followed, and again here).
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, hopIndex == 0 ? "http,https,file" : "http,https");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        // curl leaves the progress callback uncalled by default; without this line neither upload
        // progress nor a cancel during a stall would be noticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeout);
        // Together with the next option, this ends a transfer that stays below one byte a second
        // for lowSpeedTime seconds. A slow but moving transfer has no overall limit.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedTime);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!extraCertificates.empty())
        {
            // CAINFO replaces curl's default bundle file, so the system's certificate directory is
            // named as well to keep its authorities in use.
            curl_easy_setopt(curl, CURLOPT_CAINFO, extraCertificates.c_str());
            curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        // The comparison covers host and port. After a redirect elsewhere the credential is kept
        // but not sent, and it is used again if a later hop returns to its origin.
        if ((!user.empty() || !password.empty()) && HttpAuthorityOf(url) == credentialAuthority)
        {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        }
        if (method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (method != "GET" || !body.empty())
        {
            if (!body.empty() || method == "POST" || method == "PUT")
            {
                // The explicit size lets the body contain zero bytes. curl does not copy the data
                // given to POSTFIELDS, so body must stay unchanged until the transfer has ended.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<char*>(body.data()));
            }
            // Setting POSTFIELDS makes curl send a POST, so other methods need their name put
            // back. A PUT with data takes both steps; a DELETE without a body takes only this one.
            if (method != "POST")
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }

        const CURLcode result = curl_easy_perform(curl);
        // The handle points at hop and the header list, so it is released first, while both still
        // exist.
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);

        // These checks come before the curl result on purpose: a callback that stops the transfer
        // also makes curl report an error, which would otherwise hide the real reason. Cancelling,
        // or a delegate's refusal of a redirect, ends silently.
        if (IsCancelled() || hop.stoppedByDelegate)
            return;
        if (!hop.refused.empty())
        {
            m_Delegate->DidFailWithError(hop.refusedCode, hop.refused);
            return;
        }
        if (hop.challengeCancelled)
        {
            m_Delegate->DidFailWithError(kHttpErrorUserCancelledAuthentication,
                                         "The operation couldn't be completed. (cancelled)");
            return;
        }
        if (result != CURLE_OK)
        {
            int64_t code;
            std::string text;
            MapCurlError(result, code, text);
            m_Delegate->DidFailWithError(code, text);
            return;
        }
        if (hop.follow)
        {
            // 303, and 301/302 after a POST, go on as GET without the body.
            const int64_t s = hop.response.statusCode;
            // A 302 after a POST goes on as a GET, while 307 and 308 send the same method and body
            // to the new target.
            if (s == 303 || ((s == 301 || s == 302) && method == "POST"))
            {
                method = "GET";
                body.clear();
            }
            url = hop.followURL;
            continue;
        }
        if (hop.retryWithCredential)
        {
            // The URL, method and body stay as they are, so the next hop repeats the same request.
            // Recording the authority ties the credential to the server that asked for it.
            user = hop.user;
            password = hop.password;
            credentialAuthority = HttpAuthorityOf(url);
            continue;
        }
        // A small body can go out with the request before progress is
        // sampled: the end of the upload is always told.
        if (!body.empty() && hop.lastSent < int64_t(body.size()))
            m_Delegate->DidSendBodyData(int64_t(body.size()), int64_t(body.size()));
        if (!hop.responseDelivered)
        {
            // An empty file, or a response that never reached its blank line.
            hop.response.isHTTP = !hop.isFile;
            if (hop.isFile)
                hop.response.statusCode = 200;
            hop.DeliverResponse();
        }
        // The last call of a successful run, made after the response has been delivered by either
        // OnHeader, OnData or the fallback above.
        m_Delegate->DidFinishLoading();
        return;
    }
}

std::string HttpAuthorityOf(const std::string& url)
{
    std::string authority;
    CURLU* u = curl_url();
    char* host = nullptr;
    char* port = nullptr;
    // DEFAULT_PORT fills in the scheme's port, so an https URL for host "Example" gives
    // "example:443", equal to one that names 443 itself. If the scheme has no known port and none
    // is given, only the host is returned.
    if (u != nullptr && curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        authority = std::string(host) + ":" + port;
    else if (host != nullptr)
        authority = host;
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(u);
    // Host names do not depend on case; lowering them lets Run compare two authorities as plain
    // strings.
    for (char& c : authority)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

const char* HttpLocalizedStringForStatusCode(int64_t status)
{
    switch (status)
    {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "temporarily redirected";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: break;
    }
    // Codes without a text of their own fall back to their class: 418 gives "client error", 299
    // gives "success", and 99 or 600 gives "unknown". The results are string literals, so callers
    // must not free them.
    if (status >= 100 && status < 200)
        return "informational";
    if (status >= 200 && status < 300)
        return "success";
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    if (status >= 500 && status < 600)
        return "server error";
    return "unknown";
}

void SetHttpTimeouts(long connectSeconds, long lowSpeedSeconds)
{
    // Both values change under one lock, so a starting run cannot pair a new connect time-out with
    // an old low-speed one. Runs already under way keep their copies.
    std::lock_guard<std::mutex> guard(g_SettingsLock);
    g_ConnectTimeout = connectSeconds;
    g_LowSpeedTime = lowSpeedSeconds;
}

void SetHttpExtraTrustedCertificates(const std::string& pemPath)
{
    std::lock_guard<std::mutex> guard(g_SettingsLock);
    // Only the path is stored here; curl is given it for each hop of runs that start afterwards.
    g_ExtraCertificates = pemPath;
}
