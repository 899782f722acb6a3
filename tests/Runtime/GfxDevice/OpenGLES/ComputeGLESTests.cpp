// Compute on Mesa at an ES 3.1 level: a kernel filling a storage buffer,
// the barriers around it, random-write targets, compute uniforms and the
// size of compute code taken from asset data.

#include "GLSLTestSupport.h"

#include <cstring>

#include "Runtime/GfxDevice/ComputeKernel.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Log of the barrier bits the device passes to GL, in call order. Start puts RecordBarrier into
// the device's function table in place of glMemoryBarrier; each call is noted here and then
// forwarded to the saved function, so the GPU work stays correctly ordered while the tests count
// barriers. Most checks compare this log before and after a dispatch, a read or an explicit flush.
// The list is shared by the tests, so Start empties it.
std::vector<GLbitfield>& Barriers()
{
    static std::vector<GLbitfield> barriers;
    return barriers;
}
// Start must fill this before a barrier is issued through the hook, since RecordBarrier calls it
// without a null check.
PFNGLMEMORYBARRIERPROC g_RealBarrier = nullptr;
void GL_APIENTRY RecordBarrier(GLbitfield bits)
{
    Barriers().push_back(bits);
    g_RealBarrier(bits);
}

// Each invocation writes one element. With _Add.x at 5, element 10 becomes 10 * 3 + 1 + 5 = 36.
// Four groups of 64 invocations fill 256 elements.
const char kKernel[] = "#version 310 es\n"
                       "layout(local_size_x = 64) in;\n"
                       "layout(std430, binding = 0) buffer Out { uint values[]; };\n"
                       "uniform vec4 _Add;\n"
                       "void main() { uint i = gl_GlobalInvocationID.x;\n"
                       "  values[i] = i * 3u + 1u + uint(_Add.x); }\n";

class ComputeGLESTest : public GLSLDeviceTest
{
protected:
    // Makes a device with compute and hooks its barrier call. The real pointer has to be saved
    // before the table entry is replaced: saving from a table that already holds RecordBarrier
    // would make the hook call itself without end. The log is cleared last, so barriers issued
    // during device creation don't count.
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(3);
        EXPECT_TRUE(GetGLESCaps().hasCompute);
        g_RealBarrier = d.Wrapper().gl.glMemoryBarrier;
        d.Wrapper().gl.glMemoryBarrier = &RecordBarrier;
        Barriers().clear();
        return d;
    }
};
} // namespace

TEST_F(ComputeGLESTest, KernelFillsAStorageBufferBehindOneBufferUpdateBarrier)
{
    GfxDeviceGLES& d = Start();
    // The code ends where its size says: the bytes after it are not read.
    std::string code = std::string(kKernel) + "garbage that does not compile";
    ComputeProgramHandle program =
        d.CreateComputeProgram(reinterpret_cast<const uint8_t*>(code.data()), std::strlen(kKernel));
    ASSERT_NE(program, nullptr);
    const ComputeBufferID buffer = d.CreateComputeBufferID();
    // 256 elements of 4 bytes, one for each invocation of the four groups dispatched below.
    d.CreateComputeBuffer(buffer, 256, 4, 0);
    ASSERT_NE(d.GetNativeComputeBufferPointer(buffer), nullptr);

    // The opaque program handle points to the GL program name, which is what the uniform query
    // needs.
    const GLint location = d.Wrapper().gl.glGetUniformLocation(*static_cast<uint32_t*>(program), "_Add");
    ComputeUniformParam add;
    add.type = 0;
    add.location = location;
    add.arraySize = 1;
    add.rows = 4;
    add.columns = 1;
    // The parameter takes 1 * 4 * 1 = 4 floats, but 20 bytes hold five. The first four are used
    // and the 99 is dropped with a message.
    const float values[5] = {5, 0, 0, 0, 99};
    LogCapture log;
    d.SetComputeUniform(program, add, 20, values);
    EXPECT_EQ(log.Count("ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The "
                        "excess data is being discarded."),
              1u);
    // Three floats are too few, so the whole update is refused. The results below prove it: they
    // contain the earlier 5 and not 1000.
    const float wrong[3] = {1000, 0, 0};
    d.SetComputeUniform(program, add, 12, wrong);
    EXPECT_EQ(log.Count("ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set "
                        "uniform."),
              1u);

    // Bound as a random-write target: written by the dispatch.
    d.BindComputeBuffer(buffer, 0, -1, -1, false, true);
    d.DispatchComputeProgram(program, 4, 1, 1);
    // The dispatch issues no barrier of its own. The need for one stays pending until something
    // uses the written data, here the read of the buffer.
    EXPECT_TRUE(Barriers().empty());
    std::vector<uint32_t> out(256, 0);
    d.GetComputeBufferData(buffer, out.data(), out.size() * 4);
    ASSERT_EQ(Barriers().size(), 1u);
    EXPECT_EQ(Barriers()[0], GLbitfield(GL_BUFFER_UPDATE_BARRIER_BIT));
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], i * 3u + 1u + 5u) << i;

    d.DestroyComputeBuffer(buffer);
    EXPECT_EQ(d.GetNativeComputeBufferPointer(buffer), nullptr);
    // The handle is taken by reference and set to null, so it can't be used again by mistake.
    d.DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
}

