/*
 * Turns a panel's widgets into a small number of draw calls and gives those calls their place,
 * clip range and render queue. UpdateAllPanels drives the work once per frame: it goes through the
 * shared depth-sorted panel list, lets UpdatePanel refresh clip bounds, layer and widgets, then
 * hands out render queues from the final draw call counts. Changes between updates are mostly
 * recorded as flags: needsRebuild regroups all widgets, a draw call's isDirty refills just that
 * one, recheckVisibility repeats the culling test, and matrixFrame at -1 makes the clip bounds
 * stale. Construct must have created the widget and draw call lists before the other methods touch
 * them, and OnActivate and OnDisable add the panel to the shared list and take it out.
 */
#include "ui-toolkit/UIPanel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Physics.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Asks the engine's own object conversion instead of testing the pointer, so the engine decides
// whether an object still counts as existing.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// One four-element array serves all panels. localCornerPoints and GetSidePoints both write into it
// and return it, so a caller must copy the points before either method runs again, on this panel
// or another.
script::ArrayOf<Vector3> g_Corners;
script::ArrayOf<Vector3> CornerArray()
{
    if (!g_Corners)
        g_Corners = script::ArrayOf<Vector3>::New(4);
    return g_Corners;
}
} // namespace
// Adds in 64 bits and clamps to the int32 range, so a start queue near the top stays at INT32_MAX
// instead of wrapping to a negative queue that would sort first.
int32_t UIPanel::QueueAdd(int32_t a, int64_t b)
{
    const int64_t sum = int64_t(a) + b;
    return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : int32_t(sum));
}

// Works out queue numbers on plain data by the same rules as UpdateAllPanels and PlaceDrawCalls,
// so a change to one needs the same change in the other. Example: a chained panel with 2 calls
// gets 3000 and 3001 and moves the counter to 3002; a Single panel starting at 3500 with 3 calls
// gets 3500 three times and moves it to 3501, where the next chained panel begins.
void UIPanel::AssignQueues(std::vector<PanelQueues>& panels)
{
    int32_t rq = 3000;
    for (PanelQueues& p : panels)
    {
        p.queues.clear();
        const int32_t n = p.drawCalls < 0 ? 0 : p.drawCalls;
        // Unknown policies chain, as the frame pass does.
        const bool chained = p.policy != QueuePolicy::Single && p.policy != QueuePolicy::Ascending;
        if (chained)
        {
            p.startQueue = rq;
            rq = QueueAdd(rq, n);
        }
        for (int32_t i = 0; i < n; ++i)
            p.queues.push_back(QueueAdd(p.startQueue, p.policy == QueuePolicy::Single ? 0 : i));
        // Panels with a fixed start queue can push the running counter up but not down, hence the
        // max. A start of 2000 leaves a counter of 3002 as it is. A panel with no draw calls
        // reserves nothing.
        if (p.policy == QueuePolicy::Single && n > 0)
            rq = std::max(rq, QueueAdd(p.startQueue, 1));
        else if (p.policy == QueuePolicy::Ascending && n > 0)
            rq = std::max(rq, QueueAdd(p.startQueue, n));
    }
}

// Returns the number of widgets in each batch, in item order. Only neighbours can share a batch,
// because merging across a different item would change the drawing order: materials A, A, B, A
// give 2, 1, 1. Skipped items do not break a run.
std::vector<int32_t> UIPanel::PlanBatches(const std::vector<BatchItem>& items)
{
    std::vector<int32_t> batches;
    // Points at the first item of the open batch, inside the caller's vector, which is not
    // modified during the loop.
    const BatchItem* current = nullptr;
    int32_t vertices = 0;
    for (const BatchItem& item : items)
    {
        if (item.material == nullptr && item.texture == nullptr && item.shader == nullptr)
            continue;
        // A widget that alone reaches the limit could never be drawn: it is left out.
        if (item.vertices <= 0 || item.vertices >= kMaxBatchVertices)
            continue;
        const bool same = current != nullptr && current->material == item.material &&
                          current->texture == item.texture && current->shader == item.shader;
        // The sum has to stay strictly below the limit; a widget that would bring it exactly to
        // the limit opens a new batch.
        if (same && vertices + item.vertices < kMaxBatchVertices)
        {
            vertices += item.vertices;
            ++batches.back();
        }
        else
        {
            current = &item;
            vertices = item.vertices;
            batches.push_back(1);
        }
    }
    return batches;
}

// Puts culling on hold for 0.15 seconds after the clip region moves; RefreshWidgets treats the
// widgets as visible until then. The first call, with cullUntil still 0, sets 0.001 instead, so
// the initial setup causes practically no hold. A negative now means the clock is read here.
void UIPanel::HoldCulling(float now)
{
    recheckVisibility = true;
    cullUntil = cullUntil == 0.0f ? 0.001f : (now < 0.0f ? RealTime::get_time() : now) + 0.15f;
    matrixFrame = -1;
}

void UIPanel::SetClipOffset(ZazavEngine::Vector2 value, float now)
{
    // Written as a negated "greater than" so that a NaN difference on an axis counts as no change
    // there. Moves of up to 0.001 are dropped, which avoids a recheck for rounding noise.
    if (!(std::fabs(clipShift.x - value.x) > 0.001f || std::fabs(clipShift.y - value.y) > 0.001f))
        return;
    HoldCulling(now);
    clipShift = value;
}

