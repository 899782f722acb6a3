// Bundle texts as a localisation file could hold them: a colour table and
// a text of raw UTF-16 code units (colour names in brackets, character-code
// tokens with any digits, cut markers, lone surrogates) with up to eight
// placeholder pairs (empty and null ones too), through the pair
// substitution and the post-processing. Nothing may trap or hang; a
// post-processed text never grows past what its tokens and colour names
// allow, and one without brackets or braces comes back unchanged.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/screens/kit/KeyValueTable.h"
#include "game/screens/kit/TextLocalizer.h"

using namespace zz::game;

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t U8() { return at < size ? data[at++] : 0; }
    char16_t Unit() { return char16_t(uint16_t(U8()) | uint16_t(U8()) << 8); }
    Text Short(size_t most)
    {
        Text t;
        const size_t n = U8() % (most + 1);
        for (size_t i = 0; i < n && at < size; ++i)
            t.push_back(Unit());
        return t;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    KeyValueTable::isPlaying = [] { return false; };
    KeyValueTable* table = KeyValueTable::GetKeyValueTable();
    table->entries.emplace();
    const int colours = in.U8() % 6;
    for (int i = 0; i < colours; ++i)
        table->entries->push_back({in.Short(6), in.Short(8)});
    TextLocalizer::Pairs pairs;
    const int n = in.U8() % 9;
    for (int i = 0; i < n; ++i)
        pairs.push_back((in.U8() & 7) == 0 ? std::nullopt : std::optional<Text>(in.Short(4)));
    Text text;
    while (in.at + 1 < in.size)
        text.push_back(in.Unit());

    Text substituted = text;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i])
            ReplaceAll(substituted, *pairs[i], pairs[i + 1] ? *pairs[i + 1] : Text());
    TextLocalizer localizer;
    const Text out = localizer.PostProcess(substituted);
    if (substituted.find_first_of(u"[{") == Text::npos && out != substituted)
        std::abort();
    // A token shrinks to at most two units; a colour name grows by its value's length at most.
    size_t growth = 0;
    for (const KeyValueTable::Entry& e : *table->entries)
        growth = std::max(growth, e.second.size());
    if (out.size() > substituted.size() * (growth + 1) + 1)
        std::abort();
    return 0;
}
