/*
 * Fetches the table files, unscrambles and checks them, caches the bytes and then has the tables
 * reload. A DownloadPass, driven by repeated MoveNext calls, handles one file per call, from the
 * local folder or from bundles; StoreFile caches a file only when CheckLayout accepts it. When the
 * files are through, ReloadAll runs the registered loads, which can read the cache through
 * LoadFromCache. Everything shares one LoaderState plus the static UseBundles and LoadState, with
 * no locking, so calls must not overlap across threads. Register sources and loads before the pass
 * needs them.
 */
#include "game/data/tables/TableFileLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "game/data/RowTableBase.h"
#include "game/data/records/TableRecords.h"
#include "game/flow/GameDebug.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {
namespace {

// Encodes each UTF-16 unit by itself in one to three bytes: U+00E9 becomes C3 A9 and U+20AC
// becomes E2 82 AC.
std::string Utf8(const Text& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

Text FromAscii(std::string_view s) { return Text(s.begin(), s.end()); }

// The bundle, resource and localizer pointers are borrowed: whoever sets them must keep the
// objects alive until they are replaced or cleared.
struct LoaderState {
    std::map<Text, TableFileBytes, std::less<>> cache;
    std::vector<Text> fileNames;
    std::vector<Text> failed;
    // Bundle answers counted in the current pass, stored or failed. Reaching the number of file
    // names triggers the reload.
    size_t answered = 0;
    std::vector<std::string> failedTables;
    std::map<std::string, std::function<void()>> loads;
    std::function<Text()> localizationName;
    ITableBundleSource* bundles = nullptr;
    ITableResourceSource* resources = nullptr;
    ITableTextLocalizer* localizer = nullptr;
    std::function<void(const std::string&)> errorSink;
    std::string prefix = "TableData/";
    std::string suffix = ".bytes";
};

LoaderState& State() {
    // Built on the first call, so a registration made during static initialisation elsewhere
    // already finds it.
    static LoaderState state;
    return state;
}

void ReportError(const std::string& message) {
    if (State().errorSink) {
        State().errorSink(message);
    } else {
        GameDebug::LogError(message.c_str());
    }
}

// The loader as the tables' file source.
class CacheSource final : public ITableFiles {
public:
    bool ReadTable(TextView name, const RowReader& reader) override { return TableFileLoader::LoadFromCache(Text(name), reader); }
    bool ReadBuiltIn(TextView name, const RowReader& reader) override {
        return TableFileLoader::LoadFromResources(Text(name), reader);
    }
};

bool ReadBytes(const std::vector<uint8_t>& bytes, const TableFileLoader::ReadHandler& handler) {
    // MemoryStream owns its bytes, so the read works on a copy: the cached
    // array stays as stored even when a handler misbehaves.
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream, false);
    return handler(reader);
}

// ---- Layouts: each file's lists, checked row by row against the bytes.

struct LayoutError {
    std::string list;
    // -1 when the error concerns the list as a whole; CheckLayout then leaves the row out of its
    // message.
    int row;
    // Where the failing row or list starts, counted in the unscrambled bytes.
    size_t offset;
    std::string what;
};

using ListCheck = std::function<std::optional<LayoutError>(GameBinaryReader&, MemoryStream&)>;

// Builds a check that reads a two-byte row count and then each row, leaving the stream at the
// start of the next list. The name is kept as a bare pointer, so it must be a string literal or
// live as long.
template <class L> ListCheck CheckList(const char* name) {
    return [name](GameBinaryReader& reader, MemoryStream& stream) -> std::optional<LayoutError> {
        size_t start = stream.Position();
        // Tested before reading, because a read past the end gives zeros and a cut-off file would
        // pass for an empty list.
        if (stream.Length() - start < 2) return LayoutError{name, -1, start, "no row count"};
        uint16_t count = reader.ReadUInt16();
        for (int i = 0; i < count; ++i) {
            size_t at = stream.Position();
            typename L::Row row;
            try {
                if (!row.Read(reader)) return LayoutError{name, i, at, "unreadable row"};
            } catch (const std::exception& e) {
                return LayoutError{name, i, at, e.what()};
            }
            // With 50 bytes in all and a row at 40, a size of 12 is more than the 10 left, so the
            // row is refused.
            size_t size = static_cast<size_t>(row.GetSize());
            // Reads past the end deliver zeros: the row's own size tells.
            if (size > stream.Length() - at) return LayoutError{name, i, at, "row runs past the end"};
            // The next row starts where this row's size says, not where reading happened to stop:
            // a row at 10 of size 12 is followed by one at 22.
            stream.SetPosition(at + size);
        }
        return std::nullopt;
    };
}

// Same contract as CheckList for the stage rewards, whose lists are read as one record. A failure
// therefore names no row, only the offset where the record begins.
ListCheck CheckGroups(const char* name) {
    return [name](GameBinaryReader& reader, MemoryStream& stream) -> std::optional<LayoutError> {
        size_t at = stream.Position();
        StageRewardRecordGroups groups;
        try {
            if (!groups.Read(reader)) return LayoutError{name, -1, at, "unreadable lists"};
        } catch (const std::exception& e) {
            return LayoutError{name, -1, at, e.what()};
        }
        size_t size = static_cast<size_t>(groups.GetSize());
        if (size > stream.Length() - at) return LayoutError{name, -1, at, "lists run past the end"};
        stream.SetPosition(at + size);
        return std::nullopt;
    };
}

// Turns the type's own name into the text used in error messages, so the two can't drift apart.
#define ZZ_LIST(L) CheckList<L>(#L)

// In file order; files 16 and 18 have no layout.
const std::vector<std::vector<ListCheck>>& Layouts() {
    // The index must match FixedFileNames, with the localization file after them at 20. Within an
    // entry the lists stand in the order they follow in the file. An empty entry accepts any
    // bytes, but has to stay to keep the later indices right.
    static const std::vector<std::vector<ListCheck>> layouts = {
        {ZZ_LIST(LinkedRecordList), ZZ_LIST(SkillRecordList), ZZ_LIST(PassiveRecordList), ZZ_LIST(PassiveGroupRecordList),
         ZZ_LIST(PairEffectRecordList), ZZ_LIST(IndexedFlagsRecordList), ZZ_LIST(AbilityExtraRecordList)},
        {ZZ_LIST(BattleModifierRecordList), ZZ_LIST(BattleModifierSettingRecordList)},
        {ZZ_LIST(DisplayRecordList), ZZ_LIST(ModelAssetRecordList)},
        {ZZ_LIST(UnitRecordList), ZZ_LIST(CostumeRecordList), ZZ_LIST(LevelValueRecordList), ZZ_LIST(UnitGroupRecordList),
         ZZ_LIST(CostumePartRecordList)},
        {ZZ_LIST(UpgradeTypeRecordList), ZZ_LIST(UpgradeLevelRecordList), ZZ_LIST(LevelCostRecordList)},
        {ZZ_LIST(TeamSlotRecordList)},
        {ZZ_LIST(UnitVisualRecordList), ZZ_LIST(UnitLevelVisualRecordList)},
        {ZZ_LIST(StageRecordList), ZZ_LIST(PlayerLevelRecordList)},
        {ZZ_LIST(TypeMatrixRecordList)},
        {ZZ_LIST(AchievementRecordList), ZZ_LIST(AchievementStepRecordList)},
        {ZZ_LIST(ConstantRecordList), ZZ_LIST(ConstantOverrideRecordList), ZZ_LIST(ExtraConstantRecordList),
         ZZ_LIST(StringConstantRecordList)},
        {ZZ_LIST(StatusEffectRecordList)},
        {ZZ_LIST(LevelStepRecordList)},
        {CheckGroups("StageRewardRecordGroups")},
        {ZZ_LIST(RegionRecordList)},
        {},
        {ZZ_LIST(BannedWordRecordList)},
        {},
        {ZZ_LIST(GuideStepRecordList), ZZ_LIST(LineupRecordList)},
        {ZZ_LIST(ProjectileRecordList)},
        {ZZ_LIST(LocalizedTextRecordList)},
    };
    return layouts;
}

#undef ZZ_LIST

// Null means that no layout is known for the name, which CheckLayout treats as accepted.
const std::vector<ListCheck>* LayoutOf(const Text& fileName) {
    const auto& fixed = TableFileLoader::FixedFileNames();
    for (size_t i = 0; i < fixed.size(); ++i)
        if (fixed[i] == fileName) return &Layouts()[i];
    auto& state = State();
    if (state.localizationName && state.localizationName() == fileName) return &Layouts()[20];
    return nullptr;
}

} // namespace

