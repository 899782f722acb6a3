// Composite formatting and numeric format strings under the invariant
// culture. Floating values are first cut to their type's digits (7 for
// Single, 15 for Double, as the core library's formatter does), then laid out.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"
#include "platform/scriptruntime/ScriptServices.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace script {

namespace {

// Turns boxed values into text, alone or inside a composite format string. FormatObject unboxes a
// number into a Number, a string of decimal digits with an exponent, and FormatNumber lays that
// out by a standard letter or through Custom. Rounding and layout work on the digit string, so the
// layout helpers take their own copy of the Number and share RoundDigits and DigitAt. Other values
// go through a ToString that takes a format, or through ObjectToString. StringFormat parses the
// braces, calls FormatObject for each item and pads the result.
constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* kBadSpecifier = "Format specifier was invalid.";

template <class T>
T Load(const void* p) {
    T v;
    // Copying the bytes avoids any demand on the alignment or declared type of the memory behind
    // p.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A number as decimal digits: value = 0.d1 d2 d3 ... x 10^exponent. Zero has no digits.
struct Number {
    bool negative = false;
    // After Trim there are no zeros at either end, so an empty string is the one form of zero.
    std::string digits;
    // 1234.5 is "12345" with exponent 4, and 0.05 is "5" with exponent -1. A positive exponent is
    // thus the count of digits before the point.
    int exponent = 0;
    bool integer = false;
    int byteSize = 0;   // integers: the width, for hexadecimal
    uint64_t bits = 0;  // integers: the two's-complement value
    int defaultPrecision = 0;  // G without precision: 7, 15, or 0 (all digits)
};

// Dropping a trailing zero leaves the value alone, but each leading zero dropped lowers the
// exponent by one: "00120" with exponent 5 becomes "12" with exponent 3, still 120.
void Trim(Number& n) {
    while (!n.digits.empty() && n.digits.back() == '0') n.digits.pop_back();
    size_t lead = 0;
    while (lead < n.digits.size() && n.digits[lead] == '0') ++lead;
    n.digits.erase(0, lead);
    n.exponent -= static_cast<int>(lead);
    if (n.digits.empty()) n.exponent = 0;
}

Number FromInteger(int64_t value, bool isUnsigned, int byteSize) {
    Number n;
    n.integer = true;
    n.byteSize = byteSize;
    // Signed values arrive sign-extended to 64 bits; Hex cuts them back to byteSize.
    n.bits = static_cast<uint64_t>(value);
    uint64_t magnitude;
    if (!isUnsigned && value < 0) {
        n.negative = true;
        // Negated as unsigned, because the smallest int64_t has no positive counterpart; this
        // yields 2^63 for it.
        magnitude = 0 - static_cast<uint64_t>(value);
    } else {
        magnitude = static_cast<uint64_t>(value);
    }
    n.digits = magnitude ? std::to_string(magnitude) : "";
    // Taken before Trim, while the length still counts every integer digit: 1200 gives exponent 4
    // and then digits "12".
    n.exponent = static_cast<int>(n.digits.size());
    Trim(n);
    n.exponent = n.digits.empty() ? 0 : n.exponent;
    return n;
}

Number FromFloating(double value, int significant) {
    Number n;
    n.defaultPrecision = significant;
    n.negative = std::signbit(value);
    double magnitude = std::fabs(value);
    if (magnitude == 0 || !std::isfinite(magnitude)) {  // NaN and infinities are spelled by the caller
        // Clears the sign of negative zero, so it prints like plain zero.
        n.negative = false;
        return n;
    }
    char buffer[64];
    // One digit stands before the point, hence significant - 1 decimals.
    std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, magnitude);
    // "d.ddde+XX"
    const char* e = std::strchr(buffer, 'e');
    for (const char* c = buffer; c < e; ++c)
        if (*c != '.') n.digits += *c;
    // The printed exponent puts the point after the first digit, Number puts it before, hence the
    // extra one: 1234.5 prints as 1.2345...e+03 and gets exponent 4.
    n.exponent = std::atoi(e + 1) + 1;
    Trim(n);
    return n;
}

// Rounds half away from zero so that at most `keep` digits remain.
void RoundDigits(Number& n, int keep) {
    // The first digit lies more than one place below the last one kept, so the value rounds to
    // zero: 0.004 to one decimal gives keep = -2 + 1 = -1. With keep 0 the first digit still
    // decides, and 0.6 becomes 1.
    if (keep < 0) {
        n.digits.clear();
        n.exponent = 0;
        return;
    }
    if (keep >= static_cast<int>(n.digits.size())) return;
    bool up = n.digits[static_cast<size_t>(keep)] >= '5';
    n.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && n.digits[static_cast<size_t>(i)] == '9') n.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++n.digits[static_cast<size_t>(i)];
        } else {
            // The carry ran through every kept digit. 9.99 to one decimal keeps "99", turns it
            // into "00", and gains a leading 1 and a higher exponent, which reads as 10.
            n.digits.insert(n.digits.begin(), '1');
            ++n.exponent;
        }
    }
    // A carry or the cut can leave zeros at the end, and a result without digits needs its
    // exponent reset.
    Trim(n);
}
// The exponent counts the digits before the point, so 12.345 to two decimals keeps 2 + 2 = 4
// digits.
void RoundDecimals(Number& n, int decimals) { RoundDigits(n, n.exponent + decimals); }

