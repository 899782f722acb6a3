#pragma once

// PhysicsUpdateBehaviour2D (abstract, type id 246): a 2D physics component
// called in every fixed step before the 2D world steps, through the fixed
// behaviour list under sort key -1. ConstantForce2D (247) adds a world
// force, a force turned with its body and a torque (degree-based) to the
// Rigidbody2D of its game object each fixed step; the adds wake the body,
// so an enabled one keeps its body awake.

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class PhysicsUpdateBehaviour2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D)
public:
    explicit PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode), fixedNode(this)
    {
    }
    ~PhysicsUpdateBehaviour2D() override { fixedNode.Unlink(); }
    static void RegisterClass();
    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsInFixedList() const { return fixedNode.IsLinked(); }

    BehaviourListNode fixedNode;
};

class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    DECLARE_OBJECT_CLASS(ConstantForce2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : PhysicsUpdateBehaviour2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate() override;

    Vector2f m_Force{0, 0};
    Vector2f m_RelativeForce{0, 0};
    float m_Torque = 0.0f;
};
