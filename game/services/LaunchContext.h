#pragma once

// The values that differ between builds, read once at start-up from the
// bundle's "LaunchContext.json" (a flat JSON object; see the k*Key names):
// the launch kind, the server address parts, the content URL template and
// the two outside SDKs' values. Init registers the instance with
// AppServices; the last Init wins. Main thread only.
//
// A document that is bad JSON, names no known kind or lacks the server path
// is logged as one error naming the file and the fault, and the defaults
// stand, as for a missing document: start-up goes on.

#include <cstdint>
#include <optional>
#include <string>

#include "game/data/DataNode.h"
#include "game/services/GameSettings.h"

namespace zz::game
{
enum class LaunchKind : int32_t
{
    Release = 1,
    Review = 2,
    Develop = 3,
};

class LaunchContext : public IDataNodeSerializable
{
public:
    static constexpr const char* kFileName = "LaunchContext.json";
    static constexpr const char16_t* kRootName = u"LaunchContext";
    static constexpr const char16_t* kKindKey = u"kind";
    static constexpr const char16_t* kServerRootKey = u"serverRoot";
    static constexpr const char16_t* kServerPathKey = u"serverPath";
    static constexpr const char16_t* kContentUrlKey = u"contentUrl";
    static constexpr const char16_t* kAnalyticsApiKeyKey = u"analyticsApiKey";
    static constexpr const char16_t* kAppStoreIdKey = u"appStoreId";
    static constexpr const char* kDefaultKind = "Release";
    // A placeholder, not a real key: builds that report analytics ship their
    // own in the document.
    static constexpr const char* kDefaultAnalyticsApiKey = "ANALYTICS-API-KEY-NOT-SET";
    static constexpr const char* kKindPlaceholder = "{kind}";
    static constexpr const char* kConfigPlaceholder = "{config}";
    static constexpr const char* kServerSuffix = "/api/";
    static constexpr const char* kLanguageWarningPrefix = "[LaunchContext] language: ";
    static constexpr const char* kDocumentError = "[LaunchContext] LaunchContext.json is not usable: ";

    LaunchContext() = default;

    // Always true when it returns.
    bool Init();
    // The document's text through the native reader; copies the game language.
    std::string ReadText();
    static std::string ReadRawText();

    void Read(DataNode& node) override { ReadFromNode(node); }
    void Write(DataNode& node) const override { WriteToNode(node); }
    void ReadFromNode(DataNode& root);
    // The launch context is read-only: always the not-supported error.
    void WriteToNode(DataNode& node) const;

    // The lower-case name of the kind.
    std::string GetKindName() const;
    static std::string KindName(LaunchKind kind);
    // A name in any letter case, or the value's decimal number; false when none fits.
    static bool TryParseKind(const std::string& text, LaunchKind& out);

    bool get_isLoaded() const { return isLoaded; }
    void set_isLoaded(bool value) { isLoaded = value; }
    const std::string& get_serverUrl() const { return serverUrl; }
    LaunchKind get_kind() const { return kind; }
    const std::string& get_serverRoot() const { return serverRoot; }
    const std::string& get_serverPath() const { return serverPath; }
    const std::string& get_contentUrl() const { return contentUrl; }
    GameLanguage get_language() const { return language; }
    void set_language(GameLanguage value) { language = value; }
    const std::optional<std::string>& get_analyticsApiKey() const { return analyticsApiKey; }
    void set_analyticsApiKey(std::optional<std::string> value) { analyticsApiKey = std::move(value); }
    const std::optional<std::string>& get_appStoreId() const { return appStoreId; }
    void set_appStoreId(std::optional<std::string> value) { appStoreId = std::move(value); }

    // The asset-path statics' configuration text (AssetPaths.GetConfigText);
    // none until the asset paths set it.
    static inline std::optional<std::string> s_ConfigText;

    bool isLoaded = false;
    std::string serverUrl;
    LaunchKind kind = LaunchKind::Release;
    std::string serverRoot;
    std::string serverPath;
    std::string contentUrl;
    GameLanguage language = GameLanguage::English;
    std::optional<std::string> analyticsApiKey;
    std::optional<std::string> appStoreId;
};
} // namespace zz::game

namespace zz::game
{
// What a build ships as "LaunchContext.json". The run's document: kind,
// the loopback game server and the content template; the analytics key and
// the App Store id are left out (their defaults stand).
struct LaunchContextDocument
{
    std::string kind = "Develop";
    std::string serverRoot = "http://127.0.0.1:8080/";
    std::string serverPath = "game";
    std::string contentUrl = "http://127.0.0.1:8080/content/{kind}/{config}/";

    // The document's JSON text (the game's compact writer).
    std::string ToJson() const;
    // Writes <bundle folder>/LaunchContext.json; false when it cannot be written.
    bool WriteInto(const std::string& bundleFolder) const;
};
} // namespace zz::game
