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

struct ClassTables
{
    std::mutex lock;
    std::map<std::string, WWWDelegateFactory> delegates;
    std::map<std::string, WWWRequestProviderFactory> providers;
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
    static ClassTables* tables = [] {
        ClassTables* t = new ClassTables();
        t->delegates["ZazavWWWConnectionDelegate"] = &MakeBaseDelegate;
        t->providers["ZazavWWWRequestDefaultProvider"] = &MakeDefaultProvider;
        return t;
    }();
    return *tables;
}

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
    return strncasecmp(url.c_str(), "file:", 5) == 0;
}

// The five calls into the engine's transport.
void TransportReportResponse(TransportiPhone* t, int64_t status, uint64_t expected, const char* headerText)
{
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
    : m_UData(udata)
{
    m_RetryCount = 0;
    ExtractUserPassFromURL(url);
    CURLU* u = curl_url();
    if (u != nullptr && curl_url_set(u, CURLUPART_URL, m_URL.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        m_Host = HttpAuthorityOf(m_URL);
        if (strcasecmp(UrlPart(u, CURLUPART_SCHEME).c_str(), "http") == 0)
            NSLog("You are using download over http. Currently zazav adds NSAllowsArbitraryLoads to Info.plist to "
                  "simplify transition, but it will be removed soon. Please consider updating to https.");
    }
    curl_url_cleanup(u);
}

ZazavWWWConnectionDelegate::~ZazavWWWConnectionDelegate()
{
    cleanup();
}

void ZazavWWWConnectionDelegate::ExtractUserPassFromURL(const std::string& url)
{
    m_URL = url;
    CURLU* u = curl_url();
    if (u == nullptr)
        return;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        const std::string user = UrlPart(u, CURLUPART_USER, CURLU_URLDECODE);
        if (!user.empty())
        {
            m_User = user;
            m_Password = UrlPart(u, CURLUPART_PASSWORD, CURLU_URLDECODE);
            // Rebuilt from its parts without the credentials; the query
            // stays (dropping it would fetch another resource).
            const std::string port = UrlPart(u, CURLUPART_PORT);
            const std::string query = UrlPart(u, CURLUPART_QUERY);
            const std::string fragment = UrlPart(u, CURLUPART_FRAGMENT);
            m_URL = UrlPart(u, CURLUPART_SCHEME) + "://" + UrlPart(u, CURLUPART_HOST) +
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
        ClassTables& t = Classes();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.delegates.find(t.delegateClass);
        factory = it != t.delegates.end() ? it->second : nullptr;
    }
    if (factory == nullptr)
    {
        HostAssertionFailure("You MUST subclass ZazavWWWConnectionDelegate", __FILE__, __LINE__);
        factory = &MakeBaseDelegate;
    }
    std::shared_ptr<ZazavWWWConnectionDelegate> delegate = factory(url != nullptr ? url : "", udata);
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

bool ZazavWWWConnectionDelegate::handleAuthenticationChallenge(const std::string&, HttpChallengeAnswer&, std::string&,
                                                               std::string&)
{
    return false;
}

void ZazavWWWConnectionDelegate::InstallRequest(std::unique_ptr<HttpRequest> request)
{
    std::lock_guard<std::mutex> guard(m_StateLock);
    m_Request = std::move(request);
    m_Condition = std::make_shared<NSCondition>();
}

void ZazavWWWConnectionDelegate::FinishTransfer()
{
    std::shared_ptr<NSCondition> condition;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        condition = std::move(m_Condition);
        m_Request.reset();
    }
    if (condition == nullptr)
        return;
    std::lock_guard<std::mutex> guard(condition->lock);
    condition->condition.notify_all();
}

bool ZazavWWWConnectionDelegate::IsDone()
{
    std::lock_guard<std::mutex> guard(m_StateLock);
    return m_Request == nullptr;
}

void ZazavWWWConnectionDelegate::Wait()
{
    std::shared_ptr<NSCondition> condition;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        condition = m_Condition;
    }
    if (condition == nullptr)
        return;
    std::unique_lock<std::mutex> guard(condition->lock);
    condition->condition.wait(guard, [this] { return IsDone(); });
}

void ZazavWWWConnectionDelegate::Start(const void* body, size_t length, bool manualRedirect)
{
    bool file = false;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        if (m_Request == nullptr)
            return;
        if (body != nullptr && length != 0)
        {
            const uint8_t* b = static_cast<const uint8_t*>(body);
            m_Request->body.assign(b, b + length);
            // One "Content-Length", the body's own: a script's value for it
            // is replaced, never sent beside it.
            HttpHeaderList& headers = m_Request->headers;
            for (size_t i = headers.size(); i-- > 0;)
                if (strcasecmp(headers[i].first.c_str(), "Content-Length") == 0)
                    headers.erase(headers.begin() + std::ptrdiff_t(i));
            headers.emplace_back("Content-Length", std::to_string(length));
        }
        file = IsFileURL(m_Request->url);
    }
    NSOperationQueue& queue = file ? GetWWWFileOperationQueue() : GetWWWWebOperationQueue();
    if (manualRedirect)
        setManuallyHandleRedirect(true);
    std::shared_ptr<ZazavWWWConnectionDelegate> keep = self.lock();
    queue.addOperationWithBlock([keep] { keep->RunConnectionOperation(); });
    if (manualRedirect)
        Wait();
}

void ZazavWWWConnectionDelegate::RunConnectionOperation()
{
    std::shared_ptr<HttpConnection> connection;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        if (m_Request == nullptr)
            return; // finished (aborted) before its turn came
        connection = std::make_shared<HttpConnection>(*m_Request, this);
        m_Connection = connection;
        m_OperationRunning = true;
    }
    connection->Run();
    std::lock_guard<std::mutex> guard(m_StateLock);
    m_OperationRunning = false;
    m_OperationEnded.notify_all();
}

