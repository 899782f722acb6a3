#pragma once

// OpenGL ES contexts without a window: one EGL display on Mesa's surfaceless
// platform for the process, contexts of ES 2 or ES 3 that may share objects,
// made current with no surface (rendering goes into framebuffer objects).
// A context is used on one thread at a time; current-ness is per thread.

#include <memory>

class EglContext
{
public:
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // A context for OpenGL ES `majorVersion` (2 or 3), sharing objects with
    // `share` when given; null when the display or the version is not
    // available.
    static std::unique_ptr<EglContext> Create(int majorVersion, const EglContext* share);

    // Makes this context current on the calling thread; false on failure.
    bool MakeCurrent();
    static void ClearCurrent();
    // This thread's current context as this layer made it, or null.
    static EglContext* Current();

    int MajorVersion() const { return m_Major; }
    // The EGLContext handle, for the OpenGL ES device.
    void* NativeHandle() const { return m_Context; }

private:
    EglContext(void* context, int major) : m_Context(context), m_Major(major) {}
    void* m_Context;
    int m_Major;
};

// Whether the surfaceless display could be opened (opened on first ask).
bool EglDisplayAvailable();
// The renderer string of a current context ("llvmpipe ..." in software).
const char* EglCurrentRenderer();
