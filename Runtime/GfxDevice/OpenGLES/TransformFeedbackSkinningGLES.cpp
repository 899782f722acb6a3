/*
 * Skins vertices on the GPU by running them through a generated vertex shader and capturing its
 * outputs in a buffer with transform feedback. UpdatePose packs the bone matrices into a pose's
 * storage method (plain uniforms, uniform buffer or float texture), and Skin then finds or builds
 * a program that matches that storage and queues a job. RunQueuedJobs draws the queued jobs as
 * points with rasterization off. A pose has to be updated before it is skinned, since Skin ignores
 * one without a method. The attribute order, strides and matrix layout are repeated in the shader
 * text, the packing code and RunJob, so they have to change together.
 */
#include "Runtime/GfxDevice/OpenGLES/TransformFeedbackSkinningGLES.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GLTranslationGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Vertex attribute types of the wrapper: 32-bit float and 32-bit integer.
constexpr int kChannelFormatFloatGLES = 0;
constexpr int kChannelFormatIntGLES = 4;
} // namespace

// ---- capacity, method choice and sources ----

TFMethodLimits GetTFMethodLimits()
{
    const GLESCapabilities& c = GetGLESCaps();
    TFMethodLimits l;
    l.vertexUniformComponents = c.maxVertexUniformComponents;
    l.uniformBuffers = c.hasUniformBuffers;
    l.maxUniformBlockSize = c.maxUniformBlockSize;
    l.maxTextureSize = c.maxTextureSize;
    return l;
}

// Rounds up to a multiple of 8: 1 to 8 bones give 8, 9 gives 16, and zero or a negative count
// gives 0. The capacity is compiled into the shader and is part of the program key, so skeletons
// of similar size can share a program.
int TransformFeedbackBoneCapacity(int boneCount)
{
    return (std::max(boneCount, 0) + 7) & ~7;
}

// Tells whether storage of this kind can hold the matrices of `capacity` bones, at three vec4 per
// bone.
bool IsTFMethodCompatible(int kind, int capacity, const TFMethodLimits& l)
{
    switch (kind)
    {
    case kTFMethodUniform:
        // Four components make a vec4, and 10 vec4 are held back from the bones. With 1024
        // components that is (256 - 10) / 3 = 82, and the comparison is strict, so a capacity of
        // 80 fits and 88 does not.
        return capacity < (l.vertexUniformComponents / 4 - 10) / 3;
    case kTFMethodUniformBuffer:
        // A bone takes 3 * 16 = 48 bytes. A 16384-byte block holds 341 bones, so 336 is the
        // largest multiple of 8 that passes.
        return l.uniformBuffers && l.maxUniformBlockSize / 48 >= capacity;
    default:
        // The texture has one row per bone, so its height is what the limit bounds.
        return l.maxTextureSize >= capacity;
    }
}

// Tries plain uniforms first, then a uniform buffer; the texture is what remains when neither
// fits.
int ChooseTFMethodKind(int capacity, const TFMethodLimits& l)
{
    if (IsTFMethodCompatible(kTFMethodUniform, capacity, l))
        return kTFMethodUniform;
    if (IsTFMethodCompatible(kTFMethodUniformBuffer, capacity, l))
        return kTFMethodUniformBuffer;
    return kTFMethodTexture;
}

// Writes the top three rows of each column-major matrix as 12 floats, which transposes it, and
// leaves out the fourth row, which the shader puts back as (0, 0, 0, 1). For bone 1, row 2, column
// 3, out[23] takes m_Data[14].
void PackBoneMatrices(const Matrix4x4f* bones, int boneCount, int capacity, float* out)
{
    // Bones beyond the capacity are dropped. With fewer bones than capacity the remaining floats
    // are not written here, so vertex bone indices have to stay below boneCount.
    const int n = std::min(boneCount, capacity);
    for (int b = 0; b < n; ++b)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                out[b * 12 + r * 4 + c] = bones[b].m_Data[c * 4 + r];
}

