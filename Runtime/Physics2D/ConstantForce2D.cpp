/*
 * Pushes a rigid body with a steady force and torque, and keeps the stored values finite. The base
 * class handles only membership of the fixed behaviour list through its node, while the derived
 * class supplies the work done when that list calls FixedUpdate.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include <cmath>

#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace

void PhysicsUpdateBehaviour2D::AddToManager()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddToList(fixedNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    BaseBehaviourManager::RemoveFromList(fixedNode);
}

void PhysicsUpdateBehaviour2D::RegisterClass()
{
    RegisterObjectClass<PhysicsUpdateBehaviour2D, Behaviour>("PhysicsUpdateBehaviour2D", "", 246, true);
}

template <class TransferFunction> void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
}

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce2D)

void ConstantForce2D::Reset()
{
    PhysicsUpdateBehaviour2D::Reset();
    m_Force = m_RelativeForce = Vector2f(0, 0);
    m_Torque = 0.0f;
}

void ConstantForce2D::CheckConsistency()
{
    PhysicsUpdateBehaviour2D::CheckConsistency();
    // One bad component clears the whole vector: (NaN, 5) becomes (0, 0), not (0, 5).
    if (!Finite(m_Force))
        m_Force = Vector2f(0, 0);
    if (!Finite(m_RelativeForce))
        m_RelativeForce = Vector2f(0, 0);
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

void ConstantForce2D::FixedUpdate()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // The body is looked up again on each call, so adding or removing a Rigidbody2D at run time
    // needs no notice here.
    Rigidbody2D* rb = GetGameObject().QueryComponent<Rigidbody2D>();
    if (rb == nullptr)
        return;
    rb->AddForce(m_Force, 0);
    rb->AddRelativeForce(m_RelativeForce, 0);
    // The factor is pi / 180, so a stored torque of 90 is passed on as about 1.5708.
    rb->AddTorque(0, m_Torque * 0.017453292f);
}

void ConstantForce2D::RegisterClass()
{
    RegisterObjectClass<ConstantForce2D, PhysicsUpdateBehaviour2D>("ConstantForce2D", "", 247, false, true);
}
