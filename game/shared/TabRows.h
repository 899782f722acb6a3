#pragma once

// Small text tables shipped as text resources: one row a line, fields
// separated by tabs, "#" lines and empty lines skipped, "\r\n" accepted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zz::game
{
// Calls `row` for each row of `text` with its line number (from 1) and its
// fields; the views point into `text`.
void ForEachTabRow(std::string_view text,
                   const std::function<void(int32_t lineNumber, const std::vector<std::string_view>& fields)>& row);

// The text of the engine's text resource at `path` (Resources.Load), none
// when there is no such text asset.
std::optional<std::string> ReadTextResource(const std::string& path);
} // namespace zz::game
