#pragma once

// MeshFilter holds a game object's mesh reference (persistent type id 33);
// MeshRenderer (type 23, renderer type 1) draws that mesh with the
// renderer's materials, one per submesh. The filter keeps the renderer's
// mesh reference in step with its own; the renderer listens to its mesh
// for changes, reports its local bounds and writes render nodes that carry
// the mesh's shared blocks.

#include <cstdint>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"

class Mesh;
class RenderNodeQueue;
struct RenderNodeChunkContext;
struct RenderNodeFillItem;
struct RenderNodeKeptRun;
struct RenderNodeSourceList;
struct SceneNode;

class MeshFilter : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void WillDestroyWithGameObject() override { WillDestroyGameObject(); }
    void WillDestroyGameObject();

    PPtr<Mesh> GetMeshPPtr() const { return m_Mesh; }
    Mesh* GetSharedMesh() const;
    void SetSharedMesh(int32_t meshID);
    void SetSharedMeshObject(Mesh* mesh) { SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0); }
    Mesh* GetInstantiatedMesh();
    void UpdateRenderer();

private:
    PPtr<Mesh> m_Mesh;
};

// What a mesh renderer's node image was made of beyond the renderer's
// version (the node's and the record's fields its reuse compares among
// them); a kept node array's slot keeps a copy with the node.
struct MeshNodeImageKey
{
    uint32_t flags;
    int32_t layer;
    int32_t lastLightProbeTetIndex;
    uint32_t rendererData;
    int32_t materialID;
    uint32_t reserved;
    const Mesh* mesh;
    const Mesh* additionalMesh;
    const SharedMeshData* meshData;
    const SharedMeshRenderingData* renderingData;
    LightProbeSamplingFunction lightProbeSampling;
};

// A mesh renderer's last job-filled node without its per-frame parts (LOD
// fade, material entry and mesh record addresses, the property sheet's
// hashes): what a fresh fill of a one-material renderer with plain probe
// data writes, made again whenever what it was made of changed. It holds no
// references; the queue takes them for each node filled from it.
struct MeshNodeImage
{
    bool valid;
    uint64_t inputVersion;
    MeshNodeImageKey key;
    RenderNode node;
    MeshNodeRenderData record;
};

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshRenderer() override;
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void UpdateLocalBounds() override;
    int32_t GetStaticBatchIndex() const override { return GetStaticBatchMeshID(); }
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;
    // Appends this renderer's node to the queue (main thread): node index or -1.
    int WriteRenderNode(RenderNodeQueue& queue, PagedBuffer& pages, float lodFade);

    int32_t GetSharedMeshID() const { return m_MeshID; }
    void SetSharedMeshID(int32_t id);
    void UpdateCachedMeshes();
    void MeshChanged();
    void MeshDeleted();
    int32_t GetStaticBatchMeshID() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalMesh() const { return m_CachedAdditionalMesh; }
    void SetAdditionalVertexStreams(int32_t meshID) { m_AdditionalVertexStreams = PPtr<Mesh>(meshID); }
    void SetDisableDynamicBatching(bool disable)
    {
        m_NoDynamicBatching = disable;
        NodeInputsChanged();
    }

    // The mesh part of a node after the base flattening.
    void FillMeshNode(RenderNode& node, PagedBuffer& pages);
    // The same for a job-filled node whose references the queue holds.
    void FillHeldMeshNode(RenderNodeChunkContext& context, RenderNode& node) const;

    // The node fills of renderer type 1.
    static void MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);
    static void JobFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);

    // Writes the node and mesh record a fresh job fill makes of this
    // renderer, without references or per-frame parts (zero there).
    void WriteNodeImage(RenderNode& node, MeshNodeRenderData& record, int layer);
    const MeshNodeImage& GetNodeImage() const { return m_NodeImage; }
    // The job fill's first step: a node copied from the image when it is
    // current and room was had (true also when the pass skips the renderer).
    // The fill loop tries it before the per-type dispatch.
    bool FillFromNodeImage(RenderNodeChunkContext& context, float lodFade, int32_t sceneLayer);
    // The same for the scene nodes at positions [position, end) while their
    // renderers are mesh renderers without LOD whose images serve: returns the
    // first position left to the per-type fill.
    static int FillRunFromNodeImages(RenderNodeChunkContext& context, const SceneNode* sceneNodes, const int* indices,
                                     int position, int end);
    // A chunk whose run of the last fill still holds keeps all its nodes as
    // they are, taking only their references: true when it did (the chunk
    // is filled), false with nothing done.
    static bool KeepNodeRun(RenderNodeChunkContext& context, const RenderNodeKeptRun& run,
                            const RenderNodeSourceList* lists);
    // After a chunk's fill: its run when every node is its item's kept
    // image (else the record's epoch is 0).
    static void RecordNodeRun(const RenderNodeChunkContext& context, const RenderNodeSourceList* lists,
                              RenderNodeKeptRun& run);

private:
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    bool m_NoDynamicBatching = false;
    MeshUserNode m_MeshUser;
    MeshUserNode m_AdditionalMeshUser;
    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
    // Written by the fill job that fills this renderer (one per fill; fills
    // run one after another). Its checked part first.
    MeshNodeImage m_NodeImage{};

    // The fill step by step; it remakes the image where one applies.
    static void JobFillFresh(RenderNodeChunkContext& context, const RenderNodeFillItem& item);
    // The mesh record of a job-filled node (fields only), its references
    // left to the queue.
    void WriteUnheldMeshRecord(MeshNodeRenderData& record) const;
    // Draw, batch and clean-up functions and batch flags of such a node.
    void SetQueueHeldNodeFunctions(RenderNode& node) const;
    bool CopyNodeImage(RenderNodeChunkContext& context, float lodFade, int32_t sceneLayer);
    // The live state agrees with a key made at the current version.
    bool KeyHolds(const MeshNodeImageKey& key, const MeshNodeRenderData& record, const RenderNodeChunkContext& context,
                  int32_t sceneLayer) const;
};

// The mesh renderers' draw, batch-draw and release functions.
void SetMeshRendererNodeFunctions(RenderNode& node);
// The draw callback those nodes get: it draws the node's mesh record with its
// own values (DrawMeshNodeRecord) and nothing else, so runs may do the same
// without calling it.
RenderNodeDrawFunction GetMeshRendererNodeDrawFunction();
// A mesh node record from the frame's pages (a new page when the current one is full).
MeshNodeRenderData* TakeMeshNodeRecord(PagedBuffer& pages);

// A renderer's local box as LOD groups measure it; false when it has none.
bool GetRendererLocalBoundsForLOD(Renderer& renderer, AABB& out);
// The box enclosing submeshes [first, first + count) of the mesh.
AABB SubMeshRangeBounds(const Mesh& mesh, int first, int count);