// "1234567" as "1,234,567".
std::string Grouped(const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // Commas depend on the digits still to come, so the first group may be shorter than three.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// Positions outside the stored digits read as '0'. That restores the zeros Trim removed and
// supplies those between the point and the first digit of a small number.
char DigitAt(const Number& n, int index) {
    return index >= 0 && index < static_cast<int>(n.digits.size()) ? n.digits[static_cast<size_t>(index)] : '0';
}

std::string IntegerPart(const Number& n, bool group) {
    std::string s(1, '0');
    if (n.exponent > 0) {
        s.clear();
        for (int i = 0; i < n.exponent; ++i) s += DigitAt(n, i);
    }
    return group ? Grouped(s) : s;
}

// Lays out the magnitude only; callers add the sign. For 0.05 with two decimals the indexes are -1
// and 0, which gives "0.05".
std::string Fixed(Number n, int decimals, bool group) {
    RoundDecimals(n, decimals);
    std::string s = IntegerPart(n, group);
    if (decimals > 0) {
        s += '.';
        for (int i = 0; i < decimals; ++i) s += DigitAt(n, n.exponent + i);
    }
    return s;
}

std::string ExponentText(int exponent, int minDigits, char letter) {
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
    return std::string(1, letter) + (exponent < 0 ? "-" : "+") + digits;
}

std::string Scientific(Number n, int decimals, char letter) {
    // One digit goes before the point, so decimals + 1 are kept.
    RoundDigits(n, decimals + 1);
    std::string s(1, DigitAt(n, 0));
    if (decimals > 0) {
        s += '.';
        for (int i = 1; i <= decimals; ++i) s += DigitAt(n, i);
    }
    // Zero has exponent 0 in Number, and subtracting one would print it as -001.
    return s + ExponentText(n.digits.empty() ? 0 : n.exponent - 1, 3, letter);
}

std::string General(Number n, int precision, char letter) {
    // Without a precision: the type's digits, all of them for integers.
    if (precision <= 0) precision = n.defaultPrecision > 0 ? n.defaultPrecision : std::max(1, n.exponent);
    // Rounds before choosing the layout, because a carry can raise the exponent: 999.9 at
    // precision 3 becomes 1000 and prints as 1E+03.
    RoundDigits(n, precision);
    if (n.digits.empty()) return "0";
    int exponent = n.exponent - 1;
    // Here the exponent is that of d.ddd form. 0.00001 has -5 and stays in plain form, while
    // 0.000001 has -6 and prints as 1E-06.
    if (exponent >= precision || exponent < -5) {
        std::string s(1, n.digits[0]);
        if (n.digits.size() > 1) s.append(1, '.').append(n.digits, 1, std::string::npos);
        return s.append(ExponentText(exponent, 2, letter));
    }
    std::string s = IntegerPart(n, false);
    if (static_cast<int>(n.digits.size()) > n.exponent) {
        s += '.';
        for (int i = n.exponent; i < static_cast<int>(n.digits.size()); ++i) s += DigitAt(n, i);
    }
    return s;
}

// Looks at the finished text, so -0.001 with two decimals prints as 0.00 without a minus. Only the
// sign of the Number is read, so callers may pass it unrounded.
std::string WithSign(const Number& rounded, const std::string& text) {
    bool zero = text.find_first_of("123456789") == std::string::npos;
    return rounded.negative && !zero ? "-" + text : text;
}

std::string Hex(const Number& n, int digits, bool upper) {
    uint64_t v = n.bits;
    // Keeps just the type's own bits, so -1 in one byte gives FF rather than sixteen F's.
    // Eight-byte values skip this, since a shift by 64 is undefined.
    if (n.byteSize < 8) v &= (uint64_t{1} << (n.byteSize * 8)) - 1;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, upper ? "%llX" : "%llx", static_cast<unsigned long long>(v));
    std::string s = buffer;
    while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
    return s;
}

