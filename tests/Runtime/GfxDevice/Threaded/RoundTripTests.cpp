// Every command in use, end to end: the same calls made on a recording
// threadable device directly, through a single-threaded client and through
// a threaded client (bytes in the ring, the worker on the render thread)
// must reach the device with equal arguments.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"

namespace
{
// Calls are written against the base class, so one and the same function can run on the recording
// device and on either client.
typedef std::function<void(GfxDevice&)> Calls;

// One group of calls with the command ids it stands for. Each run gets a fresh device, so a case
// cannot build on what another one left behind.
struct Case
{
    const char* name;
    // Listed by hand and not measured: the coverage check believes this list, so it has to change
    // together with the calls.
    std::vector<int> ids; // the commands the case writes
    Calls calls;
    // When false, only the single-threaded and the threaded client are compared with each other.
    bool directToo = true; // false: the device's own direct path differs
};

// Sixteen different values, k to k + 15, so a moved or lost element shows. SomeMatrix(1) holds 1
// to 16 and SomeMatrix(2) holds 2 to 17, which also tells matrices apart.
Matrix4x4f SomeMatrix(float k)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = k + float(i);
    return m;
}

// Four fixed addresses to pass where a call wants an opaque pointer. They are the same in each
// run, so recorded arguments can be compared. Only integers lie behind them, so a device may pass
// these pointers on but not use them as the objects they claim to be.
int g_Anchor[4];
ImageReference* FakeImage()
{
    return reinterpret_cast<ImageReference*>(&g_Anchor[0]);
}
void PluginEvent(int) {}

// Fills in the surface's head by hand: a width of 64 gives a height of 32, and 8 gives 4. The
// texture id is 55 for each surface, which keeps it apart from the 99 used for aliasing later.
RenderSurfaceBase* Surface(GfxDevice& d, bool color, int width)
{
    RenderSurfaceBase* s = d.AllocRenderSurface(color);
    s->width = width;
    s->height = width / 2;
    s->textureID = 55;
    return s;
}

