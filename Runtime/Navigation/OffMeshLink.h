#pragma once

// OffMeshLink (persistent type id 191): joins the world positions of two
// transforms that the mesh itself does not connect. While enabled on an
// active game object it is registered with the navigation manager and owns
// one off-mesh connection carrying the link's instance id as user id; it
// rebuilds that connection when marked and, with m_AutoUpdatePositions,
// when an end moved beyond the connection's radius (hook 48).
//
// Main thread only.

#include <cstdint>
#include <type_traits>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Object.h"

class ConvertingReadTransfer;
class Transform;

class OffMeshLink : public Behaviour
{
    DECLARE_OBJECT_CLASS(OffMeshLink)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    static const char* GetTypeString() { return "OffMeshLink"; }
    template <class TF> void Transfer(TF& transfer);

    void AfterLoad(int mode) override;
    void Reset() override {}
    void SmartReset() {}
    void AddToManager() override;
    void RemoveFromManager() override;
    void RemoveFromManagerImpl();

    void RemoveConnection();
    void Rebuild();
    bool HasEndpointMoved() const;
    // Hook 48 calls it (no behaviour manager does).
    void Update() override;

    // Drops the reference without touching the mesh (the manager's cleanup
    // destroys the mesh with its connections).
    void ForgetConnection() { m_ConnectionRef = 0; }
    uint64_t GetConnectionRef() const { return m_ConnectionRef; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }
    void MarkForRebuild() { m_RebuildMark = 1; }
    bool IsMarkedForRebuild() const { return m_RebuildMark != 0; }
    const Vector3f& GetCachedStart() const { return m_CachedStart; }
    const Vector3f& GetCachedEnd() const { return m_CachedEnd; }
    float GetCachedRadius() const { return m_CachedRadius; }

    uint32_t m_AreaIndex;
    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    float m_CostOverride;
    bool m_BiDirectional;
    bool m_Activated;
    bool m_AutoUpdatePositions;

private:
    uint64_t m_ConnectionRef = 0;
    int32_t m_ManagerIndex = -1;
    uint8_t m_RebuildMark = 0;
    Vector3f m_CachedStart;
    Vector3f m_CachedEnd;
    float m_CachedRadius = 0.5f;
};

// The transform an end names; null for a missing object or one that is no
// transform.
Transform* ResolveOffMeshLinkEnd(const PPtr<Transform>& end);

template <class TF> void OffMeshLink::Transfer(TF& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (std::is_same_v<TF, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
            transfer.Transfer(m_AreaIndex, "m_NavMeshLayer");
        else
            transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    }
    else
        transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
    transfer.Align();
}
