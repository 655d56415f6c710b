#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

namespace Orvex
{
// A reference to an object of a class this engine does not build: kept and
// remapped as an instance ID, typed by name only.
template <const char* TypeName> struct ForeignPPtr
{
    InstanceID m_InstanceID = 0;

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }
    friend bool operator==(const ForeignPPtr& a, const ForeignPPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
};
} // namespace Orvex
