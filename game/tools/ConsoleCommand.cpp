/*
 * Supports console commands: a typed line is split into words, a word is matched against a
 * command's aliases, and the help line is built on first request and kept.
 */
#include "game/tools/ConsoleCommand.h"

#include <algorithm>
#include <utility>

namespace zz::game
{

ConsoleCommand::ConsoleCommand(std::vector<std::string> aliasList, std::string descriptionText, std::string usageText,
                               ConsoleAction actionValue)
    : aliases(std::move(aliasList)), description(std::move(descriptionText)), usage(std::move(usageText)),
      action(std::move(actionValue))
{
}

bool ConsoleCommand::Matches(std::string_view word) const
{
    // Only the typed word is lowered, so aliases must be stored in lower case to match.
    const std::string lowered = ToLowerText(word);
    return std::find(aliases.begin(), aliases.end(), lowered) != aliases.end();
}

const std::string& ConsoleCommand::GetHelp()
{
    if (helpLine.empty())
    {
        std::string joined;
        for (size_t i = 0; i < aliases.size(); ++i)
        {
            if (i > 0)
                joined += kAliasSeparator;
            joined += aliases[i];
        }
        helpLine = joined + " " + usage + " - " + description;
    }
    return helpLine;
}

std::string ToLowerText(std::string_view text)
{
    std::string out(text);
    // Changes ASCII letters only; other bytes, including those of UTF-8 sequences, pass through.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Each single space separates, so "give  5" with two spaces yields "give", an empty word and "5".
// An empty line yields one empty word.
ConsoleArgs SplitConsoleLine(std::string_view line)
{
    ConsoleArgs out;
    size_t start = 0;
    for (;;)
    {
        const size_t space = line.find(' ', start);
        if (space == std::string_view::npos)
        {
            out.emplace_back(line.substr(start));
            return out;
        }
        out.emplace_back(line.substr(start, space - start));
        start = space + 1;
    }
}

} // namespace zz::game
