#pragma once
// Which build is running and which resource version is installed: the
// shipped version document (code, build time, name) and the local version
// file in the writable data folder that the patch flow keeps. Values the
// document lacks keep built-in texts. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/data/DataNode.h"

namespace zz::game {

// The platform's writable data folder joined with a file name, backslashes
// turned into slashes.
struct WritablePath {
    static std::string Get(std::string_view fileName);
    // The sandbox's documents folder unless set (tests, tools); empty resets.
    static void SetFolder(std::string folder);
};

class BuildVersionRecord : public IDataNodeSerializable {
public:
    static constexpr const char16_t* codeKey = u"code";
    static constexpr const char16_t* timeKey = u"time";
    static constexpr const char16_t* nameKey = u"name";
    static constexpr const char16_t* kDefaultText = u"0";

    BuildVersionRecord() = default;
    // For tools writing the document: the time in its default text form.
    BuildVersionRecord(Text code, int64_t unixSeconds, Text name);

    Text CodeText, TimeText, NameText;

    void Write(DataNode& node) const override;
    void Read(DataNode& node) override;
};

class BuildVersion {
public:
    static constexpr const char16_t* VersionResourcePath = u"Version/BuildVersion";
    static constexpr const char16_t* kDocumentSuffix = u"";
    static constexpr const char16_t* kRootName = u"version";
    static constexpr const char* VersionFileName = "ResourceVersion.json";
    static constexpr const char16_t* kFileRootName = u"resource";
    static constexpr const char16_t* kDefaultName = u"Zazav";
    static constexpr const char16_t* kExtraText = u"";
    static constexpr const char16_t* kFallbackTime = u"unknown";
    static constexpr const char16_t* kSeparator = u".";

    // Reads the shipped document; returns VersionText.
    static const Text& Load();
    static const Text& get_VersionName() { return s_VersionName; }
    static const Text& get_ExtraText() { return s_ExtraText; }
    static const Text& get_VersionText() { return s_VersionText; }
    static const Text& get_DisplayText() { return s_DisplayText; }
    static int32_t get_VersionCode() { return s_VersionCode; }
    // Read from the local version file on first use (while below 1).
    static int32_t get_ResourceVersion();
    static int32_t get_StoredValue() { return s_StoredValue; }
    static void set_StoredValue(int32_t value) { s_StoredValue = value; }
    // VersionCode when the text is no decimal int32.
    static void SetResourceVersion(TextView text);
    static bool ReadVersionFile(BuildVersionRecord& record);
    static void WriteVersionFile(const BuildVersionRecord& record);
    static void DeleteVersionFile();
    static const Text& get_ResourceFilePath() { return s_ResourceFilePath; }

    // The text asset at a resources path, none when there is none; the
    // engine's resources once the table sources are installed.
    static inline std::function<std::optional<Text>(const Text& path)> s_LoadTextAsset;
    // Decimal int32, sign allowed, nothing else.
    static std::optional<int32_t> ParseCode(TextView text);
    static void ResetForTests();

private:
    static inline Text s_VersionName = kDefaultName;
    static inline Text s_ExtraText = kExtraText;
    static inline Text s_VersionText;
    static inline Text s_DisplayText;
    static inline Text s_ResourceFilePath = Text(u"Resources/") + VersionResourcePath + u".json";
    static inline int32_t s_VersionCode = 0;
    static inline int32_t s_ResourceVersion = 0;
    static inline int32_t s_Reserved = 0;
    static inline int32_t s_StoredValue = 0;
};

} // namespace zz::game
