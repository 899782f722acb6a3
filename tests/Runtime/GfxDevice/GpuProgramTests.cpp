// Program-type rules on the no-device, OpenGL ES and Metal renderers, and the
// vertex-declaration cache, also under concurrent lookups.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// The complete expected message. The type table counts its occurrences in the captured log.
const char* const kUnrecognised = "GpuProgram creation error: shader program type is unrecognised. You might have a "
                                  "precompiled shader asset from an old Zazav version.";

// Carries nothing but a family number, which lets a test tell which builder was called: 1 for
// GLSL, 2 for Metal.
class TestProgram : public GpuProgram
{
public:
    explicit TestProgram(int family) { m_Family = family; }
};

// Installs builders that ignore the program code, so the tests exercise only the choice by type
// and renderer. The OpenGL ES capabilities are global state and are therefore saved and restored
// around each test.
class GpuPrograms : public testing::Test
{
protected:
    void SetUp() override
    {
        GpuProgramBuilders b;
        b.createGLSL = [](const void*, size_t, CreateGpuProgramOutput&) -> GpuProgram* { return new TestProgram(1); };
        b.createMetal = [](int, const void*, size_t, CreateGpuProgramOutput&) -> GpuProgram*
        { return new TestProgram(2); };
        SetGpuProgramBuilders(b);
        GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
        // The copy has to be taken before the accepted types are overwritten below, because
        // TearDown writes it back.
        m_SavedGLES = gles;
        // An OpenGL ES 3.0 context.
        gles.acceptedProgramTypes[0] = 4;
        // With 4 as the single accepted type, renderer 11 supports type 4 but rejects its
        // neighbours 3 and 5.
        gles.acceptedProgramTypeCount = 1;
    }
    void TearDown() override
    {
        GetGraphicsCaps().gles = m_SavedGLES;
        SetGpuProgramBuilders(GpuProgramBuilders());
        SetGfxDevice(nullptr);
    }
    GraphicsCapsGLES m_SavedGLES;
};

// Expected support (0 supported) and creation per type, per renderer.
struct TypeCase
{
    int type;
    // The number in each name is the renderer code, and the same goes for the creation fields.
    int support4, support11, support16;
    // 0 no program, 1 a GLSL program, 2 a Metal program, 3 no program and the
    // unrecognised-type error.
    int create4, create11, create16;
};

TEST_F(GpuPrograms, SupportAndCreationByTypeAndRenderer)
{
    // Support and creation are separate answers. Types 0, 26 and 40 report 0, supported, on each
    // renderer, yet creating them logs the error and returns no program. Types 23 and 24 are
    // supported on renderer 16 and give a Metal program there, while renderer 4 supports them and
    // creates nothing.
    const TypeCase cases[] = {
        {0, 0, 0, 0, 3, 3, 3},  {1, 0, 1, 1, 0, 0, 0},  {2, 0, 1, 1, 0, 0, 0},  {3, 0, 1, 1, 0, 0, 0},
        {4, 0, 0, 1, 0, 1, 0},  {5, 0, 1, 1, 0, 0, 0},  {8, 0, 1, 1, 0, 0, 0},  {9, 0, 1, 1, 0, 0, 0},
        {15, 0, 1, 1, 0, 0, 0}, {22, 0, 1, 1, 0, 0, 0}, {23, 0, 1, 0, 0, 0, 2}, {24, 0, 1, 0, 0, 0, 2},
        {25, 0, 1, 1, 0, 0, 0}, {26, 0, 0, 0, 3, 3, 3}, {40, 0, 0, 0, 3, 3, 3},
    };
    const int renderers[3] = {4, 11, 16};
    for (int r = 0; r < 3; ++r)
    {
        NullGfxDevice device;
        device.SetRenderer(renderers[r]);
        // IsGpuProgramTypeSupported takes no device argument, so the device under test has to be
        // the installed one.
        SetGfxDevice(&device);
        for (const TypeCase& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "renderer " << renderers[r] << " type " << c.type);
            const int support[3] = {c.support4, c.support11, c.support16};
            const int create[3] = {c.create4, c.create11, c.create16};
            EXPECT_EQ(IsGpuProgramTypeSupported(c.type), support[r]);
            LogCapture log;
            CreateGpuProgramOutput out;
            // Empty code is enough because the test builders never look at it.
            GpuProgram* p = device.CreateGpuProgram(c.type, "", 0, out);
            EXPECT_EQ(p != nullptr, create[r] == 1 || create[r] == 2);
            if (p != nullptr)
            {
                // Creation codes 1 and 2 were chosen to equal the family numbers, so they can be
                // compared directly.
                EXPECT_EQ(p->GetFamily(), create[r]);
                EXPECT_TRUE(p->IsSupported());
                // TestProgram sets neither the stage nor the input map, so these are the values a
                // new program starts with.
                EXPECT_EQ(p->GetStage(), -1);
                EXPECT_EQ(p->GetVertexInputMap()[7], -1);
            }
            EXPECT_EQ(log.Count(kUnrecognised), create[r] == 3 ? 1u : 0u);
            // Also checks the total, so a type that is merely unsupported must fail without
            // logging anything.
            EXPECT_EQ(log.Entries().size(), create[r] == 3 ? 1u : 0u);
            // Runs for failed creations too, so it is also called with null.
            device.DestroyGpuProgram(p);
        }
        SetGfxDevice(nullptr);
    }
}

