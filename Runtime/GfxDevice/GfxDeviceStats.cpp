/*
 * Keeps the figures for a device's screen memory and its per-frame drawing. AddDrawCall adds up
 * draws during a frame, ResetFrame clears the frame's counters, and CopyDrawStatsFrom takes them
 * over from another instance. The screen values stand apart: only SetScreenParams changes them.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                     int depthBytesPerPixel, int antiAliasing)
{
    screen.width = width;
    screen.height = height;
    // A negative argument keeps the stored value, here and in the three tests below.
    if (backBytesPerPixel >= 0)
        screen.backBytesPerPixel = backBytesPerPixel;
    if (frontBytesPerPixel >= 0)
        screen.frontBytesPerPixel = frontBytesPerPixel;
    if (depthBytesPerPixel >= 0)
        screen.depthBytesPerPixel = depthBytesPerPixel;
    if (antiAliasing >= 0)
        screen.antiAliasing = antiAliasing;
    // Back and depth count once per sample, front once. For 100 x 100 with 4 bytes each and 4
    // samples: 10000 * (4 + 4 * 8) = 360000. The int64_t cast comes first so the product is not
    // computed in int.
    const int64_t samples = std::max(screen.antiAliasing, 1);
    screen.screenMemory =
        int64_t(screen.height) * screen.width *
        (screen.frontBytesPerPixel + samples * (screen.backBytesPerPixel + screen.depthBytesPerPixel));
}

int32_t GfxDeviceStats::PrimitiveCount(int topology, int32_t count)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        return count > 2 ? count - 2 : 0;
    case kPrimitiveQuads:
        // A quad counts as two triangles and leftover vertices are dropped: 10 / 4 * 2 = 4.
        return count / 4 * 2;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count > 1 ? count - 1 : 0;
    case kPrimitivePoints:
        return count;
    default:
        return 0;
    }
}

// Lines and points are added to the triangle counters too, as primitives.
void GfxDeviceStats::AddDrawCall(int topology, int32_t count, int32_t vertexCount, int32_t instances)
{
    const int32_t primitives = PrimitiveCount(topology, count) * instances;
    draw.calls++;
    draw.triangles += primitives;
    draw.trianglesSent += primitives;
    draw.vertices += vertexCount * instances;
}

void GfxDeviceStats::ResetFrame()
{
    renderTargetChanges = 0;
    vertexBufferUploads = vertexBufferUploadBytes = indexBufferUploads = indexBufferUploadBytes = 0;
    draw = GfxDrawStats();
    frameCounters[0] = frameCounters[1] = 0;
    std::memset(frameBlock, 0, sizeof(frameBlock));
}

// Leaves this object's screen values as they are.
void GfxDeviceStats::CopyDrawStatsFrom(const GfxDeviceStats& other)
{
    renderTargetChanges = other.renderTargetChanges;
    vertexBufferUploads = other.vertexBufferUploads;
    vertexBufferUploadBytes = other.vertexBufferUploadBytes;
    indexBufferUploads = other.indexBufferUploads;
    indexBufferUploadBytes = other.indexBufferUploadBytes;
    draw = other.draw;
    frameCounters[0] = other.frameCounters[0];
    frameCounters[1] = other.frameCounters[1];
    std::memcpy(frameBlock, other.frameBlock, sizeof(frameBlock));
}
