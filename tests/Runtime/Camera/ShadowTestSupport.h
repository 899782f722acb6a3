#pragma once

// Shadows and skies on a recording device: the camera world of
// CameraTestSupport plus textures and render textures, so the temporary
// render-texture pool works, and lights.

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

class Light;
class Material;
class Shader;
struct Quaternionf;

// Also keeps the vertex range of every buffer draw.
class ShadowRecordingDevice : public ClearRecordingDevice
{
public:
    struct Range
    {
        uint32_t firstVertex, vertexCount;
    };
    std::vector<Range> ranges;
    // The stencil reference of the last pass applied.
    int stencilRef = 0;
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        stencilRef = reference;
        ClearRecordingDevice::SetStencilState(state, reference);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* r, int rangeCount, VertexDeclaration* declaration) override
    {
        for (int i = 0; i < rangeCount; ++i)
            ranges.push_back(Range{r[i].firstVertex, r[i].vertexCount});
        ClearRecordingDevice::DrawBuffers(indexBuffer, streams, streamCount, r, rangeCount, declaration);
    }
};

class ShadowTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Camera* MakeCamera(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    // A unit cube with a mesh renderer and `material` (may be null).
    GameObject* MakeCube(const char* name, const Vector3f& position, Material* material);
    Light* MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float range, int shadowType);
    // A shader of `passes` passes, each of `lightMode` (null: untagged).
    // With `stencilRefByPass` pass i has stencil reference i, so a draw
    // tells which pass it went through.
    Shader* MakeShader(const char* name, int passes, const char* lightMode, bool stencilRefByPass = false);
    Material* MakeMaterial(Shader* shader);

    ShadowRecordingDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
