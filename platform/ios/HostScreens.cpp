/*
 * Simulates iOS screens, layers and layout in process, and turns presents on a GL context into
 * frames in memory. The screen list is built on first use, and its first entry is the main screen.
 * A layer has to be given renderbuffer storage before it can be presented: the storage call
 * records the buffer name and context in the layer, and the present call finds the layer again by
 * that pair. The frame then goes to an optional PNG file and to an optional observer. Views queue
 * themselves for layout, and the layout pass drains that queue.
 */
#include "platform/ios/HostScreens.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/gles/GlesDisplay.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/NotificationCenter.h"

const char* const UIScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const UIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
std::vector<std::shared_ptr<HostScreen>>& ScreenList()
{
    // Allocated once and never deleted, so the list stays usable while other statics are destroyed
    // at exit.
    static auto* list = new std::vector<std::shared_ptr<HostScreen>>();
    return *list;
}

std::shared_ptr<HostScreen> MakeScreen(double width, double height, double scale)
{
    auto screen = std::make_shared<HostScreen>();
    screen->bounds = CGSize{width, height};
    screen->scale = scale;
    screen->nativeScale = NSNumber::numberWithDouble(scale);
    screen->preferredMode = std::make_shared<UIScreenMode>();
    // The mode is in pixels, the bounds in points: 320 x 480 points at scale 2 make a 640 x 960
    // mode. Both mode fields point to one object, so a size written through either shows in both.
    screen->preferredMode->size = CGSize{width * scale, height * scale};
    screen->currentMode = screen->preferredMode;
    return screen;
}

void EnsureMainScreen()
{
    // Callers run this before touching front(), which is undefined on an empty list. It also keeps
    // the main screen at index 0, ahead of connected ones.
    if (ScreenList().empty())
    {
        const DeviceProfile& profile = GetDeviceProfile();
        ScreenList().push_back(MakeScreen(profile.screenWidth, profile.screenHeight, profile.screenScale));
    }
}

std::vector<std::weak_ptr<CAEAGLLayer>>& Layers()
{
    // Weak entries, so being listed here does not keep a layer alive. Expired ones stay until the
    // next storage call sweeps them.
    static auto* layers = new std::vector<std::weak_ptr<CAEAGLLayer>>();
    return *layers;
}

int g_Presents = 0;
std::atomic<HostPresentObserver> g_PresentObserver{nullptr};
std::atomic<void*> g_PresentObserverContext{nullptr};

GLint BoundRenderbuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    return bound;
}
} // namespace

std::vector<std::shared_ptr<HostScreen>> HostScreen::screens()
{
    // The answer is a copy of the list, so a caller can loop over it while screens come and go.
    // The screen objects themselves are shared.
    EnsureMainScreen();
    return ScreenList();
}

std::shared_ptr<HostScreen> HostScreen::mainScreen()
{
    EnsureMainScreen();
    return ScreenList().front();
}

std::shared_ptr<HostScreen> ConnectHostScreen(double width, double height, double scale)
{
    EnsureMainScreen();
    std::shared_ptr<HostScreen> screen = MakeScreen(width, height, scale);
    // Listed before the notification goes out, so an observer that asks for screens() already
    // finds the new one.
    ScreenList().push_back(screen);
    NSNotificationCenter::defaultCenter().postNotificationName(UIScreenDidConnectNotification, screen, nullptr);
    return screen;
}

void DisconnectHostScreen(const std::shared_ptr<HostScreen>& screen)
{
    auto& list = ScreenList();
    auto it = std::find(list.begin(), list.end(), screen);
    // The main screen never goes.
    if (it == list.end() || it == list.begin())
        return;
    list.erase(it);
    NSNotificationCenter::defaultCenter().postNotificationName(UIScreenDidDisconnectNotification, screen, nullptr);
}

void SetHostScreenCount(int count)
{
    EnsureMainScreen();
    // The main screen cannot be disconnected, so a count of 0 would keep the second loop below
    // running forever.
    count = std::max(count, 1);
    while (int(ScreenList().size()) < count)
        ConnectHostScreen(1920.0, 1080.0, 1.0);
    while (int(ScreenList().size()) > count)
        DisconnectHostScreen(ScreenList().back());
}

