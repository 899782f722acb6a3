#pragma once

// The Metal tail of a display surface: builders and releasers, the
// per-frame drawable, and the present sequence. The drawable changes every
// frame, so the handles over it are re-wrapped at each frame's start.
// Main thread only.

#include <memory>

#include "Classes/Zazav/DisplaySurface.h"

void InitRenderingMetal();
// The device's supportsTextureSampleCount: answer; without it only 1 and 4.
bool SupportsSampleCount(const metal::Device& device, int count);

void BuildSystemBuffersMetal(ZazavDisplaySurfaceMTL* surface);
void ReleaseSystemBuffersMetal(ZazavDisplaySurfaceMTL* surface);
void BuildTargetBuffersMetal(ZazavDisplaySurfaceMTL* surface);
void ReleaseTargetBuffersMetal(ZazavDisplaySurfaceMTL* surface);
void BuildDepthBufferMetal(ZazavDisplaySurfaceMTL* surface);
void ReleaseDepthBufferMetal(ZazavDisplaySurfaceMTL* surface);
void WrapEngineBuffersMetal(ZazavDisplaySurfaceMTL* surface);
void ReleaseEngineBuffersMetal(ZazavDisplaySurfaceMTL* surface);

void BeginFrameMetal(ZazavDisplaySurfaceMTL* surface);
void EndFrameMetal(ZazavDisplaySurfaceMTL* surface);
void PreparePresentMetal(ZazavDisplaySurfaceMTL* surface);
void PresentSurfaceMetal(ZazavDisplaySurfaceMTL* surface);

// The system default Metal device the shell takes when it chooses Metal
// (what GetMetalDevice answers), or none; and the table through which the
// engine's Metal device reaches it, its queue, the displays' frame start and
// end and the present callback.
void* TakeSystemMetalDevice();
void InstallMetalShellHooks();

// The command buffer the frame's drawable is presented on: the engine Metal
// device's current one, else one of the main display's queue made on first
// ask per frame.
metal::Ref<metal::CommandBuffer> MetalCurrentCommandBuffer();
