#pragma once
// WwwRequest: the game's one way of making an HTTP request. A request is
// stepped by the CoroutineHost once a frame: tries, the started callback
// after firstWait, the time-out, then one completion callback. Time-outs
// count the host's clock: the engine's game time once the host object runs
// in the engine (a try ends at the first frame past its limit, so a stalled
// body times out within the frames of a run), real time without it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace ZazavEngine {
class Texture2D;
class WebForm;
} // namespace ZazavEngine

namespace zz::game {

enum class WwwResult : int32_t { Error = 0, Success = 1, TimedOut = 2 };
const char* WwwResultName(int32_t result);

// The transfer of one try. An empty error text is success.
class WwwDownload {
public:
    virtual ~WwwDownload() = default;
    virtual bool IsDone() const = 0;
    virtual std::string Error() const = 0;
    virtual std::vector<uint8_t> Bytes() const = 0;
    // Stops the transfer; the object may go at once.
    virtual void Dispose() = 0;
    // The downloaded texture; only the engine's download decodes one.
    virtual ZazavEngine::Texture2D* Texture() { return nullptr; }
};

class WwwRequest;
using WwwDownloadFactory = std::function<std::unique_ptr<WwwDownload>(const WwwRequest&)>;

// The messages of the helper (warnings for retries, time-outs, bad settings);
// the game log by default.
using WebLogSink = std::function<void(const std::string& message)>;
void SetWebLogSink(WebLogSink sink);
void WebLogWarning(const std::string& message);

// Steps every active request once a frame on its clock (seconds).
class CoroutineHost {
public:
    static CoroutineHost& Instance();
    // Real time by default; the engine's host object gives game time, tests
    // a virtual clock.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
    bool HasClock() const { return static_cast<bool>(clock_); }
    double Now() const;
    // How downloads are made (libcurl by default).
    void SetDownloadFactory(WwwDownloadFactory factory) { factory_ = std::move(factory); }
    bool HasDownloadFactory() const { return static_cast<bool>(factory_); }
    std::unique_ptr<WwwDownload> MakeDownload(const WwwRequest& request) const;
    // One frame.
    void Update();

private:
    std::function<double()> clock_;
    WwwDownloadFactory factory_;
};

class WwwResponse {
public:
    virtual ~WwwResponse() = default;
    virtual void Init(int32_t result, WwwDownload* download) = 0;
};

// Code 0: the error text; code 1: the body as text (a byte-order mark
// picks UTF-8 or UTF-16 and is dropped); otherwise empty.
class WwwTextResponse : public WwwResponse {
public:
    void Init(int32_t result, WwwDownload* download) override;
    Text text;
};

// Code 1: the downloaded texture (owned by the engine); otherwise none.
class WwwTextureResponse : public WwwResponse {
public:
    void Init(int32_t result, WwwDownload* download) override;
    ZazavEngine::Texture2D* texture = nullptr;
};

// A form body as the engine's form builds it: its bytes and its headers
// (the multipart boundary among them). Taken whole when set, so the request
// keeps no managed object.
struct WwwFormBody {
    std::vector<uint8_t> data;
    std::vector<std::pair<std::string, std::string>> headers;
};

class WwwRequest;

// The names the send routine's callers use.
using WwwStatus = WwwResult;
using IWwwResult = WwwResponse;

// The outcome and the filled result of one send.
template <class T>
using WwwResultCallback = std::function<void(WwwResult status, T& result)>;

// A send described but not begun: Start hands it to the host.
template <class T>
struct WwwSendRoutine {
    std::shared_ptr<WwwRequest> request;
    WwwResultCallback<T> callback;
    std::function<void()> slowNetwork;
    void Start() const;
};

class WwwRequest : public std::enable_shared_from_this<WwwRequest> {
public:
    static constexpr int32_t MinTimeout = 1;
    using Completion = std::function<void(int32_t result, WwwTextResponse& response)>;
    using TextureCompletion = std::function<void(int32_t result, WwwTextureResponse& response)>;
    using Started = std::function<void()>;

