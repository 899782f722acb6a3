#pragma once

// The bridge to the Java plug-in of Android builds, and the listener of its
// call-backs. Off the Android player (platform 11) every operation returns
// at once with its default (0, false, no text) and the listener is never
// made: on iOS the whole mechanism is inert. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game
{
// One static Java call on a class opened for it; the bridge releases the
// class in every case (also when the call raises).
class AndroidJavaBackend
{
public:
    virtual ~AndroidJavaBackend() = default;
    virtual void* OpenClass(const std::string& className);
    virtual void ReleaseClass(void* javaClass);
    virtual void CallStaticVoid(void* javaClass, const std::string& method, const std::vector<std::string>& args);
    virtual int32_t CallStaticInt(void* javaClass, const std::string& method);
    virtual std::optional<std::string> CallStaticString(void* javaClass, const std::string& method);
    virtual int64_t CallStaticLong(void* javaClass, const std::string& method);
};

class AndroidPluginBridge
{
public:
    static constexpr int32_t kAndroidPlayer = 11;
    static constexpr const char* kClassA = "com.zazav.plugin.GamePlugin";
    static constexpr const char* kClassB = "com.zazav.plugin.GameServices";
    static constexpr const char* kListenerName = "AndroidPluginListener";
    static constexpr const char* kTextListSeparator = "|";

    static void EnsureListener();
    static void SendObject(const std::string& object);
    static void SendTextList(const std::vector<std::string>& texts);
    static void Notify();
    static int32_t QueryValueA();
    static std::optional<std::string> QueryText();
    static void SendFlag(bool flag);
    static int32_t QueryValueB();
    static void SendNumber(int64_t number);
    static int64_t QueryNumber();

    // The running platform (Application.platform unless a test sets one) and the Java side.
    static inline std::function<int32_t()> platformOverride;
    static void InstallBackend(AndroidJavaBackend* backend); // null restores the default
    static bool IsAndroid();
    // Whether the listener exists (made only on Android).
    static inline bool listenerCreated = false;
};

class AndroidPluginListener
{
public:
    static constexpr const char* kPrefixTextA = "[AndroidPlugin] OnTextA: ";
    static constexpr const char* kPrefixData = "[AndroidPlugin] OnData: ";
    static constexpr const char* kPrefixTextB = "[AndroidPlugin] OnTextB: ";
    static constexpr const char* kPrefixTextC = "[AndroidPlugin] OnTextC: ";
    static constexpr const char* kPrefixCount = "[AndroidPlugin] OnCount: ";

    using TextHandler = std::function<void(const std::string&)>;
    using DataHandler = std::function<void(const JsonObjectRef&)>; // null: not a dictionary
    using CountHandler = std::function<void(int32_t)>;

    static void SetTextAHandler(TextHandler h) { s_TextA = std::move(h); }
    static void SetDataHandler(DataHandler h) { s_Data = std::move(h); }
    static void SetTextBHandler(TextHandler h) { s_TextB = std::move(h); }
    static void SetTextCHandler(TextHandler h) { s_TextC = std::move(h); }
    static void SetCountHandler(CountHandler h) { s_Count = std::move(h); }

    void OnTextA(const std::string& text);
    // A text that fails to decode raises the parse error; the handler is not called.
    void OnData(const std::string& text);
    void OnTextB(const std::string& text);
    void OnTextC(const std::string& text);
    // A text that is no decimal 32-bit integer raises the format error.
    void OnCount(const std::string* text);

    static inline TextHandler s_TextA, s_TextB, s_TextC;
    static inline DataHandler s_Data;
    static inline CountHandler s_Count;
};
} // namespace zz::game
