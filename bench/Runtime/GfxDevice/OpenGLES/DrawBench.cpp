// Draws and parameter upload on Mesa (llvmpipe) against raw GL doing the
// same work: 10,000 DrawBuffers of one mesh against a bound vertex array
// and glDrawElements, and applying a warm value stream (two alternating
// value sets) against the glUniform calls it turns into; the same stream
// applied again shows the redundant-value filter's lead.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "bench/support/PairedRatio.h"

namespace
{
const int kDraws = 10000;

// One source holds both stages, chosen by the VERTEX and FRAGMENT defines. The four vectors are
// added at a scale of 1e-9: the position hardly moves, yet the uniforms are used, so the GLSL
// compiler has no ground to drop them and their locations stay valid.
const char kProgram[] = "#version 300 es\n"
                        "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                        "uniform highp vec4 _A; uniform highp vec4 _B; uniform highp vec4 _C; uniform highp vec4 _D;\n"
                        "uniform highp mat4 _M;\n"
                        "void main() { gl_Position = _M * _glesVertex + (_A + _B + _C + _D) * 1e-9; }\n#endif\n"
                        "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";

// What the raw and the device benchmarks share: the same triangle as device buffers and as plain
// GL objects, one program, and two recorded value streams. There is no destructor that frees the
// objects; they last as long as the process.
struct Setup
{
    GfxDeviceGLES* device = nullptr;
    GpuProgramParamSet params;
    GlslGpuProgramGLES* program = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    GLuint rawVao = 0, rawVbo = 0, rawIbo = 0;
    std::vector<uint8_t> streams[2];
};

// Builds the set-up on the first call and returns the same object afterwards, so whichever
// benchmark runs first pays for it before its timed loop.
Setup& Shared()
{
    static Setup s = []
    {
        Setup o;
        // The last argument 0 keeps a value already present in the environment. It is set before
        // the device is created, since Mesa looks at it when the driver is loaded.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        o.device = CreateGfxDeviceGLESAtLevel(2);
        GfxDeviceGLES& d = *o.device;
        d.BeginFrame();
        d.SetViewport(RectInt{0, 0, 4, 4});
        CreateGpuProgramOutput output;
        // The program is constructed with a pointer to the same parameter set that WriteValues
        // uses further down, so it has to come before the streams.
        output.params = &o.params;
        // The length leaves out the terminating zero that sizeof counts.
        o.program = new GlslGpuProgramGLES(kProgram, sizeof(kProgram) - 1, output);
        const float positions[9] = {-1, -1, 0, -1, 1, 0, 1, -1, 0};
        const uint16_t indices[3] = {0, 1, 2};
        o.vertices = d.CreateVertexBuffer();
        d.UpdateBuffer(o.vertices, 0, 0, sizeof(positions), positions, 0);
        o.indices = d.CreateIndexBuffer();
        d.UpdateBuffer(o.indices, 0, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        o.declaration = d.GetVertexDeclaration(layout);
        // Stream 0 holds vectors (0, 1, 2, 3) and an identity matrix; stream 1 holds (1, 1, 2, 3)
        // and a matrix with 2 on the diagonal. Every parameter thus differs between the two, which
        // makes alternating them a real change each time.
        for (int i = 0; i < 2; ++i)
        {
            ShaderPropertySheet sheet;
            const float v[4] = {float(i), 1, 2, 3};
            for (const char* name : {"_A", "_B", "_C", "_D"})
                sheet.SetVector(FastPropertyName(name).index, v);
            float m[16] = {};
            m[0] = m[5] = m[10] = m[15] = 1.0f + float(i);
            sheet.SetMatrix(FastPropertyName("_M").index, m);
            o.params.WriteValues(&sheet, nullptr, o.streams[i], 0, nullptr, nullptr, &d);
        }
        const GLFunctionsGLES& gl = d.Wrapper().gl;
        gl.glGenVertexArrays(1, &o.rawVao);
        gl.glGenBuffers(1, &o.rawVbo);
        gl.glGenBuffers(1, &o.rawIbo);
        // The vertex array must be bound before the index buffer and the attribute, because it
        // records both. glVertexAttribPointer also captures the array buffer bound at that moment,
        // here rawVbo.
        gl.glBindVertexArray(o.rawVao);
        gl.glBindBuffer(GL_ARRAY_BUFFER, o.rawVbo);
        gl.glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o.rawIbo);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        gl.glBindVertexArray(0);
        // The raw calls above changed GL bindings without the device, so its cached idea of the
        // state is dropped before anything else draws through it.
        d.InvalidateState();
        return o;
    }();
    return s;
}

// Makes the shared program current with the values of stream 0. Only the vertex slot is filled, as
// the one program object carries both stages. The raw benchmarks issue GL calls straight
// afterwards and rely on BeforeDrawCall having put the program in place: glUniform calls act on
// the current program.
void UseProgram(Setup& s)
{
    GpuProgram* programs[kShaderTypeCount] = {};
    GpuProgramParamSet* sets[kShaderTypeCount] = {};
    const uint8_t* streams[kShaderTypeCount] = {};
    programs[kShaderVertex] = s.program;
    sets[kShaderVertex] = &s.params;
    streams[kShaderVertex] = s.streams[0].data();
    s.device->SetShadersThreadable(programs, sets, streams);
    // Both loops draw into the same 4 x 4 viewport of the bound target.
    s.device->SetViewport(RectInt{0, 0, 4, 4});
    s.device->BeforeDrawCall();
}

void BM_RawDrawElements(benchmark::State& state)
{
    Setup& s = Shared();
    s.device->InvalidateState();
    UseProgram(s);
    const GLFunctionsGLES& gl = s.device->Wrapper().gl;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // The bind is repeated for every draw to match what a draw call has to ask for. The
            // null pointer in the next call is byte offset 0 into the index buffer recorded in
            // this vertex array.
            gl.glBindVertexArray(s.rawVao);
            gl.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        }
        // Waits for the rendering, so an iteration measures completed draws and not just queued
        // ones. BM_DrawBuffers ends its iterations with the device's Finish for the same reason.
        gl.glFinish();
    }
    // Leaves no raw vertex array bound for later benchmarks, then drops the device's cached state,
    // which these binds went around.
    gl.glBindVertexArray(0);
    s.device->InvalidateState();
}
BENCHMARK(BM_RawDrawElements)->Unit(benchmark::kMillisecond);

