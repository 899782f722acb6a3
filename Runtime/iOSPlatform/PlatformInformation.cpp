#include "Runtime/iOSPlatform/PlatformInformation.h"

#include <iterator>

#include "Runtime/Connect/DeviceInfoSources.h"
#include "Runtime/iOSPlatform/PlatformQueries.h"

namespace
{
// Indexed by the system-language number, so not alphabetical: "hr" sits
// between "ru" and "sk".
const char* const kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
};
static_assert(std::size(kLanguageCodes) == 40);
} // namespace

int32_t GetRuntimePlatform()
{
    return kRuntimePlatformIPhone;
}

int32_t GetOperatingSystemFamily()
{
    return 0;
}

std::string GetRuntimePlatformName()
{
    return "iPhonePlayer";
}

bool SupportsSensorBit1()
{
    return true;
}

bool SupportsSensorBit2()
{
    return true;
}

std::string SystemLanguageToCode(int32_t language)
{
    // Compared unsigned, so negative numbers fall out with the large ones.
    const auto index = static_cast<uint32_t>(language);
    if (index >= std::size(kLanguageCodes))
        return std::string();
    return kLanguageCodes[index];
}

void InstallOnlineServicesPlatformInfo()
{
    ZazavEngine::Connect::SetSystemLanguageCodeSource([] { return SystemLanguageToCode(GetSystemLanguage()); });
}
