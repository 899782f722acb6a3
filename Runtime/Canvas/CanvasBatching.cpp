/*
 * Turns a canvas's render records into draw groups, batches with property sheets, and the draw
 * records from which the geometry job fills the shared vertex and index buffers.
 * ScheduleCanvasBatchJobs starts a chain of jobs: a parallel gather expands records into visible
 * elements, a sort puts them in drawing order, and a batch job splits that order into groups and
 * batches. The working data of one run sits in a heap-allocated CanvasBatchChain, while the
 * results go to CanvasBatchData, which the jobs write from workers. A caller therefore has to run
 * CompleteCanvasBatchJobs before reading the results; scheduling again or releasing the data does
 * so first. References to mesh data travel with the elements from stage to stage and are given
 * back when the chain is finished.
 */
#include "Runtime/Canvas/CanvasBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Canvas/CanvasDepthSort.h"
#include "Runtime/Canvas/CanvasGeometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Sections: colour; property sheets; gather; sort; batches; the chain.

namespace UI
{
namespace
{
// Minimum in slots 0 to 2, maximum in 3 to 5, turned inside out so that the first box passed to
// Grow replaces them entirely.
constexpr float kEmptyBounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
// Sizes the fixed arrays of GatherTable, so CanvasGatherChunkCount must not answer more than this.
constexpr int kMaxChunks = 16;
// Indices are two bytes wide and count from the batch's base vertex. BuildBatches closes a batch
// when the next element would bring it to this number: 40000 + 25535 vertices still share one
// batch, 40000 + 25536 do not.
constexpr uint32_t kMaxBatchVertices = 65536;

void SetEmpty(float bounds[6])
{
    std::memcpy(bounds, kEmptyBounds, sizeof kEmptyBounds);
}

void Grow(float bounds[6], const float add[6])
{
    for (int a = 0; a < 3; ++a)
    {
        bounds[a] = std::fmin(bounds[a], add[a]);
        bounds[a + 3] = std::fmax(bounds[a + 3], add[a + 3]);
    }
}

bool ClipRectsDiffer(const float a[4], const float b[4])
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-6f)
            return true;
    return false;
}

// ---- colour ----

float QuantiseChannel(float c)
{
    // Rounds to the nearest of 256 levels after clamping: 0.5 gives int(128.0) = 128, hence 128 /
    // 255, about 0.502.
    const float clamped = std::clamp(c, 0.0f, 1.0f);
    return float(int(clamped * 255.0f + 0.5f)) / 255.0f;
}
} // namespace

// The sRGB decoding curve up to 1, with 0.5 giving about 0.214. Values above 1 lie outside that
// curve and take a plain 2.2 power; negative ones fall into the linear segment, so pow never sees
// a negative base here.
float CanvasGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1)
        return 1;
    return std::pow(c, 2.2f);
}

// ---- property sheets ----

namespace
{
struct CanvasPropertyNames
{
    FastPropertyName mainTex, mainTexTexelSize, alphaTex, textureSampleAdd, useClipRect, clipRect;
};
CanvasPropertyNames g_Names;
bool g_NamesResolved = false;
} // namespace

// Has to run before BuildBatches, because FillSheet uses the resolved indices.
// ScheduleCanvasBatchJobs calls it ahead of starting the jobs, so the batch job on a worker merely
// reads g_Names.
void ResolveCanvasPropertyNames()
{
    if (g_NamesResolved && g_Names.mainTex.IsValid())
        return;
    g_Names.mainTex.Init("_MainTex");
    g_Names.mainTexTexelSize.Init("_MainTex_TexelSize");
    g_Names.alphaTex.Init("_AlphaTex");
    g_Names.textureSampleAdd.Init("_TextureSampleAdd");
    g_Names.useClipRect.Init("_UseClipRect");
    g_Names.clipRect.Init("_ClipRect");
    g_NamesResolved = true;
}

