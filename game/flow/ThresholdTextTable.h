#pragma once

// ThresholdTextTable: the text that belongs to a value by thresholds (a
// label for a level reached). The last entry in list order whose threshold
// is at most the value wins; the list need not be sorted. Empty text when
// none qualifies.

#include <cstdint>
#include <string>
#include <vector>

namespace zz::game
{
struct ThresholdText
{
    int32_t threshold = 0;
    std::string text;
};

class ThresholdTextTable
{
public:
    std::string GetText(int32_t value) const
    {
        const ThresholdText* found = nullptr;
        for (const ThresholdText& entry : entries)
            if (entry.threshold <= value)
                found = &entry;
        return found != nullptr ? found->text : std::string();
    }

    std::vector<ThresholdText> entries;
};
} // namespace zz::game