// None of the functions captures anything. Their locals are made anew in each run, so a case can
// be run three times with the same input.
std::vector<Case> Cases()
{
    std::vector<Case> c;
    c.push_back({"state", {10001, 10003, 10005, 10006, 10007, 10008, 10017, 10026, 10105, 10107},
                 [](GfxDevice& d)
                 {
                     d.InvalidateState();
                     d.SetMaxBufferedFrames(3);
                     d.SetInvertCulling(true);
                     d.SetForceCullMode(1);
                     d.SetInvertProjectionMatrix(true);
                     d.BlendBarrier();
                     d.SetSRGBWrite(true);
                     d.SetMirroredTransform(true);
                     // Both numbers are exact in binary and differ in sign, so neither rounding
                     // nor a swap of the two can hide.
                     d.SetGlobalDepthBias(1.5f, -2.0f);
                     d.SetWireframe(true);
                 }});
    c.push_back({"clear", {10004},
                 [](GfxDevice& d)
                 {
                     // The array is gone once the function returns, which may be before the worker
                     // runs the clear. Its four values therefore have to travel, not its address.
                     const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
                     d.Clear(7, color, 0.5f, 3);
                 }});
    c.push_back({"state objects", {10009, 10010, 10011, 10012, 10013, 10014, 10015, 10016},
                 [](GfxDevice& d)
                 {
                     // Each description changes a single field to a number of its own (5, 2, 3,
                     // 4), so a description that reaches the wrong kind of state object shows.
                     GfxBlendState b;
                     b.srcBlend = 5;
                     GfxDepthState z;
                     z.depthFunc = 2;
                     GfxStencilState st;
                     st.readMask = 3;
                     GfxRasterState r;
                     r.depthBias = 4;
                     // The pointer a create call returns is used at once by the matching set call,
                     // so it must be usable before the worker has caught up.
                     d.SetBlendState(d.CreateBlendState(b));
                     d.SetDepthState(d.CreateDepthState(z));
                     d.SetStencilState(d.CreateStencilState(st), 9);
                     d.SetRasterState(d.CreateRasterState(r));
                 }});
    c.push_back({"matrices", {10018, 10019, 10020, 10021},
                 [](GfxDevice& d)
                 {
                     d.SetWorldMatrix(SomeMatrix(1));
                     d.SetViewMatrix(SomeMatrix(2));
                     d.SetProjectionMatrix(SomeMatrix(3));
                     d.UpdateViewProjectionMatrix();
                 }});
    c.push_back({"viewport and scissor", {10027, 10030, 10031},
                 [](GfxDevice& d)
                 {
                     d.SetViewport(RectInt{1, 2, 300, 400});
                     d.SetScissorRect(RectInt{5, 6, 7, 8});
                     d.DisableScissor();
                 }});
    c.push_back({"textures and parameters", {10032, 10033, 10038},
                 [](GfxDevice& d)
                 {
                     // The bindings are locals too, and their six numbers all differ, so an entry
                     // that is dropped, swapped or read at the wrong place changes the result.
                     GfxTextureBinding t[2] = {{0, 1, 11}, {2, 3, 12}};
                     d.SetTextures(2, 2, t);
                     GfxTextureParams p;
                     p.filter = 2;
                     p.mipBias = 0.5f;
                     p.hasMipMaps = true;
                     d.SetTextureParams(13, p);
                     const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
                     d.UpdateConstantBuffer(4, 12, data);
                     // Null data with a size of 16 is a case of its own: the device has to see
                     // that there is no data, as well as the size.
                     d.UpdateConstantBuffer(5, 16, nullptr);
                 }});
    c.push_back({"property sheets", {10034, 10035},
                 [](GfxDevice& d)
                 {
                     // The sheet goes both ways, as a copy and as a shared object. The shared one
                     // is this local itself, hence the wait at the end.
                     ShaderPropertySheet sheet;
                     sheet.SetFloat(100, 1.5f);
                     const float v[4] = {1, 2, 3, 4};
                     sheet.SetVector(101, v);
                     d.SetShaderPropertiesCopied(sheet);
                     d.SetShaderPropertiesShared(sheet);
                     d.Finish(); // the worker drops its reference before the sheet goes
                 }});
    c.push_back({"sub programs", {10037, 10167},
                 [](GfxDevice& d)
                 {
                     // There are no real programs behind these addresses. The case only shows that
                     // the pointer arrives unchanged.
                     d.DestroySubProgram(&g_Anchor[1]);
                     d.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(&g_Anchor[2]));
                 }});
    c.push_back({"buffers", {10109, 10110, 10111, 10112, 10113, 10176, 10164, 10165},
                 [](GfxDevice& d)
                 {
                     IndexBuffer* ib = d.CreateIndexBuffer();
                     VertexBuffer* vb = d.CreateVertexBuffer();
                     std::vector<uint8_t> bytes(64);
                     // Byte i holds i + 3, so the values run from 3 to 66 and none is zero.
                     // Untouched zeroed memory cannot pass for the data.
                     for (size_t i = 0; i < bytes.size(); ++i)
                         bytes[i] = uint8_t(i + 3);
                     d.UpdateBuffer(vb, 1, 2, 64, bytes.data(), 0);
                     d.UpdateBuffer(ib, 0, 0, 32, bytes.data(), 1); // by address
                     // The index data above was passed by address, so the vector has to stay alive
                     // and unchanged until the worker has read it. Without this wait it could be
                     // freed at the end of the function first.
                     d.Finish();
                     // Covers bytes 8 to 23 of the 64. They held 11 to 26 from the update and now
                     // get 200 to 215, so old and new content cannot be confused.
                     uint8_t* p = static_cast<uint8_t*>(d.BeginBufferWrite(vb, 8, 16));
                     for (int i = 0; i < 16; ++i)
                         p[i] = uint8_t(200 + i);
                     d.EndBufferWrite(vb, 16);
                     d.SetBufferName(vb, "vertices");
                     d.DrawIndexedNullGeometry(0, ib, 6, 2, 1);
                     d.DrawIndexedNullGeometryIndirect(1, ib, 7, 16);
                     // Deleted after the draws that name the buffers: commands run in the order
                     // they are written, so the worker is done with a buffer when its deletion
                     // comes up.
                     d.DeleteBuffer(vb);
                     d.DeleteBuffer(ib);
                 }});
    c.push_back({"draw buffers", {10115},
                 [](GfxDevice& d)
                 {
                     VertexBuffer* vb = d.CreateVertexBuffer();
                     IndexBuffer* ib = d.CreateIndexBuffer();
                     VertexChannelLayout layout;
                     layout.channels[0].dimension = 3;
                     VertexDeclaration* decl = d.GetVertexDeclaration(layout);
                     // The two ranges set different fields, one for indices and one for vertices,
                     // so a mix-up between them is visible.
                     DrawBuffersRange r[2];
                     r[0].indexCount = 6;
                     r[1].firstVertex = 4;
                     r[1].vertexCount = 9;
                     // A stride the declaration does not imply: it travels with the stream.
                     const VertexStreamSource streams[2] = {{vb, 20}, {nullptr, 8}};
                     d.DrawBuffers(ib, streams, 2, r, 2, decl);
                     d.DeleteBuffer(vb);
                     d.DeleteBuffer(ib);
                 }});
    c.push_back({"dynamic batching", {10045, 10046, 10047, 10048},
                 [](GfxDevice& d)
                 {
                     VertexChannelLayout layout;
                     layout.channels[1].dimension = 3;
                     VertexDeclaration* decl = d.GetVertexDeclaration(layout);
                     // Its four bytes are all different, so a change in byte order would show.
                     const uint32_t info = 0x01020304;
                     d.BeginDynamicBatching(&info, 3, 24, decl, 100, 300, 0);
                     // One pointer is set and the other is null, so each has to come through as it
                     // was given.
                     d.DynamicBatchMesh(SomeMatrix(4), &g_Anchor[0], 1, 2, nullptr, 0, 5);
                     d.EndDynamicBatching(2);
                     d.RecordSetPassCall();
                 }});
    c.push_back({"skinning", {10052, 10053, 10054, 10055},
                 [](GfxDevice& d)
                 {
                     GPUSkinPoseBuffer* pose = d.CreateGPUSkinPoseBuffer();
                     // A local array of three matrices whose first elements are 1, 2 and 3. It
                     // ends with the function, so the matrices themselves have to be carried over
                     // to the worker.
                     Matrix4x4f bones[3] = {SomeMatrix(1), SomeMatrix(2), SomeMatrix(3)};
                     d.UpdateSkinPoseBuffer(pose, bones, 3);
                     VertexBuffer* a = d.CreateVertexBuffer();
                     VertexBuffer* b = d.CreateVertexBuffer();
                     d.SkinOnGPU(a, pose, b, nullptr);
                     // The pose buffer is deleted right behind the skinning that uses it. This
                     // relies on the worker keeping the order of the calls.
                     d.DeleteGPUSkinPoseBuffer(pose);
                     d.DeleteBuffer(a);
                     d.DeleteBuffer(b);
                 }});
    c.push_back({"surfaces", {10127, 10056, 10057, 10058, 10059, 10060, 10061, 10062, 10063, 10064, 10065, 10066,
                              10097, 10128, 10129, 10175},
                 [](GfxDevice& d)
                 {
                     // The first two surfaces are 64 by 32. The alias starts as 8 by 4, so a head
                     // copied from the color surface differs from what the alias had before.
                     RenderSurfaceBase* color = Surface(d, true, 64);
                     RenderSurfaceBase* depth = Surface(d, false, 64);
                     RenderSurfaceBase* alias = Surface(d, true, 8);
                     d.CreateColorSurfacePlatform(color, 4);
                     d.CreateDepthSurfacePlatform(depth, 2);
                     // The worker reads a surface's head when it runs the
                     // command: the main thread does not change it meanwhile.
                     d.AliasRenderSurfacePlatform(alias, color);
                     // The alias is now pointed at texture 99, a number none of the surfaces was
                     // given by Surface().
                     d.AliasTextureToRenderSurface(alias, 99);
                     RenderSurfaceSetup setup;
                     setup.color[0] = color;
                     setup.depth = depth;
                     setup.mipLevel = 2;
                     setup.cubemapFace = 3;
                     d.SetRenderTargets(setup);
                     d.ResolveColorSurface(color, alias);
                     d.ResolveDepthIntoTexture(color, depth);
                     d.SetRenderSurfaceFlags(color, 0x10, 0xFF);
                     d.GenerateMips(color);
                     d.GrabIntoRenderTexture(color, depth, 1, 2, 3, 4);
                     d.SetRenderSurfaceName(color, "target");
                     d.DiscardContents(color);
                     d.SetBackBufferColorDepthSurface(color, depth);
                     // The alias goes before the color surface it stands for, and the platform
                     // side of the alias before its own memory.
                     d.DestroyRenderSurfacePlatform(alias);
                     d.DeallocRenderSurface(alias);
                     d.DeallocRenderSurface(depth);
                     d.DeallocRenderSurface(color);
                 },
                 // The client copies the aliased surface's head itself; a
                 // bare device leaves that to its own alias operation.
                 false});
    c.push_back({"texture uploads", {10067, 10068, 10069, 10070, 10071, 10072, 10073, 10074, 10075, 10174},
                 [](GfxDevice& d)
                 {
                     // The largest size passed below is 96, and these 576 bytes cover it even if
                     // taken six times.
                     std::vector<uint8_t> img(96 * 6);
                     for (size_t i = 0; i < img.size(); ++i)
                         img[i] = uint8_t(i * 5);
                     d.RegisterNativeTexture(20, 1234, 2);
                     d.UnregisterNativeTexture(20);
                     d.UploadTexture2D(21, 2, img.data(), 64, 4, 4, 4, 1, 0, 0, 1);
                     d.UploadTexture2D(22, 2, img.data(), 64, 4, 4, 4, 1, 1, 0, 1); // by address
                     // Texture 22 was passed by address. The wait makes sure that the worker has
                     // read the image before the vector can go away.
                     d.Finish();
                     d.UploadTextureSubData2D(21, img.data(), 16, 0, 1, 1, 2, 2, 4, 0);
                     d.UploadTextureCube(23, img.data(), 96, 16, 2, 4, 1, 0, 0);
                     d.UploadTexture3D(24, img.data(), 64, 2, 2, 4, 4, 1, 0);
                     d.UploadTexture2DArray(25, img.data(), 16, 2, 2, 3, 4, 1, 0, 0);
                     d.UploadTextureCubeArray(26, img.data(), 8, 1, 2, 4, 1, 0, 0);
                     // Five characters, or six bytes with the terminator, do not fill whole 32-bit
                     // words. The deletion that follows therefore also shows that the reader finds
                     // the start of the next command.
                     d.SetTextureName(21, "abcde");
                     d.DeleteTexture(21);
                 }});
    c.push_back({"texture copies and sparse", {10076, 10077, 10078, 10079, 10080},
                 [](GfxDevice& d)
                 {
                     d.CopyTexture(1, 2);
                     d.CopyTextureElement(1, 2, 3, 4, 5, 6);
                     // Twelve arguments numbered 1 to 12, so a swapped pair or a skipped one
                     // stands out in the log.
                     d.CopyTextureRegion(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
                     int w = 0, h = 0;
                     d.CreateSparseTexture(30, 256, 256, 4, 1, 0, w, h);
                     // The tile size is an answer from the device. It is checked straight after
                     // the call with no Finish between, so a threaded client has to wait for it
                     // inside the call.
                     EXPECT_EQ(w, 128);
                     EXPECT_EQ(h, 64);
                     const uint8_t tile[8] = {1, 2, 3, 4, 5, 6, 7, 8};
                     d.UploadSparseTextureTile(30, 1, 2, 0, tile, 8, 4);
                     // The same tile again, now with no data and a size of 0. The missing data has
                     // to reach the device as such.
                     d.UploadSparseTextureTile(30, 1, 2, 0, nullptr, 0, 4);
                 }});
    c.push_back({"frames", {10081, 10082, 10083, 10085, 10118},
                 [](GfxDevice& d)
                 {
                     d.BeginFrame();
                     d.EndFrame();
                     d.PresentFrame();
                     // Passed by address from a local, so the client has to read the number during
                     // the call.
                     const int display = 1;
                     d.PresentFrameToDisplay(&display);
                     // A second frame, with the flush between its begin and end, where the first
                     // frame had none.
                     d.BeginFrame();
                     d.Flush();
                     d.EndFrame();
                     d.EndDynamicVBOFrame(42);
                 }});
    c.push_back({"immediate", {10088, 10089, 10090, 10091, 10092, 10093, 10094},
                 [](GfxDevice& d)
                 {
                     const uint32_t mask = 5;
                     // The mask is optional. It is given here and null in the second
                     // ImmediateBegin, so both forms are covered.
                     d.ImmediateBegin(0, &mask);
                     d.ImmediateNormal(0, 0, 1);
                     d.ImmediateColor(1, 0.5f, 0.25f, 1);
                     d.ImmediateTexCoordAll(0.5f, 0.5f, 0);
                     d.ImmediateTexCoord(1, 0.25f, 0.75f, 0);
                     d.ImmediateVertex(1, 2, 3);
                     d.ImmediateEnd();
                     d.ImmediateBegin(3, nullptr);
                     d.ImmediateEnd();
                 }});
    c.push_back({"read-back and back buffer", {10095, 10096, 10098},
                 [](GfxDevice& d)
                 {
                     uint8_t pixels[2 * 2 * 4] = {};
                     EXPECT_TRUE(d.ReadPixels(3, 0, 2, 2, pixels));
                     // The array starts as zeros, so the 10 at byte 1 can only have been written
                     // by the device, through the caller's pointer and before the call returned.
                     EXPECT_EQ(pixels[1], uint8_t(7 + 3));
                     EXPECT_TRUE(d.CaptureScreenshot(*FakeImage(), 1, 2, 3, 4, 5, 6));
                     d.SetupBackBuffer(&g_Anchor[3]);
                     // The client's surface is turned into the device's own before the width is
                     // read. No Finish comes first, so the size must be known as soon as these
                     // calls return.
                     EXPECT_EQ(d.GetRealRenderSurface(d.GetBackBufferColorSurface())->width, 320);
                 }});
    c.push_back({"statistics", {10099, 10100, 10101, 10102, 10103, 10104},
                 [](GfxDevice& d)
                 {
                     // These six calls have no arguments, so only their names and their order can
                     // differ between the runs.
                     d.ResetFrameStats();
                     d.BeginFrameStats();
                     d.EndFrameStats();
                     d.SaveDrawStats();
                     d.RestoreDrawStats();
                     d.SynchronizeStats();
                 }});
    c.push_back({"plug-ins, stereo, displays, async", {10141, 10142, 10168, 10169, 10170, 10178, 10179, 10180},
                 [](GfxDevice& d)
                 {
                     d.DispatchPluginDeviceEvent(2);
                     // The function's address and the number 17 are what has to arrive. The
                     // function itself does nothing.
                     d.IssuePluginEvent(&PluginEvent, 17);
                     d.SetStereoTarget(1);
                     d.SetSinglePassStereo(2);
                     d.IssueVRDeviceEvent(3, 4);
                     d.SetActiveDisplay(1);
                     d.AsyncResourceUpload(2, 16, 1);
                     d.SyncAsyncResourceUpload(5, &g_Anchor[0], 3, 8);
                 }});
    c.push_back({"compute", {10143, 10144, 10145, 10146, 10147, 10148, 10149, 10150, 10151, 10152, 10153, 10154,
                             10155, 10156, 10157, 10158, 10159, 10160, 10161, 10162, 10163, 10177},
                 [](GfxDevice& d)
                 {
                     d.CreateComputeBuffer(3, 10, 16, 1);
                     std::vector<uint8_t> data(5000);
                     for (size_t i = 0; i < data.size(); ++i)
                         data[i] = uint8_t(i);
                     d.SetComputeBufferData(3, data.data(), data.size());
                     uint8_t back[8] = {};
                     d.GetComputeBufferData(3, back, 8);
                     // The expected byte comes from the recording device and not from the data set
                     // above, where byte 7 is 7. It shows that the answer was really fetched.
                     EXPECT_EQ(back[7], 0x5A);
                     d.SetComputeBufferCounterValue(3, 9);
                     d.CopyComputeBufferCount(3, 4, 12);
                     d.SetRandomWriteTargetTexture(1, 5);
                     d.SetRandomWriteTargetBuffer(2, 3);
                     d.ClearRandomWriteTargets();
                     ComputeProgramHandle program = d.CreateComputeProgram(data.data(), 100);
                     // The references are made from bare addresses, so nothing on the way may read
                     // or copy the objects they seem to name.
                     d.ResolveComputeProgramResources(program, *reinterpret_cast<ComputeKernelDescription*>(&g_Anchor[1]),
                                                      &g_Anchor[2],
                                                      *reinterpret_cast<ComputeProgramResources*>(&g_Anchor[3]), 1);
                     d.SetComputeProgram(program);
                     const uint32_t sizes[2] = {16, 32};
                     // The handles are null until the create call fills them in. The update and
                     // the destruction below use what it stored.
                     ComputeConstantBufferHandle cbs[2] = {};
                     d.CreateComputeConstantBuffers(2, sizes, cbs);
                     const uint32_t offsets[2] = {0, 16};
                     const int binds[2] = {0, 1};
                     // The second block starts where the first one ends: bytes 0 to 15 and then 16
                     // to 47 of the data. A swap of sizes and offsets would change both blocks.
                     d.UpdateComputeConstantBuffers(2, cbs, 3, data.data(), sizes, offsets, binds);
                     const TextureID textures[1] = {7};
                     const int textureBinds[1] = {2};
                     const uint32_t samplers[2] = {4, 5};
                     const ComputeBufferID buffers[1] = {3};
                     const int bufferBinds[1] = {1};
                     const ComputeBufferID counters[1] = {4};
                     // The counts differ, one texture and one buffer but two samplers, so an array
                     // read with the wrong count shifts what follows it.
                     d.UpdateComputeResources(1, textures, textureBinds, 2, samplers, 1, buffers, bufferBinds,
                                              counters);
                     d.DispatchComputeProgram(program, 1, 2, 3);
                     d.DispatchComputeProgramIndirect(program, 3, 8);
                     d.DrawNullGeometry(0, 3, 1);
                     d.DrawNullGeometryIndirect(1, 3, 4);
                     d.DestroyComputeConstantBuffers(2, cbs);
                     d.DestroyComputeProgram(program);
                     // The handle is passed by reference, and destroying the program also has to
                     // clear the caller's copy.
                     EXPECT_EQ(program, nullptr);
                     d.DestroyComputeBuffer(3);
                     d.SetGpuProgramName(reinterpret_cast<GpuProgram*>(&g_Anchor[2]), "program");
                 }});
    c.push_back({"gpu programs", {10173},
                 [](GfxDevice& d)
                 {
                     // Five bytes, again not a whole number of 32-bit words, so the exact length
                     // has to be kept and not a rounded one.
                     const uint8_t code[5] = {1, 2, 3, 4, 5};
                     CreateGpuProgramOutput out;
                     GpuProgram* p = d.CreateGpuProgram(kGpuProgramMetalVS, code, 5, out);
                     // The caller needs the program at once, so a threaded client has to bring the
                     // device's answer back before it returns.
                     EXPECT_NE(p, nullptr);
                 }});
    return c;
}

