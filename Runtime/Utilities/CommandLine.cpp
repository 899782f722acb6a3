/*
 * Derives the start-up flags from the process arguments and serves option values and the
 * application's identity. ParseStartupArguments stores the arguments first and then queries them
 * through the same lookup functions other callers use. The flags are atomics, readable from any
 * thread without a lock, while the identity strings are filled lazily under one mutex.
 */
#include "Runtime/Utilities/CommandLine.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

#include "Runtime/Logging/LogAssert.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostObjects.h"
#include "platform/process/ProcessArguments.h"

namespace
{
std::atomic<bool> g_BatchMode{false};
// Batch mode as parsed at start-up; SetBatchMode leaves it alone so that IsInteractiveSession
// keeps its answer.
std::atomic<bool> g_StartupBatchMode{false};
std::atomic<bool> g_Tests{false};
std::atomic<bool> g_Automated{false};

struct Identity
{
    std::mutex lock;
    std::string bundleIdentifier;
    std::string version;
    std::string unused;
};

Identity& GetIdentity()
{
    // Allocated once and never deleted, so the identity stays usable while other static objects
    // are being destroyed at exit.
    static Identity* identity = new Identity();
    return *identity;
}

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && strcasecmp(argument + 1, name) == 0;
}

std::string PlistString(const char* key)
{
    if (std::shared_ptr<NSString> s = As<NSString>(InfoPlistValue(key)))
        return s->str();
    return std::string();
}
} // namespace

void ParseStartupArguments(int argc, const char* const* argv)
{
    // Must come first: the lookups below read the arguments stored here.
    SetProcessArguments(argc, argv);
    const bool batch = HasCommandLineArgument("batchmode");
    g_BatchMode.store(batch);
    g_StartupBatchMode.store(batch);
    g_Tests.store(HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests"));
    g_Automated.store(HasCommandLineArgument("automated"));
    if (HasCommandLineArgument("stackTraceLogType"))
    {
        // The value is compared case-sensitively, unlike the option name. A missing or
        // unrecognised value leaves the stack-trace policy as it was.
        const std::string value = GetFirstCommandLineArgumentValue("stackTraceLogType");
        if (value == "None")
            SetStackTraceTypeAll(kStackTraceNone);
        else if (value == "ScriptOnly")
            SetStackTraceTypeAll(kStackTraceScriptOnly);
        else if (value == "Full")
            SetStackTraceTypeAll(kStackTraceFull);
    }
}

bool HasCommandLineArgument(const char* name)
{
    return name != nullptr && HasProcessSwitch(name);
}

const char* GetCommandLineArgumentValue(const char* name)
{
    return name != nullptr ? GetProcessSwitchValue(name) : nullptr;
}

std::vector<std::string> GetCommandLineArgumentValues(const char* name)
{
    std::vector<std::string> values;
    if (name == nullptr)
        return values;
    const int count = GetProcessArgumentCount();
    int i = 0;
    while (i < count && !IsOption(GetProcessArgument(i), name))
        ++i;
    // Steps past the option itself. If the option was not found, i already equals count and the
    // loop does not run. For "-opt a - b -next", the values of "opt" are "a", "-" and "b"; a
    // negative number such as "-5" would end the list too.
    for (++i; i < count; ++i)
    {
        const char* argument = GetProcessArgument(i);
        if (argument[0] == '-' && argument[1] != '\0')
            break;
        values.emplace_back(argument);
    }
    return values;
}

std::string GetFirstCommandLineArgumentValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineArgumentValues(name);
    // An absent option and one without values both give an empty string; HasCommandLineArgument
    // tells them apart.
    return values.empty() ? std::string() : values.front();
}

bool IsBatchMode()
{
    return g_BatchMode.load();
}

void SetBatchMode(bool batchMode)
{
    g_BatchMode.store(batchMode);
}

bool IsTestRun()
{
    return g_Tests.load();
}

bool IsAutomatedRun()
{
    return g_Automated.load();
}

bool IsInteractiveSession()
{
    return !g_StartupBatchMode.load() && !g_Automated.load();
}

std::string ApplicationIdentity::GetBundleIdentifier()
{
    Identity& identity = GetIdentity();
    std::lock_guard<std::mutex> guard(identity.lock);
    // Empty means not yet known, so an empty result is looked up again on the next call. The lock
    // is held through the lookup and the copy for the return value, so a concurrent setter cannot
    // change the string midway.
    if (identity.bundleIdentifier.empty())
        identity.bundleIdentifier = GetDeviceProfile().bundleIdentifier;
    return identity.bundleIdentifier;
}

std::string ApplicationIdentity::GetShortVersion()
{
    Identity& identity = GetIdentity();
    std::lock_guard<std::mutex> guard(identity.lock);
    if (identity.version.empty())
    {
        identity.version = PlistString("CFBundleShortVersionString");
        // The second key is tried when the first yields no text.
        if (identity.version.empty())
            identity.version = PlistString("CFBundleVersion");
    }
    return identity.version;
}

void ApplicationIdentity::SetBundleIdentifier(const char* identifier)
{
    Identity& identity = GetIdentity();
    std::lock_guard<std::mutex> guard(identity.lock);
    // Assigning a null pointer to a std::string is undefined behaviour, so null is replaced first.
    // A non-empty identifier set here takes precedence over the device profile's.
    identity.bundleIdentifier = identifier != nullptr ? identifier : "";
}

void ApplicationIdentity::SetShortVersion(const char* version)
{
    Identity& identity = GetIdentity();
    std::lock_guard<std::mutex> guard(identity.lock);
    identity.version = version != nullptr ? version : "";
}
