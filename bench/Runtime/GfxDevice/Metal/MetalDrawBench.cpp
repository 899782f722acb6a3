// 10,000 draws through the Metal device with every state cached, against the
// encoder calls such a draw needs issued straight on the recording Metal.
// The "objects/draw" counter is the number of Metal objects the device made
// per draw (0 expected).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "platform/metal/Metal.h"

namespace
{
constexpr int kDraws = 10000;

// Packs one shader into the byte layout that CreateGpuProgram is given here: a 4-byte offset of
// the source, the entry name with its terminating zero, then the source without one. The caller
// owns the result and hands it to DestroyGpuProgram.
GpuProgramMetal* MakeProgram(GfxDeviceMetal& device, int type, const char* entry, const char* source)
{
    std::vector<uint8_t> blob(4);
    // The offset counts the 4 header bytes, the name and its zero: "vmain" gives 4 + 5 + 1 = 10,
    // so the source starts at byte 10.
    const uint32_t s = uint32_t(4 + std::strlen(entry) + 1);
    std::memcpy(blob.data(), &s, 4);
    blob.insert(blob.end(), entry, entry + std::strlen(entry) + 1);
    blob.insert(blob.end(), source, source + std::strlen(source));
    CreateGpuProgramOutput out;
    return static_cast<GpuProgramMetal*>(device.CreateGpuProgram(type, blob.data(), blob.size(), out));
}

void BM_DeviceDrawsWithCachedStates(benchmark::State& state)
{
    InitBuiltinShaderParamNames();
    // Logging stays off for the set-up and the loops and goes back on at the end, so an early
    // return added here would have to restore it too.
    metal::SetLogging(false);
    metal::Ref<metal::Device> mtl = metal::SystemDefaultDevice();
    GfxDeviceMetal device(mtl, mtl->newCommandQueue());
    GpuProgramMetal* vertex = MakeProgram(device, kGpuProgramMetalVS, "vmain", "vertex float4 vmain() {}");
    GpuProgramMetal* fragment = MakeProgram(device, kGpuProgramMetalFS, "fmain", "fragment half4 fmain() {}");
    // Channel 0 alone is mapped, to input 0, and -1 stands in the other seven entries. The layout
    // below likewise fills only channel 0.
    const int32_t map[kVertexChannelCount] = {0, -1, -1, -1, -1, -1, -1, -1};
    vertex->SetVertexInputMap(map);
    GpuProgramParamSet params;
    // 64 bytes hold exactly one 4 x 4 float matrix, the single parameter added at offset 0. The
    // index returned in cb ties the matrix to this buffer.
    const int cb = params.AddConstantBuffer("Globals", 64, 0);
    params.AddMatrixParam("glstate_matrix_mvp", 0, 0, 0, 4, 4, cb, nullptr);
    params.Finalize();
    VertexChannelLayout layout{};
    layout.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* decl = device.GetVertexDeclaration(layout);
    GfxBuffer* vb = device.CreateVertexBuffer();
    // Nine floats are three vertices of 12 bytes, which gives the 36 bytes uploaded below and the
    // stride of 12 in the stream.
    std::vector<float> vertices(9, 0.5f);
    device.UpdateBuffer(vb, 0, 0, 36, vertices.data(), 0);
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
    device.SetDepthState(device.CreateDepthState(GfxDepthState()));
    device.SetRasterState(device.CreateRasterState(GfxRasterState()));
    // Slot 0 stays null in all three arrays. Only the vertex slot has a parameter set, and no slot
    // has a value stream.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, fragment};
    GpuProgramParamSet* sets[kShaderTypeCount] = {nullptr, &params, nullptr};
    const uint8_t* values[kShaderTypeCount] = {};
    DrawBuffersRange range;
    range.vertexCount = 3;
    const VertexStreamSource stream{vb, 12};
    // A few frames first: the constant ring fills its empty entries while
    // the first frames run, and the count is of the steady state.
    for (int frame = 0; frame < 8; ++frame)
    {
        device.BeginFrame();
        device.SetShadersThreadable(programs, sets, values);
        for (int i = 0; i < kDraws; ++i)
            device.DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
        device.PresentFrame();
    }
    double objects = 0, draws = 0;
    for (auto _ : state)
    {
        device.BeginFrame();
        device.SetShadersThreadable(programs, sets, values);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, decl); // fills the caches
        // Read after the frame has begun, the shaders are set and one draw has run, so objects
        // made by those steps stay out of the difference.
        const uint64_t before = metal::ObjectsCreated();
        for (int i = 0; i < kDraws; ++i)
            device.DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
        objects += double(metal::ObjectsCreated() - before);
        // Counts just the draws between the two readings of the object counter, so the quotient at
        // the end has the same draws above and below the line.
        draws += kDraws;
        device.PresentFrame();
    }
    state.counters["objects/draw"] = objects / draws;
    state.SetItemsProcessed(int64_t(draws));
    // The buffer and the programs go back while the device still exists; it is a local and is
    // destroyed when the function returns.
    device.DeleteBuffer(vb);
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(fragment);
    metal::SetLogging(true);
}
BENCHMARK(BM_DeviceDrawsWithCachedStates)->Unit(benchmark::kMillisecond);

// Baseline: per draw, a constant block bind and a vertex buffer bind, then
// the draw, on an encoder whose pipeline is set once.
void BM_DirectEncoderCalls(benchmark::State& state)
{
    metal::SetLogging(false);
    metal::Ref<metal::Device> mtl = metal::SystemDefaultDevice();
    metal::Ref<metal::CommandQueue> queue = mtl->newCommandQueue();
    // The highest offset used is 7999 * 64 = 511,936, and the copy made there ends at 512,064,
    // which still fits in the 524,288 bytes.
    metal::Ref<metal::Buffer> constants = mtl->newBufferWithLength(0x80000, 0);
    metal::Ref<metal::Buffer> vertices = mtl->newBufferWithLength(36, 0);
    double draws = 0;
    for (auto _ : state)
    {
        // A committed command buffer can't be encoded into again, so each iteration takes a new
        // one from the queue.
        metal::Ref<metal::CommandBuffer> commands = queue->commandBuffer();
        metal::Ref<metal::RenderCommandEncoder> encoder =
            commands->renderCommandEncoderWithDescriptor(metal::RenderPassDescriptor());
        for (int i = 0; i < kDraws; ++i)
        {
            // Offsets step by one 64-byte block and wrap after 8000 draws: draw 8001 uses offset
            // 64 again.
            const size_t offset = size_t(i % 8000) * 64;
            // Copies the block about to be bound into the next one, so a draw pays for a 64-byte
            // constant write as well as the bind. The two blocks touch but don't overlap, as
            // memcpy requires.
            std::memcpy(static_cast<uint8_t*>(constants->contents()) + offset + 64,
                        static_cast<uint8_t*>(constants->contents()) + offset, 64);
            encoder->setVertexBuffer(constants, offset, 0);
            encoder->setVertexBuffer(vertices, 0, 1);
            encoder->drawPrimitives(metal::PrimitiveTypeTriangle, 0, 3, 1);
        }
        // Metal requires encoding to have ended before the command buffer is committed.
        encoder->endEncoding();
        commands->commit();
        draws += kDraws;
    }
    state.SetItemsProcessed(int64_t(draws));
    metal::SetLogging(true);
}
BENCHMARK(BM_DirectEncoderCalls)->Unit(benchmark::kMillisecond);
} // namespace
