/*
 * Turns value texts into typed values through one table of plain functions keyed by type, and
 * turns values of the named enumerations back into text. Find looks a type up and TryParse calls
 * the function it gets, which writes through an untyped pointer, so the key a function is stored
 * under must be the type it writes. The parsers build on each other: ParseInteger also serves
 * colours, IntCode and enumerations given as digits. The name tables serve both directions, so a
 * member added there is both read and written.
 */
#include "game/data/TextValueConverter.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "engine-api/Color.h"
#include "engine-api/Vector3.h"
#include "game/data/JsonDict.h"
#include "game/data/TextValueEnums.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game {
namespace {

[[noreturn]] void BadText() { throw FormatError("Input string was not in a correct format."); }

bool IsSpace(char16_t c) { return c == u' ' || (c >= 9 && c <= 13) || c == 0xA0; }

TextView Trim(TextView t) {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    return t;
}

// A decimal integer with optional white space and sign, range-checked.
template <class T>
void ParseInteger(TextView text, void* out) {
    // White space is dropped around the number but not after the sign: " 12 " reads as 12, while
    // "- 5" and a lone sign are the format error.
    TextView t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t[0] == u'+' || t[0] == u'-')) {
        negative = t[0] == u'-';
        t.remove_prefix(1);
    }
    if (t.empty()) BadText();
    unsigned __int128 magnitude = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') BadText();
        magnitude = magnitude * 10 + static_cast<unsigned>(c - u'0');
        // Checked after each digit, so the 128-bit sum cannot wrap however long the text is.
        // Digits past the point of overflow are not looked at: 99999999999999999999x is the
        // overflow error, not the format error.
        if (magnitude > (static_cast<unsigned __int128>(1) << 64)) throw OverflowError("Value was either too large or too small.");
    }
    // The sign is applied in 128 bits before the range test, so the lowest int64_t,
    // -9223372036854775808, passes. For an unsigned T, "-0" is accepted and "-1" overflows.
    __int128 value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    if (value < static_cast<__int128>(std::numeric_limits<T>::min()) || value > static_cast<__int128>(std::numeric_limits<T>::max()))
        throw OverflowError("Value was either too large or too small.");
    *static_cast<T*>(out) = static_cast<T>(value);
}

double ParseFloating(TextView text) {
    TextView t = Trim(text);
    if (t == u"NaN") return std::numeric_limits<double>::quiet_NaN();
    if (t == u"Infinity" || t == u"\u221E") return std::numeric_limits<double>::infinity();
    if (t == u"-Infinity" || t == u"-\u221E") return -std::numeric_limits<double>::infinity();
    double d = 0;
    if (!ParseFloatText(t, d)) BadText();
    return d;
}

// The one text that reads as true, exactly (the archives write "True").
constexpr TextView kTrueText = u"True";

// No trimming and no error: "true", "1" and " True" read as false.
void ParseBool(TextView text, void* out) { *static_cast<bool*>(out) = text == kTrueText; }

// Doubles parse in the C locale; beyond the float range is the overflow error.
void ParseSingle(TextView text, void* out) {
    double d = ParseFloating(text);
    // The range test is for finite values only: 1E+39 throws, while infinity and NaN go through to
    // the cast.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        throw OverflowError("Value was either too large or too small for a Single.");
    *static_cast<float*>(out) = static_cast<float>(d);
}

struct ByteCodeName {
    TextView name;
    ByteCode value;
};
constexpr ByteCodeName kByteCodeNames[] = {
    {u"Default", ByteCode::Default}, {u"Alpha", ByteCode::Alpha}, {u"Beta", ByteCode::Beta},
    {u"Gamma", ByteCode::Gamma},     {u"Delta", ByteCode::Delta}, {u"Epsilon", ByteCode::Epsilon},
    {u"Zeta", ByteCode::Zeta},       {u"Eta", ByteCode::Eta},     {u"Theta", ByteCode::Theta},
    {u"Iota", ByteCode::Iota},       {u"Kappa", ByteCode::Kappa},
};

// The match is exact, without trimming, and digits are not read as numbers, so "3" gives Alpha
// just as an unknown name does.
void ParseByteCode(TextView text, void* out) {
    ByteCode value = ByteCode::Alpha;
    for (const auto& entry : kByteCodeNames)
        if (entry.name == text) value = entry.value;
    *static_cast<ByteCode*>(out) = value;
}

template <class E>
struct NamedMember {
    TextView name;
    E value;
};