void UIPanel::SetBaseClipRegion(ZazavEngine::Vector4 v, float now)
{
    const ZazavEngine::Vector4& r = baseClipRegion;
    if (!(std::fabs(r.x - v.x) > 0.001f || std::fabs(r.y - v.y) > 0.001f || std::fabs(r.z - v.z) > 0.001f ||
          std::fabs(r.w - v.w) > 0.001f))
        return;
    HoldCulling(now);
    baseClipRegion = v;
}


void UIPanel::Construct()
{
    UIRect::Construct();
    // Existing lists are kept, which matters because OnActivate calls this again on a panel that
    // may already hold widgets.
    if (widgetList == nullptr)
        widgetList = GrowableList<UIWidget*>::New();
    if (drawCallList == nullptr)
        drawCallList = GrowableList<UIDrawCall*>::New();
}

GrowableList<UIPanel*>* UIPanel::allPanels()
{
    if (s_AllPanels == nullptr)
        s_AllPanels = GrowableList<UIPanel*>::New();
    return s_AllPanels;
}

void UIPanel::set_alpha(float value)
{
    if (std::isnan(value)) // a bundle's NaN would poison every widget's alpha
        return;
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    // The comparison comes after clamping, so setting 1.5 on a panel already at 1 costs nothing.
    if (value == alphaValue)
        return;
    recheckVisibility = true;
    alphaValue = value;
    MarkAllDrawCallsDirty();
}

// Marks the draw calls for a refill, not a rebuild: the grouping of widgets stays the same and
// only their buffers are written again.
void UIPanel::MarkAllDrawCallsDirty()
{
    for (int32_t i = 0; i < drawCallList->size; ++i)
        if (UIDrawCall* dc = drawCallList->buffer[i]; Alive(dc))
            dc->isDirty = true;
    MarkDirty(true);
}

void UIPanel::set_depth(int32_t value)
{
    if (value == depth)
        return;
    depth = value;
    // UpdateAllPanels hands out queues in list order, so the list must be sorted again as soon as
    // a depth changes.
    allPanels()->Sort([](UIPanel* const& a, UIPanel* const& b) { return ComparePanels(a, b); });
}

void UIPanel::set_clipMode(ClipMode value)
{
    if (value == clipModeValue)
        return;
    recheckVisibility = true;
    clipModeValue = value;
    // viewSize depends on the clip mode, so bounds already computed for this frame no longer hold.
    matrixFrame = -1;
}

// Multiplies the panel's own alpha by that of its parent chain, once per frame number; later calls
// in the frame return the stored result. A parent at 0.5 and a panel at 0.5 give 0.25.
float UIPanel::ComputeEffectiveAlpha(int32_t frame)
{
    if (panelAlphaFrame != frame)
    {
        panelAlphaFrame = frame;
        UIRect* parent = parentRect();
        effectiveAlpha = Alive(parent) ? parent->ComputeEffectiveAlpha(frame) * alphaValue : alphaValue;
    }
    return effectiveAlpha;
}

// A clipped panel is as large as its clip region. Without clipping it is the screen size times the
// root's pixel scale: 1920 by 1080 at a scale of 0.5 gives 960 by 540.
Vector2 UIPanel::viewSize()
{
    if (clipModeValue != ClipMode::NoClip)
        return Vector2{baseClipRegion.z, baseClipRegion.w};
    Vector2 size{float(Screen::get_width()), float(Screen::get_height())};
    if (UIRoot* root = uiRoot(); Alive(root))
    {
        const float scale = root->PixelScaleFor(Screen::get_height());
        size = Vector2{size.x * scale, size.y * scale};
    }
    return size;
}

Vector2 UIPanel::windowSize()
{
    Vector2 size{float(Screen::get_width()), float(Screen::get_height())};
    if (UIRoot* root = uiRoot(); Alive(root))
    {
        const float scale = root->PixelScaleFor(Screen::get_height());
        size = Vector2{size.x * scale, size.y * scale};
    }
    return size;
}

Vector3 UIPanel::HalfPixelShift(float windowHeight, float orthographicSize)
{
    // The conditions are phrased so that NaN fails them too. Without this guard a zero height or
    // size would put an infinite shift into the draw call positions.
    if (!(windowHeight > 0.0f) || !(orthographicSize != 0.0f) || !std::isfinite(orthographicSize))
        return Vector3{0, 0, 0};
    // For a window 1000 high and an orthographic size of 2, s is 0.0005 and the shift is (-0.0005,
    // 0.0005, 0).
    const float s = 1.0f / windowHeight / orthographicSize;
    return Vector3{-s, s, 0};
}

Vector3 UIPanel::drawCallShift()
{
    if (halfPixelOffset && Alive(panelCamera) && panelCamera->get_orthographic())
        return HalfPixelShift(windowSize().y, panelCamera->get_orthographicSize());
    return Vector3{0, 0, 0};
}

bool UIPanel::NeedsHalfPixelOffset(int32_t platform, int32_t shaderLevel)
{
    return platform == 2 || platform == 10 || (platform == 7 && shaderLevel < 40);
}

void UIPanel::Awake()
{
    gameObjectRef();
    transformRef();
    const int32_t platform = Application::get_platform();
    halfPixelOffset =
        NeedsHalfPixelOffset(platform, platform == 7 ? SystemInfo::get_graphicsShaderLevel() : 40);
}

