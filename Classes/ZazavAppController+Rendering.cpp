// The frame driver: rendering-API choice at launch, the display link that
// runs one engine frame per firing at the interval the target frame rate
// gives, the extra input pass, and the graphics-initialised and present
// callbacks the engine makes.

#include "Classes/ZazavAppController.h"

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/GlesHelper.h"
#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/GfxDevice/Metal/MetalDeviceFactory.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"

// Stays apiNone until selectRenderingAPI() accepts a candidate. ResetShellState() puts it back,
// which lets the selection run again without the "called twice" assertion.
int selectedRenderingAPI = apiNone;
std::shared_ptr<NSBundle> metalBundle;
void* systemMetalDevice = nullptr;
std::shared_ptr<EAGLContext> selectionContext;
// Recomputed by callbackFramerateChange() on each rate change and read by processTouchEvents()
// after each frame of the display link.
bool extraInputPass = false;

namespace
{
// Chosen at the first input pass: the default mode from system 9.0 on, the
// common modes before; the date is taken once, so every pass is already due.
const char* inputPassMode = nullptr;
double inputPassDate = 0.0;

} // namespace

// This getter and the two below hand out plain pointers without ownership: they hold only while
// the globals above do, and are null when that API was not chosen.
void* GetMetalBundle()
{
    return metalBundle.get();
}

void* GetMetalDevice()
{
    return systemMetalDevice;
}

void* GetSelectionContext()
{
    return selectionContext.get();
}

// Walks the engine's list of at most three APIs in order and keeps the first one that really comes
// up. With Metal, ES3, ES2 on system 7.1, Metal is passed over because ios80OrLater is false, ES3
// is tried, and ES2 follows only if no ES3 context could be made. The version flags must be set
// before this runs.
void ZazavAppController::selectRenderingAPI()
{
    if (selectedRenderingAPI != apiNone)
    {
        HostAssertionFailure("[ZazavAppController selectRenderingApi] called twice", __FILE__, __LINE__);
        return;
    }
    int candidates[3] = {};
    int count = GetRequestedRenderingAPIs(3, candidates);
    for (int i = 0; i < count; ++i)
    {
        const int api = candidates[i];
        bool chosen = false;
        if (api == apiOpenGLES2 || (api == apiOpenGLES3 && ios70OrLater))
        {
            selectionContext = EAGLContext::initWithAPI(api);
            chosen = selectionContext != nullptr;
            if (chosen)
                InstallGLESDeviceFactory();
        }
        else if (api == apiMetal && ios80OrLater)
        {
            metalBundle = NSBundle::bundleWithPath("/System/Library/Frameworks/Metal.framework");
            if (metalBundle)
            {
                // The framework is loaded before the symbol is looked up. A missing symbol gives a
                // null function pointer, which drops the candidate instead of being called.
                metalBundle->load();
                auto create = reinterpret_cast<void* (*)()>(HostLookupSymbol("MTLCreateSystemDefaultDevice"));
                // The framework answers; the device the engine renders on is
                // the recording Metal's.
                systemMetalDevice = create != nullptr && create() != nullptr ? TakeSystemMetalDevice() : nullptr;
                chosen = systemMetalDevice != nullptr;
                if (chosen)
                {
                    InstallMetalShellHooks();
                    InstallMetalDeviceFactory();
                }
                else
                {
                    // Metal did not come up, so its bundle is let go before the next candidate is
                    // tried; otherwise GetMetalBundle() would go on answering for an API not in
                    // use.
                    metalBundle->unload();
                    metalBundle.reset();
                }
            }
        }
        if (chosen)
        {
            selectedRenderingAPI = api;
            return;
        }
    }
    // No candidate worked. renderingAPI() will assert on this value, while code that reads the
    // global directly sees apiNone.
    selectedRenderingAPI = apiNone;
}

int ZazavAppController::renderingAPI() const
{
    if (selectedRenderingAPI == apiNone)
        HostAssertionFailure("[ZazavAppController renderingAPI] called before [ZazavAppController selectRenderingApi]",
                             __FILE__, __LINE__);
    return selectedRenderingAPI;
}

// The target looks the controller up at each firing instead of capturing this, so a firing without
// a current controller does nothing. The interval is set once _displayLink exists, because
// callbackFramerateChange() writes to it, and before the link joins the run loop, so the first
// firing already keeps to it.
void ZazavAppController::createDisplayLink()
{
    _displayLink = CADisplayLink::displayLinkWithTarget([] {
        if (ZazavAppController* controller = GetCurrentAppController())
            controller->repaintDisplayLink();
    });
    callbackFramerateChange(GetClampedTargetFrameRate());
    _displayLink->addToRunLoop();
}

void ZazavAppController::destroyDisplayLink()
{
    if (_displayLink)
        _displayLink->invalidate();
    _displayLink.reset();
}

// Turns a frame rate into a count of display refreshes per frame, taking 60 refreshes a second.
// The division is cut down to a whole number: 30 gives 2, 25 gives 2.4 and so 2, 45 gives 1. A
// rate of 120 gives 0, which is raised to 1, and rates below 1 also end at 1.
void ZazavAppController::callbackFramerateChange(int rate)
{
    int interval = 1;
    if (rate >= 1)
        interval = int(60.0f / float(rate));
    if (interval < 1)
        interval = 1;
    // The extra pass runs only when a frame is due at every refresh and there is more than one
    // processor.
    extraInputPass = interval == 1 && GetProcessorCount() > 1;
    // Without a link only extraInputPass changes here; createDisplayLink() works the interval out
    // again from the target rate.
    if (_displayLink)
        _displayLink->frameInterval = interval;
}

