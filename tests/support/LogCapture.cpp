/*
 * Routes log messages to the innermost living LogCapture: each one remembers the capture active
 * before it and puts it back when destroyed, so captures must end in reverse order of their
 * creation. The static callback finds its target through g_Active, which g_Lock guards.
 */
#include "tests/support/LogCapture.h"

#include <mutex>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::mutex g_Lock;
LogCapture* g_Active = nullptr;
} // namespace

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    m_Previous = g_Active;
    g_Active = this;
    RegisterLogMessageCallback(&LogCapture::OnLog);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Active = m_Previous;
    // An outer capture still needs the callback, so only the last one removes it.
    if (g_Active == nullptr)
        UnregisterLogMessageCallback(&LogCapture::OnLog);
}

void LogCapture::OnLog(const char* message, const char* stackTrace, int logType, bool)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    if (g_Active != nullptr)
        g_Active->m_Entries.push_back(Entry{message, stackTrace, logType});
}

size_t LogCapture::Count(const std::string& message) const
{
    size_t n = 0;
    for (const Entry& e : m_Entries)
        if (e.message == message)
            ++n;
    return n;
}

bool LogCapture::Contains(const std::string& fragment) const
{
    for (const Entry& e : m_Entries)
        if (e.message.find(fragment) != std::string::npos)
            return true;
    return false;
}
