// Textures, samplers, renderbuffers, shaders and framebuffer objects of the
// wrapper. Every operation that binds a texture puts the active unit's
// previous texture back before it returns.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Counts the levels from edge down to 1, halving with round-down: 16 gives 5 (16, 8, 4, 2, 1) and
// 5 gives 3 (5, 2, 1). An edge of 1 or less gives 1.
int FullMipCount(int edge)
{
    int count = 1;
    while (edge > 1)
        edge >>= 1, ++count;
    return count;
}

// Reads the active unit's texture from the shadow copy and binds it again on destruction, so early
// returns restore it too. Construct it before the method's own BindTexture, or it saves the wrong
// texture. It doesn't restore the active unit, so code in its scope must not switch units.
struct SavedTexture
{
    GLWrapperGLES& w;
    uint32_t name;
    int dimension;
    explicit SavedTexture(GLWrapperGLES& wrapper)
        : w(wrapper), name(wrapper.GetUnitTexture(wrapper.GetActiveTextureUnit() % kGLMaxTextureUnits)),
          dimension(wrapper.GetUnitTarget(wrapper.GetActiveTextureUnit() % kGLMaxTextureUnits))
    {
    }
    ~SavedTexture() { w.BindTexture(name, dimension); }
};
} // namespace

// ------------------------------------------------------------------- textures

int GLWrapperGLES::ClampedMipCount(uint32_t format, uint32_t formatFlags, int dimension, int mipCount)
{
    if (mipCount < 2)
        return mipCount < 1 ? 1 : mipCount;
    int edge = 1;
    if (format == 45 || format == 46 || format == 49 || format == 50)
        edge = 16;
    else if (format == 47 || format == 48 || format == 51 || format == 52)
        edge = dimension == kTexDim2D ? 8 : 16;
    else if (format > 52 && (formatFlags & kGLFormatETC2) != 0)
        edge = 4;
    // Drops the levels smaller than edge, taking the request as a full chain down to 1. For edge
    // 4, t is 3, so 9 levels (256 down to 1) become 7, the last one 4 texels wide. For edge 16, t
    // is 5 and 9 levels become 5. A chain shorter than t is cut to one level.
    const int t = FullMipCount(edge);
    return mipCount < t ? 1 : mipCount - t + 1;
}

uint32_t GLWrapperGLES::CreateTexture(int dimension, uint32_t format, int mipCount, int width, int height, int depth)
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    AllocateTextureStorage(name, dimension, format, mipCount, width, height, depth);
    return name;
}

int GLWrapperGLES::AllocateTextureStorage(uint32_t name, int dimension, uint32_t format, int mipCount, int width,
                                          int height, int depth)
{
    const GLESCapabilities& caps = GetGLESCaps();
    const uint32_t target = m_TranslationView->TextureTarget(dimension);
    const FormatDescGLES& desc = m_TranslationView->FormatDesc(format);
    const int clamped = ClampedMipCount(format, desc.flags, dimension, mipCount);
    SavedTexture saved(*this);
    BindTexture(name, dimension);
    if (caps.hasTextureStorage)
    {
        // GL rejects a second glTexStorage call on immutable storage, so a texture that already
        // has it keeps its storage and parameters.
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable)
            return clamped;
    }
    // GL's default minification filter needs mip levels; without this a single-level texture would
    // be incomplete and sample as black.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (m_Level != 1)
        gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // The last usable level is one less than the count, so 7 levels give 6. GL then treats the
    // texture as complete without the dropped small levels.
    if (caps.hasTextureMaxLevel)
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, clamped - 1);

    const bool layered = dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    if ((desc.flags & kGLFormatStorage) != 0)
    {
        // With a maximum level set, the storage can hold the requested levels while sampling stops
        // at the clamped one. Without it nothing would hide the tail, so only the clamped count is
        // allocated: a request of 9 clamped to 7 allocates 9 in the first case and 7 in the
        // second.
        const int levels = caps.hasTextureMaxLevel ? mipCount : clamped;
        if (layered)
            gl.glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
        else
            gl.glTexStorage2D(target, levels, desc.internalFormat, width, height);
    }
    else if ((desc.flags & kGLFormatCompressed) != 0)
    {
        if (dimension == kTexDim2D)
            gl.glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
        else if (dimension == kTexDimCube)
            for (int face = 0; face < 6; ++face)
                gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width, height,
                                          0, 0, nullptr);
        else if (gl.glCompressedTexImage3D != nullptr)
            gl.glCompressedTexImage3D(target, 0, desc.internalFormat, width, height, depth, 0, 0, nullptr);
    }
    else
    {
        // Level 1 follows the ES 2.0 rule that the internal format must equal the base format.
        const uint32_t internal = m_Level == 1 ? desc.format : desc.internalFormat;
        if (dimension == kTexDim2D)
            gl.glTexImage2D(target, 0, GLint(internal), width, height, 0, desc.format, desc.type, nullptr);
        else if (dimension == kTexDimCube)
            for (int face = 0; face < 6; ++face)
                gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(internal), width, height, 0,
                                desc.format, desc.type, nullptr);
        else
            gl.glTexImage3D(target, 0, GLint(internal), width, height, depth, 0, desc.format, desc.type, nullptr);
    }
    // The uncompressed branch has specified level 0 alone; generating mip maps gives the lower
    // levels their images. The test uses the requested count, not the clamped one.
    if (mipCount >= 2)
        gl.glGenerateMipmap(target);
    return clamped;
}

