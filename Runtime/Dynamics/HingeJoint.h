#pragma once

#include "Runtime/Dynamics/Joint.h"

namespace Orvex
{
// A hinge about the joint's axis with optional limits, motor and spring (in
// degrees), each used only while its flag is on.
class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Joint, kClassIDHingeJoint, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    HingeJoint(MemLabel label, ObjectCreationMode mode);

    // The kit joint from the fields: loaded into the live one, else made; a
    // refused descriptor leaves none and logs nothing.
    void Create() override;

    JointSpring m_Spring;
    JointMotor m_Motor;
    JointLimits m_Limits;
    bool m_UseSpring = false;
    bool m_UseMotor = false;
    bool m_UseLimits = false;

    static void RegisterClass();
};
} // namespace Orvex

template <class TransferFunction> void Orvex::HingeJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}
