#pragma once

// NavMeshObstacle (persistent type id 208): a box or a capsule that either
// carves the navigation mesh (m_Carve, while stationary) or is avoided by
// agents as a crowd obstacle. While enabled on an active game object it is
// registered with the navigation manager, whose hook 53 updates its state
// each frame. With m_CarveOnlyStationary it counts as moving from a move
// beyond m_MoveThreshold until it stood still for m_TimeToStationary.
//
// Main thread only.

#include <cstdint>
#include <type_traits>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Navigation/NavCarveHull.h"

class ConvertingReadTransfer;
class Transform;

class NavMeshObstacle : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshObstacle)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template <class TF> void Transfer(TF& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset();
    uint32_t SupportedMessageMask() const override { return 32; }
    void AddToManager() override;
    void RemoveFromManager() override;
    void RemoveFromManagerImpl();

    // Dirty bits from the transform's change mask (1 position, 2 rotation,
    // 8 scale).
    void OnTransformChanged(int mask);
    // A non-finite velocity keeps the previous one.
    void OnDidVelocityChange(const Vector3f& velocity);

    // Hook 53: moving or stationary, shape version.
    void UpdateCarveState(float dt);
    bool HasMoved(float threshold) const;
    void TakeSnapshot();

    Vector3f GetScaledExtents() const;
    // World centre and the three axes of the world rotation.
    void GetWorldShape(Vector3f& centre, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const;
    void BuildCarveShape(NavMeshCarveShape& out) const;

    bool IsMoving() const { return m_Moving != 0; }
    bool IsCarving() const { return m_Carve && m_Moving == 0; }
    int32_t GetShapeVersion() const { return m_ShapeVersion; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }
    float GetStationaryTimer() const { return m_StationaryTime; }

    int32_t m_Shape;
    Vector3f m_Extents;
    float m_MoveThreshold;
    bool m_Carve;
    bool m_CarveOnlyStationary;
    Vector3f m_Center;
    float m_TimeToStationary;

private:
    void SetDefaults();
    Transform* GetTransformPtr() const;
    // Older forms: radius and height (1), a size (2).
    void ConvertOlderForm(int storedVersion, float radius, float height, const Vector3f& size);

    int32_t m_ManagerIndex = -1;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_SnapshotPosition{0.0f, 0.0f, 0.0f};
    Quaternionf m_SnapshotRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_SnapshotScale{1.0f, 1.0f, 1.0f};
    float m_SnapshotSize = 0.0f;
    uint32_t m_DirtyFlags = 8;
    uint32_t m_Moving = 0;
    float m_StationaryTime = 0.0f;
    int32_t m_ShapeVersion = 0;
};

// The renderer bounds SmartReset fits to (centre and extents in the game
// object's local space); false when there are none. The player installs it.
typedef bool (*NavMeshObstacleBoundsSource)(GameObject& go, Vector3f& centre, Vector3f& extents);
void SetNavMeshObstacleBoundsSource(NavMeshObstacleBoundsSource source);

template <class TF> void NavMeshObstacle::Transfer(TF& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shape, "m_Shape");
    transfer.Transfer(m_Extents, "m_Extents");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
    transfer.Transfer(m_CarveOnlyStationary, "m_CarveOnlyStationary");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_TimeToStationary, "m_TimeToStationary");
    if constexpr (std::is_same_v<TF, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float radius = 0.5f, height = 2.0f;
            transfer.Transfer(radius, "m_Radius");
            transfer.Transfer(height, "m_Height");
            ConvertOlderForm(1, radius, height, Vector3f(0.0f, 0.0f, 0.0f));
        }
        else if (transfer.IsVersionSmallerOrEqual(2))
        {
            Vector3f size(1.0f, 2.0f, 1.0f);
            transfer.Transfer(size, "m_Size");
            ConvertOlderForm(2, 0.0f, 0.0f, size);
        }
    }
}