// Expects the texture to be bound on the active unit already. The size check comes before the
// first change, so a false result leaves the texture as it was.
bool GLWrapperGLES::AllocateSparseStorage(int dimension, uint32_t format, int mipCount, int width, int height,
                                          int* tileWidth, int* tileHeight, int* sparseLevels)
{
    const uint32_t target = m_TranslationView->TextureTarget(dimension);
    const FormatDescGLES& desc = m_TranslationView->FormatDesc(format);
    GLint tw = 0, th = 0;
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &tw);
    gl.glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &th);
    *tileWidth = tw;
    *tileHeight = th;
    // A tile of 0 is handled first because the modulo would divide by zero; -1 accepts every size.
    // Otherwise the size must be a whole number of tiles: with tile 128, 256 passes, while 300
    // leaves 44 and fails.
    auto fits = [](int size, int tile)
    {
        if (tile == 0)
            return size == 0;
        if (tile == -1)
            return true;
        return size % tile == 0;
    };
    if (!fits(width, tw) || !fits(height, th))
    {
        char message[256];
        // clang-format off
        std::snprintf(message, sizeof(message), "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size %ix%i", tw, th, width, height);
        // clang-format on
        WriteLogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // The sparse flag must be set before glTexStorage2D, since GL refuses to change it once the
    // storage is immutable.
    gl.glTexParameteri(target, GL_TEXTURE_SPARSE_ARB, 1);
    gl.glTexStorage2D(target, mipCount, desc.internalFormat, width, height);
    GLint levels = 0;
    gl.glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_ARB, &levels);
    *sparseLevels = levels;
    // Levels from the reported count upward form the mip tail, which GL commits as one unit, so
    // committing its first level makes the whole tail resident. With a width of 1024 and 3 sparse
    // levels, level 3 is committed at a width of 128.
    if (levels < mipCount && gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(target, levels, 0, 0, 0, std::max(width >> levels, 1), std::max(height >> levels, 1), 1,
                               GL_TRUE);
    return true;
}

// Acts on the bound texture. With commit true the region gets memory, with false it is released;
// GL wants the offsets aligned to the tile size AllocateSparseStorage reported.
void GLWrapperGLES::CommitTexturePages(int dimension, int level, int x, int y, int z, int width, int height, int depth,
                                       bool commit)
{
    if (gl.glTexPageCommitment != nullptr)
        gl.glTexPageCommitment(m_TranslationView->TextureTarget(dimension), level, x, y, z, width, height, depth,
                               commit);
}

