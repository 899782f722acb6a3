#pragma once

// Images, image views and the activity indicator as the launch screen uses
// them. A PNG file is read
// with libpng (8-bit RGBA, whatever the file's own format); its scale comes
// from the "@2x" or "@3x" before the extension, as the system reads it. An
// asset-catalog image is the PNG <bundle>/ImageAssets/<name>.png. Also the
// nib stand-in: a nib is the JSON file <bundle>/<name>.nib listing its
// top-level views ({"objects": [{"class": "UIView", "width": w, "height":
// h}, ...]}). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostScreens.h"

class NSBundle;

class UIImage final : public NSObject
{
public:
    UIImage() = default;
    // An image known by its PNG form, as the game kit hands out player and
    // achievement photos: the size in points at scale 1.
    UIImage(CGSize size, std::vector<uint8_t> png)
        : m_Width(int(size.width)), m_Height(int(size.height)), m_Png(std::move(png))
    {
    }
    const char* ClassName() const override { return "UIImage"; }
    // Null when the file is missing or is not a readable PNG.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // The asset catalog's image of that name, or null.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);

    // Points: pixels divided by the scale.
    CGSize size() const { return CGSize{m_Width / m_Scale, m_Height / m_Scale}; }
    double scale() const { return m_Scale; }
    int pixelWidth() const { return m_Width; }
    int pixelHeight() const { return m_Height; }
    // RGBA8, top row first.
    const std::vector<uint8_t>& pixels() const { return m_Pixels; }
    // Where it was read from.
    const std::string& path() const { return m_Path; }
    // The PNG form it was made from; empty for an image read from a file.
    const std::vector<uint8_t>& PngBytes() const { return m_Png; }

private:
    int m_Width = 0, m_Height = 0;
    double m_Scale = 1.0;
    std::vector<uint8_t> m_Pixels;
    std::string m_Path;
    std::vector<uint8_t> m_Png;
};

// The folder asset-catalog images are read from.
std::string ImageAssetFolder();

class UIImageView : public UIView
{
public:
    const char* ClassName() const override { return "UIImageView"; }
    UIImageView() = default;
    explicit UIImageView(std::shared_ptr<UIImage> image) : image(std::move(image)) {}
    std::shared_ptr<UIImage> image;
};

// A spinning activity indicator; the style is UIKit's number.
class UIActivityIndicatorView : public UIView
{
public:
    const char* ClassName() const override { return "UIActivityIndicatorView"; }
    explicit UIActivityIndicatorView(int style) : activityIndicatorViewStyle(style) {}
    void startAnimating() { m_Animating = true; }
    void stopAnimating() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }
    const int activityIndicatorViewStyle;
    CGPoint center; // in the superview

private:
    bool m_Animating = false;
};

// A view of a nib; `nibClass` is the class the nib names.
class NibView final : public UIView
{
public:
    const char* ClassName() const override { return "UIView"; }
    std::string nibClass;
};

// loadNibNamed:owner:options: the nib's top-level objects in order; empty
// when the bundle has no such nib or it cannot be read.
std::vector<std::shared_ptr<UIView>> LoadNibNamed(const NSBundle& bundle, const std::string& name);

// Removes `view` from `parent`'s subviews (removeFromSuperview, with the
// parent given: the stand-in views do not know their parent).
void RemoveSubview(std::vector<std::shared_ptr<UIView>>& subviews, const UIView* view);
