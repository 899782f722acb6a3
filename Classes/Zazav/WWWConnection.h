#pragma once

// The HTTP and file transfer backend under the engine's downloads: one
// delegate per transfer runs a connection on a thread of the web or the
// file operation queue and reports response, data, upload progress, errors
// and the end to the engine's transport; a condition per transfer lets the
// engine wait for the end. The delegate and request-provider classes are
// chosen by name, so a plug-in can put its own in.

#include <condition_variable>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/HttpConnection.h"

class TransportiPhone;
class NSOperationQueue;

// The per-transfer condition: signalled (broadcast) when the transfer ends.
struct NSCondition
{
    std::mutex lock;
    std::condition_variable condition;
};

class ZazavWWWRequestProvider
{
public:
    virtual ~ZazavWWWRequestProvider() = default;
    virtual std::unique_ptr<HttpRequest> allocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                   const HttpHeaderList* headers) = 0;
};

// The default provider: the URL, the method and every header field.
class ZazavWWWRequestDefaultProvider : public ZazavWWWRequestProvider
{
public:
    std::unique_ptr<HttpRequest> allocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                           const HttpHeaderList* headers) override;
};

class ZazavWWWConnectionDelegate : public HttpConnectionDelegate
{
public:
    // `url` without user and password; credentials taken out of it.
    ZazavWWWConnectionDelegate(const std::string& url, TransportiPhone* udata);
    virtual ~ZazavWWWConnectionDelegate();

    // Through the configured class names.
    static std::shared_ptr<ZazavWWWConnectionDelegate> newDelegateWithCStringURL(const char* url,
                                                                                TransportiPhone* udata);
    static std::unique_ptr<HttpRequest> newRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                const HttpHeaderList* headers);

    // The hook for subclasses: answer true when it handled the challenge
    // itself (with `answer` and the credential filled).
    virtual bool handleAuthenticationChallenge(const std::string& host, HttpChallengeAnswer& answer,
                                               std::string& user, std::string& password);

    TransportiPhone* udata() const { return _udata; }
    const std::string& url() const { return _url; }
    const std::string& user() const { return _user; }
    const std::string& password() const { return _password; }
    bool manuallyHandleRedirect() const { return _manuallyHandleRedirect.load(); }
    void setManuallyHandleRedirect(bool manual) { _manuallyHandleRedirect.store(manual); }
    // Properties only: kept for subclasses, nothing here reads them.
    bool shouldAbort() const { return _shouldAbort; }
    void setShouldAbort(bool value) { _shouldAbort = value; }
    const std::vector<uint8_t>& data() const { return _data; }
    int64_t status() const { return _status; }

    // The request the connection will send, and a new condition.
    void InstallRequest(std::unique_ptr<HttpRequest> request);
    // The transfer ends: the request goes (that marks it done) and every
    // waiter wakes.
    void FinishTransfer();
    bool IsDone();
    void Wait();
    void Start(const void* body, size_t length, bool manualRedirect);
    void abort();
    void cleanup();

    // The connection's calls.
    bool WillSendRequest(const std::string& targetURL, const HttpResponse& redirectResponse) override;
    void DidReceiveResponse(const HttpResponse& response) override { handleResponse(response); }
    void DidReceiveData(const uint8_t* bytes, size_t length) override;
    void DidSendBodyData(int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) override;
    void DidFailWithError(int64_t code, const std::string& description) override;
    void DidFinishLoading() override;
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string& host, std::string& user,
                                                          std::string& password) override;

    void handleResponse(const HttpResponse& response);

    // Keeps the delegate alive while its operation runs.
    std::weak_ptr<ZazavWWWConnectionDelegate> self;

private:
    void ExtractUserPassFromURL(const std::string& url);
    void RunConnectionOperation();

    TransportiPhone* _udata;
    std::mutex m_StateLock;
    std::unique_ptr<HttpRequest> _request;
    std::shared_ptr<HttpConnection> _connection;
    std::shared_ptr<NSCondition> _condition;
    std::string _url;
    std::string m_Host;
    std::string _user;
    std::string _password;
    std::string _responseHeader;
    int64_t _status = 200;
    uint64_t _estimatedLength = 0;
    uint64_t _dataRecievd = 0;
    int32_t _retryCount = 0;
    bool _shouldAbort = false;
    std::atomic<bool> _manuallyHandleRedirect{false};
    std::vector<uint8_t> _data;
    // While the connection runs on its queue thread; cleanup waits it out so
    // that no call reaches a transport that is going away.
    bool m_OperationRunning = false;
    std::condition_variable m_OperationEnded;
};

// The class-name settings for every later transfer. A delegate class must be
// ZazavWWWConnectionDelegate or registered as its subclass; a provider class
// must be registered as a provider.
typedef std::shared_ptr<ZazavWWWConnectionDelegate> (*WWWDelegateFactory)(const std::string& url,
                                                                          TransportiPhone* udata);
typedef std::unique_ptr<ZazavWWWRequestProvider> (*WWWRequestProviderFactory)();
void RegisterWWWConnectionDelegateClass(const char* name, WWWDelegateFactory factory);
void RegisterWWWRequestProviderClass(const char* name, WWWRequestProviderFactory factory);
void SetWWWConnectionDelegateClassName(const char* name);
void SetWWWRequestProviderClassName(const char* name);

// Created on the first transfer, kept for the process.
NSOperationQueue& GetWWWWebOperationQueue();
NSOperationQueue& GetWWWFileOperationQueue();

// Puts the entry points into the engine's connection table.
void InstallWWWConnectionFunctionTable();
