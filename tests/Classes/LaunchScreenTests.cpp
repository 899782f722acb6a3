// The launch screen: which launch nib or image a device shows, read from a
// sandbox bundle with PNG files made here (libpng, and ImageMagick as the
// outside writer), how it turns with the interface, and its show and hide.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/iOSPlatform/PlatformQueries.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UIImage.h"
#include "platform/ios/UIViewController.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// One simulated device, handed to Use. Width and height are points in portrait, so 375 x 667 at
// scale 2 stands for 750 x 1334 pixels. Use also derives the two iOS version flags from the
// version text.
struct Device
{
    int idiom;
    int width, height;
    float scale;
    const char* version;
};
const Device kPhone667{0, 375, 667, 2.0f, "9.3"};
const Device kPad{1, 768, 1024, 2.0f, "8.4"};
const Device kPhone736{0, 414, 736, 3.0f, "10.3"};
const Device kPhone480{0, 320, 480, 2.0f, "7.1"};

// A small RGBA PNG whose first pixel carries `marker`.
void WritePNG(const std::string& path, int width, int height, uint8_t marker)
{
    // The cast comes first, so the whole product is computed as size_t. Every byte starts as 128,
    // which no test uses as a marker, so reading the wrong pixel cannot pass for a match.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x80);
    pixels[0] = marker;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = unsigned(width);
    image.height = unsigned(height);
    image.format = PNG_FORMAT_RGBA;
    // A stride of 0 means tightly packed rows. A failed ASSERT leaves only this helper: the test
    // is marked failed but its body runs on.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
}

class LaunchScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellState();
        HostResetMethodTable();
        ResetIOSScreenState();
        CreateScreenManagerIPhone();
        window = std::make_shared<UIWindow>();
        // The bundle folder has to exist before ImageAssets can be made inside it. Both are in
        // place before the sandbox root points at them.
        mkdir(Bundle().c_str(), 0755);
        mkdir((Bundle() + "/ImageAssets").c_str(), 0755);
        SetSandboxRoot(folder.Path().c_str());
    }
    void TearDown() override
    {
        // Several tests end with the launch screen still up, so it is taken down here while the
        // sandbox and device are still set. After a test that has hidden it already, this runs
        // with none shown.
        HideSplashScreen();
        // The root is cleared before the plist is reloaded, so the reload does not pick up this
        // test's Info.plist again.
        SetSandboxRoot(nullptr);
        ReloadInfoPlist();
        ResetPlatformQueryCache();
        SetDeviceProfile(DeviceProfile());
        ResetHostScreens();
        SetScreenManager(nullptr);
        ResetIOSScreenState();
        HostResetMethodTable();
        ResetShellState();
    }
    std::string Bundle() const { return folder.Path() + "/Zazav.app"; }
    // Switches the simulated device and plist, and may be called several times in one test. Image,
    // asset and nib files from earlier steps stay in the bundle. Call it before ShowSplashScreen,
    // so the launch screen is built for the new device.
    void Use(const Device& d, const std::string& plist)
    {
        DeviceProfile profile;
        profile.idiom = d.idiom;
        profile.screenWidth = d.width;
        profile.screenHeight = d.height;
        profile.screenScale = d.scale;
        profile.systemVersion = d.version;
        SetDeviceProfile(profile);
        ResetHostScreens();
        // The shell's version flags are set here by hand. "7.1" gives true and false, "8.4" gives
        // true for both. "10.3" has to rank above "8.0", which a plain text comparison would get
        // wrong.
        ios70OrLater = CompareVersions(d.version, "7.0") >= 0;
        ios80OrLater = CompareVersions(d.version, "8.0") >= 0;
        // The unnamed stream replaces any earlier plist and closes at the end of this statement,
        // so the text is on disk before ReloadInfoPlist reads it.
        std::ofstream(Bundle() + "/Info.plist") << plist;
        ReloadInfoPlist();
        ResetPlatformQueryCache();
    }
    // The size is 4 x 8 whatever the device, since tests tell images apart by marker and not by
    // dimensions.
    void Image(const std::string& name, uint8_t marker) { WritePNG(Bundle() + "/" + name + ".png", 4, 8, marker); }
    void Asset(const std::string& name, uint8_t marker)
    {
        WritePNG(Bundle() + "/ImageAssets/" + name + ".png", 4, 8, marker);
    }
    void Nib(const std::string& name)
    {
        // Two top-level objects of different classes let a test see which of them the loader
        // picks.
        std::ofstream(Bundle() + "/" + name + ".nib") << R"({"objects": [{"class": "UIView"}, {"class": "UILabel"}]})";
    }
    // The first pixel's red value of the shown image, -1 for none.
    int Shown() const
    {
        // Three states give -1: no launch screen, no image view (as when a nib is shown), and an
        // image view without an image. A pixel byte is 0 to 255, so -1 cannot be mistaken for a
        // marker.
        SplashScreen* s = SplashScreen::Instance();
        if (s == nullptr || !s->m_ImageView || !s->m_ImageView->image)
            return -1;
        return s->m_ImageView->image->pixels()[0];
    }

    ScratchFolder folder{"zz-launch-screen"};
    std::shared_ptr<UIWindow> window;
};

