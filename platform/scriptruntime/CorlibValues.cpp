// Guid, Decimal, DateTimeOffset, Uri and the generic dictionary interface.
//
// Sections: Guid / Decimal / DateTimeOffset / Uri / IDictionary`2 / registration.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/scriptruntime/ScriptCorlibValues.h"
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

namespace script {

namespace {

// Copies the UTF-16 units by length, so embedded zeros survive; a null string gives an empty one.
std::u16string UnitsOf(String* s) { return s ? std::u16string(s->Chars(), static_cast<size_t>(s->Length())) : u""; }

// Returns -1 for anything but a hex digit, which lets Guid::Parse test both halves of a byte with
// a sign check.
int HexDigit(char16_t c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Guid

namespace {

// The unsigned casts matter: a negative int16_t would be promoted to int and print as eight digits
// instead of four. The text takes 36 characters plus the terminator, which fits the 40-byte
// buffer.
std::string GuidText(const Guid& g) {
    char b[40];
    std::snprintf(b, sizeof b, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<uint32_t>(g._a),
                  static_cast<uint16_t>(g._b), static_cast<uint16_t>(g._c), g._d, g._e, g._f, g._g, g._h, g._i, g._j,
                  g._k);
    return b;
}

// Reads the bytes in the order in which they are printed, most significant first within _a, _b and
// _c. Bytes 12 34 56 78 give _a = 0x12345678 on any host, so Parse followed by ToString returns
// the same digits.
Guid GuidFromBytes(const uint8_t (&v)[16]) {
    Guid g;
    g._a = static_cast<int32_t>(uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3]);
    g._b = static_cast<int16_t>(v[4] << 8 | v[5]);
    g._c = static_cast<int16_t>(v[6] << 8 | v[7]);
    g._d = v[8], g._e = v[9], g._f = v[10], g._g = v[11], g._h = v[12], g._i = v[13], g._j = v[14], g._k = v[15];
    return g;
}

}  // namespace

Guid Guid::NewGuid() {
    // One generator per thread, seeded on that thread's first call, so no lock is needed around
    // its state.
    static thread_local std::mt19937_64 source{std::random_device{}()};
    uint8_t v[16];
    for (int i = 0; i < 16; i += 8) {
        uint64_t r = source();
        std::memcpy(v + i, &r, 8);
    }
    // Byte 6 is the high byte of _c, so the third text group starts with '4': 0xAB becomes 0x4B.
    // Byte 8 becomes _d and keeps its low six bits, 0xFF turning into 0xBF, so the fourth group
    // starts with 8, 9, a or b.
    v[6] = static_cast<uint8_t>((v[6] & 0x0F) | 0x40);  // version 4
    v[8] = static_cast<uint8_t>((v[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return GuidFromBytes(v);
}

// Accepts 32 hex digits, or the 36-character dashed form with optional matching braces or
// parentheses, with spaces and tabs around either. Null raises an argument error and anything else
// a format error.
Guid Guid::Parse(String* text) {
    if (!text) RaiseArgumentNull("input");
    std::u16string s = UnitsOf(text);
    size_t begin = 0, end = s.size();
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
    s = s.substr(begin, end - begin);
    // Mismatched brackets are not stripped, so the length stays 38 and the size check below
    // rejects the text.
    if (s.size() == 38 && ((s.front() == '{' && s.back() == '}') || (s.front() == '(' && s.back() == ')')))
        s = s.substr(1, 36);
    bool dashed = s.size() == 36;
    if (!dashed && s.size() != 32) RaiseFormat("Unrecognized Guid format.");
    uint8_t v[16];
    size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes are expected at 8, 13, 18 and 23 of the text, each of which at reaches exactly
        // between two bytes. The length check above guarantees that at + 1 stays inside s, and a
        // dash anywhere else fails in HexDigit.
        if (dashed && (at == 8 || at == 13 || at == 18 || at == 23)) {
            if (s[at] != '-') RaiseFormat("Unrecognized Guid format.");
            ++at;
        }
        int hi = HexDigit(s[at]), lo = HexDigit(s[at + 1]);
        if (hi < 0 || lo < 0) RaiseFormat("Unrecognized Guid format.");
        v[i] = static_cast<uint8_t>(hi << 4 | lo);
        at += 2;
    }
    return GuidFromBytes(v);
}

String* Guid::ToString() const { return StringFromUTF8(GuidText(*this)); }

// ---------------------------------------------------------------------------
// Decimal

namespace {

using U128 = unsigned __int128;
// The magnitude is a 96-bit integer; 128-bit arithmetic leaves room for intermediate results
// before the limit is checked.
constexpr U128 kMaxMagnitude = (U128(1) << 96) - 1;
constexpr int kMaxScale = 28;

// Packs magnitude * 10^-scale: three 32-bit words, with the scale from bit 16 of flags and the
// sign in bit 31. The caller must keep the magnitude within 96 bits and the scale within 0 to 28,
// since higher bits are dropped silently. Zero never gets a sign bit.
Decimal Make(U128 magnitude, int scale, bool negative) {
    Decimal d;
    d.lo = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    d.mid = static_cast<int32_t>(static_cast<uint32_t>(magnitude >> 32));
    d.hi = static_cast<int32_t>(static_cast<uint32_t>(magnitude >> 64));
    d.flags = static_cast<int32_t>((static_cast<uint32_t>(scale) << 16) | (negative && magnitude != 0 ? 0x80000000u : 0u));
    return d;
}

// Trailing zeros of the fraction dropped: the canonical form of the value.
void Normalize(U128& magnitude, int& scale) {
    // 1500 at scale 3 becomes 15 at scale 1. Zeros before the point stay because the loop stops at
    // scale 0, and a zero magnitude always ends at scale 0.
    while (scale > 0 && magnitude % 10 == 0) {
        magnitude /= 10;
        --scale;
    }
}

std::string DecimalText(const Decimal& d) {
    U128 m = d.Magnitude();
    std::string digits;
    // A do-while, so that zero still yields one digit.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    int scale = d.Scale();
    if (scale > 0) {
        // Pads so that one digit stands before the point: magnitude 5 at scale 2 goes from "5" to
        // "005" and then "0.05". Trailing zeros are kept, so 150 at scale 2 prints "1.50".
        if (static_cast<int>(digits.size()) <= scale) digits.insert(0, static_cast<size_t>(scale + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(scale), ".");
    }
    return d.IsNegative() ? "-" + digits : digits;
}

}  // namespace

U128 Decimal::Magnitude() const {
    // Each word goes through uint32_t first; a negative int32_t would otherwise sign-extend and
    // fill the bits above it.
    return U128(static_cast<uint32_t>(hi)) << 64 | U128(static_cast<uint32_t>(mid)) << 32 | static_cast<uint32_t>(lo);
}

Decimal Decimal::FromInt64(int64_t value) {
    // Negating in unsigned arithmetic keeps INT64_MIN defined: it yields 2^63, which int64_t
    // cannot hold.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return Make(magnitude, 0, value < 0);
}

// Goes through decimal text to obtain the short value a reader expects. 0.1 prints as
// 1.00000000000000e-01, giving magnitude 10^14 at scale 15, which Normalize reduces to 1 at scale
// 1.
Decimal Decimal::FromDouble(double value) {
    // The bound is 2^96, one above kMaxMagnitude and exactly representable as a double. NaN and
    // infinities are refused here too, before any digits are parsed.
    if (!std::isfinite(value) || std::fabs(value) >= 79228162514264337593543950336.0)
        RaiseCorlib("System", "OverflowException", "Value was either too large or too small for a Decimal.");
    if (value == 0) return Make(0, 0, false);
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));  // 15 significant digits, rounded
    const char* e = std::strchr(text, 'e');
    int exponent = std::atoi(e + 1);
    U128 magnitude = 0;
    int digits = 0;
    // Only digits are collected, so the decimal separator is skipped whatever character it is.
    for (const char* p = text; p < e; ++p)
        if (*p >= '0' && *p <= '9') {
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
            ++digits;
        }
    int scale = digits - 1 - exponent;  // value = magnitude * 10^-scale
    // A negative scale means missing integer zeros: 1e20 starts at scale -6 and is multiplied by
    // 10 six times. The range check above caps the exponent at 28, so this stays within 128 bits.
    for (; scale < 0; ++scale) magnitude *= 10;
    // Drops digits beyond 28 places: 1.5e-28 starts as 150000000000000 at scale 42 and ends as 2
    // at scale 28. Much smaller values shrink to zero, and Make then drops their sign.
    for (; scale > kMaxScale; --scale) {
        U128 rest = magnitude % 10;
        magnitude /= 10;
        if (rest >= 5) ++magnitude;
    }
    if (magnitude > kMaxMagnitude)
        RaiseCorlib("System", "OverflowException", "Value was either too large or too small for a Decimal.");
    Normalize(magnitude, scale);
    return Make(magnitude, scale, value < 0);
}

// Stores the given scale unchanged, so parts 150 and 2 remain 1.50. The three words are raw bits:
// a lo of -1 counts as 4294967295.
Decimal Decimal::FromParts(int32_t l, int32_t m, int32_t h, bool isNegative, uint8_t scale) {
    if (scale > kMaxScale) RaiseArgumentOutOfRange("scale", "Decimal's scale value must be between 0 and 28, inclusive.");
    U128 magnitude = U128(static_cast<uint32_t>(h)) << 64 | U128(static_cast<uint32_t>(m)) << 32 | static_cast<uint32_t>(l);
    return Make(magnitude, scale, isNegative);
}

double Decimal::ToDouble() const {
    double v = static_cast<double>(Magnitude()) / std::pow(10.0, Scale());
    return IsNegative() ? -v : v;
}

String* Decimal::ToString() const { return StringFromUTF8(DecimalText(*this)); }

// Compares normalized copies, so 1.0 (10 at scale 1) equals 1.00 (100 at scale 2). Zeros are equal
// whatever their scale or sign.
bool Decimal::Equals(const Decimal& other) const {
    U128 a = Magnitude(), b = other.Magnitude();
    int sa = Scale(), sb = other.Scale();
    Normalize(a, sa);
    Normalize(b, sb);
    if (a == 0 && b == 0) return true;
    return a == b && sa == sb && IsNegative() == other.IsNegative();
}

int32_t Decimal::GetHashCode() const {
    U128 m = Magnitude();
    int s = Scale();
    // Must normalize just as Equals does, otherwise 1.0 and 1.00 would be equal with different
    // hashes. Zero returns early for the same reason.
    Normalize(m, s);
    if (m == 0) return 0;
    uint64_t low = static_cast<uint64_t>(m), high = static_cast<uint64_t>(m >> 64);
    // After Normalize the scale is at most 28, so it lands in bits 56 to 60 and stays clear of the
    // sign in bit 63. The return folds the upper half into the 32 bits that are kept.
    uint64_t h = low ^ (high * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(s) << 56) ^ (IsNegative() ? 1ull << 63 : 0);
    return static_cast<int32_t>(h ^ (h >> 32));
}

// ---------------------------------------------------------------------------
// DateTimeOffset

namespace {

constexpr int64_t kMaxOffsetMinutes = 14 * 60;

std::string OffsetText(const DateTimeOffset& o) {
    const DateTime clock = o.get_DateTime();
    // Works on the absolute value, because / and % on a negative number would put a sign on both
    // parts. An offset of -330 prints as "-05:30".
    int minutes = o.m_offsetMinutes < 0 ? -o.m_offsetMinutes : o.m_offsetMinutes;
    char b[48];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d %c%02d:%02d", clock.get_Month(), clock.get_Day(),
                  clock.get_Year(), clock.get_Hour(), clock.get_Minute(), clock.get_Second(),
                  o.m_offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return b;
}

}  // namespace

// Takes a local clock reading and its offset and stores the UTC instant plus the offset in
// minutes: 12:00 at +02:00 is kept as 10:00 UTC and 120. get_DateTime adds the offset back.
DateTimeOffset DateTimeOffset::FromDateTime(DateTime clock, TimeSpan offset) {
    // Only whole minutes are stored, so a remainder would be lost and the local time could not be
    // restored.
    if (offset._ticks % TimeSpan::kTicksPerMinute != 0) RaiseArgument("Offset must be specified in whole minutes.", "offset");
    int64_t minutes = offset._ticks / TimeSpan::kTicksPerMinute;
    if (minutes < -kMaxOffsetMinutes || minutes > kMaxOffsetMinutes)
        RaiseArgumentOutOfRange("offset", "Offset must be within plus or minus 14 hours.");
    if (clock.get_Kind() == DateTimeKind::Utc && minutes != 0)
        RaiseArgument("The UTC Offset for Utc DateTime instances must be 0.", "offset");
    // A valid clock near either end of the calendar can leave the range once shifted, so the UTC
    // ticks are checked before a DateTime is built from them.
    int64_t utc = clock.get_Ticks() - offset._ticks;
    if (utc < 0 || utc > DateTime::kMaxTicks)
        RaiseArgumentOutOfRange("offset", "The UTC time represented when the offset is applied must be between year 0 and 10,000.");
    DateTimeOffset o;
    // Clears any padding between the fields as well, so no leftover stack bytes remain in the
    // value.
    std::memset(&o, 0, sizeof o);
    o.m_dateTime = DateTime::FromTicks(utc, DateTimeKind::Utc);
    // The narrowing is lossless, as the check above limits minutes to 840 either way.
    o.m_offsetMinutes = static_cast<int16_t>(minutes);
    return o;
}

DateTime DateTimeOffset::get_UtcDateTime() const { return DateTime::FromTicks(m_dateTime.get_Ticks(), DateTimeKind::Utc); }

DateTime DateTimeOffset::get_DateTime() const {
    return DateTime::FromTicks(m_dateTime.get_Ticks() + m_offsetMinutes * TimeSpan::kTicksPerMinute);
}

DateTimeOffset DateTimeOffset::ToUniversalTime() const {
    // The stored ticks are already UTC, so only the offset changes and the instant stays the same.
    DateTimeOffset o = *this;
    o.m_offsetMinutes = 0;
    return o;
}

String* DateTimeOffset::ToString() const { return StringFromUTF8(OffsetText(*this)); }

// ---------------------------------------------------------------------------
// IDictionary`2

namespace {
struct GenericDictionaryTag {};
}  // namespace

// Returns the one class for this key and value pair, building it on first request. Null comes back
// if either argument is null or the definition has not been registered.
Class* ClassGetGenericDictionaryInterface(Class* key, Class* value) {
    RuntimeState& st = State();
    // Held across both search and creation, so two threads asking for the same pair cannot each
    // build a class. The mutex is recursive, so taking it again on this thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    Class* definition = ClassFromName(st.corlib, "System.Collections.Generic", "IDictionary`2");
    if (!definition || !key || !value) return nullptr;
    Class* arguments[] = {key, value};
    // Arguments are compared by class pointer and in order, so key and value swapped make a
    // different instance.
    for (Class* made : definition->instances)
        if (std::equal(made->genericArguments.begin(), made->genericArguments.end(), arguments, arguments + 2))
            return made;
    Class* k = NewClass(st.corlib, definition->nameSpace.c_str(), definition->name.c_str());
    k->genericDefinition = definition;
    k->flags = definition->flags;
    k->rtFlags |= kRtInflated | kRtInterface;
    // An interface has no fields of its own, so its size is just the object header.
    k->instanceSize = kObjectHeaderSize;
    k->genericArguments.assign(arguments, arguments + 2);
    k->type.kind = k->byRefType.kind = kTypeGenericInst;
    // Listed before its methods exist; callers of this function cannot see it half-built because
    // the lock is held until return.
    definition->instances.push_back(k);
    ClassBuilder(k)
        .Implements(ClassFromName(st.corlib, "System.Collections", "IEnumerable"))
        .AbstractMethod<Object*()>("get_Keys")
        .AbstractMethod<Object*()>("get_Values")
        .AbstractMethod<int32_t()>("get_Count");
    ComputeLayout(k);
    // Runs after the builder has added the methods, since it marks only those already in the list.
    for (Method* m : k->methods) m->inflated = true;
    return k;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterCorlibValues(ImageBuilder& b) {
    constexpr uint32_t kCtorFlags = kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName;
    // Registers the open definition that ClassGetGenericDictionaryInterface looks up by this name;
    // until then that function returns null.
    b.Interface<GenericDictionaryTag>("System.Collections.Generic", "IDictionary`2").Generic();

    // Registered by address below, so it needs static storage to outlive this call.
    static Guid s_Empty{};
    Class* guid = b.ValueType<Guid>("System", "Guid")
                      .Serializable()
                      .Field("_a", &Guid::_a, kFieldPrivate)
                      .Field("_b", &Guid::_b, kFieldPrivate)
                      .Field("_c", &Guid::_c, kFieldPrivate)
                      .Field("_d", &Guid::_d, kFieldPrivate)
                      .Field("_e", &Guid::_e, kFieldPrivate)
                      .Field("_f", &Guid::_f, kFieldPrivate)
                      .Field("_g", &Guid::_g, kFieldPrivate)
                      .Field("_h", &Guid::_h, kFieldPrivate)
                      .Field("_i", &Guid::_i, kFieldPrivate)
                      .Field("_j", &Guid::_j, kFieldPrivate)
                      .Field("_k", &Guid::_k, kFieldPrivate)
                      .Static("Empty", &s_Empty, kFieldPublic | kFieldStatic | kFieldInitOnly)
                      .Method(".ctor", &Guid::CtorString, kCtorFlags)
                      .Method("NewGuid", &Guid::NewGuid)
                      .Method("Parse", &Guid::Parse)
                      .Method("ToString", &Guid::ToString)
                      .Get();
    // Receives a pointer to the bare Guid value, not to a String or an object, and shares GuidText
    // with ToString so both give the same text.
    guid->valueText = [](const void* p) { return GuidText(*static_cast<const Guid*>(p)); };

    Class* decimal = b.ValueType<Decimal>("System", "Decimal")
                         .Serializable()
                         .Field("flags", &Decimal::flags, kFieldPrivate)
                         .Field("hi", &Decimal::hi, kFieldPrivate)
                         .Field("lo", &Decimal::lo, kFieldPrivate)
                         .Field("mid", &Decimal::mid, kFieldPrivate)
                         .Method(".ctor", &Decimal::CtorInt32, kCtorFlags)
                         .Method(".ctor", &Decimal::CtorInt64, kCtorFlags)
                         .Method(".ctor", &Decimal::CtorDouble, kCtorFlags)
                         .Method(".ctor", &Decimal::CtorParts, kCtorFlags)
                         .Method("ToDouble", +[](Decimal d) { return d.ToDouble(); })
                         .Method("ToString", &Decimal::ToString)
                         .Get();
    decimal->valueText = [](const void* p) { return DecimalText(*static_cast<const Decimal*>(p)); };

    Class* offset = b.ValueType<DateTimeOffset>("System", "DateTimeOffset")
                        .Serializable()
                        .Field("m_dateTime", &DateTimeOffset::m_dateTime, kFieldPrivate)
                        .Field("m_offsetMinutes", &DateTimeOffset::m_offsetMinutes, kFieldPrivate)
                        .Method(".ctor", &DateTimeOffset::CtorDateTimeOffset, kCtorFlags)
                        .Method(".ctor", &DateTimeOffset::CtorTicks, kCtorFlags)
                        .Property("UtcDateTime", &DateTimeOffset::get_UtcDateTime)
                        .Property("DateTime", &DateTimeOffset::get_DateTime)
                        .Property("Offset", &DateTimeOffset::get_Offset)
                        .Property("UtcTicks", &DateTimeOffset::get_UtcTicks)
                        .Property("Ticks", &DateTimeOffset::get_Ticks)
                        .Method("ToUniversalTime", &DateTimeOffset::ToUniversalTime)
                        .Method("ToString", &DateTimeOffset::ToString)
                        .Get();
    // Prints the local clock reading followed by the offset, as ToString does, not the stored UTC
    // ticks.
    offset->valueText = [](const void* p) { return OffsetText(*static_cast<const DateTimeOffset*>(p)); };

}

}  // namespace script