// Takes a rectangle in panel space and returns the move that brings it into the clip area. The
// region is stored as centre and full size, so it is first turned into edges; soft edges shrink it
// further. With centre 0, width 200 and a soft edge of 10, the allowed x range is -90 to 90.
Vector3 UIPanel::ComputeConstrainOffset(Vector2 min, Vector2 max)
{
    const Vector4 r = finalClipRegion();
    Vector2 areaMin{r.x - r.z * 0.5f, r.y - r.w * 0.5f}, areaMax{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    if (clipModeValue == ClipMode::SoftEdgeClip)
    {
        areaMin = Vector2{areaMin.x + clipEdge.x, areaMin.y + clipEdge.y};
        areaMax = Vector2{areaMax.x - clipEdge.x, areaMax.y - clipEdge.y};
    }
    const Vector2 o = KiteMath::ConstrainOffset(min, max, areaMin, areaMax);
    return Vector3{o.x, o.y, 0};
}

// Returns whether a correction was needed, not whether the target has arrived. On a direct move
// bounds shifts along with the target; when springTo accepts the job both are left unchanged here.
bool UIPanel::ConstrainToBounds(Transform* target, Bounds& bounds, bool immediate)
{
    const Vector3 bmin = bounds.get_min(), bmax = bounds.get_max();
    const Vector3 offset = ComputeConstrainOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y});
    if (!(offset.x * offset.x + offset.y * offset.y > 0.0f))
        return false;
    if (!Alive(target))
        script::RaiseNullReference(nullptr);
    const Vector3 to = target->get_localPosition() + offset;
    // A direct move is also the fallback when no spring hook is installed or the hook returns
    // false.
    if (immediate || springTo == nullptr || !springTo(target, to, 13.0f))
    {
        target->set_localPosition(to);
        bounds.set_center(bounds.get_center() + offset);
        if (stopSpring != nullptr)
            stopSpring(target);
    }
    return true;
}

bool UIPanel::ConstrainToBounds(Transform* target, bool immediate)
{
    Bounds bounds = KiteMath::CalculateRelativeWidgetBounds(transformRef(), target);
    return ConstrainToBounds(target, bounds, immediate);
}

void UIPanel::ForceRefresh()
{
    needsRebuild = true;
    if (allPanels()->size > 0)
    {
        // UpdateAllPanels returns early if it has already run in this frame; resetting the number
        // makes it run again. The other panels are updated as well, since queue numbers depend on
        // all of them.
        s_LastUpdateFrame = -1;
        UpdateAllPanels();
    }
}

// x and y hold the centre, z and w the full size. The clip offset is added here, so baseClipRegion
// stays free of it.
Vector4 UIPanel::finalClipRegion()
{
    const Vector2 size = viewSize();
    if (clipModeValue != ClipMode::NoClip)
        return Vector4{baseClipRegion.x + clipShift.x, baseClipRegion.y + clipShift.y, size.x, size.y};
    return Vector4{0, 0, size.x, size.y};
}

script::ArrayOf<Vector3> UIPanel::localCornerPoints()
{
    script::ArrayOf<Vector3> c = CornerArray();
    const Vector2 size = viewSize();
    const float cx = hasClipMode() ? baseClipRegion.x + clipShift.x : 0.0f;
    const float cy = hasClipMode() ? baseClipRegion.y + clipShift.y : 0.0f;
    const float x0 = cx - size.x * 0.5f, y0 = cy - size.y * 0.5f, x1 = x0 + size.x, y1 = y0 + size.y;
    // The order is bottom left, top left, top right, bottom right.
    c[0] = {x0, y0, 0}, c[1] = {x0, y1, 0}, c[2] = {x1, y1, 0}, c[3] = {x1, y0, 0};
    // Without clipping the rectangle describes the view, so the points are read as local to the
    // camera and carried through world space into the panel's space.
    if (!hasClipMode() && Alive(panelCamera))
    {
        Transform* cam = panelCamera->get_transform();
        for (int i = 0; i < 4; ++i)
            c[i] = transformRef()->InverseTransformPoint(cam->TransformPoint(c[i]));
    }
    return c;
}

script::ArrayOf<Vector3> UIPanel::worldCornerPoints()
{
    script::ArrayOf<Vector3> c = localCornerPoints();
    // With neither clipping nor a camera the corners stay as plain screen-sized coordinates and
    // the panel's transform is not applied.
    if (!hasClipMode() && !Alive(panelCamera))
        return c;
    for (int i = 0; i < 4; ++i)
        c[i] = transformRef()->TransformPoint(c[i]);
    return c;
}

script::ArrayOf<Vector3> UIPanel::GetSidePoints(Transform* relativeTo)
{
    if (!hasClipMode() && !sidesFromView)
        return UIRect::GetSidePoints(relativeTo);
    script::ArrayOf<Vector3> c = CornerArray();
    const Vector2 size = viewSize();
    const float cx = hasClipMode() ? baseClipRegion.x + clipShift.x : 0.0f;
    const float cy = hasClipMode() ? baseClipRegion.y + clipShift.y : 0.0f;
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    // These are edge midpoints in the order left, top, right, bottom. ApplyAnchors reads side
    // points by the same indices, so the order must not change.
    c[0] = {cx - hx, cy, 0}, c[1] = {cx, cy + hy, 0}, c[2] = {cx + hx, cy, 0}, c[3] = {cx, cy - hy, 0};
    const Matrix4x4 toWorld = transformRef()->get_localToWorldMatrix();
    for (int i = 0; i < 4; ++i)
    {
        c[i] = toWorld.MultiplyPointAffine(c[i]);
        if (Alive(relativeTo))
            c[i] = relativeTo->InverseTransformPoint(c[i]);
    }
    return c;
}

