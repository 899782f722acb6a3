#pragma once

// The sky a camera draws behind the scene: the Skybox component (the
// camera's own sky material, persistent type id 45), the drawing routines
// and the two static meshes they draw with, a cube for six-sided skies and
// a tessellated sphere for every other sky shader.
//
// The meshes' vertex buffers are made by the first draw that needs them and
// kept until ReleaseSkyboxBuffers (the module's clean-up). Main thread only.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class Material;

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Skybox(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Skybox() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The sky has no manager to join.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    Material* GetMaterial() const;
    // Null stores 0.
    void SetMaterial(Material* material);
    int32_t GetMaterialInstanceID() const { return m_CustomSkybox.GetInstanceID(); }

private:
    PPtr<Material> m_CustomSkybox;
};

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

// The material a camera's sky draws with: an enabled Skybox's own material
// when set, else the render settings' skybox material; null when neither.
Material* GetCameraSkyboxMaterial(Camera& camera);

// Draws the sky around the camera into the current target; nothing for a
// null material.
void RenderSkybox(Material* material, Camera& camera);
// Face `face` of the cube with pass `face` of the material.
void DrawSkyboxFace(Material* material, int face);
// The sphere once per pass of light mode 0, 1 or 4.
void DrawSkyboxSphere(Material* material);
void ReleaseSkyboxBuffers();

// The sphere's vertex positions (three per triangle) after the octahedron's
// three uniform passes and the first `horizonPasses` (0..2) horizon passes.
void BuildSkyboxSphere(dynamic_array<Vector3f>& out, int horizonPasses = 2);
// The cube's 36 vertices in face order +Z, -Z, +X, -X, +Y, -Y; uv optional.
void GetSkyboxCubeVertices(Vector3f positions[36], float uvs[36][2]);
// The view axes of the cubemap faces +X, -X, +Y, -Y, +Z, -Z.
void GetCubemapFaceBasis(int face, Vector3f& x, Vector3f& y, Vector3f& z);

// Where the last draw put the sky: its world scale and the projection.
struct SkyboxDrawInfo
{
    float scale = 0;
    Vector4f mainLightDirection{0, 0, 0, 0};
};
const SkyboxDrawInfo& GetLastSkyboxDrawInfo();
