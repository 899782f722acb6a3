// Panel, widget and sheet fields as a bundle could hold them (negative,
// huge or NaN sizes, extreme depths and queues, unknown enums) through the
// toolkit's planning: render queues, batches, draw-call uploads, sheet
// playback and the maths the widgets use. No batch may reach the 65000
// vertices a draw call refuses, no accepted upload may reach them, and
// nothing may hang or trap.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIPanel.h"

using namespace zz::ui;

namespace
{
// Reads values off the front of the input. The position moves on even when too few bytes remain,
// so a short input gives zeros from there on: with 3 bytes left a four-byte read returns 0, and a
// one-byte read after it does too.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T> T Next()
    {
        T value{};
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    bool More() const { return at < size; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};

    std::vector<PanelQueues> panels(in.Next<uint8_t>() % 8);
    for (PanelQueues& p : panels)
    {
        p.policy = static_cast<QueuePolicy>(in.Next<int32_t>());
        p.startQueue = in.Next<int32_t>();
        // The remainder keeps the sign of the value read, so counts run from -63 to 63.
        p.drawCalls = in.Next<int16_t>() % 64;
    }
    UIPanel::AssignQueues(panels);

    std::vector<BatchItem> items(in.Next<uint8_t>());
    static const int kMaterials[4] = {};
    for (BatchItem& item : items)
    {
        // Only the addresses matter: there are four distinct ones, so neighbouring items can share
        // a material or differ.
        item.material = &kMaterials[in.Next<uint8_t>() % 4];
        item.vertices = in.Next<int32_t>();
    }
    const std::vector<int32_t> batches = UIPanel::PlanBatches(items);
    size_t at = 0;
    for (int32_t widgets : batches)
    {
        int64_t vertices = 0;
        // Replays the plan. A batch's number counts placed widgets, and items with no vertices or
        // too many are passed over without counting: a batch of 2 over items of 10, 0 and 20
        // vertices walks all three and sums 30. The next batch goes on from the same position.
        for (int32_t placed = 0; placed < widgets && at < items.size(); ++at)
            if (items[at].vertices > 0 && items[at].vertices < UIPanel::kMaxBatchVertices)
                vertices += items[at].vertices, ++placed;
        if (vertices >= UIDrawCall::kMaxVertices)
            __builtin_trap();
    }

    const int32_t count = in.Next<int32_t>();
    const UploadPlan plan = UIDrawCall::Plan(count, in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>(),
                                             in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>(),
                                             in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>());
    // A plan marked refused is not held to these limits, even when it is also accepted.
    if (plan.accepted && !plan.refused && (count >= UIDrawCall::kMaxVertices || plan.meshVertices < 0))
        __builtin_trap();

    SheetPlayback sheet;
    sheet.columns = in.Next<int32_t>();
    sheet.rows = in.Next<int32_t>();
    sheet.framesPerSecond = in.Next<float>();
    sheet.playOnce = in.Next<uint8_t>() & 1;
    sheet.holdFrames = in.Next<int8_t>();
    sheet.Start();
    int32_t shown = 0;
    // The step limit bounds a sheet that never finishes. Each frame shown reads 8 more bytes, so
    // the playback decides how much input is left for the maths below.
    for (int step = 0; step < 256 && sheet.Step(shown); ++step)
        if (shown >= 0)
        {
            const ZazavEngine::Vector2 cell = TextureSheetAnimation::CellSizeFor(
                sheet.columns, sheet.rows, {in.Next<float>(), in.Next<float>()}, {0, 0});
            (void)TextureSheetAnimation::FramePosition(shown, sheet.columns, sheet.rows, cell, {0, 0});
        }

    // This one value feeds the angle, colour and vector calls, so a NaN here reaches them all.
    // Results are dropped: only a trap or a hang counts.
    const float f = in.Next<float>();
    (void)KiteMath::WrapAngle(f);
    (void)KiteMath::StepAngleTowards(f, in.Next<float>(), in.Next<float>());
    (void)KiteMath::WrapIndex(in.Next<int32_t>(), in.Next<int32_t>());
    (void)KiteMath::ClampIndex(in.Next<int32_t>(), in.Next<int32_t>());
    (void)KiteMath::PackColor({f, in.Next<float>(), in.Next<float>(), in.Next<float>()});
    (void)KiteMath::FormatBinary(in.Next<int32_t>(), in.Next<int32_t>());
    (void)KiteMath::SpringFactor(in.Next<float>(), in.Next<float>());
    ZazavEngine::Vector3 v{f, f, f};
    (void)KiteMath::DampenVelocity(v, in.Next<float>(), in.Next<float>());
    return 0;
}
