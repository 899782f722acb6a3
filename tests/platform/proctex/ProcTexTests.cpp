// Our procedural-texture kit: package reading, identifier renaming on a
// second push, output copies with their channel shuffle, linked data reused
// without its size, the synchronous computation's callbacks, and floats from
// files that are not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/proctex/ProcTex.h"

// Builds tiny packages in memory, runs them through the linker and then the engine, and checks the
// pixels that come out. WritePackage makes the bytes, the linker turns them into a linked block,
// and the engine computes from a copy of that block. Results reach the tests through OnOutput,
// which appends to whatever g_Outputs points at, so the pointer must be set before a compute that
// has outputs pushed, and it is cleared afterwards. LinkAndCompute wraps this path for the float
// tests, while the renaming test walks it step by step. The name declared here is the path of the
// file the last test reads.
extern const char* const ZZ_NAN_TIME_FINDING;

namespace
{
using namespace proctex;

// One graph with a size input (identifier 1) and one plain colour output (identifier 10). The four
// colour values differ, so a swapped channel shows up in the pixels.
std::vector<uint8_t> Package()
{
    PackageGraph g;
    g.name = "G";
    PackageInput size;
    size.name = "$outputsize";
    size.identifier = 1;
    size.type = 8;
    // The size defaults are exponents: 2 to the power of 1 in each direction gives the 2x2 that
    // the output description is later checked against.
    size.defaultValue[0] = 1;
    size.defaultValue[1] = 1; // 2x2
    g.inputs = {size};
    PackageOutput a;
    a.identifier = 10;
    a.colour[0] = 200;
    a.colour[1] = 100;
    a.colour[2] = 50;
    a.colour[3] = 255;
    g.outputs = {a};
    return WritePackage({g});
}

struct Collisions
{
    std::vector<std::vector<uint32_t>> seen;
};
// Records each rename as {kind, previous, renamed}, in the order the linker reports them. Kind is
// 1 for an input and 0 for an output, as the expectations in the renaming test show.
uint32_t OnCollision(uint32_t kind, uint32_t previous, uint32_t renamed, void* user)
{
    static_cast<Collisions*>(user)->seen.push_back({kind, previous, renamed});
    return kind;
}

struct Outputs
{
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<uint64_t> descriptions;
};
// OnOutput ignores its user pointer and writes here instead. It does not check for null, so a
// compute with pushed outputs needs this set first. It points at a local of the running test or
// helper and is reset before that local goes away.
Outputs* g_Outputs = nullptr;
// Backs the engine's allocations with malloc, which is why OnOutput can hand a retrieved buffer to
// free. Changing one of the two means changing the other.
void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}
// The callback gets an index, but the output is retrieved by identifier, so the description is
// looked up first. The ASSERT macros return from this callback alone; the test around it goes on
// and would then find fewer pixel entries.
void OnOutput(EngineHandle* handle, uint32_t index, void*)
{
    OutputDesc desc;
    ASSERT_EQ(EngineOutputDescription(handle, index, &desc), 0);
    OutputRecord r{};
    ASSERT_EQ(EngineRetrieveOutput(handle, 2, desc.identifier, 1, &r), 0);
    size_t bytes = 0;
    // Adds up the bytes of the whole mip chain at four bytes a pixel. Width sits in the low 16
    // bits of the description, height in the next 16 and the level count in bits 48 to 55. For 2x2
    // with two levels this is 16 + 4 = 20 bytes. A side that has reached 1 stays at 1, so long
    // thin images are counted correctly too.
    for (uint32_t w = r.description & 0xFFFF, h = (r.description >> 16) & 0xFFFF, m = 0; m < ((r.description >> 48) & 0xFF);
         ++m, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
        bytes += size_t(w) * h * 4;
    const uint8_t* p = static_cast<const uint8_t*>(r.buffer);
    g_Outputs->pixels.emplace_back(p, p + bytes);
    g_Outputs->descriptions.push_back(r.description);
    std::free(r.buffer);
}

TEST(ProcTexKit, PackagesRoundTripAndBadBytesAreRefused)
{
    std::vector<uint8_t> bytes = Package();
    std::vector<PackageGraph> graphs;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), graphs));
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_EQ(graphs[0].inputs[0].name, "$outputsize");
    EXPECT_EQ(graphs[0].outputs[0].colour[1], 100);
    // Every truncation, a forged graph count and trailing bytes are refused.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadPackage(bytes.data(), n, graphs)) << n;
    std::vector<uint8_t> forged = bytes;
    // Overwrites two bytes of the graph count with the largest values they can hold, so the
    // package claims far more graphs than its bytes contain.
    forged[8] = 0xFF;
    forged[9] = 0xFF;
    EXPECT_FALSE(ReadPackage(forged.data(), forged.size(), graphs));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ReadPackage(longer.data(), longer.size(), graphs));
}