const char kPortraitOnly[] = R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"]})";
const char kLandscapeOnly[] = R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationLandscapeRight",
                                 "UIInterfaceOrientationLandscapeLeft"]})";

TEST_F(LaunchScreen, FileNamesFollowDeviceSizeScaleAndOrientation)
{
    struct Case
    {
        Device device;
        const char* plist;
        // UIKit's interface orientation values: 1 is portrait, 3 landscape right, 4 landscape
        // left.
        int orientation;
        const char* file;
    };
    // The plist can overrule the orientation asked for. The landscape-only pad gives the same
    // Landscape file for 3 and for 1, and the portrait-only pad gives Portrait even for 4.
    const Case cases[] = {
        // Not orientable: no orientation suffix; the 667-point size brings "-800".
        {kPhone667, kPortraitOnly, 1, "LaunchImage-800-667h@2x"},
        {kPad, kLandscapeOnly, 3, "LaunchImage-700-Landscape@2x~ipad"},
        {kPad, kLandscapeOnly, 1, "LaunchImage-700-Landscape@2x~ipad"}, // portrait unsupported
        {kPad, kPortraitOnly, 4, "LaunchImage-700-Portrait@2x~ipad"},
        {kPhone736, kPortraitOnly, 3, "LaunchImage-800-Portrait-736h@3x"}, // 736 points rotate
        {kPhone480, kPortraitOnly, 1, "LaunchImage-700@2x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Use(c.device, c.plist);
        // No PNG of the expected name exists yet at this point. It is written further down, so
        // marker 7 can only appear if updateOrientation looks for the file again.
        ShowSplashScreen(window);
        EXPECT_EQ(LaunchImageFileName(c.orientation), c.file);
        Image(c.file, 7);
        SplashScreen::Instance()->updateOrientation(c.orientation);
        EXPECT_EQ(Shown(), 7) << "the PNG of that name is shown";
        // The scale agrees with the suffix in the name: 3 for the "@3x" row, 2 for the "@2x" rows.
        EXPECT_EQ(SplashScreen::Instance()->m_ImageView->image->scale(), c.device.scale > 2 ? 3.0 : 2.0);
        HideSplashScreen();
        // Two rows share a file name, so a PNG left behind would already be there when the second
        // of them is first shown.
        std::remove((Bundle() + "/" + c.file + ".png").c_str());
    }
    // A 667-point phone at scale 3 still reads the "@2x" file.
    Use(Device{0, 375, 667, 3.0f, "9.0"}, kPortraitOnly);
    EXPECT_EQ(LaunchImageFileName(1), "LaunchImage-800-667h@2x");
    // Below iOS 7 the name has no version part, and at scale 1 no "@2x", which leaves just the
    // height.
    Use(Device{0, 320, 568, 1.0f, "6.1"}, kPortraitOnly);
    ios70OrLater = false;
    EXPECT_EQ(LaunchImageFileName(1), "LaunchImage-568h");
}

TEST_F(LaunchScreen, AnAssetImageComesFirstAndAMissingImageShowsNone)
{
    Use(kPhone667, kPortraitOnly);
    EXPECT_STREQ(LaunchImageAssetName(), "LaunchImage~667h");
    // Both sources exist with different markers, so the value shown tells which one won. The steps
    // below remove them one at a time and show the screen anew.
    Image("LaunchImage-800-667h@2x", 1);
    Asset("LaunchImage~667h", 2);
    ShowSplashScreen(window);
    EXPECT_EQ(Shown(), 2);
    HideSplashScreen();

    std::remove((Bundle() + "/ImageAssets/LaunchImage~667h.png").c_str());
    ShowSplashScreen(window);
    EXPECT_EQ(Shown(), 1) << "without the asset, the file";
    HideSplashScreen();

    std::remove((Bundle() + "/LaunchImage-800-667h@2x.png").c_str());
    ShowSplashScreen(window);
    // Checked first, so that the -1 below means a view without an image and not a missing view.
    ASSERT_TRUE(SplashScreen::Instance()->m_ImageView) << "the image view exists without an image";
    EXPECT_EQ(Shown(), -1);
    HideSplashScreen();

    // Not a PNG: no image either.
    std::ofstream(Bundle() + "/LaunchImage-800-667h@2x.png") << "not a png";
    ShowSplashScreen(window);
    EXPECT_EQ(Shown(), -1);

    struct Idiom
    {
        Device device;
        const char* asset;
    };
    // The pad has a name of its own and phones of 568, 667 or 736 points get a height suffix. The
    // 480-point phone and the 1920 x 1080 device fall back to the plain name.
    for (const Idiom& i : {Idiom{kPad, "LaunchImage~iPad"}, Idiom{kPhone736, "LaunchImage~736h"},
                           Idiom{kPhone480, "LaunchImage"}, Idiom{Device{0, 320, 568, 2, "9.0"}, "LaunchImage~568h"},
                           Idiom{Device{2, 1920, 1080, 1, "9.0"}, "LaunchImage"}})
    {
        Use(i.device, kPortraitOnly);
        EXPECT_STREQ(LaunchImageAssetName(), i.asset);
    }
}

TEST_F(LaunchScreen, TheLaunchNibIsUsedFromIOS8WhenTheStoryboardNamesIt)
{
    const std::string plist =
        R"({"UILaunchStoryboardName": "LaunchScreen-iPhone", "UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"]})";
    Nib("LaunchScreen-iPhone");
    Image("LaunchImage-700@2x", 3);
    // iOS 7: the image path runs.
    Use(kPhone480, plist);
    ShowSplashScreen(window);
    EXPECT_FALSE(usesLaunchNib);
    EXPECT_FALSE(SplashScreen::Instance()->m_XibView);
    EXPECT_EQ(Shown(), 3);
    HideSplashScreen();

    // Same size, scale, plist and files as the iOS 7 step, so the version alone switches from the
    // image to the nib.
    Use(Device{0, 320, 480, 2.0f, "8.0"}, plist);
    ShowSplashScreen(window);
    EXPECT_TRUE(usesLaunchNib);
    SplashScreen* s = SplashScreen::Instance();
    ASSERT_TRUE(s->m_XibView);
    EXPECT_FALSE(s->m_ImageView);
    EXPECT_EQ(static_cast<NibView&>(*s->m_XibView).nibClass, "UIView") << "the first top-level object";
    EXPECT_EQ(s->m_XibView->frameSize.width, 320);
    // Holding the first view keeps its memory in use, so a newly loaded view could not get the
    // same address and pass the comparison below.
    std::shared_ptr<UIView> first = s->m_XibView;
    s->updateOrientation(2);
    EXPECT_EQ(s->m_XibView, first) << "loaded the first time only";
    EXPECT_EQ(s->subviews.size(), 1u);
    HideSplashScreen();

    // A pad needs "LaunchScreen-iPad"; without its nib the image path runs.
    Use(kPad, R"({"UILaunchStoryboardName": "LaunchScreen-iPad"})");
    ShowSplashScreen(window);
    // The flag stays true although no view was loaded: it does not tell whether the nib was found.
    // The iPhone nib is still in the bundle and is not used in its place.
    EXPECT_TRUE(usesLaunchNib);
    EXPECT_FALSE(SplashScreen::Instance()->m_XibView);
    EXPECT_TRUE(SplashScreen::Instance()->m_ImageView);
}

TEST_F(LaunchScreen, FixedLaunchScreensKeepOneOrientation)
{
    // A phone that does not rotate: a supported portrait clears landscape.
    Use(kPhone667, R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait",
                       "UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"]})");
    ShowSplashScreen(window);
    EXPECT_FALSE(splashIsOrientable);
    // Orientation masks are 1 shifted by the orientation value. The plist's three make 2 + 8 + 16
    // = 26, and only portrait, 2, is left.
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 2u);
    EXPECT_EQ(SplashScreen::Instance()->autoresizingMask, 0u);
    // 375 x 667 points at scale 2 make 750 x 1334 pixels.
    EXPECT_EQ(GetScreenManager().GetWidth(), 750) << "the view's pixel size went to the screen manager";
    EXPECT_EQ(GetScreenManager().GetHeight(), 1334);
    HideSplashScreen();

    // Landscape only with a launch nib: turned to landscape right, and only
    // landscape right is offered.
    Nib("LaunchScreen-iPhone");
    Use(Device{0, 375, 667, 2.0f, "9.0"},
        R"({"UILaunchStoryboardName": "LaunchScreen-iPhone", "UISupportedInterfaceOrientations":
            ["UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"]})");
    ShowSplashScreen(window);
    EXPECT_TRUE(splashLandscapeOnly);
    // The plist allows 8 + 16 = 24. Landscape left, 16, is dropped.
    EXPECT_EQ(SplashScreenController::Instance()->supportedInterfaceOrientations(), 8u);
    // The portrait 375 x 667 has its sides swapped by the turn.
    EXPECT_NEAR(SplashScreen::Instance()->frameSize.width, 667, 1e-9);
    EXPECT_NEAR(SplashScreen::Instance()->frameSize.height, 375, 1e-9);
}