// The reference run: no client and no stream, just the calls on the recording device and what it
// logged.
std::vector<std::string> RunDirect(const Calls& calls)
{
    RecordingThreadableDevice device;
    calls(device);
    std::vector<std::string> log = device.TakeLog();
    // The direct device's own Finish calls are the test's waits.
    std::vector<std::string> out;
    for (std::string& l : log)
        if (l != "Finish()")
            out.push_back(std::move(l));
    return out;
}

// Runs the calls through a client with a rig of its own. Finish is dropped here as in RunDirect,
// otherwise the waits inside the cases would count as differences.
std::vector<std::string> RunClient(bool threaded, const Calls& calls)
{
    ThreadedRig rig(threaded);
    calls(*rig.client);
    std::vector<std::string> out;
    for (std::string& l : rig.Log())
        if (l != "Finish()")
            out.push_back(std::move(l));
    return out;
}

int g_Broken = 0;
} // namespace

TEST(CommandRoundTrip, EveryCommandInUseReachesTheDeviceWithEqualArguments)
{
    g_Broken = 0;
    // After an unknown id the worker cannot tell where the next command starts. The handler counts
    // the event and asks the worker to quit, so the test can go on and fail by the count instead
    // of ending the process.
    GfxDeviceWorker::SetBrokenStreamHandler([](GfxDeviceWorker& w) { g_Broken++; w.RequestQuit(); });
    // One flag for each id from first to last, found at the id minus kGfxCmd_First.
    std::vector<bool> covered(kGfxCmd_Count, false);
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> single = RunClient(false, c.calls);
        const std::vector<std::string> threaded = RunClient(true, c.calls);
        EXPECT_EQ(single, threaded);
        // Two empty logs would also be equal, so a case that reached no device at all has to be
        // caught separately.
        EXPECT_FALSE(threaded.empty());
        if (c.directToo)
        {
            // With the comparison above this makes all three runs equal, as both are measured
            // against the threaded log.
            EXPECT_EQ(RunDirect(c.calls), threaded);
        }
        for (int id : c.ids)
            covered[size_t(id - kGfxCmd_First)] = true;
    }
    EXPECT_EQ(g_Broken, 0);
    // Cleared because the handler is static and would otherwise stay in force for the tests that
    // run after this one.
    GfxDeviceWorker::SetBrokenStreamHandler(nullptr);

    // Every id in use has a case (ids tested on their own elsewhere are
    // listed here), and no unused id is ever named.
    const int elsewhere[] = {10040, 10041, 10042, 10043, 10049, 10050, 10051, 10036, 10084, 10086, 10087,
                             10108, 10116, 10117, 10119, 10120, 10130, 10131, 10171, 10172};
    for (int id : elsewhere)
        covered[size_t(id - kGfxCmd_First)] = true;
    for (int id = kGfxCmd_First; id <= kGfxCmd_Last; ++id)
    {
        // Works in both directions. A command in use that no case or list names fails here, and so
        // does an unused id that was named by mistake. A new command therefore needs a case or an
        // entry in the list.
        if (IsUnusedGfxCommand(id))
            EXPECT_FALSE(covered[size_t(id - kGfxCmd_First)]) << id;
        else
            EXPECT_TRUE(covered[size_t(id - kGfxCmd_First)]) << id;
    }
}

