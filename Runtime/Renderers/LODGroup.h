#pragma once

// LODGroup: lists up to 8 levels of detail of one object, each with a
// screen-relative height and the renderers that draw it. While enabled and
// active it holds a record in the LOD group manager and claims its
// renderers by writing its group index and their level masks into their
// scene nodes. A renderer belongs to one group only. Persistent type id 205.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;

    static const char* GetTypeString() { return "LODRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderer, "renderer");
    }
};

struct LOD
{
    float screenRelativeHeight = 0;
    float fadeTransitionWidth = 0;
    dynamic_array<LODRenderer> renderers{kMemDynamicArray};

    static const char* GetTypeString() { return "LOD"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

class LODGroup : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(LODGroup)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LODGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LODGroup() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Three levels when added from code.
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset();
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    void RegisterWithManager();
    void UnregisterFromManager();
    void OnTransformChanged(int changeFlags);
    void RemoveRenderer(Renderer& renderer);
    // The group index a renderer's scene node gets, and its level mask.
    int GetRendererLODMask(const Renderer& renderer, uint32_t& mask) const;
    int GetLODGroupIndexAndMask(const Renderer& renderer, uint32_t& mask) const { return GetRendererLODMask(renderer, mask); }
    void SetManagerIndex(int index);
    MinMaxAABB CalculateLocalBounds();

    int GetManagerIndex() const { return m_ManagerIndex; }
    int GetFadeMode() const { return m_FadeMode; }
    void SetFadeMode(int mode) { m_FadeMode = mode; }
    bool GetAnimateCrossFading() const { return m_AnimateCrossFading; }
    void SetAnimateCrossFading(bool on) { m_AnimateCrossFading = on; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& p) { m_LocalReferencePoint = p; }
    dynamic_array<LOD>& GetLODs() { return m_LODs; }
    const dynamic_array<Renderer*>& GetRegisteredRenderers() const { return m_RegisteredRenderers; }

private:
    void ComputeWorld(Vector3f& point, float& size) const;
    LODGroupDescription MakeDescription() const;

    Vector3f m_LocalReferencePoint{0, 0, 0};
    float m_Size = 1;
    int32_t m_FadeMode = 0;
    bool m_AnimateCrossFading = false;
    dynamic_array<LOD> m_LODs{kMemDynamicArray};
    int32_t m_ManagerIndex = -1;
    bool m_Enabled = true;
    dynamic_array<Renderer*> m_RegisteredRenderers{kMemDynamicArray};
};
