#pragma once

// Projectors: a material thrown onto the renderers inside a frustum, like a
// slide projector (blob shadows, decals). While enabled a projector sits in
// the render manager's projector set; every node fill of a camera that asks
// for projectors gives each projector that touches at least one renderer
// node a callback node, drawn at its render queue, that draws the material
// over those receivers.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Object.h"

class Material;
class PagedBuffer;
class RenderNodeQueue;
class SharedMaterialData;
struct ShaderPassContext;

// The layers a projector leaves alone ("BitField": version 2, one
// "m_Bits" with meta flags 0x400001).
struct ProjectorLayerMask
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

// The per-fill record a projector node points at, in the queue's pages.
struct ProjectorRecord
{
    SharedMaterialData* materialData;
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    Matrix4x4f viewProjection;
    Material* material;
    int32_t subShaderIndex;
    int32_t passCount;
    int32_t receiverCount;
    int32_t* receivers;
};

class Projector : public Behaviour
{
    DECLARE_OBJECT_CLASS(Projector)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Projector(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Matrix4x4f GetProjectionMatrix() const;
    void CalculateMatrices(ProjectorRecord& record) const;

    // 1 when a node was made at `nodeIndex`, else 0.
    static int AddRenderNode(int32_t sortKey, int nodeIndex, Projector& projector, RenderNodeQueue& queue,
                             PagedBuffer& storage);
    static void DrawNode(RenderNodeQueue& queue, uint32_t nodeIndex, ShaderPassContext& context);
    static void ReleaseNode(RenderNodeQueue& queue, uint32_t nodeIndex);

    // The key the render manager orders projectors by.
    int32_t GetSortKey() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetAspectRatio() const { return m_AspectRatio; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    Material* GetMaterial() const;
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterialID(int32_t id) { m_Material = PPtr<Material>(id); }
    void SetNearClipPlane(float v) { m_NearClipPlane = v; }
    void SetFarClipPlane(float v) { m_FarClipPlane = v; }
    void SetFieldOfView(float v) { m_FieldOfView = v; }
    void SetAspectRatio(float v) { m_AspectRatio = v; }
    void SetOrthographic(bool v) { m_Orthographic = v; }
    void SetOrthographicSize(float v) { m_OrthographicSize = v; }
    void SetIgnoreLayers(uint32_t bits) { m_IgnoreLayers.m_Bits = bits; }
    void SetMaterial(Material* material);

    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
        transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
        transfer.Transfer(m_FieldOfView, "m_FieldOfView");
        transfer.Transfer(m_AspectRatio, "m_AspectRatio");
        transfer.Transfer(m_Orthographic, "m_Orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    PPtr<Material> m_Material;
    ProjectorLayerMask m_IgnoreLayers;
};

// The fill the node queue runs for projectors: one callback node per
// projector of the render manager's set that has receivers.
int FillProjectorNodes(RenderNodeQueue& queue, PagedBuffer& storage);

void RegisterProjectorClasses();
