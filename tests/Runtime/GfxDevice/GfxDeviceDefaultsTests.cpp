// The base bodies of the device interface, checked as a table over a device
// that supplies only what has no default, plus the state rules the defaults
// share (winding, projection inversion, surfaces, id counters).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// Runs a table of small checks against the device interface, each pairing an operation's name with
// a function that returns whether its default behaviour holds. The tests after it cover rules that
// the defaults share: counting up ids, winding, the flipped projection, depth range and surface
// ownership. A fresh null device is made for each table entry, so state set on one device does not
// reach the next check. Graphics caps and the texture id map are not part of a device, so checks
// that change them put them back.
struct DefaultCase
{
    const char* operation;
    std::function<bool(GfxDevice&)> holds;
};

TEST(GfxDeviceDefaults, OperationsWithoutTheirOwnBodyAnswerTheBaseDefaults)
{
    // Two checks borrow this surface by reference. It is declared outside the table so that it
    // outlives the devices it is set on.
    RenderSurfaceBase surface{};
    // Calls spelled d.GfxDevice::Name run the base body even where the derived device has its own
    // override; the unqualified ones use normal virtual dispatch.
    const std::vector<DefaultCase> cases = {
        {"GetContextLevel", [](GfxDevice& d) { return d.GetContextLevel() == 0; }},
        {"HandleInvalidState", [](GfxDevice& d) { return d.GfxDevice::HandleInvalidState(); }},
        {"CreateIndexBuffer", [](GfxDevice& d) { return d.GfxDevice::CreateIndexBuffer() == nullptr; }},
        {"CreateVertexBuffer", [](GfxDevice& d) { return d.GfxDevice::CreateVertexBuffer() == nullptr; }},
        {"BeginBufferWrite", [](GfxDevice& d) { return d.GfxDevice::BeginBufferWrite(nullptr, 0, 16) == nullptr; }},
        {"GetVertexDeclaration",
         [](GfxDevice& d) { return d.GfxDevice::GetVertexDeclaration(VertexChannelLayout()) == nullptr; }},
        {"CreateGPUSkinPoseBuffer", [](GfxDevice& d) { return d.CreateGPUSkinPoseBuffer() == nullptr; }},
        {"InsertCPUFence", [](GfxDevice& d) { return d.InsertCPUFence() == 0 && d.GetNextCPUFence() == 0; }},
        {"GetDefaultRenderTextureFormat", [](GfxDevice& d) { return d.GetDefaultRenderTextureFormat() == 0; }},
        {"GetDefaultHDRRenderTextureFormat", [](GfxDevice& d) { return d.GetDefaultHDRRenderTextureFormat() == 2; }},
        {"GetNativeGfxDevice", [](GfxDevice& d) { return d.GetNativeGfxDevice() == nullptr; }},
        {"GetNativeTexturePointer", [](GfxDevice& d) { return d.GetNativeTexturePointer(11) == 0; }},
        {"GetNativeVertexBufferPointer",
         [](GfxDevice& d) { return d.GetNativeVertexBufferPointer(nullptr) == nullptr; }},
        {"GetNativeComputeBufferPointer", [](GfxDevice& d) { return d.GetNativeComputeBufferPointer(1) == nullptr; }},
        {"GetRealRenderSurface", [&](GfxDevice& d) { return d.GetRealRenderSurface(&surface) == &surface; }},
        {"HasActiveRandomWriteTarget", [](GfxDevice& d) { return !d.HasActiveRandomWriteTarget(); }},
        {"CreateComputeProgram", [](GfxDevice& d) { return d.CreateComputeProgram(nullptr, 0) == nullptr; }},
        {"IsVRRenderingSupported", [](GfxDevice& d) { return d.IsVRRenderingSupported(); }},
        {"GetStateCacheSeed", [](GfxDevice& d) { return d.GetStateCacheSeed() == 0 && d.QueryReturningZero() == 0; }},
        {"SetActiveDisplay", [](GfxDevice& d) { return !d.GfxDevice::SetActiveDisplay(1); }},
        {"HasPendingAsyncRenderJobs", [](GfxDevice& d) { return !d.HasPendingAsyncRenderJobs(); }},
        {"EndsDynamicVBOFrameOnMainThread",
         [](GfxDevice& d) { return d.GfxDevice::EndsDynamicVBOFrameOnMainThread(); }},
        {"CreateSparseTexture",
         [](GfxDevice& d)
         {
             // Both start at 0, so the 1 x 1 tile size has to be written by the call.
             int w = 0, h = 0;
             d.CreateSparseTexture(11, 256, 256, 4, 1, 0, w, h);
             return w == 1 && h == 1;
         }},
        {"IsRenderTextureSizeSupported",
         [](GfxDevice& d)
         {
             // The limit itself is accepted, and one more on a single side is enough to be
             // refused.
             const int max = GetGraphicsCaps().maxRenderTextureSize;
             return d.IsRenderTextureSizeSupported(max, max) && !d.IsRenderTextureSizeSupported(max + 1, 1);
         }},
        {"SetStencilRefOrMask",
         [](GfxDevice& d)
         {
             d.SetStencilRefOrMask(0x30);
             return d.GetStencilRefOrMask() == 0x30;
         }},
        {"SetMaxBufferedFrames",
         [](GfxDevice& d)
         {
             d.SetMaxBufferedFrames(3);
             return d.GetMaxBufferedFrames() == 3;
         }},
        {"SetGlobalDepthBias",
         [](GfxDevice& d)
         {
             d.SetGlobalDepthBias(1.5f, -2.0f);
             return d.GetGlobalDepthBias() == 1.5f && d.GetGlobalSlopeDepthBias() == -2.0f;
         }},
        {"SetShaderHardwareTier",
         [](GfxDevice& d)
         {
             // The tier lives in the shared caps and not in the device, so it is saved and put
             // back before returning; later checks would otherwise run with tier 1.
             const int before = GetGraphicsCaps().graphicsTier;
             d.SetShaderHardwareTier(1);
             const bool ok = GetGraphicsCaps().graphicsTier == 1;
             GetGraphicsCaps().graphicsTier = before;
             return ok;
         }},
        {"RecordSetPassCall",
         [](GfxDevice& d)
         {
             const int before = d.GetFrameStats().draw.setPassCalls;
             d.RecordSetPassCall();
             return d.GetFrameStats().draw.setPassCalls == before + 1;
         }},
        {"InvalidateState",
         [](GfxDevice& d)
         {
             // Each value is first moved away from its default, since a fresh device would pass
             // without InvalidateState() doing anything.
             d.SetInvertCulling(true);
             d.SetForceCullMode(1);
             d.ImmediateColor(0, 0, 0, 0);
             d.InvalidateState();
             return !d.GetInvertCulling() && d.GetForceCullMode() == -1 &&
                    d.GetImmediateMode().GetCurrentVertex().color[0] == 1.0f;
         }},
        {"BeforePluginRender",
         [](GfxDevice& d)
         {
             d.SetForceCullMode(2);
             d.GfxDevice::BeforePluginRender();
             const bool before = d.GetForceCullMode() == -1;
             // Forced culling has to be set again here because BeforePluginRender() has just
             // cleared it, and AfterPluginRender() is to be seen clearing it too.
             d.SetForceCullMode(2);
             d.GfxDevice::AfterPluginRender();
             return before && d.GetForceCullMode() == -1;
         }},
        {"IssuePluginEvent",
         [](GfxDevice& d)
         {
             // Static, because the callback is a plain function pointer: a lambda that captures
             // cannot convert to one, but it may use a static without capturing it.
             static int seen = -1;
             d.IssuePluginEvent([](int e) { seen = e; }, 7);
             // A null callback must be skipped, so the value stays 7.
             d.IssuePluginEvent(nullptr, 8);
             return seen == 7;
         }},
        {"SetWorldMatrixAndType",
         [](GfxDevice& d)
         {
             // The cast is valid because the loop below passes a NullGfxDevice to each check; it
             // is needed to reach IsMirrored().
             NullGfxDevice& n = static_cast<NullGfxDevice&>(d);
             Matrix4x4f m;
             m.SetIdentity();
             m.m_Data[12] = 3.0f;
             // Type 4 marks the transform as mirrored, and type 3 must clear the mark again even
             // though the matrix is the same.
             d.SetWorldMatrixAndType(m, 4);
             const bool mirrored = n.IsMirrored() && d.GetWorldMatrix().m_Data[12] == 3.0f;
             d.SetWorldMatrixAndType(m, 3);
             return mirrored && !n.IsMirrored();
         }},
        {"DestroyGpuProgram",
         [](GfxDevice& d)
         {
             // Passes by returning at all: a null program must be accepted.
             d.DestroyGpuProgram(nullptr);
             return true;
         }},
        {"GetCurrentTargetWidth",
         [&](GfxDevice& d)
         {
             // The current target size is taken from the first colour surface of the recorded
             // setup.
             surface.width = 320;
             surface.height = 200;
             RenderSurfaceSetup setup;
             setup.color[0] = &surface;
             d.SetRenderTargetsAndRecord(setup);
             return d.GetCurrentTargetWidth() == 320 && d.GetCurrentTargetHeight() == 200;
         }},
        {"ExecuteAsync",
         [](GfxDevice& d)
         {
             // A record frees itself in Release(), so the test neither deletes it nor touches it
             // after the call. The outcome is reported through a flag that lives outside the
             // record.
             struct Record : GfxAsyncJobRecord
             {
                 bool* released;
                 void Release() override
                 {
                     *released = true;
                     delete this;
                 }
             };
             bool released = false;
             Record* r = new Record;
             r->released = &released;
             GfxAsyncJobRecord* records[] = {r};
             // Static for the same reason as in the plugin event check. The job reads the device
             // from its record, which shows that ExecuteAsync() filled that field before running
             // it.
             static GfxDevice* ranOn = nullptr;
             d.ExecuteAsync(
                 1, [](GfxAsyncJobRecord* rec, void*) { ranOn = rec->device; }, records, nullptr, JobFence());
             // Read straight after the call, so the default body has to run the job and release
             // the record before it returns.
             return released && ranOn == &d;
         }},
        {"RegisterNativeTexture",
         [](GfxDevice& d)
         {
             // Find() is static and the map is shared between devices, so the entry is removed
             // again. An id that is not registered gives 0.
             d.RegisterNativeTexture(4242, 99, 2);
             const bool found = TextureIdMap::Find(4242) == 99;
             d.UnregisterNativeTexture(4242);
             return found && TextureIdMap::Find(4242) == 0;
         }},
    };
    for (const DefaultCase& c : cases)
    {
        NullGfxDevice device;
        EXPECT_TRUE(c.holds(device)) << c.operation;
    }
}

