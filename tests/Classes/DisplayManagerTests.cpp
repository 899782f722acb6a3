// Displays without GL: the re-creation rules (recorded builder calls), the
// settings a re-creation reads, requested rendering sizes, secondary
// screens, the display-info table, disconnects and misuse. The Metal
// recording stands in where surfaces must be real.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/MetalLayer.h"
#include "platform/metal/Metal.h"
#include "tests/support/cameras/FakeCameraRegistry.h"

namespace
{
// Runs the display code in process against host screens, each test starting from a main display
// that already has its window and view. The re-creation and present tests swap in recording
// builders, so that g_Calls spells out which builders ran and in what order, while the others read
// the surfaces and hook counts that real calls leave behind. Misuse is collected in g_Assertions.
// The manager, screens, entry points and handlers are shared by the process, so SetUp builds them
// in a fixed order and TearDown puts them back.
std::string g_Calls;
std::vector<std::string> g_Assertions;
// The answer Quality() gives next: the value here, and in g_HasQuality whether quality settings
// exist at all.
int g_QualityAA = 0;
bool g_HasQuality = false;

// Answers the shell's question for the chosen API with Metal, matching the API that SetUp
// initialises the rendering view for.
int SelectedMetal()
{
    return apiMetal;
}

// Collects the text and returns, so a test can commit several misuses in a row and compare them
// afterwards.
void RecordAssertion(const char* text, const char*, int)
{
    g_Assertions.push_back(text);
}

// A builder receives only the surface, so its identity is baked in as N, which must stay within
// the six names. Record<1> followed by Record<2> on an empty g_Calls leaves "target depth".
template <int N> void Record(ZazavDisplaySurfaceBase* s)
{
    static const char* const names[] = {"system", "target", "depth", "wrap", "prepare", "present"};
    g_Calls += std::string(g_Calls.empty() ? "" : " ") + names[N];
    // A built system marks the surface as having its buffers.
    if (N == 0)
        static_cast<ZazavDisplaySurfaceMTL*>(s)->drawableTexture = metal::Make<metal::Texture>();
}
void Nothing(ZazavDisplaySurfaceBase*) {}

SurfaceBuilders RecordingBuilders()
{
    SurfaceBuilders b;
    b.buildSystem = &Record<0>;
    b.buildTarget = &Record<1>;
    b.buildDepth = &Record<2>;
    b.wrapEngine = &Record<3>;
    b.preparePresent = &Record<4>;
    b.present = &Record<5>;
    // The release and frame hooks are filled with a function that records nothing, so the expected
    // strings hold only building and presenting steps.
    b.releaseSystem = b.releaseTarget = b.releaseDepth = b.releaseEngine = &Nothing;
    b.beginFrame = b.endFrame = &Nothing;
    return b;
}

// Writes the value even when it returns false, so a caller that ignored the return value would be
// caught using it.
bool Quality(int* value)
{
    *value = g_QualityAA;
    return g_HasQuality;
}

class Displays : public ::testing::Test
{
protected:
    // The entry points and the main screen's size and scale come first, because the renderer, the
    // manager and the view made afterwards start from them.
    void SetUp() override
    {
        ShellEntryPoints entries;
        entries.selectedRenderingAPI = &SelectedMetal;
        InstallShellEntryPoints(entries);
        ResetHostScreens();
        // 375 x 667 points at scale 2 make a drawable of 750 x 1334 pixels, the size the tests
        // below count from.
        HostScreen::mainScreen()->bounds = CGSize{375, 667};
        HostScreen::mainScreen()->scale = 2.0;
        HostScreen::mainScreen()->nativeScale = NSNumber::numberWithDouble(2.0);
        ZazavRenderingView::InitializeForAPI(apiMetal);
        InitRenderingMetal();
        DisplayManager::Initialize();
        m_View = ZazavView::initFromMainScreen();
        // The main display takes a ready window and view; asking it to create its own is one of
        // the misuses tested below.
        Main().createWithWindow(std::make_shared<UIWindow>(), m_View);
        g_Calls.clear();
        // Installed after the display is built, so g_Assertions holds only what the test itself
        // sets off.
        SetAssertionHandler(&RecordAssertion);
        GetDisplaySurfaceHookCounts() = DisplaySurfaceHookCounts();
        ResetDisplayInfo();
    }
    void TearDown() override
    {
        // The recording builders were handed over by the address of a test's local, which is gone
        // by now, so the override goes before Destroy takes the surfaces down.
        SetSurfaceBuildersOverride(nullptr);
        DisplayManager::Destroy();
        UIApplication::sharedApplication().setDelegate(nullptr);
        InstallShellEntryPoints(ShellEntryPoints());
        SetAssertionHandler(nullptr);
        SetQualityAntiAliasingSource(nullptr);
        // Plain globals that set-up or a test may have changed; left as they are, they would
        // decide what the next test's surfaces do.
        supportsMSAA = false;
        graphicsReady = playerReady = false;
        ResetIOSScreenState();
        ResetHostScreens();
        g_Assertions.clear();
    }