bool UIPanel::IsPointVisible(Vector3 world)
{
    // Tests the panel's own alpha, without its parents'. The clip test below uses the matrix and
    // limits stored by RefreshClipBounds, so it is as current as the last refresh.
    if (alphaValue < 0.001f)
        return false;
    if (clipModeValue == ClipMode::NoClip || clipModeValue == ClipMode::ConstrainOnly)
        return true;
    const Vector3 p = worldToPanel.MultiplyPointAffine(world);
    return p.x >= clipMin.x && p.y >= clipMin.y && p.x <= clipMax.x && p.y <= clipMax.y;
}

// Compares the box around the four corners, taken in panel space, with the clip limits. Touching
// an edge counts as visible, and a rotated widget can pass when only its box overlaps, so the test
// errs towards drawing.
bool UIPanel::IsRectVisible(const Vector3 (&world)[4])
{
    float minX = 3.4e38f, minY = 3.4e38f, maxX = -3.4e38f, maxY = -3.4e38f;
    for (const Vector3& w : world)
    {
        const Vector3 p = worldToPanel.MultiplyPointAffine(w);
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    return !(maxX < clipMin.x || maxY < clipMin.y || minX > clipMax.x || minY > clipMax.y);
}

bool UIPanel::IsWidgetVisible(UIWidget* w)
{
    script::ArrayOf<Vector3> c = w->worldCornerPoints();
    // The corners are copied out first, so the test does not depend on the array staying
    // unchanged.
    const Vector3 corners[4] = {c[0], c[1], c[2], c[3]};
    return IsRectVisible(corners);
}

void UIPanel::SortWidgetList()
{
    sortPending = false;
    widgetList->Sort([](UIWidget* const& a, UIWidget* const& b) { return UIWidget::CompareWithinPanel(a, b); });
}

void UIPanel::RegisterWidget(UIWidget* w)
{
    if (widgetList->size == 0)
        widgetList->Add(w);
    else if (sortPending)
    {
        // The list is known to be out of order, so searching for a slot would be meaningless; the
        // widget is appended and the whole list sorted.
        widgetList->Add(w);
        SortWidgetList();
    }
    else if (UIWidget::CompareWithinPanel(w, widgetList->buffer[0]) == -1)
        widgetList->Insert(0, w);
    else
    {
        int32_t i = widgetList->size - 1;
        // Scans from the back and stops at the first widget that does not sort after the new one.
        // Widgets that compare equal therefore keep their order of arrival.
        while (i >= 0 && UIWidget::CompareWithinPanel(w, widgetList->buffer[i]) == -1)
            --i;
        widgetList->Insert(i + 1, w);
    }
    JoinDrawCall(w);
}

void UIPanel::UnregisterWidget(UIWidget* w)
{
    if (!widgetList->Remove(w) || !Alive(w->ownerDrawCall))
        return;
    UIDrawCall* dc = w->ownerDrawCall;
    // A widget at either end of the depth range may have been the one that set it, so the range
    // has to be worked out again by a rebuild. For a call covering depths 2 to 6, removing depth 6
    // rebuilds, while removing depth 4 just refills.
    if (w->get_depth() == dc->depthStart || w->get_depth() == dc->depthEnd)
        needsRebuild = true;
    dc->isDirty = true;
    w->ownerDrawCall = nullptr;
}

// Tries to add a widget to an existing draw call and so avoid a rebuild. A null result means
// either that a rebuild is now requested or that the widget fits but is not displayed.
UIDrawCall* UIPanel::JoinDrawCall(UIWidget* w)
{
    Material* mat = w->get_material();
    Texture* tex = w->get_mainTexture();
    const int32_t d = w->get_depth();
    for (int32_t i = 0; i < drawCallList->size; ++i)
    {
        UIDrawCall* dc = drawCallList->buffer[i];
        // Each call may also take depths in the gaps beside it. With calls at 0-2, 5-7 and 10-12,
        // depth 8 is outside the first call's limit of 4 but within the second's 3 to 9. The first
        // call whose limits fit is the only one tried.
        const int32_t low = i == 0 ? INT32_MIN : drawCallList->buffer[i - 1]->depthEnd + 1;
        const int32_t high = i + 1 == drawCallList->size ? INT32_MAX : drawCallList->buffer[i + 1]->depthStart - 1;
        if (d < low || d > high)
            continue;
        const int32_t vertices = w->meshData->verts->size;
        // The size of the call is estimated as two vertices per triangle, the ratio of quads with
        // 4 vertices and 2 triangles. The 64-bit sum cannot overflow before it is compared.
        if (Object::op_Equality(dc->get_baseMaterial(), mat) && Object::op_Equality(dc->get_mainTexture(), tex) &&
            int64_t(vertices) + 2 * int64_t(dc->get_triangles()) < kMaxBatchVertices)
        {
            if (!w->isDisplayed())
                return nullptr;
            w->ownerDrawCall = dc;
            if (w->hasGeometry())
                dc->isDirty = true;
            return dc;
        }
        break;
    }
    needsRebuild = true;
    return nullptr;
}

// The search begins at t itself, so a panel on the same object wins over one further up.
UIPanel* UIPanel::FindPanelFor(Transform* t, bool createIfMissing, int32_t layer)
{
    Transform* top = t;
    for (; Alive(t); t = t->get_parent())
    {
        top = t;
        if (UIPanel* p = t->get_gameObject()->GetComponent<UIPanel>(); Alive(p))
            return p;
    }
    (void)top, (void)layer;
    // Panels are not created while playing (the toolkit's CreateUI gives none).
    if (createIfMissing && !Application::get_isPlaying())
        return nullptr;
    return nullptr;
}

int32_t UIPanel::ComparePanels(UIPanel* a, UIPanel* b)
{
    if (a == b || !Alive(a) || !Alive(b))
        return 0;
    if (a->depth != b->depth)
        return a->depth < b->depth ? -1 : 1;
    // The instance ID breaks ties, which gives panels of equal depth a fixed order between sorts
    // and keeps them from swapping queues.
    return a->GetInstanceID() < b->GetInstanceID() ? -1 : 1;
}

int32_t UIPanel::nextFreeDepth()
{
    GrowableList<UIPanel*>* all = allPanels();
    if (all->size == 0)
        return 0;
    int32_t highest = INT32_MIN;
    for (int32_t i = 0; i < all->size; ++i)
        highest = std::max(highest, all->buffer[i]->depth);
    // At the highest possible depth the value is returned unchanged, since adding one would
    // overflow.
    return highest == INT32_MAX ? highest : highest + 1;
}

void UIPanel::UpdateAllPanels()
{
    const int32_t frame = Time::get_frameCount();
    if (s_LastUpdateFrame == frame)
        return;
    s_LastUpdateFrame = frame;
    GrowableList<UIPanel*>* all = allPanels();
    // Updating is a separate pass because it can add or remove draw calls, and the queue pass
    // below needs the final counts.
    for (int32_t i = 0; i < all->size; ++i)
        all->buffer[i]->UpdatePanel();
    int32_t rq = 3000;
    for (int32_t i = 0; i < all->size; ++i)
    {
        UIPanel* p = all->buffer[i];
        const int32_t n = p->drawCallList->size;
        if (p->queuePolicy == QueuePolicy::Single)
        {
            p->PlaceDrawCalls();
            if (n > 0)
                rq = std::max(rq, QueueAdd(p->startQueue, 1));
        }
        else if (p->queuePolicy == QueuePolicy::Ascending)
        {
            p->PlaceDrawCalls();
            if (n > 0)
                rq = std::max(rq, QueueAdd(p->startQueue, n));
        }
        else
        {
            // startQueue is overwritten before PlaceDrawCalls, which numbers the calls from it. A
            // chained panel's start queue is thus a result, not a setting.
            p->startQueue = rq;
            p->PlaceDrawCalls();
            rq = QueueAdd(rq, n);
        }
    }
}

void UIPanel::UpdatePanel()
{
    // The time is stored first because RefreshWidgets compares it with cullUntil, and the clip
    // bounds come before the widgets because culling reads them.
    lastUpdateTime = RealTime::get_time();
    RefreshClipBounds();
    RefreshLayer();
    RefreshWidgets();
    // Checked after RefreshWidgets, where a widget that fits no draw call can still request a
    // rebuild. A rebuild fills each call afresh, so the refill loop is skipped.
    if (needsRebuild)
    {
        needsRebuild = false;
        RebuildAllDrawCalls();
        return;
    }
    for (int32_t i = 0; i < drawCallList->size;)
    {
        UIDrawCall* dc = drawCallList->buffer[i];
        if (Alive(dc) && dc->isDirty && !RefillDrawCall(dc))
        {
            UIDrawCall::Destroy(dc);
            drawCallList->RemoveAt(i);
            // The next call has moved into slot i, so the index must not advance.
            continue;
        }
        ++i;
    }
}

// Runs once per frame unless matrixFrame was reset. A region with centre x 10 and width 200,
// shifted by 5, gives x limits of -85 and 115.
void UIPanel::RefreshClipBounds()
{
    const int32_t frame = Time::get_frameCount();
    if (matrixFrame == frame)
        return;
    matrixFrame = frame;
    worldToPanel = transformRef()->get_worldToLocalMatrix();
    const Vector2 half{viewSize().x * 0.5f, viewSize().y * 0.5f};
    const Vector2 centre{baseClipRegion.x + clipShift.x, baseClipRegion.y + clipShift.y};
    clipMin = Vector2{centre.x - half.x, centre.y - half.y};
    clipMax = Vector2{centre.x + half.x, centre.y + half.y};
}

void UIPanel::RefreshLayer()
{
    const int32_t layer = gameObjectRef()->get_layer();
    // Pushing the layer to children and draw calls is done just when it changes; the camera is
    // looked up again because it depends on the layer.
    if (layer == panelLayer)
        return;
    panelLayer = layer;
    panelCamera = KiteTools::FindCameraForLayer(layer);
    KiteTools::SetChildLayer(transformRef(), layer);
    for (int32_t i = 0; i < drawCallList->size; ++i)
        if (UIDrawCall* dc = drawCallList->buffer[i]; Alive(dc))
            dc->get_gameObject()->set_layer(layer);
}

void UIPanel::RefreshWidgets()
{
    const bool paused = !cullWhileMoving && cullUntil > lastUpdateTime;
    // Both entering and leaving the hold force a recheck. Without the one on leaving, widgets that
    // did not move would stay visible outside the clip area.
    if (paused != forcedVisible)
    {
        forcedVisible = paused;
        recheckVisibility = true;
    }
    bool changed = false;
    const int32_t frame = Time::get_frameCount();
    const int32_t count = widgetList->size;
    // Limited by the starting count and the current size, so the loop stays in range if the list
    // changes during a refresh, and widgets appended meanwhile wait for the next update.
    for (int32_t i = 0; i < count && i < widgetList->size; ++i)
    {
        UIWidget* w = widgetList->buffer[i];
        if (!Alive(w) || w->ownerPanel != this || !w->get_enabled())
            continue;
        // RefreshTransform stands first so that it runs even when recheckVisibility is already
        // true; swapping the operands would skip it.
        if (w->RefreshTransform(frame) || recheckVisibility)
        {
            bool visible = true;
            if (!paused)
            {
                if (w->ComputeChainAlpha(frame) <= 0.001f)
                    visible = false;
                else if ((clipModeValue != ClipMode::NoClip && clipModeValue != ClipMode::ConstrainOnly) ||
                         w->hideWhenOffScreen)
                    visible = IsWidgetVisible(w);
            }
            w->SetVisibleInPanel(visible);
        }
        if (w->RefreshGeometry(frame))
        {
            changed = true;
            // Once a rebuild is pending, marking single calls is wasted work, because the rebuild
            // copies all displayed geometry anyway.
            if (!needsRebuild)
            {
                if (Alive(w->ownerDrawCall))
                    w->ownerDrawCall->isDirty = true;
                else
                    JoinDrawCall(w);
            }
        }
    }
    if (changed && onGeometryRefreshed != nullptr)
        onGeometryRefreshed(this);
    // Cleared after the loop so that each widget in it sees the same request.
    recheckVisibility = false;
}

// Walks the sorted widgets and opens a new draw call whenever material, texture or shader changes
// or the vertex limit would be reached. Sorting must come first, since list order decides both the
// grouping and the drawing order.
void UIPanel::RebuildAllDrawCalls()
{
    for (int32_t i = 0; i < drawCallList->size; ++i)
        UIDrawCall::Destroy(drawCallList->buffer[i]);
    drawCallList->Clear();
    if (sortPending)
        SortWidgetList();
    Material* mat = nullptr;
    Texture* tex = nullptr;
    Shader* sh = nullptr;
    UIDrawCall* dc = nullptr;
    int32_t vertices = 0, widgets = 0;
    // Closes the open call: one with vertices joins the list and is uploaded, an empty one is
    // destroyed. It is also safe to call with no call open, as happens for the first widget.
    auto flush = [&]
    {
        if (dc != nullptr && dc->positions->size > 0)
        {
            drawCallList->Add(dc);
            dc->UpdateGeometry(widgets);
        }
        else if (dc != nullptr)
            UIDrawCall::Destroy(dc);
        dc = nullptr;
        widgets = 0;
    };
    for (int32_t i = 0; i < widgetList->size; ++i)
    {
        UIWidget* w = widgetList->buffer[i];
        if (!Alive(w))
            continue;
        if (!w->isDisplayed() || !w->hasGeometry())
        {
            w->ownerDrawCall = nullptr;
            continue;
        }
        Material* wm = w->get_material();
        Texture* wt = w->get_mainTexture();
        Shader* ws = w->get_shader();
        const int32_t own = w->meshData->verts->size;
        // A widget that alone reaches the draw call's limit would be refused: it is left out.
        if (own >= kMaxBatchVertices)
        {
            w->ownerDrawCall = nullptr;
            continue;
        }
        if (mat == wm && tex == wt && sh == ws && vertices + own < kMaxBatchVertices)
            vertices += own;
        else
        {
            mat = wm, tex = wt, sh = ws;
            vertices = own;
            flush();
        }
        if (!Alive(mat) && !Alive(tex) && !Alive(sh))
            continue;
        if (dc == nullptr)
        {
            dc = UIDrawCall::Create(this, mat, tex, sh);
            // The depth range starts at the first widget and widens with later ones. JoinDrawCall
            // and UnregisterWidget rely on it to decide whether a rebuild can be avoided.
            dc->depthStart = dc->depthEnd = w->get_depth();
            dc->panel = this;
        }
        else
        {
            dc->depthStart = std::min(dc->depthStart, w->get_depth());
            dc->depthEnd = std::max(dc->depthEnd, w->get_depth());
        }
        w->ownerDrawCall = dc;
        ++widgets;
        w->CopyToBuffers(dc->positions, dc->texCoords, dc->colors, buildNormals ? dc->normals : nullptr,
                         buildNormals ? dc->tangents : nullptr);
    }
    flush();
}

// Writes the widgets that belong to dc into its buffers again, in list order. False means nothing
// is left to draw, and UpdatePanel then destroys the call and removes it. The emptiness test
// depends on the buffers being empty on entry.
bool UIPanel::RefillDrawCall(UIDrawCall* dc)
{
    if (!Alive(dc))
        return false;
    dc->isDirty = false;
    int32_t widgets = 0;
    for (int32_t i = 0; i < widgetList->size;)
    {
        UIWidget* w = widgetList->buffer[i];
        if (w == nullptr)
        {
            widgetList->RemoveAt(i);
            continue;
        }
        if (w->ownerDrawCall == dc)
        {
            if (w->isDisplayed() && w->hasGeometry())
            {
                ++widgets;
                w->CopyToBuffers(dc->positions, dc->texCoords, dc->colors, buildNormals ? dc->normals : nullptr,
                                 buildNormals ? dc->tangents : nullptr);
            }
            else
                w->ownerDrawCall = nullptr;
        }
        ++i;
    }
    if (dc->positions->size == 0)
        return false;
    dc->UpdateGeometry(widgets);
    return true;
}

// Gives the panel's draw calls a common transform and clip range; the queue number is the one
// value that can differ between them. The range holds a centre and half sizes, unlike
// finalClipRegion with its full sizes.
void UIPanel::PlaceDrawCalls()
{
    Vector4 range{0, 0, 0, 0};
    if (hasClipMode())
    {
        const Vector4 r = finalClipRegion();
        range = Vector4{r.x, r.y, r.z * 0.5f, r.w * 0.5f};
    }
    // A zero extent is replaced by half the screen, which also covers panels without clipping.
    if (range.z == 0.0f)
        range.z = float(Screen::get_width()) * 0.5f;
    if (range.w == 0.0f)
        range.w = float(Screen::get_height()) * 0.5f;
    if (halfPixelOffset)
        range.x -= 0.5f, range.y += 0.5f;
    Transform* t = transformRef();
    Vector3 position = t->get_position();
    if (Alive(panelCamera) && panelCamera->get_orthographic() && Alive(t->get_parent()))
    {
        const Vector3 local = t->get_localPosition();
        // Under an orthographic camera the panel is drawn at whole local units. For a local x of
        // 10.3 the calls go to 10 and the remaining 0.3 is added to the range centre, so the clip
        // area keeps its true place.
        const Vector3 rounded{std::nearbyint(local.x), std::nearbyint(local.y), local.z};
        range.x += local.x - rounded.x, range.y += local.y - rounded.y;
        position = t->get_parent()->TransformPoint(rounded) + drawCallShift();
    }
    const Quaternion rotation = t->get_rotation();
    const Vector3 scale = t->get_lossyScale();
    for (int32_t i = 0; i < drawCallList->size; ++i)
    {
        UIDrawCall* dc = drawCallList->buffer[i];
        Transform* dt = dc->get_cachedTransform();
        dt->set_position(position);
        dt->set_rotation(rotation);
        dt->set_localScale(scale);
        dc->set_renderQueue(QueueAdd(startQueue, queuePolicy == QueuePolicy::Single ? 0 : i));
        dc->set_clipping(static_cast<int32_t>(clipModeValue));
        dc->clipRange = range;
        dc->clipSoftness = clipEdge;
        // Skipping bounds updates is allowed just for the two modes that do not cut widgets off at
        // the region.
        dc->skipBoundsUpdate =
            neverOffScreen && (clipModeValue == ClipMode::NoClip || clipModeValue == ClipMode::ConstrainOnly);
    }
}

void UIPanel::ApplyAnchors()
{
    if (!hasClipMode())
        return;
    // The clipped region follows the anchors like a widget's rectangle.
    Transform* parent = transformRef()->get_parent();
    const Vector3 pos = transformRef()->get_localPosition();
    auto side = [&](RectAnchor* a, int from, int to, bool vertical, float keep)
    {
        if (!a->HasTarget())
            return keep;
        script::ArrayOf<Vector3> sides = a->GetTargetSidePoints(parent);
        // The anchor lies at a fraction between two opposite sides, plus an offset. For sides at
        // -100 and 100, a fraction of 0.25 and an offset of 10, the result is -40.
        if (sides)
            return KiteMath::Lerp(vertical ? sides[from].y : sides[from].x, vertical ? sides[to].y : sides[to].x,
                                  a->fraction) +
                   float(a->offset);
        const Vector3 at = GetAnchorLocalPosition(a, parent);
        return (vertical ? at.y : at.x) + float(a->offset);
    };
    const Vector4 r = baseClipRegion;
    const float left = side(anchorLeft, 0, 2, false, r.x - r.z * 0.5f);
    const float right = side(anchorRight, 0, 2, false, r.x + r.z * 0.5f);
    const float bottom = side(anchorBottom, 3, 1, true, r.y - r.w * 0.5f);
    const float top = side(anchorTop, 3, 1, true, r.y + r.w * 0.5f);
    const float minW = std::max(20.0f, clipEdge.x), minH = std::max(20.0f, clipEdge.y);
    // The anchored edges are in the parent's space, so the panel's position is taken off, and the
    // clip offset too because finalClipRegion adds it back. A centre of 100 with position 30 and
    // offset 5 stores 65. The minimum size keeps crossed anchors from giving a negative region.
    set_baseClipRegion(Vector4{(left + right) * 0.5f - (pos.x + clipShift.x), (bottom + top) * 0.5f - (pos.y + clipShift.y),
                               std::max(minW, right - left), std::max(minH, top - bottom)});
}

bool UIPanel::usesOrthoCamera() const
{
    return Alive(panelCamera) && panelCamera->get_orthographic();
}

void UIPanel::OnRectStart()
{
    // Recording the layer here means RefreshLayer acts only once the layer differs from this one,
    // so the camera has to be found here as well.
    panelLayer = gameObjectRef()->get_layer();
    panelCamera = KiteTools::FindCameraForLayer(panelLayer);
}

void UIPanel::OnActivate()
{
    Construct();
    UIRect::OnActivate();
    if (addKinematicRigidbody && !Alive(gameObjectRef()->GetComponent<Rigidbody>()))
    {
        Rigidbody* body = gameObjectRef()->AddComponent<Rigidbody>();
        if (Alive(body))
            body->set_isKinematic(true), body->set_useGravity(false);
    }
    // OnDisable destroyed the draw calls, so a panel that comes back has to build them from its
    // widgets again.
    needsRebuild = true;
    GrowableList<UIPanel*>* all = allPanels();
    // A second entry would have the panel updated twice per frame and its queues counted twice.
    if (!all->Contains(this))
        all->Add(this);
    all->Sort([](UIPanel* const& a, UIPanel* const& b) { return ComparePanels(a, b); });
}

void UIPanel::OnDisable()
{
    for (int32_t i = 0; i < drawCallList->size; ++i)
        UIDrawCall::Destroy(drawCallList->buffer[i]);
    drawCallList->Clear();
    GrowableList<UIPanel*>* all = allPanels();
    all->Remove(this);
    if (all->size == 0)
    {
        UIDrawCall::ReleaseAll();
        // Lets a panel activated later in the same frame still be updated in that frame.
        s_LastUpdateFrame = -1;
    }
    UIRect::OnDisable();
}

void UIPanel::Register(script::ClassBuilder& b)
{
    using P = UIPanel;
    // The strings are the names given to the script side and often differ from the members:
    // "mResized" is recheckVisibility and "anchorOffset" is sidesFromView. Renaming a member is
    // harmless as long as its string stays the same.
    b.Field("generateNormals", &P::buildNormals)
        .Field("widgetsAreStatic", &P::widgetsFixed)
        .Field("cullWhileDragging", &P::cullWhileMoving)
        .Field("alwaysOnScreen", &P::neverOffScreen)
        .Field("anchorOffset", &P::sidesFromView)
        .Field("renderQueue", &P::queuePolicy)
        .Field("startingRenderQueue", &P::startQueue)
        .Field("widgets", &P::widgetList)
        .Field("drawCalls", &P::drawCallList)
        .Field("worldToLocal", &P::worldToPanel)
        .Field("mAlpha", &P::alphaValue, script::kFieldPrivate)
        .Field("mClipping", &P::clipModeValue, script::kFieldPrivate)
        .Field("mClipRange", &P::baseClipRegion, script::kFieldPrivate)
        .Field("mClipSoftness", &P::clipEdge, script::kFieldPrivate)
        .Field("mDepth", &P::depth, script::kFieldPrivate)
        .Field("mRebuild", &P::needsRebuild, script::kFieldPrivate)
        .Field("mResized", &P::recheckVisibility, script::kFieldPrivate)
        .Field("mCam", &P::panelCamera, script::kFieldPrivate)
        .Field("mClipOffset", &P::clipShift, script::kFieldPrivate)
        .Field("mCullTime", &P::cullUntil, script::kFieldPrivate)
        .Field("mUpdateTime", &P::lastUpdateTime, script::kFieldPrivate)
        .Field("mMatrixFrame", &P::matrixFrame, script::kFieldPrivate)
        .Field("mLayer", &P::panelLayer, script::kFieldPrivate)
        .Field("mMin", &P::clipMin, script::kFieldPrivate)
        .Field("mMax", &P::clipMax, script::kFieldPrivate)
        .Field("mHalfPixelOffset", &P::halfPixelOffset, script::kFieldPrivate)
        .Field("mSortWidgets", &P::sortPending, script::kFieldPrivate)
        .Field("mUpdateScroll", &P::addKinematicRigidbody, script::kFieldPrivate)
        .Field("mAlphaFrameID", &P::panelAlphaFrame, script::kFieldPrivate)
        .Field("mForced", &P::forcedVisible, script::kFieldPrivate)
        .Static("list", &P::s_AllPanels)
        .Static("mCorners", &g_Corners, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&P::Construct)
        .Method("Awake", &P::Awake, script::kMethodPrivate)
        .Method("LateUpdate", &P::LateUpdate, script::kMethodPrivate)
        .Method("ForceRefresh", &P::ForceRefresh)
        .Property("clipping", &P::get_clipping)
        .Property("clipMode", &P::get_clipMode, &P::set_clipMode)
        .Property("usesOrthoCamera", &P::usesOrthoCamera)
        .Property("baseClipRegion", &P::get_baseClipRegion, &P::set_baseClipRegion)
        .Property("clipSoftness", &P::get_clipSoftness)
        .Property("clipOffset", &P::get_clipOffset, &P::set_clipOffset);
}
} // namespace zz::ui
