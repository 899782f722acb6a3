#pragma once

// Collects what reaches the log callbacks while it lives, so tests can check
// the engine's messages by their exact text.

#include <string>
#include <vector>

class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        std::string stackTrace;
        int logType;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    // Number of messages equal to, or (Contains) holding, the text.
    size_t Count(const std::string& message) const;
    bool Contains(const std::string& fragment) const;
    void Clear() { m_Entries.clear(); }

private:
    static void OnLog(const char* message, const char* stackTrace, int logType, bool isMainThread);
    std::vector<Entry> m_Entries;
    LogCapture* m_Previous;
};