// The order is shared with Layouts, and other code picks names by index, as AsyncRowTable::Init
// does. Insert or move a name only together with its layout and those indices.
const std::vector<Text>& TableFileLoader::FixedFileNames() {
    static const std::vector<Text> names = [] {
        std::vector<Text> out;
        for (const char* n : {"AbilityData", "BattleModifierData", "DisplayData", "CharacterData", "UpgradeData", "TeamSlotData",
                              "UnitVisualData", "IndexedRowData", "TypeMatrixData", "AchievementData", "ConstantData",
                              "StatusEffectData", "GroupedRowData", "StageRewardData", "RegionData", "ReservedData16",
                              "BannedWordData", "ReservedData18", "AsyncRowData", "ResettableRowData"})
            out.push_back(FromAscii(n));
        return out;
    }();
    return names;
}

// ReloadAll goes through this list from front to back, and a load registered under a name that
// isn't in it never runs.
const std::vector<std::string>& TableFileLoader::ReloadOrder() {
    static const std::vector<std::string> order = {
        "AsyncRowTable",    "GroupedRowTable",  "AchievementTable", "CharacterTable", "UpgradeTable",      "TeamSlotTable",
        "UnitVisualTable",  "IndexedRowTable",  "StageRewardTable", "DataTableManager", "AbilityTable",    "DisplayTable",
        "StatusEffectTable", "TypeMatrixTable", "RegionTable",      "ResettableRowTable"};
    return order;
}

