/*
 * Produces outside results to compare decoders with, by two routes. On the file route, WriteFile
 * or WritePng stores bytes, RunCommand runs a shell command on them, and ReadFile or ReadPng
 * fetches what it wrote. On the GL route, MesaDecode uploads a compressed level, draws it and
 * reads the pixels back, using a context and shader program that Mesa() keeps in a static. Failure
 * shows as false or an empty vector, so callers must look at the result before comparing.
 */
#include "DecoderPeers.h"

#include <GLES3/gl3.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/gles/EglContext.h"

ScratchFolder::ScratchFolder()
{
    // mkdtemp overwrites the six X's and returns this same buffer, so it must be a writable array,
    // and m_Path has to copy it before the constructor ends.
    char pattern[] = "/tmp/zz-decoders-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_Path = made != nullptr ? made : "/tmp";
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // A path of exactly /tmp means the constructor made no folder; that one is shared and must not
    // be deleted.
    if (m_Path != "/tmp")
        std::filesystem::remove_all(m_Path, ignored);
}

// The same seed gives the same bytes on each platform, as the engine's sequence is set by the C++
// standard and the shifts put the low byte first. Each draw fills eight bytes; for count 10 the
// second draw fills only out[8] and out[9].
Bytes RandomBytes(uint64_t seed, size_t count)
{
    std::mt19937_64 random(seed);
    Bytes out(count);
    for (size_t i = 0; i < count; i += 8)
    {
        const uint64_t v = random();
        for (size_t j = 0; j < 8 && i + j < count; ++j)
            out[i + j] = uint8_t(v >> (8 * j));
    }
    return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool RunCommand(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

Bytes ReadPng(const std::string& path, int* width, int* height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: a 5x3 file needs 5 * 3 * 4 = 60 bytes.
    image.format = PNG_FORMAT_RGBA;
    Bytes out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        return {};
    *width = int(image.width);
    *height = int(image.height);
    return out;
}

bool WritePng(const std::string& path, const Bytes& rgba, int width, int height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

namespace
{
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

struct MesaState
{
    std::unique_ptr<EglContext> context;
    GLuint program = 0;
};

MesaState& Mesa()
{
    static MesaState state;
    if (state.context == nullptr && EglDisplayAvailable())
    {
        state.context = EglContext::Create(3, nullptr);
        if (state.context != nullptr && state.context->MakeCurrent())
        {
            const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 300 es\n"
                                                        "in vec2 p;\n"
                                                        "void main() { gl_Position = vec4(p, 0.0, 1.0); }\n");
            const GLuint fs = Compile(GL_FRAGMENT_SHADER, "#version 300 es\n"
                                                          "precision highp float;\n"
                                                          "uniform highp sampler2D t;\n"
                                                          "out vec4 c;\n"
                                                          "void main() { c = texelFetch(t, ivec2(gl_FragCoord.xy), 0); }\n");
            state.program = glCreateProgram();
            glAttachShader(state.program, vs);
            glAttachShader(state.program, fs);
            // Takes effect at link time, so it comes before glLinkProgram; MesaDecode feeds the
            // corners through attribute 0.
            glBindAttribLocation(state.program, 0, "p");
            glLinkProgram(state.program);
        }
    }
    // Done on each call, since a test may have made another context current in between.
    if (state.context != nullptr)
        state.context->MakeCurrent();
    return state;
}
} // namespace

Bytes MesaDecode(uint32_t glFormat, const Bytes& data, int width, int height, std::string* why)
{
    MesaState& mesa = Mesa();
    if (mesa.context == nullptr || mesa.program == 0)
    {
        *why = "no OpenGL ES 3 context on surfaceless Mesa";
        return {};
    }
    // Drops errors left by earlier calls, so that the check after the upload sees only its own.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint texture = 0, target = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps; with only level 0 the texture would be
    // incomplete and fetches would not return its texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, glFormat, width, height, 0, GLsizei(data.size()), data.data());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
    {
        *why = "glCompressedTexImage2D refused the format (error " + std::to_string(error) + ")";
        glDeleteTextures(1, &texture);
        return {};
    }
    glGenRenderbuffers(1, &target);
    glBindRenderbuffer(GL_RENDERBUFFER, target);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
    glViewport(0, 0, width, height);
    glUseProgram(mesa.program);
    glUniform1i(glGetUniformLocation(mesa.program, "t"), 0);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, the pointer below is read as client memory, so quad must live until
    // the draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Bytes out(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Framebuffer row 0 holds texel row 0, so the rows come out in data order without a flip.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &target);
    glDeleteTextures(1, &texture);
    if (glGetError() != GL_NO_ERROR)
    {
        *why = "the draw or read-back failed";
        return {};
    }
    return out;
}
