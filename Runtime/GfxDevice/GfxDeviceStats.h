#pragma once

// Frame statistics of a device: the counters the devices add to while they
// draw, the screen parameters and the frame timer. A device keeps a primary
// record and a saved one (SaveDrawStats / RestoreDrawStats).

#include <cstdint>

struct GfxDrawStats
{
    int32_t batches = 0;
    int32_t calls = 0;
    int32_t triangles = 0;
    int32_t trianglesSent = 0;
    int32_t vertices = 0;
    int32_t dynamicBatches = 0;
    int32_t dynamicBatchedCalls = 0;
    int32_t dynamicBatchedTriangles = 0;
    int32_t dynamicBatchedVertices = 0;
    int32_t other[8] = {};
    int32_t setPassCalls = 0;
    int32_t other2[2] = {};
    uint64_t dynamicBatchingTicks = 0;
    int32_t last[3] = {};
};
static_assert(sizeof(GfxDrawStats) == 25 * 4 + 4 || sizeof(GfxDrawStats) == 25 * 4, "the draw block is 25 positions");

struct GfxScreenParams
{
    int32_t width = 64;
    int32_t height = 64;
    int32_t frontBytesPerPixel = 4;
    int32_t backBytesPerPixel = 4;
    int32_t depthBytesPerPixel = 4;
    int32_t antiAliasing = 0;
    int64_t screenMemory = 49152;
};

class GfxDeviceStats
{
public:
    virtual ~GfxDeviceStats() = default;
    // Negative byte counts and sample counts keep what is stored.
    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int antiAliasing);
    virtual void Unused() {}

    // Primitive count of a draw of `count` vertices or indices.
    static int32_t PrimitiveCount(int topology, int32_t count);
    // One draw of `ranges` ranges: one batch, a call per range.
    void AddDrawCall(int topology, int32_t count, int32_t vertexCount, int32_t instances = 1);

    void ResetFrame();
    // Copies the per-frame blocks between records.
    void CopyDrawStatsFrom(const GfxDeviceStats& other);

    int32_t renderTargetChanges = 0;
    int32_t vertexBufferUploads = 0;
    int32_t vertexBufferUploadBytes = 0;
    int32_t indexBufferUploads = 0;
    int32_t indexBufferUploadBytes = 0;
    GfxDrawStats draw;
    uint64_t frameCounters[2] = {};
    GfxScreenParams screen;
    int64_t renderTextureBytes = 0;
    int32_t renderTextureGrabs = 0;
    int32_t frameBlock[16] = {};
    double frameStartTime = 0.0;
    float frameTime = 0.0f;
    bool timerRunning = false;
};
