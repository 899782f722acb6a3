// What the client answers and records on its own: state-object caches,
// skipped calls, display-list recording, buffer staging, surface creation,
// the declaration cache, scissor and target queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResources.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"
#include "tests/support/LogCapture.h"

namespace
{
// Counts the log entries that begin with prefix; an entry shorter than prefix does not match.
// Callers end the prefix with the opening parenthesis, so a longer method name with the same
// beginning is not counted.
size_t CountPrefix(const std::vector<std::string>& log, const std::string& prefix)
{
    return size_t(std::count_if(log.begin(), log.end(),
                                [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
}

// A false answer means that no aligned word equals id. A true one could also come from a command's
// argument with the same value, so keep the lists given to it small. The loop bound leaves out a
// tail shorter than 4 bytes.
bool ContainsId(const ThreadedDisplayList& list, int id)
{
    // Ids are 4-byte aligned items; a value search is enough for a short list.
    for (uint32_t at = 0; at + 4 <= list.GetSize(); at += 4)
    {
        int32_t v;
        std::memcpy(&v, list.GetData() + at, 4);
        if (v == id)
            return true;
    }
    return false;
}
} // namespace

TEST(GfxDeviceClient, EqualStateDescriptionsShareOneObjectAndOneCreation)
{
    ThreadedRig rig(true);
    GfxBlendState a, b;
    a.srcBlend = b.srcBlend = 3;
    DeviceBlendState* first = rig.client->CreateBlendState(a);
    DeviceBlendState* second = rig.client->CreateBlendState(b);
    // b still has srcBlend 3, so dstBlend alone separates it from the first description. Three
    // calls thus give two objects, and two creations reach the real device.
    b.dstBlend = 7;
    DeviceBlendState* third = rig.client->CreateBlendState(b);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
    EXPECT_EQ(CountPrefix(rig.Log(), "CreateBlendState("), 2u);
}

TEST(GfxDeviceClient, CallsThatChangeNothingRecordNothing)
{
    ThreadedRig rig(false);
    GfxDeviceClient& client = *rig.client;
    client.BeginRecording();
    StreamBuffer& s = client.GetCurrentStream();
    // From here to the size check each call is a no-op for its own reason: a value already stored,
    // an empty property sheet, a null surface or program, buffer id 0, or a count of zero.
    client.SetInvertProjectionMatrix(false); // the stored value
    ShaderPropertySheet empty;
    client.SetShaderPropertiesCopied(empty);
    client.SetShaderPropertiesShared(empty);
    RenderSurfaceBase* none = nullptr;
    client.DiscardContents(none);
    client.DestroyComputeBuffer(0);
    ComputeProgramHandle null = nullptr;
    client.DestroyComputeProgram(null);
    client.UpdateComputeConstantBuffers(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.GetWriterTotal(), 0u);
    // The counter-check: a real change does write to this stream, so the zero above was not read
    // from a stream that takes no commands.
    client.SetInvertProjectionMatrix(true);
    EXPECT_GT(s.GetWriterTotal(), 0u);
    client.EndRecording(nullptr, nullptr);
}

TEST(GfxDeviceClient, RecordingWithAnUploadGivesNoListAndResetsTheSlot)
{
    ThreadedRig rig(false);
    GfxDeviceClient& client = *rig.client;
    ASSERT_TRUE(client.BeginRecording());
    const uint8_t pixels[16] = {};
    client.SetWireframe(true);
    client.UploadTexture2D(40, 2, pixels, 16, 2, 2, 4, 1, 0, 0, 0);
    // A non-null start value shows that EndRecording itself clears the pointer when it returns
    // false, so a caller is not left with a stale list.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
    EXPECT_FALSE(client.EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(client.GetRecordingDepth(), 0);
    // What was recorded ran once all the same.
    std::vector<std::string> log = rig.real->TakeLog();
    // Giving up the list does not drop the work: the wireframe change and the upload each reach
    // the real device exactly once.
    EXPECT_EQ(CountPrefix(log, "SetWireframe(1)"), 1u);
    EXPECT_EQ(CountPrefix(log, "UploadTexture2D("), 1u);
    // The slot starts empty at the next recording.
    client.BeginRecording();
    EXPECT_EQ(client.GetCurrentStream().GetWriterTotal(), 0u);
    EXPECT_TRUE(client.EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    // A finished list belongs to the caller, who must release it.
    list->Release(kMemGfxDevice);
}

TEST(GfxDeviceClient, SingleThreadedDrawsWhileRecordingRunAtOnceAndStayOutOfTheList)
{
    ThreadedRig rig(false);
    GfxDeviceClient& client = *rig.client;
    VertexBuffer* vb = client.CreateVertexBuffer();
    client.BeginRecording();
    const VertexStreamSource streams[1] = {{vb, 12}};
    DrawBuffersRange range;
    range.vertexCount = 3;
    client.DrawBuffers(nullptr, streams, 1, &range, 1, nullptr);
    // Checked before EndRecording, so the draw must have run during the recording and not when it
    // was closed.
    EXPECT_EQ(CountPrefix(rig.real->Log(), "DrawBuffers("), 1u);
    // Gives the list one command that does belong in it; finding its id below shows that the
    // search works and that the missing draw id means something.
    client.SetWireframe(true);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ThreadedDisplayList* threaded = static_cast<ThreadedDisplayList*>(list);
    EXPECT_FALSE(ContainsId(*threaded, kGfxCmd_DrawBuffers));
    EXPECT_TRUE(ContainsId(*threaded, kGfxCmd_SetWireframe));
    // Still one: ending the recording did not run the draw a second time.
    EXPECT_EQ(CountPrefix(rig.real->Log(), "DrawBuffers("), 1u);
    list->Release(kMemGfxDevice);
    client.DeleteBuffer(vb);
}

TEST(GfxDeviceClient, BufferWritesStageOnTheMainThread)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    VertexBuffer* vb = client.CreateVertexBuffer();
    std::vector<uint8_t> zeros(48, 0);
    // Gives the buffer its 48 bytes, which the write below relies on when it passes no size.
    client.UpdateBuffer(vb, 0, 0, 48, zeros.data(), 0);
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(vb);
    // Size 0 asks for the whole buffer, so the staging block is 48 bytes. The pointer is good only
    // until EndBufferWrite, after which the proxy no longer holds the block.
    uint8_t* p = static_cast<uint8_t*>(client.BeginBufferWrite(vb, 0, 0));
    EXPECT_EQ(proxy->stagingSize, 48u);
    for (int i = 0; i < 48; ++i)
        p[i] = uint8_t(i);
    client.EndBufferWrite(vb, 48);
    EXPECT_EQ(proxy->staging, nullptr);
    // Nothing written: nothing recorded, the staging freed.
    client.BeginBufferWrite(vb, 4, 4);
    client.EndBufferWrite(vb, 0);
    EXPECT_EQ(proxy->staging, nullptr);
    std::vector<std::string> log = rig.Log();
    EXPECT_EQ(CountPrefix(log, "BeginBufferWrite(#1,0,48)"), 1u);
    // The bare prefix matches a write of whatever range, so a count of 1 proves that the second,
    // empty write never reached the real device.
    EXPECT_EQ(CountPrefix(log, "BeginBufferWrite("), 1u);
    client.DeleteBuffer(vb);
}

TEST(GfxDeviceClient, SurfaceCreationAnswersAtOnceAndAFailureShowsLater)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    rig.real->failPlatformCreation = true;
    RenderSurfaceBase* s = client.AllocRenderSurface(true);
    s->width = 16;
    s->height = 16;
    s->flags = 0x3;
    // The client answers true before the real creation has run, so the result says nothing about
    // success; callers learn of a failure only from the surface flags.
    EXPECT_TRUE(client.CreateColorSurfacePlatform(s, 4));
    rig.Sync();
    // After the sync the failure bit has been added and the two original bits, 0x3, are kept. The
    // load is atomic because the worker side may write this field. The real surface carries the
    // same flags.
    EXPECT_EQ(__atomic_load_n(&s->flags, __ATOMIC_ACQUIRE), 0x3u | kSurfaceNoAPIObjects);
    EXPECT_EQ(client.GetRealRenderSurface(s)->flags, 0x3u | kSurfaceNoAPIObjects);
    client.DeallocRenderSurface(s);
}

TEST(GfxDeviceClient, OneLayoutGivesOneDeclarationThatResolvesOnFirstDraw)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    VertexChannelLayout layout;
    layout.channels[0].dimension = 3;
    VertexDeclaration* a = client.GetVertexDeclaration(layout);
    VertexDeclaration* b = client.GetVertexDeclaration(layout);
    EXPECT_EQ(a, b);
    // Changing the caller's layout must not disturb the cached entry for a; the new contents give
    // a separate declaration.
    layout.channels[1].dimension = 3;
    VertexDeclaration* c = client.GetVertexDeclaration(layout);
    EXPECT_NE(a, c);
    // Never drawn: never made real.
    EXPECT_EQ(static_cast<ThreadedVertexDeclaration*>(c)->real, nullptr);
    // Asking for declarations costs the real device nothing: three requests and two proxies, but
    // no call, since none of them was drawn with.
    EXPECT_EQ(CountPrefix(rig.Log(), "GetVertexDeclaration("), 0u);
}

TEST(GfxDeviceClient, QueriesAnswerFromTheClientsCopies)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetScissorRect(RectInt{1, 2, 3, 4});
    // Setting a rectangle also turns the scissor on; there is no separate enable call.
    EXPECT_TRUE(client.IsScissorEnabled());
    EXPECT_EQ(client.GetScissorRect(), (RectInt{1, 2, 3, 4}));
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetViewport(RectInt{0, 0, 640, 480});
    EXPECT_EQ(client.GetViewport().width, 640);
    EXPECT_EQ(client.GetRenderSurfaceStructSize(true), 48u);

    // A target whose own width is 0 answers its real surface's.
    client.SetupBackBuffer(nullptr);
    RenderSurfaceSetup setup;
    setup.color[0] = client.GetBackBufferColorSurface();
    setup.depth = client.GetBackBufferDepthSurface();
    client.SetRenderTargets(setup);
    // 320 by 240 is the size of the real back buffer. The viewport set above is 640 by 480, so the
    // answer cannot have come from there.
    EXPECT_EQ(client.GetCurrentTargetWidth(), 320);
    EXPECT_EQ(client.GetCurrentTargetHeight(), 240);
}

TEST(GfxDeviceClient, MismatchedTargetSizesAreReported)
{
    // Declared before the rig and so destroyed after it, which keeps the capture in place for the
    // rig's whole life.
    LogCapture logs;
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    color->width = 64;
    color->height = 64;
    // Only the widths differ, 64 against 32; one unequal dimension is enough for the message.
    depth->width = 32;
    depth->height = 64;
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    client.SetRenderTargets(setup);
    EXPECT_EQ(logs.Count("Dimensions of color surface does not match dimensions of depth surface"), 1u);
    // The mismatch is reported but not refused: the depth surface still becomes the active one.
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    // Lets the worker get through the recorded target change before the surfaces it names are
    // freed.
    rig.Sync();
    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
}

TEST(GfxDeviceClient, DestructionRightAfterADrawLetsTheWorkerFinishFirst)
{
    for (int round = 0; round < 5; ++round)
    {
        // Built inside the loop, so each round ends by destroying a client whose worker may still
        // be busy. Nothing is compared; the test passes if all five shutdowns finish cleanly.
        ThreadedRig rig(true);
        GfxDeviceClient& client = *rig.client;
        VertexChannelLayout layout;
        // Dimensions 1 to 5, a different layout in each round.
        layout.channels[0].dimension = uint8_t(1 + round);
        VertexDeclaration* decl = client.GetVertexDeclaration(layout);
        VertexBuffer* vb = client.CreateVertexBuffer();
        const VertexStreamSource streams[1] = {{vb, 12}};
        DrawBuffersRange range;
        range.vertexCount = 3;
        // Fifty draws build up a backlog that refers to decl and vb, so the deletion and the
        // shutdown are likely to arrive while the worker is still drawing.
        for (int i = 0; i < 50; ++i)
            client.DrawBuffers(nullptr, streams, 1, &range, 1, decl);
        client.DeleteBuffer(vb);
        // No wait: the client's destructor quits the worker before the
        // declarations and state objects go (ASan sees any late use).
    }
}
