#include "Runtime/CrashReporting/CrashReporter.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/ZazavWebRequest.h"

namespace
{
// The log callbacks take no user data: one reporter listens at a time.
std::atomic<CrashReporter*> g_Listening{nullptr};

void PostWithWebRequest(const std::string& url, const std::string& json)
{
    UploadHandlerRaw* body = new UploadHandlerRaw(json.data(), json.size());
    body->SetContentType("application/json");
    ZazavWebRequest* request = CreateWebRequest();
    if (request == nullptr)
    {
        UploadHandler::Release(body);
        return;
    }
    if (request->GetState() == ZazavWebRequest::kStateCreated)
    {
        request->SetUrl(url);
        request->SetMethod(ZazavWebRequest::kPost);
        request->SetRequestHeader("Content-Type", "application/json", true);
    }
    request->SetUploadHandler(body);
    request->Send();
    request->Release();
    UploadHandler::Release(body);
}

std::atomic<CrashReporter::ReportSender> g_Sender{&PostWithWebRequest};
} // namespace

void CrashReporter::SetReportSender(ReportSender sender)
{
    g_Sender.store(sender != nullptr ? sender : &PostWithWebRequest);
}

void CrashReporter::SendReport(const std::string& url, const CrashReportPayload& report)
{
    g_Sender.load()(url, report.ToJson());
}

CrashReporter::CrashReporter(const std::string& eventUrl, const std::string& projectId)
    : m_Url(eventUrl + "/" + projectId), m_ProjectId(projectId)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.playerQuit.Register(&FlushCallback, this);
    g_Listening.store(this);
    RegisterLogMessageCallback(&LogTrampoline);
}

CrashReporter::~CrashReporter()
{
    TurnOff();
}

void CrashReporter::LogTrampoline(const char* message, const char* stackTrace, int logType, bool)
{
    if (CrashReporter* reporter = g_Listening.load())
        reporter->OnLogMessage(message, stackTrace, logType);
}

void CrashReporter::FlushCallback(const void* self)
{
    static_cast<CrashReporter*>(const_cast<void*>(self))->Flush();
}

void CrashReporter::OnLogMessage(const char* message, const char* stackTrace, int logType)
{
    if (logType != kLogTypeException)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (!m_Active)
        return;
    const char* text = message != nullptr ? message : "";
    const char* stack = stackTrace != nullptr ? stackTrace : "";
    // A repeat costs the fingerprint and a lookup: no copy of its texts.
    const CrashReportPayload::Key key =
        CrashReportPayload::Fingerprint(text, std::strlen(text), stack, std::strlen(stack));
    auto found = m_Reports.find(key);
    bool tooMany = false;
    if (found == m_Reports.end())
    {
        CrashReportPayload report(m_ProjectId, text, stack);
        SendReport(m_Url, report);
        report.counter = 0;
        m_Reports.emplace(key, std::move(report));
        tooMany = m_Reports.size() > kMaxDistinctReports;
    }
    else
        tooMany = ++found->second.counter > kMaxRepeats;
    if (tooMany)
        TurnOff();
}

int CrashReporter::Flush()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    int sent = 0;
    for (auto& entry : m_Reports)
        if (entry.second.counter != 0)
        {
            SendReport(m_Url, entry.second);
            entry.second.counter = 0;
            ++sent;
        }
    m_Reports.clear();
    return sent;
}

void CrashReporter::TurnOff()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (!m_Active)
        return;
    m_Active = false;
    GetGlobalCallbacks().playerQuit.Unregister(&FlushCallback, this);
    CrashReporter* self = this;
    if (g_Listening.compare_exchange_strong(self, nullptr))
        UnregisterLogMessageCallback(&LogTrampoline);
    Flush();
}

size_t CrashReporter::GetPendingCount()
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return m_Reports.size();
}
