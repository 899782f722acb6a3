// The wrapper's state cache against the same raw GL calls on Mesa
// (llvmpipe): fully redundant binds and enables, and a mix in which a
// quarter of the requests change state. Ratios, not absolute times, matter.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"

namespace
{
GfxDeviceGLES* Device()
{
    static GfxDeviceGLES* device = []
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        return CreateGfxDeviceGLESAtLevel(2);
    }();
    return device;
}

struct Objects
{
    GLuint textures[4] = {};
    GLuint buffers[4] = {};
    GLuint programs[4] = {};
};

Objects& Shared()
{
    static Objects objects = []
    {
        Objects o;
        GLWrapperGLES& w = Device()->Wrapper();
        w.gl.glGenTextures(4, o.textures);
        w.gl.glGenBuffers(4, o.buffers);
        for (GLuint& p : o.programs)
            p = w.gl.glCreateProgram();
        return o;
    }();
    return objects;
}

// One round: a texture bind, a buffer bind, a program and two enables.
// `change` picks which round changes state (every fourth in the mix).
template <bool Wrapped> void Round(GLWrapperGLES& w, const Objects& o, int i, bool mix)
{
    const int k = mix && (i & 3) == 0 ? (i >> 2) & 3 : 0;
    if (Wrapped)
    {
        w.BindTextureOnUnit(0, o.textures[k], kTexDim2D);
        w.BindBuffer(o.buffers[k], kGLBufferArray);
        w.UseProgram(o.programs[k], false);
        k & 1 ? w.Enable(kGLCapBlend) : w.Disable(kGLCapBlend);
        k & 2 ? w.Enable(kGLCapDepthTest) : w.Disable(kGLCapDepthTest);
    }
    else
    {
        w.gl.glActiveTexture(GL_TEXTURE0);
        w.gl.glBindTexture(GL_TEXTURE_2D, o.textures[k]);
        w.gl.glBindBuffer(GL_COPY_WRITE_BUFFER, o.buffers[k]);
        w.gl.glUseProgram(o.programs[k]);
        k & 1 ? w.gl.glEnable(GL_BLEND) : w.gl.glDisable(GL_BLEND);
        k & 2 ? w.gl.glEnable(GL_DEPTH_TEST) : w.gl.glDisable(GL_DEPTH_TEST);
    }
}

template <bool Wrapped, bool Mix> void BM_StateRounds(benchmark::State& state)
{
    GLWrapperGLES& w = Device()->Wrapper();
    const Objects& o = Shared();
    int i = 0;
    for (auto _ : state)
        Round<Wrapped>(w, o, i++, Mix);
    w.gl.glFinish();
    state.SetItemsProcessed(state.iterations() * 6);
}
} // namespace

// Baselines: the same calls straight to GL.
BENCHMARK_TEMPLATE(BM_StateRounds, false, false)->Name("Redundant/RawGL");
BENCHMARK_TEMPLATE(BM_StateRounds, true, false)->Name("Redundant/Wrapper");
BENCHMARK_TEMPLATE(BM_StateRounds, false, true)->Name("Mix25/RawGL");
BENCHMARK_TEMPLATE(BM_StateRounds, true, true)->Name("Mix25/Wrapper");

BENCHMARK_MAIN();
