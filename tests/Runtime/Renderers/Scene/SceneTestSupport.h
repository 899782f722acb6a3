#pragma once

// The object world with transforms, meshes, materials and the renderer
// classes on a recording device; game objects with a mesh filter and a
// mesh renderer; a component that records the renderer messages; and a
// small stand-in for a camera's cull, which does what camera culling does
// to the renderer scene (pending renderers, preparation, the culling jobs,
// the after-culling callbacks).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class Material;

class RendererMessageLog : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(RendererMessageLog)
public:
    using Zazav::Component::Component;
    uint32_t SupportedMessageMask() const override { return supportedMask; }
    std::vector<std::string> messages;
    uint32_t supportedMask = 0;
    // Runs inside "OnBecameVisible" (re-entrancy checks).
    void (*onVisible)(RendererMessageLog& self) = nullptr;
    int Count(const std::string& name) const;
};

// A bare renderer for the culling tests.
class PlainSceneRendererForTests : public BaseRenderer
{
public:
    PlainSceneRendererForTests() : BaseRenderer(kRendererIntermediate) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int) const override { return 0; }
    void UpdateTransformInfo() override {}
};

// Culls the renderer scene for an axis-aligned box of view (six planes).
struct FakeCullingCamera
{
    Vector3f position{0, 0, 0};
    Vector3f boxMin{-1000, -1000, -1000};
    Vector3f boxMax{1000, 1000, 1000};
    uint32_t cullingMask = 0xffffffffu;
    float layerDistances[32] = {};
    int layerCullMode = 0;
    bool useOcclusion = true;
    // Kept between cullings, as a camera keeps its own.
    CullingMemo* memo = nullptr;

    void SetUpParameters(CullResults& results) const;
    void Cull(CullResults& results) const;
};

class RendererSceneTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a Transform at the position, a MeshFilter with a
    // unit-cube mesh and a MeshRenderer with one material slot.
    GameObject* MakeRendererObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                                   bool active = true);
    MeshRenderer* RendererOf(GameObject* go) const;
    RendererMessageLog* AddLog(GameObject* go);
    // A mesh whose submesh i holds one triangle at x = 10 i.
    Mesh* MakeMesh(int subMeshCount = 1);
    Material* MakeMaterial(int customQueue = -1);
    // Culls and fills the visible bits of the scene with the camera.
    static void CullFrame(const FakeCullingCamera& camera);
    static RendererScene& Scene() { return *GetRendererScene(); }

    RecordingGfxDevice device;
    GraphicsCaps savedCaps;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};
