#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

// Pushes the Rigidbody of its game object by four constant vectors (world
// and local force, world and local torque, force mode 0) in every fixed
// step, before the fixed behaviours of order 0. Nothing happens without a
// Rigidbody or while the body is kinematic.
class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, kClassIDConstantForce, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    ConstantForce(MemLabel label, ObjectCreationMode mode);

    // Object: all four vectors zero.
    void Reset() override;

    // Behaviour: the four calls, zero vectors included.
    void FixedUpdate() override;

    const Vector3f& GetForce() const { return m_Force; }
    void SetForce(const Vector3f& force) { m_Force = force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    const Vector3f& GetTorque() const { return m_Torque; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }

    static void RegisterClass();

protected:
    // The fixed behaviour manager at execution order -1.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    Vector3f m_Force = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_RelativeForce = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_Torque = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_RelativeTorque = Vector3f(0.0F, 0.0F, 0.0F);
    BehaviourListNode m_FixedUpdateNode;
};

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
