/*
 * Runs the engine's web requests on operation queues and passes their results to the engine's
 * transport. WWWConnectionCreate makes a delegate and a request through factories chosen by class
 * name; Start queues the work, and the connection calls back into the delegate, which forwards
 * responses, data and errors. A non-null _request means the transfer is pending, and clearing it
 * ends the transfer and wakes whoever waits. m_StateLock guards that state between the caller's
 * thread and the queue's. Destroying a connection cancels it and waits for its running operation,
 * so it comes last.
 */
#include "Classes/Zazav/WWWConnection.h"

#include <curl/curl.h>
#include <strings.h>

#include <map>

#include "Runtime/WebRequest/TransportiPhone.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/OperationQueue.h"

namespace
{
// The shell's own reverse-DNS prefix of its queue names.
const char* const kQueuePrefix = "com.zazav.";
// clang-format off
const char* const kHttpDownloadWarning = "You are using download over http. Currently zazav adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https.";
// clang-format on

struct ClassTables
{
    // Guards the maps and both names. It is held for lookups and changes only, not while a factory
    // runs.
    std::mutex lock;
    std::map<std::string, WWWDelegateFactory> delegates;
    std::map<std::string, WWWRequestProviderFactory> providers;
    // The names looked up when a connection is created; the setters change them, and these
    // defaults match the entries that Classes registers itself.
    std::string delegateClass = "ZazavWWWConnectionDelegate";
    std::string providerClass = "ZazavWWWRequestDefaultProvider";
};

std::shared_ptr<ZazavWWWConnectionDelegate> MakeBaseDelegate(const std::string& url, TransportiPhone* udata)
{
    return std::make_shared<ZazavWWWConnectionDelegate>(url, udata);
}

std::unique_ptr<ZazavWWWRequestProvider> MakeDefaultProvider()
{
    return std::make_unique<ZazavWWWRequestDefaultProvider>();
}

ClassTables& Classes()
{
    // Built on first use and never deleted, so classes can be registered from static initialisers
    // in any order. The defaults go in before anyone can see the tables.
    static ClassTables* tables = [] {
        ClassTables* t = new ClassTables();
        t->delegates["ZazavWWWConnectionDelegate"] = &MakeBaseDelegate;
        t->providers["ZazavWWWRequestDefaultProvider"] = &MakeDefaultProvider;
        return t;
    }();
    return *tables;
}

// A part that is missing or cannot be read comes back as an empty string, which callers treat as
// absent. The copy is made before curl's buffer is freed.
std::string UrlPart(CURLU* u, CURLUPart part, unsigned flags = 0)
{
    char* value = nullptr;
    std::string text;
    if (curl_url_get(u, part, &value, flags) == CURLUE_OK && value != nullptr)
        text = value;
    curl_free(value);
    return text;
}

bool IsFileURL(const std::string& url)
{
    // URL schemes ignore case, so "FILE:" counts as well.
    return strncasecmp(url.c_str(), "file:", 5) == 0;
}

// The five calls into the engine's transport.
void TransportReportResponse(TransportiPhone* t, int64_t status, uint64_t expected, const char* headerText)
{
    // The transport may be null: a connection can be created without one, and cleanup clears it.
    if (t != nullptr)
        t->OnResponse(int32_t(status), expected, headerText);
}
void TransportReportError(TransportiPhone* t, int64_t code, const char* message)
{
    if (t != nullptr)
        t->OnError(int32_t(code), message);
}
void TransportReceiveData(TransportiPhone* t, const uint8_t* bytes, size_t length, uint64_t expected)
{
    if (t != nullptr)
        t->OnData(bytes, length, expected);
}
void TransportUploadProgress(TransportiPhone* t, int64_t sent)
{
    if (t != nullptr)
        t->OnBytesSent(uint64_t(sent));
}
void TransportFinished(TransportiPhone* t)
{
    if (t != nullptr)
        t->OnFinished();
}

// The connection's thread keeps the delegate alive; the callbacks go to the
// engine's transport unless the transfer was cut off.
struct Registration
{
    // The engine's reference. A queued operation holds its own, so deleting the registration does
    // not destroy a delegate that is still in use there.
    std::shared_ptr<ZazavWWWConnectionDelegate> delegate;
};
} // namespace

std::unique_ptr<HttpRequest> ZazavWWWRequestDefaultProvider::allocRequestForHTTPMethod(const std::string& method,
                                                                                       const std::string& url,
                                                                                       const HttpHeaderList* headers)
{
    auto request = std::make_unique<HttpRequest>();
    request->url = url;
    request->method = method;
    if (headers != nullptr)
        request->headers = *headers;
    return request;
}

