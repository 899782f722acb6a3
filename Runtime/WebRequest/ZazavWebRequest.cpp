/*
 * Runs web requests as blocking jobs on the module's own worker queue. Send takes a reference and
 * schedules RunTransfer, which prepares the request once, then alternates BeginHop and EndHop for
 * each exchange until a final status or an error, and lets Finish settle the download handler, the
 * result and the state. The setters work only while the state is Created. The module state holds
 * the queue, the redirect resolver and a locked list of live requests, which shutdown walks to
 * wait for and abort transfers. The module must be initialized before CreateWebRequest hands out a
 * request.
 */
#include "Runtime/WebRequest/ZazavWebRequest.h"

#include <chrono>
#include <list>
#include <mutex>
#include <new>
#include <thread>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/WebRequest/DownloadHandler.h"

namespace
{
// Counted in sleeps of 5 ms, so up to 400 rounds in ShutdownWebRequestModule.
constexpr int kShutdownGraceMs = 2000;

// ---- module state ----

struct ModuleState
{
    std::atomic<bool> initialized{false};
    // Set while shutting down: jobs that start then end at once with 17.
    std::atomic<bool> stopping{false};
    // Null until graphics start and again after shutdown; transfers then run on the thread that
    // sends them.
    std::atomic<JobQueue*> queue{nullptr};
    // Guards the list below. The constructor, the destructor, shutdown and the live count take it.
    std::recursive_mutex liveLock;
    std::list<ZazavWebRequest*> live;
    // While null, redirects are resolved by ResolveRedirectNatively.
    std::atomic<RedirectResolver> resolver{nullptr};
};

// Created on first use and never freed, so a request destroyed late in process exit still finds
// the lock and the list.
ModuleState& Module()
{
    static ModuleState* state = new ModuleState();
    return *state;
}

// The scheme in lower case, or empty for a relative reference. "HTTP:" at the start gives "http";
// "/a:b" gives nothing, because the slash comes before the colon.
std::string SchemeOf(const std::string& url)
{
    size_t i = 0;
    while (i < url.size() && url[i] != ':' && url[i] != '/' && url[i] != '?' && url[i] != '#')
        ++i;
    if (i == 0 || i >= url.size() || url[i] != ':')
        return std::string();
    std::string scheme = url.substr(0, i);
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return scheme;
}

// ---- redirect resolution on the engine's job queue ----

// Shared by the waiting worker and the job: whichever ends last frees it, so
// a worker that stops waiting (abort) leaves the job nothing dangling.
struct ResolveJob
{
    std::string url;
    std::string location;
    std::string result;
    bool ok = false;
    std::atomic<bool> done{false};
    // One owner is the waiting worker, the other the job.
    std::atomic<int> owners{2};
    RedirectResolver resolver = nullptr;
};

void DropResolveJob(ResolveJob* job)
{
    if (job->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete job;
}

void RunResolveJob(void* data)
{
    ResolveJob* job = static_cast<ResolveJob*>(data);
    job->ok = job->resolver(job->url, job->location, job->result);
    // The release store publishes ok and result to the worker that sees done. The drop comes last,
    // since the job may be freed by it.
    job->done.store(true, std::memory_order_release);
    DropResolveJob(job);
}
} // namespace

// ---- redirect accounting ----

int RedirectHelper::SetRedirectLimit(int32_t limit)
{
    // Refuses a limit above the maximum or below the redirects already counted. The unsigned
    // comparison lets negative limits through: with 3 counted, 2 is refused, while -5 becomes a
    // huge number, passes and is stored as -1, meaning no limit.
    if (limit > kMaxRedirectLimit)
        return kWebRequestRedirectLimitInvalid;
    if (uint32_t(limit) < uint32_t(m_Count))
        return kWebRequestRedirectLimitInvalid;
    m_Limit = limit < 0 ? -1 : limit;
    return kWebRequestOK;
}

// Counts the redirect before testing it, so a limit of 0 fails on the first redirect and a limit
// of 1 on the second.
int RedirectHelper::OnResponseStatus(int64_t status)
{
    if (!StatusHelper::IsRedirect(status))
        return kWebRequestOK;
    ++m_Count;
    if (m_Limit != -1 && m_Count > m_Limit)
        return kWebRequestRedirectLimitExceeded;
    return kWebRequestOK;
}

void SetRedirectResolver(RedirectResolver resolver)
{
    Module().resolver.store(resolver, std::memory_order_release);
}

// Resolves a Location against the current URL by text alone. A location with its own scheme is
// returned unchanged, as is one whose base URL has no "://".
std::string ResolveRedirectNatively(const std::string& url, const std::string& location)
{
    if (!SchemeOf(location).empty())
        return location;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return location;
    const size_t authorityEnd = url.find_first_of("/?#", schemeEnd + 3);
    const std::string origin = url.substr(0, authorityEnd);
    // Only the scheme and its colon are kept from the base; the location brings its own host.
    if (location.compare(0, 2, "//") == 0)
        return url.substr(0, schemeEnd + 1) + location;
    if (!location.empty() && location[0] == '/')
        return origin + location;
    // A relative path replaces what follows the last slash of the base path, with the query and
    // fragment cut first: base path "/a/b?q=1" and location "c" give "/a/c".
    std::string path = authorityEnd == std::string::npos ? std::string("/") : url.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// Blocks the calling transfer until the target is known. An empty result without the aborted flag
// means the resolver failed; EndHop then refuses the redirect, since an empty target has no
// scheme.
std::string RedirectHelper::ResolveRedirectUrl(const std::string& url, const std::string& location,
                                               const std::atomic<bool>* abort, bool* aborted)
{
    if (aborted != nullptr)
        *aborted = false;
    const RedirectResolver resolver = Module().resolver.load(std::memory_order_acquire);
    if (resolver == nullptr)
        return ResolveRedirectNatively(url, location);
    // With no engine job queue to run it, the resolver is called directly on this thread.
    if (GetJobQueue() == nullptr)
    {
        std::string result;
        return resolver(url, location, result) ? result : std::string();
    }
    ResolveJob* job = new ResolveJob();
    job->url = url;
    job->location = location;
    job->resolver = resolver;
    JobFence fence;
    ScheduleJob(fence, &RunResolveJob, job);
    // The main thread may be joining these workers at shutdown: an abort
    // ends the wait instead of hanging it.
    while (!job->done.load(std::memory_order_acquire))
    {
        if (abort != nullptr && abort->load(std::memory_order_acquire))
        {
            if (aborted != nullptr)
                *aborted = true;
            // Gives up only this side's ownership. The job may still be using the strings and
            // frees them when it ends.
            DropResolveJob(job);
            return std::string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Copied before the drop, which may free the job.
    const std::string result = job->ok ? job->result : std::string();
    DropResolveJob(job);
    return result;
}

// ---- the request ----

ZazavWebRequest::ZazavWebRequest()
{
    // Each request enters the live list here, so shutdown can find it even if it was never sent.
    ModuleState& m = Module();
    std::lock_guard<std::recursive_mutex> guard(m.liveLock);
    m.live.push_back(this);
}

ZazavWebRequest::~ZazavWebRequest()
{
    {
        // Leaves the list before the handlers go, so a shutdown walk holding the lock cannot meet
        // a request whose members are being torn down.
        ModuleState& m = Module();
        std::lock_guard<std::recursive_mutex> guard(m.liveLock);
        m.live.remove(this);
    }
    UploadHandler::Release(m_UploadHandler);
    if (m_DownloadHandler != nullptr)
        DownloadHandler::Release(m_DownloadHandler);
}

// The last reference aborts the transport before the members it uses are destroyed. The memory
// comes from AllocateAligned in CreateWebRequest, so the destructor is called by hand and the
// block goes back under the same label; a plain delete would not match.
void ZazavWebRequest::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_Transport.Abort();
    this->~ZazavWebRequest();
    FreeWithLabel(this, kMemWebRequest);
}

bool ZazavWebRequest::SetUrl(const std::string& url)
{
    if (GetState() != kStateCreated)
        return false;
    m_Url = url;
    return true;
}

bool ZazavWebRequest::SetMethod(int32_t method, const std::string& customMethod)
{
    if (GetState() != kStateCreated)
        return false;
    m_Method = method;
    m_CustomMethod = customMethod;
    return true;
}

// Gives 35 once the state has left Created, else the result of the header checks.
int ZazavWebRequest::SetRequestHeader(const std::string& name, const std::string& value, bool replace)
{
    if (GetState() != kStateCreated)
        return kWebRequestAlreadySent;
    return HeaderHelper::SetRequestHeader(m_RequestHeaders, name, value, replace);
}

// The request holds its own reference on the handler until it is replaced or the request is
// destroyed. Null removes the handler.
int ZazavWebRequest::SetUploadHandler(UploadHandler* handler)
{
    if (GetState() != kStateCreated)
        return kWebRequestHandlerChangedAfterSend;
    UploadHandler::Release(m_UploadHandler);
    m_UploadHandler = handler;
    if (handler != nullptr)
        UploadHandler::AddRef(handler);
    return kWebRequestOK;
}

int ZazavWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    if (GetState() != kStateCreated)
        return kWebRequestHandlerChangedAfterSend;
    if (m_DownloadHandler != nullptr)
        DownloadHandler::Release(m_DownloadHandler);
    m_DownloadHandler = handler;
    if (handler != nullptr)
        handler->AddRef();
    return kWebRequestOK;
}

int ZazavWebRequest::Send()
{
    // The state stays Created until the worker begins the first exchange, so the flag is what
    // stops a second Send in between.
    if (GetState() != kStateCreated || m_JobScheduled)
        return kWebRequestAlreadySent;
    m_JobScheduled = true;
    // This reference belongs to RunTransfer, which drops it as its last step, so the caller may
    // release the request while it is in flight. It must be taken before scheduling: without a
    // queue the whole transfer runs inside that call.
    AddRef();
    ScheduleWebRequestJob(&ZazavWebRequest::RunTransfer, this);
    return kWebRequestOK;
}

// Aborting the transport covers a running exchange; the flag covers the times when none runs, and
// is read in PrepareFirstHop and while a redirect target is being resolved.
void ZazavWebRequest::Abort()
{
    m_Transport.Abort();
    m_AbortRequested.store(true, std::memory_order_release);
}

// A done request reports 1 whatever its handler says; before that, a request without a handler
// reports 0.
float ZazavWebRequest::GetDownloadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

float ZazavWebRequest::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t ZazavWebRequest::GetDownloadedBytes() const
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

uint64_t ZazavWebRequest::GetUploadedBytes() const
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetBytesRead() : 0;
}

void ZazavWebRequest::WaitForCompletion()
{
    // A request that was never sent would never set m_JobDone, and the wait would not end.
    if (!m_JobScheduled)
        return;
    m_JobDone.wait(false, std::memory_order_acquire);
}

// The job body. For a 302 followed by a 200, the first pass ends with a redirect as the last
// response, so the loop begins a second exchange; the 200 is final and the next pass leaves the
// loop.
void ZazavWebRequest::RunTransfer(void* data)
{
    ZazavWebRequest* request = static_cast<ZazavWebRequest*>(data);
    int result = request->PrepareFirstHop();
    for (;;)
    {
        request->m_Result.store(uint32_t(result), std::memory_order_release);
        if (result != kWebRequestOK)
            break;
        if (!request->m_Responses.empty() && request->m_Responses.back().IsFinalStatus())
            break;
        result = request->BeginHop();
        request->m_Result.store(uint32_t(result), std::memory_order_release);
        // A begin result of 1 is not a failure, so the exchange is still waited for.
        if (result >= 2)
            break;
        result = request->EndHop();
    }
    request->Finish();
    // Set after Finish, so a thread leaving WaitForCompletion finds the final result and state.
    // The release comes after the notify because it may free the request.
    request->m_JobDone.store(true, std::memory_order_release);
    request->m_JobDone.notify_all();
    request->Release();
}

// Runs once per request, before the first exchange. A result other than 0 ends the request without
// a connection, though Finish still runs.
int ZazavWebRequest::PrepareFirstHop()
{
    if (Module().stopping.load(std::memory_order_acquire) || m_AbortRequested.load(std::memory_order_acquire))
        return kWebRequestAborted;
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Rewind();
        // The handler's content type is used only when the caller set none, with a generic binary
        // type when the handler's is empty.
        if (HeaderHelper::GetHeader(m_RequestHeaders, "Content-Type") == nullptr && GetState() == kStateCreated)
        {
            const std::string& type = m_UploadHandler->GetContentType();
            HeaderHelper::SetRequestHeader(m_RequestHeaders, "Content-Type",
                                           type.empty() ? std::string("application/octet-stream") : type, true);
        }
    }
    // Added directly, because the name is on the reserved list and SetRequestHeader would refuse
    // it with 34.
    HeaderHelper::AddHeader(m_RequestHeaders, "X-Zazav-Version", kWebRequestEngineVersion, true);
    if (m_DownloadHandler != nullptr)
    {
        // The handler can stop the request here; its code becomes the request's result.
        const int prepared = m_DownloadHandler->OnBeforeSend();
        if (prepared != 0)
            return prepared;
    }
    return m_Transport.GetAbortResult();
}

