#pragma once
// The panel: owns the widgets below it, keeps them in drawing order, culls
// them against its clip area, batches consecutive widgets of one material,
// texture and shader into draw calls (each below 65000 vertices, which a
// draw call refuses), gives every draw call a render queue running on from
// the panels before it, and places the draw calls at its transform. All
// enabled panels update together once per frame from the first LateUpdate.
//
// Index: queue and batch planning (pure), clip state, registry, the frame
// pass, draw-call filling, lifecycle.
#include <cstdint>
#include <vector>

#include "engine-api/Bounds.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"
#include "ui-toolkit/UIRect.h"

namespace ZazavEngine
{
class Camera;
}

namespace zz::ui
{
class UIDrawCall;
class UIWidget;

enum class ClipMode : int32_t
{
    NoClip = 0,
    HardClip = 1,
    VariantClip = 2,
    SoftEdgeClip = 3,
    ConstrainOnly = 4,
};
enum class QueuePolicy : int32_t
{
    Chained = 0,
    Ascending = 1,
    Single = 2,
};

// One panel as the queue pass sees it, in panel order.
struct PanelQueues
{
    QueuePolicy policy = QueuePolicy::Chained;
    int32_t startQueue = 3000;
    int32_t drawCalls = 0;
    std::vector<int32_t> queues; // out: one per draw call
};

// One displayed widget with geometry as the batcher sees it.
struct BatchItem
{
    const void* material = nullptr;
    const void* texture = nullptr;
    const void* shader = nullptr;
    int32_t vertices = 0;
};

class UIPanel : public UIRect
{
public:
    static constexpr int32_t kMaxBatchVertices = 65000; // a batch stays below this

    void (*onGeometryRefreshed)(UIPanel*) = nullptr;
    bool buildNormals = false;
    bool widgetsFixed = false;
    bool cullWhileMoving = false;
    bool neverOffScreen = false;
    bool sidesFromView = false;
    QueuePolicy queuePolicy = QueuePolicy::Chained;
    int32_t startQueue = 3000;
    GrowableList<UIWidget*>* widgetList = nullptr;
    GrowableList<UIDrawCall*>* drawCallList = nullptr;
    ZazavEngine::Matrix4x4 worldToPanel = ZazavEngine::Matrix4x4::get_identity();
    float alphaValue = 1.0f;
    ClipMode clipModeValue = ClipMode::NoClip;
    ZazavEngine::Vector4 baseClipRegion{0, 0, 300, 200};
    ZazavEngine::Vector2 clipEdge{4, 4};
    int32_t depth = 0;
    bool needsRebuild = false;
    bool recheckVisibility = false;
    ZazavEngine::Camera* panelCamera = nullptr;
    ZazavEngine::Vector2 clipShift{0, 0};
    float cullUntil = 0.0f;
    float lastUpdateTime = 0.0f;
    int32_t matrixFrame = -1;
    int32_t panelLayer = 0;
    ZazavEngine::Vector2 clipMin{}, clipMax{};
    bool halfPixelOffset = false;
    bool sortPending = false;
    bool addKinematicRigidbody = true;
    int32_t panelAlphaFrame = 0;
    bool forcedVisible = false;

    static inline GrowableList<UIPanel*>* s_AllPanels = nullptr;
    static inline int32_t s_LastUpdateFrame = -1;

    void Construct();

    // Pure planning: render queues for all panels in order, from 3000 on,
    // and batch sizes (widgets per batch) of consecutive items.
    static void AssignQueues(std::vector<PanelQueues>& panels);
    // Queue arithmetic saturates: a bundle's extreme starting queue wraps nothing.
    static int32_t QueueAdd(int32_t a, int64_t b);
    static std::vector<int32_t> PlanBatches(const std::vector<BatchItem>& items);

    // Overrides of the rectangle.
    float get_alpha() override { return alphaValue; }
    void set_alpha(float value) override;
    float ComputeEffectiveAlpha(int32_t frame) override;
    script::ArrayOf<ZazavEngine::Vector3> localCornerPoints() override;
    script::ArrayOf<ZazavEngine::Vector3> worldCornerPoints() override;
    script::ArrayOf<ZazavEngine::Vector3> GetSidePoints(ZazavEngine::Transform* relativeTo) override;
    void OnActivate() override;
    void OnDisable() override;
    void ApplyAnchors() override;
    void OnRectStart() override;

