// _GetLaunchContext: the bundle's "LaunchContext.json" handed to scripts as
// text, never null; the text is not parsed here.

#include <fstream>
#include <sstream>

#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Libraries/Plugins/iOS/TQUtils.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"

namespace
{
// The lead byte tells how many continuation bytes follow, each adding six bits to cp. For C3 A9,
// extra is 1 and cp starts at 3, then 3 << 6 | 0x29 gives 0xE9, which passes. Empty text passes
// too.
bool IsUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        else if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        else
            return false;
        // i + extra is the index of the sequence's last byte, so a text cut off in the middle
        // fails before the loop reads past its end.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below
        // the 0x80 that two bytes must reach.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace

extern "C" char* _GetLaunchContext(void)
{
    std::shared_ptr<NSBundle> bundle = NSBundle::mainBundle();
    std::string path = bundle ? bundle->pathForResource("LaunchContext", "json") : std::string();
    std::ifstream in(path, std::ios::binary);
    // Scripts get the same empty string for a missing file, an unreadable one and an empty one;
    // the first two are also logged.
    if (path.empty() || !in)
    {
        NSLog("[LaunchContext] LaunchContext.json is missing from the main bundle");
        return TQUtils::makeStringCopy(std::string());
    }
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    if (in.bad() || !IsUtf8(text))
    {
        NSLog("[LaunchContext] Could not read contents of LaunchContext.json %@",
              "The file couldn't be opened because the text encoding of its contents can't be determined.");
        return TQUtils::makeStringCopy(std::string());
    }
    return TQUtils::makeStringCopy(text);
}
