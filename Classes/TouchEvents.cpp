// The rendering view's touch handlers, and the host's scripted touches
// turned into the touch objects the system would hand the view (or the
// cancel view of a movie playing on top).

#include "Classes/TouchEvents.h"

#include <map>

#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/FullScreenMovie.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/UITouch.h"

void ZazavView::touchesBegan(const TouchSet& changed, const TouchSet& all)
{
    UpdateTouches(changed, all);
}

void ZazavView::touchesMoved(const TouchSet& changed, const TouchSet& all)
{
    UpdateTouches(changed, all);
}

void ZazavView::touchesEnded(const TouchSet& changed, const TouchSet& all)
{
    UpdateTouches(changed, all);
}

void ZazavView::touchesCancelled(const TouchSet& changed, const TouchSet& all)
{
    UpdateTouches(changed, all);
}

namespace
{
int PhaseFromName(const std::string& name)
{
    if (name == "began")
        return 0;
    if (name == "moved")
        return 1;
    if (name == "stationary")
        return 2;
    if (name == "ended")
        return 3;
    if (name == "cancelled")
        return 4;
    return -1;
}

// Live scripted fingers by id; a finger's object lives from began to its
// end, as the system's does.
std::map<int, std::shared_ptr<UITouch>> g_Fingers;

// A movie's cancel view on top takes every touch that begins while it is
// there; its first find from the top wins (a presented controller's view
// lies over the root view).
std::shared_ptr<CancelOnTouchView> FindCancelView(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return nullptr;
    if (auto cancel = std::dynamic_pointer_cast<CancelOnTouchView>(view))
        return cancel;
    for (auto it = view->subviews.rbegin(); it != view->subviews.rend(); ++it)
        if (auto cancel = FindCancelView(*it))
            return cancel;
    return nullptr;
}

std::shared_ptr<UIView> ViewForNewTouch(ZazavAppController& controller)
{
    if (std::shared_ptr<UIViewController> top = controller.topMostController())
        if (auto cancel = FindCancelView(top->view))
            return cancel;
    if (auto cancel = FindCancelView(controller.rootView()))
        return cancel;
    return controller.zazavView();
}

void DeliverToCancelView(CancelOnTouchView& cancel, int phase)
{
    switch (phase)
    {
    case 0: cancel.touchesBegan(); break;
    case 3: cancel.touchesEnded(); break;
    case 4: cancel.touchesCancelled(); break;
    default: cancel.touchesMoved(); break;
    }
}

void DeliverScriptedTouch(const HostInputEvent& e)
{
    ZazavAppController* controller = GetCurrentAppController();
    int phase = PhaseFromName(e.phase);
    if (controller == nullptr || phase < 0)
        return;
    std::shared_ptr<UITouch>& touch = g_Fingers[e.touchId];
    if (phase == 0 || !touch)
    {
        // A finger the host never saw begin starts now.
        std::shared_ptr<UIView> target = ViewForNewTouch(*controller);
        if (!target)
        {
            g_Fingers.erase(e.touchId);
            return;
        }
        touch = std::make_shared<UITouch>();
        touch->view = target;
        touch->location = touch->previousLocation = {e.x, e.y};
        touch->tapCount = 1;
        phase = 0;
    }
    else
        touch->MoveTo(e.x, e.y);
    touch->phase = phase;
    touch->timestamp = HostRunLoop::main().Now();

    // A touch stays with the view it began in, as the system's do.
    const std::shared_ptr<UIView> target = touch->viewOfTouch();
    const std::shared_ptr<ZazavView>& view = controller->zazavView();
    if (auto cancel = std::dynamic_pointer_cast<CancelOnTouchView>(target))
        DeliverToCancelView(*cancel, phase); // may end the movie and its view
    else if (target && target == view)
    {
        TouchSet changed{touch}, all;
        for (const auto& finger : g_Fingers)
            if (finger.second->viewOfTouch() == target)
                all.push_back(finger.second);
        switch (phase)
        {
        case 0: view->touchesBegan(changed, all); break;
        case 3: view->touchesEnded(changed, all); break;
        case 4: view->touchesCancelled(changed, all); break;
        default: view->touchesMoved(changed, all); break;
        }
    }
    if (phase == 3 || phase == 4)
        g_Fingers.erase(e.touchId);
}

struct TouchSink
{
    std::function<void(const HostInputEvent&)> previous;
    void operator()(const HostInputEvent& e) const
    {
        if (e.type == "touch")
            DeliverScriptedTouch(e);
        if (previous)
            previous(e);
    }
};
} // namespace

void ConnectViewToTouchInput(const std::shared_ptr<ZazavView>& view)
{
    SetMultiTouchView(view);
    g_Fingers.clear();
    std::function<void(const HostInputEvent&)>& sink = HostRunLoop::main().inputSink;
    if (sink.target<TouchSink>() == nullptr)
        sink = TouchSink{sink};
}