// Member names, comma-separated names or'ed together, or decimal digits; any
// other text is the argument error.
template <class E, size_t N>
E ParseNamed(TextView text, const NamedMember<E> (&members)[N]) {
    TextView t = Trim(text);
    // A leading sign or digit sends the whole text to ParseInteger. The number is not compared
    // with the members, so "7" is accepted even where no member has that value, and a mix such as
    // "1, Ui" is the format error.
    if (!t.empty() && (t[0] == u'-' || t[0] == u'+' || (t[0] >= u'0' && t[0] <= u'9'))) {
        int32_t number = 0;
        ParseInteger<int32_t>(t, &number);
        return static_cast<E>(number);
    }
    int32_t combined = 0;
    size_t start = 0;
    // Runs one step past the last character so that the final name is handled like one ended by a
    // comma. For LogFlags, "Network, Ui" gives 1 | 8 = 9. An empty text or a trailing comma yields
    // an empty name, which ends in the argument error.
    for (size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != u',') continue;
        TextView name = Trim(t.substr(start, i - start));
        start = i + 1;
        bool found = false;
        for (const auto& m : members)
            if (m.name == name) {
                combined |= static_cast<int32_t>(m.value);
                found = true;
                break;
            }
        if (!found) throw ArgumentError("Requested value was not found.");
    }
    return static_cast<E>(combined);
}

constexpr NamedMember<ServerKind> kServerKinds[] = {
    {u"Local", ServerKind::Local}, {u"Development", ServerKind::Development},
    {u"Staging", ServerKind::Staging}, {u"Production", ServerKind::Production}};
constexpr NamedMember<StoreKind> kStoreKinds[] = {
    {u"None", StoreKind::None}, {u"Google", StoreKind::Google}, {u"Apple", StoreKind::Apple}, {u"Amazon", StoreKind::Amazon}};
constexpr NamedMember<LogFlags> kLogFlags[] = {
    {u"None", LogFlags::None}, {u"Network", LogFlags::Network}, {u"Battle", LogFlags::Battle},
    {u"Assets", LogFlags::Assets}, {u"Ui", LogFlags::Ui}, {u"All", LogFlags::All}};
constexpr NamedMember<QualityLevel> kQualityLevels[] = {
    {u"Low", QualityLevel::Low}, {u"Medium", QualityLevel::Medium}, {u"High", QualityLevel::High}};
constexpr NamedMember<ScreenOrientationKind> kOrientations[] = {
    {u"Portrait", ScreenOrientationKind::Portrait}, {u"Landscape", ScreenOrientationKind::Landscape},
    {u"Auto", ScreenOrientationKind::Auto}};
constexpr NamedMember<DebugFeature> kDebugFeatures[] = {
    {u"None", DebugFeature::None}, {u"Console", DebugFeature::Console}, {u"Overlay", DebugFeature::Overlay},
    {u"Cheats", DebugFeature::Cheats}};

// The member table is a template argument, so each enumeration gets a plain function that fits the
// Converter pointer type, which has no room for captured state.
template <class E, const auto& Members>
void ParseNamedInto(TextView text, void* out) {
    *static_cast<E*>(out) = ParseNamed(text, Members);
}

void ParseVector3(TextView text, void* out) {
    ZazavEngine::Vector3 v{0.0f, 0.0f, 0.0f};
    std::vector<TextView> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == u'|') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    // Parts are counted before they are parsed, so "a|b" gives the zero vector without an error,
    // while a bad number among three parts throws and leaves out unwritten.
    if (parts.size() == 3) {
        v.x = static_cast<float>(ParseFloating(parts[0]));
        v.y = static_cast<float>(ParseFloating(parts[1]));
        v.z = static_cast<float>(ParseFloating(parts[2]));
    }
    *static_cast<ZazavEngine::Vector3*>(out) = v;
}