// Exists so that the program has a fragment stage to link with. Its colour reaches no target,
// because the jobs run with rasterizer discard on.
std::string TransformFeedbackFragmentShaderSource(bool es)
{
    std::string s = "#version ";
    s += es ? "300 es" : "150";
    s += "\n\n";
    // ES fragment shaders have no default float precision, so the vec4 output would not compile
    // without this line.
    if (es)
        s += "precision lowp float;\n";
    s += "out vec4 outcol;\n";
    s += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return s;
}

// Builds the skinning shader for one program key. Attribute locations are handed out without gaps,
// and RunJob has to count them the same way: mask 0x83 with 4 bones gives position 0, normal 1,
// indices 2, weights 3 and tangent 4.
std::string TransformFeedbackVertexShaderSource(uint32_t mask, int bones, int kind, int capacity, bool es)
{
    const bool normals = (mask & 2u) != 0, tangents = (mask & 0x80u) != 0;
    const char* P = es ? " highp " : " ";
    auto L = [](int n) { return "layout(location=" + std::to_string(n); };
    std::string s = "#version ";
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    // Explicit attribute locations are not part of desktop GLSL 1.50, so the extension has to be
    // enabled before the first layout qualifier.
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += "const int max_bone_count = " + std::to_string(capacity) + ";\nconst" + P +
         "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + P +
         "float half_texel = 0.5 * max_bone_count_inv; \n" + L(0) + ") in vec3 in_vertex;\n";
    if (normals)
        s += L(1) + ") in vec3 in_normal;\n";
    int next = normals ? 2 : 1;
    if (bones == 2)
    {
        s += L(next) + ") in ivec2 in_boneIndices;\n" + L(next + 1) + ") in vec2  in_boneWeights;\n";
        next += 2;
    }
    else if (bones == 4)
    {
        s += L(next) + ") in ivec4 in_boneIndices;\n" + L(next + 1) + ") in vec4  in_boneWeights;\n";
        next += 2;
    }
    else
    {
        // A single bone counts fully, so there is no weight attribute and only one location is
        // used.
        s += L(next) + ") in int in_boneIndices;\n";
        next += 1;
    }
    if (tangents)
        s += L(next) + ") in vec4 in_tangent;\n";
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (kind == kTFMethodUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == kTFMethodTexture)
        // Samplers of ES vertex programs default to lowp, and Mesa then
        // reads the float bone texels at half precision.
        s += es ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
    else
        s += "uniform vec4 bones[max_bone_count*3];\n";
    // GET_MATRIX hides the storage from the rest of the shader. The three stored rows become the
    // columns of the mat4, which is why vectors are multiplied from the left further down.
    s += "#define GET_MATRIX(idx) ";
    if (kind == kTFMethodUniformBuffer)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == kTFMethodTexture)
        s += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bones == 1)
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    else
    {
        // The first bone is applied whatever its weight, while the others are fetched only when
        // their weight is above zero. The weights are not normalised here, so they have to add up
        // to one in the skin buffer.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bones == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    // With the vector on the left, each component is a dot product with one stored bone row, the
    // same result as the untransposed matrix times a column vector.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the bone's translation out of directions. The result is not renormalised, so
    // scale in the bones shows in its length.
    if (normals)
        s += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    // Only xyz is turned by the bones; the tangent's w is passed through unchanged.
    if (tangents)
        s += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// ---- methods ----

namespace
{
// Keeps the matrices in CPU memory until the draw. Uniform values belong to a program, so they can
// only be sent in Bind, once the job's program is current, and Upload has nothing to do.
class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(GLWrapperGLES& w) : TFMethod(kTFMethodUniform), m_W(w) {}
    float* Map(int n) override
    {
        m_Floats.resize(size_t(std::max(n, 0)), 0.0f);
        return m_Floats.data();
    }
    void Upload() override {}
    void Bind(int location) override
    {
        // The count is in vec4: a capacity of 8 gives 96 floats and so 24 vectors, the size of the
        // shader's array. A location of -1 means the program has no such uniform, and the upload
        // is skipped.
        if (location >= 0 && !m_Floats.empty())
            m_W.gl.glUniform4fv(location, GLsizei(m_Floats.size() / 4), m_Floats.data());
    }
    void Unbind() override {}
    bool IsCompatible(int capacity) const override
    {
        return IsTFMethodCompatible(kTFMethodUniform, capacity, GetTFMethodLimits());
    }

private:
    GLWrapperGLES& m_W;
    std::vector<float> m_Floats;
};

// Takes a buffer from the pool for each Map and keeps it until the next Map or destruction. If no
// buffer could be had, Upload, Bind and Unbind do nothing.
class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GLWrapperGLES& w) : TFMethod(kTFMethodUniformBuffer), m_W(w) {}
    ~UniformBufferTFMethod() override { GiveBack(); }
    float* Map(int n) override
    {
        // The pool holds the old buffer back while the GPU may read it.
        GiveBack();
        // n counts floats while the pool and the mapping work in bytes, hence the factor of 4.
        m_Buffer = DataBufferPoolGLES::GetPool().AcquireBuffer(n * 4, kDataBufferUsageUniform, false);
        if (m_Buffer == nullptr)
            return nullptr;
        m_Buffer->EnsureSize(n * 4);
        // Invalidating the buffer discards its old contents, so nothing from an earlier pose can
        // be relied on. A null mapping is handed on to the caller, and Upload then skips the
        // unmap.
        m_Mapped = static_cast<float*>(m_Buffer->MapRange(0, n * 4, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        return m_Mapped;
    }
    void Upload() override
    {
        // The buffer has to be unmapped before the draw, since GL does not allow drawing from a
        // buffer mapped this way.
        if (m_Buffer != nullptr && m_Mapped != nullptr)
            m_Buffer->Unmap();
        m_Mapped = nullptr;
        if (m_Buffer != nullptr)
            m_Buffer->MarkUpdated();
    }
    // Needs no location: GetProgram ties the shader's block to binding point 0, and the buffer is
    // bound there.
    void Bind(int) override
    {
        if (m_Buffer != nullptr)
            m_W.BindUniformBuffer(0, m_Buffer->GetName());
    }
    void Unbind() override
    {
        // Called after the draw, so the mark covers the GPU's read of this buffer.
        if (m_Buffer != nullptr)
            m_Buffer->MarkUsed();
    }
    bool IsCompatible(int capacity) const override
    {
        return IsTFMethodCompatible(kTFMethodUniformBuffer, capacity, GetTFMethodLimits());
    }

private:
    void GiveBack()
    {
        if (m_Buffer == nullptr)
            return;
        // A Map that was not followed by Upload leaves the buffer mapped; it is unmapped here so
        // that the pool does not get it back in that state.
        if (m_Mapped != nullptr)
            m_Buffer->Unmap();
        m_Mapped = nullptr;
        DataBufferPoolGLES::GetPool().ReleaseBuffer(m_Buffer);
        m_Buffer = nullptr;
    }
    GLWrapperGLES& m_W;
    DataBufferGLES* m_Buffer = nullptr;
    float* m_Mapped = nullptr;
};

// Holds the matrices in float textures, three of them used in turn. Upload and Bind work on the
// same index until Unbind moves it on after the draw, so the next Upload writes a different
// texture from the one just read.
class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GLWrapperGLES& w) : TFMethod(kTFMethodTexture), m_W(w)
    {
        m_W.gl.glGenTextures(3, m_Textures);
    }
    ~TextureTFMethod() override { m_W.gl.glDeleteTextures(3, m_Textures); }
    float* Map(int n) override
    {
        // One row is one bone: three RGBA texels of four floats, 12 in all.
        m_Rows = n / 12;
        if (m_Floats.size() < size_t(n))
            m_Floats.resize(size_t(n), 0.0f);
        return m_Floats.data();
    }
    void Upload() override
    {
        const uint32_t name = m_Textures[m_Current];
        m_W.BindTextureOnUnit(0, name, kTexDim2DGLES);
        if (m_Capacity[m_Current] < m_Rows)
        {
            // Three RGBA float texels per bone, one row each; never filtered.
            m_W.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            m_W.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            m_W.gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Rows, 0, GL_RGBA, GL_FLOAT, nullptr);
            m_Capacity[m_Current] = m_Rows;
        }
        if (m_Rows > 0)
            m_W.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Rows, GL_RGBA, GL_FLOAT, m_Floats.data());
    }
    void Bind(int) override
    {
        // Unit 0 is the one GetProgram stores in the program's sampler uniform.
        m_W.BindTextureOnUnit(0, m_Textures[m_Current], kTexDim2DGLES);
        // A sampler object left on the unit would filter the bone texels.
        if (GetGLESCaps().hasSamplerObjects)
            m_W.BindSampler(0, 0);
    }
    void Unbind() override
    {
        m_W.BindTextureOnUnit(0, 0, kTexDim2DGLES);
        m_Current = (m_Current + 1) % 3;
    }
    bool IsCompatible(int capacity) const override
    {
        return IsTFMethodCompatible(kTFMethodTexture, capacity, GetTFMethodLimits());
    }

