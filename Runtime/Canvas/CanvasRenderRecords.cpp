/*
 * Links canvas renderer slots to the render records of a canvas and keeps the bounds of each
 * record in canvas space. A slot stores its list and two indices, and the table stores the slot's
 * address, so either side can find and clear the other. Releasing one slot leaves a hole, which
 * keeps the other indices valid; Reset and Release empty everything after waiting for the batch
 * jobs.
 */
#include "Runtime/Canvas/CanvasRenderRecords.h"

#include <algorithm>
#include <cmath>

namespace UI
{
CanvasRenderRecord::CanvasRenderRecord()
{
    for (int32_t& id : materialIDs)
        id = 0;
    matrix.SetIdentity();
}

void CanvasRenderRecord::UpdateCanvasBounds()
{
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of `corner` choose minimum or maximum per axis: corner 5 is max x, min y,
        // max z.
        const Vector3f local(localBounds[(corner & 1) ? 3 : 0], localBounds[(corner & 2) ? 4 : 1],
                             localBounds[(corner & 4) ? 5 : 2]);
        const Vector3f p = matrix.MultiplyPoint3(local);
        const float v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
        {
            // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves
            // the running bounds alone.
            lo[a] = std::fmin(lo[a], v[a]);
            hi[a] = std::fmax(hi[a], v[a]);
        }
    }
    for (int a = 0; a < 3; ++a)
    {
        canvasBounds[a] = lo[a];
        canvasBounds[a + 3] = hi[a];
    }
    // With the maxima negated, two rectangles overlap when each low edge of one is below the same
    // high edge of the other: four comparisons in one direction. An x range of 10 to 30 gives lows
    // 10 and -30, highs 30 and -10.
    lowEdges[0] = lo[0], lowEdges[1] = lo[1], lowEdges[2] = -hi[0], lowEdges[3] = -hi[1];
    highEdges[0] = hi[0], highEdges[1] = hi[1], highEdges[2] = -lo[0], highEdges[3] = -lo[1];
    // Flat means lying in the canvas plane: a mesh without depth at z = 5 is not flat.
    flat = std::fabs(lo[2]) <= 0.001f && std::fabs(hi[2]) <= 0.001f;
}

void CanvasRenderRecord::ReleaseMeshData()
{
    if (meshData != nullptr)
        meshData->Release(kMemVertexData);
    meshData = nullptr;
}

CanvasRenderRecordList::CanvasRenderRecordList()
{
    canvasMatrix.SetIdentity();
}

// No fence is waited for here, so the batch jobs must be finished before the list is destroyed.
// Slots that have since joined another list are left alone.
CanvasRenderRecordList::~CanvasRenderRecordList()
{
    for (CanvasRenderSlot* slot : rendererTable)
        if (slot != nullptr && slot->list == this)
            slot->Reset();
    for (CanvasRenderRecord& record : records)
        record.ReleaseMeshData();
}

void CanvasRenderRecordList::AddSlot(CanvasRenderSlot& slot)
{
    slot.list = this;
    // Both indices are taken before the appends, so they name the new entries. Growing the array
    // can move the records, so a pointer from RecordOf must not be kept across this call.
    slot.recordIndex = int32_t(records.size());
    slot.tableIndex = int32_t(rendererTable.size());
    records.emplace_back();
    rendererTable.push_back(&slot);
    flags |= kCanvasStructureChanged;
}

void CanvasRenderRecordList::ReleaseSlot(CanvasRenderSlot& slot)
{
    if (slot.list == this)
    {
        if (CanvasRenderRecord* record = RecordOf(slot))
            record->ReleaseMeshData();
        if (slot.tableIndex >= 0 && size_t(slot.tableIndex) < rendererTable.size())
            rendererTable[size_t(slot.tableIndex)] = nullptr;
        slot.Reset();
    }
    flags |= kCanvasStructureChanged;
}

// Null for a slot of another list or a reset one, whose index is -1.
CanvasRenderRecord* CanvasRenderRecordList::RecordOf(const CanvasRenderSlot& slot)
{
    if (slot.list != this || slot.recordIndex < 0 || size_t(slot.recordIndex) >= records.size())
        return nullptr;
    return &records[size_t(slot.recordIndex)];
}

void CanvasRenderRecordList::ResetContents(JobFence& fence)
{
    // The batch jobs read the records: they must be done first.
    SyncJobFence(fence);
    for (CanvasRenderSlot* slot : rendererTable)
        if (slot != nullptr && slot->list == this)
            slot->Reset();
    for (CanvasRenderRecord& record : records)
        record.ReleaseMeshData();
    vertexTotal = indexTotal = 0;
}

void CanvasRenderRecordList::Reset(JobFence& fence)
{
    ResetContents(fence);
    rendererTable.clear();
    records.clear();
}

void CanvasRenderRecordList::Release(JobFence& fence)
{
    ResetContents(fence);
    rendererTable.FreeData();
    records.FreeData();
}
} // namespace UI
