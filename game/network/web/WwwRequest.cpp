/*
 * Runs HTTP requests as small state machines held in one shared list. Begin adds a request and
 * opens its first try; CoroutineHost::Update then calls Step, which polls the download, retries or
 * ends in Finish, and a request whose Step returns false leaves the list. The list and the
 * requests have no lock, so starting, aborting and updating belong on one thread. Only
 * HttpTransfer is shared with a worker, which fills it under a mutex and sets done last.
 */
#include "game/network/web/WwwRequest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "game/data/TextUtf.h"
#include "game/flow/GameDebug.h"
#include "engine-api/WWW.h"
#include "game/network/web/CoroutineHostBehaviour.h"
#include "platform/http/HttpConnection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game {

namespace {

// Holds a reference to each running request, so a caller may drop its own pointer after starting
// one. As a function-local static it is built on first use.
std::vector<std::shared_ptr<WwwRequest>>& Active()
{
    static std::vector<std::shared_ptr<WwwRequest>> active;
    return active;
}

WebLogSink& Sink()
{
    static WebLogSink sink;
    return sink;
}

std::string ScriptUtf8(script::String* s)
{
    if (s == nullptr)
        return "";
    // The returned buffer belongs to the caller: its text is copied first, then it is freed.
    char* utf8 = script::StringToCString(s);
    std::string text = utf8 ? utf8 : "";
    std::free(utf8);
    return text;
}

std::string FloatString(float v)
{
    // %g drops trailing zeros, so 0.5 logs as "0.5" and 10 as "10"; six significant digits fit
    // easily in 32 bytes.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

} // namespace

const char* WwwResultName(int32_t result)
{
    switch (result) {
    case 0: return "Error";
    case 1: return "Success";
    case 2: return "TimedOut";
    default: return "Unknown";
    }
}

void SetWebLogSink(WebLogSink sink) { Sink() = std::move(sink); }

void WebLogWarning(const std::string& message)
{
    if (Sink())
        Sink()(message);
    else
        GameDebug::LogWarning(message.c_str());
}

CoroutineHost& CoroutineHost::Instance()
{
    static CoroutineHost host;
    return host;
}

double CoroutineHost::Now() const
{
    if (clock_)
        return clock_();
    using namespace std::chrono;
    // The steady clock's zero point is arbitrary, so only differences between readings mean
    // anything. A try must be started and stepped on the same clock for its elapsed time to hold.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<WwwDownload> CoroutineHost::MakeDownload(const WwwRequest& request) const
{
    return factory_ ? factory_(request) : MakeHttpDownload(request);
}

void CoroutineHost::Update()
{
    // A callback may start or abort requests: walk a copy.
    std::vector<std::shared_ptr<WwwRequest>> snapshot = Active();
    double now = Now();
    for (const std::shared_ptr<WwwRequest>& request : snapshot) {
        // An earlier callback in this frame may have aborted this request, so membership is
        // checked again before stepping. Requests started during the loop are not in the copy and
        // get their first step next frame.
        auto& active = Active();
        if (std::find(active.begin(), active.end(), request) == active.end())
            continue;
        if (!request->Step(now)) {
            // Searched afresh because callbacks inside Step can grow or shrink the list, which
            // invalidates earlier iterators.
            auto it = std::find(active.begin(), active.end(), request);
            if (it != active.end())
                active.erase(it);
        }
    }
}

void WwwTextResponse::Init(int32_t result, WwwDownload* download)
{
    // A null download, as after a time-out, leaves the text empty whatever the code.
    text.clear();
    if (download == nullptr)
        return;
    if (result == 0) {
        text = FromUtf8(download->Error());
        return;
    }
    if (result != 1)
        return;
    std::vector<uint8_t> bytes = download->Bytes();
    size_t n = bytes.size();
    // FF FE means low byte first, FE FF high byte first: 41 00 after the first mark and 00 41
    // after the second both give 0x41. An odd last byte is dropped.
    if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        bool little = bytes[0] == 0xFF;
        text.reserve((n - 2) / 2);
        for (size_t i = 2; i + 1 < n; i += 2)
            text.push_back(static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]));
        return;
    }
    size_t skip = n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    text = FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, n - skip));
}

void WwwTextureResponse::Init(int32_t result, WwwDownload* download)
{
    // Success alone does not ensure a texture: a download that keeps the base Texture(), as
    // HttpDownload does, still gives null.
    texture = result == 1 && download ? download->Texture() : nullptr;
}

void WwwRequest::SetForm(ZazavEngine::WebForm* engineForm)
{
    if (engineForm == nullptr) {
        form.reset();
        return;
    }
    auto body = std::make_shared<WwwFormBody>();
    script::ArrayOf<uint8_t> data = engineForm->get_data();
    if (data.Length() > 0)
        body->data.assign(data.Data(), data.Data() + data.Length());
    if (ZazavEngine::HeaderDictionary* headers = engineForm->get_headers())
        for (auto pair : *headers)
            body->headers.emplace_back(ScriptUtf8(pair.key), ScriptUtf8(pair.value));
    // The new body replaces the old one only once filled; a download made earlier has its own
    // copy.
    form = std::move(body);
}

