/*
 * Shows a launch picture in front of a window's other views and keeps it right through rotations
 * until it is hidden. create first turns the supported orientations and device facts into
 * file-wide flags; the file names, the orientation mask and the rotation handlers all read these,
 * so it has to run before them. A splash that can rotate gets its picture chosen for the new
 * orientation, while a fixed one is turned back to its own orientation after the controller has
 * rotated. Globals own the view and the controller, but the window is held weakly.
 */
#include "Classes/UI/SplashScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Classes/UI/OrientationSupport.h"
#include "Classes/ZazavAppController.h" // the system-version flags
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/iOSPlatform/PlatformQueries.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UIViewController.h"

// Set afresh by each create, which may also clear the landscape flags again for a splash that does
// not rotate; they can therefore be narrower than the Info.plist list.
bool canRotateToPortrait = false, canRotateToPortraitUpsideDown = false, canRotateToLandscapeRight = false,
     canRotateToLandscapeLeft = false;
bool splashIsOrientable = false, usesLaunchNib = false, splashLandscapeOnly = false;

namespace
{
std::shared_ptr<SplashScreen> g_Splash;
std::shared_ptr<SplashScreenController> g_Controller;
std::weak_ptr<UIWindow> g_Window;

enum
{
    kIdiomPhone = 0,
    kIdiomPad = 1,
};

int DeviceIdiom()
{
    UIDevice& device = UIDevice::currentDevice();
    // A device that does not answer the idiom query counts as a phone.
    return device.respondsToUserInterfaceIdiom() ? device.userInterfaceIdiom() : kIdiomPhone;
}

CGSize MainScreenBounds()
{
    return HostScreen::mainScreen()->bounds;
}

bool HasSide(double points)
{
    const CGSize b = MainScreenBounds();
    // Either side may match, so the result does not depend on how the bounds are turned: 320 x 568
    // and 568 x 320 both have side 568.
    return b.width == points || b.height == points;
}

bool PortraitSupported()
{
    return canRotateToPortrait || canRotateToPortraitUpsideDown;
}

bool LandscapeSupported()
{
    return canRotateToLandscapeRight || canRotateToLandscapeLeft;
}

const char* OrientationSuffix(int orientation)
{
    if (!splashIsOrientable)
        return "";
    if ((orientation == 1 || orientation == 2) && PortraitSupported())
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && LandscapeSupported())
        return "-Landscape";
    // Reached for an unknown orientation or one the application does not support; portrait wins if
    // it is supported. Code 3 in a portrait-only application gives "-Portrait".
    return PortraitSupported() ? "-Portrait" : "-Landscape";
}

// Empty up to 1, "@2x" up to 2, "@3x" above (capped by the caller).
const char* ScaleSuffix(double scale)
{
    return scale <= 1.0 ? "" : scale <= 2.0 ? "@2x" : "@3x";
}

const char* NibName()
{
    const int idiom = DeviceIdiom();
    // Idioms other than phone and pad have no nib name, and updateOrientation then goes straight
    // to the images.
    return idiom == kIdiomPad ? "LaunchScreen-iPad" : idiom == kIdiomPhone ? "LaunchScreen-iPhone" : nullptr;
}

// The orientation a launch screen that does not rotate keeps.
int FixedSplashOrientation()
{
    // Code 3 agrees with create, which keeps landscape right when a launch nib is used without
    // portrait support.
    return splashLandscapeOnly ? 3 : 1;
}

// ---- the launch screen's rotation handlers ----

void SplashWillRotate(UIViewController& self, int toOrientation, double duration)
{
    // g_Splash is null once the splash is hidden; the base handler still has to run then.
    if (splashIsOrientable && g_Splash)
        g_Splash->updateOrientation(ClampOrientation(toOrientation));
    self.baseWillRotate(toOrientation, duration);
}

