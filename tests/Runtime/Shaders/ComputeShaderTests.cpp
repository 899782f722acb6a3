// Compute shader assets: the stored form in both byte orders and against a
// hand-made stream, forged counts, the variant choice per device, and the
// runtime tables and device objects a load makes and hands back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A stream written by hand, in either byte order.
class Bytes
{
public:
    explicit Bytes(bool bigEndian) : m_Big(bigEndian) {}
    // For 0x01020304 the big-endian stream gets 01 02 03 04 and the other 04 03 02 01. Returning
    // the object lets a whole asset be written as one chain.
    Bytes& Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(m_Big ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    // Bytes go in as they are, with no length before them and in the same order for either kind of
    // stream.
    Bytes& Raw(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    // Padding is counted from the start of the stream, and an already aligned stream gets none.
    Bytes& Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    // "CS" takes 8 bytes: a length of 2, the two characters and two of padding.
    Bytes& Text(const std::string& s) { return Int(uint32_t(s.size())).Raw(s).Align(); }
    // A property name: its text, aligned.
    Bytes& Name(const std::string& s) { return Text(s).Align(); }
    std::vector<uint8_t> data;

private:
    bool m_Big;
};

// Name "CS" and one variant (renderer 11, level 3) with one kernel.
Bytes OneKernelAsset(bool big, uint32_t groupCount, std::vector<uint32_t> group)
{
    Bytes b(big);
    b.Text("CS").Int(1);                                   // name, variants
    b.Int(11).Int(3).Int(1);                               // renderer, level, kernels
    b.Name("Main");                                        // kernel name
    // After the count come the two names of the resource, the second empty, then 2, the bind point
    // the tests look for.
    b.Int(1).Name("Params").Name("").Int(2).Int(0).Int(0); // cbs: one resource
    b.Int(0);                                              // textures
    // One entry: sampler 3 at bind point 5.
    b.Int(1).Int(3).Int(5);                                // builtin samplers
    b.Int(0).Int(0);                                       // in, out buffers
    // The zero inside the code shows that it is read by its length and not as text; three bytes of
    // padding follow the five.
    b.Int(5).Raw(std::string("ab\0cd", 5)).Align();        // code
    // The count is written as given and not taken from the vector, so a caller has to keep the two
    // in step for the later fields to line up.
    b.Int(groupCount);
    for (uint32_t g : group)
        b.Int(g);
    b.Int(1).Name("Params").Int(64).Int(0); // constant buffers
    // A flag is a single byte, so three more are needed to end the asset on a multiple of 4.
    b.data.push_back(1);                    // resolved
    b.Align();
    return b;
}

void SetCode(ComputeShaderKernel& k, const char* text)
{
    // The length comes from strlen, so the stored code has no terminator and the text may not
    // contain a zero.
    k.code.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + std::strlen(text));
}

// Reads the bytes as the class's current layout, with no type tree. True needs both that nothing
// was read past the end and that the read stopped exactly there, so bytes left over count as a
// failure too.
template <class Reader> bool ReadInto(ComputeShader& shader, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    copy.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(copy);
    Reader reader(0);
    reader.GetCachedReader().InitRead(source, 0, copy.size());
    shader.VirtualRedirectTransfer(reader);
    return !reader.GetCachedReader().IsOutOfBounds() && reader.GetCachedReader().End() == copy.size();
}

// Through the class's own type tree, as a file whose layout or byte order
// differs is read.
bool ReadConverted(ComputeShader& shader, const std::vector<uint8_t>& bytes, bool big)
{
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    copy.assign(bytes.data(), bytes.data() + bytes.size());
    TypeTree tree;
    // The tree comes from the same class that reads, so the layouts agree and the byte order is
    // the one thing that can differ.
    BuildTypeTree(shader, tree, 0);
    MemoryCacheReader source(copy);
    ConvertingReadTransfer reader(source, 0, copy.size(), tree.Root(), big ? uint32_t(kSwapEndianess) : 0u);
    shader.VirtualRedirectTransfer(reader);
    // The trailing alignment is not a field: the end may stop short of it.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    // Up to three bytes may be left unread. OneKernelAsset ends with a one-byte flag and three of
    // padding, so the end lies 3 short of the size, and 3 + 1 still passes.
    return ok && reader.End() + 4 > copy.size();
}

// Records the compute objects asked of it.
class ComputeRecordingDevice : public ShaderRecordingDevice
{
public:
    using ShaderRecordingDevice::ShaderRecordingDevice;
    std::vector<std::string> log;
    // Handles are plain numbers counting up from 1, so null still means no program. The count goes
    // on after a destroy, which lets the log tell a second load's programs from the first's.
    int next = 1;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // Logging the code itself shows which kernel each program was made from, and in what
        // order.
        log.push_back("create " + std::string(reinterpret_cast<const char*>(code), size));
        return reinterpret_cast<ComputeProgramHandle>(intptr_t(next++));
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        log.push_back("destroy " + std::to_string(reinterpret_cast<intptr_t>(program)));
        // The caller's handle is cleared through the reference; the check for a null program after
        // Cleanup rests on this.
        program = nullptr;
    }
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferHandle* out) override
    {
        log.push_back("buffers " + std::to_string(count));
        // The handle carries the size it was made for, so a 16-byte buffer gets 116 and a test can
        // tell that sizes and handles are in the same order.
        for (int i = 0; i < count; ++i)
            out[i] = reinterpret_cast<ComputeConstantBufferHandle>(intptr_t(100 + sizes[i]));
    }
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle*) override
    {
        // Only the count is logged, and the handles passed in are left as they are.
        log.push_back("free buffers " + std::to_string(count));
    }
};

