/*
 * Drives GL for one context: resolves entry points, remembers what is bound and enabled, and skips
 * calls that would change nothing. InitGL needs a current GL context and comes first, since it
 * loads the function table, detects capabilities and builds the translation. ResetState then puts
 * GL and the cached fields into a common state and turns caching on. After that the cache is right
 * only while GL state changes through this class. Deleting an object also clears cached bindings
 * to it, and framebuffer and vertex array handles carry their context because those names are not
 * shared.
 */
#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"
#include "platform/gles/GlesShell.h"

namespace
{
// One pointer for the whole process, set by InitGL or SetCurrentGLWrapper. It has no lock and is
// not per thread.
GLWrapperGLES* g_CurrentWrapper = nullptr;

// The element-array rebind workaround: process-wide, shared by all wrappers.
PFNGLBINDBUFFERPROC g_RealBindBuffer = nullptr;
// The buffer last bound to GL_ARRAY_BUFFER through the hook below, kept so that the hook can bind
// it again.
GLuint g_RememberedArrayBuffer = 0;

// Takes the place of glBindBuffer in the function table. After an element array bind it binds the
// remembered array buffer once more: binding 7 to GL_ARRAY_BUFFER and then 9 to
// GL_ELEMENT_ARRAY_BUFFER ends with a further bind of 7. Other targets pass straight through.
// g_RealBindBuffer must be set before the hook is installed.
void GL_APIENTRY BindBufferRebindingArray(GLenum target, GLuint buffer)
{
    g_RealBindBuffer(target, buffer);
    if (target == GL_ARRAY_BUFFER)
        g_RememberedArrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        g_RealBindBuffer(GL_ARRAY_BUFFER, g_RememberedArrayBuffer);
}

// The decimal cases are the GL error values 0x0500 to 0x0506. The strings are literals, so nobody
// frees them.
const char* GLErrorText(GLenum error)
{
    switch (error)
    {
    case 1280:
        return "GL_INVALID_ENUM: enum argument out of range";
    case 1281:
        return "GL_INVALID_VALUE: Numeric argument out of range";
    case 1282:
        return "GL_INVALID_OPERATION: Operation illegal in current state";
    case 1283:
        return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case 1284:
        return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case 1285:
        return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case 1286:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default:
        return "Unknown error";
    }
}

} // namespace

// Uses the address of the current EAGLContext as the handle. With no context the result is
// kGLNoContext, so callers compare with that and not with null.
GLContextHandle GetCurrentGLContextHandle()
{
    void* current = GetCurrentEAGLContext();
    return current != nullptr ? reinterpret_cast<GLContextHandle>(current) : kGLNoContext;
}

GLWrapperGLES* GetCurrentGLWrapper()
{
    return g_CurrentWrapper;
}

// Changes which wrapper other code finds, not which GL context is current; the caller has to keep
// the two in step.
void SetCurrentGLWrapper(GLWrapperGLES* wrapper)
{
    g_CurrentWrapper = wrapper;
}

// ---------------------------------------------------------------- entry points

GLWrapperGLES::GLWrapperGLES()
    : m_Translation(new GLTranslationGLES()), m_TranslationView(m_Translation), m_Auxiliary(new void*[4]),
      m_AuxiliaryView(m_Auxiliary), ownerThread(std::this_thread::get_id())
{
    m_Auxiliary[0] = this;
    m_Auxiliary[1] = m_Auxiliary[2] = m_Auxiliary[3] = nullptr;
    // Holds engine dimension codes and not GL enums, the same as BindTextureRaw stores later.
    for (uint32_t& target : unitTarget)
        target = kTexDim2D;
}

// Clears the global pointer only if it names this wrapper, so destroying an old wrapper does not
// disturb a newer current one. Only the wrapper's own tables are freed here; no GL object is
// deleted.
GLWrapperGLES::~GLWrapperGLES()
{
    if (g_CurrentWrapper == this)
        g_CurrentWrapper = nullptr;
    delete m_Translation;
    delete[] m_Auxiliary;
}

void* GLWrapperGLES::ResolveEntryPoint(const char* name)
{
    return ResolveGLCoreEntryPoint(name);
}