// Deleting a bound texture makes GL revert the binding to 0, while the shadow copy would go on
// naming it. If GL then reused the number, a bind of the new texture could be dropped as
// redundant, so the name is first unbound from each unit that records it.
void GLWrapperGLES::DeleteTextureObject(uint32_t& name)
{
    if (name == 0 || name == kGLDeletedName)
        return;
    const uint32_t previous = activeTextureUnit;
    const int units = std::min(GetGLESCaps().maxTextureUnits, int(kGLMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
        if (unitTexture[unit] == name)
            BindTextureOnUnit(uint32_t(unit), 0, int(unitTarget[unit]));
    // Unbinding may have switched units. With caching on, the call is needed only if the unit
    // moved; with caching off it is made regardless.
    if (previous < kGLMaxTextureUnits && (!cachingEnabled || activeTextureUnit != previous))
    {
        activeTextureUnit = previous;
        gl.glActiveTexture(GL_TEXTURE0 + previous);
    }
    GLuint glName = name;
    gl.glDeleteTextures(1, &glName);
    name = kGLDeletedName;
}

// Changes whatever texture is bound for the dimension, so the caller binds first. Parameters the
// driver lacks are skipped, because setting an unknown one raises a GL error.
void GLWrapperGLES::SetTextureSamplerState(int dimension, int filter, int wrap, int anisotropy, bool hasMipMaps,
                                           int shadowMode, float mipBias, int srgbDecode)
{
    const GLESCapabilities& caps = GetGLESCaps();
    const uint32_t target = m_TranslationView->TextureTarget(dimension);
    const GLint wrapMode = GLint(GLTranslationGLES::WrapMode(wrap));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(GLTranslationGLES::MagFilter(filter)));
    uint32_t minFilter = GLTranslationGLES::MinFilter(filter, hasMipMaps);
    if (minFilter == kGLNotAvailable)
        minFilter = GL_LINEAR; // trilinear without mip maps
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    // 0 or less leaves the current value. The request is capped at the driver's limit, so 16 on a
    // driver that offers 8 sets 8.
    if (anisotropy > 0 && caps.hasAnisotropy)
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::min(anisotropy, caps.maxAnisotropy)));
    if (caps.hasTextureLODBias)
        gl.glTexParameterf(target, GL_TEXTURE_LOD_BIAS, mipBias);
    if (caps.hasShadowSamplers)
    {
        // Mode 0 turns on depth comparison, where a sample passes if the reference is less than or
        // equal to the stored depth; mode 1 turns it off. Other values leave the setting alone.
        if (shadowMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (shadowMode == 1)
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (caps.hasSRGBDecode)
        gl.glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, GLint(GLTranslationGLES::SRGBDecode(srgbDecode)));
}

void GLWrapperGLES::SetTextureSwizzle(int dimension, int swizzle)
{
    const uint32_t target = m_TranslationView->TextureTarget(dimension);
    // Four entries in the order R, G, B, A; each names the source channel or constant the shader
    // sees in that output channel.
    const uint32_t* s = GLTranslationGLES::Swizzle(swizzle);
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GLint(s[0]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GLint(s[1]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GLint(s[2]));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GLint(s[3]));
}

// Uploads a whole level. faceOrLayer picks the target for cube maps and the z offset for arrays,
// and is ignored for other dimensions. imageSize is used only for compressed formats, as GL works
// out the size of the others.
void GLWrapperGLES::UploadTextureImage(uint32_t name, int dimension, int faceOrLayer, uint32_t format, int level,
                                       int width, int height, int depth, size_t imageSize, const void* data)
{
    const FormatDescGLES& desc = m_TranslationView->FormatDesc(format);
    const uint32_t target = dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrLayer
                                                     : m_TranslationView->TextureTarget(dimension);
    const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
    const bool array = dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    SavedTexture saved(*this);
    BindTexture(name, dimension);
    const GLsizei size = GLsizei(imageSize);
    // Immutable storage can't be respecified, so this branch uses sub-image calls alone;
    // glTexImage and its compressed form would raise a GL error.
    if ((desc.flags & kGLFormatStorage) != 0)
    {
        if (compressed && array)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.internalFormat,
                                         size, data);
        else if (compressed)
            gl.glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, size, data);
        else if (dimension == kTexDim3D)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.format, desc.type, data);
        else if (array)
            gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.format, desc.type, data);
        else
            gl.glTexSubImage2D(target, level, 0, 0, width, height, desc.format, desc.type, data);
        return;
    }
    if (compressed)
    {
        // A 3D image call would redefine the level for all layers, so arrays write their layer
        // into the existing image instead. That level must have been allocated before.
        if (array)
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.internalFormat,
                                         size, data);
        else
            gl.glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, size, data);
        return;
    }
    const GLint internal = GLint(m_Level == 1 ? desc.format : desc.internalFormat);
    if (array)
        gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.format, desc.type, data);
    else if (dimension == kTexDim3D)
        gl.glTexImage3D(target, level, internal, width, height, depth, 0, desc.format, desc.type, data);
    else
        gl.glTexImage2D(target, level, internal, width, height, 0, desc.format, desc.type, data);
}