    ClipMode get_clipMode() const { return clipModeValue; }
    void set_clipMode(ClipMode value);
    void set_depth(int32_t value);
    bool hasClipMode() const { return clipModeValue != ClipMode::NoClip; }
    ClipMode clipMode() const { return clipModeValue; }
    bool usesOrthoCamera() const;
    // Stores the layer and finds the camera that draws it.
    void FindPanelCamera() { UIPanel::OnRectStart(); }
    ZazavEngine::Vector2 viewSize();
    ZazavEngine::Vector2 windowSize();
    // Half a pixel toward the top left on the platforms that sample texel corners.
    ZazavEngine::Vector3 drawCallShift();
    static ZazavEngine::Vector3 HalfPixelShift(float windowHeight, float orthographicSize);
    static bool NeedsHalfPixelOffset(int32_t platform, int32_t shaderLevel);

    // The offset that brings content (min, max in panel space) inside the
    // clip area (kept off the soft edge under SoftEdgeClip).
    virtual ZazavEngine::Vector3 ComputeConstrainOffset(ZazavEngine::Vector2 min, ZazavEngine::Vector2 max);
    // Moves the target by that offset, at once or by a spring; false when
    // nothing needs moving.
    bool ConstrainToBounds(ZazavEngine::Transform* target, ZazavEngine::Bounds& bounds, bool immediate);
    bool ConstrainToBounds(ZazavEngine::Transform* target, bool immediate);
    bool ConstrainTargetToBounds(ZazavEngine::Transform* target, ZazavEngine::Bounds& bounds, bool immediate)
    {
        return ConstrainToBounds(target, bounds, immediate);
    }
    // The spring that eases a target to a local position (strength 13, real
    // time); without one the target moves at once.
    static inline bool (*springTo)(ZazavEngine::Transform* target, ZazavEngine::Vector3 local, float strength) =
        nullptr;
    static inline void (*stopSpring)(ZazavEngine::Transform* target) = nullptr;
    // Rebuilds every draw call now (the context menu's "Force Refresh").
    void ForceRefresh();
    ZazavEngine::Vector4 finalClipRegion();
    bool IsPointVisible(ZazavEngine::Vector3 world);
    bool IsRectVisible(const ZazavEngine::Vector3 (&world)[4]);
    bool IsWidgetVisible(UIWidget* w);

    void RegisterWidget(UIWidget* w);
    void UnregisterWidget(UIWidget* w);
    void SortWidgetList();
    void RequestRebuild() { needsRebuild = true; }
    UIDrawCall* JoinDrawCall(UIWidget* w);
    void MarkAllDrawCallsDirty();
    static UIPanel* FindPanelFor(ZazavEngine::Transform* t, bool createIfMissing, int32_t layer);
    static int32_t ComparePanels(UIPanel* a, UIPanel* b);
    static int32_t nextFreeDepth();
    static GrowableList<UIPanel*>* allPanels();

    // The frame pass.
    void Awake();
    void LateUpdate() { UpdateAllPanels(); }
    static void UpdateAllPanels();
    void UpdatePanel();
    void RefreshClipBounds();
    void RefreshLayer();
    void RefreshWidgets();
    void RebuildAllDrawCalls();
    bool RefillDrawCall(UIDrawCall* dc);
    void PlaceDrawCalls();

    // Clip accessors.
    int32_t get_clipping() const { return static_cast<int32_t>(clipModeValue); }
    ZazavEngine::Vector4 get_baseClipRegion() const { return baseClipRegion; }
    ZazavEngine::Vector2 get_clipSoftness() const { return clipEdge; }
    ZazavEngine::Vector2 get_clipOffset() const { return clipShift; }
    void set_clipOffset(ZazavEngine::Vector2 value) { SetClipOffset(value, -1.0f); }
    // now < 0 reads the toolkit's real time.
    void SetClipOffset(ZazavEngine::Vector2 value, float now);
    void set_baseClipRegion(ZazavEngine::Vector4 value) { SetBaseClipRegion(value, -1.0f); }
    void SetBaseClipRegion(ZazavEngine::Vector4 value, float now);

    // The older names.
    static int32_t nextUnusedDepth() { return nextFreeDepth(); }
    static UIPanel* Find(ZazavEngine::Transform* t) { return FindPanelFor(t, false, -1); }

    static void Register(script::ClassBuilder& b);

private:
    void HoldCulling(float now);
};
} // namespace zz::ui