void WwwRequest::Start(const std::shared_ptr<WwwRequest>& request, Completion onDone, Started onStart)
{
    StartFor<WwwTextResponse>(request, std::move(onDone), std::move(onStart));
}

void WwwRequest::StartTexture(const std::shared_ptr<WwwRequest>& request, TextureCompletion onDone, Started onStart)
{
    StartFor<WwwTextureResponse>(request, std::move(onDone), std::move(onStart));
}

// Resets the attempt count and the aborted flag, so an ended request can be started again. A null
// request is ignored and neither callback runs.
void WwwRequest::Begin(const std::shared_ptr<WwwRequest>& request, Finisher onDone, Started onStart)
{
    if (!request)
        return;
    CoroutineHostBehaviour::EnsureHostObject();
    request->onDone_ = std::move(onDone);
    request->onStart_ = std::move(onStart);
    request->attempt_ = 0;
    request->aborted = false;
    Active().push_back(request);
    // With fewer than one attempt the completion runs before Begin returns, with code 1 and a null
    // download. WwwSendRoutine raises the count to one beforehand.
    if (request->attempts < 1) {
        request->Finish(1);
        Active().pop_back();
        return;
    }
    request->BeginTry(CoroutineHost::Instance().Now());
}

// Ends a request without running its completion. It may be called from the request's own
// callbacks, which is why Step and Finish look at aborted and www_ again after calling out.
void WwwRequest::Abort(const std::shared_ptr<WwwRequest>& request)
{
    if (!request)
        return;
    request->aborted = true;
    if (request->www_) {
        request->www_->Dispose();
        request->www_.reset();
    }
    auto& active = Active();
    active.erase(std::remove(active.begin(), active.end(), request), active.end());
}

void WwwRequest::AbortAll()
{
    std::vector<std::shared_ptr<WwwRequest>> all;
    // Swapping empties the shared list first, so an Update already walking its copy skips these
    // requests.
    all.swap(Active());
    for (const auto& request : all) {
        request->aborted = true;
        if (request->www_) {
            request->www_->Dispose();
            request->www_.reset();
        }
    }
}

int32_t WwwRequest::ActiveCount() { return static_cast<int32_t>(Active().size()); }

void WwwRequest::BeginTry(double now)
{
    if (www_)
        www_->Dispose();
    www_.reset();
    result_ = 1;
    timedOut = false;
    startedCalled_ = false;
    tryStart_ = now;
    // The corrected values stay on the request, so later tries don't warn again. A timeout of 0.5
    // becomes 1, which is not above the default firstWait of 3, so firstWait becomes 0.5.
    if (timeout < static_cast<float>(MinTimeout)) {
        WebLogWarning("WwwRequest: timeout " + FloatString(timeout) + " is below the minimum " +
                      std::to_string(MinTimeout) + ", using the minimum");
        timeout = static_cast<float>(MinTimeout);
    }
    if (timeout <= firstWait_) {
        WebLogWarning("WwwRequest: timeout " + FloatString(timeout) + " is not above firstWait " +
                      FloatString(firstWait_) + ", halving it");
        firstWait_ = timeout * 0.5f;
    }
    www_ = CoroutineHost::Instance().MakeDownload(*this);
}

bool WwwRequest::Step(double now)
{
    if (aborted)
        return false;
    double elapsed = now - tryStart_;
    // Completion is tested before the time limit, so a download found done counts even if the
    // frame came late. With a timeout of 10 and a firstWait of 3, the started callback runs at the
    // first frame at or past 3 s, once per try, and the try ends at the first at or past 10 s.
    if (www_ && !www_->IsDone()) {
        if (!startedCalled_ && elapsed >= firstWait_) {
            startedCalled_ = true;
            if (onStart_)
                onStart_();
            // Abort inside the callback has already reset www_, so going on would use a null
            // pointer.
            if (aborted)
                return false;
        }
        if (elapsed < timeout)
            return true;
        timedOut = true;
        www_->Dispose();
        www_.reset();
    }
    if (timedOut) {
        WebLogWarning("WwwRequest: attempt " + std::to_string(attempt_ + 1) + " timed out after " +
                      FloatString(timeout) + " s: " + url);
        result_ = 2;
    } else if (www_ && www_->Error().empty()) {
        Finish(1);
        return false;
    } else {
        WebLogWarning("WwwRequest: attempt " + std::to_string(attempt_ + 1) + " failed (" +
                      (www_ ? www_->Error() : std::string("no download")) + "): " + url);
        result_ = 0;
    }
    // With attempts at 3, the count goes 1, 2, 3: the first two failures begin a new try at once,
    // with no pause, and the third finishes with the last try's code.
    ++attempt_;
    if (attempt_ < attempts) {
        BeginTry(now);
        return true;
    }
    Finish(result_);
    return false;
}