int ZazavWebRequest::BeginHop()
{
    // A 307 or 308 sends the body again, and the previous exchange has already read it, so reading
    // must restart at the beginning.
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Rewind();
    // The body goes again only where the method stays: 307 and 308 keep it,
    // the other redirects turn the next exchange into a GET or drop it.
    bool withBody = true;
    if (!m_Responses.empty() && m_Responses.back().IsRedirectStatus())
    {
        const int64_t code = m_Responses.back().GetStatusCode();
        withBody = code == 307 || code == 308;
    }
    // Added only after the redirect test above, which needs the previous response to be the last
    // one. The transport fills this new record.
    m_Responses.emplace_back();
    m_State.store(kStateRunning, std::memory_order_release);
    m_Transport.SetLowSpeedSeconds(long(m_TimeoutSeconds));
    // The last exchange's connection goes before the next one starts.
    m_Transport.ReleaseConnection();
    return m_Transport.BeginForRequest(m_Url.c_str(), 0, m_Method, m_CustomMethod.c_str(), &m_RequestHeaders,
                                       withBody ? m_UploadHandler : nullptr, m_DownloadHandler, &m_Responses.back());
}

int ZazavWebRequest::EndHop()
{
    // The status and headers are read only after this wait.
    m_Transport.Wait();
    // Tested before the status, so that an abort that left no status is reported as 17 and not as
    // a failed connection.
    if (m_Transport.IsAborted())
        return kWebRequestAborted;
    StatusHelper& response = m_Responses.back();
    const int64_t status = response.GetStatusCode();
    // The backend reports a failed connection (refused, reset, no status
    // line, garbage) as a negative code.
    if (status <= 0)
        return kWebRequestTransferFailed;
    if (StatusHelper::IsRedirect(status))
    {
        const int counted = m_Redirect.OnResponseStatus(status);
        if (counted > 1)
            return counted;
        // The lookup ignores letter case, so a server's "location" is found too.
        const std::string* location = HeaderHelper::GetHeader(response.GetResponseHeaders(), "Location");
        if (location == nullptr)
            return kWebRequestNoRedirectLocation;
        bool aborted = false;
        // Passing the abort flag lets Abort, also when called by shutdown, end the wait for the
        // resolver.
        const std::string target = RedirectHelper::ResolveRedirectUrl(m_Url, *location, &m_AbortRequested, &aborted);
        if (aborted)
            return kWebRequestAborted;
        // SchemeOf gives lower case, so a target written with "HTTPS" passes. From http to https
        // is allowed, the other way is not.
        const std::string scheme = SchemeOf(target);
        if ((scheme != "http" && scheme != "https") || (scheme == "http" && SchemeOf(m_Url) == "https"))
            return kWebRequestRedirectRefused;
        // The next exchange goes to this URL, and a further relative redirect is resolved against
        // it.
        m_Url = target;
        if (RedirectHelper::ChangesMethodToGet(status))
        {
            m_Method = kGet;
            if (m_DownloadHandler == nullptr)
                LogFormatted(kLogWarning, 0, kRedirectWithoutDownloadHandlerWarning, m_Url.c_str());
        }
    }
    return m_Transport.WaitForHopEnd();
}

