/*
 * Splits tab-separated text into rows for a callback and copies text assets into strings. Fields
 * are views, so the source text must outlive them.
 */
#include "game/shared/TabRows.h"

#include <cstdlib>

#include "engine-api/CommonClasses.h"
#include "engine-api/Resources.h"
#include "engine-api/TypedObjects.h"

namespace zz::game
{
void ForEachTabRow(std::string_view text,
                   const std::function<void(int32_t lineNumber, const std::vector<std::string_view>& fields)>& row)
{
    int32_t lineNumber = 0;
    std::vector<std::string_view> fields;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before the skips, so numbers match the source lines, comments included.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // One vector serves every row, so a callback must copy the list if it wants to keep it.
        fields.clear();
        for (size_t start = 0;;)
        {
            const size_t tab = line.find('\t', start);
            // Empty fields are kept: a, tab, tab, b gives three fields, the middle one empty.
            fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        row(lineNumber, fields);
    }
}

std::optional<std::string> ReadTextResource(const std::string& path)
{
    ZazavEngine::Object* asset = ZazavEngine::Resources::Load(script::StringNew(path.c_str()),
                                                              engine_api::TypeOfArgument<ZazavEngine::TextAsset>());
    auto* text = engine_api::CastTo<ZazavEngine::TextAsset>(asset);
    if (text == nullptr)
        return std::nullopt;
    char* c = script::StringToCString(text->get_text());
    std::string out = c != nullptr ? c : "";
    // The C string is a heap copy owned here, freed once out holds the text; free accepts null.
    std::free(c);
    return out;
}
} // namespace zz::game
