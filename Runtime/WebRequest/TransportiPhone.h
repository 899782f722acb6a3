#pragma once

// The transport of iOS downloads and web requests: owns one connection of
// the shell's HTTP backend and wires its callbacks to a download handler, an
// upload handler and a response record. The owner calls Begin and the
// accessors on its thread; the shell calls the On... callbacks on the
// connection's operation-queue thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "Runtime/WebRequest/WebRequestHeaders.h"
#include "platform/http/HttpConnection.h"

class DownloadHandler;
class UploadHandler;
class TransportiPhone;

// The shell's connection backend as the engine calls it; the shell installs
// the table at process entry. Without it no connection is made.
struct WWWConnectionFunctions
{
    void* (*create)(TransportiPhone* transport, const char* method, const HttpHeaderList* headers,
                    const char* url) = nullptr;
    void (*start)(void* connection, const void* body, size_t length, bool manualRedirect) = nullptr;
    bool (*isDone)(void* connection) = nullptr;
    void (*wait)(void* connection) = nullptr;
    void (*abort)(void* connection) = nullptr;
    void (*destroy)(void* connection) = nullptr;
};
void InstallWWWConnectionFunctions(const WWWConnectionFunctions& functions);
const WWWConnectionFunctions& GetWWWConnectionFunctions();

enum : int
{
    kTransportResultAborted = 17,
};

// The error of a request made while no connection functions are installed.
constexpr const char* kNoConnectionError = "No connection functions are installed: the request cannot be made";
// The error of a body past its download handler's limit, then "<limit> bytes".
constexpr const char* kBodyTooLargeError = "The response body is larger than the limit of ";

class TransportiPhone
{
public:
    TransportiPhone() = default;
    ~TransportiPhone();
    TransportiPhone(const TransportiPhone&) = delete;
    TransportiPhone& operator=(const TransportiPhone&) = delete;

    // Method numbers: 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 the custom method;
    // others send "unknown". A completion value of -1 makes the transport
    // complete the download handler itself. 0, or 17 when aborted or when the
    // upload handler cannot be read.
    int Begin(const char* url, int64_t completion, int method, const char* customMethod, const HeaderMap* headers,
              UploadHandler* upload, DownloadHandler* download, StatusHelper* response, bool blocking);
    int BeginForRequest(const char* url, int64_t completion, int method, const char* customMethod,
                        const HeaderMap* headers, UploadHandler* upload, DownloadHandler* download,
                        StatusHelper* response)
    {
        return Begin(url, completion, method, customMethod, headers, upload, download, response, true);
    }
    void Abort();
    int GetAbortResult() const { return IsAborted() ? kTransportResultAborted : 0; }
    void Wait();
    int WaitForHopEnd()
    {
        Wait();
        return 0;
    }
    void WaitAndCancel();
    bool IsFinished() const;
    int64_t GetStatusCode() const { return m_Response != nullptr ? m_Response->GetStatusCode() : -1; }
    std::string GetErrorText() const;
    void ReleaseConnection();
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    bool HasConnection() const { return m_Connection != nullptr; }
    // The connection's own low-speed time-out in seconds (0: the process
    // default); set before Begin, read by the shell when it makes the request.
    void SetLowSpeedSeconds(long seconds) { m_LowSpeedSeconds = seconds; }
    long GetLowSpeedSeconds() const { return m_LowSpeedSeconds; }

    // The shell's callbacks.
    // The expected length is the response's own, 64-bit (0: unknown).
    void OnResponse(int32_t status, uint64_t expectedLength, const char* headerText);
    void OnError(int32_t code, const char* text);
    void OnData(const void* bytes, size_t length, uint64_t expectedLength);
    void OnFinished();
    void OnBytesSent(uint64_t totalSent);

    static const char* MethodText(int method, const char* customMethod);

private:
    // Cuts the transfer once its body is past the handler's limit.
    void FailOverLimit(DownloadHandler& download);

    UploadHandler* m_Upload = nullptr;
    std::atomic<DownloadHandler*> m_Download{nullptr};
    StatusHelper* m_Response = nullptr;
    // Set on the callback thread, read by the owner.
    mutable std::mutex m_ErrorLock;
    std::string m_ErrorText;
    void* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_CompletesDownload{false};
    std::atomic<bool> m_OverLimit{false};
    long m_LowSpeedSeconds = 0;
};
