// Sections: builders per API; screen scale; rendering views; ZazavView;
// DisplayConnection; DisplayManager; plain entry points.

#include "Classes/Zazav/DisplayManager.h"

#include <algorithm>
#include <cmath>

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/GlesHelper.h"
#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/MetalLayer.h"
#include "platform/ios/NotificationCenter.h"

// Gives each screen a window, a view and a rendering surface, and carries that surface through
// building, frames and presenting. A size or settings change flows from the main view into a
// parameter record, then into the screen's connection, which compares the record with the surface
// and runs just the build steps that are out of date. Those steps are reached through a table of
// function pointers picked by the surface's API, so the flow is shared by OpenGL ES and Metal. The
// manager keeps the screen-to-connection list and runs frame work on the connections that have a
// surface. The layer class is shared state read when a rendering view is constructed, so the API
// has to be set before that.
bool renderingAfterSurfaceRecreate = false;

// ------------------------------------------------------------- builders

namespace
{
// Turns a builder that takes the OpenGL ES record into a plain function with the table's common
// signature. The cast is unchecked, so the table has to match the api field of the surface it is
// used on.
template <void (*F)(ZazavDisplaySurfaceGLES*)> void GLES(ZazavDisplaySurfaceBase* s)
{
    F(static_cast<ZazavDisplaySurfaceGLES*>(s));
}
template <void (*F)(ZazavDisplaySurfaceMTL*)> void MTL(ZazavDisplaySurfaceBase* s)
{
    F(static_cast<ZazavDisplaySurfaceMTL*>(s));
}

// Slots start out null and callers run them without a null test, so a slot added to
// SurfaceBuilders has to be filled here and in the Metal table.
SurfaceBuilders MakeGLESBuilders()
{
    SurfaceBuilders b;
    b.buildSystem = &GLES<BuildSystemBuffersGLES>;
    b.releaseSystem = &GLES<ReleaseSystemBuffersGLES>;
    b.buildTarget = &GLES<BuildTargetBuffersGLES>;
    b.releaseTarget = &GLES<ReleaseTargetBuffersGLES>;
    b.buildDepth = &GLES<BuildDepthBufferGLES>;
    b.releaseDepth = &GLES<ReleaseDepthBufferGLES>;
    b.wrapEngine = &GLES<WrapEngineBuffersGLES>;
    b.releaseEngine = &GLES<ReleaseEngineBuffersGLES>;
    b.beginFrame = &GLES<BeginFrameGLES>;
    b.endFrame = &GLES<EndFrameGLES>;
    b.preparePresent = &GLES<PreparePresentGLES>;
    b.present = &GLES<PresentSurfaceGLES>;
    return b;
}

SurfaceBuilders MakeMetalBuilders()
{
    SurfaceBuilders b;
    b.buildSystem = &MTL<BuildSystemBuffersMetal>;
    b.releaseSystem = &MTL<ReleaseSystemBuffersMetal>;
    b.buildTarget = &MTL<BuildTargetBuffersMetal>;
    b.releaseTarget = &MTL<ReleaseTargetBuffersMetal>;
    b.buildDepth = &MTL<BuildDepthBufferMetal>;
    b.releaseDepth = &MTL<ReleaseDepthBufferMetal>;
    b.wrapEngine = &MTL<WrapEngineBuffersMetal>;
    b.releaseEngine = &MTL<ReleaseEngineBuffersMetal>;
    b.beginFrame = &MTL<BeginFrameMetal>;
    b.endFrame = &MTL<EndFrameMetal>;
    b.preparePresent = &MTL<PreparePresentMetal>;
    b.present = &MTL<PresentSurfaceMetal>;
    return b;
}

// Only the pointer is kept, so the table given to SetSurfaceBuildersOverride must stay alive until
// the override is replaced or set to null.
const SurfaceBuilders* g_BuildersOverride = nullptr;

// Looked up afresh at each use, and an override wins for both APIs. Changing it while surfaces
// exist means that buffers built through one table are released through another.
const SurfaceBuilders& Builders(const ZazavDisplaySurfaceBase* s)
{
    if (g_BuildersOverride != nullptr)
        return *g_BuildersOverride;
    return DefaultSurfaceBuilders(s->api);
}

// Asks the record itself whether screen buffers exist, because an unchanged size does not prove
// that they were ever built. For OpenGL ES, framebuffer name 0 means none was created.
bool HasSystemBuffers(const ZazavDisplaySurfaceBase* s)
{
    if (s->api == apiMetal)
        return bool(static_cast<const ZazavDisplaySurfaceMTL*>(s)->drawableTexture);
    return static_cast<const ZazavDisplaySurfaceGLES*>(s)->screenFramebuffer != 0;
}

// Eight entries, matching the index range 0 to 7 that GetDisplayInfo accepts; change both
// together.
DisplayInfo g_DisplayInfo[8];

const char* g_LayerClass = "";
const char* g_LayerClassEncoding = "";
} // namespace

