#pragma once

// Screens, layers, views and windows of the headless host. The screens list
// starts with the main screen (the device profile's size and scale); tests
// and the scenario's "screens" events connect and disconnect external ones,
// which posts UIScreenDidConnectNotification / UIScreenDidDisconnectNotification
// with the screen as object. A CAEAGLLayer's drawable is its bounds times its
// contentsScale; renderbufferStorage:fromDrawable: gives the bound renderbuffer
// GL_RGBA8 storage of that size, and presentRenderbuffer: reads it back
// (counted, top row first; a PNG on request). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/CGAffineTransform.h"
#include "platform/ios/CGGeometry.h"
#include "platform/ios/HostObjects.h"

class EAGLContext;

extern const char* const UIScreenDidConnectNotification;
extern const char* const UIScreenDidDisconnectNotification;

class UIScreenMode final : public NSObject
{
public:
    const char* ClassName() const override { return "UIScreenMode"; }
    CGSize size; // pixels
};

class HostScreen final : public NSObject
{
public:
    const char* ClassName() const override { return "UIScreen"; }
    // The screens list (main screen first) and the main screen.
    static std::vector<std::shared_ptr<HostScreen>> screens();
    static std::shared_ptr<HostScreen> mainScreen();

    CGSize bounds; // points
    double scale = 1.0;
    // Absent (nativeScale answered by scale) unless set.
    bool respondsToNativeScale = true;
    std::shared_ptr<NSObject> nativeScale; // an NSNumber; anything else reads 1
    std::shared_ptr<UIScreenMode> preferredMode;
    std::shared_ptr<UIScreenMode> currentMode;
    int overscanCompensation = 0;
};

// Adds an external screen of `width` x `height` points and `scale`, posts
// the connect notification and answers the screen.
std::shared_ptr<HostScreen> ConnectHostScreen(double width, double height, double scale);
// Removes it from the list, then posts the disconnect notification.
void DisconnectHostScreen(const std::shared_ptr<HostScreen>& screen);
// Connects or disconnects external screens until `count` screens exist
// (at least the main one): the scenario's "screens" event.
void SetHostScreenCount(int count);
// Back to the main screen alone, built afresh from the device profile.
void ResetHostScreens();

class CALayer : public NSObject
{
public:
    const char* ClassName() const override { return "CALayer"; }
    CGSize bounds; // points
    double contentsScale = 1.0;
    bool opaque = false;
};

class CAEAGLLayer final : public CALayer
{
public:
    const char* ClassName() const override { return "CAEAGLLayer"; }
    // kEAGLDrawablePropertyRetainedBacking and ...ColorFormat.
    std::shared_ptr<NSObject> retainedBacking;
    std::string colorFormat;

    // The drawable, as the last storage call set it up.
    uint32_t StorageRenderbuffer() const { return m_Renderbuffer; }
    int DrawableWidth() const;
    int DrawableHeight() const;
    int PresentCount() const { return m_Presents; }
    // The last presented frame, RGBA8, top row first.
    const std::vector<uint8_t>& LastFrame() const { return m_Frame; }
    int FrameWidth() const { return m_FrameWidth; }
    int FrameHeight() const { return m_FrameHeight; }
    // Called with every present's number (1 first); answering a path writes
    // that frame there as a PNG.
    std::function<std::string(int present)> pngPathForPresent;

private:
    friend bool EAGLRenderbufferStorageFromDrawable(EAGLContext&, uint32_t, const std::shared_ptr<CAEAGLLayer>&);
    friend bool EAGLPresentRenderbuffer(EAGLContext&, uint32_t);
    uint32_t m_Renderbuffer = 0;
    const EAGLContext* m_Context = nullptr;
    int m_Presents = 0;
    std::vector<uint8_t> m_Frame;
    int m_FrameWidth = 0, m_FrameHeight = 0;
};

// renderbufferStorage:fromDrawable: on the renderbuffer bound in the
// current context; a null layer detaches the storage. False when the
// target is not GL_RENDERBUFFER, nothing is bound or the drawable is empty.
bool EAGLRenderbufferStorageFromDrawable(EAGLContext& context, uint32_t target,
                                         const std::shared_ptr<CAEAGLLayer>& layer);
// presentRenderbuffer:: reads the bound renderbuffer back into its layer.
// False when the bound renderbuffer holds no drawable of this context.
bool EAGLPresentRenderbuffer(EAGLContext& context, uint32_t target);
// Presents so far, over every layer.
int EAGLPresentCount();
// Called with every present's pixels (RGBA8, top row first), after its PNG
// is written, on the thread that presents: the desktop window shows them.
// Null removes it.
typedef void (*HostPresentObserver)(const uint8_t* rgba, int width, int height, void* context);
void SetHostPresentObserver(HostPresentObserver observer, void* context);

// Which presented frames the run writes as PNG files: ZZ_PRESENT_PNG names
// the file (a "%d" in it takes the present's number) and ZZ_PRESENT_FRAMES
// lists the chosen presents ("1,60,300"; all when unset). Empty without
// ZZ_PRESENT_PNG.
std::string PresentPNGPathFromEnvironment(int present);

class UIViewController;
class UIGestureRecognizer;

class UIView : public NSObject
{
public:
    const char* ClassName() const override { return "UIView"; }
    CGSize frameSize; // points; the bounds' size (their origin stays 0, 0)
    CGAffineTransform transform;
    unsigned autoresizingMask = 0; // 18: flexible width and height
    bool autoresizesSubviews = false;
    double contentScaleFactor = 1.0;
    std::shared_ptr<CALayer> layer;
    std::vector<std::shared_ptr<UIView>> subviews;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;

    // The view's own layout (views override it). setNeedsLayout asks the
    // host's next layout pass to run it once; layoutIfNeeded runs it now
    // when asked.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout = false;
};

// The layout pass of each vsync: every view that asked since runs its
// layout once (views gone since are skipped).
void HostLayoutPass();

class UIWindow final : public NSObject
{
public:
    const char* ClassName() const override { return "UIWindow"; }
    CGSize frameSize;
    std::shared_ptr<HostScreen> screen;
    bool hidden = true;
    bool keyWindow = false;
    std::vector<std::shared_ptr<UIView>> subviews;
    std::shared_ptr<UIViewController> rootViewController;
};
