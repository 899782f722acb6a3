/*
 * Forwards static calls to a Java plug-in through a replaceable backend and passes the plug-in's
 * answers on to handlers. Outgoing operations first ask IsAndroid, then open a class, make one
 * call and release the class through WithClass. Incoming texts reach AndroidPluginListener, which
 * logs each one before it looks for a handler and converts it where the handler wants data or a
 * number. The backend pointer, the platform override and the handlers are static state shared by
 * all callers.
 */
#include "game/services/AndroidPluginBridge.h"

#include <charconv>

#include "engine-api/Application.h"
#include "game/data/TextUtf.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/services/CompactJson.h"

namespace zz::game
{
namespace
{
AndroidJavaBackend g_DefaultBackend;
// Never null: InstallBackend puts the default back when given null. An installed backend is not
// owned here and must outlive its use.
AndroidJavaBackend* g_Backend = &g_DefaultBackend;

// Opens the class, runs the call, releases the class also when the call raises.
template <class R, class F> R WithClass(const char* className, F&& call)
{
    // Opened outside the try block, so a failed open raises without releasing a class that was
    // never obtained.
    void* javaClass = g_Backend->OpenClass(className);
    try
    {
        // A void call has no result to hold. The other branch keeps the result in a local so that
        // the class can be released before returning.
        if constexpr (std::is_void_v<R>)
        {
            call(javaClass);
            g_Backend->ReleaseClass(javaClass);
        }
        else
        {
            R result = call(javaClass);
            g_Backend->ReleaseClass(javaClass);
            return result;
        }
    }
    catch (...)
    {
        g_Backend->ReleaseClass(javaClass);
        throw;
    }
}

void LogLine(const char* prefix, const std::string& text) { GameDebug::Log((std::string(prefix) + text).c_str()); }
} // namespace

// The engine's Java interop has no Java here; the default side refuses
// every call, which only an Android player would make.
void* AndroidJavaBackend::OpenClass(const std::string& className)
{
    throw NotSupportedError("Java class " + className + " is not available on this platform");
}
void AndroidJavaBackend::ReleaseClass(void*) {}
// With the default backend the bridge does not get as far as these calls, since OpenClass raises
// first; the neutral results serve a subclass that overrides only part of the interface.
void AndroidJavaBackend::CallStaticVoid(void*, const std::string&, const std::vector<std::string>&) {}
int32_t AndroidJavaBackend::CallStaticInt(void*, const std::string&) { return 0; }
std::optional<std::string> AndroidJavaBackend::CallStaticString(void*, const std::string&) { return std::nullopt; }
int64_t AndroidJavaBackend::CallStaticLong(void*, const std::string&) { return 0; }

void AndroidPluginBridge::InstallBackend(AndroidJavaBackend* backend)
{
    g_Backend = backend != nullptr ? backend : &g_DefaultBackend;
}

bool AndroidPluginBridge::IsAndroid()
{
    int32_t platform = platformOverride ? platformOverride() : ZazavEngine::Application::get_platform();
    return platform == kAndroidPlayer;
}

void AndroidPluginBridge::EnsureListener()
{
    // Repeated calls change nothing once the flag is set.
    if (IsAndroid() && !listenerCreated)
        listenerCreated = true;
}

void AndroidPluginBridge::SendObject(const std::string& object)
{
    if (IsAndroid())
        WithClass<void>(kClassA, [&](void* c) { g_Backend->CallStaticVoid(c, "sendObject", {object}); });
}

void AndroidPluginBridge::SendTextList(const std::vector<std::string>& texts)
{
    if (!IsAndroid())
        return;
    std::string joined;
    // The separator goes before every text but the first, so "a" and "b" travel as "a|b". An empty
    // list still makes the call, with an empty string.
    for (size_t i = 0; i < texts.size(); ++i)
        joined += (i > 0 ? kTextListSeparator : "") + texts[i];
    WithClass<void>(kClassB, [&](void* c) { g_Backend->CallStaticVoid(c, "sendTextList", {joined}); });
}

void AndroidPluginBridge::Notify()
{
    if (IsAndroid())
        WithClass<void>(kClassB, [&](void* c) { g_Backend->CallStaticVoid(c, "notifyPlugin", {}); });
}

int32_t AndroidPluginBridge::QueryValueA()
{
    if (!IsAndroid())
        return 0;
    return WithClass<int32_t>(kClassB, [&](void* c) { return g_Backend->CallStaticInt(c, "queryValueA"); });
}

std::optional<std::string> AndroidPluginBridge::QueryText()
{
    if (!IsAndroid())
        return std::nullopt;
    return WithClass<std::optional<std::string>>(kClassB,
                                                 [&](void* c) { return g_Backend->CallStaticString(c, "queryText"); });
}

void AndroidPluginBridge::SendFlag(bool flag)
{
    // Arguments cross the bridge as strings, so the flag is spelled out as a word; SendNumber
    // likewise sends decimal text.
    if (IsAndroid())
        WithClass<void>(kClassB,
                        [&](void* c) { g_Backend->CallStaticVoid(c, "sendFlag", {flag ? "true" : "false"}); });
}

int32_t AndroidPluginBridge::QueryValueB()
{
    if (!IsAndroid())
        return 0;
    return WithClass<int32_t>(kClassB, [&](void* c) { return g_Backend->CallStaticInt(c, "queryValueB"); });
}

void AndroidPluginBridge::SendNumber(int64_t number)
{
    if (IsAndroid())
        WithClass<void>(kClassB,
                        [&](void* c) { g_Backend->CallStaticVoid(c, "sendNumber", {std::to_string(number)}); });
}

int64_t AndroidPluginBridge::QueryNumber()
{
    if (!IsAndroid())
        return 0;
    return WithClass<int64_t>(kClassB, [&](void* c) { return g_Backend->CallStaticLong(c, "queryNumber"); });
}

void AndroidPluginListener::OnTextA(const std::string& text)
{
    LogLine(kPrefixTextA, text);
    if (s_TextA)
        s_TextA(text);
}

void AndroidPluginListener::OnData(const std::string& text)
{
    LogLine(kPrefixData, text);
    // Returns before decoding, so without a handler even malformed text raises nothing.
    if (!s_Data)
        return;
    Text decoded = FromUtf8(text);
    JsonValue value = CompactJson::Deserialize(&decoded);
    // Valid JSON that is not an object, such as a list or a number, still reaches the handler, as
    // null.
    s_Data(value.Kind() == JsonKind::Object ? value.AsObject() : nullptr);
}

void AndroidPluginListener::OnTextB(const std::string& text)
{
    LogLine(kPrefixTextB, text);
    if (s_TextB)
        s_TextB(text);
}

void AndroidPluginListener::OnTextC(const std::string& text)
{
    LogLine(kPrefixTextC, text);
    if (s_TextC)
        s_TextC(text);
}

// A null text counts as 0 and is delivered, whereas an empty or blank text raises the format
// error. Without a handler the text is logged but not parsed.
void AndroidPluginListener::OnCount(const std::string* text)
{
    LogLine(kPrefixCount, text != nullptr ? *text : std::string());
    if (!s_Count)
        return;
    int32_t count = 0;
    if (text != nullptr)
    {
        const char* b = text->data();
        const char* e = b + text->size();
        // Surrounding white space is allowed, as the runtime's integer parse allows it.
        while (b < e && (*b == ' ' || *b == '\t'))
            ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
            --e;
        // std::from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over
        // by hand.
        if (b < e && *b == '+')
            ++b;
        // The number must fill the trimmed text: " +12 " gives 12, "12x" stops before the end, and
        // 2147483648 is out of range, so the last two raise.
        auto [ptr, ec] = std::from_chars(b, e, count);
        if (b == e || ec != std::errc() || ptr != e)
            throw FormatError("Input string was not in a correct format.");
    }
    s_Count(count);
}
} // namespace zz::game