const SurfaceBuilders& DefaultSurfaceBuilders(int api)
{
    // Both tables are built once, on the first call, and live until the program ends, so the
    // returned reference can be kept. A value other than apiMetal gets the OpenGL ES table.
    static const SurfaceBuilders gles = MakeGLESBuilders();
    static const SurfaceBuilders metal = MakeMetalBuilders();
    return api == apiMetal ? metal : gles;
}

void SetSurfaceBuildersOverride(const SurfaceBuilders* builders)
{
    g_BuildersOverride = builders;
}

double ScreenScale(const HostScreen& screen)
{
    if (!screen.respondsToNativeScale)
        return screen.scale;
    std::shared_ptr<NSNumber> number = As<NSNumber>(screen.nativeScale);
    return number ? number->doubleValue() : 1.0;
}

// ------------------------------------------------------ rendering views

void ZazavRenderingView::InitializeForAPI(int api)
{
    // On the device "CAMetalLayer" is looked up at run time in the bundle at
    // "/System/Library/Frameworks/QuartzCore.framework"; here the recording
    // Metal provides it.
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        g_LayerClass = "CAEAGLLayer";
    else if (api == apiMetal)
        g_LayerClass = "CAMetalLayer";
    else
        g_LayerClass = "";
    // Derived from the name just chosen, so that a second call with another API cannot leave the
    // name and its encoding out of step.
    g_LayerClassEncoding = *g_LayerClass != 0 ? "#8@0:4" : "";
}

const char* ZazavRenderingView::layerClass()
{
    return g_LayerClass;
}

const char* ZazavRenderingView::layerClassTypeEncoding()
{
    return g_LayerClassEncoding;
}

std::shared_ptr<CALayer> ZazavRenderingView::MakeLayer()
{
    const std::string name = g_LayerClass;
    if (name == "CAEAGLLayer")
        return std::make_shared<CAEAGLLayer>();
    if (name == "CAMetalLayer")
        return std::make_shared<CAMetalLayer>();
    return std::make_shared<CALayer>();
}

// The layer is chosen once, here. A later InitializeForAPI affects new views only; existing ones
// keep the layer they were built with.
ZazavRenderingView::ZazavRenderingView()
{
    layer = MakeLayer();
}

// ------------------------------------------------------------ ZazavView

std::shared_ptr<ZazavView> ZazavView::initWithFrame(CGSize frame, double scale)
{
    auto view = std::make_shared<ZazavView>();
    view->initImpl(frame, scale);
    return view;
}

std::shared_ptr<ZazavView> ZazavView::initFromMainScreen()
{
    std::shared_ptr<HostScreen> main = HostScreen::mainScreen();
    return initWithFrame(main->bounds, ScreenScale(*main));
}

void ZazavView::initImpl(CGSize frame, double scale)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    // Scale and frame have to be set before onUpdateSurfaceSize below, which multiplies by
    // contentScaleFactor to get pixels: 375 x 667 points at scale 2 gives 750 x 1334.
    contentScaleFactor = scale;
    frameSize = frame;
    if (auto metal = std::dynamic_pointer_cast<CAMetalLayer>(layer))
        metal->Metal().framebufferOnly = false;
    onUpdateSurfaceSize(frame);
}

// Takes a size in points and passes it on in two units: the layer's bounds stay in points, while
// the screen manager and the Metal drawable get pixels.
void ZazavView::onUpdateSurfaceSize(CGSize size)
{
    _surfaceSize = size;
    if (layer)
    {
        layer->bounds = size;
        layer->contentsScale = contentScaleFactor;
    }
    // The fraction is cut off, not rounded: 414 points at scale 2.608 is 1079.712 and becomes
    // 1079.
    const int width = int(size.width * contentScaleFactor), height = int(size.height * contentScaleFactor);
    // The stored orientation goes in and the answer replaces it, so a value set by
    // willRotateToOrientation is what the next size report starts from.
    _curOrientation = ViewResized(width, height, contentOrientation());
    if (auto metal = std::dynamic_pointer_cast<CAMetalLayer>(layer))
        metal->setDrawableSize(CGSize{double(width), double(height)});
}

void ZazavView::layoutSubviews()
{
    // This comparison has to come before onUpdateSurfaceSize, which overwrites _surfaceSize; the
    // other way round the sizes would always match and a resize would go unnoticed. A layout at
    // the same size leaves an already pending flag set.
    if (_surfaceSize.width != frameSize.width || _surfaceSize.height != frameSize.height)
        _recreateView = true;
    onUpdateSurfaceSize(frameSize);
    for (const std::function<void()>& update : onZazavUpdateViewLayout)
        if (update)
            update();
}