private:
    static constexpr int kTexDim2DGLES = 2;
    GLWrapperGLES& m_W;
    std::vector<float> m_Floats;
    GLuint m_Textures[3] = {};
    int m_Capacity[3] = {};
    int m_Current = 0;
    int m_Rows = 0;
};
} // namespace

// The caller owns the returned method. Any kind other than the two uniform ones gives the texture
// method.
TFMethod* CreateTFMethod(int kind, GLWrapperGLES& wrapper)
{
    switch (kind)
    {
    case kTFMethodUniform:
        return new UniformTFMethod(wrapper);
    case kTFMethodUniformBuffer:
        return new UniformBufferTFMethod(wrapper);
    default:
        return new TextureTFMethod(wrapper);
    }
}

// ---- per-device state ----

bool TransformFeedbackSkinningGLES::Key::operator<(const Key& o) const
{
    // All four fields shape the generated shader text or its outputs, so each has to take part in
    // the order; leaving one out would hand a job a program built for another layout.
    return std::tie(channelMask, bonesPerVertex, kind, capacity) <
           std::tie(o.channelMask, o.bonesPerVertex, o.kind, o.capacity);
}

TransformFeedbackSkinningGLES::TransformFeedbackSkinningGLES(GfxDeviceGLES& device) : m_Device(device) {}

