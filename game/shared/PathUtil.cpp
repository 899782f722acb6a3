#include "game/shared/PathUtil.h"

#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{
std::string PathUtil::WithTrailingSlashes(std::string_view path, int32_t count)
{
    if (path.empty())
    {
        ReportWarning(kEmptyPathWarning);
        return std::string(path);
    }
    while (!path.empty() && path.back() == kSeparator)
        path.remove_suffix(1);
    std::string out(path);
    if (count > 0)
        out.append(static_cast<size_t>(count), '/');
    return out;
}

std::string PathUtil::Join(std::string_view base, std::string_view relative)
{
    bool separated = !relative.empty() && relative.front() == kSeparator;
    return WithTrailingSlashes(base, separated ? 0 : 1).append(relative);
}

std::string PathUtil::JoinSuffix(std::string_view base, std::string_view suffix)
{
    std::string out;
    if (suffix.starts_with(kQueryMarker) || suffix.starts_with(kFragmentMarker))
        out = WithTrailingSlashes(base, 0);
    else
        out = std::string(base);
    return out.append(suffix);
}

std::string PathUtil::SetTrailingMarker(std::string_view path, bool wanted)
{
    if (wanted)
    {
        std::string out(path);
        if (!path.ends_with(kTrailingMarker))
            out.append(kTrailingMarker);
        return out;
    }
    while (!path.empty() && path.ends_with(kTrailingMarker))
        path.remove_suffix(kTrailingMarker.size());
    return std::string(path);
}
} // namespace zz::game