namespace
{
// The first pooled sheet nobody but the pool holds, else a new one; the
// batch takes a reference of its own. A sheet still held by a renderer on
// the render thread is never handed out again.
ShaderPropertySheet* AcquireSheet(CanvasBatchData& data)
{
    ShaderPropertySheet* sheet = nullptr;
    for (ShaderPropertySheet* pooled : data.sheetPool)
        if (pooled->GetRefCount() < 2)
        {
            sheet = pooled;
            break;
        }
    if (sheet == nullptr)
    {
        sheet = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
        data.sheetPool.push_back(sheet);
    }
    // Together with the pool's reference this makes at least 2, so the search above passes over
    // the sheet until ReleaseUsedBatches drops the batch's reference and other holders have
    // dropped theirs.
    sheet->AddRef();
    return sheet;
}

// Fills the sheet from the first element of a batch, which speaks for the elements that EndsBatch
// lets join it.
void FillSheet(ShaderPropertySheet& sheet, const CanvasBatchElement& f)
{
    // A pooled sheet still carries the values of the batch that used it before.
    sheet.Clear(true);
    sheet.ReserveProperties(6);
    sheet.SetTextureRaw(g_Names.mainTex.index, int(f.textureID), kTexDim2D, 0);
    sheet.SetVector(g_Names.mainTexTexelSize.index, f.textureInfo);
    sheet.SetTextureRaw(g_Names.alphaTex.index, int(f.alphaTextureID), kTexDim2D, 0);
    // (1, 1, 1, 0) for an alpha-only texture, which has no colour of its own: the sampled colour
    // is lifted to white and the alpha is left alone. Other textures get zeros.
    const float add[4] = {f.alphaOnlyTexture ? 1.0f : 0.0f, f.alphaOnlyTexture ? 1.0f : 0.0f,
                          f.alphaOnlyTexture ? 1.0f : 0.0f, 0};
    sheet.SetVector(g_Names.textureSampleAdd.index, add);
    sheet.SetFloat(g_Names.useClipRect.index, f.clipping ? 1.0f : 0.0f);
    if (f.clipping)
    {
        // The record keeps position and size, while the shader property takes minimum and maximum
        // corners: (10, 20, 100, 50) becomes (10, 20, 110, 70).
        const float rect[4] = {f.clipRect[0], f.clipRect[1], f.clipRect[0] + f.clipRect[2],
                               f.clipRect[1] + f.clipRect[3]};
        sheet.SetVector(g_Names.clipRect.index, rect);
    }
    else
    {
        // An unbounded rectangle contains every finite point, so a shader that tests the rectangle
        // without looking at the switch still clips nothing.
        const float open[4] = {-INFINITY, -INFINITY, INFINITY, INFINITY};
        sheet.SetVector(g_Names.clipRect.index, open);
    }
}

// Gives back the sheet reference of each batch in use but keeps the batch array at its size, so
// the next run can refill the entries. Only the first usedBatches entries count as live.
void ReleaseUsedBatches(CanvasBatchData& data)
{
    for (int32_t i = 0; i < data.usedBatches; ++i)
    {
        if (data.batches[size_t(i)].sheet != nullptr)
            data.batches[size_t(i)].sheet->Release(kMemShader);
        data.batches[size_t(i)].sheet = nullptr;
    }
    data.usedBatches = 0;
}

// ---- gather ----

struct GatherTable
{
    // first and count are set before the jobs start; visible, vertices, indices and bounds are
    // results. Each chunk writes results in its own slot alone, which is why the workers need no
    // lock.
    int32_t chunkCount = 1;
    int32_t first[kMaxChunks] = {};
    int32_t count[kMaxChunks] = {};
    int32_t visible[kMaxChunks] = {};
    int64_t vertices[kMaxChunks] = {};
    int64_t indices[kMaxChunks] = {};
    float bounds[kMaxChunks][6];
    bool cullEmpty = true;
    // Borrowed from the caller and read on workers, so the records must stay in place and
    // unchanged until the gather has finished.
    const CanvasRenderRecord* records = nullptr;
    CanvasBatchJobData* job = nullptr;
};

// Everything one run of the chain needs, freed when the run completes.
struct CanvasBatchChain
{
    CanvasBatchJobData job;
    GatherTable gather;
    float bucketScale = 0.1f;
    int32_t minimumBucket = 120;
    // The schedule step sets just the alpha, from the group alpha; red, green and blue stay at 1.
    float canvasColor[4] = {1, 1, 1, 1};
    bool linear = false;
    // The batch job adds groups, batches and sheets here from a worker, so other threads must
    // leave these alone until the batch fence is synchronised.
    CanvasBatchData* data = nullptr;
    JobFence gatherFence;
    JobFence sortFence;
    // The device is given pointers into this block, so the chain may not be freed before
    // EndGeometryJob has returned.
    CanvasGeometryJobBlock geometry;
};

bool MaterialIsLive(int32_t id)
{
    // From a worker: the locked map lookup, nothing loaded.
    return id != 0 && FindObjectThreadSafe(id, 1) != nullptr;
}

// Decides whether an element is kept by the gather. Whatever passes, apart from nested canvases,
// has mesh data, vertices, indices, finite bounds, positive alpha and a live material, and the
// later stages rely on that.
bool IsVisible(const CanvasBatchElement& e, bool cullEmpty)
{
    // A nested canvas has to keep its place in the order even with nothing to draw, since its
    // group marks where its own content is drawn.
    if (e.nestedCanvas)
        return true;
    // Culls only when width and height are both empty. A box from x 5 to 5 and y 0 to 10 is a line
    // and stays.
    if (cullEmpty && e.canvasBounds[0] >= e.canvasBounds[3] && e.canvasBounds[1] >= e.canvasBounds[4])
        return false;
    // Non-finite bounds would poison the sort's integer cell and bucket maths.
    for (float v : e.canvasBounds)
        if (!std::isfinite(v))
            return false;
    if (e.meshData == nullptr || e.submesh.vertexCount == 0 || e.submesh.indexCount == 0 || e.cull)
        return false;
    // Written as a negated comparison so that a NaN alpha is rejected as well as zero and negative
    // ones.
    if (!(e.color[3] > 0) || !(e.inheritedAlpha > 0))
        return false;
    return MaterialIsLive(e.materialID);
}

// Copies what the record's draws share and picks material and submesh for draw k. A record without
// draws still yields one element, with material 0; IsVisible drops it unless it stands for a
// nested canvas.
void BuildElement(const CanvasRenderRecord& r, int k, CanvasBatchElement& e)
{
    const bool drawn = k < r.drawCount;
    e.materialID = drawn ? r.materialIDs[k] : 0;
    e.textureID = r.textureID;
    e.alphaTextureID = r.alphaTextureID;
    std::memcpy(e.textureInfo, r.textureInfo, sizeof e.textureInfo);
    e.meshData = r.meshData;
    e.submesh = drawn ? r.submeshes[k] : SubMesh();
    e.matrix = r.matrix;
    std::memcpy(e.lowEdges, r.lowEdges, sizeof e.lowEdges);
    std::memcpy(e.highEdges, r.highEdges, sizeof e.highEdges);
    std::memcpy(e.canvasBounds, r.canvasBounds, sizeof e.canvasBounds);
    std::memcpy(e.color, r.color, sizeof e.color);
    e.inheritedAlpha = r.inheritedAlpha;
    std::memcpy(e.clipRect, r.clipRect, sizeof e.clipRect);
    e.alphaOnlyTexture = r.alphaOnlyTexture;
    e.clipping = r.clipping;
    e.nestedCanvas = r.nestedCanvas;
    e.flat = r.flat;
    e.cull = r.cull;
}

void GatherChunk(void* userData, unsigned chunk)
{
    GatherTable& t = static_cast<CanvasBatchChain*>(userData)->gather;
    // Each chunk starts where its first record would land if every earlier record used
    // kCanvasMaxSubmeshes elements. The ranges therefore cannot overlap, and GatherCombine closes
    // the gaps.
    CanvasBatchElement* out = t.job->elements.data() + size_t(t.first[chunk]) * kCanvasMaxSubmeshes;
    int32_t slot = 0;
    int64_t vertices = 0, indices = 0;
    float* bounds = t.bounds[chunk];
    SetEmpty(bounds);
    for (int32_t ri = t.first[chunk], end = t.first[chunk] + t.count[chunk]; ri < end; ++ri)
    {
        const CanvasRenderRecord& r = t.records[ri];
        // Must match the clamp used for AddRefs in ScheduleCanvasBatchJobs, which takes one
        // reference for each element built here. The lower limit of 1 gives a nested canvas
        // without draws its element.
        const int draws = std::clamp(r.drawCount, 1, kCanvasMaxSubmeshes);
        for (int k = 0; k < draws; ++k)
        {
            // The slot advances only for visible elements, so the next one overwrites a culled
            // element and the chunk's output stays dense.
            CanvasBatchElement& e = out[slot];
            BuildElement(r, k, e);
            e.visible = IsVisible(e, t.cullEmpty);
            if (!e.visible)
            {
                // The reference this element stood for goes now.
                if (e.meshData != nullptr)
                    e.meshData->Release(kMemVertexData);
                e.meshData = nullptr;
                continue;
            }
            e.elementIndex = slot++;
            vertices += e.submesh.vertexCount;
            indices += e.submesh.indexCount;
            if (!e.nestedCanvas)
                Grow(bounds, e.canvasBounds);
        }
    }
    t.visible[chunk] = slot;
    t.vertices[chunk] = vertices;
    t.indices[chunk] = indices;
}

// Runs once the chunks are done: packs their outputs into one array in record order and adds up
// totals and bounds.
void GatherCombine(void* userData)
{
    CanvasBatchChain& chain = *static_cast<CanvasBatchChain*>(userData);
    GatherTable& t = chain.gather;
    CanvasBatchJobData& job = chain.job;
    CanvasBatchElement* base = job.elements.data();
    int32_t n = 0;
    int64_t vertices = 0, indices = 0;
    SetEmpty(job.bounds);
    for (int32_t c = 0; c < t.chunkCount; ++c)
    {
        // Packing in ascending chunk order only moves data towards the front, so no chunk is
        // overwritten before its turn. Source and target may overlap, hence memmove.
        CanvasBatchElement* from = base + size_t(t.first[c]) * kCanvasMaxSubmeshes;
        if (from != base + n && t.visible[c] > 0)
            std::memmove(static_cast<void*>(base + n), from, size_t(t.visible[c]) * sizeof(CanvasBatchElement));
        n += t.visible[c];
        vertices += t.vertices[c];
        indices += t.indices[c];
        // Without vertices a chunk holds nothing but nested canvases, if anything, and these do
        // not grow its bounds, so skipping it loses nothing.
        if (t.vertices[c] != 0)
            Grow(job.bounds, t.bounds[c]);
    }
    // The chunks numbered their elements from zero each; after packing, the numbers must run
    // through the whole array.
    for (int32_t i = 0; i < n; ++i)
        base[i].elementIndex = i;
    job.elementCount = n;
    // Summed in 64 bits and capped, so a huge canvas cannot wrap to a negative total.
    job.totalVertices = int32_t(std::min<int64_t>(vertices, INT32_MAX));
    job.totalIndices = int32_t(std::min<int64_t>(indices, INT32_MAX));
}

// ---- sort ----

void CanvasSortJob(void* userData)
{
    // Sorts small keys instead of whole elements, then copies each element once to its final
    // position. order[i] is the index of the element that comes i-th.
    CanvasBatchChain& chain = *static_cast<CanvasBatchChain*>(userData);
    CanvasBatchJobData& job = chain.job;
    const size_t n = size_t(job.elementCount);
    const int32_t bucket = CanvasSortBucketSize(n, job.bounds, chain.bucketScale, chain.minimumBucket);
    std::vector<CanvasSortElement> keys(n);
    for (size_t i = 0; i < n; ++i)
    {
        const CanvasBatchElement& e = job.elements[i];
        CanvasSortElement& k = keys[i];
        k.materialID = e.materialID;
        k.textureID = e.textureID;
        std::memcpy(k.lowEdges, e.lowEdges, sizeof k.lowEdges);
        std::memcpy(k.highEdges, e.highEdges, sizeof k.highEdges);
        std::memcpy(k.clipRect, e.clipRect, sizeof k.clipRect);
        k.alphaOnlyTexture = e.alphaOnlyTexture;
        k.clipping = e.clipping;
        k.nestedCanvas = e.nestedCanvas;
        k.flat = e.flat;
    }
    const std::vector<uint32_t> order = SortCanvasElements(keys, bucket);
    job.sorted.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        job.sorted[i] = job.elements[order[i]];
    // The copies in sorted have taken over the mesh references, so the old array is freed without
    // releasing any.
    job.elements.FreeData();
}

// ---- batches ----

bool EndsBatch(const CanvasBatchElement& f, const CanvasBatchElement& g)
{
    // f is the batch's first element, not g's neighbour, so small differences within the clip
    // tolerance cannot add up along a batch.
    if (g.nestedCanvas || g.materialID != f.materialID || g.clipping != f.clipping || g.textureID != f.textureID ||
        g.alphaOnlyTexture != f.alphaOnlyTexture)
        return true;
    return f.clipping && ClipRectsDiffer(f.clipRect, g.clipRect);
}

void DrawColor(const float canvas[4], const CanvasBatchElement& g, bool linear, float out[4])
{
    for (int c = 0; c < 3; ++c)
    {
        const float a = linear ? CanvasGammaToLinear(canvas[c]) : canvas[c];
        const float b = linear ? CanvasGammaToLinear(g.color[c]) : g.color[c];
        out[c] = a * b;
    }
    out[3] = canvas[3] * g.color[3] * g.inheritedAlpha;
}
} // namespace

