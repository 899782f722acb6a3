/*
 * Converts between UTF-8 and UTF-16 in caller-owned buffers, checking each sequence before it is
 * decoded. The two ConvertUTF functions work one character at a time and advance the caller's
 * source and target pointers past whole characters only, so after a stop the source pointer marks
 * the first character not converted. UTF8ToUTF16 and UTF16ToUTF8 wrap them for a whole string,
 * with output buffers sized for the worst case.
 */
#include "Runtime/Utilities/ConvertUTF.h"

namespace
{
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Trailing-byte count by lead byte; 0xF8 and above can never be legal but
// keep their counts so a caller sees the classic table's lengths.
int TrailingBytes(uint8_t lead)
{
    // Continuation bytes (0x80 to 0xBF) also count as 0 here; LegalLead is what rejects them as a
    // first byte.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

bool LegalLead(uint8_t lead)
{
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 would encode
    // values past U+10FFFF.
    return lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
}

bool LegalSecond(uint8_t lead, uint8_t second)
{
    // Four leads narrow the range of the second byte. 0xE0 and 0xF0 exclude overlong forms, 0xED
    // excludes the surrogates U+D800 to U+DFFF, and 0xF4 excludes values above U+10FFFF.
    switch (lead)
    {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return second >= 0x80 && second <= 0xBF;
    }
}

// The `count` bytes present could still begin a legal sequence; a lead byte
// that can start none, or a bad continuation, makes truncated input illegal
// rather than merely short.
bool LegalPrefix(const uint8_t* source, int count)
{
    if (!LegalLead(source[0]))
        return false;
    if (count > 1 && !LegalSecond(source[0], source[1]))
        return false;
    for (int k = 2; k < count; ++k)
        if (source[k] < 0x80 || source[k] > 0xBF)
            return false;
    return true;
}

uint32_t Decode(const uint8_t* s, int trailing)
{
    // Expects a sequence already found legal, so the default case means three trailing bytes. For
    // E2 82 AC the parts are 0x2000, 0x80 and 0x2C, giving U+20AC.
    switch (trailing)
    {
    case 0:
        return s[0];
    case 1:
        return uint32_t(s[0] & 0x1F) << 6 | uint32_t(s[1] & 0x3F);
    case 2:
        return uint32_t(s[0] & 0x0F) << 12 | uint32_t(s[1] & 0x3F) << 6 | uint32_t(s[2] & 0x3F);
    default:
        return uint32_t(s[0] & 0x07) << 18 | uint32_t(s[1] & 0x3F) << 12 | uint32_t(s[2] & 0x3F) << 6 |
               uint32_t(s[3] & 0x3F);
    }
}
} // namespace

bool IsLegalUTF8Sequence(const uint8_t* source, int length)
{
    // The length comes from the caller and is not compared with what the lead byte implies, so it
    // should be derived from TrailingBytes. Lengths of 5 and 6, which TrailingBytes can lead to,
    // are refused here.
    if (length < 1 || length > 4)
        return false;
    if (!LegalLead(source[0]))
        return false;
    if (length > 1 && !LegalSecond(source[0], source[1]))
        return false;
    for (int k = 2; k < length; ++k)
        if (source[k] < 0x80 || source[k] > 0xBF)
            return false;
    return true;
}

ConversionResult ConvertUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t* targetEnd, ConversionFlags)
{
    ConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        // Most text is ASCII: one byte, one unit, nothing to check.
        if (*source < 0x80)
        {
            if (target == targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = *source++;
            continue;
        }
        const int trailing = TrailingBytes(*source);
        const ptrdiff_t available = sourceEnd - source;
        // Checked before validation so that no byte past sourceEnd is read. With E2 82 left, two
        // trailing bytes are needed and two bytes are available in total, so the source is
        // exhausted; a lone C0 is illegal at once.
        if (trailing >= available)
        {
            result = LegalPrefix(source, int(available)) ? kSourceExhausted : kSourceIllegal;
            break;
        }
        if (!IsLegalUTF8Sequence(source, trailing + 1))
        {
            result = kSourceIllegal;
            break;
        }
        const uint32_t c = Decode(source, trailing);
        const ptrdiff_t units = c > 0xFFFF ? 2 : 1;
        // Room for both halves is checked before either is written, so a surrogate pair is never
        // split across buffers.
        if (targetEnd - target < units)
        {
            result = kTargetExhausted;
            break;
        }
        if (units == 1)
            *target++ = uint16_t(c);
        else
        {
            // For U+1F600, v is 0xF600, which gives the units D83D and DE00.
            const uint32_t v = c - 0x10000;
            *target++ = uint16_t(0xD800 + (v >> 10));
            *target++ = uint16_t(0xDC00 + (v & 0x3FF));
        }
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16ToUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, ConversionFlags flags)
{
    ConversionResult result = kConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    const bool strict = flags == kStrictConversion;
    while (source < sourceEnd)
    {
        // Remembers where the character began, since a pair consumes two units and a stop must
        // step back over both.
        const uint16_t* start = source;
        uint32_t c = *source++;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // The following unit is consumed only if it completes the pair; otherwise it is
            // handled as a character of its own on the next pass. In lenient mode a high surrogate
            // at the end of the input is replaced as well, so a caller feeding chunks must not cut
            // between the halves of a pair.
            if (source < sourceEnd && *source >= 0xDC00 && *source <= 0xDFFF)
                c = ((c - 0xD800) << 10) + (uint32_t(*source++) - 0xDC00) + 0x10000;
            else if (strict)
            {
                source = start;
                // A high surrogate that is the last unit may still be completed by more input; one
                // followed by something else cannot be.
                result = source + 1 < sourceEnd ? kSourceIllegal : kSourceExhausted;
                break;
            }
            else
                c = kReplacementCharacter;
        }
        else if (c >= 0xDC00 && c <= 0xDFFF)
        {
            if (strict)
            {
                source = start;
                result = kSourceIllegal;
                break;
            }
            c = kReplacementCharacter;
        }
        // U+FFFD takes three bytes, so a replaced surrogate needs more room than its single unit
        // suggests.
        const ptrdiff_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes)
        {
            source = start;
            result = kTargetExhausted;
            break;
        }
        // Each case puts the length marker and top bits in the first byte and six bits in each
        // later one: U+20AC becomes E2 82 AC.
        switch (bytes)
        {
        case 1:
            *target++ = uint8_t(c);
            break;
        case 2:
            *target++ = uint8_t(0xC0 | (c >> 6));
            *target++ = uint8_t(0x80 | (c & 0x3F));
            break;
        case 3:
            *target++ = uint8_t(0xE0 | (c >> 12));
            *target++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *target++ = uint8_t(0x80 | (c & 0x3F));
            break;
        default:
            *target++ = uint8_t(0xF0 | (c >> 18));
            *target++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
            *target++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *target++ = uint8_t(0x80 | (c & 0x3F));
            break;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16(const char* text, size_t byteLength, uint16_t* out, size_t* outCount)
{
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    uint16_t* target = out;
    // One unit per byte always suffices: a 4-byte character makes 2 units.
    const ConversionResult result =
        ConvertUTF8ToUTF16(&source, source + byteLength, &target, out + byteLength, kLenientConversion);
    // Illegal input reports a count of 0, though units converted before the bad byte may already
    // be in out. Input that ends inside a so far legal sequence still succeeds, and the count
    // covers the whole characters before it. No terminator is written.
    if (result == kSourceIllegal)
    {
        *outCount = 0;
        return false;
    }
    *outCount = size_t(target - out);
    return true;
}

bool UTF16ToUTF8(const uint16_t* units, size_t unitCount, char* out, size_t* outCount)
{
    const uint16_t* source = units;
    uint8_t* begin = reinterpret_cast<uint8_t*>(out);
    uint8_t* target = begin;
    // The end pointer assumes four bytes per unit, so out must have room for unitCount * 4. A
    // single unit yields at most three bytes and a pair yields four, so the target cannot run out.
    // Lenient mode turns unpaired surrogates into U+FFFD instead of failing.
    const ConversionResult result =
        ConvertUTF16ToUTF8(&source, units + unitCount, &target, begin + unitCount * 4, kLenientConversion);
    if (result == kSourceIllegal)
    {
        *outCount = 0;
        return false;
    }
    *outCount = size_t(target - begin);
    return true;
}
