/*
 * Converts between orientation codes, masks and rotation transforms, and applies the result to a
 * view. ApplyOrientationToView takes a target transform, relative to the controller's orientation
 * when ios80OrLater is set and absolute otherwise, and resizes the view by the step from its
 * current transform. OrientationAfterTransform works the other way, reading a quarter turn from a
 * transform and looking up the resulting code.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <cstdio>

#include "Classes/ZazavAppController.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UIViewController.h"

int ClampOrientation(int orientation)
{
    return orientation > 4 ? 1 : orientation;
}

int ControllerOrientation(const UIViewController& controller)
{
    return controller.interfaceOrientation >= 5 ? 1 : controller.interfaceOrientation;
}

unsigned OrientationMask(int orientation)
{
    // The range check keeps the shift defined; codes outside it give an empty mask.
    return orientation >= 0 && orientation < 31 ? 1u << orientation : 0u;
}

CGAffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
    case 2: return CGAffineTransformMakeRotation(M_PI);
    case 3: return CGAffineTransformMakeRotation(M_PI_2);
    case 4: return CGAffineTransformMakeRotation(-M_PI_2);
    default: return CGAffineTransform();
    }
}

CGAffineTransform TransformBetweenOrientations(int from, int to)
{
    // Undoes "from", then applies "to": from 3 to 4 is -90 and -90 again, a half turn.
    return CGAffineTransformConcat(CGAffineTransformInvert(TransformForOrientation(from)),
                                   TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const CGAffineTransform& transform)
{
    // An all-zero transform gives atan2(0, 0) = 0 and so keeps the orientation;
    // SplashWillTransition relies on this when it has no coordinator.
    const float radians = std::atan2(float(transform.b), float(transform.a));
    // std::lround rounds halves away from zero.
    const int rotDeg = int(std::lround(double(radians) * 57.29577951308232));
    if (rotDeg == 0)
        return orientation;
    if (!(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180))
    {
        HostAssertionFailure("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180",
                             __FILE__, __LINE__);
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by the current code, with slot 0 as filler: +90 takes 1 to 3, and -90 takes 3 back
    // to 1.
    static const int kQuarter[5] = {0, 3, 4, 2, 1};     // +90
    static const int kMinusQuarter[5] = {0, 4, 3, 1, 2}; // -90
    static const int kHalf[5] = {0, 2, 1, 4, 3};         // 180 either way
    if (rotDeg == 90)
        return kQuarter[orientation];
    if (rotDeg == -90)
        return kMinusQuarter[orientation];
    return kHalf[orientation];
}

void ApplyOrientationToView(const UIViewController& controller, UIView& view, int orientation)
{
    const CGAffineTransform next = ios80OrLater
                                       ? TransformBetweenOrientations(ControllerOrientation(controller), orientation)
                                       : TransformForOrientation(orientation);
    // The step from the current transform to the next, so repeating a call leaves the size alone.
    // A quarter turn makes 320 x 480 into 480 x 320, and fabs drops the rotation's signs.
    const CGAffineTransform change = CGAffineTransformConcat(CGAffineTransformInvert(view.transform), next);
    const double w = view.frameSize.width, h = view.frameSize.height;
    view.transform = next;
    view.frameSize = CGSize{std::fabs(w * change.a + h * change.c), std::fabs(w * change.b + h * change.d)};
}