// Deletes GL objects through the device's wrapper, so the wrapper has to outlive this object.
TransformFeedbackSkinningGLES::~TransformFeedbackSkinningGLES()
{
    ClearPrograms();
}

// Picks or keeps the pose's storage and fills it with the new matrices. Skin later reads the
// method and capacity that are set here.
void TransformFeedbackSkinningGLES::UpdatePose(TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones,
                                               int boneCount)
{
    const int capacity = TransformFeedbackBoneCapacity(boneCount);
    // The method is replaced only when the new capacity no longer fits it. A pose that has moved
    // from uniforms to a uniform buffer therefore stays there when its bone count drops again.
    if (capacity != pose.capacity && pose.method != nullptr && !pose.method->IsCompatible(capacity))
    {
        delete pose.method;
        pose.method = nullptr;
    }
    pose.capacity = capacity;
    if (pose.method == nullptr)
        pose.method = CreateTFMethod(ChooseTFMethodKind(capacity, GetTFMethodLimits()), m_Device.Wrapper());
    float* out = pose.method->Map(capacity * 12);
    // Map can return null when no buffer is available; Upload is still called and copes with that.
    if (out != nullptr && bones != nullptr)
        PackBoneMatrices(bones, boneCount, capacity, out);
    pose.method->Upload();
}

