/*
 * Runs Metal device tests against a recording layer: the fixture builds a device, gives it a 64 x
 * 32 colour surface and a depth and stencil pair, hands these to the test shell and opens a frame
 * before the test body runs. Helpers then make programs, vertex data and parameter streams and
 * issue a draw, and the tests read the result from the log, the encoder or the constant ring. Log,
 * errors, shell and console hook are shared by the whole process, so the order of set-up and
 * tear-down matters.
 */
#pragma once

// A Metal device over the recording stand-in with a display surface pair
// (BGRA colour, depth with stencil), and helpers to build parameter sets and
// the value streams the shader layer sends.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"
#include "platform/metal/Metal.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestShell.h"

// What reaches the console while it lives, message by message.
class ConsoleCapture
{
public:
    // Starts from an empty list, so counts cover this object's lifetime. The list and the hook are
    // shared, so two captures must not overlap: the second would clear the first's lines, and the
    // first to end would remove the hook for both.
    ConsoleCapture()
    {
        Lines().clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(nullptr); }
    size_t Count(const std::string& text) const
    {
        // Compares whole messages, so the expected text must include its trailing newline;
        // Contains is the one that takes a fragment.
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line == text ? 1 : 0;
        return n;
    }
    bool Contains(const std::string& fragment) const
    {
        for (const std::string& line : Lines())
            if (line.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static bool Hook(int, const char* format, va_list args)
    {
        // vsnprintf cuts a message at 4095 characters and still terminates it, so a longer one is
        // recorded shortened and no longer equals its full text in Count.
        char text[4096];
        std::vsnprintf(text, sizeof(text), format, args);
        Lines().push_back(text);
        return false;
    }
};

// Counts log entries since the last ClearLog, not occurrences: an entry holding the fragment twice
// adds one.
inline size_t CountLog(const std::string& fragment)
{
    size_t n = 0;
    for (const std::string& line : metal::Log())
        n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

// Searches from the end, so the newest match wins; an empty string means that nothing matched.
inline std::string LastLog(const std::string& fragment)
{
    for (auto it = metal::Log().rbegin(); it != metal::Log().rend(); ++it)
        if (it->find(fragment) != std::string::npos)
            return *it;
    return "";
}

// Value stream records: one constant buffer's section of (index, values).
struct StreamWriter
{
    std::vector<uint8_t> bytes;
    void Word(uint32_t w)
    {
        // The old size is kept as an offset because resize may move the storage.
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &w, 4);
    }
    // The header packs the element count above a 16-bit index: index 3 with count 2 gives
    // 0x00020003. The count is in array elements, not floats, and the index must fit in 16 bits or
    // it would spill into the count. Integer and bool parameters are sent as floats too.
    void Values(int index, std::initializer_list<float> values, uint32_t count = 1)
    {
        Word((count << 16) | uint32_t(index));
        for (float v : values)
        {
            uint32_t w;
            std::memcpy(&w, &v, 4);
            Word(w);
        }
    }
    // This is a count of zero with index 0xFFFF, which no Values header with a count of one or
    // more can equal.
    void EndSection() { Word(0xFFFFu); }
    void NoTextures() { Word(0); }
    void End() { Word(0xFFFFFFFFu); }
};

// The device allocates both surfaces and gets them back in TearDown. Programs and buffers made
// through the helpers are not released there, so the test that makes them destroys them.
struct MetalDeviceFixture : ::testing::Test
{
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        // The recording layer keeps its state between tests, so a fail token or completion mode
        // set by an earlier test has to be undone before the device is made.
        metal::ClearErrors();
        metal::ClearLog();
        metal::SetCompletion(metal::Completion::Immediate);
        metal::SetLibraryFailToken("");
        metal::SetBoundRangeBytes(64);
        ClearTextureRecordsMetal();
        mtl = metal::SystemDefaultDevice();
        // The shell comes first because the device is built on its queue; the surfaces follow
        // later because the device has to allocate them.
        TestMetalShell::Install();
        device = std::make_unique<GfxDeviceMetal>(mtl, TestMetalShell::Get().queue);
        display = static_cast<RenderSurfaceMetal*>(device->AllocRenderSurface(true));
        displayDepth = static_cast<RenderSurfaceMetal*>(device->AllocRenderSurface(false));
        display->width = displayDepth->width = kWidth;
        display->height = displayDepth->height = kHeight;
        display->dim = displayDepth->dim = 2;
        display->backBuffer = displayDepth->backBuffer = 1;
        metal::TextureDescriptor d;
        d.width = kWidth;
        d.height = kHeight;
        d.pixelFormat = metal::PixelFormatBGRA8Unorm;
        display->texture = mtl->newTextureWithDescriptor(d);
        d.pixelFormat = metal::PixelFormatDepth32Float;
        displayDepth->texture = mtl->newTextureWithDescriptor(d);
        // Stencil is a texture of its own, held in the depth surface's resolveTexture. On this
        // surface that field is therefore not a resolved copy.
        d.pixelFormat = metal::PixelFormatStencil8;
        displayDepth->resolveTexture = mtl->newTextureWithDescriptor(d);
        TestMetalShell::Get().color = display;
        TestMetalShell::Get().depth = displayDepth;
        // The frame starts last, when the surfaces have their textures and the shell can hand them
        // out.
        device->BeginFrame();
    }
    void TearDown() override
    {
        for (RenderSurfaceMetal* s : {display, displayDepth})
        {
            s->texture.reset();
            s->resolveTexture.reset();
            device->DeallocRenderSurface(s);
        }
        // The device goes before the shell's hooks and queue are taken away, and work left pending
        // is completed after that.
        device.reset();
        TestMetalShell::Remove();
        metal::CompletePending();
        metal::SetCompletion(metal::Completion::Immediate);
        ClearTextureRecordsMetal();
    }

    // Builds the blob as a 4-byte source offset, the entry name, its NUL and then the source. For
    // "vmain" the offset is 4 + 5 + 1 = 10. The source gets no terminator, as its end is the end
    // of the blob.
    GpuProgramMetal* MakeProgram(int type, const std::string& entry, const std::string& source)
    {
        std::vector<uint8_t> blob(4);
        const uint32_t s = uint32_t(4 + entry.size() + 1);
        std::memcpy(blob.data(), &s, 4);
        blob.insert(blob.end(), entry.begin(), entry.end());
        blob.push_back(0);
        blob.insert(blob.end(), source.begin(), source.end());
        CreateGpuProgramOutput out;
        return static_cast<GpuProgramMetal*>(device->CreateGpuProgram(type, blob.data(), blob.size(), out));
    }

    // A vertex and a fragment program reading position (channel 0) and,
    // with `color`, the colour channel (2).
    void MakePrograms(bool color = false)
    {
        vertex = MakeProgram(kGpuProgramMetalVS, "vmain", "vertex float4 vmain(uint v) {}");
        fragment = MakeProgram(kGpuProgramMetalFS, "fmain", "fragment half4 fmain() {}");
        // The position is indexed by channel and the value is the program's attribute, -1 for a
        // channel it does not read; colour thus becomes attribute 1.
        int32_t map[kVertexChannelCount] = {0, -1, color ? 1 : -1, -1, -1, -1, -1, -1};
        vertex->SetVertexInputMap(map);
    }

    // The arrays are indexed by shader type: slot 0 stays null, vertex is 1 and fragment is 2.
    // Parameters may come without values, which binds their blocks with no stream to store.
    void SetShaders(GpuProgramParamSet* vertexParams, const uint8_t* vertexValues,
                    GpuProgramParamSet* fragmentParams = nullptr, const uint8_t* fragmentValues = nullptr)
    {
        GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, fragment};
        GpuProgramParamSet* params[kShaderTypeCount] = {nullptr, vertexParams, fragmentParams};
        const uint8_t* values[kShaderTypeCount] = {nullptr, vertexValues, fragmentValues};
        device->SetShadersThreadable(programs, params, values);
    }