// Splits sorted elements into groups of one material and groups into batches of compatible state.
// Elements with material A, A with another texture, B, nested canvas, B give four groups: A with
// two batches, B, the nested canvas, B. Groups are appended, so the caller clears them first.
// drawRecords needs room for elementCount entries, and record i always describes sorted element i.
void BuildBatches(CanvasBatchData& data, const CanvasBatchElement* sorted, CanvasDrawRecord* drawRecords,
                  int32_t elementCount, const float canvasColor[4], bool linear)
{
    float canvas[4];
    for (int c = 0; c < 4; ++c)
        canvas[c] = QuantiseChannel(canvasColor[c]);
    float bounds[6];
    SetEmpty(bounds);
    uint32_t vertexTotal = 0, indexTotal = 0;
    int32_t i = 0, e = 0;
    while (e < elementCount)
    {
        // The reference stays valid because no other group is added until this one is complete.
        CanvasDrawGroup& group = data.groups.emplace_back();
        if (sorted[e].nestedCanvas)
        {
            // A nested canvas owns no batch, but it uses up a draw record, marked invalid, to keep
            // records and elements in step.
            group.nestedCanvas = 1;
            drawRecords[i].valid = false;
            ++i, ++e;
            continue;
        }
        group.materialID = sorted[e].materialID;
        group.firstBatch = data.usedBatches;
        const int32_t groupFirst = e;
        int32_t batchCount = 0;
        while (e < elementCount)
        {
            const CanvasBatchElement& f = sorted[e];
            if (e != groupFirst && (f.nestedCanvas || f.materialID != group.materialID))
                break;
            // Entries left from earlier runs are reused; the array grows only when all are taken.
            // It must grow before the reference below is made, as growing can move the entries.
            if (size_t(data.usedBatches) == data.batches.size())
                data.batches.emplace_back();
            CanvasBatch& batch = data.batches[size_t(data.usedBatches++)];
            ++batchCount;
            batch.sheet = AcquireSheet(data);
            FillSheet(*batch.sheet, f);
            batch.range = DrawBuffersRange();
            batch.range.topology = 0;
            // A byte offset with two bytes per index: after 300 earlier indices the batch starts
            // at byte 600. If the total then reaches 450, the count computed at the end is 450 -
            // 600 / 2 = 150.
            batch.range.firstIndexByte = indexTotal * 2;
            batch.range.baseVertex = vertexTotal;
            batch.range.firstVertex = 0;
            const int32_t first = e;
            for (int32_t g = first; g < elementCount; ++g)
            {
                const CanvasBatchElement& el = sorted[g];
                // The first element is exempt from both tests, so every batch takes at least one
                // element and the loops always move forward.
                if (g != first && EndsBatch(f, el))
                    break;
                // Every element fits an empty batch: a mesh has at most 65000 vertices.
                if (g != first &&
                    uint64_t(vertexTotal - batch.range.baseVertex) + el.submesh.vertexCount >= kMaxBatchVertices)
                    break;
                CanvasDrawRecord& d = drawRecords[i];
                // The reference held by the sorted element passes to the draw record without a
                // change of count; FinishChain releases it.
                d.meshData = el.meshData;
                d.firstVertex = el.submesh.firstVertex;
                d.vertexCount = el.submesh.vertexCount;
                d.firstIndexByte = el.submesh.firstByte;
                d.indexCount = el.submesh.indexCount;
                d.matrix = el.matrix;
                DrawColor(canvas, el, linear, d.color);
                d.batchBaseVertex = batch.range.baseVertex;
                d.valid = true;
                vertexTotal += el.submesh.vertexCount;
                indexTotal += el.submesh.indexCount;
                Grow(bounds, el.canvasBounds);
                ++i;
                // Stays one past the last element taken, so after a break it names the element
                // that opens the next batch or group.
                e = g + 1;
            }
            batch.range.indexCount = indexTotal - batch.range.firstIndexByte / 2;
            batch.range.vertexCount = vertexTotal - batch.range.baseVertex;
        }
        group.batchCount = batchCount;
    }
    // Stays inside out when the canvas holds only nested canvases, as these add no bounds of their
    // own.
    std::memcpy(data.bounds, bounds, sizeof bounds);
}

