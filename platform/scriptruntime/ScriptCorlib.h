// Core-library types beyond the generic collections: the non-generic
// Hashtable and ArrayList (object references), DateTime and TimeSpan (value
// types of ticks), Enum helpers and StringBuilder. All are registered in
// "mscorlib.dll" at start-up; their storage is collector-visible.
#pragma once

#include "platform/scriptruntime/ScriptRegistration.h"

namespace script {

// System.Collections.DictionaryEntry: the Current of a Hashtable enumerator.
struct DictionaryEntry {
    Object* _key;
    Object* _value;
    Object* get_Key() const { return _key; }
    Object* get_Value() const { return _value; }
};

// System.Collections.Hashtable: object keys compared with Object::Equals and
// Object::GetHashCode; a missing key reads as null. Enumerates in the order
// of its bucket array: insertion order, freed entries reused last-freed first.
class Hashtable final : public Object {
public:
    struct bucket {
        int32_t hashCode;  // -1: free
        int32_t next;
        Object* key;
        Object* val;
    };
    class Enumerator;

    static Hashtable* New();
    int32_t get_Count() const { return _count - _freeCount; }
    Object* get_Item(Object* key);  // null when absent
    void set_Item(Object* key, Object* value);
    void Add(Object* key, Object* value);  // ArgumentException when present
    void Remove(Object* key);
    bool ContainsKey(Object* key);
    bool Contains(Object* key) { return ContainsKey(key); }
    bool ContainsValue(Object* value);
    void Clear();
    Object* GetEnumerator();  // an IDictionaryEnumerator

    ArrayOf<int32_t> _buckets;
    ArrayOf<bucket> _entries;
    int32_t _count = 0;
    int32_t _freeList = 0;
    int32_t _freeCount = 0;
    int32_t _version = 0;
};

// System.Collections.ArrayList: a growable list of object references.
class ArrayList final : public Object {
public:
    static ArrayList* New();
    int32_t get_Count() const { return _size; }
    Object* get_Item(int32_t index);
    void set_Item(int32_t index, Object* value);
    int32_t Add(Object* value);  // the index it went to
    void Insert(int32_t index, Object* value);
    void RemoveAt(int32_t index);
    void Remove(Object* value);
    int32_t IndexOf(Object* value);  // Object::Equals
    bool Contains(Object* value) { return IndexOf(value) >= 0; }
    void Clear();

    Object** begin() const { return _items ? _items.Data() : nullptr; }
    Object** end() const { return begin() + _size; }

    ArrayOf<Object*> _items;
    int32_t _size = 0;
    int32_t _version = 0;
};

// System.DateTimeKind.
enum class DateTimeKind : int32_t { Unspecified = 0, Utc = 1, Local = 2 };

// System.TimeSpan: 100-nanosecond ticks.
struct TimeSpan {
    static constexpr int64_t kTicksPerMillisecond = 10000;
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerMinute = 600000000;
    static constexpr int64_t kTicksPerHour = 36000000000;
    static constexpr int64_t kTicksPerDay = 864000000000;

    int64_t _ticks;

    static TimeSpan FromTicks(int64_t ticks) { return TimeSpan{ticks}; }
    // OverflowException "TimeSpan overflowed because the duration is too long." out of range.
    static TimeSpan FromMilliseconds(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromDays(double value);
    int64_t get_Ticks() const { return _ticks; }
    int32_t get_Days() const { return static_cast<int32_t>(_ticks / kTicksPerDay); }
    int32_t get_Hours() const { return static_cast<int32_t>(_ticks / kTicksPerHour % 24); }
    int32_t get_Minutes() const { return static_cast<int32_t>(_ticks / kTicksPerMinute % 60); }
    int32_t get_Seconds() const { return static_cast<int32_t>(_ticks / kTicksPerSecond % 60); }
    int32_t get_Milliseconds() const { return static_cast<int32_t>(_ticks / kTicksPerMillisecond % 1000); }
    double get_TotalDays() const { return static_cast<double>(_ticks) / kTicksPerDay; }
    double get_TotalHours() const { return static_cast<double>(_ticks) / kTicksPerHour; }
    double get_TotalMinutes() const { return static_cast<double>(_ticks) / kTicksPerMinute; }
    double get_TotalSeconds() const { return static_cast<double>(_ticks) / kTicksPerSecond; }
    double get_TotalMilliseconds() const;
    TimeSpan Add(TimeSpan other) const;  // OverflowException
    TimeSpan Subtract(TimeSpan other) const;
    String* ToString() const;  // "[-][d.]hh:mm:ss[.fffffff]"
    bool operator==(const TimeSpan&) const = default;
    bool Equals(const TimeSpan& o) const { return _ticks == o._ticks; }
    int32_t GetHashCode() const { return static_cast<int32_t>(_ticks) ^ static_cast<int32_t>(_ticks >> 32); }
};

// System.DateTime: ticks since 0001-01-01 and a kind, packed as the core
// library packs them (kind in the top two bits of dateData).
struct DateTime {
    static constexpr int64_t kMaxTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
    static constexpr int64_t kUnixEpochTicks = 621355968000000000;

    uint64_t dateData;