void GLWrapperGLES::UploadTextureSubImage(uint32_t name, int dimension, uint32_t format, int level, int x, int y, int z,
                                          int width, int height, int depth, size_t imageSize, const void* data)
{
    const FormatDescGLES& desc = m_TranslationView->FormatDesc(format);
    const uint32_t target = m_TranslationView->TextureTarget(dimension);
    SavedTexture saved(*this);
    BindTexture(name, dimension);
    if ((desc.flags & kGLFormatCompressed) != 0)
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, GLsizei(imageSize), data);
    else if (dimension == kTexDim3D)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.format, desc.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, desc.format, desc.type, data);
}

// Copies by name without binding, so no texture has to be put back. Without driver support it
// returns silently and the destination keeps its contents.
void GLWrapperGLES::CopyImageRegion(uint32_t sourceName, int sourceDimension, int sourceSlice, int sourceLevel,
                                    int sourceX, int sourceY, int sourceZ, uint32_t destinationName,
                                    int destinationDimension, int destinationSlice, int destinationLevel,
                                    int destinationX, int destinationY, int destinationZ, int layerCount,
                                    int levelCount, int width, int height, int depth)
{
    if (!GetGLESCaps().hasTextureCopy || gl.glCopyImageSubData == nullptr)
        return;
    const uint32_t sourceTarget = m_TranslationView->TextureTarget(sourceDimension);
    const uint32_t destinationTarget = m_TranslationView->TextureTarget(destinationDimension);
    const int sz = sourceDimension == kTexDim3D ? sourceZ : sourceSlice;
    const int dz = destinationDimension == kTexDim3D ? destinationZ : destinationSlice;
    for (int i = 0; i < layerCount; ++i)
        for (int j = 0; j < levelCount; ++j)
        {
            // Sizes halve per level with a minimum of 1, so a 64x16 region over 6 levels ends at
            // 2x1. Depth shrinks only for a 3D destination, because an array has the same layer
            // count in each level.
            const int d = destinationDimension == kTexDim3D ? std::max(depth >> j, 1) : depth;
            gl.glCopyImageSubData(sourceName, sourceTarget, sourceLevel + j, sourceX, sourceY, sz + i, destinationName,
                                  destinationTarget, destinationLevel + j, destinationX, destinationY, dz + i,
                                  std::max(width >> j, 1), std::max(height >> j, 1), d);
        }
}

void GLWrapperGLES::GenerateTextureMipmaps(uint32_t name, int dimension)
{
    SavedTexture saved(*this);
    BindTexture(name, dimension);
    gl.glGenerateMipmap(m_TranslationView->TextureTarget(dimension));
}

uint32_t GLWrapperGLES::CreateSampler(int filter, int wrap, int anisotropy)
{
    const GLESCapabilities& caps = GetGLESCaps();
    GLuint name = 0;
    gl.glGenSamplers(1, &name);
    const GLint wrapMode = GLint(GLTranslationGLES::WrapMode(wrap));
    gl.glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrapMode);
    gl.glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GLint(GLTranslationGLES::MagFilter(filter)));
    // false asks for a filter without mip maps; where the translation has none for this mode,
    // linear filtering is used.
    uint32_t minFilter = GLTranslationGLES::MinFilter(filter, false);
    gl.glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(minFilter == kGLNotAvailable ? GL_LINEAR : minFilter));
    if (anisotropy > 0 && caps.hasAnisotropy)
        gl.glSamplerParameteri(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
    return name;
}

void GLWrapperGLES::DeleteSampler(uint32_t& name)
{
    if (name == 0 || name == kGLDeletedName)
        return;
    GLuint glName = name;
    gl.glDeleteSamplers(1, &glName);
    name = kGLDeletedName;
}

// Falls back to single-sample storage when samples is 1 or less or the driver lacks multisampling,
// so the result may have fewer samples than requested. The renderbuffer binding ends at 0, not at
// its earlier value.
uint32_t GLWrapperGLES::CreateRenderbuffer(int samples, uint32_t format, int width, int height)
{
    const FormatDescGLES& desc = m_TranslationView->FormatDesc(format);
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    if (samples > 1 && GetGLESCaps().hasMultisample && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, desc.internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, desc.internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLWrapperGLES::DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0 || name == kGLDeletedName)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLuint glName = name;
    gl.glDeleteRenderbuffers(1, &glName);
    name = kGLDeletedName;
}

// -------------------------------------------------------------------- shaders