// Returns the cached program for the key or builds it, and null when compiling or linking fails.
// Failures are not cached. Queued jobs keep the returned pointer, so an entry must stay in place
// until they have run or been cleared.
const TransformFeedbackSkinningGLES::Entry* TransformFeedbackSkinningGLES::GetProgram(const Key& key)
{
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return &found->second;
    GLWrapperGLES& w = m_Device.Wrapper();
    const bool es = IsGLESLevel(GetGLESCaps().level);
    // One fragment shader serves all the programs. It is stored only after a successful compile,
    // so a failure leaves 0 and the next call compiles again.
    if (m_FragmentShader == 0)
    {
        const std::string text = TransformFeedbackFragmentShaderSource(es);
        uint32_t shader = w.CompileShader(4, text.c_str());
        if (!w.CheckShader(shader))
        {
            WriteLogMessage("ERROR: Unable to compile Transform Feedback fragment shader!\n", 0, "", 0, kLogError);
            w.DeleteShader(shader);
            return nullptr;
        }
        m_FragmentShader = shader;
    }
    const std::string text =
        TransformFeedbackVertexShaderSource(key.channelMask, key.bonesPerVertex, key.kind, key.capacity, es);
    uint32_t vertex = w.CompileShader(0, text.c_str());
    if (!w.CheckShader(vertex))
    {
        WriteLogMessage("ERROR: Unable to compile Transform Feedback vertex shader!\n", 0, "", 0, kLogError);
        w.DeleteShader(vertex);
        return nullptr;
    }
    uint32_t program = w.gl.glCreateProgram();
    w.gl.glAttachShader(program, vertex);
    w.gl.glAttachShader(program, m_FragmentShader);
    // The order of the names sets the order in the destination vertex. Mask 0x83 gives position at
    // 0, normal at 12 and tangent at 24, 40 bytes in all, which has to agree with outStride in
    // RunJob.
    const char* outputs[3];
    int outputCount = 0;
    if (key.channelMask & 1u)
        outputs[outputCount++] = "out_pos";
    if (key.channelMask & 2u)
        outputs[outputCount++] = "out_normal";
    if (key.channelMask & 0x80u)
        outputs[outputCount++] = "out_tangent";
    // The captured outputs take effect at link time, so this has to come before glLinkProgram.
    // Interleaved mode puts them all in the one buffer at binding 0.
    w.gl.glTransformFeedbackVaryings(program, outputCount, outputs, GL_INTERLEAVED_ATTRIBS);
    w.gl.glLinkProgram(program);
    GLint linked = 0;
    w.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        WriteLogMessage("ERROR: Unable to link Transform Feedback shader!\n", 0, "", 0, kLogError);
        // The shared fragment shader is kept, since other programs use it.
        w.DeleteProgram(program);
        w.DeleteShader(vertex);
        return nullptr;
    }
    Entry entry;
    entry.vertexShader = vertex;
    entry.program = program;
    if (key.kind == kTFMethodUniformBuffer)
    {
        const GLuint block = w.gl.glGetUniformBlockIndex(program, "MtxBlock");
        // For this kind the field holds the block index rather than a uniform location; the
        // uniform buffer method's Bind ignores it.
        entry.bonesLocation = block == GL_INVALID_INDEX ? -1 : int(block);
        if (block != GL_INVALID_INDEX)
            w.gl.glUniformBlockBinding(program, block, 0);
    }
    else
    {
        entry.bonesLocation = w.gl.glGetUniformLocation(program, "bones");
        if (key.kind == kTFMethodTexture)
        {
            // glUniform1i writes to the current program, so this program has to be in use first.
            // The sampler value then stays with the program and needs no setting per job.
            m_Device.DeviceUseProgram(program, false, 0);
            w.gl.glUniform1i(entry.bonesLocation, 0);
        }
    }
    return &m_Programs.emplace(key, entry).first->second;
}

