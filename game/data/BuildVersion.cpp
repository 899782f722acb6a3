/*
 * Turns the shipped version document into the running build's code, name and texts, and tracks a
 * separate resource version through a JSON file in the writable folder. Load fills the static
 * build fields; get_ResourceVersion takes the local file's code and falls back to the build's, so
 * Load has to run first for that fallback to be the real code. The resource version is cached in a
 * static, which writing or deleting the file leaves unchanged.
 */
#include "game/data/BuildVersion.h"

#include <ctime>
#include <exception>
#include <filesystem>

#include "game/data/DataNodeSerializer.h"
#include "platform/ios/SandboxFolders.h"

namespace zz::game {

namespace {
std::string& WritableFolder() {
    static std::string folder;
    return folder;
}

Text Decimal(int64_t v) { return DecimalText(v); }
// The data-node document reader and writer of the version texts.
using DataNodeFile = JsonDataNodeSerializer;
} // namespace

std::string WritablePath::Get(std::string_view fileName) {
    std::string folder = WritableFolder();
    // With no folder set, the documents folder is asked for on each call; if that stays empty, the
    // bare file name serves as a relative path.
    if (folder.empty()) GetDocumentsFolder(folder);
    std::string path = folder.empty() ? std::string(fileName) : folder + "/" + std::string(fileName);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

void WritablePath::SetFolder(std::string folder) { WritableFolder() = std::move(folder); }

BuildVersionRecord::BuildVersionRecord(Text code, int64_t unixSeconds, Text name) : CodeText(std::move(code)), NameText(std::move(name)) {
    // The date-time's default text form: month/day/year hours:minutes:seconds, UTC.
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    // For example, 0 seconds gives 01/01/1970 00:00:00.
    std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &tm);
    for (const char* p = buffer; *p; ++p) TimeText += static_cast<char16_t>(*p);
}

void BuildVersionRecord::Write(DataNode& node) const {
    DataNode::SetValue(node, codeKey, CodeText);
    DataNode::SetValue(node, timeKey, TimeText);
    DataNode::SetValue(node, nameKey, NameText);
}

void BuildVersionRecord::Read(DataNode& node) {
    CodeText = DataNode::ReadValue<Text>(node, codeKey, kDefaultText);
    TimeText = DataNode::ReadValue<Text>(node, timeKey, kDefaultText);
    NameText = DataNode::ReadValue<Text>(node, nameKey, Text());
}

std::optional<int32_t> BuildVersion::ParseCode(TextView text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i] - u'0');
        // Stopping here keeps the sum from overflowing however long the text is, yet lets
        // 2147483648 through, since with a minus sign it is the lowest int32.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    // Without a minus sign, 2147483648 gets past the loop and is refused here.
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

const Text& BuildVersion::Load() {
    Text buildTime = kFallbackTime;
    std::optional<Text> asset = s_LoadTextAsset ? s_LoadTextAsset(VersionResourcePath) : std::nullopt;
    if (asset) {
        BuildVersionRecord record;
        DataNodeFile serializer;
        serializer.FromText(*asset + kDocumentSuffix, record, kRootName);
        s_VersionCode = ParseCode(record.CodeText).value_or(0);
        s_VersionName = record.NameText;
        buildTime = record.TimeText;
    }
    // On a first call with no asset the code is 0 and the name is the default, giving "Version 0
    // (unknown) Zazav" here and "Zazav.0" below.
    s_DisplayText = u"Version " + Decimal(s_VersionCode) + u" (" + buildTime + u") " + s_VersionName;
    s_VersionText = s_VersionName + kSeparator + Decimal(s_VersionCode);
    return s_VersionText;
}

int32_t BuildVersion::get_ResourceVersion() {
    // A value below 1 counts as not yet known, so a file whose code is 0 is read again on each
    // call.
    if (s_ResourceVersion < 1) {
        BuildVersionRecord record;
        bool read = false;
        try {
            read = ReadVersionFile(record);
        } catch (const std::exception&) {
            // A damaged local file counts as a text that does not parse.
            record.CodeText.clear();
            // The emptied text fails ParseCode, so SetResourceVersion picks the build's code.
            read = true;
        }
        if (read)
            SetResourceVersion(record.CodeText);
        else
            s_ResourceVersion = s_VersionCode;
    }
    return s_ResourceVersion;
}

void BuildVersion::SetResourceVersion(TextView text) { s_ResourceVersion = ParseCode(text).value_or(s_VersionCode); }

bool BuildVersion::ReadVersionFile(BuildVersionRecord& record) {
    const std::string path = WritablePath::Get(VersionFileName);
    std::error_code ec;
    // With the error code form, a failed check counts as no file; exceptions from the load below
    // reach the caller.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    DataNodeFile serializer;
    serializer.LoadFromFile(path, record, kFileRootName);
    return true;
}

void BuildVersion::WriteVersionFile(const BuildVersionRecord& record) {
    const std::string path = WritablePath::Get(VersionFileName);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    DataNodeFile serializer;
    serializer.SaveToFile(path, record, kFileRootName, false);
}

void BuildVersion::DeleteVersionFile() {
    std::error_code ec;
    std::filesystem::remove(WritablePath::Get(VersionFileName), ec);
}

void BuildVersion::ResetForTests() {
    s_VersionName = kDefaultName;
    s_VersionText.clear();
    s_DisplayText.clear();
    s_VersionCode = 0;
    // Zero makes the next get_ResourceVersion read the file again.
    s_ResourceVersion = 0;
    s_StoredValue = 0;
    s_LoadTextAsset = nullptr;
}

} // namespace zz::game
