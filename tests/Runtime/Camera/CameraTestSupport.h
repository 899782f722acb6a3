#pragma once

// Cameras on a recording device: the object world with transforms, meshes,
// materials, renderers and cameras, a fixed 800 x 600 screen, the renderer
// scene and the camera module installed.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

#include <functional>
#include <string>

#include "Runtime/Objects/GameObject.h"

class GameObject;

// Runs `onMessage` for the camera messages its game object receives
// (OnPreCull, OnPreRender, OnPostRender), after noting the message's name.
class CameraMessageProbe : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(CameraMessageProbe)
public:
    using Zazav::Component::Component;
    std::vector<std::string> messages;
    std::function<void(const std::string& message)> onMessage;
};

// Keeps every clear, with the scissor rectangle it ran under.
class ClearRecordingDevice : public RecordingGfxDevice
{
public:
    struct ClearCall
    {
        uint32_t flags;
        ColorRGBAf color;
        RectInt scissor;
    };
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        clears.push_back(ClearCall{flags, ColorRGBAf(color[0], color[1], color[2], color[3]), GetScissorRect()});
        RecordingGfxDevice::Clear(flags, color, depth, stencil);
    }
    std::vector<ClearCall> clears;

    // Runs at each buffer draw, before the draw.
    std::function<void()> onDraw;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        if (onDraw)
            onDraw();
        RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration);
    }
};

class CameraTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A reset, enabled camera on a game object at `position`, looking down +z.
    Camera* MakeCamera(const char* name, const Vector3f& position = Vector3f(0, 0, 0), float depth = 0);
    // A unit cube with a mesh renderer and one (empty) material.
    GameObject* MakeCube(const char* name, const Vector3f& position);
    CameraMessageProbe* AddProbe(Camera* camera);

    ClearRecordingDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
