#pragma once
// The panel: owns the widgets below it, batches consecutive widgets of one
// material, texture and shader into draw calls (each below 65000 vertices,
// which a draw call refuses), gives every draw call a render queue running
// on from the panels before it, and clips to a region. This first stage
// holds its clip state, the queue and batch planning and the clip-offset
// accessor; the widget registry joins it with the widget base.
#include <cstdint>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"

namespace zz::ui
{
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

class UIPanel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kMaxBatchVertices = 65000; // a batch stays below this

    QueuePolicy queuePolicy = QueuePolicy::Chained;
    int32_t startQueue = 3000;
    float alpha = 1.0f;
    ClipMode clipMode = ClipMode::NoClip;
    ZazavEngine::Vector4 baseClipRegion{0, 0, 300, 200};
    ZazavEngine::Vector2 clipEdge{4, 4};
    int32_t depth = 0;
    bool needsRebuild = false;
    bool recheckVisibility = false;
    ZazavEngine::Vector2 clipShift{0, 0};
    float cullUntil = 0.0f;
    float lastUpdateTime = 0.0f;
    int32_t matrixFrame = -1;

    // Render queues for all panels in order, from 3000 on.
    static void AssignQueues(std::vector<PanelQueues>& panels);
    // Batch sizes (widgets per batch) of consecutive items.
    static std::vector<int32_t> PlanBatches(const std::vector<BatchItem>& items);

    int32_t get_clipping() const { return static_cast<int32_t>(clipMode); }
    ZazavEngine::Vector4 get_baseClipRegion() const { return baseClipRegion; }
    ZazavEngine::Vector2 get_clipSoftness() const { return clipEdge; }
    ZazavEngine::Vector2 get_clipOffset() const { return clipShift; }
    void set_clipOffset(ZazavEngine::Vector2 value) { SetClipOffset(value, -1.0f); }
    // now < 0 reads the toolkit's real time.
    void SetClipOffset(ZazavEngine::Vector2 value, float now);
    void set_baseClipRegion(ZazavEngine::Vector4 value) { SetBaseClipRegion(value, -1.0f); }
    void SetBaseClipRegion(ZazavEngine::Vector4 value, float now);

    static void Register(script::ClassBuilder& b);

private:
    void HoldCulling(float now);
};
} // namespace zz::ui
