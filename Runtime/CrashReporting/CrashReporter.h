#pragma once

// Posts the script exceptions the game logs to the crash-report service:
// each distinct exception (by the fingerprint of its message and stack) at
// once as one JSON report, its repeats counted and posted as one report with
// their count at the next flush (pause, quit). More than 100 distinct
// exceptions, or more than 10000 repeats of one, since the last flush turn
// the reporter off for the rest of the session. The log handler runs on
// whatever thread logs; a recursive mutex keeps it apart from the flushes.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Connect/ConnectSettingsRecords.h"

class CrashReporter
{
public:
    static constexpr size_t kMaxDistinctReports = 100;
    static constexpr uint32_t kMaxRepeats = 10000;

    // url is "<eventUrl>/<projectId>". Registers the log handler and the
    // flushes at shutdown.
    CrashReporter(const std::string& eventUrl, const std::string& projectId);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void OnLogMessage(const char* message, const char* stackTrace, int logType);
    // Sends every entry with repeats, then forgets them all; the number sent.
    int Flush();
    void TurnOff();

    bool IsActive() const { return m_Active; }
    const std::string& GetUrl() const { return m_Url; }
    size_t GetPendingCount();

    // How reports leave: the default posts them with a native web request.
    typedef void (*ReportSender)(const std::string& url, const std::string& json);
    static void SetReportSender(ReportSender sender);
    static void SendReport(const std::string& url, const CrashReportPayload& report);

private:
    static void LogTrampoline(const char* message, const char* stackTrace, int logType, bool isMainThread);
    static void FlushCallback(const void* self);

    bool m_Active = true;
    std::string m_Url;
    std::string m_ProjectId;
    std::recursive_mutex m_Mutex;
    std::map<CrashReportPayload::Key, CrashReportPayload> m_Reports;
};
