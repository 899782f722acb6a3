#pragma once
// Where the data tables get their bytes: the loaded table files by name. The
// data-table loader installs its source; tests install a fake. Every file is
// unscrambled with the build's table key as it is added.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class GameBinaryReader;

// Reads a table's rows; its result is the read's.
using RowReader = std::function<bool(GameBinaryReader&)>;

class ITableFiles {
public:
    virtual ~ITableFiles() = default;
    // False without calling anything when no file holds the name or the
    // callback is empty; else the callback's result over the file's bytes.
    virtual bool ReadTable(TextView name, const RowReader& reader) = 0;
    // The same over the copy built into the game's resources.
    virtual bool ReadBuiltIn(TextView, const RowReader&) { return false; }
};

class TableFiles {
public:
    // The installed source's answer; false when none is installed.
    static bool ReadTable(TextView name, const RowReader& reader);
    static bool ReadBuiltIn(TextView name, const RowReader& reader);
    // Returns the previous source; nullptr uninstalls.
    static ITableFiles* Install(ITableFiles* source);
    // UTF-8 bytes of the configured key text, made once.
    static const std::vector<uint8_t>& tableKey();
};

// Table files held in memory, as the loader reads them from their bundles.
class TableFileSet final : public ITableFiles {
public:
    // `scrambled` as stored; kept unscrambled. A later file of the same name
    // replaces the earlier one.
    void AddFile(TextView name, std::span<const uint8_t> scrambled);
    void AddPlainFile(TextView name, std::vector<uint8_t> bytes);
    bool ReadTable(TextView name, const RowReader& reader) override;
    void Clear() { files_.clear(); }

private:
    std::map<Text, std::vector<uint8_t>, std::less<>> files_;
};

} // namespace zz::game
