/*
 * Runs one HTTP transfer through the installed function table. Begin stores the handlers, creates
 * the connection, reads the whole upload into memory and starts the connection with it. Response,
 * data and finish callbacks then feed the download handler, while status codes go to the response
 * record and error text to a locked string. A body past the handler's limit aborts the connection
 * and fixes the error, so that later errors do not replace it.
 */
#include "Runtime/WebRequest/TransportiPhone.h"

#include <string>
#include <vector>

#include "Runtime/WebRequest/DownloadHandler.h"

namespace
{
// Entries start out null, so each call through the table checks its entry first.
WWWConnectionFunctions g_Connection;
} // namespace

void InstallWWWConnectionFunctions(const WWWConnectionFunctions& functions)
{
    g_Connection = functions;
}

const WWWConnectionFunctions& GetWWWConnectionFunctions()
{
    return g_Connection;
}

const char* TransportiPhone::MethodText(int method, const char* customMethod)
{
    switch (method)
    {
    case 0: return "GET";
    case 1: return "POST";
    case 2: return "PUT";
    case 3: return "HEAD";
    case 4: return customMethod != nullptr ? customMethod : "";
    default: return "unknown";
    }
}

TransportiPhone::~TransportiPhone()
{
    ReleaseConnection();
}

int TransportiPhone::Begin(const char* url, int64_t completion, int method, const char* customMethod,
                           const HeaderMap* headers, UploadHandler* upload, DownloadHandler* download,
                           StatusHelper* response, bool blocking)
{
    if (IsAborted())
        return kTransportResultAborted;
    const char* methodText = MethodText(method, customMethod);
    HttpHeaderList dictionary;
    if (headers != nullptr)
    {
        dictionary.reserve(headers->size());
        for (const auto& h : *headers)
            dictionary.emplace_back(h.first, h.second);
    }
    // The handlers and the response record are stored before the connection exists, so a callback
    // finds them in place.
    m_Upload = upload;
    m_Download.store(download, std::memory_order_release);
    m_Response = response;
    m_CompletesDownload.store(download != nullptr && completion == -1, std::memory_order_release);
    if (g_Connection.create != nullptr)
        m_Connection = g_Connection.create(this, methodText, headers != nullptr ? &dictionary : nullptr, url);
    if (m_Connection == nullptr)
    {
        // Nothing would ever finish it: it fails at once.
        OnError(int32_t(kHttpErrorUnknown), kNoConnectionError);
        // Completes the download handler when the transport is in charge of that. The failure
        // shows in the status and error text, while Begin still returns 0.
        OnFinished();
        return 0;
    }

    std::vector<uint8_t> body;
    if (upload != nullptr)
    {
        const uint64_t n = upload->GetRemainingBytes();
        body.resize(size_t(n));
        // At least one read, so a handler without a body reports its error.
        uint64_t sum = 0;
        do
        {
            // Asks only for the rest, so the buffer is never overrun: with n = 10 and a first read
            // of 6, the next call asks for 4 at offset 6.
            const uint64_t got = upload->Read(body.data() + sum, 1, size_t(n - sum));
            if (got == 0xFFFFFFFFu)
                return kTransportResultAborted;
            if (got == 0)
                break;
            sum += got;
        } while (sum < n);
        // A handler may end before the size it announced; without this the unread tail would go
        // out as zero bytes.
        body.resize(size_t(sum));
    }
    // The body is a local vector, so its pointer is valid only until Begin returns. The blocking
    // flag arrives as the table's manualRedirect argument.
    if (m_Connection != nullptr && g_Connection.start != nullptr)
        g_Connection.start(m_Connection, body.empty() ? nullptr : body.data(), body.size(), blocking);
    return 0;
}

void TransportiPhone::Abort()
{
    if (m_Connection == nullptr)
        return;
    if (g_Connection.abort != nullptr)
        g_Connection.abort(m_Connection);
    // From here on OnData drops incoming bytes and another Begin returns kTransportResultAborted.
    // Without a connection the flag is not set.
    m_Aborted.store(true, std::memory_order_release);
}

void TransportiPhone::Wait()
{
    if (m_Connection != nullptr && g_Connection.wait != nullptr)
        g_Connection.wait(m_Connection);
}

