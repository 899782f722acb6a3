#pragma once

// A recording alert view: show records it among the shown alerts (title,
// message, delegate, buttons, background colour); dismiss records the button.
// Headless: nothing is drawn. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostObjects.h"

class UIAlertView final : public NSObject
{
public:
    const char* ClassName() const override { return "UIAlertView"; }
    std::shared_ptr<NSString> title;   // null: no title
    std::shared_ptr<NSString> message;
    const void* delegate = nullptr;
    std::shared_ptr<NSString> cancelButtonTitle; // null: no cancel button
    std::vector<std::string> otherButtonTitles;
    std::string backgroundColor; // a colour name; empty is the default
    bool visible = false;
    int dismissedWithButton = -1;
    bool dismissAnimated = false;

    void show();
    void dismissWithClickedButtonIndex(int index, bool animated);

    // Every alert shown since the last reset, in order.
    static std::vector<std::shared_ptr<UIAlertView>>& Shown();
    static void ResetShown();
};