std::map<Text, TableFileBytes, std::less<>>& TableFileLoader::Cache() { return State().cache; }
std::vector<Text>& TableFileLoader::FileNames() { return State().fileNames; }
const std::vector<Text>& TableFileLoader::FailedFiles() { return State().failed; }
const std::vector<std::string>& TableFileLoader::FailedTables() { return State().failedTables; }
const std::vector<uint8_t>& TableFileLoader::ScrambleKey() { return TableFiles::tableKey(); }

// A second registration under the same name replaces the first.
void TableFileLoader::RegisterTableLoad(const std::string& table, std::function<void()> load) { State().loads[table] = std::move(load); }
// The getter is asked when the file list is filled and again when a layout is looked up. If its
// answer changes in between, the localization file no longer finds its layout.
void TableFileLoader::SetLocalizationFileName(std::function<Text()> getFileName) { State().localizationName = std::move(getFileName); }
void TableFileLoader::SetBundleSource(ITableBundleSource* source) { State().bundles = source; }
void TableFileLoader::SetResourceSource(ITableResourceSource* source) { State().resources = source; }
void TableFileLoader::SetTextLocalizer(ITableTextLocalizer* localizer) { State().localizer = localizer; }
void TableFileLoader::SetErrorSink(std::function<void(const std::string&)> sink) { State().errorSink = std::move(sink); }
void TableFileLoader::SetLocalFolder(std::string prefix, std::string suffix) {
    State().prefix = std::move(prefix);
    State().suffix = std::move(suffix);
}

void TableFileLoader::Install() {
    // Static, so the pointer handed over stays valid and repeated calls install the same object.
    static CacheSource source;
    TableFiles::Install(&source);
}

// Resets member by member, so a new LoaderState field needs its line here. The source given to
// TableFiles stays installed.
void TableFileLoader::ResetForTests() {
    auto& state = State();
    state.cache.clear();
    state.fileNames.clear();
    state.failed.clear();
    state.answered = 0;
    state.failedTables.clear();
    state.loads.clear();
    state.localizationName = nullptr;
    state.bundles = nullptr;
    state.resources = nullptr;
    state.localizer = nullptr;
    state.errorSink = nullptr;
    state.prefix = "TableData/";
    state.suffix = ".bytes";
    UseBundles = false;
    LoadState = 0;
}

// Kinds 0 and 2, for bundles and resources, use the bare name; kind 1 puts the local folder in
// front. With the default prefix, RegionData becomes TableData/RegionData, and MoveNext adds the
// suffix. Any other kind gives an empty text.
Text TableFileLoader::BuildPath(const Text& fileName, int32_t kind) {
    switch (kind) {
    case 0:
    case 2:
        return fileName;
    case 1:
        return FromAscii(State().prefix) + fileName;
    default:
        return Text();
    }
}

