// Hashtable, ArrayList, DateTime, TimeSpan, Enum services and StringBuilder.
#include "platform/scriptruntime/ScriptCorlib.h"

#include "platform/scriptruntime/ScriptComparer.h"
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace script {

namespace {

// Implements the collection, time, enum and string-building classes that scripts see, then
// publishes them to the runtime under their managed names. Methods check their arguments first and
// rely on the Raise calls not returning, since the code after them indexes or dereferences without
// a further test. Collections carry a version number that changes on modification, which lets a
// running enumeration notice it. Dates and spans are plain tick counts, split into calendar or
// clock parts only when asked for. Enum calls from scripts are reduced to a class and a 64-bit
// value before they reach the shared enum functions.
std::string Utf8Of(String* s) {
    if (!s) return {};
    char* text = StringToCString(s);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

constexpr const char* kIndexRange = "Index was out of range. Must be non-negative and less than the size of the collection.";
constexpr const char* kNotStarted = "Enumeration has either not started or has already finished.";

}  // namespace

// ---------------------------------------------------------------------------
// Hashtable

using HashtableCore = detail::HashCore<Hashtable, Hashtable::bucket, Object*, &Hashtable::bucket::key>;

// Walks the entry array by index rather than by bucket chain. It is tied to the table version seen
// at creation, so a table change makes the next MoveNext or Reset raise.
class Hashtable::Enumerator final : public Object {
public:
    bool MoveNext() {
        if (_version != _table->_version) RaiseCollectionModified();
        // Next moves the index on to an entry in use, and an index that reaches _count means the
        // end.
        _index = HashtableCore::Next(*_table, _index);
        _valid = _index < _table->_count;
        // The pair is copied, so Current, Key and Value keep giving the same answer until the next
        // MoveNext or Reset, even if the table changes in between.
        _current = _valid ? DictionaryEntry{_table->_entries[_index].key, _table->_entries[_index].val} : DictionaryEntry{};
        // Stepping past the entry just returned makes the next call search from the following
        // slot. At the end the index stays put, so further calls keep returning false.
        if (_valid) ++_index;
        return _valid;
    }
    DictionaryEntry get_Current() { return Entry(); }
    Object* get_Key() { return Entry()._key; }
    Object* get_Value() { return Entry()._value; }
    void Reset() {
        if (_version != _table->_version) RaiseCollectionModified();
        _index = 0;
        _valid = false;
        _current = {};
    }

    Hashtable* _table = nullptr;
    DictionaryEntry _current{};
    int32_t _version = 0;
    int32_t _index = 0;
    bool _valid = false;

private:
    DictionaryEntry Entry() {
        // Covers both the time before the first MoveNext and the time after the last one, because
        // _valid is false in either state.
        if (!_valid) RaiseInvalidOperation(kNotStarted);
        return _current;
    }
};

// The namespace qualifier is needed: inside the class, plain New would find this static method
// instead of the allocating template.
Hashtable* Hashtable::New() { return script::New<Hashtable>(); }

// Returns the key so that the null check can sit inside the call that uses it and run before any
// hashing.
static Object* CheckedKey(Object* key) {
    if (!key) RaiseArgumentNull("key");
    return key;
}

Object* Hashtable::get_Item(Object* key) {
    int32_t i = HashtableCore::Find(*this, CheckedKey(key));
    // A missing key gives null, just as a key stored with a null value does; ContainsKey tells the
    // two apart.
    return i >= 0 ? _entries[i].val : nullptr;
}

void Hashtable::set_Item(Object* key, Object* value) {
    int32_t i = HashtableCore::Find(*this, CheckedKey(key));
    if (i >= 0) {
        _entries[i].val = value;
        // Replacing a value adds no entry, but it still counts as a change and stops running
        // enumerators.
        ++_version;
        return;
    }
    // Insert does not look for an equal key, so it may run only after Find has failed. It hands
    // back the slot, and the caller must fill in key and value.
    bucket& b = HashtableCore::Insert(*this, HashtableCore::HashOf(*this, key));
    b.key = key;
    b.val = value;
}

void Hashtable::Add(Object* key, Object* value) {
    int32_t i = HashtableCore::Find(*this, CheckedKey(key));
    if (i >= 0) {
        // Both keys are printed because they can be equal and still be different objects.
        std::string text = "Item has already been added. Key in dictionary: '" + Utf8Of(ObjectToString(_entries[i].key)) +
                           "'  Key being added: '" + Utf8Of(ObjectToString(key)) + "'";
        RaiseArgument(text.c_str(), nullptr);
    }
    bucket& b = HashtableCore::Insert(*this, HashtableCore::HashOf(*this, key));
    b.key = key;
    b.val = value;
}

void Hashtable::Remove(Object* key) { HashtableCore::Remove(*this, CheckedKey(key)); }
bool Hashtable::ContainsKey(Object* key) { return HashtableCore::Find(*this, CheckedKey(key)) >= 0; }
bool Hashtable::ContainsValue(Object* value) {
    // Slots below _count can be free after a removal. A negative hash code marks those, and they
    // must not be compared. The search is linear, unlike the lookup by key.
    for (int32_t i = 0; i < _count; ++i)
        if (_entries[i].hashCode >= 0 && ObjectEquals(_entries[i].val, value)) return true;
    return false;
}
void Hashtable::Clear() { HashtableCore::Clear(*this); }

Object* Hashtable::GetEnumerator() {
    auto* e = script::New<Enumerator>();
    e->_table = this;
    // Records the version at this moment; the enumerator compares against it on each step.
    e->_version = _version;
    return e;
}

// ---------------------------------------------------------------------------
// ArrayList

ArrayList* ArrayList::New() { return script::New<ArrayList>(); }

Object* ArrayList::get_Item(int32_t index) {
    if (index < 0 || index >= _size) RaiseArgumentOutOfRange("index", kIndexRange);
    return _items[index];
}
void ArrayList::set_Item(int32_t index, Object* value) {
    if (index < 0 || index >= _size) RaiseArgumentOutOfRange("index", kIndexRange);
    _items[index] = value;
    ++_version;
}
int32_t ArrayList::Add(Object* value) {
    // Appending is insertion at the end, which shifts nothing. Insert has already raised _size by
    // the time the new index is computed.
    Insert(_size, value);
    return _size - 1;
}
void ArrayList::Insert(int32_t index, Object* value) {
    // An index equal to _size is allowed here, unlike in the accessors, because it means append.
    if (index < 0 || index > _size) RaiseArgumentOutOfRange("index", "Insertion index was out of range. Must be non-negative and less than or equal to size.");
    if (_size == _items.Length()) {
        // Capacity starts at 4 and then doubles, to 8, 16 and so on, so repeated appends copy each
        // element only a few times on average.
        auto bigger = ArrayOf<Object*>::New(_items.Length() ? _items.Length() * 2 : 4);
        for (int32_t i = 0; i < _size; ++i) bigger[i] = _items[i];
        _items = bigger;
    }
    // Shifts from the end downwards. Going upwards would overwrite each element before it had been
    // moved.
    for (int32_t i = _size; i > index; --i) _items[i] = _items[i - 1];
    _items[index] = value;
    ++_size;
    ++_version;
}
void ArrayList::RemoveAt(int32_t index) {
    if (index < 0 || index >= _size) RaiseArgumentOutOfRange("index", kIndexRange);
    for (int32_t i = index; i + 1 < _size; ++i) _items[i] = _items[i + 1];
    // Clears the vacated last slot so the array does not keep the object reachable.
    _items[--_size] = nullptr;
    ++_version;
}
void ArrayList::Remove(Object* value) {
    int32_t i = IndexOf(value);
    // Only the first equal element goes, and a value that is not found leaves the list and its
    // version unchanged.
    if (i >= 0) RemoveAt(i);
}
int32_t ArrayList::IndexOf(Object* value) {
    for (int32_t i = 0; i < _size; ++i)
        if (ObjectEquals(_items[i], value)) return i;
    return -1;
}
void ArrayList::Clear() {
    // The array is kept for reuse, so its references must be dropped one by one.
    for (int32_t i = 0; i < _size; ++i) _items[i] = nullptr;
    _size = 0;
    ++_version;
}

// ---------------------------------------------------------------------------
// TimeSpan and DateTime

namespace {

// The largest whole number of milliseconds whose tick count still fits in 64 bits.
constexpr int64_t kMaxMilliseconds = INT64_MAX / TimeSpan::kTicksPerMillisecond;
// Entry m is the number of days before month m+1, so entry m-1 is where month m starts. The final
// entry is the length of the year, which bounds the month search.
constexpr int32_t kDaysToMonth365[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t kDaysToMonth366[] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

// Converts a count of some unit to ticks, rounded to a whole millisecond; scale is the number of
// milliseconds in one unit.
TimeSpan Interval(double value, double scale) {
    if (std::isnan(value)) RaiseArgument("TimeSpan does not accept floating point Not-a-Number values.", nullptr);
    // Adding half with the sign of the value and then truncating rounds halves away from zero: 2.5
    // ms becomes 3 and -2.5 ms becomes -3.
    double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to an integer is undefined. Infinity ends here too.
    if (millis > static_cast<double>(kMaxMilliseconds) || millis < static_cast<double>(-kMaxMilliseconds))
        RaiseCorlib("System", "OverflowException", "TimeSpan overflowed because the duration is too long.");
    return TimeSpan{static_cast<int64_t>(millis) * TimeSpan::kTicksPerMillisecond};
}

struct DateParts {
    int32_t year, month, day, dayOfYear;
};

// Splits ticks into a Gregorian date by taking out whole 400-year, 100-year, 4-year and 1-year
// blocks of days in turn. n is the zero-based count of days still left, and ends up as the day
// within the year. Ticks must not be negative.
DateParts PartsOf(int64_t ticks) {
    int64_t n = ticks / TimeSpan::kTicksPerDay;
    int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    // A 400-year block has one day more than four centuries of 36524 days. On its last day n is
    // 146096 and the division gives 4, which still belongs to the fourth century.
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    // The same correction for the last day of a leap year: n = 1460 divides to 4, is set to 3, and
    // leaves n = 365, so the date is 31 December and not a day in the next year.
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    DateParts p{};
    p.year = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    p.dayOfYear = static_cast<int32_t>(n + 1);
    // The fourth year of a 4-year block is leap, except when it closes a century (y4 is 24),
    // unless that century also closes a 400-year block. Year 100 is therefore common and year 400
    // is leap.
    bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int32_t* days = leap ? kDaysToMonth366 : kDaysToMonth365;
    // Starts at January and moves on while the day lies beyond the month. In a common year n = 59
    // gives month 3, day 1; in a leap year it gives month 2, day 29.
    int32_t m = 1;
    while (n >= days[m]) ++m;
    p.month = m;
    p.day = static_cast<int32_t>(n - days[m - 1] + 1);
    return p;
}

// Time zone shifts near either end of the range can leave it, and they are pinned to the limit
// instead of raising.
int64_t Clamp(int64_t ticks) { return ticks < 0 ? 0 : ticks > DateTime::kMaxTicks ? DateTime::kMaxTicks : ticks; }

// Seconds east of UTC in the local zone at this UTC instant.
int64_t LocalOffsetSeconds(int64_t utcTicks) {
    time_t t = static_cast<time_t>((utcTicks - DateTime::kUnixEpochTicks) / TimeSpan::kTicksPerSecond);
    struct tm local {};
    // If the zone cannot be worked out for this instant, local time is taken to equal UTC.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

// Packs the kind into the top two bits above the ticks. Nothing is checked here, so ticks must
// already be within 0 to kMaxTicks; a negative count would overwrite the kind.
DateTime Make(int64_t ticks, DateTimeKind kind) {
    return DateTime{static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << 62)};
}

std::string DateText(const DateTime& d) {
    char b[40];
    // Month comes first, the clock has 24 hours, and fractions of a second are dropped.
    std::snprintf(b, sizeof b, "%02d/%02d/%04d %02d:%02d:%02d", d.get_Month(), d.get_Day(), d.get_Year(), d.get_Hour(),
                  d.get_Minute(), d.get_Second());
    return b;
}

std::string SpanText(const TimeSpan& s) {
    int64_t t = s._ticks;
    std::string out;
    // Negating in unsigned arithmetic also works for the most negative tick count, whose positive
    // form does not fit in int64_t.
    uint64_t u = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
    if (t < 0) out += '-';
    uint64_t days = u / TimeSpan::kTicksPerDay;
    uint64_t rest = u % TimeSpan::kTicksPerDay;
    // The day part appears only when there is at least one full day: 26 hours prints as
    // "1.02:00:00" and minus 26 hours as "-1.02:00:00".
    if (days) out += std::to_string(days) + ".";
    char b[48];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", static_cast<int>(rest / TimeSpan::kTicksPerHour),
                  static_cast<int>(rest / TimeSpan::kTicksPerMinute % 60), static_cast<int>(rest / TimeSpan::kTicksPerSecond % 60));
    out += b;
    // A fraction always has seven digits, one per power of ten down to a single tick: 1.5 seconds
    // prints as "00:00:01.5000000". Whole seconds have no fraction at all.
    if (uint64_t fraction = rest % TimeSpan::kTicksPerSecond) {
        std::snprintf(b, sizeof b, ".%07d", static_cast<int>(fraction));
        out += b;
    }
    return out;
}

}  // namespace

TimeSpan TimeSpan::FromMilliseconds(double v) { return Interval(v, 1); }
TimeSpan TimeSpan::FromSeconds(double v) { return Interval(v, 1000); }
TimeSpan TimeSpan::FromMinutes(double v) { return Interval(v, 60000); }
TimeSpan TimeSpan::FromHours(double v) { return Interval(v, 3600000); }
TimeSpan TimeSpan::FromDays(double v) { return Interval(v, 86400000); }
double TimeSpan::get_TotalMilliseconds() const { return static_cast<double>(_ticks) / kTicksPerMillisecond; }
TimeSpan TimeSpan::Add(TimeSpan o) const {
    int64_t r;
    // Signed overflow is undefined in C++, so the builtin does the sum and reports whether it
    // fitted.
    if (__builtin_add_overflow(_ticks, o._ticks, &r)) RaiseCorlib("System", "OverflowException", "TimeSpan overflowed because the duration is too long.");
    return TimeSpan{r};
}
TimeSpan TimeSpan::Subtract(TimeSpan o) const {
    int64_t r;
    if (__builtin_sub_overflow(_ticks, o._ticks, &r)) RaiseCorlib("System", "OverflowException", "TimeSpan overflowed because the duration is too long.");
    return TimeSpan{r};
}
String* TimeSpan::ToString() const { return StringFromUTF8(SpanText(*this)); }

// The checked way to build a date from ticks. Make is called directly only where the range is
// already known.
DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
    if (ticks < 0 || ticks > kMaxTicks)
        RaiseArgumentOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    if (static_cast<int32_t>(kind) < 0 || static_cast<int32_t>(kind) > 2)
        RaiseArgument("Invalid DateTimeKind value.", "kind");
    return Make(ticks, kind);
}

bool DateTime::IsLeapYear(int32_t year) {
    if (year < 1 || year > 9999) RaiseArgumentOutOfRange("year", "Year must be between 1 and 9999.");
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
    if (month < 1 || month > 12) RaiseArgumentOutOfRange("month", "Month must be between one and twelve.");
    const int32_t* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    // The difference of two neighbouring month starts: February 2024 is 60 - 31 = 29 days.
    return days[month] - days[month - 1];
}

DateTime DateTime::FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                             int32_t millisecond, DateTimeKind kind) {
    // The order matters: year and month are tested before DaysInMonth runs, which would otherwise
    // raise its own error for them.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        RaiseArgumentOutOfRange(nullptr, "Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        RaiseArgumentOutOfRange(nullptr, "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    if (millisecond < 0 || millisecond > 999)
        RaiseArgumentOutOfRange("millisecond", "Valid values are between 0 and 999, inclusive.");
    const int32_t* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    int64_t y = year - 1;
    // Counts the days before the date: 365 for each full year, plus the leap days among them, plus
    // the days before the month and in it. For 1 March 2000, y is 1999 and n is 729635 + 499 - 19
    // + 4 + 60 + 0 = 730179. 1 January of year 1 gives 0.
    int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    int64_t ticks = n * TimeSpan::kTicksPerDay + hour * TimeSpan::kTicksPerHour + minute * TimeSpan::kTicksPerMinute +
                    second * TimeSpan::kTicksPerSecond + millisecond * TimeSpan::kTicksPerMillisecond;
    return FromTicks(ticks, kind);
}

