/*
 * Filters text against a list of exact words and letter patterns. Read compiles each pattern row
 * into per-letter bit masks, and Matches runs them over a word in one pass. ContainsBanned
 * lower-cases the text, splits it at spaces and hands each piece to IsBanned, which tries the
 * exact words, then the recent pattern hits, then the patterns. The recent hits are bounded in
 * number and dropped from time to time by the clock. Case is folded through a table of code point
 * runs.
 */
#include <algorithm>
#include <string>

#include "engine-api/TimeScreen.h"
#include "game/data/tables/DataTables.h"

namespace zz::game {

namespace {
// Maps every stride-th code point from first to last by adding delta. A run with first 0x100,
// stride 2 and delta 1 would turn 0x102 into 0x103 and leave 0x101 alone.
struct LowerRun {
    uint32_t first, last, stride;
    int32_t delta;
};
// The runs must be sorted by first and must not overlap: LowerCodePoint searches them by bisection
// and tries a single run.
constexpr LowerRun kLowerRuns[] = {
#include "game/data/tables/LowerCaseTable.inc"
};

uint32_t LowerCodePoint(uint32_t cp) {
    // The last run starting at or before the code point.
    const LowerRun* end = std::end(kLowerRuns);
    const LowerRun* it = std::upper_bound(std::begin(kLowerRuns), end, cp, [](uint32_t c, const LowerRun& r) { return c < r.first; });
    if (it == std::begin(kLowerRuns)) return cp;
    --it;
    if (cp > it->last || (cp - it->first) % it->stride != 0) return cp;
    // The sum is formed in 64 bits because delta is signed and may lower the code point.
    return static_cast<uint32_t>(static_cast<int64_t>(cp) + it->delta);
}
} // namespace

char16_t BannedWordTable::ToLowerSimple(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    // Half of a surrogate pair has no case of its own; the text overload joins pairs before
    // mapping them.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    return static_cast<char16_t>(LowerCodePoint(c));
}

Text BannedWordTable::ToLowerSimple(TextView text) {
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // D801 DC00 joins to 0x10400; if a run maps that to 0x10428, it is written back as
            // D801 DC28. The mapped value must stay at 0x10000 or above, or the subtraction below
            // would wrap.
            uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            cp = LowerCodePoint(cp) - 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            ++i;
        } else {
            out += ToLowerSimple(c);
        }
    }
    return out;
}

// Filler that may stand between a pattern's letters: punctuation, symbols,
// controls and invisible spacing, never a letter or digit of any script.
bool BannedWordTable::IsGapChar(char16_t c) {
    if (c < 0x80) return !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    // The excluded values are the letters ª, µ and º and the superscript digits.
    if (c <= 0xBF) return c != 0xAA && c != 0xB5 && c != 0xBA && c != 0xB2 && c != 0xB3 && c != 0xB9; // Latin-1 signs
    // The multiplication and division signs, which stand among the Latin-1 letters.
    if (c == 0xD7 || c == 0xF7) return true;
    if (c >= 0x2000 && c <= 0x206F) return true; // general punctuation, zero-width marks
    if (c >= 0x3000 && c <= 0x3003) return true;
    // The full-width forms, with the ranges broken where their digits and letters lie.
    if ((c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65))
        return true;
    return c == 0xFEFF;
}

BannedWordTable::Compiled BannedWordTable::Compile(const Text& letters) {
    Compiled p;
    p.letters = letters;
    // Matches needs bit n as its end mark, so 63 letters are the most a 64-bit word can hold.
    // Longer patterns get no masks and take the slower path there.
    if (letters.size() < 64)
        for (size_t k = 0; k < letters.size(); ++k) {
            auto it = std::find_if(p.masks.begin(), p.masks.end(), [&](const auto& m) { return m.first == letters[k]; });
            if (it == p.masks.end()) it = p.masks.insert(p.masks.end(), {letters[k], 0});
            // Bit k is set when letter k of the pattern is this one: for "noon", n gets 1001 and o
            // gets 0110 in binary.
            it->second |= uint64_t{1} << k;
        }
    return p;
}