// Custom formats: '0' and '#' digit places, one '.', ',' between integer
// places for groups, '%' (times 100), quoted or backslashed literals; other
// characters are literals. Literals stand before or after the digits.
std::string Custom(Number n, const std::string& format) {
    // Text before the first digit place goes to prefix and all later text to suffix, even when it
    // stood between two places.
    std::string prefix, suffix;
    int intZeros = 0, fracZeros = 0, fracPlaces = 0;
    bool group = false, seenPoint = false, seenPlace = false, percent = false;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        std::string literal;
        if (c == '0' || c == '#') {
            seenPlace = true;
            if (!suffix.empty()) {  // a literal between places: keep it after the digits
            }
            if (seenPoint) {
                ++fracPlaces;
                // Records the position of the last '0', so a '#' before it is forced to print too:
                // "0.0#0" always shows three decimals.
                if (c == '0') fracZeros = fracPlaces;
            } else if (c == '0' || intZeros > 0) {
                // Once a '0' has appeared, each later integer place counts as well, so "0###" pads
                // to four digits.
                ++intZeros;
            }
            continue;
        }
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        // One comma anywhere after the first place and before the point turns on grouping for the
        // whole number. Elsewhere it is a literal.
        if (c == ',' && !seenPoint && seenPlace) {
            group = true;
            continue;
        }
        if (c == '%') {
            percent = true;
            literal = "%";
        } else if (c == '\'' || c == '"') {
            size_t end = format.find(c, i + 1);
            // An unclosed quote takes the rest of the format as its literal.
            if (end == std::string::npos) end = format.size();
            literal = format.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '\\' && i + 1 < format.size()) {
            literal = format.substr(++i, 1);
        } else {
            literal = std::string(1, c);
        }
        (seenPlace ? suffix : prefix) += literal;
    }
    // Multiplies by 100 by moving the point, and does so before rounding: 0.125 under "0.0%"
    // becomes 12.5%. Zero keeps exponent 0.
    if (percent && !n.digits.empty()) n.exponent += 2;
    RoundDecimals(n, fracPlaces);
    std::string integer;
    // Stays empty for values below one, so "#.##" shows 0.5 as ".5" unless a '0' place pads it.
    for (int i = 0; i < n.exponent; ++i) integer += DigitAt(n, i);
    if (static_cast<int>(integer.size()) < intZeros)
        integer = std::string(static_cast<size_t>(intZeros) - integer.size(), '0') + integer;
    // Follows the padding so that the added zeros are grouped too: 42 under "0,000" gives "0,042".
    if (group) integer = Grouped(integer);
    std::string fraction;
    // Fills every decimal place, after which trailing zeros are dropped down to fracZeros: 1.5
    // under "0.0##" goes from "500" to "5".
    for (int i = 0; i < fracPlaces; ++i) fraction += DigitAt(n, n.exponent + i);
    while (static_cast<int>(fraction.size()) > fracZeros && fraction.back() == '0') fraction.pop_back();
    std::string body = integer;
    if (!fraction.empty()) body.append(1, '.').append(fraction);
    bool zero = body.find_first_of("123456789") == std::string::npos;
    std::string out;
    // The minus goes ahead of the prefix, and a value that rounded to zero gets none.
    if (n.negative && !zero) out.push_back('-');
    return out.append(prefix).append(body).append(suffix);
}