// ---- the chain ----

namespace
{
void CanvasBatchJob(void* userData)
{
    CanvasBatchChain& chain = *static_cast<CanvasBatchChain*>(userData);
    CanvasBatchJobData& job = chain.job;
    job.drawRecords.resize_initialized(size_t(job.elementCount));
    BuildBatches(*chain.data, job.sorted.data(), job.drawRecords.data(), job.elementCount, chain.canvasColor,
                 chain.linear);
    // The draw records hold the elements' references now.
    job.sorted.FreeData();
}

CanvasBatchChain* ChainOf(CanvasBatchData& data)
{
    return static_cast<CanvasBatchChain*>(data.chain);
}

void (*g_JobDataObserver)(const CanvasBatchJobData&) = nullptr;

// Does nothing when no chain exists. Otherwise both the batch and the geometry job must have
// ended, since this frees the data they work on.
void FinishChain(CanvasBatchData& data)
{
    CanvasBatchChain* chain = ChainOf(data);
    if (chain == nullptr)
        return;
    // Called while the mesh references are still held; the job data is gone once FinishChain
    // returns, so an observer must copy what it wants to keep.
    if (g_JobDataObserver != nullptr)
        g_JobDataObserver(chain->job);
    // What the geometry step releases once it has written the vertices.
    for (CanvasDrawRecord& d : chain->job.drawRecords)
        if (d.valid && d.meshData != nullptr)
            d.meshData->Release(kMemVertexData);
    DeleteObjectWithLabel(chain, kMemTempJobAlloc);
    data.jobData = nullptr;
    data.chain = nullptr;
}
} // namespace