class ComputeShaderTest : public ::testing::Test
{
protected:
    // Classes are registered between the begin and finish calls of the test world. The
    // capabilities are saved before Use changes them, or TearDown would put back the changed
    // level.
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        ComputeShader::RegisterClass();
        FinishTestObjectWorld();
        savedCaps = GetGraphicsCaps();
        Use(kGfxRendererMetal, 0);
    }
    void TearDown() override
    {
        // Objects are destroyed while the recording device is still set, so one that hands its
        // programs back on the way out has a device to call.
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        // The capabilities are global, so a level left behind would reach later tests.
        GetGraphicsCaps() = savedCaps;
    }
    // Both device pointers get the same recorder, so calls made through either one land in the one
    // log. The level matters to the variant choice for the OpenGL renderers.
    void Use(int renderer, int openGLLevel)
    {
        device.SetRenderer(renderer);
        GetGraphicsCaps().openGLLevel = openGLLevel;
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
    }
    // A variant without kernels or buffers, which is all the choice tests need.
    static ComputeShaderVariant Variant(int renderer, int level)
    {
        ComputeShaderVariant v;
        v.targetRenderer = renderer;
        v.targetLevel = level;
        return v;
    }
    static ComputeShaderResource Res(const char* name, int bindPoint)
    {
        ComputeShaderResource r;
        r.name = FastPropertyName(name);
        r.bindPoint = bindPoint;
        return r;
    }
    static ComputeShaderCB CB(const char* name, int size)
    {
        ComputeShaderCB cb;
        cb.name = FastPropertyName(name);
        cb.byteSize = size;
        return cb;
    }
    // The test framework makes a new fixture for each test, so the log starts empty and the
    // handles start at 1 each time.
    ComputeRecordingDevice device{kGfxRendererMetal};
    GraphicsCaps savedCaps;
};
} // namespace

