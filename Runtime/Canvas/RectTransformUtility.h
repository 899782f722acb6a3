#pragma once

// Hit testing of a screen point against a rect transform's rectangle, and
// the snapping of points and rectangles to whole device pixels under a
// pixel-perfect canvas.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Renderers/RectTransform.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;

// Without a camera a point on an edge counts as inside.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
