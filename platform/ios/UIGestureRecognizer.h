#pragma once

// Gesture recognizers as UIKit attaches them to views. The host (or a
// test) drives a recognizer by setting its state and calling Fire, as the
// system does when a gesture changes; the delegate is asked before a touch
// reaches the recognizer. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ios/HostObjects.h"

class UIView;
class UITouch;
class UIGestureRecognizer;

enum UIGestureRecognizerState
{
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
};

class UIGestureRecognizerDelegate
{
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&)
    {
        return false;
    }
};

class UIGestureRecognizer : public NSObject
{
public:
    const char* ClassName() const override { return "UIGestureRecognizer"; }
    // initWithTarget:action: — the action is the target's bound call.
    explicit UIGestureRecognizer(std::function<void(UIGestureRecognizer&)> action) : m_Action(std::move(action)) {}

    int state = UIGestureRecognizerStatePossible;
    // Held weakly, as UIKit does.
    std::weak_ptr<UIGestureRecognizerDelegate> delegate;
    std::weak_ptr<UIView> view;

    // The system's delivery: a touch is offered to the delegate first;
    // false when the delegate declines it.
    bool OfferTouch(UITouch& touch)
    {
        auto d = delegate.lock();
        return !d || d->gestureRecognizerShouldReceiveTouch(*this, touch);
    }
    // Moves to `newState` and sends the action, as a recognizer does on
    // each state change.
    void Fire(int newState)
    {
        state = newState;
        if (m_Action)
            m_Action(*this);
    }

private:
    std::function<void(UIGestureRecognizer&)> m_Action;
};

class UITapGestureRecognizer final : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    const char* ClassName() const override { return "UITapGestureRecognizer"; }
    int numberOfTapsRequired = 1;
};
