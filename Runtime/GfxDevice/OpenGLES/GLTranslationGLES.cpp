/*
 * Turns engine enumeration codes into GL constants and fills the per-context format table.
 * Constant tables in the anonymous namespace serve the static lookups, while BuildTranslation
 * writes the member arrays that depend on level and capabilities, so it has to run before the
 * non-static lookups. A texture format takes two steps: its code maps to a table index, which
 * SRGBTwin may move to the sRGB entry, and the index selects a descriptor. FormatIndexFromGL goes
 * from a GL internal format to an index. The two Convert functions send whole blend and stencil
 * descriptions through the same static lookups.
 */
#include "Runtime/GfxDevice/OpenGLES/GLTranslationGLES.h"

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GLFunctions.h"

namespace
{
// Texture format code to index into formats. Code 4 gives index 3, the GL_RGBA8 entry, and 0 leads
// to the all-zero descriptor. Codes 48 to 53 and 54 to 59 both give 67, 69, 71, 73, 75 and 77, so
// two runs of codes share the ASTC entries. The numbers must agree with the f[] assignments in
// BuildTranslation.
const uint32_t kTextureFormatMap[kGLTextureFormatMapCount] = {
    0,  13, 18, 1,  3,  9,  25, 15, 5,  14, 34, 36, 38, 17, 7,  19, 20, 21, 22, 23, 25,
    0,  0,  24, 42, 43, 40, 41, 0,  0,  45, 49, 47, 51, 55, 53, 54, 0,  0,  0,  0,  63,
    64, 65, 66, 57, 59, 61, 67, 69, 71, 73, 75, 77, 67, 69, 71, 73, 75, 77, 0,  0};

// Render texture format code to format index, on the same numbering as kTextureFormatMap. Code 21
// holds all bits set, which is not an index into formats at all; the zeros are valid indices that
// reach the empty descriptor.
const uint32_t kRenderTextureFormatMap[kGLRenderTextureFormatMapCount] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, 0xFFFFFFFFu, 26};

