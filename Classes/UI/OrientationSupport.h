#pragma once

// Orientation arithmetic: codes 1 portrait, 2 upside down, 3 landscape
// right, 4 landscape left (0 unknown); the mask of code o is 1 << o.

#include "platform/ios/CGAffineTransform.h"

class UIView;
class UIViewController;

// Codes above 4 become 1; 0-4 stay.
int ClampOrientation(int orientation);
// A controller's interface orientation, 5 and above read as 1.
int ControllerOrientation(const UIViewController& controller);
unsigned OrientationMask(int orientation);

CGAffineTransform TransformForOrientation(int orientation);
CGAffineTransform TransformBetweenOrientations(int from, int to);
// The orientation `orientation` becomes under a rotation by `transform`
// (quarter turns only; anything else is a programming error).
int OrientationAfterTransform(int orientation, const CGAffineTransform& transform);
// Turns the view to `orientation` and swaps its bounds to match.
void ApplyOrientationToView(const UIViewController& controller, UIView& view, int orientation);
