#pragma once

// The render records a canvas keeps for the canvas renderers below it: one
// record per main or pop slot, read by the canvas's batch jobs on worker
// threads. A renderer reaches its records through its slots; the list's
// renderer table points back at the slots so the canvas can reset them.
//
// Ownership: each record holds one reference to its mesh data. Records are
// touched only on the main thread, and only after the canvas has waited for
// its pending batch jobs (the fence passed to Reset and Release).

#include <cmath>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Threads/JobQueue.h"

namespace UI
{
struct CanvasRenderRecordList;

enum CanvasRecordFlags : uint16_t
{
    kCanvasRebuildBatches = 2,
    kCanvasRecollect = 4,
    kCanvasStructureChanged = 6,
};

constexpr int kCanvasMaxSubmeshes = 8;

struct CanvasRenderSlot
{
    CanvasRenderRecordList* list = nullptr;
    int32_t recordIndex = -1;
    int32_t tableIndex = -1;
    int32_t absoluteDepth = -1;

    void Reset() { *this = CanvasRenderSlot(); }
};

struct CanvasRenderRecord
{
    CanvasRenderRecord();

    int32_t materialIDs[kCanvasMaxSubmeshes];
    SubMesh submeshes[kCanvasMaxSubmeshes];
    int32_t drawCount = 0;
    TextureID textureID = 0;
    TextureID alphaTextureID = 0;
    float textureInfo[4] = {0, 0, 0, 0};
    SharedMeshData* meshData = nullptr;
    Matrix4x4f matrix;
    float localBounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    float canvasBounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    float lowEdges[4] = {0, 0, 0, 0};  // min x, min y, -max x, -max y
    float highEdges[4] = {0, 0, 0, 0}; // max x, max y, -min x, -min y
    float color[4] = {1, 1, 1, 1};
    float inheritedAlpha = 1;
    float clipRect[4] = {0, 0, 0, 0};
    bool alphaOnlyTexture = false;
    bool clipping = false;
    bool nestedCanvas = false;
    bool flat = true;
    bool cull = false;

    // Canvas bounds, edges and the flat flag from the local bounds through
    // the matrix (the 8 corners as affine points).
    void UpdateCanvasBounds();
    void ReleaseMeshData();
};

struct CanvasRenderRecordList
{
    CanvasRenderRecordList();
    ~CanvasRenderRecordList();
    CanvasRenderRecordList(const CanvasRenderRecordList&) = delete;
    CanvasRenderRecordList& operator=(const CanvasRenderRecordList&) = delete;

    // A new record and table entry for the slot; flags 6.
    void AddSlot(CanvasRenderSlot& slot);
    // Drops the slot's record's mesh data and table entry and resets the
    // slot; the record stays until the next collection. Flags 6 always.
    void ReleaseSlot(CanvasRenderSlot& slot);
    // Waits for the fence, resets the slots that still point here, drops
    // every record's mesh data, empties table and records (memory kept).
    void Reset(JobFence& fence);
    // As Reset, and the memory goes too.
    void Release(JobFence& fence);

    CanvasRenderRecord* RecordOf(const CanvasRenderSlot& slot);

    Matrix4x4f canvasMatrix;
    dynamic_array<CanvasRenderSlot*> rendererTable{kMemDynamicArray};
    dynamic_array<CanvasRenderRecord> records{kMemDynamicArray};
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    uint16_t flags = 0;

private:
    void ResetContents(JobFence& fence);
};
} // namespace UI