TEST_F(ComputeShaderTest, WrittenAssetsReadBackFieldForField)
{
    ComputeShader* shader = NewTestObject<ComputeShader>();
    shader->SetName("Blur");
    ComputeShaderVariant v = Variant(16, 7);
    v.resourcesResolved = true;
    v.kernels.resize(1);
    ComputeShaderKernel& k = v.kernels[0];
    k.name = FastPropertyName("CSMain");
    // The bind points run 1, 2, 3, 4 and the counter is 6 and 8, so fields read in the wrong order
    // would show up as wrong numbers.
    k.cbs.push_back(Res("Globals", 1));
    k.textures.push_back(Res("_Tex", 2));
    k.builtinSamplers.push_back({3, 5});
    k.inBuffers.push_back(Res("_In", 3));
    k.outBuffers.push_back(Res("_Out", 4));
    k.outBuffers[0].counter = {6, 8};
    SetCode(k, "xyz");
    k.threadGroupSize[0] = 8, k.threadGroupSize[1] = 4, k.threadGroupSize[2] = 2;
    v.constantBuffers.push_back(CB("Globals", 48));
    // The 16 is read back as the offset and the final 4 as the column count.
    v.constantBuffers[0].params.push_back({FastPropertyName("_Scale"), 0, 16, 0, 1, 4});
    shader->GetVariants().push_back(v);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*shader, bytes, 0);
    ComputeShader* back = NewTestObject<ComputeShader>();
    // The read goes into a second, new object, so a field that was not stored would show its
    // default and not the value set above.
    ReadObjectFromBuffer(*back, bytes, 0);
    EXPECT_STREQ(back->GetName(), "Blur");
    ASSERT_EQ(back->GetVariants().size(), 1u);
    const ComputeShaderVariant& r = back->GetVariants()[0];
    EXPECT_EQ(r.targetRenderer, 16);
    EXPECT_EQ(r.targetLevel, 7);
    EXPECT_TRUE(r.resourcesResolved);
    ASSERT_EQ(r.kernels.size(), 1u);
    const ComputeShaderKernel& rk = r.kernels[0];
    EXPECT_STREQ(rk.name.GetName(), "CSMain");
    ASSERT_EQ(rk.cbs.size(), 1u);
    EXPECT_EQ(rk.cbs[0].bindPoint, 1);
    EXPECT_STREQ(rk.textures[0].name.GetName(), "_Tex");
    EXPECT_EQ(rk.builtinSamplers[0].sampler, 3);
    EXPECT_EQ(rk.inBuffers[0].bindPoint, 3);
    EXPECT_EQ(rk.outBuffers[0].counter.bindpoint, 6);
    EXPECT_EQ(rk.outBuffers[0].counter.offset, 8);
    EXPECT_EQ(std::string(rk.code.begin(), rk.code.end()), "xyz");
    EXPECT_EQ(rk.threadGroupSize[1], 4u);
    EXPECT_EQ(rk.threadGroupSize[2], 2u);
    ASSERT_EQ(r.constantBuffers.size(), 1u);
    EXPECT_EQ(r.constantBuffers[0].byteSize, 48);
    EXPECT_EQ(r.constantBuffers[0].params[0].offset, 16);
    EXPECT_EQ(r.constantBuffers[0].params[0].colCount, 4);

    // No variants: the name, then one 32-bit zero.
    ComputeShader* empty = NewTestObject<ComputeShader>();
    empty->SetName("E");
    WriteObjectToBuffer(*empty, bytes, 0);
    // 12 bytes: the length 1, "E" with three of padding, and the zero count. The buffer still held
    // the larger asset before this write, so equality also shows that it is replaced and not
    // appended to.
    const std::vector<uint8_t> expected = Bytes(false).Text("E").Int(0).data;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST_F(ComputeShaderTest, SwappedStreamsReadLikeNativeOnesAndGroupSizesKeepAtMostThree)
{
    struct Case
    {
        uint32_t count;
        std::vector<uint32_t> stored;
        // The expected sizes. A single stored value leaves the other two at the 7 set before the
        // read, and of five the first three are kept.
        uint32_t x, y, z;
    } cases[] = {{3, {8, 4, 2}, 8, 4, 2}, {1, {16}, 16, 7, 7}, {5, {1, 2, 3, 4, 5}, 1, 2, 3}};
    for (const Case& c : cases)
    {
        for (bool big : {false, true})
        {
            ComputeShader* shader = NewTestObject<ComputeShader>();
            // What a count below three leaves alone.
            shader->GetVariants().resize(1);
            // The read keeps elements that already exist when the counts match, so the 7s put here
            // are still there for the sizes that the stream does not supply.
            shader->GetVariants()[0].kernels.resize(1);
            std::fill(shader->GetVariants()[0].kernels[0].threadGroupSize,
                      shader->GetVariants()[0].kernels[0].threadGroupSize + 3, 7u);
            const std::vector<uint8_t> bytes = OneKernelAsset(big, c.count, c.stored).data;
            // The same asset in the other byte order goes through the swapping reader, and the
            // expectations below are shared by both.
            const bool ok = big ? ReadInto<SwappedStreamReadTransfer>(*shader, bytes)
                                : ReadInto<StreamReadTransfer>(*shader, bytes);
            ASSERT_TRUE(ok) << c.count << " " << big;
            const ComputeShaderVariant& v = shader->GetVariants()[0];
            EXPECT_EQ(v.targetRenderer, 11);
            EXPECT_EQ(v.targetLevel, 3);
            EXPECT_TRUE(v.resourcesResolved);
            const ComputeShaderKernel& k = v.kernels[0];
            EXPECT_STREQ(k.name.GetName(), "Main");
            EXPECT_EQ(k.cbs[0].bindPoint, 2);
            EXPECT_EQ(k.builtinSamplers[0].bindPoint, 5);
            EXPECT_EQ(std::string(k.code.begin(), k.code.end()), std::string("ab\0cd", 5)); // never reordered
            EXPECT_EQ(k.threadGroupSize[0], c.x) << c.count;
            EXPECT_EQ(k.threadGroupSize[1], c.y) << c.count;
            EXPECT_EQ(k.threadGroupSize[2], c.z) << c.count;
            // The fields after a surplus of values still line up.
            EXPECT_EQ(v.constantBuffers[0].byteSize, 64);
        }
    }
}