ZazavWWWConnectionDelegate::ZazavWWWConnectionDelegate(const std::string& url, TransportiPhone* udata)
    : _udata(udata)
{
    _retryCount = 0;
    // Has to come first: it fills _url, from which the host below is taken.
    ExtractUserPassFromURL(url);
    CURLU* u = curl_url();
    if (u != nullptr && curl_url_set(u, CURLUPART_URL, _url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        // Kept for comparison with the host of an authentication challenge. If the URL does not
        // parse it stays empty, and then the stored credentials are never offered.
        m_Host = HttpAuthorityOf(_url);
        if (strcasecmp(UrlPart(u, CURLUPART_SCHEME).c_str(), "http") == 0)
            NSLog("%s", kHttpDownloadWarning);
    }
    curl_url_cleanup(u);
}

ZazavWWWConnectionDelegate::~ZazavWWWConnectionDelegate()
{
    cleanup();
}

// Splits the credentials off, so that url() and the request built from it do not carry them. A URL
// that does not parse, or has no user name, is kept as given.
void ZazavWWWConnectionDelegate::ExtractUserPassFromURL(const std::string& url)
{
    _url = url;
    CURLU* u = curl_url();
    if (u == nullptr)
        return;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        const std::string user = UrlPart(u, CURLUPART_USER, CURLU_URLDECODE);
        if (!user.empty())
        {
            // User and password are stored percent-decoded, the form a credential needs, while the
            // parts of the rebuilt URL stay encoded.
            _user = user;
            _password = UrlPart(u, CURLUPART_PASSWORD, CURLU_URLDECODE);
            // Rebuilt from its parts without the credentials; the query
            // stays (dropping it would fetch another resource).
            const std::string port = UrlPart(u, CURLUPART_PORT);
            const std::string query = UrlPart(u, CURLUPART_QUERY);
            const std::string fragment = UrlPart(u, CURLUPART_FRAGMENT);
            // Each separator is written only with its part: port 8443 adds ":8443" and query x=1
            // adds "?x=1", while an absent port or query leaves no stray colon or question mark.
            _url = UrlPart(u, CURLUPART_SCHEME) + "://" + UrlPart(u, CURLUPART_HOST) +
                    (port.empty() ? "" : ":" + port) + UrlPart(u, CURLUPART_PATH) +
                    (query.empty() ? "" : "?" + query) + (fragment.empty() ? "" : "#" + fragment);
        }
    }
    curl_url_cleanup(u);
}

std::shared_ptr<ZazavWWWConnectionDelegate> ZazavWWWConnectionDelegate::newDelegateWithCStringURL(
    const char* url, TransportiPhone* udata)
{
    WWWDelegateFactory factory = nullptr;
    {
        // The lock ends with this block, before the factory is called. The mutex is not recursive,
        // so a factory that registers a class would otherwise deadlock.
        ClassTables& t = Classes();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.delegates.find(t.delegateClass);
        factory = it != t.delegates.end() ? it->second : nullptr;
    }
    if (factory == nullptr)
    {
        HostAssertionFailure("You MUST subclass ZazavWWWConnectionDelegate", __FILE__, __LINE__);
        // If the assertion returns, the base class takes over, so the caller still gets a
        // delegate.
        factory = &MakeBaseDelegate;
    }
    std::shared_ptr<ZazavWWWConnectionDelegate> delegate = factory(url != nullptr ? url : "", udata);
    // Start turns this weak reference into the one its queued block holds, so delegates must be
    // created through here. A strong reference would keep the delegate alive forever.
    delegate->self = delegate;
    return delegate;
}

std::unique_ptr<HttpRequest> ZazavWWWConnectionDelegate::newRequestForHTTPMethod(const std::string& method,
                                                                                 const std::string& url,
                                                                                 const HttpHeaderList* headers)
{
    WWWRequestProviderFactory factory = nullptr;
    {
        ClassTables& t = Classes();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.providers.find(t.providerClass);
        factory = it != t.providers.end() ? it->second : nullptr;
    }
    if (factory == nullptr)
    {
        HostAssertionFailure("You MUST implement ZazavWWWRequestProvider protocol", __FILE__, __LINE__);
        factory = &MakeDefaultProvider;
    }
    return factory()->allocRequestForHTTPMethod(method, url, headers);
}

// For subclasses to override. Returning true makes the answer and credentials they filled in
// final; false leaves the decision to the URL's own credentials.
bool ZazavWWWConnectionDelegate::handleAuthenticationChallenge(const std::string&, HttpChallengeAnswer&, std::string&,
                                                               std::string&)
{
    return false;
}