DateTime DateTime::get_UtcNow() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // A tick is 100 nanoseconds, hence the division of the nanosecond part.
    int64_t ticks = kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * TimeSpan::kTicksPerSecond + ts.tv_nsec / 100;
    return Make(Clamp(ticks), DateTimeKind::Utc);
}
DateTime DateTime::get_Now() { return get_UtcNow().ToLocalTime(); }
DateTime DateTime::get_Today() {
    DateTime now = get_Now();
    // Removes the time of day after the conversion to local time, so the result is local midnight
    // and not UTC midnight.
    return Make(now.get_Ticks() - now.get_Ticks() % TimeSpan::kTicksPerDay, DateTimeKind::Local);
}

int32_t DateTime::get_Year() const { return PartsOf(get_Ticks()).year; }
int32_t DateTime::get_Month() const { return PartsOf(get_Ticks()).month; }
int32_t DateTime::get_Day() const { return PartsOf(get_Ticks()).day; }
int32_t DateTime::get_DayOfYear() const { return PartsOf(get_Ticks()).dayOfYear; }
// Day 0, 1 January of year 1, is a Monday. Adding 1 therefore gives 0 for Sunday up to 6 for
// Saturday.
int32_t DateTime::get_DayOfWeek() const { return static_cast<int32_t>((get_Ticks() / TimeSpan::kTicksPerDay + 1) % 7); }
DateTime DateTime::get_Date() const { return Make(get_Ticks() - get_Ticks() % TimeSpan::kTicksPerDay, get_Kind()); }

