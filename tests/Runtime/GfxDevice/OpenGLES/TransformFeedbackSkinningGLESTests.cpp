// GPU skinning by transform feedback, with the capability forced on (no
// shipped level sets it): bone capacities, the method a capacity gets, the
// generated sources (checked by glslangValidator), the program cache and
// job queue, and skinned output read back from Mesa against CPU skinning
// for each of the three ways bones reach the program.

#include "GLESTestSupport.h"

#include <GLES3/gl32.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/Math/Quaternion.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Checks every source in one run of the reference compiler (each file on
// its own, by its stage suffix).
int Validate(const std::vector<std::pair<std::string, std::string>>& sources)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zz-tfskinXXXXXX";
    // Any value other than 0 makes the caller's check fail, so a missing directory is not mistaken
    // for valid sources.
    if (mkdtemp(dir) == nullptr)
        return -1;
    std::string command = "glslangValidator";
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const std::string path = std::string(dir) + "/skin" + std::to_string(i) + "." + sources[i].second;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the compiler opens it.
        std::ofstream(path) << sources[i].first;
        command += " " + path;
    }
    command += std::string(" > ") + dir + "/out.txt 2>&1";
    const int status = std::system(command.c_str());
    // The compiler's output has to be read before the directory is removed below; it becomes the
    // failure text when the status is not 0.
    std::ifstream out(std::string(dir) + "/out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    std::system((std::string("rm -rf ") + dir).c_str());
    if (status != 0)
        ADD_FAILURE() << text;
    return status;
}

// Builds a set of limits by hand, so the method choice can be tested without a device. The
// defaults for block and texture size are large enough not to decide the cases that omit them.
TFMethodLimits Limits(int components, bool blocks, int blockSize = 16384, int textureSize = 8192)
{
    TFMethodLimits l;
    l.vertexUniformComponents = components;
    l.uniformBuffers = blocks;
    l.maxUniformBlockSize = blockSize;
    l.maxTextureSize = textureSize;
    return l;
}

// Fixture for the tests that need a device. Start may be called several times in one test, and
// each call makes a new device.
class TransformFeedbackSkinningTest : public GLESDeviceTest
{
protected:
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        // Forced on: the capability detection leaves it off at every level.
        GetGLESCaps().hasGPUSkinning = true;
        return d;
    }
};
} // namespace

TEST(TransformFeedbackSkinning, CapacitiesAndMethodChoice)
{
    // Bone counts round up to a multiple of 8: 9 becomes 16, while 136 is already 17 * 8 and
    // stays. Zero bones stay at zero.
    for (auto [bones, capacity] : {std::pair{1, 8}, {8, 8}, {9, 16}, {0, 0}, {136, 136}})
        EXPECT_EQ(TransformFeedbackBoneCapacity(bones), capacity) << bones;
    // 1024 components: the uniform array holds capacities below 82.
    EXPECT_EQ(ChooseTFMethodKind(80, Limits(1024, true)), kTFMethodUniform);
    // A bone takes three rows of four floats, 12 components. 88 bones need 1056 and no longer fit
    // in 1024, whereas 80 bones need 960. The next choice is a uniform buffer, then a texture.
    EXPECT_EQ(ChooseTFMethodKind(88, Limits(1024, true)), kTFMethodUniformBuffer);
    EXPECT_EQ(ChooseTFMethodKind(88, Limits(1024, false)), kTFMethodTexture);
    // 88 bones of 48 bytes need a block of 4224 bytes; the limit given is one byte less, so the
    // buffer is ruled out.
    EXPECT_EQ(ChooseTFMethodKind(88, Limits(1024, true, 88 * 48 - 1)), kTFMethodTexture);
    // The capacity is compared with the maximum texture size: 136 just fits a limit of 136, and
    // 144 does not.
    EXPECT_TRUE(IsTFMethodCompatible(kTFMethodTexture, 136, Limits(0, false, 0, 136)));
    EXPECT_FALSE(IsTFMethodCompatible(kTFMethodTexture, 144, Limits(0, false, 0, 136)));

    // Rows 0-2 of each column-major matrix; slots past the count untouched.
    Matrix4x4f m;
    // Each element holds its own index, so the expected numbers below show directly which element
    // went where: row 0 is elements 0, 4, 8 and 12.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i);
    // Room for two bones of 12 floats. The capacity passed is 8, so filling every slot would write
    // 96 floats and run past the end; one matrix must write 12 and no more.
    std::vector<float> out(24, -1.0f);
    PackBoneMatrices(&m, 1, 8, out.data());
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 12),
              (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14}));
    EXPECT_EQ(out[12], -1.0f);
}