    // ArgumentOutOfRangeException outside MinValue..MaxValue.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // ArgumentOutOfRangeException "Year, Month, and Day parameters describe an un-representable DateTime."
    static DateTime FromParts(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                              int32_t second = 0, int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    // The managed constructors (instance methods on the value).
    void CtorTicks(int64_t ticks) { *this = FromTicks(ticks); }
    void CtorTicksKind(int64_t ticks, DateTimeKind kind) { *this = FromTicks(ticks, kind); }
    void CtorDate(int32_t year, int32_t month, int32_t day) { *this = FromParts(year, month, day); }
    void CtorDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
        *this = FromParts(year, month, day, hour, minute, second);
    }

    static DateTime get_UtcNow();
    static DateTime get_Now();  // the process's local time zone (TZ)
    static DateTime get_Today();
    static bool IsLeapYear(int32_t year);
    static int32_t DaysInMonth(int32_t year, int32_t month);

    int64_t get_Ticks() const { return static_cast<int64_t>(dateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return static_cast<DateTimeKind>(dateData >> 62); }
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_DayOfYear() const;
    int32_t get_DayOfWeek() const;  // 0 Sunday
    int32_t get_Hour() const { return static_cast<int32_t>(get_Ticks() / TimeSpan::kTicksPerHour % 24); }
    int32_t get_Minute() const { return static_cast<int32_t>(get_Ticks() / TimeSpan::kTicksPerMinute % 60); }
    int32_t get_Second() const { return static_cast<int32_t>(get_Ticks() / TimeSpan::kTicksPerSecond % 60); }
    int32_t get_Millisecond() const { return static_cast<int32_t>(get_Ticks() / TimeSpan::kTicksPerMillisecond % 1000); }
    DateTime get_Date() const;
    TimeSpan get_TimeOfDay() const { return TimeSpan{get_Ticks() % TimeSpan::kTicksPerDay}; }

    DateTime AddTicks(int64_t ticks) const;  // ArgumentOutOfRangeException out of range
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    DateTime Add(TimeSpan span) const { return AddTicks(span._ticks); }
    TimeSpan Subtract(DateTime other) const { return TimeSpan{get_Ticks() - other.get_Ticks()}; }
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    int32_t CompareTo(DateTime other) const;
    String* ToString() const;  // invariant culture: "MM/dd/yyyy HH:mm:ss"
    // Equal ticks are equal dates, whatever their kinds.
    bool Equals(const DateTime& o) const { return get_Ticks() == o.get_Ticks(); }
    int32_t GetHashCode() const;
};

// System.Enum services, for enums registered with ImageBuilder::Enum.
// The name of a value; "A, B" for a combination of a [Flags] enum; else the number.
String* EnumToString(Class* enumClass, int64_t value);
bool EnumIsDefined(Class* enumClass, int64_t value);
// Names, numbers and (for [Flags]) "A, B" lists; ArgumentException
// "Requested value 'X' was not found." when a name is unknown.
int64_t EnumParse(Class* enumClass, String* text, bool ignoreCase);
template <class E>
String* EnumName(E value) {
    return EnumToString(ClassOf<E>(), static_cast<int64_t>(value));
}
template <class E>
E EnumParse(String* text, bool ignoreCase = false) {
    return static_cast<E>(EnumParse(ClassOf<E>(), text, ignoreCase));
}

// System.Text.StringBuilder: UTF-16 text in a managed char array.
class StringBuilder final : public Object {
public:
    static StringBuilder* New();
    StringBuilder* Append(String* text);  // null appends nothing
    StringBuilder* Append(const char* utf8);
    StringBuilder* Append(char16_t c);
    StringBuilder* Append(int32_t value);
    StringBuilder* Append(int64_t value);
    StringBuilder* Append(float value);
    StringBuilder* Append(double value);
    StringBuilder* Append(bool value);
    StringBuilder* AppendObject(Object* value);  // its ToString
    StringBuilder* AppendLine(String* text);     // then "\n"
    StringBuilder* Insert(int32_t index, String* text);
    StringBuilder* Remove(int32_t start, int32_t length);
    StringBuilder* Replace(String* oldValue, String* newValue);
    StringBuilder* Clear();
    int32_t get_Length() const { return _length; }
    void set_Length(int32_t length);  // pads with '\0', or cuts
    char16_t get_Chars(int32_t index);
    void set_Chars(int32_t index, char16_t c);
    String* ToString() override;

    ArrayOf<char16_t> _chars;
    int32_t _length = 0;

private:
    void Reserve(int32_t extra);
    StringBuilder* AppendUnits(const char16_t* units, int32_t count);
};

// System.ObsoleteAttribute: the text a use of the member is warned with, and
// whether such a use is an error. Attach it with a maker, e.g.
//   .Attribute<ObsoleteAttribute>([]() -> Object* { return ObsoleteAttribute::New("Use y instead."); })
class ObsoleteAttribute final : public Object {
public:
    static ObsoleteAttribute* New(const char* message, bool isError = false);
    void Construct(String* message) { m_Message = message; }
    void ConstructWithError(String* message, bool isError) {
        m_Message = message;
        m_Error = isError;
    }
    String* get_Message() const { return m_Message; }
    bool get_IsError() const { return m_Error; }

    String* m_Message = nullptr;
    bool m_Error = false;
};

}  // namespace script
