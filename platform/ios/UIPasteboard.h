#pragma once

// The general pasteboard as text: none until a string is set. Thread-safe.

#include <memory>
#include <mutex>
#include <string>

#include "platform/ios/HostObjects.h"

class UIPasteboard final : public NSObject
{
public:
    const char* ClassName() const override { return "UIPasteboard"; }
    static UIPasteboard& generalPasteboard();
    // Null when the pasteboard holds no string.
    std::shared_ptr<NSString> string() const;
    // Null empties the pasteboard.
    void setString(const std::shared_ptr<NSString>& text);
    int writes = 0;

private:
    mutable std::mutex m_Lock;
    std::shared_ptr<NSString> m_Text;
};
