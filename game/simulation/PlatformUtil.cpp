/*
 * Converts between calendar dates and Unix seconds, reads and prints date text, describes the
 * device, and gathers frame-rate figures. Parsing runs through a cursor into a UtcDateTime, which
 * is checked against the calendar and then turned into a day count by integer arithmetic, with no
 * use of the system's time zone. FpsStats is separate: Record feeds the frame time to RecordDelta,
 * which updates the running figures that ToString prints.
 */
#include "game/simulation/PlatformUtil.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine-api/Material.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/WWW.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{

// Days from 1970-01-01 to a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, which puts the leap day last and keeps the month formula
    // regular. For 1970-01-01 the year becomes 1969, era 4, day 306 of that year, and the result
    // is 584388 + 135080 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Removes the leap days from the day count before dividing by 365, so the last day of a leap
    // year does not spill into the next.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int32_t>(y + (month <= 2 ? 1 : 0));
}

// The month must be 1 to 12, since it indexes the array; TryParse tests that first.
int32_t DaysInMonth(int32_t y, int32_t m)
{
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A cursor over the text that skips white space before every token.
struct Cursor
{
    std::string_view s;
    size_t i = 0;
    void Skip()
    {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
    }
    bool AtEnd()
    {
        Skip();
        return i >= s.size();
    }
    // 1 to maxDigits digits; the count in `digits`.
    bool Number(int32_t& value, int32_t maxDigits, int32_t& digits)
    {
        Skip();
        value = 0;
        digits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < maxDigits)
        {
            value = value * 10 + (s[i] - '0');
            ++i;
            ++digits;
        }
        // A digit left over is a failure, so "123" with a limit of 2 is refused and not read as
        // 12.
        return digits > 0 && !(i < s.size() && s[i] >= '0' && s[i] <= '9');
    }
    bool Char(char c)
    {
        Skip();
        if (i < s.size() && s[i] == c)
        {
            ++i;
            return true;
        }
        return false;
    }
};

// The bounds run from the first second of year 1 to the last second of year 9999.
const int64_t kMinSeconds = DaysFromCivil(1, 1, 1) * 86400;
const int64_t kMaxSeconds = DaysFromCivil(9999, 12, 31) * 86400 + 86399;

} // namespace

int64_t PlatformUtil::ToEpochSeconds(const UtcDateTime& t)
{
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

uint32_t PlatformUtil::UnixNow()
{
    int64_t s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return s < 0 ? 0u : static_cast<uint32_t>(s);
}

UtcDateTime PlatformUtil::FromUnixSeconds(int64_t seconds)
{
    if (seconds < kMinSeconds || seconds > kMaxSeconds)
        throw ArgumentError("PlatformUtil.FromUnixSeconds: " + std::to_string(seconds) + " is outside the calendar");
    // Rounds down for times before 1970, so that rest stays within 0 to 86399. For -1 the day is
    // -1 and rest is 86399, which gives 23:59:59 on 31 December 1969.
    int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    int64_t rest = seconds - days * 86400;
    UtcDateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int32_t>(rest / 3600);
    t.minute = static_cast<int32_t>(rest / 60 % 60);
    t.second = static_cast<int32_t>(rest % 60);
    return t;
}

// Writes out on success alone; a refused text leaves the caller's value as it was.
bool PlatformUtil::TryParse(std::string_view text, UtcDateTime& out)
{
    Cursor c{text};
    int32_t a, b, d, na, nb, nd;
    if (!c.Number(a, 4, na))
        return false;
    char sep = 0;
    for (char s : {'-', '/', '.'})
        if (c.Char(s))
        {
            sep = s;
            break;
        }
    // The second separator must equal the first. The last number may have four digits because it
    // can be the year.
    if (sep == 0 || !c.Number(b, 2, nb) || !c.Char(sep) || !c.Number(d, 4, nd))
        return false;
    UtcDateTime t;
    // Year-first dates may use any of the three separators, month-first dates just the slash:
    // "01/02/2024" is 2 January, and "01.02.2024" is refused.
    if (na == 4 && nd <= 2)
    {
        t.year = a, t.month = b, t.day = d;
    }
    else if (sep == '/' && na <= 2 && nd == 4)
    {
        t.month = a, t.day = b, t.year = d;
    }
    else
    {
        return false;
    }
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month))
        return false;
    // A date alone means midnight. If more text follows, hours and minutes are required, while the
    // T, the seconds and the Z are optional.
    if (!c.AtEnd())
    {
        c.Char('T');
        int32_t h, m, s = 0, nh, nm, ns;
        if (!c.Number(h, 2, nh) || !c.Char(':') || !c.Number(m, 2, nm))
            return false;
        if (c.Char(':') && !c.Number(s, 2, ns))
            return false;
        // The Z is consumed without effect, as the fields are taken as UTC either way.
        if (c.Char('Z'))
        {
        }
        if (!c.AtEnd() || h > 23 || m > 59 || s > 59)
            return false;
        t.hour = h, t.minute = m, t.second = s;
    }
    out = t;
    return true;
}

