/*
 * Keeps a widget's rectangle, colour and panel membership, and turns changes to them into mesh
 * updates. Setters store a value and raise contentChanged or moved; RefreshTransform then detects
 * movement relative to the panel, and RefreshGeometry rebuilds the mesh for the first flag or
 * merely transforms it again for the second. The rectangle is derived from the pivot fraction,
 * width and height, with the transform at the pivot, and ApplyAnchors can overwrite both position
 * and size from anchor targets. Alpha and the panel matrix are cached by frame number.
 * AttachToPanel and DetachFromPanel tie the widget to the panel that these steps rely on.
 */
#include "ui-toolkit/UIWidget.h"

#include <cmath>

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Physics.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIPanel.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
float ClampedLerp(float a, float b, float t)
{
    t = !(t > 0) ? 0 : (t > 1 ? 1 : t); // a NaN fraction (bundle data) counts as 0
    return a + (b - a) * t;
}
// A NaN component makes the sum NaN and the comparison false, so such a value counts as no change
// and set_color and set_fillRegion ignore it.
bool ColorsDiffer(const Color& a, const Color& b)
{
    // The engine's approximate comparison: squared distance over 1e-10.
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da >= 9.99999944e-11f;
}
// Raises a script exception and does not return. The message starts with the type name of the
// widget, which tells the reader which class lacks the setter.
[[noreturn]] void NotSupported(UIWidget* w)
{
    const std::string text = KiteTools::GetTypeName(w) + UIWidget::kNotSupported;
    script::RaiseCorlib("System", "NotImplementedException", text.c_str());
}
} // namespace

// Creates the mesh and the corner buffer only when they are missing, since OnActivate calls this
// again on widgets that may already own them.
void UIWidget::Construct()
{
    UIRect::Construct();
    if (meshData == nullptr)
        meshData = UIGeometry::New();
    if (!cornerBuffer)
        cornerBuffer = script::ArrayOf<Vector3>::New(4);
}

// The part of the rectangle left by fillRegion, in local units as left, bottom, right, top. With
// width 100, pivot fraction 0.5 and a region from x 0 to 0.5, it spans -50 to 0. Edges at exactly
// 0 or 1 skip the interpolation and so match the full rectangle without rounding.
Vector4 UIWidget::drawRect()
{
    const Vector2 p = pivotFraction();
    const float x0 = -p.x * float(widthValue), y0 = -p.y * float(heightValue);
    const float x1 = x0 + float(widthValue), y1 = y0 + float(heightValue);
    const Vector4 f = fillRegionValue;
    return Vector4{f.x == 0 ? x0 : ClampedLerp(x0, x1, f.x), f.y == 0 ? y0 : ClampedLerp(y0, y1, f.y),
                   f.z == 1 ? x1 : ClampedLerp(x0, x1, f.z), f.w == 1 ? y1 : ClampedLerp(y0, y1, f.w)};
}

void UIWidget::set_material(Material*)
{
    NotSupported(this);
}

// Read through the material, so a widget without a live material has no texture here.
Texture* UIWidget::get_mainTexture()
{
    Material* m = get_material();
    return Alive(m) ? m->GetDefaultTexture() : nullptr;
}

void UIWidget::set_mainTexture(Texture*)
{
    NotSupported(this);
}

Shader* UIWidget::get_shader()
{
    Material* m = get_material();
    return Alive(m) ? m->get_shader() : nullptr;
}

void UIWidget::set_shader(Shader*)
{
    NotSupported(this);
}

// A destroyed widget is not flagged.
void UIWidget::NotifyChanged()
{
    if (Alive(this))
        contentChanged = true;
}

// Reads the size out of the local scale: (-200, 50) becomes 200 by 50. The fields are written
// directly, without the aspect rules of set_width, and the caller resets the scale only
// afterwards.
void UIWidget::ConvertOldScale()
{
    const Vector3 scale = transformRef()->get_localScale();
    widthValue = std::abs(MathUtil::RoundToInt(scale.x));
    heightValue = std::abs(MathUtil::RoundToInt(scale.y));
    if (hasBoxShape())
        KiteTools::AddWidgetCollider(gameObjectRef(), true);
}

