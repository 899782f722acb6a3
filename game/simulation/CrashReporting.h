#pragma once
// The crash-reporting service the game talks to: custom keys and non-fatal
// error records. The running program has no service yet (no-op); tests
// install a recording reporter.
#include <string>

namespace zz::game
{

class ICrashReporter
{
public:
    virtual ~ICrashReporter() = default;
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
    virtual void LogNonFatal(const std::string& message, const std::string& stackTrace) = 0;
};

class CrashReporting
{
public:
    // Never null: the no-op reporter until one is installed.
    static ICrashReporter& Get();
    // Returns the previous reporter; nullptr restores the no-op one.
    static ICrashReporter* Set(ICrashReporter* reporter);
};

} // namespace zz::game