void ZazavWWWConnectionDelegate::abort()
{
    FinishTransfer();
    std::shared_ptr<HttpConnection> connection;
    {
        std::lock_guard<std::mutex> guard(m_StateLock);
        connection = m_Connection;
    }
    if (connection != nullptr)
        connection->Cancel();
}

void ZazavWWWConnectionDelegate::cleanup()
{
    std::shared_ptr<NSCondition> condition;
    {
        std::unique_lock<std::mutex> guard(m_StateLock);
        if (m_Connection != nullptr)
            m_Connection->Cancel();
        // A cancelled connection stops at its next callback (at least once
        // a second even while nothing arrives).
        m_OperationEnded.wait(guard, [this] { return !m_OperationRunning; });
        m_Connection.reset();
        m_Request.reset();
        m_UData = nullptr;
        condition = std::move(m_Condition);
    }
    // Whoever still waits wakes up: the transfer is gone.
    if (condition != nullptr)
    {
        std::lock_guard<std::mutex> guard(condition->lock);
        condition->condition.notify_all();
    }
}

bool ZazavWWWConnectionDelegate::WillSendRequest(const std::string& targetURL, const HttpResponse& redirectResponse)
{
    if (!manuallyHandleRedirect())
        return true;
    if (redirectResponse.isHTTP)
    {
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

void ZazavWWWConnectionDelegate::handleResponse(const HttpResponse& response)
{
    m_Status = 200;
    const char* headerText = nullptr;
    if (response.isHTTP)
    {
        m_Status = response.statusCode;
        std::string text;
        text.reserve(1024);
        char line[64];
        std::snprintf(line, sizeof line, "Status: HTTP/1.1 %d ", int(m_Status));
        text += line;
        text += HttpLocalizedStringForStatusCode(m_Status);
        text += "\n";
        for (const auto& h : response.headers)
            text += h.first + ": " + h.second + "\n";
        m_ResponseHeader = text;
        headerText = m_ResponseHeader.c_str();
        const bool redirect = m_Status >= 300 && m_Status <= 399;
        m_EstimatedLength =
            response.expectedContentLength > 0 && !redirect ? uint64_t(response.expectedContentLength) : 0;
        m_DataRecievd = 0;
        if (m_Status >= 400)
            TransportReportError(m_UData, m_Status, HttpLocalizedStringForStatusCode(m_Status));
    }
    TransportReportResponse(m_UData, m_Status, m_EstimatedLength, headerText);
}

void ZazavWWWConnectionDelegate::DidReceiveData(const uint8_t* bytes, size_t length)
{
    m_DataRecievd += length;
    TransportReceiveData(m_UData, bytes, length, m_EstimatedLength);
}

void ZazavWWWConnectionDelegate::DidSendBodyData(int64_t totalBytesWritten, int64_t)
{
    TransportUploadProgress(m_UData, totalBytesWritten);
}

void ZazavWWWConnectionDelegate::DidFailWithError(int64_t code, const std::string& description)
{
    TransportReportError(m_UData, code, description.c_str());
    TransportFinished(m_UData);
    FinishTransfer();
}

void ZazavWWWConnectionDelegate::DidFinishLoading()
{
    TransportFinished(m_UData);
    FinishTransfer();
}

HttpChallengeAnswer ZazavWWWConnectionDelegate::DidReceiveAuthenticationChallenge(const std::string& host,
                                                                                  std::string& user,
                                                                                  std::string& password)
{
    HttpChallengeAnswer answer = kHttpChallengeCancel;
    if (handleAuthenticationChallenge(host, answer, user, password))
        return answer;
    ++m_RetryCount;
    // One attempt, and the URL's credentials go only to the URL's own host
    // and port (never to where a redirect led).
    if (m_RetryCount == 1 && !m_User.empty() && !m_Password.empty() && !m_Host.empty() && host == m_Host)
    {
        user = m_User;
        password = m_Password;
        return kHttpChallengeUseCredential;
    }
    return kHttpChallengeCancel;
}

void RegisterWWWConnectionDelegateClass(const char* name, WWWDelegateFactory factory)
{
    ClassTables& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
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
    t.delegateClass = name != nullptr ? name : "";
}

void SetWWWRequestProviderClassName(const char* name)
{
    ClassTables& t = Classes();
    std::lock_guard<std::mutex> guard(t.lock);
    t.providerClass = name != nullptr ? name : "";
}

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
void* WWWConnectionCreate(TransportiPhone* transport, const char* method, const HttpHeaderList* headers,
                          const char* url)
{
    std::shared_ptr<ZazavWWWConnectionDelegate> delegate =
        ZazavWWWConnectionDelegate::newDelegateWithCStringURL(url, transport);
    std::unique_ptr<HttpRequest> request =
        ZazavWWWConnectionDelegate::newRequestForHTTPMethod(method != nullptr ? method : "GET", delegate->url(), headers);
    if (request != nullptr && transport != nullptr && transport->GetLowSpeedSeconds() > 0)
        request->lowSpeedSeconds = transport->GetLowSpeedSeconds();
    delegate->InstallRequest(std::move(request));
    // The caller owns one reference until WWWConnectionDestroy.
    return new Registration{delegate};
}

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

void WWWConnectionDestroy(void* connection)
{
    Registration* r = static_cast<Registration*>(connection);
    r->delegate->cleanup();
    delete r;
}
} // namespace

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