// Runs once at the end of each transfer, after success and failure alike, on the thread that ran
// it. Results 0 and 1 count as success.
void ZazavWebRequest::Finish()
{
    const uint32_t result = m_Result.load(std::memory_order_acquire);
    if (result <= 1)
        m_Transport.Wait();
    m_Transport.ReleaseConnection();
    uint32_t final = result;
    if (m_DownloadHandler != nullptr)
    {
        // The handler must have used up its queued data before it is told of completion or abort,
        // so this polls every 10 ms.
        while (m_DownloadHandler->HasPendingData())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (result <= 1)
        {
            m_DownloadHandler->OnCompleteContent();
            // After a successful transfer the handler may still turn the result into its own code.
            // After a failed one the transfer's code stays.
            const int own = m_DownloadHandler->CheckFinalResult();
            if (own != 0)
                final = uint32_t(own);
        }
        else
            m_DownloadHandler->OnAbort();
    }
    // Stored before the state, so a thread that acquires Done or Failed also sees the final
    // result.
    m_Result.store(final, std::memory_order_release);
    m_State.store(final <= 1 ? kStateDone : kStateFailed, std::memory_order_release);
}

// Returns null, with a logged error, while the module is not initialized, and null when the
// allocation fails. Release is the counterpart that destroys and frees the request.
ZazavWebRequest* CreateWebRequest()
{
    if (!Module().initialized.load(std::memory_order_acquire))
    {
        WriteLogMessage(kWebRequestNotInitializedError, 0, "", 0, 17);
        return nullptr;
    }
    void* memory = AllocateAligned(sizeof(ZazavWebRequest), alignof(ZazavWebRequest), kMemWebRequest,
                                   kAllocateOptionNone, "", 0);
    if (memory == nullptr)
        return nullptr;
    return new (memory) ZazavWebRequest();
}