    // Looked up at each use and not stored, since a test may destroy the manager and initialise a
    // new one.
    DisplayConnection& Main() { return *DisplayManager::Instance().mainDisplay(); }

    // Clears the record first, so the returned string covers this one call and an empty string
    // means that no builder ran.
    std::string Recreate(RenderingSurfaceParams params)
    {
        g_Calls.clear();
        Main().recreateSurface(params);
        return g_Calls;
    }

    std::shared_ptr<ZazavView> m_View;
};

// A width and height of -1 ask for the drawable's own size; the zero defaults ask for a depth
// buffer, no texture cache and no sRGB.
RenderingSurfaceParams Params(int samples, int width, int height, int noDepth = 0, int cache = 0, int srgb = 0)
{
    RenderingSurfaceParams p;
    p.sampleCount = samples;
    p.renderWidth = width;
    p.renderHeight = height;
    p.noDepthStencil = noDepth;
    p.useTextureCache = cache;
    p.sRGB = srgb;
    return p;
}

TEST_F(Displays, RecreationRunsTheBuildersItsChangesSelect)
{
    const SurfaceBuilders recording = RecordingBuilders();
    SetSurfaceBuildersOverride(&recording);
    struct Case
    {
        const char* what;
        RenderingSurfaceParams params;
        CGSize bounds; // the view layer's bounds in points
        const char* calls;
    };
    const CGSize portrait{375, 667}, landscape{667, 375};
    // Each row is compared with the surface the row before it left, so the order matters. In
    // "depth only" just noDepthStencil goes from 0 to 1, so depth and wrap run and the target
    // stays; moved elsewhere, the row would select other builders.
    const Case cases[] = {
        {"first build", Params(0, -1, -1), portrait, "system target depth wrap"},
        {"nothing changed", Params(0, -1, -1), portrait, ""},
        {"the drawable's own size asked explicitly", Params(0, 750, 1334), portrait, ""},
        {"samples", Params(4, -1, -1), portrait, "target depth wrap"},
        {"rendering size", Params(4, 300, 500), portrait, "target depth wrap"},
        {"only one side", Params(4, 300, 400), portrait, "target depth wrap"},
        {"depth only, re-wrapped", Params(4, 300, 400, 1), portrait, "depth wrap"},
        {"texture cache", Params(4, 300, 400, 1, 1), portrait, "target wrap"},
        {"sRGB alone rebuilds nothing", Params(4, 300, 400, 1, 1, 1), portrait, ""},
        {"drawable", Params(4, 300, 400, 1, 1, 1), landscape, "system target depth wrap"},
        {"back to the drawable's size", Params(4, -1, -1, 1, 1, 1), landscape, "target depth wrap"},
    };
    for (const Case& c : cases)
    {
        // The bounds set the drawable's size: landscape gives 1334 x 750 pixels, the one change in
        // the table after the first build that runs the system builder again.
        m_View->layer->bounds = c.bounds;
        EXPECT_EQ(Recreate(c.params), c.calls) << c.what;
    }
    ZazavDisplaySurfaceBase* s = Main().surface();
    // The last row left landscape bounds and asked for -1, so screen and rendering width agree at
    // 667 * 2 = 1334.
    EXPECT_EQ(s->screenWidth, 1334u);
    EXPECT_EQ(s->renderWidth, 1334u);
    EXPECT_EQ(s->sampleCount, 4);
    // sRGB is stored although its own row ran no builder.
    EXPECT_EQ(s->sRGB, 1);

    // Without MSAA support samples are not a change, and none are stored.
    supportsMSAA = false;
    EXPECT_EQ(Recreate(Params(2, -1, -1, 1, 1, 1)), "");
    EXPECT_EQ(s->sampleCount, 0);
}

TEST_F(Displays, QualityAntiAliasingIsClampedToFour)
{
    SetQualityAntiAliasingSource(&Quality);
    const struct
    {
        bool has;
        int value;
        // 8 is cut to 4, -1 is raised to 0 and 2 passes unchanged. In the last case the source
        // reports no quality settings, so its 8 is ignored and the default 0 passed in comes back.
        int expected;
    } cases[] = {{true, 8, 4}, {true, -1, 0}, {true, 2, 2}, {false, 8, 0}};
    for (const auto& c : cases)
    {
        g_HasQuality = c.has;
        g_QualityAA = c.value;
        EXPECT_EQ(QualityAntiAliasing(0), c.expected) << c.value;
    }
    g_HasQuality = false;
    EXPECT_EQ(QualityAntiAliasing(3), 3) << "the default without quality settings";
}

TEST_F(Displays, ARenderDelegatesEditsAreApplied)
{
    auto controller = std::make_shared<ZazavAppController>();
    // The view finds the render delegate through the application's delegate, so the controller has
    // to be installed there.
    UIApplication::sharedApplication().setDelegate(controller);
    auto delegate = std::make_shared<RenderPluginDelegate>();
    int after = 0;
    // The hook gets the parameters by pointer before they are used, so its 200 x 100 with 2
    // samples replaces what the view would have asked for.
    delegate->onBeforeMainDisplaySurfaceRecreate = [](RenderingSurfaceParams* p) {
        p->renderWidth = 200;
        p->renderHeight = 100;
        p->sampleCount = 2;
    };
    delegate->onAfterMainDisplaySurfaceRecreate = [&] { ++after; };
    controller->renderDelegate = delegate;
    graphicsReady = true;
    FakeCameraRegistry cameras;
    cameras.cameras.resize(2);
    // One camera keeps a fixed aspect, to show that a surface change recomputes the automatic ones
    // and leaves the others alone.
    cameras.cameras[1].automaticAspect = false;
    m_View->recreateGLESSurface();
    ZazavDisplaySurfaceBase* s = Main().surface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->renderWidth, 200u);
    EXPECT_EQ(s->renderHeight, 100u);
    EXPECT_EQ(s->sampleCount, 2);
    EXPECT_EQ(after, 1);
    // The main surface change reported the engine colour size to scripts
    // and made the automatic-aspect cameras recompute.
    EXPECT_EQ(GetDisplaySurfaceHookCounts().mainSurfaceChanges, 1);
    EXPECT_EQ(GetIOSScreenState().reportedWidth, 200);
    EXPECT_EQ(cameras.cameras[0].aspectRecomputes, 1);
    EXPECT_EQ(cameras.cameras[1].aspectRecomputes, 0);
    RenderSurfaceBase* color = nullptr;
    MetalBackBufferPair(&color, nullptr);
    // The engine's back buffer must be the re-created surface's colour buffer, not one left from
    // an earlier surface.
    EXPECT_EQ(color, s->engineColorBuffer);
    EXPECT_FALSE(m_View->recreateViewPending());
}