// Marks the tables as not loaded and lists the fixed names followed by one localization file,
// whose name falls back to the English one when no getter is set.
void TableFileLoader::FillFileList() {
    LoadState = 0;
    auto& names = State().fileNames;
    names.clear();
    names = FixedFileNames();
    names.push_back(State().localizationName ? State().localizationName() : FromAscii("LocalizationData_English"));
}

std::string TableFileLoader::CheckLayout(const Text& fileName, const std::vector<uint8_t>& bytes) {
    const std::vector<ListCheck>* layout = LayoutOf(fileName);
    if (layout == nullptr) return {};
    // The checks share one stream, so each list begins where the one before it ended. Bytes left
    // after the last list are not reported.
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream, false);
    try {
        for (const ListCheck& check : *layout) {
            if (auto error = check(reader, stream)) {
                // Gives for example "table file RegionData: list RegionRecordList, row 2, byte 40:
                // unreadable row".
                std::string message = "table file " + Utf8(fileName) + ": list " + error->list;
                if (error->row >= 0) message += ", row " + std::to_string(error->row);
                return message + ", byte " + std::to_string(error->offset) + ": " + error->what;
            }
        }
    } catch (const std::exception& e) {
        return "table file " + Utf8(fileName) + ": " + e.what();
    }
    return {};
}

// Takes the bytes still scrambled. A name already cached throws, while a bad layout is reported
// and returns false, so callers have to handle both.
bool TableFileLoader::StoreFile(const Text& fileName, const std::vector<uint8_t>& stored) {
    auto& cache = State().cache;
    if (cache.find(fileName) != cache.end())
        throw std::invalid_argument("table file " + Utf8(fileName) + " is cached already");
    std::vector<uint8_t> bytes = ByteScrambler::Unscramble(stored, ScrambleKey());
    std::string error = CheckLayout(fileName, bytes);
    if (!error.empty()) {
        ReportError(error);
        return false;
    }
    cache.emplace(fileName, TableFileBytes{std::move(bytes)});
    return true;
}

// False for an empty handler or a name not in the cache, otherwise whatever the handler returns. A
// file that failed its check was never cached and so ends here as well.
bool TableFileLoader::LoadFromCache(const Text& fileName, const ReadHandler& handler) {
    if (!handler) return false;
    auto& cache = State().cache;
    auto it = cache.find(fileName);
    if (it == cache.end() || !it->second.Bytes) return false;
    return ReadBytes(*it->second.Bytes, handler);
}

// Reads straight from the resource source without touching the cache, so each call loads,
// unscrambles and checks the file again.
bool TableFileLoader::LoadFromResources(const Text& fileName, const ReadHandler& handler) {
    if (!handler || State().resources == nullptr) return false;
    std::optional<std::vector<uint8_t>> stored = State().resources->LoadTextAsset(BuildPath(fileName, 2));
    if (!stored) return false;
    std::vector<uint8_t> bytes = ByteScrambler::Unscramble(*stored, ScrambleKey());
    std::string error = CheckLayout(fileName, bytes);
    if (!error.empty()) {
        ReportError(error);
        return false;
    }
    return ReadBytes(bytes, handler);
}

// The localizer goes first, then the tables in ReloadOrder. The failure list is emptied at the
// start and so describes the latest reload only.
void TableFileLoader::ReloadAll() {
    auto& state = State();
    state.failedTables.clear();
    // One table's failure is logged under its name; the others still load.
    try {
        if (state.localizer) state.localizer->Reload();
    } catch (const std::exception& e) {
        ReportError(std::string("TextLocalizer: ") + e.what());
        state.failedTables.push_back("TextLocalizer");
    }
    for (const std::string& table : ReloadOrder()) {
        auto it = state.loads.find(table);
        // A table in the order with no load registered is skipped and doesn't count as failed.
        if (it == state.loads.end() || !it->second) continue;
        try {
            it->second();
        } catch (const std::exception& e) {
            ReportError(table + ": " + e.what());
            state.failedTables.push_back(table);
        } catch (...) {
            ReportError(table + ": unknown error");
            state.failedTables.push_back(table);
        }
    }
    // Set after the loads have run, even if some failed: 1 means the reload is over, and
    // FailedTables tells what went wrong.
    LoadState = 1;
}