TEST(ProcTexKit, ASecondPushRenamesAndCopiesShuffleChannels)
{
    LinkerContext* ctx = nullptr;
    ASSERT_EQ(LinkerContextCreate(kLinkerVersion, kLinkerPlatform, &ctx), 0);
    // The calls below go on using ctx, so a refused create has to leave the pointer from the first
    // one as it was.
    EXPECT_NE(LinkerContextCreate(kLinkerVersion, 26, &ctx), 0);
    Collisions collisions;
    ASSERT_EQ(LinkerSetCallback(ctx, kLinkerCallbackCollision, reinterpret_cast<void*>(&OnCollision), &collisions), 0);
    LinkerHandle* linker = nullptr;
    ASSERT_EQ(LinkerHandleCreate(ctx, &linker), 0);
    std::vector<uint8_t> bytes = Package();
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(collisions.seen.empty());
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()), 0);
    // Both pushes carry the same identifiers, 1 and 10. The first finds nothing to collide with;
    // the second has both its input and its output moved to the next number.
    ASSERT_EQ(collisions.seen.size(), 2u);
    EXPECT_EQ(collisions.seen[0], (std::vector<uint32_t>{1, 1, 2}));   // the input
    EXPECT_EQ(collisions.seen[1], (std::vector<uint32_t>{0, 10, 11})); // the output

    // A copy of output 10: RGB swapped around, alpha inverted through levels.
    ChannelRecord ch{};
    // Each entry names a source output, one of its channels and the two ends of a level range.
    // Channels 2, 1, 0 turn (200, 100, 50) into (50, 100, 200), and the range from 1 down to 0
    // turns alpha 255 into 0.
    ch.entries[0] = {10, 2, 0.0f, 1.0f};
    ch.entries[1] = {10, 1, 0.0f, 1.0f};
    ch.entries[2] = {10, 0, 0.0f, 1.0f};
    ch.entries[3] = {10, 3, 1.0f, 0.0f};
    ch.levelsApply = 1;
    uint32_t copy = 0;
    ASSERT_EQ(LinkerCreateOutputCopy(linker, &copy, 0, 0, 2, &ch), 0);
    ChannelRecord bad = ch;
    // One wrong source among four is enough to refuse the copy. The record is a duplicate, so ch
    // stays as it was.
    bad.entries[1].source = 999;
    uint32_t unused;
    EXPECT_EQ(LinkerCreateOutputCopy(linker, &unused, 0, 0, 2, &bad), kErrorUnknownIdentifier);
    EXPECT_EQ(LinkerSelectOutputs(linker, 1, 999), kErrorUnknownIdentifier);
    ASSERT_EQ(LinkerSelectOutputs(linker, 1, 10), 0);
    const void* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(LinkerLink(linker, &data, &size), 0);
    // Takes its own copy of the linked bytes, because the linker and its context are released
    // before the engine reads them.
    std::vector<uint8_t> linked(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    LinkerHandleRelease(linker);
    LinkerContextRelease(ctx);

    EngineContext* engine = nullptr;
    ASSERT_EQ(EngineContextCreate(nullptr, kEngineVersion, 0, &engine), 0);
    EngineSetCallback(engine, kCallbackAllocate, reinterpret_cast<void*>(&Allocate));
    EngineSetCallback(engine, kCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutput));
    EngineHandle* handle = nullptr;
    // Size 0: the block names its own size (a stored block).
    ASSERT_EQ(EngineHandleCreate(engine, linked.data(), 0, nullptr, &handle), 0);
    InputDesc in;
    // Index 1 is the input of the second push and carries its renamed identifier 2. Index 2 must
    // fail: two pushes of one input each leave two inputs.
    ASSERT_EQ(EngineInputDescription(handle, 1, &in), 0);
    EXPECT_EQ(in.identifier, 2u);
    EXPECT_NE(EngineInputDescription(handle, 2, &in), 0);
    Outputs outputs;
    g_Outputs = &outputs;
    EXPECT_EQ(EngineCompute(handle, 0), 0) << "nothing pushed: only the budget";
    EXPECT_TRUE(outputs.pixels.empty());
    // Pushes the copy alone by its identifier, so exactly one output completes even though output
    // 10 was selected as well.
    ASSERT_EQ(EnginePushOutputs(handle, 2, &copy, 1, nullptr), 0);
    ASSERT_EQ(EngineCompute(handle, 0), 0);
    ASSERT_EQ(outputs.pixels.size(), 1u);
    EXPECT_EQ(outputs.descriptions[0], PackDescription(2, 2, 0, 0, 2)) << "2x2 with its full chain";
    // Compares the first pixel of the largest level: the source channels in reverse order, with
    // alpha inverted.
    EXPECT_EQ(std::vector<uint8_t>(outputs.pixels[0].begin(), outputs.pixels[0].begin() + 4),
              (std::vector<uint8_t>{50, 100, 200, 0}));
    EXPECT_EQ(EngineComputationCount(handle), 1u);
    g_Outputs = nullptr;
    EngineHandleRelease(handle);

    // A linked block whose size disagrees with what it says is refused.
    EXPECT_NE(EngineHandleCreate(engine, linked.data(), linked.size() - 1, nullptr, &handle), 0);
    EngineContextRelease(engine);
}
// Links every output of a package and computes them once, after `push`
// has pushed what it wants into the engine handle.
template <typename Push>
Outputs LinkAndCompute(const std::vector<uint8_t>& package, Push push)
{
    Outputs outputs;
    LinkerContext* ctx = nullptr;
    LinkerHandle* linker = nullptr;
    EXPECT_EQ(LinkerContextCreate(kLinkerVersion, kLinkerPlatform, &ctx), 0);
    EXPECT_EQ(LinkerHandleCreate(ctx, &linker), 0);
    // The helper returns a value, and the ASSERT macros work only in functions returning void. A
    // refused package is therefore reported with ADD_FAILURE, and both linker objects are released
    // before the early return.
    if (substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size()) != 0)
    {
        ADD_FAILURE() << "package refused";
        LinkerHandleRelease(linker);
        LinkerContextRelease(ctx);
        return outputs;
    }
    // Tries each identifier from 1 to 299 and ignores the errors for those the package lacks. An
    // output numbered 300 or above would not be selected here.
    for (uint32_t id = 1; id < 300; ++id)
        LinkerSelectOutputs(linker, 1, id);
    const void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(LinkerLink(linker, &data, &size), 0);
    std::vector<uint8_t> linked(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    LinkerHandleRelease(linker);
    LinkerContextRelease(ctx);

    EngineContext* engine = nullptr;
    EXPECT_EQ(EngineContextCreate(nullptr, kEngineVersion, 0, &engine), 0);
    EngineSetCallback(engine, kCallbackAllocate, reinterpret_cast<void*>(&Allocate));
    EngineSetCallback(engine, kCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutput));
    EngineHandle* handle = nullptr;
    EXPECT_EQ(EngineHandleCreate(engine, linked.data(), linked.size(), nullptr, &handle), 0);
    std::vector<uint32_t> ids;
    OutputDesc out;
    // Collects identifiers until the first index that fails, so the end of the list is found
    // without asking for a count.
    for (uint32_t i = 0; EngineOutputDescription(handle, i, &out) == 0; ++i)
        ids.push_back(out.identifier);
    // Inputs go in before the outputs are pushed and computed, so the values set here take part in
    // this one computation.
    push(handle);
    EnginePushOutputs(handle, 2, ids.data(), uint32_t(ids.size()), nullptr);
    g_Outputs = &outputs;
    EXPECT_EQ(EngineCompute(handle, 0), 0);
    g_Outputs = nullptr;
    EngineHandleRelease(handle);
    EngineContextRelease(engine);
    return outputs;
}

