#pragma once

// RuntimeOptionTable: named runtime options a configuration record drives.
// Values arrive as texts (SetPending, SetPendingDefault), wait, and are
// applied together (ApplyPending); each option reports its current value as
// text, which ExpandTokens substitutes for the option's token. The
// time-scale option parses its text in the C locale on every device, so
// "2.5" is 2.5 everywhere. A setter's or getter's error ends the walk and
// reaches the caller. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zz::game
{
struct RuntimeOption
{
    using Setter = void (*)(const std::string* value); // null: a none text
    using Getter = std::string (*)(const std::string& unused);

    std::string name;
    std::string token; // empty: none
    Setter setter = nullptr;
    Getter getter = nullptr;
    std::string pending;
    std::string current;
};

class RuntimeOptionTable
{
public:
    static constexpr const char* kDebugOption = "debugOverlay";
    static constexpr const char* kTimeScaleOption = "timeScale";
    static constexpr const char* kReservedOption = "reserved";
    static constexpr const char* kDebugToken = "{debugOverlay}";
    static constexpr const char* kTimeScaleToken = "{timeScale}";
    static constexpr const char* kFlagText = "on";
    static constexpr const char* kDefaultPending = "1";
    static constexpr float kMaxTimeScale = 3.0f;

    RuntimeOptionTable();

    // In the given order; unknown names and options without a setter are ignored.
    void SetPending(const std::vector<std::pair<std::string, std::string>>& values);
    void SetPendingDefault(std::string_view name);
    void ApplyPending();
    std::string ExpandTokens(std::string text) const;

    static bool GetFlag() { return s_Flag; }
    static void SetFlag(bool value) { s_Flag = value; }

    // The time-scale text as the option applies it: a number clamped to
    // [0, 3], anything else 1.
    static float ParseTimeScale(std::string_view text);

    const std::vector<RuntimeOption>& Options() const { return m_Options; }
    RuntimeOption* Find(std::string_view name);

private:
    std::vector<RuntimeOption> m_Options; // in creation order, which is the enumeration order
    static inline bool s_Flag = false;
};
} // namespace zz::game