namespace
{
// The chain's last link: the device maps the buffers and runs the job.
void ScheduleGeometry(CanvasBatchData& data, CanvasBatchChain& chain, const CanvasBatchInputs& in)
{
    // With no device, no buffers or nothing to write, the handle stays 0 and no geometry is
    // written, though the batch job still builds groups and batches.
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || in.vertexTotal == 0 || in.indexTotal == 0 || data.vertexBuffer == nullptr || data.indexBuffer == nullptr ||
        data.vertexBuffer->buffer == nullptr || data.indexBuffer->buffer == nullptr)
        return;
    CanvasGeometryJobBlock& block = chain.geometry;
    // The draw records do not exist yet at this point, so the block carries the fence of the job
    // that produces them.
    block.batchFence = data.batchFence;
    block.args.job = &chain.job;
    block.args.linearColorSpace = in.linearColorSpace;
    GeometryJobBufferRecord record;
    record.fence = device->CreateGeometryJobFence();
    record.output = &block.mapped;
    record.vertexBuffer = data.vertexBuffer->buffer;
    // The sizes come from the caller's totals, because the gather may not have run yet. They must
    // cover whatever elements the gather can let through.
    record.vertexSize = in.vertexTotal * kCanvasVertexStride;
    record.indexBuffer = data.indexBuffer->buffer;
    record.indexSize = in.indexTotal * 2;
    data.geometryJobHandle = record.fence;
    device->ScheduleGeometryJobs(&GeometryJob, &record, 1);
    ++GetCanvasGeometryCounters().jobsScheduled;
}
} // namespace

