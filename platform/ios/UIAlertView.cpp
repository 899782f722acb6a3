/*
 * Keeps shown alerts in one process-wide list: show appends the alert, while dismissing changes
 * only the alert's own fields, so it stays listed until ResetShown.
 */
#include "platform/ios/UIAlertView.h"

namespace
{
std::vector<std::shared_ptr<UIAlertView>> g_Shown;
}

void UIAlertView::show()
{
    visible = true;
    g_Shown.push_back(std::static_pointer_cast<UIAlertView>(shared_from_this()));
}

void UIAlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    visible = false;
    dismissedWithButton = index;
    dismissAnimated = animated;
}

std::vector<std::shared_ptr<UIAlertView>>& UIAlertView::Shown() { return g_Shown; }
void UIAlertView::ResetShown() { g_Shown.clear(); }
