#pragma once

// The world of the rendering-object binding suites: shaders, materials,
// textures, render textures and meshes on a recording device, a script
// mapper and a tag manager, and the runtime with "ZazavEngine.dll". Engine
// classes the managed API does not define yet get a bare managed class of
// their name, so their objects have wrappers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Shaders/ShaderAssetFixture.h"
#include "tests/support/LogCapture.h"

class MonoManager;

// Records what immediate mode and read-backs ask of the device.
class RenderingTestDevice : public ShaderRecordingDevice
{
public:
    std::vector<int> begins;
    std::vector<uint32_t> beginChannels; // ~0u: the default set
    int vertices = 0, ends = 0;
    struct Capture
    {
        int left, bottom, width, height, destX, destY;
    };
    std::vector<Capture> captures;

    void ImmediateBegin(int topology, const uint32_t* channels) override
    {
        begins.push_back(topology);
        beginChannels.push_back(channels != nullptr ? *channels : ~0u);
    }
    void ImmediateVertex(float, float, float) override { ++vertices; }
    void ImmediateEnd() override { ++ends; }

    struct ClearCall
    {
        uint32_t flags;
        float color[4];
        float depth;
        int stencil;
    };
    std::vector<ClearCall> clears;
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        clears.push_back({flags, {color[0], color[1], color[2], color[3]}, depth, stencil});
    }
    struct TexCoord
    {
        int unit;
        float x, y;
    };
    std::vector<TexCoord> texCoords; // one unit at a time
    void ImmediateTexCoord(int unit, float x, float y, float) override { texCoords.push_back({unit, x, y}); }
    // The world and view matrices each mesh draw ran with.
    struct MeshDraw
    {
        Matrix4x4f world, view;
    };
    std::vector<MeshDraw> meshDraws;
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                     VertexDeclaration*) override
    {
        meshDraws.push_back({GetWorldMatrix(), GetViewMatrix()});
    }
    bool CaptureScreenshot(ImageReference&, int left, int bottom, int width, int height, int destX, int destY) override
    {
        captures.push_back({left, bottom, width, height, destX, destY});
        return true;
    }
};

class RenderingBindingsWorld : public testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    ScriptingObjectPtr Wrapper(Object* object);
    // A new managed object of a ZazavEngine class, bound to nothing.
    ScriptingObjectPtr NewManaged(const char* className);
    // A one-pass shader (queue 2000) known to the script mapper by its name.
    Shader* NewShader(const char* name);
    Material* NewMaterial(Shader* shader);

    RenderingTestDevice device;
    GraphicsCaps savedCaps;
    ScriptMapper* mapper = nullptr;
    MonoManager* manager = nullptr;
};

// The binding of a registered name, from any table.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, name) == 0)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

std::string ExceptionTextOf(script::Object* exception);
script::String* ManagedString(const char* text);

// The managed exception f raised as "Class: message", or "<none>".
template <class F> std::string RaisedBy(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return ExceptionTextOf(e.object);
    }
    return "<none>";
}