void TableFileLoader::UnloadAll() {
    // Does nothing unless a reload has finished. Files cached by a pass that never got that far
    // stay, which is why MoveNext clears the cache itself.
    if (LoadState != 1) return;
    auto& state = State();
    for (auto& [name, entry] : state.cache) entry.Release();
    state.cache.clear();
    if (state.localizer) state.localizer->Reset();
    RowTableBase::ResetAll();
    // Comes after the cache, the localizer and the row tables have let go of their data, so that
    // what they held can count as unused.
    if (state.resources) state.resources->UnloadUnusedAssets();
    LoadState = 0;
}

void TableFileLoader::NoteAnswered(const Text& fileName, bool stored) {
    auto& state = State();
    // Recorded before the count goes up, so FailedFiles is complete when the last answer starts
    // ReloadAll.
    if (!stored) state.failed.push_back(fileName);
    ++state.answered;
    // Every name answered, stored or failed: the pass reloads once.
    if (state.answered == state.fileNames.size()) ReloadAll();
}

// Answer to one LoadBundle call. The first argument is the file name that MoveNext sent along;
// null bytes or a missing name count as a failure.
void TableFileLoader::OnBundleLoaded(int32_t entry, const std::vector<uint8_t>* textBytes, const std::vector<Text>& args) {
    Text name = args.empty() ? Text() : args.front();
    bool stored = false;
    if (textBytes != nullptr && !name.empty()) {
        try {
            stored = StoreFile(name, *textBytes);
        } catch (const std::exception& e) {
            // The exception stops here so that the file is still counted below. An uncounted
            // answer would keep the total short and the reload would never start.
            ReportError(e.what());
        }
    }
    // Unloaded before the answer is noted, because the last answer runs the whole reload inside
    // NoteAnswered.
    if (State().bundles) State().bundles->UnloadBundle(entry, true);
    NoteAnswered(name, stored);
}

std::unique_ptr<TableFileLoader::DownloadPass> TableFileLoader::StartDownloadPass() {
    return std::make_unique<DownloadPass>();
}

// One step of the pass. The first call prepares the state and handles the first file at once, and
// each later call takes the next. With 21 names, 21 calls return true and the 22nd ends the pass.
bool TableFileLoader::DownloadPass::MoveNext() {
    if (done_) return false;
    auto& state = State();
    if (!started_) {
        started_ = true;
        Install();
        // Drops the previous tables and cache before new files arrive; StoreFile would throw on a
        // name still cached.
        UnloadAll();
        // An unfinished earlier pass may have left files behind.
        for (auto& [name, entry] : state.cache) entry.Release();
        state.cache.clear();
        state.failed.clear();
        state.answered = 0;
        FillFileList();
    } else {
        ++index_;
    }
    if (index_ >= state.fileNames.size()) {
        // Folder files are stored by the time the list ends, so the reload runs here. Bundles may
        // still be on their way, and there NoteAnswered starts it.
        if (!UseBundles) ReloadAll();
        done_ = true;
        return false;
    }
    const Text name = state.fileNames[index_];
    if (UseBundles) {
        Text bundle = BuildPath(name, 0);
        if (state.bundles == nullptr) {
            // Without a bundle source each file is answered as failed, so the count still fills up
            // and the reload still runs.
            NoteAnswered(name, false);
        } else {
            // The bundle name equals the file name for kind 0, and it is passed as an argument so
            // that OnBundleLoaded knows which file to store.
            state.bundles->LoadBundle(bundle, &TableFileLoader::OnBundleLoaded, {bundle});
        }
    } else {
        std::filesystem::path path(Utf8(BuildPath(name, 1)) + state.suffix);
        std::error_code ec;
        // A missing file is skipped without a message. The error_code overload keeps a file system
        // error from throwing out of the pass.
        if (std::filesystem::is_regular_file(path, ec)) {
            std::ifstream in(path, std::ios::binary);
            std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) {
                ReportError("table file " + path.string() + " could not be read");
            } else {
                try {
                    StoreFile(name, stored);
                } catch (const std::exception& e) {
                    // A file that can't be stored is reported and the pass goes on to the next
                    // one.
                    ReportError(e.what());
                }
            }
        }
    }
    return true; // the end-of-frame wait
}

} // namespace zz::game
