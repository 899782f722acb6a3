/*
 * Answers small device questions for the engine by asking the platform layer and translating the
 * result. Language, launch storyboard name and device kind are worked out on first request and
 * then served from one shared Kept record until ResetPlatformQueryCache replaces it. Font lookup,
 * the sleep setting and URL opening keep nothing and go to the platform on each call.
 */
#include "Runtime/iOSPlatform/PlatformQueries.h"

#include <cstring>

#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/SystemFonts.h"

namespace
{
struct LanguageRow
{
    const char* code;
    int32_t number;
};

// Tried before the two-letter table, where the plain "zh" row would otherwise catch these.
// "zh-Hant-TW" matches "zh-Hant" and gives 41, while "zh-CN" matches no prefix here and falls
// through to 6.
const LanguageRow kPrefixRows[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};

// Several codes may share a number: "he" and "iw" give 17, "id" and "in" 20, "no" and "nb" 26,
// "hr" and "sr" 31.
const LanguageRow kTwoLetterRows[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39}};

// A value of -1 means not worked out yet. The storyboard needs two flags, because "read but
// absent" is also an answer worth keeping.
struct Kept
{
    int32_t language = -1;
    bool storyboardRead = false;
    std::string storyboard;
    bool hasStoryboard = false;
    int isIPhone = -1;
};

Kept& K()
{
    static Kept kept;
    return kept;
}
} // namespace

int32_t LanguageCodeToNumber(const char* language)
{
    if (language == nullptr)
        return kSystemLanguageUnknown;
    for (const LanguageRow& row : kPrefixRows)
        if (std::strncmp(language, row.code, std::strlen(row.code)) == 0)
            return row.number;
    // Guards the two-character comparison below. Only those two characters count, so "en-GB" gives
    // 10.
    if (std::strlen(language) < 2)
        return kSystemLanguageUnknown;
    for (const LanguageRow& row : kTwoLetterRows)
        if (language[0] == row.code[0] && language[1] == row.code[1])
            return row.number;
    return kSystemLanguageUnknown;
}

int32_t GetSystemLanguage()
{
    Kept& k = K();
    // An unknown language is kept as 42, which is not negative, so it is not looked up again.
    if (k.language < 0)
        k.language = LanguageCodeToNumber(GetPreferredLanguage());
    return k.language;
}

SystemFontInfo FindSystemFont(const char* family, bool bold, bool italic)
{
    SystemFontInfo info;
    SystemFontMatch match;
    // The untouched defaults, empty strings and false flags, are the "not found" answer. No Kept
    // state is used here, which matters because that record has no lock.
    if (!MatchSystemFont(family, bold, italic, match))
        return info;
    info.fontName = match.fontName;
    info.familyName = match.familyName;
    info.styleName = match.styleName;
    // The path travels in a 256-byte buffer: a longer one is left out.
    if (match.filePath.size() < 256)
        info.filePath = match.filePath;
    info.bold = match.bold;
    info.italic = match.italic;
    return info;
}

const char* const* GetFallbackFonts()
{
    return GetFallbackFontNames();
}

const char* GetLaunchStoryboardName()
{
    Kept& k = K();
    if (!k.storyboardRead)
    {
        // Set before the lookup so that a missing key, or a value that is not a string, is
        // remembered as absent too.
        k.storyboardRead = true;
        id value = InfoPlistValue("UILaunchStoryboardName");
        if (auto text = std::dynamic_pointer_cast<NSString>(value))
        {
            k.storyboard = text->UTF8String();
            k.hasStoryboard = true;
        }
    }
    // The pointer refers to the kept string, so it stays usable only until the cache is reset.
    return k.hasStoryboard ? k.storyboard.c_str() : nullptr;
}

bool IsIPhoneModel()
{
    Kept& k = K();
    if (k.isIPhone < 0)
    {
        const char* model = GetDeviceModel();
        // A null model counts as not an iPhone, and that answer is kept as 0.
        k.isIPhone = model != nullptr && std::strncmp(model, "iPhone", 6) == 0 ? 1 : 0;
    }
    return k.isIPhone == 1;
}

bool GetScreenCanSleep()
{
    // The platform flag has the opposite sense: it is true when sleeping is disabled, so both
    // accessors negate it.
    return !UIApplication::sharedApplication().idleTimerDisabled;
}

void SetScreenCanSleep(bool allow)
{
    UIApplication::sharedApplication().idleTimerDisabled = !allow;
}

void OpenURLExternally(const char* url)
{
    UIApplication::sharedApplication().openURL(url != nullptr ? url : "");
}

void ResetPlatformQueryCache()
{
    K() = Kept();
}