// Counts creations and destructions. The counters are atomic because lookups from several threads
// may end up creating declarations.
class CountingCache : public VertexDeclarationCache
{
public:
    // Clear has to run here and not only in the base destructor: by then this class's
    // DestroyVertexDeclaration override could no longer be reached.
    ~CountingCache() override { Clear(); }
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override
    {
        created++;
        return new VertexDeclaration;
    }
    void DestroyVertexDeclaration(VertexDeclaration* d) override
    {
        destroyed++;
        delete d;
    }
};

// Builds a distinct layout for each seed from 0 to 31. Seeds 1 and 9 both use channel 1 but store
// offsets 1 and 9. The optional flip inverts the top bit of one byte, which always changes the
// key.
VertexChannelLayout Key(int seed, int byteToFlip = -1)
{
    VertexChannelLayout key;
    // Zeroes the whole object, any padding included, so equal seeds give identical bytes.
    std::memset(&key, 0, sizeof(key));
    key.channels[0].dimension = 3;
    key.channels[seed % 8].offset = uint8_t(seed);
    if (byteToFlip >= 0)
        reinterpret_cast<uint8_t*>(&key)[byteToFlip] ^= 0x80;
    return key;
}

TEST(VertexDeclarationCache, OneDeclarationPerKeyBeforeAndAfterMerging)
{
    CountingCache cache;
    VertexDeclaration* a = cache.GetVertexDeclaration(Key(1));
    EXPECT_EQ(cache.GetVertexDeclaration(Key(1)), a);
    EXPECT_EQ(cache.GetPendingCount(), 1u);
    cache.MergePending();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetMainCount(), 1u);
    EXPECT_EQ(cache.GetVertexDeclaration(Key(1)), a);
    EXPECT_EQ(cache.created.load(), 1);
    // Keys that differ in any one byte get their own declaration.
    for (int byte = 0; byte < 32; ++byte)
        EXPECT_NE(cache.GetVertexDeclaration(Key(1, byte)), a) << byte;
    // One declaration for the original key plus 32 for the flipped ones.
    EXPECT_EQ(cache.created.load(), 33);
    cache.Clear();
    // Clear must free the merged declaration as well as the 32 created since the merge.
    EXPECT_EQ(cache.destroyed.load(), 33);
    EXPECT_EQ(cache.GetMainCount(), 0u);
}

TEST(VertexDeclarationCache, ConcurrentLookupsShareDeclarations)
{
    CountingCache cache;
    // Keys 0 to 7 are merged before the threads start, so the lookups mix merged entries with keys
    // 8 to 31, which the threads race to create.
    for (int k = 0; k < 8; ++k)
        cache.GetVertexDeclaration(Key(k));
    cache.MergePending();
    const int kThreads = 4, kKeys = 32;
    // Each thread writes only to its own row, so the results need no lock.
    std::vector<std::vector<VertexDeclaration*>> seen(kThreads, std::vector<VertexDeclaration*>(kKeys));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 50; ++round)
                    for (int k = 0; k < kKeys; ++k)
                    {
                        // Every thread starts at a different key: thread 3 begins at 3 and wraps
                        // round to 2. Different keys are thus being created at the same time.
                        VertexDeclaration* d = cache.GetVertexDeclaration(Key((k + t) % kKeys));
                        VertexDeclaration*& first = seen[size_t(t)][size_t((k + t) % kKeys)];
                        // The first result is kept and later rounds must match it. The value 1
                        // marks a key for which this thread saw two different declarations.
                        if (first == nullptr)
                            first = d;
                        else if (first != d)
                            first = reinterpret_cast<VertexDeclaration*>(1);
                    }
            });
    for (std::thread& th : threads)
        th.join();
    // The 8 merged beforehand plus 24 created by the threads; a duplicate from a race would raise
    // the count.
    EXPECT_EQ(cache.created.load(), kKeys);
    for (int k = 0; k < kKeys; ++k)
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(k)], seen[0][size_t(k)]) << k;
    cache.MergePending();
    EXPECT_EQ(cache.GetMainCount(), size_t(kKeys));
    // Key 20 was first created by the threads, so this checks that merging keeps its pointer.
    EXPECT_EQ(cache.GetVertexDeclaration(Key(20)), seen[0][20]);
}
} // namespace