// ---- the module ----

namespace
{
void CreateQueueAtGraphicsStart()
{
    CreateWebRequestJobQueue();
}

void InitializeHook()
{
    InitializeWebRequestModule();
}

void ShutdownHook()
{
    ShutdownWebRequestModule();
}
} // namespace

// May be called repeatedly: each hook is registered only if it is not there yet.
void RegisterWebRequestModule()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    if (!registry.initializeModule.IsRegistered(&InitializeHook))
        registry.initializeModule.Register(&InitializeHook);
    if (!registry.cleanupModule.IsRegistered(&ShutdownHook))
        registry.cleanupModule.Register(&ShutdownHook);
}

// A second call does nothing. The queue is not created here but when graphics start, through the
// callback registered below.
void InitializeWebRequestModule()
{
    ModuleState& m = Module();
    if (m.initialized.load(std::memory_order_acquire))
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.initializedGraphics.IsRegistered(&CreateQueueAtGraphicsStart))
        callbacks.initializedGraphics.Register(&CreateQueueAtGraphicsStart);
    // Cleared so that the module can start again after a shutdown, and before initialized is set,
    // so new requests do not end at once with 17.
    m.stopping.store(false, std::memory_order_release);
    m.initialized.store(true, std::memory_order_release);
}

void CreateWebRequestJobQueue()
{
    ModuleState& m = Module();
    // An existing queue is kept, so a repeated graphics start does not create a second one.
    if (m.queue.load(std::memory_order_acquire) != nullptr)
        return;
    JobQueueSettings settings;
    // A transfer holds its worker until it ends, so at most 16 run on the queue at once and
    // further ones wait.
    settings.workerCount = 16;
    settings.tempAllocatorSize = 32768;
    settings.flags = kJobNoDependency;
    settings.name = "ZazavWebRequestJobs";
    settings.workerName = "Worker Thread";
    JobQueue* queue = CreateJobQueue(settings);
    SetJobQueueWorkerPriority(*queue, kNormalPriority);
    // Published only once it is fully set up; from here on ScheduleWebRequestJob uses it.
    m.queue.store(queue, std::memory_order_release);
}

