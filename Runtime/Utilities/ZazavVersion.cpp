/*
 * Parses version text into five integers and orders versions by them. One cursor moves through the
 * text: ReadNumber takes each run of digits, and the first unexpected character is logged and ends
 * the parse with the fields read so far. The engine's own version is parsed once, during static
 * initialisation.
 */
#include "Runtime/Utilities/ZazavVersion.h"

#include "Runtime/Logging/LogAssert.h"

const char* const kZazavVersionString = "5.5.1p4";

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void ReportInvalid(const char* expected, char got)
{
    LogErrorF("Invalid version provided - %s or end of string expected, got %c", expected, got);
}

// A run of digits at p, or nothing at the end of the text. False (after the
// report) when something else stands there.
bool ReadNumber(const char*& p, int32_t& out)
{
    if (*p == '\0')
        return true;
    if (!IsDigit(*p))
    {
        ReportInvalid("number digit(0 - 9)", *p);
        return false;
    }
    int64_t value = 0;
    // Digits past the limit are still consumed, so the cursor reaches the separator:
    // "99999999999.2" gives major 2147483647 and minor 2.
    while (IsDigit(*p))
    {
        // Saturate instead of overflowing on absurd texts.
        if (value < INT32_MAX)
            value = value * 10 + (*p - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
        ++p;
    }
    out = int32_t(value);
    return true;
}

ZazavVersion g_ZazavVersion = ParseZazavVersion(kZazavVersionString);
} // namespace

ZazavVersion ParseZazavVersion(const char* text)
{
    ZazavVersion v;
    if (text == nullptr)
        return v;
    const char* p = text;
    if (!ReadNumber(p, v.major))
        return v;
    int32_t* parts[2] = {&v.minor, &v.build};
    for (int32_t* part : parts)
    {
        // Missing parts stay 0, so "5" reads as 5.0.0 final.
        if (*p == '\0')
            continue;
        if (*p != '.')
        {
            ReportInvalid("separator (.)", *p);
            return v;
        }
        ++p;
        if (!ReadNumber(p, *part))
            return v;
    }
    char c = *p;
    if (c >= 'A' && c <= 'Z')
        c = char(c - 'A' + 'a');
    switch (c)
    {
    case '\0': v.releaseType = ZazavVersion::kFinal; return v;
    case 'a': v.releaseType = ZazavVersion::kAlpha; break;
    case 'b': v.releaseType = ZazavVersion::kBeta; break;
    case 'f': v.releaseType = ZazavVersion::kFinal; break;
    case 'p': v.releaseType = ZazavVersion::kPatch; break;
    case 'x': v.releaseType = ZazavVersion::kExperimental; return v;
    default: ReportInvalid("release type(a|b|f|p|x)", *p); return v;
    }
    ++p;
    // Text after the revision digits is ignored.
    ReadNumber(p, v.revision);
    return v;
}

bool IsVersionLess(const ZazavVersion& a, const ZazavVersion& b)
{
    const int32_t av[5] = {a.major, a.minor, a.build, a.releaseType, a.revision};
    const int32_t bv[5] = {b.major, b.minor, b.build, b.releaseType, b.revision};
    // The first differing field decides: 5.5.1f9 is less than 5.5.1p1, because final (2) sorts
    // before patch (3).
    for (int i = 0; i < 5; ++i)
        if (av[i] != bv[i])
            return av[i] < bv[i];
    return false;
}

const ZazavVersion& GetZazavVersion()
{
    return g_ZazavVersion;
}
