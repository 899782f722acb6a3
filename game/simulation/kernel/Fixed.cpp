#include "game/simulation/kernel/Fixed.h"

#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game {
namespace {

bool IsWhite(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The runtime's 32-bit integer parse: optional white space around, an
// optional leading sign, decimal digits only. A malformed text raises the
// format error; a well-formed number out of range the overflow error.
int32_t ParseInt32(TextView s) {
    size_t i = 0, end = s.size();
    while (i < end && IsWhite(s[i])) ++i;
    while (end > i && IsWhite(s[end - 1])) --end;
    bool negative = false;
    if (i < end && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == end) throw FormatError("input string was not in a correct format");
    uint64_t magnitude = 0;
    bool overflow = false;
    for (size_t k = i; k < end; ++k) {
        char16_t c = s[k];
        if (c < u'0' || c > u'9') throw FormatError("input string was not in a correct format");
        if (!overflow) {
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - u'0');
            if (magnitude > 2147483648ull) overflow = true;
        }
    }
    if (overflow || (!negative && magnitude > 2147483647ull))
        throw OverflowError("value was either too large or too small for a 32-bit integer");
    return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

} // namespace

Text Fixed::ToString(Fixed a) {
    Text out;
    // |raw| taken unsigned, so MinValue keeps its magnitude.
    uint32_t u = a.raw < 0 ? 0u - static_cast<uint32_t>(a.raw) : static_cast<uint32_t>(a.raw);
    if (a.raw < 0) out.push_back(u'-');
    uint32_t whole = u / 100;
    uint32_t fraction = u - whole * 100;
    AppendDecimal(out, whole);
    out.push_back(u'.');
    out.push_back(static_cast<char16_t>(u'0' + fraction / 10));
    out.push_back(static_cast<char16_t>(u'0' + fraction % 10));
    return out;
}

Fixed Fixed::Parse(NullableText text) {
    if (text == nullptr) throw NullReferenceError("Fixed.Parse of a null text");
    return Parse(TextView(*text));
}

// Pieces split at '.', empty ones kept. One piece: an integer. Two: whole and
// hundredths ("1.5" is 1.05), the sign taken from the first non-white
// character of the whole part. Three or more: zero.
Fixed Fixed::Parse(TextView text) {
    size_t first = text.find(Separators[0]);
    if (first == TextView::npos) return FromInt(ParseInt32(text));
    size_t second = text.find(Separators[0], first + 1);
    if (second != TextView::npos) return Zero;
    TextView wholePiece = text.substr(0, first);
    TextView fractionPiece = text.substr(first + 1);
    if (wholePiece.empty()) throw IndexOutOfRangeError("Fixed.Parse: empty whole part");
    size_t lead = 0;
    while (lead < wholePiece.size() && IsWhite(wholePiece[lead])) ++lead;
    bool leadingMinus = lead < wholePiece.size() && wholePiece[lead] == u'-';
    int32_t w = ParseInt32(wholePiece);
    int32_t W = fixed_detail::MulWrap(w, 100);
    int32_t h = ParseInt32(fractionPiece);
    if (W > 0 || (W == 0 && !leadingMinus)) return FromRaw(fixed_detail::AddWrap(W, h));
    return FromRaw(fixed_detail::SubWrap(W, h));
}

void Fixed::WriteShared(GameBinaryWriter& writer) { SimRandomSource::Write(writer); }
void Fixed::ReadShared(GameBinaryReader& reader) { SimRandomSource::Read(reader); }

} // namespace zz::game
