#pragma once
// The toolkit's numeric routines: unclamped interpolation, frame-rate
// independent springs (1 ms sub-steps), index and angle wrapping, hex
// digits and packed colours, pixel and texture-coordinate rectangles,
// hit-test distances and pivots. Stateless; float order as written (the
// springs are compared bit for bit with a float32 model).
#include <climits>
#include <cstdint>
#include <string>

#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class Camera;
class Transform;
} // namespace ZazavEngine

namespace zz::ui
{
class UIRect;
class UIWidget;

// Which point of a widget's rectangle sits at its transform's origin.
enum class PivotPoint : int32_t
{
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
};

// Corners folded into the box spanning them; empty until one is added.
struct CornerBounds
{
    ZazavEngine::Vector3 min{3.40282347e38f, 3.40282347e38f, 3.40282347e38f};
    ZazavEngine::Vector3 max{-3.40282347e38f, -3.40282347e38f, -3.40282347e38f};
    bool any = false;
    void Add(ZazavEngine::Vector3 p);
    // The box, or a zero-size box at `empty` when nothing was added.
    ZazavEngine::Bounds Result(ZazavEngine::Vector3 empty) const;
};

// Where AdjustWidgetEdges puts a widget: the local position's change
// (already rotated) and the new size.
struct EdgePlan
{
    ZazavEngine::Vector3 offset{};
    int32_t width = 0;
    int32_t height = 0;
};

struct KiteMath
{
    static float Lerp(float from, float to, float factor) { return from * (1.0f - factor) + to * factor; }
    // max - 1 for the smallest max stays itself (no wrap).
    static int32_t ClampIndex(int32_t value, int32_t max)
    {
        return value < 0 ? 0 : (value >= max ? (max == INT32_MIN ? max : max - 1) : value);
    }
    static int32_t WrapIndex(int32_t value, int32_t max);
    static float WrapAngle(float angle);
    static float Fraction(float value);
    static int32_t HexDigitValue(char16_t c);
    static char16_t HexDigitChar(int32_t value);
    static std::string FormatHex24(int32_t value);
    static int32_t PackColor(ZazavEngine::Color c);
    static ZazavEngine::Color UnpackColor(int32_t packed);
    static ZazavEngine::Color UnpackColorUnsigned(uint32_t packed);
    static std::string FormatBinary(int32_t value, int32_t bits);

    static ZazavEngine::Rect RectToTexCoords(ZazavEngine::Rect r, int32_t width, int32_t height);
    static ZazavEngine::Rect RectToPixels(ZazavEngine::Rect r, int32_t width, int32_t height, bool round);
    static ZazavEngine::Rect RoundRect(ZazavEngine::Rect r);
    static ZazavEngine::Rect SnapTexCoords(ZazavEngine::Rect r, int32_t width, int32_t height);
    static ZazavEngine::Vector2 ConstrainOffset(ZazavEngine::Vector2 contentMin, ZazavEngine::Vector2 contentMax,
                                                ZazavEngine::Vector2 areaMin, ZazavEngine::Vector2 areaMax);

    // Sub-steps of a frame: round(min(dt, 1) * 1000), halves to even.
    static int32_t SpringSteps(float deltaTime);
    static ZazavEngine::Vector3 DampenVelocity(ZazavEngine::Vector3& velocity, float strength, float deltaTime);
    static ZazavEngine::Vector2 DampenVelocity(ZazavEngine::Vector2& velocity, float strength, float deltaTime);
    static float SpringFactor(float strength, float deltaTime);
    static float SpringInterpolate(float from, float to, float strength, float deltaTime);
    static ZazavEngine::Vector2 SpringInterpolate(ZazavEngine::Vector2 from, ZazavEngine::Vector2 to, float strength,
                                                  float deltaTime);
    static ZazavEngine::Vector3 SpringInterpolate(ZazavEngine::Vector3 from, ZazavEngine::Vector3 to, float strength,
                                                  float deltaTime);
    static ZazavEngine::Quaternion SpringInterpolate(ZazavEngine::Quaternion from, ZazavEngine::Quaternion to,
                                                     float strength, float deltaTime);
    static float StepAngleTowards(float from, float to, float maxAngle);

