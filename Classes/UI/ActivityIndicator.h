#pragma once

// The spinning indicator on the launch screen, from launch to the first
// shown frame. At most one per process.

#include <memory>

#include "platform/ios/UIImage.h"

class ActivityIndicator final : public UIActivityIndicatorView
{
public:
    const char* ClassName() const override { return "ActivityIndicator"; }
    explicit ActivityIndicator(int style) : UIActivityIndicatorView(style) {}
    // Keeps the parent, joins its subviews and starts animating.
    void show(const std::shared_ptr<UIView>& parent);
    void removeFromSuperview();
    // Centred in the parent.
    void layoutSubviews() override;

private:
    std::shared_ptr<UIView> _parent;
};

// Only when no indicator exists and the style is not negative.
void ShowActivityIndicator(const std::shared_ptr<UIView>& parent, int style);
// Stops it, takes it out of its parent and releases it.
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
