#pragma once

// Displays and rendering views. DisplayManager maps each screen to a
// DisplayConnection, which owns the screen's window, view and rendering
// surface and decides from a RenderingSurfaceParams record which buffers a
// re-creation rebuilds. ZazavView is the main screen's view: it reports its
// size and orientation to the screen manager and rebuilds the main surface
// when size or settings call for it. The plain entry points at the end are
// what the engine calls for displays. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Classes/Zazav/DisplaySurface.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/HostScreens.h"

struct RenderSurfaceBase;
struct NSNotification;

// What re-creation, frames and present run for one API; the defaults are
// the OpenGL ES and Metal builders. Tests swap in recorders.
struct SurfaceBuilders
{
    void (*buildSystem)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*releaseSystem)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*buildTarget)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*releaseTarget)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*buildDepth)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*releaseDepth)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*wrapEngine)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*releaseEngine)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*beginFrame)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*endFrame)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*preparePresent)(ZazavDisplaySurfaceBase*) = nullptr;
    void (*present)(ZazavDisplaySurfaceBase*) = nullptr;
};
const SurfaceBuilders& DefaultSurfaceBuilders(int api);
// Null restores the defaults.
void SetSurfaceBuildersOverride(const SurfaceBuilders* builders);

// nativeScale when the screen answers it (1 when that is not a number),
// else scale.
double ScreenScale(const HostScreen& screen);

class ZazavRenderingView : public UIView
{
public:
    const char* ClassName() const override { return "ZazavRenderingView"; }
    // The layer class for the selected API: CAEAGLLayer for ES 2 and 3,
    // "CAMetalLayer" for Metal, none otherwise.
    static void InitializeForAPI(int api);
    // The layer class installed, by name (empty: none), and the type
    // encoding of its class method ("#8@0:4" once installed).
    static const char* layerClass();
    static const char* layerClassTypeEncoding();
    // A layer of that class (a plain CALayer without one).
    static std::shared_ptr<CALayer> MakeLayer();
    ZazavRenderingView();
};

class ZazavView final : public ZazavRenderingView
{
public:
    const char* ClassName() const override { return "ZazavView"; }
    static std::shared_ptr<ZazavView> initWithFrame(CGSize frame, double scale);
    static std::shared_ptr<ZazavView> initWithFrame(CGSize frame) { return initWithFrame(frame, 1.0); }
    static std::shared_ptr<ZazavView> initFromMainScreen();

    void onUpdateSurfaceSize(CGSize size);
    // The bounds changed (rotation, resize): sets _recreateView when the size
    // differs from the last reported one.
    void layoutSubviews() override;
    void willRotateToOrientation(int toOrientation, int fromOrientation);
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();
    int contentOrientation() const { return _curOrientation; }
    bool recreateViewPending() const { return _recreateView; }
    void setBounds(CGSize size) { frameSize = size; }
    // touchesBegan:withEvent: and its siblings: the event's changed touches
    // and all of its touches go to the engine's touch input.
    void touchesBegan(const TouchSet& changed, const TouchSet& all);
    void touchesMoved(const TouchSet& changed, const TouchSet& all);
    void touchesEnded(const TouchSet& changed, const TouchSet& all);
    void touchesCancelled(const TouchSet& changed, const TouchSet& all);

    // Subviews told about layout changes.
    std::vector<std::function<void()>> onZazavUpdateViewLayout;

private:
    void initImpl(CGSize frame, double scale);
    RenderingSurfaceParams WantedParams() const;
    CGSize _surfaceSize;
    int _curOrientation = 0;
    bool _recreateView = false;
};

// Frees a surface record as the tail its API gives it (the head has no
// virtual destructor: it is a plain record).
struct DisplaySurfaceDeleter
{
    void operator()(ZazavDisplaySurfaceBase* surface) const;
};

class DisplayConnection final : public NSObject
{
public:
    const char* ClassName() const override { return "DisplayConnection"; }
    explicit DisplayConnection(const std::shared_ptr<HostScreen>& screen); // init:
    ~DisplayConnection() override;                                        // dealloc