    VertexDeclaration* PositionDeclaration()
    {
        VertexChannelLayout layout{};
        // Format 0 with three components is 12 bytes, the stride Draw passes. The zeroed channels
        // count as absent.
        layout.channels[0] = {0, 0, 0, 3};
        return device->GetVertexDeclaration(layout);
    }

    GfxBuffer* MakeVertices(int count = 3)
    {
        GfxBuffer* vb = device->CreateVertexBuffer();
        // Three floats a vertex: the default count gives 9 floats, 36 bytes.
        std::vector<float> data(size_t(count) * 3, 0.5f);
        device->UpdateBuffer(vb, 0, 0, uint32_t(data.size() * 4), data.data(), 0);
        return vb;
    }

    // Draws three vertices, so the buffer must hold at least baseVertex + 3 of them.
    void Draw(GfxBuffer* vb, VertexDeclaration* decl, uint32_t baseVertex = 0)
    {
        DrawBuffersRange range;
        range.vertexCount = 3;
        range.baseVertex = baseVertex;
        const VertexStreamSource stream{vb, 12};
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, decl);
    }

    static constexpr int kWidth = 64, kHeight = 32;
    metal::Ref<metal::Device> mtl;
    std::unique_ptr<GfxDeviceMetal> device;
    RenderSurfaceMetal* display = nullptr;
    RenderSurfaceMetal* displayDepth = nullptr;
    GpuProgramMetal* vertex = nullptr;
    GpuProgramMetal* fragment = nullptr;
};