TEST(GfxDeviceDefaults, TextureAndComputeBufferIdsCountUpAndAreNeverReused)
{
    NullGfxDevice device;
    // The first id is checked against a lower bound and the next against an exact step, so ids
    // taken earlier do not matter. Freeing `a` must not bring it back: the next id is a + 1.
    const TextureID a = device.CreateTextureID();
    device.FreeTextureID(a);
    const TextureID b = device.CreateTextureID();
    EXPECT_GE(a, 11u);
    EXPECT_EQ(b, a + 1);
    // Compute buffer ids have a counter of their own, with a lower bound of 1.
    const ComputeBufferID c = device.CreateComputeBufferID();
    EXPECT_GE(c, 1u);
    EXPECT_EQ(device.CreateComputeBufferID(), c + 1);
}

TEST(GfxDeviceDefaults, AnEvenNumberOfWindingFlagsGivesClockwiseFrontFaces)
{
    struct Case
    {
        bool invertCulling, mirrored, invertProjection, countProjection, clockwise;
    };
    // The first three flags each flip the winding once, but the projection flag counts only when
    // countProjection is set. With culling and projection inverted that makes two flips and a
    // clockwise front; without counting the projection it is one flip and counterclockwise.
    const Case cases[] = {
        {false, false, false, true, true}, {true, false, false, true, false}, {false, true, false, true, false},
        {true, true, false, true, true},   {false, false, true, true, false}, {true, true, true, true, false},
        {true, false, true, true, true},   {false, false, true, false, true}, {true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        NullGfxDevice device;
        device.SetInvertCulling(c.invertCulling);
        device.SetInvertProjectionMatrix(c.invertProjection);
        EXPECT_EQ(device.IsFrontFaceClockwise(c.mirrored, c.countProjection), c.clockwise)
            << c.invertCulling << c.mirrored << c.invertProjection << c.countProjection;
    }
    // Turning the flag off again must bring back the starting winding.
    NullGfxDevice device;
    device.SetInvertCulling(true);
    device.SetInvertCulling(false);
    EXPECT_TRUE(device.IsFrontFaceClockwise(false, true));
}

TEST(GfxDeviceDefaults, InvertingTheProjectionTwiceWithTheSameValueChangesNothing)
{
    NullGfxDevice device;
    Matrix4x4f p;
    // Distinct values from 1 to 16 make a moved or negated element easy to recognise.
    for (int i = 0; i < 16; ++i)
        p.m_Data[i] = float(i + 1);
    GetGraphicsCaps().usesOpenGLTextureCoords = true; // keep the projection as given
    device.SetProjectionMatrix(p);
    device.SetInvertProjectionMatrix(true);
    // Kept as a copy, so it can be compared with the matrix after the second call.
    const Matrix4x4f once = device.GetDeviceProjectionMatrix();
    // If the second call flipped again, element 5 would return to 6 and the comparison below would
    // fail.
    device.SetInvertProjectionMatrix(true);
    // The caps are shared by the tests, so the flag goes back before the checks.
    GetGraphicsCaps().usesOpenGLTextureCoords = false;
    // Inversion negates the y row, which holds elements 1, 5, 9 and 13 in column order: 6 becomes
    // -6 and 14 becomes -14.
    EXPECT_EQ(once.m_Data[5], -6.0f);
    EXPECT_EQ(once.m_Data[13], -14.0f);
    EXPECT_EQ(0, std::memcmp(&once, &device.GetDeviceProjectionMatrix(), sizeof(once)));
    // Shaders see the flip as the sign in x of the projection parameters.
    EXPECT_EQ(device.GetBuiltinValues().vectors[kBuiltinVectorProjectionParams].x, -1.0f);
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(device.GetDeviceProjectionMatrix().m_Data[5], 6.0f);
    EXPECT_EQ(device.GetBuiltinValues().vectors[kBuiltinVectorProjectionParams].x, 1.0f);
}

TEST(GfxDeviceDefaults, DeviceProjectionMapsClipDepthToZeroToW)
{
    NullGfxDevice device;
    Matrix4x4f p;
    for (int i = 0; i < 16; ++i)
        p.m_Data[i] = float(i + 1);
    Matrix4x4f m = p;
    // With the second argument true the matrix comes back unchanged, although the third asks for
    // inversion.
    device.CalculateDeviceProjectionMatrix(m, true, true);
    EXPECT_EQ(0, std::memcmp(&m, &p, sizeof(m)));
    m = p;
    device.CalculateDeviceProjectionMatrix(m, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(m.Get(1, c), -p.Get(1, c));
        // Depth goes from the range -w to w to the range 0 to w: z = -w gives 0 and z = w gives w.
        // In column 0, where z is 3 and w is 4, the result is 3.5.
        EXPECT_EQ(m.Get(2, c), 0.5f * p.Get(2, c) + 0.5f * p.Get(3, c));
    }
}

TEST(GfxDeviceDefaults, RenderSurfacesKeepARecordWhenPlatformCreationFails)
{
    RecordingGfxDevice device;
    // Set before the surfaces are created, so both calls below meet the failure and must still
    // return a record.
    device.failPlatformCreation = true;
    RenderSurfaceBase* rs = device.CreateRenderColorSurface(21, 64, 32, 0, 1, 2, 0, 0x4);
    ASSERT_NE(rs, nullptr);
    // The stored flags hold a further bit beside the one passed in: 0x4 | 0x40 = 0x44.
    EXPECT_EQ(rs->flags, 0x44u);
    EXPECT_EQ(rs->samples, 1);
    EXPECT_EQ(rs->colorSurface, 1);
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(22, 8, 8, 1, 5, 0, 0);
    EXPECT_EQ(depth->depth, 2);
    EXPECT_EQ(depth->colorSurface, 0);

    RenderSurfaceBase* none = nullptr;
    // Destroying a null surface is allowed and reaches no platform code.
    device.DestroyRenderSurface(none);
    device.SetBackBufferColorDepthSurface(rs, depth);
    RenderSurfaceBase* back = device.GetBackBufferColorSurface();
    // DestroyRenderSurface() takes the pointer by reference and sets it to null when it destroys,
    // so the old value is kept for comparison.
    RenderSurfaceBase* const backBefore = back;
    device.DestroyRenderSurface(back);
    // A back buffer surface is not destroyed: the pointer stays and the platform is not called.
    EXPECT_EQ(back, backBefore);
    EXPECT_EQ(back->backBuffer, 1);
    // The back buffer took over the texture id of `rs` but is a record of its own, which is why
    // `rs` can still be destroyed below.
    EXPECT_EQ(back->textureID, 21u);
    EXPECT_EQ(device.platformDestructions, 0);

    device.DestroyRenderSurface(rs);
    device.DestroyRenderSurface(depth);
    EXPECT_EQ(rs, nullptr);
    // Both ordinary surfaces reach the platform's destruction even though their creation had
    // failed there.
    EXPECT_EQ(device.platformDestructions, 2);
}

TEST(GfxDeviceDefaults, ThreadableDevicesRefuseMainThreadShaders)
{
    // Capture starts before the device exists, so the message is counted whenever it is logged.
    LogCapture log;
    RecordingGfxFactory factory;
    GfxDevice* real = CreateRealGfxDevice(16, false);
    ASSERT_NE(real, nullptr);
    // Null programs and parameters are enough, because the call is expected to log its refusal
    // rather than use them.
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamSet* params[kShaderTypeCount] = {};
    real->SetShadersMainThread(programs, params, nullptr);
    EXPECT_EQ(log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1u);
    // The created device belongs to the caller, so the test deletes it.
    delete real;
}
} // namespace
