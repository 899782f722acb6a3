/*
 * Guards one shared text with a mutex; string() returns its own reference, so a later setString
 * cannot pull the text away.
 */
#include "platform/ios/UIPasteboard.h"

UIPasteboard& UIPasteboard::generalPasteboard()
{
    static UIPasteboard* board = new UIPasteboard();
    return *board;
}

std::shared_ptr<NSString> UIPasteboard::string() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Text;
}

void UIPasteboard::setString(const std::shared_ptr<NSString>& text)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Text = text;
    ++writes;
}