void SplashDidRotate(UIViewController& self, int fromOrientation)
{
    // Done after the rotation and not before, because ApplyOrientationToView may work out the
    // counter-turn from the controller's current orientation.
    if (!splashIsOrientable && g_Splash)
        ApplyOrientationToView(self, *g_Splash, FixedSplashOrientation());
    self.baseDidRotate(fromOrientation);
}

void SplashWillTransition(UIViewController& self, CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    // Stands in when there is no coordinator; OrientationAfterTransform reads it as no turn, so
    // the target stays the controller's present orientation.
    const CGAffineTransform none{0, 0, 0, 0, 0, 0};
    const int target =
        OrientationAfterTransform(ControllerOrientation(self), coordinator != nullptr ? coordinator->targetTransform : none);
    if (splashIsOrientable && g_Splash)
        g_Splash->updateOrientation(target);
    // A weak reference keeps a pending completion from holding the controller alive. The
    // completion tests both controller and splash again, since either may be gone when it runs.
    std::weak_ptr<NSObject> weak = self.weak_from_this();
    auto completion = [weak] {
        auto controller = std::static_pointer_cast<UIViewController>(weak.lock());
        if (controller && !splashIsOrientable && g_Splash)
            ApplyOrientationToView(*controller, *g_Splash, FixedSplashOrientation());
    };
    // With no animation to wait for, a fixed splash is turned back at once.
    if (coordinator != nullptr)
        coordinator->animateAlongsideTransition(nullptr, completion);
    else
        completion();
    self.baseWillTransition(size, coordinator);
}
} // namespace

// ---- SplashScreen ----

SplashScreen* SplashScreen::Instance()
{
    return g_Splash.get();
}

std::shared_ptr<SplashScreen> SplashScreen::initWithFrame(CGSize frame)
{
    auto view = std::make_shared<SplashScreen>();
    view->frameSize = frame;
    return view;
}

const char* LaunchImageAssetName()
{
    const int idiom = DeviceIdiom();
    if (idiom == kIdiomPad)
        return "LaunchImage~iPad";
    if (idiom != kIdiomPhone)
        return "LaunchImage";
    if (HasSide(568))
        return "LaunchImage~568h";
    if (HasSide(667))
        return "LaunchImage~667h";
    if (HasSide(736))
        return "LaunchImage~736h";
    return "LaunchImage";
}

