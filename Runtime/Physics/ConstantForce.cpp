/*
 * Applies four stored vectors to the Rigidbody of the same game object at each FixedUpdate: force
 * and torque in world axes, then the pair in body axes. AddToManager links the component's node
 * into the fixed behaviour list and RemoveFromManager takes it out again. The vectors are read
 * afresh on each call, so a changed value counts from the next step.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Behaviour::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::FixedUpdate()
{
    // Looked up on each call, so a body added or removed between steps is noticed.
    Rigidbody* body = GetGameObject().QueryComponent<Rigidbody>();
    if (body == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "%s", "ConstantForce requires a Rigidbody component, but non is present.");
        return;
    }
    // Each call ignores zero vectors, kinematic bodies and bodies outside
    // the scene; force mode 0 hands the vectors over unscaled.
    body->AddForce(m_Force, ForceMode::Force);
    body->AddRelativeForce(m_RelativeForce, ForceMode::Force);
    body->AddTorque(m_Torque, ForceMode::Force);
    body->AddRelativeTorque(m_RelativeTorque, ForceMode::Force);
}

void ConstantForce::AddToManager()
{
    if (FixedBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddToList(m_FixedNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    BaseBehaviourManager::RemoveFromList(m_FixedNode);
}

void ConstantForce::RegisterClass()
{
    RegisterObjectClass<ConstantForce, Behaviour>("ConstantForce", "", 75, false);
}