TEST_F(ComputeShaderTest, CountsBeyondTheDataAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"variants", Bytes(false).Text("CS").Int(0x7fffffff).data},
        // 40 kernels cannot fit in the 40 bytes that follow.
        {"kernels", Bytes(false).Text("CS").Int(1).Int(11).Int(3).Int(40).Raw(std::string(40, '\0')).data},
        {"negative", Bytes(false).Text("CS").Int(0xffffffffu).data},
    };
    for (const Case& c : cases)
    {
        ComputeShader* shader = NewTestObject<ComputeShader>();
        EXPECT_FALSE(ReadInto<StreamReadTransfer>(*shader, c.bytes)) << c.what;
        // The kernels are counted and not the variants, since a refused read may have made the
        // variant before it came to the forged count.
        size_t kernels = 0;
        for (const ComputeShaderVariant& v : shader->GetVariants())
            kernels += v.kernels.size();
        EXPECT_EQ(kernels, 0u) << c.what;
    }
}

TEST_F(ComputeShaderTest, ConvertedReadsMatchNativeOnesAndRefuseCountsBeyondTheData)
{
    for (bool big : {false, true})
    {
        ComputeShader* shader = NewTestObject<ComputeShader>();
        ASSERT_TRUE(ReadConverted(*shader, OneKernelAsset(big, 3, {8, 4, 2}).data, big)) << big;
        // This has to hold before the first variant is referenced; the kernel and buffer counts
        // are checked before use for the same reason.
        ASSERT_EQ(shader->GetVariants().size(), 1u);
        const ComputeShaderVariant& v = shader->GetVariants()[0];
        ASSERT_EQ(v.kernels.size(), 1u);
        EXPECT_STREQ(v.kernels[0].name.GetName(), "Main");
        EXPECT_EQ(v.kernels[0].builtinSamplers[0].bindPoint, 5);
        EXPECT_EQ(v.kernels[0].threadGroupSize[1], 4u);
        ASSERT_EQ(v.constantBuffers.size(), 1u);
        EXPECT_EQ(v.constantBuffers[0].byteSize, 64);

        // 40 kernels in the 40 bytes that follow: a byte each would fit, a
        // stored kernel's fields do not.
        const std::vector<uint8_t> forged =
            Bytes(big).Text("CS").Int(1).Int(11).Int(3).Int(40).Raw(std::string(40, '\0')).data;
        // A new object again, so kernels from the good read above cannot be mistaken for ones the
        // forged count made.
        ComputeShader* refused = NewTestObject<ComputeShader>();
        EXPECT_FALSE(ReadConverted(*refused, forged, big)) << big;
        size_t kernels = 0;
        for (const ComputeShaderVariant& r : refused->GetVariants())
            kernels += r.kernels.size();
        EXPECT_EQ(kernels, 0u) << big;
    }
}