TEST_F(LaunchScreen, AnOrientableLaunchScreenFollowsTheRotation)
{
    Use(kPad, R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait",
                  "UIInterfaceOrientationLandscapeRight"]})");
    Image("LaunchImage-700-Portrait@2x~ipad", 10);
    Image("LaunchImage-700-Landscape@2x~ipad", 20);
    ShowSplashScreen(window);
    EXPECT_TRUE(splashIsOrientable);
    // 18 is flexible width (2) plus flexible height (16), so the view follows its window's size
    // when that changes.
    EXPECT_EQ(SplashScreen::Instance()->autoresizingMask, 18u);
    EXPECT_TRUE(SplashScreen::Instance()->autoresizesSubviews);
    EXPECT_EQ(window->rootViewController.get(), SplashScreenController::Instance());
    // The last subview is drawn on top, so the launch screen covers whatever else the window
    // holds.
    EXPECT_EQ(window->subviews.back().get(), SplashScreen::Instance());
    EXPECT_EQ(Shown(), 10);

    // iOS 8 and later: the size transition.
    HostRotateInterface(*SplashScreenController::Instance(), 3, CGSize{1024, 768}, true);
    EXPECT_EQ(Shown(), 20);
    EXPECT_EQ(SplashScreenController::Instance()->baseRotationCalls, 1);
    HideSplashScreen();

    // Before iOS 8: the will / did pair.
    ios80OrLater = false;
    HostResetMethodTable();
    ShowSplashScreen(window);
    HostRotateInterface(*SplashScreenController::Instance(), 3, CGSize{1024, 768}, false);
    EXPECT_EQ(Shown(), 20);
    EXPECT_EQ(SplashScreenController::Instance()->baseRotationCalls, 2);
}

