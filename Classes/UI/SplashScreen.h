#pragma once

// The launch screen: from launch to the first shown frame the window shows
// the launch nib or the launch image the system itself showed at start,
// chosen for the device idiom, screen size, scale and orientation, and
// turned with the interface until the game view takes over. One view and
// one controller per process, between ShowSplashScreen and HideSplashScreen.

#include <memory>

#include "Classes/UI/ZazavViewControllerBaseiOS.h"
#include "platform/ios/UIImage.h"

class UIWindow;

// Set by SplashScreenController::create from Info.plist and the device.
extern bool canRotateToPortrait, canRotateToPortraitUpsideDown, canRotateToLandscapeRight, canRotateToLandscapeLeft;
extern bool splashIsOrientable, usesLaunchNib, splashLandscapeOnly;

class SplashScreen final : public UIImageView
{
public:
    const char* ClassName() const override { return "SplashScreen"; }
    static SplashScreen* Instance();
    static std::shared_ptr<SplashScreen> initWithFrame(CGSize frame);
    // Tells the screen manager the view's size and shows the launch picture
    // for `orientation`.
    void updateOrientation(int orientation);
    // The nib's view, else the image view, fills the bounds.
    void layoutSubviews() override;
    void FreeSubviews();

    std::shared_ptr<UIImageView> m_ImageView;
    std::shared_ptr<UIView> m_XibView;
};

class SplashScreenController final : public ZazavViewControllerBase
{
public:
    const char* ClassName() const override { return "SplashScreenController"; }
    static SplashScreenController* Instance();
    // The base's handlers, then the launch screen's own.
    void init() override;
    void create(const std::shared_ptr<UIWindow>& window);
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override;
};

void ShowSplashScreen(const std::shared_ptr<UIWindow>& window);
// Takes the view out of the window and releases view and controller.
void HideSplashScreen();
// The splash view as the window holds it (the indicator's parent).
std::shared_ptr<UIView> SplashScreenView();

// The launch image's file name for the device, scale and orientation (no
// extension), as updateOrientation reads it when no asset image exists.
std::string LaunchImageFileName(int orientation);
// The asset-catalog name tried first from iOS 7.0 on.
const char* LaunchImageAssetName();