void ZazavAppController::repaintDisplayLink()
{
    // Paused during its own action, so a long frame never queues another.
    std::shared_ptr<CADisplayLink> link = _displayLink;
    // The local copy keeps the link alive through the frame: the engine may ask for its views to
    // be removed, and that path resets _displayLink. Unpausing below then still works on a valid
    // object.
    if (link)
        link->paused = true;
    // While the application is inactive the link goes on firing, but neither a frame nor an input
    // pass runs.
    if (!appInactive)
    {
        repaint();
        processTouchEvents();
    }
    if (link)
        link->paused = false;
}

// Orientation, surface and keyboard requests are handled even when the player is paused; only the
// engine frame is left out. The surface is brought up to date first, so the frame draws into the
// current one.
void ZazavAppController::repaint()
{
    checkOrientationRequest();
    if (_zazavView)
        _zazavView->recreateGLESSurfaceIfNeeded();
    ApplyPendingKeyboardShow();
    if (!PlayerIsPaused())
        RunShellFrame();
}

void RunShellFrame()
{
    // Nothing runs the engine after it shut down (a quit handler kept the
    // process alive).
    if (PlayerIsShutDown())
        return;
    // Before the display manager exists there is no main display, and the scope gets a null
    // surface. The scope lasts to the end of the function, so both the input step and the frame
    // run inside it.
    std::shared_ptr<DisplayConnection> main =
        DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
    ContextScope scope(main ? main->surface() : nullptr);
    PlayerPrepareFrameInput();
    PlayerFrame();
}

void ZazavAppController::processTouchEvents()
{
    // At an interval of 2 or more, or while the application ignores interaction, no extra pass is
    // made.
    if (!extraInputPass || UIApplication::sharedApplication().isIgnoringInteractionEvents())
        return;
    if (inputPassMode == nullptr)
    {
        inputPassMode = ios90OrLater ? "kCFRunLoopDefaultMode" : "kCFRunLoopCommonModes";
        inputPassDate = HostRunLoop::main().Now();
    }
    HostRunLoop::main().RunInputPass();
}

void ZazavAppController::callbackGfxInited()
{
    if (selectedRenderingAPI == apiMetal)
        InitRenderingMetal();
    else
        InitRenderingGLES();
    graphicsReady = true;
    // This comes before the test of renderDelegate, so that a delegate attached here still hears
    // of the main display.
    shouldAttachRenderDelegate();
    ZazavDisplaySurfaceBase* surface = _mainDisplay ? _mainDisplay->surface() : nullptr;
    if (renderDelegate)
        renderDelegate->mainDisplayInited(surface);
    if (_zazavView)
        _zazavView->recreateGLESSurface();
    if (_mainDisplay && _mainDisplay->surface())
        _mainDisplay->surface()->screenshotAllowed = 1;
}

// Frames stopped here are not counted in presentedFrames. showGameUI() uses suppressPresent to
// render a first frame that is never shown.
void ZazavAppController::callbackPresent(const ZazavFrameStats*)
{
    if (suppressPresent || appInactive)
        return;
    ++presentedFrames;
    DisplayManager::Instance().present();
}

namespace
{
std::shared_ptr<EAGLContext> MainContextOfShell()
{
    return selectionContext;
}

void PresentThroughDelegate(const ZazavFrameStats* stats)
{
    if (ZazavAppController* controller = GetCurrentAppController())
        controller->callbackPresent(stats);
}

std::string PresentPNGPath(int present)
{
    return PresentPNGPathFromEnvironment(present);
}

void InitMainDisplayRenderingWithFrames()
{
    // The display must be set up first, since the layer that gets the path function is looked up
    // on its surface afterwards. Metal surfaces are left out, and a path function already set is
    // kept.
    InitMainDisplayRendering();
    // Chosen presented frames of the run go to PNG files.
    if (ZazavDisplaySurfaceGLES* s = DisplayManager::Exists() && DisplayManager::Instance().mainDisplay()
                                         ? DisplayManager::Instance().mainDisplay()->surfaceGLES()
                                         : nullptr)
        if (s->api != apiMetal && s->glLayer && !s->glLayer->pngPathForPresent)
            s->glLayer->pngPathForPresent = &PresentPNGPath;
}

// The engine handles go while the device still exists.
void ReleaseDisplaySurfacesAtCleanup()
{
    if (!DisplayManager::Exists())
        return;
    ContextScope scope(MainDisplayContext());
    ReleaseEngineBuffersAllDisplays();
    ReleaseScreenManagerBackBufferTexture();
}
} // namespace

void InstallShellDisplayHooks()
{
    CallbackArray& cleanup = GetGlobalCallbacks().engineCleanupBegin;
    // The check makes a repeated install harmless; without it the release would be registered
    // again.
    if (!cleanup.IsRegistered(&ReleaseDisplaySurfacesAtCleanup))
        cleanup.Register(&ReleaseDisplaySurfacesAtCleanup);
    DisplayShellCallbacks callbacks;
    callbacks.initMainDisplayRendering = &InitMainDisplayRenderingWithFrames;
    callbacks.mainDisplayContext = &MainDisplayContext;
    callbacks.shellMainContext = &MainContextOfShell;
    callbacks.present = &PresentThroughDelegate;
    InstallDisplaySurfaceHooks(callbacks);
    GetPlayerFrameServices().setBackBufferActive = &BindMainEngineBuffers;
    // The Display bindings' sizes; the rest of the table is the engine's.
    ScriptingPlatformServices services = GetScriptingPlatformServices();
    services.displaySystemSize = &GetDisplaySystemSize;
    services.displayRenderingSize = &GetDisplayRenderingSize;
    // The current table was copied and only two entries changed before it goes back, so the other
    // services stay in place.
    InstallScriptingPlatformServices(services);
}