    static float DistanceToSegment(ZazavEngine::Vector2 point, ZazavEngine::Vector2 a, ZazavEngine::Vector2 b);
    // Four screen points; 0 inside.
    static float DistanceToQuad(const ZazavEngine::Vector2 (&points)[4], ZazavEngine::Vector2 position);

    // Four world points projected through the camera (depth dropped).
    static float DistanceToQuad(const ZazavEngine::Vector3 (&worldPoints)[4], ZazavEngine::Camera* camera,
                                ZazavEngine::Vector2 position);

    static ZazavEngine::Vector2 PivotToOffset(PivotPoint pivot);
    static PivotPoint OffsetToPivot(ZazavEngine::Vector2 offset);

    // Widget bounds: relativeTo's local space (one transform serves as both),
    // or world space. A layout-change routine: it allocates.
    static ZazavEngine::Bounds CalculateRelativeWidgetBounds(ZazavEngine::Transform* t)
    {
        return CalculateRelativeWidgetBounds(t, t, false);
    }
    static ZazavEngine::Bounds CalculateRelativeWidgetBounds(ZazavEngine::Transform* t, bool considerInactive)
    {
        return CalculateRelativeWidgetBounds(t, t, considerInactive);
    }
    static ZazavEngine::Bounds CalculateRelativeWidgetBounds(ZazavEngine::Transform* relativeTo,
                                                             ZazavEngine::Transform* content,
                                                             bool considerInactive = false);
    static ZazavEngine::Bounds CalculateWorldWidgetBounds(ZazavEngine::Transform* t);

    // Whole-pixel moves and resizes in the parent's space, keeping the pivot
    // point, the minimum size and the anchor offsets consistent.
    static void MoveRect(UIRect* r, float x, float y);
    static void MoveWidget(UIWidget* w, float x, float y);
    static void ResizeWidget(UIWidget* w, PivotPoint handle, float x, float y, int32_t minWidth, int32_t minHeight);
    static void AdjustWidgetEdges(UIWidget* w, float left, float bottom, float right, float top)
    {
        AdjustWidgetEdges(w, left, bottom, right, top, 2, 2);
    }
    static void AdjustWidgetEdges(UIWidget* w, float left, float bottom, float right, float top, int32_t minWidth,
                                  int32_t minHeight);
    // The arithmetic of AdjustWidgetEdges; the minimums are the larger of the
    // caller's and the widget's.
    static EdgePlan PlanWidgetEdges(ZazavEngine::Vector2 pivot, ZazavEngine::Quaternion rotation, int32_t width,
                                    int32_t height, float left, float bottom, float right, float top, int32_t minWidth,
                                    int32_t minHeight);
    // The edge deltas (left, bottom, right, top) a dragged handle moves; false
    // for the centre and unknown handles.
    static bool HandleEdges(PivotPoint handle, float vx, float vy, float (&edges)[4]);
    // floor(v + 0.5) as an int, saturating (NaN gives 0).
    static int32_t FloorHalfUp(float v);
};

// The older names of the spring routines.
inline float SpringLerp(float from, float to, float strength, float deltaTime)
{
    return KiteMath::SpringInterpolate(from, to, strength, deltaTime);
}
inline float SpringLerp(float strength, float deltaTime)
{
    return KiteMath::SpringFactor(strength, deltaTime);
}
inline ZazavEngine::Vector3 SpringDampen(ZazavEngine::Vector3& velocity, float strength, float deltaTime)
{
    return KiteMath::DampenVelocity(velocity, strength, deltaTime);
}
} // namespace zz::ui