// State k: the first k letters were seen, each pair separated by filler
// only. One pass over the word, whatever the letters: no backtracking.
bool BannedWordTable::Matches(const Compiled& p, TextView word) {
    const size_t n = p.letters.size();
    if (n == 0 || word.size() < n) return false;
    if (n < 64) {
        const uint64_t done = uint64_t{1} << n;
        // Bit 0 stays set throughout, so a match may begin at any character. For "bad" in "b.ad"
        // the states run 1, 3, 3, 5, 9; bit 3 in the 9 is the end mark.
        uint64_t states = 1;
        const char16_t first = p.letters[0];
        for (char16_t c : word) {
            // Only the start state: nothing but the first letter moves on.
            if (states == 1 && c != first) continue;
            uint64_t advance = 0;
            for (const auto& [letter, mask] : p.masks)
                if (letter == c) {
                    advance = mask;
                    break;
                }
            uint64_t next = ((states & advance) << 1) | 1;
            // Filler keeps each partly matched state alive; any other character drops the states
            // it does not advance.
            if (IsGapChar(c)) next |= states & ~uint64_t{1} & (done - 1);
            if (next & done) return true;
            states = next;
        }
        return false;
    }
    // The same steps for 64 letters or more, with one array entry per state instead of a bit.
    std::vector<char> states(n + 1, 0), next(n + 1, 0);
    states[0] = 1;
    for (char16_t c : word) {
        std::fill(next.begin(), next.end(), 0);
        next[0] = 1;
        const bool gap = IsGapChar(c);
        for (size_t k = 0; k < n; ++k) {
            if (!states[k]) continue;
            if (p.letters[k] == c) next[k + 1] = 1;
            if (gap && k > 0) next[k] = 1;
        }
        if (next[n]) return true;
        states.swap(next);
    }
    return false;
}

bool BannedWordTable::MatchesPattern(TextView pattern, TextView word) { return Matches(Compile(Text(pattern)), word); }

bool BannedWordTable::Read(GameBinaryReader& reader) {
    // Reads into its own list instead of the base class's lists; the words are served from the
    // vectors below. They are stored as the file spells them, so they need to be lower case to
    // match the text ContainsBanned has folded.
    BannedWordRecordList rows;
    if (!rows.Read(reader)) return false; // the previous words stay
    std::vector<Text> exact, patterns;
    std::vector<Compiled> compiled;
    for (const BannedWordRecord& row : rows.get_Rows()) {
        if (row.get_IsExact() != 0) {
            exact.push_back(row.get_Word());
            // The blank keeps patterns_ and compiled_ in step with the file's rows; exact_ holds
            // the exact rows alone.
            patterns.emplace_back();
        } else {
            patterns.push_back(row.get_Word());
        }
        // An empty word would match every text: it stands for nothing.
        compiled.push_back(Compile(row.get_IsExact() != 0 ? Text() : row.get_Word()));
    }
    exact_ = std::move(exact);
    patterns_ = std::move(patterns);
    compiled_ = std::move(compiled);
    return true;
}

// Compares the word as given; folding case is up to the caller.
bool BannedWordTable::IsBanned(TextView word) {
    if (std::find(exact_.begin(), exact_.end(), word) != exact_.end()) return true;
    if (std::find(found_.begin(), found_.end(), word) != found_.end()) return true;
    for (const Compiled& pattern : compiled_) {
        if (pattern.letters.empty()) continue;
        ++searches_;
        if (Matches(pattern, word)) {
            // Drops the oldest hit, so at most kMaxFoundWords are kept. Only pattern hits are
            // stored, as exact words are found without a pattern search.
            if (found_.size() >= kMaxFoundWords) found_.pop_front();
            found_.emplace_back(word);
            return true;
        }
    }
    return false;
}

void BannedWordTable::ClearFoundWordsWhenDue() {
    const float now = s_RealTime ? s_RealTime() : ZazavEngine::Time::get_realtimeSinceStartup();
    // lastClearing_ starts at 0, so a first call at 200 seconds clears nothing and one at 301
    // seconds does.
    if (now - lastClearing_ > kClearSeconds) {
        found_.clear();
        lastClearing_ = now;
    }
}

bool BannedWordTable::ContainsBanned(NullableText text) {
    if (text == nullptr) {
        // Done before the throw, so a null text still advances the clearing like any other call.
        ClearFoundWordsWhenDue();
        throw NullReferenceError("BannedWordTable.ContainsBanned: no text");
    }
    return ContainsBanned(TextView(*text));
}

bool BannedWordTable::ContainsBanned(TextView text) {
    ClearFoundWordsWhenDue();
    if (text.empty()) return false;
    const Text lower = ToLowerSimple(text);
    const TextView all(lower);
    size_t start = 0;
    for (;;) {
        // The split comes before matching, so a pattern cannot reach across a space here, although
        // IsGapChar counts a space as filler.
        const size_t space = all.find(u' ', start);
        if (IsBanned(all.substr(start, space == TextView::npos ? TextView::npos : space - start))) return true;
        if (space == TextView::npos) return false;
        start = space + 1;
    }
}

} // namespace zz::game