// Builds the name as base, system, orientation, size and scale. A 375 x 667 phone at scale 2 gives
// "LaunchImage-800-667h@2x"; a pad at scale 2 showing a supported landscape, with ios70OrLater
// set, gives "LaunchImage-700-Landscape@2x~ipad".
std::string LaunchImageFileName(int orientation)
{
    const double scale = HostScreen::mainScreen()->scale;
    const char* system = ios70OrLater ? "-700" : "";
    char name[128];
    if (DeviceIdiom() == kIdiomPad)
    {
        // Pad names stop at "@2x", so a higher scale is capped before the suffix is chosen.
        std::snprintf(name, sizeof name, "LaunchImage%s%s%s~ipad", system, OrientationSuffix(orientation),
                      ScaleSuffix(std::min(scale, 2.0)));
        return name;
    }
    const char* size = "";
    const char* scaleSuffix = ScaleSuffix(std::min(scale, 3.0));
    if (HasSide(568))
        size = "-568h";
    else if (HasSide(667))
    {
        size = "-667h";
        // The two larger phone sizes use "-800" whatever ios70OrLater says.
        system = "-800";
        // At this size a scale of 3 still asks for the "@2x" picture.
        if (scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (HasSide(736))
    {
        size = "-736h";
        system = "-800";
    }
    std::snprintf(name, sizeof name, "LaunchImage%s%s%s%s", system, OrientationSuffix(orientation), size,
                  scaleSuffix);
    return name;
}

void SplashScreen::updateOrientation(int orientation)
{
    const double s = ScreenScale(*HostScreen::mainScreen());
    // Passes on the size times the screen scale, with fractions cut off. This happens on every
    // call, even when the nib view is already in place and the picture stays the same.
    ViewResized(int(unsigned(frameSize.width * s)), int(unsigned(frameSize.height * s)), orientation);

    std::shared_ptr<NSBundle> bundle = NSBundle::mainBundle();
    const char* nib = NibName();
    // The nib goes first, if create allowed it and the bundle contains it. It is loaded once and
    // later calls only find it again; a nib that yields no objects falls through to the images
    // below.
    if (nib != nullptr && usesLaunchNib && !bundle->pathForResource(nib, "nib").empty())
    {
        if (!m_XibView)
        {
            std::vector<std::shared_ptr<UIView>> objects = LoadNibNamed(*bundle, nib);
            if (!objects.empty())
            {
                m_XibView = objects.front();
                subviews.push_back(m_XibView);
                layoutSubviews();
            }
        }
        if (m_XibView)
            return;
    }

    std::shared_ptr<UIImage> image;
    // The asset name does not depend on the orientation. The file name does, but it is tried only
    // when the asset lookup gives no image.
    if (ios70OrLater)
        image = UIImage::imageNamed(LaunchImageAssetName());
    if (!image)
        image = UIImage::imageWithContentsOfFile(bundle->pathForResource(LaunchImageFileName(orientation), "png"));
    if (!m_ImageView)
    {
        // The image view is created once; later calls only exchange its picture, so subviews gains
        // no second entry.
        m_ImageView = std::make_shared<UIImageView>(image);
        subviews.push_back(m_ImageView);
        layoutSubviews();
    }
    else
        m_ImageView->image = image;
}

void SplashScreen::layoutSubviews()
{
    // The nib view takes precedence, matching updateOrientation, which returns before touching the
    // image view when a nib view exists.
    if (m_XibView)
        m_XibView->frameSize = frameSize;
    else if (m_ImageView)
        m_ImageView->frameSize = frameSize;
}

void SplashScreen::FreeSubviews()
{
    // The members are still needed to find the entries in subviews, so they are reset only
    // afterwards.
    if (m_ImageView)
        RemoveSubview(subviews, m_ImageView.get());
    if (m_XibView)
        RemoveSubview(subviews, m_XibView.get());
    m_ImageView.reset();
    m_XibView.reset();
}

// ---- SplashScreenController ----

SplashScreenController* SplashScreenController::Instance()
{
    return g_Controller.get();
}

void SplashScreenController::init()
{
    ZazavViewControllerBase::init();
    // The class has to be registered before handlers are installed on it; a later controller skips
    // this step once the method lookup succeeds.
    if (HostGetInstanceMethod("SplashScreenController", kSelWillRotate) == nullptr)
        HostRegisterClass("SplashScreenController", "ZazavViewControllerBase");
    InstallRotationHandlers("SplashScreenController", &SplashWillRotate, &SplashDidRotate, &SplashWillTransition);
}

unsigned SplashScreenController::supportedInterfaceOrientations()
{
    // Bit n stands for orientation code n, as in OrientationMask: both portraits and landscape
    // right give 2 + 4 + 8 = 14.
    return (canRotateToPortrait ? 2u : 0u) | (canRotateToPortraitUpsideDown ? 4u : 0u) |
           (canRotateToLandscapeRight ? 8u : 0u) | (canRotateToLandscapeLeft ? 16u : 0u);
}

void SplashScreenController::create(const std::shared_ptr<UIWindow>& window)
{
    // 1. What the application supports and what the device is.
    canRotateToPortrait = canRotateToPortraitUpsideDown = canRotateToLandscapeRight = canRotateToLandscapeLeft = false;
    // The flags start out false and are only OR-ed, so duplicates do no harm, entries that are not
    // strings are skipped, and a missing list leaves all four false.
    if (auto list = As<NSArray>(InfoPlistValue("UISupportedInterfaceOrientations")))
        for (size_t i = 0; i < list->count(); i++)
            if (auto name = As<NSString>(list->objectAtIndex(i)))
            {
                const std::string& n = name->str();
                canRotateToPortrait |= n == "UIInterfaceOrientationPortrait";
                canRotateToPortraitUpsideDown |= n == "UIInterfaceOrientationPortraitUpsideDown";
                canRotateToLandscapeRight |= n == "UIInterfaceOrientationLandscapeRight";
                canRotateToLandscapeLeft |= n == "UIInterfaceOrientationLandscapeLeft";
            }
    const int idiom = DeviceIdiom();
    // Phones with a 736-point side rotate their splash, as do all devices that are not phones;
    // other phones keep one orientation.
    splashIsOrientable = idiom != kIdiomPhone || HasSide(736);
    const char* storyboard = GetLaunchStoryboardName();
    const char* wanted = idiom == kIdiomPhone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad";
    usesLaunchNib = ios80OrLater && storyboard != nullptr && std::strcmp(storyboard, wanted) == 0;
    // Depends on the flags read above. Without a matching launch nib it stays false even for a
    // landscape-only application, and the fixed orientation is then 1.
    splashLandscapeOnly = usesLaunchNib && !PortraitSupported();

    // 2. The view.
    std::shared_ptr<HostScreen> screen = HostScreen::mainScreen();
    g_Splash = SplashScreen::initWithFrame(screen->bounds);
    g_Splash->contentScaleFactor = screen->scale;

    // 3. A launch screen that does not rotate keeps one orientation.
    if (splashIsOrientable)
    {
        g_Splash->autoresizingMask = 18;
        g_Splash->autoresizesSubviews = true;
    }
    else
    {
        // A fixed splash with portrait support gives up landscape: a mask of 2 + 8 + 16 shrinks to
        // 2. The next test can therefore only succeed when portrait is not supported, and it keeps
        // landscape right alone to agree with fixed code 3.
        if (PortraitSupported())
            canRotateToLandscapeRight = canRotateToLandscapeLeft = false;
        if (canRotateToLandscapeRight && usesLaunchNib)
            canRotateToLandscapeLeft = false;
    }

    // 4. Into the window, in front.
    view = g_Splash;
    wantsFullScreenLayout = true;
    if (window)
    {
        RemoveSubview(window->subviews, g_Splash.get());
        window->subviews.push_back(g_Splash);
        window->rootViewController = std::static_pointer_cast<UIViewController>(shared_from_this());
    }

    // 5, 6. The picture, then the turn.
    const int orientation = ControllerOrientation(*this);
    // The picture comes first because updateOrientation reports the frame size, whose sides the
    // turn may swap.
    g_Splash->updateOrientation(orientation);
    ApplyOrientationToView(*this, *g_Splash, splashIsOrientable ? orientation : FixedSplashOrientation());
}

// ---- entry points ----

void ShowSplashScreen(const std::shared_ptr<UIWindow>& window)
{
    g_Window = window;
    // The global takes ownership before create runs, which needs it for shared_from_this. init
    // goes first so that the rotation handlers are in place before the controller is attached to a
    // window.
    g_Controller = std::make_shared<SplashScreenController>();
    g_Controller->init();
    g_Controller->create(window);
}

void HideSplashScreen()
{
    // The window may already be gone, which the weak lock allows for; the splash still drops its
    // own subviews. A second call finds both globals null and does nothing.
    if (g_Splash)
    {
        if (std::shared_ptr<UIWindow> window = g_Window.lock())
            RemoveSubview(window->subviews, g_Splash.get());
        g_Splash->FreeSubviews();
    }
    // Without this, a controller still held elsewhere would keep the splash alive through its
    // view. The comparison leaves a view that has since replaced the splash untouched.
    if (g_Controller && g_Controller->view == g_Splash)
        g_Controller->view.reset();
    g_Splash.reset();
    g_Controller.reset();
}

// Null before ShowSplashScreen and again after HideSplashScreen.
std::shared_ptr<UIView> SplashScreenView()
{
    return g_Splash;
}
