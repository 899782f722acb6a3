// The general pasteboard as text for scripts.

#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Libraries/Plugins/iOS/TQUtils.h"
#include "platform/ios/UIPasteboard.h"

// Answers null when the pasteboard gives no string, which stays distinct from an empty one;
// otherwise the text goes out as a copy made by makeStringCopy.
extern "C" char* _GetClipboardText(void)
{
    std::shared_ptr<NSString> text = UIPasteboard::generalPasteboard().string();
    if (!text)
        return nullptr;
    return TQUtils::makeStringCopy(text->str());
}

extern "C" void _SetClipboardText(const char* text)
{
    UIPasteboard::generalPasteboard().setString(std::make_shared<NSString>(TQUtils::createNSString(text)));
}
