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
    Shader* MakeShader(const char* name, int passes, const char* lightMode);
    Material* MakeMaterial(Shader* shader);

    ClearRecordingDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
