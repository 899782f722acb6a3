/*
 * Builds the crash report's JSON and its fingerprint, and digs the user id out of an older values
 * file. The payload constructor cuts the texts to size and takes the device descriptions from the
 * installed source, so that source has to be set before a payload is built; ToJson then only
 * formats what the members hold.
 */
#include "Runtime/Connect/ConnectSettingsRecords.h"

#include <atomic>
#include <cstdio>

#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Math/Hash.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Strings/JsonText.h"
#include "platform/ios/SandboxFolders.h"

namespace
{
// Atomic so that the source can be installed on one thread while another builds a payload.
std::atomic<CrashReportEnvironmentSource> g_Environment{nullptr};

// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence.
size_t Utf8CutLength(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    // text[limit] is the first byte left out; if it is a continuation byte, the cut would split a
    // character. With 254 ASCII bytes and a two-byte character, the limit 255 falls on its second
    // byte, so the cut moves back to 254.
    size_t cut = limit;
    // Step back over continuation bytes to the lead byte of the character
    // the limit falls into; that character goes whole or not at all.
    size_t lead = cut;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
        --lead;
    return lead;
}

uint64_t FirstHalf(const char* text, size_t length, size_t limit)
{
    uint64_t first = 0, second = 0;
    ComputeHash128(text, length < limit ? length : limit, &first, &second);
    return first;
}
} // namespace

void SetCrashReportEnvironmentSource(CrashReportEnvironmentSource source)
{
    g_Environment.store(source);
}

CrashReportPayload::CrashReportPayload(const std::string& project, const std::string& text, const std::string& stack)
    : projectId(project), message(text.substr(0, Utf8CutLength(text, kMaxMessageBytes))),
      stackTrace(stack.substr(0, stack.size() < kMaxStackTraceBytes ? stack.size() : kMaxStackTraceBytes))
{
    // Loaded once, so the pointer tested is the pointer called. Without a source only the version
    // is filled, from the player settings, and os, cpu and gfx stay empty.
    if (CrashReportEnvironmentSource source = g_Environment.load())
    {
        CrashReportEnvironment e = source();
        version = std::move(e.version);
        os = std::move(e.os);
        cpu = std::move(e.cpu);
        gfx = std::move(e.gfx);
    }
    else if (const PlayerSettings* settings = GetPlayerSettingsIfExists())
        version = settings->bundleVersion.c_str();
}

std::string CrashReportPayload::ToJson() const
{
    std::string out;
    out.reserve(128 + message.size() + stackTrace.size());
    // Pointers avoid copying a long stack trace. Each of these members ends with a comma, which is
    // valid only because "counter" always follows.
    const std::pair<const char*, const std::string*> members[] = {
        {"project_id", &projectId}, {"message", &message}, {"stack_trace", &stackTrace}, {"version", &version},
        {"os", &os},                {"cpu", &cpu},         {"gfx", &gfx}};
    out += '{';
    for (const auto& m : members)
    {
        out += '"';
        out += m.first;
        out += "\":";
        AppendJsonString(out, *m.second);
        out += ',';
    }
    out += "\"counter\":";
    out += std::to_string(counter);
    out += '}';
    return out;
}

CrashReportPayload::Key CrashReportPayload::Fingerprint(const std::string& text, const std::string& stack)
{
    return Fingerprint(text.data(), text.size(), stack.data(), stack.size());
}

// The limits count bytes, not whole characters, so a message already cut by the constructor can
// give a different key than the full one.
CrashReportPayload::Key CrashReportPayload::Fingerprint(const char* text, size_t textLength, const char* stack,
                                                        size_t stackLength)
{
    return Key{FirstHalf(text, textLength, kFingerprintMessageBytes),
               FirstHalf(stack, stackLength, kFingerprintStackBytes)};
}

std::string ReadOldAnalyticsUserId()
{
    std::string base;
    if (!GetDocumentsFolder(base))
        return std::string();
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    const std::string project = settings != nullptr ? settings->cloudProjectId.c_str() : "";
    std::string text;
    // The second folder is tried only when the first file cannot be read, not when it lacks the
    // member.
    if (!ReadTextFile(text, AppendPathName(base + "/Zazav/" + project + "/Analytics", "values")) &&
        !ReadTextFile(text, AppendPathName(base + "/Zazav/" + project + "/Cloud/Analytics", "values")))
        return std::string();
    // A plain text search, so it matches only without spaces around the colon. In {"userid":"abc"}
    // the pattern is found at 1, its 10 characters put start at 11, and the closing quote at 14
    // ends the id.
    static const char kPattern[] = "\"userid\":\"";
    const size_t found = text.find(kPattern);
    if (found == std::string::npos)
        return std::string();
    const size_t start = found + sizeof kPattern - 1;
    if (start >= text.size())
        return std::string();
    const size_t end = text.find('"', start);
    if (end == std::string::npos)
        return std::string();
    return text.substr(start, end - start);
}
