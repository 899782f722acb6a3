#pragma once

// NavMeshAgent (persistent type id 195): the behaviour that puts its game
// object into the crowd. While enabled on an active game object it is
// registered with the navigation manager and owns one crowd member, made
// at its base point (0, -m_BaseOffset, 0) on the mesh. The manager's
// write-back moves and turns the transform after the member; a transform
// moved by anyone else moves the member ("OnTransformChanged").
//
// Main thread, except WriteBack and UpdateRotation, which run in the
// manager's write-back jobs (one job per agent; they touch only their own
// transform and heading, and read the idle crowd).

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector3.h"

struct CrowdMemberParams;
class Transform;

class NavMeshAgent : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshAgent)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    static const char* GetTypeString() { return "NavMeshAgent"; }
    template <class TF> void Transfer(TF& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset();
    void AddToManager() override;
    void RemoveFromManager() override;
    void RemoveFromManagerImpl();

    void CreateCrowdMember();
    void CreateCrowdMemberIfMissing();
    void RemoveCrowdMember();
    void UpdateCrowdParameters();
    void BuildCrowdParameters(CrowdMemberParams& out) const;
    void SetBaseOffset(float value);
    void OnTransformChanged(int mask);
    // Places and turns the transform silently; the change mask (bit 0
    // placed, bit 1 turned) or 0 without a crowd member.
    int WriteBack(float dt);
    void UpdateRotation(float dt);
    // The connection the member is crossing (0: none or no member), and its
    // replacement after a link rebuilt its connection.
    uint64_t GetCurrentOffMeshConnection() const;
    void SetCurrentOffMeshConnection(uint64_t ref);
    // WriteBack, then the transform is marked changed (the manager's step).
    void ApplyWriteBack(float dt);
    // Marks the transform changed after a write-back, unheard by the agent.
    void MarkWrittenBack(int mask);

    int32_t GetCrowdHandle() const { return m_CrowdHandle; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }
    float GetHeading() const { return m_Heading; }
    // Base point in world space: where the crowd member is made.
    Vector3f GetBasePoint() const;

    float m_Radius;
    float m_Speed;
    float m_Acceleration;
    int32_t avoidancePriority;
    float m_AngularSpeed;
    float m_StoppingDistance;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    float m_Height;
    float m_BaseOffset;
    uint32_t m_WalkableMask;
    int32_t m_ObstacleAvoidanceType;

private:
    void SetDefaults();

    int32_t m_CrowdHandle = -1;
    float m_Heading;
    int32_t m_ManagerIndex = -1;
    uint8_t m_UpdateFlags = 3;
    bool m_WritingBack = false;
};

// The renderer bounds SmartReset fits to (centre and extents in the game
// object's local space); false when there are none. The player installs it.
typedef bool (*NavMeshAgentBoundsSource)(GameObject& go, Vector3f& centre, Vector3f& extents);
void SetNavMeshAgentBoundsSource(NavMeshAgentBoundsSource source);

template <class TF> void NavMeshAgent::Transfer(TF& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}
