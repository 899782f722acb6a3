#pragma once
// Text helpers the asset files share (module-internal).
#include <string>

namespace zz::game::asset_text
{

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace zz::game::asset_text
