/*
 * Records commands into a RenderingCommandBuffer, or plants raw bytes in one, and checks the
 * stream that results. Recording appends a 4-byte id and then a payload at that command's
 * alignment, and the walk reads ids and payloads back in the same order, stopping at the first one
 * it cannot accept. Most checks go through WalkAll, which turns the walk into a list of ids,
 * offsets and sizes. The rest cover refused arguments, reference counts when buffers and event
 * lists are copied, and replaying property commands into a sheet. Each buffer is reference
 * counted, so a test ends by giving back the reference it got at creation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StaticObject.h"
#include "tests/support/LogCapture.h"

namespace
{
// The caller holds the single reference the new buffer starts with and must end with
// ReleaseReference. The name matters where a test expects it in a logged message.
RenderingCommandBuffer* NewBuffer(const char* name)
{
    auto* b = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    b->SetName(name);
    return b;
}

// Holds an offset from the start of the stream instead of a pointer, so expected values can be
// written as plain numbers and alignment padding shows up in them.
struct Walked
{
    uint32_t id;
    uint64_t payloadOffset;
    uint64_t bytes;
};

// Collects what the walk visits. The callback always returns true, so it never ends the walk
// itself, and a false in complete means that Walk stopped on the stream's content. Commands
// visited before the stop are still returned.
std::vector<Walked> WalkAll(RenderingCommandBuffer& b, bool* complete = nullptr)
{
    std::vector<Walked> out;
    const bool done = b.Walk(
        [&](uint32_t id, uint8_t* payload, uint64_t bytes)
        {
            out.push_back(Walked{id, uint64_t(payload - b.GetStreamData()), bytes});
            return true;
        });
    if (complete != nullptr)
        *complete = done;
    return out;
}

class CommandBufferStream : public testing::Test
{
protected:
    // gtest runs this before each test of the fixture, so the tests do not depend on the order
    // they run in. The registry has to be ready before PropertyNameToID is used.
    void SetUp() override
    {
        FastPropertyName::InitializeRegistry();
        ResetCommandBufferMessages();
    }
};

TEST_F(CommandBufferStream, PayloadsHaveTheTablesSizesAndAlignments)
{
    // For the array commands the size is only the fixed 8-byte header. The elements come on top of
    // it, so a float array of three walks as 8 + 3 * 4 = 20 bytes.
    struct Case
    {
        uint32_t id, size, alignment;
    } cases[] = {
        {kRenderCommandDrawRenderer, 40, 8},       {kRenderCommandDrawMesh, 104, 8},
        {kRenderCommandDrawProcedural, 104, 8},    {kRenderCommandDrawProceduralIndirect, 104, 8},
        {kRenderCommandDrawMeshInstanced, 40, 8},  {kRenderCommandSetRenderTarget, 32, 8},
        {kRenderCommandSetRenderTargetMulti, 272, 8}, {kRenderCommandBlit, 72, 8},
        {kRenderCommandClearRenderTarget, 28, 4},  {kRenderCommandGetTemporaryRT, 40, 8},
        {kRenderCommandReleaseTemporaryRT, 4, 4},  {kRenderCommandSetGlobalFloat, 8, 4},
        {kRenderCommandSetGlobalVector, 20, 4},    {kRenderCommandSetGlobalMatrix, 68, 4},
        {kRenderCommandSetGlobalTexture, 24, 8},   {kRenderCommandSetGlobalBuffer, 8, 4},
        {kRenderCommandSetGlobalFloatArray, 8, 4}, {kRenderCommandSetGlobalVectorArray, 8, 4},
        {kRenderCommandSetGlobalMatrixArray, 8, 4}, {kRenderCommandSetShadowSamplingMode, 24, 8},
        {kRenderCommandIssuePluginEvent, 16, 8},
    };
    for (const Case& c : cases)
    {
        uint32_t size = 0, alignment = 0;
        ASSERT_TRUE(GetRenderCommandLayout(c.id, size, alignment)) << c.id;
        EXPECT_EQ(size, c.size) << c.id;
        EXPECT_EQ(alignment, c.alignment) << c.id;
    }
    // The count is the first id past the valid range. Only the return value is checked here, so
    // the two outputs can stay uninitialised.
    uint32_t size, alignment;
    EXPECT_FALSE(GetRenderCommandLayout(kRenderCommandCount, size, alignment));
}

// Mixes 4-byte and 8-byte aligned payloads so that padding is both needed and not needed. After
// the id at 152 the next free byte is 156, which an alignment of 8 moves to 160, while the
// DrawMesh id at 12 ends at 16 and needs no padding.
TEST_F(CommandBufferStream, RecordedCommandsSitWhereTheLayoutPutsThem)
{
    RenderingCommandBuffer* b = NewBuffer("layout");
    b->AddSetGlobalFloat(7, 2.5f);                                     // id at 0, payload 4..12
    b->AddDrawMesh(Matrix4x4f::identity, 11, 12, 1, -1, nullptr);      // id at 12, payload 16..120
    const float values[3] = {1, 2, 3};
    ASSERT_TRUE(b->AddSetGlobalFloatArray(8, values, 3));              // id at 120, payload 124..144
    b->AddReleaseTemporaryRT(9);                                       // id at 144, payload 148..152
    b->AddDrawRenderer(1, 2, 0, 0);                                    // id at 152, payload 160..200
    bool complete = false;
    const std::vector<Walked> walked = WalkAll(*b, &complete);
    EXPECT_TRUE(complete);
    const Walked expected[] = {{kRenderCommandSetGlobalFloat, 4, 8},
                               {kRenderCommandDrawMesh, 16, 104},
                               {kRenderCommandSetGlobalFloatArray, 124, 20},
                               {kRenderCommandReleaseTemporaryRT, 148, 4},
                               {kRenderCommandDrawRenderer, 160, 40}};
    ASSERT_EQ(walked.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(walked[i].id, expected[i].id) << i;
        EXPECT_EQ(walked[i].payloadOffset, expected[i].payloadOffset) << i;
        EXPECT_EQ(walked[i].bytes, expected[i].bytes) << i;
    }
    EXPECT_EQ(b->GetStreamSize(), 200u);
    // Two of the five commands draw something, DrawMesh and DrawRenderer, and only those count as
    // render nodes.
    EXPECT_EQ(b->GetRenderNodeCount(), 2u);
    // The DrawMesh payload: matrix, then mesh, material, submesh, pass, sheet.
    const uint8_t* p = b->GetStreamData() + 16;
    // The matrix takes 16 * 4 = 64 bytes, so mesh starts at 64. Submesh and pass are 16 bits each
    // and share the word at 72, so pass must be read as a signed 16-bit value to come out as -1.
    // The null sheet passed to AddDrawMesh is stored as -1.
    int32_t mesh, material, sheet;
    int16_t submesh, pass;
    std::memcpy(&mesh, p + 64, 4);
    std::memcpy(&material, p + 68, 4);
    std::memcpy(&submesh, p + 72, 2);
    std::memcpy(&pass, p + 74, 2);
    std::memcpy(&sheet, p + 76, 4);
    EXPECT_EQ(mesh, 11);
    EXPECT_EQ(material, 12);
    EXPECT_EQ(submesh, 1);
    EXPECT_EQ(pass, -1);
    EXPECT_EQ(sheet, -1);
    b->ReleaseReference();
}

TEST_F(CommandBufferStream, BadCountsFromScriptsAreRefusedAtRecording)
{
    RenderingCommandBuffer* b = NewBuffer("counts");
    LogCapture log;
    RenderTargetIdentifier colors[9] = {};
    // Zero, nine and a null array with a nonzero count are all refused. Eight colours is the
    // largest count accepted, as the call further down shows.
    EXPECT_FALSE(b->AddSetRenderTargetMulti(colors, 0, RenderTargetIdentifier()));
    EXPECT_FALSE(b->AddSetRenderTargetMulti(colors, 9, RenderTargetIdentifier()));
    EXPECT_FALSE(b->AddSetRenderTargetMulti(nullptr, 1, RenderTargetIdentifier()));
    const float values[16] = {};
    EXPECT_FALSE(b->AddSetGlobalFloatArray(1, values, -1));
    // The array holds only 16 floats, far fewer than this count asks for, so the count has to be
    // refused before any element is read.
    EXPECT_FALSE(b->AddSetGlobalVectorArray(1, values, kCommandBufferMaxArrayElements + 1));
    EXPECT_FALSE(b->AddSetGlobalMatrixArray(1, nullptr, 1));
    EXPECT_FALSE(b->AddDrawMeshInstanced(1, 2, 0, 0, nullptr));
    // A refused call must leave nothing behind, not even its id, or the next walk would read a
    // command without a payload.
    EXPECT_EQ(b->GetStreamSize(), 0u);
    EXPECT_EQ(b->GetRenderNodeCount(), 0u);
    EXPECT_TRUE(log.Contains("SetRenderTarget with 9 color targets refused"));
    EXPECT_TRUE(b->AddSetRenderTargetMulti(colors, 8, RenderTargetIdentifier()));
    // An array of zero elements is valid and still records a command, so the walk below finds two.
    EXPECT_TRUE(b->AddSetGlobalFloatArray(1, values, 0));
    EXPECT_EQ(WalkAll(*b).size(), 2u);
    b->ReleaseReference();
}

// The message names the command before the bad one, which helps to locate the damage in a stream.
// When nothing has been walked yet, the number printed in that place is 21.
TEST_F(CommandBufferStream, AnUnknownFirstCommandReports21AsThePreviousOne)
{
    RenderingCommandBuffer* b = NewBuffer("Forged");
    const uint32_t stream[2] = {25, 0};
    b->SetStreamForTesting(reinterpret_cast<const uint8_t*>(stream), sizeof stream, 0);
    LogCapture log;
    bool complete = true;
    EXPECT_TRUE(WalkAll(*b, &complete).empty());
    EXPECT_FALSE(complete);
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 25 (previous command: 21) in Forged"), 1u);
    // After a known command the previous id is that command's.
    std::vector<uint8_t> two(8 + 4);
    // ReleaseTemporaryRT has a 4-byte payload at offset 4, so the next id belongs at 8. The walk
    // visits the release first and then reports its id, 10, as the previous command.
    const uint32_t release = kRenderCommandReleaseTemporaryRT, unknown = 30;
    std::memcpy(two.data(), &release, 4);
    std::memcpy(two.data() + 8, &unknown, 4);
    b->SetStreamForTesting(two.data(), two.size(), 0);
    EXPECT_EQ(WalkAll(*b).size(), 1u);
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 30 (previous command: 10) in Forged"), 1u);
    b->ReleaseReference();
}

// The walk must check every payload against the used size before handing it to the callback, since
// a callback would otherwise read beyond the stream. A bad command is not visited, but the good
// ones before it are.
TEST_F(CommandBufferStream, TheWalkStopsAtAPayloadPastTheUsedSize)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> words;
        size_t visited;
    };
    const uint32_t floatArray = kRenderCommandSetGlobalFloatArray, mesh = kRenderCommandDrawMesh;
    const uint32_t multi = kRenderCommandSetRenderTargetMulti;
    // Two words come before the payload, the id and the padding up to offset 8, followed by 272 /
    // 4 = 68 payload words. The full size is present, so only the colour count can make the walk
    // stop.
    std::vector<uint32_t> multiWords(2 + 272 / 4, 0);
    multiWords[0] = multi;
    multiWords[2] = 12; // colour count past the eight slots
    // The last case has its array payload at 4..20 and a SetGlobalFloat id at 20. That command
    // would need bytes 24..32 while the stream ends at 24, so one command is visited before the
    // stop.
    const Case cases[] = {
        {"a DrawMesh cut short", {mesh, 0, 1, 2, 3}, 0},
        {"an array claiming more elements than the stream holds", {floatArray, 1, 1000000, 0}, 0},
        {"an array with a negative count", {floatArray, 1, 0xffffffffu}, 0},
        {"a multi-target command with twelve colours", multiWords, 0},
        {"a float array of two, then a lone id byte", {floatArray, 1, 2, 0, 0, kRenderCommandSetGlobalFloat}, 1},
    };
    for (const Case& c : cases)
    {
        RenderingCommandBuffer* b = NewBuffer("Cut");
        b->SetStreamForTesting(reinterpret_cast<const uint8_t*>(c.words.data()), c.words.size() * 4, 0);
        // A fresh capture for each case keeps the count below to that case alone: one stop logs
        // exactly one message.
        LogCapture log;
        bool complete = true;
        EXPECT_EQ(WalkAll(*b, &complete).size(), c.visited) << c.what;
        EXPECT_FALSE(complete) << c.what;
        EXPECT_EQ(log.Entries().size(), 1u) << c.what;
        b->ReleaseReference();
    }
}

TEST_F(CommandBufferStream, ClearingAndCopyingKeepTheBufferConsistent)
{
    RenderingCommandBuffer* b = NewBuffer("Copied");
    auto* sheet = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemShader);
    sheet->SetFloat(3, 4.0f);
    b->AddDrawMesh(Matrix4x4f::identity, 1, 2, 0, 0, sheet);
    b->AddSetGlobalFloat(5, 1.0f);
    // One reference belongs to this test and one to the buffer that recorded the draw.
    EXPECT_EQ(sheet->GetRefCount(), 2);

    auto* copy = NewWithLabel<RenderingCommandBuffer>(kMemRenderer, *b);
    EXPECT_EQ(copy->GetName(), "Copied");
    ASSERT_EQ(copy->GetStreamSize(), b->GetStreamSize());
    // The bytes can match although the copy has its own sheet, because a draw stores an index into
    // the buffer's sheet list and not a pointer.
    EXPECT_EQ(std::memcmp(copy->GetStreamData(), b->GetStreamData(), size_t(b->GetStreamSize())), 0);
    EXPECT_EQ(copy->GetRenderNodeCount(), 1u);
    EXPECT_TRUE(copy->GetShadowReplay());
    ASSERT_EQ(copy->GetPropertySheetCount(), 1);
    // The copy clones the sheet instead of sharing it, so the original's count stays at 2.
    EXPECT_NE(copy->GetPropertySheet(0), sheet);
    EXPECT_EQ(sheet->GetRefCount(), 2);

    // Clearing drops the buffer's reference to the sheet and turns shadow replay off, but the copy
    // keeps its own stream and can still be walked.
    b->ClearCommands();
    EXPECT_EQ(b->GetStreamSize(), 0u);
    EXPECT_EQ(b->GetRenderNodeCount(), 0u);
    EXPECT_FALSE(b->GetShadowReplay());
    EXPECT_EQ(b->GetPropertySheetCount(), 0);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(WalkAll(*copy).size(), 2u);
    sheet->Release(kMemShader);
    b->ReleaseReference();
    copy->ReleaseReference();
}

// Copy construction changes its source here: the new lists take over the original buffers and the
// source is left with clones. Code holding a buffer pointer therefore finds it in the new lists
// afterwards.
TEST_F(CommandBufferStream, CopiedEventListsTakeTheBuffersAndLeaveCopiesBehind)
{
    RenderingCommandBuffer* b = NewBuffer("Attached");
    b->AddSetGlobalFloat(5, 1.0f);
    CommandBufferEventLists* source = NewWithLabel<CommandBufferEventLists>(kMemRenderer, 4);
    source->AddCommandBuffer(1, b);
    source->AddCommandBuffer(1, b);
    // One reference from creation plus one for each time the buffer was added, even under the same
    // event.
    EXPECT_EQ(b->GetRefCount(), 3);
    auto* moved = NewWithLabel<CommandBufferEventLists>(kMemRenderer, *source);
    ASSERT_EQ(moved->GetCommandBufferCount(1), 2);
    EXPECT_EQ(moved->GetCommandBuffer(1, 0), b);
    EXPECT_EQ(b->GetRefCount(), 3);
    ASSERT_EQ(source->GetCommandBufferCount(1), 2);
    RenderingCommandBuffer* left = source->GetCommandBuffer(1, 0);
    EXPECT_NE(left, b);
    // Each slot gets its own clone, although both slots held the same buffer before.
    EXPECT_NE(source->GetCommandBuffer(1, 1), left);
    EXPECT_EQ(left->GetStreamSize(), b->GetStreamSize());
    EXPECT_EQ(left->GetTemporaryTextureCount(), 0);
    // Deleting the source releases only its clones, so the count of b does not move. The pointer
    // left must not be used after this.
    DeleteObjectWithLabel(source, kMemRenderer);
    EXPECT_EQ(b->GetRefCount(), 3);
    // Clearing the event gives back both references held by the lists, 3 - 2 = 1, which leaves the
    // one from creation.
    moved->ClearEvent(1);
    EXPECT_EQ(moved->GetCommandBufferCount(1), 0);
    EXPECT_EQ(b->GetRefCount(), 1);
    DeleteObjectWithLabel(moved, kMemRenderer);
    b->ReleaseReference();
}

TEST_F(CommandBufferStream, TheShadowReplayTakesOnlyPropertiesAndVectorsGoToTheSheet)
{
    RenderingCommandBuffer* b = NewBuffer("Props");
    const int builtinVector = int(0x40000000u | 3u);
    const float v[4] = {1, 2, 3, 4};
    b->AddSetGlobalVector(builtinVector, v);
    b->AddSetGlobalFloat(PropertyNameToID("_Shadowy"), 0.25f);
    // Recorded between property commands and the replay to show that it is skipped: three commands
    // are recorded but only two properties reach the sheet.
    b->AddClearRenderTarget(7, v, 1.0f, 0);
    ShaderPropertySheet sheet(kMemTempAlloc);
    b->ApplyPropertyCommands(sheet);
    EXPECT_TRUE(sheet.HasProperty(builtinVector));
    EXPECT_TRUE(sheet.HasProperty(PropertyNameToID("_Shadowy")));
    EXPECT_EQ(sheet.GetPropertyCount(), 2);
    // With the flag off the same recorded commands are still in the stream, yet applying them
    // writes nothing.
    b->SetShadowReplay(false);
    ShaderPropertySheet ignored(kMemTempAlloc);
    b->ApplyPropertyCommands(ignored);
    EXPECT_EQ(ignored.GetPropertyCount(), 0);
    b->ReleaseReference();
}
} // namespace
