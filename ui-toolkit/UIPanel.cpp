#include "ui-toolkit/UIPanel.h"

#include <cmath>

#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/RealTime.h"

namespace zz::ui
{
void UIPanel::AssignQueues(std::vector<PanelQueues>& panels)
{
    int32_t rq = 3000;
    for (PanelQueues& p : panels)
    {
        p.queues.clear();
        if (p.policy == QueuePolicy::Chained)
        {
            p.startQueue = rq;
            rq += p.drawCalls;
        }
        for (int32_t i = 0; i < p.drawCalls; ++i)
            p.queues.push_back(p.startQueue + (p.policy == QueuePolicy::Single ? 0 : i));
        if (p.policy == QueuePolicy::Single && p.drawCalls > 0)
            rq = std::max(rq, p.startQueue + 1);
        else if (p.policy == QueuePolicy::Ascending && p.drawCalls > 0)
            rq = std::max(rq, p.startQueue + p.drawCalls);
    }
}

std::vector<int32_t> UIPanel::PlanBatches(const std::vector<BatchItem>& items)
{
    std::vector<int32_t> batches;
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

void UIPanel::HoldCulling(float now)
{
    recheckVisibility = true;
    cullUntil = cullUntil == 0.0f ? 0.001f : (now < 0.0f ? RealTime::get_time() : now) + 0.15f;
    matrixFrame = -1;
}

void UIPanel::SetClipOffset(ZazavEngine::Vector2 value, float now)
{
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

void UIPanel::Register(script::ClassBuilder& b)
{
    using P = UIPanel;
    b.Field("renderQueue", &P::queuePolicy)
        .Field("startingRenderQueue", &P::startQueue)
        .Field("mAlpha", &P::alpha, script::kFieldPrivate)
        .Field("mClipping", &P::clipMode, script::kFieldPrivate)
        .Field("mClipRange", &P::baseClipRegion, script::kFieldPrivate)
        .Field("mClipSoftness", &P::clipEdge, script::kFieldPrivate)
        .Field("mDepth", &P::depth, script::kFieldPrivate)
        .Field("mRebuild", &P::needsRebuild, script::kFieldPrivate)
        .Field("mResized", &P::recheckVisibility, script::kFieldPrivate)
        .Field("mClipOffset", &P::clipShift, script::kFieldPrivate)
        .Field("mCullTime", &P::cullUntil, script::kFieldPrivate)
        .Field("mUpdateTime", &P::lastUpdateTime, script::kFieldPrivate)
        .Field("mMatrixFrame", &P::matrixFrame, script::kFieldPrivate)
        .Property("clipping", &P::get_clipping)
        .Property("baseClipRegion", &P::get_baseClipRegion, &P::set_baseClipRegion)
        .Property("clipSoftness", &P::get_clipSoftness)
        .Property("clipOffset", &P::get_clipOffset, &P::set_clipOffset);
}
} // namespace zz::ui