TEST_F(ComputeShaderTest, VariantChoiceFollowsTheDeviceAndItsLevel)
{
    struct Case
    {
        const char* what;
        int renderer, glLevel;
        std::vector<std::pair<int, int>> variants;
        // For renderers 11 and 17 the highest level not above the device's wins: at level 9 the
        // choice among 4, 6 and 8 is 8. Level 5 on a level 3 device is passed over, so a new
        // variant lands at index 1. Metal takes its first variant whatever the level, and another
        // renderer's variant is skipped even when its level matches.
        int chosen; // index; the count of variants when one is appended
    } cases[] = {
        {"exact level", 11, 3, {{11, 1}, {11, 2}, {11, 3}}, 2}, {"highest lower", 11, 3, {{11, 1}, {11, 2}}, 1},
        {"first of equals", 11, 3, {{11, 2}, {11, 2}}, 0},      {"other family", 11, 3, {{11, 5}}, 1},
        {"other renderer", 11, 3, {{8, 3}, {11, 1}}, 1},        {"metal takes the first", 16, 0, {{16, 0}, {16, 7}}, 0},
        {"metal skips others", 16, 0, {{11, 3}, {16, 7}}, 1},   {"desktop", 17, 9, {{17, 4}, {17, 6}, {17, 8}}, 2},
    };
    for (const Case& c : cases)
    {
        Use(c.renderer, c.glLevel);
        ComputeShader* shader = NewTestObject<ComputeShader>();
        for (auto [r, l] : c.variants)
            shader->GetVariants().push_back(Variant(r, l));
        ComputeShaderVariant& v = shader->GetVariant(ComputeShader::kCurrentRenderer, 0);
        // The difference of the pointers is the index. The data pointer is taken after the call,
        // because an appended variant can move the whole array.
        EXPECT_EQ(&v - shader->GetVariants().data(), c.chosen) << c.what;
        if (size_t(c.chosen) == c.variants.size())
        {
            // A missing variant is appended empty for the device.
            EXPECT_EQ(v.targetRenderer, c.renderer);
            EXPECT_EQ(v.targetLevel, c.glLevel);
            EXPECT_TRUE(v.kernels.empty());
        }
    }
    // An explicit renderer allows no lower level.
    ComputeShader* shader = NewTestObject<ComputeShader>();
    // Level 2 would do for a current device at level 3, but here exactly 3 is asked for, so a
    // second variant is appended.
    shader->GetVariants().push_back(Variant(11, 2));
    EXPECT_EQ(shader->GetVariant(11, 3).targetLevel, 3);
    EXPECT_EQ(shader->GetVariants().size(), 2u);
}

TEST_F(ComputeShaderTest, LoadingBuildsBindingTablesAndTheShadowBlock)
{
    ComputeShader* shader = NewTestObject<ComputeShader>();
    ComputeShaderVariant v = Variant(16, 0);
    // Each buffer starts where the one before ends: 0, then 64, then 64 + 16 = 80, and the block
    // is 80 + 32 = 112 bytes.
    v.constantBuffers = {CB("A", 64), CB("B", 16), CB("C", 32)};
    v.kernels.resize(2);
    SetCode(v.kernels[0], "k0");
    // Kernels refer to buffers by name. "C" is the third buffer, so its bind point 4 goes to slot
    // 2, and "A" puts 1 in slot 0. "Missing" matches no buffer, so its 9 appears nowhere in the
    // table.
    v.kernels[0].cbs = {Res("C", 4), Res("A", 1), Res("Missing", 9)};
    v.kernels[0].builtinSamplers.push_back({3, 5});
    v.kernels[0].textures = {Res("_T0", 6), Res("_T1", 7)};
    v.kernels[0].outBuffers.push_back(Res("_O", 2));
    v.kernels[0].outBuffers[0].counter = {3, 12};
    SetCode(v.kernels[1], "k1");
    v.kernels[1].cbs = {Res("C", 0)};
    shader->GetVariants().push_back(v);
    shader->AfterLoad(0);

    ASSERT_EQ(shader->GetKernelCount(), 2);
    EXPECT_EQ(shader->GetConstantBufferOffsets()[0], 0);
    EXPECT_EQ(shader->GetConstantBufferOffsets()[1], 64);
    EXPECT_EQ(shader->GetConstantBufferOffsets()[2], 80);
    EXPECT_EQ(shader->GetConstantBufferSizes()[2], 32);
    ASSERT_EQ(shader->GetConstantBufferDataSize(), 112);
    EXPECT_EQ(std::vector<uint8_t>(shader->GetConstantBufferData(), shader->GetConstantBufferData() + 112),
              std::vector<uint8_t>(112, 0));
    // 100 plus the 16 bytes of "B", by the numbering of the recording device.
    EXPECT_EQ(reinterpret_cast<intptr_t>(shader->GetConstantBufferHandles()[1]), 116);

    const ComputeShaderRuntimeKernel* k = shader->GetRuntimeKernels();
    EXPECT_EQ(reinterpret_cast<intptr_t>(k[0].program), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(k[1].program), 2);
    // Same buffer, each kernel its own bind point; unused stays -1.
    EXPECT_EQ(std::vector<int>(k[0].constantBufferBindPoint, k[0].constantBufferBindPoint + 4),
              (std::vector<int>{1, -1, 4, -1}));
    EXPECT_EQ(std::vector<int>(k[1].constantBufferBindPoint, k[1].constantBufferBindPoint + 3),
              (std::vector<int>{-1, -1, 0}));
    // The sampler is in the upper 16 bits and the bind point in the lower: 3 and 5.
    EXPECT_EQ(k[0].builtinSampler[0], 0x30005u);
    EXPECT_EQ(k[0].textureBindPoint[1], 7);
    EXPECT_EQ(k[0].textureDimension[1], 2);
    EXPECT_EQ(k[0].outBindPoint[0], 2);
    EXPECT_EQ(k[0].outCounter[0].offset, 12);
    EXPECT_EQ(k[0].outDimension[0], 2);
    // Programs are made in kernel order, and the buffers follow in a single call for all three.
    EXPECT_EQ(device.log, (std::vector<std::string>{"create k0", "create k1", "buffers 3"}));

    // Loading again hands the first programs back before making new ones.
    device.log.clear();
    shader->AfterLoad(0);
    EXPECT_EQ(device.log, (std::vector<std::string>{"destroy 1", "destroy 2", "free buffers 3", "create k0",
                                                    "create k1", "buffers 3"}));
    device.log.clear();
    // The second load's programs are the ones released, with the handles 3 and 4 since the device
    // does not start its count again.
    shader->Cleanup();
    EXPECT_EQ(device.log, (std::vector<std::string>{"destroy 3", "destroy 4", "free buffers 3"}));
    EXPECT_EQ(shader->GetKernelCount(), 2); // the tables stay
    EXPECT_EQ(shader->GetRuntimeKernels()[0].program, nullptr);
}