TEST_F(LaunchScreen, ImagesWrittenByImageMagickAreRead)
{
    ASSERT_EQ(std::system("command -v convert > /dev/null"), 0) << "ImageMagick's convert is needed";
    Use(kPhone667, kPortraitOnly);
    // A grey-scale 16-bit PNG: read as 8-bit RGBA all the same.
    const std::string path = Bundle() + "/LaunchImage-800-667h@2x.png";
    // The inner quotes keep the shell from interpreting the parentheses in the colour and
    // characters in the path.
    ASSERT_EQ(std::system(("convert -size 6x3 xc:'rgb(255,255,255)' -colorspace Gray -depth 16 'PNG48:" + path + "'")
                              .c_str()),
              0);
    ShowSplashScreen(window);
    SplashScreen* s = SplashScreen::Instance();
    ASSERT_TRUE(s->m_ImageView && s->m_ImageView->image);
    const UIImage& image = *s->m_ImageView->image;
    EXPECT_EQ(image.pixelWidth(), 6);
    EXPECT_EQ(image.pixelHeight(), 3);
    // 6 pixels at scale 2 are 3 points. The buffer checked next holds 6 x 3 pixels of 4 bytes, 72
    // in all.
    EXPECT_EQ(image.size().width, 3.0) << "points at scale 2";
    ASSERT_EQ(image.pixels().size(), 6u * 3u * 4u);
    EXPECT_EQ(image.pixels()[0], 255);
    EXPECT_EQ(image.pixels()[3], 255) << "opaque";
}

