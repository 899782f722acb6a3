#pragma once

// Small services of the engine's iOS layer: the engine's system-language
// number, installed fonts by family and style, the launch storyboard name,
// the device kind (the exclude-from-backup flag is SetFileBackupFlags of
// platform/ios/BackupExclusion.h, beneath the file system), the screen-sleep
// setting and opening a URL in another application. Main thread, except the
// font and file-flag queries, which the text and file modules call from any
// thread.

#include <cstdint>
#include <string>

// 0..41 name the engine's languages, 42 is unknown.
enum
{
    kSystemLanguageUnknown = 42
};

// The first preferred language's number, worked out on the first call and
// kept for the process.
int32_t GetSystemLanguage();
// The table behind it: prefix rows first, then the first two letters.
int32_t LanguageCodeToNumber(const char* language);

struct SystemFontInfo
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string filePath; // at most 255 bytes, else empty
    bool bold = false;
    bool italic = false;
};

// The installed face of the family with the traits; everything empty and
// both flags false when the family is not installed.
SystemFontInfo FindSystemFont(const char* family, bool bold, bool italic);

// The fallback font names chosen for the language, closed by a null entry.
const char* const* GetFallbackFonts();

// "UILaunchStoryboardName" of the bundle's Info.plist, read once; null when
// absent.
const char* GetLaunchStoryboardName();

// Whether the hardware model begins with "iPhone"; worked out once.
bool IsIPhoneModel();

bool GetScreenCanSleep();
void SetScreenCanSleep(bool allow);

void OpenURLExternally(const char* url);

// Forgets the kept answers (tests that change the device).
void ResetPlatformQueryCache();
