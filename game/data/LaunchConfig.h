#pragma once
// The configuration the game is launched with: a content address, two mode
// flags, the launch switches and the server endpoints, read from a
// data-node text document (or defaulted), the store of launch options with
// typed reads, the saved account texts and the start-up step that makes the
// game's service objects. All static but the values of the current
// configuration. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "game/data/DataNode.h"
#include "game/data/LaunchSwitches.h"

namespace zz::game {

class LaunchContext;

// The two server addresses and a flag.
class LaunchEndpoints {
public:
    static constexpr const char16_t* apiKey = u"api";
    static constexpr const char16_t* socketKey = u"socket";
    const Text& get_ApiAddress() const { return api_; }
    const Text& get_SocketAddress() const { return socket_; }
    bool get_Flag() const { return flag_; }
    void set_Flag(bool value) { flag_ = value; }
    // A null node is the null-reference error.
    void FromNode(DataNode* node);
    void ResetFromLaunchOptions();

private:
    Text api_, socket_;
    bool flag_ = false;
};

// What the launch configuration reaches of the game above it: the settings'
// saved account texts, the service objects of start-up and the error log.
// The defaults do nothing (no texts, not playing).
class ILaunchServices {
public:
    virtual ~ILaunchServices() = default;
    // GameSettings' saved account texts; null removes the stored value.
    virtual Text GetSavedAccountId() { return Text(); }
    virtual void SetSavedAccountId(const Text*) {}
    virtual Text GetSavedAccountSecret() { return Text(); }
    virtual void SetSavedAccountSecret(const Text*) {}
    virtual void ClearSavedAccount() {}
    // GetUiPrefabCache's preload of its fixed set.
    virtual void PreloadUiPrefabs() {}
    // Makes sure the coroutine host object exists.
    virtual void CoroutineHost() {}
    virtual void EnsureBuiltInTextTable(bool) {}
    // Makes sure the UI screen manager's object exists.
    virtual void GetUiScreenManager() {}
    virtual bool IsPlaying() { return false; }
    virtual void LogException(const std::string&) {}
};

// The data-node readable interface.
using DataNodeReader = IDataNodeSerializable;

class LaunchConfig final : public DataNodeReader {
public:
    static constexpr const char16_t* kRootName = u"launch";
    static constexpr const char16_t* contentUrlKey = u"contentUrl";
    static constexpr const char16_t* altModeKey = u"altMode";
    static constexpr const char16_t* secondModeKey = u"secondMode";
    static constexpr const char16_t* switchesName = u"switches";
    static constexpr const char16_t* endpointsName = u"endpoints";
    static constexpr const char16_t* kTrueText = u"true"; // any letter case
    static constexpr const char16_t* kTrueDigit = u"1";   // exactly

    static LaunchConfig* get_Instance() { return s_Current.get(); }
    static bool get_IsLoaded() { return s_IsLoaded; }
    static void set_IsLoaded(bool value) { s_IsLoaded = value; }
    // Without a configuration: the invalid-operation error.
    static const std::optional<Text>& get_ContentUrl();
    static bool get_AltMode() { return s_Current && s_Current->AltMode; }
    static bool get_SecondMode() { return s_Current && s_Current->SecondMode; }
    static LaunchSwitches& get_Section() { return Switches(); }
    static LaunchEndpoints& get_Endpoints() { return Endpoints(); }
    static void set_LaunchContext(LaunchContext* context) { s_LaunchContext = context; }
    static LaunchContext* get_LaunchContext() { return s_LaunchContext; }
    // Written by the web API's login handling, read by a meta screen.
    static inline bool ServerFeatureFlag = false;

    // Parses the document; false (logged) on any error, the new
    // configuration then current but not loaded.
    static bool LoadFromText(TextView text);
    static void EnsureDefaults();
    static void Reset();
    // A null node is the null-reference error; so is a document without
    // the endpoints section.
    void Read(DataNode* node);
    void Read(DataNode& node) override { Read(&node); }
    void Write(DataNode&) const override {}

    static Text GetString(TextView key, TextView defaultValue);
    static Text GetEscapedString(TextView key, TextView defaultValue);
    // Decimal in the C locale, white space and a sign allowed around it.
    static int32_t GetInt(TextView key, int32_t defaultValue);
    // "true" in any ASCII letter case, or "1".
    static bool GetBool(TextView key, bool defaultValue);
    // The store's entries (the game adds none; tests and tools may).
    static std::unordered_map<Text, Text, TextHash, std::equal_to<>>* get_LaunchOptions() { return s_Options.get(); }

    static Text get_SavedAccountId() { return Services().GetSavedAccountId(); }
    static void set_SavedAccountId(const Text* value) { Services().SetSavedAccountId(value); }
    static Text get_SavedAccountSecret() { return Services().GetSavedAccountSecret(); }
    static void set_SavedAccountSecret(const Text* value) { Services().SetSavedAccountSecret(value); }
    static void ClearSavedAccount() { Services().ClearSavedAccount(); }

    // Creates the game's service objects; the prefab preload runs once.
    static void InitServices();

    static inline std::function<void(bool)> LoadedHandler;

    // Null restores the no-op services. While one is installed another is
    // refused (the first stays), with one warning in the process.
    static constexpr const char* kSecondServicesWarning =
        "LaunchConfig.SetServices: a second service was not installed; the first one stays";
    static void SetServices(ILaunchServices* services);
    // The installed services; null for the no-op ones.
    static ILaunchServices* GetServices() { return s_Services; }
    // Back to the start state: no configuration, fresh switches and endpoints.
    static void ResetForTests();

    std::optional<Text> ContentUrl;
    bool AltMode = false;
    bool SecondMode = false;

private:
    static ILaunchServices& Services();
    static LaunchSwitches& Switches();
    static LaunchEndpoints& Endpoints();
    static void NewOptions();

    static inline std::unique_ptr<LaunchConfig> s_Current;
    static inline bool s_IsLoaded = false;
    static inline bool s_PrefabsPreloaded = false;
    static inline LaunchContext* s_LaunchContext = nullptr;
    static inline ILaunchServices* s_Services = nullptr;
    static inline std::unique_ptr<std::unordered_map<Text, Text, TextHash, std::equal_to<>>> s_Options;
};

} // namespace zz::game