void TransportiPhone::WaitAndCancel()
{
    // The transfer is waited for first and aborted afterwards. m_Aborted is not touched, so
    // GetAbortResult does not change through this call.
    Wait();
    if (m_Connection != nullptr && g_Connection.abort != nullptr)
        g_Connection.abort(m_Connection);
}

bool TransportiPhone::IsFinished() const
{
    // With no connection or no isDone entry the transfer counts as finished, so an owner that
    // polls does not wait for an end that cannot be reported.
    return m_Connection == nullptr || g_Connection.isDone == nullptr || g_Connection.isDone(m_Connection);
}

std::string TransportiPhone::GetErrorText() const
{
    // Returns a copy made under the lock, because the callback thread may be assigning the text.
    std::lock_guard<std::mutex> guard(m_ErrorLock);
    return m_ErrorText;
}

void TransportiPhone::ReleaseConnection()
{
    if (m_Connection == nullptr)
        return;
    if (g_Connection.destroy != nullptr)
        g_Connection.destroy(m_Connection);
    // Cleared so that a second call, or the destructor after an explicit release, does not destroy
    // the connection twice.
    m_Connection = nullptr;
}

void TransportiPhone::OnResponse(int32_t status, uint64_t expectedLength, const char* headerText)
{
    if (m_Response != nullptr)
    {
        m_Response->SetStatusCode(status);
        if (headerText != nullptr)
            HeaderHelper::ParseHeaders(m_Response->GetResponseHeaders(), headerText);
    }
    DownloadHandler* download = m_Download.load(std::memory_order_acquire);
    if (expectedLength != 0 && download != nullptr)
    {
        download->ReserveForLength(expectedLength);
        // An announced length alone can pass the limit, so the transfer may be cut before any body
        // byte arrives.
        if (download->HasExceededLimit())
            FailOverLimit(*download);
    }
}

void TransportiPhone::FailOverLimit(DownloadHandler& download)
{
    // The exchange lets only the first caller through, and sets the flag that makes OnError ignore
    // later errors.
    if (m_OverLimit.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_Response != nullptr)
        m_Response->SetStatusCode(int32_t(kHttpErrorUnknown));
    {
        std::lock_guard<std::mutex> guard(m_ErrorLock);
        m_ErrorText = std::string(kBodyTooLargeError) + std::to_string(download.GetLimit()) + " bytes";
    }
    // The connection makes no delegate call after this, so the text stays.
    if (m_Connection != nullptr && g_Connection.abort != nullptr)
        g_Connection.abort(m_Connection);
    m_Aborted.store(true, std::memory_order_release);
}

void TransportiPhone::OnError(int32_t code, const char* text)
{
    // The limit's error is the transfer's last word.
    if (m_OverLimit.load(std::memory_order_acquire))
        return;
    if (m_Response != nullptr)
        m_Response->SetStatusCode(code);
    if (text != nullptr)
    {
        std::lock_guard<std::mutex> guard(m_ErrorLock);
        m_ErrorText = text;
    }
}

void TransportiPhone::OnData(const void* bytes, size_t length, uint64_t expectedLength)
{
    if (IsAborted())
        return;
    // The body of a redirect response is not the content asked for, so it is kept out of the
    // handler.
    if (m_Response != nullptr && StatusHelper::IsRedirect(m_Response->GetStatusCode()))
        return;
    DownloadHandler* download = m_Download.load(std::memory_order_acquire);
    if (download == nullptr)
        return;
    download->ReserveForLength(expectedLength);
    download->AppendData(bytes, length);
    if (download->HasExceededLimit())
        FailOverLimit(*download);
}

void TransportiPhone::OnFinished()
{
    // Taking the handler out makes later OnData calls find null and return.
    DownloadHandler* download = m_Download.exchange(nullptr, std::memory_order_acq_rel);
    // The flag is exchanged first in the condition, so it is cleared even without a handler and
    // completion happens at most once for each Begin.
    if (m_CompletesDownload.exchange(false, std::memory_order_acq_rel) && download != nullptr)
        download->OnCompleteContent();
}

void TransportiPhone::OnBytesSent(uint64_t totalSent)
{
    if (m_Upload != nullptr)
        m_Upload->OnBytesSent(totalSent);
}