TEST_F(ComputeGLESTest, SecondWritingDispatchFlushesTheStorageBarrier)
{
    GfxDeviceGLES& d = Start();
    ComputeProgramHandle program =
        d.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kKernel), std::strlen(kKernel));
    ASSERT_NE(program, nullptr);
    const ComputeBufferID buffer = d.CreateComputeBufferID();
    d.CreateComputeBuffer(buffer, 256, 4, 0);
    // The first dispatch has no earlier write to wait for. The second writes the buffer the first
    // one wrote, so two dispatches give a single storage barrier.
    for (int i = 0; i < 2; ++i)
    {
        d.BindComputeBuffer(buffer, 0, -1, -1, false, true);
        d.DispatchComputeProgram(program, 4, 1, 1);
    }
    ASSERT_EQ(Barriers().size(), 1u);
    EXPECT_EQ(Barriers()[0], GLbitfield(GL_SHADER_STORAGE_BARRIER_BIT));
    // A pending vertex-attribute barrier waits for a draw flush.
    d.Compute().pendingBarriers |= 1u << kBarrierVertexAttrib;
    // No buffer is bound again before this dispatch, and it adds nothing to the log. The
    // vertex-attribute bit survives it and comes out alone in the explicit flush.
    d.DispatchComputeProgram(program, 4, 1, 1);
    EXPECT_EQ(Barriers().size(), 1u);
    d.FlushPendingBarriers();
    ASSERT_EQ(Barriers().size(), 2u);
    EXPECT_EQ(Barriers()[1], GLbitfield(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT));
    d.DestroyComputeBuffer(buffer);
    d.DestroyComputeProgram(program);
}

