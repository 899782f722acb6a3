// The named colour table's file as a downloaded resource could hold it
// (counts beyond the data, cut or oversized strings, no bytes), read into a
// fresh table, then every lookup: names, parsed values (short ones too),
// the kind slots. Nothing may trap or raise out of the read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/screens/kit/KeyValueTable.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyValueTable::isPlaying = [] { return false; };
    KeyValueTable::warn = [](const char*) {};
    KeyValueTable* table = KeyValueTable::GetKeyValueTable();
    table->entries.reset();
    table->colors.reset();
    MemoryStream stream(std::vector<uint8_t>(data, data + size));
    GameBinaryReader reader(stream, false);
    const bool read = table->ReadEntries(reader);
    if (read != table->colors.has_value())
        std::abort();
    if (table->entries)
        for (const KeyValueTable::Entry& e : *table->entries)
        {
            // A name resolves to its first occurrence.
            const KeyValueTable::Entry* first = &e;
            for (const KeyValueTable::Entry& f : *table->entries)
                if (f.first == e.first)
                {
                    first = &f;
                    break;
                }
            if (table->GetValue(e.first) != first->second)
                std::abort();
            const ZazavEngine::Color c = table->GetParsed(e.first);
            if (!(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1))
                std::abort();
        }
    for (int32_t kind = -1; kind <= 8; ++kind)
        table->GetColorForKind(kind);
    for (int32_t index = -2; index <= 7; ++index)
        table->GetColor(index, index & 1);
    return 0;
}