void BM_DrawBuffers(benchmark::State& state)
{
    Setup& s = Shared();
    s.device->InvalidateState();
    UseProgram(s);
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;
    // The stride of 12 bytes is three floats, the same as in the raw vertex array.
    const VertexStreamSource stream{s.vertices, 12};
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            s.device->DrawBuffers(s.indices, &stream, 1, &range, 1, s.declaration);
        s.device->Finish();
    }
}
BENCHMARK(BM_DrawBuffers)->Unit(benchmark::kMillisecond);

void BM_RawUniforms(benchmark::State& state)
{
    Setup& s = Shared();
    UseProgram(s);
    const GLFunctionsGLES& gl = s.device->Wrapper().gl;
    // Entries 0 to 3 are the vectors and entry 4 is the matrix; the upload loop depends on this
    // order.
    GLint locations[5];
    const char* names[5] = {"_A", "_B", "_C", "_D", "_M"};
    for (int i = 0; i < 5; ++i)
        locations[i] = gl.glGetUniformLocation(s.program->program, names[i]);
    // These numbers repeat the two value sets written to the streams in Shared(). Change both
    // together, or the two sides no longer upload the same data.
    float values[2][4] = {{0, 1, 2, 3}, {1, 1, 2, 3}};
    float matrices[2][16] = {};
    for (int i = 0; i < 2; ++i)
        matrices[i][0] = matrices[i][5] = matrices[i][10] = matrices[i][15] = 1.0f + float(i);
    int flip = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            gl.glUniform4fv(locations[i], 1, values[flip]);
        gl.glUniformMatrix4fv(locations[4], 1, GL_FALSE, matrices[flip]);
        flip ^= 1;
    }
}
BENCHMARK(BM_RawUniforms);

