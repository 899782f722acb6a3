#pragma once

// Conversion between UTF-8 and UTF-16 text with cursors: each call converts
// whole characters, advances both cursors past what it converted and leaves
// them where it stopped, so a caller can resume or report the position.
//
// Well-formed output only: a character above U+FFFF becomes a surrogate pair
// (never U+FFFD, so emoji survive), and lenient UTF-16 to UTF-8 writes a lone
// surrogate as U+FFFD, since a surrogate's own three bytes are no UTF-8.

#include <cstddef>
#include <cstdint>

enum ConversionResult : int
{
    kConversionOK = 0,
    kSourceExhausted = 1, // the input ends inside a multi-byte sequence
    kTargetExhausted = 2, // the next character does not fit before the target end
    kSourceIllegal = 3,
};

enum ConversionFlags : int
{
    kStrictConversion = 0,
    kLenientConversion = 1,
};

// UTF-8 is already checked for legality here (encoded surrogates, overlong
// forms and values above U+10FFFF stop with kSourceIllegal), so both modes
// give the same result in this direction.
ConversionResult ConvertUTF8ToUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t* targetEnd, ConversionFlags flags);
// Strict mode stops with kSourceIllegal at an unpaired low surrogate or a high
// one followed by a non-surrogate, and with kSourceExhausted at a high one
// that ends the input (its pair may be in the next buffer); lenient mode
// writes U+FFFD for each of them.
ConversionResult ConvertUTF16ToUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, ConversionFlags flags);

// The published legality rules for one sequence of 1 to 4 bytes; any other
// length is illegal.
bool IsLegalUTF8Sequence(const uint8_t* source, int length);

// Lenient conversion into `out`, which holds at least one unit per input
// byte. An illegal sequence gives false and a count of 0; input that ends
// inside a sequence gives true and the units of the whole characters before.
bool UTF8ToUTF16(const char* text, size_t byteLength, uint16_t* out, size_t* outCount);
// Lenient conversion into `out`, which holds at least 4 bytes per input unit;
// no terminator is written.
bool UTF16ToUTF8(const uint16_t* units, size_t unitCount, char* out, size_t* outCount);
