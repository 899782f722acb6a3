/*
 * Holds named options that are changed in two steps: SetPending queues text, and ApplyPending
 * passes it to the option's setter and then stores what the getter reports. ExpandTokens replaces
 * each option's token in a text with that stored value, so a queued value does not show until it
 * is applied. The setters act on state outside the table, the engine's time scale and the static
 * flag.
 */
#include "game/flow/RuntimeOptionTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

void SetDebugFlag(const std::string* value)
{
    if (value == nullptr)
    {
        RuntimeOptionTable::SetFlag(false);
        return;
    }
    std::string_view v = Trim(*value);
    if (EqualsIgnoreCase(v, "true"))
        RuntimeOptionTable::SetFlag(true);
    else if (EqualsIgnoreCase(v, "false"))
        RuntimeOptionTable::SetFlag(false);
    else
        script::RaiseFormat("String was not recognized as a valid Boolean.");
}
std::string GetDebugFlag(const std::string&)
{
    return RuntimeOptionTable::GetFlag() ? RuntimeOptionTable::kFlagText : "";
}
void SetTimeScale(const std::string* value)
{
    // A null value parses as empty text, which gives a scale of 1.
    ZazavEngine::Time::set_timeScale(RuntimeOptionTable::ParseTimeScale(value != nullptr ? *value : std::string()));
}
std::string GetTimeScale(const std::string&)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(ZazavEngine::Time::get_timeScale()));
    return text;
}
void SetReserved(const std::string*) {}
std::string GetReserved(const std::string&)
{
    return std::string();
}
} // namespace

float RuntimeOptionTable::ParseTimeScale(std::string_view text)
{
    std::string_view v = Trim(text);
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole text must be a number: "2x", an empty text and NaN all give 1. NaN has to be
    // caught here because clamp would let it through.
    if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || std::isnan(value))
        return 1.0f;
    return std::clamp(value, 0.0f, kMaxTimeScale);
}

RuntimeOptionTable::RuntimeOptionTable()
{
    m_Options.push_back({kDebugOption, kDebugToken, &SetDebugFlag, &GetDebugFlag, "", ""});
    m_Options.push_back({kTimeScaleOption, kTimeScaleToken, &SetTimeScale, &GetTimeScale, "", ""});
    m_Options.push_back({kReservedOption, "", &SetReserved, &GetReserved, "", ""});
    // Filled from the getters so that tokens expand to the real state before anything has been
    // applied.
    for (RuntimeOption& option : m_Options)
        option.current = option.getter(std::string());
}

RuntimeOption* RuntimeOptionTable::Find(std::string_view name)
{
    for (RuntimeOption& option : m_Options)
        if (option.name == name)
            return &option;
    return nullptr;
}

void RuntimeOptionTable::SetPending(const std::vector<std::pair<std::string, std::string>>& values)
{
    // Unknown names are skipped, and when a name occurs twice the later value wins.
    for (const auto& [name, value] : values)
        if (RuntimeOption* option = Find(name); option != nullptr && option->setter != nullptr)
            option->pending = value;
}

void RuntimeOptionTable::SetPendingDefault(std::string_view name)
{
    if (RuntimeOption* option = Find(name); option != nullptr && option->setter != nullptr)
        option->pending = std::string(kDefaultPending); // (GCC 12 misreads the literal's copy as overlapping)
}

void RuntimeOptionTable::ApplyPending()
{
    for (RuntimeOption& option : m_Options)
    {
        // Empty means nothing is queued, so an empty value cannot be applied this way.
        if (option.pending.empty())
            continue;
        std::string value = option.pending;
        option.setter(&value);
        option.pending.clear();
        // Read back rather than copied from the queued text: "abc" queued for the time scale sets
        // 1, and the stored value becomes "1".
        option.current = option.getter(std::string());
    }
}

std::string RuntimeOptionTable::ExpandTokens(std::string text) const
{
    for (const RuntimeOption& option : m_Options)
    {
        // An empty token would match at every position, so options without one must be passed
        // over.
        if (option.token.empty())
            continue;
        // The search resumes after the inserted value, so a value that contains its own token is
        // not expanded again. Options later in the table do scan text inserted by earlier ones.
        for (size_t at = text.find(option.token); at != std::string::npos;
             at = text.find(option.token, at + option.current.size()))
            text.replace(at, option.token.size(), option.current);
    }
    return text;
}
} // namespace zz::game