void BM_ApplyValueStream(benchmark::State& state)
{
    Setup& s = Shared();
    UseProgram(s);
    // Iterations use streams 0, 1, 0, 1 and so on. The first repeats what UseProgram applied; from
    // the second on, each one brings values that differ from the last.
    int flip = 0;
    for (auto _ : state)
    {
        s.device->ApplyProgramParameters(s.program, s.params, s.streams[flip].data(), s.streams[flip].size());
        flip ^= 1;
    }
}
BENCHMARK(BM_ApplyValueStream);

// The same value set every time: the vectors are filtered out against the
// uniform cache and only the matrix goes to GL (compare with BM_RawUniforms).
void BM_ApplyValueStreamRepeated(benchmark::State& state)
{
    Setup& s = Shared();
    UseProgram(s);
    for (auto _ : state)
        s.device->ApplyProgramParameters(s.program, s.params, s.streams[0].data(), s.streams[0].size());
}
BENCHMARK(BM_ApplyValueStreamRepeated);

// The two against the raw calls, timed side by side (1,000 uploads a side
// per round): "ratio" is value stream / raw glUniform calls.
void UploadRatio(benchmark::State& state, bool repeated)
{
    Setup& s = Shared();
    UseProgram(s);
    const GLFunctionsGLES& gl = s.device->Wrapper().gl;
    GLint locations[5];
    const char* names[5] = {"_A", "_B", "_C", "_D", "_M"};
    for (int i = 0; i < 5; ++i)
        locations[i] = gl.glGetUniformLocation(s.program->program, names[i]);
    float values[2][4] = {{0, 1, 2, 3}, {1, 1, 2, 3}};
    float matrices[2][16] = {};
    for (int i = 0; i < 2; ++i)
        matrices[i][0] = matrices[i][5] = matrices[i][10] = matrices[i][15] = 1.0f + float(i);
    // Each side has its own index, so its alternation doesn't depend on how the runs of the two
    // are interleaved.
    int rawFlip = 0, streamFlip = 0;
    auto raw = [&] {
        for (int k = 0; k < 1000; ++k)
        {
            for (int i = 0; i < 4; ++i)
                gl.glUniform4fv(locations[i], 1, values[rawFlip]);
            gl.glUniformMatrix4fv(locations[4], 1, GL_FALSE, matrices[rawFlip]);
            rawFlip ^= 1;
        }
    };
    auto stream = [&] {
        for (int k = 0; k < 1000; ++k)
        {
            s.device->ApplyProgramParameters(s.program, s.params, s.streams[streamFlip].data(),
                                             s.streams[streamFlip].size());
            // With repeated set, the index stays 0 and the same stream is applied each time, while
            // the raw side goes on alternating.
            if (!repeated)
                streamFlip ^= 1;
        }
    };
    double ratio = 0;
    // The repetition happens inside PairedRatio, which is why the two benchmarks below ask for one
    // iteration. The ratio is assigned, not summed, so with more iterations only the last would be
    // reported.
    for (auto _ : state)
        ratio = PairedRatio(stream, raw, 301);
    state.counters["ratio"] = ratio;
}
void BM_RatioApplyValueStream(benchmark::State& state)
{
    UploadRatio(state, false);
}
BENCHMARK(BM_RatioApplyValueStream)->Iterations(1);
void BM_RatioApplyValueStreamRepeated(benchmark::State& state)
{
    UploadRatio(state, true);
}
BENCHMARK(BM_RatioApplyValueStreamRepeated)->Iterations(1);
} // namespace
