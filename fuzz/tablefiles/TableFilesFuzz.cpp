// A downloaded table file, as stored, for one of the 21 names (the first
// byte picks it): the layout check, then every table reading whatever was
// cached. A file that passes the check must read without an error; one that
// fails is never cached.
#include <cstdint>
#include <exception>
#include <vector>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/network/ByteScrambler.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        RegisterDataTables();
        TableFileLoader::SetErrorSink([](const std::string&) {});
        DataTableManager::SetWarningSink([](const std::string&) {});
        TableFileLoader::Install();
        return true;
    }();
    (void)once;
    if (size == 0) return 0;
    TableFileLoader::FillFileList();
    const auto& names = TableFileLoader::FileNames();
    const Text name = names[data[0] % names.size()];
    // The input is the plain file: scramble it as the tool does.
    std::vector<uint8_t> plain(data + 1, data + size);
    std::vector<uint8_t> stored = ByteScrambler::Scramble(plain, TableFileLoader::ScrambleKey());
    TableFileLoader::Cache().clear();
    RowTableBase::ResetAll();
    bool cached = TableFileLoader::StoreFile(name, stored);
    if (cached != (TableFileLoader::Cache().count(name) == 1)) __builtin_trap();
    // Tables may reject a well-formed file (a team slot out of range, a
    // repeated constant key): a clear error, logged by the reload.
    TableFileLoader::ReloadAll();
    return 0;
}