std::string FormatNumber(Number n, const std::string& format, bool isFloat, double floatValue, bool isSingle) {
    // These come first because their Number has no digits and would print as zero.
    if (isFloat) {
        if (std::isnan(floatValue)) return "NaN";
        if (std::isinf(floatValue)) return floatValue > 0 ? "Infinity" : "-Infinity";
    }
    // A standard format is one letter and up to two digits.
    bool standard = !format.empty() && std::isalpha(static_cast<unsigned char>(format[0])) &&
                    format.size() <= 3 &&
                    format.find_first_not_of("0123456789", 1) == std::string::npos;
    // "N2" is a standard format, while "N2x" and the four-character "N100" are handled as custom
    // pictures.
    if (!standard) return format.empty() ? General(n, 0, 'E') : Custom(n, format);
    // -1 marks a missing precision. Several cases replace it with a default; in D and X it simply
    // means no padding.
    int precision = format.size() > 1 ? std::atoi(format.c_str() + 1) : -1;
    char letter = format[0];
    switch (letter) {
        case 'C': case 'c': {
            // This rounded copy only decides on the parentheses that mark a negative amount: -1.5
            // gets them, but -0.001 rounds to no digits and does not.
            Number r = n;
            RoundDecimals(r, precision < 0 ? 2 : precision);
            std::string text = "\u00A4" + Fixed(n, precision < 0 ? 2 : precision, true);
            return r.negative && !r.digits.empty() ? "(" + text + ")" : text;
        }
        case 'D': case 'd': {
            if (!n.integer) RaiseFormat(kBadSpecifier);
            // The padding counts digits without the sign, so -5 under D3 is -005.
            std::string s = IntegerPart(n, false);
            while (static_cast<int>(s.size()) < precision) s.insert(s.begin(), '0');
            return n.negative ? "-" + s : s;
        }
        case 'E': case 'e':
            return WithSign(n, Scientific(n, precision < 0 ? 6 : precision, letter));
        case 'F': case 'f':
            return WithSign(n, Fixed(n, precision < 0 ? 2 : precision, false));
        case 'N': case 'n':
            return WithSign(n, Fixed(n, precision < 0 ? 2 : precision, true));
        case 'G': case 'g':
            if (precision <= 0 && isFloat)  // the value's own text form
                return isSingle ? FormatSingle(static_cast<float>(floatValue)) : FormatDouble(floatValue);
            return WithSign(n, General(n, precision, letter == 'g' ? 'e' : 'E'));
        case 'P': case 'p': {
            Number scaled = n;
            // Adding two to the exponent multiplies by 100, so 0.256 prints as "25.60 %".
            if (!scaled.digits.empty()) scaled.exponent += 2;
            return WithSign(scaled, Fixed(scaled, precision < 0 ? 2 : precision, true)) + " %";
        }
        case 'R': case 'r': {
            if (!n.integer && isFloat) {
                // Tries the short form and reads it back. If that loses the value, 9 digits for
                // Single or 17 for Double are enough to restore it exactly, so 0.1 stays "0.1"
                // rather than showing its 17-digit expansion.
                int shortDigits = isSingle ? 7 : 15;
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%.*e", shortDigits - 1, floatValue);
                bool roundTrips = isSingle ? std::strtof(buffer, nullptr) == static_cast<float>(floatValue)
                                           : std::strtod(buffer, nullptr) == floatValue;
                int digits = roundTrips ? shortDigits : (isSingle ? 9 : 17);
                return WithSign(n, General(FromFloating(floatValue, digits), digits, 'E'));
            }
            return WithSign(n, General(n, 0, 'E'));
        }
        case 'X': case 'x':
            if (!n.integer) RaiseFormat(kBadSpecifier);
            return Hex(n, precision, letter == 'X');
        default:
            RaiseFormat(kBadSpecifier);
    }
}

