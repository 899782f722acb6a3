#pragma once

// A canvas's batching chain on the job system: gather chunks (one element
// per drawn submesh of every record, visibility decided) with a combine, the
// depth sort, and the batch builder that cuts the sorted elements into draw
// groups (one material) and batches (one draw call: same textures and
// clipping, fewer than 65536 vertices), with one draw record per element
// for the geometry step.
//
// Ownership: the job data owns one mesh-data reference per visible element
// (moved into its draw record); batches each hold one reference to their
// property sheet, the pool one to every sheet it made. While a chain runs
// the records and the CanvasBatchData belong to the jobs: wait on
// CompleteCanvasBatchJobs first.

#include <cstdint>

#include "Runtime/Canvas/CanvasRenderRecords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Threads/JobQueue.h"

class SharedGfxBuffer;
using CanvasSharedBuffer = SharedGfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;

namespace UI
{
struct CanvasBatchElement
{
    int32_t materialID = 0;
    TextureID textureID = 0;
    TextureID alphaTextureID = 0;
    float textureInfo[4];
    SharedMeshData* meshData = nullptr;
    SubMesh submesh;
    int32_t elementIndex = 0;
    Matrix4x4f matrix;
    float lowEdges[4];
    float highEdges[4];
    float canvasBounds[6];
    float color[4];
    float inheritedAlpha = 1;
    float clipRect[4];
    bool alphaOnlyTexture = false;
    bool clipping = false;
    bool nestedCanvas = false;
    bool flat = true;
    bool cull = false;
    bool visible = false;
};

struct CanvasDrawRecord
{
    SharedMeshData* meshData = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    Matrix4x4f matrix;
    float color[4];
    uint32_t batchBaseVertex = 0;
    bool valid = false;
};

struct CanvasBatchJobData
{
    int32_t totalVertices = 0;
    int32_t totalIndices = 0;
    int32_t elementCount = 0;
    dynamic_array<CanvasBatchElement> elements{kMemTempJobAlloc};
    dynamic_array<CanvasBatchElement> sorted{kMemTempJobAlloc};
    dynamic_array<CanvasDrawRecord> drawRecords{kMemTempJobAlloc};
    float bounds[6];
};

struct CanvasDrawGroup
{
    uint8_t nestedCanvas = 0;
    int32_t materialID = 0;
    int32_t firstBatch = 0;
    int32_t batchCount = 0;
};

struct CanvasBatch
{
    ShaderPropertySheet* sheet = nullptr;
    DrawBuffersRange range;
};

struct CanvasBatchData
{
    CanvasBatchData();
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    dynamic_array<CanvasDrawGroup> groups{kMemDynamicArray};
    // Only the first usedBatches records are valid; the rest are reused.
    dynamic_array<CanvasBatch> batches{kMemDynamicArray};
    dynamic_array<ShaderPropertySheet*> sheetPool{kMemDynamicArray};
    int32_t usedBatches = 0;
    float bounds[6];
    CanvasSharedBuffer* vertexBuffer = nullptr;
    CanvasSharedBuffer* indexBuffer = nullptr;
    VertexDeclaration* vertexDeclaration = nullptr;
    JobFence batchFence;
    uint32_t geometryJobHandle = 0;
    // The running chain's job data, until CompleteCanvasBatchJobs.
    CanvasBatchJobData* jobData = nullptr;
    void* chain = nullptr;
};

// What the canvas hands the chain.
struct CanvasBatchInputs
{
    const CanvasRenderRecord* records = nullptr;
    int32_t recordCount = 0;
    bool cullEmpty = true;        // not world space: extentless elements go
    float bucketScale = 0.1f;     // the root's normalised bucket size, 0 as 0.1
    int32_t minimumBucket = 120;  // from the canvas's own rectangle
    float groupAlpha = 1;         // the canvas's own group alpha
    bool linearColorSpace = false;
    // What the records can draw at most: the shared buffers' sizes.
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
    // Workers the chunking plans for; -1: the job system's count.
    int32_t workers = -1;
};

// Chunks of the gather step: one without workers, else
// min(2 x workers + 2, ceil(records / 1024), 16).
int32_t CanvasGatherChunkCount(int32_t records, int32_t workers);

// Releases last run's batches and job data, sizes the shared buffers, takes
// one mesh reference per record with mesh data and schedules the chain (main
// thread), the geometry job last, through the device when it makes buffers.
// Nothing is scheduled without records or totals.
void ScheduleCanvasBatchJobs(CanvasBatchData& data, const CanvasBatchInputs& inputs);
// Waits for the chain; the batches, groups, bounds and job data are the
// main thread's again.
void CompleteCanvasBatchJobs(CanvasBatchData& data);
// Drops everything: sheets, buffers, job data; counts and handle to 0.
void ReleaseBatchData(CanvasBatchData& data);

// Shown each run's job data as it completes (tests; null: none).
void SetCanvasJobDataObserver(void (*observer)(const CanvasBatchJobData&));

// The batch step on its own (the chain's third job).
void BuildBatches(CanvasBatchData& data, const CanvasBatchElement* sorted, CanvasDrawRecord* drawRecords,
                  int32_t elementCount, const float canvasColor[4], bool linearColorSpace);

// One colour channel from sRGB to linear.
float CanvasGammaToLinear(float c);

// The shader property ids the batch step sets, resolved on the main thread.
void ResolveCanvasPropertyNames();
} // namespace UI
