// A compute shader asset loaded on Mesa at the ES 3.1 level (which the
// shipped start-up never picks): its GLSL ES kernel becomes a program and
// the linked program rewrites the kernel's thread-group size and lists.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "platform/gles/EglContext.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// GLSL needs the version directive before anything else. The local size gives only x and y, so z
// defaults to 1. The one block is a storage buffer, so the program has no uniform blocks.
const char kKernel[] = "#version 310 es\n"
                       "layout(local_size_x = 8, local_size_y = 8) in;\n"
                       "layout(std430, binding = 1) buffer Out { uint values[]; };\n"
                       "void main() { values[gl_LocalInvocationIndex] = 1u; }\n";

// Runs each test on a real OpenGL ES device. A failed ASSERT in SetUp skips the test body, but
// TearDown still runs, possibly with device still null.
class ComputeShaderGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before any EGL call, because Mesa reads it when it picks a driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        BeginTestObjectWorld();
        // Types have to be registered between the Begin and Finish calls, before any object of
        // them is made.
        NamedObject::RegisterClass();
        ComputeShader::RegisterClass();
        FinishTestObjectWorld();
        device = CreateGfxDeviceGLESAtLevel(3);
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(GetGLESCaps().hasCompute) << "this Mesa has no ES 3.1 compute: the compute asset path is untested";
        SetGfxDevice(device);
        SetRealGfxDevice(device);
    }
    void TearDown() override
    {
        // Objects go first, while the device that their programs belong to still exists. The
        // device is deleted last, once neither global points to it.
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
    }
    GfxDeviceGLES* device = nullptr;
};
} // namespace

TEST_F(ComputeShaderGLESTest, AKernelTakesItsThreadGroupSizeFromTheLinkedProgram)
{
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(GetGraphicsCaps().openGLLevel, 3);
    ComputeShader* shader = NewTestObject<ComputeShader>();
    ComputeShaderVariant variant;
    variant.targetRenderer = kGfxRendererOpenGLES3x;
    variant.targetLevel = 2; // the highest ES level below the device's
    variant.kernels.resize(1);
    // sizeof counts the terminating zero, so the stored code ends with one.
    variant.kernels[0].code.assign(reinterpret_cast<const uint8_t*>(kKernel),
                                   reinterpret_cast<const uint8_t*>(kKernel) + sizeof(kKernel));
    // A leftover block that the linked program does not have; it shows whether loading replaces
    // the stored list or adds to it.
    ComputeShaderCB stale;
    stale.name = FastPropertyName("Stale");
    stale.byteSize = 16;
    variant.constantBuffers.push_back(stale);
    // push_back stores a copy, so the results must be read back through the shader and not from
    // this local variant.
    shader->GetVariants().push_back(variant);

    // Builds the program from the stored source and rewrites the variant's lists from what was
    // linked.
    shader->AfterLoad(0);
    ASSERT_EQ(shader->GetKernelCount(), 1);
    EXPECT_NE(shader->GetRuntimeKernels()[0].program, nullptr);
    const ComputeShaderVariant& v = shader->GetVariants()[0];
    const ComputeShaderKernel& k = v.kernels[0];
    // No thread-group size was set above, so 8, 8 and 1 come from the program's local size.
    EXPECT_EQ(k.threadGroupSize[0], 8u);
    EXPECT_EQ(k.threadGroupSize[1], 8u);
    EXPECT_EQ(k.threadGroupSize[2], 1u);
    // The stored list is rebuilt from the program, which has no blocks.
    EXPECT_TRUE(v.constantBuffers.empty());
    EXPECT_EQ(shader->GetConstantBufferDataSize(), 0);
    // The storage buffer is found in the program, with bind point 1 from its layout qualifier.
    ASSERT_EQ(k.inBuffers.size(), 1u);
    EXPECT_EQ(k.inBuffers[0].bindPoint, 1);
    shader->Cleanup();
    // Cleanup drops the program but keeps the kernel entry, so index 0 can still be read.
    EXPECT_EQ(shader->GetRuntimeKernels()[0].program, nullptr);
}