// Gives running transfers a grace period, aborts what is still running, then destroys the queue.
// Requests that callers still hold stay valid and in the live list.
void ShutdownWebRequestModule()
{
    ModuleState& m = Module();
    if (!m.initialized.load(std::memory_order_acquire))
        return;
    // Bounded: a stalled server must not hold the quit.
    for (int waited = 0; waited < kShutdownGraceMs; waited += 5)
    {
        bool inFlight = false;
        {
            // The lock is held only for the walk, not for the sleep, so finishing requests can
            // leave the list meanwhile.
            std::lock_guard<std::recursive_mutex> guard(m.liveLock);
            for (ZazavWebRequest* request : m.live)
                inFlight = inFlight || request->IsInFlight();
        }
        if (!inFlight)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Set before the walk below, which aborts running requests only; a job that starts later sees
    // this flag in PrepareFirstHop and ends with 17.
    m.stopping.store(true, std::memory_order_release);
    {
        std::lock_guard<std::recursive_mutex> guard(m.liveLock);
        for (ZazavWebRequest* request : m.live)
            if (request->GetState() == ZazavWebRequest::kStateRunning)
                request->Abort();
    }
    GetGlobalCallbacks().initializedGraphics.Unregister(&CreateQueueAtGraphicsStart);
    // The pointer is taken out before the queue is destroyed, so a later schedule call finds null
    // and not a dying queue.
    if (JobQueue* queue = m.queue.exchange(nullptr, std::memory_order_acq_rel))
        DestroyJobQueue(queue);
    m.initialized.store(false, std::memory_order_release);
}

bool IsWebRequestModuleInitialized()
{
    return Module().initialized.load(std::memory_order_acquire);
}

JobQueue* GetWebRequestJobQueue()
{
    return Module().queue.load(std::memory_order_acquire);
}

// With no queue the call returns only after the function has, so for Send the request is finished
// by then.
void ScheduleWebRequestJob(JobFunc function, ZazavWebRequest* request)
{
    JobQueue* queue = GetWebRequestJobQueue();
    // Before graphics start there are no workers: the caller's thread runs
    // the transfer (it blocks, but nothing is lost).
    if (queue == nullptr)
    {
        function(request);
        return;
    }
    ScheduleJobOnQueue(*queue, function, request, kJobNoDependency);
}

// Counts requests not yet destroyed, whether or not they were sent.
size_t GetLiveWebRequestCount()
{
    ModuleState& m = Module();
    std::lock_guard<std::recursive_mutex> guard(m.liveLock);
    return m.live.size();
}