void ZazavView::willRotateToOrientation(int toOrientation, int fromOrientation)
{
    // The orientation transforms of the view controllers are not built: the
    // new orientation is taken as it comes.
    (void)fromOrientation;
    _curOrientation = toOrientation;
}

// Finishes a rotation, and does work only if a layout in between found a new size. The rebuild
// already renders one frame with presenting suppressed; the frame run here comes after that
// suppression is undone, so it can reach the screen.
void ZazavView::didRotate()
{
    if (!_recreateView)
        return;
    recreateGLESSurface();
    if (playerReady && !PlayerIsPaused())
        RunShellFrame();
}

// Gathers the engine's current settings into the record that a rebuild works from. A width or
// height that stays 0 is not an error: recreateSurface then uses the drawable's size.
RenderingSurfaceParams ZazavView::WantedParams() const
{
    RenderingSurfaceParams params;
    params.sampleCount = QualityAntiAliasing(0);
    int width = 0, height = 0;
    RequestedRenderingSize(&width, &height);
    params.renderWidth = width;
    params.renderHeight = height;
    params.sRGB = LinearColorSpace() ? 1 : 0;
    params.noDepthStencil = PlayerDisableDepthAndStencil() ? 1 : 0;
    params.useTextureCache = 0;
    return params;
}

void ZazavView::recreateGLESSurfaceIfNeeded()
{
    if (!DisplayManager::Exists() || !DisplayManager::Instance().mainDisplay())
        return;
    const RenderingSurfaceParams wanted = WantedParams();
    const ZazavDisplaySurfaceBase* s = DisplayManager::Instance().mainDisplay()->surface();
    // Nothing is rebuilt if the surface already matches. The size tests come first because a
    // wanted size of 0 or less means "follow the drawable" and cannot be compared with the stored
    // one, so such a request goes on to the rebuild. Sample counts are skipped without MSAA
    // support: recreateSurface then stores 0, and a wanted 4 would differ from it on every call.
    if (!_recreateView && s != nullptr && wanted.renderWidth > 0 && wanted.renderHeight > 0 &&
        s->renderWidth == uint32_t(wanted.renderWidth) && s->renderHeight == uint32_t(wanted.renderHeight) &&
        s->noDepthStencil == wanted.noDepthStencil && s->sRGB == wanted.sRGB &&
        (!supportsMSAA || s->sampleCount == wanted.sampleCount))
        return;
    recreateGLESSurface();
}

// Two independent halves: the surface is rebuilt if graphics are ready and a main display exists,
// and a frame is run if the player is ready. The flag raised by layoutSubviews is cleared at the
// end in either case.
void ZazavView::recreateGLESSurface()
{
    std::shared_ptr<DisplayConnection> main =
        DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
    if (graphicsReady && main)
    {
        RenderingSurfaceParams params = WantedParams();
        ZazavAppController* controller = GetCurrentAppController();
        std::shared_ptr<RenderPluginDelegate> delegate = controller != nullptr ? controller->renderDelegate : nullptr;
        // The delegate gets a pointer to the parameters before they are used, so whatever it
        // changes in them takes part in the rebuild.
        if (delegate && delegate->onBeforeMainDisplaySurfaceRecreate)
            delegate->onBeforeMainDisplaySurfaceRecreate(&params);
        main->recreateSurface(params);
        // Has to follow the rebuild, which may have wrapped new engine buffers; the pointers read
        // before it could name the old ones.
        if (ZazavDisplaySurfaceBase* s = main->surface())
            MainSurfaceChanged(s->engineColorBuffer, s->engineDepthBuffer);
        if (delegate && delegate->onAfterMainDisplaySurfaceRecreate)
            delegate->onAfterMainDisplaySurfaceRecreate();
    }
    if (playerReady)
    {
        // That frame is rendered but not presented.
        const bool saved = suppressPresent;
        // The earlier value is put back below instead of false, so a caller that was already
        // suppressing presents keeps doing so after this call.
        suppressPresent = true;
        renderingAfterSurfaceRecreate = true;
        if (!PlayerIsPaused())
            RunShellFrame();
        renderingAfterSurfaceRecreate = false;
        suppressPresent = saved;
    }
    _recreateView = false;
}

// ----------------------------------------------------- DisplayConnection

void DisplaySurfaceDeleter::operator()(ZazavDisplaySurfaceBase* surface) const
{
    // Deleting through the base type would be undefined without a virtual destructor, so the api
    // field decides the real type. It must therefore be correct before a record is handed to the
    // owning pointer, as initRendering makes sure. A null pointer takes the second branch, where
    // delete does nothing.
    if (surface != nullptr && surface->api == apiMetal)
        delete static_cast<ZazavDisplaySurfaceMTL*>(surface);
    else
        delete static_cast<ZazavDisplaySurfaceGLES*>(surface);
}