// Marks the transfer as pending and must precede Start, which does nothing without a request. A
// null request counts as done at once.
void ZazavWWWConnectionDelegate::InstallRequest(std::unique_ptr<HttpRequest> request)
{
    std::lock_guard<std::mutex> guard(m_StateLock);
    _request = std::move(request);
    _condition = std::make_shared<NSCondition>();
}

void ZazavWWWConnectionDelegate::FinishTransfer()
{
    std::shared_ptr<NSCondition> condition;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        // Moving the condition out lets only the first call notify; a later one, as when an
        // aborted connection still reports its end, finds null and returns.
        condition = std::move(_condition);
        _request.reset();
    }
    if (condition == nullptr)
        return;
    // Taken only after m_StateLock is released. Wait holds this lock while its predicate takes
    // m_StateLock, so nesting them the other way round could deadlock. Holding it here also keeps
    // the notification from falling between a waiter's check and its sleep.
    std::lock_guard<std::mutex> guard(condition->lock);
    condition->condition.notify_all();
}

bool ZazavWWWConnectionDelegate::IsDone()
{
    std::lock_guard<std::mutex> guard(m_StateLock);
    return _request == nullptr;
}

void ZazavWWWConnectionDelegate::Wait()
{
    std::shared_ptr<NSCondition> condition;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        // The local copy keeps the condition alive after FinishTransfer or cleanup has moved the
        // member out.
        condition = _condition;
    }
    if (condition == nullptr)
        return;
    std::unique_lock<std::mutex> guard(condition->lock);
    condition->condition.wait(guard, [this] { return IsDone(); });
}

// The body is copied into the request, so the caller's buffer may go once this returns. After an
// abort there is no request left and nothing is queued.
void ZazavWWWConnectionDelegate::Start(const void* body, size_t length, bool manualRedirect)
{
    bool file = false;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        if (_request == nullptr)
            return;
        if (body != nullptr && length != 0)
        {
            const uint8_t* b = static_cast<const uint8_t*>(body);
            _request->body.assign(b, b + length);
            // One "Content-Length", the body's own: a script's value for it
            // is replaced, never sent beside it.
            HttpHeaderList& headers = _request->headers;
            // Runs from the back, because erasing shifts the later entries down and a forward loop
            // would skip one.
            for (size_t i = headers.size(); i-- > 0;)
                if (strcasecmp(headers[i].first.c_str(), "Content-Length") == 0)
                    headers.erase(headers.begin() + std::ptrdiff_t(i));
            headers.emplace_back("Content-Length", std::to_string(length));
        }
        file = IsFileURL(_request->url);
    }
    // Files and web requests use separate queues, so slow downloads do not hold up local reads.
    NSOperationQueue& queue = file ? GetWWWFileOperationQueue() : GetWWWWebOperationQueue();
    if (manualRedirect)
        setManuallyHandleRedirect(true);
    // Keeps the delegate alive until its operation has run, even if the engine destroys the
    // connection before then.
    std::shared_ptr<ZazavWWWConnectionDelegate> keep = self.lock();
    queue.addOperationWithBlock([keep] { keep->RunConnectionOperation(); });
    // With manual redirects the caller is blocked until a redirect has been reported or the
    // transfer has ended.
    if (manualRedirect)
        Wait();
}

void ZazavWWWConnectionDelegate::RunConnectionOperation()
{
    std::shared_ptr<HttpConnection> connection;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        if (_request == nullptr)
            return; // finished (aborted) before its turn came
        connection = std::make_shared<HttpConnection>(*_request, this);
        _connection = connection;
        // Set under the same lock as the check for a request. So cleanup either sees the operation
        // running and waits, or has already removed the request and the operation returns above.
        m_OperationRunning = true;
    }
    // Runs without the lock, since the callbacks take it themselves through FinishTransfer.
    connection->Run();
    std::lock_guard<std::mutex> guard(m_StateLock);
    m_OperationRunning = false;
    m_OperationEnded.notify_all();
}

void ZazavWWWConnectionDelegate::abort()
{
    // Comes before the cancel, so waiters wake and IsDone turns true without waiting for the
    // network. The operation itself may still be winding down when this returns; cleanup is what
    // waits for it.
    FinishTransfer();
    std::shared_ptr<HttpConnection> connection;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        connection = _connection;
    }
    if (connection != nullptr)
        connection->Cancel();
}