void SetCanvasJobDataObserver(void (*observer)(const CanvasBatchJobData&))
{
    g_JobDataObserver = observer;
}

// One chunk per started 1024 records, limited to twice the workers plus two and to kMaxChunks.
// With 4 workers, 5000 records give 5 chunks and 100000 give 10; without workers the answer is 1.
int32_t CanvasGatherChunkCount(int32_t records, int32_t workers)
{
    if (workers <= 0 || records <= 0)
        return 1;
    const int32_t byRecords = (records + 1023) / 1024;
    return std::max(1, std::min({2 * workers + 2, byRecords, kMaxChunks}));
}

CanvasBatchData::CanvasBatchData()
{
    SetEmpty(bounds);
}

CanvasBatchData::~CanvasBatchData()
{
    ReleaseBatchData(*this);
}

void ScheduleCanvasBatchJobs(CanvasBatchData& data, const CanvasBatchInputs& in)
{
    // The previous run may still be writing to data and to the mapped buffers, so it has to end
    // before anything below is reset or resized.
    CompleteCanvasBatchJobs(data);
    ReleaseUsedBatches(data);
    data.groups.clear();
    SetEmpty(data.bounds);
    EnsureBuffers(data, in.vertexTotal, in.indexTotal);
    // An empty canvas leaves here with no groups, no batches in use and empty bounds.
    if (in.records == nullptr || in.recordCount <= 0)
        return;
    ResolveCanvasPropertyNames();
    ++GetCanvasGeometryCounters().chainsScheduled;

    CanvasBatchChain* chain = NewWithLabel<CanvasBatchChain>(kMemTempJobAlloc);
    data.jobData = &chain->job;
    data.chain = chain;
    chain->data = &data;
    chain->bucketScale = in.bucketScale == 0 ? 0.1f : in.bucketScale;
    chain->minimumBucket = in.minimumBucket;
    chain->canvasColor[3] = in.groupAlpha;
    chain->linear = in.linearColorSpace;
    // Room for the worst case, so the workers never have to grow the array. Its contents are
    // undefined until the gather builds the elements.
    chain->job.elements.resize_uninitialized(size_t(in.recordCount) * kCanvasMaxSubmeshes);
    SetEmpty(chain->job.bounds);

    // One reference per record; the gather adds one per further element.
    for (int32_t r = 0; r < in.recordCount; ++r)
        if (SharedMeshData* mesh = in.records[r].meshData)
            mesh->AddRefs(std::clamp(in.records[r].drawCount, 1, kCanvasMaxSubmeshes));

    GatherTable& t = chain->gather;
    t.cullEmpty = in.cullEmpty;
    t.records = in.records;
    t.job = &chain->job;
    // A negative count asks the job system; 0 is a real value and forces a single chunk.
    const int32_t workers = in.workers >= 0 ? in.workers : int32_t(GetJobWorkerCount());
    t.chunkCount = CanvasGatherChunkCount(in.recordCount, workers);
    // Rounded up, so the last chunks may get less: 2050 records in 3 chunks are split into 684,
    // 684 and 682.
    const int32_t per = (in.recordCount + t.chunkCount - 1) / t.chunkCount;
    for (int32_t c = 0, at = 0; c < t.chunkCount; ++c)
    {
        t.first[c] = at;
        t.count[c] = std::max(0, std::min(per, in.recordCount - at));
        at += t.count[c];
    }

    // The sort waits for the gather and its combine step, and the batch job waits for the sort.
    // Only the last fence lives in data, where CompleteCanvasBatchJobs can wait on it.
    ScheduleJobForEach(chain->gatherFence, &GatherChunk, chain, t.chunkCount, &GatherCombine);
    ScheduleJobDepends(chain->sortFence, &CanvasSortJob, chain, chain->gatherFence);
    ScheduleJobDepends(data.batchFence, &CanvasBatchJob, chain, chain->sortFence);
    // The batch fence covers the earlier links: they are dropped here.
    chain->gatherFence = JobFence();
    chain->sortFence = JobFence();
    ScheduleGeometry(data, *chain, in);
}