DisplayConnection::DisplayConnection(const std::shared_ptr<HostScreen>& screen) : _screen(screen)
{
    if (_screen)
    {
        _screen->currentMode = _screen->preferredMode;
        _screen->overscanCompensation = 2;
        // A first value taken from the screen mode; createWithWindow and recreateSurface replace
        // it with a size worked out from the view's layer.
        if (_screen->currentMode)
            _screenSize = _screen->currentMode->size;
    }
}

// Buffers are released while the record that names them still exists, then the record goes, and
// the view and window last. A surface that went through initRendering alone has no buffers built
// yet, so the release functions must cope with an empty record.
DisplayConnection::~DisplayConnection()
{
    if (_surface)
    {
        const SurfaceBuilders& b = Builders(_surface.get());
        b.releaseSystem(_surface.get());
        b.releaseTarget(_surface.get());
        b.releaseDepth(_surface.get());
        b.releaseEngine(_surface.get());
        _surface.reset();
    }
    _view.reset();
    _window.reset();
}

void DisplayConnection::createWithWindow(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view)
{
    _window = window;
    _view = view;
    // Points are rounded before scaling and the product is kept as it is: 414 points at 2.608
    // gives 1079.712 here. recreateSurface later stores whole pixels instead, 1079 in this case.
    if (_view && _view->layer)
        _screenSize = CGSize{_view->contentScaleFactor * std::round(_view->layer->bounds.width),
                             _view->contentScaleFactor * std::round(_view->layer->bounds.height)};
}

// Makes a window and view for a screen other than the main one, whose view comes from outside
// through createWithWindow. If a view exists the call changes nothing, so a second call with other
// arguments has no effect.
void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    if (_screen == HostScreen::mainScreen())
    {
        HostAssertionFailure("DisplayConnection for mainScreen should be created with createWithWindow:andView:",
                             __FILE__, __LINE__);
        return;
    }
    if (_view)
        return;
    auto window = std::make_shared<UIWindow>();
    window->frameSize = _screen->bounds;
    window->screen = _screen;
    // A rendering view carries the layer class of the selected API. A plain view is no source for
    // the CAMetalLayer or CAEAGLLayer that initRendering looks for.
    std::shared_ptr<UIView> view =
        useForRendering ? std::static_pointer_cast<UIView>(std::make_shared<ZazavRenderingView>())
                        : std::make_shared<UIView>();
    view->frameSize = _screen->bounds;
    view->contentScaleFactor = ScreenScale(*_screen);
    if (!view->layer)
        view->layer = std::make_shared<CALayer>();
    view->layer->bounds = view->frameSize;
    view->layer->contentsScale = view->contentScaleFactor;
    if (auto metal = std::dynamic_pointer_cast<CAMetalLayer>(view->layer))
        metal->setDrawableSize(CGSize{view->frameSize.width * view->contentScaleFactor,
                                      view->frameSize.height * view->contentScaleFactor});
    // The layer must have its bounds and scale by now, since createWithWindow computes the screen
    // size from them.
    createWithWindow(window, view);
    if (showRightAway)
    {
        window->subviews.push_back(view);
        window->hidden = false;
        window->keyWindow = true;
    }
}

// Hiding also takes the window off its screen, and showing puts it back on the one this connection
// was made for.
void DisplayConnection::shouldShowWindow(bool show)
{
    if (!_window)
        return;
    _window->hidden = !show;
    _window->screen = show ? _screen : nullptr;
}

ZazavDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    // A connection without a surface passes this check and yields null, so callers still have to
    // test the result.
    if (_surface && _surface->api == apiMetal)
        HostAssertionFailure("_surface->api != apiMetal", __FILE__, __LINE__);
    return static_cast<ZazavDisplaySurfaceGLES*>(_surface.get());
}

ZazavDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (_surface && _surface->api != apiMetal)
        HostAssertionFailure("_surface->api == apiMetal", __FILE__, __LINE__);
    return static_cast<ZazavDisplaySurfaceMTL*>(_surface.get());
}

// Creates the surface record with its device or context but no buffers; those come from
// recreateSurface. An existing record is kept, so the API is settled by the first call. The view
// should be attached before that call, because the layer is picked up from it here and a later
// call returns early.
void DisplayConnection::initRendering()
{
    if (_surface)
        return;
    const int api = ZazavSelectedRenderingAPI();
    if (api == apiMetal)
    {
        auto* s = new ZazavDisplaySurfaceMTL();
        s->api = apiMetal;
        s->metalLayer = _view ? std::dynamic_pointer_cast<CAMetalLayer>(_view->layer) : nullptr;
        s->metalDevice = metal::SystemDefaultDevice();
        if (s->metalDevice)
            s->commandQueue = s->metalDevice->newCommandQueue();
        // A CAMetalLayer needs its device set before it can hand out drawables.
        if (s->metalLayer)
            s->metalLayer->Metal().device = s->metalDevice;
        _surface.reset(s);
    }
    else
    {
        auto* s = new ZazavDisplaySurfaceGLES();
        s->api = api;
        s->glLayer = _view ? std::dynamic_pointer_cast<CAEAGLLayer>(_view->layer) : nullptr;
        std::shared_ptr<EAGLContext> main = ShellMainContext();
        // Until the shell has a main context, selectionContext is the one the surface's context is
        // made from.
        if (!main)
            main = selectionContext;
        s->glContext = CreateSharedContext(main);
        _surface.reset(s);
    }
    _surface->api = api;
}

