#pragma once

// Joining the parts of server addresses: trailing "/" of the first part are
// normalised to exactly one separator before the second part.

#include <cstdint>
#include <string>

namespace zz::game
{
struct UrlUtil
{
    static constexpr const char* kEmptyFirstWarning = "UrlUtil.Join: the first part is empty";
    static constexpr const char* kEmptyTextWarning = "UrlUtil.TrimTrailingSlashes: the text is empty";

    // A null or empty first part warns and gives the second. Otherwise every
    // trailing "/" of the first goes, one "/" is added unless the second
    // begins with "/", and the second follows. A null second raises the
    // null-reference error.
    static std::string Join(const std::string* first, const std::string* second);
    static std::string Join(const std::string& first, const std::string& second) { return Join(&first, &second); }
    // Every trailing "/" removed, then count slashes appended (none for 0 or
    // less); a null or empty text warns and comes back unchanged (empty).
    static std::string TrimTrailingSlashes(const std::string* text, int32_t count);
};
} // namespace zz::game
