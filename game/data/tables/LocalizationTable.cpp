/*
 * Holds one language's texts in a map and serves them by key. Init reads the built-in file and
 * LoadDownloaded a later one; both pass through Read, which merges the rows and then recounts the
 * numbered texts. Lookups call Init themselves while no file has been read, so a failed load is
 * tried again at the next lookup. PickNumbered relies on the count from the last successful Read.
 */
#include "game/data/tables/LocalizationTable.h"

#include <string_view>

#include "engine-api/Random.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/TableFileLoader.h"

namespace zz::game {
namespace {

Text Ascii(std::string_view s) { return Text(s.begin(), s.end()); }

// The format must contain "{0}"; the 3 skips that placeholder. "NumberedText_{0}" with 7 gives
// "NumberedText_7".
Text Format(std::string_view format, const Text& value) {
    size_t at = format.find("{0}");
    return Ascii(format.substr(0, at)) + value + Ascii(format.substr(at + 3));
}

bool IsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Text made only of spaces comes out empty, which Read uses to skip rows without a key.
Text Trim(const Text& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

} // namespace

LocalizationTable* LocalizationTable::get_Instance() {
    if (s_Instance == nullptr) {
        // The pointer is set before Init runs, so a nested call during loading gets this same
        // object.
        s_Instance = new LocalizationTable();
        s_Instance->Init();
    }
    return s_Instance;
}

void LocalizationTable::Load() {
    if (s_Instance == nullptr) s_Instance = new LocalizationTable();
    s_Instance->Init();
}

Text LocalizationTable::LanguageName(int32_t language) {
    // The position is the language value, so the order must match the settings' enumeration: 0 is
    // English, 12 Indonesian, and 13 prints "13".
    static constexpr const char* kNames[] = {"English", "Japanese", "Korean", "ChineseSimplified", "ChineseTraditional",
                                             "French",  "German",   "Spanish", "Italian",          "Portuguese",
                                             "Russian", "Thai",     "Indonesian"};
    if (language >= 0 && language < static_cast<int32_t>(std::size(kNames))) return Ascii(kNames[language]);
    // An enumeration without a name for the value prints the number.
    return Ascii(std::to_string(language));
}

Text LocalizationTable::GetFileName() { return Format(kFileNameFormat, LanguageName(s_Language ? s_Language() : 0)); }

Text LocalizationTable::NumberedKey(int32_t number) { return Format(kNumberedKeyFormat, Ascii(std::to_string(number))); }

void LocalizationTable::Init() {
    if (entries_) return;
    TableFileLoader::LoadFromResources(GetFileName(), [this](GameBinaryReader& r) { return Read(r); });
}

void LocalizationTable::LoadDownloaded() {
    LoadTable(GetFileName(), [this](GameBinaryReader& r) { return Read(r); });
}

bool LocalizationTable::Read(GameBinaryReader& reader) {
    LocalizedTextRecordList list;
    if (!list.Read(reader)) return false;
    // Decides how duplicates are handled: in the first file read the earliest row for a key stays,
    // while in later files each row overwrites the stored text.
    bool first = !entries_;
    if (first) entries_.emplace();
    for (const LocalizedTextRecord& row : list.get_Rows()) {
        Text key = Trim(row.get_Key());
        if (key.empty()) continue;
        // The stored-text format is the text itself.
        Text text = Trim(row.get_Text());
        auto [it, added] = entries_->try_emplace(std::move(key), text);
        if (!added && !first) it->second = std::move(text);
    }
    OnLoaded();
    return true;
}

// The key is compared untrimmed against trimmed stored keys, so one with outer spaces comes back
// unchanged.
Text LocalizationTable::Get(const Text& key) {
    if (!entries_) Init();
    if (key.empty() || !entries_) return key;
    auto it = entries_->find(key);
    return it != entries_->end() ? it->second : key;
}

Text LocalizationTable::GetOrDefault(const Text& key, const Text& defaultValue) {
    if (!entries_) Init();
    if (key.empty() || !entries_) return defaultValue;
    auto it = entries_->find(key);
    return it != entries_->end() ? it->second : defaultValue;
}

int32_t LocalizationTable::PickNumbered() const {
    // The upper bound is exclusive: a count of 5 asks for the range 1 to 6 and yields 1 to 5.
    int32_t high = numberedCount_ + 1;
    if (s_RandomRange) return s_RandomRange(1, high);
    return ZazavEngine::Random::Range(1, high);
}

// Binary search for the highest number present, which needs the texts to run from 1 without gaps.
// Here p is the highest number found and a the lowest found missing. With five texts it probes
// 100, 50, 25, 12, 6, 3, 4 and 5, then stops because (5 + 6) / 2 is 5 again. If 100 is present the
// result is 100 at once; if none is, it is 0.
void LocalizationTable::CountNumbered() {
    auto present = [this](int32_t n) { return entries_ && entries_->count(NumberedKey(n)) != 0; };
    int32_t n = kMaxNumbered, p = 0, a = kMaxNumbered, result = 0;
    for (;;) {
        if (present(n)) {
            p = n;
            int32_t next = (n + a) / 2;
            if (next > n) {
                n = next;
                continue;
            }
            result = n;
        } else {
            a = n;
            int32_t next = (p + n) / 2;
            if (next > p) {
                n = next;
                continue;
            }
            result = p;
        }
        break;
    }
    numberedCount_ = result;
}

} // namespace zz::game
