/*
 * Joins two parts of an address with a slash between them, reporting a warning for an empty first
 * part or text and throwing only when the second part is null.
 */
#include "game/services/UrlUtil.h"

#include "game/network/encoding/KernelErrors.h"
#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{
std::string UrlUtil::Join(const std::string* first, const std::string* second)
{
    if (second == nullptr)
        throw NullReferenceError("UrlUtil.Join: the second part is null");
    if (first == nullptr || first->empty())
    {
        ReportWarning(kEmptyFirstWarning);
        return *second;
    }
    std::string joined = TrimTrailingSlashes(first, 0);
    if (second->empty() || (*second)[0] != '/')
        joined.push_back('/');
    return joined + *second;
}

std::string UrlUtil::TrimTrailingSlashes(const std::string* text, int32_t count)
{
    if (text == nullptr || text->empty())
    {
        ReportWarning(kEmptyTextWarning);
        return text != nullptr ? *text : std::string();
    }
    size_t end = text->find_last_not_of('/');
    std::string out = end == std::string::npos ? std::string() : text->substr(0, end + 1);
    if (count > 0)
        out.append(static_cast<size_t>(count), '/');
    return out;
}
} // namespace zz::game
