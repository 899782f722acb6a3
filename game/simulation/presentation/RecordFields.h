#pragma once
// Keyed-text fields of the presentation's message records: names are ASCII
// in the game's data, kept as narrow strings here.
#include <string>

#include "game/data/KeyValueArchive.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game::record_fields
{

inline std::string Narrow(const Text& t)
{
    std::string out;
    out.reserve(t.size());
    for (char16_t c : t)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

inline void Field(KeyValueArchive& a, TextView key, std::string& value)
{
    Text t = WidenAscii(value);
    KeyValueArchive::SerializeField(a, key, t);
    if (a.IsReading())
        value = Narrow(t);
}

} // namespace zz::game::record_fields