std::string Utf8Of(String* s) {
    if (!s) return {};
    char* text = StringToCString(s);
    std::string out = text ? text : "";
    // StringToCString hands over an allocated copy, which is freed here once its text is in out.
    std::free(text);
    return out;
}

// Looks for an instance ToString with a single string parameter, most derived class first, and
// stops before object itself.
Method* FormattingToString(Class* k) {
    for (Class* c = k; c && c != Corlib().object; c = c->parent)
        for (Method* m : c->methods)
            if (m->name == "ToString" && m->params.size() == 1 && m->params[0]->klass == Corlib().string &&
                !(m->flags & kMethodStatic))
                return m;
    return nullptr;
}

}  // namespace

// Gives an empty string for a null value or a null ToString result, so StringFormat can use the
// result unchecked. Strings come back as they are, whatever the format.
String* FormatObject(Object* value, String* format) {
    if (!value) return StringNew("");
    Class* k = value->GetClass();
    if (k == Corlib().string) return static_cast<String*>(value);
    std::string picture = Utf8Of(format);
    if (k->rtFlags & (kRtValueType | kRtEnum)) {
        const void* p = Unbox(value);
        // An enum is read through its underlying type, whose kind selects the width and signedness
        // below.
        Class* base = (k->rtFlags & kRtEnum) ? k->enumBase : k;
        int kind = base ? base->type.kind : 0;
        bool isEnum = (k->rtFlags & kRtEnum) != 0;
        // Only D and X show an enum's number; other formats, and none at all, give its text from
        // EnumText.
        if (isEnum) {
            char letter = picture.empty() ? 'G' : picture[0];
            if (letter != 'D' && letter != 'd' && letter != 'X' && letter != 'x')
                return StringFromUTF8(EnumText(k, EnumValueOf(k, p)));
        }
        Number n;
        switch (kind) {
            case kTypeI1: n = FromInteger(Load<int8_t>(p), false, 1); break;
            case kTypeU1: n = FromInteger(Load<uint8_t>(p), true, 1); break;
            case kTypeI2: n = FromInteger(Load<int16_t>(p), false, 2); break;
            case kTypeU2: n = FromInteger(Load<uint16_t>(p), true, 2); break;
            case kTypeI4: n = FromInteger(Load<int32_t>(p), false, 4); break;
            case kTypeU4: n = FromInteger(Load<uint32_t>(p), true, 4); break;
            // Native-size integers are read as eight bytes, like the 64-bit types.
            case kTypeI8: case kTypeI: n = FromInteger(Load<int64_t>(p), false, 8); break;
            // The cast keeps the bit pattern, and the unsigned flag makes FromInteger read it back
            // as a positive magnitude.
            case kTypeU8: case kTypeU: n = FromInteger(static_cast<int64_t>(Load<uint64_t>(p)), true, 8); break;
            case kTypeR4: {
                float f = Load<float>(p);
                // Seven digits hide the noise of widening to double: 0.1f widens to about
                // 0.10000000149 and is cut back to 0.1.
                return StringFromUTF8(FormatNumber(FromFloating(f, 7), picture, true, f, true));
            }
            case kTypeR8: {
                double d = Load<double>(p);
                return StringFromUTF8(FormatNumber(FromFloating(d, 15), picture, true, d, false));
            }
            // Kind 0 sends other value types on to the ToString paths below.
            default: n.integer = false; kind = 0; break;
        }
        if (kind != 0) return StringFromUTF8(FormatNumber(n, picture, false, 0, false));
    }
    // Tests the pointer, not the text, so an empty format still reaches the formatting ToString.
    if (format) {
        if (Method* m = FormattingToString(k)) {
            void* args[] = {format};
            // A value type's method receives the address of the data inside the box as its
            // instance, a reference type's the object itself.
            Object* r = detail::InvokeRaising(m, (k->rtFlags & kRtValueType) ? Unbox(value) : value, args);
            return r ? static_cast<String*>(r) : StringNew("");
        }
    }
    String* text = ObjectToString(value);
    return text ? text : StringNew("");
}

