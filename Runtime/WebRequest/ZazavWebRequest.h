#pragma once

// The engine's native web request: headers, handlers, the redirect rules and
// the send job that runs the request's exchanges on the "ZazavWebRequestJobs"
// worker threads, following redirects itself. Reference counted (barrier
// atomics); the job holds its own reference from Send to its end, so the
// creator may Release right after sending.
//
// Sections: redirect accounting, the request, the module (job queue, live
// requests, start-up and shut-down hooks).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestHeaders.h"

class DownloadHandler;
class UploadHandler;

// ---- redirect accounting ----

class RedirectHelper
{
public:
    static constexpr int32_t kMaxRedirectLimit = 128;

    // Above 128, or below the redirects already followed (unsigned, so a
    // negative limit passes): 29 and the old limit stays. Negative: -1,
    // unlimited.
    int SetRedirectLimit(int32_t limit);
    int32_t GetRedirectLimit() const { return m_Limit; }
    int32_t GetRedirectCount() const { return m_Count; }
    // Counts a redirect status; 18 once the count passes a limit other
    // than -1.
    int OnResponseStatus(int64_t status);
    static bool ChangesMethodToGet(int64_t status) { return status == 302 || status == 303; }
    // The absolute target of `location` seen from `url`, by the installed
    // resolver (the managed WebRequestUtils.RedirectTo) on the engine's job
    // queue while this thread waits; empty when the resolver failed. A set
    // `abort` flag ends the wait (the request's abort: result 17), so a
    // shutdown that joins the workers never waits on the queue.
    static std::string ResolveRedirectUrl(const std::string& url, const std::string& location,
                                          const std::atomic<bool>* abort = nullptr, bool* aborted = nullptr);

private:
    int32_t m_Limit = 32;
    int32_t m_Count = 0;
};

// Resolves a redirect location against the current URL; false when the
// resolution failed (the resolver logs why).
typedef bool (*RedirectResolver)(const std::string& url, const std::string& location, std::string& result);
// Null restores the native resolution (an absolute location as it is, a
// relative one against the URL).
void SetRedirectResolver(RedirectResolver resolver);
// The native resolution, also what the shell's backend hands back already.
std::string ResolveRedirectNatively(const std::string& url, const std::string& location);

// ---- the request ----

constexpr const char* kWebRequestNotInitializedError = "Cannot create web request without initializing the system";
constexpr const char* kRedirectWithoutDownloadHandlerWarning =
    "Redirect to %s expects a GET, but DownloadHandler is not set";
constexpr const char* kWebRequestEngineVersion = "5.5.1p4";

class ZazavWebRequest
{
public:
    enum State : int32_t
    {
        kStateCreated = 1,
        kStateRunning = 2,
        kStateDone = 3,
        kStateFailed = 4,
    };
    enum Method : int32_t
    {
        kGet = 0,
        kPost = 1,
        kPut = 2,
        kHead = 3,
        kCustom = 4,
    };

    ZazavWebRequest(const ZazavWebRequest&) = delete;
    ZazavWebRequest& operator=(const ZazavWebRequest&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // The last release aborts the transport and destroys the request.
    void Release();

    // Only in state 1 (the setters answer false otherwise).
    bool SetUrl(const std::string& url);
    bool SetMethod(int32_t method, const std::string& customMethod = std::string());
    int SetRequestHeader(const std::string& name, const std::string& value, bool replace = true);
    int SetRedirectLimit(int32_t limit) { return m_Redirect.SetRedirectLimit(limit); }
    // 31 unless in state 1; the request takes its own reference.
    int SetUploadHandler(UploadHandler* handler);
    int SetDownloadHandler(DownloadHandler* handler);
    void SetTimeoutSeconds(int64_t seconds) { m_TimeoutSeconds = seconds; }

    // 35 unless in state 1; schedules the job and keeps its fence.
    int Send();
    // Aborts the running exchange; the job ends with 17.
    void Abort();

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    uint32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() >= kStateDone; }
    // 1.0 once done or failed, else the handler's, or 0 without one.
    float GetDownloadProgress() const;
    float GetUploadProgress() const;
    // What the handlers moved so far (0 without one).
    uint64_t GetDownloadedBytes() const;
    uint64_t GetUploadedBytes() const;
    const std::string& GetUrl() const { return m_Url; }
    int32_t GetMethod() const { return m_Method; }
    const HeaderMap& GetRequestHeaders() const { return m_RequestHeaders; }
    // One record per exchange; read only once the request is done.
    const std::vector<StatusHelper>& GetResponses() const { return m_Responses; }
    int64_t GetResponseCode() const { return m_Responses.empty() ? 0 : m_Responses.back().GetStatusCode(); }
    const RedirectHelper& GetRedirects() const { return m_Redirect; }
    bool IsInFlight() const { return m_JobScheduled && !m_JobDone.load(std::memory_order_acquire); }
    // Waits for the job (tests and shutdown).
    void WaitForCompletion();

    // The job's steps, on the worker.
    static void RunTransfer(void* request);
    int PrepareFirstHop();
    int BeginHop();
    int EndHop();
    void Finish();

private:
    friend ZazavWebRequest* CreateWebRequest();
    friend void ShutdownWebRequestModule();
    ZazavWebRequest();
    ~ZazavWebRequest();

    std::atomic<int32_t> m_RefCount{1};
    TransportiPhone m_Transport;
    RedirectHelper m_Redirect;
    HeaderMap m_RequestHeaders;
    std::vector<StatusHelper> m_Responses;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    std::string m_Url;
    int32_t m_Method = kGet;
    std::string m_CustomMethod;
    std::atomic<uint32_t> m_Result{0};
    std::atomic<int32_t> m_State{kStateCreated};
    int64_t m_TimeoutSeconds = 0;
    bool m_JobScheduled = false;
    std::atomic<bool> m_AbortRequested{false};
    std::atomic<bool> m_JobDone{false};
};

// The request over the iOS transport, under the names other code uses.
using ZazavWebRequestiPhone = ZazavWebRequest;
template <class Transport> using ZazavWebRequestProto = ZazavWebRequest;

// The only way to make a request: null, with the error above logged, until
// the module is initialised.
ZazavWebRequest* CreateWebRequest();

// ---- the module ----

// Adds the initialise and shut-down hooks to the module callback registry.
void RegisterWebRequestModule();
// Creates the job queue at once when graphics are already up, else when
// they come up.
void InitializeWebRequestModule();
// "ZazavWebRequestJobs": 16 "Worker Thread" workers, 32768-byte temporary
// allocators, normal priority.
void CreateWebRequestJobQueue();
// Gives requests in flight a short grace to end (a report sent at quit),
// then aborts those still running and destroys the queue (joining its
// workers).
void ShutdownWebRequestModule();
bool IsWebRequestModuleInitialized();
// Null before graphics start.
JobQueue* GetWebRequestJobQueue();
void ScheduleWebRequestJob(JobFunc function, ZazavWebRequest* request);
size_t GetLiveWebRequestCount();
