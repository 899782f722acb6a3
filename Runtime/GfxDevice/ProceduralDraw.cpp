/*
 * Gates draws that read no vertex buffer on the device's capabilities, passes them on and then
 * adds them to the frame's draw statistics. A refused draw logs an error and returns before it
 * reaches either the device or the counters.
 */
#include "Runtime/GfxDevice/ProceduralDraw.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

void DrawProcedural(GfxDevice& device, int topology, int vertexCount, int instanceCount)
{
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        WriteLogMessage("Can't do instanced Graphics.DrawProcedural", 0, "", 0, kLogError);
        return;
    }
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxDrawStats& s = device.GetFrameStats().draw;
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow, and only then
    // narrowed: 6 vertices in 100 instances give 600.
    const int32_t count = int32_t(int64_t(vertexCount) * int64_t(instanceCount));
    s.batches++;
    s.calls++;
    s.triangles += count;
    s.trianglesSent += count;
    s.vertices += count;
}

void DrawProceduralIndirect(GfxDevice& device, int topology, ComputeBufferID buffer, uint32_t argumentOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // An indirect draw needs both capabilities because its instance count comes from the buffer.
    if (!caps.hasInstancing || !caps.hasIndirectDraw)
    {
        WriteLogMessage("Can't do indirect Graphics.DrawProcedural", 0, "", 0, kLogError);
        return;
    }
    if (buffer == 0)
    {
        WriteLogMessage("Graphics.DrawProcedural with invalid buffer", 0, "", 0, kLogError);
        return;
    }
    device.DrawNullGeometryIndirect(topology, buffer, argumentOffset);
    // The real counts live on the GPU; one of each is what is known here.
    GfxDrawStats& s = device.GetFrameStats().draw;
    s.batches++;
    s.calls++;
    s.triangles++;
    s.trianglesSent++;
    s.vertices++;
}