// Brings the surface in line with the parameters in three steps: note what differs, store the new
// values, then rebuild the parts affected. It creates the record first if there is none.
void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    initRendering();
    ZazavDisplaySurfaceBase* s = _surface.get();
    const double scale = _screen ? ScreenScale(*_screen) : 1.0;
    CGSize bounds = _view && _view->layer ? _view->layer->bounds : CGSize{};
    if (_view && _view->layer)
        _view->layer->contentsScale = scale;
    const uint32_t drawableWidth = uint32_t(bounds.width * scale), drawableHeight = uint32_t(bounds.height * scale);
    _screenSize = CGSize{double(drawableWidth), double(drawableHeight)};

    // These comparisons need the old field values, so they have to stay above the assignments that
    // follow.
    const bool drawableChanged = drawableWidth != s->screenWidth || drawableHeight != s->screenHeight;
    // A requested size of 0 or less means "same as the drawable", so it counts as a change only if
    // the target differed from the old drawable. With a 640 wide target on a 1080 wide screen, a
    // request of -1 is a change; with a 1080 wide target it is not, and if the screen itself has
    // grown, drawableChanged covers that.
    const bool targetChanged = (params.renderWidth > 0 && uint32_t(params.renderWidth) != s->renderWidth) ||
                               (params.renderHeight > 0 && uint32_t(params.renderHeight) != s->renderHeight) ||
                               (params.renderWidth <= 0 && s->renderWidth != s->screenWidth) ||
                               (params.renderHeight <= 0 && s->renderHeight != s->screenHeight);
    const bool samplesChanged = supportsMSAA && s->sampleCount != params.sampleCount;
    const bool cacheChanged = s->useTextureCache != params.useTextureCache;
    const bool depthChanged = s->noDepthStencil != params.noDepthStencil;

    // The builders receive nothing but the record, so the new values must be stored before the
    // first of them runs.
    s->noDepthStencil = params.noDepthStencil;
    s->screenWidth = drawableWidth;
    s->screenHeight = drawableHeight;
    // On a 1920 x 1080 drawable, a request of 960 x 540 gives a smaller target while the screen
    // size stays 1920 x 1080; a request of -1 x -1 gives a target of 1920 x 1080.
    s->renderWidth = params.renderWidth > 0 ? uint32_t(params.renderWidth) : drawableWidth;
    s->renderHeight = params.renderHeight > 0 ? uint32_t(params.renderHeight) : drawableHeight;
    s->sampleCount = supportsMSAA ? params.sampleCount : 0;
    s->useTextureCache = params.useTextureCache;
    s->sRGB = params.sRGB;
    if (auto metal = _view ? std::dynamic_pointer_cast<CAMetalLayer>(_view->layer) : nullptr)
        metal->setDrawableSize(CGSize{double(drawableWidth), double(drawableHeight)});

    const SurfaceBuilders& b = Builders(s);
    // The second test covers a record whose size already matches but which holds no screen
    // buffers.
    const bool systemRebuilt = drawableChanged || !HasSystemBuffers(s);
    if (systemRebuilt)
        b.buildSystem(s);
    const bool targetRebuilt = samplesChanged || cacheChanged || drawableChanged || targetChanged;
    if (targetRebuilt)
        b.buildTarget(s);
    // If only noDepthStencil changes and the screen buffers exist, the depth buffer is rebuilt and
    // the engine buffers are wrapped again, while the screen and target buffers are left alone.
    const bool depthRebuilt = samplesChanged || depthChanged || drawableChanged || targetChanged;
    if (depthRebuilt)
        b.buildDepth(s);
    // A new depth buffer is re-wrapped too: the engine's depth handle must
    // not keep naming the one just deleted.
    if (targetRebuilt || systemRebuilt || depthRebuilt)
        b.wrapEngine(s);
}