// Called by WWWConnectionDestroy and again by the destructor, where the second run finds nothing
// left to do. It must not run inside one of the connection's own callbacks, as it would wait for
// itself.
void ZazavWWWConnectionDelegate::cleanup()
{
    std::shared_ptr<NSCondition> condition;
    {
        std::unique_lock<std::mutex> guard(m_StateLock);
        if (_connection != nullptr)
            _connection->Cancel();
        // A cancelled connection stops at its next callback (at least once
        // a second even while nothing arrives).
        m_OperationEnded.wait(guard, [this] { return !m_OperationRunning; });
        _connection.reset();
        _request.reset();
        // Cleared only after the operation has ended, because the callbacks read it without the
        // lock.
        _udata = nullptr;
        condition = std::move(_condition);
    }
    // Whoever still waits wakes up: the transfer is gone.
    if (condition != nullptr)
    {
        std::lock_guard<std::mutex> guard(condition->lock);
        condition->condition.notify_all();
    }
}

// Returning true lets the connection follow the redirect. With manual handling the redirect
// response itself goes to the engine as the result, and the transfer ends here.
bool ZazavWWWConnectionDelegate::WillSendRequest(const std::string& targetURL, const HttpResponse& redirectResponse)
{
    if (!manuallyHandleRedirect())
        return true;
    if (redirectResponse.isHTTP)
    {
        // The engine gets the target URL in place of whatever the server wrote in Location, and
        // the header is added if it was missing.
        HttpResponse copy = redirectResponse;
        bool replaced = false;
        for (auto& h : copy.headers)
            if (strcasecmp(h.first.c_str(), "Location") == 0)
            {
                h.second = targetURL;
                replaced = true;
            }
        if (!replaced)
            copy.headers.emplace_back("Location", targetURL);
        handleResponse(copy);
    }
    else
        handleResponse(redirectResponse);
    FinishTransfer();
    return false;
}

// Turns a response into the status, expected length and header text the transport takes. A
// response that is not HTTP, such as a file's, counts as status 200 with no header text.
void ZazavWWWConnectionDelegate::handleResponse(const HttpResponse& response)
{
    _status = 200;
    const char* headerText = nullptr;
    if (response.isHTTP)
    {
        _status = response.statusCode;
        std::string text;
        text.reserve(1024);
        char line[64];
        // The header text opens with a status line, "Status: HTTP/1.1 404 " and the status text
        // for a 404, whatever protocol version was really used. One "name: value" line per header
        // follows.
        std::snprintf(line, sizeof line, "Status: HTTP/1.1 %d ", int(_status));
        text += line;
        text += HttpLocalizedStringForStatusCode(_status);
        text += "\n";
        for (const auto& h : response.headers)
            text += h.first + ": " + h.second + "\n";
        // Kept in the member because headerText points into it, and the local string ends with
        // this block.
        _responseHeader = text;
        headerText = _responseHeader.c_str();
        const bool redirect = _status >= 300 && _status <= 399;
        // Zero stands for an unknown length. A 200 expecting 154 bytes gives 154; a 302 with the
        // same body gives 0, since that body is not the wanted content.
        _estimatedLength =
            response.expectedContentLength > 0 && !redirect ? uint64_t(response.expectedContentLength) : 0;
        _dataRecievd = 0;
        // An error status is reported before the response, so a 404 reaches the transport as
        // OnError and then OnResponse. The transfer is not ended by it.
        if (_status >= 400)
            TransportReportError(_udata, _status, HttpLocalizedStringForStatusCode(_status));
    }
    TransportReportResponse(_udata, _status, _estimatedLength, headerText);
}

void ZazavWWWConnectionDelegate::DidReceiveData(const uint8_t* bytes, size_t length)
{
    _dataRecievd += length;
    TransportReceiveData(_udata, bytes, length, _estimatedLength);
}

void ZazavWWWConnectionDelegate::DidSendBodyData(int64_t totalBytesWritten, int64_t)
{
    // Passes on the running total, not the size of the last piece.
    TransportUploadProgress(_udata, totalBytesWritten);
}

void ZazavWWWConnectionDelegate::DidFailWithError(int64_t code, const std::string& description)
{
    // The transport hears the error first, then the end, and only then are waiters woken. Whoever
    // returns from Wait therefore finds the transport already informed.
    TransportReportError(_udata, code, description.c_str());
    TransportFinished(_udata);
    FinishTransfer();
}

void ZazavWWWConnectionDelegate::DidFinishLoading()
{
    TransportFinished(_udata);
    FinishTransfer();
}