// Changes the pivot while the rectangle stays where it is on screen, by moving the transform to
// make up for the shift; set_pivotRaw leaves the transform alone.
void UIWidget::set_pivot(PivotPoint value)
{
    if (value == pivotValue)
        return;
    // Copied out as a value, because the second call overwrites the shared corner buffer.
    const Vector3 before = worldCornerPoints()[0];
    pivotValue = value;
    contentChanged = true;
    const Vector3 after = worldCornerPoints()[0];
    Transform* t = transformRef();
    const float z = t->get_localPosition().z;
    Vector3 world = t->get_position();
    // Going from pivot fraction 0.5 to 0 at width 100 and unit scale moves the corner from -50 to
    // 0, so the transform moves 50 to the left.
    world.x += before.x - after.x;
    world.y += before.y - after.y;
    t->set_position(world);
    const Vector3 local = t->get_localPosition();
    // Local x and y are rounded to whole units, and z is put back to what it was before the world
    // move.
    t->set_localPosition(Vector3{std::nearbyint(local.x), std::nearbyint(local.y), z});
}

// Corners 0 and 2 are opposite each other, so their difference is the width and height.
Vector2 UIWidget::localSpan()
{
    auto corners = localCornerPoints();
    return Vector2{corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

bool UIWidget::hasBoxShape()
{
    Collider* collider = gameObjectRef()->GetComponent<Collider>();
    return Alive(collider) && engine_api::CastTo<BoxCollider>(collider) != nullptr;
}

// Starts from the first corner with zero size, so the origin is not drawn into the bounds when the
// widget lies away from it.
Bounds UIWidget::ComputeBounds()
{
    auto corners = localCornerPoints();
    Bounds b{corners[0], Vector3{0, 0, 0}};
    for (int i = 1; i < 4; ++i)
        b.GrowToInclude(corners[i]);
    return b;
}

// The corners go through world space into the other transform's space. The box is aligned to that
// space's axes, so a rotated widget gets bounds larger than itself.
Bounds UIWidget::ComputeBounds(Transform* relativeTo)
{
    if (!Alive(relativeTo))
        return ComputeBounds();
    const Matrix4x4 toLocal = relativeTo->get_worldToLocalMatrix();
    auto corners = worldCornerPoints();
    Bounds b{toLocal.MultiplyPointAffine(corners[0]), Vector3{0, 0, 0}};
    for (int i = 1; i < 4; ++i)
        b.GrowToInclude(toLocal.MultiplyPointAffine(corners[i]));
    return b;
}

// The scale is reduced to its sign, which keeps a mirrored widget mirrored: (-0.8, 1.2, 1) becomes
// (-1, 1, 1).
void UIWidget::SnapToPixels()
{
    Transform* t = transformRef();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3{std::nearbyint(p.x), std::nearbyint(p.y), std::nearbyint(p.z)});
    const Vector3 s = t->get_localScale();
    t->set_localScale(Vector3{s.x < 0 ? -1.0f : 1.0f, s.y < 0 ? -1.0f : 1.0f, 1.0f});
}

void UIWidget::set_alpha(float value)
{
    if (color.a == value || std::isnan(value))
        return;
    color.a = value;
    // ComputeEffectiveAlpha computes once per frame, so without this call a value cached earlier
    // in the frame would hide the change until the next one.
    RecomputeAlpha(FrameCount());
    MarkDirty(true);
}

void UIWidget::set_color(Color value)
{
    if (!ColorsDiffer(color, value))
        return;
    color = value;
    RecomputeAlpha(FrameCount());
    MarkDirty(true);
}

// The cache matters because each child asks its parent: many widgets under one parent cost one
// computation per frame. A different frame number is what renews the value.
float UIWidget::ComputeEffectiveAlpha(int32_t frame)
{
    if (alphaFrame != frame)
    {
        alphaFrame = frame;
        RecomputeAlpha(frame);
    }
    return effectiveAlpha;
}

// A hidden widget has effective alpha 0 whatever its colour. Otherwise the alphas multiply up the
// chain: 0.5 under a parent at 0.5 gives 0.25.
void UIWidget::RecomputeAlpha(int32_t frame)
{
    if (!visibleInPanel || !visibleByAnchors)
    {
        effectiveAlpha = 0;
        return;
    }
    UIRect* parent = parentRect();
    effectiveAlpha = Alive(parent) ? parent->ComputeEffectiveAlpha(frame) * color.a : color.a;
}

// The same product without looking at the visibility flags and without storing it, so a widget
// hidden by its anchors still gets its nominal alpha.
float UIWidget::ComputeChainAlpha(int32_t frame)
{
    UIRect* parent = parentRect();
    return Alive(parent) ? color.a * parent->ComputeEffectiveAlpha(frame) : color.a;
}

void UIWidget::RefitCollider()
{
    if (autoFitCollider)
        if (refitCollider != nullptr)
            refitCollider(this);
}

// Raises the value to the minimum first. When the height drives the aspect, the width is a result
// and the call is ignored.
void UIWidget::set_width(int32_t value)
{
    value = std::max(value, minimumWidth());
    if (value == widthValue || aspectPolicy == AspectPolicy::HeightDrives)
        return;
    widthValue = value;
    // A free widget updates the ratio from its new size; a width-driven one derives its height
    // instead: ratio 2 and width 300 give height 150.
    if (aspectPolicy == AspectPolicy::Free)
        aspectRatio = float(widthValue) / float(heightValue);
    else if (aspectPolicy == AspectPolicy::WidthDrives && aspectRatio != 0.0f)
        heightValue = MathUtil::RoundToInt(float(widthValue) / aspectRatio);
    moved = true;
    RefitCollider();
    NotifyChanged();
}

// Mirrors set_width: ignored when the width drives, and with HeightDrives a ratio of 1.5 and a
// height of 100 give a width of 150.
void UIWidget::set_height(int32_t value)
{
    value = std::max(value, minimumHeight());
    if (value == heightValue || aspectPolicy == AspectPolicy::WidthDrives)
        return;
    heightValue = value;
    if (aspectPolicy == AspectPolicy::Free)
        aspectRatio = float(widthValue) / float(heightValue);
    else if (aspectPolicy == AspectPolicy::HeightDrives)
        widthValue = MathUtil::RoundToInt(float(heightValue) * aspectRatio);
    moved = true;
    RefitCollider();
    NotifyChanged();
}

void UIWidget::SetSize(Vector2 size)
{
    // Truncated toward zero; a NaN or huge size becomes the minimum.
    auto whole = [](float f) { return std::isfinite(f) && std::fabs(f) < 1e9f ? static_cast<int32_t>(f) : 0; };
    // Both setters are called, but under an aspect policy the one for the driven side returns at
    // once, so only the driving side of size counts.
    set_width(whole(size.x));
    set_height(whole(size.y));
}

void UIWidget::set_fillRegion(Vector4 value)
{
    // Color serves here just as a holder of four floats, to reuse the approximate comparison.
    const Color a{fillRegionValue.x, fillRegionValue.y, fillRegionValue.z, fillRegionValue.w};
    if (!ColorsDiffer(a, Color{value.x, value.y, value.z, value.w}))
        return;
    fillRegionValue = value;
    RefitCollider();
    NotifyChanged();
}

void UIWidget::set_pivotRaw(PivotPoint value)
{
    if (value == pivotValue)
        return;
    pivotValue = value;
    RefitCollider();
    NotifyChanged();
}

void UIWidget::set_depth(int32_t value)
{
    if (value == depthValue)
        return;
    // Held in a local across both calls, so registering again does not depend on ownerPanel
    // staying set. The panel releases the widget under its old depth and takes it back under the
    // new one.
    UIPanel* panel = Alive(ownerPanel) ? ownerPanel : nullptr;
    if (panel != nullptr)
        panel->UnregisterWidget(this);
    depthValue = value;
    if (panel != nullptr)
        panel->RegisterWidget(this);
}

// Combines both depths into one number: widget depth 5 in a panel of depth 2 gives 2005. A higher
// panel wins as long as widget depths within panels differ by less than 1000.
int32_t UIWidget::hitDepth()
{
    if (!Alive(ownerPanel))
        AttachToPanel();
    return Alive(ownerPanel) ? depthValue + 1000 * ownerPanel->depth : depthValue;
}

bool UIWidget::isDisplayed()
{
    return visibleInPanel && visibleByAnchors && ComputeEffectiveAlpha(FrameCount()) > kVisibleAlpha;
}

bool UIWidget::hasGeometry() const
{
    return meshData != nullptr && meshData->HasVertices();
}

// Order: bottom left, top left, top right, bottom right. The result is written to cornerBuffer,
// which worldCornerPoints and GetSidePoints also overwrite, so take the values you need before
// calling another of them.
script::ArrayOf<Vector3> UIWidget::localCornerPoints()
{
    const Vector2 p = pivotFraction();
    const float x0 = -p.x * float(widthValue), y0 = -p.y * float(heightValue);
    const float x1 = x0 + float(widthValue), y1 = y0 + float(heightValue);
    cornerBuffer[0] = {x0, y0, 0}, cornerBuffer[1] = {x0, y1, 0};
    cornerBuffer[2] = {x1, y1, 0}, cornerBuffer[3] = {x1, y0, 0};
    return cornerBuffer;
}

// Fills the buffer with local corners first, then converts them in place, in the same order.
script::ArrayOf<Vector3> UIWidget::worldCornerPoints()
{
    localCornerPoints();
    Transform* t = transformRef();
    for (int i = 0; i < 4; ++i)
        cornerBuffer[i] = t->TransformPoint(cornerBuffer[i]);
    return cornerBuffer;
}

// Midpoints of the edges in the order left, top, right, bottom. ApplyAnchors relies on this kind
// of order when it reads 0 and 2 for horizontal and 3 and 1 for vertical positions. Without a live
// relativeTo the points stay in world space.
script::ArrayOf<Vector3> UIWidget::GetSidePoints(Transform* relativeTo)
{
    const Vector2 p = pivotFraction();
    const float x0 = -p.x * float(widthValue), y0 = -p.y * float(heightValue);
    const float x1 = x0 + float(widthValue), y1 = y0 + float(heightValue);
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    Transform* t = transformRef();
    cornerBuffer[0] = t->TransformPoint(Vector3{x0, cy, 0});
    cornerBuffer[1] = t->TransformPoint(Vector3{cx, y1, 0});
    cornerBuffer[2] = t->TransformPoint(Vector3{x1, cy, 0});
    cornerBuffer[3] = t->TransformPoint(Vector3{cx, y0, 0});
    if (Alive(relativeTo))
        for (int i = 0; i < 4; ++i)
            cornerBuffer[i] = relativeTo->InverseTransformPoint(cornerBuffer[i]);
    return cornerBuffer;
}

// The panel order decides first; depth and material count only for widgets whose panels compare as
// equal.
int32_t UIWidget::CompareForDrawing(UIWidget* a, UIWidget* b)
{
    // A missing widget sorts last rather than faulting the sort.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? 1 : -1);
    const int32_t panels = UIPanel::ComparePanels(a->ownerPanel, b->ownerPanel);
    return panels != 0 ? panels : CompareWithinPanel(a, b);
}

// Lower depths come first. At equal depth the material's instance id decides, which places widgets
// with the same material next to each other; a missing material goes last. Both widgets must be
// non-null, which CompareForDrawing has checked.
int32_t UIWidget::CompareWithinPanel(UIWidget* a, UIWidget* b)
{
    if (a->depthValue < b->depthValue)
        return -1;
    if (a->depthValue > b->depthValue)
        return 1;
    Material* ma = a->get_material();
    Material* mb = b->get_material();
    if (ZazavEngine::Object::op_Equality(ma, mb))
        return 0;
    if (!Alive(ma))
        return 1;
    if (!Alive(mb))
        return -1;
    return ma->GetInstanceID() < mb->GetInstanceID() ? -1 : 1;
}

// Rounds to the nearest whole size, halves upwards. With a centred pivot the size is also made
// even so that both halves are whole: 101.2 becomes 101 and then 100. The minimum is applied last
// and wins over evenness.
void UIWidget::PlacedSize(float w, float h, Vector2 pivot, int32_t minW, int32_t minH, int32_t& outW, int32_t& outH)
{
    outW = MathUtil::FloorToInt(w + 0.5f);
    outH = MathUtil::FloorToInt(h + 0.5f);
    if (pivot.x == 0.5f)
        outW = (outW >> 1) << 1;
    if (pivot.y == 0.5f)
        outH = (outH >> 1) << 1;
    outW = std::max(outW, minW);
    outH = std::max(outH, minH);
}

// x and y are the lower left corner in the parent's space, and the transform goes to the pivot
// inside the rectangle: x 10 and width 100 with fraction 0.5 put it at 60. Depth is kept.
void UIWidget::PlaceRect(float x, float y, float w, float h)
{
    const Vector2 p = pivotFraction();
    const float fx = KiteMath::Lerp(x, x + w, p.x), fy = KiteMath::Lerp(y, y + h, p.y);
    int32_t finalW, finalH;
    PlacedSize(w, h, p, minimumWidth(), minimumHeight(), finalW, finalH);
    Transform* t = transformRef();
    const float z = t->get_localPosition().z;
    t->set_localPosition(Vector3{std::floor(fx + 0.5f), std::floor(fy + 0.5f), z});
    // ApplyAnchors works the position out from the anchors, so anchored edges must be rebased to
    // the new rectangle or the next pass would pull the widget back.
    if (isAnchoredAny())
    {
        Transform* parent = t->get_parent();
        if (anchorLeft->HasTarget())
            anchorLeft->RebaseHorizontal(parent, x);
        if (anchorRight->HasTarget())
            anchorRight->RebaseHorizontal(parent, x + float(finalW));
        if (anchorBottom->HasTarget())
            anchorBottom->RebaseVertical(parent, y);
        if (anchorTop->HasTarget())
            anchorTop->RebaseVertical(parent, y + float(finalH));
    }
}

// Works out the four edges in the parent's space, then turns them into a pivot position and a
// whole size, and writes back only what really differs.
void UIWidget::ApplyAnchors()
{
    Transform* t = transformRef();
    Transform* parent = t->get_parent();
    const Vector3 pos = t->get_localPosition();
    const Vector2 p = pivotFraction();
    float left, right, bottom, top;
    // When the four anchors share a target, its side points are fetched once instead of once per
    // edge.
    const bool same = anchorLeft->targetTransform == anchorBottom->targetTransform &&
                      anchorLeft->targetTransform == anchorRight->targetTransform &&
                      anchorLeft->targetTransform == anchorTop->targetTransform;
    if (same && anchorLeft->HasTarget())
    {
        script::ArrayOf<Vector3> sides = anchorLeft->GetTargetSidePoints(parent);
        if (sides)
        {
            // Each edge is a fraction between two target sides plus an offset. With sides at -200
            // and 200, fraction 0 with offset 10 gives -190 and fraction 1 with offset -10 gives
            // 190, so the width is 380.
            left = KiteMath::Lerp(sides[0].x, sides[2].x, anchorLeft->fraction) + float(anchorLeft->offset);
            right = KiteMath::Lerp(sides[0].x, sides[2].x, anchorRight->fraction) + float(anchorRight->offset);
            bottom = KiteMath::Lerp(sides[3].y, sides[1].y, anchorBottom->fraction) + float(anchorBottom->offset);
            top = KiteMath::Lerp(sides[3].y, sides[1].y, anchorTop->fraction) + float(anchorTop->offset);
            visibleByAnchors = true;
        }
        else
        {
            // The target has no sides to offer, so it is treated as one point and the edges differ
            // by their offsets alone. If hideWhenOffScreen is set, a negative z hides the widget.
            const Vector3 at = GetAnchorLocalPosition(anchorLeft, parent);
            left = at.x + float(anchorLeft->offset), right = at.x + float(anchorRight->offset);
            bottom = at.y + float(anchorBottom->offset), top = at.y + float(anchorTop->offset);
            visibleByAnchors = !hideWhenOffScreen || at.z >= 0.0f;
        }
    }
    else
    {
        visibleByAnchors = true;
        // Finds one edge from its own target; from and to are side indices, and an anchor without
        // a target returns the keep value.
        auto side = [&](RectAnchor* a, int from, int to, bool vertical, float keep)
        {
            if (!a->HasTarget())
                return keep;
            script::ArrayOf<Vector3> sides = a->GetTargetSidePoints(parent);
            if (sides)
                return KiteMath::Lerp(vertical ? sides[from].y : sides[from].x, vertical ? sides[to].y : sides[to].x,
                                      a->fraction) +
                       float(a->offset);
            const Vector3 at = GetAnchorLocalPosition(a, parent);
            return (vertical ? at.y : at.x) + float(a->offset);
        };
        // The present edges, recovered from the pivot position, so an edge without a target stays
        // in place while the others move.
        const float keepLeft = pos.x - p.x * float(widthValue);
        const float keepBottom = pos.y - p.y * float(heightValue);
        left = side(anchorLeft, 0, 2, false, keepLeft);
        right = side(anchorRight, 0, 2, false, keepLeft + float(widthValue));
        bottom = side(anchorBottom, 3, 1, true, keepBottom);
        top = side(anchorTop, 3, 1, true, keepBottom + float(heightValue));
    }
    const Vector3 next{KiteMath::Lerp(left, right, p.x), KiteMath::Lerp(bottom, top, p.y), pos.z};
    int32_t w = MathUtil::FloorToInt(right - left + 0.5f), h = MathUtil::FloorToInt(top - bottom + 0.5f);
    // The aspect rule overrides the anchored size on the driven side. The position is already
    // fixed from the anchored edges, so the corrected size extends around the pivot.
    if (aspectPolicy != AspectPolicy::Free && aspectRatio != 0.0f)
    {
        if (aspectPolicy == AspectPolicy::HeightDrives)
            w = MathUtil::RoundToInt(float(h) * aspectRatio);
        else
            h = MathUtil::RoundToInt(float(w) / aspectRatio);
    }
    w = std::max(w, minimumWidth());
    h = std::max(h, minimumHeight());
    const float dx = pos.x - next.x, dy = pos.y - next.y, dz = pos.z - next.z;
    // A squared distance, so moves below about 0.03 units are ignored and rounding noise does not
    // trigger updates.
    if (dx * dx + dy * dy + dz * dz > 0.001f)
    {
        t->set_localPosition(next);
        if (visibleByAnchors)
            contentChanged = true;
    }
    if (w != widthValue || h != heightValue)
    {
        // Written directly, because set_width and set_height would refuse the driven side and
        // recompute the other one.
        widthValue = w, heightValue = h;
        if (visibleByAnchors)
            contentChanged = true;
        RefitCollider();
    }
}

// Runs once per frame number; a negative frame forces a new computation. Without a live panel the
// result is the plain local-to-world matrix.
void UIWidget::RecomputeMatrix(int32_t frame)
{
    if (matrixFrame == frame && frame >= 0)
        return;
    matrixFrame = frame;
    const Matrix4x4 panelMatrix = Alive(ownerPanel) ? ownerPanel->worldToPanel : Matrix4x4::get_identity();
    toPanelMatrix = panelMatrix * transformRef()->get_localToWorldMatrix();
}

// Tells whether the widget needs work this frame. A size change has already set moved; otherwise
// the transform is examined, unless the panel declares its widgets fixed.
bool UIWidget::RefreshTransform(int32_t frame)
{
    if (!moved)
    {
        Transform* t = transformRef();
        if (Alive(ownerPanel) && !ownerPanel->widgetsFixed && t->get_hasChanged())
        {
            // The flag stays set until cleared, so leaving it would repeat the matrix work each
            // frame.
            t->set_hasChanged(false);
            RecomputeMatrix(frame);
            const Vector2 p = pivotFraction();
            const float x0 = -p.x * float(widthValue), y0 = -p.y * float(heightValue);
            const Vector3 c0 = toPanelMatrix.MultiplyPointAffine(Vector3{x0, y0, 0});
            const Vector3 c2 =
                toPanelMatrix.MultiplyPointAffine(Vector3{x0 + float(widthValue), y0 + float(heightValue), 0});
            auto far = [](Vector3 a, Vector3 b)
            {
                const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                return dx * dx + dy * dy + dz * dz > 0.000001f;
            };
            // The transform also reports a change when the whole panel moves. Comparing two
            // opposite corners in panel space filters that out, since the widget has not moved
            // within the panel.
            if (far(c0, lastCorner0) || far(c2, lastCorner2))
            {
                lastCorner0 = c0, lastCorner2 = c2;
                moved = true;
            }
        }
        if (!moved)
            return contentChanged;
    }
    if (onMovedCallback != nullptr)
    {
        onMovedCallback(this);
        // The callback may clear moved, in which case only a content change still counts.
        if (!moved)
            return contentChanged;
    }
    return true;
}

// Returns true when the mesh has changed since the last pass. A content change rebuilds it, while
// a pure move reuses the existing vertices and only applies the new matrix.
bool UIWidget::RefreshGeometry(int32_t frame)
{
    const float a = ComputeEffectiveAlpha(frame);
    // A fade further up the chain leaves this widget's own fields untouched and is noticed here,
    // by comparing the effective alpha with that of the last pass.
    if (visibleInPanel && a != lastGeometryAlpha)
        contentChanged = true;
    lastGeometryAlpha = a;
    if (contentChanged)
    {
        contentChanged = false;
        if (a > kVisibleAlpha && visibleInPanel && Alive(get_shader()))
        {
            // If the rebuild yields no vertices, this still reports a change when there were some
            // before, so that the old ones do not linger.
            const bool had = meshData->HasVertices();
            if (fillsGeometry)
            {
                meshData->Clear();
                BuildGeometry(meshData->verts, meshData->uvs, meshData->cols);
            }
            if (meshData->HasVertices())
            {
                // BuildGeometry works before the matrix is applied, so the transform has to follow
                // the fill.
                RecomputeMatrix(frame);
                meshData->ApplyTransform(toPanelMatrix);
                moved = false;
                return true;
            }
            return had;
        }
        // The widget has become invisible or lost its shader: its vertices are removed once and
        // reported as a change. Later passes find nothing and return false.
        if (meshData->HasVertices())
        {
            if (fillsGeometry)
                meshData->Clear();
            moved = false;
            return true;
        }
    }
    else if (moved && meshData->HasVertices())
    {
        RecomputeMatrix(frame);
        meshData->ApplyTransform(toPanelMatrix);
        moved = false;
        return true;
    }
    moved = false;
    return false;
}

void UIWidget::CopyToBuffers(GrowableList<Vector3>* v, GrowableList<Vector2>* u, GrowableList<Color32>* c,
                             GrowableList<Vector3>* n, GrowableList<Vector4>* t)
{
    meshData->WriteToBuffers(v, u, c, n, t);
}

// With a live draw call, marking it is enough. Otherwise a widget that has something to show may
// have no panel yet and tries to attach.
void UIWidget::FlagDrawCall()
{
    if (Alive(ownerDrawCall))
        ownerDrawCall->isDirty = true;
    else if (hasGeometry() && isDisplayed()) // the cheap test first: no engine call without geometry
        AttachToPanel();
}

// Does nothing until the widget has started, is enabled and is active in the hierarchy, so it can
// be called repeatedly, as OnRectUpdate does. Returns the current panel, which may be null.
UIPanel* UIWidget::AttachToPanel()
{
    if (hasStarted && !Alive(ownerPanel) && get_enabled() && gameObjectRef()->get_activeInHierarchy())
    {
        ownerPanel = UIPanel::FindPanelFor(transformRef(), true, gameObjectRef()->get_layer());
        if (Alive(ownerPanel))
        {
            parentResolved = false;
            ownerPanel->RegisterWidget(this);
            MatchPanelLayer();
            MarkDirty(true);
        }
    }
    return ownerPanel;
}

// The game object takes over the panel's layer, and is written to only when the two differ.
void UIWidget::MatchPanelLayer()
{
    if (Alive(ownerPanel) && ownerPanel->get_gameObject()->get_layer() != gameObjectRef()->get_layer())
        gameObjectRef()->set_layer(ownerPanel->get_gameObject()->get_layer());
}

// Unregisters while the pointer still names the panel, then clears it so that AttachToPanel can
// search again.
void UIWidget::DetachFromPanel()
{
    if (Alive(ownerPanel))
        ownerPanel->UnregisterWidget(this);
    ownerPanel = nullptr;
}

// Returns whether the state changed. The content flag is raised in both directions, because hiding
// must clear the mesh just as showing must fill it.
bool UIWidget::SetVisibleInPanel(bool visible)
{
    if (visible == visibleInPanel)
        return false;
    visibleInPanel = visible;
    contentChanged = true;
    return true;
}

void UIWidget::OnActivate()
{
    Construct();
    UIRect::OnActivate();
    // Any earlier registration is dropped; OnRectUpdate attaches the widget again once it is
    // ready.
    DetachFromPanel();
    moved = true;
    Transform* t = transformRef();
    const Vector3 scale = t->get_localScale();
    // A size still at 100 by 100 with a scale longer than 8 means the size was stored in the
    // scale. A scale of (200, 50, 1) has squared length 42501 and is converted, while (1, 1, 1)
    // has 3 and is left alone.
    if (widthValue == 100 && heightValue == 100 && scale.x * scale.x + scale.y * scale.y + scale.z * scale.z > 64.0f)
    {
        ConvertOldScale();
        t->set_localScale(Vector3{1, 1, 1});
    }
    UIRect::Update();
}

void UIWidget::OnDisable()
{
    DetachFromPanel();
    UIRect::OnDisable();
}

void UIWidget::OnRectUpdate()
{
    if (!Alive(ownerPanel))
        AttachToPanel();
}

// Reparenting within the same panel keeps the registration. The widget changes over only when the
// search finds a different panel, and the old one must be released first because AttachToPanel
// does nothing while a live panel is set.
void UIWidget::OnParentChanged()
{
    UIRect::OnParentChanged();
    if (Alive(ownerPanel) &&
        UIPanel::FindPanelFor(transformRef(), true, gameObjectRef()->get_layer()) != ownerPanel)
    {
        DetachFromPanel();
        AttachToPanel();
    }
}

void UIWidget::RegisterMembers(script::ClassBuilder& b)
{
    using W = UIWidget;
    // The strings are the names that lookups from the script side use, such as mWidth for
    // widthValue, so a C++ member can be renamed only if its string stays the same.
    b.Field("mColor", &W::color, script::kFieldPrivate)
        .Field("mPivot", &W::pivotValue, script::kFieldPrivate)
        .Field("mWidth", &W::widthValue, script::kFieldPrivate)
        .Field("mHeight", &W::heightValue, script::kFieldPrivate)
        .Field("mDepth", &W::depthValue, script::kFieldPrivate)
        .Field("autoResizeBoxCollider", &W::autoFitCollider)
        .Field("hideIfOffScreen", &W::hideWhenOffScreen)
        .Field("keepAspectRatio", &W::aspectPolicy)
        .Field("aspectRatio", &W::aspectRatio)
        .Field("panel", &W::ownerPanel)
        .Field("geometry", &W::meshData)
        .Field("fillGeometry", &W::fillsGeometry)
        .Field("mDrawRegion", &W::fillRegionValue, script::kFieldPrivate)
        .Field("mLocalToPanel", &W::toPanelMatrix, script::kFieldPrivate)
        .Field("mIsVisibleByAlpha", &W::visibleInPanel, script::kFieldPrivate)
        .Field("mIsVisibleByPanel", &W::visibleByAnchors, script::kFieldPrivate)
        .Field("mLastAlpha", &W::lastGeometryAlpha, script::kFieldPrivate)
        .Field("mMoved", &W::moved, script::kFieldPrivate)
        .Field("drawCall", &W::ownerDrawCall)
        .Field("mCorners", &W::cornerBuffer, script::kFieldPrivate)
        .Field("mAlphaFrameID", &W::alphaFrame, script::kFieldPrivate)
        .Field("mMatrixFrame", &W::matrixFrame, script::kFieldPrivate)
        .Field("mOldV0", &W::lastCorner0, script::kFieldPrivate)
        .Field("mOldV1", &W::lastCorner2, script::kFieldPrivate)
        .Constructor(&W::Construct)
        .Method("Awake", &W::Awake, script::kMethodPrivate)
        .Method("OnDestroy", &W::OnDestroy, script::kMethodPrivate)
        .Method("OnApplicationPause", &W::OnApplicationPause, script::kMethodPrivate)
        .Property("color", &W::get_color, &W::set_color)
        .Property("alpha", &W::get_alpha, &W::set_alpha)
        .Property("pivot", &W::get_pivot, &W::set_pivot)
        .Property("pivotRaw", &W::get_pivotRaw, &W::set_pivotRaw)
        .Property("fillRegion", &W::get_fillRegion, &W::set_fillRegion)
        .Property("visibleRegion", &W::get_visibleRegion, &W::set_visibleRegion)
        .Property("pivotFraction", &W::pivotFraction)
        .Property("localSpan", &W::localSpan)
        .Property("unitScale", &W::unitScale)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(UIWidget::kUnitScaleObsolete); })
        .Method("CompareForDrawing", &W::CompareForDrawing)
        .Property("hasBoxShape", &W::hasBoxShape)
        .Property("hitDepth", &W::hitDepth)
        .Property("isDisplayed", &W::isDisplayed)
        .Property("hasGeometry", &W::hasGeometry)
        .Property("drawRect", &W::drawRect)
        .Property("material", &W::get_material, &W::set_material)
        .Property("mainTexture", &W::get_mainTexture, &W::set_mainTexture)
        .Property("shader", &W::get_shader, &W::set_shader)
        .Property("width", &W::get_width, &W::set_width)
        .Property("height", &W::get_height, &W::set_height)
        .Property("depth", &W::get_depth, &W::set_depth);
}
} // namespace zz::ui