// Shows the finished frame first and applies a waiting resolution request afterwards, so the frame
// goes out from the buffers it was drawn into.
void DisplayConnection::present()
{
    if (!_surface)
        return;
    const SurfaceBuilders& b = Builders(_surface.get());
    b.preparePresent(_surface.get());
    b.present(_surface.get());
    if (_needRecreateSurface)
    {
        // Everything but the size is carried over from the current surface, so a resolution
        // request does not alter sampling, colour space or depth.
        RenderingSurfaceParams params;
        params.sampleCount = _surface->sampleCount;
        params.renderWidth = int32_t(_requestedRenderingSize.width);
        params.renderHeight = int32_t(_requestedRenderingSize.height);
        params.sRGB = _surface->sRGB;
        params.noDepthStencil = _surface->noDepthStencil;
        params.useTextureCache = _surface->textureCache != nullptr ? 1 : 0;
        recreateSurface(params);
        _needRecreateSurface = false;
        // Records what was really applied: a request of -1 x -1 on a 1920 x 1080 drawable reads
        // back as 1920 x 1080.
        _requestedRenderingSize = CGSize{double(_surface->renderWidth), double(_surface->renderHeight)};
    }
}

// Only notes the size; the buffers change at the end of the next present. If several requests
// arrive before that, the last one wins, and without a surface the request waits until there is
// one.
void DisplayConnection::requestRenderingResolution(CGSize size)
{
    _requestedRenderingSize = size;
    _needRecreateSurface = true;
}

// -------------------------------------------------------- DisplayManager

namespace
{
std::shared_ptr<DisplayManager>& Manager()
{
    // The holder is allocated once and not freed, so no destructor runs on the manager at program
    // exit, when other static objects may already be gone.
    static auto* manager = new std::shared_ptr<DisplayManager>();
    return *manager;
}
} // namespace

DisplayManager& DisplayManager::Instance()
{
    if (!Manager())
    {
        // Creation takes two steps because init calls shared_from_this, which needs a shared_ptr
        // that already owns the object. The holder is also filled by then, so a call to Instance
        // during init finds this manager instead of making another.
        Manager().reset(new DisplayManager());
        Manager()->init();
    }
    return *Manager();
}

void DisplayManager::Initialize()
{
    if (Manager())
    {
        HostAssertionFailure("[DisplayManager Initialize] called after creating handler", __FILE__, __LINE__);
        return;
    }
    Instance();
}

void DisplayManager::Destroy()
{
    // The observers are removed first, while the holder still has the pointer that identifies
    // them.
    if (Manager())
        NSNotificationCenter::defaultCenter().removeObserver(Manager().get());
    Manager().reset();
}

bool DisplayManager::Exists()
{
    return Manager() != nullptr;
}

void DisplayManager::init()
{
    // The callbacks hold the manager weakly, so they do not keep it alive, and one that runs after
    // it is gone does nothing.
    std::weak_ptr<DisplayManager> weak = std::static_pointer_cast<DisplayManager>(shared_from_this());
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(
        shared_from_this(),
        [weak](const NSNotification& n) {
            if (auto self = weak.lock())
                self->screenDidConnect(n);
        },
        UIScreenDidConnectNotification);
    center.addObserver(
        shared_from_this(),
        [weak](const NSNotification& n) {
            if (auto self = weak.lock())
                self->screenDidDisconnect(n);
        },
        UIScreenDidDisconnectNotification);
    for (const std::shared_ptr<HostScreen>& screen : HostScreen::screens())
        registerScreen(screen);
    // Must follow the registration loop, which creates the connection looked up here. This second
    // strong reference keeps the main connection alive even if its list entry is removed.
    _mainDisplay = display(HostScreen::mainScreen());
    InstallScreenEventSink();
}

void DisplayManager::InstallScreenEventSink()
{
    // The scenario's "screens" events connect and disconnect screens; every
    // event still reaches the sink that was there before.
    struct ScreenSink
    {
        std::function<void(const HostInputEvent&)> previous;
        void operator()(const HostInputEvent& e) const
        {
            if (e.type == "screens")
                SetHostScreenCount(e.count);
            if (previous)
                previous(e);
        }
    };
    std::function<void(const HostInputEvent&)>& sink = HostRunLoop::main().inputSink;
    // Without the test, a manager created after Destroy would wrap the sink again and one event
    // would set the screen count twice. The current sink is copied into the new one before being
    // replaced, which keeps the chain intact.
    if (sink.target<ScreenSink>() == nullptr)
        sink = ScreenSink{sink};
}

// A screen that is already listed gets a fresh connection in its old place, so the order of the
// list does not change. Null screens are refused, and so a lookup with null finds nothing.
void DisplayManager::registerScreen(const std::shared_ptr<HostScreen>& screen)
{
    if (!screen)
        return;
    auto connection = std::make_shared<DisplayConnection>(screen);
    for (auto& entry : _displayConnection)
        if (entry.first == screen)
        {
            entry.second = connection;
            return;
        }
    _displayConnection.emplace_back(screen, connection);
}

std::shared_ptr<DisplayConnection> DisplayManager::objectForKeyedSubscript(const id& key) const
{
    std::shared_ptr<HostScreen> screen = As<HostScreen>(key);
    if (!screen)
    {
        HostAssertionFailure("DisplayManager allows only UIScreen as subscript", __FILE__, __LINE__);
        return nullptr;
    }
    return display(screen);
}