void ParseColor(TextView text, void* out) {
    uint32_t packed = 0;
    // 4278190335 is 0xFF0000FF, which gives red 255, green 0, blue 0 and alpha 255. Each cast
    // below keeps the low eight bits of the shifted number, so no mask is needed.
    ParseInteger<uint32_t>(text, &packed);
    ZazavEngine::Color32 c{static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                           static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
    *static_cast<ZazavEngine::Color*>(out) = ZazavEngine::Color32::ToColor(c);
}

// Counts runs of the table's initializer. Relaxed order is enough because no other data is
// published through this number.
std::atomic<int> buildCount{0};

const std::unordered_map<std::type_index, TextValueConverter::Converter>& Table() {
    // A function-local static is initialised once even when several threads arrive together, and
    // the table is const afterwards, so lookups need no lock.
    static const std::unordered_map<std::type_index, TextValueConverter::Converter> table = [] {
        buildCount.fetch_add(1, std::memory_order_relaxed);
        std::unordered_map<std::type_index, TextValueConverter::Converter> t;
        // In the order the registry lists them; 21 entries.
        t.emplace(typeid(Text), [](TextView text, void* out) { *static_cast<Text*>(out) = Text(text); });
        t.emplace(typeid(bool), &ParseBool);
        t.emplace(typeid(float), &ParseSingle);
        // Each integer width needs its own entry, and the instance must match its key:
        // ParseInteger writes a whole T through the untyped pointer.
        t.emplace(typeid(int32_t), &ParseInteger<int32_t>);
        t.emplace(typeid(uint32_t), &ParseInteger<uint32_t>);
        t.emplace(typeid(int64_t), &ParseInteger<int64_t>);
        t.emplace(typeid(uint64_t), &ParseInteger<uint64_t>);
        t.emplace(typeid(int16_t), &ParseInteger<int16_t>);
        t.emplace(typeid(uint16_t), &ParseInteger<uint16_t>);
        t.emplace(typeid(ZazavEngine::Vector3), &ParseVector3);
        t.emplace(typeid(FixedVector3), [](TextView text, void* out) { *static_cast<FixedVector3*>(out) = FixedVector3::Parse(text); });
        t.emplace(typeid(Fixed), [](TextView text, void* out) { *static_cast<Fixed*>(out) = Fixed::Parse(text); });
        t.emplace(typeid(ZazavEngine::Color), &ParseColor);
        t.emplace(typeid(ByteCode), &ParseByteCode);
        // IntCode has no named members, so a name here is the format error. EventId is an alias of
        // the same type and shares this entry.
        t.emplace(typeid(IntCode), [](TextView text, void* out) {
            int32_t number = 0;
            ParseInteger<int32_t>(text, &number);
            *static_cast<IntCode*>(out) = static_cast<IntCode>(number);
        });
        t.emplace(typeid(ServerKind), &ParseNamedInto<ServerKind, kServerKinds>);
        t.emplace(typeid(StoreKind), &ParseNamedInto<StoreKind, kStoreKinds>);
        t.emplace(typeid(LogFlags), &ParseNamedInto<LogFlags, kLogFlags>);
        t.emplace(typeid(QualityLevel), &ParseNamedInto<QualityLevel, kQualityLevels>);
        t.emplace(typeid(ScreenOrientationKind), &ParseNamedInto<ScreenOrientationKind, kOrientations>);
        t.emplace(typeid(DebugFeature), &ParseNamedInto<DebugFeature, kDebugFeatures>);
        return t;
    }();
    return table;
}

// Name texts of the enumerations read by name: the member whose value it
// is; for flags, the members wholly set (highest first taken, written in
// ascending order) when they cover the value; else the number.
template <class E, size_t N>
Text NameText(int64_t value, const NamedMember<E> (&members)[N], bool flags) {
    // An exact member wins first, so 15 of LogFlags is "All" rather than four names, and 0 is
    // "None".
    for (const auto& m : members)
        if (static_cast<int64_t>(m.value) == value) return Text(m.name);
    if (flags && value > 0) {
        int64_t left = value;
        std::vector<TextView> names;
        // Going from the last member down relies on the tables being listed in ascending value.
        // For 9, All (15) does not fit, Ui takes 8 and Network takes 1, which gives "Network, Ui".
        for (size_t i = N; i-- > 0;) {
            int64_t v = static_cast<int64_t>(members[i].value);
            // A member of value zero would fit every number, so it is passed over.
            if (v != 0 && (left & v) == v) {
                names.insert(names.begin(), members[i].name);
                left &= ~v;
            }
        }
        // One bit that no member covers drops the whole list: 17 of LogFlags is written as "17",
        // not as "Network" with a rest.
        if (left == 0) {
            Text out;
            for (size_t i = 0; i < names.size(); ++i) {
                if (i) out += u", ";
                out += names[i];
            }
            return out;
        }
    }
    return DecimalText(value);
}

} // namespace

// Only the two bit-flag enumerations pass true for flags. For a type not listed here, IntCode
// included, out stays as it was.
bool TextValueConverter::TryFormatName(std::type_index type, int64_t value, Text& out) {
    if (type == typeid(ServerKind)) out = NameText(value, kServerKinds, false);
    else if (type == typeid(StoreKind)) out = NameText(value, kStoreKinds, false);
    else if (type == typeid(LogFlags)) out = NameText(value, kLogFlags, true);
    else if (type == typeid(QualityLevel)) out = NameText(value, kQualityLevels, false);
    else if (type == typeid(ScreenOrientationKind)) out = NameText(value, kOrientations, false);
    else if (type == typeid(DebugFeature)) out = NameText(value, kDebugFeatures, true);
    else if (type == typeid(ByteCode)) {
        // The number is the fallback that a matching name then replaces: 12 becomes "Kappa", 7
        // stays "7".
        out = DecimalText(value);
        for (const auto& entry : kByteCodeNames)
            if (static_cast<int64_t>(entry.value) == value) out = Text(entry.name);
    } else return false;
    return true;
}

// Builds the table if no lookup has done so yet, whereas BuildCount just reads the counter and can
// return 0.
size_t TextValueConverter::Count() { return Table().size(); }

int TextValueConverter::BuildCount() { return buildCount.load(std::memory_order_relaxed); }

// A missing entry is reported through registered and not by the null return alone, so TryParse can
// tell an unknown type, which gives the default and false, from an entry whose function is null,
// which throws.
TextValueConverter::Converter TextValueConverter::Find(std::type_index type, bool& registered) {
    const auto& t = Table();
    auto it = t.find(type);
    registered = it != t.end();
    return registered ? it->second : nullptr;
}

void TextValueConverter::ThrowNullConverter() { throw NullReferenceError("the value parser of this type is null"); }

} // namespace zz::game