// Fills the function table from the core names first and then offers suffixed extension names for
// the slots. m_Level must be set and the core pass done before the first extension test, because
// QueryExtension reads the level and calls through gl. The order of the extension lookups counts
// too: the first name that resolves keeps the slot unless replace is set.
void GLWrapperGLES::LoadEntryPoints(int level)
{
    m_Level = level;
// The included list expands this macro once per function, so a slot is named once and gets the
// address for that same name.
#define GLES_FUNC(name, type) gl.name = reinterpret_cast<type>(ResolveEntryPoint(#name));
#include "Runtime/GfxDevice/OpenGLES/GLFunctionList.h"
#undef GLES_FUNC
    // The slots filled only from extensions start empty.
    gl.glFramebufferTexture2DMultisample = nullptr;
    gl.glResolveMultisampleFramebuffer = nullptr;
    gl.glMapBuffer = nullptr;
    gl.glTexPageCommitment = nullptr;
    gl.glBlendBarrier = nullptr;
    // On ES these functions are looked up further down under KHR names. The slots are emptied
    // first because the lookup skips a slot that is already filled.
    if (IsGLESLevel(level))
        gl.glDebugMessageControl = nullptr, gl.glDebugMessageCallback = nullptr, gl.glDebugMessageInsert = nullptr,
        gl.glObjectLabel = nullptr, gl.glGetObjectLabel = nullptr, gl.glPushDebugGroup = nullptr,
        gl.glPopDebugGroup = nullptr;
    gl.glPushGroupMarkerEXT = nullptr;
    gl.glPopGroupMarkerEXT = nullptr;
    gl.glLabelObjectEXT = nullptr;
    gl.glGetObjectLabelEXT = nullptr;

    // Suffixed names: the library exports none; EGL answers any name, so it is
    // asked only for extensions the context lists.
    auto ext = [this](auto& slot, const char* name, const char* extension, bool replace = false)
    {
        // A core function or an earlier extension therefore wins over the later candidates for the
        // same slot.
        if (slot != nullptr && !replace)
            return;
        void* p = ResolveEntryPoint(name);
        // With a null extension the core lookup is the only attempt, which is how the desktop
        // debug functions are requested.
        if (p == nullptr && extension != nullptr && QueryExtension(extension))
            p = ResolveGLExtensionEntryPoint(name);
        if (p != nullptr)
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
    if (QueryExtension("GL_ARB_draw_buffers_blend"))
    {
        ext(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB", "GL_ARB_draw_buffers_blend");
        ext(gl.glBlendEquationi, "glBlendEquationiARB", "GL_ARB_draw_buffers_blend");
        ext(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB", "GL_ARB_draw_buffers_blend");
    }
    // With replace set, the multisampled render-to-texture version takes over from the core
    // function. If it does not resolve, the slot keeps what it had.
    ext(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT",
        "GL_EXT_multisampled_render_to_texture", true);
    ext(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT",
        "GL_EXT_multisampled_render_to_texture");
    // Without replace, this and the vendor versions after it fill the slot only when it is still
    // empty.
    ext(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG",
        "GL_IMG_multisampled_render_to_texture");
    ext(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG",
        "GL_IMG_multisampled_render_to_texture");
    ext(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE",
        "GL_APPLE_framebuffer_multisample");
    ext(gl.glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE", "GL_APPLE_framebuffer_multisample");
    ext(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", "GL_NV_framebuffer_multisample");
    // ES asks for the KHR-suffixed name and requires GL_KHR_debug; desktop asks for the plain name
    // and names no extension.
    const bool es = IsGLESLevel(level);
    const char* khr = es ? "GL_KHR_debug" : nullptr;
    ext(gl.glDebugMessageControl, es ? "glDebugMessageControlKHR" : "glDebugMessageControl", khr);
    ext(gl.glDebugMessageCallback, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback", khr);
    ext(gl.glDebugMessageInsert, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert", khr);
    ext(gl.glObjectLabel, es ? "glObjectLabelKHR" : "glObjectLabel", khr);
    ext(gl.glGetObjectLabel, es ? "glGetObjectLabelKHR" : "glGetObjectLabel", khr);
    ext(gl.glPushDebugGroup, es ? "glPushDebugGroupKHR" : "glPushDebugGroup", khr);
    ext(gl.glPopDebugGroup, es ? "glPopDebugGroupKHR" : "glPopDebugGroup", khr);
    ext(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", "GL_EXT_debug_marker");
    ext(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", "GL_EXT_debug_marker");
    ext(gl.glLabelObjectEXT, "glLabelObjectEXT", "GL_EXT_debug_label");
    ext(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT", "GL_EXT_debug_label");
    ext(gl.glGenQueries, "glGenQueriesEXT", "GL_EXT_disjoint_timer_query");
    ext(gl.glDeleteQueries, "glDeleteQueriesEXT", "GL_EXT_disjoint_timer_query");
    ext(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", "GL_EXT_disjoint_timer_query");
    ext(gl.glBeginQuery, "glBeginQueryEXT", "GL_EXT_disjoint_timer_query");
    ext(gl.glEndQuery, "glEndQueryEXT", "GL_EXT_disjoint_timer_query");
    ext(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", "GL_NV_timer_query");
    // Tests the extension before any lookup, so a suffixed name that the core library could
    // resolve is still ignored when the context does not list the extension.
    auto guarded = [&](const char* extension, auto& slot, const char* name)
    {
        if (QueryExtension(extension))
            ext(slot, name, extension);
    };
    guarded("GL_OES_texture_3D", gl.glTexImage3D, "glTexImage3DOES");
    guarded("GL_OES_texture_3D", gl.glTexSubImage3D, "glTexSubImage3DOES");
    guarded("GL_OES_vertex_array_object", gl.glBindVertexArray, "glBindVertexArrayOES");
    guarded("GL_OES_vertex_array_object", gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
    guarded("GL_OES_vertex_array_object", gl.glGenVertexArrays, "glGenVertexArraysOES");
    if (QueryExtension("GL_EXT_draw_buffers"))
        ext(gl.glDrawBuffers, "glDrawBuffersEXT", "GL_EXT_draw_buffers");
    else
        guarded("GL_NV_draw_buffers", gl.glDrawBuffers, "glDrawBuffersNV");
    guarded("GL_NV_read_buffer", gl.glReadBuffer, "glReadBufferNV");
    guarded("GL_NV_framebuffer_blit", gl.glBlitFramebuffer, "glBlitFramebufferNV");
    // The discard function takes the same target, count and attachment list, so it can be called
    // through the glInvalidateFramebuffer slot.
    guarded("GL_EXT_discard_framebuffer", gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (QueryExtension("GL_EXT_map_buffer_range"))
    {
        ext(gl.glMapBufferRange, "glMapBufferRangeEXT", "GL_EXT_map_buffer_range");
        ext(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range");
        ext(gl.glUnmapBuffer, "glUnmapBufferOES", "GL_OES_mapbuffer");
        ext(gl.glUnmapBuffer, "glUnmapBufferEXT", "GL_EXT_map_buffer_range");
    }
    if (QueryExtension("GL_OES_map_buffer"))
    {
        ext(gl.glMapBuffer, "glMapBufferOES", "GL_OES_map_buffer");
        ext(gl.glUnmapBuffer, "glUnmapBufferOES", "GL_OES_map_buffer");
    }
    guarded("GL_OES_get_program_binary", gl.glGetProgramBinary, "glGetProgramBinaryOES");
    guarded("GL_OES_get_program_binary", gl.glProgramBinary, "glProgramBinaryOES");
    if (QueryExtension("GL_OES_copy_image"))
        ext(gl.glCopyImageSubData, "glCopyImageSubDataOES", "GL_OES_copy_image");
    else
        guarded("GL_EXT_copy_image", gl.glCopyImageSubData, "glCopyImageSubDataEXT");
    if (QueryExtension("GL_OES_tessellation_shader"))
        ext(gl.glPatchParameteri, "glPatchParameteriOES", "GL_OES_tessellation_shader");
    else
        guarded("GL_EXT_tessellation_shader", gl.glPatchParameteri, "glPatchParameteriEXT");
    if (QueryExtension("GL_OES_draw_elements_base_vertex"))
    {
        ext(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES", "GL_OES_draw_elements_base_vertex");
        ext(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES",
            "GL_OES_draw_elements_base_vertex");
    }
    else if (QueryExtension("GL_EXT_draw_elements_base_vertex"))
    {
        ext(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT", "GL_EXT_draw_elements_base_vertex");
        ext(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT",
            "GL_EXT_draw_elements_base_vertex");
    }
    if (QueryExtension("GL_ARB_sparse_texture"))
        ext(gl.glTexPageCommitment, "glTexPageCommitmentARB", "GL_ARB_sparse_texture");
    else
        guarded("GL_EXT_sparse_texture", gl.glTexPageCommitment, "glTexPageCommitmentEXT");
    guarded("GL_EXT_texture_storage", gl.glTexStorage2D, "glTexStorage2DEXT");
    guarded("GL_EXT_texture_storage", gl.glTexStorage3D, "glTexStorage3DEXT");
    if (QueryExtension("GL_KHR_blend_equation_advanced"))
        ext(gl.glBlendBarrier, "glBlendBarrierKHR", "GL_KHR_blend_equation_advanced");
    else
        guarded("GL_NV_blend_equation_advanced", gl.glBlendBarrier, "glBlendBarrierNV");
}

// The order is fixed by what each step reads: capability detection calls through the function
// table, the translation is built from the detected capabilities, and the render texture probe
// runs last, when the table and the bind hook are in place. The context must be current, since its
// handle is taken on the first line.
void GLWrapperGLES::InitGL(int& level)
{
    m_Context = GetCurrentGLContextHandle();
    g_CurrentWrapper = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.openGLLevel = level;
    LoadEntryPoints(level);
    DetectGLESCapabilities(*this, caps, level);
    // LoadEntryPoints stored the level as it was on entry; this keeps m_Level equal to the value
    // the translation table is built from.
    m_Level = level;
    m_Translation->BuildTranslation(GetGLESCaps(), level);
    // The second test keeps the hook from being saved as the real function, which would make it
    // call itself without end.
    if (GetGLESCaps().elementArrayRebindWorkaround && gl.glBindBuffer != &BindBufferRebindingArray)
    {
        g_RealBindBuffer = gl.glBindBuffer;
        gl.glBindBuffer = &BindBufferRebindingArray;
        g_RememberedArrayBuffer = 0;
    }
    ProbeRenderTextureFormats(*this, caps);
}

// ------------------------------------------------ extensions, queries, errors

bool GLWrapperGLES::QueryExtension(const char* name) const
{
    // With this argument all extensions read as absent, for LoadEntryPoints as well as for other
    // callers.
    if (HasCommandLineArgument("no-extensions"))
        return false;
    // Level 1 has one space-separated string to search; other levels list the names one by one
    // through glGetStringi.
    if (m_Level == 1)
    {
        if (gl.glGetString == nullptr)
            return false;
        const char* all = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        if (all == nullptr)
            return false;
        const char* found = std::strstr(all, name);
        if (found == nullptr)
            return false;
        const char after = found[std::strlen(name)];
        // The name must end here, otherwise a request for GL_EXT_texture would be met by
        // GL_EXT_texture_storage.
        return after == '\0' || after == ' ';
    }
    // Without these getters no extension counts as present, instead of a call through a null
    // pointer.
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return false;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (ext != nullptr && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

// Level 1 returns the driver's string as it is. Other levels put a space before each name, so that
// result begins with a space. The no-extensions argument has no effect here.
std::string GLWrapperGLES::GetExtensionString() const
{
    std::string result;
    if (m_Level == 1)
    {
        const char* all = gl.glGetString ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        return all != nullptr ? all : "";
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return result;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* ext = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        result += ' ';
        if (ext != nullptr)
            result += ext;
    }
    return result;
}

const char* GLWrapperGLES::GetDriverString(int which) const
{
    if (gl.glGetString == nullptr)
        return nullptr;
    // The vendor, renderer and version enums follow one another, so which = 0 gives the vendor, 1
    // the renderer and 2 the version. The string belongs to GL and must not be freed.
    return reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR + which));
}

int GLWrapperGLES::GetInteger(uint32_t name) const
{
    // Starts at 0, so a missing entry point or a name that GL rejects reads as 0.
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(name, &value);
    return value;
}

// Mode 0 sends queued commands without waiting and mode 1 waits until GL has finished them; other
// values do nothing.
void GLWrapperGLES::Submit(int mode)
{
    if (mode == 0)
        gl.glFlush();
    else if (mode == 1)
        gl.glFinish();
}

bool GLWrapperGLES::SetContext(GLContextHandle handle)
{
    // Only records the handle that framebuffer and vertex array names are checked against; it does
    // not make the context current. kGLNoContext is refused and the old handle stays.
    if (handle == kGLNoContext)
        return false;
    m_Context = handle;
    return true;
}

void GLWrapperGLES::SetObjectLabel(int kind, uint32_t name, int length, const char* label)
{
    const GLESCapabilities& caps = GetGLESCaps();
    if (!caps.hasDebugLabel)
        return;
    const uint32_t glKind = m_TranslationView->LabelKind(kind);
    // The two functions ask for a null-terminated label in different ways: glObjectLabel by a
    // negative length, glLabelObjectEXT by 0. Callers pass 0 for that, and it becomes -1 for the
    // first.
    if (caps.hasDebugKHR && gl.glObjectLabel != nullptr)
        gl.glObjectLabel(glKind, name, length == 0 ? -1 : length, label);
    else if (gl.glLabelObjectEXT != nullptr)
        gl.glLabelObjectEXT(glKind, name, length, label);
}

void GLWrapperGLES::GetObjectLabel(int kind, uint32_t name, int bufferSize, int* length, char* label)
{
    const GLESCapabilities& caps = GetGLESCaps();
    // Cleared before any early return, so a caller gets length 0 and an empty string even when no
    // GL call is made.
    if (length != nullptr)
        *length = 0;
    if (label != nullptr && bufferSize > 0)
        label[0] = '\0';
    if (!caps.hasDebugLabel)
        return;
    const uint32_t glKind = m_TranslationView->LabelKind(kind);
    if (caps.hasDebugKHR && gl.glGetObjectLabel != nullptr)
        gl.glGetObjectLabel(glKind, name, bufferSize, length, label);
    else if (gl.glGetObjectLabelEXT != nullptr)
        gl.glGetObjectLabelEXT(glKind, name, bufferSize, length, label);
}

void GLWrapperGLES::InsertDebugMessage(const char* text)
{
    if (!GetGLESCaps().hasDebugOutput || gl.glDebugMessageInsert == nullptr)
        return;
    gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, 0,
                            text);
}

// Reads GL errors until none is left and logs each as an assert; several can be waiting at once,
// hence the loop. Returns true when there was none, and also when glGetError is not loaded. As
// reading an error clears it, errors from earlier unrelated calls are reported here too.
bool GLWrapperGLES::CheckGLError(const char* message, const char* file, int line)
{
    if (gl.glGetError == nullptr)
        return true;
    const int kMaxReports = 10;
    int reports = 0;
    bool ok = true;
    for (GLenum error = gl.glGetError(); error != GL_NO_ERROR; error = gl.glGetError())
    {
        ok = false;
        std::string report;
        if (message != nullptr)
        {
            report = message;
            report += ": ";
        }
        report += GLErrorText(error);
        WriteLogMessage(report.c_str(), 0, file, line, kLogModeAssert);
        // The count is tested after logging, so an eleventh error is still written before the loop
        // stops. The limit also ends the loop if glGetError keeps returning errors.
        if (++reports > kMaxReports)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReports);
            break;
        }
    }
    return ok;
}

bool GLWrapperGLES::IsDepthStencilFormat(uint32_t index) const
{
    const uint32_t flags = m_TranslationView->FormatDesc(index).flags;
    // Both bits must be present: an entry with depth alone gives 8 against the mask of 24 and
    // fails.
    return (flags & (kGLFormatDepth | kGLFormatStencil)) == (kGLFormatDepth | kGLFormatStencil);
}

bool GLWrapperGLES::IsFloatFormat(uint32_t index) const
{
    // Either bit is enough here, so 16-bit and 32-bit float formats both count.
    return (m_TranslationView->FormatDesc(index).flags & (kGLFormatHalf | kGLFormatFloat)) != 0;
}

bool GLWrapperGLES::IsIntegerFormat(uint32_t index) const
{
    return (m_TranslationView->FormatDesc(index).flags & kGLFormatInteger) != 0;
}

// -------------------------------------------------------------- state setters

void GLWrapperGLES::UseProgram(uint32_t program, bool isPatch)
{
    // A repeated bind returns before programIsPatch is written, so isPatch has to be the same each
    // time for a given program.
    if (cachingEnabled && m_Program == program)
        return;
    m_Program = program;
    programIsPatch = isPatch ? 1 : 0;
    gl.glUseProgram(program);
}

void GLWrapperGLES::DeleteProgram(uint32_t& name)
{
    if (name == 0 || name == kGLDeletedName)
        return;
    // GL keeps a program that is in use alive after glDeleteProgram, so it is unbound first.
    // Clearing m_Program also stops a later program with the same name from looking already bound.
    if (name == m_Program)
    {
        m_Program = 0;
        programIsPatch = 0;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(name);
    // The marker makes a second call with the same variable return at the top.
    name = kGLDeletedName;
}

// Binds the draw (0) or read (1) framebuffer. The comparison with the cached handle applies even
// while cachingEnabled is off, which is why ResetState overwrites the cached handles before it
// binds. Name 0 matches a cached 0 whatever the context; other names must match together with
// their context.
void GLWrapperGLES::BindFramebuffer(int index, uint32_t name, GLContextHandle context)
{
    FramebufferHandleGLES& cached = framebufferBinding[index];
    if (name == 0 && cached.name == 0)
        return;
    if (cached.name == name && cached.context == context)
        return;
    const uint32_t target = m_TranslationView->FramebufferTarget(index);
    const FramebufferHandleGLES request{name, context};
    // With one combined target a single GL call changes both bindings, so both cached handles
    // follow. Updating just one would leave a stale handle that could suppress a needed bind.
    if (target == GL_FRAMEBUFFER)
        framebufferBinding[0] = framebufferBinding[1] = request;
    else
        cached = request;
    if (name != 0 && context != m_Context)
    {
        // GL names are per context: binding this name here would bind some
        // other object (a sentinel name gets created, not refused).
        if (!m_ReportedForeignBind)
        {
            // Set once per wrapper, so a bind repeated in every frame does not fill the log.
            m_ReportedForeignBind = true;
            WriteLogMessage("GLES: refusing to bind a framebuffer of another context", 0, __FILE__, __LINE__,
                            kLogModeError);
        }
        return;
    }
    gl.glBindFramebuffer(target, name);
}

// Moves bindings that use the handle to the fallback before deleting, so the fallback takes over
// and not whatever GL would choose. The handle ends as kGLDeletedName with kGLNoContext, the pair
// that makes a second call return at once.
void GLWrapperGLES::DeleteFramebuffer(FramebufferHandleGLES& handle, FramebufferHandleGLES fallback)
{
    if (handle.name == 0 || (handle.name == kGLDeletedName && handle.context == kGLNoContext))
        return;
    // Falling back to the framebuffer being deleted would keep it bound, so framebuffer 0 is used
    // instead.
    if (fallback == handle)
        fallback = FramebufferHandleGLES{0, kGLUnknownContext};
    if (framebufferBinding[0] == handle)
        BindFramebuffer(0, fallback);
    // Where both bindings share GL_FRAMEBUFFER, the bind above has already replaced this handle
    // and the test fails.
    if (framebufferBinding[1] == handle)
        BindFramebuffer(1, fallback);
    // A foreign name is not ours to delete here; its context purges it.
    if (handle.context == m_Context)
    {
        GLuint name = handle.name;
        gl.glDeleteFramebuffers(1, &name);
    }
    handle = FramebufferHandleGLES{kGLDeletedName, kGLNoContext};
}

void GLWrapperGLES::Enable(int capability)
{
    // One mask bit per capability index: kGLCapStencilTest is 14 and uses 0x4000. The bit is
    // written even while caching is off, so the mask is right once caching starts.
    const uint32_t bit = 1u << capability;
    if (cachingEnabled && (capabilityMask & bit) != 0)
        return;
    capabilityMask |= bit;
    gl.glEnable(GLTranslationGLES::Capability(capability));
}

void GLWrapperGLES::Disable(int capability)
{
    const uint32_t bit = 1u << capability;
    if (cachingEnabled && (capabilityMask & bit) == 0)
        return;
    capabilityMask &= ~bit;
    gl.glDisable(GLTranslationGLES::Capability(capability));
}

void GLWrapperGLES::SetActiveTextureUnit(uint32_t unit)
{
    if (cachingEnabled && activeTextureUnit == unit)
        return;
    activeTextureUnit = unit;
    gl.glActiveTexture(GL_TEXTURE0 + unit);
}

void GLWrapperGLES::BindTexture(uint32_t name, int dimension)
{
    // activeTextureUnit can hold a value outside the array, such as the marker ResetState puts
    // there, so slot 0 is used then.
    const uint32_t unit = activeTextureUnit < kGLMaxTextureUnits ? activeTextureUnit : 0;
    if (cachingEnabled && unitTexture[unit] == name)
        return;
    BindTextureRaw(name, dimension);
}

// Calls GL without looking at the cache and then records the binding. The dimension is an engine
// code and must be one this context has, since TextureTarget gives kGLNotAvailable for the others.
void GLWrapperGLES::BindTextureRaw(uint32_t name, int dimension)
{
    const uint32_t unit = activeTextureUnit < kGLMaxTextureUnits ? activeTextureUnit : 0;
    gl.glBindTexture(m_TranslationView->TextureTarget(dimension), name);
    unitTexture[unit] = name;
    unitTarget[unit] = uint32_t(dimension);
}

void GLWrapperGLES::BindTextureOnUnit(uint32_t unit, uint32_t name, int dimension)
{
    // The unit becomes active even when the texture is already bound there, so texture calls that
    // follow act on this unit.
    if (!cachingEnabled || activeTextureUnit != unit)
    {
        activeTextureUnit = unit;
        gl.glActiveTexture(GL_TEXTURE0 + unit);
    }
    BindTexture(name, dimension);
}

void GLWrapperGLES::BindSampler(uint32_t unit, uint32_t sampler)
{
    // glBindSampler names the unit itself, so the active texture unit neither matters nor changes.
    // The unit must be a valid index of unitSampler.
    if (cachingEnabled && unitSampler[unit] == sampler)
        return;
    unitSampler[unit] = sampler;
    gl.glBindSampler(unit, sampler);
}

// -------------------------------------------------------------------- buffers

uint32_t GLWrapperGLES::BufferTargetFor(int& targetIndex) const
{
    // Without maliWorkaround, element array and array requests go to GL_COPY_WRITE_BUFFER, or to
    // GL_ARRAY_BUFFER if the context has no buffer copy. An index buffer update then does not
    // change the element array binding of the current vertex array. targetIndex is changed in
    // place, 0 becoming 2 with buffer copy, so that the caller's cache slot belongs to the target
    // really used.
    const GLESCapabilities& caps = GetGLESCaps();
    if (!caps.maliWorkaround && targetIndex <= kGLBufferArray)
        targetIndex = caps.hasBufferCopy ? kGLBufferCopyWrite : kGLBufferArray;
    return m_TranslationView->BufferTarget(targetIndex);
}

// Returns the GL target that was used, which can differ from the one asked for. The buffer call
// that follows must use this return value, or it would act on another buffer.
uint32_t GLWrapperGLES::BindBuffer(uint32_t name, int targetIndex)
{
    const uint32_t target = BufferTargetFor(targetIndex);
    if (cachingEnabled && bufferBinding[targetIndex] == name)
        return target;
    bufferBinding[targetIndex] = name;
    gl.glBindBuffer(target, name);
    return target;
}

// Uses the same redirection as BindBuffer, so the same index clears the same target. It does not
// look at the cache and makes the GL call each time.
void GLWrapperGLES::UnbindBuffer(int targetIndex)
{
    const uint32_t target = BufferTargetFor(targetIndex);
    bufferBinding[targetIndex] = 0;
    gl.glBindBuffer(target, 0);
}

// Does not go through BufferTargetFor, because a draw needs the buffer on the real element array
// target. That binding is part of vertex array state, so the device is told that its vertex input
// has changed.
void GLWrapperGLES::BindElementArrayBuffer(uint32_t name)
{
    if (cachingEnabled && bufferBinding[kGLBufferElementArray] == name)
        return;
    bufferBinding[kGLBufferElementArray] = name;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    MarkDeviceVertexInputDirty(m_DeviceState);
}

namespace
{
// Shared by the four indexed buffer kinds. N comes from the cache array itself, so an index past
// its end is ignored without a GL call.
template <size_t N>
void BindIndexed(GLWrapperGLES& w, uint32_t (&cache)[N], uint32_t target, uint32_t index, uint32_t name, bool caching)
{
    if (index >= N || (caching && cache[index] == name))
        return;
    cache[index] = name;
    w.gl.glBindBufferBase(target, index, name);
}
} // namespace

void GLWrapperGLES::BindUniformBuffer(uint32_t index, uint32_t name)
{
    BindIndexed(*this, uniformBufferBinding, GL_UNIFORM_BUFFER, index, name, cachingEnabled);
}
void GLWrapperGLES::BindTransformFeedbackBuffer(uint32_t index, uint32_t name)
{
    BindIndexed(*this, transformFeedbackBinding, GL_TRANSFORM_FEEDBACK_BUFFER, index, name, cachingEnabled);
}
void GLWrapperGLES::BindStorageBuffer(uint32_t index, uint32_t name)
{
    BindIndexed(*this, storageBufferBinding, GL_SHADER_STORAGE_BUFFER, index, name, cachingEnabled);
}
void GLWrapperGLES::BindAtomicCounterBuffer(uint32_t index, uint32_t name)
{
    BindIndexed(*this, atomicCounterBinding, GL_ATOMIC_COUNTER_BUFFER, index, name, cachingEnabled);
}

// Usage is a GL hint, as BufferUsageHint returns, and not an engine code. A null data pointer
// reserves the size without filling it. The buffer stays bound, and the caller owns the name until
// it goes to DeleteBufferObject.
uint32_t GLWrapperGLES::CreateBuffer(int targetIndex, size_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    const uint32_t target = BindBuffer(name, targetIndex);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    return name;
}

// Unbinds the buffer from the slots tested below before it is deleted. GL may hand out the same
// name again, and a slot that still held it would make a later bind look redundant. Optional
// targets are touched only if the context has them, and name ends as kGLDeletedName so a second
// call does nothing.
void GLWrapperGLES::DeleteBufferObject(uint32_t& name)
{
    if (name == 0 || name == kGLDeletedName)
        return;
    const GLESCapabilities& caps = GetGLESCaps();
    if (bufferBinding[kGLBufferArray] == name)
    {
        bufferBinding[kGLBufferArray] = 0;
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (bufferBinding[kGLBufferElementArray] == name)
    {
        bufferBinding[kGLBufferElementArray] = 0;
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Dropping the index buffer changes vertex input just as binding one does, so the device
        // is told here too.
        MarkDeviceVertexInputDirty(m_DeviceState);
    }
    if (caps.hasBufferCopy)
    {
        if (bufferBinding[kGLBufferCopyRead] == name)
            bufferBinding[kGLBufferCopyRead] = 0, gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        if (bufferBinding[kGLBufferCopyWrite] == name)
            bufferBinding[kGLBufferCopyWrite] = 0, gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    if (caps.hasCompute && bufferBinding[kGLBufferDispatchIndirect] == name)
        bufferBinding[kGLBufferDispatchIndirect] = 0, gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    if (caps.hasIndirectDraw && bufferBinding[kGLBufferDrawIndirect] == name)
        bufferBinding[kGLBufferDrawIndirect] = 0, gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    // The caches differ in length, so the count is taken from the array, which has to come in by
    // reference for sizeof to work. The loop does not stop at the first hit, because one buffer
    // can sit in several slots.
    auto unbindIndexed = [&](auto& cache, uint32_t target)
    {
        for (uint32_t i = 0; i < sizeof(cache) / sizeof(cache[0]); ++i)
            if (cache[i] == name)
                cache[i] = 0, gl.glBindBufferBase(target, i, 0);
    };
    unbindIndexed(uniformBufferBinding, GL_UNIFORM_BUFFER);
    unbindIndexed(transformFeedbackBinding, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(storageBufferBinding, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(atomicCounterBinding, GL_ATOMIC_COUNTER_BUFFER);
    GLuint glName = name;
    gl.glDeleteBuffers(1, &glName);
    name = kGLDeletedName;
}

void GLWrapperGLES::BufferData(uint32_t name, int targetIndex, size_t size, const void* data, uint32_t usage)
{
    // Needs a current wrapper, as the pointer is used without a test. BindBuffer may redirect the
    // index, so the upload goes to the target it returns.
    const uint32_t target = GetCurrentGLWrapper()->BindBuffer(name, targetIndex);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    // UnbindBuffer gets the original index and redirects it the same way, so it clears the target
    // that was just used.
    if (GetGLESCaps().unbindAfterBufferUpdate)
        UnbindBuffer(targetIndex);
}

void GLWrapperGLES::BufferSubData(uint32_t name, int targetIndex, size_t offset, size_t size, const void* data)
{
    const uint32_t target = GetCurrentGLWrapper()->BindBuffer(name, targetIndex);
    // Writes into the existing store and does not resize it, so offset plus size must stay within
    // what BufferData reserved.
    gl.glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    if (GetGLESCaps().unbindAfterBufferUpdate)
        UnbindBuffer(targetIndex);
}

// Returns null when GL cannot map the range. The unbind afterwards does not end the mapping, which
// belongs to the buffer object; UnmapBuffer binds the buffer again to end it.
void* GLWrapperGLES::MapBufferRange(uint32_t name, int targetIndex, size_t offset, size_t length, uint32_t access)
{
    const uint32_t target = GetCurrentGLWrapper()->BindBuffer(name, targetIndex);
    void* p = gl.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length), access);
    if (GetGLESCaps().unbindAfterBufferUpdate)
        UnbindBuffer(targetIndex);
    return p;
}

void GLWrapperGLES::UnmapBuffer(uint32_t name, int targetIndex)
{
    const uint32_t target = GetCurrentGLWrapper()->BindBuffer(name, targetIndex);
    gl.glUnmapBuffer(target);
    if (GetGLESCaps().unbindAfterBufferUpdate)
        UnbindBuffer(targetIndex);
}

// GL counts offset from the start of the mapped range and not of the buffer, and accepts the call
// only for a range mapped with the explicit flush bit.
void GLWrapperGLES::FlushMappedBufferRange(uint32_t name, int targetIndex, size_t offset, size_t length)
{
    const uint32_t target = GetCurrentGLWrapper()->BindBuffer(name, targetIndex);
    gl.glFlushMappedBufferRange(target, GLintptr(offset), GLsizeiptr(length));
    if (GetGLESCaps().unbindAfterBufferUpdate)
        UnbindBuffer(targetIndex);
}

void GLWrapperGLES::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset,
                                      size_t destinationOffset, size_t size)
{
    // The redirection changes indices 0 and 1 only, so kGLBufferCopyWrite really reaches
    // GL_COPY_WRITE_BUFFER. Copying through the two copy targets leaves the vertex bindings alone.
    BindBuffer(destination, kGLBufferCopyWrite);
    if (!cachingEnabled || bufferBinding[kGLBufferCopyRead] != source)
    {
        bufferBinding[kGLBufferCopyRead] = source;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(sourceOffset),
                           GLintptr(destinationOffset), GLsizeiptr(size));
}

// Zeroes whole 4-byte words: a length of 10 clears 8 bytes and one below 4 writes nothing, so
// callers pass a multiple of 4 to clear the full range.
void GLWrapperGLES::ClearBufferRange(uint32_t name, int targetIndex, size_t offset, size_t length)
{
    void* p = MapBufferRange(name, targetIndex, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (p != nullptr && length > 3)
        std::memset(p, 0, length & ~size_t(3));
    UnmapBuffer(name, targetIndex);
}

// ------------------------------------------------------- vertex arrays, misc

VertexArrayHandleGLES GLWrapperGLES::GenVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    // Tagged with the context current at this moment, because vertex arrays are not shared between
    // contexts and the name means nothing in another one.
    return VertexArrayHandleGLES{name, GetCurrentGLContextHandle()};
}

void GLWrapperGLES::BindVertexArray(uint32_t name, GLContextHandle context)
{
    // Name 0 matches whatever the context, while other names must match with theirs: two contexts
    // can use one number for different vertex arrays.
    if (cachingEnabled &&
        ((name == 0 && vertexArray.name == 0) || (name == vertexArray.name && context == vertexArray.context)))
        return;
    vertexArray = VertexArrayHandleGLES{name, context};
    if (name != 0 && context != m_Context)
        return; // another context's name: not ours to bind
    gl.glBindVertexArray(name);
}

bool GLWrapperGLES::IsVertexArray(uint32_t name, GLContextHandle context)
{
    // The same number may exist here as an unrelated vertex array, so a foreign name is answered
    // without asking GL.
    if (name != 0 && context != m_Context)
        return false;
    return gl.glIsVertexArray(name) == GL_TRUE;
}

// Enables attribute a and describes where its data comes from, leaving out steps the cache shows
// as done. Classes 0 and 1 arrive in the shader as floats, 1 with integers normalised, and class 2
// stays integer. An attribute past the limit or a class above 2 returns before anything changes.
void GLWrapperGLES::SetVertexAttribute(uint32_t a, uint32_t buffer, int attributeClass, int components, int type,
                                       uint32_t stride, size_t offset)
{
    if (a >= kGLMaxVertexAttributes || attributeClass > 2)
        return;
    if (!cachingEnabled || (enabledAttributes & (1u << a)) == 0)
    {
        gl.glEnableVertexAttribArray(a);
        enabledAttributes |= 1u << a;
    }
    const uint8_t key =
        uint8_t(GLTranslationGLES::AttributeClassKey(attributeClass) |
                GLTranslationGLES::AttributeComponentsKey(components) | GLTranslationGLES::AttributeTypeKey(type));
    AttributeEntry& e = attributeCache[a];
    if (cachingEnabled && e.offset == offset && e.stride == stride && e.buffer == buffer && e.key == key)
        return;
    e.offset = offset;
    e.stride = stride;
    e.buffer = buffer;
    e.key = key;
    // GL takes the attribute's buffer from GL_ARRAY_BUFFER at the moment of the pointer call, so
    // this bind has to come first. It is done directly because BindBuffer may send this target to
    // GL_COPY_WRITE_BUFFER.
    if (!cachingEnabled || bufferBinding[kGLBufferArray] != buffer)
    {
        bufferBinding[kGLBufferArray] = buffer;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    const uint32_t glType = m_TranslationView->VertexType(type);
    // With a buffer bound, GL reads the pointer argument as a byte offset into it.
    const void* pointer = reinterpret_cast<const void*>(offset);
    if (attributeClass <= 1)
        gl.glVertexAttribPointer(a, components, glType, attributeClass == 1, GLsizei(stride), pointer);
    else
        gl.glVertexAttribIPointer(a, components, glType, GLsizei(stride), pointer);
}

void GLWrapperGLES::DisableVertexAttribute(uint32_t a)
{
    if (a >= kGLMaxVertexAttributes || (cachingEnabled && (enabledAttributes & (1u << a)) == 0))
        return;
    enabledAttributes &= ~(1u << a);
    gl.glDisableVertexAttribArray(a);
}

// Sets how many vertices form one patch, which matters for draws that use GL_PATCHES.
void GLWrapperGLES::SetPatchVertices(uint32_t count)
{
    if (cachingEnabled && patchVertices == count)
        return;
    patchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, GLint(count));
}

void GLWrapperGLES::ApplyStencilState(const GLStencilStateGLES* s, uint32_t reference)
{
    // Compares the address and not the contents, whether caching is on or off. A state edited in
    // place is therefore not sent again, while a new reference value alone is enough to send
    // everything.
    if (s == stencilState && reference == stencilRef)
        return;
    stencilState = s;
    stencilRef = reference;
    // Null forgets the current state and leaves GL as it was, so the next real state is sent in
    // full.
    if (s == nullptr)
        return;
    if (s->desc.enabled)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    gl.glStencilFuncSeparate(GL_FRONT, s->frontFunc, GLint(reference), s->desc.readMask);
    // GL wants stencil fail, depth fail and pass, which is not the field order of the struct.
    // Reference and masks are common to both faces; functions and operations are set for each.
    gl.glStencilOpSeparate(GL_FRONT, s->frontFail, s->frontZFail, s->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, s->backFunc, GLint(reference), s->desc.readMask);
    gl.glStencilOpSeparate(GL_BACK, s->backFail, s->backZFail, s->backPass);
    gl.glStencilMask(s->desc.writeMask);
}

void GLWrapperGLES::SetPolygonWireframe(bool on)
{
    if (!GetGLESCaps().hasPolygonMode || gl.glPolygonMode == nullptr)
        return;
    if (cachingEnabled && wireframe == uint8_t(on))
        return;
    wireframe = on;
    // GL has a separate offset switch for polygons drawn as lines, so it is turned on and off
    // together with line mode.
    if (on)
        Enable(kGLCapPolygonOffsetLine), gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    else
        Disable(kGLCapPolygonOffsetLine), gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GLWrapperGLES::SetCullMode(uint32_t mode)
{
    if (cachingEnabled && cullMode == mode)
        return;
    cullMode = mode;
    // Mode 0 leaves the face selection in GL alone, since it has no effect while culling is off; 1
    // removes front faces and 2 back faces.
    if (mode == 0)
        Disable(kGLCapCullFace);
    else if (mode == 1)
        gl.glCullFace(GL_FRONT), Enable(kGLCapCullFace);
    else if (mode == 2)
        gl.glCullFace(GL_BACK), Enable(kGLCapCullFace);
}

void GLWrapperGLES::SetDrawBuffers(int count, const uint32_t* attachments)
{
    // ES has only the array form, while desktop uses the single call for one buffer. The
    // attachments are GL values, as DrawBuffer returns, and the single call reads entry 0.
    if (count > 1 || IsGLESLevel(m_Level))
        gl.glDrawBuffers(count, attachments);
    else if (gl.glDrawBuffer != nullptr)
        gl.glDrawBuffer(attachments[0]);
}

// ---------------------------------------------------------------------- draws

void GLWrapperGLES::DrawArrays(int topology, uint32_t first, uint32_t count, uint32_t instances)
{
    // A program with tessellation accepts patches alone, so the flag stored by UseProgram
    // overrides the topology. The program must therefore be bound through UseProgram before the
    // draw.
    const uint32_t mode = programIsPatch ? GL_PATCHES : GLTranslationGLES::Topology(topology);
    // Without instancing support the geometry is drawn once, whatever the instance count.
    if (instances > 1 && GetGLESCaps().hasInstancing)
        gl.glDrawArraysInstanced(mode, GLint(first), GLsizei(count), GLsizei(instances));
    else
        gl.glDrawArrays(mode, GLint(first), GLsizei(count));
}

void GLWrapperGLES::DrawElements(int topology, size_t byteOffset, uint32_t count, int baseVertex, uint32_t instances)
{
    const GLESCapabilities& caps = GetGLESCaps();
    const uint32_t mode = programIsPatch ? GL_PATCHES : GLTranslationGLES::Topology(topology);
    // A byte offset into the bound element array buffer. Indices are 16 bits wide, so drawing from
    // index 100 means passing 200.
    const void* offset = reinterpret_cast<const void*>(byteOffset);
    // GL adds the base vertex to each index after reading it, so 16-bit indices can reach vertices
    // beyond 65535. A base of 0 takes the plain calls below, which need no base vertex support.
    if (baseVertex != 0 && caps.hasBaseVertex)
    {
        if (instances >= 2 && caps.hasInstancing)
            gl.glDrawElementsInstancedBaseVertex(mode, GLsizei(count), GL_UNSIGNED_SHORT, offset, GLsizei(instances),
                                                 baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, GLsizei(count), GL_UNSIGNED_SHORT, offset, baseVertex);
        return;
    }
    if (instances < 2 || !caps.hasInstancing)
        gl.glDrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT, offset);
    else
        gl.glDrawElementsInstanced(mode, GLsizei(count), GL_UNSIGNED_SHORT, offset, GLsizei(instances));
}

// Captures vertex outputs into the buffers set with BindTransformFeedbackBuffer, which must be
// bound before. GL accepts points, lines and triangles as the capture mode, that is topology 5, 3
// and 0.
void GLWrapperGLES::DrawTransformFeedback(int topology, uint32_t count)
{
    gl.glBeginTransformFeedback(GLTranslationGLES::Topology(topology));
    DrawArrays(topology, 0, count, 1);
    gl.glEndTransformFeedback();
}

void GLWrapperGLES::DrawArraysIndirect(int topology, uint32_t buffer, size_t byteOffset)
{
    // The draw parameters are read from this buffer at byteOffset, so it has to be on the indirect
    // target when the draw is issued.
    if (!cachingEnabled || bufferBinding[kGLBufferDrawIndirect] != buffer)
        bufferBinding[kGLBufferDrawIndirect] = buffer, gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    gl.glDrawArraysIndirect(GLTranslationGLES::Topology(topology), reinterpret_cast<const void*>(byteOffset));
}

// Uses two buffers: draw parameters come from the indirect buffer and 16-bit indices from the
// element array buffer, which must already be bound.
void GLWrapperGLES::DrawElementsIndirect(int topology, uint32_t buffer, size_t byteOffset)
{
    if (!cachingEnabled || bufferBinding[kGLBufferDrawIndirect] != buffer)
        bufferBinding[kGLBufferDrawIndirect] = buffer, gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    gl.glDrawElementsIndirect(GLTranslationGLES::Topology(topology), GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(byteOffset));
}

void GLWrapperGLES::Dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    // The arguments count work groups; the shader's local size decides how many invocations each
    // group runs.
    gl.glDispatchCompute(x, y, z);
}

void GLWrapperGLES::DispatchIndirect(uint32_t buffer, size_t byteOffset)
{
    // Here GL takes the three group counts from the buffer at byteOffset instead of from
    // arguments.
    if (!cachingEnabled || bufferBinding[kGLBufferDispatchIndirect] != buffer)
        bufferBinding[kGLBufferDispatchIndirect] = buffer, gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    gl.glDispatchComputeIndirect(GLintptr(byteOffset));
}

// Takes GL clear bits and sets clear values just for the buffers they name. glClear obeys the
// write masks, so apart from the colour mask handled for alphaOnly the caller must have depth and
// stencil writes open.
void GLWrapperGLES::ClearBuffers(uint32_t bits, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (bits == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (bits & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (bits & GL_DEPTH_BUFFER_BIT)
    {
        // ES has the float call, while desktop GL traditionally has the double one. The float call
        // is also the way out when glClearDepth is not loaded.
        if (GetGLESCaps().hasClearDepthf || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if (bits & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(bits);
    // Opens all four channels again and does not restore an earlier mask, so code that keeps a
    // narrower colour mask must set it again afterwards.
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// ---------------------------------------------------------------- state reset

void GLWrapperGLES::ResetState(DeviceStateGLES* device, ContextMapGLES* contexts)
{
    const GLESCapabilities& caps = GetGLESCaps();
    m_Context = GetCurrentGLContextHandle();
    ownerThread = std::this_thread::get_id();
    // The cached values may belong to another state of the context. With caching off, the setters
    // used below send their GL calls regardless, and the last statement turns caching on again.
    cachingEnabled = false;
    capabilityMask = 0;
    // A null device keeps the one passed in an earlier call.
    if (device != nullptr)
        m_DeviceState = device;

    for (int cap : {kGLCapDepthTest, kGLCapBlend, kGLCapAlphaToCoverage, kGLCapStencilTest, kGLCapPolygonOffsetFill,
                    kGLCapScissorTest})
        Disable(cap);
    Enable(kGLCapDither);
    if (IsDesktopGLLevel(m_Level) && caps.hasMultisample)
        Enable(kGLCapMultisample);
    if (IsDesktopGLLevel(m_Level))
        Enable(kGLCapSeamlessCube);

    // With depth writes off and a function that passes everything, the depth test enabled next
    // neither rejects nor stores anything until a real depth state is set.
    gl.glDepthMask(GL_FALSE);
    Enable(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(0xFF);
    // Null makes the next ApplyStencilState with a real state go through to GL.
    stencilState = nullptr;
    stencilRef = 0;

    // Culls back faces, with clockwise triangles counted as front by the next call.
    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (caps.hasPolygonMode)
        SetPolygonWireframe(false);

    // Units start with a marker that matches no sampler. Those within both the context's and the
    // array's limit are then really unbound and recorded as 0.
    for (uint32_t& sampler : unitSampler)
        sampler = kGLDeletedName;
    if (caps.hasSamplerObjects)
    {
        const int units = caps.maxTextureUnits < kGLMaxTextureUnits ? caps.maxTextureUnits : kGLMaxTextureUnits;
        for (int unit = 0; unit < units; ++unit)
            unitSampler[unit] = 0, gl.glBindSampler(GLuint(unit), 0);
    }
    // The hook would otherwise bind a buffer remembered from before the reset when the element
    // array target is cleared below.
    if (gl.glBindBuffer == &BindBufferRebindingArray)
        g_RememberedArrayBuffer = 0;

    // The marker matches no buffer name, so the next bind in these slots reaches GL even for name
    // 0. Slots recorded as 0 skip such a bind.
    bufferBinding[kGLBufferDispatchIndirect] = kGLDeletedName;
    bufferBinding[kGLBufferCopyWrite] = kGLDeletedName;
    bufferBinding[kGLBufferElementArray] = kGLDeletedName;
    bufferBinding[kGLBufferArray] = 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (caps.hasIndirectDraw)
        bufferBinding[kGLBufferDrawIndirect] = 0, gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (caps.hasBufferCopy)
    {
        bufferBinding[kGLBufferCopyRead] = 0;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    // GL gets 0 while the cache gets the marker, so the next bind for each index is sent whatever
    // the name. The loop stops at the smaller of the context's limit and the array size.
    if (caps.hasUniformBuffers)
        for (int i = 0; i < caps.maxUniformBufferBindings && i < kGLMaxUniformBufferBindings; ++i)
            uniformBufferBinding[i] = kGLDeletedName, gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), 0);
    // No patch size is sent now; the marker makes the first SetPatchVertices reach GL.
    patchVertices = kGLDeletedName;
    if (caps.hasGPUSkinning)
        for (int i = 0; i < caps.maxTransformFeedbackBuffers && i < kGLMaxTransformFeedbackBindings; ++i)
            transformFeedbackBinding[i] = kGLDeletedName,
            gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(i), 0);
    if (caps.hasCompute)
    {
        for (int i = 0; i < caps.maxStorageBufferBindings && i < kGLMaxStorageBufferBindings; ++i)
            storageBufferBinding[i] = kGLDeletedName, gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(i), 0);
        for (int i = 0; i < caps.maxAtomicCounterBindings && i < kGLMaxAtomicCounterBindings; ++i)
            atomicCounterBinding[i] = kGLDeletedName, gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 0);
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_Program = 0;
    programIsPatch = 0;
    gl.glUseProgram(0);

    activeTextureUnit = kGLDeletedName;
    const int units = caps.maxTextureUnits < kGLMaxTextureUnits ? caps.maxTextureUnits : kGLMaxTextureUnits;
    // Runs downwards so that unit 0 is the one left active.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        unitTexture[unit] = 0;
        BindTextureOnUnit(uint32_t(unit), 0, kTexDim2D);
    }
    // The loop did not run in this case, so the marker is replaced here by a usable unit.
    if (units <= 0)
        activeTextureUnit = 0;

    // ES2 does not know row length as a pixel store parameter and would raise an error.
    if (m_Level != 1)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows follow each other without padding: three GL_RGB pixels of bytes take
    // 9 bytes, where GL's default of 4 would step by 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const FramebufferHandleGLES defaultFramebuffer =
        contexts != nullptr ? contexts->GetDefaultFramebuffer() : FramebufferHandleGLES{0, kGLUnknownContext};
    // BindFramebuffer compares handles even while caching is off, so the old handle is replaced by
    // one that matches nothing; otherwise the bind could be skipped.
    framebufferBinding[0] = FramebufferHandleGLES{kGLDeletedName, kGLNoContext};
    BindFramebuffer(0, defaultFramebuffer);
    framebufferBinding[1] = FramebufferHandleGLES{kGLDeletedName, kGLNoContext};
    BindFramebuffer(1, 0, kGLUnknownContext);

    defaultVertexArray =
        contexts != nullptr ? contexts->GetDefaultVertexArray() : VertexArrayHandleGLES{0, kGLUnknownContext};
    if (caps.hasVertexArrayObjects)
    {
        // The default vertex array is bound before the attributes are disabled, because GL keeps
        // the enabled flags in the bound vertex array.
        vertexArray = VertexArrayHandleGLES{kGLDeletedName, kGLNoContext};
        BindVertexArray(defaultVertexArray.name, defaultVertexArray.context);
    }
    for (int a = 0; a < caps.maxVertexAttributes && a < kGLMaxVertexAttributes; ++a)
        gl.glDisableVertexAttribArray(GLuint(a));
    enabledAttributes = 0;
    for (AttributeEntry& e : attributeCache)
        e = AttributeEntry{};
    // Has to stay last: from here on the setters trust the cached values and drop calls that match
    // them.
    cachingEnabled = true;
}