// Queues one skinning request and, with runNow, runs everything queued so far, including jobs from
// earlier calls and even when this request was dropped.
void TransformFeedbackSkinningGLES::Skin(GfxBuffer* source, TransformFeedbackSkinPoseBuffer& pose,
                                         GfxBuffer* destination, const GPUSkinningInfo& info)
{
    if (pose.method != nullptr && source != nullptr && destination != nullptr && info.skinBuffer != nullptr)
    {
        // Any count other than 1 or 2 is treated as 4, so the skin buffer then has to use the
        // four-bone layout.
        const int bones = info.bonesPerVertex == 1 || info.bonesPerVertex == 2 ? info.bonesPerVertex : 4;
        // Keeps only the normal and tangent bits and forces position on: 0xFF becomes 0x83, and
        // 0x0E becomes 0x03.
        const uint32_t mask = (info.channelMask & 0x82u) | 1u;
        // The kind comes from the pose's method, so that the shader declares the storage that will
        // really be bound. The job keeps raw pointers to the buffers and the pose, which have to
        // stay alive until the queue runs.
        const Key key{mask, bones, pose.method->GetKind(), pose.capacity};
        // A failed build drops the request; the next one tries again.
        if (const Entry* entry = GetProgram(key))
            m_Jobs.emplace(entry->program,
                           Job{source, info.skinBuffer, destination, &pose, entry, info.vertexCount, bones, mask});
    }
    if (info.runNow)
        RunQueuedJobs();
}

// Draws one job. It relies on RunQueuedJobs for rasterizer discard and for unbinding the shared
// buffers afterwards.
void TransformFeedbackSkinningGLES::RunJob(const Job& job)
{
    GLWrapperGLES& w = m_Device.Wrapper();
    DrawBufferGLES* destination = static_cast<DrawBufferGLES*>(job.destination);
    DrawBufferGLES* source = static_cast<DrawBufferGLES*>(job.source);
    DrawBufferGLES* skin = static_cast<DrawBufferGLES*>(job.skin);
    // Source and skin need data already, while a destination without any gets its buffer below.
    // Returning here comes before any binding, so there is nothing to undo.
    if (source->data == nullptr || skin->data == nullptr)
        return;
    const bool normals = (job.channelMask & 2u) != 0, tangents = (job.channelMask & 0x80u) != 0;
    // Position takes 12 bytes, normal 12 and tangent 16. With all three, 100 vertices need 4000
    // bytes.
    const uint32_t outStride = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0);
    const int outBytes = int(outStride * job.vertexCount);
    if (destination->data == nullptr)
        destination->data =
            DataBufferGLES::CreateDataBuffer(&DataBufferPoolGLES::GetPool(), outBytes, destination->dataUsage, false);
    if (destination->data == nullptr)
        return;
    // An existing buffer may come from a smaller mesh, and the capture needs room for all the
    // vertices.
    destination->data->EnsureSize(outBytes);
    w.BindTransformFeedbackBuffer(0, destination->data->GetName());
    // The program has to be current before the pose is bound, because the uniform method writes
    // its matrices into the current program.
    m_Device.DeviceUseProgram(job.entry->program, false, 0);
    job.pose->method->Bind(job.entry->bonesLocation);

    // Stream 0: position, normal, tangent; stream 1: weights then indices.
    const uint32_t sourceName = source->data->GetName(), skinName = skin->data->GetName();
    // The source is read with the output's stride, so it must hold exactly the channels of the
    // mask, tightly packed; an extra channel would shift every vertex after the first.
    const uint32_t inStride = outStride;
    w.SetVertexAttribute(0, sourceName, 0, 3, kChannelFormatFloatGLES, inStride, 0);
    int next = 1;
    if (normals)
        w.SetVertexAttribute(next++, sourceName, 0, 3, kChannelFormatFloatGLES, inStride, 12);
    const int indicesAt = next;
    if (job.bonesPerVertex == 4)
    {
        // Four float weights fill bytes 0 to 15 and four integer indices bytes 16 to 31. The
        // indices are set first because the shader gives them the lower location.
        w.SetVertexAttribute(next++, skinName, 2, 4, kChannelFormatIntGLES, 32, 16);
        w.SetVertexAttribute(next++, skinName, 0, 4, kChannelFormatFloatGLES, 32, 0);
    }
    else if (job.bonesPerVertex == 2)
    {
        // The same layout with two bones: weights in bytes 0 to 7, indices in 8 to 15.
        w.SetVertexAttribute(next++, skinName, 2, 2, kChannelFormatIntGLES, 16, 8);
        w.SetVertexAttribute(next++, skinName, 0, 2, kChannelFormatFloatGLES, 16, 0);
    }
    else
        w.SetVertexAttribute(next++, skinName, 2, 1, kChannelFormatIntGLES, 4, 0);
    // The tangent follows the normal at 24, or the position at 12 when there is no normal.
    if (tangents)
        w.SetVertexAttribute(next++, sourceName, 0, 4, kChannelFormatFloatGLES, inStride, normals ? 24 : 12);
    (void)indicesAt;
    // Points map one input vertex to one captured vertex, in order, so the destination keeps the
    // source's indexing.
    w.DrawTransformFeedback(kPrimitivePoints, job.vertexCount);
    // By now next is the number of attributes set. Turning them off keeps later draws from reading
    // these buffers through them.
    for (int a = 0; a < next; ++a)
        w.DisableVertexAttribute(uint32_t(a));
    job.pose->method->Unbind();
    destination->data->MarkUpdated();
}