TEST_F(ComputeShaderTest, AMissingVariantOrTooManyBindingsMakeNothing)
{
    // No variant for Metal: an empty one is added, kept and saved.
    ComputeShader* shader = NewTestObject<ComputeShader>();
    // A variant for renderer 11 is of no use to the Metal device that SetUp chose, which is
    // renderer 16.
    shader->GetVariants().push_back(Variant(11, 3));
    shader->AfterLoad(0);
    EXPECT_EQ(shader->GetKernelCount(), 0);
    EXPECT_EQ(shader->GetConstantBufferDataSize(), 0);
    // The empty variant still goes through the buffer call, with a count of zero, and makes no
    // program.
    EXPECT_EQ(device.log, (std::vector<std::string>{"buffers 0"}));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*shader, bytes, 0);
    ComputeShader* back = NewTestObject<ComputeShader>();
    ReadObjectFromBuffer(*back, bytes, 0);
    // The variant added by the load is part of the asset from then on, so it is written out after
    // the original one.
    ASSERT_EQ(back->GetVariants().size(), 2u);
    EXPECT_EQ(back->GetVariants()[1].targetRenderer, 16);

    // Seventeen textures do not fit the tables: the asset is refused.
    device.log.clear();
    ComputeShader* big = NewTestObject<ComputeShader>();
    ComputeShaderVariant v = Variant(16, 0);
    v.kernels.resize(1);
    // One more than a kernel's texture table holds.
    v.kernels[0].textures.assign(17, Res("_T", 0));
    big->GetVariants().push_back(v);
    LogCapture log;
    big->AfterLoad(0);
    EXPECT_EQ(big->GetKernelCount(), 0);
    // Not even the call for zero buffers is made, unlike for an empty variant: the counts are
    // checked before the device is used.
    EXPECT_TRUE(device.log.empty());
    EXPECT_TRUE(log.Contains("more than 16"));

    // A stored constant-buffer size past what a device binds (sixteen of
    // 2^31 - 1 would also overflow the total) or below zero is refused
    // before any block is made; 64 KiB is still taken.
    for (int32_t size : {int32_t(0x7fffffff), int32_t(kComputeMaxConstantBufferSize + 1), -1, int32_t(65536)})
    {
        device.log.clear();
        ComputeShader* huge = NewTestObject<ComputeShader>();
        ComputeShaderVariant h = Variant(16, 0);
        h.kernels.resize(1);
        SetCode(h.kernels[0], "k");
        // Sixteen buffers of one size, so the accepted case also checks the sum: 16 x 65536 is
        // 1048576 bytes.
        for (int c = 0; c < 16; ++c)
            h.constantBuffers.push_back(CB("Big", size));
        huge->GetVariants().push_back(h);
        LogCapture sizes;
        huge->AfterLoad(0);
        const bool taken = size >= 0 && size <= kComputeMaxConstantBufferSize;
        // The one kernel is valid in every case, so a count of zero comes from the buffer sizes
        // and shows that the whole asset is turned down, not just the buffers.
        EXPECT_EQ(huge->GetKernelCount(), taken ? 1 : 0) << size;
        EXPECT_EQ(huge->GetConstantBufferDataSize(), taken ? 16 * size : 0) << size;
        EXPECT_EQ(sizes.Contains("cannot be used"), !taken) << size;
    }
}