DateTime DateTime::AddTicks(int64_t ticks) const {
    int64_t r;
    // The overflow test must come first, as r is only a true sum when the addition fitted.
    if (__builtin_add_overflow(get_Ticks(), ticks, &r) || r < 0 || r > kMaxTicks)
        RaiseArgumentOutOfRange("value", "The added or subtracted value results in an un-representable DateTime.");
    return Make(r, get_Kind());
}

// Shared by the Add methods that take a double. The amount is rounded to a whole millisecond, so
// adding 0.0004 seconds changes nothing.
static DateTime AddScaled(const DateTime& d, double value, int64_t scale) {
    double millis = value * static_cast<double>(scale) + (value >= 0 ? 0.5 : -0.5);
    constexpr double kMax = 315537897600000.0;  // milliseconds from MinValue to MaxValue
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
    // well.
    if (!(millis > -kMax && millis < kMax)) RaiseArgumentOutOfRange("value", "Value to add was out of range.");
    return d.AddTicks(static_cast<int64_t>(millis) * TimeSpan::kTicksPerMillisecond);
}
DateTime DateTime::AddMilliseconds(double v) const { return AddScaled(*this, v, 1); }
DateTime DateTime::AddSeconds(double v) const { return AddScaled(*this, v, 1000); }
DateTime DateTime::AddMinutes(double v) const { return AddScaled(*this, v, 60000); }
DateTime DateTime::AddHours(double v) const { return AddScaled(*this, v, 3600000); }
DateTime DateTime::AddDays(double v) const { return AddScaled(*this, v, 86400000); }

