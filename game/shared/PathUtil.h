#pragma once

// Joining download addresses and file paths: the separators at the end of a
// base are normalised before a relative part goes on, and a trailing marker
// can be forced or stripped. Every operation makes a new text.

#include <cstdint>
#include <string>
#include <string_view>

namespace zz::game
{
struct PathUtil
{
    // The text before the last '/' or '\'; empty without one or with only
    // one at the start. (Defined with the zip extractor in game/services.)
    static std::string GetDirectoryName(const std::string& path);

    static constexpr char kSeparator = '/';
    // Suffixes that start with one of these must not follow a separator.
    static constexpr std::string_view kQueryMarker = "?";
    static constexpr std::string_view kFragmentMarker = "#";
    // The trailing marker of SetTrailingMarker.
    static constexpr std::string_view kTrailingMarker = "/";
    static constexpr std::string_view kEmptyPathWarning = "PathUtil: empty path";

    // Trailing separators dropped, then count '/' appended (none for 0 or
    // less). An empty path warns once and comes back unchanged.
    static std::string WithTrailingSlashes(std::string_view path, int32_t count);
    // base and relative with exactly one separator between them.
    static std::string Join(std::string_view base, std::string_view relative);
    // A query or fragment suffix goes on without a separator before it.
    static std::string JoinSuffix(std::string_view base, std::string_view suffix);
    static std::string SetTrailingMarker(std::string_view path, bool wanted);
};
} // namespace zz::game
