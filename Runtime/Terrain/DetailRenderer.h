#pragma once

// The details of one terrain as one camera draws them: the patch meshes
// near the camera, built on first need and cached per render mode (0
// billboard grass, 1 vertex-lit mesh, 2 waving grass mesh), each drawn as a
// one-frame mesh renderer with its mode's material and the waving values
// of the frame. Main thread only (the camera's cull).

#include <cstdint>
#include <map>

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"

class Camera;
class IntermediateRenderer;
class Material;
class Mesh;
class ShaderPropertySheet;
class TerrainData;

struct DetailPatchMesh
{
    Mesh* mesh = nullptr; // owned
    int32_t meshID = 0;   // to tell whether it still lives
    bool visible = false;
    bool empty = false;
    bool initialised = false;
    int32_t lastUsed = 0;
    int32_t x = 0, y = 0;
};

// What Render reads of a camera.
struct DetailCamera
{
    Vector3f position{0, 0, 0};
    Vector3f up{0, 1, 0};     // the world's up seen by the camera, in world space
    Vector3f back{0, 0, 1};   // the camera's -z in world space
    const Plane* planes = nullptr; // six, or null: nothing is culled by the frustum
};

class DetailRenderer
{
public:
    static const int kRenderModeCount = 3;

    DetailRenderer(TerrainData* data, const Vector3f& terrainPosition);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera& camera, int layer, bool buildPatches, float detailDistance, float density);
    // Render on a camera's values; the renderers go to the camera when it is
    // given, else to `sink` when set.
    void Render(Camera* camera, const DetailCamera& view, int layer, bool buildPatches, float detailDistance,
                float density, dynamic_array<IntermediateRenderer*>* sink = nullptr);
    DetailPatchMesh& GetPatchMesh(int x, int y, int renderMode, float density);
    void ReleaseDirtyPatches();
    void ClearPatchMeshes();

    std::map<int, DetailPatchMesh>& GetPatchMeshes(int renderMode) { return m_PatchMeshes[renderMode]; }
    int32_t GetMaterial(int renderMode) const { return m_Materials[renderMode]; }
    int32_t GetRenderCount() const { return m_RenderCount; }
    float GetWaveTime() const { return m_WaveTime; }
    const Vector3f& GetTerrainSize() const { return m_TerrainSize; }
    ShaderPropertySheet* GetPropertySheet(int renderMode) const { return m_Sheets[renderMode]; }
    // Whether the billboard mode takes part; the device's answer by default.
    void SetBillboardSupportedForTests(int supported) { m_BillboardSupportOverride = supported; }

    uint16_t m_LightmapIndices[2] = {0xFFFF, 0xFFFF};
    Vector4f m_LightmapScaleOffsets[2] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};

private:
    void DestroyEntry(DetailPatchMesh& entry);

    int32_t m_Materials[kRenderModeCount] = {0, 0, 0}; // owned, by instance id
    ShaderPropertySheet* m_Sheets[kRenderModeCount] = {nullptr, nullptr, nullptr};
    int32_t m_TerrainData = 0;
    Vector3f m_TerrainSize{0, 0, 0};
    std::map<int, DetailPatchMesh> m_PatchMeshes[kRenderModeCount];
    Vector3f m_TerrainPosition{0, 0, 0};
    int32_t m_RenderCount = 0;
    float m_WaveTime = 0.0f;
    int m_BillboardSupportOverride = -1;
};