TEST_F(ComputeGLESTest, RandomWriteTargetsAndFailedPrograms)
{
    GfxDeviceGLES& d = Start();
    LogCapture log;
    d.SetRandomWriteTargetTexture(2, 77);
    d.SetRandomWriteTargetTexture(8, 78);
    d.SetRandomWriteTargetBuffer(-1, 5);
    // Indices 8 and -1 are refused with one message each, and neither moves the highest target
    // away from 2.
    EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u);
    EXPECT_EQ(d.Compute().highestTarget, 2);
    // A slot holds either a texture or a buffer, so setting the buffer clears texture 77 from the
    // same slot.
    d.SetRandomWriteTargetBuffer(2, 9);
    EXPECT_EQ(d.Compute().targets[2].texture, 0u);
    EXPECT_EQ(d.Compute().targets[2].buffer, 9u);
    EXPECT_TRUE(d.HasActiveRandomWriteTarget());
    d.ClearRandomWriteTargets();
    EXPECT_FALSE(d.HasActiveRandomWriteTarget());

    const char broken[] = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() { nope; }\n";
    // The size leaves out the terminating zero of the array. A kernel that fails to compile gives
    // a null handle, as does empty input.
    EXPECT_EQ(d.CreateComputeProgram(reinterpret_cast<const uint8_t*>(broken), sizeof(broken) - 1), nullptr);
    EXPECT_EQ(d.CreateComputeProgram(nullptr, 0), nullptr);

    // Without compute (ES 3.0) nothing is created.
    GfxDeviceGLES& es3 = MakeDevice(2);
    const ComputeBufferID id = es3.CreateComputeBufferID();
    es3.CreateComputeBuffer(id, 4, 4, 0);
    EXPECT_EQ(es3.GetNativeComputeBufferPointer(id), nullptr);
    // The handle starts out non-null, so finding null afterwards proves that the call wrote it.
    // The value is never dereferenced here.
    ComputeConstantBufferHandle handle = reinterpret_cast<ComputeConstantBufferHandle>(1);
    const uint32_t size = 64;
    es3.CreateComputeConstantBuffers(1, &size, &handle);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(ComputeGLESTest, ResolvedResourcesOfAKernel)
{
    GfxDeviceGLES& d = Start();
    const char kernelText[] = "#version 310 es\n"
                              "layout(local_size_x = 8, local_size_y = 4) in;\n"
                              "layout(std430, binding = 2) buffer Data { uint values[]; };\n"
                              "layout(rgba8, binding = 1) uniform highp writeonly image2D _Out;\n"
                              "layout(std140) uniform Params { uvec4 _Offset; };\n"
                              "uniform vec4 _Add;\n"
                              "void main() { uint i = gl_GlobalInvocationID.x;\n"
                              "  values[i] = i + _Offset.x + uint(_Add.x);\n"
                              "  imageStore(_Out, ivec2(0), vec4(1.0)); }\n";
    ComputeProgramHandle program =
        d.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kernelText), sizeof(kernelText) - 1);
    ASSERT_NE(program, nullptr);
    ComputeKernelDescription kernel;
    ComputeSharedConstantBuffers shared;
    ComputeProgramResources resources;
    d.ResolveComputeProgramResources(program, kernel, &shared, resources, 0);
    EXPECT_EQ(kernel.threadGroupSize[0], 8u);
    EXPECT_EQ(kernel.threadGroupSize[1], 4u);
    // The kernel declares no z size, and GLSL then takes 1.
    EXPECT_EQ(kernel.threadGroupSize[2], 1u);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].nameId, Id("Data"));
    EXPECT_EQ(kernel.buffers[0].binding, 2);
    ASSERT_EQ(kernel.images.size(), 1u);
    EXPECT_EQ(kernel.images[0].unit, 1);
    EXPECT_EQ(kernel.imageKinds[0], 4u);
    // A uniform block is described in two places: the kernel keeps its binding, while the shared
    // list keeps the buffer itself.
    ASSERT_EQ(kernel.constantBufferBindings.size(), 1u);
    ASSERT_EQ(shared.buffers.size(), 1u);
    EXPECT_EQ(shared.buffers[0].nameId, Id("Params"));
    // _Offset belongs to a block and _Out is an image, so _Add is the one plain uniform left to
    // list.
    ASSERT_EQ(resources.uniforms.size(), 1u);
    const ComputeUniformParam& add = resources.uniforms[0];
    EXPECT_EQ(add.nameId, Id("_Add"));
    EXPECT_EQ(add.rows, 4);
    EXPECT_EQ(add.columns, 1);
    // An update keeps the lists and the shared buffers as they are.
    d.ResolveComputeProgramResources(program, kernel, &shared, resources, 1);
    // A resolve that appended again would leave two entries in each of these lists.
    EXPECT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(shared.buffers.size(), 1u);
    EXPECT_EQ(kernel.constantBufferBindings.size(), 1u);
    d.DestroyComputeProgram(program);
}
