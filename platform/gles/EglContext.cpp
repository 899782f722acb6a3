/*
 * Opens one EGL display for the process and makes OpenGL ES contexts on it that are current
 * without a surface. Create and EglDisplayAvailable reach the display through Display(), which
 * opens it on first use; the other methods read g_Display directly, since a context can exist only
 * after the open succeeded. A per-thread pointer records which context is current, and
 * MakeCurrent, ClearCurrent and the destructor keep it in step with EGL.
 */
#include "platform/gles/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <mutex>

namespace
{
EGLDisplay g_Display = EGL_NO_DISPLAY;
std::once_flag g_DisplayOnce;
thread_local EglContext* t_Current = nullptr;

void OpenDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        eglTerminate(display);
        return;
    }
    // Set only after initialising and binding the API both succeeded, so any earlier return leaves
    // EGL_NO_DISPLAY. The call_once in Display() does not retry, so a failed open lasts for the
    // process.
    g_Display = display;
}

EGLDisplay Display()
{
    std::call_once(g_DisplayOnce, OpenDisplay);
    return g_Display;
}
} // namespace

bool EglDisplayAvailable()
{
    return Display() != EGL_NO_DISPLAY;
}

std::unique_ptr<EglContext> EglContext::Create(int majorVersion, const EglContext* share)
{
    EGLDisplay display = Display();
    if (display == EGL_NO_DISPLAY || (majorVersion != 2 && majorVersion != 3))
        return nullptr;
    const EGLint renderable = majorVersion == 3 ? EGL_OPENGL_ES3_BIT_KHR : EGL_OPENGL_ES2_BIT;
    // The default surface type asks for windows, which surfaceless has none of.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when no config matches, so the count has to be checked as
    // well.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        return nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, majorVersion, EGL_NONE};
    EGLContext shared = share != nullptr ? static_cast<EGLContext>(share->m_Context) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, shared, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return std::unique_ptr<EglContext>(new EglContext(context, majorVersion));
}

EglContext::~EglContext()
{
    // Without this, t_Current would keep pointing at the destroyed object.
    if (t_Current == this)
        ClearCurrent();
    eglDestroyContext(g_Display, static_cast<EGLContext>(m_Context));
}

bool EglContext::MakeCurrent()
{
    // Skipping the EGL call relies on this thread switching contexts only through this class.
    if (t_Current == this)
        return true;
    if (!eglMakeCurrent(g_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_Context)))
        return false;
    t_Current = this;
    return true;
}

void EglContext::ClearCurrent()
{
    if (g_Display != EGL_NO_DISPLAY && t_Current != nullptr)
        eglMakeCurrent(g_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    t_Current = nullptr;
}

EglContext* EglContext::Current()
{
    return t_Current;
}

const char* EglCurrentRenderer()
{
    if (t_Current == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}