void ResetHostScreens()
{
    // No disconnect notifications are posted here. Pointers to the old main screen no longer match
    // the new object.
    ScreenList().clear();
    EnsureMainScreen();
}

int CAEAGLLayer::DrawableWidth() const
{
    // Truncates toward zero: 33.5 points at scale 1.5 are 50.25, so 50 pixels.
    return int(bounds.width * contentsScale);
}

int CAEAGLLayer::DrawableHeight() const
{
    return int(bounds.height * contentsScale);
}

bool EAGLRenderbufferStorageFromDrawable(EAGLContext& context, uint32_t target,
                                         const std::shared_ptr<CAEAGLLayer>& layer)
{
    // The GL calls below act on whatever context is current, so it has to be the one passed in.
    if (target != GL_RENDERBUFFER || EAGLContext::currentContext().get() != &context)
        return false;
    const GLint bound = BoundRenderbuffer();
    if (bound == 0)
        return false;
    auto& layers = Layers();
    // This sweep must come before the loop, which uses the result of lock() without a null check.
    std::erase_if(layers, [](const std::weak_ptr<CAEAGLLayer>& l) { return l.expired(); });
    // The renderbuffer gives up any drawable it held.
    for (const std::weak_ptr<CAEAGLLayer>& weak : layers)
    {
        std::shared_ptr<CAEAGLLayer> other = weak.lock();
        // Renderbuffer names are numbers that unrelated contexts can both hand out, so the context
        // has to match as well.
        if (other->m_Renderbuffer == uint32_t(bound) && other->m_Context == &context)
            other->m_Renderbuffer = 0, other->m_Context = nullptr;
    }
    if (!layer)
    {
        // The loop above has already detached the layer; the zero-sized storage drops the pixels
        // too.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    const int width = layer->DrawableWidth(), height = layer->DrawableHeight();
    // The earlier owner is detached by this point, so a false answer here leaves the renderbuffer
    // with no layer.
    if (width <= 0 || height <= 0)
        return false;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    // A layer remembers one renderbuffer. Giving it a second overwrites the first, and presenting
    // the first then finds no layer.
    layer->m_Renderbuffer = uint32_t(bound);
    layer->m_Context = &context;
    if (std::none_of(layers.begin(), layers.end(), [&](const std::weak_ptr<CAEAGLLayer>& l) { return l.lock() == layer; }))
        layers.push_back(layer);
    return true;
}

bool EAGLPresentRenderbuffer(EAGLContext& context, uint32_t target)
{
    if (target != GL_RENDERBUFFER || EAGLContext::currentContext().get() != &context)
        return false;
    const GLint bound = BoundRenderbuffer();
    std::shared_ptr<CAEAGLLayer> layer;
    // A layer may have died since the last sweep, hence the check on lock(). Detached layers hold
    // name 0 and a null context, so they do not match.
    for (const std::weak_ptr<CAEAGLLayer>& weak : Layers())
        if (std::shared_ptr<CAEAGLLayer> l = weak.lock(); l && l->m_Renderbuffer == uint32_t(bound) && bound != 0 &&
                                                          l->m_Context == &context)
            layer = l;
    if (!layer)
        return false;
    // The size comes from the renderbuffer, not from the layer: new bounds or a new scale change
    // the frame only after storage is set up again.
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return false;

    // Read through a framebuffer of our own; the caller's bindings stay.
    const bool es3 = context.API() >= 3;
    // ES 3 has a separate read binding, so the draw framebuffer is left alone. Before that there
    // is a single binding, which is borrowed and put back below.
    const GLenum readTarget = es3 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    GLint previous = 0;
    glGetIntegerv(es3 ? GL_READ_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(readTarget, framebuffer);
    glFramebufferRenderbuffer(readTarget, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, GLuint(bound));
    // Read straight into the kept frame (sized once per layer size) and
    // flip it in place: a fresh zero-filled buffer per present cost more
    // than the read.
    const size_t row = size_t(width) * 4;
    layer->m_Frame.resize(row * size_t(height));
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // RGBA rows are multiples of 4 bytes, so this alignment adds no padding. With a caller's 8, a
    // 3-pixel row of 12 bytes would be spaced at 16 and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (glCheckFramebufferStatus(readTarget) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, layer->m_Frame.data());
    else
        std::fill(layer->m_Frame.begin(), layer->m_Frame.end(), uint8_t(0)); // nothing readable: black
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(readTarget, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);

    // GL rows run bottom-up; the frame is kept top row first.
    uint8_t* frame = layer->m_Frame.data();
    // Swaps rows from the outside in. With height 5, rows 0 and 4 then 1 and 3 change places, and
    // row 2 stays.
    for (GLint y = 0; y < height / 2; ++y)
        std::swap_ranges(frame + size_t(y) * row, frame + size_t(y + 1) * row, frame + size_t(height - 1 - y) * row);
    layer->m_FrameWidth = width;
    layer->m_FrameHeight = height;
    // Counted before the path callback runs, so the layer's first present is number 1.
    ++layer->m_Presents;
    ++g_Presents;
    if (layer->pngPathForPresent)
    {
        const std::string path = layer->pngPathForPresent(layer->m_Presents);
        // A failed write is only logged; the observer still gets the frame and the present still
        // succeeds.
        if (!path.empty() && !WriteRGBA8PNG(path, width, height, layer->m_Frame.data()))
            std::fprintf(stderr, "present: could not write %s\n", path.c_str());
    }
    // The pixels belong to the layer and the next present overwrites them, so an observer that
    // needs them longer must copy them.
    if (HostPresentObserver observer = g_PresentObserver.load(); observer != nullptr)
        observer(layer->m_Frame.data(), width, height, g_PresentObserverContext.load());
    return true;
}

int EAGLPresentCount()
{
    return g_Presents;
}

void SetHostPresentObserver(HostPresentObserver observer, void* context)
{
    // The context goes first: when an observer is installed where there was none, a present that
    // loads it also sees its context.
    g_PresentObserverContext = context;
    g_PresentObserver = observer;
}

std::string PresentPNGPathFromEnvironment(int present)
{
    const char* pattern = std::getenv("ZZ_PRESENT_PNG");
    if (pattern == nullptr || *pattern == 0)
        return std::string();
    if (const char* frames = std::getenv("ZZ_PRESENT_FRAMES"); frames != nullptr && *frames != 0)
    {
        bool chosen = false;
        std::stringstream list(frames);
        std::string item;
        // With "1,60,300", present 60 matches the second item. Text that is not a number reads as
        // 0, which matches no present because they count from 1.
        while (std::getline(list, item, ','))
            if (std::atoi(item.c_str()) == present)
                chosen = true;
        if (!chosen)
            return std::string();
    }
    std::string path = pattern;
    // A plain text replacement of the first "%d", not a printf format: "out_%d.png" becomes
    // "out_60.png" for present 60. Without a "%d", each chosen present writes to the same path.
    if (size_t at = path.find("%d"); at != std::string::npos)
        path.replace(at, 2, std::to_string(present));
    return path;
}

namespace
{
std::vector<std::weak_ptr<UIView>>& ViewsNeedingLayout()
{
    static auto* views = new std::vector<std::weak_ptr<UIView>>();
    return *views;
}
} // namespace

void UIView::setNeedsLayout()
{
    // A set flag means the request is already recorded, so repeated calls do not queue the view
    // again.
    if (needsLayout)
        return;
    needsLayout = true;
    // Queuing needs a shared_ptr owner. A view without one only gets the flag, which
    // layoutIfNeeded still honours.
    if (auto self = std::static_pointer_cast<UIView>(weak_from_this().lock()))
        ViewsNeedingLayout().push_back(self);
}

void UIView::layoutIfNeeded()
{
    if (!needsLayout)
        return;
    // Cleared before the layout runs, so a setNeedsLayout made inside layoutSubviews counts as a
    // new request. A queue entry left behind by an early layout finds the flag false and does
    // nothing.
    needsLayout = false;
    layoutSubviews();
}

void HostLayoutPass()
{
    std::vector<std::weak_ptr<UIView>> views;
    // Taking the whole queue first sends requests made during the pass to the next one, and keeps
    // them from invalidating this loop.
    views.swap(ViewsNeedingLayout());
    for (const std::weak_ptr<UIView>& weak : views)
        if (std::shared_ptr<UIView> view = weak.lock())
            view->layoutIfNeeded();
}
