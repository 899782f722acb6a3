/*
 * Passes table reads on to one installed source and provides a source that keeps files in memory.
 * Scrambled files are decoded once, when added, so a read only wraps the stored bytes in a stream
 * and hands them to the row reader.
 */
#include "game/data/TableFiles.h"

#include <string_view>

#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"

#ifndef ZZ_TABLE_KEY_TEXT
#define ZZ_TABLE_KEY_TEXT "zazav-table-files"
#endif

namespace zz::game {
namespace {
ITableFiles* g_source = nullptr;
} // namespace

bool TableFiles::ReadTable(TextView name, const RowReader& reader) {
    return g_source ? g_source->ReadTable(name, reader) : false;
}

bool TableFiles::ReadBuiltIn(TextView name, const RowReader& reader) {
    return g_source ? g_source->ReadBuiltIn(name, reader) : false;
}

// The pointer is not owned: a source has to stay alive until another, or null, is installed, and
// the returned one lets a caller restore it.
ITableFiles* TableFiles::Install(ITableFiles* source) {
    ITableFiles* previous = g_source;
    g_source = source;
    return previous;
}

const std::vector<uint8_t>& TableFiles::tableKey() {
    // The setting is UTF-8 already (the build passes the text as written).
    static const std::vector<uint8_t> key = [] {
        std::string_view text = ZZ_TABLE_KEY_TEXT;
        return std::vector<uint8_t>(text.begin(), text.end());
    }();
    return key;
}

void TableFileSet::AddFile(TextView name, std::span<const uint8_t> scrambled) {
    files_.insert_or_assign(Text(name), ByteScrambler::Unscramble(scrambled, TableFiles::tableKey()));
}

void TableFileSet::AddPlainFile(TextView name, std::vector<uint8_t> bytes) { files_.insert_or_assign(Text(name), std::move(bytes)); }

bool TableFileSet::ReadTable(TextView name, const RowReader& reader) {
    auto it = files_.find(name);
    // An empty reader is turned away here because calling an empty std::function throws.
    if (it == files_.end() || !reader) return false;
    MemoryStream stream(it->second);
    GameBinaryReader binary(stream, false);
    return reader(binary);
}

} // namespace zz::game