// createUI shows the launch screen with the indicator, showGameUI hides both.
class LaunchController final : public ZazavAppController
{
public:
    // Fills in the window and the game view that createUI and showGameUI work with. The test calls
    // it after init and before createUI.
    void Prepare()
    {
        _window = std::make_shared<UIWindow>();
        _zazavView = ZazavView::initWithFrame(CGSize{375, 667}, 2.0);
    }
    void repaint() override {}
};

TEST_F(LaunchScreen, CreateUIShowsItAndShowGameUIHidesIt)
{
    Use(kPhone667, R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait"],
                       "Zazav_LoadingActivityIndicatorStyle": 1})");
    ApplyStartupOrientationToScreenManager(15, 1);
    auto app = std::make_shared<LaunchController>();
    app->init();
    app->Prepare();
    UIApplication::sharedApplication().setDelegate(app);
    app->createUI();
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(app->launchScreen().get(), SplashScreen::Instance());
    EXPECT_EQ(app->window()->rootViewController.get(), SplashScreenController::Instance());
    ASSERT_NE(GetActivityIndicator(), nullptr);
    // As the last subview, the indicator is drawn over the launch image.
    EXPECT_EQ(SplashScreen::Instance()->subviews.back().get(), GetActivityIndicator());

    // A weak pointer watches the view without owning it. A shared one would keep it alive, and the
    // expired check below could not succeed.
    std::weak_ptr<UIView> splash = SplashScreenView();
    app->showGameUI();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(splash.expired()) << "the view is released";
    EXPECT_EQ(app->window()->subviews.back(), app->rootView());
    EXPECT_NE(app->window()->rootViewController.get(), nullptr);
    // Compared by class name, since the launch screen's controller is gone by now and leaves no
    // object to compare with.
    EXPECT_STRNE(app->window()->rootViewController->ClassName(), "SplashScreenController");
    // The delegate is shared by the whole process, so this test's controller is taken out before
    // the next test runs.
    UIApplication::sharedApplication().setDelegate(nullptr);
}
} // namespace
