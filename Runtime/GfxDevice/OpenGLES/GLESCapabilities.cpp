/*
 * Works out what the current GL context can do and records it in one shared GLESCapabilities and
 * in the engine's GraphicsCaps. DetectGLESCapabilities must run first, with the context current:
 * it settles the feature level, reads limits and extensions, and then withdraws features whose
 * entry points are null. ProbeRenderTextureFormats builds on those results, testing render formats
 * with small framebuffers and filling in the sample-count masks. Feature tests mix the level with
 * extension names, and the force-clamped argument hides the extensions that are looked up through
 * `ext`.
 */
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/VerboseLog.h"
#include "Runtime/Utilities/CommandLine.h"
#include "platform/ios/DeviceInfo.h"

#include <unistd.h>

namespace
{
// GetGLESCaps hands this out by reference, so holders of the reference see the values change when
// detection runs again.
GLESCapabilities g_Caps;

// Null text counts as no match, since a driver string can be null. This is a plain substring test,
// so a word also matches inside a longer name.
bool Contains(const char* text, const char* word)
{
    return text != nullptr && std::strstr(text, word) != nullptr;
}

// Takes a quarter of the physical memory, rounded up to a power of two. With 3072 MB the quarter
// is 768 and the result 1024. If sysconf fails, the system size is 0 and the result is 1, never 0.
int EstimatedGraphicsMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    const int system = pages > 0 && pageSize > 0 ? int((pages / 1024) * pageSize / 1024) : 0;
    int quarter = (system + 3) / 4;
    int power = 1;
    while (power < quarter)
        power <<= 1;
    return power;
}
} // namespace

GLESCapabilities& GetGLESCaps()
{
    return g_Caps;
}

