#pragma once

// Renderer: the abstract component that puts something drawable into the
// renderer scene. It is a Zazav::Component and a BaseRenderer at once; it
// keeps the material list, sorting layer and order, the enabled and
// renderable state, the static-batching information and its scene handle.
// Persistent type id 25, abstract.
//
// Scene membership: enabling (or activating the game object) links the
// renderer into the pending list; ProcessPendingRenderers, which culling
// runs first, moves it into the scene. Disabling, losing renderability or
// deactivation takes it out at once. Main thread only.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Material;
class LODGroup;
struct RenderNodeChunkContext;
class Renderer;
class ShaderPropertySheet;

// Link of a renderer in the pending or the deferred pending list.
struct RendererListNode
{
    RendererListNode* prev = nullptr;
    RendererListNode* next = nullptr;
    Renderer* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(RendererListNode* where);
};

class Renderer : public Zazav::Component, public BaseRenderer
{
    DECLARE_OBJECT_CLASS(Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(int rendererType, MemLabelIdentifier label, ObjectCreationMode mode);
    // The registry's form; the class is registered abstract, so only
    // derived classes are made.
    Renderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererTypeNone, label, mode) {}
    ~Renderer() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Object and component slots.
    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesChanged(uint32_t mask) override;
    void Deactivate(int mode) override { RemoveFromScene(); }
    void RemoveFromScene();
    bool IsVisible() const { return IsVisibleInScene(); }
    void SupportedMessagesDidChange(uint32_t mask) { SupportedMessagesChanged(mask); }
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // BaseRenderer slots forwarded to the component.
    void BecameVisible() override;
    void BecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    int32_t GetMaterial(int index) const override { return m_Materials[size_t(index)].GetInstanceID(); }
    int GetSubsetIndex(int materialIndex) const override;
    void UpdateTransformInfo() override;
    void SetSceneHandle(int handle) override { m_SceneHandle = handle; }
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    const char* GetRendererName() const override { return GetName(); }

    // Derived classes fill the local bounds.
    virtual void UpdateLocalBounds() {}
    virtual void UpdateSceneRegistration();
    virtual void AddToRendererScene();
    virtual void RemoveFromRendererScene();

    // Scene membership.
    void SetRenderable(bool renderable);
    bool IsRenderable() const { return m_Renderable; }
    int GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    bool IsPending() const { return m_PendingNode.IsLinked(); }
    void SetPendingSceneUpdate(bool active);
    void RefreshSceneNode();
    void UpdateSceneNodeLOD();
    void BoundsChanged();
    void TransformChanged();
    void LayersChanged();
    static void ProcessPendingRenderers(bool includeDeferred);
    static int GetPendingCount();

    // Transform.
    Transform* GetTransformForRendering();
    void ClearStaticBatchInfo();
    void SetStaticBatchInfo(int firstSubMesh, int subMeshCount);
    void SetStaticBatchRoot(int32_t transformID) { m_StaticBatchRoot = PPtr<Transform>(transformID); }

    // Materials.
    void SetMaterialCount(int count);
    void SetMaterial(int32_t materialID, int index);
    Material* GetMaterialInstance(int index, int flags = 0);
    const dynamic_array<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    // The material step of a job fill for a node the queue holds the
    // references of (context.Hold); false, holding nothing, when a material
    // is not loaded or not ready (the node is then filled on the main thread).
    bool FlattenMaterialsHeld(RenderNodeChunkContext& context, RenderNode& node) const;

    // Sorting.
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int32_t id);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);
    int GetSortingLayerValue() const { return m_SortingLayerValue; }
    // Test and loader entry: sets the layer value and recomputes the key.
    void SetSortingLayerValue(int value);

    // Property sheet.
    ShaderPropertySheet& UnsharePropertySheet();
    void SetPropertyBlock(const ShaderPropertySheet& sheet);
    void ReleasePropertySheet();

    // LOD group membership (LODGroup sets and clears it).
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    void SetProbeAnchor(int32_t transformID)
    {
        m_ProbeAnchor = transformID;
        NodeInputsChanged();
    }
    void SetLightProbeVolumeOverride(int32_t gameObjectID)
    {
        m_LightProbeVolumeOverride = gameObjectID;
        NodeInputsChanged();
    }

protected:
    int m_SceneHandle = -1;
    dynamic_array<PPtr<Material>> m_Materials;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    RendererListNode m_PendingNode;
    bool m_Enabled = true;
    bool m_Renderable = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayerValue = 0;

private:
    template <class TransferFunction>
    void TransferFlagBits(TransferFunction& transfer, const char* name, uint32_t mask, int shift, uint32_t metaFlags);
};

// The renderer behind an object when it is a Renderer; null otherwise.
BaseRenderer* ObjectAsSceneRenderer(Object* object);
// The scene handle of a renderer component (-1 for others).
int SceneHandleOfRenderer(BaseRenderer& renderer);

// The identity transform of statically batched renderers without a root:
// a hidden game object "InternalIdentityTransform" (made on first use).
Transform* GetRendererIdentityTransform();

// The renderer classes, the renderer scene and their frame hooks; called
// by the player's class registration.
void RegisterRendererSceneModuleClasses();
