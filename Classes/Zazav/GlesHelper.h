#pragma once

// The OpenGL ES tail of a display surface: the feature probe, the context
// functions, the buffer builders and releasers, and the resolve, discard and
// present sequence. Every GL call on a surface runs with that surface's
// context current, restored afterwards; framebuffers are bound through the
// engine's device so its binding cache stays right. Main thread only.

#include <memory>

#include "Classes/Zazav/DisplaySurface.h"

class CAEAGLLayer;
class EAGLContext;

// Once graphics are initialised: the three feature flags. Stops (assertion)
// unless the selected API is OpenGL ES 2 or 3.
void InitRenderingGLES();

// Makes `context` current when it differs from the current one and puts the
// previous one back on leaving. A Metal surface (or none) changes nothing.
class ContextScope
{
public:
    explicit ContextScope(const std::shared_ptr<EAGLContext>& context);
    explicit ContextScope(const ZazavDisplaySurfaceBase* surface);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    std::shared_ptr<EAGLContext> m_Previous;
    bool m_Changed = false;
};

void SetCurrentContext(const std::shared_ptr<EAGLContext>& context);
std::shared_ptr<EAGLContext> CurrentContext();
// A context of `context`'s API in its share group; API 0 and no share group
// (none) for a null one.
std::shared_ptr<EAGLContext> CreateSharedContext(const std::shared_ptr<EAGLContext>& context);
// Attaches the layer's drawable as the bound renderbuffer's storage; no
// layer detaches it.
void StorageFromDrawable(const std::shared_ptr<EAGLContext>& context, const std::shared_ptr<CAEAGLLayer>& layer);

// The OpenGL ES 2 extension entry points the surfaces call (Apple's
// multisample storage and resolve, the discard extension), looked up on
// first use; tests may replace them.
struct GLESExtensionEntries
{
    void (*storageMultisampleAPPLE)(unsigned target, int samples, unsigned format, int width, int height) = nullptr;
    void (*resolveMultisampleAPPLE)() = nullptr;
    void (*discardFramebufferEXT)(unsigned target, int count, const unsigned* attachments) = nullptr;
};
GLESExtensionEntries& GetGLESExtensionEntries();

void BuildSystemBuffersGLES(ZazavDisplaySurfaceGLES* surface);
void ReleaseSystemBuffersGLES(ZazavDisplaySurfaceGLES* surface);
void BuildTargetBuffersGLES(ZazavDisplaySurfaceGLES* surface);
void ReleaseTargetBuffersGLES(ZazavDisplaySurfaceGLES* surface);
void BuildDepthBufferGLES(ZazavDisplaySurfaceGLES* surface);
void ReleaseDepthBufferGLES(ZazavDisplaySurfaceGLES* surface);
void WrapEngineBuffersGLES(ZazavDisplaySurfaceGLES* surface);
void ReleaseEngineBuffersGLES(ZazavDisplaySurfaceGLES* surface);

void PreparePresentGLES(ZazavDisplaySurfaceGLES* surface);
void PresentSurfaceGLES(ZazavDisplaySurfaceGLES* surface);
void BeginFrameGLES(ZazavDisplaySurfaceGLES* surface);
void EndFrameGLES(ZazavDisplaySurfaceGLES* surface);