uint32_t GLWrapperGLES::CompileShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GLTranslationGLES::ShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// On failure this logs what the driver reports, deletes the shader and leaves kGLDeletedName in
// the caller's variable, which CreateProgram skips.
bool GLWrapperGLES::CheckShader(uint32_t& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        std::vector<char> log(size_t(logLength) + 1, '\0');
        gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source(size_t(sourceLength) + 1, '\0');
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            PrintConsole("-------- Shader compilation failed\n");
            // Line by line, so long sources survive console limits.
            const char* line = source.data();
            // Prints up to each newline and steps past it. The last line may have none, and the
            // step then lands on the terminator: for an a, a newline and bc, the steps are 2 and
            // 2.
            while (*line != '\0')
            {
                const char* end = std::strchr(line, '\n');
                const size_t length = end != nullptr ? size_t(end - line) : std::strlen(line);
                PrintConsole("%.*s\n", int(length), line);
                line += length + (end != nullptr ? 1 : 0);
            }
            PrintConsole("-------- failed compiling:\n");
            const uint32_t index = GLTranslationGLES::ShaderStageIndex(uint32_t(type));
            PrintConsole("%s\n", index != kGLNotAvailable ? GLTranslationGLES::ShaderStageName(int(index)) : "");
        }
        PrintConsole("%s\n", log.data());
    }
    else
        WriteLogMessage("GLSL compilation failed, no infolog provided", 0, __FILE__, __LINE__, kLogModeError);
    DeleteShader(shader);
    return false;
}

// GL keeps a deleted shader alive while it is attached to a program, so shaders may be deleted
// after CreateProgram without breaking the program.
void GLWrapperGLES::DeleteShader(uint32_t& shader)
{
    if (shader == 0 || shader == kGLDeletedName)
        return;
    gl.glDeleteShader(shader);
    shader = kGLDeletedName;
}

// Attaches without linking, so settings that take effect at link time can still be made before
// LinkProgram. Absent stages are passed as 0.
uint32_t GLWrapperGLES::CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                                      uint32_t fragment)
{
    const GLuint program = gl.glCreateProgram();
    // The hint has to be set before linking, as it takes effect at the next link.
    if (GetGLESCaps().retrievableBinaries && gl.glProgramParameteri != nullptr)
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
        if (shader != 0 && shader != kGLDeletedName)
            gl.glAttachShader(program, shader);
    return program;
}

