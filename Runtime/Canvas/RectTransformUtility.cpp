/*
 * Tests whether a screen point hits a rectangle, and moves points and rectangles onto a canvas's
 * pixel grid. The hit test brings the four corners into world space, then either casts a camera
 * ray at two triangles or works in 2D. Snapping maps a point into the space of the outermost
 * pixel-perfect canvas, rounds it there and maps it back; where no such canvas applies, the
 * unadjusted value is returned.
 */
#include "Runtime/Canvas/RectTransformUtility.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
namespace
{
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // Written as a negation so that NaN is caught as well as a w near zero; both give the origin.
    if (!(std::fabs(w) > 1e-7f))
        return Vector3f(0, 0, 0);
    Vector3f r;
    r.x = (m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3)) / w;
    r.y = (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3)) / w;
    r.z = (m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3)) / w;
    return r;
}

float SegmentDistance(float px, float py, const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float cx = a.x, cy = a.y;
    // A rectangle without width or height has edges of zero length; the distance is then taken to
    // a, with no division.
    if (len2 != 0)
    {
        const float t = ((px - a.x) * dx + (py - a.y) * dy) / len2;
        // Clamps to the segment; t below 0 keeps a. From (0,0) to (10,0), the point (12,0) gives t
        // = 1.2, so b is nearest, at distance 2.
        if (t > 1)
            cx = b.x, cy = b.y;
        else if (t >= 0)
            cx = a.x + t * dx, cy = a.y + t * dy;
    }
    return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
}

// The outermost canvas of the pixel-perfect chain starting at `canvas`, or
// null when snapping does not apply.
Canvas* SnappingCanvas(Canvas* canvas)
{
    // Snap divides by the scale factor, so zero must be turned away here.
    if (canvas == nullptr || canvas->GetRenderMode() == kWorldSpace || canvas->GetScaleFactor() == 0 ||
        !canvas->GetPixelPerfect())
        return nullptr;
    Canvas* p = canvas;
    // Stops below the first parent that is not pixel-perfect, even if one further up is.
    while (p->GetParentCanvas() != nullptr && p->GetParentCanvas()->GetPixelPerfect())
        p = p->GetParentCanvas();
    return p;
}

RectTransform* RectTransformOf(Canvas* canvas)
{
    GameObject* go = canvas->GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
}

struct Snapper
{
    Matrix4x4f m, inverse;
    float ox = 0, oy = 0, scale = 1;

    Snapper(Transform& element, RectTransform& canvasRect, float s) : scale(s)
    {
        Matrix4x4f worldToCanvas, elementToWorld;
        canvasRect.GetWorldToLocalMatrix(worldToCanvas);
        element.GetLocalToWorldMatrix(elementToWorld);
        MultiplyMatrices4x4(worldToCanvas, elementToWorld, m);
        if (!InvertMatrix4x4Full(m, inverse))
            inverse.SetIdentity();
        // The grid starts at the corner of the canvas rectangle, not at its pivot.
        ox = canvasRect.GetRect().x;
        oy = canvasRect.GetRect().y;
    }
    Vector2f Snap(const Vector2f& point) const
    {
        Vector3f q = ProjectPoint(m, Vector3f(point.x, point.y, 0));
        // Rounds to steps of 1/scale. With ox = -50 and scale 2, 10.3 lies 60.3 from the corner;
        // 120.6 rounds to 121, giving 60.5 and so 10.5. Halves go up on either side of zero.
        q.x = ox + std::floor(scale * (q.x - ox) + 0.5f) / scale;
        q.y = oy + std::floor(scale * (q.y - oy) + 0.5f) / scale;
        const Vector3f r = ProjectPoint(inverse, q);
        return Vector2f(r.x, r.y);
    }
};
} // namespace

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const Rectf r = rect->GetRect();
    // The corners run around the perimeter; both the triangles and the edge loop rely on that
    // order.
    Vector3f c[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0),
                     Vector3f(r.x + r.width, r.y + r.height, 0), Vector3f(r.x + r.width, r.y, 0)};
    Matrix4x4f toWorld;
    rect->GetLocalToWorldMatrix(toWorld);
    for (Vector3f& v : c)
        v = toWorld.MultiplyPoint3(v);
    if (camera != nullptr)
    {
        const CameraRay cr = camera->ScreenPointToRay(Vector3f(screenPoint.x, screenPoint.y, 0));
        Ray ray;
        ray.origin = cr.origin;
        ray.direction = cr.direction;
        return IntersectRayTriangle(ray, c[0], c[1], c[2]) || IntersectRayTriangle(ray, c[0], c[2], c[3]);
    }
    // Without a camera, world x and y are compared directly with the screen point and z is
    // ignored.
    const float px = screenPoint.x, py = screenPoint.y;
    bool inside = false;
    float nearest = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        // Edges c1-c0, c2-c1, c3-c2, c0-c3.
        const Vector3f& a = c[(i + 1) % 4];
        const Vector3f& b = c[i];
        // Counts edges crossed to the right of the point; an odd number means inside. The uneven
        // comparison skips horizontal edges, which also keeps the divisor from being zero, and
        // counts a shared corner once.
        if ((py < a.y) != (py < b.y) && px < a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
        nearest = std::fmin(nearest, SegmentDistance(px, py, a, b));
    }
    // The crossing count alone takes in a left edge but not a right one; a distance of zero adds
    // the rest.
    return inside || nearest == 0;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    if (element == nullptr)
        return point;
    Canvas* p = SnappingCanvas(canvas);
    RectTransform* canvasRect = p != nullptr ? RectTransformOf(p) : nullptr;
    if (canvasRect == nullptr)
        return point;
    // The grid comes from the outermost canvas, the scale from the one passed in.
    return Snapper(*element, *canvasRect, canvas->GetScaleFactor()).Snap(point);
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf();
    const Rectf r = rect->GetRect();
    Canvas* p = SnappingCanvas(canvas);
    RectTransform* canvasRect = p != nullptr ? RectTransformOf(p) : nullptr;
    if (canvasRect == nullptr)
        return r;
    const Snapper snapper(*rect, *canvasRect, canvas->GetScaleFactor());
    // Each side is snapped at its midpoint.
    const Vector2f left = snapper.Snap(Vector2f(r.x, r.y + r.height / 2));
    const Vector2f bottom = snapper.Snap(Vector2f(r.x + r.width / 2, r.y));
    const Vector2f right = snapper.Snap(Vector2f(r.x + r.width, r.y + r.height / 2));
    const Vector2f top = snapper.Snap(Vector2f(r.x + r.width / 2, r.y + r.height));
    Rectf out;
    out.x = left.x;
    out.y = bottom.y;
    // Taken from the snapped sides so that both land on the grid: at scale 1 from origin 0, sides
    // at 0.3 and 10.6 become 0 and 11, so the width is 11, not 10.3.
    out.width = right.x - out.x;
    out.height = top.y - out.y;
    return out;
}
} // namespace UI