TEST_F(Displays, ARequestedRenderingSizeAppliesAfterTheNextPresent)
{
    const SurfaceBuilders recording = RecordingBuilders();
    SetSurfaceBuildersOverride(&recording);
    // Starts from settings that differ from the defaults, so the checks below can tell that a
    // re-creation by size alone carries them over.
    Recreate(Params(4, -1, -1, 1, 0, 1));
    g_Calls.clear();
    // Fractions are cut off, not rounded: 400.7 x 300.2 becomes 400 x 300, where rounding would
    // give a width of 401.
    Main().requestRenderingResolution(CGSize{400.7, 300.2});
    EXPECT_EQ(g_Calls, "") << "nothing before the present";
    EXPECT_TRUE(Main().needRecreateSurface());
    Main().present();
    // The frame is presented from the old surface before the target is rebuilt. The system builder
    // stays out because the drawable did not change.
    EXPECT_EQ(g_Calls, "prepare present target depth wrap");
    ZazavDisplaySurfaceBase* s = Main().surface();
    EXPECT_EQ(s->renderWidth, 400u);
    EXPECT_EQ(s->renderHeight, 300u);
    EXPECT_EQ(s->sampleCount, 4);
    EXPECT_EQ(s->sRGB, 1);
    EXPECT_EQ(s->noDepthStencil, 1);
    EXPECT_EQ(s->useTextureCache, 0);
    EXPECT_FALSE(Main().needRecreateSurface());
    // The stored request is cut to whole pixels as well, not just the surface made from it.
    EXPECT_EQ(Main().requestedRenderingSize().width, 400.0);
    g_Calls.clear();
    Main().present();
    // The request is used up by the first present; otherwise every later one would rebuild the
    // target again.
    EXPECT_EQ(g_Calls, "prepare present");
}

