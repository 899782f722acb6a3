// No EGL display in this build: contexts and displays are never created,
// and the framebuffer calls the shell makes answer "nothing there".
#include <GLES3/gl3.h>

#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "platform/gles/GlesShell.h"

EglContext::~EglContext() = default;
std::unique_ptr<EglContext> EglContext::Create(int, const EglContext*)
{
    return nullptr;
}
bool EglContext::MakeCurrent()
{
    return false;
}
void EglContext::ClearCurrent() {}
EglContext* EglContext::Current()
{
    return nullptr;
}
bool EglDisplayAvailable()
{
    return false;
}
const char* EglCurrentRenderer()
{
    return "";
}

GlesDisplay::~GlesDisplay() = default;
std::unique_ptr<GlesDisplay> GlesDisplay::Create(int, int, int, int)
{
    return nullptr;
}
std::unique_ptr<GlesDisplay> GlesDisplay::CreateOn(EglContext&, int, int, int)
{
    return nullptr;
}
bool GlesDisplay::MakeCurrent()
{
    return false;
}
bool GlesDisplay::Present()
{
    return false;
}
bool GlesDisplay::CreateFramebuffers(int, int, int)
{
    return false;
}
bool WriteRGBA8PNG(const std::string&, int, int, const uint8_t*)
{
    return false;
}
void SetMainGlesDisplayConfig(int, int, int) {}
GlesDisplay* GetMainGlesDisplay()
{
    return nullptr;
}
void SetMainGlesDisplayContext(EglContext*) {}
bool InitMainGlesDisplay(int)
{
    return false;
}
void DestroyMainGlesDisplay() {}

namespace
{
GlesShellHooks g_Hooks;
}
void* GetCurrentEAGLContext()
{
    return nullptr;
}
bool InitMainDisplayRenderingGLES(int api)
{
    return g_Hooks.initRendering != nullptr && g_Hooks.initRendering(api);
}
bool MakeMainContextCurrentGLES()
{
    return g_Hooks.makeCurrent != nullptr && g_Hooks.makeCurrent();
}
void ClearCurrentContextGLES()
{
    if (g_Hooks.clearCurrent != nullptr)
        g_Hooks.clearCurrent();
}
bool QueryDeviceLostGLES(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}
void PresentMainDisplayGLES()
{
    if (g_Hooks.present != nullptr)
        g_Hooks.present();
}
void ReleasePresentResourcesGLES()
{
    if (g_Hooks.releasePresentResources != nullptr)
        g_Hooks.releasePresentResources();
}
void InstallGlesShellHooks(const GlesShellHooks& hooks)
{
    g_Hooks = hooks;
}

// Without a context every query reads zero and every object name is 0.
extern "C"
{
void glBindFramebuffer(GLenum, GLuint) {}
GLenum glCheckFramebufferStatus(GLenum)
{
    return 0;
}
void glDeleteFramebuffers(GLsizei, const GLuint*) {}
void glFramebufferRenderbuffer(GLenum, GLenum, GLenum, GLuint) {}
void glGenFramebuffers(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; names != nullptr && i < n; ++i)
        names[i] = 0;
}
void glGetIntegerv(GLenum, GLint* data)
{
    if (data != nullptr)
        *data = 0;
}
void glGetRenderbufferParameteriv(GLenum, GLenum, GLint* params)
{
    if (params != nullptr)
        *params = 0;
}
void glPixelStorei(GLenum, GLint) {}
void glReadPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) {}
void glRenderbufferStorage(GLenum, GLenum, GLsizei, GLsizei) {}
}