DateTime DateTime::ToUniversalTime() const {
    if (get_Kind() == DateTimeKind::Utc) return *this;
    // Local (and unspecified, taken as local) to UTC: the offset at about that instant.
    int64_t guess = get_Ticks() - LocalOffsetSeconds(get_Ticks()) * TimeSpan::kTicksPerSecond;
    // The offset is read again at the guessed instant. For noon in a zone two hours ahead of UTC,
    // the guess is 10:00 UTC, and the offset in force at that time is the one subtracted.
    int64_t utc = get_Ticks() - LocalOffsetSeconds(Clamp(guess)) * TimeSpan::kTicksPerSecond;
    return Make(Clamp(utc), DateTimeKind::Utc);
}
DateTime DateTime::ToLocalTime() const {
    // Any kind but Local is taken as UTC here, so an unspecified date is shifted, while
    // ToUniversalTime takes the same date as local.
    if (get_Kind() == DateTimeKind::Local) return *this;
    int64_t local = get_Ticks() + LocalOffsetSeconds(get_Ticks()) * TimeSpan::kTicksPerSecond;
    return Make(Clamp(local), DateTimeKind::Local);
}
int32_t DateTime::CompareTo(DateTime o) const {
    // Compares ticks alone: the kind is ignored, and a local and a UTC date are not brought to the
    // same zone first.
    return get_Ticks() < o.get_Ticks() ? -1 : get_Ticks() > o.get_Ticks() ? 1 : 0;
}
String* DateTime::ToString() const { return StringFromUTF8(DateText(*this)); }
int32_t DateTime::GetHashCode() const {
    int64_t t = get_Ticks();
    // Folds both halves of the ticks together. The kind is left out, so dates that CompareTo finds
    // equal hash alike.
    return static_cast<int32_t>(t) ^ static_cast<int32_t>(t >> 32);
}

// ---------------------------------------------------------------------------
// Enum

String* EnumToString(Class* k, int64_t value) {
    if (!k || !ClassIsEnum(k)) RaiseArgument("Type provided must be an Enum.", "enumType");
    return StringFromUTF8(EnumText(k, value));
}