// `level` goes in as the requested level and comes out as the one in force, which may be lower.
// The order inside matters: many later tests use flags set earlier, and the entry point checks
// near the end must come after the extension tests they correct.
void DetectGLESCapabilities(GLWrapperGLES& w, GraphicsCaps& caps, int& level)
{
    GLESCapabilities& c = g_Caps;
    // Starting from a fresh object matters on a second run: some flags below are only ever set to
    // true, and the program type list is appended to.
    c = GLESCapabilities();
    const int requested = level;
    int contextLevel = 1;
    // Level 1 is taken as version 2.0 without asking, because ES 2 has no GL_MAJOR_VERSION query.
    if (requested == 1)
    {
        c.glMajor = 2;
        c.glMinor = 0;
    }
    else
    {
        c.glMajor = w.GetInteger(GL_MAJOR_VERSION);
        c.glMinor = w.GetInteger(GL_MINOR_VERSION);
        // Desktop 3.0 to 3.2 give level 5, 3.3 gives 6, and 4.x gives 7 plus the minor version, so
        // 4.3 is 10. On the ES side, 12 merely means that the context sets no limit below the
        // request.
        if (IsDesktopGLLevel(requested))
            contextLevel = c.glMajor == 4 ? c.glMinor + 7 : c.glMajor == 3 ? (c.glMinor < 3 ? 5 : 6) : 12;
        else
            contextLevel = c.glMajor == 2 ? 1 : (c.glMajor == 3 && c.glMinor == 0) ? 2 : 12;
    }
    // The context can only lower the request: asking for 10 on a desktop 4.1 context gives min(10,
    // 8) = 8.
    const int L = std::min(requested, contextLevel);
    level = L;
    c.level = L;
    caps.gles.deviceLevel = L;
    caps.openGLLevel = L;
    caps.glVersionMajor = c.glMajor;
    caps.glVersionMinor = c.glMinor;

    // Level 1 is the ES 2 class and levels 2 to 4 are the ES 3 class. The feature tests below use
    // these flags together with `in`, whose bounds are both inclusive.
    const bool es = IsGLESLevel(L), es2 = L == 1, es3 = L >= 2 && L <= 4, desktop = IsDesktopGLLevel(L);
    auto in = [&](int lo, int hi) { return L >= lo && L <= hi; };
    caps.graphicsShaderLevel = L == 1 ? 30 : L == 2 ? 40 : (L == 3 || L == 4) ? 50 : in(5, 7) ? 40 : in(8, 9) ? 41 : 50;

    const char* vendor = w.GetDriverString(0);
    const char* renderer = w.GetDriverString(1);
    const char* version = w.GetDriverString(2);
    // Null driver strings become empty ones, because a std::string must not be built from a null
    // pointer.
    caps.vendorName = vendor != nullptr ? vendor : "";
    caps.rendererName = renderer != nullptr ? renderer : "";
    const std::string versionText = version != nullptr ? version : "";
    c.forceClamped = HasCommandLineArgument("force-clamped");
    const bool clamped = c.forceClamped;
    {
        std::istringstream words(versionText);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        caps.driverVersionString = "n/a";
        // For "OpenGL ES 3.0 build7" the third word gives major version 3, as atoi stops at the
        // dot, and the fourth word becomes the driver version. Without a fourth word the driver
        // version stays "n/a".
        if (parts.size() >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
        {
            c.majorVersion = std::atoi(parts[2].c_str());
            if (parts.size() >= 4)
                caps.driverVersionString = parts[3];
        }
        // The stored text is made to start with "OpenGL": "4.1 build7" becomes "OpenGL 4.1
        // build7".
        caps.deviceVersionString = (!parts.empty() && parts[0] == "OpenGL") ? versionText : "OpenGL " + versionText;
        caps.fixedVersionString = caps.deviceVersionString;
    }
    PrintConsole("Renderer: %s\n", caps.rendererName.c_str());
    PrintConsole("Vendor:   %s\n", caps.vendorName.c_str());
    PrintConsole("Version:  %s\n", versionText.c_str());
    PrintConsole("GLES:     %d\n", c.majorVersion);
    const std::string extensions = w.GetExtensionString();
    if (extensions.empty())
        PrintConsole("glGetString(GL_EXTENSIONS) - failure");
    else if (IsVerboseLogging()) // a few hundred names: asked for, not in every run
        PrintLongText(extensions.c_str(), -1);

    // Extension tests: `has` ignores the clamp, `ext` honours it.
    auto has = [&](const char* name) { return w.QueryExtension(name); };
    auto ext = [&](const char* name) { return !clamped && w.QueryExtension(name); };

    c.isPowerVR = Contains(renderer, "PowerVR");
    c.isMali = Contains(renderer, "Mali");
    c.isAdreno = Contains(renderer, "Adreno");
    c.isTegra = Contains(renderer, "Tegra");
    c.isIntel = Contains(renderer, "Intel");
    c.isNVIDIA = Contains(renderer, "NVIDIA");
    c.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    c.isVivante = Contains(vendor, "Vivante");
    // This replaces the result of the string test, so isTileBased and clearOnLoad below come out
    // true whatever the renderer is called.
    c.isPowerVR = true;
    // The low-end list applies to level 1 only. Entries match as substrings, so "Adreno (TM) 2"
    // covers names such as "Adreno (TM) 225".
    if (es2)
        for (const char* name : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
                                 "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
            if (Contains(renderer, name))
            {
                c.isLowEnd = true;
                break;
            }
    c.isAdrenoDerived = c.isAdreno;
    c.isTileBased = c.isPowerVR || c.isMali;
    c.clearOnLoad = c.isTileBased;

    caps.usesOpenGLTextureCoords = true;
    caps.hasClearLimitedToViewport = false;
    caps.videoMemoryMB = float(EstimatedGraphicsMemoryMB());
    caps.graphicsTier = GetDeviceGeneration() > 17 ? 1 : 0;
    c.hasRenderToMipLevels = true;

    // On level 1, multiple render targets need either the WebGL extension or both NV extensions
    // together; one NV extension alone is not enough.
    const bool mrtTest =
        es3 || desktop ||
        (es2 && (has("WEBGL_draw_buffers") || (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments"))));
    const bool msrtt =
        !clamped && (has("GL_EXT_multisampled_render_to_texture") || has("GL_IMG_multisampled_render_to_texture"));
    // The timer query is left off for these GPU families even when the driver lists the extension.
    const bool disjoint = !(c.isNVIDIA || c.isTegra || c.isAdreno || clamped) && has("GL_EXT_disjoint_timer_query");

    c.hasStereo = desktop && w.GetInteger(GL_STEREO) == 1;
    c.hasDebugLabel = has("GL_EXT_debug_label");
    c.hasNVDepthNonLinear = ext("GL_NV_depth_nonlinear");
    c.hasNVCoverageSample = ext("GL_NV_coverage_sample");
    // This is a first answer from level and extensions; it is narrowed further down once the
    // dispatch entry point is checked. The binding limits are read in between, so test hasCompute
    // before relying on them.
    c.hasCompute = in(10, 12) || L == 3 || L == 4 ||
                   (ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") &&
                    ext("GL_ARB_shader_storage_buffer_object"));
    caps.supportsComputeShaders = c.hasCompute;
    // Every context here renders into framebuffer objects; ES 2 lacks float targets.
    caps.imageEffectSupportLevel = (es3 || desktop) ? 2 : 1;
    if (c.hasCompute)
    {
        c.maxStorageBufferBindings = std::min(w.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        c.maxAtomicCounterBindings = std::min(w.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // Random write targets are bound by two limits: with 24 storage bindings and 8 image units
        // the result is 8.
        c.maxRandomWriteTargets = std::min(c.maxStorageBufferBindings, w.GetInteger(GL_MAX_IMAGE_UNITS));
    }
    c.hasIndirectDraw = in(7, 12) || L == 3 || L == 4 || ext("GL_ARB_draw_indirect");
    // DrawBuffersGLES depends on this flag: when it is set, vertex attributes are set up once per
    // call; when not, the base vertex goes into the stream offsets.
    c.hasBaseVertex = desktop || ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex") ||
                      ext("GL_ARB_draw_elements_base_vertex");
    // A capability whose entry points are missing counts as absent.
    if (w.gl.glDrawElementsBaseVertex == nullptr)
        c.hasBaseVertex = false;
    c.copyBufferKind = (desktop || es3 || ext("GL_ARB_copy_buffer")) ? 2 : 1;
    c.hasMultisampledRenderToTexture = msrtt && w.gl.glFramebufferTexture2DMultisample != nullptr;
    // Levels 2 and up have multisampling without an extension test. On level 1 the clamp already
    // made msrtt false, so a clamped context ends up without multisampling.
    if (in(2, 12))
        c.hasMultisample = true;
    else if (es2)
        c.hasMultisample = clamped ? c.hasMultisampledRenderToTexture
                                   : (c.hasMultisampledRenderToTexture || has("GL_ARB_framebuffer_object") ||
                                      has("GL_APPLE_framebuffer_multisample") ||
                                      (has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit")));
    c.maxSamples = 1;
    if (c.hasMultisample || c.hasMultisampledRenderToTexture)
    {
        // With the IMG extension the limit is read through a different query value than
        // GL_MAX_SAMPLES.
        c.maxSamples =
            has("GL_IMG_multisampled_render_to_texture") ? w.GetInteger(0x9135) : w.GetInteger(GL_MAX_SAMPLES);
        // A limit of 0 turns both multisample flags off and puts maxSamples back to 1, so later
        // code can treat it as a count of at least one in this case.
        if (c.maxSamples == 0)
            c.hasMultisample = c.hasMultisampledRenderToTexture = false, c.maxSamples = 1;
    }
    c.hasSRGBDecode = ext("GL_EXT_texture_sRGB_decode");
    // Level 1 needs both sRGB extensions, the one for plain textures and the one for PVRTC.
    c.hasSRGB = desktop || es3 || (ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    caps.supportsSRGB = c.hasSRGB;
    c.hasTextureMaxLevel = es2 ? has("GL_APPLE_texture_max_level") : true;
    c.npotKind = (desktop || es3) ? 2 : (ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    c.supportsImageEffects = c.npotKind > 0;
    // Level 1 with only the EXT extension also needs GL_APPLE_texture_max_level, unless the
    // version string reports a major version above 2. Without the Apple extension, "OpenGL ES 2.0"
    // gives false and "OpenGL ES 3.0" gives true.
    if (in(9, 12) || es3)
        c.hasTextureStorage = true;
    else if (!clamped)
    {
        if (has("GL_ARB_texture_storage"))
            c.hasTextureStorage = true;
        else if (has("GL_EXT_texture_storage"))
            c.hasTextureStorage = !(es2 && !has("GL_APPLE_texture_max_level")) || c.majorVersion > 2;
    }
    c.hasTextureStorageES2 = es2 && c.hasTextureStorage;
    c.hasSparseTextures = ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture");
    // The first match wins, so these Radeon names get 0 even at a level that would otherwise give
    // 2. A clamped level 1 context reaches none of the assignments below and keeps the default.
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        c.swizzleKind = 0;
    else if (L == 2 || L == 3 || L == 4 || in(6, 12))
        c.swizzleKind = 2;
    else if (L == 5)
        c.swizzleKind = 1;
    else if (!clamped)
        c.swizzleKind = (has("GL_ARB_texture_swizzle") || has("GL_EXT_texture_swizzle"))                     ? 2
                        : (has("GL_APPLE_texture_format_BGRA8888") || has("GL_EXT_texture_format_BGRA8888")) ? 1
                        : has("GL_IMG_texture_format_BGRA8888")                                              ? 1
                                                                                                             : 0;
    c.has3DTextures = es2 ? has("GL_OES_texture_3D") : true;
    // Vivante GPUs are denied array textures at every level, which also leaves maxArrayLayers at 1
    // and has3DAndArrays false.
    c.has2DArrayTextures = in(2, 12) && !c.isVivante;
    c.hasCubeArrays = in(7, 12) || ext("GL_ARB_texture_cube_map_array");
    c.hasTextureCopy =
        in(10, 12) || L == 4 || ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image");
    c.copyKindsMask = c.hasTextureCopy ? 31 : 0;
    c.hasHalfLinear = L > 1 || has("GL_OES_texture_half_float_linear") || has("GL_ARB_texture_float");
    c.hasFloatLinear = desktop || has("GL_OES_texture_float_linear") || has("GL_ARB_texture_float");
    c.isDesktopContext = es ? HasCommandLineArgument("force-desktop-glcontext") : true;
    c.hasSamplerObjects = in(6, 12) || es3 || ext("GL_ARB_sampler_objects");
    c.hasInternalFormatQuery = in(10, 12) || ext("GL_ARB_internalformat_query2");
    c.maxTextureUnits = std::min(w.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTexUnits = c.maxTextureUnits;
    c.hasVertexTextures = w.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    c.maxTextureSize = w.GetInteger(GL_MAX_TEXTURE_SIZE);
    c.maxCubeMapSize = w.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit is queried only where array textures exist, since ES 2 does not know this
    // enum and would raise a GL error.
    c.maxArrayLayers = c.has2DArrayTextures ? w.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxTextureSize = c.maxTextureSize;
    caps.maxCubeMapSize = c.maxCubeMapSize;
    caps.maxTextureArraySlices = c.maxArrayLayers;
    if (!clamped && (has("GL_EXT_texture_filter_anisotropic") || has("WEBKIT_EXT_texture_filter_anisotropic")))
        c.maxAnisotropy = w.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    c.hasAnisotropy = c.maxAnisotropy > 1;
    caps.maxAnisoLevel = c.maxAnisotropy;
    if (es)
    {
        // A default framebuffer whose first three values are 5, 6 and 5 selects format code 4 for
        // the back buffer; anything else keeps the default.
        int info[10] = {};
        w.GetDefaultFramebufferInfo(info);
        if (info[0] == 5 && info[1] == 6 && info[2] == 5)
            c.backBufferRenderTextureFormat = 4;
    }
    c.has3DAndArrays = c.has3DTextures && c.has2DArrayTextures;
    // When this is set, hasDepthStencilTextures below is turned off too, even if depth textures
    // and packed depth-stencil are both available.
    c.adrenoDepthCubeWorkaround = es2 && c.isAdreno && !has("GL_OES_depth_texture_cube_map");
    c.hasDepthTextures = L > 1 || has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture") ||
                         has("WEBGL_depth_texture") || has("GL_WEBGL_depth_texture") || has("GL_ARB_depth_texture");
    c.hasPackedDepthStencil = in(2, 12) || has("GL_OES_packed_depth_stencil") || has("GL_EXT_packed_depth_stencil");
    c.hasDepthStencilTextures = c.hasDepthTextures && c.hasPackedDepthStencil && !c.adrenoDepthCubeWorkaround;
    c.hasInvalidate = (in(10, 12) || es3 || ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer")) &&
                      w.gl.glInvalidateFramebuffer != nullptr;
    c.hasBlitFramebuffer =
        desktop || es3 ||
        (es2 && !clamped &&
         ((has("GL_NV_framebuffer_blit") && has("GL_NV_read_buffer")) || has("GL_ARB_framebuffer_blit")));
    c.hasMultisampleResolve = c.hasBlitFramebuffer || has("GL_APPLE_framebuffer_multisample");
    c.hasScaledMultisampleBlit = ext("GL_EXT_framebuffer_multisample_blit_scaled");
    c.desktopES2Workaround = desktop && (!has("GL_ARB_ES2_compatibility") || c.isIntel || c.isAMD);
    c.hasMRT = mrtTest;
    // The clamp keeps the count usable: a driver that reports 0 gives 1, and one that reports 16
    // gives 8.
    c.maxRenderTargets = c.hasMRT ? std::clamp(w.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 1, 8) : 1;
    caps.maxMRTs = c.maxRenderTargets;
    c.has24BitDepth = es2 ? has("GL_OES_depth24") : true;
    c.hasReadFormatQuery = es || ((in(8, 12) || ext("GL_ARB_ES2_compatibility")) && !c.isIntel);
    // ProbeRenderTextureFormats attaches its test texture through this target, so it has to be set
    // before the probe runs.
    c.readBlitFramebufferTarget = (c.hasMultisampleResolve && c.isVivante) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    c.hasES2CompatShaders = (in(8, 12) && es) || ext("GL_ARB_ES2_compatibility");
    c.maxRenderbufferSize = w.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.maxRenderTextureSize = c.maxRenderbufferSize;
    c.hasShadowSamplers = has("GL_EXT_shadow_samplers");
    c.hasBufferMapping = desktop || ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object");
    c.hasBufferRangeMapping = desktop || es3 || ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range");
    c.hasBufferCopy = desktop || es3 || ext("GL_ARB_copy_buffer");
    c.hasHalfVertexAttribs = desktop || es3 || ext("GL_OES_vertex_half_float");
    c.hasES3Compat = desktop && has("GL_ARB_ES3_compatibility");
    c.hasES31Compat = desktop && has("GL_ARB_ES3_1_compatibility");
    if (es2)
    {
        // GL returns zeros for a precision format it does not support, and the variables also stay
        // zero when the entry point is missing. Either way high precision counts as absent.
        GLint range[2] = {}, precision = 0;
        if (w.gl.glGetShaderPrecisionFormat != nullptr)
            w.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        c.hasHighPrecisionFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        c.hasHighPrecisionFragment = true;
    c.hasShaderTextureLOD = es2 ? has("GL_EXT_shader_texture_lod") : true;
    // Types are appended, so the order of these calls is the order of the list: level 4 gets 4, 3,
    // 2 and level 10 gets 6, 7, 8. The count must start at zero, which the reset at the top
    // provides.
    auto addType = [&](int type) { c.acceptedProgramTypes[c.acceptedProgramTypeCount++] = type; };
    if (desktop)
    {
        addType(6);
        if (L >= 8)
            addType(7);
        if (L >= 10)
            addType(8);
    }
    else if (es2)
        addType(5);
    else if (es3)
    {
        addType(4);
        if (L >= 3)
            addType(3);
        if (L == 4)
            addType(2);
    }
    caps.gles.acceptedProgramTypeCount = c.acceptedProgramTypeCount;
    for (int i = 0; i < c.acceptedProgramTypeCount; ++i)
        caps.gles.acceptedProgramTypes[i] = c.acceptedProgramTypes[i];
    // Level 4 keeps certain extension features even under the clamp, while levels 1 to 3 lose
    // them. This concerns geometry and tessellation shaders, advanced blending and the format
    // codes 48 to 59.
    const bool aep = L == 4;
    c.hasGeometryShaders =
        desktop || ((aep || !clamped) &&
                    (has("GL_ARB_geometry_shader4") || has("GL_OES_geometry_shader") || has("GL_EXT_geometry_shader")));
    c.hasTessellation =
        in(7, 12) || ((aep || !clamped) && (has("GL_ARB_tessellation_shader") || has("GL_OES_tessellation_shader") ||
                                            has("GL_EXT_tessellation_shader")));
    // Level 1 has no transform feedback buffers. Where several separate buffers are supported, the
    // driver's limit is capped at 4; the remaining contexts get one.
    if (L == 1)
        c.maxTransformFeedbackBuffers = 0;
    else if (in(7, 12) || (in(2, 6) && ext("GL_ARB_transform_feedback3")))
        c.maxTransformFeedbackBuffers = std::min(w.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS), 4);
    else
        c.maxTransformFeedbackBuffers = 1;
    c.hasGPUSkinning = false;
    // ES 2 states this limit in vectors of four components, so 128 vectors are recorded as 512 to
    // match the unit of the other query.
    c.maxVertexUniformComponents =
        es2 ? w.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : w.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    c.hasUniformBuffers = desktop || es3 || ext("GL_ARB_uniform_buffer_object");
    if (c.hasUniformBuffers)
    {
        c.maxUniformBlockSize = w.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        c.maxUniformBufferBindings = std::min(w.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // Instancing is tied to uniform buffers: a level 1 context with an instancing extension but no
    // uniform buffer extension does not get it. Desktop levels 5 to 7 do not get it either.
    c.hasInstancing = c.hasUniformBuffers && ((desktop && in(8, 12)) || es3 ||
                                              (es2 && (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") ||
                                                       ext("GL_ARB_draw_instanced") || ext("ANGLE_instanced_arrays"))));
    // A driver that reports 16 or more is recorded as 15, so the highest location SetVertexInput
    // can bind is 14.
    c.maxVertexAttributes = w.GetInteger(GL_MAX_VERTEX_ATTRIBS);
    if (c.maxVertexAttributes >= 16)
        c.maxVertexAttributes = 15;
    c.maliWorkaround = c.isMali;
    c.hasIndependentBlend = in(7, 12) || (desktop && has("GL_ARB_draw_buffers_blend"));
    c.hasBlendMinMax = es2 ? has("GL_EXT_blend_minmax") : true;
    c.hasAdvancedBlend =
        (aep || !clamped) && (has("GL_KHR_blend_equation_advanced") || has("GL_NV_blend_equation_advanced"));
    c.hasAdvancedBlendCoherent =
        ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent");
    c.hasDisjointTimerQuery = disjoint;
    // A usable disjoint timer query also counts as a timer query, so this flag alone does not tell
    // which kind is present.
    c.hasTimerQuery = in(6, 12) || ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") || disjoint;
    c.hasProgramBinary = false;

    c.hasRGTextures = desktop || es3 || ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg");
    c.hasHalfTextures = desktop || es3 || ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float");
    c.hasFloatTextures = desktop || es3 || ext("GL_OES_texture_float") || ext("GL_ARB_texture_float");

    // A capability whose entry points are missing counts as absent.
    const GLFunctionsGLES& gl = w.gl;
    c.hasCompute = c.hasCompute && gl.glDispatchCompute != nullptr;
    // Written a second time because hasCompute may just have been withdrawn; the engine's copy
    // would otherwise still announce compute support.
    caps.supportsComputeShaders = c.hasCompute;
    c.hasIndirectDraw = c.hasIndirectDraw && gl.glDrawArraysIndirect != nullptr && gl.glDrawElementsIndirect != nullptr;
    c.hasTextureCopy = c.hasTextureCopy && gl.glCopyImageSubData != nullptr;
    // Recomputed for the same reason: the mask must drop to 0 when the copy entry point is
    // missing.
    c.copyKindsMask = c.hasTextureCopy ? 31 : 0;
    c.hasSamplerObjects = c.hasSamplerObjects && gl.glGenSamplers != nullptr && gl.glBindSampler != nullptr;
    c.hasInstancing = c.hasInstancing && gl.glDrawArraysInstanced != nullptr && gl.glDrawElementsInstanced != nullptr;
    // These copies are made only after the entry point checks, so the engine sees the final
    // values. A flag narrowed below this point would need its copy moved as well.
    caps.hasInstancing = c.hasInstancing;
    caps.hasIndirectDraw = c.hasIndirectDraw;
    caps.hasGPUSkinning = c.hasGPUSkinning;
    c.hasBlitFramebuffer = c.hasBlitFramebuffer && gl.glBlitFramebuffer != nullptr;
    c.hasTessellation = c.hasTessellation && gl.glPatchParameteri != nullptr;
    c.hasSparseTextures = c.hasSparseTextures && gl.glTexPageCommitment != nullptr;
    c.hasDebugLabel = c.hasDebugLabel && gl.glLabelObjectEXT != nullptr && gl.glGetObjectLabelEXT != nullptr;
    c.hasIndependentBlend = c.hasIndependentBlend && gl.glBlendFuncSeparatei != nullptr;
    c.hasTextureStorage = c.hasTextureStorage && gl.glTexStorage2D != nullptr;
    c.hasUniformBuffers = c.hasUniformBuffers && gl.glBindBufferBase != nullptr;
    c.hasBufferCopy = c.hasBufferCopy && gl.glCopyBufferSubData != nullptr;

    c.hasPolygonMode = desktop;
    c.hasTextureLODBias = desktop;
    // Both functions are needed, since a fence that can be created but not waited on or polled is
    // of no use.
    c.hasFenceSync = in(2, 12) && gl.glFenceSync != nullptr && gl.glClientWaitSync != nullptr;
    c.hasProgramPointSize = in(2, 12);
    c.hasVertexArrayObjects = in(3, 12) && gl.glGenVertexArrays != nullptr && gl.glBindVertexArray != nullptr;
    c.hasTextureBaseLevel = L != 1;
    c.hasClearDepthf = es;
    c.hasDrawBufferNone = L >= 2;

    // The table is indexed by texture format code. The codes in this first list are supported on
    // each context without a test.
    bool* t = c.textureFormatSupport;
    for (int code : {1, 3, 4, 13, 21, 7})
        t[code] = true;
    t[8] = desktop;
    t[14] = c.swizzleKind != 0;
    // Code 9 needs the full swizzle kind, 2, while code 14 above accepts any kind but 0.
    t[9] = (desktop || has("GL_EXT_texture_norm16")) && c.swizzleKind == 2;
    const bool s3tc = desktop || ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                      ext("WEBKIT_WEBGL_compressed_texture_s3tc");
    t[10] = t[11] = t[12] = s3tc;
    t[26] = t[27] = desktop || ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc");
    t[24] = t[25] = in(9, 12) || ext("GL_ARB_texture_compression_bptc");
    const bool pvrtc = ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc");
    for (int code = 30; code <= 33; ++code)
        t[code] = pvrtc;
    t[35] = t[36] = ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") ||
                    ext("WEBGL_compressed_texture_atc");
    // AMD GPUs are left out even where the level would include the format.
    const bool etc2 =
        !c.isAMD && (in(10, 12) || es3 || ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3"));
    for (int code = 41; code <= 47; ++code)
        t[code] = etc2;
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough here without an ETC1 extension.
    t[34] = etc2 || ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1");
    const bool astc =
        (aep || !clamped) && (has("GL_KHR_texture_compression_astc_ldr") || has("WEBGL_compressed_texture_astc_ldr"));
    for (int code = 48; code <= 59; ++code)
        t[code] = astc;
    t[17] = c.hasHalfTextures;
    // Codes 15 and 16 need the RG textures as well as half floats, while 17 needs only the latter.
    // Codes 18 to 20 follow the same pattern for full floats.
    t[15] = t[16] = c.hasHalfTextures && c.hasRGTextures;
    t[20] = c.hasFloatTextures;
    t[18] = t[19] = c.hasFloatTextures && c.hasRGTextures;

    // This must stay after the entry point check on hasCompute, or formats would be offered for
    // random writes with no compute support behind them.
    if (c.hasCompute)
    {
        for (int code : {0, 2, 11, 14, 17, 19})
            c.randomWriteFormats[code] = true;
        if (desktop)
            for (int code : {8, 12, 13, 15, 16, 18})
                c.randomWriteFormats[code] = true;
    }
}

// Relies on the level and flags that DetectGLESCapabilities stored in g_Caps, and issues GL calls,
// so the same context must be current. It fills the render format table first, because the sample
// masks at the end are derived from it.
void ProbeRenderTextureFormats(GLWrapperGLES& w, GraphicsCaps& caps)
{
    const GLESCapabilities& c = g_Caps;
    const int L = c.level;
    const bool es2 = L == 1, es3 = L >= 2 && L <= 4, desktop = IsDesktopGLLevel(L);
    const bool clamped = c.forceClamped;
    auto ext = [&](const char* name) { return !clamped && w.QueryExtension(name); };
    const bool floatBuffers = desktop || es3 || ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") ||
                              ext("WEBGL_color_buffer_float");
    const bool halfBuffers = desktop || es3 || ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float");
    const bool packedFloat = desktop || es3 ||
                             (ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                             ext("GL_EXT_packed_float");
    // On level 1 this asks the wrapper directly, so the clamp does not hide the extension.
    const bool rgb10a2 = es2 ? w.QueryExtension("GL_EXT_texture_type_2_10_10_10_REV") : true;
    const bool rg = c.hasRGTextures;

    // Tests a format by use: a 16 by 16 texture is attached to a temporary framebuffer, and the
    // format counts as supported if that framebuffer is complete. Both objects are deleted again,
    // and the earlier framebuffer binding is put back.
    auto probe = [&](int renderTextureFormat)
    {
        const uint32_t index = w.Translation().RenderTextureFormatIndex(renderTextureFormat, false);
        // Both 0 and 0xFFFFFFFF are treated as no usable format, and the probe stops before it has
        // created anything to clean up.
        if (index == 0xFFFFFFFFu || index == 0)
            return false;
        const uint32_t name = w.CreateTexture(kTexDim2D, index, 1, 16, 16, 1);
        const FramebufferHandleGLES previous = w.GetFramebufferBinding(0);
        FramebufferHandleGLES fb = w.GenFramebuffer();
        w.BindFramebuffer(0, fb);
        w.gl.glFramebufferTexture2D(c.readBlitFramebufferTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        const bool complete = w.CheckFramebufferStatus(fb, 0);
        // The earlier framebuffer is bound again before the temporary one is deleted, because
        // deleting a bound framebuffer makes GL fall back to framebuffer 0.
        w.BindFramebuffer(0, previous);
        w.DeleteFramebuffer(fb, previous);
        uint32_t texture = name;
        w.DeleteTextureObject(texture);
        return complete;
    };
    bool* r = caps.renderTextureFormatSupport;
    // The table is indexed by render texture format code. Codes 0, 1, 3, 10 and 16 are decided
    // without a probe.
    r[0] = true;
    r[1] = c.hasDepthTextures;
    r[3] = c.hasShadowSamplers;
    r[4] = probe(4);
    r[5] = probe(5);
    r[6] = probe(6);
    // The extension flags come first in these conditions, so a format without its extensions is
    // rejected before any GL object is created.
    r[11] = floatBuffers && probe(11);
    r[12] = floatBuffers && rg && probe(12);
    r[14] = floatBuffers && rg && probe(14);
    r[2] = halfBuffers && probe(2);
    r[13] = halfBuffers && rg && probe(13);
    r[15] = halfBuffers && rg && probe(15);
    r[8] = rgb10a2 && probe(8);
    r[22] = packedFloat && probe(22);
    r[16] = rg;
    r[10] = false;
    for (int code : {17, 18, 19})
        r[code] = !es2 && probe(code);

    // What render textures may ask for: the sample counts each format takes
    // (a bit per count, 1 always), and whether surfaces resolve themselves.
    caps.hasMultiSample = c.hasMultisample || c.hasMultisampledRenderToTexture;
    caps.hasAutoMultiSampleResolve = c.hasMultisampledRenderToTexture;
    // Builds a mask in which each supported sample count is its own bit. A limit of 4 gives 1 + 2
    // + 4 = 7, a limit of 6 also gives 7, and 8 or more gives 15. Without multisampling or a
    // usable format only bit 1 is set.
    auto sampleMask = [&](uint32_t index)
    {
        uint32_t mask = 1;
        if (!caps.hasMultiSample || index == 0xFFFFFFFFu || index == 0)
            return mask;
        int maxSamples = c.maxSamples;
        // GL lists sample counts in descending order, so asking for a single value yields the
        // largest. A context limit of 8 with a format maximum of 4 gives mask 7. If the query
        // writes nothing, formatMax stays 0 and only the single-sample bit remains.
        if (!es2 && w.gl.glGetInternalformativ != nullptr)
        {
            GLint formatMax = 0;
            w.gl.glGetInternalformativ(GL_RENDERBUFFER, w.Translation().FormatDesc(index).internalFormat, GL_SAMPLES, 1,
                                       &formatMax);
            maxSamples = std::min(maxSamples, int(formatMax));
        }
        for (int n = 2; n <= maxSamples && n <= 8; n *= 2)
            mask |= uint32_t(n);
        return mask;
    };
    for (int format = 0; format < 23; ++format)
    {
        // Codes 1 and 3 depend on depth textures and shadow samplers, so they are not treated as
        // colour formats. They and the unsupported formats get mask 1, a single sample.
        const bool colorFormat = r[format] && format != 1 && format != 3;
        caps.multiSampleMaskLinear[format] =
            colorFormat ? sampleMask(w.Translation().RenderTextureFormatIndex(format, false)) : 1;
        // The sRGB variant translates to its own format index, whose sample limit can differ from
        // the linear one.
        caps.multiSampleMaskSRGB[format] =
            colorFormat ? sampleMask(w.Translation().RenderTextureFormatIndex(format, true)) : 1;
    }
    // Entry 0 is fixed at a single sample; only depth codes 1 and 2 are looked up.
    caps.depthMultiSampleMask[0] = 1;
    for (int depth = 1; depth <= 2; ++depth)
        caps.depthMultiSampleMask[depth] = sampleMask(w.Translation().DepthFormatIndex(depth));
}
