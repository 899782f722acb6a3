/*
 * Turns a text of rows, one per line, into the contents of the game's data files. BuildTableFiles
 * collects table rows into record lists, encodes each file's lists into one byte stream and
 * scrambles it; BuildTextDocuments reads the same text for its "launch" and "version" lines and
 * makes two JSON documents. Both return a map from file name to bytes, which WriteLocalFiles can
 * put on disk. Bad input is reported by throwing, and for a bad line the message carries its
 * number.
 */
#include "tools/tablegen/TableGen.h"

#include "RowFields.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/data/BuildVersion.h"
#include "game/data/DataNodeSerializer.h"
#include "game/data/LaunchConfig.h"
#include "game/data/TextUtf.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::tablegen {
namespace {
using game::Text;

// Decodes UTF-8 into UTF-16. The lead byte gives the length of the sequence: E2 82 AC becomes the
// single unit 20AC. A lead byte too close to the end of the string for its sequence is taken as a
// character by itself.
Text FromUtf8(const std::string& s) {
    Text out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t n = 1;
        if (c >= 0xF0 && i + 3 < s.size() + 0) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            n = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            n = 2;
        }
        if (cp >= 0x10000) {
            // Code points above FFFF need a surrogate pair. For 1F600 the rest is F600: its upper
            // bits, 3D, give D83D and its lower ten, 200, give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

// Keeps one byte per UTF-16 unit, so it fits ASCII text only. It is used for the loader's file
// names.
std::string ToUtf8Ascii(const Text& t) {
    std::string s;
    for (char16_t c : t) s += static_cast<char>(c);
    return s;
}

// Writes the lists one after another into one stream, so the argument order is the order in the
// file and must match the reader's. The fold stops at the first list that fails to write, and the
// throw drops the partial bytes.
template <class... L> std::vector<uint8_t> Encode(const L&... lists) {
    game::MemoryStream stream;
    game::GameBinaryWriter writer(stream, false);
    if (!(lists.Write(writer) && ...)) throw std::runtime_error("a row does not fit the reader's limits");
    return stream.Bytes();
}

// Appends an empty row first and fills it in place; fields the caller does not set keep their
// defaults.
template <class L, class Fill> void Add(L& list, Fill fill) {
    list.get_Rows().emplace_back();
    fill(list.get_Rows().back());
}

} // namespace

namespace {
// Splits a row line at spaces; "..." keeps spaces (and \" a quote) in one word.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    // "any" records that a quote was seen, so that "" still counts as a word though it holds no
    // characters. Quotes may begin inside a word: Name="a b" gives the one word Name=a b.
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A backslash is an escape only inside quotes, where the next character is taken as it
        // stands; elsewhere it is an ordinary character.
        if (quoted && c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            // The test keeps a run of several spaces from producing empty words.
            if (any || !word.empty()) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (quoted) throw std::runtime_error("an unclosed quote");
    if (any || !word.empty()) out.push_back(word);
    return out;
}
} // namespace

// Reads the rows line by line into one set of lists, then encodes those lists file by file. The
// first word of a line picks its kind. Nothing is encoded until the whole text has been read, so
// lines for different tables may be mixed freely, while rows of one list keep their order.
std::map<std::string, std::vector<uint8_t>> BuildTableFiles(const std::string& rowsText) {
    AllLists l;

    std::istringstream in(rowsText);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline strips only the line feed, so the carriage return of a CRLF text is removed
        // here; otherwise it would end up in the last value. A comment needs its # in the first
        // column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string kind;
        row >> kind;
        // Always throws, so code after a call to it may rely on the check having passed.
        auto fail = [&](const std::string& what) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + what + ": " + line);
        };
        // Reads into 64 bits first, so that 3000000000 is seen to be out of range and refused
        // instead of being cut to 32 bits.
        auto int32 = [&]() {
            long long v;
            if (!(row >> v) || v < INT32_MIN || v > INT32_MAX) fail("expected a 32-bit integer");
            return static_cast<int32_t>(v);
        };
        auto word = [&]() {
            std::string w;
            if (!(row >> w)) fail("expected a key");
            return FromUtf8(w);
        };
        // Takes what is left of the line without its leading spaces, so a text may hold spaces
        // itself. A line with nothing left gives an empty text, not an error.
        auto rest = [&]() {
            std::string r;
            std::getline(row, r);
            size_t b = r.find_first_not_of(' ');
            return FromUtf8(b == std::string::npos ? std::string() : r.substr(b));
        };
        if (kind == "row") {
            // row LIST Field=value ...: any list of any table.
            std::vector<std::string> words;
            try {
                // Works on the whole line, not on the stream that already gave up its first word,
                // so words[0] is "row", words[1] the list and the fields start at 2.
                words = Words(line);
            } catch (const std::exception& e) {
                fail(e.what());
            }
            if (words.size() < 2) fail("a row names its list");
            std::vector<std::pair<std::string, std::string>> fields;
            for (size_t i = 2; i < words.size(); ++i) {
                // Splits at the first equals sign, so Formula=a=b gives the field Formula the
                // value a=b. The value may be empty, the name may not.
                size_t eq = words[i].find('=');
                if (eq == std::string::npos || eq == 0) fail("a field is Name=value");
                fields.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
            }
            try {
                AddRow(l, words[1], fields);
            } catch (const std::exception& e) {
                fail(e.what());
            }
        } else if (kind == "const") {
            Text k = word();
            // The values go into locals in the order of the words on the line, since each call
            // takes the next word from the same stream.
            int32_t v = int32();
            Add(l.ConstantRecordList, [&](auto& r) { r.set_Key(k), r.set_Value(v); });
        } else if (kind == "override") {
            Text k = word();
            int32_t v = int32();
            Add(l.ConstantOverrideRecordList, [&](auto& r) { r.set_Key(k), r.set_Value(v); });
        } else if (kind == "text") {
            Text k = word();
            Text v = rest();
            Add(l.StringConstantRecordList, [&](auto& r) { r.set_Key(k), r.set_Value(v); });
        } else if (kind == "loc") {
            Text k = word();
            Text v = rest();
            Add(l.LocalizedTextRecordList, [&](auto& r) { r.set_Key(k), r.set_Text(v); });
        } else if (kind == "slot") {
            int32_t s = int32();
            if (s < 0 || s > 2) fail("a team slot is 0, 1 or 2");
            Add(l.TeamSlotRecordList, [&](auto& r) { r.set_Slot(s); });
        } else if (kind == "stage") {
            int32_t n = int32();
            int32_t enabled = int32();
            // Any nonzero number enables the stage.
            Add(l.StageRecordList, [&](auto& r) { r.set_Number(n), r.set_Enabled(enabled != 0); });
        } else if (kind == "achievement") {
            int32_t id = int32();
            Text k = word();
            int32_t counter = int32();
            Add(l.AchievementRecordList, [&](auto& r) { r.set_Id(id), r.set_Key(k), r.set_CounterType(counter); });
        } else if (kind == "step") {
            int32_t id = int32();
            Text k = word();
            int32_t step = int32();
            Add(l.AchievementStepRecordList, [&](auto& r) { r.set_Id(id), r.set_AchievementKey(k), r.set_Step(step); });
        } else if (kind == "unit") {
            int32_t id = int32();
            Text k = word();
            Add(l.UnitRecordList, [&](auto& r) { r.set_Id(id), r.set_Key(k); });
        } else if (kind == "launch" || kind == "version") {
            // BuildTextDocuments handles these. They are named here so that they do not fall
            // through to the unknown-kind error.
            continue; // the text documents' lines
        } else {
            fail("unknown row kind");
        }
    }

    // Every file in the loader's order; lists without source rows are
    // written with no rows, which read as empty tables.
    using namespace game;
    // Position is the only link between an entry and its name: entry i goes to
    // FixedFileNames()[i]. A new file must be placed at the same index in both, and since the
    // localized texts are picked by index 20 below, an insertion before them moves that number
    // too. The bare {} entries stand for files with no bytes before scrambling.
    std::vector<std::vector<uint8_t>> plain = {
        Encode(l.LinkedRecordList, l.SkillRecordList, l.PassiveRecordList, l.PassiveGroupRecordList, l.PairEffectRecordList,
               l.IndexedFlagsRecordList, l.AbilityExtraRecordList),
        Encode(l.BattleModifierRecordList, l.BattleModifierSettingRecordList),
        Encode(l.DisplayRecordList, l.ModelAssetRecordList),
        Encode(l.UnitRecordList, l.CostumeRecordList, l.LevelValueRecordList, l.UnitGroupRecordList, l.CostumePartRecordList),
        Encode(l.UpgradeTypeRecordList, l.UpgradeLevelRecordList, l.LevelCostRecordList),
        Encode(l.TeamSlotRecordList),
        Encode(l.UnitVisualRecordList, l.UnitLevelVisualRecordList),
        Encode(l.StageRecordList, l.PlayerLevelRecordList),
        Encode(l.TypeMatrixRecordList),
        Encode(l.AchievementRecordList, l.AchievementStepRecordList),
        Encode(l.ConstantRecordList, l.ConstantOverrideRecordList, l.ExtraConstantRecordList, l.StringConstantRecordList),
        Encode(l.StatusEffectRecordList),
        Encode(l.LevelStepRecordList),
        Encode(l.StageRewardRecordGroups),
        Encode(l.RegionRecordList),
        {},
        Encode(l.BannedWordRecordList),
        {},
        Encode(l.GuideStepRecordList, l.LineupRecordList),
        Encode(l.ProjectileRecordList),
        Encode(l.LocalizedTextRecordList),
    };
    std::map<std::string, std::vector<uint8_t>> files;
    const auto& names = TableFileLoader::FixedFileNames();
    for (size_t i = 0; i < names.size(); ++i)
        files[ToUtf8Ascii(names[i])] = ByteScrambler::Scramble(plain[i], TableFileLoader::ScrambleKey());
    // The localization file takes its name from its own table, not from the fixed list, and its
    // contents from the last entry, index 20.
    files[ToUtf8Ascii(LocalizationTable::GetFileName())] = ByteScrambler::Scramble(plain[20], TableFileLoader::ScrambleKey());
    // Encoded on the spot, as this file has no place in the ordered list above.
    files[kKeyValueFileName] = ByteScrambler::Scramble(Encode(l.KeyValueRecordList), TableFileLoader::ScrambleKey());
    return files;
}