std::shared_ptr<DisplayConnection> DisplayManager::display(const std::shared_ptr<HostScreen>& screen) const
{
    for (const auto& entry : _displayConnection)
        if (entry.first == screen)
            return entry.second;
    return nullptr;
}

bool DisplayManager::displayAvailable(const std::shared_ptr<HostScreen>& screen) const
{
    return display(screen) != nullptr;
}

// Connections without a surface are skipped, so a block may use surface() without a null test. The
// test is made just before each call, so a surface created by an earlier block is included.
void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const
{
    // A copy: a block may not change the map, but the connections stay alive.
    // The usual one or two displays are held on the stack (this runs every
    // frame); more take a heap copy.
    const size_t kLocal = 4;
    if (_displayConnection.size() > kLocal)
    {
        auto entries = _displayConnection;
        for (const auto& entry : entries)
            if (entry.second->surface() != nullptr)
                block(*entry.second);
        return;
    }
    std::shared_ptr<DisplayConnection> kept[kLocal];
    const size_t count = _displayConnection.size();
    for (size_t i = 0; i < count; ++i)
        kept[i] = _displayConnection[i].second;
    for (size_t i = 0; i < count; ++i)
        if (kept[i]->surface() != nullptr)
            block(*kept[i]);
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection& c) { Builders(c.surface()).beginFrame(c.surface()); });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection& c) { Builders(c.surface()).endFrame(c.surface()); });
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection& c) { c.present(); });
}

void DisplayManager::screenDidConnect(const NSNotification& notification)
{
    registerScreen(As<HostScreen>(notification.object));
    updateDisplayListInZazav();
}

// Cameras are detached while the surface's engine buffers still exist, because dropping the last
// reference to the connection releases them. The local reference holds the connection through the
// erase and lets go before the display list is sent out.
void DisplayManager::screenDidDisconnect(const NSNotification& notification)
{
    std::shared_ptr<HostScreen> screen = As<HostScreen>(notification.object);
    if (std::shared_ptr<DisplayConnection> connection = display(screen))
    {
        if (ZazavDisplaySurfaceBase* s = connection->surface())
            DetachCamerasFromSurfaces(s->engineColorBuffer, s->engineDepthBuffer);
        std::erase_if(_displayConnection, [&](const auto& entry) { return entry.first == screen; });
    }
    updateDisplayListInZazav();
}

// Goes through the host's screens and keeps those with a connection, so the order sent out is the
// host's and not that of the connection list. On a disconnect the entry must already be erased for
// the screen to drop out.
void DisplayManager::updateDisplayListInZazav()
{
    QueueDisplayListChanged();
    std::vector<HostScreen*> screens;
    for (const std::shared_ptr<HostScreen>& screen : HostScreen::screens())
        if (displayAvailable(screen))
            screens.push_back(screen.get());
    std::vector<void*> handles(screens.begin(), screens.end());
    UpdateDisplayList(handles.data(), int(handles.size()));
    if (managedDisplayListUpdate)
        managedDisplayListUpdate(screens);
}

// ---------------------------------------------------- plain entry points

namespace
{
// The handle is compared with the current screens and not dereferenced, so a handle to a screen
// that has gone gives null.
std::shared_ptr<DisplayConnection> ConnectionOf(void* screen)
{
    if (screen == nullptr || !DisplayManager::Exists())
        return nullptr;
    for (const std::shared_ptr<HostScreen>& s : HostScreen::screens())
        if (s.get() == screen)
            return DisplayManager::Instance().display(s);
    return nullptr;
}
} // namespace

int DisplayCount()
{
    // Instance creates the manager if needed, so asking for the count can register the screens,
    // unlike the lookups by handle, which give up without a manager.
    return int(DisplayManager::Instance().displayCount());
}

bool IsDisplayAvailable(void* screen)
{
    return ConnectionOf(screen) != nullptr;
}