TEST_F(Displays, DisplayInfoAnswersOnlyForScreensInTheList)
{
    std::shared_ptr<HostScreen> external = ConnectHostScreen(640, 360, 2.0);
    // With the main screen and one external, only 0 and 1 are valid; 2 is the first index past the
    // end.
    for (int index : {8, -1, 2, 100})
        EXPECT_EQ(GetDisplayInfo(index), nullptr) << index;
    std::shared_ptr<DisplayConnection> connection = DisplayManager::Instance().display(external);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->view()) << "an invalid index activates nothing";

    DisplayInfo* info = GetDisplayInfo(1);
    ASSERT_NE(info, nullptr);
    // The valid query activates the screen as a side effect, making the view that was absent after
    // the invalid ones.
    EXPECT_TRUE(connection->view());
    ASSERT_NE(connection->surface(), nullptr);
    // 640 x 360 points at scale 2, reported in pixels.
    EXPECT_EQ(info->renderingWidth, 1280);
    EXPECT_EQ(info->renderingHeight, 720);
    // A later call writes the record afresh.
    info->renderingWidth = 1;
    EXPECT_EQ(GetDisplayInfo(1)->renderingWidth, 1280);
}

TEST_F(Displays, ASecondaryScreensSizeQueryMakesItsViewAndSurface)
{
    std::shared_ptr<HostScreen> external = ConnectHostScreen(1280, 720, 1.0);
    EXPECT_EQ(DisplayCount(), 2);
    EXPECT_TRUE(IsDisplayAvailable(external.get()));
    std::shared_ptr<DisplayConnection> connection = DisplayManager::Instance().display(external);
    EXPECT_EQ(connection->screen()->overscanCompensation, 2);
    // Connecting a screen makes no surface, so the one found below comes from the size query.
    EXPECT_EQ(connection->surface(), nullptr);
    int width = 0, height = 0;
    GetDisplaySystemSize(external.get(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    ASSERT_TRUE(connection->view());
    EXPECT_EQ(std::string(connection->view()->ClassName()), "ZazavRenderingView");
    EXPECT_FALSE(connection->window()->hidden);
    ZazavDisplaySurfaceMTL* s = connection->surfaceMTL();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->api, apiMetal);
    EXPECT_TRUE(s->metalLayer);
    EXPECT_TRUE(s->currentDrawable) << "activation begins the display's frame";
    // An unknown screen answers 0 x 0.
    auto stranger = std::make_shared<HostScreen>();
    // width and height still hold 1280 and 720 here, so the zeros show that the call writes its
    // results for an unknown screen too.
    GetDisplayRenderingSize(stranger.get(), &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(Displays, DisconnectingAScreenMovesItsCamerasToTheDefaultTargetFirst)
{
    std::vector<size_t> listed;
    // Notes the length of the list at each update: 2 once the screen is connected, 1 once it is
    // gone.
    DisplayManager::Instance().managedDisplayListUpdate = [&](const std::vector<HostScreen*>& screens) {
        listed.push_back(screens.size());
    };
    std::shared_ptr<HostScreen> external = ConnectHostScreen(1280, 720, 1.0);
    int width = 0, height = 0;
    // Called for its side effect, since the query is what gives the external screen its surface
    // and buffers.
    GetDisplayRenderingSize(external.get(), &width, &height);
    ZazavDisplaySurfaceBase* s = DisplayManager::Instance().display(external)->surface();
    ASSERT_NE(s, nullptr);

    FakeCameraRegistry cameras;
    cameras.cameras.resize(3);
    cameras.cameras[0].color = s->engineColorBuffer;
    // One camera holds the display's colour buffer, one its depth buffer and the third neither, so
    // two resets are expected: either buffer is enough to tie a camera to the display.
    cameras.cameras[1].depth = s->engineDepthBuffer;
    bool connectedDuringReset = false;
    // Samples the screen's availability during the reset itself. Were the display dropped first,
    // cameras would for a while point at buffers of a display already gone.
    cameras.onReset = [&](int) { connectedDuringReset = DisplayManager::Instance().displayAvailable(external); };
    DisconnectHostScreen(external);
    EXPECT_EQ(cameras.resets, 2);
    EXPECT_TRUE(connectedDuringReset);
    EXPECT_EQ(cameras.cameras[0].color, nullptr);
    EXPECT_FALSE(DisplayManager::Instance().displayAvailable(external));
    EXPECT_EQ(listed, (std::vector<size_t>{2, 1}));
}

TEST_F(Displays, MisuseIsReportedAndChangesNothing)
{
    Main().createView(true);
    // The second Initialize must keep the existing manager; replacing it would lose the main
    // display's window and view.
    DisplayManager::Initialize();
    EXPECT_EQ(DisplayManager::Instance().objectForKeyedSubscript(NSString::stringWithUTF8String("main")), nullptr);
    // Fatal, because the lines below index three entries, which stand in the order of the three
    // calls above.
    ASSERT_EQ(g_Assertions.size(), 3u);
    EXPECT_EQ(g_Assertions[0], "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    EXPECT_EQ(g_Assertions[1], "[DisplayManager Initialize] called after creating handler");
    EXPECT_EQ(g_Assertions[2], "DisplayManager allows only UIScreen as subscript");
    EXPECT_EQ(Main().view(), m_View);
    // A screen is a valid key and still finds its display after the rejected string.
    EXPECT_EQ(DisplayManager::Instance().objectForKeyedSubscript(HostScreen::mainScreen()),
              DisplayManager::Instance().mainDisplay());
}

TEST_F(Displays, ScreenScalePrefersANumericNativeScale)
{
    HostScreen screen;
    screen.scale = 2.0;
    screen.nativeScale = NSNumber::numberWithDouble(3.0);
    EXPECT_EQ(ScreenScale(screen), 3.0);
    screen.nativeScale = NSString::stringWithUTF8String("3");
    // A native scale that is not a number gives 1.0; it does not fall back to the screen's scale
    // of 2.0.
    EXPECT_EQ(ScreenScale(screen), 1.0);
    screen.respondsToNativeScale = false;
    // The plain scale counts only when the screen does not answer nativeScale at all.
    EXPECT_EQ(ScreenScale(screen), 2.0);
}
} // namespace

namespace
{
TEST_F(Displays, ScenarioScreenEventsConnectAndDisconnectScreens)
{
    std::vector<std::string> forwarded;
    HostRunLoop::main().Reset();
    HostRunLoop::main().inputSink = [&](const HostInputEvent& e) { forwarded.push_back(e.type); };
    // The manager is made again after the sink is set, so that its own handling of screen events
    // is put in front of this sink and passes them on to it.
    DisplayManager::Destroy();
    DisplayManager::Initialize();
    std::string error;
    // The count is the total with the main screen included: 3 at tick 1 connects two externals,
    // and 1 at tick 2 takes both away again.
    ASSERT_TRUE(HostRunLoop::main().LoadScenario(
        R"({"events": [{"tick": 1, "type": "screens", "count": 3}, {"tick": 2, "type": "screens", "count": 1}]})",
        error))
        << error;
    HostRunLoop::main().Tick();
    EXPECT_EQ(DisplayCount(), 3);
    EXPECT_EQ(HostScreen::screens().size(), 3u);
    HostRunLoop::main().Tick();
    EXPECT_EQ(DisplayCount(), 1);
    EXPECT_EQ(forwarded, (std::vector<std::string>{"screens", "screens"})) << "the earlier sink still hears them";
    // The sink captures the local list by reference, so the loop is reset before that list goes
    // out of scope.
    HostRunLoop::main().Reset();
}
} // namespace
