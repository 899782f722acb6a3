#pragma once

// Draws without vertex buffers as command buffers issue them: the vertex
// count (or a compute buffer of arguments) reaches the device only when the
// device can draw it, and each draw is counted in the frame statistics.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

void DrawProcedural(GfxDevice& device, int topology, int vertexCount, int instanceCount);
void DrawProceduralIndirect(GfxDevice& device, int topology, ComputeBufferID buffer, uint32_t argumentOffset);
