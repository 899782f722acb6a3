/*
 * Reads the launch document at start-up and works out the server and content addresses from it.
 * Init takes the text from the native reader, copies the game language, and has the serializer
 * fill a scratch object through ReadFromNode. The scratch replaces the live fields only when the
 * whole document was accepted; the object is then registered with AppServices in either case. The
 * last part writes such a document, using the same key names as the reader.
 */
#include "game/services/LaunchContext.h"

#include <cstdlib>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"
#include "game/flow/GameDebug.h"
#include "game/flow/TableAccess.h"
#include "game/services/NativePlugins.h"
#include "game/services/UrlUtil.h"

namespace zz::game
{
namespace
{
struct KindName
{
    LaunchKind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {
    {LaunchKind::Release, "Release"},
    {LaunchKind::Review, "Review"},
    {LaunchKind::Develop, "Develop"},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    // The test for b's end stops the walk when a is longer, before it reads past the terminator.
    // The final test rejects an a that is only a prefix, such as "Rel" against "Release".
    for (; i < a.size(); ++i)
        if (b[i] == 0 || Lower(a[i]) != Lower(b[i]))
            return false;
    return b[i] == 0;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // An empty pattern matches at every position, so the loop below would never end.
    if (what.empty())
        return;
    size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos)
    {
        text.replace(at, what.size(), with);
        // Stepping past the inserted text keeps a replacement that itself contains the pattern
        // from being replaced again without end.
        at += with.size();
    }
}

// A string member, or none when absent.
std::optional<std::string> ReadString(DataNode& node, const char16_t* key)
{
    // Looking the member up first keeps an absent member (none) apart from one that is present but
    // empty.
    if (node.Attributes().Find(key) == nullptr)
        return std::nullopt;
    return ToUtf8(DataNode::ReadValue<Text>(node, key, Text()));
}
} // namespace

// A value outside the table gives its decimal number, for example "7", which TryParseKind accepts
// again.
std::string LaunchContext::KindName(LaunchKind value)
{
    for (const auto& entry : kKindNames)
        if (entry.kind == value)
            return entry.name;
    return std::to_string(static_cast<int32_t>(value));
}

bool LaunchContext::TryParseKind(const std::string& text, LaunchKind& out)
{
    for (const auto& entry : kKindNames)
        if (SameIgnoringCase(text, entry.name))
        {
            out = entry.kind;
            return true;
        }
    // Nine digits at most keep the number within int32_t: 999999999 fits, while ten digits could
    // overflow. Signs and spaces are refused, and the number is not checked against the table, so
    // "7" gives a kind with no name.
    if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos)
    {
        out = static_cast<LaunchKind>(std::atoi(text.c_str()));
        return true;
    }
    return false;
}

std::string LaunchContext::GetKindName() const
{
    std::string name = KindName(kind);
    for (char& c : name)
        c = Lower(c);
    return name;
}

std::string LaunchContext::ReadRawText()
{
    char* bytes = LaunchContext_ReadText();
    std::string text = bytes != nullptr ? std::string(bytes) : std::string();
    // The native reader hands over ownership of its buffer, so it is freed once copied. A missing
    // plug-in gives null and so an empty text.
    std::free(bytes);
    return text;
}

std::string LaunchContext::ReadText()
{
    std::string text = ReadRawText();
    language = GameSettings::get_Instance()->get_language();
    return text;
}

// The checks that can throw for a bad kind or a missing server path come before the first
// assignment, so those failures leave the fields untouched.
void LaunchContext::ReadFromNode(DataNode& root)
{
    std::string kindText = ReadString(root, kKindKey).value_or(kDefaultKind);
    LaunchKind parsedKind;
    if (!TryParseKind(kindText, parsedKind))
        throw ArgumentError("Requested value '" + kindText + "' was not found.");
    std::optional<std::string> root_ = ReadString(root, kServerRootKey);
    std::optional<std::string> path = ReadString(root, kServerPathKey);
    if (!path)
        throw NullReferenceError("the server path member is missing");
    kind = parsedKind;
    serverRoot = root_.value_or(std::string());
    serverPath = *path;
    contentUrl = ReadString(root, kContentUrlKey).value_or(std::string());
    // GetKindName reads the kind field, so kind has to be assigned before this line. With Develop,
    // "content/{kind}/" becomes "content/develop/".
    ReplaceAll(contentUrl, kKindPlaceholder, GetKindName());
    // The configuration text is taken as it is now. If it has not been set by this point the
    // placeholder is replaced by nothing, and setting it later does not change contentUrl.
    ReplaceAll(contentUrl, kConfigPlaceholder, s_ConfigText.value_or(std::string()));
    analyticsApiKey = ReadString(root, kAnalyticsApiKeyKey).value_or(kDefaultAnalyticsApiKey);
    appStoreId = ReadString(root, kAppStoreIdKey);
    serverUrl = UrlUtil::Join(root_ ? &*root_ : nullptr, &serverPath) + kServerSuffix;
}

void LaunchContext::WriteToNode(DataNode&) const
{
    throw NotSupportedError("LaunchContext is read-only");
}

bool LaunchContext::Init()
{
    std::string text = ReadText();
    if (!text.empty())
    {
        // Read into a scratch copy, so a bad document leaves every default.
        LaunchContext read;
        // The assignment below replaces every field, so without this copy the language that
        // ReadText just fetched would fall back to English.
        read.language = language;
        try
        {
            JsonDataNodeSerializer serializer;
            serializer.FromText(FromUtf8(text), read, kRootName);
            *this = read;
        }
        catch (const KernelError& e)
        {
            GameDebug::LogError((std::string(kDocumentError) + e.what()).c_str());
        }
    }
    GameDebug::LogWarning((std::string(kLanguageWarningPrefix) + GameLanguageName(language)).c_str());
    AppServices::SetLaunchContext(this);
    // Set after the parse, because the scratch object assigned above carries isLoaded = false.
    isLoaded = true;
    return true;
}
} // namespace zz::game

#include <fstream>

#include "game/services/CompactJson.h"

namespace zz::game
{
std::string LaunchContextDocument::ToJson() const
{
    auto root = JsonObject::Make();
    root->Add(Text(LaunchContext::kKindKey), JsonValue(FromUtf8(kind)));
    root->Add(Text(LaunchContext::kServerRootKey), JsonValue(FromUtf8(serverRoot)));
    root->Add(Text(LaunchContext::kServerPathKey), JsonValue(FromUtf8(serverPath)));
    root->Add(Text(LaunchContext::kContentUrlKey), JsonValue(FromUtf8(contentUrl)));
    return ToUtf8(CompactJson::Serialize(JsonValue(root)));
}

bool LaunchContextDocument::WriteInto(const std::string& bundleFolder) const
{
    std::string path = bundleFolder + "/" + LaunchContext::kFileName;
    std::string temp = path + ".tmp";
    {
        // The text goes to a temporary file first, so a failed write does not damage a document
        // already in place. The inner block closes the stream before the rename. A file that could
        // not be opened also shows up as a failed flush.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << ToJson();
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}
} // namespace zz::game