void TransformFeedbackSkinningGLES::RunQueuedJobs()
{
    if (m_Jobs.empty())
        return;
    GLWrapperGLES& w = m_Device.Wrapper();
    // The draws are wanted only for their captured vertices; discard keeps the points from
    // touching the current render target.
    w.Enable(kGLCapRasterizerDiscard);
    for (const auto& [program, job] : m_Jobs)
        RunJob(job);
    m_Jobs.clear();
    w.Disable(kGLCapRasterizerDiscard);
    if (GetGLESCaps().hasUniformBuffers)
        w.BindUniformBuffer(0, 0);
    // The captured buffers will be read as vertex data, which GL does not allow while they are
    // still bound for capture and being written.
    w.BindTransformFeedbackBuffer(0, 0);
}

// Deletes the GL objects and forgets pending jobs without running them. Later requests build their
// programs again.
void TransformFeedbackSkinningGLES::ClearPrograms()
{
    GLWrapperGLES& w = m_Device.Wrapper();
    if (m_FragmentShader != 0)
        w.DeleteShader(m_FragmentShader);
    // Zero is what makes GetProgram compile the fragment shader again.
    m_FragmentShader = 0;
    for (auto& [key, entry] : m_Programs)
    {
        w.DeleteProgram(entry.program);
        w.DeleteShader(entry.vertexShader);
    }
    m_Programs.clear();
    // Jobs point at entries of the map just emptied, so they cannot outlive it.
    m_Jobs.clear();
}

// ---- the device's entry points ----

TransformFeedbackSkinningGLES& GfxDeviceGLES::Skinning()
{
    // Created on first use, so a device that never skins compiles no shaders.
    if (m_Skinning == nullptr)
        m_Skinning.reset(new TransformFeedbackSkinningGLES(*this));
    return *m_Skinning;
}

// Returns null when the device cannot skin on the GPU. A new pose has no storage until its first
// UpdateSkinPoseBuffer, and the caller gives it back through DeleteGPUSkinPoseBuffer.
GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (!GetGLESCaps().hasGPUSkinning)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    delete buffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    // The cast relies on the buffer having come from this device's CreateGPUSkinPoseBuffer.
    if (buffer != nullptr && GetGLESCaps().hasGPUSkinning)
        Skinning().UpdatePose(*static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                              const GPUSkinningInfo* info)
{
    if (pose == nullptr || info == nullptr || !GetGLESCaps().hasGPUSkinning)
        return;
    Skinning().Skin(source, *static_cast<TransformFeedbackSkinPoseBuffer*>(pose), destination, *info);
}

void GfxDeviceGLES::ClearSkinningPrograms()
{
    // Does not go through Skinning(), which would create the state just to clear it.
    if (m_Skinning != nullptr)
        m_Skinning->ClearPrograms();
}
