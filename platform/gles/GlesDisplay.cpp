/*
 * Renders into an offscreen framebuffer on an OpenGL ES context and, on each present, reads the
 * colour back into a CPU-side frame that can also be written as a PNG. A display either owns its
 * context or borrows one, and both ways share CreateFramebuffers. With multisampling, a second
 * single-sample framebuffer receives the resolved colour before the read. The functions at the end
 * manage one process-wide display: size, samples and an optional borrowed context are stored
 * first, and InitMainGlesDisplay uses them when it has to create the display.
 */
#include "platform/gles/GlesDisplay.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <png.h>

#include "platform/gles/EglContext.h"

namespace
{
std::unique_ptr<GlesDisplay> g_Main;
EglContext* g_MainContext = nullptr;
int g_Width = 320, g_Height = 240, g_Samples = 1;

GLuint MakeRenderbuffer(GLenum format, int width, int height, int samples)
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // The multisample call exists only from ES 3 on; CreateFramebuffers forces samples to 1 below
    // that, so ES 2 takes the other branch.
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}
} // namespace

std::unique_ptr<GlesDisplay> GlesDisplay::Create(int api, int width, int height, int samples)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<GlesDisplay> display(new GlesDisplay());
    display->m_Owned = EglContext::Create(api, nullptr);
    if (display->m_Owned == nullptr)
        return nullptr;
    // Set before CreateFramebuffers, which works through m_Context, as does the destructor that
    // cleans up if that call fails.
    display->m_Context = display->m_Owned.get();
    if (!display->CreateFramebuffers(width, height, samples))
        return nullptr;
    return display;
}

std::unique_ptr<GlesDisplay> GlesDisplay::CreateOn(EglContext& context, int width, int height, int samples)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<GlesDisplay> display(new GlesDisplay());
    // The context is borrowed: the caller must keep it alive longer than the display, whose
    // destructor makes it current again.
    display->m_Context = &context;
    if (!display->CreateFramebuffers(width, height, samples))
        return nullptr;
    return display;
}

bool GlesDisplay::CreateFramebuffers(int width, int height, int samples)
{
    if (!m_Context->MakeCurrent())
        return false;
    const int api = m_Context->MajorVersion();
    // Multisampled renderbuffers need ES 3.
    if (api < 3)
        samples = 1;
    m_API = api;
    m_Width = width;
    m_Height = height;
    // Asking for 4 samples gives 4 on ES 3 but 1 on ES 2, and a request of 0 also becomes 1.
    m_Samples = samples > 1 ? samples : 1;
    const GLenum colorFormat = api >= 3 ? GL_RGBA8 : GL_RGBA4;
    m_Color = MakeRenderbuffer(colorFormat, width, height, m_Samples);
    m_Depth = MakeRenderbuffer(GL_DEPTH24_STENCIL8, width, height, m_Samples);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && m_Samples > 1)
    {
        // A multisample resolve needs matching colour formats. This branch runs only on ES 3,
        // where m_Color is GL_RGBA8 too.
        m_ResolveColor = MakeRenderbuffer(GL_RGBA8, width, height, 1);
        glGenFramebuffers(1, &m_ResolveFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_ResolveFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ResolveColor);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Leaves the drawing framebuffer bound, not the resolve one, so rendering can start right
    // after creation.
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    return complete;
}

GlesDisplay::~GlesDisplay()
{
    // The names belong to this context, so it must be current to delete them. An owned context is
    // still alive here, because members are destroyed after this body. Names that are still 0 are
    // ignored by the delete calls.
    if (m_Context != nullptr && m_Context->MakeCurrent())
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLuint framebuffers[2] = {m_Framebuffer, m_ResolveFramebuffer};
        glDeleteFramebuffers(2, framebuffers);
        GLuint renderbuffers[3] = {m_Color, m_Depth, m_ResolveColor};
        glDeleteRenderbuffers(3, renderbuffers);
    }
}

bool GlesDisplay::MakeCurrent()
{
    return m_Context->MakeCurrent();
}

bool GlesDisplay::Present()
{
    if (!MakeCurrent())
        return false;
    // Both bindings are saved and put back after the read, so presenting does not change where the
    // caller draws.
    GLint drawBinding = 0, readBinding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    GLuint source = m_Framebuffer;
    if (m_ResolveFramebuffer != 0)
    {
        // glReadPixels cannot read a multisampled framebuffer, so the samples are first resolved
        // into the single-sample one. Source and destination rectangles must be the same for a
        // resolve.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_ResolveFramebuffer);
        glBlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, m_Width, m_Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = m_ResolveFramebuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    std::vector<uint8_t> rows(size_t(m_Width) * size_t(m_Height) * 4);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // The buffer holds rows with no padding. At width 3 a row is 12 bytes, but a caller's
    // alignment of 8 would make GL step 16 and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding));
    // GL rows run bottom-up; the frame is kept top row first.
    m_Frame.resize(rows.size());
    const size_t stride = size_t(m_Width) * 4;
    // With a height of 240, frame row 0 comes from GL row 239 and frame row 239 from GL row 0.
    for (int y = 0; y < m_Height; ++y)
        std::copy_n(rows.data() + size_t(m_Height - 1 - y) * stride, stride, m_Frame.data() + size_t(y) * stride);
    ++m_PresentCount;
    if (!m_PNGPath.empty())
        WriteRGBA8PNG(m_PNGPath, m_Width, m_Height, m_Frame.data());
    return true;
}

bool WriteRGBA8PNG(const std::string& path, int width, int height, const uint8_t* rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows are tightly packed, so rgba must hold width × height
    // × 4 bytes, top row first.
    return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

void SetMainGlesDisplayConfig(int width, int height, int samples)
{
    // These values are read only when a display is created; one that already exists keeps its size
    // and samples.
    g_Width = width > 0 ? width : 320;
    g_Height = height > 0 ? height : 240;
    g_Samples = samples > 1 ? samples : 1;
}

GlesDisplay* GetMainGlesDisplay()
{
    return g_Main.get();
}

void SetMainGlesDisplayContext(EglContext* context)
{
    // A display on another context is dropped here, while its old context must still be alive to
    // free the GL objects. Passing null also drops a display that owns its context.
    if (g_Main != nullptr && &g_Main->Context() != context)
        g_Main.reset();
    g_MainContext = context;
}

bool InitMainGlesDisplay(int api)
{
    // A different version forces a new display only when no context was supplied; a supplied
    // context decides the version itself and api is ignored.
    if (g_Main != nullptr && g_Main->API() != api && g_MainContext == nullptr)
        g_Main.reset();
    if (g_Main == nullptr)
        g_Main = g_MainContext != nullptr ? GlesDisplay::CreateOn(*g_MainContext, g_Width, g_Height, g_Samples)
                                          : GlesDisplay::Create(api, g_Width, g_Height, g_Samples);
    if (g_Main == nullptr)
        return false;
    // A run can ask for its frames as a PNG file (the last present wins).
    if (const char* path = std::getenv("ZZ_PRESENT_PNG"); path != nullptr && path[0] != '\0')
        g_Main->SetPNGPath(path);
    return g_Main->MakeCurrent();
}

void DestroyMainGlesDisplay()
{
    g_Main.reset();
}