// A 2x2 time output of colour (200, 100, 50) whose $time defaults to 0.25.
std::vector<uint8_t> TimePackage(float defaultTime)
{
    PackageGraph g;
    g.name = "T";
    PackageInput size;
    size.name = "$outputsize";
    size.identifier = 1;
    size.type = 8;
    size.defaultValue[0] = 1;
    size.defaultValue[1] = 1;
    PackageInput time;
    time.name = "$time";
    time.identifier = 2;
    time.type = 0;
    time.defaultValue[0] = defaultTime;
    g.inputs = {size, time};
    PackageOutput o;
    o.identifier = 10;
    // This function scales red, green and blue by the fractional part of $time and leaves alpha
    // alone. At 0.25 the colour (200, 100, 50) becomes (50, 25, 12), with 12.5 cut down to 12.
    o.function = kFunctionTime;
    o.colour[0] = 200;
    o.colour[1] = 100;
    o.colour[2] = 50;
    o.colour[3] = 255;
    g.outputs = {o};
    return WritePackage({g});
}

TEST(ProcTexKit, FloatsThatAreNotFiniteReadAsTheInputsDefault)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> quarter = {50, 25, 12, 255}; // truncated, as before
    struct Case {
        float pushed;
        std::vector<uint8_t> first;
    };
    // NaN and both infinities fall back to the default of 0.25. Finite times wrap to their
    // fraction: 1.25 gives 0.25, -0.75 also gives 0.25 because the rounding goes down to -1, and
    // 3.5 gives 0.5. A float as large as 1e30 has no fraction left, so the colour is black.
    const Case cases[] = {
        {nan, quarter}, {inf, quarter}, {-inf, quarter}, {1.25f, quarter}, {-0.75f, quarter},
        {3.5f, {100, 50, 25, 255}}, {1e30f, {0, 0, 0, 255}},
    };
    const std::vector<uint8_t> package = TimePackage(0.25f);
    for (const Case& c : cases)
    {
        Outputs o = LinkAndCompute(package, [&](EngineHandle* h) {
            const float v[4] = {c.pushed, 0, 0, 0};
            // The 1 is a position, not an identifier: $time is the second input, while identifier
            // 1 belongs to $outputsize.
            EXPECT_EQ(EnginePushInput(h, 0, 1, 0, v), 0);
        });
        ASSERT_EQ(o.pixels.size(), 1u) << c.pushed;
        EXPECT_EQ(std::vector<uint8_t>(o.pixels[0].begin(), o.pixels[0].begin() + 4), c.first) << c.pushed;
    }
    // A default that is not finite itself reads as 0.
    Outputs o = LinkAndCompute(TimePackage(nan), [](EngineHandle*) {});
    ASSERT_EQ(o.pixels.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(o.pixels[0].begin(), o.pixels[0].begin() + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
}

// The fuzzer's input that reached the time function with a NaN time (a
// package of a "Wood" graph): its bytes are pinned, so a build or a machine
// that computes them differently fails here.
TEST(ProcTexKit, TheNanTimeFindingComputesTheSameBytesEverywhere)
{
    std::ifstream file(ZZ_NAN_TIME_FINDING, std::ios::binary);
    ASSERT_TRUE(file) << ZZ_NAN_TIME_FINDING;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first byte is dropped next, so at least one more must remain for the package.
    ASSERT_GT(bytes.size(), 1u);
    bytes.erase(bytes.begin()); // the fuzzer's mode byte
    Outputs o = LinkAndCompute(bytes, [](EngineHandle*) {});
    ASSERT_FALSE(o.pixels.empty());
    uint64_t hash = 1469598103934665603ull;
    size_t total = 0;
    for (const std::vector<uint8_t>& p : o.pixels)
        for (uint8_t b : p)
        {
            // The xor comes before the multiply, which makes the result depend on byte order as
            // well as byte values. Unsigned 64-bit arithmetic wraps the same way on any machine.
            hash = (hash ^ b) * 1099511628211ull;
            ++total;
        }
    // Count and total are checked beside the hash, so a failure shows whether the shape of the
    // output changed or just its bytes.
    EXPECT_EQ(o.pixels.size(), 2u);
    EXPECT_EQ(total, 32u);
    EXPECT_EQ(hash, 6731206924767412675ull) << hash;
}
} // namespace
