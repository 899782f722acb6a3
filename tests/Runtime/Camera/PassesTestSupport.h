#pragma once

// A camera world for the blit, command-buffer, depth-pass and probe suites:
// the camera fixture's classes plus textures, render textures and the
// shader name map, on a device that counts immediate quads and keeps the
// sheets applied after each pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Runtime/Camera/CameraTestSupport.h"

class Material;
class ScriptMapper;
class Shader;

class PassRecordingDevice : public ClearRecordingDevice
{
public:
    int immediateDraws = 0;
    // The float values of each sheet applied (name id -> value).
    std::vector<std::vector<std::pair<int, float>>> appliedFloats;
    std::vector<RenderTexture*> quadTargets;
    // Passes that drew on without clearing the bound targets.
    int keptTargets = 0;

    void ImmediateEnd() override;
    void MarkCurrentTargetsKept() override { ++keptTargets; }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
};

class PassesTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A GLSL shader of `passes` colour passes; `passTags[i]` gives pass i's
    // "LightMode" (empty: none) and `renderType` the sub-shader's
    // "RenderType" tag, `queue` its "Queue" tag. Named in the shader name
    // map when `mapped`.
    Shader* MakeShader(const std::string& name, int passes, const std::vector<std::string>& lightModes = {},
                       const std::string& renderType = "", bool mapped = true, const std::string& queue = "");
    Camera* MakeCamera(const char* name, const Vector3f& position = Vector3f(0, 0, 0));
    GameObject* MakeCube(const char* name, const Vector3f& position, Material* material);

    PassRecordingDevice device;
    GraphicsCaps savedCaps;
    ScriptMapper* mapper = nullptr;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