// More than a query: a screen that is not yet active gets its view and surface built first,
// because the size is read from the surface. An unknown screen reports 0 x 0, and either output
// pointer may be null.
void GetDisplaySystemSize(void* screen, int* width, int* height)
{
    int w = 0, h = 0;
    if (std::shared_ptr<DisplayConnection> connection = ConnectionOf(screen))
    {
        ActivateDisplay(*connection);
        if (ZazavDisplaySurfaceBase* s = connection->surface())
            w = int(s->screenWidth), h = int(s->screenHeight);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void GetDisplayRenderingSize(void* screen, int* width, int* height)
{
    int w = 0, h = 0;
    if (std::shared_ptr<DisplayConnection> connection = ConnectionOf(screen))
    {
        ActivateDisplay(*connection);
        if (ZazavDisplaySurfaceBase* s = connection->surface())
            w = int(s->renderWidth), h = int(s->renderHeight);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

// The result points into a shared table and is overwritten by the next call for the same index.
// Filling it goes through GetDisplayRenderingSize, so this too activates the display.
DisplayInfo* GetDisplayInfo(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex > 7)
        return nullptr;
    const std::vector<std::shared_ptr<HostScreen>> screens = HostScreen::screens();
    if (size_t(displayIndex) >= screens.size() || !screens[size_t(displayIndex)])
        return nullptr;
    DisplayInfo& info = g_DisplayInfo[displayIndex];
    GetDisplayRenderingSize(screens[size_t(displayIndex)].get(), &info.renderingWidth, &info.renderingHeight);
    return &info;
}

void ResetDisplayInfo()
{
    for (DisplayInfo& info : g_DisplayInfo)
        info = DisplayInfo();
}

// Makes sure a display can be drawn to, creating its view and surface on first use; once built,
// later calls return early.
void ActivateDisplay(DisplayConnection& connection)
{
    if (!connection.view())
        connection.createView(true);
    ZazavDisplaySurfaceBase* s = connection.surface();
    // Metal counts as built once the record has its layer, OpenGL ES only once a screen
    // framebuffer exists.
    const bool built = s != nullptr && (s->api == apiMetal
                                            ? static_cast<ZazavDisplaySurfaceMTL*>(s)->metalLayer != nullptr
                                            : static_cast<ZazavDisplaySurfaceGLES*>(s)->screenFramebuffer != 0);
    if (built)
        return;
    RenderingSurfaceParams params;
    params.sampleCount = 0;
    // Negative sizes make the target follow the drawable, so a new display starts at its full
    // pixel size.
    params.renderWidth = params.renderHeight = -1;
    params.sRGB = 0;
    params.noDepthStencil = PlayerDisableDepthAndStencil() ? 1 : 0;
    params.useTextureCache = 0;
    connection.recreateSurface(params);
    s = connection.surface();
    if (s == nullptr)
        return;
    // OpenGL ES calls act on whichever context is current, so the main display's is selected
    // before the frame begins.
    if (s->api != apiMetal)
        SetCurrentContext(MainDisplayContextGLES());
    // The newly active display starts its frame (Metal acquires a drawable).
    Builders(s).beginFrame(s);
}

// Null under Metal as well as before a main surface exists, so callers must handle null in normal
// operation.
std::shared_ptr<EAGLContext> MainDisplayContext()
{
    if (!DisplayManager::Exists() || !DisplayManager::Instance().mainDisplay())
        return nullptr;
    ZazavDisplaySurfaceBase* s = DisplayManager::Instance().mainDisplay()->surface();
    if (s == nullptr || s->api == apiMetal)
        return nullptr;
    return static_cast<ZazavDisplaySurfaceGLES*>(s)->glContext;
}

std::shared_ptr<EAGLContext> MainDisplayContextGLES()
{
    return MainDisplayContext();
}

void StartFrameRenderingAllDisplays()
{
    DisplayManager::Instance().startFrameRendering();
}

// Releases the engine wrappers only; the screen, target and depth buffers have their own release
// steps and are not touched.
void ReleaseEngineBuffersAllDisplays()
{
    DisplayManager::Instance().enumerateDisplaysWithBlock(
        [](DisplayConnection& c) { Builders(c.surface()).releaseEngine(c.surface()); });
}

void InitMainDisplayRendering()
{
    if (DisplayManager::Exists() && DisplayManager::Instance().mainDisplay())
        DisplayManager::Instance().mainDisplay()->initRendering();
}

// Gives a queue only if the main surface is a Metal one, and checks the api field before casting
// the record.
metal::Ref<metal::CommandQueue> GetMainCommandQueue()
{
    std::shared_ptr<DisplayConnection> main =
        DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
    ZazavDisplaySurfaceBase* s = main ? main->surface() : nullptr;
    return s != nullptr && s->api == apiMetal ? static_cast<ZazavDisplaySurfaceMTL*>(s)->commandQueue : nullptr;
}

RenderSurfaceBase* GetMainEngineColorBuffer()
{
    std::shared_ptr<DisplayConnection> main =
        DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
    return main && main->surface() ? main->surface()->engineColorBuffer : nullptr;
}

RenderSurfaceBase* GetMainEngineDepthBuffer()
{
    std::shared_ptr<DisplayConnection> main =
        DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
    return main && main->surface() ? main->surface()->engineDepthBuffer : nullptr;
}

// Ends the frame on every display that has a surface, not just the main one.
void EndMainFrameRendering()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().endFrameRendering();
}

void BindMainEngineBuffers()
{
    // Without a main surface both getters return null, and the nulls are passed on as they are.
    SetEngineRenderTarget(GetMainEngineColorBuffer(), GetMainEngineDepthBuffer());
}