    void createWithWindow(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view);
    void createView(bool useForRendering) { createView(useForRendering, true); }
    void createView(bool useForRendering, bool showRightAway);
    void shouldShowWindow(bool show);
    void initRendering();
    void recreateSurface(const RenderingSurfaceParams& params);
    void present();
    void requestRenderingResolution(CGSize size);

    const std::shared_ptr<HostScreen>& screen() const { return _screen; }
    const std::shared_ptr<UIWindow>& window() const { return _window; }
    const std::shared_ptr<UIView>& view() const { return _view; }
    CGSize screenSize() const { return _screenSize; }
    ZazavDisplaySurfaceBase* surface() const { return _surface.get(); }
    ZazavDisplaySurfaceGLES* surfaceGLES() const;
    ZazavDisplaySurfaceMTL* surfaceMTL() const;
    bool needRecreateSurface() const { return _needRecreateSurface; }
    CGSize requestedRenderingSize() const { return _requestedRenderingSize; }

private:
    bool _needRecreateSurface = false;
    CGSize _requestedRenderingSize{-1, -1};
    std::shared_ptr<HostScreen> _screen;
    std::shared_ptr<UIWindow> _window;
    std::shared_ptr<UIView> _view;
    CGSize _screenSize;
    std::unique_ptr<ZazavDisplaySurfaceBase, DisplaySurfaceDeleter> _surface;
};

class DisplayManager final : public NSObject
{
public:
    const char* ClassName() const override { return "DisplayManager"; }
    static DisplayManager& Instance();
    static void Initialize();
    // Drops the instance and its connections (tests).
    static void Destroy();
    static bool Exists();

    std::shared_ptr<DisplayConnection> objectForKeyedSubscript(const id& key) const;
    std::shared_ptr<DisplayConnection> display(const std::shared_ptr<HostScreen>& screen) const;
    bool displayAvailable(const std::shared_ptr<HostScreen>& screen) const;
    size_t displayCount() const { return _displayConnection.size(); }
    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const;
    void startFrameRendering();
    void endFrameRendering();
    void present();
    void updateDisplayListInZazav();
    const std::shared_ptr<DisplayConnection>& mainDisplay() const { return _mainDisplay; }

    // An observer of each display-list update (the screens in list order),
    // called after the engine's managed list got them.
    std::function<void(const std::vector<HostScreen*>&)> managedDisplayListUpdate;

private:
    DisplayManager() = default;
    void init();
    void registerScreen(const std::shared_ptr<HostScreen>& screen);
    static void InstallScreenEventSink();
    void screenDidConnect(const NSNotification& notification);
    void screenDidDisconnect(const NSNotification& notification);
    // Held strongly, compared by identity, kept in connection order.
    std::vector<std::pair<std::shared_ptr<HostScreen>, std::shared_ptr<DisplayConnection>>> _displayConnection;
    std::shared_ptr<DisplayConnection> _mainDisplay;
};

// The surface re-creation renders one frame that is not presented.
extern bool renderingAfterSurfaceRecreate;

// ---- plain entry points ----

struct DisplayInfo
{
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
};

int DisplayCount();
bool IsDisplayAvailable(void* screen);
void GetDisplaySystemSize(void* screen, int* width, int* height);
void GetDisplayRenderingSize(void* screen, int* width, int* height);
DisplayInfo* GetDisplayInfo(int32_t displayIndex);
void ActivateDisplay(DisplayConnection& connection);
std::shared_ptr<EAGLContext> MainDisplayContext();
std::shared_ptr<EAGLContext> MainDisplayContextGLES();
void StartFrameRenderingAllDisplays();
void ReleaseEngineBuffersAllDisplays();
// The main display's surface as the engine asks for it.
void InitMainDisplayRendering();
metal::Ref<metal::CommandQueue> GetMainCommandQueue();
RenderSurfaceBase* GetMainEngineColorBuffer();
RenderSurfaceBase* GetMainEngineDepthBuffer();
void EndMainFrameRendering();
void BindMainEngineBuffers();
// Resets the display-info table (tests).
void ResetDisplayInfo();