// The offset is subtracted: 1970-01-01 01:00:10 with 3600 gives 10. A result of 0 stands for
// unreadable text as well as for a time at or before the epoch, and late dates stop at 4294967295.
uint32_t PlatformUtil::ParseToUnix(std::string_view text, int32_t offsetSeconds)
{
    UtcDateTime t;
    if (!TryParse(text, t))
        return 0;
    int64_t span = ToEpochSeconds(t) - offsetSeconds;
    if (span <= 0)
        return 0;
    return span > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                       : static_cast<uint32_t>(span);
}

// TryParse can read this form back, since the year is padded to four digits.
std::string PlatformUtil::FormatUtc(const UtcDateTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string PlatformUtil::UtcNowText()
{
    int64_t s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return FormatUtc(FromUnixSeconds(s));
}

std::string PlatformUtil::DeviceDescription()
{
    static const char* const kinds[] = {"Unknown", "Handheld", "Console", "Desktop"};
    int32_t kind = ZazavEngine::SystemInfo::get_deviceType();
    // A kind outside the list is printed as its number.
    std::string text = kind >= 0 && kind < 4 ? kinds[kind] : std::to_string(kind);
    text += " / ";
    if (script::String* os = ZazavEngine::SystemInfo::get_operatingSystem())
    {
        char* utf8 = script::StringToCString(os);
        if (utf8 != nullptr)
            text += utf8;
        std::free(utf8);
    }
    return text;
}

ZazavEngine::WWW* PlatformUtil::StartDownload(const std::string& url)
{
    return ZazavEngine::WWW::New(script::StringNew(url.c_str()));
}

// --- FpsStats

void FpsStats::Reset()
{
    // Starting values that the first recorded sample replaces, as a recorded rate is between 0 and
    // 2147483647.
    min = 2147483647;
    max = -1;
    current = -1;
    sum = 0;
    count = 0;
}

// Rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN gives 0, and values beyond
// the 32-bit range are clamped, because casting them would be undefined.
int32_t FpsStats::RoundToInt(float value)
{
    double v = static_cast<double>(value);
    if (!(v > -2147483648.0))
        return std::isnan(v) ? 0 : std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    double r = std::floor(v);
    double diff = v - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0))
        r += 1.0;
    return static_cast<int32_t>(r);
}

int32_t FpsStats::Record()
{
    return RecordDelta(ZazavEngine::Time::get_deltaTime());
}

int32_t FpsStats::RecordDelta(float deltaTime)
{
    // A zero, negative, infinite or NaN frame time returns 0 and leaves the figures alone. A frame
    // time of 0.02 counts as 50.
    if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime))
        return 0;
    int32_t fps = RoundToInt(1.0f / deltaTime);
    current = fps;
    if (max < fps)
        max = fps;
    if (fps < min)
        min = fps;
    // Added as unsigned so that a long run wraps around; signed overflow would be undefined.
    sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(fps));
    count += 1;
    return fps;
}

std::string FpsStats::ToString() const
{
    return "FPS min " + std::to_string(min) + " max " + std::to_string(max) + " avg " + std::to_string(get_Average());
}

// --- MaterialTextureSetter

void MaterialTextureSetter::Start()
{
    if (ZazavEngine::Object::op_Implicit(material))
        material->SetTexture(0, texture);
}

} // namespace zz::game
