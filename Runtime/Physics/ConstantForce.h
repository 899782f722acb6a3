#pragma once

// ConstantForce (persistent type id 75): pushes its game object's rigid
// body with the same world and body-axes forces and torques every fixed
// step, from the fixed behaviour list's order -1.

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode)
    {
    }
    ~ConstantForce() override { m_FixedNode.Unlink(); }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force{0, 0, 0};
    Vector3f m_RelativeForce{0, 0, 0};
    Vector3f m_Torque{0, 0, 0};
    Vector3f m_RelativeTorque{0, 0, 0};

private:
    BehaviourListNode m_FixedNode{this};
};

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
