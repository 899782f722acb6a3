#pragma once

// The touch records UIKit hands to a view's touch handlers. The host (or a
// test) fills them in as the system would: one object per finger, kept for
// the finger's whole life and updated in place by each event. Main thread
// only.

#include <memory>

#include "platform/ios/CGGeometry.h"
#include "platform/ios/HostObjects.h"

class UIView;

class UITouch final : public NSObject
{
public:
    const char* ClassName() const override { return "UITouch"; }
    // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
    int phase = 0;
    // 0 direct, 1 indirect, 2 stylus; the system answers it from 9.0 on.
    int type = 0;
    double timestamp = 0.0; // seconds
    int tapCount = 0;
    // The view the touch began in; locations are in its coordinates.
    std::weak_ptr<UIView> view;
    CGPoint location;
    CGPoint previousLocation;
    double force = 0.0;
    double maximumPossibleForce = 0.0;
    double majorRadius = 0.0;
    double majorRadiusTolerance = 0.0;

    std::shared_ptr<UIView> viewOfTouch() const { return view.lock(); }
    // locationInView: / previousLocationInView: for the touch's own view.
    CGPoint locationInView() const { return location; }
    CGPoint previousLocationInView() const { return previousLocation; }
    // Moves the touch to a new place, keeping the old one as previous.
    void MoveTo(double x, double y)
    {
        previousLocation = location;
        location = {x, y};
    }
};

// The main screen's trait collection: force-touch capability, 0 unknown,
// 1 unavailable, 2 available. The profile's device answers 1 unless a test
// or scenario sets it.
int MainScreenForceTouchCapability();
void SetMainScreenForceTouchCapability(int capability);