TEST(TransformFeedbackSkinning, SourcesFollowTheChannelsAndPassTheReferenceCompiler)
{
    // With mask 0x1 there is no normal, so the bone inputs move up to locations 1 and 2. Locations
    // follow the channels present and are not fixed per channel.
    const std::string plain = TransformFeedbackVertexShaderSource(0x1, 4, kTFMethodUniform, 8, true);
    EXPECT_EQ(plain.find("in_normal"), std::string::npos);
    EXPECT_NE(plain.find("layout(location=1) in ivec4 in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(plain.find("layout(location=2) in vec4  in_boneWeights;\n"), std::string::npos);
    // Mask 0x83 brings in normal and tangent. The normal takes location 1, which pushes the bone
    // indices to 2 and the tangent to 4, behind the weights.
    const std::string full = TransformFeedbackVertexShaderSource(0x83, 2, kTFMethodUniformBuffer, 16, true);
    EXPECT_NE(full.find("layout(location=1) in vec3 in_normal;\n"), std::string::npos);
    EXPECT_NE(full.find("layout(location=2) in ivec2 in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(full.find("layout(location=4) in vec4 in_tangent;\n"), std::string::npos);
    EXPECT_NE(full.find("const int max_bone_count = 16;\n"), std::string::npos);
    // Desktop GLSL 1.50 has no layout locations for vertex inputs in the core language, so that
    // variant has to enable the extension.
    EXPECT_NE(TransformFeedbackVertexShaderSource(0x1, 1, kTFMethodTexture, 8, false)
                  .find("#version 150\n\n#extension GL_ARB_explicit_attrib_location : enable\n"),
              std::string::npos);
    EXPECT_EQ(TransformFeedbackFragmentShaderSource(true),
              "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
              "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n");

    // Checked first, so that a missing tool is reported as such and not as a fault in the
    // generated sources.
    ASSERT_EQ(std::system("glslangValidator --version > /dev/null 2>&1"), 0) << "glslang-tools missing";
    std::vector<std::pair<std::string, std::string>> sources;
    for (bool es : {true, false})
    {
        sources.push_back({TransformFeedbackFragmentShaderSource(es), "frag"});
        // Every combination goes into one compiler run: for each dialect one fragment shader and 3
        // * 3 * 4 = 36 vertex shaders, 74 sources in all.
        for (int kind : {kTFMethodUniform, kTFMethodUniformBuffer, kTFMethodTexture})
            for (int bones : {1, 2, 4})
                for (uint32_t mask : {0x1u, 0x3u, 0x81u, 0x83u})
                    sources.push_back({TransformFeedbackVertexShaderSource(mask, bones, kind, 24, es), "vert"});
    }
    EXPECT_EQ(Validate(sources), 0);
}

namespace
{
// Position and normal, 24 bytes, matching channel mask 0x3. The skinned output has the same
// layout, which is why the read-back maps 24 bytes per vertex.
struct SkinVertex
{
    float position[3];
    float normal[3];
};
// The four weights come before the four indices, 32 bytes in all. The struct is uploaded as raw
// bytes, so its order and size are part of the input format.
struct SkinWeights
{
    float weight[4];
    int32_t index[4];
};

// CPU skinning: the weighted sum of the bone matrices applied to the point
// and to the normal as a direction.
void CpuSkin(const std::vector<Matrix4x4f>& bones, const SkinVertex& v, const SkinWeights& w, float* out)
{
    Matrix4x4f m;
    // The matrix is a running sum, so it has to start at zero.
    std::memset(m.m_Data, 0, sizeof(m.m_Data));
    for (int b = 0; b < 4; ++b)
        if (b == 0 || w.weight[b] > 0.0f)
            for (int i = 0; i < 16; ++i)
                m.m_Data[i] += bones[size_t(w.index[b])].m_Data[i] * w.weight[b];
    const Vector3f p = m.MultiplyPoint3(Vector3f(v.position[0], v.position[1], v.position[2]));
    // The normal is transformed without the translation and is not brought back to unit length.
    const Vector3f n = m.MultiplyVector3(Vector3f(v.normal[0], v.normal[1], v.normal[2]));
    const float r[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
    std::memcpy(out, r, sizeof(r));
}
} // namespace

TEST_F(TransformFeedbackSkinningTest, SkinnedOutputMatchesCpuSkinningForEachMethod)
{
    struct Case
    {
        const char* what;
        // These two limits steer the choice. The 12 bones get a capacity of 16, or 192 components:
        // 1024 holds them, 64 does not. Without uniform blocks the texture is left.
        int components;
        bool blocks;
        int kind;
        float tolerance;
    } cases[] = {{"uniform array", 1024, true, kTFMethodUniform, 1e-5f},
                 {"uniform block", 64, true, kTFMethodUniformBuffer, 1e-5f},
                 // A highp sampler: the default lowp one read at half precision.
                 {"texture", 64, false, kTFMethodTexture, 1e-5f}};
    for (const Case& c : cases)
    {
        GfxDeviceGLES& d = Start();
        GLESCapabilities& caps = GetGLESCaps();
        const bool realBlocks = caps.hasUniformBuffers;
        // Set after Start, which makes the device, and before the pose buffer is filled, so that
        // the method is chosen under these limits.
        caps.maxVertexUniformComponents = c.components;
        caps.hasUniformBuffers = c.blocks && realBlocks;

        const int boneCount = 12;
        std::vector<Matrix4x4f> bones(boneCount);
        for (int b = 0; b < boneCount; ++b)
        {
            // Half the rotation angle, as a quaternion needs: bone b turns by 0.3 * b radians
            // about z. Bone 0 is neither turned nor scaled and just moves by (0, 2, 0).
            const float half = 0.15f * float(b);
            const Quaternionf q(0.0f, 0.0f, std::sin(half), std::cos(half));
            bones[size_t(b)].SetTRS(Vector3f(float(b), 2.0f - float(b), 0.5f * float(b)), q,
                                    Vector3f(1.0f + 0.1f * float(b), 1, 1));
        }
        const uint32_t n = 40;
        std::vector<SkinVertex> vertices(n);
        std::vector<SkinWeights> weights(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            vertices[i] = {{float(i) * 0.25f, float(i % 5), -float(i) * 0.1f}, {0.0f, 1.0f, float(i % 3)}};
            // The weights add up to 1 for every vertex. Even vertices have a zero third weight
            // before a used fourth one, so stopping at the first zero would show. Indices wrap at
            // 12: vertex 10 uses bones 10, 1, 3 and 5.
            weights[i] = {{0.5f, 0.3f, i % 2 ? 0.2f : 0.0f, i % 2 ? 0.0f : 0.2f},
                          {int32_t(i % 12), int32_t((i + 3) % 12), int32_t((i + 5) % 12), int32_t((i + 7) % 12)}};
        }
        VertexBuffer* source = d.CreateVertexBuffer();
        d.UpdateBuffer(source, 0, 0, uint32_t(n * sizeof(SkinVertex)), vertices.data(), 0);
        VertexBuffer* skin = d.CreateVertexBuffer();
        d.UpdateBuffer(skin, 0, 0, uint32_t(n * sizeof(SkinWeights)), weights.data(), 0);
        // Left without any data, so its storage has to come from the skinning itself.
        VertexBuffer* destination = d.CreateVertexBuffer();

        GPUSkinPoseBuffer* pose = d.CreateGPUSkinPoseBuffer();
        ASSERT_NE(pose, nullptr) << c.what;
        d.UpdateSkinPoseBuffer(pose, bones.data(), boneCount);
        EXPECT_EQ(pose->GetBoneCount(), 16);
        // An assertion, because the next line dereferences the method.
        ASSERT_NE(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method, nullptr);
        EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(pose)->method->GetKind(), c.kind) << c.what;

        LogCapture log;
        GPUSkinningInfo info;
        info.skinBuffer = skin;
        info.vertexCount = n;
        info.bonesPerVertex = 4;
        info.channelMask = 0x3;
        // The job runs within the call, so the queue must be empty again and the output ready to
        // read.
        info.runNow = true;
        d.SkinOnGPU(source, pose, destination, &info);
        EXPECT_TRUE(log.Entries().empty()) << c.what;
        EXPECT_EQ(d.Skinning().GetQueuedJobCount(), 0u);

        DrawBufferGLES* out = static_cast<DrawBufferGLES*>(destination);
        ASSERT_NE(out->data, nullptr);
        const auto& gl = d.Wrapper().gl;
        // The copy-read target is used so that the vertex and feedback bindings are left alone.
        gl.glBindBuffer(GL_COPY_READ_BUFFER, out->data->GetName());
        const float* read =
            static_cast<const float*>(gl.glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(n * 24), GL_MAP_READ_BIT));
        ASSERT_NE(read, nullptr) << c.what;
        // Keeps the largest difference over all 240 floats, so one comparison after the buffer is
        // unmapped covers them all.
        float worst = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            float expected[6];
            CpuSkin(bones, vertices[i], weights[i], expected);
            for (int k = 0; k < 6; ++k)
                worst = std::max(worst, std::fabs(read[i * 6 + k] - expected[k]));
        }
        gl.glUnmapBuffer(GL_COPY_READ_BUFFER);
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        EXPECT_LE(worst, c.tolerance) << c.what;

        // Released inside the loop, because the next case makes a new device.
        d.DeleteGPUSkinPoseBuffer(pose);
        d.DeleteBuffer(source);
        d.DeleteBuffer(skin);
        d.DeleteBuffer(destination);
    }
}

TEST_F(TransformFeedbackSkinningTest, RequestsQueueUntilRunNowAndProgramsAreCachedPerKey)
{
    GfxDeviceGLES& d = Start();
    std::vector<Matrix4x4f> bones(136, Matrix4x4f::identity);
    GPUSkinPoseBuffer* small = d.CreateGPUSkinPoseBuffer();
    GPUSkinPoseBuffer* large = d.CreateGPUSkinPoseBuffer();
    d.UpdateSkinPoseBuffer(small, bones.data(), 8);
    d.UpdateSkinPoseBuffer(large, bones.data(), 136);
    const float vertex[6] = {1, 2, 3, 0, 1, 0};
    // With one bone per vertex the skin data is a single 4-byte index and no weight.
    const int32_t index = 0;
    VertexBuffer* source = d.CreateVertexBuffer();
    d.UpdateBuffer(source, 0, 0, sizeof(vertex), vertex, 0);
    VertexBuffer* skin = d.CreateVertexBuffer();
    d.UpdateBuffer(skin, 0, 0, sizeof(index), &index, 0);
    VertexBuffer* a = d.CreateVertexBuffer();
    VertexBuffer* b = d.CreateVertexBuffer();

    GPUSkinningInfo info;
    info.skinBuffer = skin;
    info.vertexCount = 1;
    info.bonesPerVertex = 1;
    info.channelMask = 0x1;
    // The first request is just queued: the count goes to 1 and the destination has no storage
    // yet.
    info.runNow = false;
    d.SkinOnGPU(source, small, a, &info);
    EXPECT_EQ(d.Skinning().GetQueuedJobCount(), 1u);
    EXPECT_EQ(static_cast<DrawBufferGLES*>(a)->data, nullptr); // nothing ran
    // Running now also runs what was queued before, so both destinations get their data from this
    // one call.
    info.runNow = true;
    d.SkinOnGPU(source, large, b, &info);
    EXPECT_EQ(d.Skinning().GetQueuedJobCount(), 0u);
    EXPECT_NE(static_cast<DrawBufferGLES*>(a)->data, nullptr);
    EXPECT_NE(static_cast<DrawBufferGLES*>(b)->data, nullptr);
    // Capacities 8 and 136 differ only in the capacity: two programs.
    EXPECT_EQ(d.Skinning().GetProgramCount(), 2u);
    // Same capacity, mask and bones per vertex as the first request, so the cached program is used
    // and the count stays at 2.
    d.SkinOnGPU(source, small, a, &info);
    EXPECT_EQ(d.Skinning().GetProgramCount(), 2u);
    // The program cache must be emptied here, since programs of the old resources cannot be used
    // with the new ones.
    d.RecreateResources();
    EXPECT_EQ(d.Skinning().GetProgramCount(), 0u);

    // Without the capability nothing is made.
    GetGLESCaps().hasGPUSkinning = false;
    EXPECT_EQ(d.CreateGPUSkinPoseBuffer(), nullptr);
    // These were made while the capability was on, and they must still be deletable after it is
    // switched off.
    d.DeleteGPUSkinPoseBuffer(small);
    d.DeleteGPUSkinPoseBuffer(large);
    for (VertexBuffer* buffer : {source, skin, a, b})
        d.DeleteBuffer(buffer);
}