// Indices 0 and 8 both mean GL_ALWAYS, so a zero-filled stencil description passes the comparison
// instead of failing it.
const uint32_t kCompare[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Index 0 is GL_KEEP, so zero-filled operation fields leave the stencil buffer unchanged.
const uint32_t kStencilOps[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Source and destination factors share this order. Indices 1 and 0 are the GL_ONE and GL_ZERO pair
// that ConvertBlendDesc takes to mean no blending.
const uint32_t kBlendFactors[11] = {GL_ZERO,
                                    GL_ONE,
                                    GL_DST_COLOR,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_ONE_MINUS_SRC_ALPHA};
// Indices 0 to 4 are the basic equations, 5 to 20 have no GL form here, and 21 to 35 are the
// advanced blend equations. ConvertBlendDesc tests for 3, 4 and 21 to 35 by number, so moving an
// entry breaks equationClass.
const uint32_t kBlendEquations[36] = {GL_FUNC_ADD,
                                      GL_FUNC_SUBTRACT,
                                      GL_FUNC_REVERSE_SUBTRACT,
                                      GL_MIN,
                                      GL_MAX,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      kGLNotAvailable,
                                      GL_MULTIPLY_KHR,
                                      GL_SCREEN_KHR,
                                      GL_OVERLAY_KHR,
                                      GL_DARKEN_KHR,
                                      GL_LIGHTEN_KHR,
                                      GL_COLORDODGE_KHR,
                                      GL_COLORBURN_KHR,
                                      GL_HARDLIGHT_KHR,
                                      GL_SOFTLIGHT_KHR,
                                      GL_DIFFERENCE_KHR,
                                      GL_EXCLUSION_KHR,
                                      GL_HSL_HUE_KHR,
                                      GL_HSL_SATURATION_KHR,
                                      GL_HSL_COLOR_KHR,
                                      GL_HSL_LUMINOSITY_KHR};
const uint32_t kShaderStages[6] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                   GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
const char* const kShaderStageNames[6] = {"vertex shader",
                                          "tessellation control shader",
                                          "tessellation evaluation shader",
                                          "geometry evaluation shader",
                                          "fragment evaluation shader",
                                          "compute evaluation shader"};
// Index 2 has no GL primitive, so a caller must not draw with it.
const uint32_t kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kGLNotAvailable, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// From 3 on, the index is the colour attachment number plus 3: index 5 gives GL_COLOR_ATTACHMENT2,
// and 10 is the last at GL_COLOR_ATTACHMENT7.
const uint32_t kDrawBuffers[11] = {GL_NONE,
                                   kGLNotAvailable,
                                   GL_BACK,
                                   GL_COLOR_ATTACHMENT0,
                                   GL_COLOR_ATTACHMENT1,
                                   GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3,
                                   GL_COLOR_ATTACHMENT4,
                                   GL_COLOR_ATTACHMENT5,
                                   GL_COLOR_ATTACHMENT6,
                                   GL_COLOR_ATTACHMENT7};
// Entries stand in the order of GLCapabilityIndex, which also numbers the bits of the wrapper's
// capabilityMask. A capability added in one place needs the same position in the other, or Enable
// and Disable would switch a different GL state from the one they record.
const uint32_t kCapabilities[kGLCapCount] = {GL_BLEND,
                                             GL_CULL_FACE,
                                             GL_DEBUG_OUTPUT,
                                             GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                             GL_DEPTH_TEST,
                                             GL_DITHER,
                                             GL_FRAMEBUFFER_SRGB,
                                             GL_LINE_SMOOTH,
                                             GL_MULTISAMPLE,
                                             GL_POLYGON_OFFSET_FILL,
                                             0x2A02, // GL_POLYGON_OFFSET_LINE
                                             GL_RASTERIZER_DISCARD,
                                             GL_SAMPLE_ALPHA_TO_COVERAGE,
                                             GL_SCISSOR_TEST,
                                             GL_STENCIL_TEST,
                                             GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                             GL_PROGRAM_POINT_SIZE};
// Bit value 16 is left out, so the index is not simply the bit number: 3 gives 8, but 4 gives 32
// and 12 gives 8192.
const uint32_t kBarrierBits[13] = {1, 2, 4, 8, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
// Several codes share a hint, for example 0, 4 and 7 with GL_STATIC_DRAW, so a hint cannot be
// turned back into a usage code.
const uint32_t kUsageHints[11] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY,
                                  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW,
                                  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
// A row gives the sources for red, green, blue and alpha in that order. Rows line up with the
// swizzle numbers of the format table: the alpha-only entry f[13] carries 7, whose row moves
// stored red into alpha and zeroes the rest, and f[1] carries 3, which forces alpha to one.
const uint32_t kSwizzles[9][4] = {{GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
                                  {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
                                  {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
                                  {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};

struct SRGBTwinEntry
{
    uint32_t from, to;
};
// No index stands on both sides, so looking up an index that is already sRGB leaves it as it is.
// Pairs are missing where the format table has no sRGB entry, for example 12 (GL_R8) and 63 to 66
// (EAC).
const SRGBTwinEntry kSRGBTwins[] = {{1, 2},   {3, 4},   {5, 6},   {7, 8},   {9, 10},  {34, 35}, {36, 37}, {38, 39},
                                    {43, 44}, {45, 46}, {47, 48}, {49, 50}, {51, 52}, {55, 56}, {57, 58}, {59, 60},
                                    {61, 62}, {67, 68}, {69, 70}, {71, 72}, {73, 74}, {75, 76}, {77, 78}};
} // namespace

// Searches the pairs and returns the argument itself when none matches: 7 becomes 8, while 8 and
// 12 come back unchanged. The result does not tell the caller whether an sRGB variant exists.
uint32_t GLTranslationGLES::SRGBTwin(uint32_t index)
{
    for (const SRGBTwinEntry& e : kSRGBTwins)
        if (e.from == index)
            return e.to;
    return index;
}

// Applies the map first and the sRGB step second. Code 4 maps to 3 (GL_RGBA8), and with sRGB set
// it moves on to 4. The code must lie in 0 to kGLTextureFormatMapCount - 1.
uint32_t GLTranslationGLES::TextureFormatIndex(int textureFormat, bool sRGB) const
{
    uint32_t index = textureFormatMap[textureFormat];
    return sRGB ? SRGBTwin(index) : index;
}

uint32_t GLTranslationGLES::RenderTextureFormatIndex(int renderTextureFormat, bool sRGB) const
{
    uint32_t index = renderTextureFormatMap[renderTextureFormat];
    // The marker is not a table index. Callers must test for all bits set before they pass the
    // result to FormatDesc, which does not check.
    if (index == 0xFFFFFFFFu)
        return index;
    return sRGB ? SRGBTwin(index) : index;
}

// Fills the member tables from caps and level, so the capabilities must be detected first, as
// InitGL does. Running it again overwrites the tables completely. Entries sit under fixed indices
// that the code maps, the sRGB pairs and FormatIndexFromGL repeat as literal numbers, so an entry
// cannot be moved alone.
void GLTranslationGLES::BuildTranslation(const GLESCapabilities& caps, int level)
{
    // Level 1 is the one treated as ES2. It changes the half-float type, the ETC1 entries, the
    // storage flag of the alpha format and, without texture storage, the choice between sized and
    // unsized formats.
    const bool es2 = level == 1;
    const bool storage = caps.hasTextureStorage;
    // OR-ed into the entries that may use immutable texture storage, and zero where the context
    // lacks it, so code reading the flags needs no second capability test.
    const uint32_t S = storage ? uint32_t(kGLFormatStorage) : 0u;
    // Chooses sized internal formats for the sRGB and BGRA entries, except on ES2 without texture
    // storage. glTexStorage accepts sized formats alone, while glTexImage2D on plain ES2 wants
    // unsized ones.
    const bool R = !es2 || storage;
    // ES2 needs a different half-float type value from GL_HALF_FLOAT. The same choice feeds the
    // 16-bit float formats and vertexTypes[1], so texture and vertex data stay in step.
    const uint32_t H = es2 ? 0x8D61u : GL_HALF_FLOAT;
    // On Vivante the S3TC entries, the sole users of C, lose the storage flag; the other
    // compressed formats keep it through P and E.
    const uint32_t C = caps.isVivante ? kGLFormatCompressed : kGLFormatCompressed | S;
    const uint32_t P = kGLFormatCompressed | S;
    const uint32_t E = kGLFormatCompressed | kGLFormatETC2 | S;
    const bool srgb = caps.hasSRGB;

    // FramebufferTarget and TextureTarget read this one array: 0 and 1 are the draw and read
    // framebuffer, 2 to 6 the texture dimensions. Without separate draw and read targets both
    // slots hold GL_FRAMEBUFFER, and the wrapper's BindFramebuffer relies on that to update both
    // cached bindings together.
    targets[0] = caps.hasMultisampleResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    targets[1] = caps.hasMultisampleResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    targets[2] = GL_TEXTURE_2D;
    targets[3] = caps.has3DTextures ? GL_TEXTURE_3D : kGLNotAvailable;
    targets[4] = GL_TEXTURE_CUBE_MAP;
    targets[5] = caps.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGLNotAvailable;
    targets[6] = caps.hasCubeArrays ? GL_TEXTURE_CUBE_MAP_ARRAY : kGLNotAvailable;

    for (int i = 0; i < kGLTextureFormatMapCount; ++i)
        textureFormatMap[i] = kTextureFormatMap[i];
    for (int i = 0; i < kGLRenderTextureFormatMapCount; ++i)
        renderTextureFormatMap[i] = kRenderTextureFormatMap[i];
    // Depth code 0 leads to the empty descriptor, 1 to the depth-only entry and 2 to the
    // depth-stencil entry.
    depthFormatMap[0] = 0;
    depthFormatMap[1] = 30;
    depthFormatMap[2] = 31;

    FormatDescGLES* f = formats;
    f[0] = {0, 0, 0, 0, 0, 0};
    const uint32_t srgb8 = R ? GL_SRGB8 : GL_SRGB_EXT;
    // Unsized sRGB uploads on ES2 need the same value as format and internal format, so
    // GL_SRGB_EXT appears in both. With sized formats the client format stays GL_RGB.
    const uint32_t srgb8Format = (!R && srgb) ? GL_SRGB_EXT : GL_RGB;
    const uint32_t srgba8 = R ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
    const uint32_t srgba8Format = (!R && srgb) ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    uint32_t bgraInternal, bgraFormat;
    if (caps.swizzleKind == 1)
    {
        // Desktop GL stores GL_RGBA8 and lets the client format reorder the bytes. ES wants a BGRA
        // internal format, with one value for texture storage and another without it.
        bgraInternal = IsDesktopGLLevel(level) ? GL_RGBA8 : (storage ? 0x93A1u : GL_BGRA_EXT);
        bgraFormat = GL_BGRA_EXT;
    }
    else
    {
        // The bytes go up as if they were RGBA. Swizzle row 6 of entry 7, which exchanges red and
        // blue, describes the order they are really in.
        bgraInternal = R ? GL_RGBA8 : GL_RGBA;
        bgraFormat = GL_RGBA;
    }
    const uint32_t UB = GL_UNSIGNED_BYTE;
    // Fields are internal format, client format, client type, flags, swizzle row and block size.
    // Entries 1 and 5 show why the swizzle is separate: both upload as GL_RGB8 and differ in row 3
    // against row 5, which exchanges red and blue.
    f[1] = {GL_RGB8, GL_RGB, UB, S, 3, 3};
    f[2] = {srgb8, srgb8Format, UB, S, 3, 3};
    f[3] = {GL_RGBA8, GL_RGBA, UB, S, 4, 4};
    f[4] = {srgba8, srgba8Format, UB, S, 4, 4};
    f[5] = {GL_RGB8, GL_RGB, UB, S, 5, 3};
    f[6] = {srgb8, srgb8Format, UB, S, 5, 3};
    f[7] = {bgraInternal, bgraFormat, UB, S, 6, 4};
    f[8] = {srgba8, bgraFormat, UB, S, 6, 4};
    f[9] = {GL_RGBA8, GL_RGBA, UB, S, 8, 4};
    f[10] = {srgba8, GL_RGBA, UB, S, 8, 4};
    f[11] = {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4};
    f[12] = {GL_R8, GL_RED, UB, S, 1, 1};
    const bool alphaAsRed = caps.swizzleKind == 2;
    // When swizzleKind is 2, alpha-only data is kept in the red channel of GL_R8 and swizzle row 7
    // brings it back to alpha. Otherwise GL_ALPHA serves as internal and client format.
    f[13] = {uint32_t(alphaAsRed ? GL_R8 : GL_ALPHA),
             uint32_t(alphaAsRed ? GL_RED : GL_ALPHA),
             UB,
             (!es2 && storage && caps.swizzleKind != 0) ? kGLFormatStorage : 0u,
             7,
             1};
    f[14] = {0x822A /* GL_R16 */, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2};
    f[15] = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2};
    f[16] = {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2};
    f[17] = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2};
    f[18] = {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2};
    f[19] = {GL_R16F, GL_RED, H, S | kGLFormatHalf, 1, 2};
    f[20] = {GL_RG16F, GL_RG, H, S | kGLFormatHalf, 2, 4};
    f[21] = {GL_RGBA16F, GL_RGBA, H, S | kGLFormatHalf, 4, 8};
    f[22] = {GL_R32F, GL_RED, GL_FLOAT, S | kGLFormatFloat, 1, 4};
    f[23] = {GL_RG32F, GL_RG, GL_FLOAT, S | kGLFormatFloat, 2, 8};
    f[24] = {GL_RGB32F, GL_RGB, GL_FLOAT, S | kGLFormatFloat, 3, 12};
    f[25] = {GL_RGBA32F, GL_RGBA, GL_FLOAT, S | kGLFormatFloat, 4, 16};
    // Carries neither the half nor the float flag, so IsFloatFormat answers false for this packed
    // format.
    f[26] = {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4};
    // GL accepts the _INTEGER client formats alone for integer textures; GL_RED with GL_R32I is an
    // error.
    f[27] = {GL_R32I, GL_RED_INTEGER, GL_INT, S | kGLFormatInteger, 1, 4};
    f[28] = {GL_RG32I, GL_RG_INTEGER, GL_INT, S | kGLFormatInteger, 2, 8};
    f[29] = {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | kGLFormatInteger, 4, 16};
    const uint32_t depth16 = caps.hasNVDepthNonLinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    f[30] = {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth, 4, 2};
    // Goes from packed depth-stencil to 24-bit depth and last to the 16-bit format of entry 30.
    // All three carry both the depth and the stencil flag, so IsDepthStencilFormat is true for
    // index 31 whichever one was picked.
    if (caps.hasPackedDepthStencil)
        f[31] = {
            GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, S | kGLFormatDepth | kGLFormatStencil, 4, 3};
    else if (caps.has24BitDepth)
        f[31] = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, UB, S | kGLFormatDepth | kGLFormatStencil, 4, 3};
    else
        f[31] = {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kGLFormatDepth | kGLFormatStencil, 4, 3};
    f[32] = {GL_STENCIL_INDEX8, 0, 0, S | kGLFormatStencil, 4, 1};
    f[33] = {GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0};
    // Client format and type are 0 because compressed uploads do not describe single pixels. The
    // last number of the S3TC entries is the size of a 4x4 block in bytes: 8 for DXT1, 16 for DXT3
    // and DXT5.
    f[34] = {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, C, 3, 8};
    // Without sRGB support the sRGB entry repeats the linear format, so SRGBTwin can still hand
    // out index 35 and the texture loads, but its values are then sampled without sRGB decoding.
    f[35] = {uint32_t(srgb ? GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0, C, 3, 8};
    f[36] = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, C, 4, 16};
    f[37] = {
        uint32_t(srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 0, 0, C, 4, 16};
    f[38] = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, C, 4, 16};
    f[39] = {
        uint32_t(srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), 0, 0, C, 4, 16};
    f[40] = {GL_COMPRESSED_RED_RGTC1_EXT, 0, 0, P, 1, 8};
    f[41] = {GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 0, 0, P, 2, 16};
    f[42] = {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 0, 0, P, 3, 16};
    f[43] = {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 0, 0, P, 4, 16};
    f[44] = {
        uint32_t(srgb ? GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT : GL_COMPRESSED_RGBA_BPTC_UNORM_EXT), 0, 0, P, 4, 16};
    f[45] = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, P, 3, 32};
    f[46] = {uint32_t(srgb ? GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG), 0, 0, P, 3, 32};
    f[47] = {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, P, 3, 32};
    f[48] = {uint32_t(srgb ? GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG), 0, 0, P, 3, 32};
    f[49] = {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, P, 4, 32};
    f[50] = {uint32_t(srgb ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG),
             0,
             0,
             P,
             4,
             32};
    f[51] = {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, P, 4, 32};
    f[52] = {uint32_t(srgb ? GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG),
             0,
             0,
             P,
             4,
             32};
    f[53] = {0x8C92 /* GL_ATC_RGB_AMD */, 0, 0, P, 3, 8};
    f[54] = {0x87EE /* GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD */, 0, 0, P, 4, 16};
    // ETC1 blocks are 8 bytes; texture copies compare block sizes.
    f[55] = {uint32_t(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2), 0, 0, E, 3, 8};
    // ETC1 has no sRGB form, so on ES2 entries 55 and 56 are the same format. On other levels the
    // ETC2 formats take over, which can decode ETC1 data.
    f[56] = {uint32_t(es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_SRGB8_ETC2), 0, 0, E, 3, 8};
    f[57] = {GL_COMPRESSED_RGB8_ETC2, 0, 0, E, 3, 8};
    f[58] = {GL_COMPRESSED_SRGB8_ETC2, 0, 0, E, 3, 8};
    f[59] = {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8};
    f[60] = {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E, 4, 8};
    f[61] = {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E, 4, 16};
    f[62] = {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E, 4, 16};
    f[63] = {GL_COMPRESSED_R11_EAC, 0, 0, E, 1, 8};
    f[64] = {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E, 1, 8};
    f[65] = {GL_COMPRESSED_RG11_EAC, 0, 0, E, 2, 16};
    f[66] = {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E, 2, 16};
    const uint32_t astc[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
    for (int i = 0; i < 6; ++i)
    {
        // Linear and sRGB ASTC values lie 0x20 apart: i = 0 writes 0x93B0 to f[67] and 0x93D0 to
        // f[68], and i = 5 fills f[77] and f[78], the last slot of the table.
        f[67 + 2 * i] = {astc[i], 0, 0, P, 4, 16};
        f[68 + 2 * i] = {astc[i] + 0x20, 0, 0, P, 4, 16};
    }

    // Indexed by the vertex type code that AttributeTypeKey also takes, so a new type needs an
    // entry in both.
    vertexTypes[0] = GL_FLOAT;
    vertexTypes[1] = H;
    vertexTypes[2] = GL_UNSIGNED_BYTE;
    vertexTypes[3] = GL_BYTE;
    vertexTypes[4] = GL_UNSIGNED_INT;

    // In the order of GLBufferTargetIndex. Targets the context lacks are not replaced by
    // kGLNotAvailable here, so the caller has to check the capability itself.
    const uint32_t bufferTargetValues[10] = {
        GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
        GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,    GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < 10; ++i)
        bufferTargets[i] = bufferTargetValues[i];

    // The KHR and EXT label functions take different values for the first five kinds. The choice
    // has to agree with the entry point that SetObjectLabel and GetObjectLabel pick, which also
    // goes by hasDebugKHR.
    const bool khr = caps.hasDebugKHR;
    labelKinds[0] = khr ? 0x82E0u : 0x9151u;
    labelKinds[1] = khr ? 0x82E1u : 0x8B48u;
    labelKinds[2] = khr ? 0x82E2u : 0x8B40u;
    labelKinds[3] = khr ? 0x8074u : 0x9154u;
    labelKinds[4] = khr ? 0x82E3u : 0x9153u;
    labelKinds[5] = GL_TRANSFORM_FEEDBACK;
    labelKinds[6] = GL_SAMPLER;
    labelKinds[7] = GL_TEXTURE;
    labelKinds[8] = GL_RENDERBUFFER;
    labelKinds[9] = GL_FRAMEBUFFER;
}

uint32_t GLTranslationGLES::CompareFunction(int i)
{
    return kCompare[i];
}
uint32_t GLTranslationGLES::StencilOperation(int i)
{
    return kStencilOps[i];
}
uint32_t GLTranslationGLES::BlendFactor(int i)
{
    return kBlendFactors[i];
}
// Gives kGLNotAvailable for 5 to 20. Being static, it returns the advanced equations from 21 on
// whether or not the context supports them.
uint32_t GLTranslationGLES::BlendEquation(int i)
{
    return kBlendEquations[i];
}
uint32_t GLTranslationGLES::ShaderStage(int i)
{
    return kShaderStages[i];
}
// Reverse of ShaderStage. A value that is none of the six stages gives kGLNotAvailable, so the
// result must be tested before it is used as an index.
uint32_t GLTranslationGLES::ShaderStageIndex(uint32_t glStage)
{
    for (int i = 0; i < 6; ++i)
        if (kShaderStages[i] == glStage)
            return uint32_t(i);
    return kGLNotAvailable;
}
const char* GLTranslationGLES::ShaderStageName(int i)
{
    return kShaderStageNames[i];
}
uint32_t GLTranslationGLES::Topology(int i)
{
    return kTopologies[i];
}
uint32_t GLTranslationGLES::DrawBuffer(int i)
{
    return kDrawBuffers[i];
}
// Filter 2 blends between mip levels, so without mipmaps it has no GL counterpart and gives
// kGLNotAvailable. With mipmaps, 0 and 1 still read a single level: filter 1 becomes
// GL_LINEAR_MIPMAP_NEAREST.
uint32_t GLTranslationGLES::MinFilter(int filter, bool hasMipMaps)
{
    static const uint32_t noMips[3] = {GL_NEAREST, GL_LINEAR, kGLNotAvailable};
    static const uint32_t mips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    return hasMipMaps ? mips[filter] : noMips[filter];
}
uint32_t GLTranslationGLES::MagFilter(int filter)
{
    // Magnification does not use mip levels, so filter 2 comes out as GL_LINEAR, the same as 1.
    static const uint32_t mag[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    return mag[filter];
}
uint32_t GLTranslationGLES::WrapMode(int wrap)
{
    return wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}
uint32_t GLTranslationGLES::BlitMask(int i)
{
    // Index 3 joins colour and depth and leaves stencil out.
    static const uint32_t masks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    return masks[i];
}
uint32_t GLTranslationGLES::Capability(int i)
{
    return kCapabilities[i];
}
// The three attribute key functions fill separate bits of one byte: class in bits 0 and 1,
// components in 2 and 3, type in 4 to 6. Class 1 with 4 components of type 2 gives 1 + 12 + 48 =
// 61. SetVertexAttribute compares that byte to notice a changed layout.
uint32_t GLTranslationGLES::AttributeClassKey(int c)
{
    return uint32_t(c);
}
// n must be 1 to 4, giving 0 to 12. With 5 the result would be 16 and run into the type bits.
uint32_t GLTranslationGLES::AttributeComponentsKey(int n)
{
    return uint32_t(n - 1) * 4;
}
uint32_t GLTranslationGLES::AttributeTypeKey(int t)
{
    // The key is compared for equality alone, so the values have to be distinct but need not rise
    // with the type code.
    static const uint32_t keys[5] = {0, 16, 48, 32, 64};
    return keys[t];
}
uint32_t GLTranslationGLES::BarrierBits(int i)
{
    return kBarrierBits[i];
}
uint32_t GLTranslationGLES::SRGBDecode(int i)
{
    return i == 0 ? 0x8A49u : 0x8A4Au;
}
// Points at four values in a constant table, so the caller neither frees nor changes them.
const uint32_t* GLTranslationGLES::Swizzle(int i)
{
    return kSwizzles[i];
}
uint32_t GLTranslationGLES::BufferUsageHint(int usage)
{
    // Range checked, unlike the table lookups above: a negative code or one above 10 falls back to
    // GL_DYNAMIC_DRAW.
    return usage >= 0 && usage <= 10 ? kUsageHints[usage] : GL_DYNAMIC_DRAW;
}

// Finds a table index for a GL internal format, but not as an exact inverse. Entries can share an
// internal format, so GL_RGB8 comes back as 1 and not as 5, and a value without its own case gives
// 3, the GL_RGBA8 entry. The answer is the same on every context, even where BuildTranslation
// chose another internal format for that index.
uint32_t GLTranslationGLES::FormatIndexFromGL(uint32_t f)
{
    switch (f)
    {
    case 0x8051:
        return 1;
    case 0x8C41:
        return 2;
    case 0x8C42:
    case 0x8C43:
        return 4;
    case 0x8052:
    case 0x8053:
    case 0x8054:
    case 0x8055:
    case 0x8058:
        return 3;
    case 0x8056:
        return 17;
    case 0x8057:
        return 16;
    case 0x8059:
        return 11;
    case 0x803C:
    case GL_ALPHA:
        return 13;
    case 0x803E:
        return 14;
    case 0x8D62:
        return 15;
    case 0x822A:
    case 0x822D:
        return 19;
    case 0x822B:
    case 0x822C:
        return 3;
    case 0x822E:
        return 22;
    case 0x822F:
        return 20;
    case 0x8230:
        return 23;
    case 0x881A:
        return 21;
    case 0x8814:
        return 25;
    case 0x8815:
        return 24;
    case 0x8C3A:
        return 26;
    // Plain and nonlinear 16-bit depth share index 30, whose internal format is whichever of the
    // two BuildTranslation picked.
    case 0x81A5:
    case 0x8E2C:
        return 30;
    case 0x81A6:
    case 0x88F0:
        return 31;
    case 0x83F0:
        return 34;
    case 0x83F2:
        return 36;
    case 0x83F3:
        return 38;
    case 0x8C4C:
        return 35;
    case 0x8C4E:
        return 37;
    case 0x8C4F:
        return 39;
    case 0x8DBB:
        return 40;
    case 0x8DBD:
        return 41;
    case 0x8E8F:
        return 42;
    case 0x8E8C:
        return 43;
    case 0x8E8D:
        return 44;
    case 0x8C01:
        return 45;
    case 0x8A54:
        return 46;
    case 0x8C00:
        return 47;
    case 0x8A55:
        return 48;
    case 0x8C03:
        return 49;
    case 0x8A56:
        return 50;
    case 0x8C02:
        return 51;
    case 0x8A57:
        return 52;
    case 0x8C92:
        return 53;
    case 0x87EE:
        return 54;
    case 0x8D64:
        return 55;
    case 0x9274:
        return 57;
    case 0x9276:
        return 59;
    case 0x9278:
        return 61;
    case 0x9270:
        return 63;
    case 0x9271:
        return 64;
    case 0x9272:
        return 65;
    case 0x9273:
        return 66;
    case 0x93A1:
        return 7;
    case 0x93B0:
        return 67;
    case 0x93B2:
        return 69;
    case 0x93B4:
        return 71;
    case 0x93B7:
        return 73;
    case 0x93BB:
        return 75;
    case 0x93BD:
        return 77;
    case 0x93D0:
        return 68;
    case 0x93D2:
        return 70;
    case 0x93D4:
        return 72;
    case 0x93D7:
        return 74;
    case 0x93DB:
        return 76;
    case 0x93DD:
        return 78;
    default:
        return 3;
    }
}

// Blending counts as on when flag bit 0 is set or a target differs from factors 1, 0, 1, 0 and
// equation 0, that is GL_ONE, GL_ZERO and GL_FUNC_ADD. All eight targets are tested, so unused
// ones must hold these values too: a zero-filled target has srcColor 0, which is GL_ZERO, and
// turns blending on.
void ConvertBlendDesc(const GLBlendDesc& desc, GLBlendStateGLES& out)
{
    out.desc = desc;
    bool enabled = (desc.flags & 1) != 0;
    for (int i = 0; i < 8; ++i)
    {
        const GLBlendTargetDesc& t = desc.targets[i];
        GLBlendStateGLES::Target& o = out.targets[i];
        // The GL values fit in 16 bits, but kGLNotAvailable does not: an equation from 5 to 20 is
        // stored as 0xBEEF, so comparing the stored field with kGLNotAvailable would not match.
        o.srcColor = uint16_t(GLTranslationGLES::BlendFactor(t.srcColor));
        o.dstColor = uint16_t(GLTranslationGLES::BlendFactor(t.dstColor));
        o.srcAlpha = uint16_t(GLTranslationGLES::BlendFactor(t.srcAlpha));
        o.dstAlpha = uint16_t(GLTranslationGLES::BlendFactor(t.dstAlpha));
        o.colorOp = uint16_t(GLTranslationGLES::BlendEquation(t.colorOp));
        o.alphaOp = uint16_t(GLTranslationGLES::BlendEquation(t.alphaOp));
        auto minMax = [](int op) { return op == 3 || op == 4; };
        auto advanced = [](int op) { return op >= 21 && op <= 35; };
        // Bit 0 marks GL_MIN or GL_MAX and bit 1 an advanced equation, in either the colour or the
        // alpha slot. Colour op 3 with alpha op 21 gives 3, and plain addition gives 0.
        o.equationClass = uint16_t((minMax(t.colorOp) || minMax(t.alphaOp) ? 1 : 0) |
                                   (advanced(t.colorOp) || advanced(t.alphaOp) ? 2 : 0));
        if (t.srcColor != 1 || t.dstColor != 0 || t.srcAlpha != 1 || t.dstAlpha != 0 || t.colorOp != 0 ||
            t.alphaOp != 0)
            enabled = true;
    }
    out.blendEnabled = enabled ? 1 : 0;
}

// Translates functions and operations only. The enabled flag and the read and write masks stay in
// the copied desc, where ApplyStencilState reads them.
void ConvertStencilDesc(const GLStencilDesc& d, GLStencilStateGLES& out)
{
    out.desc = d;
    out.frontFunc = uint16_t(GLTranslationGLES::CompareFunction(d.frontFunc));
    out.frontPass = uint16_t(GLTranslationGLES::StencilOperation(d.frontPass));
    out.frontFail = uint16_t(GLTranslationGLES::StencilOperation(d.frontFail));
    out.frontZFail = uint16_t(GLTranslationGLES::StencilOperation(d.frontZFail));
    out.backFunc = uint16_t(GLTranslationGLES::CompareFunction(d.backFunc));
    out.backPass = uint16_t(GLTranslationGLES::StencilOperation(d.backPass));
    out.backFail = uint16_t(GLTranslationGLES::StencilOperation(d.backFail));
    out.backZFail = uint16_t(GLTranslationGLES::StencilOperation(d.backZFail));
}