// Ends a run in a fixed order: batch job, geometry job, then the chain both depend on. Without a
// run in progress it changes nothing.
void CompleteCanvasBatchJobs(CanvasBatchData& data)
{
    SyncJobFence(data.batchFence);
    // The geometry job reads the chain's draw records: it ends (and the
    // buffers are unmapped) before the chain goes.
    if (data.geometryJobHandle != 0)
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            device->EndGeometryJob(data.geometryJobHandle);
    data.geometryJobHandle = 0;
    // The count lives inside the chain, so it is read after the geometry job has ended and before
    // FinishChain frees it.
    if (CanvasBatchChain* chain = ChainOf(data))
        GetCanvasGeometryCounters().skippedRecords += chain->geometry.args.skippedRecords;
    FinishChain(data);
}

// Ends any run, then drops the batches' sheet references before the pool's own; a sheet held
// elsewhere lives on until that holder lets go. Everything is left empty or null, so the
// destructor can call this again after an explicit release.
void ReleaseBatchData(CanvasBatchData& data)
{
    CompleteCanvasBatchJobs(data);
    ReleaseUsedBatches(data);
    for (ShaderPropertySheet* sheet : data.sheetPool)
        sheet->Release(kMemShader);
    data.sheetPool.FreeData();
    data.batches.FreeData();
    data.groups.FreeData();
    if (data.vertexBuffer != nullptr)
        data.vertexBuffer->ReleaseReference();
    if (data.indexBuffer != nullptr)
        data.indexBuffer->ReleaseReference();
    data.vertexBuffer = data.indexBuffer = nullptr;
    data.geometryJobHandle = 0;
    SetEmpty(data.bounds);
}
} // namespace UI