String* StringFormat(String* format, Array* args) {
    if (!format) RaiseArgumentNull("format");
    if (!args) RaiseArgumentNull("args");
    const char16_t* f = format->Chars();
    const int32_t length = format->Length();
    const int32_t count = args->Length();
    std::u16string out;
    int32_t i = 0;
    // Needs at least one digit and stops at a million, long before the int32_t could overflow. No
    // sign is accepted, so an index cannot be negative.
    auto digits = [&](int32_t& at, int32_t& value) {
        if (at >= length || f[at] < u'0' || f[at] > u'9') RaiseFormat(kBadFormat);
        value = 0;
        while (at < length && f[at] >= u'0' && f[at] <= u'9') {
            value = value * 10 + (f[at++] - u'0');
            if (value >= 1000000) RaiseFormat(kBadFormat);
        }
    };
    auto spaces = [&](int32_t& at) {
        while (at < length && f[at] == u' ') ++at;
    };
    while (i < length) {
        char16_t c = f[i];
        // A doubled brace gives one literal brace; a single closing brace outside an item is an
        // error.
        if (c == u'}') {
            if (i + 1 < length && f[i + 1] == u'}') {
                out += u'}';
                i += 2;
                continue;
            }
            RaiseFormat(kBadFormat);
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < length && f[i + 1] == u'{') {
            out += u'{';
            i += 2;
            continue;
        }
        ++i;
        int32_t index = 0;
        digits(i, index);
        spaces(i);
        int32_t width = 0;
        // A negative width aligns left: for "abc", {0,6} puts three spaces before the text and
        // {0,-6} three after it.
        bool left = false;
        if (i < length && f[i] == u',') {
            ++i;
            spaces(i);
            if (i < length && f[i] == u'-') {
                left = true;
                ++i;
            }
            digits(i, width);
            spaces(i);
        }
        String* itemFormat = nullptr;
        // The item's format runs to the first closing brace, with no escapes inside it. "{0:}"
        // passes an empty string, while "{0}" passes null.
        if (i < length && f[i] == u':') {
            int32_t start = ++i;
            while (i < length && f[i] != u'}') {
                if (f[i] == u'{') RaiseFormat(kBadFormat);
                ++i;
            }
            itemFormat = StringNewUTF16(f + start, i - start);
        }
        // Catches both an item cut off by the end of the text and stray characters after the index
        // or width.
        if (i >= length || f[i] != u'}') RaiseFormat(kBadFormat);
        ++i;
        if (index >= count) RaiseFormat(kBadIndex);
        Object* value = ArrayGetReference(args, index);
        String* text = FormatObject(value, itemFormat);
        std::u16string item(text->Chars(), static_cast<size_t>(text->Length()));
        // The width is a minimum; longer text is not cut.
        if (static_cast<int32_t>(item.size()) < width) {
            std::u16string pad(static_cast<size_t>(width) - item.size(), u' ');
            item = left ? item + pad : pad + item;
        }
        out += item;
    }
    return StringNewUTF16(out.data(), static_cast<int32_t>(out.size()));
}

}  // namespace script
