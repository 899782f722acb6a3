#pragma once
// ConsoleCommand: one entry of the debug console's command registry: its
// words, two help texts and an action that receives the whole split line
// (element 0 is the word itself). Only aliases stored in lower case can
// match, since the typed word is lower-cased before the comparison.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zz::game
{

using ConsoleArgs = std::vector<std::string>;
using ConsoleAction = std::function<void(const ConsoleArgs&)>;

class ConsoleCommand
{
public:
    static constexpr const char* kPlaceholderName = "(unnamed)";
    static constexpr const char* kAliasSeparator = ", ";

    ConsoleCommand(std::vector<std::string> aliasList, std::string descriptionText, std::string usageText,
                   ConsoleAction actionValue);

    std::string Name() const { return aliases.empty() ? std::string(kPlaceholderName) : aliases.front(); }
    bool Matches(std::string_view word) const;
    // Built on the first call and kept, even when a help text changes later.
    const std::string& GetHelp();
    void Invoke(const ConsoleArgs& args) const
    {
        if (action)
            action(args);
    }
    void InvokeWithoutArguments() const { Invoke({}); }

    std::vector<std::string> aliases;
    std::string description;
    std::string usage;
    ConsoleAction action;
    std::string helpLine;
};

// ASCII lower-casing, as the typed words and section names are compared.
std::string ToLowerText(std::string_view text);
// Splits at every single space: consecutive spaces give empty elements.
ConsoleArgs SplitConsoleLine(std::string_view line);

} // namespace zz::game
