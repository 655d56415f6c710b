/*
 * Applies the four stored vectors to the Rigidbody of the same game object. AddToManager links
 * m_FixedUpdateNode into the fixed behaviour manager, which is how the component takes part in
 * fixed steps, and RemoveFromManager unlinks that same node. The vectors are read in each step, so
 * a setter call takes effect in the next one.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
// Before the scripts' default order.
const int kConstantForceExecutionOrder = -1;
} // namespace

ConstantForce::ConstantForce(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedUpdateNode(this)
{
}

void ConstantForce::RegisterClass()
{
    RegisterDerivedClass<ConstantForce>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ConstantForce>(label, mode, __FILE__, __LINE__); });
}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = Vector3f(0.0F, 0.0F, 0.0F);
    m_RelativeForce = Vector3f(0.0F, 0.0F, 0.0F);
    m_Torque = Vector3f(0.0F, 0.0F, 0.0F);
    m_RelativeTorque = Vector3f(0.0F, 0.0F, 0.0F);
}

void ConstantForce::FixedUpdate()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // The body is looked up again in each step and not cached, so a Rigidbody added or removed
    // later needs no notice here.
    Rigidbody* body = static_cast<Rigidbody*>(GetGameObject().FindComponent(kClassIDRigidbody));
    if (body == nullptr)
        return;
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, kConstantForceExecutionOrder);
}

void ConstantForce::RemoveFromManager()
{
    m_FixedUpdateNode.RemoveFromList();
}

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)
