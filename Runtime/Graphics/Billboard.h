#pragma once

// Billboards: flat substitutes for distant objects. BillboardAsset (type id
// 226) holds an outline polygon in the unit square, the atlas rectangles of
// the images taken around the object, the size and the material, shared with
// rendering through a reference-counted SharedBillboardData. BillboardRenderer
// (type id 227, renderer type 8) places one asset; at draw time its outline
// goes into the dynamic vertex buffer with per-instance parameters the
// billboard shader reads through texture coordinate 1, one per draw or many
// per draw written by graphics jobs. SetupBillboardCamera publishes the
// camera's billboard vectors in the device's built-in values.
//
// Sections: shared data and the asset; the renderer; drawing (the pieces
// public for tests and benchmarks); the camera setup.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Material;
class ShaderPropertySheet;
struct ChannelAssigns;
struct RenderNodeChunkContext;
struct RenderNodeFillItem;

// ---- shared data and the asset ----

class SharedBillboardData : public ThreadSharedObject
{
public:
    explicit SharedBillboardData(MemLabelIdentifier label)
        : label(label), imageTexCoords(label), vertices(label), indices(label)
    {
    }
    MemLabelIdentifier label;
    float width = 0, height = 0, bottom = 0;
    dynamic_array<Vector4f> imageTexCoords; // negative width and height: stored rotated
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;

    static SharedBillboardData* Create(MemLabelIdentifier label);
    SharedBillboardData* Clone() const;
    void Release() { ThreadSharedObject::Release(label); }
};

class BillboardAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(BillboardAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BillboardAsset() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void Reset() override;

    // Centre (0, height / 2 + bottom, 0), extent (width / 2, height / 2, width / 2).
    AABB GetBounds() const;
    const SharedBillboardData& GetData() const { return *m_Data; }
    // The shared data with one more reference.
    SharedBillboardData* GetRenderData() const;
    // Copy-on-write before any change.
    SharedBillboardData& MakeDataUnique();
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(int32_t materialID) { m_Material = PPtr<Material>(materialID); }

    void AddUser(AssetUser* user);
    void RemoveUser(AssetUser* user);
    size_t GetUserCount() const { return m_Users.size(); }

private:
    // Drops an outline whose indices reach past its vertices (outside data).
    void ValidateOutline();

    SharedBillboardData* m_Data;
    PPtr<Material> m_Material;
    std::vector<AssetUser*> m_Users;
};

// ---- the renderer ----

class BillboardRenderer : public Renderer, public AssetUser
{
    DECLARE_OBJECT_CLASS(BillboardRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BillboardRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void UpdateLocalBounds() override;
    void UpdateTransformInfo() override;
    int GetMaterialCount() const override { return m_CachedAsset != nullptr ? 1 : 0; }
    int32_t GetMaterial(int index) const override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;

    void AssetDeleted() override { m_CachedAsset = nullptr; }
    void AssetBoundsChanged() override;

    void SetBillboard(int32_t assetID);
    BillboardAsset* GetCachedAsset() const { return m_CachedAsset; }
    void UpdateCachedAsset();
    Vector2f GetScale() const { return m_Scale; }
    float GetRotation() const { return m_Rotation; }

    static void MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);

private:
    bool FillBillboardNode(RenderNode& node, PagedBuffer& pages);

    PPtr<BillboardAsset> m_Billboard;
    BillboardAsset* m_CachedAsset = nullptr;
    Vector2f m_Scale{1, 1};
    float m_Rotation = 0;
};

// ---- drawing ----

struct BillboardNodeRecord
{
    SharedBillboardData* data; // one reference, released by the node's cleanup
    float params[4];           // scale x, scale y, rotation, 0
    int32_t instanceID;
};

// Position (channel 0), outline vertex (texture coordinate 0), instance
// parameters (texture coordinate 1, four floats).
struct BillboardVertex
{
    Vector3f position;
    Vector2f outline;
    float params[4];
};
static_assert(sizeof(BillboardVertex) == 36, "billboard vertices are 36 bytes");

// One billboard of a batch.
struct BillboardInstance
{
    const SharedBillboardData* data;
    Vector3f position;
    float params[4];
};

// Writes the instance's outline at base vertex `baseVertex`.
void WriteBillboardInstance(BillboardVertex* vertices, uint16_t* indices, const BillboardInstance& instance,
                            uint32_t baseVertex);

// Groups of instances drawn together: one shared data each, in order of
// first appearance, at most 65535 / outline vertex count instances.
struct BillboardGroup
{
    const SharedBillboardData* data;
    dynamic_array<int> instances{kMemTempAlloc};
};
void PlanBillboardGroups(const BillboardInstance* instances, int count, dynamic_array<BillboardGroup>& out);
// Job split of a group: one job below 512 instances, else count / 512 jobs
// of count / jobs, the last taking the rest. Returns the job count and the
// instances of each.
int SplitBillboardJobs(int instanceCount, dynamic_array<int>& perJob);

void DrawBillboardSingle(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex);
void DrawBillboardBatch(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                        int subsetIndex);
// Draws the instances (world positions) with the current material.
void DrawBillboardInstances(const BillboardInstance* instances, int count, uint32_t passChannelMask);
// The per-asset properties: info, size and the image rectangles.
void FillBillboardProperties(ShaderPropertySheet& sheet, const SharedBillboardData& data);

// ---- the camera setup ----

// Sets or clears "BILLBOARD_FACE_CAMERA_POS" in `keywords` from
// `faceCameraPosition` and writes "zazav_BillboardNormal",
// "zazav_BillboardTangent" and "zazav_BillboardCameraParams" into the
// built-in vector block.
void SetupBillboardCamera(ShaderKeywordMask& keywords, BuiltinShaderValues& globals, bool faceCameraPosition,
                          const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
// The same with the flag of the current quality level (off without one).
void SetupBillboardCamera(ShaderKeywordMask& keywords, BuiltinShaderValues& globals,
                          const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

// Remembers the keyword bit and the three vectors and puts them back when
// it ends, if the setup ran inside it (the shadow code's scope around its
// own setup).
class BillboardCameraScope
{
public:
    BillboardCameraScope(ShaderKeywordMask& keywords, BuiltinShaderValues& globals);
    ~BillboardCameraScope();
    void Setup(const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

private:
    ShaderKeywordMask& m_Keywords;
    BuiltinShaderValues& m_Globals;
    bool m_Ran = false;
    bool m_Keyword = false;
    Vector4f m_Saved[3];
};

void RegisterBillboardClasses();