    static std::shared_ptr<WwwRequest> Create() { return std::make_shared<WwwRequest>(); }

    std::string url;
    std::vector<uint8_t> postData;
    bool hasPostData = false;
    std::vector<std::pair<std::string, std::string>> headers; // only with postData
    int32_t attempts = 1;
    float timeout = 10.0f;
    bool timedOut = false;
    bool aborted = false;

    // Used when no post data is set.
    std::shared_ptr<const WwwFormBody> form;

    void SetPostData(std::vector<uint8_t> data) { postData = std::move(data); hasPostData = true; }
    // The engine form's body and headers; null clears the form.
    void SetForm(ZazavEngine::WebForm* engineForm);
    float FirstWait() const { return firstWait_; }
    WwwDownload* Download() const { return www_.get(); }

    // Starts sending on the host; callbacks run inside CoroutineHost::Update.
    static void Start(const std::shared_ptr<WwwRequest>& request, Completion onDone, Started onStart);
    static void StartTexture(const std::shared_ptr<WwwRequest>& request, TextureCompletion onDone, Started onStart);
    // Any response holder.
    template <class Response>
    static void StartFor(const std::shared_ptr<WwwRequest>& request, std::function<void(int32_t, Response&)> onDone,
                         Started onStart)
    {
        Finisher finish;
        if (onDone)
            finish = [onDone](int32_t result, WwwDownload* download) {
                Response response;
                response.Init(result, download);
                onDone(result, response);
            };
        Begin(request, std::move(finish), std::move(onStart));
    }
    // The one send routine over any result holder. A null request raises
    // invalid_argument; fewer than one attempt would deliver success with
    // no download, so at least one is made.
    template <class T>
    static void Send(const std::shared_ptr<WwwRequest>& request, WwwResultCallback<T> callback, Started slowNetwork)
    {
        SendRoutine<T>(request, std::move(callback), std::move(slowNetwork)).Start();
    }
    template <class T>
    static WwwSendRoutine<T> SendRoutine(const std::shared_ptr<WwwRequest>& request, WwwResultCallback<T> callback,
                                         Started slowNetwork)
    {
        return WwwSendRoutine<T>{request, std::move(callback), std::move(slowNetwork)};
    }
    static void Abort(const std::shared_ptr<WwwRequest>& request);
    static void AbortAll();
    static int32_t ActiveCount();

    // The host's step of this request; false once it has ended.
    bool Step(double now);

private:
    using Finisher = std::function<void(int32_t result, WwwDownload* download)>;
    static void Begin(const std::shared_ptr<WwwRequest>& request, Finisher finish, Started onStart);
    void BeginTry(double now);
    void Finish(int32_t result);

    std::unique_ptr<WwwDownload> www_;
    float firstWait_ = 3.0f;
    int32_t attempt_ = 0;
    int32_t result_ = 1;
    double tryStart_ = 0;
    bool startedCalled_ = false;
    Finisher onDone_;
    Started onStart_;
};

template <class T>
void WwwSendRoutine<T>::Start() const
{
    if (!request)
        throw std::invalid_argument("WwwRequest.Send: no request");
    if (request->attempts < 1) {
        WebLogWarning("WwwRequest: " + std::to_string(request->attempts) + " attempts, making one: " + request->url);
        request->attempts = 1;
    }
    std::function<void(int32_t, T&)> done;
    if (callback)
        done = [cb = callback](int32_t result, T& response) { cb(static_cast<WwwResult>(result), response); };
    WwwRequest::StartFor<T>(request, std::move(done), slowNetwork);
}

// The libcurl download of one try, on a worker thread. Bodies over
// maxBody bytes fail the try; a status of 400 or more is an error text.
std::unique_ptr<WwwDownload> MakeHttpDownload(const WwwRequest& request, size_t maxBody = 4u << 20);

} // namespace zz::game
