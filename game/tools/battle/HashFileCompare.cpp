/*
 * Walks two hash texts in step, one line from each per round, and stops at the first pair that is
 * not alike. NextLine cuts the lines, TickOf turns a line's tick into a number, and HashOf words
 * each side for the report. Lines are compared as text, so "7" and "07" differ although both name
 * tick 7.
 */
#include "game/tools/battle/HashFileCompare.h"

#include <cstdlib>
#include <string_view>

namespace zz::game
{
namespace
{
// The views point into the text given to NextLine, which must outlive the line. `present` tells an
// empty line from the end of the text.
struct Line
{
    bool present = false;
    std::string_view tick;
    std::string_view hash;
};

// The next line of `text` from `at`; a last line without '\n' counts.
Line NextLine(std::string_view text, size_t& at)
{
    Line line;
    if (at >= text.size())
        return line;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view whole = text.substr(at, end - at);
    // After a last line without '\n' this is one past the size, which the check at the top takes
    // as the end.
    at = end + 1;
    // Dropped so that files with CRLF and LF line ends compare equal.
    if (!whole.empty() && whole.back() == '\r')
        whole.remove_suffix(1);
    line.present = true;
    const size_t space = whole.find(' ');
    line.tick = space == std::string_view::npos ? whole : whole.substr(0, space);
    line.hash = space == std::string_view::npos ? std::string_view() : whole.substr(space + 1);
    return line;
}

// The tick a line names; a line that names none is the tick after the last alike.
int64_t TickOf(const Line& line, int64_t fallback)
{
    // At most 18 digits fit int64_t without overflow, so a longer tick takes the fallback.
    if (!line.present || line.tick.empty() || line.tick.size() > 18)
        return fallback;
    int64_t value = 0;
    for (char c : line.tick)
    {
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string HashOf(const Line& line, const Line& other)
{
    if (!line.present)
        return "none";
    // Lines on different ticks: the hash alone would hide it.
    if (other.present && line.tick != other.tick)
        return std::string(line.tick) + " " + std::string(line.hash);
    return std::string(line.hash);
}
} // namespace

HashFileDifference CompareHashFiles(const std::string& expected, const std::string& replayed)
{
    HashFileDifference d;
    size_t a = 0, b = 0;
    int64_t lastTick = -1;
    for (;;)
    {
        const Line x = NextLine(expected, a);
        const Line y = NextLine(replayed, b);
        if (!x.present && !y.present)
            return d;
        if (x.present && y.present && x.tick == y.tick && x.hash == y.hash)
        {
            // Keeps the count going over lines without a number: after tick 4, such a line counts
            // as 5.
            lastTick = TickOf(x, lastTick + 1);
            ++d.equalTicks;
            continue;
        }
        d.differs = true;
        // The expected file names the tick unless it has ended; then the replayed line does.
        d.tick = TickOf(x.present ? x : y, lastTick + 1);
        d.expected = HashOf(x, y);
        d.replayed = HashOf(y, x);
        return d;
    }
}

std::string HashFileDifference::Describe() const
{
    if (!differs)
        return "";
    return "tick " + std::to_string(tick) + " differs: expected " + expected + ", replayed " + replayed;
}
} // namespace zz::game