// Looks for one constant with exactly this value, so a combination of flags counts as defined only
// if it has its own member.
bool EnumIsDefined(Class* k, int64_t value) {
    if (!k || !ClassIsEnum(k)) RaiseArgument("Type provided must be an Enum.", "enumType");
    for (Field* f : k->fields)
        if ((f->flags & kFieldLiteral) && f->constant == value) return true;
    return false;
}

namespace {

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Case folding works byte by byte through tolower, and the lengths must match first.
bool SameName(const std::string& a, const std::string& b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (ignoreCase) {
            x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
            y = static_cast<char>(std::tolower(static_cast<unsigned char>(y)));
        }
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Accepts either a decimal number or a comma-separated list of member names, whose values are ORed
// together.
int64_t EnumParse(Class* k, String* text, bool ignoreCase) {
    if (!k || !ClassIsEnum(k)) RaiseArgument("Type provided must be an Enum.", "enumType");
    if (!text) RaiseArgumentNull("value");
    std::string all = Trim(Utf8Of(text));
    if (all.empty()) RaiseArgument("Must specify valid information for parsing in the string.", nullptr);
    auto notFound = [&] {
        std::string message = "Requested value '" + Utf8Of(text) + "' was not found.";
        RaiseArgument(message.c_str(), nullptr);
    };
    char c = all[0];
    // A leading digit or sign selects the numeric form. The number need not match a declared
    // constant.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
        char* end = nullptr;
        long long v = std::strtoll(all.c_str(), &end, 10);
        // The whole text must be consumed, so "12x" is refused, as is a lone "-", where strtoll
        // stops at the start.
        if (!end || *end) notFound();
        return v;
    }
    int64_t value = 0;
    size_t start = 0;
    // The bound includes the end of the text, so that "A," reaches an empty last part and fails
    // the lookup instead of passing as "A".
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        std::string part = Trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        bool found = false;
        for (Field* f : k->fields) {
            if ((f->flags & kFieldLiteral) && SameName(f->name, part, ignoreCase)) {
                // With Read=1 and Write=2, "Read, Write" gives 3. The list form does not require
                // the enum to be marked as flags.
                value |= f->constant;
                found = true;
                break;
            }
        }
        if (!found) notFound();
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return value;
}

// ---------------------------------------------------------------------------
// StringBuilder

StringBuilder* StringBuilder::New() { return script::New<StringBuilder>(); }

// Makes room for extra more units after _length. It may replace _chars, so an element reference or
// data pointer taken earlier must not be used for writing afterwards.
void StringBuilder::Reserve(int32_t extra) {
    // Compares by subtraction because _length + extra could overflow.
    if (extra > 0x7FFFFFFF - _length) RaiseArgumentOutOfRange("requiredLength", "Capacity exceeds maximum capacity.");
    int32_t need = _length + extra;
    if (need <= _chars.Length()) return;
    int32_t capacity = _chars.Length() ? _chars.Length() : 16;
    while (capacity < need) capacity = capacity > 0x3FFFFFFF ? need : capacity * 2;
    auto bigger = ArrayOf<char16_t>::New(capacity);
    for (int32_t i = 0; i < _length; ++i) bigger[i] = _chars[i];
    _chars = bigger;
}

// The common end of the Append overloads: text, numbers and single characters all arrive here as
// UTF-16 units.
StringBuilder* StringBuilder::AppendUnits(const char16_t* units, int32_t count) {
    Reserve(count);
    for (int32_t i = 0; i < count; ++i) _chars[_length + i] = units[i];
    _length += count;
    return this;
}

// Null appends nothing and still returns the builder, so chained calls keep working.
StringBuilder* StringBuilder::Append(String* text) { return text ? AppendUnits(text->Chars(), text->Length()) : this; }
StringBuilder* StringBuilder::Append(const char* utf8) { return utf8 ? Append(StringNew(utf8)) : this; }
StringBuilder* StringBuilder::Append(char16_t c) { return AppendUnits(&c, 1); }
// The temporary std::string lives until the end of the full expression, so its pointer stays valid
// during the call.
StringBuilder* StringBuilder::Append(int32_t v) { return Append(FormatInt64(v).c_str()); }
StringBuilder* StringBuilder::Append(int64_t v) { return Append(FormatInt64(v).c_str()); }
StringBuilder* StringBuilder::Append(float v) { return Append(FormatSingle(v).c_str()); }
StringBuilder* StringBuilder::Append(double v) { return Append(FormatDouble(v).c_str()); }
StringBuilder* StringBuilder::Append(bool v) { return Append(v ? "True" : "False"); }
StringBuilder* StringBuilder::AppendObject(Object* v) { return v ? Append(v->ToString()) : this; }
// A null text still adds the line break, which is a single line feed on every platform.
StringBuilder* StringBuilder::AppendLine(String* text) { return Append(text)->Append(u'\n'); }

StringBuilder* StringBuilder::Insert(int32_t index, String* text) {
    if (index < 0 || index > _length) RaiseArgumentOutOfRange("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    int32_t n = StringLength(text);
    Reserve(n);
    // Opens the gap from the end backwards so that no unit is overwritten before it is moved.
    // Inserting two units at 1 into "abcd" moves d to 5, c to 4 and b to 3.
    for (int32_t i = _length - 1; i >= index; --i) _chars[i + n] = _chars[i];
    for (int32_t i = 0; i < n; ++i) _chars[index + i] = text->Chars()[i];
    _length += n;
    return this;
}

StringBuilder* StringBuilder::Remove(int32_t start, int32_t length) {
    if (length < 0) RaiseArgumentOutOfRange("length", "Length cannot be less than zero.");
    if (start < 0) RaiseArgumentOutOfRange("startIndex", "StartIndex cannot be less than zero.");
    // Start is known to be non-negative here, so the subtraction cannot overflow. A start beyond
    // the end makes the right side negative and is refused too.
    if (length > _length - start) RaiseArgumentOutOfRange("index", "Index and length must refer to a location within the string.");
    // Closes the gap front to back, the safe direction when moving down. Units past the new length
    // stay in the array but are no longer part of the text.
    for (int32_t i = start; i + length < _length; ++i) _chars[i] = _chars[i + length];
    _length -= length;
    return this;
}

StringBuilder* StringBuilder::Replace(String* oldValue, String* newValue) {
    if (!oldValue) RaiseArgumentNull("oldValue");
    int32_t n = oldValue->Length();
    if (n == 0) RaiseArgument("String cannot be of zero length.", "oldValue");
    // Searching runs over a copy while the builder is refilled from empty. Writing in place would
    // overwrite units not yet read whenever the replacement is longer.
    String* current = ToString();
    const char16_t* c = current->Chars();
    int32_t length = _length;
    _length = 0;
    for (int32_t i = 0; i < length;) {
        // The length test keeps memcmp inside the text, and the size is doubled because it counts
        // bytes and each unit has two.
        if (i + n <= length && std::memcmp(c + i, oldValue->Chars(), 2 * static_cast<size_t>(n)) == 0) {
            Append(newValue);
            // Jumps past the match, so matches do not overlap and replacement text is never
            // searched: replacing "aa" with "b" in "aaa" gives "ba". A null replacement deletes
            // the match.
            i += n;
        } else {
            AppendUnits(c + i, 1);
            ++i;
        }
    }
    return this;
}

StringBuilder* StringBuilder::Clear() {
    _length = 0;
    return this;
}

void StringBuilder::set_Length(int32_t length) {
    if (length < 0) RaiseArgumentOutOfRange("value", "Length cannot be less than zero.");
    if (length > _length) {
        Reserve(length - _length);
        // The new units must be zeroed, since shortening leaves old text behind in the array.
        for (int32_t i = _length; i < length; ++i) _chars[i] = 0;
    }
    _length = length;
}

char16_t StringBuilder::get_Chars(int32_t index) {
    if (index < 0 || index >= _length) RaiseArgumentOutOfRange("index", kIndexRange);
    return _chars[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t c) {
    if (index < 0 || index >= _length) RaiseArgumentOutOfRange("index", kIndexRange);
    _chars[index] = c;
}

// A builder that has never been written to may have no array yet, so an empty literal stands in
// for its data.
String* StringBuilder::ToString() { return StringNewUTF16(_length ? _chars.Data() : u"", _length); }

// ---------------------------------------------------------------------------
// Registration

namespace {

// Shared entry check for the script-facing enum calls, which receive a System.Type object instead
// of a Class.
Class* EnumClassOf(Object* type) {
    Class* k = ClassFromSystemType(type);
    if (!type) RaiseArgumentNull("enumType");
    if (!k || !ClassIsEnum(k)) RaiseArgument("Type provided must be an Enum.", "enumType");
    return k;
}
int64_t EnumArgument(Object* value) {
    if (!value) RaiseArgumentNull("value");
    Class* k = value->GetClass();
    if (!ClassIsValueType(k)) RaiseArgument("The value passed in must be an enum base or an underlying type for an enum, such as an Int32.", "value");
    // The boxed value's own class decides how many bytes are read, so a boxed byte can be tested
    // against an enum based on int.
    return EnumValueOf(k, Unbox(value));
}
Object* BoxEnum(Class* k, int64_t value) { return Box(k, &value); }  // little endian: the low bytes
// Unlike EnumToString, a value without a constant of its own gives null, neither a number nor a
// joined list of flags.
String* ManagedGetName(Object* type, Object* value) {
    Class* k = EnumClassOf(type);
    int64_t v = EnumArgument(value);
    for (Field* f : k->fields)
        if ((f->flags & kFieldLiteral) && f->constant == v) return StringNew(f->name.c_str());
    return nullptr;
}
bool ManagedIsDefined(Object* type, Object* value) {
    Class* k = EnumClassOf(type);
    // A string is looked up as a member name, with exact case and no trimming. Everything else,
    // null included, goes to EnumArgument, which raises for null.
    if (value && value->GetClass() == Corlib().string) {
        for (Field* f : k->fields)
            if ((f->flags & kFieldLiteral) && f->name == Utf8Of(static_cast<String*>(value))) return true;
        return false;
    }
    return EnumIsDefined(k, EnumArgument(value));
}
Object* ManagedParse(Object* type, String* text, bool ignoreCase) {
    Class* k = EnumClassOf(type);
    return BoxEnum(k, EnumParse(k, text, ignoreCase));
}
// The two-argument form of Parse, which is case-sensitive.
Object* ManagedParseExact(Object* type, String* text) { return ManagedParse(type, text, false); }
Array* ManagedGetValues(Object* type) {
    Class* k = EnumClassOf(type);
    int32_t n = 0;
    // The literal flag selects the declared constants and leaves out other fields of the enum.
    // They are counted first because the array length is fixed at creation.
    for (Field* f : k->fields) n += (f->flags & kFieldLiteral) ? 1 : 0;
    Array* a = ArrayNew(k, n);
    int32_t i = 0;
    for (Field* f : k->fields)
        if (f->flags & kFieldLiteral) std::memcpy(ArrayElementAddress(a, i++, static_cast<int32_t>(k->valueSize)), &f->constant, k->valueSize);
    return a;
}
// Uses the same order and the same filter as ManagedGetValues, so names and values at one index
// belong together.
ArrayOf<String*> ManagedGetNames(Object* type) {
    Class* k = EnumClassOf(type);
    int32_t n = 0;
    for (Field* f : k->fields) n += (f->flags & kFieldLiteral) ? 1 : 0;
    auto names = ArrayOf<String*>::New(n);
    int32_t i = 0;
    for (Field* f : k->fields)
        if (f->flags & kFieldLiteral) names[i++] = StringNew(f->name.c_str());
    return names;
}

}  // namespace

// Describes each class to the runtime. The strings are the names scripts look up, and the member
// pointers tie them to the native fields and methods, so renaming a string changes what scripts
// can find.
void RegisterCorlibTypes(ImageBuilder& b) {
    constexpr uint32_t kCtorFlags = kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName;
    CorlibClasses& c = Corlib();
    Class* ienumerable = ClassFromName(State().corlib, "System.Collections", "IEnumerable");
    Class* icollection = ClassFromName(State().corlib, "System.Collections", "ICollection");
    Class* idictionary = ClassFromName(State().corlib, "System.Collections", "IDictionary");
    Class* ilist = ClassFromName(State().corlib, "System.Collections", "IList");
    Class* idictEnumerator = ClassFromName(State().corlib, "System.Collections", "IDictionaryEnumerator");

    b.ValueType<DictionaryEntry>("System.Collections", "DictionaryEntry")
        .Serializable()
        .Field("_key", &DictionaryEntry::_key, kFieldPrivate)
        .Field("_value", &DictionaryEntry::_value, kFieldPrivate)
        .Property("Key", &DictionaryEntry::get_Key)
        .Property("Value", &DictionaryEntry::get_Value);

    ClassBuilder table = b.Class<Hashtable>("System.Collections", "Hashtable");
    b.ValueType<Hashtable::bucket>("System.Collections", "Hashtable/bucket")
        .Flags(kClassNestedPublic | kClassSequentialLayout | kClassSealed)
        .Field("hashCode", &Hashtable::bucket::hashCode, kFieldPrivate)
        .Field("next", &Hashtable::bucket::next, kFieldPrivate)
        .Field("key", &Hashtable::bucket::key, kFieldPrivate)
        .Field("val", &Hashtable::bucket::val, kFieldPrivate);
    b.Class<Hashtable::Enumerator>("System.Collections", "Hashtable/HashtableEnumerator")
        .Sealed()
        .Implements(idictEnumerator)
        .Implements(c.ienumerator)
        .Field("hashtable", &Hashtable::Enumerator::_table, kFieldPrivate)
        .Field("current", &Hashtable::Enumerator::_current, kFieldPrivate)
        .Field("version", &Hashtable::Enumerator::_version, kFieldPrivate)
        .Field("index", &Hashtable::Enumerator::_index, kFieldPrivate)
        .VirtualMethod("MoveNext", &Hashtable::Enumerator::MoveNext)
        .Property("Current", &Hashtable::Enumerator::get_Current)
        .Property("Key", &Hashtable::Enumerator::get_Key)
        .Property("Value", &Hashtable::Enumerator::get_Value)
        .VirtualMethod("Reset", &Hashtable::Enumerator::Reset);
    // Completes the builder opened before bucket and Enumerator, once both of those have been
    // registered.
    table.Serializable()
        .Implements(idictionary)
        .Implements(icollection)
        .Implements(ienumerable)
        .Field("_buckets", &Hashtable::_buckets, kFieldPrivate)
        .Field("_entries", &Hashtable::_entries, kFieldPrivate)
        .Field("_count", &Hashtable::_count, kFieldPrivate)
        .Field("_freeList", &Hashtable::_freeList, kFieldPrivate)
        .Field("_freeCount", &Hashtable::_freeCount, kFieldPrivate)
        .Field("_version", &Hashtable::_version, kFieldPrivate)
        .Method("Add", &Hashtable::Add)
        .Method("Remove", &Hashtable::Remove)
        .Method("ContainsKey", &Hashtable::ContainsKey)
        .Method("Contains", &Hashtable::Contains)
        .Method("ContainsValue", &Hashtable::ContainsValue)
        .Method("Clear", &Hashtable::Clear)
        .Method("GetEnumerator", &Hashtable::GetEnumerator)
        .Property("Count", &Hashtable::get_Count)
        .Property("Item", &Hashtable::get_Item, &Hashtable::set_Item);

    b.Class<ArrayList>("System.Collections", "ArrayList")
        .Serializable()
        .Implements(ilist)
        .Implements(icollection)
        .Implements(ienumerable)
        .Field("_items", &ArrayList::_items, kFieldPrivate)
        .Field("_size", &ArrayList::_size, kFieldPrivate)
        .Field("_version", &ArrayList::_version, kFieldPrivate)
        .Method("Add", &ArrayList::Add)
        .Method("Insert", &ArrayList::Insert)
        .Method("RemoveAt", &ArrayList::RemoveAt)
        .Method("Remove", &ArrayList::Remove)
        .Method("IndexOf", &ArrayList::IndexOf)
        .Method("Contains", &ArrayList::Contains)
        .Method("Clear", &ArrayList::Clear)
        .Property("Count", &ArrayList::get_Count)
        .Property("Item", &ArrayList::get_Item, &ArrayList::set_Item);

    // These numbers must stay within 0 to 2: FromTicks accepts no others, and Make has just two
    // bits for them.
    b.Enum<DateTimeKind>("System", "DateTimeKind").Constant("Unspecified", 0).Constant("Utc", 1).Constant("Local", 2);
    Class* timeSpan = b.ValueType<TimeSpan>("System", "TimeSpan")
                          .Serializable()
                          .Field("_ticks", &TimeSpan::_ticks, kFieldPrivate)
                          .Property("Ticks", &TimeSpan::get_Ticks)
                          .Property("Days", &TimeSpan::get_Days)
                          .Property("Hours", &TimeSpan::get_Hours)
                          .Property("Minutes", &TimeSpan::get_Minutes)
                          .Property("Seconds", &TimeSpan::get_Seconds)
                          .Property("Milliseconds", &TimeSpan::get_Milliseconds)
                          .Property("TotalDays", &TimeSpan::get_TotalDays)
                          .Property("TotalHours", &TimeSpan::get_TotalHours)
                          .Property("TotalMinutes", &TimeSpan::get_TotalMinutes)
                          .Property("TotalSeconds", &TimeSpan::get_TotalSeconds)
                          .Property("TotalMilliseconds", &TimeSpan::get_TotalMilliseconds)
                          .Method("FromSeconds", &TimeSpan::FromSeconds)
                          .Method("FromMilliseconds", &TimeSpan::FromMilliseconds)
                          .Method("Add", &TimeSpan::Add)
                          .Method("Subtract", &TimeSpan::Subtract)
                          .Get();
    // ValueText asks this hook first. Without it, a span formatted from its raw bytes would print
    // as its type name.
    timeSpan->valueText = [](const void* p) { return SpanText(*static_cast<const TimeSpan*>(p)); };
    Class* dateTime = b.ValueType<DateTime>("System", "DateTime")
                          .Serializable()
                          .Field("dateData", &DateTime::dateData, kFieldPrivate)
                          .Method(".ctor", &DateTime::CtorTicks, kCtorFlags)
                          .Method(".ctor", &DateTime::CtorTicksKind, kCtorFlags)
                          .Method(".ctor", &DateTime::CtorDate, kCtorFlags)
                          .Method(".ctor", &DateTime::CtorDateTime, kCtorFlags)
                          .Property("Ticks", &DateTime::get_Ticks)
                          .Property("Kind", &DateTime::get_Kind)
                          .Property("Year", &DateTime::get_Year)
                          .Property("Month", &DateTime::get_Month)
                          .Property("Day", &DateTime::get_Day)
                          .Property("Hour", &DateTime::get_Hour)
                          .Property("Minute", &DateTime::get_Minute)
                          .Property("Second", &DateTime::get_Second)
                          .Property("Millisecond", &DateTime::get_Millisecond)
                          .Property("DayOfYear", &DateTime::get_DayOfYear)
                          .Property("Date", &DateTime::get_Date)
                          .Property("Now", &DateTime::get_Now)
                          .Property("UtcNow", &DateTime::get_UtcNow)
                          .Property("Today", &DateTime::get_Today)
                          .Method("AddTicks", &DateTime::AddTicks)
                          .Method("AddSeconds", &DateTime::AddSeconds)
                          .Method("AddDays", &DateTime::AddDays)
                          .Method("Subtract", &DateTime::Subtract)
                          .Method("ToUniversalTime", &DateTime::ToUniversalTime)
                          .Method("ToLocalTime", &DateTime::ToLocalTime)
                          .Method("CompareTo", &DateTime::CompareTo)
                          .Get();
    dateTime->valueText = [](const void* p) { return DateText(*static_cast<const DateTime*>(p)); };

    // Adds methods to the existing enum base class instead of creating a class.
    ClassBuilder(c.enumClass)
        .Method("GetName", &ManagedGetName)
        .Method("IsDefined", &ManagedIsDefined)
        .Method("Parse", &ManagedParseExact)
        .Method("Parse", &ManagedParse)
        .Method("GetValues", &ManagedGetValues)
        .Method("GetNames", &ManagedGetNames);

    b.Class<StringBuilder>("System.Text", "StringBuilder")
        .Sealed()
        .Serializable()
        .Field("_chars", &StringBuilder::_chars, kFieldPrivate)
        .Field("_length", &StringBuilder::_length, kFieldPrivate)
        .Method("Append", static_cast<StringBuilder* (StringBuilder::*)(String*)>(&StringBuilder::Append))
        .Method("Append", static_cast<StringBuilder* (StringBuilder::*)(char16_t)>(&StringBuilder::Append))
        .Method("Append", static_cast<StringBuilder* (StringBuilder::*)(int32_t)>(&StringBuilder::Append))
        .Method("Append", static_cast<StringBuilder* (StringBuilder::*)(float)>(&StringBuilder::Append))
        .Method("Append", static_cast<StringBuilder* (StringBuilder::*)(double)>(&StringBuilder::Append))
        .Method("Append", &StringBuilder::AppendObject)
        .Method("AppendLine", &StringBuilder::AppendLine)
        .Method("Insert", &StringBuilder::Insert)
        .Method("Remove", &StringBuilder::Remove)
        .Method("Replace", &StringBuilder::Replace)
        .Method("Clear", &StringBuilder::Clear)
        .Property("Length", &StringBuilder::get_Length, &StringBuilder::set_Length)
        .Property("Chars", &StringBuilder::get_Chars, &StringBuilder::set_Chars);
}

}  // namespace script