uint32_t GLWrapperGLES::CreateComputeProgramObject(uint32_t compute)
{
    // Unlike CreateProgram this links at once and doesn't filter the name, so compute has to be a
    // live shader. The link result is left for CheckProgram.
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

void GLWrapperGLES::LinkProgram(uint32_t program)
{
    gl.glLinkProgram(program);
}

bool GLWrapperGLES::CheckProgram(uint32_t& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;
    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        std::vector<char> log(size_t(logLength) + 1, '\0');
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        std::string message = "-------- GLSL link error: ";
        message += log.data();
        message += "\n\n";
        WriteLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    else
        WriteLogMessage("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, kLogModeError);
    DeleteProgram(program);
    program = kGLDeletedName;
    return false;
}

// --------------------------------------------------------- framebuffer objects

FramebufferHandleGLES GLWrapperGLES::GenFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    // The context is recorded because a framebuffer object belongs to the context that created it.
    return FramebufferHandleGLES{name, GetCurrentGLContextHandle()};
}

// Copies one rectangle to another, resolving and scaling as needed, and restores both framebuffer
// bindings at the end. s and d hold x, y, width and height.
void GLWrapperGLES::BlitFramebuffer(const FramebufferHandleGLES& source, int readAttachment,
                                    const FramebufferHandleGLES& destination, const FramebufferHandleGLES& temporary,
                                    const int s[4], const int d[4], int maskIndex)
{
    const FramebufferHandleGLES previousDraw = framebufferBinding[0];
    const FramebufferHandleGLES previousRead = framebufferBinding[1];
    // The read buffer is state of the bound read framebuffer, so it has to be queried before
    // source replaces previousRead.
    GLint previousReadBuffer = GL_BACK;
    gl.glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);

    // GL_SAMPLES describes the draw framebuffer, so source is bound as draw just for this query.
    BindFramebuffer(0, source);
    GLint samples = 0;
    gl.glGetIntegerv(GL_SAMPLES, &samples);
    // Only width and height count, not offsets: 100x50 at the origin to 100x50 at 10, 10 needs no
    // filtering. The scaled-resolve filter is chosen for a multisampled source that changes size,
    // and reaches GL only if the driver supports it.
    const bool sameSize = s[2] == d[2] && s[3] == d[3];
    const uint32_t filter = sameSize ? GL_NEAREST : (samples <= 1 ? GL_LINEAR : GL_SCALED_RESOLVE_FASTEST_EXT);
    BindFramebuffer(1, source);
    bool readBufferChanged = false;
    if (readAttachment != 1)
    {
        // The default framebuffer has no colour attachments to choose from, so its back buffer is
        // read whatever the index.
        const uint32_t buffer = source.name == 0 ? GL_BACK : GLTranslationGLES::DrawBuffer(readAttachment);
        gl.glReadBuffer(buffer);
        readBufferChanged = true;
    }
    const uint32_t mask = GLTranslationGLES::BlitMask(maskIndex);
    if (sameSize || samples <= 1 || GetGLESCaps().hasScaledMultisampleBlit)
    {
        BindFramebuffer(0, destination);
        // GL takes two corners, not a size, so {10, 20, 100, 50} becomes 10, 20, 110, 70.
        gl.glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], d[0], d[1], d[0] + d[2], d[1] + d[3], mask, filter);
    }
    else
    {
        // Resolve at the source size first, then scale.
        BindFramebuffer(0, temporary);
        // Both sides use the source coordinates, as a resolve needs matching rectangles. temporary
        // must be single-sampled and reach at least s[0] + s[2] by s[1] + s[3], or part of the
        // image is lost.
        gl.glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], s[0], s[1], s[0] + s[2], s[1] + s[3], mask,
                             GL_NEAREST);
        BindFramebuffer(1, temporary);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s[0], s[1], s[0] + s[2], s[1] + s[3], d[0], d[1], d[0] + d[2], d[1] + d[3], mask,
                             GL_LINEAR);
    }
    // The read framebuffer goes back first: glReadBuffer applies to the one bound at that moment,
    // and the saved value belongs to previousRead.
    BindFramebuffer(1, previousRead);
    if (readBufferChanged)
        gl.glReadBuffer(GLenum(previousReadBuffer));
    BindFramebuffer(0, previousDraw);
}

void GLWrapperGLES::BlitFramebufferSimple(const FramebufferHandleGLES& source, int readAttachment,
                                          const FramebufferHandleGLES& destination, int width, int height,
                                          int maskIndex)
{
    if (!GetGLESCaps().hasBlitFramebuffer)
        return;
    // One rectangle serves both sides, so the sizes match and BlitFramebuffer takes the direct
    // route. The temporary handle is never bound and can be a placeholder.
    const int rect[4] = {0, 0, width, height};
    BlitFramebuffer(source, readAttachment, destination, FramebufferHandleGLES{0, kGLUnknownContext}, rect, rect,
                    maskIndex);
}

// Binds the framebuffer to ask for its status, then puts the old one back. Bit 0 of report asks
// for a log message and doesn't affect the return value.
bool GLWrapperGLES::CheckFramebufferStatus(const FramebufferHandleGLES& handle, uint32_t report)
{
    const FramebufferHandleGLES previous = framebufferBinding[0];
    BindFramebuffer(0, handle);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    std::string text;
    if (status != GL_FRAMEBUFFER_COMPLETE && (report & 1) != 0)
        text = DescribeFramebufferStatus(*this, status);
    BindFramebuffer(0, previous);
    if (!text.empty())
        WriteLogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// Binds nothing itself, so the caller must have the default framebuffer bound. Slots 0 to 5 are
// red, green, blue, alpha, depth and stencil bits, 6 the samples and 7 the sample buffers.
void GLWrapperGLES::GetDefaultFramebufferInfo(int info[10])
{
    const GLESCapabilities& caps = GetGLESCaps();
    const GLenum names[6] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        info[i] = GetInteger(names[i]);
    info[6] = caps.hasMultisample ? GetInteger(GL_SAMPLES) : 0;
    info[7] = caps.hasMultisample ? GetInteger(GL_SAMPLE_BUFFERS) : 0;
    info[8] = caps.hasNVCoverageSample ? GetInteger(0x8ED4) : 0;
    info[9] = caps.hasNVCoverageSample ? GetInteger(0x8ED3) : 0;
}
