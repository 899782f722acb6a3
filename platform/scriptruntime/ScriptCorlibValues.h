// Value types and classes of the core library that the engine API's JSON
// writer and its reflection strategy know: Guid, Decimal, DateTimeOffset and
// Uri, and the generic dictionary interface IDictionary`2.
#pragma once

#include <cstdint>

#include "platform/scriptruntime/ScriptCorlib.h"

namespace script {

// System.Guid, laid out as the class library lays it out (a, b, c, then
// eight bytes). Text forms: "D" (36 characters, lower-case hex digits).
struct Guid {
    int32_t _a;
    int16_t _b;
    int16_t _c;
    uint8_t _d, _e, _f, _g, _h, _i, _j, _k;

    static Guid NewGuid();  // random, version 4
    // "D", "N", "B" or "P" forms; FormatException "Unrecognized Guid format." else.
    static Guid Parse(String* text);
    void CtorString(String* text) { *this = Parse(text); }
    String* ToString() const;  // "D"
    bool operator==(const Guid&) const = default;
};

// System.Decimal: a 96-bit magnitude (hi, mid, lo) scaled by 10^-scale, the
// scale in bits 16-23 of flags and the sign in bit 31.
struct Decimal {
    int32_t flags;
    int32_t hi;
    int32_t lo;
    int32_t mid;

    static Decimal FromInt64(int64_t value);
    // Rounded to 15 significant digits, trailing zeros dropped, as the class
    // library converts; OverflowException for NaN, infinities and |value| >= 2^96.
    static Decimal FromDouble(double value);
    // ArgumentOutOfRangeException "scale" above 28.
    static Decimal FromParts(int32_t lo, int32_t mid, int32_t hi, bool isNegative, uint8_t scale);
    void CtorInt32(int32_t value) { *this = FromInt64(value); }
    void CtorInt64(int64_t value) { *this = FromInt64(value); }
    void CtorDouble(double value) { *this = FromDouble(value); }
    void CtorParts(int32_t l, int32_t m, int32_t h, bool isNegative, uint8_t scale) {
        *this = FromParts(l, m, h, isNegative, scale);
    }
    int32_t Scale() const { return (flags >> 16) & 0xFF; }
    bool IsNegative() const { return flags < 0; }
    unsigned __int128 Magnitude() const;
    double ToDouble() const;
    String* ToString() const;  // invariant: digits, "." before the scaled digits, trailing zeros kept
    // Equal values are equal whatever their scales (1.0 equals 1.00).
    bool Equals(const Decimal& other) const;
    int32_t GetHashCode() const;
};

// System.DateTimeOffset: the universal time and an offset in whole minutes.
struct DateTimeOffset {
    DateTime m_dateTime;  // universal
    int16_t m_offsetMinutes;

    // ArgumentException for an offset in parts of minutes or a Utc date with
    // a non-zero offset; ArgumentOutOfRangeException beyond 14 hours or when
    // the universal time falls outside the calendar.
    static DateTimeOffset FromDateTime(DateTime clock, TimeSpan offset);
    void CtorDateTimeOffset(DateTime clock, TimeSpan offset) { *this = FromDateTime(clock, offset); }
    void CtorTicks(int64_t ticks, TimeSpan offset) { *this = FromDateTime(DateTime::FromTicks(ticks), offset); }
    DateTime get_UtcDateTime() const;
    DateTime get_DateTime() const;  // the clock time, kind Unspecified
    TimeSpan get_Offset() const { return TimeSpan{m_offsetMinutes * TimeSpan::kTicksPerMinute}; }
    int64_t get_UtcTicks() const { return m_dateTime.get_Ticks(); }
    int64_t get_Ticks() const { return get_DateTime().get_Ticks(); }
    DateTimeOffset ToUniversalTime() const;
    String* ToString() const;  // "MM/dd/yyyy HH:mm:ss +hh:mm"
    bool Equals(const DateTimeOffset& o) const { return get_UtcTicks() == o.get_UtcTicks(); }
    int32_t GetHashCode() const { return m_dateTime.GetHashCode(); }
};

// System.Uri lives in ScriptText.h.

// System.Collections.Generic.IDictionary`2 over these key and value classes:
// one class per argument pair, made on first use. Its members are erased to
// object: get_Keys and get_Values (the two sequences, in step), get_Count.
// Every Dictionary`2 instance declares the one of its own arguments.
Class* ClassGetGenericDictionaryInterface(Class* key, Class* value);

}  // namespace script