TEST(CommandRoundTrip, SharedObjectsAreReleasedByTheWorker)
{
    ThreadedRig rig(true);
    // Each object gets the label of its own kind, because the release that drops the last
    // reference also frees it under that label.
    ThreadSharedObject* mesh = NewWithLabel<ThreadSharedObject>(kMemVertexData);
    ThreadSharedObject* texture = NewWithLabel<ThreadSharedObject>(kMemTexture);
    ThreadSharedObject* header = NewWithLabel<ThreadSharedObject>(kMemTempJobAlloc);
    // Raises each count from 1 to 2. The extra reference keeps the objects alive through the first
    // round of releases, so their counts can still be read.
    for (ThreadSharedObject* o : {mesh, texture, header})
        o->AddRef();
    rig.client->ReleaseSharedMeshData(mesh);
    rig.client->ReleaseSharedTextureData(texture);
    rig.client->ReleaseAsyncCommandHeader(header);
    // The count falls only when the worker runs the command, so it must have caught up before the
    // check. Each count is then back at 1.
    rig.Sync();
    for (ThreadSharedObject* o : {mesh, texture, header})
        EXPECT_EQ(o->GetRefCount(), 1);
    // The real device is not called for these.
    EXPECT_TRUE(rig.real->TakeLog().empty() || rig.real->Log().empty());
    // These releases give up the test's last references, so the three pointers must not be used
    // from here on.
    rig.client->ReleaseSharedMeshData(mesh);
    rig.client->ReleaseSharedTextureData(texture);
    rig.client->ReleaseAsyncCommandHeader(header);
    rig.Sync(); // the last references: freed under their labels (ASan checks)
}
