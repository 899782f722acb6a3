/*
 * Owns the one launch indicator through g_Indicator and hangs it in a parent view.
 * ShowActivityIndicator creates it, gives it the screen's scale, then show attaches, animates and
 * centres it; HideActivityIndicator undoes this in reverse. A second show, or a hide without an
 * indicator, does nothing.
 */
#include "Classes/UI/ActivityIndicator.h"

#include <algorithm>

#include "Classes/Zazav/DisplayManager.h"

namespace
{
std::shared_ptr<ActivityIndicator> g_Indicator;
} // namespace

void ActivityIndicator::show(const std::shared_ptr<UIView>& parent)
{
    _parent = parent;
    if (_parent)
        _parent->subviews.push_back(std::static_pointer_cast<UIView>(shared_from_this()));
    startAnimating();
    layoutSubviews();
}

void ActivityIndicator::removeFromSuperview()
{
    if (!_parent)
        return;
    auto& siblings = _parent->subviews;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::shared_ptr<UIView>& v) { return v.get() == this; }),
                   siblings.end());
    // While attached, the parent's subviews and _parent own each other, so this reset ends the
    // cycle. It comes last because siblings refers into the parent.
    _parent.reset();
}

void ActivityIndicator::layoutSubviews()
{
    if (_parent)
        center = CGPoint{_parent->frameSize.width / 2, _parent->frameSize.height / 2};
}

void ShowActivityIndicator(const std::shared_ptr<UIView>& parent, int style)
{
    if (g_Indicator || style < 0)
        return;
    g_Indicator = std::make_shared<ActivityIndicator>(style);
    g_Indicator->contentScaleFactor = ScreenScale(*HostScreen::mainScreen());
    g_Indicator->show(parent);
}

void HideActivityIndicator()
{
    if (!g_Indicator)
        return;
    g_Indicator->stopAnimating();
    g_Indicator->removeFromSuperview();
    g_Indicator.reset();
}

ActivityIndicator* GetActivityIndicator()
{
    return g_Indicator.get();
}