HttpChallengeAnswer ZazavWWWConnectionDelegate::DidReceiveAuthenticationChallenge(const std::string& host,
                                                                                  std::string& user,
                                                                                  std::string& password)
{
    HttpChallengeAnswer answer = kHttpChallengeCancel;
    // A subclass that handles the challenge bypasses both the attempt count and the host check
    // below.
    if (handleAuthenticationChallenge(host, answer, user, password))
        return answer;
    // A second challenge means the first answer was not accepted. Challenges from another host
    // count too, although they get no credentials.
    ++_retryCount;
    // One attempt, and the URL's credentials go only to the URL's own host
    // and port (never to where a redirect led).
    if (_retryCount == 1 && !_user.empty() && !_password.empty() && !m_Host.empty() && host == m_Host)
    {
        user = _user;
        password = _password;
        return kHttpChallengeUseCredential;
    }
    return kHttpChallengeCancel;
}

void RegisterWWWConnectionDelegateClass(const char* name, WWWDelegateFactory factory)
{
    ClassTables& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    // Registering a name again replaces its earlier factory. The name must not be null.
    t.delegates[name] = factory;
}

void RegisterWWWRequestProviderClass(const char* name, WWWRequestProviderFactory factory)
{
    ClassTables& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    t.providers[name] = factory;
}

void SetWWWConnectionDelegateClassName(const char* name)
{
    ClassTables& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    // Only stored here and looked up at the next creation, so a class may be registered after it
    // is chosen. Existing connections keep the delegate they have.
    t.delegateClass = name != nullptr ? name : "";
}

void SetWWWRequestProviderClassName(const char* name)
{
    ClassTables& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    t.providerClass = name != nullptr ? name : "";
}

// Five per processor, against one for files, as web transfers mostly wait for the network: 6
// processors give 30 here and 6 there. Neither queue is ever deleted.
NSOperationQueue& GetWWWWebOperationQueue()
{
    static NSOperationQueue* queue =
        new NSOperationQueue(std::string(kQueuePrefix) + "WebOperationQueue", 5 * GetProcessorCount());
    return *queue;
}

NSOperationQueue& GetWWWFileOperationQueue()
{
    static NSOperationQueue* queue =
        new NSOperationQueue(std::string(kQueuePrefix) + "FileOperationQueue", GetProcessorCount());
    return *queue;
}

// ---- the engine's entry points ----

namespace
{
// The delegate is made before the request, because the request takes the delegate's URL, from
// which the credentials have been removed. A missing method means GET.
void* WWWConnectionCreate(TransportiPhone* transport, const char* method, const HttpHeaderList* headers,
                          const char* url)
{
    std::shared_ptr<ZazavWWWConnectionDelegate> delegate =
        ZazavWWWConnectionDelegate::newDelegateWithCStringURL(url, transport);
    std::unique_ptr<HttpRequest> request =
        ZazavWWWConnectionDelegate::newRequestForHTTPMethod(method != nullptr ? method : "GET", delegate->url(), headers);
    // A transport without a positive limit leaves the request's own default in place.
    if (request != nullptr && transport != nullptr && transport->GetLowSpeedSeconds() > 0)
        request->lowSpeedSeconds = transport->GetLowSpeedSeconds();
    delegate->InstallRequest(std::move(request));
    // The caller owns one reference until WWWConnectionDestroy.
    return new Registration{delegate};
}

// The handle must come from WWWConnectionCreate and not yet be destroyed; it is used without a
// check.
ZazavWWWConnectionDelegate& Delegate(void* connection)
{
    return *static_cast<Registration*>(connection)->delegate;
}

void WWWConnectionStart(void* connection, const void* body, size_t length, bool manualRedirect)
{
    Delegate(connection).Start(body, length, manualRedirect);
}

bool WWWConnectionIsDone(void* connection)
{
    return Delegate(connection).IsDone();
}

void WWWConnectionWait(void* connection)
{
    Delegate(connection).Wait();
}

void WWWConnectionAbort(void* connection)
{
    Delegate(connection).abort();
}

// Blocks until a running operation has ended, after which no callback reaches the transport and
// the engine may free it. It must not be called from a transport callback, and the handle is
// invalid afterwards.
void WWWConnectionDestroy(void* connection)
{
    Registration* r = static_cast<Registration*>(connection);
    r->delegate->cleanup();
    delete r;
}
} // namespace

// Gives the engine its only way to the functions above, so it has to run before the engine opens
// its first connection.
void InstallWWWConnectionFunctionTable()
{
    WWWConnectionFunctions f;
    f.create = &WWWConnectionCreate;
    f.start = &WWWConnectionStart;
    f.isDone = &WWWConnectionIsDone;
    f.wait = &WWWConnectionWait;
    f.abort = &WWWConnectionAbort;
    f.destroy = &WWWConnectionDestroy;
    InstallWWWConnectionFunctions(f);
}