namespace {
// The launch document's tree: values at the root, the switches and the
// endpoints as its two sections.
class LaunchDocument final : public game::IDataNodeSerializable {
public:
    // Pairs stay in the order of their lines, as Write sets them one by one. The keys are sorted
    // into the three groups by BuildTextDocuments.
    std::vector<std::pair<game::Text, game::Text>> root, switches, endpoints;
    void Write(game::DataNode& node) const override {
        for (const auto& [k, v] : root) game::DataNode::SetValue(node, k, v);
        auto section = [&](const char16_t* name, const auto& values) {
            // The child is added before its values are looked at, so both sections are in the
            // document even when no line filled them.
            game::DataNodeRef child = node.AddChild(name);
            for (const auto& [k, v] : values) game::DataNode::SetValue(*child, k, v);
        };
        section(game::LaunchConfig::switchesName, switches);
        section(game::LaunchConfig::endpointsName, endpoints);
    }
    // The interface asks for a reader; this document is only ever written here.
    void Read(game::DataNode&) override {}
};

std::vector<uint8_t> Utf8Bytes(const game::Text& text) {
    std::string s = game::ToUtf8(text);
    return std::vector<uint8_t>(s.begin(), s.end());
}
} // namespace

// Passes over the same text as BuildTableFiles but picks out only its own two kinds, leaving the
// rest unjudged. Both documents are produced even if the text has no such line: the launch one
// then has empty sections and the version one the defaults below. The build time comes from the
// caller, so this code never reads the clock.
std::map<std::string, std::vector<uint8_t>> BuildTextDocuments(const std::string& rowsText, int64_t buildTime) {
    using game::LaunchConfig;
    using game::LaunchEndpoints;
    using game::LaunchSwitches;
    LaunchDocument launch;
    // Used when the text has no version line. With several, the last one wins.
    game::Text code = u"1", name = u"Zazav";
    std::istringstream in(rowsText);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream row(line);
        std::string kind, key, value;
        row >> kind;
        if (kind != "launch" && kind != "version") continue;
        row >> key;
        std::getline(row, value);
        size_t b = value.find_first_not_of(' ');
        value = b == std::string::npos ? std::string() : value.substr(b);
        if (kind == "version") {
            // The first word is the code and the rest of the line the name: "version 12 1.4 beta"
            // gives code 12 and name "1.4 beta".
            code = FromUtf8(key);
            name = FromUtf8(value);
            continue;
        }
        game::Text k = FromUtf8(key), v = FromUtf8(value);
        // The key alone decides where a value goes, so the lines need not name a section. A key in
        // none of the groups throws, which stops a misspelt one from being dropped unnoticed.
        if (k == LaunchEndpoints::apiKey || k == LaunchEndpoints::socketKey)
            launch.endpoints.emplace_back(k, v);
        else if (k == LaunchSwitches::switch7Key || k == LaunchSwitches::switch8Key || k == LaunchSwitches::switch9Key)
            launch.switches.emplace_back(k, v);
        else if (k == LaunchConfig::contentUrlKey || k == LaunchConfig::altModeKey || k == LaunchConfig::secondModeKey)
            launch.root.emplace_back(k, v);
        else
            throw std::runtime_error("line " + std::to_string(number) + ": no launch key " + key);
    }
    std::map<std::string, std::vector<uint8_t>> files;
    game::JsonDataNodeSerializer launchWriter;
    files["Launch/LaunchConfig.json"] = Utf8Bytes(launchWriter.ToText(launch, LaunchConfig::kRootName, true));
    game::JsonDataNodeSerializer versionWriter;
    files["Version/BuildVersion.json"] =
        Utf8Bytes(versionWriter.ToText(game::BuildVersionRecord(code, buildTime, name), game::BuildVersion::kRootName, true));
    return files;
}

// Returns false at the first file that cannot be written, with its path in "error"; files written
// before it stay on disk, and "error" is left alone on success. The prefix is joined to the name
// as plain text, so it needs its own slash to act as a folder.
bool WriteLocalFiles(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& folder,
                     const std::string& prefix, const std::string& suffix, std::string& error) {
    for (const auto& [name, bytes] : files) {
        std::filesystem::path path = std::filesystem::path(folder) / (prefix + name + suffix);
        std::error_code ec;
        // Names such as "Launch/LaunchConfig.json" carry a folder, which must exist before the
        // file can be opened. The error code keeps this call from throwing; if the folder is not
        // there, opening the file fails and the test below reports it.
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace zz::tablegen