void WwwRequest::Finish(int32_t result)
{
    if (onDone_) {
        if (result != 1)
            WebLogWarning(std::string("WwwRequest: ") + WwwResultName(result) + ": " + url);
        // Moved out before the call so it runs once, even if the callback restarts or aborts this
        // request. The download is disposed only afterwards, because the response reads its text
        // or bytes from it.
        Finisher done = std::move(onDone_);
        onDone_ = nullptr;
        done(result, www_.get());
    }
    if (www_)
        www_->Dispose();
    www_.reset();
}

namespace {

// Filled by the worker and read by the stepping thread; the mutex covers body and error. An empty
// error means success, so each way of failing must leave some text here.
struct HttpTransfer final : HttpConnectionDelegate {
    std::mutex mutex;
    std::vector<uint8_t> body;
    std::string error;
    size_t maxBody = 0;
    std::atomic<bool> done{false};
    std::unique_ptr<HttpConnection> connection;

    bool WillSendRequest(const std::string&, const HttpResponse&) override { return true; }
    void DidReceiveResponse(const HttpResponse& response) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A further response starts the body over, so bytes of an earlier one are not put before
        // it.
        body.clear();
        if (response.isHTTP && response.statusCode >= 400)
            error = std::to_string(response.statusCode) + " " + HttpLocalizedStringForStatusCode(response.statusCode);
        // An announced length over the limit fails before data is stored. The signed comparison
        // lets a negative length through, leaving DidReceiveData to enforce the limit.
        if (response.expectedContentLength > static_cast<int64_t>(maxBody)) {
            error = "body too large";
            connection->Cancel();
        }
    }
    void DidReceiveData(const uint8_t* bytes, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A body of exactly maxBody bytes passes; one byte more discards what was collected, so no
        // truncated body is delivered.
        if (body.size() + length > maxBody) {
            error = "body too large";
            body.clear();
            connection->Cancel();
            return;
        }
        body.insert(body.end(), bytes, bytes + length);
    }
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFailWithError(int64_t code, const std::string& description) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        error = description.empty() ? "error " + std::to_string(code) : description;
    }
    void DidFinishLoading() override {}
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string&, std::string&, std::string&) override
    {
        return kHttpChallengeContinueWithoutCredential;
    }
};

class HttpDownload final : public WwwDownload {
public:
    HttpDownload(const WwwRequest& request, size_t maxBody) : transfer_(std::make_shared<HttpTransfer>())
    {
        HttpRequest http;
        http.url = request.url;
        // The flag decides, not the size, so empty post data still makes a POST and takes
        // precedence over a form. Everything is copied, so the worker never touches the
        // WwwRequest.
        if (request.hasPostData) {
            http.method = "POST";
            http.body = request.postData;
            for (const auto& header : request.headers)
                http.headers.push_back(header);
        } else if (request.form) {
            http.method = "POST";
            http.body = request.form->data;
            http.headers = request.form->headers;
        }
        transfer_->maxBody = maxBody;
        transfer_->connection = std::make_unique<HttpConnection>(std::move(http), transfer_.get());
        // The thread's own reference keeps the transfer and its connection alive after
        // HttpDownload is gone, so Dispose need only cancel and never waits for the worker.
        std::shared_ptr<HttpTransfer> transfer = transfer_;
        std::thread([transfer] {
            transfer->connection->Run();
            {
                std::lock_guard<std::mutex> lock(transfer->mutex);
                // Without this text a cancelled transfer would have an empty error and pass as a
                // success.
                if (transfer->connection->IsCancelled() && transfer->error.empty())
                    transfer->error = "cancelled";
            }
            // Stored last with release, paired with the acquire in IsDone, so whoever sees done
            // also sees the final body and error.
            transfer->done.store(true, std::memory_order_release);
        }).detach();
    }
    ~HttpDownload() override { Dispose(); }

    bool IsDone() const override { return transfer_->done.load(std::memory_order_acquire); }
    std::string Error() const override
    {
        std::lock_guard<std::mutex> lock(transfer_->mutex);
        return transfer_->error;
    }
    std::vector<uint8_t> Bytes() const override
    {
        std::lock_guard<std::mutex> lock(transfer_->mutex);
        return transfer_->body;
    }
    void Dispose() override { transfer_->connection->Cancel(); }

private:
    std::shared_ptr<HttpTransfer> transfer_;
};

} // namespace

std::unique_ptr<WwwDownload> MakeHttpDownload(const WwwRequest& request, size_t maxBody)
{
    return std::make_unique<HttpDownload>(request, maxBody);
}

} // namespace zz::game
